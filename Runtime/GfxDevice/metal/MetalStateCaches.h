/*
 * Declares the store of Metal state objects together with the keys that find them and the
 * translators from engine enumerations to Metal values. Most keys hold addresses of engine records
 * and programs, so a hit means the same record, not merely equal contents. A layout returned by
 * the store becomes part of the pipeline key in turn. Entries stay until the store is destroyed,
 * apart from pipelines, which are dropped along with their programs.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <array>
#include <map>
#include <memory>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/FixedFunctionState.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/metal/FixedFunctionMetal.h"

class GfxDeviceMetal;
class GpuProgram;
class GpuProgramMetal;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;

// A vertex layout of the cache: its descriptor, and whether an attribute reads the white buffer.
struct MetalVertexLayout
{
    MTLRef<MTLVertexDescriptor> descriptor;
    // When set, a draw needs 16 bytes bound at vertex buffer 5.
    bool readsWhite = false;
};

// Compared as raw bytes (zero-filled first).
struct MetalPipelineKey
{
    // None of these pointers is owned. Two keys match only if they name the same objects, so a
    // program's entries must be purged before its address can be reused.
    const GpuProgramMetal* vertex;
    const GpuProgramMetal* fragment;
    const MetalVertexLayout* layout;
    const DeviceBlendState* blend;
    uint32_t colorFormats[4];
    uint32_t depthFormat;
    uint32_t stencilFormat;
    int32_t fogMode;
    int32_t sampleCount;
    uint8_t depthWrite;
    uint8_t hasStencil;
    // Spells out the tail bytes: with 8-byte pointers the fields take 66 bytes and this fills them
    // up to 72, a multiple of 8.
    uint8_t padding[6];
};
struct MetalDepthStencilKey
{
    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;
    uint8_t invert;
    uint8_t padding[7];
};
// Gives an order with no meaning beyond being consistent, which is enough for std::map. It suits
// only plain structs whose every byte, padding included, has been set.
template <class Key>
struct RawLess
{
    bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) < 0; }
};
struct MetalVertexLayoutKey
{
    ChannelBindings bindings;
    ChannelInfo channels[6];
    // One byte per vertex stream, stream 0 in the lowest, so a stride can be at most 255.
    uint32_t strides;
    uint32_t maskA, maskB;
};
struct MetalVertexLayoutKeyLess
{
    bool operator()(const MetalVertexLayoutKey& a, const MetalVertexLayoutKey& b) const;
};

// The device's state objects, each made once; the fixed-function programs and their two parameter lists.
struct MetalStateCaches
{
    MetalStateCaches();
    ~MetalStateCaches();

    MTLRef<MTLRenderPipelineState> GetPipelineState(GfxDeviceMetal& device, GpuProgramMetal* vertex,
                                                    GpuProgramMetal* fragment, const MetalVertexLayout* layout,
                                                    int fogMode);
    MTLRef<MTLDepthStencilState> GetDepthStencilState(GfxDeviceMetal& device, const DeviceDepthState* depth,
                                                      const DeviceStencilState* stencil, bool invert);
    const MetalVertexLayout* GetVertexLayout(GfxDeviceMetal& device, const ChannelBindings& bindings,
                                             const ChannelInfo* channels, uint32_t strides, uint32_t maskA,
                                             uint32_t maskB);
    const MetalVertexLayout* GetImmediateLayout(GfxDeviceMetal& device, int texCoordCount, uint32_t sourceMask,
                                                uint32_t maskA, uint32_t maskB);
    // The bytes are filter, wrap and anisotropy, in that order; all four are part of the key.
    MTLRef<MTLSamplerState> GetSamplerState(const uint8_t settings[4]);
    // The generated programs of a state (null where generation failed).
    void GetFixedFunctionPrograms(const FixedFunctionState& state, GpuProgramMetal*& vertex, GpuProgramMetal*& fragment);
    const GpuProgramParameters& FixedFunctionVertexParams() const { return m_FFVertexParams; }
    const GpuProgramParameters& FixedFunctionFragmentParams() const { return m_FFFragmentParams; }
    // Drops every pipeline made with a program that is being deleted.
    void PurgeProgram(const GpuProgram* program);
    // Counts failed pipelines as well, since their null results are stored.
    size_t PipelineCount() const { return m_Pipelines.size(); }
    size_t DepthStencilCount() const { return m_DepthStencil.size(); }

private:
    std::map<MetalPipelineKey, MTLRef<MTLRenderPipelineState>, RawLess<MetalPipelineKey>> m_Pipelines;
    std::map<MetalDepthStencilKey, MTLRef<MTLDepthStencilState>, RawLess<MetalDepthStencilKey>> m_DepthStencil;
    // Held through unique_ptr so that a layout's address outlives the move into the map; callers
    // and pipeline keys keep that address.
    std::map<MetalVertexLayoutKey, std::unique_ptr<MetalVertexLayout>, MetalVertexLayoutKeyLess> m_Layouts;
    std::map<std::array<int32_t, 4>, std::unique_ptr<MetalVertexLayout>> m_ImmediateLayouts;
    std::map<uint32_t, MTLRef<MTLSamplerState>> m_Samplers;
    std::map<FixedFunctionState, std::unique_ptr<GpuProgramMetal>, MetalFFVertexKeyLess> m_FFVertex;
    std::map<FixedFunctionState, std::unique_ptr<GpuProgramMetal>, MetalFFFragmentKeyLess> m_FFFragment;
    GpuProgramParameters m_FFVertexParams;
    GpuProgramParameters m_FFFragmentParams;
};

// The Metal values of the engine's enumerations.
uint32_t MetalBlendFactor(int mode);
uint32_t MetalBlendOperation(int op);
uint32_t MetalCompareFunction(int function);
uint32_t MetalStencilOperation(int op);
uint32_t MetalVertexFormatOf(int format, int dimension);
