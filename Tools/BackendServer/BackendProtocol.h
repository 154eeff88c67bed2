#pragma once

#include <string_view>

// The texts of the backend protocol as this server speaks them. A client must use the same texts:
// every frame is one compact JSON object in one WebSocket text frame, and the key `Type` names its kind.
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
namespace Zanth::BackendProtocol
{
inline constexpr std::string_view Type = "type";
inline constexpr std::string_view TypePrefix = ".";
inline constexpr std::string_view RequestId = "requestId";
inline constexpr std::string_view Error = "error";
inline constexpr std::string_view AuthToken = "authToken";
inline constexpr std::string_view SessionId = "sessionId";
inline constexpr std::string_view Nonce = "nonce";
inline constexpr std::string_view Hmac = "hmac";
inline constexpr std::string_view ConnectUrl = "connectUrl";
inline constexpr std::string_view HandshakeChallenge = "HandshakeChallenge";
inline constexpr std::string_view HandshakeClass = ".HandshakeReply";
inline constexpr std::string_view DeviceOS = "deviceOS";
inline constexpr std::string_view Platform = "platform";
inline constexpr std::string_view DeviceId = "deviceId";
inline constexpr std::string_view ResponseSuffix = "Response";
inline constexpr std::string_view MessageSuffix = "Message";
inline constexpr std::string_view ScriptData = "scriptData";
inline constexpr std::string_view MessageId = "messageId";
inline constexpr std::string_view ExtCode = "extCode";
inline constexpr std::string_view IdSeparator = "_";

// Query of the connection URL: <base>?deviceOS=<os>&deviceId=<id>&sdk=<sdk> (values percent-encoded).
inline constexpr std::string_view DeviceOSQuery = "?deviceOS=";
inline constexpr std::string_view DeviceIdQuery = "&deviceId=";
inline constexpr std::string_view SdkQuery = "&sdk=";

// Dates travel as UTC text with milliseconds, for example "2026-12-17T01:45:36.250Z".
inline constexpr std::string_view DateFormatExample = "2026-12-17T01:45:36.250Z";

// Request and response keys of the requests this server answers.
inline constexpr std::string_view UserId = "userId";
inline constexpr std::string_view UserName = "userName";
inline constexpr std::string_view Password = "password";
inline constexpr std::string_view DisplayName = "displayName";
inline constexpr std::string_view NewPlayer = "newPlayer";
inline constexpr std::string_view NewPassword = "newPassword";
inline constexpr std::string_view OldPassword = "oldPassword";
inline constexpr std::string_view DeviceType = "deviceType";
inline constexpr std::string_view DevicePlatform = "devicePlatform";
inline constexpr std::string_view ShortCode = "shortCode";
inline constexpr std::string_view LastModified = "lastModified";
inline constexpr std::string_view Url = "url";
inline constexpr std::string_view UploadData = "uploadData";
inline constexpr std::string_view UploadId = "uploadId";
inline constexpr std::string_view Size = "size";
inline constexpr std::string_view FileName = "fileName";
inline constexpr std::string_view EntryCount = "entryCount";
inline constexpr std::string_view Offset = "offset";
inline constexpr std::string_view MessageList = "messageList";
inline constexpr std::string_view EventKey = "eventKey";
// The error of an event the store could not keep (or read): nothing of it was stored, and the same
// event may be sent again.
inline constexpr std::string_view Store = "store";
inline constexpr std::string_view StoreUnavailable = "unavailable";

// File transfer over HTTP on the server's file port: GET <url> of a downloadable, and a
// multipart/form-data POST to the upload URL whose file part is named FileFieldName. The upload's
// reply is a JSON object {"uploadId":..,"fileName":..,"size":..}.
inline constexpr std::string_view FileFieldName = "file";
} // namespace Zanth::BackendProtocol
