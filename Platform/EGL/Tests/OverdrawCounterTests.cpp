/*
 * Draws rectangles and blits into a 16 x 8 main framebuffer while overdraw is counted, and
 * compares the figures of each presented frame with pixel counts worked out by hand. The fixture
 * supplies the context, a flat-colour program and one vertex buffer; a test starts counting, draws
 * through gGL, presents, and then reads GetLastOverdrawFrame. Draws have to go through gGL because
 * counting replaces entries of that table, and a frame's figures are complete only once
 * PresentMainSurface has ended it. The environment test stands outside the fixture because its
 * variable must be set before the context is made.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Platform/EGL/Tests/TestProgram.h"
#include "Platform/EGL/OverdrawCounter.h"

namespace
{
// 128 pixels. Both sides are powers of two, so pixel edges turn into clip coordinates without
// rounding, and the shares over 128 are exact doubles.
constexpr int kWidth = 16, kHeight = 8;

// Rectangles given in pixels, drawn in a flat colour with the context's own entry points.
class OverdrawContext : public ::testing::Test
{
protected:
    // The assertions stop the set-up at the first failure, and gtest then skips the test body but
    // still runs TearDown.
    void SetUp() override
    {
        EGLContextSettings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        ASSERT_TRUE(CreateMainEGLContext(settings)) << GetEGLFailureReason();
        const char* vertex = "#version 300 es\nin vec2 position;\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
        const char* fragment = "#version 300 es\nprecision mediump float;\nout vec4 color;\n"
                               "void main() { color = vec4(0.25, 0.5, 0.75, 1.0); }\n";
        // Binds position to location 0, the index that glEnableVertexAttribArray and DrawRect use
        // as a literal.
        m_Program = LinkTestProgram(vertex, fragment, {"position"});
        ASSERT_NE(m_Program, 0u);
        gGL.glGenVertexArrays(1, &m_Array);
        gGL.glBindVertexArray(m_Array);
        gGL.glGenBuffers(1, &m_Buffer);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
        gGL.glEnableVertexAttribArray(0);
        gGL.glUseProgram(m_Program);
        // The main framebuffer's name is asked for rather than taken to be 0.
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
        gGL.glViewport(0, 0, kWidth, kHeight);
    }
    void TearDown() override
    {
        // Most tests leave counting on. It ends here while the context still exists, so the
        // deletions below go through the plain table.
        StopCountingOverdraw();
        gGL.glDeleteBuffers(1, &m_Buffer);
        gGL.glDeleteVertexArrays(1, &m_Array);
        gGL.glDeleteProgram(m_Program);
        // Last, because the deletions above need a current context.
        DestroyMainEGLContext();
    }

    // Two triangles over pixels [x0, x1) x [y0, y1) (which may reach past the screen).
    void DrawRect(float x0, float y0, float x1, float y1, bool indexed = false)
    {
        // Pixel x = 4 gives 4 / 16 * 2 - 1 = -0.5, and x = 24 gives 2, which lies past the clip
        // edge at 1 and is cut off there. The divisor is the screen's size and not the viewport's,
        // so a larger viewport stretches the rectangle.
        const float l = x0 / kWidth * 2 - 1, r = x1 / kWidth * 2 - 1, b = y0 / kHeight * 2 - 1, t = y1 / kHeight * 2 - 1;
        const float corners[] = {l, b, r, b, r, t, l, t};
        gGL.glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
        // With a buffer bound, nullptr means offset 0, and stride 0 means tightly packed pairs.
        // The attribute keeps referring to m_Buffer, so the strip uploaded below needs no second
        // call.
        gGL.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        // Both triangles share the diagonal from (l, b) to (r, t). GL gives a pixel on a shared
        // edge to just one of them, so the rectangle covers each of its pixels once. No element
        // buffer is bound, so glDrawElements reads this array directly.
        const GLushort indices[] = {0, 1, 2, 0, 2, 3};
        if (indexed)
            gGL.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
        else
        {
            // A strip needs the corners in zigzag order, so these replace the ones uploaded above.
            // Having two paths lets the tests exercise both glDrawArrays and glDrawElements.
            const float strip[] = {l, b, r, b, l, t, r, t};
            gGL.glBufferData(GL_ARRAY_BUFFER, sizeof strip, strip, GL_STREAM_DRAW);
            gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }

    // Returns the raw bytes, so two screens can be compared with one vector comparison.
    static std::vector<uint8_t> ReadScreen()
    {
        std::vector<uint8_t> pixels;
        ReadMainFramebuffer(pixels);
        return pixels;
    }

    // Zero until made; GL's delete calls ignore the name 0.
    GLuint m_Program = 0, m_Array = 0, m_Buffer = 0;
};

TEST_F(OverdrawContext, CountsEachPixelAsOftenAsDrawsRasteriseIt)
{
    ASSERT_TRUE(StartCountingOverdraw());
    DrawRect(0, 0, 8, 8);            // 64 pixels
    DrawRect(4, 2, 12, 6, true);     // 32, half of them over the first
    DrawRect(12, 4, 24, 12);         // 4 x 4 on the screen, the rest past its corner
    gGL.glEnable(GL_SCISSOR_TEST);   // a scissored draw counts only inside the box
    gGL.glScissor(0, 0, 2, 1);
    DrawRect(0, 0, 16, 8);
    gGL.glDisable(GL_SCISSOR_TEST);
    PresentMainSurface();

    ASSERT_EQ(GetCountedOverdrawFrames(), 1);
    const OverdrawFigures& frame = GetLastOverdrawFrame();
    EXPECT_EQ(frame.width, kWidth);
    EXPECT_EQ(frame.height, kHeight);
    // 114 in all: the part of the third rectangle beyond the corner and the part of the fourth
    // outside the scissor box add nothing.
    EXPECT_EQ(frame.fragments, 64u + 32u + 16u + 2u);
    // pixels drawn 0, 1, 2 and 3 times
    EXPECT_EQ(frame.pixelsDrawn[3], 0u) << "the scissored pixels lie outside the overlap";
    // 16 pixels where the second rectangle overlaps the first (x 4 to 8, y 2 to 6), and the 2
    // scissored ones at the bottom left of the first.
    EXPECT_EQ(frame.pixelsDrawn[2], 16u + 2u);
    // 78: the first rectangle without its 18 twice-drawn pixels, the free half of the second, and
    // the third, which begins where the second ends at x = 12.
    EXPECT_EQ(frame.pixelsDrawn[1], 64u - 16u - 2u + 16u + 16u);
    // 32, so the four buckets add up to the screen: 32 + 78 + 18 + 0 = 128.
    EXPECT_EQ(frame.pixelsDrawn[0], uint32_t(kWidth * kHeight) - 64u - 16u - 16u);
    EXPECT_DOUBLE_EQ(frame.FragmentsPerPixel(), 114.0 / 128.0);
    EXPECT_DOUBLE_EQ(frame.ShareDrawnMoreThan(1), 18.0 / 128.0);
    EXPECT_DOUBLE_EQ(frame.ShareDrawnMoreThan(2), 0.0);

    // Each frame starts again at zero.
    DrawRect(0, 0, 1, 1);
    // Had the earlier counts stayed, this frame would report 115 fragments and not 1.
    PresentMainSurface();
    EXPECT_EQ(GetCountedOverdrawFrames(), 2);
    EXPECT_EQ(GetLastOverdrawFrame().fragments, 1u);
}

TEST_F(OverdrawContext, AColourBlitCountsThePixelsItWritesInsideTheScissor)
{
    GLuint texture = 0, source = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    // No pixel data is given: the test looks at how many pixels are written and not at their
    // colours.
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gGL.glGenFramebuffers(1, &source);
    // Only the read binding takes the texture; the main framebuffer is the draw target, and that
    // is the side being counted.
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gGL.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GetMainFramebufferName());

    ASSERT_TRUE(StartCountingOverdraw());
    gGL.glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gGL.glBlitFramebuffer(0, 0, 4, 4, 4, 4, 0, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST); // mirrored: still 16
    gGL.glBlitFramebuffer(0, 0, 4, 4, 0, 0, 4, 4, GL_DEPTH_BUFFER_BIT, GL_NEAREST); // no colour: none
    gGL.glEnable(GL_SCISSOR_TEST);
    // The box reaches far above the screen, which cuts it to x 2 to 4 and y 2 to 8: 2 x 6 = 12
    // pixels.
    gGL.glScissor(2, 2, 2, 100);
    gGL.glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gGL.glDisable(GL_SCISSOR_TEST);
    PresentMainSurface();

    const OverdrawFigures& frame = GetLastOverdrawFrame();
    EXPECT_EQ(frame.fragments, uint64_t(kWidth * kHeight) + 16u + 2u * 6u);
    // The scissor box and the mirrored 4 x 4 square share x 2 to 4 and y 2 to 4, and the full blit
    // lies under both.
    EXPECT_EQ(frame.pixelsDrawn[3], 4u);
    // 20: the rest of the square (12) and the rest of the scissor box (8), each over the full
    // blit.
    EXPECT_EQ(frame.pixelsDrawn[2], 16u - 4u + 2u * 6u - 4u);
    gGL.glDeleteFramebuffers(1, &source);
    gGL.glDeleteTextures(1, &texture);
}

TEST_F(OverdrawContext, ATargetLargerThanTheScreenCountsWholeFromTheNextFrameAndOnlyTheScreensPixelsInTheShares)
{
    GLuint texture = 0, target = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    // 64 x 32 pixels, sixteen times the screen's 128.
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4 * kWidth, 4 * kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gGL.glGenFramebuffers(1, &target);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, target);
    gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_TRUE(StartCountingOverdraw());
    // The lambda returns by value, so a result stays as it was when later frames are presented.
    auto frame = [&] {
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, target);
        gGL.glViewport(0, 0, 4 * kWidth, 4 * kHeight);
        DrawRect(0, 0, kWidth, kHeight); // the whole target: the rectangle's pixels scale with the viewport
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
        gGL.glViewport(0, 0, kWidth, kHeight);
        PresentMainSurface();
        return GetLastOverdrawFrame();
    };
    EXPECT_EQ(frame().fragments, uint64_t(kWidth * kHeight)) << "the first frame counts what the screen's buffer holds";
    // The same draws again; by now the counter has room for the whole target.
    const OverdrawFigures grown = frame();
    EXPECT_EQ(grown.fragments, uint64_t(16 * kWidth * kHeight));
    EXPECT_EQ(grown.pixelsDrawn[1], uint32_t(kWidth * kHeight)) << "only the screen's pixels are in the shares";
    // 2048 fragments over the screen's 128 pixels: the divisor is the screen and not the larger
    // target.
    EXPECT_DOUBLE_EQ(grown.FragmentsPerPixel(), 16.0);
    gGL.glDeleteFramebuffers(1, &target);
    gGL.glDeleteTextures(1, &texture);
}

TEST_F(OverdrawContext, TheDrawnPixelsAndTheDrawsStateStayAsWithoutCounting)
{
    // The screen's own stencil masks the draw: counting must neither change that nor be masked by it.
    auto draw = [&] {
        // The clear sets the stencil to 1 everywhere, so the second run starts from the same state
        // as the first. The first rectangle passes and raises its pixels to 2; the second then
        // passes only for x 8 to 12.
        gGL.glClearColor(0, 0, 0, 1);
        gGL.glClearStencil(1);
        gGL.glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gGL.glEnable(GL_STENCIL_TEST);
        gGL.glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_EQUAL, 1, 0x0f);
        gGL.glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR);
        // Only the back face's mask is narrowed, so mixing up the two faces on restoring would
        // show in the query below.
        gGL.glStencilMaskSeparate(GL_BACK, 0x3c);
        DrawRect(0, 0, 8, 8);
        DrawRect(4, 0, 12, 8, true); // masked where the first drew (the stencil is 2 there)
    };
    draw();
    const std::vector<uint8_t> uncounted = ReadScreen();
    ASSERT_TRUE(StartCountingOverdraw());
    draw();
    const std::vector<uint8_t> counted = ReadScreen();
    EXPECT_EQ(counted, uncounted);

    // GL is asked for its real state after the counted draws, to show that the draw's own settings
    // were put back.
    GLint func = 0, ref = 0, pass = 0, backWrite = 0, framebuffer = 0;
    gGL.glGetIntegerv(GL_STENCIL_FUNC, &func);
    gGL.glGetIntegerv(GL_STENCIL_REF, &ref);
    gGL.glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &pass);
    gGL.glGetIntegerv(GL_STENCIL_BACK_WRITEMASK, &backWrite);
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLboolean stencil = GL_FALSE;
    gGL.glGetBooleanv(GL_STENCIL_TEST, &stencil);
    EXPECT_EQ(func, GL_EQUAL);
    EXPECT_EQ(ref, 1);
    EXPECT_EQ(pass, GL_INCR);
    EXPECT_EQ(backWrite, 0x3c);
    EXPECT_EQ(GLuint(framebuffer), GetMainFramebufferName());
    EXPECT_EQ(stencil, GL_TRUE);
    EXPECT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));

    PresentMainSurface();
    // Both rectangles count whole: what the screen's stencil kept out was rasterised all the same.
    EXPECT_EQ(GetLastOverdrawFrame().fragments, 128u);
    gGL.glDisable(GL_STENCIL_TEST);
}

TEST_F(OverdrawContext, StoppedTheTableIsWhatItWas)
{
    // A copy of the whole table, taken before counting replaces any entry.
    const GLFunctionTable before = gGL;
    ASSERT_TRUE(StartCountingOverdraw());
    // Starting twice succeeds but does not nest: the single stop below must bring back the
    // original entries, and not wrappers saved by the second start.
    EXPECT_TRUE(StartCountingOverdraw());
    EXPECT_NE(gGL.glDrawArrays, before.glDrawArrays);
    StopCountingOverdraw();
    EXPECT_FALSE(IsCountingOverdraw());
    EXPECT_EQ(gGL.glDrawArrays, before.glDrawArrays);
    EXPECT_EQ(gGL.glDrawElements, before.glDrawElements);
    EXPECT_EQ(gGL.glDrawRangeElements, before.glDrawRangeElements);
    EXPECT_EQ(gGL.glBlitFramebuffer, before.glBlitFramebuffer);
    // Presenting while off counts nothing.
    DrawRect(0, 0, 4, 4);
    PresentMainSurface();
    EXPECT_EQ(GetCountedOverdrawFrames(), 0);
}

TEST(OverdrawEnvironment, OnlyOneSwitchesItOnAndOtherValuesAreRefused)
{
    // A null value stands for an unset variable, and error tells whether the refusal is logged.
    // "10" shows that the whole text is compared and not just its first character.
    const struct
    {
        const char* value;
        bool on;
        bool error;
    } cases[] = {{nullptr, false, false}, {"", false, false}, {"0", false, false},
                 {"1", true, false},      {"yes", false, true}, {"10", false, true}};
    for (const auto& c : cases)
    {
        if (c.value != nullptr)
            setenv("ZANTH_COUNT_OVERDRAW", c.value, 1);
        else
            unsetenv("ZANTH_COUNT_OVERDRAW");
        // A new capture for each case, so a message logged for one value cannot satisfy the next.
        LogCapture log;
        EXPECT_EQ(OverdrawCountingAskedByEnvironment(), c.on) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(log.Contains("Ignoring ZANTH_COUNT_OVERDRAW"), c.error) << (c.value ? c.value : "(unset)");
    }
    // Asked by the environment, the main context counts from the start and logs every frame.
    setenv("ZANTH_COUNT_OVERDRAW", "1", 1);
    EGLContextSettings settings;
    settings.width = 4;
    settings.height = 4;
    ASSERT_TRUE(CreateMainEGLContext(settings)) << GetEGLFailureReason();
    // The test has not called StartCountingOverdraw; creating the context did it.
    EXPECT_TRUE(IsCountingOverdraw());
    LogCapture log;
    PresentMainSurface();
    // Nothing was drawn, hence 0.00, and the frame is numbered from 1.
    EXPECT_TRUE(log.Contains("Overdraw of frame 1: 0.00 fragments a pixel")) << log.Console();
    DestroyMainEGLContext();
    EXPECT_FALSE(IsCountingOverdraw());
    // Left set, the variable would switch counting on in main contexts made later in this process.
    unsetenv("ZANTH_COUNT_OVERDRAW");
}
} // namespace
