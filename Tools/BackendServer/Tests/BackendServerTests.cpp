/*
 * Runs the backend server and talks to it as a client would, over real WebSocket and HTTP
 * connections, checking both what the client reads and what the server recorded. The server lives
 * either inside the test process, in the fixture or as a local object, or in a child process
 * started from the built executable. A test first opens a session by signing the server's nonce
 * with the shared secret, then sends requests that are matched to their answers by request id.
 * In-process tests also steer the server directly: they hold, ignore or drop requests, push
 * messages and read its counters. Answers arrive on other threads, so a test waits for a server
 * state before it relies on it.
 */
#include "Tools/BackendServer/BackendServer.h"

#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/Testing/RawClient.h"
#include "Tools/BackendServer/Testing/ServerProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zanth
{
namespace
{
namespace P = Corlith::BackendProtocol;
using BackendJson::Value;
using Testing::RawClient;

// Given to the server and used by the clients to sign the nonce. Some tests also search the log,
// or the program's output, for this text, so it has to be one that would not turn up there by
// chance.
constexpr const char* Secret = "local-test-secret";

// Builds an object whose members are set in the order of the list. The order matters for a
// handshake reply, whose keys the server accepts in one sequence only.
Value Attributes(std::initializer_list<std::pair<const char*, Value>> members)
{
    Value object = Value::MakeObject();
    for (const auto& [key, value] : members)
        object.Set(key, value);
    return object;
}

// A folder of its own for a test, removed with all its contents at the end. Declare it before a
// server or program that keeps files in it: locals are destroyed in reverse order, so the folder
// then goes last.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp writes the unique name over the six X characters, so it needs a writable buffer
        // and not a literal. It creates the folder as well, which leaves no gap in which another
        // process could take the name.
        std::string pattern = (std::filesystem::temp_directory_path() / "backend-server-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Gives each test a server of its own, started in SetUp and destroyed with the fixture, so
// accounts, answer modes and counters never carry over from one test to the next. A test that
// needs other options resets m_server and calls StartServer again.
class BackendServerTest : public ::testing::Test
{
protected:
    void SetUp() override { StartServer(); }

    // A server that records the frames it receives (a server that does not reads a request on the
    // worker that answers it).
    void StartServer(BackendServer::Options options = {}, bool record = true)
    {
        // Secret, recording and log are set here whatever the caller put in its options; the other
        // options pass through unchanged.
        options.secret = Secret;
        options.record = record;
        options.log = [this](const std::string& line) { m_log.push_back(line); };
        m_server = std::make_unique<BackendServer>(std::move(options));
        std::string error;
        // A fatal failure returns from this function only. When it happens under SetUp, GoogleTest
        // skips the test body, so no test runs against a server that did not start.
        ASSERT_TRUE(m_server->Start(&error)) << error;
    }

    // A connected client whose handshake succeeded.
    std::unique_ptr<RawClient> Established(const std::string& token = {})
    {
        auto client = std::make_unique<RawClient>();
        EXPECT_TRUE(client->Connect(m_server->Port()));
        std::optional<Value> done = client->Handshake(Secret, token);
        // The session id is what tells success from refusal: both answers have the same type, but
        // a refused handshake carries an error and no session id.
        EXPECT_TRUE(done && done->Find(P::kSessionId)) << (done ? BackendJson::Write(*done) : "no answer");
        return client;
    }

    // Registers a player on client; its token.
    std::string Register(RawClient& client, const std::string& userName, const std::string& password = "pw")
    {
        // The request id is made from the user name, so registering several players in one test
        // does not repeat an id. The session is signed in as the new player afterwards, and later
        // requests on the same client need no separate login.
        std::optional<Value> answer = client.Call(
            "RegistrationRequest", "r-" + userName,
            Attributes({{"userName", Value(userName)}, {"password", Value(password)}, {"displayName", Value("D")}}));
        EXPECT_TRUE(answer && !answer->Find(P::kError)) << (answer ? BackendJson::Write(*answer) : "no answer");
        return answer ? answer->GetString(P::kAuthToken) : std::string();
    }

    std::vector<std::string> m_log; // outlives the server, which logs while it stops
    std::unique_ptr<BackendServer> m_server;
};

// Goes through the handshake by hand, without RawClient's Handshake, so that each message can be
// looked at: challenge with nonce, signed reply, then the answer with the session id.
TEST_F(BackendServerTest, HandshakeWithTheRightHmacOpensASession)
{
    RawClient client;
    ASSERT_TRUE(client.Connect(m_server->Port(), "/?deviceOS=linux&deviceId=dev%201&sdk=7"));
    std::optional<Value> challenge = client.ReadJson();
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->GetString(P::kType), P::kHandshakeChallenge);
    const std::string nonce = challenge->GetString(P::kNonce);
    ASSERT_FALSE(nonce.empty());

    // The keys stand in the order the server demands: type, hmac, deviceOS, platform, deviceId.
    // Moving one of them makes the reply fail with "key order", even with a right signature.
    Value reply = Attributes({{"type", Value(P::kHandshakeClass)},
                              {"hmac", Value(HandshakeHmac(Secret, nonce))},
                              {"deviceOS", Value("linux")},
                              {"platform", Value("Linux")},
                              {"deviceId", Value("dev 1")}});
    ASSERT_TRUE(client.Send(BackendJson::Write(reply)));
    std::optional<Value> done = client.ReadJson();
    ASSERT_TRUE(done);
    // The server's second message has the type of the challenge again, so a client has to look at
    // the members, not the type, to know that the session is open.
    EXPECT_EQ(done->GetString(P::kType), P::kHandshakeChallenge);
    EXPECT_FALSE(done->GetString(P::kSessionId).empty());
    EXPECT_FALSE(done->Find(P::kAuthToken)) << "no token was presented";

    ASSERT_TRUE(m_server->WaitForSessions(1));
    const std::vector<BackendServer::Connection> connections = m_server->Connections();
    ASSERT_EQ(connections.size(), 1u);
    // The query was sent as deviceId=dev%201 and is recorded decoded, with a space. The sdk value
    // stays text, "7", not a number.
    EXPECT_EQ(connections[0].query.at("deviceId"), "dev 1");
    EXPECT_EQ(connections[0].query.at("sdk"), "7");
    EXPECT_TRUE(m_server->HandshakeFailures().empty());
}

TEST_F(BackendServerTest, HmacIsBase64OfHmacSha256)
{
    // RFC 4231 test case 2.
    EXPECT_EQ(HandshakeHmac("Jefe", "what do ya want for nothing?"), "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
    // A SHA-256 digest has 32 bytes whatever goes in. Base64 turns each started group of 3 bytes
    // into 4 characters: 11 groups, so 44 characters with the padding.
    EXPECT_EQ(HandshakeHmac("", "").size(), 44u);
}

// Sends one faulty reply per connection and expects the same course each time: an answer of the
// challenge type with the reason and no session id, then a proper close. A new client is needed
// for each case because a refusal ends the connection.
TEST_F(BackendServerTest, BadHandshakeRepliesAreRefusedAndClosed)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> members; // "HMAC" stands for the right signature
        const char* reason;
    };
    // The first two cases have the keys right and the signature wrong. The other five carry the
    // right signature, so their refusal can come only from the shape of the reply. A type without
    // its prefix is reported as "key order" too.
    const std::vector<Case> cases = {
        {"wrong hmac", {{"type", std::string(P::kHandshakeClass)}, {"hmac", "AAAA"}, {"deviceOS", "o"}, {"platform", "p"}, {"deviceId", "d"}}, "hmac"},
        {"hmac of another secret", {{"type", std::string(P::kHandshakeClass)}, {"hmac", "OTHER"}, {"deviceOS", "o"}, {"platform", "p"}, {"deviceId", "d"}}, "hmac"},
        {"keys out of order", {{"type", std::string(P::kHandshakeClass)}, {"deviceOS", "o"}, {"hmac", "HMAC"}, {"platform", "p"}, {"deviceId", "d"}}, "key order"},
        {"missing deviceId", {{"type", std::string(P::kHandshakeClass)}, {"hmac", "HMAC"}, {"deviceOS", "o"}, {"platform", "p"}}, "key order"},
        {"extra key", {{"type", std::string(P::kHandshakeClass)}, {"hmac", "HMAC"}, {"deviceOS", "o"}, {"platform", "p"}, {"deviceId", "d"}, {"extra", "x"}}, "key order"},
        {"sessionId before authToken", {{"type", std::string(P::kHandshakeClass)}, {"hmac", "HMAC"}, {"deviceOS", "o"}, {"platform", "p"}, {"deviceId", "d"}, {"sessionId", "s"}, {"authToken", "t"}}, "key order"},
        {"type without the prefix", {{"type", "HandshakeReply"}, {"hmac", "HMAC"}, {"deviceOS", "o"}, {"platform", "p"}, {"deviceId", "d"}}, "key order"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RawClient client;
        ASSERT_TRUE(client.Connect(m_server->Port()));
        std::optional<Value> challenge = client.ReadJson();
        ASSERT_TRUE(challenge);
        const std::string nonce = challenge->GetString(P::kNonce);
        Value reply = Value::MakeObject();
        // The signature depends on the nonce, which is known only once the challenge has been
        // read. The table therefore holds placeholders that are replaced here; any other value,
        // such as "AAAA", goes out as it stands.
        for (const auto& [key, value] : c.members)
            reply.Set(key, value == "HMAC"    ? HandshakeHmac(Secret, nonce)
                           : value == "OTHER" ? HandshakeHmac("another secret", nonce)
                                              : value);
        ASSERT_TRUE(client.Send(BackendJson::Write(reply)));
        std::optional<Value> answer = client.ReadJson();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->GetString(P::kType), P::kHandshakeChallenge);
        EXPECT_EQ(answer->GetString(P::kError), c.reason);
        EXPECT_FALSE(answer->Find(P::kSessionId));
        EXPECT_FALSE(client.Read()) << "the server closes after a refusal";
        EXPECT_TRUE(client.ClosedCleanly()) << client.ErrorMessage();
    }
    // Refused connections must not count as sessions, and each one must leave exactly one failure:
    // seven cases, seven entries.
    EXPECT_EQ(m_server->EstablishedSessions(), 0u);
    EXPECT_EQ(m_server->HandshakeFailures().size(), cases.size());
}

// Two refusals at different stages. With handshakes refused the WebSocket opens, but the first
// message carries an error in place of the nonce and the connection ends. With upgrades refused,
// Connect itself fails and there is no message to read.
TEST_F(BackendServerTest, RefusedHandshakeAndRefusedUpgrade)
{
    m_server->RefuseHandshakes(true);
    {
        RawClient client;
        ASSERT_TRUE(client.Connect(m_server->Port()));
        std::optional<Value> challenge = client.ReadJson();
        ASSERT_TRUE(challenge);
        EXPECT_FALSE(challenge->GetString(P::kError).empty());
        EXPECT_FALSE(challenge->Find(P::kNonce));
        EXPECT_FALSE(client.Read());
    }
    m_server->RefuseHandshakes(false);
    m_server->RefuseUpgrades(true);
    {
        RawClient client;
        EXPECT_FALSE(client.Connect(m_server->Port()));
    }
    m_server->RefuseUpgrades(false);
    // With both switches off again a normal session must open, which shows that the refusals leave
    // nothing behind in the server.
    Established();
}

// Follows a token over two connections. The first client registers and is destroyed at the end of
// its block, so the second has nothing but the token to be recognised by, and the equal user id
// shows that it reached the same account.
TEST_F(BackendServerTest, RequestsAreAnsweredByIdAndTokensOpenLaterSessions)
{
    std::string token;
    std::string userId;
    {
        auto client = Established();
        token = Register(*client, "ann");
        ASSERT_FALSE(token.empty());
        std::optional<Value> details = client->Call("AccountDetailsRequest", "637000000000000000_1");
        ASSERT_TRUE(details);
        EXPECT_EQ(details->GetString(P::kType), "AccountDetailsResponse");
        EXPECT_EQ(details->GetString(P::kRequestId), "637000000000000000_1");
        EXPECT_EQ(details->GetString(P::kDisplayName), "D");
        userId = details->GetString(P::kUserId);
        EXPECT_FALSE(userId.empty());
    }
    // A new connection with the token is authenticated at once, and the token comes back.
    RawClient client;
    ASSERT_TRUE(client.Connect(m_server->Port()));
    std::optional<Value> done = client.Handshake(Secret, token);
    ASSERT_TRUE(done);
    // A token in the answer means that the session is signed in already. The stranger below also
    // gets a session, but no token: an unknown token is not a handshake failure, it just leaves
    // the session without a player.
    EXPECT_EQ(done->GetString(P::kAuthToken), token);
    std::optional<Value> details = client.Call("AccountDetailsRequest", "x_0");
    ASSERT_TRUE(details);
    EXPECT_EQ(details->GetString(P::kUserId), userId);

    // An unknown token opens a session without one.
    RawClient stranger;
    ASSERT_TRUE(stranger.Connect(m_server->Port()));
    done = stranger.Handshake(Secret, "not-a-token");
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->Find(P::kAuthToken));
}

// One session sends all the faulty requests, so each case also shows that the error before it did
// not end the connection. The error is an object, and its key names what was wrong: a missing
// password gives "password", an unknown short code "shortCode".
TEST_F(BackendServerTest, ErrorAnswersCarryTheErrorKeyAndTheId)
{
    auto client = Established();
    struct Case
    {
        const char* type;
        Value attributes;
        const char* errorKey;
    };
    // The session has passed the handshake but has no player, which is why AccountDetailsRequest
    // fails with "authentication". The registration gives only a user name, so the password is the
    // member reported.
    const std::vector<Case> cases = {
        {"AccountDetailsRequest", Value::MakeObject(), "authentication"},
        {"NoSuchRequest", Value::MakeObject(), "type"},
        {"AuthenticationRequest", Attributes({{"userName", Value("nobody")}, {"password", Value("x")}}), "details"},
        {"RegistrationRequest", Attributes({{"userName", Value("bob")}}), "password"},
        {"GetDownloadableRequest", Attributes({{"shortCode", Value("missing")}}), "shortCode"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const std::string id = "e_" + std::to_string(n++);
        std::optional<Value> answer = client->Call(c.type, id, c.attributes);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->GetString(P::kRequestId), id);
        // An unknown type is answered under a response type as well, so a client can treat the
        // error like any other answer and match it by id.
        EXPECT_TRUE(answer->GetString(P::kType).ends_with(P::kResponseSuffix));
        const Value* error = answer->Find(P::kError);
        ASSERT_TRUE(error && error->IsObject());
        EXPECT_TRUE(error->Find(c.errorKey)) << BackendJson::Write(*error);
    }
}

TEST_F(BackendServerTest, PasswordsAndDeviceLogins)
{
    auto client = Established();
    Register(*client, "cat", "secret-pw");
    std::optional<Value> again = client->Call("RegistrationRequest", "r2", Attributes({{"userName", Value("cat")}, {"password", Value("x")}}));
    ASSERT_TRUE(again && again->Find(P::kError)) << "a user name is taken once";

    std::optional<Value> wrong = client->Call("AuthenticationRequest", "a1", Attributes({{"userName", Value("cat")}, {"password", Value("nope")}}));
    ASSERT_TRUE(wrong && wrong->Find(P::kError));
    std::optional<Value> right = client->Call("AuthenticationRequest", "a2", Attributes({{"userName", Value("cat")}, {"password", Value("secret-pw")}}));
    ASSERT_TRUE(right && !right->Find(P::kError));
    EXPECT_EQ(right->GetString(P::kType), "AuthenticationResponse");
    EXPECT_FALSE(right->GetString(P::kAuthToken).empty());

    // Text that would change an SQL statement is only data.
    std::optional<Value> injected = client->Call("AuthenticationRequest", "a3",
        Attributes({{"userName", Value("cat' OR '1'='1")}, {"password", Value("' OR '1'='1")}}));
    ASSERT_TRUE(injected && injected->Find(P::kError));

    // The first login with a device id creates a player and the second finds it: newPlayer is
    // true, then false, with one user id for both. No registration is needed beforehand.
    std::optional<Value> first = client->Call("DeviceAuthenticationRequest", "d1", Attributes({{"deviceId", Value("phone-9")}}));
    std::optional<Value> second = client->Call("DeviceAuthenticationRequest", "d2", Attributes({{"deviceId", Value("phone-9")}}));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->Find(P::kNewPlayer) && second->Find(P::kNewPlayer)) << BackendJson::Write(*first);
    EXPECT_TRUE(first->Find(P::kNewPlayer)->AsBool());
    EXPECT_FALSE(second->Find(P::kNewPlayer)->AsBool());
    EXPECT_EQ(first->GetString(P::kUserId), second->GetString(P::kUserId));
}

// A friend is listed online while a session is signed in as them, and offline once none is.
TEST_F(BackendServerTest, FriendsAreListedOnlineWhileSignedIn)
{
    // Like the fixture's Register, but returns the user id, which the registration's answer holds
    // next to the token. AddGameFriends needs ids, not names.
    auto userIdOf = [](RawClient& client, const std::string& userName) {
        std::optional<Value> answer = client.Call(
            "RegistrationRequest", "r-" + userName,
            Attributes({{"userName", Value(userName)}, {"password", Value("pw")}, {"displayName", Value(userName)}}));
        EXPECT_TRUE(answer && !answer->Find(P::kError)) << (answer ? BackendJson::Write(*answer) : "no answer");
        return answer ? answer->GetString(P::kUserId) : std::string();
    };
    auto ann = Established(), bea = Established(), cid = Established();
    // Registering signs each connection in as its new player, so at this point all three players
    // count as online.
    const std::string annId = userIdOf(*ann, "ann"), beaId = userIdOf(*bea, "bea"), cidId = userIdOf(*cid, "cid");
    // Cid's connection signs in as another player: no session is Cid's any more.
    ASSERT_TRUE(cid->Call("DeviceAuthenticationRequest", "d", Attributes({{"deviceId", Value("phone-c")}})));
    ASSERT_TRUE(m_server->AddGameFriends(annId, beaId));
    ASSERT_TRUE(m_server->AddGameFriends(annId, cidId));

    std::optional<Value> answer = ann->Call("ListGameFriendsRequest", "f", Value::MakeObject());
    ASSERT_TRUE(answer && answer->Find(P::kFriends)) << (answer ? BackendJson::Write(*answer) : "no answer");
    std::map<std::string, bool> online;
    // An entry without the online member is counted as offline. Comparing the whole map afterwards
    // also catches a friend who is missing, or listed without being one.
    for (const Value& entry : answer->Find(P::kFriends)->Elements())
        online[entry.GetString(P::kId)] = entry.Find(P::kOnline) != nullptr && entry.Find(P::kOnline)->AsBool();
    // Bea's connection is untouched and still signed in, so she is online. Cid's connection is
    // open too, but belongs to the device's player now: what counts is who a session is signed in
    // as, not whether the connection lives.
    EXPECT_EQ(online, (std::map<std::string, bool>{{beaId, true}, {cidId, false}}));
}

// Push returns the number of sessions it reached. Without a user id it goes to every established
// session, signed in or not: two here, though only one has a player. With Ann's id it reaches her
// session alone.
TEST_F(BackendServerTest, PushedMessagesReachEstablishedSessions)
{
    auto ann = Established();
    Register(*ann, "ann");
    auto other = Established();
    std::optional<Value> details = ann->Call("AccountDetailsRequest", "q");
    ASSERT_TRUE(details);
    const std::string annId = details->GetString(P::kUserId);

    EXPECT_EQ(m_server->Push(R"({"type":"ScriptMessage","messageId":"m1"})"), 2u);
    for (RawClient* client : {ann.get(), other.get()})
    {
        std::optional<Value> message = client->ReadJson();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->GetString(P::kMessageId), "m1");
    }
    // Ann has already read m1 in the loop above, so her next frame must be m2. A message left
    // unread there would be taken for this one.
    EXPECT_EQ(m_server->Push(R"({"type":"ScriptMessage","messageId":"m2"})", annId), 1u);
    std::optional<Value> message = ann->ReadJson();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetString(P::kMessageId), "m2");
}

// Sets Hold for all request types, then Answer for one of them; the setting for a type wins over
// the general one.
TEST_F(BackendServerTest, HeldAnswersLeaveInArrivalOrderWhenReleased)
{
    auto client = Established();
    Register(*client, "held");
    m_server->SetAnswerMode(BackendServer::AnswerMode::Hold);
    m_server->SetAnswerMode(BackendServer::AnswerMode::Answer, "AccountDetailsRequest");
    ASSERT_TRUE(client->SendRequest("LogEventRequest", "h_1"));
    ASSERT_TRUE(client->SendRequest("LogEventRequest", "h_2"));
    // Sending returns before the server has taken the requests in. Waiting for a count of 2 makes
    // sure that both are held before the next call is to overtake them.
    ASSERT_TRUE(m_server->WaitFor([&] { return m_server->HeldCount() == 2; }));
    // An answered type overtakes the held ones.
    std::optional<Value> details = client->Call("AccountDetailsRequest", "a_3");
    ASSERT_TRUE(details);
    EXPECT_EQ(details->GetString(P::kRequestId), "a_3");
    // Sends the held answers in the order in which the requests came, h_1 before h_2, although a_3
    // was sent later and is already answered.
    m_server->ReleaseHeld();
    for (const char* id : {"h_1", "h_2"})
    {
        std::optional<Value> answer = client->ReadJson();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->GetString(P::kRequestId), id);
        EXPECT_EQ(answer->GetString(P::kType), "LogEventResponse");
    }
    EXPECT_EQ(m_server->HeldCount(), 0u);
}

TEST_F(BackendServerTest, IgnoredRequestsAreNeverAnswered)
{
    auto client = Established();
    m_server->SetAnswerMode(BackendServer::AnswerMode::Ignore, "EndSessionRequest");
    ASSERT_TRUE(client->SendRequest("EndSessionRequest", "i_1"));
    // That no answer comes cannot be seen by waiting, so a second request serves as the probe: the
    // answer read next must carry i_2, not i_1.
    std::optional<Value> next = client->Call("GetDownloadableRequest", "i_2", Attributes({{"shortCode", Value("x")}}));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetString(P::kRequestId), "i_2");
    // Modes apply per type and can be taken back during a session. The type that was ignored a
    // moment ago is answered on the same connection.
    m_server->SetAnswerMode(BackendServer::AnswerMode::Answer, "EndSessionRequest");
    std::optional<Value> ended = client->Call("EndSessionRequest", "i_3");
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->GetString(P::kType), "EndSessionResponse");
}

// Tells the two ways to end a connection apart. Drop and DropConnections end it without a close
// frame, so the client's read fails and ClosedCleanly is false; CloseConnections does the closing
// handshake, and it is true.
TEST_F(BackendServerTest, DroppingClosesWithoutACloseFrame)
{
    {
        auto client = Established();
        m_server->SetAnswerMode(BackendServer::AnswerMode::Drop, "LogEventRequest");
        ASSERT_TRUE(client->SendRequest("LogEventRequest", "d_1"));
        EXPECT_FALSE(client->Read());
        EXPECT_FALSE(client->ClosedCleanly());
        // The mode belongs to the server and not to the connection, so it is set back before the
        // next clients connect.
        m_server->SetAnswerMode(BackendServer::AnswerMode::Answer, "LogEventRequest");
    }
    auto a = Established();
    auto b = Established();
    m_server->DropConnections();
    for (RawClient* client : {a.get(), b.get()})
    {
        EXPECT_FALSE(client->Read());
        EXPECT_FALSE(client->ClosedCleanly());
    }
    auto c = Established();
    m_server->CloseConnections();
    EXPECT_FALSE(c->Read());
    EXPECT_TRUE(c->ClosedCleanly());
    // Looks at the server's own view of its connections, after the clients have seen theirs end.
    // Waited for and not checked once, as the client may notice the end before the server has
    // marked its side closed.
    EXPECT_TRUE(m_server->WaitFor([&] {
        for (const auto& connection : m_server->Connections())
            if (connection.open)
                return false;
        return true;
    }));
}

// Redirect sends to a session that is already open, while RedirectAfterHandshake acts on a later
// connection, right after its handshake. In the second case the handshake still succeeds, and the
// redirect arrives as a message of its own.
TEST_F(BackendServerTest, RedirectsSendTheConnectUrl)
{
    auto client = Established();
    m_server->Redirect("ws://127.0.0.1:1/elsewhere");
    std::optional<Value> message = client->ReadJson();
    ASSERT_TRUE(message);
    // The whole text is compared, because the message consists of connectUrl alone: it has neither
    // type nor request id, so a client can recognise it only by that key.
    EXPECT_EQ(BackendJson::Write(*message), R"({"connectUrl":"ws://127.0.0.1:1/elsewhere"})");

    m_server->RedirectAfterHandshake("ws://127.0.0.1:2/");
    RawClient later;
    ASSERT_TRUE(later.Connect(m_server->Port()));
    ASSERT_TRUE(later.Handshake(Secret));
    message = later.ReadJson();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetString(P::kConnectUrl), "ws://127.0.0.1:2/");
}

// SendRaw passes its bytes on without parsing them: first a text frame cut off inside a JSON
// string, then two control bytes as a binary frame. LastBinary tells the kind of the frame read
// last, so it is checked after each read.
TEST_F(BackendServerTest, RawFramesGoOutAsGiven)
{
    auto client = Established();
    m_server->SendRaw("{\"type\":\"Broken");
    m_server->SendRaw(std::string("\x01\x02", 2), true);
    std::optional<std::string> text = client->Read();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "{\"type\":\"Broken");
    EXPECT_FALSE(client->LastBinary());
    std::optional<std::string> bytes = client->Read();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, std::string("\x01\x02", 2));
    EXPECT_TRUE(client->LastBinary());
}

// A frame the server cannot take as a request is answered with the protocol's error, under the
// request id when it can be read, and the session goes on, whether the network thread reads the
// frames (recording) or the workers do.
TEST_F(BackendServerTest, EveryFrameAfterTheHandshakeGetsAnAnswer)
{
    for (const bool record : {true, false})
    {
        SCOPED_TRACE(record ? "recording" : "read by the workers");
        // Stops the server of SetUp, or of the previous round, before the next one is built.
        // StartServer alone would construct the new server while the old one still runs.
        m_server.reset();
        StartServer({}, record);
        auto client = Established();
        // 65 arrays nested in one another. Inside the request object that makes 66 levels.
        const std::string deep = std::string(65, '[') + std::string(65, ']');
        struct Case
        {
            std::string frame;
            bool binary;
            const char* requestId; // expected in the answer, empty when unreadable
        };
        // The first five frames fail as JSON values, each for another reason: nesting, a lone
        // surrogate, 1e400 beyond the range of a double (about 1.8e308), NaN, which JSON does not
        // have, and a repeated key. Their request id stands before the fault and must still be
        // found. The next three are cut off or no objects and have no id; the last two are valid
        // JSON but no valid request, one by its type, one as a binary frame.
        const std::vector<Case> cases = {
            {R"({"type":".LogEventRequest","requestId":"deep_1","x":)" + deep + "}", false, "deep_1"},
            {R"({"type":".LogEventRequest","requestId":"lone_2","x":"\ud800"})", false, "lone_2"},
            {R"({"type":".LogEventRequest","requestId":"huge_3","x":1e400})", false, "huge_3"},
            {R"({"type":".LogEventRequest","requestId":"nan_4","x":NaN})", false, "nan_4"},
            {R"({"type":".LogEventRequest","requestId":"twice_5","a":1,"a":2})", false, "twice_5"},
            {"{", false, ""},
            {"[1,2]", false, ""},
            {"\"text\"", false, ""},
            {R"({"type":"Nothing","requestId":"plain_6"})", false, "plain_6"},
            {"{}", true, ""},
        };
        for (const Case& row : cases)
        {
            SCOPED_TRACE(row.frame);
            ASSERT_TRUE(client->Send(row.frame, row.binary));
            std::optional<Value> answer = client->ReadJson();
            ASSERT_TRUE(answer) << client->ErrorMessage();
            EXPECT_TRUE(answer->GetString(P::kType).ends_with("Response")) << BackendJson::Write(*answer);
            EXPECT_TRUE(answer->Find(P::kError)) << BackendJson::Write(*answer);
            EXPECT_EQ(answer->GetString(P::kRequestId), row.requestId);
        }
        // After ten faulty frames a good request must work on the same connection, which shows
        // that none of them cost the session.
        std::optional<Value> answer = client->Call("EndSessionRequest", "ok_1");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->GetString(P::kRequestId), "ok_1");
        if (!record)
            continue;
        const std::vector<BackendServer::Frame> frames = m_server->Received();
        // Twelve frames: the handshake reply at index 0, the ten cases at 1 to 10 and the closing
        // request at 11. Index 10, cases.size(), is thus the last case, the binary one.
        ASSERT_EQ(frames.size(), cases.size() + 2);
        EXPECT_TRUE(frames[cases.size()].binary);
        // Recorded as it came over the wire: Call was given "EndSessionRequest" and put the dot in
        // front.
        EXPECT_EQ(frames.back().type, ".EndSessionRequest");
    }
}

TEST_F(BackendServerTest, RepeatedRequestIdsAreReported)
{
    auto client = Established();
    ASSERT_TRUE(client->Call("EndSessionRequest", "same_1"));
    ASSERT_TRUE(client->Call("EndSessionRequest", "other_2"));
    EXPECT_TRUE(m_server->RepeatedRequestIds().empty());
    // The second use of same_1 is still answered; the server only makes a note of it. The id is
    // listed once, and other_2 between the two uses does not hide the repeat.
    ASSERT_TRUE(client->Call("EndSessionRequest", "same_1"));
    EXPECT_EQ(m_server->RepeatedRequestIds(), std::vector<std::string>{"same_1"});
}

// The responder returns only the body of the answer. For c_7 that is
// {"scriptData":{"echo":"c_7"}}; the server puts the type in front, with Request turned into
// Response, and the request id at the end. The session has no player, so a responder is asked
// without a login.
TEST_F(BackendServerTest, RespondersReplaceTheBuiltInAnswer)
{
    m_server->SetResponder("CustomThingRequest", [](const BackendServer::Request& request) {
        return R"({"scriptData":{"echo":")" + request.requestId + R"("}})";
    });
    auto client = Established();
    std::optional<Value> answer = client->Call("CustomThingRequest", "c_7");
    ASSERT_TRUE(answer);
    EXPECT_EQ(BackendJson::Write(*answer),
              R"({"type":"CustomThingResponse","scriptData":{"echo":"c_7"},"requestId":"c_7"})");
}

// Inbox messages are kept for a player until dismissed, and the client sees them only when it
// asks. The test adds two, dismisses the newer one and expects the older one to remain.
TEST_F(BackendServerTest, InboxMessagesAreListedAndDismissed)
{
    auto client = Established();
    Register(*client, "inbox");
    const std::string userId = client->Call("AccountDetailsRequest", "u")->GetString(P::kUserId);
    m_server->AddInboxMessage(userId, R"({"type":"ScriptMessage","messageId":"m-1","data":{"n":1}})");
    m_server->AddInboxMessage(userId, R"({"type":"ScriptMessage","messageId":"m-2"})");
    std::optional<Value> list = client->Call("ListMessageRequest", "l1", Attributes({{"entryCount", Value(10)}}));
    ASSERT_TRUE(list);
    const Value* messages = list->Find(P::kMessageList);
    ASSERT_TRUE(messages && messages->IsArray());
    ASSERT_EQ(messages->Elements().size(), 2u);
    EXPECT_EQ(messages->Elements()[0].GetString(P::kMessageId), "m-2") << "newest first";
    ASSERT_TRUE(client->Call("DismissMessageRequest", "d1", Attributes({{"messageId", Value("m-2")}})));
    list = client->Call("ListMessageRequest", "l2");
    ASSERT_EQ(list->Find(P::kMessageList)->Elements().size(), 1u);
    // The message is gone after the first dismissal, so a second one with the same id is an error
    // and not silently accepted.
    std::optional<Value> again = client->Call("DismissMessageRequest", "d2", Attributes({{"messageId", Value("m-2")}}));
    EXPECT_TRUE(again->Find(P::kError));
}

// Makes two certificates, each with an authority of its own. The server uses the first; a client
// that knows only the second authority must fail to connect, even though the server and its
// address are the same.
TEST(BackendServerTls, HandshakeOverTlsAndAnUnknownAuthorityIsRefused)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() + "/other");
    std::optional<TestCertificate> certificate = MakeTestCertificate(folder.Path());
    std::optional<TestCertificate> other = MakeTestCertificate(folder.Path() + "/other");
    ASSERT_TRUE(certificate && other);

    BackendServer::Options options;
    options.record = true;
    options.secret = Secret;
    options.tls = TlsFiles{certificate->certificateFile, certificate->keyFile};
    options.log = [](const std::string&) {};
    BackendServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    // The URL names localhost and not an address, which fits the client: it checks the certificate
    // against the name localhost.
    EXPECT_TRUE(server.Url().starts_with("wss://localhost:"));

    RawClient trusted(certificate->caFile);
    ASSERT_TRUE(trusted.Connect(server.Port())) << trusted.ErrorMessage();
    std::optional<Value> done = trusted.Handshake(Secret);
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->Find(P::kSessionId));

    RawClient untrusted(other->caFile);
    EXPECT_FALSE(untrusted.Connect(server.Port()));
    // Still one session, that of the first client: the refused one broke off during the TLS
    // handshake, before there was a WebSocket to open a session on.
    EXPECT_EQ(server.EstablishedSessions(), 1u);

    RawClient plain;
    EXPECT_FALSE(plain.Connect(server.Port())) << "a TLS server speaks no plain WebSocket";
}

// Takes files both ways. The WebSocket session only hands out URLs; the bytes travel over HTTP on
// the file port. Download first, then an upload whose stored bytes are read back through a third
// URL.
TEST_F(BackendServerTest, FilesAreDownloadedAndUploadedOverHttp)
{
    auto client = Established();
    // The length is given because the content holds a zero byte. Without it the string would end
    // after "A", and the test would not show that binary content survives.
    m_server->PutDownloadable("bin", std::string("A\0B", 3));
    std::optional<Value> answer = client->Call("GetDownloadableRequest", "g1", Attributes({{"shortCode", Value("bin")}}));
    ASSERT_TRUE(answer && !answer->Find(P::kError));
    const std::string url = answer->GetString(P::kUrl);
    ASSERT_TRUE(url.starts_with(m_server->FileUrl()));
    EXPECT_EQ(answer->GetString(P::kLastModified).size(), std::string(P::kDateFormatExample).size());
    // Cuts the server's base from the URL, as HttpExchange takes the port and the path separately.
    // This works only because the URL starts with FileUrl, which is asserted above.
    Testing::HttpResult download = Testing::HttpExchange(m_server->FilePort(), Testing::HttpMethod::Get, url.substr(m_server->FileUrl().size()));
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, std::string("A\0B", 3));
    EXPECT_EQ(Testing::HttpExchange(m_server->FilePort(), Testing::HttpMethod::Get, "/files/none").status, 404);

    Register(*client, "uploader");
    answer = client->Call("GetUploadUrlRequest", "u1", Attributes({{"uploadData", Attributes({{"kind", Value("avatar")}})}}));
    ASSERT_TRUE(answer && !answer->Find(P::kError));
    const std::string target = answer->GetString(P::kUrl).substr(m_server->FileUrl().size());
    // The header names the boundary as it is; in the body each delimiter has two more dashes in
    // front, and the last one two behind it as well.
    const std::string boundary = "----b0undary";
    const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
                             "Content-Type: image/png\r\n\r\n\x89PN\r\n--" + boundary + "--\r\n";
    Testing::HttpResult upload = Testing::HttpExchange(m_server->FilePort(), Testing::HttpMethod::Post, target,
                                                       "multipart/form-data; boundary=" + boundary, body);
    ASSERT_EQ(upload.status, 200) << upload.body;
    std::optional<Value> reply = BackendJson::Parse(upload.body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetString(P::kFileName), "a.png");
    // The three bytes are 0x89, P and N. The line break before the closing delimiter belongs to
    // the delimiter, so it must not be counted as part of the file.
    EXPECT_EQ(reply->GetNumber(P::kSize), 3.0);

    const std::vector<BackendServer::Upload> uploads = m_server->Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].fieldName, "file");
    EXPECT_EQ(uploads[0].contentType, "image/png");
    EXPECT_EQ(uploads[0].bytes, "\x89PN");
    EXPECT_EQ(uploads[0].body, body);

    // An upload URL serves once.
    EXPECT_EQ(Testing::HttpExchange(m_server->FilePort(), Testing::HttpMethod::Post, target,
                                    "multipart/form-data; boundary=" + boundary, body).status, 404);
    // The upload id from the HTTP reply links the two channels: sent over the WebSocket, it yields
    // a URL under which the uploaded bytes come back unchanged.
    std::optional<Value> uploaded = client->Call("GetUploadedRequest", "u2", Attributes({{"uploadId", Value(reply->GetString(P::kUploadId))}}));
    ASSERT_TRUE(uploaded && !uploaded->Find(P::kError));
    EXPECT_EQ(Testing::HttpExchange(m_server->FilePort(), Testing::HttpMethod::Get,
                                    uploaded->GetString(P::kUrl).substr(m_server->FileUrl().size())).body, "\x89PN");
}

// All cases post to the same upload URL. A used URL answers 404, so the 400 in every round also
// shows that a refused upload does not use it up.
TEST_F(BackendServerTest, MalformedUploadsAreRefused)
{
    auto client = Established();
    Register(*client, "bad-uploader");
    const std::string target = client->Call("GetUploadUrlRequest", "u")->GetString(P::kUrl).substr(m_server->FileUrl().size());
    struct Case
    {
        const char* name;
        std::string contentType;
        std::string body;
    };
    // Each body has one fault: the wrong content type, no closing delimiter, a part that is not
    // named "file", and a file name whose bytes 0x8d are UTF-8 continuation bytes without a lead
    // byte.
    const std::vector<Case> cases = {
        {"not multipart", "application/json", "{}"},
        {"no closing delimiter", "multipart/form-data; boundary=x", "--x\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nab"},
        {"no file part", "multipart/form-data; boundary=x", "--x\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nab\r\n--x--"},
        {"file name not UTF-8", "multipart/form-data; boundary=x",
         "--x\r\nContent-Disposition: form-data; name=\"file\"; filename=\"\x8d\x8d.png\"\r\n\r\nab\r\n--x--"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Testing::HttpExchange(m_server->FilePort(), Testing::HttpMethod::Post, target, c.contentType, c.body).status, 400);
    }
    EXPECT_TRUE(m_server->Uploads().empty());
}

// Hold works for file transfers as well, and HeldCount includes them. The exchange runs on a
// thread of its own because it blocks until the answer comes, which is not before this thread
// calls ReleaseHeld.
TEST_F(BackendServerTest, HeldFileTransfersWaitForTheRelease)
{
    m_server->PutDownloadable("f", "data");
    m_server->SetFileAnswerMode(BackendServer::AnswerMode::Hold);
    Testing::HttpResult result;
    std::thread transfer([&] { result = Testing::HttpExchange(m_server->FilePort(), Testing::HttpMethod::Get, "/files/f"); });
    ASSERT_TRUE(m_server->WaitFor([&] { return m_server->HeldCount() == 1; }));
    // While the transfer is held, the result has its initial status 0; an answer that slipped
    // through would show 200 here.
    EXPECT_EQ(result.status, 0);
    m_server->ReleaseHeld();
    // The join comes before the result is read: only then has the other thread finished writing
    // it.
    transfer.join();
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "data");
    EXPECT_EQ(m_server->FileRequests(), std::vector<std::string>{"GET /files/f"});
}

// Runs two servers one after the other on one database file. The first creates the account, the
// second must accept both its token and its password. After that the file and the log of both runs
// are searched for the credentials.
TEST(BackendServerStore, AccountsOutliveTheServerAndNoCredentialIsKeptInTheClear)
{
    TempFolder folder;
    const std::string database = folder.Path() + "/backend.sqlite";
    std::string token;
    // Outside the loop, so that it gathers the lines of both runs and outlives each server, which
    // may still log while it stops.
    std::vector<std::string> log;
    for (int run = 0; run < 2; ++run)
    {
        BackendServer::Options options;
        options.record = true;
        options.secret = Secret;
        options.databaseFile = database;
        options.log = [&](const std::string& line) { log.push_back(line); };
        BackendServer server(options);
        ASSERT_TRUE(server.Start());
        RawClient client;
        ASSERT_TRUE(client.Connect(server.Port()));
        if (run == 0)
        {
            ASSERT_TRUE(client.Handshake(Secret));
            std::optional<Value> answer = client.Call("RegistrationRequest", "r",
                Attributes({{"userName", Value("dora")}, {"password", Value("pa55-word")}}));
            ASSERT_TRUE(answer);
            token = answer->GetString(P::kAuthToken);
            // Ends the first round. Leaving the loop body destroys client and server, so the next
            // round has to get the account from the file.
            continue;
        }
        std::optional<Value> done = client.Handshake(Secret, token);
        ASSERT_TRUE(done);
        EXPECT_EQ(done->GetString(P::kAuthToken), token) << "the token still opens the account";
        std::optional<Value> login = client.Call("AuthenticationRequest", "a",
            Attributes({{"userName", Value("dora")}, {"password", Value("pa55-word")}}));
        ASSERT_TRUE(login && !login->Find(P::kError));
    }
    // Read as raw bytes once both servers are gone. The search covers the whole file and so would
    // find the password or the token in any table or leftover page.
    std::ifstream file(database, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(bytes.str().find("pa55-word"), std::string::npos);
    EXPECT_EQ(bytes.str().find(token), std::string::npos);
    for (const std::string& line : log)
    {
        EXPECT_EQ(line.find(Secret), std::string::npos) << line;
        EXPECT_EQ(line.find("pa55-word"), std::string::npos) << line;
        EXPECT_EQ(line.find(token), std::string::npos) << line;
    }
}

// Starts two servers with the same options, which name no port, so each must get a free one. Then
// covers stopping with a client connected, stopping twice, and starting on a taken port.
TEST(BackendServerStart, TwoServersGetTheirOwnFreePortsAndStopCleanly)
{
    BackendServer::Options options;
    options.record = true;
    options.secret = Secret;
    options.log = [](const std::string&) {};
    BackendServer a(options);
    BackendServer b(options);
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    EXPECT_NE(a.Port(), 0);
    EXPECT_NE(a.Port(), b.Port());
    RawClient client;
    ASSERT_TRUE(client.Connect(a.Port()));
    // Reads the challenge first. Otherwise the read after Stop could return this waiting message
    // and not show the end of the connection.
    ASSERT_TRUE(client.Read()) << "the challenge";
    a.Stop();
    EXPECT_FALSE(client.Read());
    a.Stop(); // twice is harmless

    // The error names the port that is taken, the WebSocket one or the files' one.
    for (const bool files : {false, true})
    {
        // Server b still runs and holds its port. In the first round c wants it for the WebSocket,
        // with the file server off; in the second c wants it for the files, and its WebSocket port
        // is left to choice. The port in the error is the same both times.
        BackendServer::Options taken = options;
        taken.fileServer = files;
        (files ? taken.filePort : taken.port) = b.Port();
        BackendServer c(taken);
        std::string error;
        EXPECT_FALSE(c.Start(&error));
        EXPECT_NE(error.find("cannot listen on port " + std::to_string(b.Port()) + ": "), std::string::npos) << error;
    }
}

// The server program of this build.
class ServerProgram : public Testing::ServerProgram
{
public:
    // The path of the executable is a macro set by the build, so a test gives only the arguments.
    // The base class starts the program and reads its output up to the ready line before a test
    // goes on.
    explicit ServerProgram(std::vector<std::string> arguments)
        : Testing::ServerProgram(ZANTH_BACKEND_SERVER_EXE, std::move(arguments))
    {
    }
};

// Starts the real executable with the secret in a file, opens a session and ends the program with
// SIGTERM. Exit status 0 means that it handled the signal and returned normally; a process killed
// by the signal would give -1.
TEST(BackendServerProgram, ServesUntilTerminatedAndNeverPrintsTheSecret)
{
    TempFolder folder;
    const std::string secretFile = folder.Path() + "/secret";
    // The stream is a temporary, so the file is closed at the end of the statement, before the
    // program starts. It ends with a line break that is not part of the secret: the handshake
    // below succeeds only if the program leaves it out.
    std::ofstream(secretFile) << Secret << "\n";
    ServerProgram program({"--secret-file", secretFile, "--database", folder.Path() + "/db.sqlite"});
    ASSERT_TRUE(program.Url().starts_with("ws://127.0.0.1:")) << program.Printed();

    RawClient client;
    ASSERT_TRUE(client.Connect(program.Port()));
    std::optional<Value> done = client.Handshake(Secret);
    ASSERT_TRUE(done && done->Find(P::kSessionId));

    EXPECT_EQ(program.Stop(), 0);
    // Searched after Stop, when Printed holds the complete output, including what was written
    // during shutdown.
    EXPECT_EQ(program.Printed().find(Secret), std::string::npos) << program.Printed();
}

// What a local run relies on: the tutorial given as a file is stored, and a player's record outlives
// the program in its database file; a tutorial that is no JSON object is named and left out.
TEST(BackendServerProgram, SeedsTheTutorialAndKeepsTheRecordAcrossRestarts)
{
    TempFolder folder;
    const std::string secretFile = folder.Path() + "/secret";
    std::ofstream(secretFile) << Secret << "\n";
    const std::string tutorial = folder.Path() + "/tutorial.json";
    std::ofstream(tutorial) << R"({"mazeId":"tutorial","title":"Learn","width":3,"height":3})";
    const std::string database = folder.Path() + "/db.sqlite";
    // Connects, opens a session and signs in with a fixed device id, so a second call against the
    // same database has to return the same player. EXPECT is used because the ASSERT macros need a
    // function that returns nothing.
    auto login = [](RawClient& client, std::uint16_t port) {
        EXPECT_TRUE(client.Connect(port));
        EXPECT_TRUE(client.Handshake(Secret));
        std::optional<Value> answer =
            client.Call("DeviceAuthenticationRequest", "login", Attributes({{"deviceId", Value("device-of-the-run")}}));
        return answer ? answer->GetString("userId") : std::string();
    };
    // Events all go out as LogEventRequest, and the eventKey attribute says which one is meant.
    // The attributes are taken by value, so adding the key does not change the caller's object.
    auto event = [](RawClient& client, const char* key, Value attributes) {
        attributes.Set("eventKey", Value(key));
        std::optional<Value> answer = client.Call("LogEventRequest", std::string("e-") + key, attributes);
        return answer ? *answer : Value();
    };
    std::string userId;
    {
        ServerProgram program({"--secret-file", secretFile, "--database", database, "--tutorial", tutorial});
        // The port comes from the program's ready line and is 0 without one, so a program that
        // failed to start is noticed here, with its output as the message.
        ASSERT_NE(program.Port(), 0) << program.Printed();
        RawClient client;
        userId = login(client, program.Port());
        ASSERT_FALSE(userId.empty());
        const Value maze = event(client, "GetMaze", Attributes({{"mazeId", Value("tutorial")}}));
        const Value* data = maze.Find("scriptData");
        ASSERT_TRUE(data && data->Find("maze")) << BackendJson::Write(maze);
        EXPECT_EQ(data->Find("maze")->GetString("title"), "Learn");
        // Saves the amount that the second program must find again. An error in this answer would
        // otherwise show only after the restart.
        EXPECT_FALSE(event(client, "SaveMoney", Attributes({{"money", Value(300)}})).Find("error"));
        client.Close();
        EXPECT_EQ(program.Stop(), 0);
    }
    // Valid JSON, but an array and not an object. The program must still start, say that the
    // tutorial was not seeded and keep the one from the first run.
    std::ofstream(tutorial, std::ios::trunc) << "[1, 2]";
    ServerProgram again({"--secret-file", secretFile, "--database", database, "--tutorial", tutorial});
    ASSERT_NE(again.Port(), 0) << again.Printed();
    EXPECT_NE(again.Printed().find("not seeded"), std::string::npos) << again.Printed();
    RawClient client;
    EXPECT_EQ(login(client, again.Port()), userId) << "the same device is the same player";
    std::optional<Value> details = client.Call("AccountDetailsRequest", "details");
    ASSERT_TRUE(details && details->Find("scriptData")) << (details ? BackendJson::Write(*details) : "no answer");
    const Value* money = details->Find("scriptData")->Find("money");
    ASSERT_TRUE(money && money->IsNumber());
    // 300 was saved through the first program and comes from the database file now, as this run
    // has saved nothing.
    EXPECT_EQ(money->AsNumber(), 300);
    // The file given to this run holds no maze, so an answer with one can only come from what the
    // first run stored.
    const Value maze = event(client, "GetMaze", Attributes({{"mazeId", Value("tutorial")}}));
    ASSERT_TRUE(maze.Find("scriptData") && maze.Find("scriptData")->Find("maze")) << "the stored tutorial stays";
}

} // namespace
} // namespace Zanth
