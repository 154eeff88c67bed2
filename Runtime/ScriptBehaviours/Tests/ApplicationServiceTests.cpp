#include <gtest/gtest.h>

#include "Runtime/Foundation/Testing/LogCapture.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/Tests/ScriptTestEnvironment.h"
#include "ScriptApi/ApplicationServices.h"

using ZanthEngine::Time;

TEST(TimeFromScripts, ClocksOverFramesOfThePlayerLoop)
{
    ScriptWorld world;
    world.Frame();
    float t1 = Time::get_time();
    world.Frame();
    EXPECT_FLOAT_EQ(0.02f, Time::get_deltaTime());
    EXPECT_FLOAT_EQ(t1 + 0.02f, Time::get_time());

    Time::set_timeScale(0.5f);
    EXPECT_EQ(0.5f, Time::get_timeScale());
    world.Frame();
    EXPECT_FLOAT_EQ(0.01f, Time::get_deltaTime());
    EXPECT_FLOAT_EQ(t1 + 0.03f, Time::get_time());

    {
        LogCapture log;
        Time::set_timeScale(150.0f);
        EXPECT_TRUE(log.Contains("Time.timeScale is out of range. Needs to be between 0 and 100."));
    }
    EXPECT_EQ(0.5f, Time::get_timeScale());
    Time::set_timeScale(0.0f);
    EXPECT_EQ(0.0f, Time::get_timeScale());
    Time::set_timeScale(1.0f);

    // The level clock restarts at a level load whatever the absolute time.
    for (int i = 0; i < 5; ++i)
        world.Frame();
    world.time->DidLoadLevel();
    world.Frame();
    EXPECT_GT(Time::get_time(), 0.1f);
    EXPECT_NEAR(0.0f, Time::get_timeSinceLevelLoad(), 0.021f);
    EXPECT_GE(Time::get_unscaledTime(), 0.0f);
}
