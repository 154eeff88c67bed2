#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/PlatformLayer/GameCenter.h"
#include "Runtime/PlatformLayer/Tests/PlatformTestEnvironment.h"

namespace
{
// Keeps the script calls, and whether each came on the test's (main) thread.
class RecordingGameCenterScripts : public IGameCenterScripts
{
public:
    void Call(const GameCenterCall& call) override
    {
        std::string text = call.method;
        if (call.kind == GameCenterCall::kInt || call.kind == GameCenterCall::kBool)
            text += "(" + std::to_string(call.value) + ")";
        if (call.kind == GameCenterCall::kUser)
            text += "(" + call.player.alias + "," + std::to_string(call.value) + ")";
        if (call.kind == GameCenterCall::kImage)
            text += "(image," + std::to_string(call.value) + ")";
        if (call.kind == GameCenterCall::kDescription)
            text += "(" + call.description.title + "," + std::to_string(call.value) + ")";
        if (call.kind == GameCenterCall::kScores)
            text += "(" + std::to_string(call.scores.size()) + ")";
        calls.push_back(text);
        offMainThread += std::this_thread::get_id() != mainThread;
    }
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }
    std::vector<std::string> calls;
    int offMainThread = 0;
    std::thread::id mainThread = std::this_thread::get_id();
};

// A kit that answers every request from a thread of its own, as the platform's does.
class ThreadedFakeGameKit : public IGameKit
{
public:
    ~ThreadedFakeGameKit() override
    {
        for (std::thread& thread : threads)
            thread.join();
    }
    bool IsAuthenticated() override { return authenticated; }
    std::string Alias() override { return "ann"; }
    std::string PlayerID() override { return "G:1"; }
    void Authenticate(std::function<void(bool)> done) override
    {
        Answer([this, done] {
            authenticated = true;
            done(true);
        });
    }
    void LoadPlayers(const std::vector<std::string>& ids, std::function<void(bool, std::vector<GameKitPlayer>)> done) override
    {
        std::vector<GameKitPlayer> players;
        for (const std::string& id : ids)
            players.push_back({"name-" + id, id, false});
        Answer([players, done] { done(false, players); });
    }
    void LoadPhoto(const std::string&, std::function<void(bool, std::vector<uint8_t>)> done) override
    {
        Answer([done] { done(true, {}); }); // no photo: the placeholder
    }
    void LoadAchievements(std::function<void(bool, std::string, std::vector<GameKitAchievement>)> done) override
    {
        ++achievementLoads;
        Answer([done] { done(false, "", {{"tall", 60, false, false, 0}, {"done", 100, true, false, 0}}); });
    }
    void ReportAchievement(const std::string& id, double percent, bool, std::function<void(bool)> done) override
    {
        reported.push_back(id + "=" + std::to_string(int(percent)));
        Answer([done] { done(false); });
    }
    void LoadAchievementDescriptions(std::function<void(bool, std::string, std::vector<GameKitAchievementDescription>)> done) override
    {
        Answer([done] { done(false, "", {{"tall", "Tall", "", "", false, 10}, {"wide", "Wide", "", "", true, 20}}); });
    }
    void LoadAchievementImage(const std::string& id, std::function<void(bool, std::vector<uint8_t>)> done) override
    {
        Answer([id, done] { done(id == "wide", {}); }); // the second image fails
    }
    void LoadScores(const std::string& category, int timeScope, int from, int length,
                    std::function<void(bool, std::string, std::vector<GameKitScore>)> done) override
    {
        scoreRequest = category + " " + std::to_string(timeScope) + " " + std::to_string(from) + " " + std::to_string(length);
        Answer([done] { done(false, "", {{"board", (int64_t(1) << 32) + 5, 0, "5", "G:1", 1}}); });
    }
    void ReportScore(const std::string&, int64_t, std::function<void(bool)> done) override
    {
        Answer([done] { done(false); });
    }
    // Runs the answer on a new thread and waits for it, so the test knows it has come.
    void Answer(std::function<void()> answer)
    {
        threads.emplace_back(answer);
        threads.back().join();
        threads.pop_back();
    }

    bool authenticated = false;
    std::string scoreRequest;
    int achievementLoads = 0;
    std::vector<std::string> reported;
    std::vector<std::thread> threads;
};

struct GameCenterSetup
{
    GameCenterSetup()
    {
        StartPlatformEngineForTests();
        GameCenter::Reset();
        SetGameCenterScripts(&scripts);
    }
    ~GameCenterSetup()
    {
        SetGameKit(nullptr);
        SetGameCenterScripts(nullptr);
        GameCenter::Reset();
    }
    RecordingGameCenterScripts scripts;
};
} // namespace

TEST(GameCenter, WithoutAKitAuthenticationFailsAtOnceAndTheQueriesAreEmpty)
{
    GameCenterSetup setup;
    GameCenter::Authenticate();
    GameCenter::LoadFriends();
    GameCenter::ReportProgress("tall", 50);
    GameCenter::LoadUsers({"G:2"});
    DeliverGameCenterCallback();
    EXPECT_EQ((std::vector<std::string>{"AuthenticateCallbackWrapper(0)", "TriggerFriendsCallbackWrapper(0)"}),
              setup.scripts.TakeCalls());
    EXPECT_FALSE(GameCenter::IsSupported());
    EXPECT_FALSE(GameCenter::IsAuthenticated());
    EXPECT_EQ("", GameCenter::UserName());
    EXPECT_EQ(0u, GameCenter::GetPendingResultCount());
}

TEST(GameCenter, KitAnswersReachTheScriptsOnTheMainThreadOneResultAFrame)
{
    GameCenterSetup setup;
    ThreadedFakeGameKit kit;
    SetGameKit(&kit);
    GameCenter::Authenticate();
    EXPECT_TRUE(setup.scripts.calls.empty()); // the answer waits for the main thread
    EXPECT_EQ(1u, GameCenter::GetQueuedAnswerCount());
    DeliverGameCenterCallback(); // the answer runs (the photo load is asked), nothing pending yet
    DeliverGameCenterCallback(); // the photo answer queues the result, delivered at once
    EXPECT_EQ((std::vector<std::string>{"AuthenticateCallbackWrapper(1)"}), setup.scripts.TakeCalls());

    // Two results queued in one frame reach the scripts in two frames, oldest first.
    GameCenter::ReportScore(5, "board");
    GameCenter::ReportProgress("tall", 50); // loads the achievements: cached at 60, nothing reported
    DeliverGameCenterCallback();
    EXPECT_EQ((std::vector<std::string>{"ScoreCallbackWrapper(1)"}), setup.scripts.TakeCalls());
    DeliverGameCenterCallback();
    EXPECT_EQ((std::vector<std::string>{"ProgressCallbackWrapper(0)"}), setup.scripts.TakeCalls());
    DeliverGameCenterCallback();
    EXPECT_TRUE(setup.scripts.calls.empty()); // one progress result a report, not two

    GameCenter::ReportProgress("tall", 70); // through the cache, without another load
    GameCenter::ReportProgress("done", 100);
    for (int frame = 0; frame < 3; ++frame)
        DeliverGameCenterCallback();
    // The refused report answers at once; the other after the kit.
    EXPECT_EQ((std::vector<std::string>{"ProgressCallbackWrapper(0)", "ProgressCallbackWrapper(1)"}),
              setup.scripts.TakeCalls());
    EXPECT_EQ(1, kit.achievementLoads);
    EXPECT_EQ((std::vector<std::string>{"tall=70"}), kit.reported);

    // Two user loads at once: each counts its own photos and ends once.
    GameCenter::LoadUsers({"G:2", "G:3"});
    GameCenter::LoadUsers({"G:4"});
    GameCenter::LoadUsers({});
    for (int frame = 0; frame < 6; ++frame)
        DeliverGameCenterCallback();
    const std::vector<std::string> calls = setup.scripts.TakeCalls();
    int triggers = 0, clears = 0, images = 0;
    for (const std::string& call : calls)
    {
        triggers += call == "TriggerUsersCallbackWrapper";
        clears += call.rfind("ClearUsers", 0) == 0;
        images += call.rfind("SetUserImage", 0) == 0;
    }
    EXPECT_EQ(3, triggers);
    EXPECT_EQ(2, clears); // the empty list triggers without clearing
    EXPECT_EQ(3, images);
    EXPECT_EQ(0, setup.scripts.offMainThread);
}

TEST(GameCenter, DescriptionsCountFailedImagesAndTheTopScoreIsAskedFor)
{
    GameCenterSetup setup;
    ThreadedFakeGameKit kit;
    SetGameKit(&kit);
    GameCenter::LoadAchievementDescriptions();
    GameCenter::LoadScores("board");
    for (int frame = 0; frame < 3; ++frame)
        DeliverGameCenterCallback();
    EXPECT_EQ((std::vector<std::string>{"ClearAchievementDescriptions(2)", "SetAchievementDescription(Tall,0)",
                                        "SetAchievementDescription(Wide,1)", "ScoreLoaderCallbackWrapper(1)",
                                        "SetAchievementDescriptionImage(image,0)", "TriggerAchievementDescriptionCallback"}),
              setup.scripts.TakeCalls());
    EXPECT_EQ("board 2 1 1", kit.scoreRequest);

    int32_t low = 0, high = 0;
    SplitScoreValue((int64_t(1) << 32) + 5, low, high);
    EXPECT_EQ(5, low);
    EXPECT_EQ(1, high);
}
