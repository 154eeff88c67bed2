/*
 * Runs the Metal display surface and the Metal graphics device together over the host layer, with
 * a small shell connecting them. The fixture's surface holds the layer, device, queue and
 * textures; the device calls the shell, which passes frame start and present on to that surface.
 * Tests recreate the surface with different sample counts and sizes, run frames, and look at which
 * textures the engine and system surfaces point to. A frame has to go through prepare, start, end
 * and teardown in that order. Work finishes on a completion thread, so results are read only after
 * waiting or draining.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Classes/DisplaySurfaceMetal.h"
#include "Classes/Tests/PlayerEngineOnce.h"
#include "Foundation/Testing/LogCapture.h"
#include "Platform/Metal/MetalRecording.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"

namespace
{
// The shell's part for one display over the host layer: the device asks it for the device, the bundle and
// the queue, and starts the display's frame through it.
class MetalSurfaceShell : public IShell
{
public:
    // Device and queue come from the surface itself, so the graphics device and the display share
    // the same ones.
    std::shared_ptr<MTLDevice> GetMetalDevice() override { return surface->device; }
    const NSBundle* GetMetalBundle() override { return &MTLFrameworkBundle(); }
    std::shared_ptr<MTLCommandQueue> GetMainDisplayMetalCommandQueue() override { return surface->commandQueue; }
    void StartFrameRendering() override { StartFrameMTL(*surface); }
    void NotifyPresent() override
    {
        PreparePresentMTL(*surface);
        PresentMTL(*surface);
    }
    // Not owned, and used by the overrides without a null check, so it is set before the shell is
    // registered.
    ZanthDisplaySurfaceMTL* surface = nullptr;
};

// The display surface keeps engine surfaces as void pointers; this unchecked cast is valid only
// for those that are RenderSurfaceMetal.
RenderSurfaceMetal* Engine(void* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}
const char* Label(const MTLRef<MTLTexture>& texture)
{
    // A null texture or a missing label gives an empty string, so a label check fails with a
    // message instead of a null dereference.
    return texture && texture->label() ? texture->label()->UTF8String() : "";
}

class MetalSurfaces : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartPlayerEngineOnce(); }
    void SetUp() override
    {
        m_Surface.layer = CAMetalLayerCreate();
        m_Surface.device = MTLCreateSystemDefaultDevice();
        m_Surface.commandQueue = m_Surface.device->newCommandQueue();
        m_Surface.api = 4;
        // The surface has its device and queue by now, and the shell is registered before the
        // graphics device is created, since that device asks the shell for them.
        m_Shell.surface = &m_Surface;
        SetIShell(&m_Shell);
        // Saved before the rendering setup and put back in TearDown, as the capabilities are
        // global and shared with other tests.
        m_SavedCapabilities = GetGLESCapabilities();
        InitRenderingMTL();
        SetGfxSurfaceSize(64, 32);
        m_Device = std::make_unique<GfxDeviceMetal>(m_Surface.device);
        SetGfxDevice(m_Device.get());
        // Drains work left by the setup and then clears its errors, so that TearDown judges only
        // what the test itself did.
        MetalDrainCompletions(*m_Surface.device);
        MetalClearValidationErrors(*m_Surface.device);
    }
    void TearDown() override
    {
        // A test that stopped early may have left completions held, so the hold is lifted before
        // draining.
        MetalHoldCompletions(*m_Surface.device, false);
        MetalDrainCompletions(*m_Surface.device);
        // The streamed message is evaluated only when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(MetalValidationErrors(*m_Surface.device).empty()) << MetalValidationErrors(*m_Surface.device).front();
        DestroySurfaceMTL(m_Surface);
        // The global pointer is cleared before the device it points to is destroyed.
        SetGfxDevice(nullptr);
        m_Device.reset();
        SetGLESCapabilities(m_SavedCapabilities);
        SetIShell(nullptr);
    }
    // The screen stays 64x32. A render size of 0 means the screen's size, while 32x16 asks for an
    // off-screen target of half the resolution.
    void Recreate(int samples, int renderWidth = 0, int renderHeight = 0, bool depth24 = true)
    {
        RenderingSurfaceParams params;
        params.msaaSampleCount = samples;
        params.renderWidth = renderWidth;
        params.renderHeight = renderHeight;
        params.use24bitDepth = depth24;
        RecreateSurfaceMTL(m_Surface, params, 64, 32);
    }
    // One frame as the shell's loop runs it: prepared, begun (the drawable taken), cleared, presented,
    // ended and committed.
    MTLRef<MTLCommandBuffer> Frame(const float color[4])
    {
        PrepareFrameMTL(m_Surface);
        // The device reaches StartFrameMTL through the shell here, so the frame must already be
        // prepared.
        m_Device->BeginFrame();
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
        m_Device->EndFrame();
        m_Device->PresentFrame();
        EndFrameMTL(m_Surface);
        // Returns the committed command buffer so that a caller can wait for it before reading
        // pixels.
        return TeardownFrameMTL();
    }

    ZanthDisplaySurfaceMTL m_Surface;
    MetalSurfaceShell m_Shell;
    GLESCapabilities m_SavedCapabilities;
    std::unique_ptr<GfxDeviceMetal> m_Device;
};

TEST_F(MetalSurfaces, TheTargetAndMultisamplingDecideWhatTheEngineDrawsIntoAndWhereItResolves)
{
    // At the screen's size without samples: a size-only engine surface that gets the drawable each frame,
    // no system pair, no off-screen texture to blit.
    Recreate(0);
    EXPECT_FALSE(m_Surface.targetColorRT);
    EXPECT_FALSE(m_Surface.targetAAColorRT);
    EXPECT_EQ(m_Surface.systemColorBuffer, nullptr);
    EXPECT_EQ(m_Surface.systemDepthBuffer, nullptr);
    ASSERT_NE(m_Surface.engineColorBuffer, nullptr);
    EXPECT_FALSE(Engine(m_Surface.engineColorBuffer)->texture);
    EXPECT_EQ(m_Surface.colorFormat, uint32_t(MTLPixelFormatBGRA8Unorm));
    PrepareFrameMTL(m_Surface);
    // Called directly, without a device frame, because only the choice of textures is checked here
    // and nothing is drawn.
    StartFrameMTL(m_Surface);
    ASSERT_TRUE(m_Surface.drawableTexture);
    EXPECT_EQ(Engine(m_Surface.engineColorBuffer)->texture, m_Surface.drawableTexture);
    EXPECT_EQ(m_Device->GetBackBufferColor()->texture, m_Surface.drawableTexture);
    EndFrameMTL(m_Surface);
    TeardownFrameMTL();
    // The drawable and its texture are released with the frame, so none is kept from one frame to
    // the next.
    EXPECT_FALSE(m_Surface.drawable);
    EXPECT_FALSE(m_Surface.drawableTexture);

    // Samples at the screen's size: the multisample texture resolves straight into the drawable's.
    Recreate(4);
    ASSERT_TRUE(m_Surface.targetAAColorRT);
    EXPECT_FALSE(m_Surface.targetColorRT);
    EXPECT_EQ(m_Surface.targetAAColorRT->textureType(), MTLTextureType2DMultisample);
    EXPECT_EQ(m_Surface.targetAAColorRT->sampleCount(), 4u);
    EXPECT_STREQ(Label(m_Surface.targetAAColorRT), "targetAAColorRT");
    EXPECT_EQ(m_Surface.systemColorBuffer, nullptr);
    PrepareFrameMTL(m_Surface);
    StartFrameMTL(m_Surface);
    EXPECT_EQ(Engine(m_Surface.engineColorBuffer)->texture, m_Surface.targetAAColorRT);
    // For a colour surface, texture is what gets drawn into and second is where the samples
    // resolve.
    EXPECT_EQ(Engine(m_Surface.engineColorBuffer)->second, m_Surface.drawableTexture);
    EndFrameMTL(m_Surface);
    TeardownFrameMTL();

    // Samples at half the resolution: the multisample texture resolves into the off-screen texture, which
    // is drawn over the drawable through the system pair.
    Recreate(4, 32, 16);
    ASSERT_TRUE(m_Surface.targetColorRT);
    EXPECT_STREQ(Label(m_Surface.targetColorRT), "targetColorRT");
    EXPECT_EQ(m_Surface.targetColorRT->width(), 32u);
    EXPECT_EQ(m_Surface.targetColorRT->height(), 16u);
    EXPECT_EQ(Engine(m_Surface.engineColorBuffer)->texture, m_Surface.targetAAColorRT);
    EXPECT_EQ(Engine(m_Surface.engineColorBuffer)->second, m_Surface.targetColorRT);
    ASSERT_NE(m_Surface.systemColorBuffer, nullptr);
    ASSERT_NE(m_Surface.systemDepthBuffer, nullptr);
    // The system surface keeps the screen's width of 64 while the target beside it is 32 wide.
    EXPECT_EQ(Engine(m_Surface.systemColorBuffer)->width, 64);
    PrepareFrameMTL(m_Surface);
    StartFrameMTL(m_Surface);
    EXPECT_EQ(Engine(m_Surface.systemColorBuffer)->texture, m_Surface.drawableTexture);
    EXPECT_EQ(Engine(m_Surface.engineColorBuffer)->second, m_Surface.targetColorRT);
    EndFrameMTL(m_Surface);
    TeardownFrameMTL();
}

TEST_F(MetalSurfaces, DepthIsAlwaysThirtyTwoBitFloatBesideAnEightBitStencilOfTheTargetsSamples)
{
    for (bool depth24 : {true, false})
        for (int samples : {0, 2})
        {
            SCOPED_TRACE(std::string(depth24 ? "24-bit" : "16-bit") + " depth asked, samples " + std::to_string(samples));
            Recreate(samples, 32, 16, depth24);
            ASSERT_TRUE(m_Surface.depthTexture);
            ASSERT_TRUE(m_Surface.stencilTexture);
            EXPECT_EQ(m_Surface.depthTexture->pixelFormat(), MTLPixelFormatDepth32Float);
            EXPECT_EQ(m_Surface.stencilTexture->pixelFormat(), MTLPixelFormatStencil8);
            EXPECT_EQ(m_Surface.depthTexture->width(), 32u);
            const MTLTextureType type = samples >= 2 ? MTLTextureType2DMultisample : MTLTextureType2D;
            EXPECT_EQ(m_Surface.depthTexture->textureType(), type);
            EXPECT_EQ(m_Surface.stencilTexture->textureType(), type);
            // Asking for 0 samples still gives a texture with a sample count of 1; asking for 2
            // gives a multisample texture with 2.
            EXPECT_EQ(m_Surface.stencilTexture->sampleCount(), uint32_t(samples >= 2 ? samples : 1));
            EXPECT_EQ(Engine(m_Surface.engineDepthBuffer)->texture, m_Surface.depthTexture);
            // In a depth surface, second holds the stencil texture rather than a resolve target.
            EXPECT_EQ(Engine(m_Surface.engineDepthBuffer)->second, m_Surface.stencilTexture);
        }
}

TEST_F(MetalSurfaces, EachFrameIsPresentedAndReportsItsOwnIndexFromTheCompletionThread)
{
    Recreate(0);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    MTLRef<MTLCommandBuffer> committed = Frame(blue);
    ASSERT_TRUE(committed);
    // The pixels and the completed frame index are only settled once the command buffer has
    // finished.
    committed->waitUntilCompleted();
    EXPECT_EQ(GetMetalGlobals().completedFrame.load(), GetMetalFrameIndex());
    EXPECT_EQ(MetalPresentCount(*m_Surface.layer), 1u);
    MTLRef<MTLTexture> shown = MetalLastPresentedTexture(*m_Surface.layer);
    ASSERT_TRUE(shown);
    uint8_t bgra[4] = {};
    shown->getBytes(bgra, 4, MTLRegionMake2D(10, 10, 1, 1), 0);
    // The format is BGRA, so blue is byte 0 and red is byte 2; clearing to blue leaves 255 and 0.
    EXPECT_EQ(bgra[0], 255);
    EXPECT_EQ(bgra[2], 0);

    // With the completions held every drawable stays in flight: after three the layer has none, the
    // display keeps its surfaces and presents nothing, and the held frames report in their order.
    MetalHoldCompletions(*m_Surface.device, true);
    // The index the first held frame will get. If the current index is 1, the four held frames are
    // 2, 3, 4 and 5.
    const uint32_t first = GetMetalFrameIndex() + 1;
    for (int i = 0; i < 3; ++i)
        Frame(blue);
    void* engineColor = m_Surface.engineColorBuffer;
    // The fourth frame finds no free drawable, yet it still runs through to the end and takes an
    // index.
    Frame(blue);
    EXPECT_EQ(m_Surface.engineColorBuffer, engineColor);
    EXPECT_EQ(MetalPresentCount(*m_Surface.layer), 1u);
    EXPECT_LT(GetMetalGlobals().completedFrame.load(), first);
    MetalHoldCompletions(*m_Surface.device, false);
    MetalDrainCompletions(*m_Surface.device);
    // One earlier present plus the three held ones makes four; the fourth held frame had nothing
    // to present.
    EXPECT_EQ(MetalPresentCount(*m_Surface.layer), 4u);
    // The frame without a drawable reports completion too, so the last index is first + 3, not
    // first + 2.
    EXPECT_EQ(GetMetalGlobals().completedFrame.load(), first + 3);
}

// At half the resolution the engine clears and draws into the off-screen texture; the drawable of the
// screen's size is what is presented, the target drawn over it through the system pair.
TEST_F(MetalSurfaces, AHalfResolutionTargetIsDrawnOffScreenAndTheScreenSizedDrawableIsPresented)
{
    Recreate(0, 32, 16);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    MTLRef<MTLCommandBuffer> committed = Frame(green);
    ASSERT_TRUE(committed);
    committed->waitUntilCompleted();
    uint8_t bgra[4] = {};
    // Texel (31, 15) is the last one of the 32x16 target, so the clear is seen to reach its far
    // corner.
    m_Surface.targetColorRT->getBytes(bgra, 4, MTLRegionMake2D(31, 15, 1, 1), 0);
    EXPECT_EQ(bgra[1], 255);
    MTLRef<MTLTexture> shown = MetalLastPresentedTexture(*m_Surface.layer);
    ASSERT_TRUE(shown);
    // The presented texture must be the drawable's own, not the off-screen target handed over
    // directly.
    EXPECT_NE(shown, m_Surface.targetColorRT);
    EXPECT_EQ(shown->width(), 64u);
    EXPECT_EQ(shown->height(), 32u);
    EXPECT_EQ(Engine(m_Surface.systemColorBuffer)->texture, shown);
}

TEST_F(MetalSurfaces, WithoutACommandBufferTeardownCommitsNothing)
{
    Recreate(0);
    // No frame was prepared, so there is no command buffer and the returned reference is empty.
    EXPECT_FALSE(TeardownFrameMTL());
}
} // namespace
