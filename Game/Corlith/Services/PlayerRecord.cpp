/*
 * Keeps the run-wide player state that has no home in a single scene, derives the hero's sprite
 * names from it, and runs the one shared busy dialog. All of it is static, so values written in
 * one scene are still there in the next until something overwrites them or ResetStatics runs. The
 * pointers to scene objects are plain references: setting one to null drops the reference and
 * leaves the object as it is.
 */
#include "Game/Corlith/Services/PlayerRecord.h"

#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Wire/GameEvents.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

DialogActivity* PlayerRecord::activityDialog = nullptr;
BuildLogic* PlayerRecord::buildLogic = nullptr;
PlayScreenLogic* PlayerRecord::solveLogic = nullptr;
PlayScreenLogic* PlayerRecord::replayLogic = nullptr;
ZE::ScriptBehaviour* PlayerRecord::singleton = nullptr;
ReplayRecorder* PlayerRecord::replayRecorder = nullptr;
ZE::GameObject* PlayerRecord::missionCompleteBannerPrefab = nullptr;

namespace
{
// The fixed texts of the busy dialog.
constexpr const char* kBusyTitle = "One moment";
constexpr const char* kBusyMessage = "Corlith is busy...";
} // namespace

std::string PlayerRecord::GetHeadSeries() { return Data::GetCharacterSeriesForCharacter(head); }
std::string PlayerRecord::GetBodySeries() { return Data::GetCharacterSeriesForCharacter(body); }
std::string PlayerRecord::GetHeadPrefix() { return Data::GetCharacterPrefix(head) + "HeadPart"; }
std::string PlayerRecord::GetBodyPrefix() { return Data::GetCharacterPrefix(body) + "BodyPart"; }
// With skin 2 this gives "skin2".
std::string PlayerRecord::GetSkinPostfix() { return "skin" + std::to_string(skin); }

void PlayerRecord::Activity(bool activity)
{
    // Kill leaves the pointer set, so a non-null value alone does not prove that a dialog is up;
    // the engine object's own test is needed too.
    const bool shown = activityDialog != nullptr && ZE::Object::op_Implicit(activityDialog);
    if (activity)
    {
        if (shown)
            activityDialog->Kill();
        // Calls do not nest: after two calls with true, one call with false takes the dialog down.
        activityDialog = Dialogs::ActivityDialog(kBusyTitle, kBusyMessage);
    }
    else if (shown)
        activityDialog->Kill();
}

bool PlayerRecord::CurrentMazeIsTutorial()
{
    // No maze, no id or an id that is not text all count as "not the tutorial".
    const GSValue* id = currentMaze ? currentMaze->Find(GameEvents::Keys::kMazeId) : nullptr;
    return id != nullptr && id->IsString() && id->AsString() == "tutorial";
}

void PlayerRecord::ResetStatics()
{
    // Money, level and skin go back to 0, not to the kRecord values. The address, default title
    // and maze sizes are left as they are.
    cheatMode = adminMode = false;
    appVersion = 1;
    activityDialog = nullptr;
    adReward = 0;
    userId.clear();
    userDisplayName.clear();
    userTitle.clear();
    head.clear();
    body.clear();
    skin = 0;
    completedMazes.clear();
    unlockedPrizes.clear();
    unlockedPrizesSet = false;
    levelUpInFlight = false;
    unlockedHeads.clear();
    unlockedBodies.clear();
    unlockedThemes.clear();
    money = purseSize = lvl = 0;
    missionsCompleted.clear();
    fbLinked = twitterLinked = false;
    currentMaze = currentFriend = currentReplay = nullptr;
    currentReplayId.clear();
    solveResult = 0;
    completionTime = 0;
    completionCoins = completionPrizes = 0;
    failedMazes.clear();
    buildLogic = nullptr;
    solveLogic = replayLogic = nullptr;
    singleton = nullptr;
    testing = publishing = false;
    replayRecorder = nullptr;
    missionCompleteBannerPrefab = nullptr;
}

ZANTH_REGISTER(PlayScreenLogic)
{
    c.Name("Corlith", "PlayScreenLogic").Parent<TouchDelegate>();
    ZANTH_FIELD(paused);
}

void RegisterPlayerRecordClasses(Script::Image* image) { Script::RegisterClass<PlayScreenLogic>(image); }
} // namespace Corlith
