#pragma once

// The player's record for the whole run: who the player is, the hero's look, coins and purse, the
// level and its missions, what is unlocked, the game-wide settings and what one scene hands the next.
// The start-up scene's MainLogic keeps it across scene loads.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
struct DialogActivity;
struct BuildLogic;
class ReplayRecorder;

// The controller of a play scene (solve or replay): the maze world freezes while it is paused. The
// solve screen steers by gestures, so the play screens are touch receivers.
struct PlayScreenLogic : TouchDelegate
{
    bool paused;

    ZANTH_MANAGED_CLASS(PlayScreenLogic);
};

struct PlayerRecord
{
    // ---- settings of the build ----
    static inline bool cheatMode = false;
    static inline bool adminMode = false;
    static inline int32_t appVersion = 1;
    static inline std::string appURL = "https://corlith.example/app";
    static inline std::string defaultMazeTitle = "My Maze";
    static inline int32_t smallWidth = 10, smallHeight = 10;
    static inline int32_t bigWidth = 13, bigHeight = 13;
    static inline int32_t massiveWidth = 16, massiveHeight = 16;

    // ---- the player ----
    static DialogActivity* activityDialog;
    static inline int32_t adReward = 0;
    static inline std::string userId;
    static inline std::string userDisplayName;
    static inline std::string userTitle;
    static inline std::string head;
    static inline std::string body;
    static inline int32_t skin = 0;
    static inline std::vector<std::string> completedMazes;
    static inline std::vector<std::string> unlockedPrizes;
    // Whether unlockedPrizes has been filled (by the start-up restore or a first prize).
    static inline bool unlockedPrizesSet = false;
    static inline std::vector<std::string> unlockedHeads;
    static inline std::vector<std::string> unlockedBodies;
    static inline std::vector<std::string> unlockedThemes;
    static inline int32_t money = 0;
    static inline int32_t purseSize = 0;
    static inline int32_t lvl = 0;
    static inline std::vector<int32_t> missionsCompleted;
    static inline bool fbLinked = false;
    static inline bool twitterLinked = false;

    // ---- handed from scene to scene ----
    static inline DictPtr currentMaze;
    static inline DictPtr currentFriend;
    static inline DictPtr currentReplay;
    static inline std::string currentReplayId;
    static inline int32_t solveResult = 0;
    static inline float completionTime = 0;
    static inline int32_t completionCoins = 0;
    static inline int32_t completionPrizes = 0;
    static inline std::vector<std::string> failedMazes;
    static BuildLogic* buildLogic;
    static PlayScreenLogic* solveLogic;
    static PlayScreenLogic* replayLogic;
    // The start-up scene's MainLogic, kept across scene loads: the record's coroutines run on it.
    static ZanthEngine::ScriptBehaviour* singleton;
    static inline bool testing = false;
    static inline bool publishing = false;
    static ReplayRecorder* replayRecorder;
    static ZanthEngine::GameObject* missionCompleteBannerPrefab;

    // A level-up asked of the server and not yet answered.
    static inline bool levelUpInFlight = false;

    // What the start-up restore takes for a key the player's record lacks.
    static constexpr int32_t kRecordSkin = 2;
    static constexpr int32_t kRecordLvl = 1;
    static constexpr int32_t kRecordMoney = 900;
    static constexpr int32_t kRecordPurseSize = 999;
    static constexpr int32_t kRecordAdReward = 20;
    static constexpr const char* kRecordTheme = "starterTheme";

    // ---- the look ----
    static std::string GetHeadName() { return head; }
    static std::string GetBodyName() { return body; }
    static int32_t GetSkinType() { return skin; }
    static std::string GetHeadSeries();
    static std::string GetBodySeries();
    // The sprite-name prefixes of the hero's head and body frames, and the skin's suffix.
    static std::string GetHeadPrefix();
    static std::string GetBodyPrefix();
    static std::string GetSkinPostfix();

    // Shows (a new one, replacing one shown) or hides the shared busy dialog.
    static void Activity(bool activity);

    // ---- coins, missions, levels and prizes ----
    // Adds (or takes away) coins: never below 0, and capped at the purse unless lifted.
    static void IncrementMoney(int32_t increment, bool notLimitedByPurseSize);
    static void SetMoney(int32_t amount);
    // Marks a mission of the current level done (once per level).
    static void MissionCompleted(int32_t missionNumber);
    // Raises the level once all three missions are done.
    static void CheckForLvlUp();
    static void UnlockPrize(const std::string& prize);

    // ---- rewarded videos (the ad kit's events) ----
    static void SubscribeRewardedVideos();
    static void didDismissRewardedVideo(const std::string& location);
    static void didCompleteRewardedVideo(const std::string& location, int32_t reward);
    static void didFailToLoadRewardedVideo(const std::string& location, const std::string& error);

    // Whether the current maze is the tutorial maze (its id is "tutorial").
    static bool CurrentMazeIsTutorial();
    // The initial values again (tests; the game never resets them as a whole).
    static void ResetStatics();

private:
    static void MoneyChanged();
};

void RegisterPlayerRecordClasses(Script::Image* image);
} // namespace Corlith
