// The session over loopback against the stand-in server (the fuller tests against the local backend
// server run once it is part of the tree).

#include "Game/Backend/GS.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/GSRequest.h"
#include "Game/Backend/GSTypedRequest.h"
#include "Game/Backend/Testing/StandInServer.h"
#include "Game/Backend/Tests/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace BP = Corlith::BackendProtocol;

namespace
{
class GSLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<StandInServer>("test-secret");
        platform = std::make_shared<TestPlatform>();
        platform->serviceUrl = server->Url();
    }
    void TearDown() override
    {
        // The handler is static and may capture locals of the test by reference, so it is cleared
        // before anything else can deliver a message.
        GSMessageHandler::_AllMessages = nullptr;
        GS::ShutDown();
        if (platform)
        {
            GS::ForgetPlatform(platform.get());
            platform->DropPosted();
        }
        // Checked after each test, whatever it was about: no request id may have reached the
        // server twice, reconnects included.
        EXPECT_TRUE(server->RepeatedRequestIds().empty());
    }
    void Start()
    {
        GS::Initialise(platform);
        GS::Reconnect(); // an earlier shut-down in this process left the pause switch on
    }
    bool WaitAvailable() { return platform->PumpUntil([] { return GS::Available(); }); }
    // Sends one request and pumps until its answer is in. If none comes, the check fails and a
    // null object is returned, whose Type() is a null pointer.
    GSObject Roundtrip(const std::string& type)
    {
        GSObject got = GSObject::Null();
        CustomRequest(type).Send([&](CustomResponse r) { got = GSObject::CopyOf(r.BaseData()); });
        EXPECT_TRUE(platform->PumpUntil([&] { return !got.IsNull(); }));
        return got;
    }

    std::unique_ptr<StandInServer> server;
    std::shared_ptr<TestPlatform> platform;
};

TEST_F(GSLoopbackTest, HandshakeWithTheHmacAndKeyOrderCheckedAndQueuedRequestsLeaveInOrder)
{
    Start();
    std::vector<int> order;
    // Sent without waiting for the session, so the requests queue up until the handshake is done.
    // The index is captured by value because the loop has ended when the callbacks run.
    for (int i = 0; i < 3; ++i)
        CustomRequest("EchoRequest").Send([&order, i](CustomResponse) { order.push_back(i); });
    ASSERT_TRUE(platform->PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(server->HandshakeFailures().empty());
    EXPECT_EQ(server->EstablishedSessions(), 1u);
    auto frames = server->Received();
    // One handshake and three requests.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].type, BP::kHandshakeClass);
    EXPECT_TRUE(frames[0].requestId.empty());
    for (std::size_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(frames[i].type, ".EchoRequest");
        // The part of the id before the underscore is not compared; the rest counts up from zero,
        // so frame 1 ends in "_0" and frame 3 in "_2".
        EXPECT_EQ(frames[i].requestId.substr(frames[i].requestId.find('_')), "_" + std::to_string(i - 1));
    }
    // The handshake proves only the shared secret; being authenticated takes a token.
    EXPECT_FALSE(GS::Authenticated());
}

TEST_F(GSLoopbackTest, AWrongSecretIsRefusedAndTheSessionShutsDownWithoutAnEndSessionRequest)
{
    platform->secret = "wrong";
    Start();
    // Nobody calls ShutDown here: the refused session has to take itself down while the platform
    // is pumped.
    ASSERT_TRUE(platform->PumpUntil([] { return GS::Instance() == nullptr; }));
    ASSERT_EQ(server->HandshakeFailures(), (std::vector<std::string>{"hmac"}));
    for (auto& f : server->Received())
        EXPECT_NE(f.type, ".EndSessionRequest");
}

TEST_F(GSLoopbackTest, AnErrorReachesOnlyTheErrorCallbackAndAPushReachesTheMainThread)
{
    Start();
    ASSERT_TRUE(WaitAvailable());
    int errors = 0, successes = 0;
    // HasErrors adds 1 only if the response really carries an error, so reaching 2 needs both
    // error callbacks. The missing success callback must be tolerated.
    CustomRequest("FailRequest").Send(nullptr, [&](CustomResponse r) { errors += r.HasErrors(); });
    CustomRequest("FailRequest").Send([&](CustomResponse) { ++successes; }, [&](CustomResponse) { ++errors; });
    ASSERT_TRUE(platform->PumpUntil([&] { return errors == 2; }));
    EXPECT_EQ(successes, 0);

    std::thread::id on;
    // A default thread id stands for no thread, so it serves as the mark that the message has not
    // come yet. The test thread is the one that pumps, hence the comparison with its own id.
    GSMessageHandler::_AllMessages = [&](const GSMessage&) { on = std::this_thread::get_id(); };
    server->Push(R"({"type":"NewsMessage"})");
    ASSERT_TRUE(platform->PumpUntil([&] { return on != std::thread::id(); }));
    EXPECT_EQ(on, std::this_thread::get_id());
}

TEST_F(GSLoopbackTest, ASilentServerGivesTheTimeoutAndTheLateAnswerIsIgnored)
{
    platform->set_RequestTimeoutSeconds(1);
    Start();
    ASSERT_TRUE(WaitAvailable());
    server->HoldAnswers(true);
    int calls = 0;
    GSObject answer = GSObject::Null();
    // The count is shared by the whole process, so the test compares with this starting value and
    // not with zero.
    const std::size_t inFlight = GSRequest::InFlightCount();
    CustomRequest("EchoRequest").Send([&](CustomResponse r) {
        ++calls;
        answer = GSObject::CopyOf(r.BaseData());
    });
    EXPECT_EQ(GSRequest::InFlightCount(), inFlight + 1);
    ASSERT_TRUE(platform->PumpUntil([&] { return calls == 1; }));
    // This response is made by the client, and it carries the request id so that the caller can
    // tell which request ran out of time.
    EXPECT_EQ(*answer.Type(), BP::kClientTimeoutResponse);
    EXPECT_NE(answer.GetString(BP::kRequestId), nullptr);
    // The flight ends just after the callbacks are posted, so it may trail them a moment.
    EXPECT_TRUE(platform->PumpUntil([&] { return GSRequest::InFlightCount() == inFlight; })) << "a time-out ends the flight";
    server->HoldAnswers(false);
    server->ReleaseHeld();
    // This works as a barrier: once the later answer is in, the late one has been handled too, so
    // the count of calls can be checked without waiting for a fixed time.
    Roundtrip("EchoRequest"); // answered after the late one on the same socket
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(platform->PumpUntil([&] { return GSRequest::InFlightCount() == inFlight; }))
        << "the late answer counts nothing";
}

TEST_F(GSLoopbackTest, AnAbruptDropReconnectsAndMalformedFramesAreDropped)
{
    Start();
    ASSERT_TRUE(WaitAvailable());
    // These are, in turn, no JSON, JSON that is no object, a cut object, an empty frame, and a
    // well-formed answer to a request nobody sent. A binary frame follows.
    for (const char* text : {"not json", "[1]", "{\"a\":", "", "{\"type\":\"XResponse\",\"requestId\":\"nobody\"}"})
        server->SendRaw(text);
    server->SendRaw("\x01\x02", true);
    EXPECT_EQ(*Roundtrip("EchoRequest").Type(), "EchoResponse");
    server->DropConnections();
    ASSERT_TRUE(platform->PumpUntil([&] { return server->EstablishedSessions() == 2 && GS::Available(); }));
    // The new handshake carries the earlier session's id.
    auto frames = server->Received();
    // Each handshake frame overwrites the one before, so the reply of the newest connection is
    // left.
    std::string lastReply;
    for (auto& f : frames)
        if (f.type == BP::kHandshakeClass)
            lastReply = f.text;
    EXPECT_NE(lastReply.find("\"sessionId\":\"session-1\""), std::string::npos);
    EXPECT_EQ(*Roundtrip("EchoRequest").Type(), "EchoResponse");
}

// The failed connection's requests complete on its socket thread; while they do, the timer trims the
// connection (stopped, nothing pending). The first failure still has its new connection at once.
TEST_F(GSLoopbackTest, TheFirstFailureReconnectsAtOnceWhateverTheTimerTrimsMeanwhile)
{
    // What counts as the first failure is remembered across tests, so it is reset before this one.
    GS::ForgetFirstFailure();
    // With an hour to go, a time-out cannot be what completes the request.
    platform->set_RequestTimeoutSeconds(3600);
    Start();
    ASSERT_TRUE(WaitAvailable());
    // A weak pointer, so that the test does not itself keep the failed connection alive.
    const std::weak_ptr<GSConnection> failed = GS::Instance()->Connections().front();
    bool trimmed = false, replaced = false;
    std::shared_ptr<GSRequest> request = GSRequest::Create("EchoRequest");
    // The completer holds up the failed connection's socket thread on purpose, which gives the
    // timer time to trim the connection before its requests have completed.
    request->SetCompleter([&](const GSObject&) {
        // Waits for the timer's runs, not for a time: the bound only keeps a broken session from hanging.
        for (int i = 0; i < 20000 && !trimmed; ++i)
        {
            // Up to 20000 rounds of at least 1 ms each, so about 20 seconds before it gives up.
            auto list = GS::Instance()->Connections();
            // If the failed connection has already been destroyed, lock() gives null, which
            // matches no live entry, so that counts as trimmed too. The same snapshot of the list
            // then tells whether a replacement was there.
            trimmed = std::none_of(list.begin(), list.end(), [&](auto& c) { return c == failed.lock(); });
            if (!trimmed)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
                replaced = !list.empty();
        }
    });
    server->HoldAnswers(true);
    std::string type;
    request->Send([&](const GSObject& r) { type = *r.GetString("type"); });
    // The two frames are the handshake and the held request, so the drop is sure to hit a request
    // that is under way.
    ASSERT_TRUE(server->WaitFor([&] { return server->Received().size() == 2; }));
    server->DropConnections();
    ASSERT_TRUE(platform->PumpUntil([&] { return !type.empty(); }));
    EXPECT_EQ(type, BP::kClientTimeoutResponse);
    EXPECT_TRUE(trimmed);
    EXPECT_TRUE(replaced) << "a new connection was in place before the failed one's requests had completed";
    server->HoldAnswers(false);
    ASSERT_TRUE(platform->PumpUntil([&] { return server->EstablishedSessions() == 2 && GS::Available(); }));
}

TEST_F(GSLoopbackTest, ATokenIsStoredAndNeverLoggedInTheClear)
{
    Start();
    ASSERT_TRUE(WaitAvailable());
    GSObject r = Roundtrip("AuthRequest");
    ASSERT_NE(r.GetString(BP::kAuthToken), nullptr);
    std::string token = *r.GetString(BP::kAuthToken);
    // A token in a response is the caller's; one pushed to an established session is stored.
    server->Push(R"({"type":"TokenMessage","authToken":"pushed-token"})");
    // The pushed token is stored at some point while the platform is pumped, so the test waits for
    // the value itself.
    ASSERT_TRUE(platform->PumpUntil([&] { return platform->get_AuthToken() == "pushed-token"; }));
    EXPECT_TRUE(GS::Authenticated());
    bool masked = false;
    for (const std::string& line : platform->Log())
    {
        EXPECT_EQ(line.find(token), std::string::npos) << line;
        EXPECT_EQ(line.find("pushed-token"), std::string::npos) << line;
        masked = masked || line.find("\"authToken\":\"****\"") != std::string::npos;
    }
    // Without this check the test would also pass if no message with a token had been logged at
    // all.
    EXPECT_TRUE(masked);
}

TEST_F(GSLoopbackTest, ShutDownEndsTheSessionAndCompletesWhatIsPending)
{
    Start();
    ASSERT_TRUE(WaitAvailable());
    server->HoldAnswers(true);
    std::string type;
    CustomRequest("EchoRequest").Send([&](CustomResponse r) { type = *r.BaseData().GetString("type"); });
    // Waits until the request has reached the server, so that it is pending on the connection and
    // not still in the queue when the session shuts down.
    ASSERT_TRUE(server->WaitFor([&] { return server->Received().size() == 2; }));
    // The end-session request is answered; the held echo never is.
    server->HoldAnswers(false);
    GS::ShutDown();
    EXPECT_EQ(GS::Instance(), nullptr);
    EXPECT_EQ(server->Received().back().type, ".EndSessionRequest");
    // The callback is posted to the platform, so it can still arrive by pumping after the session
    // is gone.
    ASSERT_TRUE(platform->PumpUntil([&] { return !type.empty(); }));
    EXPECT_EQ(type, BP::kClientTimeoutResponse);
    // Without a session a blocking send answers null at once.
    EXPECT_TRUE(CustomRequest("EchoRequest").Send().BaseData().IsNull());
}

TEST_F(GSLoopbackTest, AFrameThatIsNotUtf8EndsWhatItsConnectionAwaitsAtOnce)
{
    // Far beyond any wait of the test: only the failed socket can end the request.
    platform->set_RequestTimeoutSeconds(3600);
    Start();
    ASSERT_TRUE(WaitAvailable());
    server->HoldAnswers(true);
    std::string type;
    CustomRequest("EchoRequest").Send([&](CustomResponse r) { type = *r.BaseData().GetString("type"); });
    ASSERT_TRUE(server->WaitFor([&] { return server->Received().size() == 2; }));
    // The byte 0x8D can only continue a UTF-8 character, not start one, so the text is invalid.
    // Unlike a frame with bad JSON, which is dropped, this one costs the connection, as WebSocket
    // text must be valid UTF-8.
    server->SendRaw(R"({"type":"NewsMessage","head":"sir)" + std::string(49, '\x8D') + "\"}");
    ASSERT_TRUE(platform->PumpUntil([&] { return !type.empty(); }));
    EXPECT_EQ(type, BP::kClientTimeoutResponse);
    // Answers have to flow again before the new session can serve the EchoRequest below.
    server->HoldAnswers(false);
    ASSERT_TRUE(platform->PumpUntil([&] { return server->EstablishedSessions() == 2 && GS::Available(); }));
    EXPECT_EQ(*Roundtrip("EchoRequest").Type(), "EchoResponse");
}
} // namespace
