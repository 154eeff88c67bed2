#include <gtest/gtest.h>

#include "Runtime/PlatformLayer/PlatformLayer.h"

namespace
{
// The display link's rate rule: the target rate clamped to 1..60 (0 or less is 30), then refreshes of a
// 60 Hz display per frame, truncated.
TEST(DisplayLinkRate, TheTargetRateGivesTheIntervalInRefreshes)
{
    struct Case
    {
        int target, fps, interval;
    };
    const Case cases[] = {{-1, 30, 2}, {0, 30, 2}, {25, 25, 2}, {45, 45, 1}, {60, 60, 1}, {75, 60, 1}, {1, 1, 60}};
    for (const Case& c : cases)
    {
        SetTargetFrameRate(c.target);
        EXPECT_EQ(ZanthGetTargetFPS(), c.fps) << c.target;
        EXPECT_EQ(DisplayLinkFrameInterval(ZanthGetTargetFPS()), c.interval) << c.target;
    }
    SetTargetFrameRate(-1);
}

TEST(PlatformLayerSettings, WithoutSettingsEveryAPIIsAllowedAndTheDefaultsAnswer)
{
    EXPECT_TRUE(ZanthIsRenderingAPIAllowed(4));
    EXPECT_EQ(ZanthGetDisplayAntiAliasing(8), 4);
    EXPECT_EQ(ZanthGetDisplayAntiAliasing(-1), 0);
    EXPECT_EQ(ZanthGetDisplayAntiAliasing(2), 2);
}
} // namespace
