/*
 * Gives the platform shell a set of free functions over the Metal device, with surfaces passed as
 * untyped pointers. The entries that create, destroy, bind or prepare surfaces look the device up
 * on each call; without one, creation returns the previous handle and the others do nothing. The
 * last three work on the shared Metal globals instead and need no device.
 */
#include "Runtime/GfxDevice/metal/MetalShellEntries.h"

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
// The cast is unchecked, so a handle must point to a RenderSurfaceMetal.
RenderSurfaceMetal* Surface(void* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}
} // namespace

// Callers should store the result in place of previous. The first three description values are
// passed on; the fourth is not read.
void* ZanthCreateMetalColorSurface(void* previous, std::shared_ptr<MTLTexture> texture,
                                   std::shared_ptr<MTLTexture> resolve, const int description[4])
{
    GfxDeviceMetal* device = GetMetalDevice();
    if (!device)
        return previous;
    return device->WrapSurfaceTextures(Surface(previous), true, std::move(texture), std::move(resolve), description[0],
                                       description[1], description[2]);
}

void* ZanthCreateMetalDepthSurface(void* previous, std::shared_ptr<MTLTexture> depth,
                                   std::shared_ptr<MTLTexture> stencil, const int description[4])
{
    GfxDeviceMetal* device = GetMetalDevice();
    if (!device)
        return previous;
    return device->WrapSurfaceTextures(Surface(previous), false, std::move(depth), std::move(stencil), description[0],
                                       description[1], description[2]);
}

void* ZanthCreateMetalSizeOnlySurface(void* previous, int color, const int description[4])
{
    GfxDeviceMetal* device = GetMetalDevice();
    if (!device)
        return previous;
    return device->CreateSizeOnlySurface(Surface(previous), color != 0, description[0], description[1],
                                         description[2]);
}

void ZanthDestroyMetalRenderSurface(void* surface)
{
    if (GfxDeviceMetal* device = GetMetalDevice())
        device->DestroyShellSurface(Surface(surface));
}

void ZanthSetMetalBackBuffer(void* color, void* depth)
{
    GfxDeviceMetal* device = GetMetalDevice();
    if (!device || !color)
        return;
    // Reads the size from the colour surface, which is why a null colour has to be turned away
    // above.
    SetGfxSurfaceSize(Surface(color)->width, Surface(color)->height);
    device->SetBackBufferSurfaces(Surface(color), Surface(depth));
}

void ZanthPrepareMetalFrame(void* color, void* depth, uint32_t frameIndex)
{
    if (GfxDeviceMetal* device = GetMetalDevice())
        device->PrepareFrame(Surface(color), Surface(depth), frameIndex);
}

// Submits nothing itself: it makes the given surfaces the current render target, with a single
// colour attachment.
void ZanthPresentMetalSurface(void* color, void* depth)
{
    GfxDeviceMetal* device = GetMetalDevice();
    if (!device || !color)
        return;
    MetalRenderTargetState state;
    state.color[0] = Surface(color);
    state.depth = Surface(depth);
    state.colorCount = 1;
    device->SetRenderTargetState(state);
}

std::shared_ptr<MTLCommandBuffer> ZanthCurrentMetalCommandBuffer()
{
    return GetMetalGlobals().commandBuffer;
}

std::shared_ptr<MTLCommandBuffer> ZanthTeardownMetalFrame()
{
    // Moves the reference out and leaves the global empty, so the caller takes over the global's
    // share and ZanthCurrentMetalCommandBuffer returns null until a new buffer is stored.
    MTLRef<MTLCommandBuffer> buffer = std::move(GetMetalGlobals().commandBuffer);
    GetMetalGlobals().commandBuffer.reset();
    return buffer;
}

void ZanthMetalFrameCompleted(uint32_t frameIndex)
{
    // Release: the rings that read it reuse a buffer only after its frame's work is done.
    GetMetalGlobals().completedFrame.store(frameIndex, std::memory_order_release);
}
