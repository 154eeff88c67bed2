// RawClient's plain WebSocket connection.
#include "Tools/BackendServer/Testing/RawWebSocketOf.h"

namespace Zanth::Testing
{
namespace
{
class PlainWebSocket final : public RawWebSocketOf<beast::tcp_stream>
{
public:
    boost::system::error_code Connect(std::uint16_t port, const std::string& target, const std::string& source) override
    {
        beast::error_code ec;
        // Each Connect makes a fresh stream, so the object can connect again. It must exist before
        // ConnectSocket, which reaches the socket through m_ws.
        m_ws = std::make_unique<websocket::stream<beast::tcp_stream, false>>(m_ioc);
        // The upgrade starts only on a connected socket; otherwise ec already holds the reason.
        if (ConnectSocket(port, source, ec))
            Run([&](auto done) { m_ws->async_handshake("127.0.0.1", target, done); }, ec);
        return ec;
    }
};
} // namespace

std::unique_ptr<RawWebSocket> MakePlainWebSocket() { return std::make_unique<PlainWebSocket>(); }
} // namespace Zanth::Testing
