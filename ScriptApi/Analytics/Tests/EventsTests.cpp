/*
 * Checks what analytics events and the session record look like when written out and read back. An
 * event collects its members in a dictionary that keeps their order, and ToDataString turns it
 * into one line, with a flag prefix when the event has flags; ExtractEventData splits such a line
 * again. The session record goes to JSON and back through ToStringJson and RestoreFromJson. A
 * fixed clock makes the time stamps comparable.
 */
#include <gtest/gtest.h>

#include "Game/Wire/AnalyticsTexts.h"
#include "ScriptApi/Analytics/Events.h"
#include "ScriptApi/Analytics/Json.h"

using namespace ZanthEngine::Analytics;

namespace
{
int64_t EventsTestsClock() { return 1700000000123; }

// The keys come in the order they were set, so a comparison also catches a member that moved.
std::vector<std::string> EventsTestsKeys(const AnalyticsEvent& event)
{
    std::vector<std::string> keys;
    for (const auto& member : event.get_Parameters())
        keys.push_back(member.first);
    return keys;
}

class AnalyticsEvents : public ::testing::Test
{
protected:
    void SetUp() override { EpochTime::SetClock(&EventsTestsClock); }
    // Takes the fixed clock out again, so that tests of other fixtures in this process do not
    // inherit it.
    void TearDown() override { EpochTime::SetClock(nullptr); }
};
} // namespace

TEST_F(AnalyticsEvents, MembersInTheirOrder)
{
    using namespace Texts;
    using Keys = std::vector<std::string>;
    // Counts of 0 clicks and key presses are left out, while the duration stays the last member
    // either way.
    EXPECT_EQ(EventsTestsKeys(AppRunningEvent(12, 0, 0)), (Keys{kEventType, kTimeStamp, kDuration}));
    EXPECT_EQ(EventsTestsKeys(AppRunningEvent(12, 3, 4)), (Keys{kEventType, kTimeStamp, kClicks, kKeyPresses, kDuration}));
    TransactionEvent plain("gem", 0.99, "EUR", std::nullopt, std::nullopt, 7);
    EXPECT_EQ(EventsTestsKeys(plain), (Keys{kEventType, kTimeStamp, kTransactionProductId, kTransactionAmount,
                                            kTransactionCurrency, kTransactionId}));
    // A signature without a receipt text still makes a receipt member, holding the signature
    // alone; with neither, as above, the member is missing.
    TransactionEvent signedOnly("gem", 0.99, "EUR", std::nullopt, "sig", 7);
    ValueDictionary receipt;
    receipt.Set(kTransactionSignature, "sig");
    EXPECT_EQ(*signedOnly.get_Parameters().Find(kTransactionReceipt), Value(receipt));
    DeviceInfoEvent device;
    // A false flag and an absent version add no member, so the memory size follows the time stamp
    // directly. It is written as the text "2048", not as a number.
    device.SetIsRootedOrJailbroken(false);
    device.SetAppVersion(std::nullopt);
    device.SetSystemMemorySize(2048);
    EXPECT_EQ(EventsTestsKeys(device), (Keys{kEventType, kTimeStamp, kSystemMemorySize}));
    EXPECT_EQ(*device.get_Parameters().Find(kSystemMemorySize), Value("2048"));
    EXPECT_EQ(*AppStartEvent().get_Parameters().Find(kTimeStamp), Value(int64_t(1700000000123)));
    EXPECT_TRUE(AppStartEvent().get_HighPriority());
    EXPECT_TRUE(device.get_CacheImmediately());
}

TEST_F(AnalyticsEvents, StoredLinesRoundTripTheirFlags)
{
    CustomEvent custom("level");
    ValueDictionary data;
    data.Set("score", 10);
    custom.SetEventData(data);
    std::optional<std::string> bare = custom.ToDataString();
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->front(), '{');
    // Starts at -1 so that the 0 checked below must have been written by the call: a line without
    // a prefix is returned whole, with no flags.
    int32_t flags = -1;
    EXPECT_EQ(AnalyticsEvent::ExtractEventData(*bare, flags), *bare);
    EXPECT_EQ(flags, 0);

    // Both flags together give the 3 that must come back from the stored line.
    class BothFlags : public AnalyticsEvent
    {
    public:
        BothFlags() : AnalyticsEvent("both", HighPriority | CacheImmediately) {}
    } both;
    std::optional<std::string> line = both.ToDataString();
    ASSERT_TRUE(line);
    std::string json = AnalyticsEvent::ExtractEventData(*line, flags);
    EXPECT_EQ(flags, 3);
    EXPECT_EQ(Json::Deserialize(json), Value(both.get_Parameters()));

    // Two damaged prefixes. The first has no end mark, so the whole line is returned untouched;
    // the second has one around an unreadable number, so the prefix is cut off and the flags read
    // as 0.
    const std::string kOdd[] = {std::string(1, Texts::kFlagsStart) + "3{\"a\":1}",
                                std::string(1, Texts::kFlagsStart) + "zz" + Texts::kFlagsEnd + "{}"};
    EXPECT_EQ(AnalyticsEvent::ExtractEventData(kOdd[0], flags), kOdd[0]);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(AnalyticsEvent::ExtractEventData(kOdd[1], flags), "{}");
    EXPECT_EQ(flags, 0);
}

TEST_F(AnalyticsEvents, SessionRecordFiles)
{
    GameSessionInfo info = GameSessionInfo::CreateGameSessionInfo("app", "user", 42, "LinuxPlayer");
    info.countHighPriority = 2;
    info.archivedTime = 99;
    ValueDictionary header;
    // With false the count of 2 stays out of the header, while the file written by ToStringJson
    // keeps it.
    info.SaveSessionInfo(header, false);
    EXPECT_FALSE(header.Contains(Texts::kCountHighPriority));
    EXPECT_FALSE(header.Contains(Texts::kDebugDevice));
    std::optional<std::string> file = info.ToStringJson();
    ASSERT_TRUE(file);
    GameSessionInfo restored;
    ASSERT_TRUE(restored.RestoreFromJson(file));
    EXPECT_EQ(restored.sessionId, 42);
    EXPECT_EQ(restored.countHighPriority, 2);
    // The archive time is not part of the file, so the 99 set above comes back as 0.
    EXPECT_EQ(restored.archivedTime, 0);
    EXPECT_EQ(restored.sdkVersion, Texts::kSdkVersionText);

    // The dictionary is copied within this statement because the parsed value that owns it ends
    // with it.
    ValueDictionary noId = Json::Deserialize(*file).AsDictionary() ? *Json::Deserialize(*file).AsDictionary() : ValueDictionary();
    noId.Remove(Texts::kSessionId);
    EXPECT_FALSE(GameSessionInfo().RestoreFromJson(Json::Serialize(Value(noId))));
    // The id must be present, but 0 is accepted as its value.
    noId.Set(Texts::kSessionId, 0);
    EXPECT_TRUE(GameSessionInfo().RestoreFromJson(Json::Serialize(Value(noId))));
    noId.Set(Texts::kUserId, 5);
    // A user id of the wrong kind, a number, refuses the whole record.
    EXPECT_FALSE(GameSessionInfo().RestoreFromJson(Json::Serialize(Value(noId))));
    EXPECT_FALSE(GameSessionInfo().RestoreFromJson(std::nullopt));
    EXPECT_FALSE(GameSessionInfo().RestoreFromJson(std::string("{\"a\":\"\\u12")));
}

TEST_F(AnalyticsEvents, TimeZoneTexts)
{
    // Offsets are in minutes: 330 is 5 hours and 30 minutes.
    EXPECT_EQ(EpochTime::TimeZoneTextForOffset(330), "GMT+5:30");
    EXPECT_EQ(EpochTime::TimeZoneTextForOffset(-210), "GMT-3");
    EXPECT_EQ(EpochTime::TimeZoneTextForOffset(0), "GMT+0");
}
