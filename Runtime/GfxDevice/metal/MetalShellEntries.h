#pragma once

#include <cstdint>
#include <memory>

// The engine's side of the shell's Metal surfaces: Metal textures wrapped as render surfaces, the back
// buffer, the frame's command buffer and its completion. Surfaces are the engine's records, opaque to the
// shell; a description is width, height, sample count and 1. Every entry runs on the main thread except
// ZanthMetalFrameCompleted (the completion thread).

class MTLTexture;
class MTLCommandBuffer;

void* ZanthCreateMetalColorSurface(void* previous, std::shared_ptr<MTLTexture> texture,
                                   std::shared_ptr<MTLTexture> resolve, const int description[4]);
void* ZanthCreateMetalDepthSurface(void* previous, std::shared_ptr<MTLTexture> depth,
                                   std::shared_ptr<MTLTexture> stencil, const int description[4]);
// A surface with a size and no texture yet (colour 1, depth 0).
void* ZanthCreateMetalSizeOnlySurface(void* previous, int color, const int description[4]);
void ZanthDestroyMetalRenderSurface(void* surface);
// The pair becomes the engine's back buffer, at the colour surface's size.
void ZanthSetMetalBackBuffer(void* color, void* depth);
// The pair becomes the back buffer and the render target, and the frame of that index starts its command
// buffer on the main display's queue.
void ZanthPrepareMetalFrame(void* color, void* depth, uint32_t frameIndex);
// The pair becomes the render target (the open pass ends): a screenshot or a blit goes to it next.
void ZanthPresentMetalSurface(void* color, void* depth);
// The frame's command buffer (nil outside a frame).
std::shared_ptr<MTLCommandBuffer> ZanthCurrentMetalCommandBuffer();
// Hands the frame's command buffer over; the engine holds none afterwards.
std::shared_ptr<MTLCommandBuffer> ZanthTeardownMetalFrame();
// The GPU has finished the frame of that index; any thread.
void ZanthMetalFrameCompleted(uint32_t frameIndex);
