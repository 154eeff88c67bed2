#pragma once

// The peers of the backend's round-trip benchmarks: a minimal loopback server, and a raw WebSocket
// client to measure the session against. Their Beast code lives in the source.

#include <cstddef>
#include <memory>
#include <string>

// A minimal server on its own thread: with `session` it speaks the session's handshake and answers
// every request by its id; without it, it echoes every frame.
class BenchServer
{
public:
    explicit BenchServer(bool session);
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    std::string Url() const;
    unsigned short Port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A raw client that writes a text frame and reads the answer on the caller's thread.
class RawEchoClient
{
public:
    explicit RawEchoClient(unsigned short port);
    ~RawEchoClient();
    RawEchoClient(const RawEchoClient&) = delete;
    RawEchoClient& operator=(const RawEchoClient&) = delete;

    // One frame out, one in; the answer's size.
    std::size_t RoundTrip(const std::string& message);
    // Sends the close frame.
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The raw client driven the way a game drives its socket: the caller posts the write to the socket's
// own thread and waits for the answer to be handed back.
class ThreadedRawEchoClient
{
public:
    explicit ThreadedRawEchoClient(unsigned short port);
    // Closes the socket and joins its thread.
    ~ThreadedRawEchoClient();
    ThreadedRawEchoClient(const ThreadedRawEchoClient&) = delete;
    ThreadedRawEchoClient& operator=(const ThreadedRawEchoClient&) = delete;

    void RoundTrip(const std::string& message);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
