#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class GS;
class GSRequest;
class GemStackWebSocket;
class IGSPlatform;
enum class GemStackWebSocketState : int;

// One WebSocket connection of the session: builds the connection address, gives each request it
// writes an id and keeps it pending until its answer or its time-out. A stopped connection never
// reopens; the session replaces it by a new one.
//
// Locks: the connection's own lock guards the socket's creation; the pending-table lock the table.
// Neither is held while a request completes.
class GSConnection : public std::enable_shared_from_this<GSConnection>
{
public:
    // Builds the address from `baseUrl` and the platform, and starts connecting.
    static std::shared_ptr<GSConnection> Create(const std::shared_ptr<GS>& gs, std::shared_ptr<IGSPlatform> platform,
                                                const std::string& baseUrl);
    ~GSConnection();

    // The address: base, then the device OS, device id and SDK, each percent-encoded.
    static std::string BuildUrl(const std::string& baseUrl, const IGSPlatform& platform);

    // True while the socket is open and the handshake has ended on it.
    bool Ready() const;
    void SetReady(bool ready) { m_initialised = ready; }

    // Writes the request at once. A request that went through the session (CancelTicks set) gets
    // its id and enters the pending table, with its answer deadline counted from now.
    void SendImmediate(const std::shared_ptr<GSRequest>& request);

    void Stop() { m_stopped = true; }
    bool Stopped() const { return m_stopped; }
    // Its socket's connection was refused (no server listens).
    bool Refused() const;
    // Closes the socket when it is connecting or open.
    void Close();
    // Stops the socket for good and waits until its thread has left every callback.
    void Shutdown();
    void PrintDetails();
    const std::string& Url() const { return m_url; }
    GemStackWebSocketState SocketState() const;
    // Whether the calling thread is this connection's socket thread.
    bool IsSocketThread() const;

    // Pending table access for the session.
    std::size_t PendingCount() const;
    // Removes and gives the request under `id`, or null.
    std::shared_ptr<GSRequest> TakePending(const std::string& id);
    // Removes and gives every request whose answer deadline is before `nowTicks`.
    std::vector<std::shared_ptr<GSRequest>> TakeExpired(std::int64_t nowTicks);
    // Removes and gives every pending request.
    std::vector<std::shared_ptr<GSRequest>> TakeAll();

private:
    GSConnection() = default;
    void EnsureConnected();
    void OnOpened();
    void OnClosed();
    void OnError(const std::string& errorMessage);
    void OnMessageReceived(const std::string& message);

    mutable std::mutex m_pendingLock;
    std::unordered_map<std::string, std::shared_ptr<GSRequest>> m_pendingRequests;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_initialised{false};
    std::string m_url;
    std::mutex m_lock;
    std::unique_ptr<GemStackWebSocket> m_socket;
    std::weak_ptr<GS> m_gs;
    std::int64_t m_requestCounter = 0; // advanced only under the session's connection-list lock
    std::shared_ptr<IGSPlatform> m_platform;
};
