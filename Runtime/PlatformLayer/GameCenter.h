#pragma once

// The native side of the scripts' Game Center. The kit (the platform's social service) answers on any
// thread; every answer is queued to the main thread, where the frame's last step (PendingScriptCall)
// first runs the queued answers (images become textures, the immediate script calls are made) and then
// delivers the oldest pending result, one a frame. Without a kit (this machine has none) authentication
// fails at once, the queries answer false or empty, and the other requests never answer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Object;

struct GameKitPlayer
{
    std::string alias, playerID;
    bool isFriend = false;
};
struct GameKitAchievementDescription
{
    std::string identifier, title, achievedDescription, unachievedDescription;
    bool hidden = false;
    int32_t points = 0;
};
struct GameKitAchievement
{
    std::string identifier;
    double percentComplete = 0;
    bool completed = false, hidden = false;
    double lastReportedDate = 0; // seconds since 1970
};
struct GameKitScore
{
    std::string category;
    int64_t value = 0;
    double date = 0;
    std::string formattedValue, playerID;
    int32_t rank = 0;
};

// The kit. Every request answers through its callback, on any thread; a kit that lacks an operation
// never answers it (the defaults).
class IGameKit
{
public:
    virtual ~IGameKit() = default;
    virtual bool IsAuthenticated() { return false; }
    virtual std::string Alias() { return std::string(); }
    virtual std::string PlayerID() { return std::string(); }
    virtual bool IsUnderage() { return false; }
    virtual void Authenticate(std::function<void(bool authenticated)> done) { (void)done; }
    virtual void LoadFriends(std::function<void(std::vector<std::string> ids)> done) { (void)done; }
    virtual void LoadPlayers(const std::vector<std::string>& ids, std::function<void(bool error, std::vector<GameKitPlayer>)> done)
    {
        (void)ids, (void)done;
    }
    // PNG bytes of a player's photo (empty with an error).
    virtual void LoadPhoto(const std::string& playerID, std::function<void(bool error, std::vector<uint8_t> png)> done)
    {
        (void)playerID, (void)done;
    }
    virtual void LoadAchievements(std::function<void(bool error, std::string errorText, std::vector<GameKitAchievement>)> done)
    {
        (void)done;
    }
    virtual void ReportAchievement(const std::string& id, double percent, bool showsBanner, std::function<void(bool error)> done)
    {
        (void)id, (void)percent, (void)showsBanner, (void)done;
    }
    virtual void ReportScore(const std::string& category, int64_t value, std::function<void(bool error)> done)
    {
        (void)category, (void)value, (void)done;
    }
    virtual void ResetAchievements(std::function<void(bool error)> done) { (void)done; }
    virtual void LoadAchievementDescriptions(
        std::function<void(bool error, std::string errorText, std::vector<GameKitAchievementDescription>)> done)
    {
        (void)done;
    }
    // PNG bytes of a description's image (empty with an error).
    virtual void LoadAchievementImage(const std::string& identifier, std::function<void(bool error, std::vector<uint8_t> png)> done)
    {
        (void)identifier, (void)done;
    }
    // Scores of a board in a time scope, ranks from rangeFrom (1 the top), rangeLength of them.
    virtual void LoadScores(const std::string& category, int timeScope, int rangeFrom, int rangeLength,
                            std::function<void(bool error, std::string errorText, std::vector<GameKitScore>)> done)
    {
        (void)category, (void)timeScope, (void)rangeFrom, (void)rangeLength, (void)done;
    }
};

// A 64-bit score as the scripts' record holds it: the low and the high 32 bits.
inline void SplitScoreValue(int64_t value, int32_t& low, int32_t& high)
{
    low = int32_t(uint32_t(uint64_t(value) & 0xFFFFFFFFu));
    high = int32_t(uint32_t(uint64_t(value) >> 32));
}
// Null: no kit.
void SetGameKit(IGameKit* kit);

// One call of a script method of GameCenterPlatform: its name and its argument.
struct GameCenterCall
{
    enum Kind
    {
        kNone,
        kInt,
        kBool,
        kUser,         // player, index
        kImage,        // texture, index
        kAchievements, // achievements
        kDescription,  // description, index
        kScores,       // scores
    };
    std::string method;
    Kind kind = kNone;
    int32_t value = 0;
    GameKitPlayer player;
    Object* texture = nullptr;
    std::vector<GameKitAchievement> achievements;
    GameKitAchievementDescription description;
    std::vector<GameKitScore> scores;
};

// Who hears the calls: the scripts (default), or a test's recorder.
class IGameCenterScripts
{
public:
    virtual ~IGameCenterScripts() = default;
    virtual void Call(const GameCenterCall& call) = 0;
};
void SetGameCenterScripts(IGameCenterScripts* scripts);

namespace GameCenter
{
bool IsSupported();
void Authenticate();
bool IsAuthenticated();
std::string UserName();
std::string UserID();
bool IsUnderage();
void LoadFriends();
void LoadUsers(const std::vector<std::string>& ids);
void LoadAchievements();
void LoadAchievementDescriptions();
// The top score of the board (rank 1, one entry, all time).
void LoadScores(const std::string& category);
void ReportProgress(const std::string& id, double percent);
void ReportScore(int64_t score, const std::string& category);
void ResetAllAchievements();
void SetShowDefaultAchievementBanner(bool show);
// Kit answers waiting for the main thread, and pending results.
size_t GetQueuedAnswerCount();
size_t GetPendingResultCount();
// Back to a fresh process's state (tests).
void Reset();
}

// The frame step (PendingScriptCall): runs the kit's queued answers, then delivers one pending result.
void DeliverGameCenterCallback();
void RegisterGameCenterBindings();
