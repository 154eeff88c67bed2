/*
 * Runs the whole analytics client against a backend server in the same process, from the start of
 * a session to the events the server stored. A test starts a run over a data folder, lets engine
 * frames pass until a condition holds, and then looks at the server's requests, its stored events
 * and the files in the cache folder. Runs share the folder, so a later one finds the values,
 * configuration and archives of the one before. Session times follow a fake clock that tests move
 * by hand, while transfers take real time, which is why waiting is counted in frames.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/PlatformLayer/WWWConnection.h"
#include "Game/Wire/AnalyticsWire.h"
#include "ScriptApi/Analytics/DataDispatcher.h"
#include "ScriptApi/Analytics/EventManager.h"
#include "ScriptApi/Analytics/SessionImpl.h"
#include "ScriptApi/Analytics/SessionValues.h"
#include "ScriptApi/Analytics/Tests/AnalyticsTestSupport.h"
#include "ScriptApi/Analytics/Transport.h"
#include "ScriptApi/Analytics/ZanthAnalytics.h"
#include "ScriptApi/DownloadsApi.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "Tools/BackendServer/BackendServer.h"

namespace AnalyticsEndToEndTests
{
using namespace ZanthEngine::Analytics;
namespace Texts = ZanthEngine::Analytics::Texts;
using Mode = Zanth::BackendServer::AnalyticsMode;

constexpr char kAppId[] = "corlith-tests";
constexpr char kConfig[] = R"({"analytics":{"enabled":true,"limits":{"maxAppIdSize":100}}})";
constexpr int64_t kMinute = 60000;

std::unique_ptr<Zanth::BackendServer> StartServer(const std::string& config, const std::string& etag)
{
    Zanth::BackendServer::Options options;
    // Drops the server's log lines, so they do not mix with the test output.
    options.log = [](const std::string&) {};
    options.record = true;
    auto server = std::make_unique<Zanth::BackendServer>(options);
    std::string error;
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // the server.
    EXPECT_TRUE(server->Start(&error)) << error;
    server->SetAnalyticsConfig(config, etag);
    return server;
}

// The client against the local server, run by frames of the engine with a fake clock; a "run" is one
// life of the application over the same data folder.
class AnalyticsEndToEnd : public ::testing::Test
{
protected:
    AnalyticsEndToEnd() : m_Folder(AnalyticsTesting::TemporaryFolder("e2e"))
    {
        EpochTime::SetClock(&AnalyticsTesting::FakeClock);
        // The fake time is shared by the tests of the process and moved on by some of them, so it
        // is set back here.
        AnalyticsTesting::FakeNow() = 1700000000000;
        m_Server = StartServer(kConfig, "v1");
        LogIn();
    }
    // The client goes first, while the server it talks to and the folder it writes to still exist.
    ~AnalyticsEndToEnd() override
    {
        m_Client.reset();
        m_Server.reset();
        std::filesystem::remove_all(m_Folder);
    }

    // The uploads go under an account the server knows, as the game's do once its player logged in.
    void LogIn()
    {
        // Creates a player and gives the client the key made from that player's token. The ASSERT
        // leaves just the lambda, so a failure is reported but does not end the caller.
        m_Server->WithStore([&](Zanth::ServerStore& store) {
            std::optional<Zanth::ServerStore::Player> player = store.CreatePlayer({}, {}, "Tester", "analytics-device");
            ASSERT_TRUE(player);
            m_Account.account = UploadAccount{player->userId, UploadKey(store.IssueToken(player->id, std::time(nullptr)))};
        });
    }

    // Builds a client over the shared folder and starts its session. The new client is complete
    // before the assignment destroys an earlier one, so a test that needs the old run to be over
    // first calls EndRun or resets m_Client.
    AnalyticsResult StartRun(const std::string& operatingSystem = "Linux 6.1", const char* appId = kAppId)
    {
        auto wrapper = std::make_unique<AnalyticsTesting::TestWrapper>();
        wrapper->dataPath = m_Folder.string();
        wrapper->operatingSystem = operatingSystem;
        // The addresses are asked for at the start of a run, because a server started later
        // listens on another port.
        wrapper->bundle[Texts::kBundleConfigEndPointKey] = m_Server->AnalyticsConfigEndPoint();
        wrapper->bundle[Texts::kBundleEventsEndPointKey] = m_Server->AnalyticsEventsEndPoint();
        m_Client = std::make_unique<AnalyticsClient>(std::move(wrapper));
        return Session().StartWithAppId(std::string(appId));
    }
    // The application goes to the background (through the observer), then its process ends.
    void EndRun()
    {
        MessageData paused;
        paused.SetBool(true);
        SendMessageToEveryone(kOnApplicationPause, paused);
        // Uploads caused by the pause are answered before the client goes; otherwise their events
        // would stay archived and be sent again by the next run.
        Settle();
        m_Client.reset();
    }
    // Until no upload is in flight on either side.
    void Settle()
    {
        // Looks at three places, as an upload can be finished in one and still open in another:
        // the dispatcher's count of events under way, the running transfers and the requests the
        // server has not answered. Without a dispatcher there is nothing to wait for on the
        // client's side.
        ASSERT_TRUE(Pump([&] {
            DataDispatcher* dispatcher = Session().get_DataDispatcher();
            return (dispatcher == nullptr || dispatcher->get_NumbOfEventDispatched() == 0) &&
                   CurlWWW::GetRunningCount() == 0 && Unanswered() == 0;
        }));
    }
    // Lists the requests and stored events as text for failure messages.
    std::string Seen() const
    {
        std::string text;
        for (const auto& request : m_Server->AnalyticsRequests())
            text += request.method + " " + request.target + " " + std::to_string(request.status) + "\n";
        for (const auto& event : m_Server->AnalyticsEvents())
            text += event.type + " " + event.sessionId + "\n";
        return text;
    }
    SessionImpl& Session() { return m_Client->Session(); }

    // Frames until done holds (bounded by frames, not by a clock).
    bool Pump(const std::function<bool()>& done, int frames = 3000)
    {
        // The condition is tested before a frame runs, so one that already holds costs no frame.
        for (int i = 0; i < frames; ++i)
        {
            if (done())
                return true;
            m_World.Frame();
            // Real waiting happens just while a transfer is running; other frames pass at full
            // speed.
            if (CurlWWW::GetRunningCount() > 0)
                CurlWWW::WaitAndPump(20);
        }
        // The last frame may have been the one that fulfilled the condition.
        return done();
    }
    size_t Unanswered() const
    {
        size_t open = 0;
        // A recorded request keeps status 0 until the server has answered it.
        for (const auto& request : m_Server->AnalyticsRequests())
            open += request.status == 0 ? 1 : 0;
        return open;
    }
    // A negative status counts the posts whatever their status, including those still unanswered.
    size_t Posts(int status = -1) const
    {
        size_t posts = 0;
        for (const auto& request : m_Server->AnalyticsRequests())
            posts += request.method == "POST" && (status < 0 || request.status == status) ? 1 : 0;
        return posts;
    }
    std::vector<Zanth::ServerStore::AnalyticsEvent> Stored(const std::string& type) const
    {
        std::vector<Zanth::ServerStore::AnalyticsEvent> found;
        for (auto& event : m_Server->AnalyticsEvents())
            if (event.type == type)
                found.push_back(event);
        return found;
    }
    // Repeats the path the client builds below its data path, so it must change together with the
    // client's folder layout.
    std::filesystem::path CacheFolder() const { return m_Folder / Texts::kCacheFolderPrefix / kAppId / Texts::kCacheFolderPostfix; }
    // Reads the values from the file anew, so it shows what a next run would find and not what the
    // client holds in memory.
    SessionValues StoredValues() const
    {
        FileStore store(CacheFolder().string());
        return SessionValues(&store, Texts::kValuesFileName);
    }
    int64_t StoredSessionId() const
    {
        // The values are kept while the id is read from them.
        const SessionValues values = StoredValues();
        const Value* id = values.GetItem(Texts::kSessionId);
        // An id that is missing or not an integer reads as 0.
        return id && id->AsInteger() ? *id->AsInteger() : 0;
    }
    size_t ArchiveFolders() const
    {
        size_t count = 0;
        // Before a run has created the cache folder the listing fails; with the error code that
        // gives a count of 0 instead of an exception.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(CacheFolder(), error))
            count += entry.is_directory() ? 1 : 0;
        return count;
    }

    ScriptWorld m_World;
    std::filesystem::path m_Folder;
    std::unique_ptr<Zanth::BackendServer> m_Server;
    // Begins without a usable account until LogIn fills it; tests take the account away and give
    // it back through its member.
    AnalyticsTesting::InstalledAccount m_Account{UploadAccount{}};
    std::unique_ptr<AnalyticsClient> m_Client;
};

TEST_F(AnalyticsEndToEnd, AFirstRunUploadsOnlyOnceAConfigurationArrivedAndTheServerAcceptsItsDigest)
{
    m_Server->SetAnalyticsConfig("", ""); // the server has none yet: 404
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    // The first request is the one for the configuration; waiting for its answer makes sure the
    // client could have reacted to the 404.
    ASSERT_TRUE(Pump([&] { return m_Server->AnalyticsRequests().size() == 1 && Unanswered() == 0; }));
    for (int i = 0; i < 300; ++i)
        m_World.Frame(); // six seconds of wake-ups
    EXPECT_EQ(Posts(), 0u) << "no upload before a configuration arrived once";
    const SessionValues first = StoredValues();
    ASSERT_TRUE(first.GetItem(Texts::kValuesUserId) && first.GetItem(Texts::kValuesUserId)->AsString());
    const std::string userId = *first.GetItem(Texts::kValuesUserId)->AsString();
    EXPECT_EQ(userId.size(), 36u);
    // No pause comes before this end. The app start event has high priority and was saved when it
    // was queued, so the next run can still deliver it.
    m_Client.reset();

    m_Server->SetAnalyticsConfig(kConfig, "v1");
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    ASSERT_TRUE(Pump([&] { return !Stored(Texts::kEventAppStart).empty() && !Stored(Texts::kEventCustom).empty(); }))
        << Seen();
    EXPECT_NE(Stored(Texts::kEventCustom)[0].json.find(std::string("\"") + Texts::kEventSceneLoad + "\""), std::string::npos)
        << "the scene the start reported";
    const auto starts = Stored(Texts::kEventAppStart);
    // The clock has not moved between the runs, so the second one resumes the session and adds no
    // start event; the one found here comes from the first run.
    ASSERT_EQ(starts.size(), 1u) << "the second run continues the first one's session";
    EXPECT_EQ(starts[0].sessionId, std::to_string(StoredSessionId()));
    EXPECT_EQ(starts[0].userId, userId) << "the user id is made once per installation";
    EXPECT_EQ(starts[0].appId, kAppId);
    EXPECT_EQ(starts[0].platform, "LinuxPlayer");
    EXPECT_EQ(starts[0].state, Texts::kStateStarted);
    // 400 is the server's answer to a digest that does not fit the body.
    EXPECT_EQ(Posts(400), 0u) << "every digest matched its body";
    const auto& config = m_Server->AnalyticsRequests().back();
    EXPECT_EQ(m_Server->AnalyticsRequests().front().target,
              std::string(Texts::kServerConfigPath) + "/" + kAppId + Texts::kConfigUrlSuffix);
    (void)config;
    ASSERT_EQ(Stored(Texts::kEventDeviceInfo).size(), 1u) << "the first start reports the device";
    EXPECT_TRUE(Pump([&] { return ArchiveFolders() == 0; })) << "the first run's saved session was delivered and deleted";
}

TEST_F(AnalyticsEndToEnd, ARestartWithinTheTimeOutContinuesTheSessionAndALongerPauseStartsANewOne)
{
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    ASSERT_TRUE(Pump([&] { return Stored(Texts::kEventAppStart).size() == 1; }));
    const int64_t firstSession = StoredSessionId();
    Session().OnClick();
    Session().OnClick();
    // Moving the clock before the pause makes these 90 seconds count as running time.
    AnalyticsTesting::FakeNow() += 90000; // a minute and a half of play
    EndRun();

    // Five minutes away is within the resume time-out, while the 31 minutes further down are past
    // it.
    AnalyticsTesting::FakeNow() += 5 * kMinute;
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    EXPECT_EQ(StoredSessionId(), firstSession);
    EXPECT_EQ(Session().get_ClickCount(), 2) << "the stored counters are restored";
    ASSERT_EQ(Session().CustomEvent(std::string("opened"), std::nullopt), AnalyticsResult::Ok);
    // Three custom events are expected: one scene load from each of the two runs and then
    // "opened", which makes ours index 2.
    ASSERT_TRUE(Pump([&] { return Stored(Texts::kEventCustom).size() == 3; })) << Seen();
    EXPECT_EQ(Stored(Texts::kEventCustom)[2].sessionId, std::to_string(firstSession)) << "the scene loads, then ours";
    ASSERT_EQ(Stored(Texts::kEventAppRunning).size(), 1u) << "the pause reported the running time";
    // The duration is in seconds: 90000 milliseconds of play become 90.
    EXPECT_NE(Stored(Texts::kEventAppRunning)[0].json.find("\"duration\":90"), std::string::npos);
    EndRun();
    // A resumed session does not report a second start.
    EXPECT_EQ(Stored(Texts::kEventAppStart).size(), 1u);

    AnalyticsTesting::FakeNow() += 31 * kMinute;
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    EXPECT_NE(StoredSessionId(), firstSession);
    // The two clicks belong to the old session; a new one counts from 0.
    EXPECT_EQ(Session().get_ClickCount(), 0);
    ASSERT_TRUE(Pump([&] { return Stored(Texts::kEventAppStart).size() == 2; }));
    EXPECT_EQ(Stored(Texts::kEventAppStart)[1].sessionId, std::to_string(StoredSessionId()));
    EXPECT_TRUE(Stored(Texts::kEventDeviceInfo).size() == 1u) << "an unchanged restart reports no device";
}

TEST_F(AnalyticsEndToEnd, EventsOfARunWithTheServerDownAreArchivedAndDeliveredFirstByTheNextRun)
{
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    ASSERT_TRUE(Pump([&] { return Stored(Texts::kEventAppStart).size() == 1; }));
    // The queue must be empty before the server stops, so that the transaction is the one event
    // counted below.
    ASSERT_TRUE(Pump([&] { return Session().get_EventManager()->GetTotalNumbOfEvents() == 0; }));
    m_Server->Stop();
    ASSERT_EQ(Session().Transaction("coins-100", 0.99, "EUR", std::nullopt, std::nullopt), AnalyticsResult::Ok);
    // Waits for the failure to reach the client; the events can be checked just after it has been
    // handled.
    ASSERT_TRUE(Pump([&] { return Session().get_DataDispatcher()->get_NetworkFailureRetryCount() > 0; }))
        << "the upload failed";
    EXPECT_EQ(Session().get_EventManager()->GetTotalNumbOfEvents(), 1) << "a failed upload keeps the events";
    // The pause is sent by hand and not through EndRun, so that the archive can be checked before
    // the client is gone.
    MessageData paused;
    paused.SetBool(true);
    SendMessageToEveryone(kOnApplicationPause, paused);
    EXPECT_EQ(ArchiveFolders(), 1u) << "the pause saved the session";
    Settle();
    m_Client.reset();

    m_Server = StartServer(kConfig, "v1"); // up again, on another port the next run's settings name
    // The new server has its own player store, so the account of the first one means nothing to it
    // and another must be made.
    LogIn();
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    ASSERT_TRUE(Pump([&] { return !m_Server->AnalyticsEvents().empty() && ArchiveFolders() == 0; }));
    // This server began empty, so the first stored event is the first that the second run
    // delivered, ahead of its own scene load.
    const auto events = m_Server->AnalyticsEvents();
    EXPECT_EQ(events.front().type, Texts::kEventTransaction) << "the archive goes first";
    EXPECT_NE(events.front().json.find("\"productId\":\"coins-100\""), std::string::npos);
}

TEST_F(AnalyticsEndToEnd, ServerErrorsBackOffThenStopTheTriesKeepTheEventsAndATransactionRearms)
{
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    ASSERT_TRUE(Pump([&] { return Stored(Texts::kEventAppStart).size() == 1; }));
    ASSERT_TRUE(Pump([&] { return Session().get_EventManager()->GetTotalNumbOfEvents() == 0; }));
    m_Server->SetAnalyticsMode(Mode::Fail);
    DataDispatcher& dispatcher = *Session().get_DataDispatcher();
    // The wait before a first failure. The test's configuration has no retry table, so the
    // built-in 1, 2, 2 applies.
    std::vector<int64_t> waits = {dispatcher.CalculateDispacherWaitTimeout()};
    const size_t before = Posts();
    // A plain custom event does not ask for an upload, so the scene load in the next call has to.
    ASSERT_EQ(Session().CustomEvent(std::string("level-won"), std::nullopt), AnalyticsResult::Ok);
    Session().OnLevelWasLoaded(1); // asks for an upload now
    for (size_t failures = 1; failures <= 3; ++failures)
    {
        // Waits for both sides: the server has answered 500 and the client has taken the answer
        // in, so its retry count is up to date when the wait is read.
        ASSERT_TRUE(Pump([&] { return Posts(500) == failures && dispatcher.get_NumbOfEventDispatched() == 0; }))
            << failures << "\n" << Seen();
        // Once the tries are given up the flag is down, and 0 is noted in place of a wait. One
        // failure leads to 2, two lead to 2 and three to 0, which with the first 1 makes the list
        // below.
        waits.push_back(dispatcher.get_DispatchNowFlag() ? dispatcher.CalculateDispacherWaitTimeout() : 0);
    }
    EXPECT_EQ(waits, (std::vector<int64_t>{1, 2, 2, 0})) << "waits 1, 2, 2, then none";
    for (int i = 0; i < 400; ++i)
        m_World.Frame();
    EXPECT_EQ(Posts(), before + 3) << "no tries after the third failure";
    // The two are "level-won" and the scene load, both still queued.
    EXPECT_GE(Session().get_EventManager()->GetTotalNumbOfEvents(), 2) << "a 500 deletes nothing";

    m_Server->SetAnalyticsMode(Mode::Answer);
    // Nothing else would start the uploads again: changing the server's mode is not seen by the
    // client. The transaction clears the failure count and asks for an upload, and the events kept
    // so far go as well.
    ASSERT_EQ(Session().Transaction("gems", 1.5, "USD", std::string("receipt"), std::nullopt), AnalyticsResult::Ok);
    EXPECT_TRUE(dispatcher.get_DispatchNowFlag());
    EXPECT_EQ(dispatcher.get_NetworkFailureRetryCount(), 0);
    ASSERT_TRUE(Pump([&] { return Stored(Texts::kEventTransaction).size() == 1 && !Stored(Texts::kEventCustom).empty(); }));
}

TEST_F(AnalyticsEndToEnd, AStalledUploadStaysTheOneInFlightAndTheServerRefusesAWrongDigest)
{
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    ASSERT_TRUE(Pump([&] { return Stored(Texts::kEventAppStart).size() == 1; }));
    Settle();
    m_Server->SetAnalyticsMode(Mode::Stall);
    const size_t before = Posts();
    ASSERT_EQ(Session().Transaction("coins", 2, "EUR", std::nullopt, std::nullopt), AnalyticsResult::Ok);
    // Settle cannot be used here, as the stalled request stays unanswered; the test waits until
    // the server has recorded it.
    ASSERT_TRUE(Pump([&] { return Posts() == before + 1; }, 500));
    MessageData paused;
    paused.SetBool(true);
    SendMessageToEveryone(kOnApplicationPause, paused);
    for (int i = 0; i < 200; ++i)
        m_World.Frame();
    EXPECT_EQ(Posts(), before + 1) << "the pause sends nothing while a block is in flight";
    // Events count as under way until an answer comes, and this is what holds back a second upload
    // of the same block.
    EXPECT_GT(Session().get_DataDispatcher()->get_NumbOfEventDispatched(), 0);
    m_Client.reset(); // the process ends with the upload unanswered
    // A block is removed from the archive when its upload is answered, so a run that ends before
    // that leaves it for the next one.
    EXPECT_EQ(ArchiveFolders(), 1u) << "its events wait in the archive";

    m_Server->SetAnalyticsMode(Mode::Answer);
    const std::string body = R"({"header":{"sessionId":1},"events":[{"type":"custom"}]})";
    // The digest is taken from the body with an extra space, so it is well formed but belongs to
    // another text.
    ZanthWWW forged(m_Server->AnalyticsEventsEndPoint(), body, {{Texts::kHeaderDigest, Md5Hex(body + " ")}});
    ASSERT_TRUE(Pump([&] { return static_cast<ZanthEngine::WWW*>(forged.get_WWW())->get_isDone(); }));
    // This upload names no account either, yet the answer is 400 and not 401, so the digest is
    // checked before the account.
    EXPECT_EQ(forged.get_error().value_or(""), "400: Bad Request") << "the digest is checked against the body";
    // Session 1 does not come from the client, whose ids differ, so an event with it could have
    // come from this upload alone.
    for (const auto& event : m_Server->AnalyticsEvents())
        EXPECT_NE(event.sessionId, "1") << "nothing of the forged upload was stored";
}

// The server stores only what an account it knows signed; the client sends nothing without one and
// its events go once a player has logged in.
TEST_F(AnalyticsEndToEnd, UploadsGoOnlyUnderAKnownAccount)
{
    // Copied before the reset, as the same account is given back later and its key and player are
    // used for the refused uploads.
    const std::optional<UploadAccount> known = m_Account.account;
    m_Account.account.reset();
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    // The request for the configuration needs no account, so it goes out while uploads wait.
    ASSERT_TRUE(Pump([&] { return m_Server->AnalyticsRequests().size() == 1 && Unanswered() == 0; }));
    for (int i = 0; i < 300; ++i)
        m_World.Frame(); // six seconds of wake-ups
    EXPECT_EQ(Posts(), 0u) << "no upload without an account";

    // The account appears in the middle of the run; the events queued before it must go without a
    // restart.
    m_Account.account = known;
    ASSERT_TRUE(Pump([&] { return !Stored(Texts::kEventAppStart).empty(); })) << Seen();
    EXPECT_EQ(Posts(401), 0u);
    Settle();

    const std::string body = R"({"header":{"sessionId":1},"events":[{"type":"custom"}]})";
    // The digest is right, so the refusals below come from the account check and not from a 400.
    const std::string digest = Md5Hex(body);
    const std::string time = "1700000000000";
    struct Forged
    {
        const char* name;
        std::string player;
        std::string key;
    };
    // The rows fail in different ways: no player named, a known player with a key that was not
    // made from an issued token, and a valid key under a player the server does not know.
    const Forged forgeries[] = {
        {"no account", "", ""},
        {"a key of no token", known->player, UploadKey("guessed")},
        {"an unknown player", "nobody", known->key},
    };
    for (const Forged& forged : forgeries)
    {
        SCOPED_TRACE(forged.name);
        HeaderList headers{{Texts::kHeaderDigest, digest}, {Texts::kHeaderTime, time}};
        if (!forged.player.empty())
        {
            // Player and signature go together; the signature covers the time and the digest, and
            // through the digest the body.
            headers.emplace_back(Texts::kHeaderPlayer, forged.player);
            headers.emplace_back(Texts::kHeaderSignature, UploadSignature(forged.key, time, digest));
        }
        ZanthWWW upload(m_Server->AnalyticsEventsEndPoint(), body, headers);
        ASSERT_TRUE(Pump([&] { return static_cast<ZanthEngine::WWW*>(upload.get_WWW())->get_isDone(); }));
        EXPECT_EQ(upload.get_error().value_or(""), "401: Unauthorized");
    }
    for (const auto& event : m_Server->AnalyticsEvents())
        EXPECT_NE(event.sessionId, "1") << "nothing of a refused upload was stored";
}

TEST_F(AnalyticsEndToEnd, ARepeatedEntityTagLeavesTheStoredConfigurationAlone)
{
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    ASSERT_TRUE(Pump([&] { return Stored(Texts::kEventAppStart).size() == 1; }));
    const std::filesystem::path configFile = CacheFolder() / Texts::kConfigFileName;
    ASSERT_TRUE(std::filesystem::exists(configFile));
    EndRun();
    // Two spaces more leave the meaning alone but change the file, so a client that wrote the
    // configuration again would be noticed.
    const std::string mine = std::string(kConfig) + "  ";
    std::ofstream(configFile, std::ios::trunc) << mine;
    // The content differs but the tag is the same. If the client took this text over, analytics
    // would be switched off and the last check would fail.
    m_Server->SetAnalyticsConfig(R"({"analytics":{"enabled":false}})", "v1");

    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    Settle();
    for (int i = 0; i < 10; ++i)
        m_World.Frame(); // the answer reaches the client
    const auto request = m_Server->AnalyticsRequests().back();
    // The tag came with the answer to the first run and was kept on disk, as this client is a new
    // one.
    EXPECT_EQ(request.headers.at("if-none-match"), "v1");
    EXPECT_EQ(request.status, 304);
    EXPECT_EQ(request.headers.at("x-analytics-userid").size(), 36u);
    std::ostringstream text;
    text << std::ifstream(configFile).rdbuf();
    EXPECT_EQ(text.str(), mine);
    EXPECT_TRUE(Session().get_SessionConfig()->m_AnalyticsEnabled);
}

TEST_F(AnalyticsEndToEnd, AConfigurationForOtherPlatformsTurnsAnalyticsOff)
{
    m_Server->SetAnalyticsConfig(R"({"analytics":{"enabled":true,"supports":["IPhonePlayer","Android"]}})", "s1");
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    // The run could start because no configuration was stored yet; the file appears when the
    // answer has been handled.
    ASSERT_TRUE(Pump([&] { return std::filesystem::exists(CacheFolder() / Texts::kConfigFileName); }));
    EXPECT_FALSE(Session().get_SessionConfig()->m_AnalyticsEnabled);
    m_Client.reset();

    // This run finds the stored configuration when it starts, so it is refused from the beginning.
    EXPECT_EQ(StartRun(), AnalyticsResult::AnalyticsDisabled);
    // Repeating the start on the same client answers Ok but does not turn analytics on, as the
    // next calls show.
    EXPECT_EQ(Session().StartWithAppId(std::string(kAppId)), AnalyticsResult::Ok);
    EXPECT_EQ(Session().CustomEvent(std::string("x"), std::nullopt), AnalyticsResult::AnalyticsDisabled);
    EXPECT_EQ(Session().SetUserGender(Texts::kGenderFemale), AnalyticsResult::AnalyticsDisabled);
    EXPECT_FALSE(Session().get_EventManager()->IsReady()) << "nothing is queued";
    for (int i = 0; i < 200; ++i)
        m_World.Frame();
    EXPECT_EQ(Posts(), 0u);
}

TEST_F(AnalyticsEndToEnd, ReportsKeepTheirLimitsAndAttributesGoOnlyWhenTheyChange)
{
    EXPECT_EQ(StartRun("Linux 6.1", ""), AnalyticsResult::InvalidData);
    EXPECT_EQ(Session().get_State(), SessionImpl::State::Stopped);
    EXPECT_EQ(Session().CustomEvent(std::string("early"), std::nullopt), AnalyticsResult::NotInitialized);
    // One character more than the 100 the configuration allows.
    const std::string longId(101, 'a');
    EXPECT_EQ(StartRun("Linux 6.1", longId.c_str()), AnalyticsResult::SizeLimitReached);
    EXPECT_EQ(Session().get_State(), SessionImpl::State::Stopped);
    m_Client.reset();

    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    EventManager& events = *Session().get_EventManager();
    // The start has queued events of its own, so the checks compare with this count and not with
    // 0.
    const size_t before = events.get_ActiveCount();
    EXPECT_EQ(Session().SetUserId(std::string("player-7")), AnalyticsResult::Ok);
    EXPECT_EQ(Session().SetUserId(std::string("player-7")), AnalyticsResult::Ok);
    EXPECT_EQ(Session().SetUserBirthYear(-1), AnalyticsResult::Ok) << "a missing year counts as -1";
    EXPECT_EQ(Session().SetUserGender(Texts::kGenderMale), AnalyticsResult::Ok);
    // The two additions are the first user id and the gender.
    EXPECT_EQ(events.get_ActiveCount(), before + 2) << "the repeated id and the year -1 queue nothing";
    EXPECT_EQ(Session().Transaction("coins", 1, std::string(21, 'E'), std::nullopt, std::nullopt),
              AnalyticsResult::SizeLimitReached);
    EXPECT_EQ(Session().Transaction("", 1, "EUR", std::nullopt, std::nullopt), AnalyticsResult::InvalidData);

    ValueDictionary list;
    list.Set("items", Value(ValueList{Value(1)}));
    EXPECT_EQ(Session().CustomEvent(std::string("bag"), list), AnalyticsResult::InvalidData);
    int accepted = 1; // the scene load of the start is not counted
    // The limit of 1000 ends the loop should the hourly limit not take effect.
    while (Session().CustomEvent(std::string("tap"), std::nullopt) == AnalyticsResult::Ok && accepted < 1000)
        ++accepted;
    // The counter began at 1, so 101 stands for 100 accepted taps. The refused "bag" event did not
    // use up a place in the window.
    EXPECT_EQ(accepted, 101) << "100 in the hour";
    // Moves the clock one hour on, which is the length of the window.
    AnalyticsTesting::FakeNow() += 3600000;
    EXPECT_EQ(Session().CustomEvent(std::string("tap"), std::nullopt), AnalyticsResult::Ok) << "a new window";
    EndRun();

    // A changed operating system alone sends a device report naming only it.
    ASSERT_EQ(StartRun("Linux 6.2"), AnalyticsResult::Ok);
    // The first report came from the earlier run that sent the whole device; this second one is
    // caused by the new system version.
    ASSERT_TRUE(Pump([&] { return Stored(Texts::kEventDeviceInfo).size() == 2; }));
    EXPECT_NE(Stored(Texts::kEventDeviceInfo)[1].json.find("\"changed\":[\"osVer\"]"), std::string::npos)
        << Stored(Texts::kEventDeviceInfo)[1].json;
}

namespace
{
// Plays the touch input: the number of phases is the number of fingers, and a position in the list
// serves as the finger's id. GetTouch expects an index below GetTouchCount.
class AnalyticsFakeTouches : public ITouchInput
{
public:
    std::vector<int32_t> phases;
    int GetTouchCount() override { return int(phases.size()); }
    bool GetTouch(int index, TouchRecord& touch) override
    {
        touch.fingerId = index;
        touch.phase = phases[size_t(index)];
        return true;
    }
};
} // namespace

TEST_F(AnalyticsEndToEnd, OnlyTheFirstTouchBeginningIsAClick)
{
    ASSERT_EQ(StartRun(), AnalyticsResult::Ok);
    ITouchInput& previous = GetITouchInput();
    AnalyticsFakeTouches touches;
    SetITouchInput(&touches);
    // A row holds the touches of one frame and the click total expected after it. In the third row
    // a finger begins to touch, but as the second in the list, so the total stays 1. After a frame
    // without touches the next beginning makes it 2.
    const struct
    {
        std::vector<int32_t> phases;
        int64_t clicks;
    } frames[] = {
        {{0}, 1},    // the first finger touches down
        {{1}, 1},    // it moves
        {{2, 0}, 1}, // a second finger touches down
        {{}, 1},
        {{0}, 2},
    };
    for (const auto& frame : frames)
    {
        touches.phases = frame.phases;
        m_World.Frame();
        EXPECT_EQ(Session().get_ClickCount(), frame.clicks) << frame.phases.size() << " touches";
    }
    // The fake input lives on this test's stack, so the earlier one must be back in place before
    // the test returns.
    SetITouchInput(&previous == &touches ? nullptr : &previous);
}

// Checks the static functions of the facade, which create their client when first called. A
// refused start leaves that client stopped, so later reports answer NotInitialized. The client is
// shared by the process, which is why the log level is set back and Shutdown is called before the
// world goes out of scope.
TEST(AnalyticsFacade, TheFacadeAnswersForTheClientItMakesOnFirstUse)
{
    ScriptWorld world;
    EXPECT_EQ(ZanthAnalytics::StartSDK(std::string()), AnalyticsResult::InvalidData);
    EXPECT_EQ(ZanthAnalytics::StartSDK(std::nullopt), AnalyticsResult::InvalidData);
    EXPECT_EQ(ZanthAnalytics::CustomEvent(std::string("x"), std::nullopt), AnalyticsResult::NotInitialized);
    EXPECT_EQ(ZanthAnalytics::SetUserGender(Gender::Female), AnalyticsResult::NotInitialized);
    EXPECT_EQ(ZanthAnalytics::GetSingleton().get_State(), SessionImpl::State::Stopped);
    // Warning lets warnings through and holds back the less serious Info.
    ZanthAnalytics::SetLogLevel(LogLevel::Warning, true);
    EXPECT_TRUE(Logger::Enabled(LogLevel::Warning));
    EXPECT_FALSE(Logger::Enabled(LogLevel::Info));
    ZanthAnalytics::SetLogLevel(LogLevel::None, false);
    ZanthAnalytics::Shutdown();
}
} // namespace AnalyticsEndToEndTests
