#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/LogCapture.h"

// Last: Xlib defines short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
struct ExtensionCase
{
    const char* list;
    const char* name;
    bool found;
};

TEST(MatchExtensionWord, MatchesWholeWordsOnly)
{
    const ExtensionCase cases[] = {
        {"GL_A GL_AB", "GL_A", true},
        {"GL_A GL_AB", "GL_AB", true},
        {"GL_A GL_AB", "GL_ABC", false},
        {"XGL_A GL_A", "GL_A", true},
        {"XGL_A", "GL_A", false},
        {"GL_OES_depth_texture_cube_map", "GL_OES_depth_texture", false},
        {"GL_A ", "GL_A", true},
        {"GL_A", "", false},
        {"GL_A", "GL_A GL_B", false},
        {nullptr, "GL_A", false},
        {"GL_A", nullptr, false},
    };
    for (const ExtensionCase& c : cases)
        EXPECT_EQ(MatchExtensionWord(c.list, c.name), c.found) << (c.list ? c.list : "(null)") << " / "
                                                               << (c.name ? c.name : "(null)");
}

class HeadlessContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EGLContextSettings settings;
        settings.width = 32;
        settings.height = 16;
        ASSERT_TRUE(CreateMainEGLContext(settings)) << GetEGLFailureReason();
    }
    void TearDown() override { DestroyMainEGLContext(); }
};

TEST_F(HeadlessContext, GivesTheRequestedVersionSizeAndFramebuffer)
{
    EXPECT_EQ(GetMainEGLSurfaceKind(), EGLSurfaceKind::kHeadless);
    EXPECT_GE(GetMainContextMajorVersion(), 3);
    EXPECT_EQ(GetMainSurfaceWidth(), 32);
    EXPECT_EQ(GetMainSurfaceHeight(), 16);
    ASSERT_NE(GetMainFramebufferName(), 0u);

    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
    GLint red = 0, alpha = 0, depth = 0, stencil = 0;
    gGL.glGetIntegerv(GL_RED_BITS, &red);
    gGL.glGetIntegerv(GL_ALPHA_BITS, &alpha);
    gGL.glGetIntegerv(GL_DEPTH_BITS, &depth);
    gGL.glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(red, 8);
    EXPECT_EQ(alpha, 8);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(stencil, 8);
}

struct HookRecord : IPresentHook
{
    int calls = 0;
    int width = 0;
    int height = 0;
    unsigned char pixel[4] = {};

    bool OnPresent(int presentWidth, int presentHeight) override
    {
        ++calls;
        width = presentWidth;
        height = presentHeight;
        gGL.glReadPixels(width - 1, height - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return true;
    }
};

TEST_F(HeadlessContext, PresentHookReadsTheFrame)
{
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
    gGL.glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    gGL.glClear(GL_COLOR_BUFFER_BIT);

    HookRecord record;
    SetIPresentHook(&record);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    PresentMainSurface();
    SetIPresentHook(nullptr);

    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.width, 32);
    EXPECT_EQ(record.height, 16);
    EXPECT_EQ(record.pixel[0], 255);
    EXPECT_NEAR(record.pixel[1], 128, 1);
    EXPECT_EQ(record.pixel[2], 0);
    EXPECT_EQ(GetPresentCount(), 1);

    std::vector<uint8_t> rgba;
    ReadMainFramebuffer(rgba);
    ASSERT_EQ(rgba.size(), 32u * 16u * 4u);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[3], 255);
}

TEST_F(HeadlessContext, ExtensionEntryPointsNeedTheirExtension)
{
    // The bare lookup answers a stub for a name nobody implements; the checked one does not.
    EXPECT_EQ(GetEGLExtensionProc("EGL_ZANTH_not_an_extension", "eglZanthNotAFunction"), nullptr);
    if (HasEGLExtension("EGL_KHR_fence_sync"))
    {
        EXPECT_NE(GetEGLExtensionProc("EGL_KHR_fence_sync", "eglCreateSyncKHR"), nullptr);
    }
}

TEST_F(HeadlessContext, ReleaseAndMakeCurrentAgain)
{
    ClearCurrentEGLContext();
    EXPECT_TRUE(MakeMainEGLContextCurrent());
    GLint framebuffer = -1;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_GE(framebuffer, 0);
}

TEST_F(HeadlessContext, CallTraceCountsEveryCallThroughTheTable)
{
    GLCallTrace trace;
    gGL.glClearColor(0, 0, 0, 1);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(trace.Count("glClear"), 2);
    EXPECT_EQ(trace.Count("glClearColor"), 1);
    EXPECT_EQ(trace.CountPrefix("glClear"), 3);
    ASSERT_EQ(trace.Calls().size(), 3u);
    EXPECT_STREQ(trace.Calls()[0], "glClearColor");
    trace.Reset();
    EXPECT_EQ(trace.Total(), 0);
}

// A picture whose turning over or mirroring shows: a background, a red block in the bottom-left corner
// wider than high and a blue one in the top-right corner, drawn into the main frame buffer.
void DrawPicture(int width, int height, float background[3])
{
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
    gGL.glViewport(0, 0, width, height);
    gGL.glClearColor(background[0], background[1], background[2], 1.0f);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    gGL.glEnable(GL_SCISSOR_TEST);
    gGL.glScissor(0, 0, 16, 8);
    gGL.glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    gGL.glScissor(width - 8, height - 4, 8, 4);
    gGL.glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    gGL.glDisable(GL_SCISSOR_TEST);
}

// The pixels of the window (read by another client, rows from the top) that differ from the picture.
int WrongWindowPixels(const std::string& display, int width, int height, unsigned long background)
{
    FinishMainSurfacePresents();
    ::Display* other = XOpenDisplay(display.c_str());
    if (other == nullptr)
        return -1;
    XImage* image = XGetImage(other, Window(GetMainWindowHandle()), 0, 0, unsigned(width), unsigned(height), AllPlanes,
                              ZPixmap);
    int wrong = image == nullptr ? -1 : 0;
    for (int row = 0; image != nullptr && row < height; ++row)
        for (int x = 0; x < width; ++x)
        {
            const int y = height - 1 - row;
            const unsigned long expected = x < 16 && y < 8                        ? 0xff0000
                                           : x >= width - 8 && y >= height - 4 ? 0x0000ff
                                                                                : background;
            wrong += (XGetPixel(image, x, row) & 0xffffff) != expected;
        }
    if (image != nullptr)
        XDestroyImage(image);
    XCloseDisplay(other);
    return wrong;
}

// On Mesa's software renderer and a local server with shared memory, the window's frames are drawn into
// a frame buffer of the context's own and put into the window from shared memory: each frame in turn
// (the images are taken in turn) reaches the window the right way up, in its colours.
TEST(WindowContext, ShowsEachFrameThroughSharedImagesTheRightWayUp)
{
    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.Display().c_str(), 1);

    EGLContextSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.window = true;
    LogCapture log;
    const bool created = CreateMainEGLContext(settings) && GetMainEGLSurfaceKind() == EGLSurfaceKind::kWindow;
    if (created)
    {
        EXPECT_EQ(log.CountContaining("through the EGL swap"), 0u);
        EXPECT_NE(GetMainFramebufferName(), 0u);
        EXPECT_TRUE(IsMainFramebufferInWindowLayout());
        struct Frame
        {
            float background[3];
            unsigned long pixel;
        } frames[] = {{{0, 1, 0}, 0x00ff00}, {{1, 1, 1}, 0xffffff}, {{0, 0, 0}, 0x000000}, {{1, 1, 0}, 0xffff00}};
        for (Frame& frame : frames)
        {
            DrawPicture(64, 48, frame.background);
            PresentMainSurface();
            EXPECT_EQ(WrongWindowPixels(server.Display(), 64, 48, frame.pixel), 0) << std::hex << frame.pixel;
        }
        // The frame buffer reads back as any other: RGBA, bottom row first.
        std::vector<uint8_t> rgba;
        ReadMainFramebuffer(rgba);
        ASSERT_EQ(rgba.size(), 64u * 48u * 4u);
        EXPECT_EQ(rgba[0], 255);
        EXPECT_EQ(rgba[2], 0);
        EXPECT_EQ(rgba[(47 * 64 + 63) * 4 + 2], 255);
        DestroyMainEGLContext();
    }
    unsetenv("DISPLAY");
    ASSERT_TRUE(created) << "no window context under Xvfb: " << GetEGLFailureReason();
}

// The window is not on screen until its first frame is presented, and then the server itself paints it
// with that frame (as it does when it maps a window), never with black first; with the swap as with the
// shared images.
TEST(WindowContext, TheFirstPictureTheWindowShowsIsItsFirstFrame)
{
    for (const char* disabled : {static_cast<const char*>(nullptr), "MIT-SHM"})
    {
        SCOPED_TRACE(disabled != nullptr ? disabled : "all extensions");
        XServer server(disabled);
        if (!server.Installed())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", server.Display().c_str(), 1);
        EGLContextSettings settings;
        settings.width = 64;
        settings.height = 48;
        settings.window = true;
        const bool created = CreateMainEGLContext(settings) && GetMainEGLSurfaceKind() == EGLSurfaceKind::kWindow;
        unsetenv("DISPLAY");
        ASSERT_TRUE(created) << "no window context under Xvfb: " << GetEGLFailureReason();
        ::Display* other = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(other, nullptr);
        const Window window = Window(GetMainWindowHandle());
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(other, window, &attributes));
        EXPECT_EQ(attributes.map_state, IsUnmapped) << "on screen before it has a frame to show";

        float green[3] = {0, 1, 0};
        DrawPicture(64, 48, green);
        PresentMainSurface();
        FinishMainSurfacePresents();
        ASSERT_TRUE(XGetWindowAttributes(other, window, &attributes));
        EXPECT_EQ(attributes.map_state, IsViewable);
        // What the server paints the window with on its own (at the map, and here at a clear).
        XClearWindow(other, window);
        XSync(other, False);
        EXPECT_EQ(WrongWindowPixels(server.Display(), 64, 48, 0x00ff00), 0) << "the server's own paint is not the frame";
        XCloseDisplay(other);

        // Once shown, the frames paint the window.
        for (int pass = 0; pass < 10; ++pass)
            ProcessMainWindowEvents();
        float white[3] = {1, 1, 1};
        DrawPicture(64, 48, white);
        PresentMainSurface();
        EXPECT_EQ(WrongWindowPixels(server.Display(), 64, 48, 0xffffff), 0);
        DestroyMainEGLContext();
    }
}

// A server without shared memory: the window's own surface is the screen and the swap shows it, with one
// line saying why.
TEST(WindowContext, WithoutSharedMemoryTheSwapShowsTheFrames)
{
    XServer server("MIT-SHM");
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.Display().c_str(), 1);
    EGLContextSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.window = true;
    LogCapture log;
    const bool created = CreateMainEGLContext(settings) && GetMainEGLSurfaceKind() == EGLSurfaceKind::kWindow;
    if (created)
    {
        EXPECT_EQ(log.CountContaining("EGL: the window shows its frames through the EGL swap: the X server offers no "
                                      "shared-memory images"),
                  1u);
        EXPECT_EQ(GetMainFramebufferName(), 0u);
        EXPECT_FALSE(IsMainFramebufferInWindowLayout());
        float green[3] = {0, 1, 0};
        DrawPicture(64, 48, green);
        PresentMainSurface();
        EXPECT_EQ(WrongWindowPixels(server.Display(), 64, 48, 0x00ff00), 0);
        DestroyMainEGLContext();
    }
    unsetenv("DISPLAY");
    ASSERT_TRUE(created) << "no window context under Xvfb: " << GetEGLFailureReason();
}
// After the window is resized, the read-back is of the size the window has now: a picture of the start-up
// size would lose the new columns and fill the rows above the old height with black.
struct ResizeRecorder : IWindowStateListener
{
    int width = 0, height = 0;
    void OnWindowResized(int w, int h) override
    {
        width = w;
        height = h;
    }
};

TEST(WindowContext, TheReadBackFollowsTheWindowsSizeAfterAResize)
{
    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.Display().c_str(), 1);
    EGLContextSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.window = true;
    ASSERT_TRUE(CreateMainEGLContext(settings) && GetMainEGLSurfaceKind() == EGLSurfaceKind::kWindow)
        << GetEGLFailureReason();
    ResizeRecorder recorder;
    SetIWindowStateListener(&recorder);

    // Resized from another client, as a window manager or the user would.
    ::Display* other = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(other, nullptr);
    XResizeWindow(other, Window(GetMainWindowHandle()), 90, 40);
    XSync(other, False);
    XCloseDisplay(other);
    // The server has applied it (the other client synced); its notice reaches the window's queue.
    for (int pass = 0; pass < 1000 && recorder.width != 90; ++pass)
        ProcessMainWindowEvents();
    EXPECT_EQ(recorder.width, 90);
    EXPECT_EQ(recorder.height, 40);
    // The surface takes the new size at the next swap.
    PresentMainSurface();
    gGL.glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ReadMainFramebuffer(rgba, &width, &height);
    // And the window shows a frame of its new size whole.
    float white[3] = {1, 1, 1};
    DrawPicture(90, 40, white);
    PresentMainSurface();
    EXPECT_EQ(WrongWindowPixels(server.Display(), 90, 40, 0xffffff), 0);
    SetIWindowStateListener(nullptr);
    DestroyMainEGLContext();
    unsetenv("DISPLAY");
    EXPECT_EQ(width, 90);
    EXPECT_EQ(height, 40);
    ASSERT_EQ(rgba.size(), 90u * 40u * 4u);
    int notBlue = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        notBlue += rgba[i + 2] != 255 || rgba[i] != 0;
    EXPECT_EQ(notBlue, 0) << "rows or columns outside the read-back";
}

// A fault text shown in a window wraps inside it, also after the window is made narrower: nothing is
// drawn in the right margin, and the words go on over as many lines as they need.
TEST(WindowContext, AMessageWrapsInsideTheWindowAsItIsNow)
{
    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.Display().c_str(), 1);
    EGLContextSettings settings;
    settings.width = 300;
    settings.height = 230;
    settings.window = true;
    ASSERT_TRUE(CreateMainEGLContext(settings) && GetMainEGLSurfaceKind() == EGLSurfaceKind::kWindow)
        << GetEGLFailureReason();
    ResizeRecorder recorder;
    SetIWindowStateListener(&recorder);
    const std::string folder = "/work/wt/some/rather/long/folder/of/the/build/ci/Data";
    const std::string text = "The data file " + folder + "/level3 is damaged: it cannot be read.\nRebuild the data: "
                             "zanth_databuilder " + folder + " (bash scripts/run rebuilds it too).";
    ASSERT_TRUE(ShowMainWindowMessage(text.c_str()));
    ::Display* other = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(other, nullptr);
    const auto check = [&](int width, int height, const char* when) {
        XImage* image = XGetImage(other, Window(GetMainWindowHandle()), 0, 0, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr) << when;
        int inMargin = 0, lastLitRow = -1;
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                if ((XGetPixel(image, x, row) & 0xffffff) != 0)
                {
                    lastLitRow = row;
                    inMargin += x >= width - 8;
                }
        XDestroyImage(image);
        EXPECT_EQ(inMargin, 0) << "words run past the window's edge " << when;
        // Two paragraphs of about 190 characters take more than four lines at these widths.
        EXPECT_GT(lastLitRow, 4 * 13) << "the text does not go on below " << when;
    };
    check(300, 230, "at first");
    // Made narrower from another client, as a window manager or the user would: no part of it is
    // exposed anew, so only a redraw for the new size rewraps the words.
    XResizeWindow(other, Window(GetMainWindowHandle()), 200, 230);
    XSync(other, False);
    for (int pass = 0; pass < 1000 && recorder.width != 200; ++pass)
        ProcessMainWindowEvents();
    ASSERT_EQ(recorder.width, 200);
    XSync(other, False);
    check(200, 230, "once narrower");
    XCloseDisplay(other);
    SetIWindowStateListener(nullptr);
    DestroyMainEGLContext();
    unsetenv("DISPLAY");
}
} // namespace
