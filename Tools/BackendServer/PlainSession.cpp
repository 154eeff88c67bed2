// The WebSocket session over plain TCP.
#include "Tools/BackendServer/WebSocketSession.h"

namespace Zanth
{
void StartPlainSession(BackendServer::Impl& impl, std::uint64_t id, std::string address, tcp::socket socket)
{
    auto session = std::make_shared<Session<beast::tcp_stream>>(impl, id, std::move(address), std::move(socket));
    impl.sessions[id] = session;
    session->Start();
}
} // namespace Zanth
