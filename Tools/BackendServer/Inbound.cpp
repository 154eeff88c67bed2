#include "Tools/BackendServer/Inbound.h"

#include "Tools/BackendServer/BackendProtocol.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerCrypto.h"

namespace Zanth::Inbound
{
std::string CheckHandshakeReply(const BackendJson::Value& reply, std::string_view secret, std::string_view nonce)
{
    namespace P = BackendProtocol;
    // The keys and their order are fixed; the two last ones are optional.
    static constexpr std::string_view required[] = {P::Type, P::Hmac, P::DeviceOS, P::Platform, P::DeviceId};
    static constexpr std::string_view optional[] = {P::AuthToken, P::SessionId};
    if (!reply.IsObject())
        return "key order";
    const auto& members = reply.Members();
    std::size_t index = 0;
    for (const std::string_view key : required)
    {
        if (index >= members.size() || members[index].first != key || !members[index].second.IsString())
            return "key order";
        ++index;
    }
    for (const std::string_view key : optional)
        if (index < members.size() && members[index].first == key && members[index].second.IsString())
            ++index;
    if (index != members.size() || reply.GetString(P::Type) != P::HandshakeClass)
        return "key order";
    if (nonce.empty() || !BackendCrypto::SameText(reply.GetString(P::Hmac), BackendCrypto::HmacBase64(secret, nonce)))
        return "hmac";
    return {};
}
} // namespace Zanth::Inbound
