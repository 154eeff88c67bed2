/*
 * Drives a DisplayManager through the life of an external screen on a headless GLES context:
 * connect, first use, change of resolution, present, disconnect. A second test replaces the script
 * event sink with a recorder to see which changes reach the scripts. Surfaces are made lazily, so
 * a test has to ask for a screen's size before it looks at the surface. Events are queued and show
 * up only after DeliverDeferredScriptEvents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/DisplayManager.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/PlatformLayer/DeferredScriptEvents.h"

namespace
{
// An external screen on the tests' headless context: registered bare, its surfaces made when the
// engine first asks for it, a resolution applied after its next present, gone when disconnected.
class ExternalScreens : public GLContextTest
{
protected:
    void SetUp() override
    {
        // The base class sets up the context that the rendering initialisation and the displays
        // then use.
        GLContextTest::SetUp();
        InitRenderingGLES(3);
    }
    void TearDown() override
    {
        // Surfaces go first, then the main framebuffer is bound again in place of whatever a
        // display left bound.
        m_Displays.DestroyAll();
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
    }
    DisplayManager m_Displays;
};

// Hears the deferred script events instead of the scripts.
struct DisplayEventsHeardForScreens : IDeferredScriptEventSink
{
    void Fire(const char* className, const char* methodName) override
    {
        // Stored as "Class.method", so a whole sequence can be compared with one vector.
        heard.push_back(std::string(className) + "." + methodName);
    }
    std::vector<std::string> heard;
};

TEST_F(ExternalScreens, AScreenIsMadeOnFirstUseResizedAfterItsPresentAndGoneWhenDisconnected)
{
    EXPECT_EQ(m_Displays.GetDisplayCount(), 1) << "the main screen alone";
    const int screen = m_Displays.Connect(64, 32);
    EXPECT_EQ(m_Displays.GetDisplayCount(), 2);
    ASSERT_TRUE(m_Displays.IsDisplayAvailable(screen));
    EXPECT_EQ(m_Displays.Find(screen)->surface, nullptr) << "no surfaces until the engine asks";

    int width = 0, height = 0;
    // Asking for the size is the first use that makes the surface; before it the pointer is still
    // null and must not be dereferenced.
    m_Displays.GetDisplaySystemSize(screen, width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    // The reference is kept across the resolution change, because Present updates this same
    // surface object.
    const ZanthDisplaySurfaceGLES& surface = *m_Displays.Find(screen)->surface;
    ASSERT_NE(surface.systemFB, 0u);
    EXPECT_EQ(surface.msaaFB, 0u);
    EXPECT_EQ(surface.targetFB, 0u);

    // Asked for half the size: the frame in between keeps the old size, the present applies it.
    m_Displays.SetDisplayRenderingResolution(screen, 32, 16);
    EXPECT_EQ(surface.targetWidth, 64u);
    m_Displays.Present();
    EXPECT_EQ(surface.targetWidth, 32u);
    EXPECT_EQ(surface.targetHeight, 16u);
    // At 64x32 no target framebuffer was needed; a 32x16 target differs from the screen and gets
    // one of its own.
    EXPECT_NE(surface.targetFB, 0u);
    EXPECT_EQ(m_Displays.Find(screen)->requestedWidth, 32.0f);
    EXPECT_FALSE(m_Displays.Find(screen)->needRecreateSurface);
    EXPECT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));

    m_Displays.Disconnect(screen);
    EXPECT_EQ(m_Displays.GetDisplayCount(), 1);
    EXPECT_FALSE(m_Displays.IsDisplayAvailable(screen));
    // Width still holds 64 from the earlier query, so the 0 shows that the call wrote it.
    m_Displays.GetDisplaySystemSize(screen, width, height);
    EXPECT_EQ(width, 0) << "a handle no longer registered answers nothing";
}

TEST_F(ExternalScreens, ConnectingOrLosingAScreenWhileRunningRebuildsTheEnginesDisplayList)
{
    DisplayEventsHeardForScreens events;
    // The sink is a local object, so it is unregistered before the test returns.
    SetIDeferredScriptEventSink(&events);
    DeliverDeferredScriptEvents(); // what earlier screens raised
    events.heard.clear();
    m_Displays.Connect(16, 16);
    DeliverDeferredScriptEvents();
    EXPECT_TRUE(events.heard.empty()) << "a screen there at launch is in the first list";
    const int screen = m_Displays.ScreenDidConnect(32, 16);
    int width = 0, height = 0;
    m_Displays.GetDisplaySystemSize(screen, width, height);
    DeliverDeferredScriptEvents();
    m_Displays.Disconnect(screen);
    DeliverDeferredScriptEvents();
    SetIDeferredScriptEventSink(nullptr);
    // Two changes while running, one connection and one loss, give two entries; the size query
    // between them adds none.
    EXPECT_EQ(events.heard, (std::vector<std::string>{"Display.FireDisplaysUpdated", "Display.FireDisplaysUpdated"}));
}
} // namespace
