/*
 * Runs the ad layer through its three outcomes with a listener that writes each event down as a
 * line of text, then compares the lines in order. The kit is one shared instance, so the test
 * resets it at both ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/AdKit/AdKit.h"

namespace
{
struct HeardVideos : AdKit::IRewardedVideoListener
{
    std::vector<std::string> heard;
    void DidCacheRewardedVideo(const std::string& l) override { heard.push_back("cache " + l); }
    void DidDisplayRewardedVideo(const std::string& l) override { heard.push_back("display " + l); }
    void DidCloseRewardedVideo(const std::string& l) override { heard.push_back("close " + l); }
    void DidDismissRewardedVideo(const std::string& l) override { heard.push_back("dismiss " + l); }
    void DidCompleteRewardedVideo(const std::string& l, int reward) override
    {
        heard.push_back("complete " + l + " " + std::to_string(reward));
    }
    void DidFailToLoadRewardedVideo(const std::string& l, const std::string&) override { heard.push_back("fail " + l); }
};

TEST(AdKit, AVideoGoesAsScriptedAndNoneLoadsOnThisSystem)
{
    AdKit::RewardedVideos& videos = AdKit::RewardedVideos::Get();
    videos.Reset();
    HeardVideos listener;
    videos.AddListener(&listener);
    // No script is set after the reset, so this request takes the default outcome and fails to
    // load.
    videos.ShowRewardedVideo(AdKit::kLocationStore);
    EXPECT_TRUE(listener.heard.empty()) << "events wait for the frame";
    videos.DeliverEvents();
    EXPECT_EQ(listener.heard, std::vector<std::string>{"fail Store"});

    const struct
    {
        AdKit::VideoOutcome outcome;
        std::vector<std::string> heard;
    } rows[] = {
        {AdKit::VideoOutcome::kWatched,
         {"cache Store", "display Store", "complete Store 5", "close Store", "dismiss Store"}},
        {AdKit::VideoOutcome::kDismissed, {"display Store", "close Store", "dismiss Store"}},
    };
    for (const auto& row : rows)
    {
        // Without clearing, the lines of the previous video would stand before this row's.
        listener.heard.clear();
        // The reward of 5 is scripted for both rows but shows up only in the watched one, as a
        // dismissed video queues no completion.
        videos.Script(row.outcome, 5);
        videos.ShowRewardedVideo(AdKit::kLocationStore);
        videos.DeliverEvents();
        EXPECT_EQ(listener.heard, row.heard);
    }
    // One failed request plus the two rows: requests are logged whatever their outcome.
    EXPECT_EQ(videos.Calls().size(), 3u);
    // The shared instance outlives this local listener, so its pointer must leave the list before
    // the test returns.
    videos.RemoveListener(&listener);
    videos.Reset();
}
} // namespace
