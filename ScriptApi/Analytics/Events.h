#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ScriptApi/Analytics/Value.h"

namespace ZanthEngine::Analytics
{
// Milliseconds since 1970-01-01 on the UTC clock.
struct EpochTime
{
    int64_t UnixMilliseconds = 0;

    // The clock of UTC milliseconds; tests replace it. A test seam of this clock, not a service of
    // another module: it is never null, null restores the system's.
    using Clock = int64_t (*)();
    static void SetClock(Clock clock);
    static EpochTime CreateFromNow();
    // Offset of the device's time zone now, in minutes.
    static int get_TimeZoneOffsetMinutes();
    // "GMT+5:30" style; an explicitly set text wins.
    static std::string get_TimeZoneStringInGMT();
    static std::string TimeZoneTextForOffset(int offsetMinutes);
    static void SetTimeZoneString(std::optional<std::string> text);
};

enum EventFlags : int32_t
{
    None = 0,
    HighPriority = 1,
    CacheImmediately = 2,
};

class AnalyticsEvent
{
public:
    virtual ~AnalyticsEvent() = default;

    const ValueDictionary& get_Parameters() const { return m_Parameters; }
    int32_t get_Flags() const { return m_Flags; }
    bool get_HighPriority() const { return (m_Flags & HighPriority) != 0; }
    bool get_CacheImmediately() const { return (m_Flags & CacheImmediately) != 0; }
    EpochTime get_EventTimeStamp() const { return m_TimeStamp; }

    void AppendParameter(std::string_view key, Value value) { m_Parameters.Set(key, std::move(value)); }

    // The stored line: the JSON, with a flags prefix when any flag is set; nothing when it cannot be written.
    std::optional<std::string> ToDataString() const;
    // The JSON of a stored line and its flags.
    static std::string ExtractEventData(const std::string& line, int32_t& flags);

protected:
    AnalyticsEvent(const char* name, int32_t flags);

    int32_t m_Flags = 0;

private:
    ValueDictionary m_Parameters;
    EpochTime m_TimeStamp;
};

class AppStartEvent : public AnalyticsEvent
{
public:
    AppStartEvent();
};

class AppRunningEvent : public AnalyticsEvent
{
public:
    AppRunningEvent(int64_t runningDuration, int64_t keyStrokes, int64_t clicks);
};

class DeviceInfoEvent : public AnalyticsEvent
{
public:
    DeviceInfoEvent();
    void SetDeviceMake(const std::string& value);
    void SetDeviceModel(const std::string& value);
    void SetOSVersion(const std::string& value);
    void SetGameEngineVersion(const std::string& value);
    void SetProcessorType(const std::string& value);
    void SetSystemMemorySize(int64_t megabytes);
    void SetDeviceId(const std::string& value);
    void SetAppVersion(const std::optional<std::string>& value);
    void SetAppName(const std::optional<std::string>& value);
    void SetAppInstallMode(const std::optional<std::string>& value);
    void SetIsRootedOrJailbroken(bool value);
    void SetTimezone(const std::string& value);
    void SetChanged(const std::vector<std::string>& keys);
};

class TransactionEvent : public AnalyticsEvent
{
public:
    TransactionEvent(const std::string& productId, double amount, const std::string& currency,
                     const std::optional<std::string>& receiptPurchaseData, const std::optional<std::string>& signature,
                     int64_t transactionId);
};

class UserInfoEvent : public AnalyticsEvent
{
public:
    UserInfoEvent();
    void SetCustomUserId(const std::string& value);
    void SetUserGender(const std::string& value);
    void SetUserBirthYear(int32_t value);
};

class CustomEvent : public AnalyticsEvent
{
public:
    explicit CustomEvent(const std::string& customEventName);
    void SetEventData(const std::optional<ValueDictionary>& data);
};

// The identity of one session and its delivery state; heads every upload and every archive.
class GameSessionInfo
{
public:
    static GameSessionInfo CreateGameSessionInfo(std::string appId, std::string userId, int64_t sessionId,
                                                 std::string platformName);

    // Nulls in a restored file read as empty texts.
    std::string appId;
    std::string userId;
    int64_t sessionId = 0;
    std::string sdkVersion;
    int64_t archivedTime = 0;
    int64_t countHighPriority = 0;
    bool debugDevice = false;
    std::string platformName;

    void ResetNonSessionData()
    {
        archivedTime = 0;
        countHighPriority = 0;
    }
    void SaveSessionInfo(ValueDictionary& table, bool allFields) const;
    std::optional<std::string> ToStringJson() const;
    bool RestoreFromJson(const std::optional<std::string>& text);

private:
    bool RestoreSessionInfo(const ValueDictionary& table);
};
} // namespace ZanthEngine::Analytics
