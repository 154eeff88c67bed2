#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ScriptApi/Analytics/Value.h"

namespace ZanthEngine::Analytics
{
class SessionConfig;
class SessionValues;

enum class AnalyticsResult
{
    Ok = 0,
    NotInitialized = 1,
    AnalyticsDisabled = 2,
    TooManyItems = 3,
    SizeLimitReached = 4,
    TooManyRequests = 5,
    InvalidData = 6,
    UnsupportedPlatform = 7,
};

inline constexpr int64_t k_CustomEventLimitTimeInMillSec = 3600000;

// Length of UTF-8 text in UTF-16 units, as the limits count characters.
size_t Utf16Length(std::string_view text);

// Keys plus value texts of a custom event's data; valid is false (and the size 0) when a value is a
// list or a dictionary.
int64_t CalculateCustomEventSize(const ValueDictionary& data, bool& valid);

// The checks of a custom event before the per-hour limit: Ok or the reason it is refused.
AnalyticsResult CheckCustomEvent(const SessionConfig& config, const std::optional<std::string>& name,
                                 const std::optional<ValueDictionary>& data);
AnalyticsResult CheckTransaction(const SessionConfig& config, const std::string& productId, const std::string& currency);
AnalyticsResult CheckUserId(const SessionConfig& config, const std::optional<std::string>& userId);

// A fixed one-hour window starting at the first event after the last one ran out; counts only an accepted
// event. The values are stored without saving.
bool HandleCustomEventCount(SessionValues& values, int64_t now, int64_t limit);
} // namespace ZanthEngine::Analytics
