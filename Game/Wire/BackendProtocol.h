#pragma once

// The backend protocol as the client and the server both speak it: its keys, the handshake's texts and
// the request types (BackendRequestKinds.inc). Every frame is one compact JSON object in one WebSocket
// text frame, and its kind stands under kType.
//
// Session, in order:
//   server: {"type":"HandshakeChallenge","nonce":"<random>"}
//   client: {"type":".HandshakeReply","hmac":"<Base64(HMAC-SHA256(secret, nonce))>","deviceOS":..,
//            "platform":..,"deviceId":..[,"authToken":..][,"sessionId":..]}   (keys exactly in this order)
//   server: {"type":"HandshakeChallenge","sessionId":"<id>"[,"authToken":"<token>"]}
//           or {"type":"HandshakeChallenge","error":"<reason>"} and a close.
//   client: {"type":".<Name>Request",...,"requestId":"<ticks>_<counter>"}
//   server: {"type":"<Name>Response","requestId":..,...} or the same with "error":{"<key>":"<text>"}
//   server, any time after the handshake: {"type":"<Kind>Message",...} and {"connectUrl":"ws://..."}

#include <cstddef>
#include <cstdint>
#include <array>
#include <optional>
#include <string_view>

namespace Corlith::BackendProtocol
{
// ---- keys of every frame ----
inline constexpr char kType[] = "type";
inline constexpr char kRequestId[] = "requestId";
inline constexpr char kError[] = "error";
inline constexpr char kScriptData[] = "scriptData";
inline constexpr char kMessageId[] = "messageId";
inline constexpr char kExtCode[] = "extCode";
// ---- the handshake's keys ----
inline constexpr char kNonce[] = "nonce";
inline constexpr char kHmac[] = "hmac";
inline constexpr char kAuthToken[] = "authToken";
inline constexpr char kSessionId[] = "sessionId";
inline constexpr char kConnectUrl[] = "connectUrl";
inline constexpr char kDeviceOS[] = "deviceOS";
inline constexpr char kPlatform[] = "platform";
inline constexpr char kDeviceId[] = "deviceId";
// The device attributes the client fills from its platform (with kDeviceId and kDeviceOS).
inline constexpr char kDeviceType[] = "deviceType";
inline constexpr char kDevicePlatform[] = "devicePlatform";

// ---- the attributes of the request types, one key per property of BackendRequestKinds.inc ----
inline constexpr char kAccessSecret[] = "accessSecret";
inline constexpr char kAccessToken[] = "accessToken";
inline constexpr char kAccessType[] = "accessType";
inline constexpr char kChallengeInstanceId[] = "challengeInstanceId";
inline constexpr char kChallengeMessage[] = "challengeMessage";
inline constexpr char kChallengeShortCode[] = "challengeShortCode";
inline constexpr char kCode[] = "code";
inline constexpr char kCurrency1Wager[] = "currency1Wager";
inline constexpr char kCurrency2Wager[] = "currency2Wager";
inline constexpr char kCurrency3Wager[] = "currency3Wager";
inline constexpr char kCurrency4Wager[] = "currency4Wager";
inline constexpr char kCurrency5Wager[] = "currency5Wager";
inline constexpr char kCurrency6Wager[] = "currency6Wager";
inline constexpr char kCurrencyType[] = "currencyType";
inline constexpr char kData[] = "data";
inline constexpr char kDisplayName[] = "displayName";
inline constexpr char kEnd[] = "end";
inline constexpr char kEndTime[] = "endTime";
inline constexpr char kEntryCount[] = "entryCount";
inline constexpr char kErrorOnSwitch[] = "errorOnSwitch";
inline constexpr char kExpiryTime[] = "expiryTime";
inline constexpr char kFriendIds[] = "friendIds";
inline constexpr char kIncludeFirst[] = "includeFirst";
inline constexpr char kIncludeLast[] = "includeLast";
inline constexpr char kKey[] = "key";
inline constexpr char kLeaderboardShortCode[] = "leaderboardShortCode";
inline constexpr char kLeaderboards[] = "leaderboards";
inline constexpr char kMaxAttempts[] = "maxAttempts";
inline constexpr char kMaxPlayers[] = "maxPlayers";
inline constexpr char kMessage[] = "message";
inline constexpr char kMinPlayers[] = "minPlayers";
inline constexpr char kNewPassword[] = "newPassword";
inline constexpr char kOffset[] = "offset";
inline constexpr char kOldPassword[] = "oldPassword";
inline constexpr char kOwnedOnly[] = "ownedOnly";
inline constexpr char kOwnerId[] = "ownerId";
inline constexpr char kPassword[] = "password";
inline constexpr char kPlayer[] = "player";
inline constexpr char kPushId[] = "pushId";
inline constexpr char kQuantity[] = "quantity";
inline constexpr char kShortCode[] = "shortCode";
inline constexpr char kSilent[] = "silent";
inline constexpr char kSocial[] = "social";
inline constexpr char kStart[] = "start";
inline constexpr char kStartTime[] = "startTime";
inline constexpr char kState[] = "state";
inline constexpr char kTeamId[] = "teamId";
inline constexpr char kTeamIds[] = "teamIds";
inline constexpr char kTeamName[] = "teamName";
inline constexpr char kTeamType[] = "teamType";
inline constexpr char kTeamTypes[] = "teamTypes";
inline constexpr char kUploadData[] = "uploadData";
inline constexpr char kUploadId[] = "uploadId";
inline constexpr char kUserName[] = "userName";
inline constexpr char kUsersToChallenge[] = "usersToChallenge";
// The event types' key of the event.
inline constexpr char kEventKey[] = "eventKey";

// ---- keys of the answers ----
inline constexpr char kUserId[] = "userId";
inline constexpr char kNewPlayer[] = "newPlayer";
inline constexpr char kLastModified[] = "lastModified";
inline constexpr char kUrl[] = "url";
inline constexpr char kSize[] = "size";
inline constexpr char kFileName[] = "fileName";
inline constexpr char kMessageList[] = "messageList";
inline constexpr char kId[] = "id";
inline constexpr char kOnline[] = "online";
inline constexpr char kAchievements[] = "achievements";
inline constexpr char kAchievementList[] = "achievementList";
inline constexpr char kExternalIds[] = "externalIds";
inline constexpr char kVirtualGoods[] = "virtualGoods";
inline constexpr char kVirtualGoodList[] = "virtualGoodList";
inline constexpr char kChallengeTemplates[] = "challengeTemplates";
inline constexpr char kFriends[] = "friends";
// What the client adds to the answer of a file transfer: the downloaded bytes, the upload's reply.
inline constexpr char kBytes[] = "bytes";
inline constexpr char kUploadResult[] = "uploadResult";
// The error of a request the store could not keep (or read): nothing of it was stored, and the same
// request may be sent again.
inline constexpr char kStore[] = "store";
inline constexpr char kStoreUnavailable[] = "unavailable";

// ---- values ----
// A request's kind is kTypePrefix followed by its request type ("." + "AccountDetailsRequest").
inline constexpr char kTypePrefix[] = ".";
inline constexpr char kRequestSuffix[] = "Request";
inline constexpr char kResponseSuffix[] = "Response";
inline constexpr char kMessageSuffix[] = "Message";
inline constexpr char kHandshakeChallenge[] = "HandshakeChallenge";
inline constexpr char kHandshakeClass[] = ".HandshakeReply";
// The answer the client makes itself for a request that had none in time, with its error's text.
inline constexpr char kClientTimeoutResponse[] = "ClientTimeoutResponse";
inline constexpr char kTimeout[] = "timeout";
// The stored authentication token when there is none.
inline constexpr char kUnsetToken[] = "0";
// Request ids: <ticks>kIdSeparator<counter>; also the separator of message handler keys.
inline constexpr char kIdSeparator[] = "_";
// Query of the connection address: <base>?deviceOS=..&deviceId=..&sdk=.. (values percent-encoded).
inline constexpr char kDeviceOSQuery[] = "?deviceOS=";
inline constexpr char kDeviceIdQuery[] = "&deviceId=";
inline constexpr char kSdkQuery[] = "&sdk=";
// Dates travel as text in this one form, always universal time: 2026-12-17T01:45:38.120Z
inline constexpr char kDateFormat[] = "yyyy-MM-ddTHH:mm:ss.fffZ";
inline constexpr char kDateFormatExample[] = "2026-12-17T01:45:38.120Z";
// File transfer over HTTP on the server's file port: GET <url> of a downloadable, and a
// multipart/form-data POST to the upload address whose file part is named kFileFieldName. The upload's
// reply is a JSON object {"uploadId":..,"fileName":..,"size":..}.
inline constexpr char kFileFieldName[] = "file";

// ---- the request types ----
enum class RequestType : std::uint8_t
{
#define BACKEND_REQUEST(Type, Answer, Fill) Type,
#include "Game/Wire/BackendRequestKinds.inc"
};

struct RequestKind
{
    std::string_view name;   // without kTypePrefix
    std::string_view answer; // the type of its answer
    // It carries a password (to check or to set), which a server hashes.
    bool password = false;
};

namespace Detail
{
constexpr bool IsPasswordProperty(std::string_view property)
{
    return property == "Password" || property == "NewPassword" || property == "OldPassword";
}
constexpr auto MakeRequestKinds()
{
    std::array kinds = {
#define BACKEND_REQUEST(Type, Answer, Fill) RequestKind{#Type, #Answer},
#include "Game/Wire/BackendRequestKinds.inc"
    };
#define BACKEND_ATTRIBUTE(Type, Property, Kind)                                                                        \
    if (IsPasswordProperty(#Property))                                                                                 \
        kinds[std::size_t(RequestType::Type)].password = true;
#include "Game/Wire/BackendRequestKinds.inc"
    return kinds;
}
} // namespace Detail

inline constexpr auto kRequestKinds = Detail::MakeRequestKinds();
inline constexpr std::size_t kRequestTypeCount = kRequestKinds.size();

constexpr const RequestKind& KindOf(RequestType type) { return kRequestKinds[std::size_t(type)]; }
constexpr std::string_view NameOf(RequestType type) { return KindOf(type).name; }

namespace Detail
{
constexpr bool SortedByName()
{
    for (std::size_t i = 1; i < kRequestTypeCount; ++i)
        if (!(kRequestKinds[i - 1].name < kRequestKinds[i].name))
            return false;
    return true;
}
// A key is its property with the first letter lower-cased.
constexpr bool IsKeyOf(std::string_view property, std::string_view key)
{
    return !property.empty() && property.size() == key.size() && property.substr(1) == key.substr(1) &&
           property[0] >= 'A' && property[0] <= 'Z' && key[0] == char(property[0] - 'A' + 'a');
}
} // namespace Detail
static_assert(Detail::SortedByName(), "BackendRequestKinds.inc stays in alphabetical order");
#define BACKEND_ATTRIBUTE(Type, Property, Kind)                                                                        \
    static_assert(Detail::IsKeyOf(#Property, k##Property), "the key of " #Type "." #Property);
#include "Game/Wire/BackendRequestKinds.inc"

// The type of that name (without kTypePrefix), or none for a name the protocol does not know.
constexpr std::optional<RequestType> FindRequestType(std::string_view name)
{
    std::size_t low = 0, high = kRequestTypeCount;
    while (low < high)
    {
        const std::size_t middle = (low + high) / 2;
        if (kRequestKinds[middle].name < name)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < kRequestTypeCount && kRequestKinds[low].name == name)
        return RequestType(low);
    return std::nullopt;
}
} // namespace Corlith::BackendProtocol
