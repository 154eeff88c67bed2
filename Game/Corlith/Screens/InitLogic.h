#pragma once

// The scene before the first real screen, whose controller logs the player in (Facebook, Twitter or the device), restores the player state
// from the account's record merged with the device's copy, sets a new player up on the server and
// chooses the next scene.

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

class LogEventResponse;
class AccountDetailsResponse;
class GSMessage;

namespace Corlith
{
// What a message the server pushes changes on the screen shown: the inbox bar loads its messages again
// and an answered own maze list is asked again (a solve or a tip changed its figures). Installed once
// the player is logged in.
void ShowPushedMessage(const GSMessage& message);

struct InitLogic : ZanthEngine::ScriptBehaviour
{
    // The game's consumer pair at Twitter: settings (CORLITH_TWITTER_CONSUMER_KEY and
    // CORLITH_TWITTER_CONSUMER_SECRET when the scene leaves them empty), never logged.
    System::String* TWITTER_CONSUMER_KEY;
    System::String* TWITTER_CONSUMER_SECRET;
    bool done;
    // Which restored values have arrived (a record value or a first-run answer).
    bool titleReady;
    bool prizesReady;
    bool detailsReady;

    void Start();
    Script::Generator LoginAfterDelay();
    void Login();
    void FacebookLogin();
    void TwitterLogin();
    void PlayerDetailsCheck();
    void GenerateTitle();
    void ChoosePrize();
    void Update();
    void Done();
    // D3 to D5: the next scene (after the notice of reset preferences, when there is one).
    void ChooseNextScene();

    // The restore of the player state from the account details (the retry dialog on a failure).
    void RestorePlayer(const AccountDetailsResponse& response);

    ZANTH_MANAGED_CLASS(InitLogic);
};

// The access token and secret cut from an OAuth token response ("name=value" pairs joined by "&"),
// in whichever order the pairs stand; empty when a pair is missing.
struct TwitterAccess
{
    std::string token;
    std::string secret;
};
TwitterAccess ParseTwitterTokenResponse(std::string_view response);

// The game's own preference keys: a first start clears these and leaves the platform kits' keys.
inline constexpr const char* kGamePreferenceKeys[] = {
    "launchCount",      "lvl",              "userTitle",          "missionCompleted0", "missionCompleted1",
    "missionCompleted2", "lastLevelUpShown", "tutorialCompleted", "musicOn",           "enjoyQuestionAsked",
    "mazeListTab",      "hideSolvedMazes",  "collectExplained",   "mazeListGuideSeen", "buildTutorialDone",
    "itemTutorialDone", "pauseTutorialDone",
};

// The tutorial opener: the answer to the tutorial maze's fetch opens it in solve mode (the start-up
// and the welcome screen).
void OpenTutorialMaze(const LogEventResponse& response);
// Fetches the tutorial maze and opens it.
void FetchTutorialMaze();

// What a returning player is told once when this device's preferences were damaged.
inline constexpr const char* kSettingsResetTitle = "Settings reset";
inline constexpr const char* kSettingsResetMessage =
    "This device's settings for Corlith were damaged and have been reset. Your account, level and mazes are kept.";

// The welcome text a new player finds in their own inbox.
inline constexpr const char* kFirstStartMessage = "Welcome to Corlith! Build mazes, solve the mazes of others and collect prizes.";

void RegisterInitClasses(Script::Image* image);
} // namespace Corlith
