#pragma once

// Every key, name, header and file text the analytics client and the server that receives it share.
// Stored files, requests and upload bodies are read by both sides, so each text is chosen here once.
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
// Upload body.
inline constexpr char kCommonHeader[] = "header";
inline constexpr char kEvents[] = "events";
// Server configuration.
inline constexpr char kAnalytics[] = "analytics";
inline constexpr char kEnabled[] = "enabled";
inline constexpr char kEventsEndPoint[] = "eventsEndPoint";
inline constexpr char kSupports[] = "supports";
inline constexpr char kLimits[] = "limits";
inline constexpr char kMaxAppIdSize[] = "maxAppIdSize";
inline constexpr char kMaxUserIdSize[] = "maxUserIdSize";
inline constexpr char kMaxCurrencySize[] = "maxCurrencySize";
inline constexpr char kMaxProductIdSize[] = "maxProductIdSize";
inline constexpr char kMaxCustomEventNameSize[] = "maxCustomEventNameSize";
inline constexpr char kSession[] = "session";
inline constexpr char kResumeTimeout[] = "resumeTimeout";
inline constexpr char kDispatchRetryInSec[] = "dispatchRetryInSec";
inline constexpr char kGrouping[] = "grouping";
inline constexpr char kMaxNumbInQueue[] = "maxInQueue";
inline constexpr char kMaxNumbInGroup[] = "maxInGroup";
inline constexpr char kMinWaitNumbInGroup[] = "minWaitInGroup";
inline constexpr char kMaxTimeoutInSec[] = "maxTimeoutInSec";
inline constexpr char kCustomEvent[] = "custom";
inline constexpr char kCustomEventMaxEventPerHour[] = "maxEventPerHour";
inline constexpr char kCustomEventMaxNumbOfItems[] = "maxNumbOfItems";
inline constexpr char kCustomEventMaxTotalItemsSize[] = "maxTotalItemsSize";
// Session values keys.
inline constexpr char kConfigEtag[] = "configEtag";
inline constexpr char kCustomEventWindowStart[] = "customEventWindowStart";
inline constexpr char kCustomEventCount[] = "customEventCount";
// Cache files.
inline constexpr char kConfigFileName[] = "config";
inline constexpr char kValuesFileName[] = "values";
// The two files of an archived session's folder: its record and its event lines, each name followed
// by the folder's name (the archive time).
inline constexpr char kSessionFilePrefix[] = "session_";
inline constexpr char kEventFilePrefix[] = "events_";
// Session values of the session core.
inline constexpr char kSessionPauseTime[] = "sessionPauseTime";
inline constexpr char kValuesUserId[] = "generatedUserId";
inline constexpr char kHasDownloadedConfig[] = "hasDownloadedConfig";
// The cache folder: <persistent data>/<prefix>/<application id>/<postfix>.
inline constexpr char kCacheFolderPrefix[] = "ZanthAnalytics";
inline constexpr char kCacheFolderPostfix[] = "cache";
// Gender texts.
inline constexpr char kGenderMale[] = "M";
inline constexpr char kGenderFemale[] = "F";
inline constexpr char kGenderUnknown[] = "U";
// Hidden game objects of the client.
inline constexpr char kObserverObjectName[] = "ZanthAnalyticsObserver";
inline constexpr char kCoroutineHostObjectName[] = "ZanthAnalyticsCoroutines";

// Requests. Header names as the client sends them; the server compares them without case.
inline constexpr char kHeaderAccept[] = "Accept";
inline constexpr char kHeaderContentType[] = "Content-Type";
inline constexpr char kMediaTypeJson[] = "application/json";
inline constexpr char kHeaderDebugDevice[] = "X-Analytics-Debug-Device";
inline constexpr char kHeaderState[] = "X-Analytics-State";
inline constexpr char kHeaderDigest[] = "X-Analytics-Content-MD5";
inline constexpr char kHeaderTime[] = "X-Analytics-Time";
// The account an upload goes under (the backend's user id) and its signature (UploadSignature).
inline constexpr char kHeaderPlayer[] = "X-Analytics-Player";
inline constexpr char kHeaderSignature[] = "X-Analytics-Signature";
inline constexpr char kHeaderIfNoneMatch[] = "If-None-Match";
inline constexpr char kHeaderEtag[] = "ETag";
// The configuration request's own headers are named like the session record's keys.
inline constexpr char kHeaderPlatformName[] = "X-Analytics-platform";
inline constexpr char kHeaderSdkVersion[] = "X-Analytics-sdkVersion";
inline constexpr char kHeaderUserId[] = "X-Analytics-userId";
// Dispatcher states sent with every upload.
inline constexpr char kStateStarted[] = "started";
inline constexpr char kStatePaused[] = "paused";
// The log's text for a request without a body.
inline constexpr char kNoBody[] = "(no body)";
// The configuration url: <config endpoint><separator><application id><suffix>.
inline constexpr char kConfigUrlSeparator[] = "/";
inline constexpr char kConfigUrlSuffix[] = "/config";
// The paths of the local server's endpoints, under its HTTP address.
inline constexpr char kServerConfigPath[] = "/analytics/config";
inline constexpr char kServerEventsPath[] = "/analytics/events";
// Built-in endpoints, used when the bundle's settings name none; they reach nobody.
inline constexpr char kDefaultIPhoneConfigEndPoint[] = "https://ios.analytics.corlith.invalid/analytics/config";
inline constexpr char kDefaultIPhoneEventsEndPoint[] = "https://ios.analytics.corlith.invalid/analytics/events";
inline constexpr char kDefaultConfigEndPoint[] = "https://analytics.corlith.invalid/analytics/config";
inline constexpr char kDefaultEventsEndPoint[] = "https://analytics.corlith.invalid/analytics/events";
// The HTTP port of the local server that the data builder's endpoint settings name
// (zanth-backend-server --file-port 8788).
inline constexpr int kLocalServerHttpPort = 8788;
// The bundle's property-list keys of the endpoint settings (written by the data builder).
inline constexpr char kBundleConfigEndPointKey[] = "ZanthAnalyticsConfigEndPoint";
inline constexpr char kBundleEventsEndPointKey[] = "ZanthAnalyticsEventsEndPoint";
} // namespace ZanthEngine::Analytics::Texts
