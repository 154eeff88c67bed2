/*
 * Checks the services around the player: remote and local notifications, deferred script events,
 * the ad and share kits, URL opening, version comparison and the backup mark. Most tests work on
 * shared objects reached through getters, so they reset those objects or take their own sink,
 * opener or listener out again before they end. Tests that depend on a frame start the engine
 * first and then run one phase by hand: kStreamingUpdate for due local notifications,
 * kPlatformEvents for script events and kit callbacks. What arrives is kept by small recording
 * classes and compared afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

#include "Platform/AdKit/AdKit.h"
#include "Platform/ShareKit/ShareKit.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ModuleInterfaces/PlatformInterface.h"
#include "Runtime/PlatformLayer/DeferredScriptEvents.h"
#include "Runtime/PlatformLayer/MessageQueue.h"
#include "Runtime/PlatformLayer/Notifications.h"
#include "Runtime/PlatformLayer/PlatformUtilities.h"
#include "Runtime/PlatformLayer/Tests/PlatformTestEnvironment.h"
#include "Runtime/PlatformLayer/URLOpening.h"

// Keys beside "aps" are what count as user info. The row with maze and from expects 2, while the
// last row expects 1, for x, since its alert and sound sit inside "aps".
TEST(RemoteNotifications, PayloadsBecomeRecords)
{
    const struct
    {
        const char* name;
        PayloadDictionary payload;
        const char* body;
        bool showView;
        int badge;
        const char* sound;
        size_t userInfoKeys; // 0: no user info
    } rows[] = {
        {"alert as text", {{"aps", PayloadDictionary{{"alert", "Your turn"}}}}, "Your turn", true, 0, "", 0},
        {"alert as a dictionary",
         {{"aps", PayloadDictionary{{"alert", PayloadDictionary{{"body", "Hi"}, {"show-view", false}}}, {"sound", "ping"}}}},
         "Hi", false, 0, "ping", 0},
        {"badge as text", {{"aps", PayloadDictionary{{"badge", "3"}}}}, "", true, 3, "", 0},
        {"badge as a number", {{"aps", PayloadDictionary{{"badge", 7.0}}}}, "", true, 7, "", 0},
        {"custom keys only", {{"maze", "12"}, {"from", "ann"}}, "", true, 0, "", 2},
        {"wrong kinds keep the defaults", {{"aps", PayloadDictionary{{"alert", 5.0}, {"sound", true}}}, {"x", 1.0}}, "", true, 0,
         "", 1},
    };
    for (const auto& row : rows)
    {
        const RemoteNotificationRecord record = ParseRemoteNotification(row.payload);
        EXPECT_EQ(row.body, record.alertBody) << row.name;
        EXPECT_EQ(row.showView, record.showView) << row.name;
        EXPECT_EQ(row.badge, record.badgeNumber) << row.name;
        EXPECT_EQ(row.sound, record.soundName) << row.name;
        EXPECT_EQ(row.userInfoKeys, record.userInfo != nullptr ? record.userInfo->size() : 0u) << row.name;
        // Without custom keys the pointer itself has to be null. The size check above would also
        // accept an empty dictionary.
        EXPECT_EQ(row.userInfoKeys == 0, record.userInfo == nullptr) << row.name;
    }
}

TEST(RemoteNotifications, TheTokenIsNullUntilARegistrationAnswersWithIt)
{
    NotificationCenterModel& notifications = GetNotifications();
    notifications.Reset();
    EXPECT_EQ(nullptr, notifications.GetDeviceToken());
    // No test token is set yet, so this registration fails: the token stays null and the error
    // text says why.
    notifications.RegisterForRemoteNotifications(1 | 4);
    EXPECT_EQ(nullptr, notifications.GetDeviceToken());
    EXPECT_EQ("not available", notifications.GetRegistrationError());

    // The token becomes readable through the next registration, which also empties the earlier
    // error. The types then read 2, the latest mask, and not 7, which joining it with the earlier
    // 1 | 4 would give.
    notifications.SetTestDeviceToken({0xAB, 0xCD});
    notifications.RegisterForRemoteNotifications(2);
    ASSERT_NE(nullptr, notifications.GetDeviceToken());
    EXPECT_EQ((std::vector<uint8_t>{0xAB, 0xCD}), *notifications.GetDeviceToken());
    EXPECT_EQ("", notifications.GetRegistrationError());
    EXPECT_EQ(2, notifications.GetRegisteredTypes());

    // A null error text is replaced by a fixed one, so a failure still differs from the empty text
    // that stands for success.
    notifications.SetRegistrationError(nullptr);
    EXPECT_EQ("unknown error", notifications.GetRegistrationError());
    notifications.Reset();
}

TEST(LocalNotifications, ADueNotificationFiresFromTheTimerAndALaterOneWaits)
{
    NotificationCenterModel& notifications = GetNotifications();
    notifications.Reset();
    const double now = SecondsSinceReferenceDate();
    // Ten seconds in the past is due on the first pass. The second is a day ahead, so it stays
    // scheduled however slowly the test runs.
    notifications.Schedule({now - 10, true, 4});
    notifications.Schedule({now + 3600 * 24, false, -1});
    StartPlatformEngineForTests();
    RunFramePhase(FramePhase::kStreamingUpdate);
    ASSERT_EQ(1u, notifications.GetReceivedLocal().size());
    EXPECT_EQ(4, notifications.GetReceivedLocal()[0].badgeNumber);
    ASSERT_EQ(1u, notifications.GetScheduled().size());
    EXPECT_EQ(-1, notifications.GetScheduled()[0].badgeNumber);
    // Passing a time two days ahead makes the waiting one due without any delay. Received
    // notifications add up, so the count goes from 1 to 2.
    notifications.FireDue(now + 3600 * 48);
    EXPECT_EQ(2u, notifications.GetReceivedLocal().size());
    notifications.Reset();
}

namespace
{
// Keeps the calls as "Class.Method" in order of arrival, so one comparison covers the names, the
// number and the order.
class RecordingEventSink : public IDeferredScriptEventSink
{
public:
    void Fire(const char* className, const char* methodName) override
    {
        calls.push_back(std::string(className) + "." + methodName);
    }
    std::vector<std::string> calls;
};

class RecordingURLOpener : public IURLOpener
{
public:
    void Open(const std::string& address) override { opened.push_back(address); }
    std::vector<std::string> opened;
};
} // namespace

TEST(DeferredScriptEvents, RaisedFlagsCoalesceIntoOneCallEachInTheNextFrame)
{
    StartPlatformEngineForTests();
    RecordingEventSink sink;
    SetIDeferredScriptEventSink(&sink);
    ZanthADBannerLoaded();
    // The banner flag is raised a second time before any frame has run, yet the list below holds a
    // single banner call.
    ZanthADBannerLoaded();
    ZanthUpdateDisplayList();
    ZanthADInterstitialLoaded();
    RunFramePhase(FramePhase::kPlatformEvents);
    // The second run has to add nothing: a flag still raised after its delivery would show up as a
    // repeated entry.
    RunFramePhase(FramePhase::kPlatformEvents);
    // The sink is a local object, so it is taken out before the test returns.
    SetIDeferredScriptEventSink(nullptr);
    // Delivery has its own order. The display update comes first although the banner was raised
    // before it.
    EXPECT_EQ((std::vector<std::string>{"Display.FireDisplaysUpdated", "ADBannerView.FireBannerWasLoaded",
                                        "ADInterstitialAd.FireInterstitialWasLoaded"}),
              sink.calls);
    // Without a script runtime the classes are missing: the calls are skipped.
    ZanthADBannerActionFinished();
    DeliverDeferredScriptEvents();
}

TEST(PlatformKits, TheFrameDeliversTheKitsEventsAndAComposeSheetsAnswerReachesTheMessageQueue)
{
    StartPlatformEngineForTests();
    struct Heard : AdKit::IRewardedVideoListener
    {
        int failures = 0;
        void DidFailToLoadRewardedVideo(const std::string&, const std::string&) override { ++failures; }
    } heard;
    AdKit::RewardedVideos::Get().Reset();
    AdKit::RewardedVideos::Get().AddListener(&heard);
    AdKit::RewardedVideos::Get().ShowRewardedVideo(AdKit::kLocationStore);
    ShareKit::Sheets::Get().Reset();
    ShareKit::Sheets::Get().Script({ShareKit::kTwitter}, true);
    ShareKit::Sheets::Get().ShareMessageToService("hi", ShareKit::kTwitter, "", "Result", "Shared");
    // The queue is shared and may already hold messages, so growth is measured from here, and
    // further down the last delivered message is the one compared.
    const size_t queued = GetMessageQueue().Size();
    RunFramePhase(FramePhase::kPlatformEvents);
    EXPECT_EQ(heard.failures, 1);
    EXPECT_EQ(GetMessageQueue().Size(), queued + 1);
    std::vector<std::string> delivered;
    GetMessageQueue().Deliver([&](const QueuedMessage& m) { delivered.push_back(m.objectName + "." + m.methodName); });
    EXPECT_EQ(delivered.back(), "Result.Shared");
    // The listener lives on this stack frame and has to leave the kit's list before the test ends.
    AdKit::RewardedVideos::Get().RemoveListener(&heard);
    AdKit::RewardedVideos::Get().Reset();
    ShareKit::Sheets::Get().Reset();
}

TEST(URLOpening, AddressesGoToTheOpenerAsTheyAreAndOptionsAreRefused)
{
    StartPlatformEngineForTests();
    RecordingURLOpener opener;
    SetIURLOpener(&opener);
    // Spaces, ampersands and shell characters have to arrive unchanged, with no quoting or
    // escaping added.
    GetIPlatform().OpenURL("https://example.com/a b?c=1&d=$(rm -rf ~)");
    // Neither an address that starts with a dash nor an empty one may reach the opener, so the
    // list below has one entry.
    GetIPlatform().OpenURL("--help");
    GetIPlatform().OpenURL("");
    SetIURLOpener(nullptr);
    EXPECT_EQ((std::vector<std::string>{"https://example.com/a b?c=1&d=$(rm -rf ~)"}), opener.opened);
}

TEST(PlatformUtilities, VersionsCompareByNumberAndMissingFilesTakeNoBackupMark)
{
    // Parts compare as numbers: 10.0 is above 9.3 and 6.10 above 6.9, where a comparison as text
    // would say the opposite. A missing part counts as zero and the text after a dash is ignored,
    // so 6.1.0-13-amd64 equals 6.1.
    const struct
    {
        const char* a;
        const char* b;
        int order;
    } rows[] = {{"4.3", "4.3", 0}, {"4.3.5", "4.3", 1}, {"4.3", "5.0", -1}, {"10.0", "9.3", 1}, {"6.1.0-13-amd64", "6.1", 0},
                {"6.10", "6.9", 1}};
    for (const auto& row : rows)
        EXPECT_EQ(row.order, CompareSystemVersions(row.a, row.b)) << row.a << " " << row.b;
    EXPECT_TRUE(IsSystemVersionInRange("0", "100000"));
    EXPECT_FALSE(IsSystemVersionInRange("100000", "100001"));

    TemporaryFolder folder;
    // The folder is new and empty, so the path names no file and the call answers -1.
    EXPECT_EQ(-1, SetExcludedFromBackup((folder.Path() + "/missing").c_str()));
}
