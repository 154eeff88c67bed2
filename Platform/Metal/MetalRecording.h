#pragma once

#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"

// What the host-memory implementation lets its callers see: the calls it recorded, the faults its checks
// found, the descriptors state objects were made from, and control over when command buffers complete.
// Every function takes objects made by this layer.

// Encoder calls (one line each, "setRenderPipelineState #3", "drawIndexedPrimitives triangle 6 u16 +128")
// are appended while recording is on (off by default: recording costs a formatted line per call).
void MetalSetRecording(MTLDevice& device, bool on);
const std::vector<std::string>& MetalRecordedCalls(const MTLDevice& device);
void MetalClearRecordedCalls(MTLDevice& device);

// Faults the checks found (a draw without pipeline state, an index range past its buffer, a region past
// its texture, an encoder used after endEncoding, ...), each once as a line; they are also logged.
const std::vector<std::string>& MetalValidationErrors(const MTLDevice& device);
void MetalClearValidationErrors(MTLDevice& device);

// While held, committed command buffers wait (in order) before their completion handlers run on the
// completion thread; waitUntilCompleted lets the buffers up to its own through.
void MetalHoldCompletions(MTLDevice& device, bool hold);
// Blocks until every committed command buffer has completed and its handlers have run.
void MetalDrainCompletions(MTLDevice& device);
// Draws recorded since the device was made.
uint64_t MetalDrawCount(const MTLDevice& device);

// The descriptor copy a state object was made from; the label of a depth-stencil state is its
// descriptor's.
const MTLRenderPipelineDescriptor& MetalPipelineDescriptor(const MTLRenderPipelineState& state);
const MTLDepthStencilDescriptor& MetalDepthStencilDescriptor(const MTLDepthStencilState& state);
const MTLSamplerDescriptor& MetalSamplerDescriptor(const MTLSamplerState& state);
// 1 vertex, 2 fragment, 3 kernel.
int MetalFunctionKind(const MTLFunction& function);
// The number of libraries compiled (successfully or not) by the device.
uint64_t MetalLibraryCompileCount(const MTLDevice& device);

// The texture of the last drawable presented on the layer (nil before the first), and the count.
MTLRef<MTLTexture> MetalLastPresentedTexture(const CAMetalLayer& layer);
uint64_t MetalPresentCount(const CAMetalLayer& layer);
