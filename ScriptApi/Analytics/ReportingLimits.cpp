/*
 * Decides whether a custom event, a transaction or a user id may be reported, by measuring it
 * against the limits in SessionConfig. Sizes are counted in UTF-16 units although the texts are
 * UTF-8, and values are measured by the text form ValueText gives them. The Check functions store
 * nothing, and their first failing test picks the result. HandleCustomEventCount does keep state
 * in SessionValues: each call that returns true counts one event.
 */
#include "ScriptApi/Analytics/ReportingLimits.h"

#include "ScriptApi/Analytics/Logger.h"

#include <charconv>

#include "Foundation/Logging/LogAssert.h"
#include "Game/Wire/AnalyticsTexts.h"
#include "ScriptApi/Analytics/SessionConfig.h"
#include "ScriptApi/Analytics/SessionValues.h"

namespace ZanthEngine::Analytics
{
namespace
{
std::string ValueText(const Value& value)
{
    switch (value.GetKind())
    {
    case Value::Kind::String: return *value.AsString();
    case Value::Kind::Boolean: return *value.AsBoolean() ? "True" : "False";
    case Value::Kind::Integer: return std::to_string(*value.AsInteger());
    case Value::Kind::Double:
    {
        char buffer[64];
        // With no precision given, to_chars writes the shortest text that reads back as the same
        // double, such as 0.1. The buffer holds the longest of these, so error is not tested.
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *value.AsDouble());
        return std::string(buffer, end);
    }
    default: return std::string();
    }
}

size_t Utf16LengthOf(std::string_view text);

// The length of ValueText without building it: the limit is checked for every custom event.
size_t ValueTextLength(const Value& value)
{
    if (const std::string* text = value.AsString())
        return Utf16LengthOf(*text);
    if (const int64_t* number = value.AsInteger())
    {
        // An int64_t needs at most 20 characters, 19 digits and a sign.
        char digits[24];
        return size_t(std::to_chars(digits, digits + sizeof digits, *number).ptr - digits);
    }
    // What is left gives ASCII or empty text, where bytes and UTF-16 units are equal in number.
    return ValueText(value).size();
}
} // namespace

namespace
{
// Defines the function declared above: the unnamed namespace blocks of one source are the same
// namespace.
size_t Utf16LengthOf(std::string_view text) { return Utf16Length(text); }
} // namespace

size_t Utf16Length(std::string_view text)
{
    size_t units = 0;
    for (unsigned char c : text)
    {
        // Continuation bytes add nothing, so 0xC3 0xA9 counts 1, while 0xF0 0x9F 0x98 0x80 counts
        // 2: one here and one below.
        if ((c & 0xC0) != 0x80)
            ++units;
        if ((c & 0xF8) == 0xF0)
            ++units; // four-byte sequences are surrogate pairs
    }
    return units;
}

// Adds up key and value lengths: "level" = 12 and "won" = true give 5 + 2 + 3 + 4 = 14. valid
// turns true after the last entry, and the size has a meaning only then.
int64_t CalculateCustomEventSize(const ValueDictionary& data, bool& valid)
{
    int64_t total = 0;
    valid = false;
    for (const auto& [key, value] : data)
    {
        if (value.AsList() != nullptr || value.AsDictionary() != nullptr)
            return 0;
        total += int64_t(Utf16Length(key));
        if (!value.IsEmpty())
            total += int64_t(ValueTextLength(value));
    }
    valid = true;
    return total;
}

// The order of the tests decides the result: an overlong name gives SizeLimitReached even with
// analytics disabled, while the data is measured only when enabled. Limits are inclusive, so a
// name of exactly the maximum length passes.
AnalyticsResult CheckCustomEvent(const SessionConfig& config, const std::optional<std::string>& name,
                                 const std::optional<ValueDictionary>& data)
{
    if (!name || name->empty())
        return AnalyticsResult::InvalidData;
    if (int64_t(Utf16Length(*name)) > config.m_MaxCustomEventNameSize)
        return AnalyticsResult::SizeLimitReached;
    if (!config.m_AnalyticsEnabled)
        return AnalyticsResult::AnalyticsDisabled;
    if (!data)
        return AnalyticsResult::Ok;
    if (int64_t(data->Size()) > config.m_CustomEventMaxNumbOfItems)
    {
        ZANTH_ANALYTICS_INFO("Analytics: custom event has " + std::to_string(data->Size()) + " items, more than " +
                             std::to_string(config.m_CustomEventMaxNumbOfItems));
        return AnalyticsResult::TooManyItems;
    }
    bool valid = false;
    // This call fills valid, so the test of it must come after. A list or dictionary returns size
    // 0, which passes a limit of zero or more and is then reported as InvalidData.
    if (CalculateCustomEventSize(*data, valid) > config.m_CustomEventMaxTotalItemsSize)
    {
        ZANTH_ANALYTICS_INFO("Analytics: custom event data exceeds " + std::to_string(config.m_CustomEventMaxTotalItemsSize) +
                             " characters");
        return AnalyticsResult::SizeLimitReached;
    }
    if (!valid)
    {
        ZANTH_ANALYTICS_INFO("Analytics: custom event data holds a list or a dictionary");
        return AnalyticsResult::InvalidData;
    }
    return AnalyticsResult::Ok;
}

AnalyticsResult CheckTransaction(const SessionConfig& config, const std::string& productId, const std::string& currency)
{
    if (productId.empty() || currency.empty())
        return AnalyticsResult::InvalidData;
    if (int64_t(Utf16Length(productId)) > config.m_MaxProductIdSize ||
        int64_t(Utf16Length(currency)) > config.m_MaxCurrencySize)
        return AnalyticsResult::SizeLimitReached;
    // Tested last, so bad arguments are reported as such even while analytics is disabled.
    return config.m_AnalyticsEnabled ? AnalyticsResult::Ok : AnalyticsResult::AnalyticsDisabled;
}

AnalyticsResult CheckUserId(const SessionConfig& config, const std::optional<std::string>& userId)
{
    if (!userId || userId->empty())
        return AnalyticsResult::InvalidData;
    if (int64_t(Utf16Length(*userId)) > config.m_MaxUserIdSize)
        return AnalyticsResult::SizeLimitReached;
    return config.m_AnalyticsEnabled ? AnalyticsResult::Ok : AnalyticsResult::AnalyticsDisabled;
}

bool HandleCustomEventCount(SessionValues& values, int64_t now, int64_t limit)
{
    const Value* storedStart = values.GetItem(Texts::kCustomEventWindowStart);
    // A missing or non-integer start is taken as one full window ago, so the test below fails and
    // a new window opens.
    int64_t start = storedStart != nullptr && storedStart->AsInteger() != nullptr ? *storedStart->AsInteger()
                                                                                : now - k_CustomEventLimitTimeInMillSec;
    int64_t count = 1;
    if (now - start < k_CustomEventLimitTimeInMillSec)
    {
        const Value* stored = values.GetItem(Texts::kCustomEventCount);
        count = stored != nullptr && stored->AsInteger() != nullptr ? *stored->AsInteger() : 0;
        // A refusal writes nothing, so refused events neither lengthen the window nor raise the
        // count. With a limit of 2 the first event stores 1, the second stores 2, and the third is
        // refused until the window has run out.
        if (count >= limit)
            return false;
        ++count;
    }
    else
        values.PutItem(Texts::kCustomEventWindowStart, now, false);
    values.PutItem(Texts::kCustomEventCount, count, false);
    return true;
}
} // namespace ZanthEngine::Analytics
