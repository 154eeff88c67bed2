/*
 * Draws into render surfaces through the GLES 3.0 device and checks the result by screenshots, by
 * fetching texels from the texture behind a surface, and by counting GL calls and log messages.
 * The fixture's helpers create surfaces, bind them, clear them and draw flat quads; created
 * handles go into one list, which TearDown destroys after binding the display again. Many checks
 * depend on what is bound at that moment, because screenshots, grabs and depth copies read the
 * active target. The last test stands apart from the fixture: it starts an X server, makes the
 * context in a window and compares the picture shown there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/Testing/TexelFetch.h"
#include "Runtime/Pixels/ImageReference.h"

namespace
{
enum
{
    // Side of the test surfaces in pixels. Sample positions in the tests rely on it: columns 4 and
    // 28 lie on either side of the middle at 16.
    kEdge = 32
};

// Holds the surfaces a test creates through Color and Depth, or adds to the list itself, so that a
// test that stops early still has them destroyed.
class RenderSurfaceGLES30Test : public GLES30DeviceTest
{
protected:
    void SetUp() override
    {
        GLES30DeviceTest::SetUp();
        const float white[4] = {1, 1, 1, 1};
        device->SetColor(white);
        // Combiners without texture stages, together with the white colour, leave the vertex
        // colour of a quad unchanged, so tests can expect exact values.
        untextured = CreateTextureCombinersGLES(0, nullptr, nullptr);
        device->SetTextureCombinersThreadable(untextured, nullptr, nullptr);
    }
    void TearDown() override
    {
        device->DeleteTextureCombiners(untextured);
        // The display becomes the target before the surfaces go, so none of them is destroyed
        // while it is bound.
        RenderSurfaceHandle color = device->GetBackBufferColorSurface();
        device->SetRenderTargets(1, &color, device->GetBackBufferDepthSurface(), 0, 0);
        // The loop takes references because DestroyRenderSurface sets the handle it is given to
        // null.
        for (RenderSurfaceHandle& surface : surfaces)
            device->DestroyRenderSurface(surface);
        // Undoes the 32 x 32 viewport that Target sets.
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
    }
    // Creates a colour surface and leaves its destruction to TearDown, so a test must not destroy
    // it too. The format is the raw number of a RenderTextureFormat. The handle is returned by
    // value and stays usable when the list grows.
    RenderSurfaceHandle Color(int format, int samples = 1, bool texture = true)
    {
        surfaces.push_back(device->CreateRenderColorSurface(texture ? GfxDevice::CreateTextureID() : TextureID(),
                                                            kEdge, kEdge, samples, 0, kTexDim2D,
                                                            RenderTextureFormat(format), 0));
        return surfaces.back();
    }
    // Has no texture id, so its contents cannot be fetched with FetchTexel2D; a test that samples
    // depth creates its own surface with an id.
    RenderSurfaceHandle Depth(int samples = 1)
    {
        surfaces.push_back(
            device->CreateRenderDepthSurface(TextureID(), kEdge, kEdge, samples, kTexDim2D, DepthBufferFormat(2), 0));
        return surfaces.back();
    }
    // Binds one colour surface with a depth surface, which may be null, and fits the viewport to
    // the surfaces. Drawing done before this call goes to the earlier target.
    void Target(RenderSurfaceHandle color, RenderSurfaceHandle depth)
    {
        device->SetRenderTargets(1, &color, depth, 0, 0);
        device->SetViewport(0, 0, kEdge, kEdge);
    }
    void ClearTo(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1.0f};
        device->Clear(kGfxClearAll, color, 1.0f, 0);
    }
    // Reads the active target as four bytes per pixel. The buffer starts filled with 7, a value no
    // test expects, so pixels the capture fails to write do not pass for black or full colour.
    std::vector<uint8_t> Screenshot()
    {
        std::vector<uint8_t> pixels(kEdge * kEdge * 4, 7);
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kEdge, kEdge, pixels.data()));
        return pixels;
    }
    // GL name of the texture behind a surface, for fetching texels past the device. The surface
    // must have been made with a texture id.
    uint32_t TextureName(RenderSurfaceHandle surface)
    {
        return uint32_t(TextureIdMap::QueryNativeTexture(surface->textureID));
    }
    // A flat-coloured quad in clip space.
    void Quad(float x0, float y0, float x1, float y1, float z, float r, float g, float b)
    {
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateColor(r, g, b, 1);
        device->ImmediateVertex(x0, y0, z);
        device->ImmediateVertex(x0, y1, z);
        device->ImmediateVertex(x1, y1, z);
        device->ImmediateVertex(x1, y0, z);
        device->ImmediateEnd();
    }
    std::vector<RenderSurfaceHandle> surfaces;
    TextureCombinersHandle untextured = nullptr;
};

// Compares three channels and leaves alpha out; a tolerance of 1 allows for rounding, and 0 asks
// for untouched bytes.
void ExpectRGB(const uint8_t* p, int r, int g, int b, int tolerance = 1)
{
    EXPECT_NEAR(p[0], r, tolerance);
    EXPECT_NEAR(p[1], g, tolerance);
    EXPECT_NEAR(p[2], b, tolerance);
}
} // namespace

TEST_F(RenderSurfaceGLES30Test, ColorAndDepthStencilAreClearedDrawnAndReadBack)
{
    RenderSurfaceHandle color = Color(0);
    RenderSurfaceHandle depth = Depth();
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    // Depth format 2 must give packed depth and stencil; the bit counts queried below confirm that
    // GL sees both on the bound frame buffer.
    EXPECT_EQ(static_cast<RenderSurfaceGLES30*>(depth)->internalFormat, uint32_t(GL_DEPTH24_STENCIL8));
    Target(color, depth);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(device->GetActiveRenderDepthSurface(), depth);
    GLint depthBits = 0, stencilBits = 0;
    gGL.glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    gGL.glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);

    ClearTo(1, 0, 0);
    GfxDepthState less;
    less.depthFunc = kFuncLess;
    device->SetDepthState(device->CreateDepthState(less));
    // The near quad covers the left half; the far one behind it fails the depth test there.
    Quad(-1, -1, 0, 1, -0.5f, 0, 1, 0);
    // Clip z 0.5 becomes window depth 0.75, against 0.25 for the near quad and 1 from the clear.
    // The less test therefore lets blue through on the right half alone.
    Quad(-1, -1, 1, 1, 0.5f, 0, 0, 1);
    // Puts the default depth state back, so the less test does not reach later draws.
    device->SetDepthState(device->CreateDepthState(GfxDepthState()));

    const std::vector<uint8_t> pixels = Screenshot();
    // Row 16, column 4 is in the left half (columns 0 to 15); column 28 below is in the right
    // half.
    ExpectRGB(&pixels[(16 * kEdge + 4) * 4], 0, 255, 0);
    ExpectRGB(&pixels[(16 * kEdge + 28) * 4], 0, 0, 255);
    // The texture behind the surface holds the same pixels.
    device->SetTextureParams(color->textureID, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false, 0);
    // Column 4, row 16 is the green pixel already checked in the screenshot, now read from level 0
    // of the texture.
    const Pixel texel = FetchTexel2D(TextureName(color), 0, 4, 16);
    EXPECT_EQ(texel.g, 255);
    EXPECT_EQ(texel.r, 0);

    // Read back into an image at an offset, through the blitter.
    Image image(8, 8, RGB24);
    // Filling with 9 shows which bytes the read-back leaves alone.
    std::memset(image.GetImageData(), 9, 8 * 8 * 3);
    // Copies the 4 x 4 block at column 26, row 0, which is blue, to column 2, row 3 of the image.
    // Row 3 must then be blue, and row 2, just outside the block, must still hold 9 exactly.
    EXPECT_TRUE(device->ReadbackImage(image, 26, 0, 4, 4, 2, 3));
    ExpectRGB(image.GetRowPtr(3) + 2 * 3, 0, 0, 255);
    ExpectRGB(image.GetRowPtr(2) + 2 * 3, 9, 9, 9, 0);
}

// The deferred loop's copy of the depth it drew with, into a depth texture its lights sample.
TEST_F(RenderSurfaceGLES30Test, TheTargetsDepthIsCopiedIntoADepthTexture)
{
    RenderSurfaceHandle color = Color(0);
    RenderSurfaceHandle depth = Depth();
    // Created directly because the Depth helper gives no texture id, and this copy has to be
    // sampled.
    surfaces.push_back(device->CreateRenderDepthSurface(GfxDevice::CreateTextureID(), kEdge, kEdge, 1, kTexDim2D,
                                                        DepthBufferFormat(2), 0));
    RenderSurfaceHandle copy = surfaces.back();
    ASSERT_NE(copy, nullptr);
    Target(color, depth);
    ClearTo(0, 0, 0);
    device->SetDepthState(device->CreateDepthState(GfxDepthState()));
    // The left half at depth 0.25; the right half keeps the cleared 1.
    Quad(-1, -1, 0, 1, -0.5f, 0, 1, 0);
    // The colour surface passed here is a new one, not the target. The depth that arrives in the
    // copy is still that of the bound target, as the values below show.
    device->ResolveDepthIntoTexture(Color(0), copy);
    // The copy must leave the caller's target bound, or later drawing would go elsewhere.
    EXPECT_EQ(device->GetActiveRenderDepthSurface(), depth);
    device->SetTextureParams(copy->textureID, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false, 0);
    // Clip z -0.5 is depth 0.25, and 0.25 * 255 = 63.75, so the red channel reads about 64. The
    // untouched half keeps 1, which reads as 255.
    EXPECT_NEAR(FetchTexel2D(TextureName(copy), 0, 4, 16).r, 64, 1);
    EXPECT_EQ(FetchTexel2D(TextureName(copy), 0, 28, 16).r, 255);
}

TEST_F(RenderSurfaceGLES30Test, FourSamplesAreResolvedByBlit)
{
    if (gGraphicsCaps.gles.maxSamples < 4)
        GTEST_SKIP() << "no 4-sample render buffers";
    RenderSurfaceHandle msaa = Color(0, 4);
    ASSERT_NE(msaa, nullptr);
    // Even with a texture id a multisampled surface is a render buffer.
    EXPECT_EQ(static_cast<RenderSurfaceGLES30*>(msaa)->kind, kSurfaceRenderbuffer);
    EXPECT_EQ(msaa->samples, 4);
    RenderSurfaceHandle resolved = Color(0);
    // The depth surface needs four samples as well: GL treats a frame buffer whose attachments
    // differ in sample count as incomplete.
    Target(msaa, Depth(4));
    ClearTo(0, 0, 0);
    // A triangle over the lower-left half: pixels on the diagonal are partly covered.
    device->ImmediateBegin(kPrimitiveTriangles);
    // One white colour for three vertices on a black clear makes a pixel's brightness equal to the
    // share of its samples that are covered.
    device->ImmediateColor(1, 1, 1, 1);
    device->ImmediateVertex(-1, -1, 0);
    device->ImmediateVertex(1, -1, 0);
    device->ImmediateVertex(-1, 1, 0);
    device->ImmediateEnd();

    // The screenshot of a multisampled target resolves first.
    const std::vector<uint8_t> pixels = Screenshot();
    // Pixel 2,2 lies well inside the triangle and 29,29 well outside, so neither depends on how
    // the edge is sampled.
    ExpectRGB(&pixels[(2 * kEdge + 2) * 4], 255, 255, 255);
    ExpectRGB(&pixels[(29 * kEdge + 29) * 4], 0, 0, 0);

    // The explicit resolve writes into a single-sample texture surface, whose texels can then be
    // fetched; the multisampled render buffer has no texture to fetch from.
    device->ResolveColorSurface(msaa, resolved);
    device->SetTextureParams(resolved->textureID, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false, 0);
    EXPECT_EQ(FetchTexel2D(TextureName(resolved), 0, 2, 2).r, 255);
    EXPECT_EQ(FetchTexel2D(TextureName(resolved), 0, 29, 29).r, 0);
    bool partial = false;
    // Walks the pixels with x + y = 31, whose centres lie on the slanted edge. With one, two or
    // three of four samples covered the value is about 64, 128 or 191, all inside the accepted
    // range. One such pixel is enough, since sample positions differ between drivers.
    for (int x = 0; x < kEdge; ++x)
    {
        const int value = FetchTexel2D(TextureName(resolved), 0, x, kEdge - 1 - x).r;
        partial = partial || (value > 20 && value < 235);
    }
    EXPECT_TRUE(partial) << "the diagonal shows no blended samples";
}

TEST_F(RenderSurfaceGLES30Test, FloatTargetsRefuseScreenshots)
{
    RenderSurfaceHandle color = Color(2); // half-float RGBA
    // Confirms that format 2 really gave a half-float target; otherwise the refusals below would
    // prove nothing.
    ASSERT_EQ(static_cast<RenderSurfaceGLES30*>(color)->internalFormat, uint32_t(GL_RGBA16F));
    Target(color, nullptr);
    LogCapture log;
    std::vector<uint8_t> pixels(kEdge * kEdge * 4);
    EXPECT_FALSE(device->CaptureScreenshot(0, 0, kEdge, kEdge, pixels.data()));
    EXPECT_EQ(log.CountContaining("Active FBO is not compatible with screenshots"), 1u);
    Image image(kEdge, kEdge, RGBA32);
    // Reading back into an image is refused for the same target, even though the sizes match.
    EXPECT_FALSE(device->ReadbackImage(image, 0, 0, kEdge, kEdge, 0, 0));
}

TEST_F(RenderSurfaceGLES30Test, SwitchingToTheCurrentTargetCostsNothing)
{
    RenderSurfaceHandle color = Color(0);
    // The counter runs on from earlier work, so the test compares with its value here instead of
    // with zero.
    const int before = device->GetFrameStats().GetState().renderTargetChanges;
    GLCallTrace trace;
    device->SetRenderTargets(1, &color, nullptr, 0, 0);
    // A combination of surfaces bound for the first time gets its own frame buffer object.
    EXPECT_EQ(trace.Count("glGenFramebuffers"), 1);
    trace.Reset();
    device->SetRenderTargets(1, &color, nullptr, 0, 0);
    EXPECT_EQ(trace.Total(), 0) << trace.Describe();
    // Two calls were made, but the second changed nothing and is not counted.
    EXPECT_EQ(device->GetFrameStats().GetState().renderTargetChanges, before + 1);
    // Back to the display and again to the known frame buffer: a bind, no new frame buffer.
    RenderSurfaceHandle display = device->GetBackBufferColorSurface();
    device->SetRenderTargets(1, &display, device->GetBackBufferDepthSurface(), 0, 0);
    // Clears the counts left by the switch to the display, so the next checks see just the switch
    // back.
    trace.Reset();
    device->SetRenderTargets(1, &color, nullptr, 0, 0);
    EXPECT_EQ(trace.Count("glBindFramebuffer"), 1) << trace.Describe();
    EXPECT_EQ(trace.Count("glGenFramebuffers"), 0);
}

TEST_F(RenderSurfaceGLES30Test, ADiscardedSurfaceIsInvalidatedAtItsNextBindOnce)
{
    RenderSurfaceHandle color = Color(0);
    RenderSurfaceHandle other = Color(0);
    device->DiscardContents(color); // not attached: remembered
    // The flag carries the request until the surface is bound, because GL invalidates attachments
    // of a bound frame buffer.
    EXPECT_EQ(static_cast<RenderSurfaceGLES30*>(color)->discard, 1u);
    {
        // A trace in its own scope counts the calls of this bind alone.
        GLCallTrace trace;
        Target(color, nullptr);
        EXPECT_EQ(trace.Count("glInvalidateFramebuffer"), 1);
    }
    // Another target has to come in between: binding the same surface again would be skipped and
    // could not show whether the request is repeated.
    Target(other, nullptr);
    {
        GLCallTrace trace;
        Target(color, nullptr);
        EXPECT_EQ(trace.Count("glInvalidateFramebuffer"), 0);
        // Attached now: invalidated at once.
        device->DiscardContents(color);
        EXPECT_EQ(trace.Count("glInvalidateFramebuffer"), 1);
        // The flag stays clear after an immediate invalidation, so the next bind does not throw
        // away what is drawn from now on.
        EXPECT_EQ(static_cast<RenderSurfaceGLES30*>(color)->discard, 0u);
    }
}

TEST_F(RenderSurfaceGLES30Test, DestroyingTheBoundSurfaceReturnsToTheDisplay)
{
    // Not made with the Color helper, whose list would keep a second copy of the handle and have
    // TearDown destroy the surface again.
    RenderSurfaceHandle color = device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), kEdge, kEdge, 1, 0,
                                                                 kTexDim2D, RenderTextureFormat(0), 0);
    // Saved first because destroying the surface sets the handle to null, and the id is needed to
    // look up the texture afterwards.
    const TextureID texture = color->textureID;
    Target(color, nullptr);
    device->DestroyRenderSurface(color);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    // GL does not hand out -1 as a name, so a query that writes nothing is noticed.
    GLint bound = -1;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(uint32_t(bound), device->GetDefaultFramebuffer());
    // Zero means that the id no longer maps to a GL texture: the surface took its texture with it.
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(texture), 0);
}

TEST_F(RenderSurfaceGLES30Test, SurfaceKindsByFlagsAndFormats)
{
    GLCallTrace trace;
    // Flag 0x40 yields a placeholder: the handle exists, but creating it makes no GL call.
    RenderSurfaceHandle placeholder = device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, 0,
                                                                       kTexDim2D, RenderTextureFormat(0), 0x40);
    surfaces.push_back(placeholder);
    EXPECT_EQ(trace.Total(), 0);
    EXPECT_EQ(static_cast<RenderSurfaceGLES30*>(placeholder)->kind, kSurfacePlaceholder);

    // Flag 8 turns the same depth format 2 into a texture without stencil and with a less-or-equal
    // compare function, unlike the depth surface checked in the first test.
    RenderSurfaceHandle shadow = device->CreateRenderDepthSurface(GfxDevice::CreateTextureID(), 16, 16, 1, kTexDim2D,
                                                                  DepthBufferFormat(2), 8);
    surfaces.push_back(shadow);
    EXPECT_EQ(static_cast<RenderSurfaceGLES30*>(shadow)->kind, kSurfaceTexture2D);
    EXPECT_EQ(static_cast<RenderSurfaceGLES30*>(shadow)->internalFormat, uint32_t(GL_DEPTH_COMPONENT24));
    GLint compare = 0;
    gGL.glBindTexture(GL_TEXTURE_2D, TextureName(shadow));
    gGL.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, &compare);
    EXPECT_EQ(compare, GL_LEQUAL);
    // The texture was bound directly through GL, which the device did not see, so it must drop
    // what it remembers of the bindings.
    device->InvalidateState();

    // A volume is refused with a null handle, so there is nothing to add to the list for
    // destruction.
    EXPECT_EQ(device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, 0, kTexDim3D,
                                               RenderTextureFormat(0), 0),
              nullptr);
    EXPECT_EQ(GetColorFormatGLES30(9), uint32_t(GL_R11F_G11F_B10F));
    EXPECT_EQ(GetColorFormatGLES30(40), uint32_t(GL_RGBA8));
    EXPECT_EQ(GetDepthStencilFormatGLES30(0), uint32_t(GL_STENCIL_INDEX8));
    // Zero reports that this depth format has no GL format in that lookup.
    EXPECT_EQ(GetDepthFormatGLES30(3), 0u);
}

TEST_F(RenderSurfaceGLES30Test, AnIncompleteFramebufferIsLoggedWhenMadeAndWhenBound)
{
    // A depth format asked for as colour has no colour storage.
    RenderSurfaceHandle broken = Color(1, 1, false);
    RenderSurfaceHandle fine = Color(0);
    LogCapture log;
    Target(broken, nullptr);
    // The first bind logs twice, once when the frame buffer is made and once when it is bound.
    EXPECT_EQ(log.CountContaining("Framebuffer is not complete: INCOMPLETE_ATTACHMENT"), 2u);
    Target(fine, nullptr);
    // The frame buffer is already known this time, so binding it again adds one message and brings
    // the count to three.
    Target(broken, nullptr);
    EXPECT_EQ(log.CountContaining("Framebuffer is not complete: INCOMPLETE_ATTACHMENT"), 3u);
    EXPECT_EQ(device->GetFramebufferCache().GetFramebufferCount() >= 3, true);
}

TEST_F(RenderSurfaceGLES30Test, GrabsCopyTheDisplayAndRefuseMismatchedTargets)
{
    // The display into a texture surface.
    device->SetViewport(0, 0, kTestWidth, kTestHeight);
    // No surface has been targeted yet in this test, so the clear and the grab below work on the
    // display.
    ClearTo(0, 0, 1);
    RenderSurfaceHandle target = Color(0);
    device->GrabIntoRenderTexture(target, nullptr, 0, 0, kEdge, kEdge);
    device->SetTextureParams(target->textureID, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false, 0);
    const Pixel texel = FetchTexel2D(TextureName(target), 0, 3, 3);
    EXPECT_EQ(texel.b, 255);
    EXPECT_EQ(texel.r, 0);

    RenderSurfaceHandle integer = Color(17);
    // The integer surface becomes the source of the grabs that follow, while their destination is
    // not an integer one.
    Target(integer, nullptr);
    LogCapture log;
    device->GrabIntoRenderTexture(target, nullptr, 0, 0, 4, 4);
    EXPECT_EQ(log.CountContaining("Conversion between integer and non-integer RenderSurfaces is not supported"), 1u);
    // The integer target is still bound, yet the message must be the one about multisampling. On a
    // driver with fewer than four samples the surface is not multisampled, so that message must
    // not appear.
    device->GrabIntoRenderTexture(Color(0, 4), nullptr, 0, 0, 4, 4);
    EXPECT_EQ(log.CountContaining("Grabbing to MSAA RenderSurfaces is not supported"),
              gGraphicsCaps.gles.maxSamples >= 4 ? 1u : 0u);
}

namespace
{
// In a window, a surface laid out as the screen is (Mesa stores a window top row first in BGRA order)
// is copied into it row for row, and the window shows what it drew the right way up, as a surface of
// the usual layout drawn the same does. Its own process: the context is made in the window.
TEST(ScreenLayoutSurfaceGLES30, CopiedIntoAWindowItShowsWhatItDrewTheRightWayUp)
{
    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    if (IsMainEGLContextCreated())
        GTEST_SKIP() << "the process has its headless context already (CTest runs each test alone)";
    // The display name and the window request have to be in place before the device is made, since
    // that creates the context.
    setenv("DISPLAY", server.Display().c_str(), 1);
    SetTestGLContextInWindow(true);
    GfxDeviceGLES30* device = EnsureGLES30Device();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(GetMainEGLSurfaceKind(), EGLSurfaceKind::kWindow);
    // The window's own buffer, or the frame buffer the window is sent from: both stored as the window is.
    ASSERT_EQ(device->GetDefaultFramebuffer(), GetMainFramebufferName());

    // The usual layout runs first as the reference; both rounds must show the same picture.
    for (uint32_t flags : {0u, 0x100u})
    {
        SCOPED_TRACE(flags != 0 ? "laid out as the screen" : "the usual layout");
        RenderSurfaceHandle color = device->CreateRenderColorSurface(
            GfxDevice::CreateTextureID(), kTestWidth, kTestHeight, 1, 0, kTexDim2D, RenderTextureFormat(0), flags);
        RenderSurfaceHandle depth = device->CreateRenderDepthSurface(TextureID(), kTestWidth, kTestHeight, 1,
                                                                     kTexDim2D, DepthBufferFormat(2), 0);
        // The driver needs this extension to store the surface top row first. Without it the
        // layout is not checked, but the picture still is.
        if (flags != 0 && QueryGLExtension("GL_MESA_framebuffer_flip_y"))
        {
            EXPECT_EQ(static_cast<RenderSurfaceGLES30*>(color)->internalFormat, kBGRAFormatGLES30);
            EXPECT_TRUE(static_cast<RenderSurfaceGLES30*>(color)->topRowFirst);
        }
        device->SetRenderTargets(1, &color, depth, 0, 0);
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1};
        device->Clear(kGfxClearAll, green, 1.0f, 0);
        // the bottom-left corner, wider than high: a picture turned over or mirrored shows it elsewhere
        device->SetScissorRect(0, 0, 16, 8);
        device->Clear(kGfxClearColor, red, 1.0f, 0);
        // Clears and blits obey the scissor, so leaving it on would limit the black clear and the
        // copy to the corner.
        device->DisableScissor();

        RenderSurfaceHandle screen = device->GetBackBufferColorSurface();
        device->SetRenderTargets(1, &screen, device->GetBackBufferDepthSurface(), 0, 0);
        const float black[4] = {0, 0, 0, 1};
        // Black matches neither red nor green, so pixels the copy misses count as wrong.
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        EXPECT_TRUE(device->CopyColorSurfaceIntoTarget(color, 0, 0));
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        ReadMainFramebuffer(rgba, &width, &height);
        ASSERT_EQ(width, int(kTestWidth));
        // Guards the indexing below, which assumes four bytes per pixel and no padding between
        // rows.
        ASSERT_EQ(rgba.size(), size_t(kTestWidth) * kTestHeight * 4);
        // One total is checked at the end, which avoids a separate failure message for each pixel.
        int wrong = 0;
        for (int y = 0; y < kTestHeight; ++y)
            for (int x = 0; x < kTestWidth; ++x)
            {
                const uint8_t* p = &rgba[(size_t(y) * kTestWidth + x) * 4];
                // Row 0 is the bottom row here. Pixel 3,2 must be red and pixel 20,2 green; if the
                // picture were upside down, the red would be in the top rows.
                const bool inCorner = x < 16 && y < 8;
                wrong += p[0] != (inCorner ? 255 : 0) || p[1] != (inCorner ? 0 : 255) || p[2] != 0;
            }
        EXPECT_EQ(wrong, 0);
        // The display is the target at this point, so neither surface is destroyed while bound.
        device->DestroyRenderSurface(color);
        device->DestroyRenderSurface(depth);
    }
    // The context goes while the X server, a local of this test, still exists.
    DestroyMainEGLContext();
    unsetenv("DISPLAY");
}
} // namespace
