#pragma once

// The fixed texts of the backend protocol, chosen once here and used by the client and by the local
// server. One JSON object per WebSocket text frame; every object carries its kind under kType.
namespace GSProtocol
{
// Keys
inline constexpr const char* kType = "type";
inline constexpr const char* kRequestId = "requestId";
inline constexpr const char* kError = "error";
inline constexpr const char* kAuthToken = "authToken";
inline constexpr const char* kSessionId = "sessionId";
inline constexpr const char* kNonce = "nonce";
inline constexpr const char* kHmac = "hmac";
inline constexpr const char* kConnectUrl = "connectUrl";
inline constexpr const char* kDeviceOS = "deviceOS";
inline constexpr const char* kPlatform = "platform";
inline constexpr const char* kDeviceId = "deviceId";
inline constexpr const char* kScriptData = "scriptData";
inline constexpr const char* kMessageId = "messageId";
inline constexpr const char* kExtCode = "extCode";
inline constexpr const char* kUrl = "url";
inline constexpr const char* kBytes = "bytes";
inline constexpr const char* kUploadResult = "uploadResult";

// Values
// A request's kind is kTypePrefix followed by its request type ("." + "AccountDetailsRequest").
inline constexpr const char* kTypePrefix = ".";
inline constexpr const char* kHandshakeChallenge = "HandshakeChallenge";
inline constexpr const char* kHandshakeClass = ".HandshakeReply";
inline constexpr const char* kResponseSuffix = "Response";
inline constexpr const char* kMessageSuffix = "Message";
inline constexpr const char* kClientTimeoutResponse = "ClientTimeoutResponse";
inline constexpr const char* kTimeout = "timeout";
inline constexpr const char* kEndSessionType = "EndSessionRequest";
// The stored authentication token when there is none.
inline constexpr const char* kUnsetToken = "0";

// Request ids: <ticks>kIdSeparator<counter>; also the separator of message handler keys.
inline constexpr const char* kIdSeparator = "_";

// Query of the connection address: <base>?deviceOS=..&deviceId=..&sdk=.. (values percent-encoded)
inline constexpr const char* kDeviceOSQuery = "?deviceOS=";
inline constexpr const char* kDeviceIdQuery = "&deviceId=";
inline constexpr const char* kSdkQuery = "&sdk=";

// Dates travel as text in this one form, always universal time: 2026-12-17T01:45:38.120Z
inline constexpr const char* kDateFormat = "yyyy-MM-ddTHH:mm:ss.fffZ";

// Multipart upload: the file travels under this form field.
inline constexpr const char* kFileFieldName = "file";
} // namespace GSProtocol
