#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GS.h"
#include "Game/Backend/GSConnection.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/GSTypedRequest.h"
#include "Game/Backend/GemStackWebSocket.h"
#include "Game/Backend/Tests/TestPlatform.h"
#include "Tools/BackendServer/BackendServer.h"
#include "Foundation/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace BP = Corlith::BackendProtocol;

namespace
{
using Zanth::BackendServer;

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class GSSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = StartServer({});
        ASSERT_TRUE(server);
        platform = std::make_shared<TestPlatform>();
        platform->serviceUrl = server->Url();
    }

    void TearDown() override
    {
        // Actions still posted may refer to the test's locals: they are dropped with the platform.
        SetIGemStackAvailability(nullptr);
        GSMessageHandler::_AllMessages = nullptr;
        GS::ShutDown();
        if (platform)
        {
            GS::ForgetPlatform(platform.get());
            platform->DropPosted();
        }
        // No request id ever reached the server twice.
        for (auto* s : {server.get(), second.get()})
        {
            if (s)
            {
                EXPECT_TRUE(s->RepeatedRequestIds().empty());
            }
        }
    }

    std::unique_ptr<BackendServer> StartServer(BackendServer::Options options)
    {
        options.secret = "test-secret";
        options.log = [](const std::string&) {};
        options.record = true;
        auto s = std::make_unique<BackendServer>(std::move(options));
        std::string error;
        if (!s->Start(&error))
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        // A request every session may send, answered with success.
        s->SetResponder("EchoRequest", [](const BackendServer::Request&) { return std::string("{}"); });
        return s;
    }

    void Start()
    {
        GS::Initialise(platform);
        GS::Reconnect(); // a session shut down earlier in this process left the pause switch on
    }

    bool WaitAvailable() { return platform->PumpUntil([] { return GS::Available(); }); }

    // Sends and waits for the answer on the main thread.
    GSObject Roundtrip(const std::string& type, int timeoutSeconds = 20)
    {
        GSObject got = GSObject::Null();
        bool done = false;
        CustomRequest(type).Send(
            [&](CustomResponse r) {
                got = GSObject::CopyOf(r.BaseData());
                done = true;
            },
            timeoutSeconds);
        EXPECT_TRUE(platform->PumpUntil([&] { return done; }));
        return got;
    }

    std::vector<BackendServer::Frame> FramesOfType(const BackendServer& s, const std::string& type)
    {
        std::vector<BackendServer::Frame> out;
        for (auto& f : s.Received())
            if (f.type == type)
                out.push_back(f);
        return out;
    }

    std::shared_ptr<TestPlatform> platform;
    std::unique_ptr<BackendServer> server;
    std::unique_ptr<BackendServer> second;
};

TEST_F(GSSessionTest, HandshakeOverLoopbackIsCheckedByTheServer)
{
    struct AvailabilityRecord : IGemStackAvailability
    {
        bool availableSeen = false;
        void OnGemStackAvailable(bool available) override { availableSeen = available; }
    } record;
    bool& availableSeen = record.availableSeen;
    SetIGemStackAvailability(&record);
    Start();
    ASSERT_TRUE(WaitAvailable());
    EXPECT_TRUE(server->WaitForSessions(1));
    EXPECT_TRUE(server->HandshakeFailures().empty());
    EXPECT_TRUE(platform->PumpUntil([&] { return availableSeen; }));
    // The reply carries no request id, and the address its percent-encoded device values.
    auto replies = FramesOfType(*server, BP::kHandshakeClass);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(replies[0].requestId.empty());
    auto connections = server->Connections();
    ASSERT_FALSE(connections.empty());
    EXPECT_EQ(connections[0].query["deviceId"], "device 1&2");
    EXPECT_EQ(connections[0].query["deviceOS"], "Linux");
    // No token yet: the session stored the unset token.
    EXPECT_TRUE(platform->PumpUntil([&] { return platform->tokenWrites > 0; }));
    EXPECT_FALSE(GS::Authenticated());
}

TEST_F(GSSessionTest, WrongSecretIsRefusedAndTheSessionShutsDownWithoutEndingIt)
{
    platform->secret = "not-the-secret";
    Start();
    // The refusal shuts the session down on the main thread, without an end-session request.
    ASSERT_TRUE(platform->PumpUntil([] { return GS::Instance() == nullptr; }));
    EXPECT_FALSE(GS::Available());
    ASSERT_FALSE(server->HandshakeFailures().empty());
    EXPECT_EQ(server->HandshakeFailures()[0], "hmac");
    EXPECT_TRUE(FramesOfType(*server, std::string(BP::kTypePrefix) + std::string(BP::NameOf(BP::RequestType::EndSessionRequest))).empty());
}

TEST_F(GSSessionTest, RequestsQueuedBeforeTheHandshakeLeaveAfterItInOrder)
{
    Start();
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
    {
        CustomRequest r("EchoRequest");
        r.AddNumber("n", i);
        r.Send([&order, i](CustomResponse) { order.push_back(i); });
    }
    ASSERT_TRUE(platform->PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    auto frames = server->Received();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0].type, BP::kHandshakeClass);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(frames[std::size_t(i) + 1].type, ".EchoRequest");
        const std::string& id = frames[std::size_t(i) + 1].requestId;
        EXPECT_EQ(id.substr(id.find('_')), "_" + std::to_string(i)) << id;
    }
}

TEST_F(GSSessionTest, AnErrorAnswerReachesOnlyTheErrorCallbackEvenWithoutASuccessCallback)
{
    Start();
    ASSERT_TRUE(WaitAvailable());
    int errors = 0, successes = 0;
    CustomRequest("NoSuchRequest").Send(nullptr, [&](CustomResponse r) {
        EXPECT_TRUE(r.HasErrors());
        ++errors;
    });
    CustomRequest("NoSuchRequest").Send([&](CustomResponse) { ++successes; }, [&](CustomResponse) { ++errors; });
    ASSERT_TRUE(platform->PumpUntil([&] { return errors == 2; }));
    // A success answer with only an error callback set runs nothing; the next answer shows it has come.
    CustomRequest("EchoRequest").Send(nullptr, [&](CustomResponse) { ++errors; });
    Roundtrip("EchoRequest");
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(errors, 2);
}

TEST_F(GSSessionTest, APushedMessageReachesItsHandlerOnTheMainThread)
{
    Start();
    ASSERT_TRUE(WaitAvailable());
    std::thread::id seenOn;
    std::string seenType;
    int kindRuns = 0;
    GSMessageHandler::_AllMessages = [&](const GSMessage& m) {
        seenOn = std::this_thread::get_id();
        seenType = *m.BaseData().GetString("type");
    };
    GSMessage::handlers()["TestPushMessage"] = [&](const GSData& d) { kindRuns += d.GetInt("x").value_or(0); };
    ASSERT_TRUE(server->WaitForSessions(1));
    EXPECT_EQ(server->Push(R"({"type":"TestPushMessage","x":1,"extCode":"none"})"), 1u);
    ASSERT_TRUE(platform->PumpUntil([&] { return kindRuns == 1; }));
    EXPECT_EQ(seenType, "TestPushMessage");
    EXPECT_EQ(seenOn, std::this_thread::get_id());
    GSMessage::handlers().erase("TestPushMessage");
}

TEST_F(GSSessionTest, ASilentServerGivesTheTimeoutResponseAndTheLateAnswerIsIgnored)
{
    platform->set_RequestTimeoutSeconds(1);
    Start();
    ASSERT_TRUE(WaitAvailable());
    server->SetAnswerMode(BackendServer::AnswerMode::Hold, "EchoRequest");
    int calls = 0;
    GSObject answer = GSObject::Null();
    CustomRequest("EchoRequest").Send([&](CustomResponse r) {
        ++calls;
        answer = GSObject::CopyOf(r.BaseData());
    });
    ASSERT_TRUE(platform->PumpUntil([&] { return calls == 1; }));
    EXPECT_EQ(*answer.Type(), BP::kClientTimeoutResponse);
    EXPECT_EQ(*answer.GetObject(BP::kError).GetString(BP::kError), BP::kTimeout);
    ASSERT_NE(answer.GetString(BP::kRequestId), nullptr);
    // The held answer goes out now; an answer sent after it on the same connection proves it arrived.
    server->SetAnswerMode(BackendServer::AnswerMode::Answer, "EchoRequest");
    server->ReleaseHeld();
    Roundtrip("AccountDetailsRequest");
    EXPECT_EQ(calls, 1);
}

TEST_F(GSSessionTest, AQueuedRequestPastItsQueueTimeCompletesWithANullId)
{
    server->RefuseUpgrades(true);
    Start();
    GSObject answer = GSObject::Null();
    CustomRequest("EchoRequest").Send([&](CustomResponse r) { answer = GSObject::CopyOf(r.BaseData()); }, 0);
    ASSERT_TRUE(platform->PumpUntil([&] { return !answer.IsNull(); }));
    EXPECT_EQ(*answer.Type(), BP::kClientTimeoutResponse);
    ASSERT_TRUE(answer.ContainsKey(BP::kRequestId));
    EXPECT_TRUE(answer.Get(BP::kRequestId)->IsNull());
}

TEST_F(GSSessionTest, AnAbruptDropReconnects)
{
    Start();
    ASSERT_TRUE(WaitAvailable());
    ASSERT_TRUE(server->WaitForSessions(1));
    server->DropConnections();
    ASSERT_TRUE(platform->PumpUntil([&] { return server->EstablishedSessions() >= 2 && GS::Available(); }));
    // The new session carries the earlier session's id back.
    auto replies = FramesOfType(*server, BP::kHandshakeClass);
    ASSERT_GE(replies.size(), 2u);
    EXPECT_NE(replies.back().text.find("\"sessionId\""), std::string::npos);
    EXPECT_FALSE(Roundtrip("EchoRequest").ContainsKey(BP::kError));
}

TEST_F(GSSessionTest, AConnectUrlRedirectMovesTheSessionAndAFailureFallsBack)
{
    second = StartServer({});
    ASSERT_TRUE(second);
    Start();
    ASSERT_TRUE(WaitAvailable());
    // To another scheme: ignored.
    server->Redirect("wss://localhost:1/");
    Roundtrip("EchoRequest");
    EXPECT_EQ(second->EstablishedSessions(), 0u);
    server->Redirect(second->Url());
    ASSERT_TRUE(platform->PumpUntil([&] { return second->EstablishedSessions() == 1 && GS::Available(); }));
    Roundtrip("EchoRequest");
    EXPECT_FALSE(FramesOfType(*second, ".EchoRequest").empty());
    // The redirected connection fails: the next one goes to the platform's address again.
    std::size_t before = server->EstablishedSessions();
    second->DropConnections();
    ASSERT_TRUE(platform->PumpUntil([&] { return server->EstablishedSessions() > before && GS::Available(); }));
}

TEST_F(GSSessionTest, MalformedFramesAreDroppedAndTheSessionGoesOn)
{
    Start();
    ASSERT_TRUE(WaitAvailable());
    ASSERT_TRUE(server->WaitForSessions(1));
    for (const char* text : {"not json", "[1,2]", "{\"a\":", "", "\"x\"", "{\"type\":5}", "{\"type\":\"Other\"}",
                             "{\"type\":\"XResponse\",\"requestId\":\"nobody\"}", "[[[[[[[[[[[[[[[[[[["})
        server->SendRaw(text);
    server->SendRaw(std::string("\x01\x02", 2), true);
    EXPECT_FALSE(Roundtrip("EchoRequest").ContainsKey(BP::kError));
    EXPECT_EQ(server->EstablishedSessions(), 1u);
}

TEST_F(GSSessionTest, ATokenFromTheServerIsStoredAndMaskedInTheLog)
{
    Start();
    ASSERT_TRUE(WaitAvailable());
    CustomRequest auth("DeviceAuthenticationRequest");
    auth.AddString("deviceId", "device-for-token");
    std::string token;
    bool done = false;
    auth.Send([&](CustomResponse r) {
        const std::string* t = r.BaseData().GetString(BP::kAuthToken);
        EXPECT_TRUE(t) << r.JSONString();
        token = t ? *t : "";
        done = true;
    });
    ASSERT_TRUE(platform->PumpUntil([&] { return done && platform->get_AuthToken() == token; }));
    ASSERT_FALSE(token.empty());
    EXPECT_TRUE(GS::Authenticated());
    bool masked = false;
    for (const std::string& line : platform->Log())
    {
        EXPECT_EQ(line.find(token), std::string::npos) << line;
        EXPECT_EQ(line.find("test-secret"), std::string::npos) << line;
        masked = masked || line.find("\"authToken\":\"****\"") != std::string::npos;
    }
    EXPECT_TRUE(masked);
}

TEST_F(GSSessionTest, ATokenInAMessageWithoutATypeIsTakenOnAnEstablishedSession)
{
    Start();
    ASSERT_TRUE(WaitAvailable());
    ASSERT_TRUE(server->WaitForSessions(1));
    server->SendRaw("{\"authToken\":\"untyped-token\"}");
    ASSERT_TRUE(platform->PumpUntil([&] { return platform->get_AuthToken() == "untyped-token"; }));
}

TEST_F(GSSessionTest, ShutDownEndsTheSessionAndCompletesPendingAndQueuedRequests)
{
    Start();
    ASSERT_TRUE(WaitAvailable());
    server->SetAnswerMode(BackendServer::AnswerMode::Ignore, "EchoRequest");
    std::vector<std::string> types;
    CustomRequest("EchoRequest").Send([&](CustomResponse r) { types.push_back(*r.BaseData().GetString("type")); });
    ASSERT_TRUE(server->WaitFor([&] { return !FramesOfType(*server, ".EchoRequest").empty(); }));
    GS::ShutDown();
    EXPECT_EQ(GS::Instance(), nullptr);
    EXPECT_EQ(FramesOfType(*server, ".EndSessionRequest").size(), 1u);
    ASSERT_TRUE(platform->PumpUntil([&] { return types.size() == 1; }));
    EXPECT_EQ(types[0], BP::kClientTimeoutResponse);
    // Without a session, a blocking send answers null at once.
    EXPECT_TRUE(CustomRequest("EchoRequest").Send().BaseData().IsNull());
}

// Holds the socket thread inside the handshake until the main thread has begun the shut-down (its first
// post from the main thread, when the queued request is cancelled), then notes whether the shut-down
// returned while the thread was still inside: the owner of a platform frees it right after.
class HandshakeHeldPlatform : public TestPlatform
{
public:
    std::string get_GemStackSecret() const override
    {
        if (std::this_thread::get_id() != m_main)
        {
            std::unique_lock l(m_gate);
            m_held = true;
            m_changed.notify_all();
            // The limit only keeps a broken shut-down from hanging the test.
            m_changed.wait_for(l, std::chrono::seconds(20), [&] { return m_released; });
            // A shut-down that returns without waiting for this thread shows it within this wait; a sound
            // one cannot return before the thread is done, so the outcome does not depend on its length.
            m_changed.wait_for(l, std::chrono::milliseconds(200), [&] { return m_returned; });
            m_returnedWhileInside = m_returned;
            m_left = true;
            m_changed.notify_all();
        }
        return TestPlatform::get_GemStackSecret();
    }
    void ExecuteOnMainThread(std::function<void()> action) override
    {
        if (std::this_thread::get_id() == m_main)
        {
            std::lock_guard l(m_gate);
            m_released = true;
            m_changed.notify_all();
        }
        TestPlatform::ExecuteOnMainThread(std::move(action));
    }

    bool WaitHeld()
    {
        std::unique_lock l(m_gate);
        return m_changed.wait_for(l, std::chrono::seconds(20), [&] { return m_held; });
    }
    // Marks the shut-down as returned; true when the held thread was still inside it then.
    bool ShutDownReturnedWhileInside()
    {
        std::unique_lock l(m_gate);
        m_returned = true;
        m_changed.notify_all();
        m_changed.wait_for(l, std::chrono::seconds(20), [&] { return m_left; });
        return m_returnedWhileInside;
    }

private:
    std::thread::id m_main = std::this_thread::get_id();
    mutable std::mutex m_gate;
    mutable std::condition_variable m_changed;
    mutable bool m_held = false;
    mutable bool m_left = false;
    mutable bool m_returnedWhileInside = false;
    bool m_released = false;
    bool m_returned = false;
};

TEST_F(GSSessionTest, ShutDownReturnsOnlyOnceNoSocketThreadIsStillHandlingAMessage)
{
    auto held = std::make_shared<HandshakeHeldPlatform>();
    held->serviceUrl = server->Url();
    platform = held;
    Start();
    // Queued until the handshake is done; the shut-down cancels it from the main thread.
    CustomRequest("EchoRequest").Send([](CustomResponse) {});
    ASSERT_TRUE(held->WaitHeld());
    GS::ShutDown();
    EXPECT_FALSE(held->ShutDownReturnedWhileInside());
    EXPECT_EQ(GS::Instance(), nullptr);
}

// A program may end with the session open and leave its shut-down to an exit handler registered before
// the session's first use, as the player's is: the session is still whole when that handler runs, it
// ends on the server, and the log says once that the program did not shut the engine down. A program
// that shut the session down itself says nothing at its exit.
BackendServer* gServerAtExit = nullptr;
LogCapture* gLogAtExit = nullptr;
constexpr const char* kOpenAtExitError = "exiting with the backend session open";
TEST_F(GSSessionTest, ASessionOpenWhenTheProcessExitsIsEndedByAnExitHandlerWithALoggedError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(60); // a session that cannot end fails the child instead of hanging it
            gServerAtExit = server.get();
            gLogAtExit = new LogCapture(false); // read by the exit handler, so never destroyed
            std::atexit([] {
                const size_t errors = gLogAtExit->CountContaining(kOpenAtExitError);
                GS::ShutDown();
                const bool ended = gServerAtExit->WaitFor([] {
                    for (const auto& f : gServerAtExit->Received())
                        if (f.type == ".EndSessionRequest")
                            return true;
                    return false;
                });
                std::_Exit(!ended ? 4 : errors != 1 ? 5 : 0);
            });
            Start();
            if (!WaitAvailable())
                std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GSSessionTest, ASessionShutDownBeforeTheExitLogsNoErrorAtTheExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(60);
            gLogAtExit = new LogCapture(false);
            std::atexit([] { std::_Exit(gLogAtExit->CountContaining(kOpenAtExitError) == 0 ? 0 : 5); });
            Start();
            if (!WaitAvailable())
                std::_Exit(3);
            GS::ShutDown();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GSSessionTest, BlockingSendAnswersFromTheSocketThread)
{
    Start();
    ASSERT_TRUE(WaitAvailable());
    CustomResponse r = CustomRequest("EchoRequest").Send();
    ASSERT_FALSE(r.BaseData().IsNull());
    EXPECT_EQ(*r.BaseData().GetString("type"), "EchoResponse");
}

class GSTlsTest : public GSSessionTest
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("gs-tls-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        auto cert = Zanth::MakeTestCertificate(folder.string());
        ASSERT_TRUE(cert);
        ca = ReadFile(cert->caFile);
        BackendServer::Options o;
        o.tls = Zanth::TlsFiles{cert->certificateFile, cert->keyFile};
        server = StartServer(o);
        ASSERT_TRUE(server);
        platform = std::make_shared<TestPlatform>();
        platform->serviceUrl = server->Url();
    }
    void TearDown() override
    {
        GSSessionTest::TearDown();
        GemStackWebSocket::ClearTrustedCertificates();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    std::string ca;
};

TEST_F(GSTlsTest, HandshakeOverTlsWithAVerifiedCertificate)
{
    GemStackWebSocket::AddTrustedCertificate(ca);
    Start();
    ASSERT_TRUE(WaitAvailable());
    EXPECT_FALSE(Roundtrip("EchoRequest").ContainsKey(BP::kError));
}

TEST_F(GSTlsTest, ACertificateThatCannotBeVerifiedIsRefused)
{
    std::atomic<bool> failed{false};
    GemStackWebSocket ws(server->Url(), nullptr, nullptr, nullptr, [&](const std::string&) { failed = true; });
    ws.Open();
    ASSERT_TRUE(platform->PumpUntil([&] { return failed.load(); }));
    EXPECT_NE(ws.State(), GemStackWebSocketState::Open);
    EXPECT_EQ(server->EstablishedSessions(), 0u);
    EXPECT_TRUE(FramesOfType(*server, BP::kHandshakeClass).empty());
}
} // namespace
