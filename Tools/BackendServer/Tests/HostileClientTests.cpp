// Clients that attack the server: what they hold, what they send before and instead of a
// handshake, and what the server keeps of it. The shipped program runs as a child where its own
// limits and memory are what is tested.
#include "Tools/BackendServer/BackendServer.h"

#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/GameEvents.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerCrypto.h"
#include "Tools/BackendServer/ServerStore.h"
#include "Tools/BackendServer/Testing/PostgresServer.h"
#include "Tools/BackendServer/Testing/RawClient.h"
#include "Tools/BackendServer/Testing/ServerProgram.h"
#include "Game/Wire/AnalyticsTexts.h"
#include "Game/Wire/AnalyticsWire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Zanth::HostileTests
{
namespace P = Corlith::BackendProtocol;
using BackendJson::Value;
using Testing::HttpExchange;
using Testing::HttpMethod;
using Testing::RawClient;
using Testing::ServerProgram;

// One secret for both sides: StartProgram writes it to the child's secret file, the in-process
// servers take it in their options, and the clients pass it to Handshake. A refusal in these tests
// therefore does not come from a mismatched secret.
constexpr const char* kSecret = "hostile-secret";

// Owns a fresh temporary directory and deletes it with its contents when it goes out of scope.
// Declare it before the program or server that uses its files: locals are destroyed in reverse
// order, so the user goes before the directory does.
class Folder
{
public:
    Folder()
    {
        // mkdtemp overwrites the six X's in place and returns a pointer into the same buffer, so
        // the pattern has to be a mutable string, and the path is copied into m_path before that
        // string ends.
        std::string pattern = (std::filesystem::temp_directory_path() / "backend-hostile-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(m_path); }
    // Builds a path and creates nothing, so it serves both for files the test writes and for ones
    // the server is to create.
    std::string File(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The program with a secret file and a database in folder.
std::unique_ptr<ServerProgram> StartProgram(const Folder& folder, long descriptorLimit = 0,
                                            std::vector<std::string> more = {})
{
    // The stream is a temporary, closed at the end of this statement, so the whole secret is on
    // disk before the child starts. The paths depend on the folder alone: starting again in the
    // same folder opens the same database, which the kill test relies on.
    std::ofstream(folder.File("secret")) << kSecret << "\n";
    std::vector<std::string> arguments{"--secret-file", folder.File("secret"), "--database", folder.File("db.sqlite")};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return std::make_unique<ServerProgram>(ZANTH_BACKEND_SERVER_EXE, std::move(arguments), descriptorLimit);
}

// A plain TCP connection that sends nothing; -1 when it cannot connect.
int IdleSocket(std::uint16_t port)
{
    // The descriptor belongs to the caller, who has to close it.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    // A failed connect still leaves the descriptor open; closing it here keeps a loop of failed
    // attempts from using up the test's own descriptors.
    if (fd >= 0)
        close(fd);
    return -1;
}

// Connects and completes the handshake without a token, so the session is established but nobody
// is logged in. An answer by itself does not count: it must carry a session id, which tells
// acceptance from a refusal that is also sent as JSON.
bool Established(RawClient& client, std::uint16_t port)
{
    if (!client.Connect(port))
        return false;
    std::optional<Value> done = client.Handshake(kSecret);
    return done && done->Find(P::kSessionId);
}

// Adds sanitizer options to the environment that children started meanwhile inherit, restored after
// (an ordinary build's child ignores them).
class ChildSanitizerOptions
{
public:
    // The name is kept as a pointer for the destructor, so it must outlive this object; a string
    // literal does. Construct this before starting the child, because a process takes its copy of
    // the environment when it starts.
    ChildSanitizerOptions(const char* name, const std::string& options) : m_name(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        const char* old = std::getenv(name);
        if (old != nullptr)
            m_old = old;
        // Existing options are kept and the new one goes last, where it overrides an earlier
        // setting of the same option: "detect_leaks=0" becomes
        // "detect_leaks=0:quarantine_size_mb=0". An unset or empty variable gets the new option
        // alone, without a leading colon.
        setenv(name, (old != nullptr && *old != '\0' ? std::string(old) + ":" + options : options).c_str(), 1);
    }
    ~ChildSanitizerOptions()
    {
        // A variable that was set but empty goes back to empty, and one that was not set is
        // removed; the optional is what tells the two apart.
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(BackendHostileProgram, RunningOutOfDescriptorsPausesAcceptingAndServingGoesOn)
{
    Folder folder;
    // The test opens up to 128 connections against a limit of 64 descriptors, so the limit is
    // reached whatever number the child needs for itself. The kernel completes connections in the
    // listen backlog before the program accepts them, so the count of connected sockets does not
    // show that the limit was met; the printed line does.
    constexpr long kLimit = 64;
    std::unique_ptr<ServerProgram> program = StartProgram(folder, kLimit);
    ASSERT_NE(program->Port(), 0) << program->Printed();
    std::vector<int> attackers;
    for (int i = 0; i < 2 * kLimit; ++i)
        if (const int fd = IdleSocket(program->Port()); fd >= 0)
            attackers.push_back(fd);
    // The attackers stay connected until the server has met its limit, not merely come near it.
    ASSERT_TRUE(program->WaitForPrinted("accepting paused")) << program->Printed();
    // Closing the idle sockets lets the server get its descriptors back, without which the next
    // client would not be accepted.
    for (const int fd : attackers)
        close(fd);
    RawClient honest;
    EXPECT_TRUE(Established(honest, program->Port())) << honest.ErrorMessage();
    honest.Close();
    EXPECT_EQ(program->Stop(), 0);
}

// The shipped server keeps nothing of what it was sent once it has answered.
TEST(BackendHostileProgram, FramesAreNotKept)
{
    Folder folder;
    // Under the address sanitizer freed blocks wait in its quarantine, still resident: off for the
    // child, so what is measured is what the server keeps.
    ChildSanitizerOptions quarantine("ASAN_OPTIONS", "quarantine_size_mb=0");
    std::unique_ptr<ServerProgram> program = StartProgram(folder);
    ASSERT_NE(program->Port(), 0) << program->Printed();
    RawClient client;
    ASSERT_TRUE(Established(client, program->Port()));
    // Measured once the session is established, so that start-up and handshake memory are in the
    // baseline and the difference is due to the frames.
    const long before = program->ResidentBytes();
    const std::string junk(1000000, 'x');
    for (int i = 0; i < 200; ++i)
    {
        // Each frame is answered before the next one is sent, so at most one is under way at a
        // time and none is when memory is measured again. The junk is not JSON, yet it has to be
        // answered and the connection has to stay open for all 200 frames.
        ASSERT_TRUE(client.Send(junk));
        ASSERT_TRUE(client.ReadJson()) << "frame " << i << ": " << client.ErrorMessage();
    }
    const long after = program->ResidentBytes();
    // The 200 frames add up to 200,000,000 bytes, while the bound is 67,108,864. Keeping every
    // frame would go far past it, and there is still room for buffers and for memory the allocator
    // holds on to.
    EXPECT_LT(after - before, 64L << 20) << "from " << before << " to " << after << " bytes";
}

// Runs the server inside the test process and collects its log lines. SetUp starts nothing: a test
// first fills in the limits it is about and then calls Start, since the options are moved into the
// server when it is built.
class BackendHostileServer : public ::testing::Test
{
protected:
    void Start(BackendServer::Options options = {})
    {
        // Secret, recording and log are set here whatever the test passed in; its other options
        // are kept as given.
        options.secret = kSecret;
        options.record = true;
        // The lock is needed because the server may log from its own threads while the test
        // searches the lines in Logged.
        options.log = [this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        };
        m_server = std::make_unique<BackendServer>(std::move(options));
        std::string error;
        ASSERT_TRUE(m_server->Start(&error)) << error;
    }
    void TearDown() override
    {
        // The pointer is null when a test ended before calling Start. Stopping here, while the
        // fixture is still whole, matters because the log callback uses its members.
        if (m_server)
            m_server->Stop();
    }
    // Looks for a substring in what has been logged so far and does not wait. Call it after
    // something that shows the event has happened, such as a read that found the connection
    // closed.
    bool Logged(std::string_view text)
    {
        std::lock_guard lock(m_logMutex);
        for (const std::string& line : m_log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    // Declared last so that it is destroyed first: its log callback writes to m_log under
    // m_logMutex, and both must still exist then.
    std::unique_ptr<BackendServer> m_server;
};

TEST_F(BackendHostileServer, ASilentConnectionIsClosedWhenItsHandshakeIsDue)
{
    BackendServer::Options options;
    options.handshakeTimeout = std::chrono::milliseconds(300);
    Start(options);
    RawClient client;
    ASSERT_TRUE(client.Connect(m_server->Port()));
    // The server speaks first, so the challenge has to be taken off the connection before the next
    // read can show the close.
    ASSERT_TRUE(client.Read()) << "the challenge";
    EXPECT_FALSE(client.Read());
    EXPECT_TRUE(Logged("no handshake in time"));
    RawClient honest;
    // This client meets the same 300 ms deadline, which shows that a prompt handshake fits into it
    // and that the server goes on after dropping the silent one.
    EXPECT_TRUE(Established(honest, m_server->Port())) << "a handshake in time is kept";
}

// An upgrade (or an HTTP header) sent a byte at a time has one deadline for all of it.
TEST_F(BackendHostileServer, ARequestSentAByteAtATimeIsClosedAtItsDeadline)
{
    BackendServer::Options options;
    options.handshakeTimeout = std::chrono::milliseconds(300);
    Start(options);
    // The text has no blank line at its end, so the header is never complete and only the deadline
    // can end the wait. At 10 ms a byte, 300 ms pass after about 30 bytes, while all of it takes
    // over 20 s. A timer restarted by each byte would not run out, as the gaps are far shorter
    // than 300 ms.
    const std::string request = "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nX-Pad: " +
                                std::string(2000, 'a');
    for (const std::uint16_t port : {m_server->Port(), m_server->FilePort()})
    {
        const int fd = IdleSocket(port);
        ASSERT_GE(fd, 0);
        bool closed = false;
        for (std::size_t i = 0; i < request.size() && !closed; ++i)
        {
            char peek = 0;
            // The close shows in one of two ways: send fails, or recv returns 0 for an orderly
            // shutdown. An open connection with nothing to read gives -1 at once because of
            // MSG_DONTWAIT. MSG_NOSIGNAL turns the SIGPIPE of a closed connection into an error
            // return, where the signal would end the whole test process.
            closed = send(fd, &request[i], 1, MSG_NOSIGNAL) != 1 || recv(fd, &peek, 1, MSG_DONTWAIT) == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(closed) << "port " << port << " still open after " << request.size() << " bytes over 20 s";
        close(fd);
    }
}

TEST_F(BackendHostileServer, AnythingButTheHandshakeReplyBeforeItEndsTheConnection)
{
    Start();
    // Three kinds of wrong first frame: a well-formed request sent too early, text that is not
    // JSON, and JSON that is an array and not an object. Each gets its own connection, since the
    // refusal ends it.
    for (const char* frame : {R"({"type":".AccountDetailsRequest","requestId":"early_1"})", "not json", "[1]"})
    {
        SCOPED_TRACE(frame);
        RawClient client;
        ASSERT_TRUE(client.Connect(m_server->Port()));
        ASSERT_TRUE(client.Read()) << "the challenge";
        ASSERT_TRUE(client.Send(frame));
        // The order counts: the client is told the error first, and the connection closes after
        // that. Reading the refusal here leaves the close as the next thing to see.
        std::optional<Value> refusal = client.ReadJson();
        ASSERT_TRUE(refusal);
        EXPECT_TRUE(refusal->Find(P::kError)) << BackendJson::Write(*refusal);
        EXPECT_FALSE(client.Read()) << "closed after the refusal";
    }
}

TEST_F(BackendHostileServer, OneAddressHoldsAtMostItsShareOfConnections)
{
    BackendServer::Options options;
    options.maxConnectionsPerAddress = 3;
    Start(options);
    // The clients are kept in the vector so that their connections stay open and go on counting
    // against the address.
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i)
    {
        held.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(Established(*held.back(), m_server->Port()));
    }
    RawClient extra;
    EXPECT_FALSE(Established(extra, m_server->Port()));
    EXPECT_TRUE(Logged("maxConnectionsPerAddress"));
    held.front()->Close();
    // The server learns of the close on its own thread, some time after Close returns. Connecting
    // again before it has done so could still meet the limit. Closed connections may stay in the
    // list with open false, so the open ones are counted and not the list's size.
    ASSERT_TRUE(m_server->WaitFor([&] {
        std::size_t open = 0;
        for (const BackendServer::Connection& connection : m_server->Connections())
            open += connection.open ? 1 : 0;
        return open == 2;
    }));
    RawClient again;
    EXPECT_TRUE(Established(again, m_server->Port())) << "a closed connection frees its place";
}

// Bodies are capped by what they are for before they are read; an upload needs a slot first.
TEST_F(BackendHostileServer, HttpBodiesAreCappedBeforeTheyAreRead)
{
    Start();
    const std::string multipart = "multipart/form-data; boundary=b";
    // Wraps the given number of bytes in one multipart file part. The request is a little longer
    // than that number, while the file in it has exactly that size.
    auto body = [](std::size_t bytes) {
        return "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f\"\r\n\r\n" + std::string(bytes, 'x') +
               "\r\n--b--\r\n";
    };
    // Two megabytes for a slot nobody was given: the answer is 404, not 413, so it is the missing
    // slot that decides here.
    EXPECT_EQ(HttpExchange(m_server->FilePort(), HttpMethod::Post, "/upload/nobody", multipart, body(2 << 20)).status, 404);
    // HttpExchange takes a path, so the server's base URL is cut off the front of the end point.
    // The body is 5 MiB of spaces, refused for its size with 413 before its content could matter.
    EXPECT_EQ(HttpExchange(m_server->FilePort(), HttpMethod::Post, m_server->AnalyticsEventsEndPoint().substr(m_server->FileUrl().size()),
                           "application/json", std::string(5 << 20, ' '))
                  .status,
              413);
    RawClient client;
    ASSERT_TRUE(Established(client, m_server->Port()));
    Value login = Value::MakeObject();
    login.Set("deviceId", Value("uploader"));
    ASSERT_TRUE(client.Call("DeviceAuthenticationRequest", "login", login));
    // Asks for a new slot under the given request id and returns the URL from "/upload/" on, the
    // form HttpExchange needs.
    auto slot = [&](const char* id) {
        std::optional<Value> answer = client.Call("GetUploadUrlRequest", id);
        const std::string url = answer ? answer->GetString(P::kUrl) : std::string();
        return url.substr(url.find("/upload/"));
    };
    // Each upload uses a slot of its own, so the 9 MiB refusal and the 1 MiB success do not affect
    // one another.
    EXPECT_EQ(HttpExchange(m_server->FilePort(), HttpMethod::Post, slot("big"), multipart, body(9 << 20)).status, 413);
    EXPECT_EQ(HttpExchange(m_server->FilePort(), HttpMethod::Post, slot("fits"), multipart, body(1 << 20)).status, 200);
    // One recorded upload means the refused one left nothing behind, and 1,048,576 bytes means the
    // multipart framing was stripped from the stored file.
    EXPECT_TRUE(m_server->Uploads().size() == 1 && m_server->Uploads()[0].bytes.size() == (1u << 20));
}

// Guessing passwords: a connection goes after five failures; the guesser's address is slowed, never
// the name's owner, who logs in from an address that has not failed, and the right password still
// opens the account from the guessing address. Every check costs one hash, known name or not.
TEST_F(BackendHostileServer, PasswordGuessesSlowTheGuesserAndLockNobodyOut)
{
    Start();
    {
        RawClient owner;
        ASSERT_TRUE(Established(owner, m_server->Port()));
        Value registration = Value::MakeObject();
        registration.Set("userName", Value("target"));
        registration.Set("password", Value("right"));
        ASSERT_TRUE(owner.Call("RegistrationRequest", "r", registration));
    }
    // Returns the error's details, "opened" for a login without an error, or "no answer" when the
    // connection gave none. A dropped connection therefore cannot pass for a refused password.
    auto guess = [](RawClient& client, const char* name, const char* password) {
        Value login = Value::MakeObject();
        login.Set("userName", Value(name));
        login.Set("password", Value(password));
        std::optional<Value> answer = client.Call("AuthenticationRequest", "a", login);
        if (!answer)
            return std::string("no answer");
        return answer->Find(P::kError) ? answer->Find(P::kError)->GetString("details") : std::string("opened");
    };
    std::vector<std::unique_ptr<RawClient>> guessers;
    for (int connection = 0; connection < 3; ++connection)
    {
        guessers.push_back(std::make_unique<RawClient>());
        guessers.back()->ConnectFrom("127.0.0.2");
        ASSERT_TRUE(Established(*guessers.back(), m_server->Port()));
        // The failures are 5 + 5 + 2 = 12, all from 127.0.0.2. The third connection stops at two,
        // below the five that close a connection, because it is used again below to log in with
        // the right password.
        for (int i = 0; i < (connection < 2 ? 5 : 2); ++i)
            EXPECT_EQ(guess(*guessers.back(), "target", "wrong"), "unrecognised");
    }
    // Call has already read the five answers, so what this read finds is the close.
    EXPECT_FALSE(guessers[0]->Read()) << "closed after five failures";
    RawClient owner;
    ASSERT_TRUE(Established(owner, m_server->Port()));
    // The owner connects without ConnectFrom, so not from the address that made the twelve
    // guesses.
    EXPECT_EQ(guess(owner, "target", "right"), "opened") << "twelve guesses from elsewhere lock nobody out";
    EXPECT_EQ(guess(*guessers[2], "target", "right"), "opened") << "slowed, not locked";

    RawClient prober;
    ASSERT_TRUE(Established(prober, m_server->Port()));
    for (const char* name : {"target", "nobody-by-that-name"})
    {
        // The counter belongs to the process, and the server runs in this one, so the difference
        // is the server's work for this guess. Keep other password logins from running between the
        // two readings. Equal work for both names keeps the response time from telling which
        // accounts exist.
        const std::uint64_t before = BackendCrypto::PasswordHashCount();
        EXPECT_EQ(guess(prober, name, "wrong"), "unrecognised");
        EXPECT_EQ(BackendCrypto::PasswordHashCount() - before, 1u) << name << ": the same work for a name that exists and one that does not";
    }
}

// Accounts cost nothing to make, so one address makes only a few an hour; known devices still log in.
TEST_F(BackendHostileServer, OneAddressMakesOnlyAFewAccountsAnHour)
{
    BackendServer::Options options;
    options.maxNewAccountsPerAddress = 3;
    Start(options);
    // Reports whether a device login from the given address succeeded. The connection is checked
    // with EXPECT because ASSERT returns without a value, which a lambda returning bool does not
    // allow.
    auto device = [&](const std::string& id, const char* from = "127.0.0.1") {
        RawClient client;
        client.ConnectFrom(from);
        EXPECT_TRUE(Established(client, m_server->Port()));
        Value login = Value::MakeObject();
        login.Set("deviceId", Value(id));
        std::optional<Value> answer = client.Call("DeviceAuthenticationRequest", "login", login);
        return answer && !answer->Find(P::kError);
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(device("fresh-" + std::to_string(i)));
    EXPECT_FALSE(device("fresh-3")) << "one past the address's share";
    RawClient registering;
    ASSERT_TRUE(Established(registering, m_server->Port()));
    Value registration = Value::MakeObject();
    registration.Set("userName", Value("another"));
    registration.Set("password", Value("secret"));
    std::optional<Value> registered = registering.Call("RegistrationRequest", "r", registration);
    EXPECT_TRUE(registered && registered->Find(P::kError)) << "registrations count too";
    // The share is already used up here, so success shows that logging in to an existing account
    // is not counted as making one.
    EXPECT_TRUE(device("fresh-0")) << "a known device";
    // The same device id was refused from the first address, so this login has to make the
    // account, and it counts for 127.0.0.2.
    EXPECT_TRUE(device("fresh-3", "127.0.0.2")) << "another address";
}

// Usage analytics are stored only when an account the server knows signed them, and one address and
// one account store only their hour's share.
TEST_F(BackendHostileServer, AnalyticsUploadsNeedAKnownAccountAndAreBoundedPerAddressAndAccount)
{
    namespace A = ZanthEngine::Analytics;
    // The installation id is the same in every body and the session number is the one part that
    // changes. A share kept by what the body says of itself would put all accounts together.
    auto body = [](const char* session) {
        return std::string(R"({"header":{"appId":"app","userId":"same-install","sessionId":)") + session +
               R"(,"platform":"linux"},"events":[{"type":"custom","name":"x"}]})";
    };
    // Size of a body with a one-digit session number, the unit of both shares. The uploads that
    // fill them are the 6th, 7th and 9th calls, so all have this size. One more call placed before
    // the 9th would make it the 10th: its body would be a byte longer and go over the three bodies
    // allowed to the address.
    const std::size_t size = body("1").size();
    BackendServer::Options options;
    options.analyticsBytesPerAddress = 3 * size;
    options.analyticsBytesPerDevice = 2 * size;
    // Atomic because the server's threads read the clock while the test moves it. It is captured
    // by reference, so the test decides when an hour has passed.
    std::atomic<std::int64_t> now{1800000000};
    options.clock = [&now] { return now.load(); };
    options.tokenLifetime = std::chrono::hours(1);
    Start(options);
    struct Account
    {
        std::string userId, key;
    };
    std::map<std::string, Account> accounts;
    std::string revokedKey;
    // Accounts and tokens are made directly in the store, so the test needs no client connection
    // and can issue a token at a chosen time.
    m_server->WithStore([&](ServerStore& store) {
        for (const char* name : {"a1", "a2", "a3", "a4"})
        {
            std::optional<ServerStore::Player> player = store.CreatePlayer({}, {}, name, std::string("device-") + name);
            ASSERT_TRUE(player);
            accounts[name] = {player->userId, A::UploadKey(store.IssueToken(player->id, now.load()))};
        }
        // A second token for a1, issued and revoked at once. Its first token stays valid, so the
        // later refusal is due to this token and not to the account.
        const std::string revoked = store.IssueToken(store.PlayerByUserId(accounts["a1"].userId)->id, now.load());
        store.RevokeToken(revoked);
        revokedKey = A::UploadKey(revoked);
    });
    const std::string target = m_server->AnalyticsEventsEndPoint().substr(m_server->FileUrl().size());
    int sessions = 0;
    // Sends a body with its digest and time, and signs those two with the key. An empty player
    // leaves out both account headers, for an upload that names no account. The session number
    // goes up with each call, refused ones included, so no two bodies are the same.
    auto upload = [&](const std::string& player, const std::string& key, const char* from = "127.0.0.1") {
        const std::string text = body(std::to_string(++sessions).c_str());
        const std::string digest = A::Md5Hex(text), time = "1800000000000";
        std::vector<std::pair<std::string, std::string>> headers{{A::Texts::kHeaderDigest, digest}, {A::Texts::kHeaderTime, time}};
        if (!player.empty())
        {
            headers.emplace_back(A::Texts::kHeaderPlayer, player);
            headers.emplace_back(A::Texts::kHeaderSignature, A::UploadSignature(key, time, digest));
        }
        return HttpExchange(m_server->FilePort(), HttpMethod::Post, target, "application/json", text, headers, from).status;
    };
    // A reference into the map stays valid while other entries are looked up with [], since
    // std::map does not move its nodes.
    const Account& a1 = accounts["a1"];
    // Refused, and counted against nobody's share.
    EXPECT_EQ(upload("", ""), 401) << "no account";
    EXPECT_EQ(upload(a1.userId, A::UploadKey("guessed")), 401) << "a key of no token";
    EXPECT_EQ(upload(a1.userId, accounts["a2"].key), 401) << "another account's key";
    EXPECT_EQ(upload("nobody", a1.key), 401) << "an unknown player";
    EXPECT_EQ(upload(a1.userId, revokedKey), 401) << "a revoked token";
    // The five refused bodies are more than the address's share of three, so if they had counted,
    // the first good upload below would get 429.
    EXPECT_TRUE(m_server->AnalyticsEvents().empty());
    EXPECT_TRUE(Logged("no known account signed it"));

    EXPECT_EQ(upload(a1.userId, a1.key), 200);
    EXPECT_EQ(upload(a1.userId, a1.key), 200);
    EXPECT_EQ(upload(a1.userId, a1.key), 429) << "past the account's share";
    EXPECT_EQ(upload(accounts["a2"].userId, accounts["a2"].key), 200) << "the same installation under another account";
    EXPECT_EQ(upload(accounts["a3"].userId, accounts["a3"].key), 429) << "past the address's share";
    EXPECT_EQ(upload(accounts["a3"].userId, accounts["a3"].key, "127.0.0.2"), 200) << "another address";
    EXPECT_EQ(m_server->AnalyticsEvents().size(), 4u);

    // Two hours go past the one-hour token lifetime and also into a new hour of the shares. With
    // the shares fresh, the refusal must be 401 for the token and not 429.
    now += 2 * 3600; // a new hour, and the tokens have ended
    EXPECT_EQ(upload(accounts["a4"].userId, accounts["a4"].key), 401) << "an ended token";
    EXPECT_EQ(m_server->AnalyticsEvents().size(), 4u);
}

// Numbers of a request are clamped before they become integers.
TEST_F(BackendHostileServer, OutOfRangeNumbersAreClampedBeforeConverting)
{
    Start();
    RawClient client;
    ASSERT_TRUE(Established(client, m_server->Port()));
    Value login = Value::MakeObject();
    login.Set("deviceId", Value("reader"));
    std::optional<Value> player = client.Call("DeviceAuthenticationRequest", "login", login);
    ASSERT_TRUE(player);
    // The inbox holds exactly one message, so a list of one or none tells whether count and offset
    // came out as a usable range.
    m_server->AddInboxMessage(player->GetString("userId"), R"({"messageId":"m1"})");
    struct Case
    {
        double entryCount, offset;
        std::size_t listed;
    };
    // Converting a double that does not fit the integer type is undefined in C++, hence the
    // clamping. A huge count with a hugely negative offset starts at the beginning and lists the
    // message; a negative count lists none; an offset far past the end lists none; 1e19, above the
    // largest signed 64-bit value of about 9.2e18, still lists it.
    for (const Case& row : {Case{1e300, -1e300, 1}, Case{-1e300, 0, 0}, Case{5, 1e300, 0}, Case{1e19, 0, 1}})
    {
        Value list = Value::MakeObject();
        list.Set(P::kEntryCount, Value(row.entryCount));
        list.Set(P::kOffset, Value(row.offset));
        std::optional<Value> answer = client.Call("ListMessageRequest", "list", list);
        ASSERT_TRUE(answer && answer->Find(P::kMessageList)) << row.entryCount;
        EXPECT_EQ(answer->Find(P::kMessageList)->Elements().size(), row.listed) << row.entryCount << " " << row.offset;
    }
}
} // namespace Zanth::HostileTests

namespace Zanth::HostileTests
{
// A login's token ends with its session or its lifetime; the database file is its owner's alone and
// keeps no device id in the clear.
TEST(BackendHostileCredentials, TokensEndAndNoDeviceIdIsKeptInTheClear)
{
    Folder folder;
    // Declared before the server, which reads it through the clock callback, so that it outlives
    // the server.
    std::atomic<std::int64_t> now{1797465600};
    BackendServer::Options options;
    options.secret = kSecret;
    options.databaseFile = folder.File("credentials.sqlite");
    options.log = [](const std::string&) {};
    options.clock = [&now] { return now.load(); };
    options.tokenLifetime = std::chrono::hours(1);
    BackendServer server(options);
    ASSERT_TRUE(server.Start());
    // Logs in on a connection of its own and returns the token, or an empty string when there was
    // no answer.
    auto login = [&] {
        RawClient client;
        EXPECT_TRUE(Established(client, server.Port()));
        Value device = Value::MakeObject();
        device.Set("deviceId", Value("the-device-secret"));
        std::optional<Value> answer = client.Call("DeviceAuthenticationRequest", "login", device);
        return answer ? answer->GetString(P::kAuthToken) : std::string();
    };
    // A token counts as accepted only when the handshake's answer names that same token; an answer
    // without it means the login was not resumed. The client is passed in so that the caller can
    // go on using the session, as the block below does to end it.
    auto opens = [&](const std::string& token, RawClient& client) {
        EXPECT_TRUE(client.Connect(server.Port()));
        std::optional<Value> done = client.Handshake(kSecret, token);
        return done && done->GetString(P::kAuthToken) == token;
    };
    const std::string first = login();
    ASSERT_FALSE(first.empty());
    {
        RawClient client;
        ASSERT_TRUE(opens(first, client));
        ASSERT_TRUE(client.Call("EndSessionRequest", "end"));
    }
    RawClient afterEnd;
    EXPECT_FALSE(opens(first, afterEnd)) << "ending the session revokes its token";
    const std::string second = login();
    // One second past the lifetime of 3600. The second token was not revoked, so its age is what
    // ends it.
    now += 3601;
    RawClient afterLifetime;
    EXPECT_FALSE(opens(second, afterLifetime)) << "a token expires";
    // Stopped before the file is examined, so that the server is not working on it while its bytes
    // are read.
    server.Stop();

    struct stat file{};
    ASSERT_EQ(stat(folder.File("credentials.sqlite").c_str(), &file), 0);
    // The mask keeps the permission bits and drops the file type: 0600 is read and write for the
    // owner, nothing for group and others.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    // Searches the raw bytes of the file and not its tables, so the device id would be found in
    // whatever part of it the text was left.
    std::ifstream bytes(folder.File("credentials.sqlite"), std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(bytes)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents.find("the-device-secret"), std::string::npos);
}

// Whoever learnt the old password may have logged in with it: a change keeps only the changing
// session's token.
TEST(BackendHostileCredentials, APasswordChangeRevokesTheOtherTokens)
{
    BackendServer::Options options;
    options.secret = kSecret;
    options.log = [](const std::string&) {};
    BackendServer server(options);
    ASSERT_TRUE(server.Start());
    // Sends a request whose attributes are all strings. A missing answer becomes an empty object,
    // so that callers can go straight on to GetString or Find.
    auto call = [](RawClient& client, const char* type, std::vector<std::pair<const char*, const char*>> fields) {
        Value attributes = Value::MakeObject();
        for (const auto& [key, value] : fields)
            attributes.Set(key, Value(value));
        std::optional<Value> answer = client.Call(type, "r", attributes);
        return answer ? *answer : Value::MakeObject();
    };
    RawClient first, second;
    ASSERT_TRUE(Established(first, server.Port()) && Established(second, server.Port()));
    // Two connections log in to one account, the first by registering it and the second with the
    // same password, so two tokens are live at once. The second connection then makes the change:
    // its token has to survive and the first one's has to end.
    const std::string stolen =
        call(first, "RegistrationRequest", {{"userName", "owner"}, {"password", "old"}}).GetString(P::kAuthToken);
    const std::string kept =
        call(second, "AuthenticationRequest", {{"userName", "owner"}, {"password", "old"}}).GetString(P::kAuthToken);
    ASSERT_FALSE(stolen.empty() || kept.empty());
    EXPECT_FALSE(call(second, "ChangeUserDetailsRequest", {{"oldPassword", "old"}, {"newPassword", "new"}}).Find(P::kError));
    // Each token is tried on a new connection, so the result rests on the token and not on a
    // session that is still open.
    auto opens = [&](const std::string& token) {
        RawClient client;
        EXPECT_TRUE(client.Connect(server.Port()));
        std::optional<Value> done = client.Handshake(kSecret, token);
        return done && done->GetString(P::kAuthToken) == token;
    };
    EXPECT_FALSE(opens(stolen)) << "a token from before the change";
    EXPECT_TRUE(opens(kept)) << "the changing session's own";
    RawClient later;
    ASSERT_TRUE(Established(later, server.Port()));
    EXPECT_FALSE(call(later, "AuthenticationRequest", {{"userName", "owner"}, {"password", "new"}}).Find(P::kError));
    server.Stop();
}

// Killed at any moment, the server has written each money change with its log row or neither.
TEST(BackendHostileProgram, AKillLeavesMoneyAndItsLogTogether)
{
    // One folder for all three rounds: each restart opens the database the previous kill left
    // behind, so recovery is tested too, and the log carries on.
    Folder folder;
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<ServerProgram> program = StartProgram(folder);
        ASSERT_NE(program->Port(), 0) << program->Printed();
        RawClient client;
        ASSERT_TRUE(Established(client, program->Port()));
        Value device = Value::MakeObject();
        device.Set("deviceId", Value("spender"));
        ASSERT_TRUE(client.Call("DeviceAuthenticationRequest", "login", device));
        for (int i = 0; i < 200; ++i)
        {
            Value event = Value::MakeObject();
            event.Set("eventKey", Value("SaveMoney"));
            // The sum falls by one with each event and goes on from round to round: 899 to 700,
            // then 699 to 500, then 499 to 300. No value comes twice, so a record and a log that
            // are one change apart cannot look equal.
            event.Set("money", Value(std::int64_t(899 - 200 * round - i)));
            ASSERT_TRUE(client.SendRequest("LogEventRequest", "m" + std::to_string(i), event));
        }
        // Reads 20, 60 and then 100 of the 200 answers before the kill. Some changes are then
        // known to be answered while others may still be in progress, and the kill falls at a
        // different point in each round.
        for (int i = 0; i < 20 + 40 * round; ++i)
            ASSERT_TRUE(client.Read());
        program->Kill();
    }
    // The database is opened directly in the test process once the last child is killed, so what
    // is read is what reached the disk.
    ServerStore store;
    ASSERT_TRUE(store.Open(folder.File("db.sqlite"), nullptr));
    std::optional<ServerStore::Player> player = store.PlayerByDevice("spender");
    ASSERT_TRUE(player);
    const std::vector<ServerStore::MoneyChange> log = store.MoneyLog(player->id);
    ASSERT_FALSE(log.empty());
    std::optional<Value> record = BackendJson::Parse(player->scriptData);
    ASSERT_TRUE(record && record->Find("money"));
    // The player's money must equal the sum after the newest log row. Had the kill left one
    // written without the other, the two would differ by at least one.
    EXPECT_EQ(record->Find("money")->AsNumber(), double(log.back().after));
}
// The network thread never waits for the database: while an event waits for another writer, a new
// connection is still upgraded and challenged, and the event is stored once the writer is done.
TEST(BackendHostileWorkers, TheNetworkThreadNeverWaitsForTheDatabase)
{
    Folder folder;
    BackendServer::Options options;
    options.secret = kSecret;
    options.databaseFile = folder.File("db.sqlite");
    options.record = true;
    options.log = [](const std::string&) {};
    BackendServer server(options);
    GameServer::Install(server, [](const std::string&) {});
    ASSERT_TRUE(server.Start());
    RawClient spender;
    ASSERT_TRUE(Established(spender, server.Port()));
    Value device = Value::MakeObject();
    device.Set("deviceId", Value("spender"));
    ASSERT_TRUE(spender.Call("DeviceAuthenticationRequest", "login", device));
    {
        // A second store on the same file plays the other writer. Its transaction is open until
        // Commit, so the event sent below cannot be written before then.
        ServerStore other;
        ASSERT_TRUE(other.Open(options.databaseFile, nullptr));
        ServerStore::Transaction writer(other);
        Value event = Value::MakeObject();
        event.Set("eventKey", Value("SaveMoney"));
        event.Set("money", Value(std::int64_t(899)));
        // SendRequest does not wait for the answer, which cannot come while the transaction is
        // open; Call would wait for it here.
        ASSERT_TRUE(spender.SendRequest("LogEventRequest", "spend", event));
        // Makes sure the event has reached the server before the new client connects. Otherwise
        // the challenge might be sent before there is anything to wait for, and the test would
        // prove nothing.
        ASSERT_TRUE(server.WaitFor([&] {
            for (const BackendServer::Frame& frame : server.Received())
                if (frame.requestId == "spend")
                    return true;
            return false;
        }));
        // Connects and reads its challenge while the transaction is still open, so a network
        // thread held up by the database would leave this read without one.
        RawClient late;
        ASSERT_TRUE(late.Connect(server.Port())) << late.ErrorMessage();
        std::optional<Value> challenge = late.ReadJson();
        ASSERT_TRUE(challenge);
        EXPECT_FALSE(challenge->GetString(P::kNonce).empty());
        writer.Commit();
    }
    std::optional<Value> answer = spender.ReadJson();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetString(P::kRequestId), "spend");
    EXPECT_FALSE(answer->Find(P::kError)) << BackendJson::Write(*answer);
    server.Stop();
}
// One address never holds every worker: with four workers and five slow requests of one address, three
// run and the rest wait, while another address's session is established, logs in and is answered;
// once they are let go every slow one is answered. (PostgreSQL: events of different players run at
// once.)
TEST(BackendHostileWorkers, OneAddressHoldsAtMostAllButOneWorker)
{
    Testing::PostgresServer& postgres = Testing::PostgresServer::Shared();
    ASSERT_TRUE(postgres.Running()) << postgres.Error();
    BackendServer::Options options;
    options.secret = kSecret;
    // The process id in the name keeps test processes that run at the same time from sharing a
    // database.
    options.databaseFile = postgres.NewDatabase("fair_" + std::to_string(getpid()));
    ASSERT_FALSE(options.databaseFile.empty());
    options.workers = 4;
    options.record = true;
    options.log = [](const std::string&) {};
    BackendServer server(options);
    // A slow request stands for an expensive list: it holds its worker until it is let go.
    std::mutex mutex;
    std::condition_variable changed;
    // The first counts the handlers that have started and is not lowered again; the second is how
    // many may still leave. Both are guarded by the mutex.
    int entered = 0, permits = 0;
    server.SetEventHandler("Hold", [&](const EventCall&) {
        // Waiting gives up the mutex, so several handlers can be held here at once. Each takes one
        // permit as it leaves. Handlers and the test wait on the same condition variable, so
        // notify_all is needed: notify_one could wake one whose condition has not changed.
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait(lock, [&] { return permits > 0; });
        --permits;
        return Value::MakeObject();
    });
    auto release = [&](int count) {
        std::lock_guard lock(mutex);
        permits += count;
        changed.notify_all();
    };
    // Whatever fails, no worker is left holding when the server stops.
    struct Releaser
    {
        std::function<void()> releaseAll;
        ~Releaser() { releaseAll(); }
    } releaser{[&] { release(1000); }};
    // Waits with a time limit, so that a server that starts too few handlers fails the test and
    // does not hang it.
    auto enteredReaches = [&](int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, Testing::OperationLimit, [&] { return entered >= count; });
    };
    ASSERT_TRUE(server.Start());
    auto login = [&](RawClient& client, const std::string& device) {
        Value request = Value::MakeObject();
        request.Set("deviceId", Value(device));
        std::optional<Value> answer;
        if (Established(client, server.Port()))
            answer = client.Call("DeviceAuthenticationRequest", "login", request);
        return answer && !answer->Find(P::kError);
    };
    // Counts the frames received under a request id, whether or not a worker has taken them up.
    // All five flood requests share the id "hold", so the count is what tells them apart from one.
    auto received = [&](const std::string& requestId, std::size_t count) {
        return server.WaitFor([&] {
            std::size_t seen = 0;
            for (const BackendServer::Frame& frame : server.Received())
                seen += frame.requestId == requestId ? 1 : 0;
            return seen >= count;
        });
    };
    Value hold = Value::MakeObject();
    hold.Set(P::kEventKey, Value("Hold"));

    std::vector<std::unique_ptr<RawClient>> flood;
    // Five devices make five different players, so it is the shared address that holds requests
    // back and not one player's requests waiting for each other. All log in before any request is
    // held, because logins need workers too.
    for (int i = 0; i < 5; ++i)
    {
        flood.push_back(std::make_unique<RawClient>());
        flood.back()->ConnectFrom("127.0.0.2");
        ASSERT_TRUE(login(*flood.back(), "flood-" + std::to_string(i))) << flood.back()->ErrorMessage();
    }
    for (const auto& client : flood)
        ASSERT_TRUE(client->SendRequest("LogEventRequest", "hold", hold));
    // Three of the five have started and all five have arrived, so two are waiting when the other
    // address begins. Without the second check they might still be on their way, and a free worker
    // would prove little.
    ASSERT_TRUE(enteredReaches(options.workers - 1)) << "the flood holds all workers but one";
    ASSERT_TRUE(received("hold", 5)) << "the rest of the flood is queued";

    // Held all the while: the handshake, the login and the request of another address take the last.
    RawClient honest;
    ASSERT_TRUE(login(honest, "honest")) << honest.ErrorMessage();
    std::optional<Value> answer = honest.Call("AccountDetailsRequest", "honest-details");
    ASSERT_TRUE(answer) << honest.ErrorMessage();
    EXPECT_FALSE(answer->Find(P::kError)) << BackendJson::Write(*answer);
    {
        // Read under the mutex because handlers change it. It is checked after the other address
        // was served: still three means that the fourth worker did not go to the flood in the
        // meantime.
        std::lock_guard lock(mutex);
        EXPECT_EQ(entered, options.workers - 1) << "no queued flood request started";
    }

    // Permits outlast the moment they are given: the three held requests use three of the hundred,
    // and the two queued ones find theirs waiting when they start.
    release(100);
    for (const auto& client : flood)
    {
        std::optional<Value> done = client->ReadJson();
        ASSERT_TRUE(done) << client->ErrorMessage();
        EXPECT_EQ(done->GetString(P::kRequestId), "hold");
    }
    server.Stop();
}
} // namespace Zanth::HostileTests
