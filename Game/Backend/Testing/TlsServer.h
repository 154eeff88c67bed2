#pragma once

// Accepts TLS WebSocket connections on loopback with the given certificate and keeps them open, for
// the socket's TLS tests. The network thread and its streams live in the source.

#include <memory>
#include <string>

class TlsServer
{
public:
    // Both in PEM.
    TlsServer(const std::string& certificatePem, const std::string& keyPem);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    // wss://localhost:<port>/
    std::string Url() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
