/*
 * Checks two kinds of client message: the handshake reply, judged by its key order and then by its
 * HMAC, and the analytics upload, turned into one flat row per event. An upload is parsed by
 * BackendJson first, so a malformed text is refused before a row is made. Only the session id
 * takes a second path, straight from the body's characters. Nothing is kept between calls.
 */
#include "Tools/BackendServer/Inbound.h"

#include "Game/Wire/AnalyticsTexts.h"

#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerCrypto.h"

namespace Zanth::Inbound
{
std::string CheckHandshakeReply(const BackendJson::Value& reply, std::string_view secret, std::string_view nonce)
{
    namespace P = Corlith::BackendProtocol;
    // The keys and their order are fixed; the two last ones are optional.
    static constexpr std::string_view required[] = {P::kType, P::kHmac, P::kDeviceOS, P::kPlatform, P::kDeviceId};
    static constexpr std::string_view optional[] = {P::kAuthToken, P::kSessionId};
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
    // Each optional key is tried once, in this order, against the member at index. The second may
    // come without the first; the two swapped leave one member uncounted (index 6, size 7), which
    // the size test below refuses.
    for (const std::string_view key : optional)
        if (index < members.size() && members[index].first == key && members[index].second.IsString())
            ++index;
    if (index != members.size() || reply.GetString(P::kType) != P::kHandshakeClass)
        return "key order";
    // An empty nonce is refused outright, whatever HMAC came with it.
    if (nonce.empty() || !BackendCrypto::SameText(reply.GetString(P::kHmac), BackendCrypto::HmacBase64(secret, nonce)))
        return "hmac";
    return {};
}

namespace
{
// The header's session id as its digits: the server's numbers are doubles, which cannot hold it. The
// header is the client's compact JSON, so the member is found as written.
std::string RawSessionId(std::string_view body)
{
    namespace T = ZanthEngine::Analytics::Texts;
    const std::string key = std::string("\"") + T::kSessionId + "\":";
    const std::size_t at = body.find(key);
    if (at == std::string_view::npos)
        return std::string();
    std::size_t end = at + key.size();
    // One leading minus is kept with the digits: after the colon, -42, gives "-42". A quotation
    // mark or a space there gives an empty string.
    if (end < body.size() && body[end] == '-')
        ++end;
    while (end < body.size() && body[end] >= '0' && body[end] <= '9')
        ++end;
    return std::string(body.substr(at + key.size(), end - at - key.size()));
}
} // namespace

std::optional<std::vector<AnalyticsUploadEvent>> ReadAnalyticsUpload(std::string_view body, std::string* error)
{
    namespace T = ZanthEngine::Analytics::Texts;
    auto fail = [&](const char* why) -> std::optional<std::vector<AnalyticsUploadEvent>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    std::optional<BackendJson::Value> parsed = BackendJson::Parse(body);
    // Both pointers lead into parsed, which therefore has to stay alive and unchanged until the
    // loop is done.
    const BackendJson::Value* header = parsed && parsed->IsObject() ? parsed->Find(T::kCommonHeader) : nullptr;
    const BackendJson::Value* events = parsed && parsed->IsObject() ? parsed->Find(T::kEvents) : nullptr;
    if (!header || !header->IsObject() || !events || !events->IsArray())
        return fail("not an upload body");
    AnalyticsUploadEvent common;
    common.appId = header->GetString(T::kApplicationId);
    common.userId = header->GetString(T::kUserId);
    common.platform = header->GetString(T::kPlatformName);
    common.sessionId = RawSessionId(body);
    std::vector<AnalyticsUploadEvent> out;
    for (const BackendJson::Value& event : events->Elements())
    {
        // One bad event drops the whole upload, rows already made included. An empty array is a
        // success with no rows.
        if (!event.IsObject())
            return fail("an event is not an object");
        AnalyticsUploadEvent row = common;
        row.type = event.GetString(T::kEventType);
        row.json = BackendJson::Write(event);
        out.push_back(std::move(row));
    }
    return out;
}
} // namespace Zanth::Inbound
