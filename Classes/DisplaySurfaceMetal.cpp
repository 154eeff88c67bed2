/*
 * Holds the Metal side of one screen's surface record and carries it through a frame. Recreation
 * settles the sizes first, then makes the textures, and wraps them in the engine's colour and
 * depth surfaces last. In each frame the engine is handed its surfaces under a new frame number, a
 * drawable is taken from the layer and attached, the off-screen image is scaled to the screen if
 * there is one, and the drawable is queued for presentation and let go. The frame number is shared
 * by all surfaces and travels with the command buffer to its completion handler.
 */
#include "Classes/DisplaySurfaceMetal.h"

#include <atomic>

#include "Classes/Video/CVTextureCache.h"
#include "Foundation/Logging/LogAssert.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalShellEntries.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/PlatformLayer/PlatformLayer.h"

namespace
{
// Starts at 0 and is raised before use, so the first prepared frame is number 1.
std::atomic<uint32_t> gMetalFrameIndex{0};

// Looked up once, for the life of the process.
const NSClass* TextureDescriptorClass()
{
    // A missing bundle gives null, and that result is kept too: later calls do not look again.
    static const NSClass* cls = [] {
        const NSBundle* bundle = GetIShell().GetMetalBundle();
        return bundle ? bundle->classNamed("MTLTextureDescriptor") : nullptr;
    }();
    return cls;
}

// Uses the pixel format that the layer is given, because a multisample texture can only be
// resolved into a texture of its own format. The sample count is left to the caller.
MTLRef<MTLTextureDescriptor> ColorDescriptor(const ZanthDisplaySurfaceMTL& surface, MTLTextureType type)
{
    MTLRef<MTLTextureDescriptor> d = MTLNew<MTLTextureDescriptor>(TextureDescriptorClass());
    if (!d)
        return nullptr;
    d->setTextureType(type);
    d->setWidth(surface.targetWidth);
    d->setHeight(surface.targetHeight);
    d->setDepth(1);
    d->setPixelFormat(MTLPixelFormatBGRA8Unorm);
    d->setArrayLength(1);
    d->setMipmapLevelCount(1);
    return d;
}

// A null descriptor or device comes out as a null texture, so callers can chain the two steps
// without checking between them.
MTLRef<MTLTexture> NewTexture(const ZanthDisplaySurfaceMTL& surface, const MTLRef<MTLTextureDescriptor>& d)
{
    return d && surface.device ? surface.device->newTextureWithDescriptor(d) : nullptr;
}

MTLRef<MTLTexture> DepthOrStencil(const ZanthDisplaySurfaceMTL& surface, MTLPixelFormat format)
{
    MTLRef<MTLTextureDescriptor> d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
        TextureDescriptorClass(), format, surface.targetWidth, surface.targetHeight, false);
    // Attachments of one render pass must agree in sample count, so this follows the same
    // threshold as the colour texture: 4 gives a four-sample texture, 0 or 1 a plain one.
    if (d && surface.msaaSamples >= 2)
    {
        d->setTextureType(MTLTextureType2DMultisample);
        d->setSampleCount(uint32_t(surface.msaaSamples));
    }
    return NewTexture(surface, d);
}

void TargetDescription(const ZanthDisplaySurfaceMTL& surface, int out[4])
{
    out[0] = int(surface.targetWidth), out[1] = int(surface.targetHeight), out[2] = surface.msaaSamples, out[3] = 1;
}
void SystemDescription(const ZanthDisplaySurfaceMTL& surface, int out[4])
{
    out[0] = int(surface.systemWidth), out[1] = int(surface.systemHeight), out[2] = 1, out[3] = 1;
}
} // namespace

// Reads the shared record, changes one flag and writes it back, so the other capabilities keep
// their values.
void InitRenderingMTL()
{
    GLESCapabilities capabilities = GetGLESCapabilities();
    capabilities.supportsMSAA = true;
    SetGLESCapabilities(capabilities);
}

uint32_t GetMetalFrameIndex()
{
    // Relaxed order is enough, as only the number is read and no other data is published through
    // it.
    return gMetalFrameIndex.load(std::memory_order_relaxed);
}

// Takes the engine pair only when both halves exist, so an engine colour buffer is never combined
// with a system depth buffer. Both results are null when neither pair has been made.
void MetalEnginePair(const ZanthDisplaySurfaceMTL& surface, void*& color, void*& depth)
{
    if (surface.engineColorBuffer != nullptr && surface.engineDepthBuffer != nullptr)
        color = surface.engineColorBuffer, depth = surface.engineDepthBuffer;
    else
        color = surface.systemColorBuffer, depth = surface.systemDepthBuffer;
}

void DestroySystemSurfaceMTL(ZanthDisplaySurfaceMTL& surface)
{
    surface.drawableTexture.reset();
}

// Makes no texture: it only configures the layer, and StartFrameMTL fetches the texture with each
// drawable. The colour format is recorded even without a layer.
void CreateSystemSurfaceMTL(ZanthDisplaySurfaceMTL& surface)
{
    DestroySystemSurfaceMTL(surface);
    if (surface.layer)
    {
        const float black[4] = {0, 0, 0, 1};
        surface.layer->setPresentsWithTransaction(false);
        surface.layer->setDrawsAsynchronously(true);
        surface.layer->setBackgroundColor(black);
        surface.layer->setDevice(surface.device);
        surface.layer->setPixelFormat(MTLPixelFormatBGRA8Unorm);
        // Lets the drawable's texture be read or copied as well as rendered to.
        surface.layer->setFramebufferOnly(false);
    }
    surface.colorFormat = MTLPixelFormatBGRA8Unorm;
}

void DestroyTargetSurfaceMTL(ZanthDisplaySurfaceMTL& surface)
{
    surface.targetColorRT.reset();
    surface.targetAAColorRT.reset();
    // The cache's objects are opaque here; this platform makes none.
    surface.cvTextureCacheTexture = nullptr;
    surface.cvPixelBuffer = nullptr;
    surface.cvTextureCache = nullptr;
}

// An off-screen texture is made only if the sizes differ or the texture cache is asked for. A
// 1000x500 target on a 2000x1000 system gets one; at equal sizes with 4 samples only the
// multisample texture is made, and it resolves straight into the drawable.
void CreateTargetSurfaceMTL(ZanthDisplaySurfaceMTL& surface)
{
    DestroyTargetSurfaceMTL(surface);
    if (surface.targetWidth != surface.systemWidth || surface.targetHeight != surface.systemHeight ||
        surface.useCVTextureCache)
    {
        if (surface.useCVTextureCache)
            surface.cvTextureCache = CreateCVTextureCache();
        // When no cache could be made, the else branch makes an ordinary texture of the same size.
        if (surface.cvTextureCache != nullptr)
        {
            surface.cvTextureCacheTexture = CreateReadableTextureFromCVTextureCache(
                surface.cvTextureCache, int(surface.targetWidth), int(surface.targetHeight), &surface.cvPixelBuffer);
            // Joins the texture's existing ownership instead of starting a second count, which
            // would free it twice.
            if (auto* texture = static_cast<MTLTexture*>(GetMetalTextureFromCVTextureCache(surface.cvTextureCacheTexture)))
                surface.targetColorRT = texture->shared_from_this();
        }
        else
            surface.targetColorRT = NewTexture(surface, ColorDescriptor(surface, MTLTextureType2D));
        if (surface.targetColorRT)
            surface.targetColorRT->setLabel(NSString::stringWithUTF8String("targetColorRT"));
    }
    if (surface.msaaSamples >= 2)
    {
        MTLRef<MTLTextureDescriptor> d = ColorDescriptor(surface, MTLTextureType2DMultisample);
        if (d)
            d->setSampleCount(uint32_t(surface.msaaSamples));
        surface.targetAAColorRT = NewTexture(surface, d);
        if (surface.targetAAColorRT)
            surface.targetAAColorRT->setLabel(NSString::stringWithUTF8String("targetAAColorRT"));
    }
}

void DestroyDepthBufferMTL(ZanthDisplaySurfaceMTL& surface)
{
    surface.depthTexture.reset();
    surface.stencilTexture.reset();
}

// Both textures take the target's size and sample count, so they have to be remade when either
// changes.
void CreateDepthBufferMTL(ZanthDisplaySurfaceMTL& surface)
{
    DestroyDepthBufferMTL(surface);
    // 32-bit float depth and 8-bit stencil whatever the depth request.
    surface.depthTexture = DepthOrStencil(surface, MTLPixelFormatDepth32Float);
    surface.stencilTexture = DepthOrStencil(surface, MTLPixelFormatStencil8);
    surface.depthFormat = MTLPixelFormatDepth32Float;
}

// Wraps the current textures, so it must run after they are made. Each call receives the old
// surface and its result replaces the field. For a 1000x500 target with 4 samples on a 2000x1000
// system, target is {1000, 500, 4, 1} and system is {2000, 1000, 1, 1}.
void CreateEngineBuffersMTL(ZanthDisplaySurfaceMTL& surface)
{
    int target[4], system[4];
    TargetDescription(surface, target);
    SystemDescription(surface, system);
    if (surface.targetAAColorRT)
        // Without an off-screen texture the resolve target is the drawable's, attached every frame.
        surface.engineColorBuffer =
            ZanthCreateMetalColorSurface(surface.engineColorBuffer, surface.targetAAColorRT, surface.targetColorRT, target);
    else if (surface.targetColorRT)
        surface.engineColorBuffer = ZanthCreateMetalColorSurface(surface.engineColorBuffer, surface.targetColorRT, nullptr, target);
    else
        surface.engineColorBuffer = ZanthCreateMetalSizeOnlySurface(surface.engineColorBuffer, 1, system);
    surface.engineDepthBuffer =
        ZanthCreateMetalDepthSurface(surface.engineDepthBuffer, surface.depthTexture, surface.stencilTexture, target);
    // A separate system pair is needed only when the engine draws off screen. Its colour half has
    // just a size until StartFrameMTL attaches the drawable's texture.
    if (surface.targetColorRT)
    {
        surface.systemColorBuffer = ZanthCreateMetalSizeOnlySurface(surface.systemColorBuffer, 1, system);
        surface.systemDepthBuffer = ZanthCreateMetalSizeOnlySurface(surface.systemDepthBuffer, 0, system);
    }
    else
    {
        ZanthDestroyMetalRenderSurface(surface.systemColorBuffer);
        ZanthDestroyMetalRenderSurface(surface.systemDepthBuffer);
        surface.systemColorBuffer = surface.systemDepthBuffer = nullptr;
    }
}

void DestroyEngineBuffersMTL(ZanthDisplaySurfaceMTL& surface)
{
    // Walks the addresses of the fields, not their values, so each handle is cleared in the record
    // and a second call finds nothing to destroy.
    for (void** buffer : {&surface.engineColorBuffer, &surface.systemColorBuffer, &surface.engineDepthBuffer,
                          &surface.systemDepthBuffer})
    {
        if (*buffer != nullptr)
            ZanthDestroyMetalRenderSurface(*buffer);
        *buffer = nullptr;
    }
}

// The decision comes first because it stores the request in the record, and the steps below read
// their sizes and sample count from there.
SurfaceRebuild RecreateSurfaceMTL(ZanthDisplaySurfaceMTL& surface, const RenderingSurfaceParams& params,
                                  float screenWidth, float screenHeight)
{
    // Between frames the drawable's texture is gone, so the system surface is always made again.
    SurfaceRebuild rebuild = DecideSurfaceRebuild(surface, params, screenWidth, screenHeight, !surface.drawableTexture);
    if (surface.layer)
        surface.layer->setDrawableSize(surface.systemWidth, surface.systemHeight);
    if (rebuild.system)
        CreateSystemSurfaceMTL(surface);
    if (rebuild.target)
        CreateTargetSurfaceMTL(surface);
    if (rebuild.depth)
        CreateDepthBufferMTL(surface);
    // A depth rebuild alone also leads here, since the engine's depth surface would otherwise
    // still wrap the old textures.
    if (rebuild.engineBuffers || rebuild.depth)
        CreateEngineBuffersMTL(surface);
    return rebuild;
}

void DestroySurfaceMTL(ZanthDisplaySurfaceMTL& surface)
{
    DestroySystemSurfaceMTL(surface);
    DestroyTargetSurfaceMTL(surface);
    DestroyDepthBufferMTL(surface);
    DestroyEngineBuffersMTL(surface);
    // Puts every field back to its default, including the layer and device, which must be set
    // again before the record is reused.
    surface = ZanthDisplaySurfaceMTL();
}

void PrepareFrameMTL(ZanthDisplaySurfaceMTL& surface)
{
    // fetch_add returns the old value, hence the added one: with the counter at 7, this frame is 8
    // and the counter holds 8 as well.
    const uint32_t index = gMetalFrameIndex.fetch_add(1, std::memory_order_seq_cst) + 1;
    void *color, *depth;
    MetalEnginePair(surface, color, depth);
    ZanthPrepareMetalFrame(color, depth, index);
}

void StartFrameMTL(ZanthDisplaySurfaceMTL& surface)
{
    // The layer has a small pool of drawables and nextDrawable can wait for a free one, so the old
    // one is given up before asking.
    surface.drawable.reset();
    surface.drawable = surface.layer ? surface.layer->nextDrawable() : nullptr;
    // No drawable free: this display keeps the surfaces of its previous frame.
    if (!surface.drawable)
        return;
    surface.drawableTexture = surface.drawable->texture();
    // With an off-screen texture the drawable is only the destination of the final scaling, so it
    // goes into the system surface. Otherwise the engine's own surface takes it, as the resolve
    // target when multisampled and as the colour texture when not.
    if (surface.targetColorRT)
    {
        int system[4];
        SystemDescription(surface, system);
        surface.systemColorBuffer = ZanthCreateMetalColorSurface(surface.systemColorBuffer, surface.drawableTexture, nullptr, system);
    }
    else
    {
        int target[4];
        TargetDescription(surface, target);
        const bool multisampled = surface.targetAAColorRT != nullptr;
        surface.engineColorBuffer = ZanthCreateMetalColorSurface(
            surface.engineColorBuffer, multisampled ? surface.targetAAColorRT : surface.drawableTexture,
            multisampled ? surface.drawableTexture : nullptr, target);
    }
    // Fetched after the surfaces are updated, because the calls above may have returned different
    // pointers.
    void *color, *depth;
    MetalEnginePair(surface, color, depth);
    ZanthSetMetalBackBuffer(color, depth);
}

void PreparePresentMTL(ZanthDisplaySurfaceMTL& surface)
{
    void *color, *depth;
    MetalEnginePair(surface, color, depth);
    // Done before the switch to the system pair, so the capture happens while the engine's own
    // pair is the one last presented, at the target size.
    if (surface.allowScreenshot && ZanthIsScreenshotRequested())
    {
        ZanthPresentMetalSurface(color, depth);
        ZanthCaptureScreenshot();
    }
    if (surface.targetColorRT)
    {
        ZANTH_ASSERT_MSG(surface.systemColorBuffer != nullptr && surface.systemDepthBuffer != nullptr,
                         "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        // The scaling call below is passed a source and sizes but no destination, so the system
        // pair has to be made the back buffer first. A 1000x500 target is then stretched over
        // 2000x1000.
        ZanthSetMetalBackBuffer(surface.systemColorBuffer, surface.systemDepthBuffer);
        ZanthPresentMetalSurface(surface.systemColorBuffer, surface.systemDepthBuffer);
        ZanthBlitToDisplayMetal(surface.targetColorRT.get(), int(surface.targetWidth), int(surface.targetHeight),
                                int(surface.systemWidth), int(surface.systemHeight));
    }
}

// Does nothing in a frame that got no drawable. Presentation is queued on the current command
// buffer, which Metal allows only before the commit, so this belongs ahead of TeardownFrameMTL.
void PresentMTL(ZanthDisplaySurfaceMTL& surface)
{
    if (!surface.drawable)
        return;
    if (MTLRef<MTLCommandBuffer> buffer = ZanthCurrentMetalCommandBuffer())
        buffer->presentDrawable(surface.drawable);
}

// Returns the drawable to the layer's pool. It must follow PresentMTL, which needs the drawable
// still held.
void EndFrameMTL(ZanthDisplaySurfaceMTL& surface)
{
    surface.drawableTexture.reset();
    surface.drawable.reset();
}

// Commits the frame's command buffer and returns it; null means there was none and nothing was
// committed.
MTLRef<MTLCommandBuffer> TeardownFrameMTL()
{
    MTLRef<MTLCommandBuffer> buffer = ZanthTeardownMetalFrame();
    if (!buffer)
        return nullptr;
    // Read on the main thread; the handler runs on the completion thread with the captured value.
    const uint32_t index = gMetalFrameIndex.load(std::memory_order_relaxed);
    // Must be added before the commit, as Metal takes no handlers afterwards. If frame 8 finishes
    // when the counter already reads 9, the handler still reports 8.
    buffer->addCompletedHandler([index](MTLCommandBuffer&) { ZanthMetalFrameCompleted(index); });
    buffer->commit();
    return buffer;
}
