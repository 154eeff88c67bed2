#pragma once

// The operating system's game service as the Game Center layer sees it: the local player, friends,
// players, achievements and their descriptions, scores and leaderboards, the service's own screens.
// Completions may run on any thread; the layer moves what they deliver to the main thread. The default
// is a system without the service ("not supported"); a test installs a fake.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct GcPlayerRecord
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
};

struct GcDescriptionRecord
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
};

struct GcAchievementRecord
{
    std::string identifier;
    double percentComplete = 0;
    bool completed = false;
    bool hidden = false;
    int64_t lastReportedSeconds = 0; // since 1970-01-01 UTC
};

struct GcScoreRecord
{
    std::string category;
    int64_t value = 0;
    int64_t dateSeconds = 0; // since 1970-01-01 UTC
    std::string formattedValue;
    std::string playerID;
    int32_t rank = 0;
};

struct GcBoardQuery
{
    std::string category;
    int32_t from = 1;
    int32_t count = 10;
    int32_t playerScope = 0;
    int32_t timeScope = 2;
    std::vector<std::string> playerIDs; // empty: every player in the scope
};

struct GcBoardResult
{
    std::vector<GcScoreRecord> scores;
    bool hasLocalScore = false;
    GcScoreRecord localScore;
    uint32_t maxRange = 0;
    std::string title;
};

class IGameCenterService
{
public:
    typedef std::function<void(bool ok)> Done;
    template<class T>
    using Loaded = std::function<void(bool ok, std::vector<T> records)>;

    virtual ~IGameCenterService() = default;
    virtual bool IsSupported() { return false; }
    virtual bool IsAuthenticated() { return false; }
    virtual bool IsUnderage() { return false; }
    virtual std::string GetPlayerID() { return {}; }
    virtual std::string GetAlias() { return {}; }
    virtual void Authenticate(Done done) { done(false); }
    virtual void LoadFriends(Loaded<GcPlayerRecord> done) { done(false, {}); }
    virtual void LoadPlayers(const std::vector<std::string>& playerIDs, Loaded<GcPlayerRecord> done)
    {
        (void)playerIDs;
        done(false, {});
    }
    virtual void LoadAchievementDescriptions(Loaded<GcDescriptionRecord> done) { done(false, {}); }
    virtual void LoadAchievements(Loaded<GcAchievementRecord> done) { done(false, {}); }
    virtual void ReportAchievement(const std::string& identifier, double percent, bool showBanner, Done done)
    {
        (void)identifier, (void)percent, (void)showBanner;
        done(false);
    }
    virtual void ReportScore(int64_t value, const std::string& category, Done done)
    {
        (void)value, (void)category;
        done(false);
    }
    virtual void LoadScores(const GcBoardQuery& query, std::function<void(bool ok, GcBoardResult result)> done)
    {
        (void)query;
        done(false, {});
    }
    virtual void ResetAchievements(Done done) { done(false); }
    virtual void ShowAchievements() {}
    virtual void ShowLeaderboard(const std::string& category, int32_t timeScope) { (void)category, (void)timeScope; }
};

IGameCenterService& GetIGameCenterService();
// Null puts the default back.
void SetIGameCenterService(IGameCenterService* service);
