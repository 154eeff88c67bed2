// The plain (ws://) stream of a GemStackWebSocket.
#include "Game/Backend/GemStackStreamOf.h"

namespace
{
class PlainStream final : public GemStackStreamOf<boost::beast::tcp_stream>
{
public:
    using GemStackStreamOf::GemStackStreamOf;

    bool TlsHandshake(const std::string&, Done) override { return false; } // no TLS on this stream
};
} // namespace

std::unique_ptr<GemStackStream> MakeGemStackPlainStream(boost::asio::io_context& ioc)
{
    return std::make_unique<PlainStream>(ioc);
}
