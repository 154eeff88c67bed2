#pragma once

#include <functional>
#include <memory>
#include <string>

// The socket's state as the connection sees it.
enum class GemStackWebSocketState : int
{
    None = -1,
    Connecting = 0,
    Open = 1,
    Closing = 2,
    Closed = 3,
};

const char* GemStackWebSocketStateName(GemStackWebSocketState state);

// One RFC 6455 client socket for a ws:// or wss:// URL. wss verifies the server's certificate chain
// and host name. The callbacks run on the socket's own thread. Keep-alive pings are sent by itself.
class GemStackWebSocket
{
public:
    GemStackWebSocket(std::string url, std::function<void(const std::string&)> onMessage, std::function<void()> onClose,
                      std::function<void()> onOpen, std::function<void(const std::string&)> onError);
    // Shutdown().
    ~GemStackWebSocket();
    GemStackWebSocket(const GemStackWebSocket&) = delete;
    GemStackWebSocket& operator=(const GemStackWebSocket&) = delete;

    GemStackWebSocketState State() const;
    // Starts connecting; the state becomes Connecting at once.
    void Open();
    // Closes with an empty reason; never throws.
    void Close();
    // Sends one text frame; when the socket is not open nothing is sent and onError follows.
    void Send(const std::string& request);
    // Stops the socket for good, without further callbacks, and waits for its thread, so a callback under
    // way has returned when this does (called on the socket's own thread it only stops it).
    void Shutdown();
    // Whether the calling thread is this socket's.
    bool IsSocketThread() const;
    // Whether its connection was refused: nothing listens at the address (known before its error call).
    bool Refused() const;

    // Adds a certificate (PEM) that wss connections trust beside the system's; for a local server.
    static void AddTrustedCertificate(const std::string& pem);
    // Forgets the added certificates (the system's stay).
    static void ClearTrustedCertificates();

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};
