/*
 * Checks how size and orientation requests meet the surface reports of the shell. The first tests
 * drive a local PlatformScreenState through the free functions; the later ones go through
 * PlatformScreenManager and the Zanth calls, which share one global state. A request is stored as
 * pending, turned to fit the orientation, and becomes the engine's size with the next surface
 * report. The order of the calls is therefore part of what is checked, and the long manager test
 * builds each step on the state left by the one before.
 */
#include <gtest/gtest.h>

#include "Runtime/PlatformLayer/ScreenState.h"

namespace
{
TEST(PlatformScreenState, RequestsTakeTheShapeOfTheOrientation)
{
    PlatformScreenState portrait;
    RequestScreenOrientation(portrait, 1);
    // The size is wide but the requested orientation is portrait, so the sides are swapped and
    // 1024x768 is stored as 768x1024.
    RequestScreenResolution(portrait, 1024, 768);
    EXPECT_EQ(portrait.requestedWidth, 768);
    EXPECT_EQ(portrait.requestedHeight, 1024);
    SetSurfaceSizeAndOrientation(portrait, 640, 960, 1);
    EXPECT_EQ(portrait.width, 768) << "the engine sees the request after the next report";

    PlatformScreenState automatic;
    // Orientation 5 is automatic and has no shape of its own. It borrows that of the current
    // orientation, here landscape 3, so 768x1024 becomes 1024x768.
    automatic.orientation = 3;
    RequestScreenOrientation(automatic, 5);
    RequestScreenResolution(automatic, 768, 1024);
    EXPECT_EQ(automatic.requestedWidth, 1024) << "automatic rotation fits the current orientation";
    EXPECT_EQ(automatic.requestedHeight, 768);

    PlatformScreenState pending;
    RequestScreenResolution(pending, 768, 1024);
    // Here the size is asked for first. The later landscape request turns the size already
    // pending, so both call orders end with the same shape.
    RequestScreenOrientation(pending, 4);
    EXPECT_EQ(pending.requestedWidth, 1024);
    EXPECT_EQ(pending.requestedHeight, 768);

    PlatformScreenState none;
    RequestScreenOrientation(none, 3);
    // A zero side makes the request incomplete. It is kept as given, but the next report ignores
    // it and uses the surface's own 400x300.
    RequestScreenResolution(none, 0, 500);
    SetSurfaceSizeAndOrientation(none, 400, 300, 3);
    EXPECT_EQ(none.requestedWidth, 0) << "stored as asked";
    EXPECT_EQ(none.width, 400) << "and counted as no request";
    EXPECT_EQ(none.height, 300);
}

TEST(PlatformScreenState, TheSurfacesShapeCorrectsTheReportedOrientation)
{
    struct Case
    {
        int width, height, orientation, corrected;
    };
    // A wide surface turns 1 into 3 and 2 into 4, while a tall one turns 3 into 2 and 4 into 1.
    // The two mappings are not inverses: 1 becomes 3 on a wide surface, but 3 becomes 2 on a tall
    // one. Square surfaces, and those that already fit, keep the reported value.
    const Case cases[] = {{2048, 1536, 1, 3}, {2048, 1536, 2, 4}, {1536, 2048, 3, 2}, {1536, 2048, 4, 1},
                          {800, 800, 1, 1},   {800, 800, 3, 3},   {1536, 2048, 1, 1}, {2048, 1536, 4, 4}};
    for (const Case& c : cases)
    {
        PlatformScreenState state;
        SetSurfaceSizeAndOrientation(state, c.width, c.height, c.orientation);
        EXPECT_EQ(state.orientation, c.corrected) << c.width << "x" << c.height << " " << c.orientation;
    }
}
} // namespace

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/PlatformLayer/PlatformLayer.h"
#include "Runtime/PlatformLayer/PlatformScreenManager.h"
#include "Runtime/PlatformLayer/PlatformUtilities.h"

namespace
{
// A shell that knows its density and counts rotation attempts.
class ScreenShellForScreenTests : public IShell
{
public:
    float DeviceDPI() override { return 132.0f; }
    void AttemptRotationToDeviceOrientation() override { ++rotations; }
    int rotations = 0;
};

// The screen state is global, so it is put back to its defaults on both sides of a test. The shell
// is a member of the fixture, and its pointer has to be cleared before the fixture is destroyed.
class ScreenManagerOfTheShell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetPlatformScreenState() = PlatformScreenState();
        SetIShell(&m_Shell);
    }
    void TearDown() override
    {
        SetIShell(nullptr);
        GetPlatformScreenState() = PlatformScreenState();
    }
    ScreenShellForScreenTests m_Shell;
    PlatformScreenManager m_Screen;
};

TEST_F(ScreenManagerOfTheShell, ReadsTheShellsReportsAndShapesItsRequests)
{
    m_Screen.SetWidthHeight(300, 200);
    EXPECT_EQ(m_Screen.GetWidth(), 300) << "without a shell's report the size set on the manager stands";
    m_Screen.SetRequestedOrientation(1);
    ZanthUpdateSurfaceSize(2048, 1536, 1);
    EXPECT_EQ(GetPlatformScreenState().orientation, 3) << "a wide surface is landscape";
    EXPECT_EQ(m_Screen.GetWidth(), 2048);
    EXPECT_EQ(m_Screen.GetHeight(), 1536);
    m_Screen.SetWidthHeight(300, 200);
    EXPECT_EQ(m_Screen.GetWidth(), 2048) << "once the shell reports, it alone sets the size";

    // Requested portrait: a wide request is stored tall, and the engine sees it after the next report.
    m_Screen.RequestResolution(1024, 768, 1, -1);
    // This call reads the pending request, while GetWidth reads what the engine currently sees.
    // The two differ until the next report.
    int width = 0, height = 0;
    ZanthGetRenderingResolution(width, height);
    EXPECT_EQ(width, 768) << "stored in the requested portrait's shape";
    EXPECT_EQ(m_Screen.GetWidth(), 2048) << "the engine's size waits for the next report";
    // The surface is reported as 1536x2048, but the pending 768x1024 wins and becomes the engine's
    // size.
    ZanthUpdateSurfaceSize(1536, 2048, 1);
    EXPECT_EQ(m_Screen.GetWidth(), 768);
    EXPECT_EQ(m_Screen.GetHeight(), 1024);
    m_Screen.SetRequestedOrientation(4);
    ZanthGetRenderingResolution(width, height);
    EXPECT_EQ(width, 1024) << "a landscape request turns the pending size";
    EXPECT_EQ(height, 768);

    // The rebuilt surface's size is what the engine sees until the next report.
    ZanthDisplaySurfaceRecreated(1000, 700);
    EXPECT_EQ(m_Screen.GetWidth(), 1000);
    EXPECT_EQ(m_Screen.GetCurrentResolution().refreshRate, 60);
    EXPECT_EQ(m_Screen.GetCurrentResolution().height, 700);
    int surfaceWidth = 0, surfaceHeight = 0;
    ZanthGetScreenSize(surfaceWidth, surfaceHeight);
    EXPECT_EQ(surfaceWidth, 1536) << "the surface stays as reported";

    // The rebuilt pair's colour surface gives the size; without one nothing changes.
    RenderSurfaceBase color;
    color.width = 800;
    color.height = 600;
    color.colorSurface = 1;
    // The second surface may be null, as the size is taken from the colour surface alone.
    ZanthDisplaySurfaceRecreated(&color, nullptr);
    EXPECT_EQ(m_Screen.GetWidth(), 800);
    {
        LogCapture log;
        ZanthDisplaySurfaceRecreated(nullptr, nullptr);
        // A missing colour surface is reported by exactly one log entry, and the size stays
        // 800x600.
        EXPECT_EQ(log.Count(), 1u);
    }
    EXPECT_EQ(m_Screen.GetHeight(), 600);
    ZanthDisplaySurfaceRecreated(1000, 700);

    // Requests are applied by the shell's rebuild, never by the frame's resolution step.
    m_Screen.Update();
    // The last size asked for was 1024x768, so an Update that applied requests would read 1024
    // here.
    EXPECT_EQ(m_Screen.GetWidth(), 1000);
    EXPECT_FLOAT_EQ(m_Screen.GetDPI(), 132.0f);
    m_Screen.SetIsOrientationEnabled(2, 1);
    EXPECT_EQ(m_Shell.rotations, 1) << "a changed orientation switch asks the shell to rotate";
}

TEST_F(ScreenManagerOfTheShell, OnlyMinusOneStopsTheIdleTimerAndTheOrientationIsTheShellsAlone)
{
    // Any value other than -1 leaves the idle timer on and reads back as 15, even 30. The repeated
    // -1 at the end shows that the timer can be stopped again after it was on.
    const struct
    {
        int timeout;
        bool idleTimer;
        int read;
    } rows[] = {{-1, false, -1}, {-2, true, 15}, {0, true, 15}, {30, true, 15}, {-1, false, -1}};
    for (const auto& row : rows)
    {
        m_Screen.SetSleepTimeout(row.timeout);
        EXPECT_EQ(GetIdleTimerEnabled(), row.idleTimer) << row.timeout;
        EXPECT_EQ(m_Screen.GetSleepTimeout(), row.read) << row.timeout;
    }
    // The last row left the timer off, and TearDown does not restore this switch.
    SetIdleTimerEnabled(true);

    ZanthUpdateSurfaceSize(1536, 2048, 4);
    EXPECT_EQ(m_Screen.GetScreenOrientation(), 1) << "a tall surface turns landscape right into portrait";
    // The capture starts after the report, so the exact comparison below covers the output of the
    // refused call alone.
    LogCapture capture;
    m_Screen.SetScreenOrientation(3);
    EXPECT_EQ(capture.Console(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(m_Screen.GetScreenOrientation(), 1);
}
} // namespace

