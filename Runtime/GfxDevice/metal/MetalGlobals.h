#pragma once

#include <atomic>
#include <cstdint>

#include "Platform/Metal/Metal.h"

// The process-wide Metal state the device and its free functions share (one device at a time).
enum MetalClassIndex
{
    kMTLDepthStencilDescriptor,
    kMTLStencilDescriptor,
    kMTLRenderPipelineDescriptor,
    kMTLRenderPipelineColorAttachmentDescriptor,
    kMTLRenderPassDescriptor,
    kMTLRenderPassAttachmentDescriptor,
    kMTLRenderPassColorAttachmentDescriptor,
    kMTLRenderPassDepthAttachmentDescriptor,
    kMTLRenderPassStencilAttachmentDescriptor,
    kMTLSamplerDescriptor,
    kMTLVertexDescriptor,
    kMTLVertexAttributeDescriptor,
    kMTLVertexBufferLayoutDescriptor,
    kMTLTextureDescriptor,
    kMetalClassCount
};

struct MetalGlobals
{
    MTLRef<MTLDevice> device;
    const NSClass* classes[kMetalClassCount] = {};
    MTLRef<MTLCommandQueue> commandQueue;
    MTLRef<MTLCommandBuffer> commandBuffer;
    MTLRef<MTLRenderCommandEncoder> encoder;
    uint32_t currentFrame = 0;
    // Written by the completion thread, read by the rings: a stale value only delays reuse.
    std::atomic<uint32_t> completedFrame{0};
};
MetalGlobals& GetMetalGlobals();

// The fourteen descriptor classes from the shell's framework bundle; false when one is missing.
bool LoadMetalClasses(const NSBundle* bundle);
// A new descriptor of one of the fourteen classes.
template <class T>
MTLRef<T> NewMetalDescriptor(MetalClassIndex index)
{
    return MTLNew<T>(GetMetalGlobals().classes[index]);
}
inline MTLRef<NSString> MetalString(const char* text)
{
    return NSString::stringWithUTF8String(text);
}
