/*
 * Checks which buffers of a display surface a new request rebuilds, and what those buffers hold
 * once drawn into. The first test works on the decision alone: DecideSurfaceRebuild compares a
 * request with a record and leaves the request stored there for the next call. The other tests
 * share a fixture and its record: RecreateSurfaceGLES shapes it, ClearEngineBuffer fills whichever
 * frame buffer the engine draws into, and PreparePresentGLES brings a separate target or
 * multisample buffer into the system buffer. The last test also uses PresentGLES, which carries a
 * system buffer of its own to the screen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Classes/DisplaySurface.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

namespace
{
// A request with its screen size, and the four flags it must produce given the rows above it.
// Reordering or removing a row changes what the later rows are compared with.
struct RebuildCase
{
    const char* what;
    RenderingSurfaceParams params;
    float width, height;
    bool system, target, depth, engineBuffers;
};

// One record through a run of requests: each row rebuilds what it says, from the record the rows before
// left.
TEST(DisplaySurfaceRebuild, EachChangeRebuildsOnlyWhatItNeeds)
{
    SetGLESCapabilities({true, true, true});
    RenderingSurfaceParams base;
    // Each request copies the one before and changes one thing, so a row's flags can be put down
    // to that change.
    RenderingSurfaceParams color = base;
    color.use32bitColor = false;
    RenderingSurfaceParams depth = color;
    depth.use24bitDepth = false;
    RenderingSurfaceParams samples = depth;
    samples.msaaSampleCount = 4;
    RenderingSurfaceParams half = samples;
    half.renderWidth = 32;
    half.renderHeight = 16;
    const RebuildCase cases[] = {
        {"the first recreation", base, 64, 32, true, true, true, true},
        {"the same request", base, 64, 32, false, false, false, false},
        {"32-bit colour alone", color, 64, 32, false, false, false, false},
        {"24-bit depth alone", depth, 64, 32, false, false, true, false},
        {"the sample count", samples, 64, 32, false, true, true, true},
        {"a smaller rendering resolution", half, 64, 32, false, true, true, true},
        {"a rotation swapping the sides", half, 32, 64, true, true, true, true},
        {"back to the screen's size", samples, 32, 64, false, true, true, true},
    };
    ZanthDisplaySurfaceBase surface;
    for (const RebuildCase& c : cases)
    {
        // The call also updates the record, so it must run exactly once per row. In the rotation
        // row the requested target stays 32x16, yet target is expected true: a new system buffer
        // takes everything else with it. In the last row the system stays 32x64 while the target
        // grows from 32x16 to that size, so only system is false.
        const SurfaceRebuild rebuild = DecideSurfaceRebuild(surface, c.params, c.width, c.height, false);
        EXPECT_EQ(rebuild.system, c.system) << c.what;
        EXPECT_EQ(rebuild.target, c.target) << c.what;
        EXPECT_EQ(rebuild.depth, c.depth) << c.what;
        EXPECT_EQ(rebuild.engineBuffers, c.engineBuffers) << c.what;
    }
    EXPECT_EQ(surface.targetWidth, 32u) << "0 or less is the system size, never stored as such";
    EXPECT_EQ(surface.targetHeight, 64u);
    EXPECT_EQ(surface.msaaSamples, 4);
    // The colour row rebuilt nothing, but its setting must still have been recorded.
    EXPECT_EQ(surface.use32bitColor, 0);

    // Without multisampling the count is stored as 0 and never asks for a rebuild.
    SetGLESCapabilities({false, false, false});
    // A fresh record, so the first call only fills it and its flags are of no interest. The second
    // call repeats the request with the last argument true, which reports the system buffer as
    // missing.
    ZanthDisplaySurfaceBase plain;
    DecideSurfaceRebuild(plain, samples, 64, 32, false);
    EXPECT_EQ(plain.msaaSamples, 0);
    const SurfaceRebuild again = DecideSurfaceRebuild(plain, samples, 64, 32, true);
    EXPECT_TRUE(again.system) << "a missing system buffer is made again";
    EXPECT_FALSE(again.target);
    // The capabilities outlive this test, so the multisampling set is put back for whatever runs
    // next.
    SetGLESCapabilities({true, true, true});
}

// The surfaces on the tests' headless OpenGL ES 3 context; each test frees what it made.
class DisplaySurfacePixels : public GLContextTest
{
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        InitRenderingGLES(3);
        // Matches the version given to InitRenderingGLES.
        m_Surface.api = 3;
    }
    // Runs after the last test has already destroyed the record, so DestroySurfaceGLES has to
    // accept a second call. The main frame buffer is bound again because a test may leave one of
    // its own bound.
    void TearDown() override
    {
        DestroySurfaceGLES(m_Surface);
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
        gGL.glDisable(GL_SCISSOR_TEST);
    }
    // Fills columns x to x + width - 1 over the target's full height; a negative width means the
    // whole target width. glClear ignores the viewport, so the scissor is what limits it to a
    // strip.
    void ClearEngineBuffer(float r, float g, float b, int x = 0, int width = -1)
    {
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, EngineFramebufferGLES(m_Surface));
        gGL.glEnable(GL_SCISSOR_TEST);
        gGL.glScissor(x, 0, width < 0 ? GLsizei(m_Surface.targetWidth) : width, GLsizei(m_Surface.targetHeight));
        gGL.glClearColor(r, g, b, 1.0f);
        gGL.glClear(GL_COLOR_BUFFER_BIT);
        // Left on, the scissor would also clip later clears and frame-buffer blits.
        gGL.glDisable(GL_SCISSOR_TEST);
    }
    std::vector<uint8_t> System()
    {
        // Four bytes per pixel, so a 32x16 system buffer needs 2048 bytes. Converting the width
        // first keeps the whole product in size_t.
        std::vector<uint8_t> rgba(size_t(m_Surface.systemWidth) * m_Surface.systemHeight * 4);
        ReadSystemBufferGLES(m_Surface, rgba.data());
        return rgba;
    }
    // Points at the pixel's red byte inside the caller's vector, so the vector must outlive the
    // pointer. Nothing checks the range, and width must be that of the image read.
    static const uint8_t* At(const std::vector<uint8_t>& rgba, unsigned width, unsigned x, unsigned y)
    {
        // For x 15, y 7 and width 16 this is (7 * 16 + 15) * 4 = 508, the last pixel of a 16x8
        // image.
        return &rgba[(size_t(y) * width + x) * 4];
    }
    ZanthDisplaySurfaceGLES m_Surface;
};

TEST_F(DisplaySurfacePixels, AtTheScreensSizeTheEngineDrawsIntoTheSystemBufferDirectly)
{
    RecreateSurfaceGLES(m_Surface, RenderingSurfaceParams(), 16, 8);
    EXPECT_EQ(m_Surface.targetFB, 0u);
    EXPECT_EQ(m_Surface.msaaFB, 0u);
    EXPECT_EQ(EngineFramebufferGLES(m_Surface), m_Surface.systemFB);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_Surface.systemFB);
    EXPECT_EQ(gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    ClearEngineBuffer(1, 0, 0);
    // Null for the callback and its argument means no screenshot is taken.
    PreparePresentGLES(m_Surface, nullptr, nullptr);
    const std::vector<uint8_t> rgba = System();
    EXPECT_EQ(At(rgba, 16, 15, 7)[0], 255);
    EXPECT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));
}

// A half-resolution target is drawn into and scaled over the whole screen at present; a screenshot taken
// there sees the target itself.
TEST_F(DisplaySurfacePixels, AHalfResolutionTargetIsScaledOverTheScreenAndTheScreenshotSeesTheTarget)
{
    RenderingSurfaceParams half;
    half.renderWidth = 16;
    half.renderHeight = 8;
    RecreateSurfaceGLES(m_Surface, half, 32, 16);
    ASSERT_NE(m_Surface.targetFB, 0u);
    EXPECT_EQ(EngineFramebufferGLES(m_Surface), m_Surface.targetFB);
    // Columns 0 to 7 of the 16-column target turn green and the next call turns 8 to 15 blue, so a
    // present that copied without scaling would show up in the checks below.
    ClearEngineBuffer(0, 1, 0, 0, 8);
    ClearEngineBuffer(0, 0, 1, 8, 8);
    struct Shot
    {
        int width = 0;
        uint8_t left[4] = {}, right[4] = {};
    } shot;
    m_Surface.allowScreenshot = 1;
    PreparePresentGLES(
        m_Surface,
        [](void* user) {
            // The lambda captures nothing; its results travel through the user pointer, which must
            // be the address of a Shot.
            Shot& s = *static_cast<Shot*>(user);
            gGL.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, s.left);
            // Column 15, row 7 is the target's last pixel. On the 32x16 screen the same position
            // lies in the left half and would be green, so blue here proves the target is being
            // read.
            gGL.glReadPixels(15, 7, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, s.right);
            // A fixed mark that the callback ran, not a measured width; it stays 0 if the callback
            // is never called.
            s.width = 16;
        },
        &shot);
    EXPECT_EQ(shot.width, 16);
    EXPECT_EQ(shot.left[1], 255);
    EXPECT_EQ(shot.right[2], 255);
    const std::vector<uint8_t> rgba = System();
    // Left half green, right half blue, over all 32 columns and 16 rows.
    EXPECT_EQ(At(rgba, 32, 0, 0)[1], 255);
    // Screen columns 12 and 20 come from target columns 6 and 10, clear of the seam between 7 and
    // 8 where filtering could mix the colours.
    EXPECT_EQ(At(rgba, 32, 12, 15)[1], 255);
    EXPECT_EQ(At(rgba, 32, 20, 15)[2], 255);
    EXPECT_EQ(At(rgba, 32, 31, 0)[2], 255);
    EXPECT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DisplaySurfacePixels, FourSamplesAreDrawnIntoTheMultisampleBufferAndResolvedAtPresent)
{
    RenderingSurfaceParams four;
    four.msaaSampleCount = 4;
    RecreateSurfaceGLES(m_Surface, four, 16, 16);
    ASSERT_NE(m_Surface.msaaFB, 0u);
    EXPECT_EQ(EngineFramebufferGLES(m_Surface), m_Surface.msaaFB);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_Surface.msaaFB);
    EXPECT_EQ(gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint samples = 0;
    // GL_SAMPLES describes the frame buffer currently bound for drawing, so the multisample buffer
    // has to be bound before this query.
    gGL.glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
    ClearEngineBuffer(1, 1, 0);
    EXPECT_EQ(System()[0], 0) << "nothing reaches the system buffer before the resolve";
    PreparePresentGLES(m_Surface, nullptr, nullptr);
    const std::vector<uint8_t> rgba = System();
    EXPECT_EQ(At(rgba, 16, 8, 8)[0], 255);
    EXPECT_EQ(At(rgba, 16, 8, 8)[1], 255);

    // One sample is no multisampling: the value is kept, no buffer is made.
    RenderingSurfaceParams one;
    one.msaaSampleCount = 1;
    // The same record is reused, so the four-sample buffer made above must also be dropped and its
    // name go back to 0.
    RecreateSurfaceGLES(m_Surface, one, 16, 16);
    EXPECT_EQ(m_Surface.msaaSamples, 1);
    EXPECT_EQ(m_Surface.msaaFB, 0u);
    EXPECT_EQ(EngineFramebufferGLES(m_Surface), m_Surface.systemFB);
    EXPECT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));
}

// A depth-only change keeps the colour buffers; a rotation makes everything again, and the engine's
// buffer stays complete with its depth either way.
TEST_F(DisplaySurfacePixels, DepthOnlyAndRotationRebuildsLeaveACompleteEngineBuffer)
{
    RecreateSurfaceGLES(m_Surface, RenderingSurfaceParams(), 32, 16);
    // Kept to show that the depth-only rebuild leaves the same colour buffer in place.
    const unsigned systemBuffer = m_Surface.systemColorRB;
    RenderingSurfaceParams shallow;
    shallow.use24bitDepth = false;
    const SurfaceRebuild depthOnly = RecreateSurfaceGLES(m_Surface, shallow, 32, 16);
    EXPECT_TRUE(depthOnly.depth);
    EXPECT_FALSE(depthOnly.system || depthOnly.target);
    EXPECT_EQ(m_Surface.systemColorRB, systemBuffer);
    EXPECT_EQ(m_Surface.depthFormat, unsigned(GL_DEPTH_COMPONENT16));
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, EngineFramebufferGLES(m_Surface));
    EXPECT_EQ(gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint depthBits = 0;
    gGL.glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_EQ(depthBits, 16);

    // Only the sides are swapped; the depth request is the one already in force, so the size alone
    // causes the rebuild.
    const SurfaceRebuild rotated = RecreateSurfaceGLES(m_Surface, shallow, 16, 32);
    EXPECT_TRUE(rotated.system && rotated.target && rotated.depth && rotated.engineBuffers);
    EXPECT_EQ(m_Surface.systemWidth, 16u);
    EXPECT_EQ(m_Surface.systemHeight, 32u);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, EngineFramebufferGLES(m_Surface));
    EXPECT_EQ(gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    ClearEngineBuffer(0, 0, 1);
    // No present is needed first: at the screen's size the engine's buffer is the system buffer.
    const std::vector<uint8_t> rgba = System();
    // Row 31 exists only in the rotated 16x32 buffer, as the earlier one had 16 rows.
    EXPECT_EQ(At(rgba, 16, 15, 31)[2], 255);
    EXPECT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));
}
// The screen's own frame buffer, offered as the system buffer, is drawn into straight at its size with its
// own depth and stencil; a multisample buffer resolves into it; a 16-bit depth request gets a system
// buffer of its own again, copied to the screen at present; the screen's buffer outlives the record.
TEST_F(DisplaySurfacePixels, TheScreensFrameBufferIsTheSystemBufferWhileItsFormatFits)
{
    GLuint screen = 0, color = 0, depth = 0;
    gGL.glGenRenderbuffers(1, &color);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, color);
    gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    gGL.glGenRenderbuffers(1, &depth);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, depth);
    gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 16, 16);
    gGL.glGenFramebuffers(1, &screen);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, screen);
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    // Binds the screen for reading only, leaving the draw binding alone. It returns red, green and
    // blue without alpha, as a vector so that a whole colour is compared at once.
    const auto screenPixel = [&] {
        uint8_t rgba[4] = {};
        gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, screen);
        gGL.glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return std::vector<uint8_t>(rgba, rgba + 3);
    };
    // Set before the first recreation, which decides there whether the screen can serve as the
    // system buffer.
    m_Surface.screenFB = int(screen);

    RecreateSurfaceGLES(m_Surface, RenderingSurfaceParams(), 16, 16);
    EXPECT_EQ(m_Surface.systemIsScreen, 1);
    EXPECT_EQ(EngineFramebufferGLES(m_Surface), screen);
    EXPECT_EQ(m_Surface.systemColorRB, 0u);
    EXPECT_EQ(m_Surface.depthRB, 0u) << "the screen's own depth buffer serves";
    ClearEngineBuffer(1, 0, 0);
    PreparePresentGLES(m_Surface, nullptr, nullptr);
    PresentGLES(m_Surface, screen, 16, 16);
    EXPECT_EQ(screenPixel(), (std::vector<uint8_t>{255, 0, 0}));

    RenderingSurfaceParams four;
    four.msaaSampleCount = 4;
    RecreateSurfaceGLES(m_Surface, four, 16, 16);
    ASSERT_NE(m_Surface.msaaFB, 0u);
    // Attachments of one frame buffer must agree in sample count, so the screen's single-sample
    // depth cannot serve the multisample buffer.
    EXPECT_NE(m_Surface.depthRB, 0u);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_Surface.msaaFB);
    EXPECT_EQ(gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    ClearEngineBuffer(0, 1, 0);
    PreparePresentGLES(m_Surface, nullptr, nullptr);
    // PresentGLES has not been called since the clear: the resolve alone reaches the screen,
    // because the screen is the system buffer.
    EXPECT_EQ(screenPixel(), (std::vector<uint8_t>{0, 255, 0}));
    RecreateSurfaceGLES(m_Surface, RenderingSurfaceParams(), 16, 16);
    EXPECT_EQ(EngineFramebufferGLES(m_Surface), screen);
    EXPECT_EQ(m_Surface.depthRB, 0u);

    RenderingSurfaceParams shallow;
    shallow.use24bitDepth = false;
    RecreateSurfaceGLES(m_Surface, shallow, 16, 16);
    EXPECT_EQ(m_Surface.systemIsScreen, 0);
    ASSERT_NE(m_Surface.systemFB, screen);
    EXPECT_EQ(m_Surface.depthFormat, unsigned(GL_DEPTH_COMPONENT16));
    ClearEngineBuffer(0, 0, 1);
    PreparePresentGLES(m_Surface, nullptr, nullptr);
    // Green is left over from the multisample step; neither recreation since then has drawn over
    // it.
    EXPECT_EQ(screenPixel(), (std::vector<uint8_t>{0, 255, 0})) << "nothing reaches the screen before the present";
    PresentGLES(m_Surface, screen, 16, 16);
    EXPECT_EQ(screenPixel(), (std::vector<uint8_t>{0, 0, 255}));

    // Makes the screen the system buffer once more, so that the destruction below runs on a record
    // that refers to it.
    RecreateSurfaceGLES(m_Surface, RenderingSurfaceParams(), 16, 16);
    EXPECT_EQ(m_Surface.systemFB, screen);
    DestroySurfaceGLES(m_Surface);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, screen);
    EXPECT_EQ(gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));
    // The test created these three objects and the record never owned them, so they are deleted
    // here, after the check that they survived.
    gGL.glDeleteFramebuffers(1, &screen);
    gGL.glDeleteRenderbuffers(1, &color);
    gGL.glDeleteRenderbuffers(1, &depth);
}
} // namespace
