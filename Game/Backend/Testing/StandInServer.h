#pragma once

// A small stand-in for the local backend server, for the session's loopback tests: plain WebSocket on
// loopback, the nonce handshake with the HMAC and the reply's key order checked, answers by request
// id, and the controls the tests need (hold answers, drop connections, push, send raw frames).
// Everything runs on one network thread, kept out of this header so that tests compile no Beast.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class StandInServer
{
public:
    struct Frame
    {
        int connection;
        std::string type;
        std::string requestId;
        std::string text;
    };

    explicit StandInServer(std::string secret);
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    std::string Url() const;

    void HoldAnswers(bool hold);
    // Writes the held answers in arrival order.
    void ReleaseHeld();
    // Closes every socket without a close frame.
    void DropConnections();
    // To every established session.
    void Push(const std::string& json);
    void SendRaw(const std::string& text, bool binary = false);

    std::vector<Frame> Received();
    std::vector<std::string> HandshakeFailures();
    std::size_t EstablishedSessions();
    std::vector<std::string> RepeatedRequestIds();
    // Waits up to a generous limit for the condition, checked whenever the server saw something.
    bool WaitFor(const std::function<bool()>& condition);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
