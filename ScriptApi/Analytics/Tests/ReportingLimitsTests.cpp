/*
 * Checks the limits put on reports before they are queued: the size and kind of event data, names,
 * currencies and user ids, and the number of custom events in an hour. The check functions take
 * their limits from a SessionConfig, here one with the built-in values, and answer with an
 * AnalyticsResult. The hourly count lives in SessionValues, which HandleCustomEventCount reads and
 * updates with the time it is given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "ScriptApi/Analytics/EventStore.h"
#include "ScriptApi/Analytics/ReportingLimits.h"
#include "ScriptApi/Analytics/SessionConfig.h"
#include "ScriptApi/Analytics/SessionValues.h"

using namespace ZanthEngine::Analytics;

namespace
{
// The keys are "k0", "k1" and so on, two characters long for the first ten entries.
ValueDictionary ReportingLimitsData(int entries, size_t valueLength)
{
    ValueDictionary data;
    for (int i = 0; i < entries; ++i)
        data.Set("k" + std::to_string(i), std::string(valueLength, 'v'));
    return data;
}

// The members are built in this order because the store needs the folder and the configuration
// needs the store. No configuration is stored there, so the built-in limits apply.
struct ReportingLimitsConfig
{
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zanth-analytics-limits-" + std::to_string(getpid()));
    FileStore store{folder.string()};
    SessionConfig config{"LinuxPlayer", store, "config"};
    ~ReportingLimitsConfig() { std::filesystem::remove_all(folder); }
};
} // namespace

TEST(AnalyticsReportingLimits, RefusedReportsTable)
{
    ReportingLimitsConfig fixture;
    const SessionConfig& config = fixture.config;
    // Ten entries "k0".."k9" (20 key characters) with 48-character values: 500 in all, then one more.
    ValueDictionary atLimit = ReportingLimitsData(10, 48);
    ValueDictionary overLimit = atLimit;
    // Replaces the value of "k9", so there are still ten entries: 20 key characters, nine values
    // of 48 and one of 49 make 501.
    overLimit.Set("k9", std::string(49, 'v'));
    ValueDictionary withList;
    withList.Set("list", ValueList{1});
    ValueDictionary absentValue;
    // The key alone fills the 500 characters, and the absent value adds none, so the data is just
    // within the limit.
    absentValue.Set(std::string(500, 'k'), nullptr);
    // The checks run while the table is built; the loop below compares the answers. Lengths are
    // counted in characters, not bytes: the currency of 20 characters with one of two bytes is 21
    // bytes long and passes, while 21 letters are refused.
    const struct
    {
        const char* what;
        AnalyticsResult result;
        AnalyticsResult expected;
    } kCases[] = {
        {"11 items", CheckCustomEvent(config, "e", ReportingLimitsData(11, 1)), AnalyticsResult::TooManyItems},
        {"500 characters", CheckCustomEvent(config, "e", atLimit), AnalyticsResult::Ok},
        {"501 characters", CheckCustomEvent(config, "e", overLimit), AnalyticsResult::SizeLimitReached},
        {"a list value", CheckCustomEvent(config, "e", withList), AnalyticsResult::InvalidData},
        {"absent value counts its key", CheckCustomEvent(config, "e", absentValue), AnalyticsResult::Ok},
        {"no data", CheckCustomEvent(config, "e", std::nullopt), AnalyticsResult::Ok},
        {"no name", CheckCustomEvent(config, "", std::nullopt), AnalyticsResult::InvalidData},
        {"101-character name", CheckCustomEvent(config, std::string(101, 'n'), std::nullopt), AnalyticsResult::SizeLimitReached},
        {"21-character currency", CheckTransaction(config, "gem", std::string(21, 'c')), AnalyticsResult::SizeLimitReached},
        {"20 two-byte characters", CheckTransaction(config, "gem", std::string(20, 'c').replace(0, 1, "\xC3\xA9")), AnalyticsResult::Ok},
        {"empty product", CheckTransaction(config, "", "EUR"), AnalyticsResult::InvalidData},
        {"long user id", CheckUserId(config, std::string(101, 'u')), AnalyticsResult::SizeLimitReached},
    };
    for (const auto& row : kCases)
        EXPECT_EQ(row.result, row.expected) << row.what;
}

TEST(AnalyticsReportingLimits, FixedHourWindow)
{
    // Built from an empty dictionary without a store, so the count is held in memory.
    SessionValues values{ValueDictionary()};
    const int64_t start = 5000000;
    // The first accepted event opens the window, so it runs from 5000000 and not from a full hour
    // of the clock.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(HandleCustomEventCount(values, start + i, 100)) << i;
    // This is the last millisecond of the window opened at start. One millisecond later a new one
    // begins, even though the latest accepted event came 99 milliseconds after start.
    EXPECT_FALSE(HandleCustomEventCount(values, start + k_CustomEventLimitTimeInMillSec - 1, 100)) << "the 101st";
    EXPECT_TRUE(HandleCustomEventCount(values, start + k_CustomEventLimitTimeInMillSec, 100)) << "a new window";
    // The event that opens a window is counted in it, so the count restarts at 1 and not at 0.
    EXPECT_EQ(*values.GetItem("customEventCount")->AsInteger(), 1);
}
