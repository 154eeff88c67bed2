/*
 * Drives the Game Center platform the way a script would and checks what its callbacks receive.
 * The fixture starts the engine once for the process, and tests that need a service install its
 * fake, which answers from another thread. Those answers queue up until the platform-events phase
 * runs, so a test makes a request, delivers the queue and then compares the recorded calls. The
 * record is static and shared by all tests, which is why the fixture clears it before each one and
 * again after signing in.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/TextLibrary.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "ScriptApi/ScriptApiModule.h"
#include "ScriptApi/SocialPlatforms/GameCenterLayer.h"
#include "ScriptApi/SocialPlatforms/GameCenterPlatform.h"
#include "ScriptApi/SocialPlatforms/GameCenterService.h"
#include "ScriptApi/SocialPlatforms/SocialData.h"
#include "ScriptApi/SocialPlatforms/SocialPlatformsModule.h"

using namespace ZanthEngine::SocialPlatforms;
using namespace ZanthEngine::SocialPlatforms::GameCenter;
using System::Array;
using System::String;

namespace
{
// What the test's script callbacks received.
struct SocialRecorder : System::Object
{
    // Static because the delegates are created with a null target, so the callbacks have no
    // recorder object to write to. The list outlives each test and has to be cleared between them.
    static inline std::vector<std::string> s_Calls;
    static inline Array* s_LastArray = nullptr;
    static void OnBool(bool value) { s_Calls.push_back(value ? "true" : "false"); }
    static void OnArray(Array* array)
    {
        s_LastArray = array;
        // Only the length is recorded. A null array shows as "array -1", which keeps it apart from
        // an empty one, "array 0".
        s_Calls.push_back("array " + std::to_string(array != nullptr ? array->get_Length() : -1));
    }
};

void StartSocialEngine()
{
    // The initialiser of a function-local static runs once, so later tests reuse the running
    // engine. A failed start is remembered too: it is not tried again, and the assertion below
    // fails for each test.
    static const bool started = [] {
        EnsureEngineMemoryInitialized();
        static const char* arguments[] = {"player", "-batchmode"};
        if (!InitializeScriptingRuntime("", "", 2, arguments))
            return false;
        static const EngineModule* const kModules[] = {&kFoundationModule,   &kObjectModelModule,       &kStreamingModule,
                                                       &kScriptingModule,    &kGfxDeviceModule,         &kTexturesModule,
                                                       &kPlayerModule,       &kScriptBehavioursModule, &kScriptApiModule,
                                                       &kSocialPlatformsModule};
        StartEngineForTests(kModules);
        RegisterEngineModuleInternalCalls();
        InitializeManagerContext();
        // The callbacks need a registered script class of their own: BoolRecorder and
        // ArrayRecorder look the methods up by the names registered here.
        Script::Image* image = Script::CreateImage("SocialTests.dll");
        Script::RegisterClass<SocialRecorder>(image, [](Script::ClassBuilder<SocialRecorder>& c) {
            c.Name("Tests", "SocialRecorder");
            ZANTH_METHOD(OnBool);
            ZANTH_METHOD(OnArray);
        });
        return true;
    }();
    ASSERT_TRUE(started);
}

BoolCallback* BoolRecorder()
{
    // The lookup goes by name and parameter count. Each call makes a new delegate, but all of them
    // append to the same s_Calls.
    const Script::Method* method = Script::FindMethod(Script::ClassOf<SocialRecorder>(), "OnBool", 1);
    return reinterpret_cast<BoolCallback*>(Script::CreateDelegate(Script::ClassOf<BoolCallback>(), nullptr, method));
}

ArrayCallback* ArrayRecorder()
{
    const Script::Method* method = Script::FindMethod(Script::ClassOf<SocialRecorder>(), "OnArray", 1);
    return reinterpret_cast<ArrayCallback*>(Script::CreateDelegate(Script::ClassOf<ArrayCallback>(), nullptr, method));
}

// A null string reads as "(null)", so a failed comparison tells it from an empty string.
std::string Utf8(String* s) { return s != nullptr ? std::string(Script::ToUTF8(s).c_str()) : "(null)"; }

// A game service that answers every request from a thread of its own, as the system's does.
class ThreadedFakeService : public IGameCenterService
{
public:
    // Starts false in each test, because gtest builds a new fixture, and with it a new service,
    // per test.
    bool authenticated = false;
    std::vector<GcPlayerRecord> friends;
    std::vector<GcAchievementRecord> achievements;
    std::vector<GcScoreRecord> scores;
    std::vector<std::string> reports;
    // The load counters let a test tell an answer taken from a cache from one that went back to
    // the service.
    int achievementLoads = 0;
    int boardLoads = 0;

    bool IsSupported() override { return true; }
    bool IsAuthenticated() override { return authenticated; }
    std::string GetPlayerID() override { return "G:42"; }
    std::string GetAlias() override { return "Ada"; }
    void Authenticate(Done done) override
    {
        OnAnotherThread([this, done] {
            // Set before the answer is given, so code run by done already finds the user
            // authenticated.
            authenticated = true;
            done(true);
        });
    }
    void LoadFriends(Loaded<GcPlayerRecord> done) override
    {
        // The records are copied on the calling thread and the lambda owns the copy, so the worker
        // never touches the member a test may reassign for its next load.
        const auto copy = friends;
        OnAnotherThread([done, copy] { done(true, copy); });
    }
    void LoadAchievements(Loaded<GcAchievementRecord> done) override
    {
        ++achievementLoads;
        const auto copy = achievements;
        OnAnotherThread([done, copy] { done(true, copy); });
    }
    void ReportAchievement(const std::string& identifier, double percent, bool, Done done) override
    {
        // The percentage is cut to a whole number for easy comparison: 75.0 for "half" is kept as
        // "half 75". The entry is added on the calling thread, before the answer.
        reports.push_back(identifier + " " + std::to_string(int(percent)));
        OnAnotherThread([done] { done(true); });
    }
    void LoadScores(const GcBoardQuery& query, std::function<void(bool, GcBoardResult)> done) override
    {
        ++boardLoads;
        // Each board gets the same scores, whatever the query asks. The title carries the queried
        // category, so a test can see which id arrived: "b" gives "Board b".
        GcBoardResult result;
        result.scores = scores;
        result.maxRange = 99;
        result.title = "Board " + query.category;
        OnAnotherThread([done, result] { done(true, result); });
    }

private:
    // Joining at once means the answer has been given, from a foreign thread, before the request
    // returns. The tests get a real thread change without depending on timing.
    static void OnAnotherThread(std::function<void()> work) { std::thread(std::move(work)).join(); }
};

class GameCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartSocialEngine();
        // Made here, not as a member initialiser: the first test's fixture is built before the engine starts.
        platform = Script::New<GameCenterPlatform>();
        ASSERT_NE(nullptr, platform);
        // Static state survives the previous test, so it is emptied before this one makes any
        // call.
        SocialRecorder::s_Calls.clear();
        SocialRecorder::s_LastArray = nullptr;
        ResetGameCenterPlatformState();
        ResetGameCenterLayer();
    }
    void TearDown() override
    {
        // The service is a member of the fixture and dies with it, so the pointer to it is
        // withdrawn first.
        SetIGameCenterService(nullptr);
        ResetGameCenterPlatformState();
        ResetGameCenterLayer();
    }
    // The frames' platform events until every queued answer ran (one a frame).
    void DeliverAll()
    {
        // The limit of 100 frames ends the loop even if answers keep arriving; a test then fails
        // on its checks instead of hanging.
        for (int frame = 0; frame < 100 && GetPendingGameCenterAnswers() > 0; ++frame)
            RunFramePhase(FramePhase::kPlatformEvents);
    }
    void SignIn()
    {
        // Needs the service to be installed first, since without one the answer is false and
        // nobody is signed in. The recorded "true" is dropped afterwards, so a test lists only its
        // own answers.
        platform->Authenticate(platform->get_localUser(), BoolRecorder());
        DeliverAll();
        SocialRecorder::s_Calls.clear();
    }
    GameCenterPlatform* platform = nullptr;
    ThreadedFakeService service;
};
} // namespace

TEST_F(GameCenterTest, WithoutTheServiceRequestsAnswerAtOnceWithOneLogLine)
{
    // No service is installed in this test and no frame is run, so a recorded answer can only have
    // come during the call itself.
    platform->Authenticate(platform->get_localUser(), BoolRecorder());
    EXPECT_EQ((std::vector<std::string>{"false"}), SocialRecorder::s_Calls);
    EXPECT_FALSE(GameCenterPlatform::LocalUser()->get_authenticated());
    // Each row pairs a request with its failure answer: callbacks that take an array get an empty
    // one, not null, and the others get false.
    const struct
    {
        const char* name;
        std::function<void()> request;
        const char* answer;
    } rows[] = {
        {"achievements", [&] { platform->LoadAchievements(ArrayRecorder()); }, "array 0"},
        {"descriptions", [&] { platform->LoadAchievementDescriptions(ArrayRecorder()); }, "array 0"},
        {"progress", [&] { platform->ReportProgress(Script::NewString("a"), 50.0, BoolRecorder()); }, "false"},
        {"score", [&] { platform->ReportScore(5, Script::NewString("b"), BoolRecorder()); }, "false"},
        {"scores", [&] { platform->LoadScores(Script::NewString("b"), ArrayRecorder()); }, "array 0"},
        {"users", [&] { platform->LoadUsers(Script::NewArray<String*>(0), ArrayRecorder()); }, "array 0"},
        {"board", [&] { platform->LoadScores(platform->CreateLeaderboard(), BoolRecorder()); }, "false"},
    };
    for (const auto& row : rows)
    {
        // Cleared for each row, so comparing the whole list also proves that the callback ran
        // exactly once.
        SocialRecorder::s_Calls.clear();
        LogCapture log;
        row.request();
        EXPECT_EQ((std::vector<std::string>{row.answer}), SocialRecorder::s_Calls) << row.name;
        EXPECT_EQ(1u, log.Count()) << row.name;
        EXPECT_EQ(0, GetPendingGameCenterAnswers()) << row.name;
    }
    {
        LogCapture log;
        EXPECT_FALSE(platform->GetLoading(platform->CreateLeaderboard()));
    }
}

TEST_F(GameCenterTest, AuthenticationFromAnotherThreadFillsTheLocalUserOnTheMainThread)
{
    SetIGameCenterService(&service);
    // The script's callback runs even when nobody read localUser before.
    platform->Authenticate(nullptr, BoolRecorder());
    EXPECT_TRUE(SocialRecorder::s_Calls.empty()) << "the answer waits for the main thread's frame";
    // The fake's thread has already finished by now, so the one answer is certain to be in the
    // queue.
    EXPECT_EQ(1, GetPendingGameCenterAnswers());
    DeliverAll();
    EXPECT_EQ((std::vector<std::string>{"true"}), SocialRecorder::s_Calls);
    Impl::LocalUser* user = GameCenterPlatform::LocalUser();
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ("G:42", Utf8(user->get_id()));
    EXPECT_EQ("Ada", Utf8(user->get_userName()));
    // The fake supplies no picture, yet the user still has an image object after signing in.
    EXPECT_NE(nullptr, user->get_image());
}

TEST_F(GameCenterTest, FriendLoadsOfEqualSizeShareOneArray)
{
    SetIGameCenterService(&service);
    SignIn();
    service.friends = {{"G:1", "Bo", true}, {"G:2", "Cy", false}};
    platform->LoadFriends(platform->get_localUser(), BoolRecorder());
    DeliverAll();
    Impl::LocalUser* user = GameCenterPlatform::LocalUser();
    // Kept to compare identity later: the next load brings two friends again and must fill this
    // same array object.
    Array* first = user->get_friends();
    ASSERT_EQ(2, first->get_Length());
    auto* bo = first->Elements<Impl::UserProfile*>()[0];
    EXPECT_EQ("G:1 - Bo - True - Offline", Utf8(bo->ToString()));

    service.friends = {{"G:3", "Di", true}, {"G:4", "Ed", true}};
    platform->LoadFriends(platform->get_localUser(), BoolRecorder());
    DeliverAll();
    EXPECT_EQ(first, user->get_friends()) << "the same size reuses the array";
    // Read through the old pointer on purpose. Reuse replaces the contents, so a script that kept
    // the array from the first load now sees "Di" where "Bo" was.
    EXPECT_EQ("Di", Utf8(first->Elements<Impl::UserProfile*>()[0]->get_userName()));

    service.friends = {{"G:5", "Fa", true}};
    platform->LoadFriends(platform->get_localUser(), BoolRecorder());
    DeliverAll();
    // One friend does not fit the array of two, so a new array takes its place.
    EXPECT_NE(first, user->get_friends());
    EXPECT_EQ(1, user->get_friends()->get_Length());
    EXPECT_EQ((std::vector<std::string>{"true", "true", "true"}), SocialRecorder::s_Calls);

    LogCapture log;
    // Index 5 lies beyond the single friend now loaded; the call is expected to log two lines and
    // return.
    GameCenterPlatform::SetFriendImage(nullptr, 5);
    EXPECT_EQ(2u, log.Count());
}

TEST_F(GameCenterTest, ScoresAndDatesFromTheirWords)
{
    const struct
    {
        int32_t low, high;
        int64_t value;
    } rows[] = {{int32_t(0x80000000u), 0, 2147483648LL}, {-1, -1, -1}, {5, 1, 4294967301LL}};
    // The low word counts as unsigned and the high word supplies the upper 32 bits. Low 0x80000000
    // with high 0 is 2147483648, not a negative number; low 5 with high 1 is 4294967296 + 5; two
    // words of -1 set all 64 bits and give -1.
    for (const auto& row : rows)
    {
        GcScoreData data{Script::NewString("b"), row.low, row.high, 0, Script::NewString("5"), Script::NewString("G:1"), 3};
        Impl::Score* score = data.ToScore();
        EXPECT_EQ(row.value, score->get_value());
        // The date argument is 0 and counts from the Unix epoch, hence 1970.
        EXPECT_EQ(1970, score->get_date().get_Year());
    }
    // The integers after the percentage are 0 and 1, and the checks below fix their order:
    // completed first, then hidden.
    GcAchievementData achievement{Script::NewString("a"), 10.0, 0, 1, 0};
    Impl::Achievement* converted = achievement.ToAchievement();
    EXPECT_EQ("01/01/1970 00:00:00", Utf8(converted->get_lastReportedDate().ToString()));
    EXPECT_TRUE(converted->get_hidden());
    EXPECT_FALSE(converted->get_completed());
}

TEST_F(GameCenterTest, ProgressWithACacheReportsAndAnswersOnce)
{
    SetIGameCenterService(&service);
    SignIn();
    // "done" is already complete and "half" stands at 50; the reports below are judged against
    // these two records.
    service.achievements = {{"done", 100.0, true, false, 0}, {"half", 50.0, false, false, 0}};
    // No cache yet: one load, then one report.
    platform->ReportProgress(Script::NewString("half"), 75.0, BoolRecorder());
    DeliverAll();
    EXPECT_EQ(1, service.achievementLoads);
    EXPECT_EQ((std::vector<std::string>{"half 75"}), service.reports);
    EXPECT_EQ((std::vector<std::string>{"true"}), SocialRecorder::s_Calls);
    // With the cache: at once, once.
    platform->ReportProgress(Script::NewString("new"), 10.0, BoolRecorder());
    DeliverAll();
    // Still one load: "new" is missing from the loaded records, and that neither triggers another
    // load nor stops the report.
    EXPECT_EQ(1, service.achievementLoads);
    EXPECT_EQ((std::vector<std::string>{"half 75", "new 10"}), service.reports);
    EXPECT_EQ((std::vector<std::string>{"true", "true"}), SocialRecorder::s_Calls);
    // Complete or not higher: nothing reported, answered false.
    platform->ReportProgress(Script::NewString("done"), 100.0, BoolRecorder());
    // 60 is above the 50 the service first gave but below the 75 reported since. The refusal
    // therefore shows that a report also raises the cached value.
    platform->ReportProgress(Script::NewString("half"), 60.0, BoolRecorder());
    DeliverAll();
    EXPECT_EQ(2u, service.reports.size());
    EXPECT_EQ((std::vector<std::string>{"true", "true", "false", "false"}), SocialRecorder::s_Calls);
}

TEST_F(GameCenterTest, LeaderboardLoadsAndTheirLoadingState)
{
    SetIGameCenterService(&service);
    SignIn();
    // The value 1 << 33 needs more than 32 bits, so it arrives intact only if both words survive
    // the conversion.
    service.scores = {{"b", int64_t(1) << 33, 60, "8G", "G:1", 1}};
    ILeaderboard* board = platform->CreateLeaderboard();
    // The cast relies on CreateLeaderboard returning an Impl::Leaderboard; it reaches the setters
    // and results used below.
    auto* leaderboard = reinterpret_cast<Impl::Leaderboard*>(board);
    leaderboard->set_id(Script::NewString("b"));
    EXPECT_FALSE(platform->GetLoading(board)) << "never loaded";
    platform->LoadScores(board, BoolRecorder());
    // The fake has already answered, but the board counts as loading until a frame delivers that
    // answer.
    EXPECT_TRUE(platform->GetLoading(board));
    DeliverAll();
    EXPECT_FALSE(platform->GetLoading(board));
    EXPECT_EQ((std::vector<std::string>{"true"}), SocialRecorder::s_Calls);
    ASSERT_EQ(1, leaderboard->get_scores()->get_Length());
    EXPECT_EQ(int64_t(1) << 33, leaderboard->get_scores()->Elements<Impl::Score*>()[0]->get_value());
    // The title was built from the queried category, so this shows that the id set on the board
    // reached the service.
    EXPECT_EQ("Board b", Utf8(leaderboard->get_title()));
    EXPECT_EQ(99u, leaderboard->get_maxRange());
    // A second load answers with its own state, not the first load's.
    platform->LoadScores(board, BoolRecorder());
    EXPECT_TRUE(platform->GetLoading(board));
    DeliverAll();
    EXPECT_FALSE(platform->GetLoading(board));
    EXPECT_EQ(2, service.boardLoads);
}

// ----- social data ----------------------------------------------------------------------------------------

TEST_F(GameCenterTest, SocialDataDefaultsAndTextForms)
{
    Impl::Leaderboard* board = Script::New<Impl::Leaderboard>();
    // New is followed by an explicit Ctor, and the defaults checked below are those of a board
    // after both steps.
    board->Ctor();
    EXPECT_EQ(1, board->get_range().from);
    EXPECT_EQ(10, board->get_range().count);
    EXPECT_EQ(UserScope::Global, board->get_userScope());
    EXPECT_EQ(TimeScope::AllTime, board->get_timeScope());
    EXPECT_EQ(0, board->get_scores()->get_Length());
    EXPECT_TRUE(String::op_Equality(board->get_id(), board->get_title()));
    EXPECT_EQ("ID: 'unknown' Title: 'unknown' Loading: 'False' Range: [1,10] MaxRange: '0' Scores: '0' UserScope: 'Global' "
              "TimeScope: 'AllTime' UserFilter: '0",
              Utf8(board->ToString()));

    // Taken before the score is made, so a date stamped during its constructor cannot be earlier.
    const int64_t before = System::DateTime::get_Now().get_Ticks();
    Impl::Score* score = Script::New<Impl::Score>();
    score->Ctor(Script::NewString("b"), 7);
    EXPECT_EQ(-1, score->get_rank());
    EXPECT_EQ("", Utf8(score->get_formattedValue()));
    EXPECT_GE(score->get_date().get_Ticks(), before);
    EXPECT_EQ(System::DateTimeKind::Local, score->get_date().get_Kind());

    Impl::Achievement* achievement = Script::New<Impl::Achievement>();
    achievement->Ctor(Script::NewString("a"), 12.5);
    // Zero ticks is 01/01/0001, the earliest DateTime. A script-made achievement starts there,
    // while one converted from service data with date 0 starts in 1970.
    EXPECT_EQ(0, achievement->get_lastReportedDate().get_Ticks());
    EXPECT_EQ("a - 12.5 - False - False - 01/01/0001 00:00:00", Utf8(achievement->ToString()));

    Impl::UserProfile* profile = Script::New<Impl::UserProfile>();
    profile->Ctor();
    EXPECT_EQ("0 - Uninitialized - False - Offline", Utf8(profile->ToString()));
    EXPECT_NE(nullptr, profile->get_image());

    board->SetScores(nullptr);
    // With a null score array there is no count to print. Script exceptions are thrown as
    // pointers, so the expected type is a pointer too.
    EXPECT_THROW(board->ToString(), System::Exception*);
}
