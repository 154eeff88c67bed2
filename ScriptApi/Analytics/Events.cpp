/*
 * Builds analytics events and session records and turns both into JSON text and back. An event
 * takes its time from gEventClock when it is constructed, collects members through
 * AppendParameter, and becomes a stored line in ToDataString; ExtractEventData later splits that
 * line into flags and JSON. A session record takes a similar path through SaveSessionInfo and
 * RestoreSessionInfo, with Json doing the text work in both directions. The clock and the time
 * zone text are shared by the whole process, so a change to either reaches every later caller.
 */
#include "ScriptApi/Analytics/Events.h"

#include <chrono>
#include <ctime>

#include "Foundation/Logging/LogAssert.h"
#include "Game/Wire/AnalyticsTexts.h"
#include "ScriptApi/Analytics/Json.h"

namespace ZanthEngine::Analytics
{
namespace
{
int64_t SystemClockMilliseconds()
{
    using namespace std::chrono;
    // system_clock is used because the value must count from the Unix epoch; a steady clock has no
    // such origin.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

EpochTime::Clock gEventClock = &SystemClockMilliseconds;
// While unset, the text is worked out from the device's offset on each call, so a zone change
// shows up without a restart.
std::optional<std::string> gTimeZoneText;
} // namespace

void EpochTime::SetClock(Clock clock) { gEventClock = clock != nullptr ? clock : &SystemClockMilliseconds; }

EpochTime EpochTime::CreateFromNow() { return EpochTime{gEventClock()}; }

int EpochTime::get_TimeZoneOffsetMinutes()
{
    // Reads the system time directly, not gEventClock, so replacing the event clock leaves the
    // offset alone.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC with daylight saving included: 19800 becomes 330
    // minutes.
    return int(local.tm_gmtoff / 60);
}

std::string EpochTime::TimeZoneTextForOffset(int offsetMinutes)
{
    // An offset of 330 gives hours 5 and minutes 30. Integer division truncates toward zero, and
    // std::to_string writes the minus sign of negative hours itself.
    int hours = offsetMinutes / 60;
    int minutes = offsetMinutes % 60;
    std::string text = hours < 0 ? std::string(Texts::kTimeZoneNegative) + std::to_string(hours)
                                 : std::string(Texts::kTimeZonePositive) + std::to_string(hours);
    // Whole hours carry no minutes part: 60 gives hours 1, minutes 0, and the separator is left
    // out.
    if (minutes > 0)
        text += Texts::kTimeZoneSeparator + std::to_string(minutes);
    return text;
}

std::string EpochTime::get_TimeZoneStringInGMT()
{
    return gTimeZoneText ? *gTimeZoneText : TimeZoneTextForOffset(get_TimeZoneOffsetMinutes());
}

void EpochTime::SetTimeZoneString(std::optional<std::string> text) { gTimeZoneText = std::move(text); }

// The time stamp is fixed here, not when the event is queued or sent. It is kept both as a member
// and as a parameter, so the getter and the written JSON agree.
AnalyticsEvent::AnalyticsEvent(const char* name, int32_t flags) : m_Flags(flags), m_TimeStamp(EpochTime::CreateFromNow())
{
    m_Parameters.Reserve(4); // type, time and the few members every event adds
    m_Parameters.Set(Texts::kEventType, name);
    m_Parameters.Set(Texts::kTimeStamp, m_TimeStamp.UnixMilliseconds);
}

std::optional<std::string> AnalyticsEvent::ToDataString() const
{
    // Serialize gives nothing when a text is not well-formed UTF-8 or a double is not finite; the
    // whole event is then unwritable and that empty result is passed on.
    std::optional<std::string> json = Json::Serialize(m_Parameters);
    if (!json || m_Flags == 0)
        return json;
    // The longest prefix is two marks, eight hex digits and the terminator, 11 bytes, so 16 hold
    // any flags value. CacheImmediately alone writes the digit 2 between the marks.
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%c%x%c", Texts::kFlagsStart, unsigned(m_Flags), Texts::kFlagsEnd);
    return prefix + *json;
}

// Reverses ToDataString. A line written without flags starts with the '{' of its JSON object, so
// kFlagsStart must stay a different character for the two forms to be told apart. Lines with no
// complete prefix come back whole with flags 0.
std::string AnalyticsEvent::ExtractEventData(const std::string& line, int32_t& flags)
{
    flags = 0;
    if (line.empty() || line[0] != Texts::kFlagsStart)
        return line;
    size_t end = line.find(Texts::kFlagsEnd);
    if (end == std::string::npos)
        return line;
    // A prefix that is not hexadecimal counts as no flags rather than stopping the queue.
    unsigned value = 0;
    // Two marks with nothing between them, end equal to 1, hold no digits and count as no flags.
    bool hex = end > 1;
    for (size_t i = 1; i < end && hex; ++i)
    {
        char c = line[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        // Tested before the multiplication: 0x0FFFFFFF times 16 plus 15 is 0xFFFFFFFF and still
        // fits, while one more would overflow 32 bits.
        if (digit < 0 || value > 0x0FFFFFFFu)
            hex = false;
        else
            value = value * 16 + unsigned(digit);
    }
    flags = hex ? int32_t(value) : 0;
    // The prefix is cut off even when its digits were unreadable, so the JSON survives. If nothing
    // follows the end mark, the line is returned unchanged.
    return end + 1 < line.size() ? line.substr(end + 1) : line;
}

AppStartEvent::AppStartEvent() : AnalyticsEvent(Texts::kEventAppStart, HighPriority) {}

// Counts of zero or less are left out to keep the line short, so a reader has to take a missing
// count as none. The duration is written whatever its value.
AppRunningEvent::AppRunningEvent(int64_t runningDuration, int64_t keyStrokes, int64_t clicks)
    : AnalyticsEvent(Texts::kEventAppRunning, None)
{
    if (clicks > 0)
        AppendParameter(Texts::kClicks, clicks);
    if (keyStrokes > 0)
        AppendParameter(Texts::kKeyPresses, keyStrokes);
    AppendParameter(Texts::kDuration, runningDuration);
}

DeviceInfoEvent::DeviceInfoEvent() : AnalyticsEvent(Texts::kEventDeviceInfo, CacheImmediately) {}
void DeviceInfoEvent::SetDeviceMake(const std::string& value) { AppendParameter(Texts::kDeviceMake, value); }
void DeviceInfoEvent::SetDeviceModel(const std::string& value) { AppendParameter(Texts::kDeviceModel, value); }
void DeviceInfoEvent::SetOSVersion(const std::string& value) { AppendParameter(Texts::kOSVer, value); }
void DeviceInfoEvent::SetGameEngineVersion(const std::string& value) { AppendParameter(Texts::kGameEngineVer, value); }
void DeviceInfoEvent::SetProcessorType(const std::string& value) { AppendParameter(Texts::kProcessorType, value); }
void DeviceInfoEvent::SetSystemMemorySize(int64_t megabytes)
{
    // Sent as text, unlike the numeric members of other events; passing the number itself would
    // change the JSON type.
    AppendParameter(Texts::kSystemMemorySize, std::to_string(megabytes));
}
void DeviceInfoEvent::SetDeviceId(const std::string& value) { AppendParameter(Texts::kDeviceId, value); }
void DeviceInfoEvent::SetAppVersion(const std::optional<std::string>& value)
{
    // An unknown version leaves the member out instead of writing null; the name and install mode
    // below follow the same rule.
    if (value)
        AppendParameter(Texts::kAppVer, *value);
}
void DeviceInfoEvent::SetAppName(const std::optional<std::string>& value)
{
    if (value)
        AppendParameter(Texts::kAppName, *value);
}
void DeviceInfoEvent::SetAppInstallMode(const std::optional<std::string>& value)
{
    if (value)
        AppendParameter(Texts::kAppInstallMode, *value);
}
void DeviceInfoEvent::SetIsRootedOrJailbroken(bool value)
{
    // Written only when true, so absence stands for false.
    if (value)
        AppendParameter(Texts::kRootedJailbroken, true);
}
void DeviceInfoEvent::SetTimezone(const std::string& value) { AppendParameter(Texts::kTimezone, value); }
void DeviceInfoEvent::SetChanged(const std::vector<std::string>& keys)
{
    // Each key becomes a Value of its own, giving a JSON array of strings; an empty vector still
    // writes an empty array.
    ValueList list;
    for (const std::string& key : keys)
        list.emplace_back(key);
    AppendParameter(Texts::kChanged, std::move(list));
}

TransactionEvent::TransactionEvent(const std::string& productId, double amount, const std::string& currency,
                                   const std::optional<std::string>& receiptPurchaseData,
                                   const std::optional<std::string>& signature, int64_t transactionId)
    : AnalyticsEvent(Texts::kEventTransaction, HighPriority)
{
    // The receipt is a nested object holding whichever of the two parts exist. With neither, the
    // member is missing altogether and not an empty object.
    if (receiptPurchaseData || signature)
    {
        ValueDictionary receipt;
        if (receiptPurchaseData)
            receipt.Set(Texts::kTransactionReceiptData, *receiptPurchaseData);
        if (signature)
            receipt.Set(Texts::kTransactionSignature, *signature);
        AppendParameter(Texts::kTransactionReceipt, std::move(receipt));
    }
    AppendParameter(Texts::kTransactionProductId, productId);
    // Kept as a double, so a NaN or infinite amount makes ToDataString give nothing for the whole
    // event.
    AppendParameter(Texts::kTransactionAmount, amount);
    AppendParameter(Texts::kTransactionCurrency, currency);
    AppendParameter(Texts::kTransactionId, transactionId);
}

UserInfoEvent::UserInfoEvent() : AnalyticsEvent(Texts::kEventUserInfo, CacheImmediately) {}
void UserInfoEvent::SetCustomUserId(const std::string& value) { AppendParameter(Texts::kCustomUserId, value); }
void UserInfoEvent::SetUserGender(const std::string& value) { AppendParameter(Texts::kGender, value); }
void UserInfoEvent::SetUserBirthYear(int32_t value) { AppendParameter(Texts::kBirthYear, int64_t(value)); }

CustomEvent::CustomEvent(const std::string& customEventName) : AnalyticsEvent(Texts::kEventCustom, None)
{
    AppendParameter(Texts::kCustomEventName, customEventName);
}

void CustomEvent::SetEventData(const std::optional<ValueDictionary>& data)
{
    // No data leaves the member out, while an empty dictionary is still added.
    if (data)
        AppendParameter(Texts::kCustomParams, *data);
}

GameSessionInfo GameSessionInfo::CreateGameSessionInfo(std::string appId, std::string userId, int64_t sessionId,
                                                       std::string platformName)
{
    // The archive time, high-priority count and debug mark keep their defaults of 0, 0 and false;
    // the caller sets them afterwards if needed.
    GameSessionInfo info;
    info.appId = std::move(appId);
    info.userId = std::move(userId);
    info.sessionId = sessionId;
    info.sdkVersion = Texts::kSdkVersionText;
    info.platformName = std::move(platformName);
    return info;
}

// allFields adds the count of high-priority events, which ToStringJson needs to save the full
// state. The archive time is written in neither case, so restoring a record leaves archivedTime as
// it was.
void GameSessionInfo::SaveSessionInfo(ValueDictionary& table, bool allFields) const
{
    table.Set(Texts::kApplicationId, appId);
    table.Set(Texts::kUserId, userId);
    table.Set(Texts::kSessionId, sessionId);
    table.Set(Texts::kPlatformName, platformName);
    table.Set(Texts::kSdkVersion, sdkVersion);
    if (debugDevice)
        table.Set(Texts::kDebugDevice, true);
    if (allFields)
        table.Set(Texts::kCountHighPriority, countHighPriority);
}

std::optional<std::string> GameSessionInfo::ToStringJson() const
{
    ValueDictionary table;
    SaveSessionInfo(table, true);
    return Json::Serialize(Value(std::move(table)));
}

// Two kinds of bad text end in false: a malformed unicode escape throws JsonError, while other
// broken structure reads as an empty value, which has no dictionary. Fields may already be
// overwritten when false is returned, so the object should not be used then.
bool GameSessionInfo::RestoreFromJson(const std::optional<std::string>& text)
{
    if (!text)
        return false;
    try
    {
        Value value = Json::Deserialize(*text);
        return value.AsDictionary() != nullptr && RestoreSessionInfo(*value.AsDictionary());
    }
    catch (const JsonError& error)
    {
        ZANTH_LOG_ERROR("Analytics: session record does not read: %s", error.what());
        return false;
    }
}

bool GameSessionInfo::RestoreSessionInfo(const ValueDictionary& table)
{
    // Accepts a text or null, null becoming an empty text. A missing key or another kind fails the
    // restore, which keeps a damaged record apart from one with an empty field.
    auto readText = [&](const char* key, std::string& out) {
        const Value* value = table.Find(key);
        if (value == nullptr || !(value->IsEmpty() || value->AsString() != nullptr))
            return false;
        out = value->AsString() != nullptr ? *value->AsString() : std::string();
        return true;
    };
    if (!readText(Texts::kApplicationId, appId) || !readText(Texts::kUserId, userId))
        return false;
    const Value* id = table.Find(Texts::kSessionId);
    // The id must have been read as an integer; a number written with a point reads as a double
    // and is refused.
    if (id == nullptr || id->AsInteger() == nullptr)
        return false;
    sessionId = *id->AsInteger();
    // An id of 0 is logged but accepted, so the session's events are not lost for it.
    if (sessionId == 0)
        ZANTH_LOG_ERROR("Analytics: restored session has no id (app %s, user %s)", appId.c_str(), userId.c_str());
    if (!readText(Texts::kPlatformName, platformName) || !readText(Texts::kSdkVersion, sdkVersion))
        return false;
    // Optional, because SaveSessionInfo writes it only when true; missing or of another kind reads
    // as false.
    const Value* debug = table.Find(Texts::kDebugDevice);
    debugDevice = debug != nullptr && debug->AsBoolean() != nullptr && *debug->AsBoolean();
    const Value* count = table.Find(Texts::kCountHighPriority);
    // Optional too, since a record saved without allFields has no count; it then starts from 0.
    countHighPriority = count != nullptr && count->AsInteger() != nullptr ? *count->AsInteger() : 0;
    return true;
}
} // namespace ZanthEngine::Analytics
