#pragma once

// The player state of the whole run: one behaviour on an object of the start-up scene, kept across
// scene loads, whose class-wide fields hold who the player is, the hero's look, coins and purse, the
// level and its missions, what is unlocked, the game-wide settings and what one scene hands the next.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
struct DialogActivity;
struct BuildLogic;
struct ReplayRecorder;

// The controller of a play scene (solve or replay): the maze world freezes while it is paused.
struct PlayScreenLogic : ZanthEngine::ScriptBehaviour
{
    bool paused;

    ZANTH_MANAGED_CLASS(PlayScreenLogic);
};

struct MainLogic : ZanthEngine::ScriptBehaviour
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
    static MainLogic* singleton;
    static inline bool testing = false;
    static inline bool publishing = false;
    static ReplayRecorder* replayRecorder;
    static ZanthEngine::GameObject* missionCompleteBannerPrefab;

    bool tokenSent;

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
    // A two-button notice that a newer version of the game exists.
    static void UpdateNotify();
    void UpdateHandler(int32_t index);

    // The coins: an increment capped at the purse (unless not limited) and never below 0, or a new
    // amount; either is stored on the server.
    static void IncrementMoney(int32_t increment, bool notLimitedByPurseSize);
    static void SetMoney(int32_t amount);
    // Flags mission `index` of the current level done (nothing when it already is), records it and
    // tells the server.
    static void MissionCompleted(int32_t index);

    // Whether the current maze is the tutorial maze (its id is "tutorial").
    static bool CurrentMazeIsTutorial();
    // The initial values again (tests; the game never resets them as a whole).
    static void ResetStatics();

    void Awake();
    void Start();
    void Update();

    ZANTH_MANAGED_CLASS(MainLogic);
};

// The name of the first scene MainLogic loads.
constexpr const char* kFirstSceneName = "First";

void RegisterMainLogicClasses(Script::Image* image);
} // namespace Corlith
