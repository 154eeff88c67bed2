/*
 * Checks the lookup from device model to generation and density, the rendering size for a
 * resolution setting, and the log written for an uncaught exception. The first two go through
 * tables of inputs and expected results. The crash test runs in a death-test child process, so the
 * handlers it installs do not reach the other tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "Classes/CrashHandler.h"
#include "Classes/DeviceIdentity.h"

namespace
{
TEST(DeviceIdentity, ModelsGiveTheirGenerationAndDensity)
{
    struct Case
    {
        const char* model;
        int generation;
        float dpi;
    };
    // iPhone9,9, iPad5,1 and iPod9,1 give values from 10001 up and still have a density, while
    // x86_64 and the empty model give generation 0 and density -1.
    const Case cases[] = {
        {"iPhone2,1", 3, 163},   {"iPhone5,2", 13, 326}, {"iPhone5,3", 17, 326},  {"iPhone7,2", 21, 326},
        {"iPhone7,1", 22, 401},  {"iPad2,5", 15, 163},   {"iPad2,4", 10, 132},    {"iPad4,4", 20, 326},
        {"iPad4,7", 23, 326},    {"iPad5,1", 10002, 264}, {"iPad5,3", 24, 264},   {"iPod5,1", 14, 326},
        {"iPhone9,9", 10001, 326}, {"iPod9,1", 10003, 326}, {"x86_64", 0, -1},     {"", 0, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeviceGenerationForModel(c.model), c.generation) << c.model;
        EXPECT_EQ(DeviceDPIForGeneration(DeviceGenerationForModel(c.model)), c.dpi) << c.model;
    }
    EXPECT_EQ(DeviceGenerationForModel(nullptr), 0);
}

TEST(DeviceIdentity, TheTargetResolutionSettingScalesOrFixesTheSize)
{
    struct Case
    {
        int setting, generation, screenWidth, screenHeight, width, height;
    };
    // Setting 3 scales by generation: 640x960 on 8 becomes 384x576 (0.6), 768x1024 on 7 becomes
    // 384x512 (0.5). Settings 5, 6 and 7 give a fixed size whatever the screen, and 0 keeps the
    // screen's size.
    const Case cases[] = {
        {3, 8, 640, 960, 384, 576}, {3, 7, 768, 1024, 384, 512}, {3, 0, 640, 480, 480, 360},
        {4, 8, 640, 960, 512, 768}, {4, 0, 640, 480, 640, 480},  {6, 0, 100, 100, 640, 960},
        {5, 8, 1, 1, 320, 480},     {7, 0, 1, 1, 768, 1024},     {0, 0, 640, 480, 640, 480},
    };
    for (const Case& c : cases)
    {
        int width = 0, height = 0;
        TargetResolutionForDevice(c.setting, c.generation, c.screenWidth, c.screenHeight, width, height);
        EXPECT_EQ(width, c.width) << c.setting << " on " << c.generation;
        EXPECT_EQ(height, c.height) << c.setting << " on " << c.generation;
    }
}

TEST(DeviceIdentity, AnUnknownModelIsAskedAgainAndTheVersionDefaults)
{
    DeviceIdentity device;
    device.SetModel("simulator");
    EXPECT_EQ(device.Generation(), 0);
    EXPECT_EQ(device.DPI(), -1.0f);
    // The second model must replace the results already read for the first.
    device.SetModel("iPhone7,1");
    EXPECT_EQ(device.Generation(), 22);
    EXPECT_EQ(device.DPI(), 401.0f);
    // Removed so that the default version is what is read.
    unsetenv("ZANTH_SYSTEM_VERSION");
    EXPECT_STREQ(device.SystemVersion(), "8.2");
    EXPECT_FALSE(std::string(device.SystemName()).empty());
}

// The previous handler still runs after the log, with the exception still current.
void CrashTestPreviousHandler()
{
    std::fprintf(stderr, "previous handler ran\n");
    // _Exit need not flush open streams, so the message is flushed first.
    std::fflush(stderr);
    std::_Exit(3);
}

[[noreturn]] void CrashTestThrow()
{
    throw std::runtime_error("the maze has no exit");
}

// An exception leaving a function that may not throw is never caught.
void CrashTestEscape() noexcept
{
    // The noexcept boundary forces std::terminate; a plain throw would be caught by the death
    // test's own handling.
    CrashTestThrow();
}

TEST(CrashHandlerDeathTest, AnUncaughtExceptionIsLoggedThenThePreviousHandlerRuns)
{
    // The previous handler is set before the install so that the installed one can find and call
    // it. The pattern allows further lines between the two messages, and exit code 3 comes only
    // from the previous handler.
    EXPECT_EXIT(
        {
            std::set_terminate(&CrashTestPreviousHandler);
            InstallUncaughtExceptionHandler();
            CrashTestEscape();
        },
        ::testing::ExitedWithCode(3),
        "Uncaught exception: std::runtime_error: the maze has no exit\n(.|\n)*previous handler ran");
}
} // namespace
