#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class GSConnection;
class GSRequest;
class GSObject;
class GemStackTimer;
class IGSPlatform;

// Hears on the main thread that the session became available (true) or stopped being so. The default
// hears nothing.
class IGemStackAvailability
{
public:
    virtual ~IGemStackAvailability() = default;
    virtual void OnGemStackAvailable(bool available) { (void)available; }
};
// The one availability listener (null puts the default back); the game's tests install their own.
IGemStackAvailability& GetIGemStackAvailability();
void SetIGemStackAvailability(IGemStackAvailability* listener);

// The process-wide session with the backend: owns the connections, answers the handshake, routes
// every incoming message, queues requests while no connection is usable and turns requests that
// wait too long into time-out responses.
//
// Threads: the main thread (sends, life cycle, every posted action), the timer's thread
// (ProcessQueues) and each connection's socket thread (messages, errors).
// Lock order: the timer's runs, then the connection list's lock, then the send queue's lock or a
// connection's pending-table lock. No lock is held while a request completes.
class GS : public std::enable_shared_from_this<GS>
{
public:
    // Stores the platform and creates the instance (a second call renews the platform and the address).
    static void Initialise(std::shared_ptr<IGSPlatform> platform);
    static std::shared_ptr<GS> Instance();
    static std::shared_ptr<IGSPlatform> GSPlatform();
    // Forgets the platform when it is this one (its owner is deleting it), so nothing reaches it later.
    static void ForgetPlatform(const IGSPlatform* platform);
    // The engine's frame begins: the platform takes the actions posted so far (main thread).
    static void BeginFrame();
    // A session is established on the current connection.
    static bool Available();
    static bool Authenticated();
    static int RequestTimeoutSeconds();
    static bool TraceMessages();
    static void SetTraceMessages(bool on);

    static void Disconnect();
    static void Reconnect();
    static void Reset();
    // Ends the session: an end-session request when a session is established, then every queued and
    // pending request completes with the time-out response. Call it on the main thread.
    static void ShutDown();
    // available true: Disconnect; false: Reconnect (kept as it always worked).
    static void NetworkChange(bool available);
    // The base address of the next connection.
    static std::string CurrentSocketUrl();

    // Entry point of every request.
    void Send(const std::shared_ptr<GSRequest>& request);
    void printConnections();

    // From the connections, on their socket threads.
    void OnMessageReceived(const std::string& message, const std::shared_ptr<GSConnection>& connection);
    void WebSocketClient_OnError(const std::string& errorMessage, const std::shared_ptr<GSConnection>& connection);

    // One timer run.
    void ProcessQueues();

    // For tests: the connections, current first.
    std::vector<std::shared_ptr<GSConnection>> Connections();
    // For tests: the next failure of a current connection counts as the process's first (which alone
    // reconnects at once).
    static void ForgetFirstFailure();

    // The time-out response for a request (its id, or a null id when it never got one).
    static GSObject MakeTimeoutResponse(const GSRequest& request);

    ~GS();

private:
    GS() = default;
    static void CreateInstance();
    static void SetAvailability(bool avail);

    void Handshake(const GSObject& message, const std::shared_ptr<GSConnection>& connection);
    void SendHandshake(const GSObject& message, const std::shared_ptr<GSConnection>& connection);
    void ProcessReceivedItem(const GSObject& message, const std::shared_ptr<GSConnection>& connection);
    void ProcessReceivedResponse(const GSObject& message, const std::shared_ptr<GSConnection>& connection);
    void CancelQueued(const std::shared_ptr<GSRequest>& request);
    // The current connection failed: a new one at once (one a failure until a session is established).
    void ReplaceFailed(const std::string& errorMessage);
    void NewConnection();
    void StopConnections();
    void ConnectIfRequired();
    void TrimOldConnections();
    void ProcessSendQueue();
    void ProcessPendingQueue();
    void Trace(const std::string& text);
    void EndAll();
    void JoinSocketThreads();

    std::recursive_mutex m_connectionsLock;
    std::vector<std::shared_ptr<GSConnection>> m_connections;
    std::mutex m_queueLock;
    std::deque<std::shared_ptr<GSRequest>> m_sendQueue;
    std::unique_ptr<GemStackTimer> m_timer;
    int m_runs = 0;
};
