#pragma once

#include "Tools/BackendServer/ServerEvents.h"
#include "Tools/BackendServer/ServerStore.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A local backend server on loopback: the WebSocket protocol of BackendProtocol.h (plain or TLS) with
// the nonce handshake, sessions and tokens, requests answered by id and pushed messages; accounts and
// data in SQLite or PostgreSQL; a small HTTP endpoint for file download and multipart upload. Tests
// steer it through the controls below and read back what it received. All controls may be called from
// any thread. One network thread serves the sockets and runs responders; the store and password
// hashing run on worker threads.
namespace Zanth
{
struct TlsFiles
{
    std::string certificateFile; // PEM, the server certificate (chain)
    std::string keyFile;         // PEM, its private key
};

struct TestCertificate
{
    std::string caFile;          // PEM of the authority that signed the server certificate
    std::string certificateFile; // PEM of the server certificate for localhost and 127.0.0.1
    std::string keyFile;         // PEM of its key
};

// Writes a fresh self-signed authority and a server certificate it signed (for localhost and
// 127.0.0.1, valid from an hour ago for a day) into folder, which must exist. Absent on failure.
std::optional<TestCertificate> MakeTestCertificate(const std::string& folder);

// Base64(HMAC-SHA256(secret, nonce)): the signature the handshake reply must carry.
std::string HandshakeHmac(std::string_view secret, std::string_view nonce);

class BackendServer
{
public:
    struct Options
    {
        std::uint16_t port = 0;               // 0: a free port chosen by the system
        std::string bindAddress = "127.0.0.1";
        std::string databaseFile = ":memory:"; // a SQLite file, or a postgresql:// URI
        // Store connections, and the threads that use them (password hashing has two more of its own).
        int workers = 4;
        // SQLite: how long a write waits for another process's write lock before its event fails.
        std::chrono::milliseconds storeBusyTimeout = std::chrono::seconds(10);
        std::string secret;                   // key of the handshake HMAC; never logged
        std::optional<TlsFiles> tls;          // set: wss:// only
        bool fileServer = true;               // the HTTP file endpoint
        std::uint16_t filePort = 0;
        // Log lines of the server (no secret, password or token is ever in them); stderr when unset.
        // Called from the server's threads, one line at a time: the sink needs no lock of its own.
        std::function<void(const std::string&)> log;
        // Seconds since 1970 that the game's events are stamped with; the system clock when unset.
        std::function<std::int64_t()> clock;
        // Tests only: keep what connections sent and what happened to them (Received, Connections,
        // Uploads, AnalyticsRequests, ...), the oldest records dropped past recordLimit bytes. Off, the
        // server keeps nothing of a connection once it is answered.
        bool record = false;
        std::size_t recordLimit = std::size_t(64) << 20;
        // How long a login's token opens later sessions (by the clock above); ending the session
        // revokes it sooner.
        std::chrono::seconds tokenLifetime = std::chrono::hours(24 * 30);
        // A connection that has not completed its handshake by then is closed.
        std::chrono::milliseconds handshakeTimeout = std::chrono::seconds(10);
        // Open connections (WebSocket and HTTP together) one remote address may hold; more are closed
        // at once.
        std::size_t maxConnectionsPerAddress = 256;
        // New accounts (device logins and registrations) one remote address may make in an hour of
        // the clock above; more are refused.
        std::size_t maxNewAccountsPerAddress = 10;
        // Usage analytics bytes stored an hour (of the clock above) from one remote address and from
        // one account (the upload's signer); more are answered 429.
        std::size_t analyticsBytesPerAddress = std::size_t(8) << 20;
        std::size_t analyticsBytesPerDevice = std::size_t(2) << 20;
        // The usage analytics configuration served until SetAnalyticsConfig replaces it. A client
        // sends no event before it has downloaded one, so a server without it would receive none.
        std::string analyticsConfig = R"({"analytics":{"enabled":true}})";
        std::string analyticsEtag = "\"local-1\"";
    };

    // What a connection sent, in arrival order over all connections.
    struct Frame
    {
        std::uint64_t sequence = 0;
        std::uint64_t connection = 0;
        std::string text;      // the frame as received
        std::string type;      // its type, empty when it is not a JSON object with one
        std::string requestId; // empty when absent
        bool binary = false;
    };

    struct Connection
    {
        std::uint64_t id = 0;
        std::string target;                          // path and query of the upgrade request
        std::map<std::string, std::string> query;    // decoded query parameters
        bool established = false;                    // the handshake succeeded
        bool open = false;
        std::string sessionId;
        std::string userId;                          // empty until authenticated
    };

    // An upload that reached the HTTP endpoint.
    struct Upload
    {
        std::string uploadId;
        std::string fieldName;
        std::string fileName;
        std::string contentType;
        std::string bytes;
        std::string contentTypeHeader; // of the whole request, with its boundary
        std::string body;              // the whole multipart body as received
    };

    // How requests (or HTTP transfers) are answered.
    enum class AnswerMode
    {
        Answer, // at once
        Hold,   // kept until ReleaseHeld, then written in arrival order
        Ignore, // never answered
        Drop,   // the connection is closed abruptly instead (no close frame)
    };

    // A request as a responder sees it.
    struct Request
    {
        std::uint64_t connection = 0;
        std::string type;      // without the type prefix, for example "AccountDetailsRequest"
        std::string requestId;
        std::string text;      // the whole frame
        std::string userId;    // of the session, empty when not authenticated
    };
    // Returns the JSON object text of the answer; the server adds `type` (when absent) and
    // `requestId`. Runs on the server's network thread.
    using Responder = std::function<std::string(const Request&)>;

    explicit BackendServer(Options options);
    ~BackendServer(); // Stop()
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Opens the database and listens. False with a reason when it cannot.
    bool Start(std::string* error = nullptr);
    // Closes every connection and joins the network thread. Held answers are dropped.
    void Stop();

    std::uint16_t Port() const;
    std::uint16_t FilePort() const;
    // "ws://127.0.0.1:<port>/" or "wss://localhost:<port>/" (the name the test certificate carries).
    std::string Url() const;
    // "http://127.0.0.1:<filePort>".
    std::string FileUrl() const;

    // ---- controls ----
    // Challenge every new connection with an error instead of a nonce (then close it).
    void RefuseHandshakes(bool refuse);
    // Answer the WebSocket upgrade with 403 (no WebSocket at all).
    void RefuseUpgrades(bool refuse);
    // Answer mode for one request type (without prefix), or for every type when requestType is empty.
    // A type's own mode wins over the general one.
    void SetAnswerMode(AnswerMode mode, std::string requestType = {});
    // Writes every held answer, in the order the requests arrived.
    void ReleaseHeld();
    // Replaces the built-in handling of one request type.
    void SetResponder(std::string requestType, Responder responder);
    // Closes every connection's socket abruptly (no close frame).
    void DropConnections();
    // Closes every connection with a normal close frame.
    void CloseConnections();
    // Sends {"connectUrl":url} to every established session.
    void Redirect(const std::string& url);
    // Sends {"connectUrl":url} right after every later successful handshake; empty stops it.
    void RedirectAfterHandshake(const std::string& url);
    // Sends text as one text frame (binary: one binary frame) to every open connection, handshake
    // or not: for malformed frames.
    void SendRaw(const std::string& text, bool binary = false);
    // Sends a JSON object text to every established session (or the sessions of one user id). Its
    // type should end with "Message". The number of sessions it went to.
    std::size_t Push(const std::string& json, const std::string& userId = {});
    // Answer mode of the HTTP file endpoint (Hold keeps transfers until ReleaseHeld).
    void SetFileAnswerMode(AnswerMode mode);
    // A file to be served by short code.
    void PutDownloadable(const std::string& shortCode, const std::string& bytes);
    // An inbox message kept for a user (listed by ListMessageRequest); json is the message object.
    void AddInboxMessage(const std::string& userId, const std::string& json);
    // The handler of one custom event key (LogEventRequest and LogChallengeEventRequest); an empty
    // handler removes it. A key without handler is answered with an error under `eventKey`. A handler
    // that only reads runs in a read transaction (a write in it fails the event).
    void SetEventHandler(std::string eventKey, EventHandler handler, StoreAccess access = StoreAccess::Write);
    // Makes two players game friends of each other (listed by ListGameFriendsRequest).
    bool AddGameFriends(const std::string& userId, const std::string& otherUserId);
    // The account's script data (a JSON object text), as AccountDetailsRequest answers it.
    bool SetAccountScriptData(const std::string& userId, const std::string& json);
    // Stores a maze of the server's own (nobody's, never listed) unless that id exists: the game's
    // tutorial. False when json is not a JSON object.
    bool SeedMaze(const std::string& mazeId, const std::string& json);
    // Runs fn with the store on the calling thread (tests read stored rows).
    void WithStore(const std::function<void(ServerStore&)>& fn);
    // Pushes the fixture of one message type tag (PushFixtures.h), like Push. Unknown tag: 0.
    std::size_t PushFixture(std::string_view tag, const std::string& userId = {});
    static std::vector<std::string> PushFixtureTags();

    // ---- analytics (on the HTTP endpoint) ----
    enum class AnalyticsMode
    {
        Answer, // configuration and uploads answered
        Fail,   // every analytics request answered with 500
        Stall,  // never answered (kept open until the server stops)
    };
    void SetAnalyticsMode(AnalyticsMode mode);
    // The configuration answered to the configuration url of any application id, with its entity tag
    // (a request that names that tag gets 304 Not Modified). Empty json: 404.
    void SetAnalyticsConfig(const std::string& json, const std::string& etag);
    // The endpoints the client's settings point at.
    std::string AnalyticsConfigEndPoint() const;
    std::string AnalyticsEventsEndPoint() const;

    struct AnalyticsRequest
    {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers; // lower-case names
        std::string body;
        int status = 0; // of the answer; 0 while unanswered
    };
    std::vector<AnalyticsRequest> AnalyticsRequests() const;
    // The events stored from accepted uploads, from the database, in arrival order.
    std::vector<ServerStore::AnalyticsEvent> AnalyticsEvents() const;

    // ---- observations (kept only with Options::record) ----
    std::vector<Frame> Received() const;
    std::vector<Connection> Connections() const;
    std::vector<Upload> Uploads() const;
    // Why handshakes failed, in order ("hmac", "key order", ...).
    std::vector<std::string> HandshakeFailures() const;
    // Request ids that arrived more than once, over all connections.
    std::vector<std::string> RepeatedRequestIds() const;
    std::size_t EstablishedSessions() const;
    std::size_t HeldCount() const;
    // Paths of HTTP requests served by the file endpoint, in order ("GET /files/x").
    std::vector<std::string> FileRequests() const;
    // The push token a player registered last (PushRegistrationRequest), absent when none.
    std::optional<std::string> PushTokenOf(const std::string& userId) const;

    // Waits until condition() holds, re-testing it after every event of the server (a frame, a
    // connection opening or closing, a handshake, an upload). False when limit passes first.
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Shorthand: at least count sessions established.
    bool WaitForSessions(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
} // namespace Zanth
