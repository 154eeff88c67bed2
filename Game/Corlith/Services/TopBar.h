#pragma once

// The strip across the top of the menu screens: the hero, the level, the coins with the purse-full
// mark, the prizes out of all prizes and the missions done, with five buttons. Every value is read
// from the player state when a reload runs; the bar keeps no copies.

#include <string>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine
{
namespace UI
{
struct Image;
}
} // namespace ZanthEngine

namespace Corlith
{
struct RectTransformDynamics;

struct TopBar : ZanthEngine::ScriptBehaviour
{
    ZanthEngine::UI::Image* headImage;
    ZanthEngine::UI::Image* bodyImage;
    ZanthEngine::GameObject* lvlText;
    ZanthEngine::GameObject* moneyText;
    RectTransformDynamics* moneyMax;
    ZanthEngine::GameObject* prizesText;
    ZanthEngine::GameObject* achievementsText;

    void ReloadCharacter();
    void ReloadLvl();
    void ReloadMoney();
    void ReloadPrizes();
    void ReloadMissions();

    void Start();
    void Update() {}

    void BackButton();
    void CharacterButton();
    void MoneyButton();
    void PrizesButton();
    void AchievementsButton();

    ZANTH_MANAGED_CLASS(TopBar);
};

// The level label and the suffix after the mission count.
inline constexpr const char* kTopBarLevelLabel = "Lvl ";
inline constexpr const char* kTopBarMissionSuffix = "/3";

// The hero's head or body sprite as the menu screens show it: "Sprites/" + prefix + "Skin" + skin.
std::string HeroSpritePath(const std::string& prefix, int skin);
// Sets the image's sprite from that resource path (none when it is missing).
void SetHeroSprite(ZanthEngine::UI::Image* image, const std::string& path);

void RegisterTopBarClasses(Script::Image* image);
} // namespace Corlith
