#pragma once

// Every key, name and file text the analytics client and the server that receives it share. Stored
// files and upload bodies are read by both sides, so each text is chosen here once.
namespace ZanthEngine::Analytics::Texts
{
// Event members.
inline constexpr char kEventType[] = "type";
inline constexpr char kTimeStamp[] = "t";
// Event names.
inline constexpr char kEventAppStart[] = "appStart";
inline constexpr char kEventAppRunning[] = "appRunning";
inline constexpr char kEventDeviceInfo[] = "deviceInfo";
inline constexpr char kEventTransaction[] = "transaction";
inline constexpr char kEventUserInfo[] = "userInfo";
inline constexpr char kEventCustom[] = "custom";
inline constexpr char kEventSceneLoad[] = "sceneLoad";
// Running-time members.
inline constexpr char kClicks[] = "clicks";
inline constexpr char kKeyPresses[] = "keyPresses";
inline constexpr char kDuration[] = "duration";
// Device members.
inline constexpr char kDeviceMake[] = "deviceMake";
inline constexpr char kDeviceModel[] = "deviceModel";
inline constexpr char kOSVer[] = "osVer";
inline constexpr char kGameEngineVer[] = "engineVer";
inline constexpr char kProcessorType[] = "processorType";
inline constexpr char kSystemMemorySize[] = "systemMemorySize";
inline constexpr char kDeviceId[] = "deviceId";
inline constexpr char kAppVer[] = "appVer";
inline constexpr char kAppName[] = "appName";
inline constexpr char kAppInstallMode[] = "appInstallMode";
inline constexpr char kRootedJailbroken[] = "rootedJailbroken";
inline constexpr char kTimezone[] = "timezone";
inline constexpr char kChanged[] = "changed";
// Transaction members.
inline constexpr char kTransactionReceipt[] = "receipt";
inline constexpr char kTransactionReceiptData[] = "data";
inline constexpr char kTransactionSignature[] = "signature";
inline constexpr char kTransactionProductId[] = "productId";
inline constexpr char kTransactionAmount[] = "amount";
inline constexpr char kTransactionCurrency[] = "currency";
inline constexpr char kTransactionId[] = "transactionId";
// User members.
inline constexpr char kCustomUserId[] = "customUserId";
inline constexpr char kGender[] = "gender";
inline constexpr char kBirthYear[] = "birthYear";
// Custom members.
inline constexpr char kCustomEventName[] = "name";
inline constexpr char kCustomParams[] = "params";
inline constexpr char kSceneLevelNumber[] = "levelNumber";
inline constexpr char kSceneTotalLevels[] = "totalLevels";
inline constexpr char kSceneLevelName[] = "levelName";
// Session record.
inline constexpr char kApplicationId[] = "appId";
inline constexpr char kUserId[] = "userId";
inline constexpr char kSessionId[] = "sessionId";
inline constexpr char kPlatformName[] = "platform";
inline constexpr char kSdkVersion[] = "sdkVersion";
inline constexpr char kDebugDevice[] = "debugDevice";
inline constexpr char kCountHighPriority[] = "countHighPriority";
// The client's version text.
inline constexpr char kSdkVersionText[] = "1.0.0";
// A stored event line's flags prefix: start marker, the flags in hexadecimal, end marker. The start
// marker begins no JSON text.
inline constexpr char kFlagsStart = '#';
inline constexpr char kFlagsEnd = '|';
// Time-zone text: "GMT+5:30", "GMT-3".
inline constexpr char kTimeZonePositive[] = "GMT+";
inline constexpr char kTimeZoneNegative[] = "GMT";
inline constexpr char kTimeZoneSeparator[] = ":";
} // namespace ZanthEngine::Analytics::Texts
