/*
 * Drives a WebSocket connection for tests and speaks the backend's JSON messages over it. Impl
 * chooses a plain or TLS socket at Connect and remembers the latest failure, while RawClient adds
 * the handshake and the request with its answer. Pushed frames that arrive while Call waits are
 * queued in m_pushed, which Read and ReadJson empty in arrival order before they turn to the
 * socket again.
 */
#include "Tools/BackendServer/Testing/RawClient.h"

#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/Testing/RawWebSocket.h"

#include <boost/beast/websocket/error.hpp>

namespace Zanth::Testing
{
struct RawClient::Impl
{
    explicit Impl(std::string caFile) : m_caFile(std::move(caFile)) {}

    bool Connect(std::uint16_t port, const std::string& target)
    {
        // Connecting again replaces the earlier socket, but frames already queued in m_pushed stay
        // readable.
        m_socket = m_caFile.empty() ? MakePlainWebSocket() : MakeTlsWebSocket(m_caFile);
        return Done(m_socket->Connect(port, target, m_source));
    }

    bool Send(const std::string& text, bool binary) { return Done(m_socket ? m_socket->Send(text, binary) : boost::system::error_code()); }

    std::optional<std::string> Read()
    {
        std::string text;
        if (m_socket && !Done(m_socket->Read(text, m_lastBinary)))
            return std::nullopt;
        return text;
    }

    void Close()
    {
        if (m_socket)
            m_socket->Close();
    }

    // Keeps a failure for ErrorMessage; true when there was none.
    bool Done(boost::system::error_code ec)
    {
        // A later success does not clear the error, so ErrorMessage and ClosedCleanly describe the
        // latest failure even after operations that worked.
        if (ec)
            m_error = ec;
        return !ec;
    }

    std::string m_caFile;
    // Read only in Connect, so ConnectFrom has no effect on a connection already made.
    std::string m_source;
    std::unique_ptr<RawWebSocket> m_socket;
    boost::system::error_code m_error;
    bool m_lastBinary = false;
};

RawClient::RawClient(std::string caFile) : m_impl(std::make_unique<Impl>(std::move(caFile))) {}
RawClient::~RawClient() = default;

bool RawClient::Connect(std::uint16_t port, const std::string& target) { return m_impl->Connect(port, target); }
void RawClient::ConnectFrom(const std::string& sourceAddress) { m_impl->m_source = sourceAddress; }
bool RawClient::Send(const std::string& text, bool binary) { return m_impl->Send(text, binary); }
std::optional<std::string> RawClient::Read()
{
    // A queued frame leaves LastBinary as the latest read from the socket set it.
    if (!m_pushed.empty())
    {
        std::string text = std::move(m_pushed.front());
        m_pushed.pop_front();
        return text;
    }
    return m_impl->Read();
}
void RawClient::Close() { m_impl->Close(); }
bool RawClient::LastBinary() const { return m_impl->m_lastBinary; }
std::string RawClient::ErrorMessage() const { return m_impl->m_error ? m_impl->m_error.message() : std::string(); }
// Beast reports error::closed once a close frame was received; a dropped connection gives another
// error, such as end of stream.
bool RawClient::ClosedCleanly() const { return m_impl->m_error == boost::beast::websocket::error::closed; }

std::optional<BackendJson::Value> RawClient::ReadJson()
{
    std::optional<std::string> text = Read();
    if (!text)
        return std::nullopt;
    return BackendJson::Parse(*text);
}

std::optional<BackendJson::Value> RawClient::Handshake(const std::string& secret, const std::string& authToken,
                                                       const std::string& sessionId)
{
    std::optional<BackendJson::Value> challenge = ReadJson();
    // A first message without a nonce is no challenge, so there is nothing to answer and the
    // caller gets it as it came.
    if (!challenge || !challenge->Find(Corlith::BackendProtocol::kNonce))
        return challenge;
    namespace P = Corlith::BackendProtocol;
    BackendJson::Value reply = BackendJson::Value::MakeObject();
    reply.Set(P::kType, P::kHandshakeClass);
    reply.Set(P::kHmac, HandshakeHmac(secret, challenge->GetString(P::kNonce)));
    reply.Set(P::kDeviceOS, "linux");
    reply.Set(P::kPlatform, "Linux");
    reply.Set(P::kDeviceId, "dev-1");
    if (!authToken.empty())
        reply.Set(P::kAuthToken, authToken);
    if (!sessionId.empty())
        reply.Set(P::kSessionId, sessionId);
    if (!Send(BackendJson::Write(reply)))
        return std::nullopt;
    return ReadJson();
}

std::optional<BackendJson::Value> RawClient::Call(const std::string& type, const std::string& requestId,
                                                  BackendJson::Value attributes)
{
    if (!SendRequest(type, requestId, std::move(attributes)))
        return std::nullopt;
    for (;;)
    {
        // Reads the socket directly: Read would hand back the frames queued here, and the loop
        // would queue the same ones again without ever reaching the answer.
        std::optional<std::string> text = m_impl->Read();
        if (!text)
            return std::nullopt;
        std::optional<BackendJson::Value> frame = BackendJson::Parse(*text);
        // All three conditions must hold. A frame of type "XMessage" without a request id is
        // queued; with an id it is returned as the answer. A frame that does not parse ends the
        // wait too and gives an absent result, although the connection did not fail.
        const bool pushed = frame && frame->IsObject() && !frame->Find(Corlith::BackendProtocol::kRequestId) &&
                            frame->GetString(Corlith::BackendProtocol::kType).ends_with("Message");
        if (!pushed)
            return frame;
        m_pushed.push_back(std::move(*text));
    }
}

bool RawClient::SendRequest(const std::string& type, const std::string& requestId, BackendJson::Value attributes)
{
    namespace P = Corlith::BackendProtocol;
    BackendJson::Value request = BackendJson::Value::MakeObject();
    request.Set(P::kType, std::string(P::kTypePrefix) + type);
    // The attributes become members of the request itself, beside its type and id, not a nested
    // object.
    for (const auto& member : attributes.Members())
        request.Set(member.first, member.second);
    request.Set(P::kRequestId, requestId);
    return Send(BackendJson::Write(request));
}
} // namespace Zanth::Testing
