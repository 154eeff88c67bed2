#pragma once

// RawClient's WebSocket connection, plain or over TLS. Each is compiled in sources of its own
// (PlainWebSocket.cpp, TlsWebSocket.cpp) so that no unit compiles both streams' code.
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Zanth::Testing
{
class RawWebSocket
{
public:
    virtual ~RawWebSocket() = default;

    // Connects to the loopback port (from source when it is not empty) and upgrades.
    virtual boost::system::error_code Connect(std::uint16_t port, const std::string& target, const std::string& source) = 0;
    virtual boost::system::error_code Send(const std::string& text, bool binary) = 0;
    // The next frame into text; binary tells whether it was a binary frame (unchanged when not connected).
    virtual boost::system::error_code Read(std::string& text, bool& binary) = 0;
    // A normal close; what fails is not reported.
    virtual void Close() = 0;
};

std::unique_ptr<RawWebSocket> MakePlainWebSocket();
// wss, verified against the authority in caFile for host "localhost".
std::unique_ptr<RawWebSocket> MakeTlsWebSocket(const std::string& caFile);
} // namespace Zanth::Testing
