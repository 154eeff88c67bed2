/*
 * Turns engine render state into Metal objects and returns the same object when the same state
 * comes back. A lookup builds a key, searches its map and, on a miss, fills a Metal descriptor,
 * creates the object and stores it. A vertex layout has to be fetched before the pipeline that
 * uses it, because its address is part of the pipeline key, next to the programs and the targets
 * and blend state the device holds at that moment. Fixed-function states go through generated
 * Metal source, whose programs are kept in the same way.
 */
#include "Runtime/GfxDevice/metal/MetalStateCaches.h"

#include <algorithm>
#include <tuple>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"

namespace
{
// Engine BlendMode to the Metal factor (the layer's numbering).
const uint32_t kBlendFactors[] = {
    MTLBlendFactorZero,         MTLBlendFactorOne,
    MTLBlendFactorDestinationColor, MTLBlendFactorSourceColor,
    MTLBlendFactorOneMinusDestinationColor, MTLBlendFactorSourceAlpha,
    MTLBlendFactorOneMinusSourceColor, MTLBlendFactorDestinationAlpha,
    MTLBlendFactorOneMinusDestinationAlpha, MTLBlendFactorSourceAlphaSaturated,
    MTLBlendFactorOneMinusSourceAlpha,
};

MTLRef<NSString> Label(const char* format, int a, int b = 0)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, a, b);
    return MetalString(text);
}

// Offsets are running sums of the table's sizes: after a first entry of 64 bytes the second starts
// at 64. No alignment is added here, so the sizes must already include any padding in the shader's
// struct.
void BuildFixedFunctionParams(GpuProgramParameters& params, const MetalFFUniform* uniforms, int count, const char* name,
                              int size)
{
    const int cb = params.AddConstantBuffer(name, size, 0);
    int offset = 0;
    for (int i = 0; i < count; ++i)
    {
        const MetalFFUniform& u = uniforms[i];
        if (u.matrix)
            params.AddMatrixParam(offset, 0, GetBuiltinPerDrawMatrixParamName(u.builtin), 4, 4, cb, nullptr);
        else
            params.AddVectorParam(offset, 0, 4, GetBuiltinVectorParamName(u.builtin), cb, nullptr);
        offset += u.size;
    }
    params.MakeReady();
}
} // namespace

uint32_t MetalBlendFactor(int mode)
{
    // The table has eleven entries, so only 0 to 10 may index it: 5 gives source alpha, 11 falls
    // back to One.
    return mode >= 0 && mode <= 10 ? kBlendFactors[mode] : MTLBlendFactorOne;
}

uint32_t MetalBlendOperation(int op)
{
    // Passing 0 to 4 through relies on the engine numbering its operations as Metal does: add,
    // subtract, reverse subtract, min, max.
    return op >= 0 && op <= 4 ? uint32_t(op) : MTLBlendOperationAdd;
}

// The engine's numbers lie one above Metal's, so 2 (less) becomes 1.
uint32_t MetalCompareFunction(int function)
{
    // 0 (disabled) behaves as always; 1..8 are Never..Always.
    return function >= 1 && function <= 8 ? uint32_t(function - 1) : MTLCompareFunctionAlways;
}

uint32_t MetalStencilOperation(int op)
{
    return op >= 0 && op <= 7 ? uint32_t(op) : MTLStencilOperationKeep;
}

// The argument d is the component count, and each table starts at its smallest supported count:
// halves and bytes start at 2, so d = 3 reads k[1]. A count without an entry gives Invalid, except
// for colours, which are four normalized bytes whatever d says.
uint32_t MetalVertexFormatOf(int format, int d)
{
    switch (format)
    {
    case kChannelFormatFloat:
    {
        static const uint32_t k[] = {MTLVertexFormatFloat, MTLVertexFormatFloat2, MTLVertexFormatFloat3,
                                     MTLVertexFormatFloat4};
        return d >= 1 && d <= 4 ? k[d - 1] : MTLVertexFormatInvalid;
    }
    case kChannelFormatFloat16:
    {
        static const uint32_t k[] = {MTLVertexFormatHalf2, MTLVertexFormatHalf3, MTLVertexFormatHalf4};
        return d >= 2 && d <= 4 ? k[d - 2] : MTLVertexFormatInvalid;
    }
    case kChannelFormatColor: return MTLVertexFormatUChar4Normalized;
    case kChannelFormatByte:
    {
        static const uint32_t k[] = {MTLVertexFormatUChar2, MTLVertexFormatUChar3, MTLVertexFormatUChar4};
        return d >= 2 && d <= 4 ? k[d - 2] : MTLVertexFormatInvalid;
    }
    default: return MTLVertexFormatInvalid;
    }
}

// Goes on to the next field only when the earlier ones are equal, which gives std::map a strict
// order. m_IsDirect takes no part, so keys that differ only in it share one layout.
bool MetalVertexLayoutKeyLess::operator()(const MetalVertexLayoutKey& a, const MetalVertexLayoutKey& b) const
{
    if (a.strides != b.strides)
        return a.strides < b.strides;
    auto bindings = [](const ChannelBindings& c) { return std::tie(c.m_TargetMask, c.m_SourceMask); };
    if (bindings(a.bindings) != bindings(b.bindings))
        return bindings(a.bindings) < bindings(b.bindings);
    // The comparison reads raw bytes, so equal bindings must match byte for byte to find the same
    // entry.
    if (int c = std::memcmp(a.bindings.m_Channels, b.bindings.m_Channels, sizeof(a.bindings.m_Channels)))
        return c < 0;
    if (int c = std::memcmp(a.channels, b.channels, sizeof(a.channels)))
        return c < 0;
    if (a.maskA != b.maskA)
        return a.maskA < b.maskA;
    return a.maskB < b.maskB;
}

// Fills both parameter lists once, for later draws to share by reference. The second getter
// overwrites count, so each build has to follow its own getter directly.
MetalStateCaches::MetalStateCaches()
{
    int count = 0;
    const MetalFFUniform* vertex = GetMetalFFVertexUniforms(count);
    BuildFixedFunctionParams(m_FFVertexParams, vertex, count, "ffpMtlVProgUniform", kMetalFFVertexUniformBytes);
    const MetalFFUniform* fragment = GetMetalFFFragmentUniforms(count);
    BuildFixedFunctionParams(m_FFFragmentParams, fragment, count, "ffpMtlFShaderUniform", kMetalFFFragmentUniformBytes);
}

// Defined here because the header only forward-declares GpuProgramMetal, and the unique_ptr
// members need the full type to delete it.
MetalStateCaches::~MetalStateCaches() = default;

// Targets, blend and depth state are read from the device, so it must already hold the state of
// the coming draw. The result is null when no pipeline could be made, and the caller has to skip
// the draw.
MTLRef<MTLRenderPipelineState> MetalStateCaches::GetPipelineState(GfxDeviceMetal& device, GpuProgramMetal* vertex,
                                                                  GpuProgramMetal* fragment,
                                                                  const MetalVertexLayout* layout, int fogMode)
{
    const MetalRenderTargetState& targets = device.m_Targets;
    MetalPipelineKey key;
    // The map compares the whole struct with memcmp, so the padding and the colour slots past
    // colorCount must be zero, or equal states would not find each other.
    std::memset(&key, 0, sizeof(key));
    key.vertex = vertex, key.fragment = fragment, key.layout = layout, key.blend = device.m_Blend;
    for (int i = 0; i < targets.colorCount; ++i)
    {
        RenderSurfaceMetal* s = targets.color[i];
        // A target without a texture, or with only a size, counts as format 0, Metal's invalid
        // format, which means nothing is attached there.
        key.colorFormats[i] = s && s->texture && !(s->flags & kMetalSurfaceSizeOnly) ? uint32_t(s->texture->pixelFormat()) : 0u;
    }
    RenderSurfaceMetal* ds = targets.depth;
    key.depthFormat = ds && ds->texture && !(ds->flags & kMetalSurfaceSizeOnly) ? uint32_t(ds->texture->pixelFormat()) : 0u;
    key.stencilFormat = ds && ds->second ? uint32_t(ds->second->pixelFormat()) : 0u;
    key.fogMode = fogMode;
    key.sampleCount = targets.color[0] ? std::max(1, targets.color[0]->samples) : 1;
    key.depthWrite = device.m_Depth && device.m_Depth->sourceState.depthWrite ? 1 : 0;
    key.hasStencil = ds && ds->second ? 1 : 0;

    auto found = m_Pipelines.find(key);
    // A stored null is returned too: a pipeline that failed is neither attempted nor logged again
    // until PurgeProgram removes its entry.
    if (found != m_Pipelines.end())
        return found->second;

    MTLRef<MTLRenderPipelineState> state;
    auto d = NewMetalDescriptor<MTLRenderPipelineDescriptor>(kMTLRenderPipelineDescriptor);
    if (d && vertex)
    {
        d->setDepthAttachmentPixelFormat(MTLPixelFormat(key.depthFormat));
        d->setStencilAttachmentPixelFormat(MTLPixelFormat(key.stencilFormat));
        d->setSampleCount(uint32_t(key.sampleCount));
        for (int i = 0; i < targets.colorCount; ++i)
        {
            auto a = NewMetalDescriptor<MTLRenderPipelineColorAttachmentDescriptor>(
                kMTLRenderPipelineColorAttachmentDescriptor);
            a->setPixelFormat(MTLPixelFormat(key.colorFormats[i]));
            bool blending = false;
            if (device.m_Blend && key.colorFormats[i] != 0)
            {
                const GfxBlendState& b = device.m_Blend->sourceState;
                // Opaque means One/Zero with Add for colour and alpha, and all four channels
                // written. The mask is part of the test because it is set only in the blending
                // branch: One/Zero with mask 7 is not opaque, so blending is enabled and the mask
                // applied. An opaque attachment keeps the descriptor's default of writing all
                // channels.
                const bool opaque = b.srcBlend == kBlendOne && b.dstBlend == kBlendZero && b.srcBlendAlpha == kBlendOne &&
                                    b.dstBlendAlpha == kBlendZero && b.blendOp == kBlendOpAdd &&
                                    b.blendOpAlpha == kBlendOpAdd && b.renderTargetWriteMask == 15;
                blending = !opaque;
                a->setBlendingEnabled(blending);
                if (blending)
                {
                    a->setRgbBlendOperation(MTLBlendOperation(MetalBlendOperation(b.blendOp)));
                    a->setAlphaBlendOperation(MTLBlendOperation(MetalBlendOperation(b.blendOpAlpha)));
                    a->setSourceRGBBlendFactor(MTLBlendFactor(MetalBlendFactor(b.srcBlend)));
                    a->setSourceAlphaBlendFactor(MTLBlendFactor(MetalBlendFactor(b.srcBlendAlpha)));
                    a->setDestinationRGBBlendFactor(MTLBlendFactor(MetalBlendFactor(b.dstBlend)));
                    a->setDestinationAlphaBlendFactor(MTLBlendFactor(MetalBlendFactor(b.dstBlendAlpha)));
                    a->setWriteMask(b.renderTargetWriteMask);
                }
            }
            else
                a->setBlendingEnabled(false);
            d->colorAttachments().setObject(a, size_t(i));
        }
        // The function depends on the fog mode, which is why fogMode is in the key. A null
        // fragment program is allowed and gives a vertex-only pipeline.
        d->setVertexFunction(vertex->GetFunctionForFog(fogMode));
        d->setFragmentFunction(fragment ? fragment->GetFunctionForFog(fogMode) : nullptr);
        d->setVertexDescriptor(layout ? layout->descriptor : nullptr);
        MTLRef<NSError> error;
        state = GetMetalGlobals().device->newRenderPipelineStateWithDescriptor(d, &error);
        if (error)
        {
            MTLRef<NSString> description = error->localizedDescription(), reason = error->localizedFailureReason();
            PrintConsole("Metal: Error creating pipeline state: %s\n%s\n", description ? description->UTF8String() : "",
                         reason ? reason->UTF8String() : "");
        }
    }
    if (!state)
        // Metal needs a valid state for every draw: draws with this key are skipped, reported once here.
        ZANTH_LOG_ERROR("Metal: no pipeline state for these programs and targets; their draws are skipped");
    m_Pipelines.emplace(key, state);
    return state;
}

// The keys hold raw program addresses. If entries outlived their program, a later one allocated at
// the same address would match a pipeline built from the old functions. The whole map is walked
// because the program may be in either role of a key.
void MetalStateCaches::PurgeProgram(const GpuProgram* program)
{
    for (auto it = m_Pipelines.begin(); it != m_Pipelines.end();)
        if (static_cast<const GpuProgram*>(it->first.vertex) == program ||
            static_cast<const GpuProgram*>(it->first.fragment) == program)
            it = m_Pipelines.erase(it);
        else
            ++it;
}

// The key holds the addresses of the engine's state records, not their contents, so a record must
// keep its values while entries made from it are in use. Either record may be null; a null depth
// record passes every fragment and writes no depth.
MTLRef<MTLDepthStencilState> MetalStateCaches::GetDepthStencilState(GfxDeviceMetal&, const DeviceDepthState* depth,
                                                                    const DeviceStencilState* stencil, bool invert)
{
    MetalDepthStencilKey key;
    std::memset(&key, 0, sizeof(key));
    key.depth = depth, key.stencil = stencil, key.invert = invert ? 1 : 0;
    auto found = m_DepthStencil.find(key);
    if (found != m_DepthStencil.end())
        return found->second;

    MTLRef<MTLStencilDescriptor> front, back;
    if (stencil)
    {
        const GfxStencilState& s = stencil->sourceState;
        // Builds the descriptor of one face. Both faces get the same read and write masks; only
        // functions and operations differ.
        auto make = [&](CompareFunction f, StencilOp fail, StencilOp zfail, StencilOp pass) {
            auto d = NewMetalDescriptor<MTLStencilDescriptor>(kMTLStencilDescriptor);
            d->setStencilCompareFunction(MTLCompareFunction(MetalCompareFunction(f)));
            d->setStencilFailureOperation(MTLStencilOperation(MetalStencilOperation(fail)));
            d->setDepthFailureOperation(MTLStencilOperation(MetalStencilOperation(zfail)));
            d->setDepthStencilPassOperation(MTLStencilOperation(MetalStencilOperation(pass)));
            d->setReadMask(s.readMask);
            d->setWriteMask(s.writeMask);
            return d;
        };
        // Function 0 leaves the face's descriptor null, which switches its stencil test off.
        // Through MetalCompareFunction it would become Always, and the operations would still run.
        if (s.stencilFuncFront != 0)
            front = make(s.stencilFuncFront, s.stencilFailOpFront, s.stencilZFailOpFront, s.stencilPassOpFront);
        if (s.stencilFuncBack != 0)
            back = make(s.stencilFuncBack, s.stencilFailOpBack, s.stencilZFailOpBack, s.stencilPassOpBack);
    }
    auto d = NewMetalDescriptor<MTLDepthStencilDescriptor>(kMTLDepthStencilDescriptor);
    d->setDepthCompareFunction(MTLCompareFunction(MetalCompareFunction(depth ? depth->sourceState.depthFunc : kFuncAlways)));
    d->setDepthWriteEnabled(depth ? depth->sourceState.depthWrite : false);
    // An inverted projection flips the winding, so the faces trade their stencil.
    d->setFrontFaceStencil(invert ? back : front);
    d->setBackFaceStencil(invert ? front : back);
    d->setLabel(Label("DepthState_#%i", int(m_DepthStencil.size())));
    MTLRef<MTLDepthStencilState> state = GetMetalGlobals().device->newDepthStencilStateWithDescriptor(d);
    m_DepthStencil.emplace(key, state);
    return state;
}

// The array behind channels must have six entries, since that many are copied into the key. The
// masks serve only as key fields here, while generated coordinates are asked of the device below;
// the masks must therefore change with those answers, or a layout built for other coordinates
// comes back. The cache owns the result.
const MetalVertexLayout* MetalStateCaches::GetVertexLayout(GfxDeviceMetal& device, const ChannelBindings& bindings,
                                                           const ChannelInfo* channels, uint32_t strides,
                                                           uint32_t maskA, uint32_t maskB)
{
    MetalVertexLayoutKey key;
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    key.bindings.m_TargetMask = bindings.m_TargetMask;
    key.bindings.m_SourceMask = bindings.m_SourceMask;
    std::memcpy(key.bindings.m_Channels, bindings.m_Channels, sizeof(bindings.m_Channels));
    key.bindings.m_IsDirect = bindings.m_IsDirect;
    std::memcpy(key.channels, channels, sizeof(key.channels));
    key.strides = strides, key.maskA = maskA, key.maskB = maskB;
    auto found = m_Layouts.find(key);
    if (found != m_Layouts.end())
        return found->second.get();

    auto layout = std::make_unique<MetalVertexLayout>();
    auto d = NewMetalDescriptor<MTLVertexDescriptor>(kMTLVertexDescriptor);
    bool used[4] = {};
    bool fixedFunction = false;
    // Targets 1 to 12 are the fixed-function inputs, 13 to 28 the generic attributes, and 0xFF
    // means no source. One bound target in the first range makes the whole layout fixed-function,
    // and the generic range is then not visited.
    for (int t = 1; t <= 12; ++t)
        fixedFunction = fixedFunction || bindings.GetSourceForTarget(t) != 0xFF;
    int attribute = 0;
    const int first = fixedFunction ? 1 : 13, last = fixedFunction ? 12 : 28;
    for (int t = first; t <= last; ++t)
    {
        unsigned source = bindings.GetSourceForTarget(t);
        if (fixedFunction)
        {
            if (t >= kVertexCompTexCoord0)
            {
                const int unit = t - kVertexCompTexCoord0;
                // A unit with generated coordinates reads the position or normal instead of its
                // own channel. This comes before the 0xFF test, so the unit gets an attribute even
                // with no coordinate bound.
                if (device.IsPositionRequiredForTexGen(unit))
                    source = kShaderChannelVertex;
                else if (device.IsNormalRequiredForTexGen(unit))
                    source = kShaderChannelNormal;
            }
            if (source == 0xFF)
                continue;
        }
        else if (!(bindings.GetTargetMask() & (1u << t)))
            continue;
        // Fixed-function attributes are numbered without gaps, as the generated source declares
        // them: position, colour and one coordinate get 0, 1 and 2. Generic ones have fixed
        // numbers: target 15 is attribute 2 whether or not 13 and 14 are present.
        const int index = fixedFunction ? attribute++ : t - 13;
        ChannelInfo info = source < 6 ? channels[source] : ChannelInfo();
        // A target without a usable channel reads a constant float4 instead. Stream 4 lies past
        // the four real streams and becomes buffer 5.
        if (source == 0xFF || info.dimension == 0)
        {
            info.stream = 4, info.offset = 0, info.format = kChannelFormatFloat, info.dimension = 4;
            layout->readsWhite = true;
        }
        auto a = NewMetalDescriptor<MTLVertexAttributeDescriptor>(kMTLVertexAttributeDescriptor);
        a->setFormat(MTLVertexFormat(MetalVertexFormatOf(info.format, info.dimension)));
        a->setOffset(info.offset);
        a->setBufferIndex(info.stream + 1u);
        d->attributes().setObject(a, size_t(index));
        if (info.stream < 4)
            used[info.stream] = true;
    }
    for (int j = 0; j < 4; ++j)
    {
        // Each stream's stride is one byte of the packed word, stream 0 lowest: 0x0C20 gives
        // stream 0 a stride of 32 and stream 1 a stride of 12.
        const uint32_t stride = (strides >> (8 * j)) & 0xFF;
        if (!used[j] || stride == 0)
            continue;
        auto l = NewMetalDescriptor<MTLVertexBufferLayoutDescriptor>(kMTLVertexBufferLayoutDescriptor);
        l->setStride(stride);
        l->setStepFunction(MTLVertexStepFunctionPerVertex);
        l->setStepRate(1);
        d->layouts().setObject(l, size_t(j + 1));
    }
    if (layout->readsWhite)
    {
        auto l = NewMetalDescriptor<MTLVertexBufferLayoutDescriptor>(kMTLVertexBufferLayoutDescriptor);
        // A constant step with rate 0 gives each vertex the same 16 bytes, one float4, so the
        // buffer needs just one element.
        l->setStride(16);
        l->setStepFunction(MTLVertexStepFunctionConstant);
        l->setStepRate(0);
        d->layouts().setObject(l, 5);
    }
    layout->descriptor = d;
    // Taken before the move empties layout. The object keeps this address inside the map, which
    // makes the pointer usable in pipeline keys.
    const MetalVertexLayout* result = layout.get();
    m_Layouts.emplace(key, std::move(layout));
    return result;
}

// Describes an interleaved vertex of 76 bytes: position at 0, normal at 12, packed colour at 24
// and four three-float coordinates from 28, ending at 28 + 4 * 12 = 76. Attributes are numbered as
// they are added, so leaving one out moves the later ones down.
const MetalVertexLayout* MetalStateCaches::GetImmediateLayout(GfxDeviceMetal&, int n, uint32_t m, uint32_t maskA,
                                                              uint32_t maskB)
{
    const std::array<int32_t, 4> key = {n, int32_t(m), int32_t(maskA), int32_t(maskB)};
    auto found = m_ImmediateLayouts.find(key);
    if (found != m_ImmediateLayouts.end())
        return found->second.get();
    auto layout = std::make_unique<MetalVertexLayout>();
    auto d = NewMetalDescriptor<MTLVertexDescriptor>(kMTLVertexDescriptor);
    int attribute = 0;
    auto add = [&](MTLVertexFormat format, uint32_t offset, uint32_t buffer) {
        auto a = NewMetalDescriptor<MTLVertexAttributeDescriptor>(kMTLVertexAttributeDescriptor);
        a->setFormat(format), a->setOffset(offset), a->setBufferIndex(buffer);
        d->attributes().setObject(a, size_t(attribute++));
    };
    if (m & 1u)
        add(MTLVertexFormatFloat3, 0, 1);
    if (m & 2u)
        add(MTLVertexFormatFloat3, 12, 1);
    if (m & 4u)
        add(MTLVertexFormatUChar4Normalized, 24, 1);
    // A bit in maskA points the unit at the position, one in maskB at the normal, and maskA wins.
    // Otherwise unit 2, for example, reads at 28 + 24 = 52.
    auto unitOffset = [&](int unit) -> uint32_t {
        if (maskA & (1u << unit))
            return 0;
        if (maskB & (1u << unit))
            return 12;
        return uint32_t(28 + 12 * unit);
    };
    // Without a count, only units 0 and 1 are considered, each added if a mask bit or bit 3 or 4
    // of m asks for it. With a count, the units from 0 up are added, at most the four the vertex
    // holds.
    if (n < 1)
    {
        for (int unit = 0; unit < 2; ++unit)
            if ((maskA | maskB) & (1u << unit) || (m & (1u << (3 + unit))))
                add(MTLVertexFormatFloat3, unitOffset(unit), 1);
    }
    else
        for (int unit = 0; unit < std::min(n, 4); ++unit)
            add(MTLVertexFormatFloat3, unitOffset(unit), 1);
    auto l = NewMetalDescriptor<MTLVertexBufferLayoutDescriptor>(kMTLVertexBufferLayoutDescriptor);
    l->setStride(76), l->setStepFunction(MTLVertexStepFunctionPerVertex), l->setStepRate(1);
    d->layouts().setObject(l, 1);
    if (m & (1u << 5))
    {
        add(MTLVertexFormatFloat4, 0, 5);
        auto white = NewMetalDescriptor<MTLVertexBufferLayoutDescriptor>(kMTLVertexBufferLayoutDescriptor);
        white->setStride(16), white->setStepFunction(MTLVertexStepFunctionConstant), white->setStepRate(0);
        d->layouts().setObject(white, 5);
        layout->readsWhite = true;
    }
    layout->descriptor = d;
    const MetalVertexLayout* result = layout.get();
    m_ImmediateLayouts.emplace(key, std::move(layout));
    return result;
}

// The setting bytes form the key before they are clamped, so filters 2 and 7 make samplers that
// act alike but have separate entries.
MTLRef<MTLSamplerState> MetalStateCaches::GetSamplerState(const uint8_t settings[4])
{
    uint32_t key;
    std::memcpy(&key, settings, 4);
    auto found = m_Samplers.find(key);
    if (found != m_Samplers.end())
        return found->second;
    const int filter = std::min<int>(settings[0], 2), wrap = std::min<int>(settings[1], 1), aniso = settings[2];
    auto d = NewMetalDescriptor<MTLSamplerDescriptor>(kMTLSamplerDescriptor);
    // Filter 0 is nearest throughout, 1 is linear within a mip level and nearest between levels,
    // and 2 is linear in both.
    const MTLSamplerMinMagFilter minMag = filter == 0 ? MTLSamplerMinMagFilterNearest : MTLSamplerMinMagFilterLinear;
    d->setMinFilter(minMag), d->setMagFilter(minMag);
    d->setMipFilter(filter == 2 ? MTLSamplerMipFilterLinear : MTLSamplerMipFilterNearest);
    // Zero leaves Metal's default of 1, and 16 is the most Metal accepts.
    if (aniso != 0)
        d->setMaxAnisotropy(uint32_t(std::min(aniso, 16)));
    const MTLSamplerAddressMode address = wrap == 0 ? MTLSamplerAddressModeRepeat : MTLSamplerAddressModeClampToEdge;
    d->setRAddressMode(address), d->setTAddressMode(address), d->setSAddressMode(address);
    d->setLabel(Label("Sampler_flt%i_wrap%i", settings[0], settings[1]));
    MTLRef<MTLSamplerState> state = GetMetalGlobals().device->newSamplerStateWithDescriptor(d);
    m_Samplers.emplace(key, state);
    return state;
}

// Each half has its own map and ordering, so one may be found while the other is missing, and then
// only the missing one is generated. Null programs are stored too, so a failure is not repeated.
// The maps keep ownership of what the two pointers receive.
void MetalStateCaches::GetFixedFunctionPrograms(const FixedFunctionState& state, GpuProgramMetal*& vertex,
                                                GpuProgramMetal*& fragment)
{
    auto v = m_FFVertex.find(state);
    auto f = m_FFFragment.find(state);
    if (v == m_FFVertex.end() && f == m_FFFragment.end())
    {
        // One compile for both when neither is cached.
        MTLRef<MTLLibrary> library = CompileMetalLibrary(GenerateMetalFixedFunctionSource(state));
        v = m_FFVertex.emplace(state, CreateGpuProgramMetalFromLibrary(1, library, kMetalFFVertexEntry)).first;
        f = m_FFFragment.emplace(state, CreateGpuProgramMetalFromLibrary(2, library, kMetalFFFragmentEntry)).first;
    }
    else if (f == m_FFFragment.end())
        f = m_FFFragment
                .emplace(state, CreateGpuProgramMetalFromSource(2, GenerateMetalFixedFunctionFragmentSource(state),
                                                                kMetalFFFragmentEntry))
                .first;
    else if (v == m_FFVertex.end())
        v = m_FFVertex
                .emplace(state, CreateGpuProgramMetalFromSource(1, GenerateMetalFixedFunctionVertexSource(state),
                                                                kMetalFFVertexEntry))
                .first;
    vertex = v->second.get();
    fragment = f->second.get();
}
