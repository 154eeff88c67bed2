#include <gtest/gtest.h>

#include <vector>

#include "Classes/ShellRunLoop.h"
#include "Runtime/PlatformLayer/PlatformLayer.h"

namespace
{
// A virtual second of a display link whose frames take no time; the link never queues a second frame.
struct PacedSecond
{
    int frames = 0;
    int ticks = 0;
};

PacedSecond RunOneVirtualSecond(int targetFrameRate, uint64_t frameCostNanoseconds = 0)
{
    VirtualShellClock clock;
    ShellRunLoop loop(clock);
    SetTargetFrameRate(targetFrameRate);
    PacedSecond result;
    DisplayLink link(loop, DisplayLinkFrameInterval(ZanthGetTargetFPS()), [&] {
        if (clock.Now() > 1000000000ull)
        {
            loop.Stop();
            return;
        }
        ++result.frames;
        // A slow frame: the clock moves on while it runs.
        clock.WaitUntil(clock.Now() + frameCostNanoseconds, -1);
    });
    loop.Run();
    result.ticks = link.GetTicks();
    SetTargetFrameRate(-1);
    return result;
}

TEST(ShellPacing, TheTargetRateSetsTheFramesOfAVirtualSecond)
{
    struct Case
    {
        int target, frames;
    };
    // -1 and 0 pace at 30; 45 truncates to every refresh; above 60 is 60.
    const Case cases[] = {{-1, 30}, {0, 30}, {45, 60}, {60, 60}, {75, 60}, {20, 20}};
    for (const Case& c : cases)
    {
        const PacedSecond second = RunOneVirtualSecond(c.target);
        EXPECT_EQ(second.frames, c.frames) << "target " << c.target;
        EXPECT_EQ(second.ticks, second.frames + 1) << "every tick runs one frame (the last one ends the second)";
    }
}

// A frame slower than the interval lowers the rate: the link waits for the frame and drops the
// refreshes it missed instead of running the frames it owes one after another.
TEST(ShellPacing, ASlowFrameLowersTheRateInsteadOfPilingFramesUp)
{
    const PacedSecond second = RunOneVirtualSecond(60, 40000000ull); // 40 ms a frame
    EXPECT_GE(second.frames, 16);
    EXPECT_LE(second.frames, 21);
    EXPECT_EQ(second.ticks, second.frames + 1);
}

// A frame a little longer than its beat is followed at the next refresh, as a swap that missed its
// vertical blank shows at the next one: at 30 a second each 34 ms frame takes three refreshes (20 a
// second), not its own length and a whole beat more (15).
TEST(ShellPacing, AFrameJustPastItsBeatCostsTheRefreshesItTook)
{
    const PacedSecond second = RunOneVirtualSecond(30, 34000000ull);
    EXPECT_EQ(second.frames, 20);
    EXPECT_EQ(second.ticks, second.frames + 1);
}

TEST(ShellRunLoop, DeferredCallsRunOnTheNextPassInOrder)
{
    VirtualShellClock clock;
    ShellRunLoop loop(clock);
    std::vector<int> order;
    loop.Defer([&] {
        order.push_back(1);
        loop.Defer([&] { order.push_back(3); });
    });
    loop.Defer([&] { order.push_back(2); });
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(order, (std::vector<int>{1, 2})) << "a call deferred during a pass waits for the next";
    // The last call runs; then nothing is left that could ever run, and the loop ends by itself.
    EXPECT_FALSE(loop.RunOnce());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(loop.IsStopped());
}

TEST(ShellRunLoop, APausedTimerDoesNotFireAndResumesAPeriodLater)
{
    VirtualShellClock clock;
    ShellRunLoop loop(clock);
    std::vector<uint64_t> fired;
    const int timer = loop.AddTimer(10, [&] { fired.push_back(clock.Now()); });
    loop.RunOnce(); // waits to 10
    loop.RunOnce(); // fires at 10, waits to 20
    loop.SetTimerPaused(timer, true);
    loop.Defer([&] {
        // Paused through the times it was due (20 .. 50), resumed at 55.
        clock.WaitUntil(55, -1);
        loop.SetTimerPaused(timer, false);
    });
    loop.RunOnce(); // waits to 65
    loop.RunOnce();
    EXPECT_EQ(fired, (std::vector<uint64_t>{10, 65}));
}
} // namespace

namespace
{
TEST(ShellRunLoop, IdleWorkRunsOnlyBeforeAWaitWithTimeToSpare)
{
    VirtualShellClock clock;
    ShellRunLoop loop(clock);
    std::vector<uint64_t> idleAt;
    loop.SetIdleWork([&] { idleAt.push_back(clock.Now()); });
    const uint64_t period = 16000000; // a paced frame of 16 ms
    uint64_t cost = 0;
    loop.AddTimer(period, [&] { clock.WaitUntil(clock.Now() + cost, -1); });
    loop.RunOnce(); // nothing due yet: 16 ms to spare
    cost = period - ShellRunLoop::kIdleNanoseconds + 1;
    loop.RunOnce(); // a frame that leaves less than the idle time
    cost = period - ShellRunLoop::kIdleNanoseconds;
    loop.RunOnce(); // one that leaves just enough
    EXPECT_EQ(idleAt, (std::vector<uint64_t>{0, 3 * period - ShellRunLoop::kIdleNanoseconds}));
}
} // namespace
