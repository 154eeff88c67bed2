#pragma once

// The two dialogs of the factory with behaviours of their own: the missions of the player's level with
// a tick on each one done, and the coin shop whose video button earns coins by watching an
// advertisement. Both slide their parts out on closing; both have cheat buttons that work only in
// cheat mode.

#include <cstdint>

#include "Game/Corlith/Services/Dialogs.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace System
{
struct Array;
}
namespace GlyphKit
{
struct GlyphTextUI;
}

namespace Corlith
{
// The ad network's placement of the shop's video.
constexpr const char* kShopVideoLocation = "IAPStore";

// The shop's and the missions' parts, as their prefabs make them and the dialogs find them.
namespace ShopParts
{
inline constexpr const char* kShopBackground = "ShopBackground";
inline constexpr const char* kShopPanel = "ShopPanel";
inline constexpr const char* kMissionsBackground = "MissionsBackground";
inline constexpr const char* kMissionsPanel = "MissionsPanel";
inline constexpr const char* kAdButton = "AdButton";
inline constexpr const char* kCloseButton = "CloseButton";
inline constexpr const char* kCheatButtonA = "CheatButtonA";
inline constexpr const char* kCheatButtonB = "CheatButtonB";
inline constexpr const char* kMissionSubLabel = "SubLabel";
inline constexpr const char* kMissionTick = "Tick";
} // namespace ShopParts

namespace ShopTexts
{
constexpr const char* kMissionsTitle = "Missions for level ";
constexpr const char* kMissionLevel = "Level ";
constexpr const char* kNoMissions = "No missions for this level. You have done them all!";
constexpr const char* kPurseFullTitle = "Purse full";
constexpr const char* kPurseFullMessage = "Your purse is full. Spend some coins first!";
constexpr const char* kOk = "OK";
} // namespace ShopTexts

struct Missions : ZanthEngine::ScriptBehaviour
{
    System::Array* missionCells; // game objects, one a mission slot
    GlyphKit::GlyphTextUI* title;
    GlyphKit::GlyphTextUI* subTitle; // shown when the level has no missions

    void Awake() {}
    void Start() { ReloadMissions(); }
    void Update() {}
    void ReloadMissions();
    void CheatButton1() { Cheat(0); }
    void CheatButton2() { Cheat(1); }
    void CheatButton3() { Cheat(2); }
    void Cheat(int32_t missionNumber);
    void CloseButton();
    ZANTH_MANAGED_CLASS(Missions);
};

struct Shop : ZanthEngine::ScriptBehaviour
{
    DialogHandler* completion;

    void Start();
    void Update() {}
    void AdButton();
    void CheatButton();
    void CheatMinusButton();
    void CloseButton();
    ZANTH_MANAGED_CLASS(Shop);
};

void RegisterShopAndMissionsClasses(Script::Image* image);
} // namespace Corlith
