// The Metal device: creation, the constant ring, state, frames and passes, immediate mode and buffers.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GpuProgramFogVariants.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalStateCaches.h"
#include "Runtime/GfxDevice/metal/VBOMetal.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// LoadMetalClasses stores the class named by entry i in classes[i], so the order here has to
// follow the enum that ends in kMetalClassCount. A new class goes into both at the same position;
// otherwise a descriptor request would get an object of another class.
const char* const kMetalClassNames[kMetalClassCount] = {
    "MTLDepthStencilDescriptor",
    "MTLStencilDescriptor",
    "MTLRenderPipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor",
    "MTLRenderPassDescriptor",
    "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor",
    "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor",
    "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor",
    "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor",
};

// The device constructed last, not owned. The destructor clears it only while it still points to
// the object being destroyed, so deleting an older device leaves a newer one registered.
GfxDeviceMetal* gMetalDevice = nullptr;

using DeviceMatrices::Identity;
using DeviceMatrices::Multiply;
using DeviceMatrices::Transpose;

// Adds 63 and then clears the low six bits: 1 and 64 give 64, 65 gives 128. 0 stays 0, so an empty
// block takes no room in the ring.
uint32_t RoundUp64(uint32_t value)
{
    return (value + 63u) & ~63u;
}
} // namespace

// A function-local static is built on first use, so callers in other translation units can't reach
// it before it exists, whatever the order of static initialization.
MetalGlobals& GetMetalGlobals()
{
    static MetalGlobals globals;
    return globals;
}

// Goes through the whole table even after a miss, so every class that does exist is loaded, and
// returns true only if none was missing. A null bundle sets all slots to null and returns false.
bool LoadMetalClasses(const NSBundle* bundle)
{
    bool all = bundle != nullptr;
    for (int i = 0; i < kMetalClassCount; ++i)
    {
        GetMetalGlobals().classes[i] = bundle ? bundle->classNamed(kMetalClassNames[i]) : nullptr;
        all = all && GetMetalGlobals().classes[i] != nullptr;
    }
    return all;
}

// Null before the first device is constructed and after the current one is destroyed, so callers
// outside a device's lifetime have to check it.
GfxDeviceMetal* GetMetalDevice()
{
    return gMetalDevice;
}

// --- The constant ring ---

void MetalConstantBufferRing::StartFrame(uint32_t frame)
{
    // Has to be set before Rotate, which stamps the chosen buffer with this number and uses it in
    // the label of a new one.
    frameID = frame;
    Rotate();
    std::memset(sectionOffsets, 0, sizeof(sectionOffsets));
    blockSize = 0;
}

// Moves to the next buffer of the ring and starts writing at its beginning. It runs at the start
// of each frame and again within a frame when a block no longer fits, so one frame may use several
// buffers.
void MetalConstantBufferRing::Rotate()
{
    index = (index + 1) % kBufferCount;
    const uint32_t completed = GetMetalGlobals().completedFrame.load(std::memory_order_acquire);
    // The signed difference tells whether the GPU may still read the buffer. Stamped 7 with frame
    // 5 completed gives 2, so it is replaced; with frame 7 completed it gives 0 and the buffer is
    // reused. The form also survives wraparound: frame 1 minus 4294967295 is 2, still later.
    if (!buffers[index] || int32_t(bufferFrames[index] - completed) > 0)
    {
        // The slot gives up its busy buffer instead of waiting for it. Command buffers that use
        // the old one keep their own reference until they finish.
        buffers[index] = GetMetalGlobals().device->newBufferWithLength(kBufferSize, 0);
        char label[32];
        std::snprintf(label, sizeof(label), "ConstBuffer_%i", int(frameID));
        buffers[index]->setLabel(MetalString(label));
    }
    // Stamped on reuse too; with an old stamp the buffer would look finished while this frame's
    // draws still read it.
    bufferFrames[index] = frameID;
    contents = static_cast<uint8_t*>(buffers[index]->contents());
    blockOffset = 0;
}

// Steps over the current block and starts an empty layout. The calls that follow are
// ReserveSection for each stage, then CloseLayout, and only after that are the offsets final,
// because CloseLayout may move the block to another buffer.
void MetalConstantBufferRing::BeginBlock()
{
    blockOffset += blockSize;
    std::memset(sectionOffsets, 0, sizeof(sectionOffsets));
    blockSize = 0;
}

// Sections are packed in the order of the calls, with offsets relative to the block. Reserving 128
// bytes for the vertex stage and then 60 for the fragment stage gives offsets 0 and 128 and a size
// of 188, which CloseLayout rounds to 192.
void MetalConstantBufferRing::ReserveSection(ShaderType type, uint32_t size)
{
    sectionOffsets[type] = blockSize;
    blockSize += size;
}

void MetalConstantBufferRing::CloseLayout()
{
    // Rounding the size keeps the start of each following block on a multiple of 64, since blocks
    // begin at 0 and advance by whole block sizes.
    blockSize = RoundUp64(blockSize);
    if (blockOffset + blockSize > kBufferSize)
        Rotate();
}

// Both stages read their constants from buffer slot 0 of their own argument table. Any type other
// than vertex is bound as fragment.
void MetalConstantBufferRing::BindSection(ShaderType type, MTLRenderCommandEncoder& encoder)
{
    if (type == kShaderVertex)
        encoder.setVertexBuffer(buffers[index], blockOffset + sectionOffsets[kShaderVertex], 0);
    else
        encoder.setFragmentBuffer(buffers[index], blockOffset + sectionOffsets[type], 0);
}

// Called once a draw has used the block. The GPU reads that memory later, so it must not be
// written again; the layout stays the same and its values are copied to a new place. A block at
// 192 with size 192 continues at 384.
void MetalConstantBufferRing::CommitBlock()
{
    if (blockSize == 0)
        return;
    const uint32_t old = blockOffset;
    // Held by reference because Rotate changes index, after which buffers[index] no longer names
    // the buffer that the values are copied from.
    MTLRef<MTLBuffer> oldBuffer = buffers[index];
    blockOffset += blockSize;
    if (blockOffset + blockSize > kBufferSize)
        Rotate();
    // The next draw starts from this draw's values.
    std::memmove(contents + blockOffset, static_cast<uint8_t*>(oldBuffer->contents()) + old, blockSize);
}

void MetalConstantBufferRing::Release()
{
    for (auto& buffer : buffers)
        buffer.reset();
    // Pointed into one of the buffers just released. A later Rotate finds its slot empty,
    // allocates a buffer and sets the pointer again.
    contents = nullptr;
}

// The matrix and the identity flag have to agree, as have flagA and flagB with the device's unit
// masks. That is why InvalidateState zeroes both masks in the same pass in which it resets the
// units.
void MetalTextureUnit::Reset()
{
    Identity(matrix);
    color[0] = color[1] = color[2] = color[3] = -1.0f;
    colorCombiner = alphaCombiner = -1;
    dimension = 0;
    texGen = 255;
    identity = 1;
    projective = flagA = flagB = 0;
}

// --- Creation ---

void InitGraphicsCapsMetal(MTLDevice& device)
{
    // Apart from the device name, the values are fixed and not queried from the device. Limits
    // such as maxLights are read later by the device's light functions.
    PrintConsole("Initializing Metal device caps\n");
    GraphicsCaps& caps = gGraphicsCaps;
    MTLRef<NSString> name = device.name();
    caps.rendererString = name ? name->UTF8String() : "";
    caps.vendorString = "Apple";
    caps.versionString = "Metal";
    caps.driverVersionString = "Metal";
    caps.shaderLanguageString = "Metal";
    caps.shaderCaps = 30;
    caps.videoMemoryMB = 128.0f;
    caps.maxLights = 8;
    caps.hasAnisoFilter = true;
    caps.maxAnisoLevel = 16;
    caps.maxTexUnits = caps.maxTexCoords = caps.maxTexImageUnits = 16;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = 4096;
    caps.maxMRTs = 4;
    caps.hasMipLevelBias = caps.hasMipMaxLevel = caps.hasBlendMinMax = true;
    caps.npotLevel = 2;
    caps.hasPackedDepthStencil = caps.hasPackedDepthStencilTexture = caps.hasTwoSidedStencil = true;
    caps.hasNativeDepthTexture = caps.hasNativeShadowMap = true;
    caps.hasSRGBReadWrite = caps.has16BitFloatVertex = true;
    caps.gles.hasNonLinearDepth = false;
    caps.gles.hasDepth24 = true;
    for (int f : {14, 30, 31, 32, 33, 41, 42, 43, 44, 45, 46, 47})
        caps.supportsTextureFormat[f] = true;
    caps.supportsTextureFormat[9] = false;
    for (int f : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19})
        caps.supportsRenderTextureFormat[f] = true;
}

// Brings up the display, then asks the shell for the Metal device, and returns null if there is
// none. The caps have to be filled before the deferred check and before the constructor runs. The
// caller owns the result.
GfxDevice* CreateGfxDeviceMetal()
{
    int width = 0, height = 0;
    GetIShell().InitMainDisplayRendering(width, height);
    PrintConsole("Init: screen size %ix%i\n", width, height);
    MTLRef<MTLDevice> device = GetIShell().GetMetalDevice();
    if (!device)
        return nullptr;
    InitGraphicsCapsMetal(*device);
    gGraphicsCaps.UpdateDeferredSupport(GetPhysicalMemoryMB());
    return new GfxDeviceMetal(device);
}

GfxDeviceMetal::GfxDeviceMetal(MTLRef<MTLDevice> device) : m_Device(std::move(device))
{
    MetalGlobals& globals = GetMetalGlobals();
    // A missing class is logged but does not stop construction.
    if (!LoadMetalClasses(GetIShell().GetMetalBundle()))
        ZANTH_LOG_ERROR("Metal: the framework bundle lacks descriptor classes");
    globals.device = m_Device;
    globals.currentFrame = 0;
    // Reset with currentFrame, so that frame numbers left by an earlier device can't make the new
    // ring take its buffers for finished or busy ones.
    globals.completedFrame.store(0);
    gMetalDevice = this;
    m_Caches = std::make_unique<MetalStateCaches>();
    for (auto& stage : m_BoundTextures)
        std::fill(std::begin(stage), std::end(stage), -1);

    m_BackColor = RenderSurfaceMetal();
    m_BackDepth = RenderSurfaceMetal();
    m_BackColor.samples = m_BackDepth.samples = 1;
    m_BackColor.colorSurface = 1;
    m_BackColor.backBuffer = m_BackDepth.backBuffer = 1;
    // Provisional size from the surface, enough for the first viewport. PrepareFrame later copies
    // the real back buffer surfaces over these objects.
    m_BackColor.width = m_BackDepth.width = GetGfxSurfaceWidth();
    m_BackColor.height = m_BackDepth.height = GetGfxSurfaceHeight();
    SetBackBufferColorSurface(&m_BackColor);
    SetBackBufferDepthSurface(&m_BackDepth);

    // Gives the ring its first buffer, so that contents is valid before the first frame is
    // prepared.
    m_ConstantRing.StartFrame(0);
    Identity(m_World), Identity(m_View), Identity(m_Projection), Identity(m_DeviceProjection), Identity(m_ModelView);
    InvalidateState();
    ResetFrameStats();

    SetRendererKind(kGfxRendererMetal);
    SetUsesOpenGLConventions(false, false);
    m_IsThreadable = true;
    m_CurrentTargetFlags = -1;
    m_MaxRenderBufferSize = 4096;

    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_WhiteBuffer = m_Device->newBufferWithBytes(white, 16, 0);
    // Holds 0x8000 / 32 = 1024 fog entries, which EnableFog writes one after the other.
    m_FogBuffer = m_Device->newBufferWithLength(0x8000, 0);
    m_FogBuffer->setLabel(MetalString("FogConstantBuffer"));
    // With a non-negative density the first parameter is never -1, so the first EnableFog can't
    // match the cache and writes its entry.
    std::fill(std::begin(m_FogCache), std::end(m_FogCache), -1.0f);
    SetViewport(0, 0, m_BackColor.width, m_BackColor.height);
}

// The encoder is ended before it is released because Metal does not allow an encoder to be
// destroyed while encoding. The caches and buffers go next, and the command buffer and queue last.
GfxDeviceMetal::~GfxDeviceMetal()
{
    MetalGlobals& globals = GetMetalGlobals();
    if (globals.encoder)
        globals.encoder->endEncoding();
    globals.encoder.reset();
    ReleaseMetalScratchRings();
    m_DynamicVBO.reset();
    m_Caches.reset();
    m_ConstantRing.Release();
    m_WhiteBuffer.reset();
    m_FogBuffer.reset();
    globals.commandBuffer.reset();
    globals.commandQueue.reset();
    if (gMetalDevice == this)
        gMetalDevice = nullptr;
}

// --- State ---

void GfxDeviceMetal::InvalidateState()
{
    // Puts the cached state back to unset values, so the next draw can't skip work on the strength
    // of what an earlier encoder or target had bound. Immediate vertices not yet drawn are
    // discarded here too.
    m_Immediate.clear();
    m_CurrentVertex = {};
    m_ImmediateHasColor = false;
    m_Blend = nullptr, m_Raster = nullptr, m_Depth = nullptr, m_Stencil = nullptr;
    m_RasterDirty = m_DepthStencilDirty = true;
    for (int i = 0; i < kShaderTypeCount; ++i)
        m_Programs[i] = nullptr, m_Params[i] = nullptr, m_UserPrograms[i] = nullptr;
    for (auto& stage : m_BoundTextures)
        std::fill(std::begin(stage), std::end(stage), -1);
    std::fill(std::begin(m_VertexBuffers), std::end(m_VertexBuffers), nullptr);
    std::fill(std::begin(m_VertexOffsets), std::end(m_VertexOffsets), -1);
    m_CurrentPipeline.reset();
    // No normal stencil reference, so the next SetStencilState marks the depth and stencil state
    // dirty.
    m_StencilRef = -1;
    m_UnitsInUse = 0;
    for (MetalTextureUnit& unit : m_Units)
        unit.Reset();
    m_MaskA = m_MaskB = 0;
    m_FogParams.Invalidate();
}

// While the pass has not begun, the clear becomes the load action of its attachments, which costs
// no draw. It begins the pass at once, so a second clear on the same targets takes the other path.
void GfxDeviceMetal::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    if (m_EncoderState == 0)
    {
        BeginRenderPass(clearFlags, color, depth, stencil);
        return;
    }
    // Inside or after a pass: the clear draws a far-plane quad.
    GetIShaders().ClearWithQuad(clearFlags, color);
}

void GfxDeviceMetal::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    // Starts again from the unmodified projection. Converting m_DeviceProjection in place would
    // apply the device conversion twice.
    std::memcpy(m_DeviceProjection, m_Projection, sizeof(m_Projection));
    CalculateDeviceProjectionMatrix(m_DeviceProjection, false, m_InvertProjectionMatrix);
    m_RasterDirty = m_DepthStencilDirty = true;
}

const DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    return m_BlendStates.Intern(state);
}
const DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    return m_DepthStates.Intern(state);
}
const DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    return m_StencilStates.Intern(state);
}
const DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    return m_RasterStates.Intern(state);
}

// The reference is written to all four components, so a shader can read it from any of them.
// Unlike the raster and depth setters, this one has no dirty flag to raise.
void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    m_Blend = state;
    m_BuiltinParamValues.SetVector(kShaderVecFFAlphaTestRef, alphaRef, alphaRef, alphaRef, alphaRef);
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    // Compares pointers, not contents. Setting the same state object twice costs nothing.
    if (state != m_Raster)
        m_RasterDirty = true;
    m_Raster = state;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state != m_Depth)
        m_DepthStencilDirty = true;
    m_Depth = state;
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // The reference counts as well as the state: the same state object with reference 1 and then 2
    // has to be applied again.
    if (state != m_Stencil || stencilRef != m_StencilRef)
        m_DepthStencilDirty = true;
    m_Stencil = state;
    m_StencilRef = stencilRef;
}

void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    if (enable != m_UserBackface)
        m_RasterDirty = true;
    m_UserBackface = enable;
}

void GfxDeviceMetal::SetWireframe(bool wire)
{
    if (wire != m_Wireframe)
        m_RasterDirty = true;
    m_Wireframe = wire;
}

void GfxDeviceMetal::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_World, matrix, sizeof(m_World));
    // Only marks the product of view and world as out of date, so several world changes before a
    // draw don't each cost a multiplication.
    m_WorldViewChanged = true;
}

void GfxDeviceMetal::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_View, matrix, sizeof(m_View));
    m_BuiltinParamValues.SetMatrix(kShaderMatView, matrix);
    float viewProjection[16];
    // Uses the device projection as it is at this moment, so the projection is set before the
    // view.
    Multiply(m_DeviceProjection, m_View, viewProjection);
    m_BuiltinParamValues.SetMatrix(kShaderMatViewProj, viewProjection);
    // Setting the view drops the world matrix. A caller that needs both sets the view first and
    // the world after it.
    Identity(m_World);
    m_WorldViewChanged = true;
}

void GfxDeviceMetal::SetProjectionMatrix(const float matrix[16])
{
    std::memcpy(m_Projection, matrix, sizeof(m_Projection));
    m_BuiltinParamValues.SetMatrix(kShaderMatProj, matrix);
    // Two forms are kept: shaders get the matrix as passed for the projection parameter, while the
    // device form, adjusted for Metal and for inversion, goes into the view-projection product.
    std::memcpy(m_DeviceProjection, matrix, sizeof(m_Projection));
    CalculateDeviceProjectionMatrix(m_DeviceProjection, false, m_InvertProjectionMatrix);
}

void GfxDeviceMetal::GetMatrix(float outMatrix[16]) const
{
    // Multiplied on demand from the stored matrices, so the result is current even while
    // m_WorldViewChanged is still set.
    Multiply(m_View, m_World, outMatrix);
}

void GfxDeviceMetal::SetNormalizationBackface(int mode, bool backface)
{
    m_NormalizationMode = mode;
    if (backface != m_WorldBackface)
        m_RasterDirty = true;
    m_WorldBackface = backface;
}

void GfxDeviceMetal::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    m_Lighting = on, m_SeparateSpecular = separateSpecular, m_ColorMaterial = colorMaterial;
}

void GfxDeviceMetal::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                 const float emissive[4], float shininess)
{
    std::memcpy(m_MatAmbient, ambient, 16), std::memcpy(m_MatDiffuse, diffuse, 16);
    std::memcpy(m_MatSpecular, specular, 16), std::memcpy(m_MatEmissive, emissive, 16);
    // Only the diffuse colour keeps the alpha that was passed in.
    m_MatAmbient[3] = m_MatSpecular[3] = m_MatEmissive[3] = 1.0f;
    // Maps the 0 to 1 input to an exponent of 0 to 128: 0.5 gives 64, and 2 is clamped and gives
    // 128.
    m_Shininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

void GfxDeviceMetal::SetColor(const float color[4])
{
    m_BuiltinParamValues.SetVector(kShaderVecFFColor, color[0], color[1], color[2], color[3]);
}

void GfxDeviceMetal::SetViewport(int x, int y, int width, int height)
{
    // m_Viewport is what GetViewport reports. m_PassViewport, set by the call below, is what the
    // encoder gets, now or when the next pass begins.
    m_Viewport[0] = x, m_Viewport[1] = y, m_Viewport[2] = width, m_Viewport[3] = height;
    SetMetalViewport(m_Viewport);
}

void GfxDeviceMetal::GetViewport(int outValues[4]) const
{
    std::memcpy(outValues, m_Viewport, sizeof(m_Viewport));
}

void GfxDeviceMetal::SetScissorRect(int x, int y, int width, int height)
{
    m_Scissor[0] = x, m_Scissor[1] = y, m_Scissor[2] = width, m_Scissor[3] = height;
    SetMetalScissorRect(m_Scissor);
}

// Metal has no switch for the scissor test, so disabling it means a rect as large as the target.
// m_Scissor is left alone and GetScissorRect goes on reporting the last requested rect.
void GfxDeviceMetal::DisableScissor()
{
    RenderSurfaceMetal* color = m_Targets.color[0];
    const int full[4] = {0, 0, color ? color->width : 0, color ? color->height : 0};
    SetMetalScissorRect(full);
}

void GfxDeviceMetal::GetScissorRect(int outValues[4]) const
{
    std::memcpy(outValues, m_Scissor, sizeof(m_Scissor));
}

// Without an open encoder the rect is only stored; BeginRenderPass applies it as soon as it has an
// encoder. A viewport may therefore be set before the first draw or clear.
void GfxDeviceMetal::SetMetalViewport(const int rect[4])
{
    std::memcpy(m_PassViewport, rect, sizeof(m_PassViewport));
    if (m_EncoderState == 1)
        ApplyViewport();
}

void GfxDeviceMetal::ApplyViewport()
{
    Encoder()->setViewport(MTLViewport{double(m_PassViewport[0]), double(m_PassViewport[1]), double(m_PassViewport[2]),
                                       double(m_PassViewport[3]), 0.0, 1.0});
}

void GfxDeviceMetal::SetMetalScissorRect(const int rect[4])
{
    std::memcpy(m_PassScissor, rect, sizeof(m_PassScissor));
    // Negative values are raised to 0 because the conversion to unsigned would turn -5 into
    // 4294967291.
    if (m_EncoderState == 1)
        Encoder()->setScissorRect(MTLScissorRect{uint32_t(std::max(0, rect[0])), uint32_t(std::max(0, rect[1])),
                                                 uint32_t(std::max(0, rect[2])), uint32_t(std::max(0, rect[3]))});
}

void GfxDeviceMetal::DestroySubProgram(GpuProgramFogVariants*)
{
    // The shader system's program owns its sub-programs and deletes them after this call; the Metal
    // program inside goes through DestroyGpuProgram, which takes its pipelines with it.
}

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (!program)
        return;
    // Has to come before the delete, while the address can still belong to this program only.
    ForgetProgram(program);
    delete program;
}

void GfxDeviceMetal::ForgetProgram(const GpuProgram* program)
{
    // Pipelines keyed by this program would be hit again by a new program at the same address.
    if (m_Caches)
        m_Caches->PurgeProgram(program);
    // A slot may refer to the program either as the current one or as the user's choice, so both
    // are checked. The parameters are dropped with the current program.
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        if (m_Programs[i] == program)
            m_Programs[i] = nullptr, m_Params[i] = nullptr;
        if (m_UserPrograms[i] == program)
            m_UserPrograms[i] = nullptr;
    }
    m_CurrentPipeline.reset();
}

GpuProgram* GfxDeviceMetal::CreateGpuProgram(const EngineString& source, CreateGpuProgramOutput& output)
{
    return GfxDevice::CreateGpuProgram(source, output);
}

// Lights from startLight up to the limit become black with a default direction, so shaders that
// loop over all lights get nothing from them. With a limit of 8 and startLight 3, lights 3 to 7
// are reset and the count is 3. A negative start counts as 0.
void GfxDeviceMetal::DisableLights(int startLight)
{
    const int maximum = gGraphicsCaps.maxLights > 0 ? std::min(8, gGraphicsCaps.maxLights) : 8;
    m_LightCount = std::max(0, std::min(startLight, maximum));
    for (int light = m_LightCount; light < maximum; ++light)
    {
        m_BuiltinParamValues.SetVector(kShaderVecLightPosition0 + light, 0, 0, 1, 0);
        m_BuiltinParamValues.SetVector(kShaderVecLightColor0 + light, 0, 0, 0, 0);
    }
}

void GfxDeviceMetal::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= std::min(8, gGraphicsCaps.maxLights > 0 ? gGraphicsCaps.maxLights : 8))
        return;
    m_LightTypes[light] = data.type;
    SetupVertexLightParams(light, data);
    // The count only grows here: setting light 5 alone makes it 6. DisableLights is what lowers
    // it.
    m_LightCount = std::max(m_LightCount, light + 1);
}

void GfxDeviceMetal::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.SetVector(kShaderVecLightModelAmbient, ambient[0], ambient[1], ambient[2], ambient[3]);
}

void GfxDeviceMetal::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    m_BuiltinParamValues.SetVector(kShaderVecFFFogColor, fog.color[0], fog.color[1], fog.color[2], fog.color[3]);
    float params[4] = {fog.density * 1.2011224f, fog.density * 1.442695f, 0.0f, 0.0f};
    // The guard avoids dividing by zero when start and end nearly coincide; both linear parameters
    // then stay 0. For start 10 and end 110 they are -0.01 and 1.1, so distance * -0.01 + 1.1 runs
    // from 1 at the start to 0 at the end.
    if (fog.mode == kFogLinear && std::fabs(fog.end - fog.start) > 0.0001f)
    {
        params[2] = -1.0f / (fog.end - fog.start);
        params[3] = fog.end / (fog.end - fog.start);
    }
    m_BuiltinParamValues.SetVector(kShaderVecFFFogParams, params[0], params[1], params[2], params[3]);
    const float values[8] = {params[0], params[1], params[2], params[3],
                             fog.color[0], fog.color[1], fog.color[2], fog.color[3]};
    // Unchanged fog keeps its current entry, so repeated calls with the same values don't use up
    // the buffer.
    if (std::memcmp(values, m_FogCache, sizeof(values)) == 0)
        return;
    std::memcpy(m_FogCache, values, sizeof(values));
    // Advances to a new 32-byte entry rather than overwriting the current one, which draws already
    // encoded may still refer to.
    m_FogOffset += 32;
    if (m_FogOffset >= 0x8000)
        m_FogOffset = 0;
    uint8_t* entry = static_cast<uint8_t*>(m_FogBuffer->contents()) + m_FogOffset;
    // Entry layout: four floats at offset 0, then the colour as four half floats at 16 to 23. The
    // last 8 bytes are not written.
    std::memcpy(entry, params, 16);
    for (int i = 0; i < 4; ++i)
    {
        const uint16_t h = FloatToHalf(fog.color[i]);
        std::memcpy(entry + 16 + 2 * i, &h, 2);
    }
}

void GfxDeviceMetal::DisableFog()
{
    // Changes only the stored mode and density. The shader parameters and the buffer entry keep
    // the values of the last EnableFog.
    m_FogParams.mode = kFogDisabled;
    m_FogParams.density = 0.0f;
}

void GfxDeviceMetal::SetTextureTransform(int unit, TextureDimension dim, int texGen, bool identity,
                                         const float matrix[16])
{
    if (unit < 0 || unit >= 8)
        return;
    MetalTextureUnit& u = m_Units[unit];
    SetTextureUnitTexGen(unit, texGen);
    // The matrix is not read in the identity case.
    if (identity)
        Identity(u.matrix);
    else
        std::memcpy(u.matrix, matrix, 64);
    u.identity = identity ? 1 : 0;
    u.projective = 0;
    // Elements 3, 7, 11 and 15 form the bottom row of the column-major matrix. If it differs from
    // 0, 0, 0, 1, the transformed w is not constantly 1 and the lookup needs a division. This is
    // tracked for 2D textures only.
    if (dim == kTexDim2D && !identity)
        u.projective = (matrix[3] != 0.0f || matrix[7] != 0.0f || matrix[11] != 0.0f || matrix[15] != 1.0f) ? 1 : 0;
}

// Indexes m_Units without a range check, so the unit has to be 0 to 7; SetTextureTransform checks
// that before it calls.
void GfxDeviceMetal::SetTextureUnitTexGen(int unit, int texGen)
{
    MetalTextureUnit& u = m_Units[unit];
    u.texGen = uint8_t(texGen);
    // flagA marks modes that need the vertex position and flagB those that need the normal, as the
    // queries below show. No mode sets both.
    u.flagA = (texGen == 2 || texGen == 3) ? 1 : 0;
    u.flagB = (texGen == 1 || texGen == 4 || texGen == 5) ? 1 : 0;
    UpdateUnitMasks(unit);
}

// Mirrors the two flags of a unit into bit masks, for example bit value 8 for unit 3. The masks
// are passed to the vertex layout lookups, so a layout can depend on the generated coordinates.
void GfxDeviceMetal::UpdateUnitMasks(int unit)
{
    const uint32_t bit = 1u << unit;
    m_MaskA = m_Units[unit].flagA ? (m_MaskA | bit) : (m_MaskA & ~bit);
    m_MaskB = m_Units[unit].flagB ? (m_MaskB | bit) : (m_MaskB & ~bit);
}

bool GfxDeviceMetal::IsPositionRequiredForTexGen(int unit) const
{
    // With a user vertex program the answer is false, because the fixed-function coordinate
    // generation is not used then.
    return unit >= 0 && unit < m_UnitsInUse && unit < 8 && !m_UserPrograms[kShaderVertex] && m_Units[unit].flagA;
}
bool GfxDeviceMetal::IsNormalRequiredForTexGen(int unit) const
{
    return unit >= 0 && unit < m_UnitsInUse && unit < 8 && !m_UserPrograms[kShaderVertex] && m_Units[unit].flagB;
}
bool GfxDeviceMetal::IsPositionRequiredForTexGenAny() const
{
    return m_MaskA != 0 && !m_UserPrograms[kShaderVertex];
}
bool GfxDeviceMetal::IsNormalRequiredForTexGenAny() const
{
    return m_MaskB != 0 && !m_UserPrograms[kShaderVertex];
}

int GfxDeviceMetal::GetCurrentTargetWidth() const
{
    return m_Targets.color[0] ? m_Targets.color[0]->width : 0;
}
int GfxDeviceMetal::GetCurrentTargetHeight() const
{
    return m_Targets.color[0] ? m_Targets.color[0]->height : 0;
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < 4 ? m_Targets.color[index] : nullptr;
}

// --- Frames and passes ---

void GfxDeviceMetal::StartCommandBuffer()
{
    // May be called repeatedly: a command buffer that already exists is kept. Without a queue none
    // is created, which BeginRenderPass checks for.
    MetalGlobals& globals = GetMetalGlobals();
    globals.commandQueue = GetIShell().GetMainDisplayMetalCommandQueue();
    if (!globals.commandBuffer && globals.commandQueue)
        globals.commandBuffer = globals.commandQueue->commandBuffer();
}

// The surfaces are copied before the targets are set, because SetRenderTargets takes the size of
// the new viewport from them. Load action 2 means the old back buffer contents are not loaded
// unless the first pass clears them.
void GfxDeviceMetal::PrepareFrame(RenderSurfaceMetal* color, RenderSurfaceMetal* depth, uint32_t frameID)
{
    StartCommandBuffer();
    SetBackBufferSurfaces(color, depth);
    m_BackColor.loadAction = m_BackDepth.loadAction = 2;
    RenderSurfaceHandle colors[1] = {&m_BackColor};
    GetRealGfxDevice().SetRenderTargets(1, colors, &m_BackDepth, 0, 0);
    SetFrameID(frameID);
}

void GfxDeviceMetal::SetFrameID(uint32_t frameID)
{
    m_FrameID = frameID;
    m_ConstantRing.StartFrame(frameID);
    SelectMetalScratchRing(frameID);
    // A dynamic buffer that doesn't exist yet is skipped; GetDynamicVBO selects the rings for the
    // current frame when it creates it.
    if (m_DynamicVBO)
        m_DynamicVBO->SelectRings(frameID);
    GetMetalGlobals().currentFrame = frameID;
}

void GfxDeviceMetal::SetCompletedFrame(uint32_t frameID)
{
    // The release store pairs with the acquire load in Rotate, so a thread that sees the new
    // number also sees what was written before it.
    GetMetalGlobals().completedFrame.store(frameID, std::memory_order_release);
}

void GfxDeviceMetal::SetBackBufferSurfaces(RenderSurfaceMetal* color, RenderSurfaceMetal* depth)
{
    // Copies the contents into the device's own surface objects, so the addresses of m_BackColor
    // and m_BackDepth stay the same while the textures change from frame to frame. A null source
    // leaves the old surface in place.
    auto copy = [](RenderSurfaceMetal& to, const RenderSurfaceMetal* from) {
        if (!from || from == &to)
            return;
        static_cast<RenderSurfaceBase&>(to) = static_cast<const RenderSurfaceBase&>(*from);
        to.texture = from->texture;
        to.second = from->second;
    };
    copy(m_BackColor, color);
    copy(m_BackDepth, depth);
}

void GfxDeviceMetal::BeginFrame()
{
    // The shell is told once per frame number, even if BeginFrame is called several times for the
    // same frame.
    if (m_FrameID != m_LastBegunFrame)
    {
        GetIShell().StartFrameRendering();
        m_LastBegunFrame = m_FrameID;
    }
    m_InsideFrame = true;
    StartCommandBuffer();
}

void GfxDeviceMetal::PresentFrame()
{
    // Ended first, so that the encoder is closed and its work is in the command buffer before the
    // present is announced.
    EndRenderPass();
    ZanthNotifyPresent();
    InvalidateState();
}

void GfxDeviceMetal::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                      int mipLevel, int face)
{
    // Slots from count upwards keep the defaults of the new state, so targets of an earlier call
    // with more colours don't linger.
    MetalRenderTargetState state;
    count = std::clamp(count, 0, 4);
    for (int i = 0; i < count; ++i)
        state.color[i] = static_cast<RenderSurfaceMetal*>(colorHandles[i]);
    state.depth = static_cast<RenderSurfaceMetal*>(depthHandle);
    state.colorCount = count;
    state.mipLevel = mipLevel;
    state.face = std::clamp(face, 0, 5);
    // Returning early keeps the open pass. Ending and reopening it would cost a store and a load
    // of each attachment.
    if (state == m_Targets)
        return;
    ++m_RenderTargetChanges;
    InvalidateState();
    SetRenderTargetState(state);
}

void GfxDeviceMetal::SetRenderTargetState(const MetalRenderTargetState& state)
{
    // Must run before m_Targets is replaced: it reads the old colour target to generate its
    // mipmaps and then clears two of the old entries. It also leaves the encoder state at 2, so
    // the state is set to 0 only afterwards.
    EndRenderPass();
    m_Targets = state;
    m_EncoderState = 0;
    const int shift = std::clamp(state.mipLevel, 0, 31);
    RenderSurfaceMetal* color = state.color[0];
    // The size of the chosen mip level: a width of 256 at level 2 gives 64.
    const int rect[4] = {0, 0, color ? color->width >> shift : 0, color ? color->height >> shift : 0};
    std::memcpy(m_Viewport, rect, sizeof(rect));
    std::memcpy(m_Scissor, rect, sizeof(rect));
    SetMetalViewport(rect);
    SetMetalScissorRect(rect);
}

// Opens an encoder on the current targets. If the command buffer, descriptor or encoder can't be
// had, it returns with m_EncoderState unchanged, so callers can't take an open pass for granted.
void GfxDeviceMetal::BeginRenderPass(uint32_t flags, const float color[4], float depth, int stencil)
{
    MetalGlobals& globals = GetMetalGlobals();
    StartCommandBuffer();
    if (!globals.commandBuffer)
        return;
    auto pass = NewMetalDescriptor<MTLRenderPassDescriptor>(kMTLRenderPassDescriptor);
    if (!pass)
        return;
    for (int i = 0; i < m_Targets.colorCount; ++i)
    {
        RenderSurfaceMetal* surface = m_Targets.color[i];
        if (!surface || !surface->texture)
            continue;
        auto a = NewMetalDescriptor<MTLRenderPassColorAttachmentDescriptor>(kMTLRenderPassColorAttachmentDescriptor);
        a->setTexture(surface->texture);
        a->setSlice(uint32_t(m_Targets.face));
        a->setClearColor(MTLClearColor{color[0], color[1], color[2], color[3]});
        a->setLevel(uint32_t(m_Targets.mipLevel));
        // A requested clear wins over the surface's own load action. Action 2 drops the old
        // contents, and anything else loads them.
        a->setLoadAction((flags & kGfxClearColor) ? MTLLoadActionClear
                         : surface->loadAction == 2 ? MTLLoadActionDontCare
                                                    : MTLLoadActionLoad);
        if (surface->storeAction == 1)
            a->setStoreAction(MTLStoreActionDontCare);
        else if (surface->samples < 2)
            a->setStoreAction(MTLStoreActionStore);
        if (surface->samples >= 2)
        {
            // A multisampled target always resolves.
            a->setStoreAction(MTLStoreActionMultisampleResolve);
            a->setResolveTexture(surface->second);
        }
        pass->colorAttachments().setObject(a, size_t(i));
        // Both actions hold for one pass only. When the same surface is used again, its contents
        // are loaded and stored unless someone asks otherwise.
        surface->loadAction = surface->storeAction = 0;
    }
    RenderSurfaceMetal* ds = m_Targets.depth;
    if (ds && ds->texture)
    {
        auto a = NewMetalDescriptor<MTLRenderPassDepthAttachmentDescriptor>(kMTLRenderPassDepthAttachmentDescriptor);
        a->setTexture(ds->texture);
        a->setSlice(uint32_t(m_Targets.face));
        a->setClearDepth(depth);
        a->setLoadAction((flags & kGfxClearDepth) ? MTLLoadActionClear
                         : ds->loadAction == 2 ? MTLLoadActionDontCare
                                               : MTLLoadActionLoad);
        // Multisampled depth is not kept after the pass. The stencil attachment below follows the
        // same rule.
        a->setStoreAction((ds->storeAction == 1 || ds->samples >= 2) ? MTLStoreActionDontCare : MTLStoreActionStore);
        pass->setDepthAttachment(a);
    }
    // Depth and stencil are separate textures of one surface, so either can be attached without
    // the other.
    if (ds && ds->second)
    {
        auto a =
            NewMetalDescriptor<MTLRenderPassStencilAttachmentDescriptor>(kMTLRenderPassStencilAttachmentDescriptor);
        a->setTexture(ds->second);
        a->setSlice(uint32_t(m_Targets.face));
        a->setClearStencil(uint32_t(stencil));
        a->setLoadAction((flags & kGfxClearStencil) ? MTLLoadActionClear
                         : ds->loadAction == 2 ? MTLLoadActionDontCare
                                               : MTLLoadActionLoad);
        a->setStoreAction((ds->storeAction == 1 || ds->samples >= 2) ? MTLStoreActionDontCare : MTLStoreActionStore);
        pass->setStencilAttachment(a);
    }
    if (ds)
        ds->loadAction = ds->storeAction = 0;
    globals.encoder = globals.commandBuffer->renderCommandEncoderWithDescriptor(pass);
    if (!globals.encoder)
        return;
    // Set before the two calls below; the scissor function sends its rect to the encoder only in
    // state 1. A new encoder knows nothing of rects set earlier, so both are sent again.
    m_EncoderState = 1;
    ApplyViewport();
    SetMetalScissorRect(m_PassScissor);
}

void GfxDeviceMetal::EnsureRenderPass()
{
    if (m_EncoderState == 1)
        return;
    // The clear values are placeholders: with no clear flags, the load actions come from the
    // surfaces.
    const float black[4] = {0, 0, 0, 0};
    BeginRenderPass(0, black, 1.0f, 0);
}

void GfxDeviceMetal::EndRenderPass()
{
    if (m_EncoderState != 1)
        return;
    MetalGlobals& globals = GetMetalGlobals();
    globals.encoder->endEncoding();
    globals.encoder.reset();
    RenderSurfaceMetal* color = m_Targets.color[0];
    if (color && color->texture && (color->flags & kMetalSurfaceMipMaps) && (color->flags & kMetalSurfaceGenerateMips) &&
        globals.commandBuffer)
    {
        // A command buffer allows one open encoder at a time, so mipmaps are generated only after
        // the render encoder has ended. Only colour target 0 gets them.
        MTLRef<MTLBlitCommandEncoder> blit = globals.commandBuffer->blitCommandEncoder();
        blit->generateMipmapsForTexture(color->texture);
        blit->endEncoding();
    }
    // A following SetRenderTargets with the same surfaces applies them again.
    m_Targets.color[0] = nullptr;
    m_Targets.depth = nullptr;
    m_EncoderState = 2;
    // The next encoder starts without a pipeline, so the cached one must not count as bound.
    m_CurrentPipeline.reset();
}

// --- Immediate mode ---

void GfxDeviceMetal::ImmediateBegin(GfxPrimitiveType type)
{
    m_ImmediateType = type;
    m_Immediate.clear();
    m_ImmediateHasColor = false;
}

void GfxDeviceMetal::ImmediateNormal(float x, float y, float z)
{
    m_CurrentVertex.normal[0] = x, m_CurrentVertex.normal[1] = y, m_CurrentVertex.normal[2] = z;
}

void GfxDeviceMetal::ImmediateColor(float r, float g, float b, float a)
{
    const float values[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
    {
        // NaN is tested first, since clamp would pass it through and converting it to an integer
        // is undefined. Adding 0.5 rounds to nearest: 0.5 becomes 128 and 1 becomes 255.
        const float v = std::isnan(values[i]) ? 0.0f : std::clamp(values[i], 0.0f, 1.0f);
        m_CurrentVertex.color[i] = uint8_t(std::floor(v * 255.0f + 0.5f));
    }
    m_ImmediateHasColor = true;
}

void GfxDeviceMetal::ImmediateTexCoordAll(float x, float y, float z)
{
    for (auto& t : m_CurrentVertex.texCoords)
        t[0] = x, t[1] = y, t[2] = z;
}

void GfxDeviceMetal::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit >= 4)
    {
        ZANTH_LOG_ERROR("Invalid unit for GL texcoord (got %i but only 0..%i valid)", unit, 3);
        return;
    }
    m_CurrentVertex.texCoords[unit][0] = x, m_CurrentVertex.texCoords[unit][1] = y, m_CurrentVertex.texCoords[unit][2] = z;
}

void GfxDeviceMetal::ImmediateVertex(float x, float y, float z)
{
    const size_t count = m_Immediate.size();
    // Splits long batches, but only between whole primitives of three or four vertices. Triangles
    // are flushed at 2046, the first multiple of 3 from 2044 on; other types at 2044 itself.
    if (count >= 2044 && count % (m_ImmediateType == kPrimitiveTriangles ? 3 : 4) == 0)
    {
        const bool hasColor = m_ImmediateHasColor;
        const GfxPrimitiveType type = m_ImmediateType;
        ImmediateEnd();
        ImmediateBegin(type);
        // ImmediateBegin clears the flag, but the colour set earlier still applies to the rest of
        // the batch.
        m_ImmediateHasColor = hasColor;
    }
    m_CurrentVertex.position[0] = x, m_CurrentVertex.position[1] = y, m_CurrentVertex.position[2] = z;
    if (m_Immediate.capacity() == m_Immediate.size())
        m_Immediate.reserve(std::max<size_t>(1, m_Immediate.capacity() * 2));
    // Stores a copy of the whole current vertex, so normal, colour and texture coordinates carry
    // over to later vertices until they are changed.
    m_Immediate.push_back(m_CurrentVertex);
}

void GfxDeviceMetal::ImmediateEnd()
{
    if (m_Immediate.empty())
        return;
    int texCoords = 0;
    // Without a user vertex program the channels are rebuilt with only the position bound, plus
    // one texture coordinate for each unit in use. With one, the bindings already in m_Channels
    // are used.
    if (!m_UserPrograms[kShaderVertex])
    {
        m_Channels = ChannelBindings();
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        texCoords = m_UnitsInUse;
    }
    GetDynamicVBO();
    m_DynamicVBO->DrawImmediate(m_ImmediateType, texCoords, m_Channels, uint32_t(m_Immediate.size()),
                                m_Immediate.data());
    // Keeps the capacity, so the next batch of similar size needs no allocation.
    m_Immediate.clear();
}

// --- Buffers ---

VBO* GfxDeviceMetal::CreateVBO()
{
    VBO* vbo = new MetalVBO();
    LinkVBO(vbo);
    return vbo;
}

void GfxDeviceMetal::DeleteVBO(VBO* vbo)
{
    if (!vbo)
        return;
    // Has to come before the delete, or the device's list would keep a dangling pointer.
    UnlinkVBO(vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceMetal::GetDynamicVBO()
{
    if (!m_DynamicVBO)
    {
        m_DynamicVBO = std::make_unique<DynamicMetalVBO>(1048576, 65536);
        // SetFrameID passes over a buffer that doesn't exist, so one created in mid-frame has to
        // catch up with the current frame here.
        m_DynamicVBO->SelectRings(m_FrameID);
    }
    return *m_DynamicVBO;
}

size_t GfxDeviceMetal::GetPipelineCacheSize() const
{
    return m_Caches->PipelineCount();
}

size_t GfxDeviceMetal::GetDepthStencilCacheSize() const
{
    return m_Caches->DepthStencilCount();
}

const MetalVertexLayout* GfxDeviceMetal::GetVertexLayout(const ChannelBindings& channels,
                                                         const ChannelInfo* channelInfo, uint32_t strides)
{
    // The masks are part of the request because the same channels can need another layout when
    // texture generation reads the position or normal.
    return m_Caches->GetVertexLayout(*this, channels, channelInfo, strides, m_MaskA, m_MaskB);
}

// Describes one interleaved stream: channels in the mask are placed one after another in index
// order, and absent ones take no space. For sizes of 12, 12 and 4 bytes the offsets are 0, 12 and
// 24, and the stride is 28.
const MetalVertexLayout* GfxDeviceMetal::GetDefaultVertexLayout(const ChannelBindings& channels, uint32_t channelMask)
{
    ChannelInfo info[6];
    uint32_t offset = 0;
    for (int c = 0; c < 6; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        info[c].stream = 0;
        info[c].offset = uint8_t(offset);
        info[c].format = uint8_t(GetDefaultChannelFormat(c));
        info[c].dimension = uint8_t(GetDefaultChannelDimension(c));
        offset += uint32_t(GetDefaultChannelByteSize(c));
    }
    // The stride of stream 0 sits in the low byte of the packed strides. The other bytes stay 0,
    // as no other stream is used.
    return GetVertexLayout(channels, info, offset & 0xFF);
}

const MetalVertexLayout* GfxDeviceMetal::GetImmediateVertexLayout(int texCoordCount, uint32_t sourceMask)
{
    return m_Caches->GetImmediateLayout(*this, texCoordCount, sourceMask, m_MaskA, m_MaskB);
}
