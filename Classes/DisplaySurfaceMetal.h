#pragma once

// A screen's surface record when the engine renders through Metal: the layer whose drawables the screen
// shows, an off-screen colour texture when the engine renders at another size (or reads its target
// back), a multisample texture when anti-aliasing is asked for, 32-bit float depth and 8-bit stencil
// textures of the target size, and the engine's render surfaces over them. Each frame takes a drawable
// from the layer, presents it on the frame's command buffer and commits that buffer with a handler that
// tells the engine the frame's index once it has completed.

#include <cstdint>
#include <memory>

#include "Classes/DisplaySurface.h"

class CAMetalLayer;
class CAMetalDrawable;
class MTLDevice;
class MTLCommandQueue;
class MTLCommandBuffer;
class MTLTexture;

struct ZanthDisplaySurfaceMTL : ZanthDisplaySurfaceBase
{
    // The layer and device are lent by the display connection.
    std::shared_ptr<CAMetalLayer> layer;
    std::shared_ptr<MTLDevice> device;
    std::shared_ptr<MTLCommandQueue> commandQueue;
    std::shared_ptr<CAMetalDrawable> drawable;
    std::shared_ptr<MTLTexture> drawableTexture;
    std::shared_ptr<MTLTexture> targetColorRT;
    std::shared_ptr<MTLTexture> targetAAColorRT;
    std::shared_ptr<MTLTexture> depthTexture;
    std::shared_ptr<MTLTexture> stencilTexture;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
};

// Once, when graphics start: Metal multisamples.
void InitRenderingMTL();

void CreateSystemSurfaceMTL(ZanthDisplaySurfaceMTL& surface);
void DestroySystemSurfaceMTL(ZanthDisplaySurfaceMTL& surface);
void CreateTargetSurfaceMTL(ZanthDisplaySurfaceMTL& surface);
void DestroyTargetSurfaceMTL(ZanthDisplaySurfaceMTL& surface);
void CreateDepthBufferMTL(ZanthDisplaySurfaceMTL& surface);
void DestroyDepthBufferMTL(ZanthDisplaySurfaceMTL& surface);
void CreateEngineBuffersMTL(ZanthDisplaySurfaceMTL& surface);
void DestroyEngineBuffersMTL(ZanthDisplaySurfaceMTL& surface);

// Decides and runs the rebuild for a screen of the size (the layer's drawable size follows it).
SurfaceRebuild RecreateSurfaceMTL(ZanthDisplaySurfaceMTL& surface, const RenderingSurfaceParams& params,
                                  float screenWidth, float screenHeight);
// System surface, target, depth and stencil, engine buffers, in that order; the record is empty after.
void DestroySurfaceMTL(ZanthDisplaySurfaceMTL& surface);

// The frame, in the order the frame loop reaches the steps. PrepareFrameMTL (main display, before the
// engine frame) counts the frame and hands the engine its pair; StartFrameMTL (every display, when the
// engine begins the frame) takes a drawable; PreparePresentMTL (after drawing) takes a pending
// screenshot and draws an off-screen target over the drawable; PresentMTL presents the drawable;
// EndFrameMTL lets the drawable go; TeardownFrameMTL (once) commits the frame's command buffer with the
// completion report and returns it (nil when the engine had none).
void PrepareFrameMTL(ZanthDisplaySurfaceMTL& surface);
void StartFrameMTL(ZanthDisplaySurfaceMTL& surface);
void PreparePresentMTL(ZanthDisplaySurfaceMTL& surface);
void PresentMTL(ZanthDisplaySurfaceMTL& surface);
void EndFrameMTL(ZanthDisplaySurfaceMTL& surface);
std::shared_ptr<MTLCommandBuffer> TeardownFrameMTL();

// The process's frame counter (0 before the first prepared frame).
uint32_t GetMetalFrameIndex();
// The engine pair: the engine buffers when both are set, else the system buffers.
void MetalEnginePair(const ZanthDisplaySurfaceMTL& surface, void*& color, void*& depth);
