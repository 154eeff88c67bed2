/*
 * Carries the state handling of an OpenGL ES device. Engine state is translated into GL values
 * when a state record is created, and the Set calls compare records and cached values to leave out
 * GL calls that would change nothing. Matrices, lights, fog and program values are stored for
 * later use by draws. The caches hold only while GL is changed through them, so InvalidateState
 * must run after outside changes. Generated programs are shared by GLSL version, and every live
 * device is told when a program is deleted.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GpuProgramFogVariants.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
// Compare function 0 ("disabled") behaves as always: GL_NEVER there would fail every stencil and alpha test.
const GLenum kCompareFunctions[kFuncCount] = {GL_ALWAYS, GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                              GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// The engine's enum value is the index into these tables, so the entries must keep the order of
// the enum.
const GLenum kStencilOps[kStencilOpCount] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                             GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kBlendFactors[kBlendCount] = {GL_ZERO,          GL_ONE,           GL_DST_COLOR,
                                           GL_SRC_COLOR,     GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                           GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                           GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
const GLenum kBlendOps[kBlendOpCount] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};

// Enables or disables a GL capability unless the cache already holds that value.
void ApplyCapability(GLenum capability, int& cached, int wanted)
{
    // A cached -1 equals neither 0 nor 1, so the first call after a reset reaches GL.
    if (cached == wanted)
        return;
    if (wanted)
        gGL.glEnable(capability);
    else
        gGL.glDisable(capability);
    cached = wanted;
}

using DeviceMatrices::Identity;
using DeviceMatrices::Multiply;
} // namespace

FixedFunctionProgramCache& GetFixedFunctionProgramCache(int glslVersion)
{
    // One cache a GLSL version: the two devices' generated texts differ for equal keys.
    static FixedFunctionProgramCache* es3 = new FixedFunctionProgramCache();
    // Allocated once and never freed, so a device torn down at process exit can still empty it.
    static FixedFunctionProgramCache* es2 = new FixedFunctionProgramCache();
    return glslVersion >= 300 ? *es3 : *es2;
}

void ClearFixedFunctionProgramCacheGLES(FixedFunctionProgramCache& caches)
{
    // Each destructor deletes its GL program and notifies the live devices, so the context must be
    // current here.
    for (auto& entry : caches.programs)
        delete entry.second;
    for (auto& entry : caches.vertexShaders)
        gGL.glDeleteShader(entry.second);
    for (auto& entry : caches.fragmentShaders)
        gGL.glDeleteShader(entry.second);
    // The maps hold raw pointers and GL names, which are dead by now and must not be found by a
    // later lookup.
    caches.programs.clear();
    caches.vertexShaders.clear();
    caches.fragmentShaders.clear();
}

uint32_t TranslateCompareFunctionGLES(int function)
{
    // Values outside the table, such as -1 or kFuncCount, pass every test.
    return function >= 0 && function < kFuncCount ? kCompareFunctions[function] : GL_ALWAYS;
}

// Fills in the combiner words only; the stages are added by GfxDeviceGLES::CreateTextureCombiners.
// The caller owns the record behind the handle. A count of 0 is valid and gives an empty record.
TextureCombinersHandle CreateTextureCombinersGLES(int count, const uint32_t* colorCombiners, const uint32_t* alphaCombiners)
{
    if (count < 0 || count > 8)
        return nullptr;
    TextureCombinersGLES* record = new TextureCombinersGLES();
    record->count = count;
    for (int i = 0; i < count; ++i)
    {
        record->colorCombiners[i] = colorCombiners[i];
        record->alphaCombiners[i] = alphaCombiners[i];
    }
    return reinterpret_cast<TextureCombinersHandle>(record);
}

namespace
{
// Every live device keeps per-program values; a deleted program's name may come back for another one.
std::vector<GfxDeviceGLES*>& LiveDevices()
{
    // Never destroyed: a device may outlive the statics (one torn down at exit).
    static auto* devices = new std::vector<GfxDeviceGLES*>();
    return *devices;
}

// Builds a key that stands for the texture in the memory registry and is never dereferenced. The
// tag sits in bits 28 to 31: ID 5 becomes 0xA0000005. IDs below 2^28 leave the tag intact and so
// stay distinct.
void* TextureMemoryKey(TextureID texture)
{
    return reinterpret_cast<void*>(uintptr_t(texture.m_ID) | (uintptr_t(0xA) << 28));
}
} // namespace

void RegisterTextureMemoryGLES(TextureID texture, int64_t bytes)
{
    // The old entry goes first, so registering a texture again replaces its size instead of adding
    // a second entry. A negative size counts as 0.
    UnregisterExternalAllocation(TextureMemoryKey(texture));
    RegisterExternalAllocation(TextureMemoryKey(texture), size_t(std::max<int64_t>(bytes, 0)), nullptr, __FILE__,
                               __LINE__);
}

void UnregisterTextureMemoryGLES(TextureID texture)
{
    UnregisterExternalAllocation(TextureMemoryKey(texture));
}

// GL may give a deleted name to the next program. A device still holding values under that name
// would then take them for the new program's.
void NotifyGLProgramDeleted(uint32_t program)
{
    for (GfxDeviceGLES* device : LiveDevices())
        device->ForgetProgram(program);
}

uint32_t GfxDeviceGLES::TextureTarget(TextureDimension dim)
{
    switch (dim)
    {
    case kTexDim2D: return GL_TEXTURE_2D;
    case kTexDim3D: return GL_TEXTURE_3D;
    case kTexDimCUBE: return GL_TEXTURE_CUBE_MAP;
    // 0 is not a GL texture target; SetTexture and SetTextureParams test for it before using the
    // result.
    default: return 0;
    }
}

int GfxDeviceGLES::GetFixedFunctionProgramCount() const
{
    return int(GetFixedFunctionProgramCache(m_GlslVersion).programs.size());
}

void GfxDeviceGLES::ClearFixedFunctionPrograms()
{
    ClearFixedFunctionProgramCacheGLES(GetFixedFunctionProgramCache(m_GlslVersion));
}

GfxDeviceGLES::GfxDeviceGLES(int glslVersion) : m_GlslVersion(glslVersion)
{
    SetUsesOpenGLConventions(true, false);
    m_IsThreadable = true;
    // The limit is copied now, so the capability record must be filled before a device is
    // constructed.
    m_MaxRenderBufferSize = gGraphicsCaps.maxRenderTextureSize;
    Identity(m_World);
    Identity(m_View);
    Identity(m_Projection);
    Identity(m_ModelView);
    std::memset(&m_CurrentVertex, 0, sizeof(m_CurrentVertex));
    LiveDevices().push_back(this);
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    std::vector<GfxDeviceGLES*>& live = LiveDevices();
    // Must come before the programs are deleted: each deletion calls ForgetProgram on the listed
    // devices, and this one is already being destroyed.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // The context outlives the device: the next device on it must not draw clipped by this one's scissor.
    if (m_ScissorEnabled != 0)
        gGL.glDisable(GL_SCISSOR_TEST);
    ClearFixedFunctionPrograms();
    m_ConstantBuffers.Clear();
    delete m_DynamicVBO;
}

// Sets the cached values to ones no real state has, so the next Set call finds a difference and
// reaches GL. Cached record pointers become null for the same reason. It also calls GL itself, for
// the attribute arrays and the winding, so the context must be current.
void GfxDeviceGLES::ResetState()
{
    m_CurrentProgram = 0xFFFFFFFFu;
    m_AlphaRef = -1.0f;
    m_ColorMaterial = m_Lighting = m_SeparateSpecular = -1;
    m_HasVertexColor = 1;
    m_AlphaFunc = -1;
    m_BlendEnabled = -1;
    m_BlendSrcRGB = m_BlendDstRGB = m_BlendSrcAlpha = m_BlendDstAlpha = m_BlendOpRGB = m_BlendOpAlpha = 0xFFFFFFFFu;
    m_CullMode = m_NormalizationMode = m_ScissorEnabled = -1;
    m_DepthTest = m_StencilTest = m_PolygonOffsetFill = -1;
    m_DepthFuncGL = 0xFFFFFFFFu;
    for (auto& color : m_Material)
        for (float& c : color)
            c = -1.0f;
    for (float& c : m_ConstantColor)
        c = -1.0f;
    m_Shininess = -1.0f;
    m_PolygonOffsetFactor = m_PolygonOffsetUnits = -1000.0f;
    // Real masks have four bits and end at 15, so 255 differs from each of them.
    m_ColorWriteMask = 255;
    for (float& c : m_FFColor)
        c = -1.0f;
    m_ActiveTextureUnit = -1;
    m_FrontFace = -1;
    for (TextureUnitState& unit : m_Units)
        unit.Reset();
    for (int& type : m_LightTypes)
        type = 1;
    m_BoundUnitCount = 0;
    m_NeedsPositionMask = m_NeedsNormalMask = 0;
    m_Program = nullptr;
    m_ProgramParams = nullptr;
    m_Immediate.clear();
    std::memset(&m_CurrentVertex, 0, sizeof(m_CurrentVertex));
    m_CurrentBlend = nullptr;
    m_CurrentStencil = nullptr;
    m_CurrentRaster = nullptr;
    m_StencilRef = -1;
    // All arrays are marked as enabled before none are asked for, so every bit differs from the
    // wanted 0.
    m_EnabledAttributes = 0xFFFFFFFFu;
    SetAttributeArrays(0);
    m_PerDrawValues.clear();
    // The winding the engine calls front is not GL's default: set it again with the cache.
    UpdateFrontFace();
}

// Brings the caches and GL back into agreement when the GL state is no longer known. Most state is
// only marked unknown, but depth is set to a definite closed state, with no test and no writes.
void GfxDeviceGLES::InvalidateState()
{
    m_FogParams.Invalidate();
    m_ConstantBuffers.ForgetGLBindings();
    ResetState();
    m_WorldViewDirty = true;
    m_ProjectionDirty = true;
    GfxDepthState closed;
    closed.depthWrite = false;
    closed.depthFunc = kFuncDisabled;
    // SetDepthState compares the write flag with that of the current record, so this record must
    // describe what the GL calls below set.
    m_CurrentDepth = static_cast<const DeviceDepthStateGLES*>(CreateDepthState(closed));
    gGL.glDepthFunc(GL_NEVER);
    // The cache records what GL was told, not the record's glFunc, which is GL_ALWAYS for a
    // disabled test. The next enabled test thus sends its own function unless that is GL_NEVER.
    m_DepthFuncGL = GL_NEVER;
    gGL.glDisable(GL_DEPTH_TEST);
    gGL.glDepthMask(GL_FALSE);
    m_DepthTest = 0;

    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    // Counts through consecutive parameter indices, so the material entries must stay next to each
    // other in the enum. The texture colours below rely on the same.
    for (int index = kShaderVecFFMatEmission; index <= kShaderVecFFMatShininess; ++index)
        values.SetVector(index, 1, 1, 1, 1);
    values.SetVector(kShaderVecFFColor, 1, 1, 1, 1);
    values.SetVector(kShaderVecFFAlphaTestRef, 0, 0, 0, 0);
    values.SetVector(kShaderVecFFFogColor, 0, 0, 0, 0);
    values.SetVector(kShaderVecFFFogParams, 0, 0, 0, 0);
    for (int i = 0; i < 8; ++i)
        values.SetVector(kShaderVecFFTextureEnvColor0 + i, 0, 0, 0, 0);
}

// Clears the chosen buffers after opening their write masks, because glClear obeys the masks. Each
// cache touched is updated or dropped, so the next Set call restores the wanted state. An enabled
// scissor still limits the area.
void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    GLbitfield mask = 0;
    if (clearFlags & kGfxClearColor)
    {
        if (m_ColorWriteMask != 15)
        {
            gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_ColorWriteMask = 15;
            // Without this, setting the same blend record again would return early and leave the
            // mask fully open.
            m_CurrentBlend = nullptr;
        }
        gGL.glClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        GfxDepthState writeOnly;
        writeOnly.depthWrite = true;
        writeOnly.depthFunc = kFuncDisabled;
        // Makes a record with writes on current, so that a following state without depth writes
        // sees the difference and closes the mask again.
        m_CurrentDepth = static_cast<const DeviceDepthStateGLES*>(CreateDepthState(writeOnly));
        gGL.glDepthFunc(GL_NEVER);
        m_DepthFuncGL = GL_NEVER;
        gGL.glDisable(GL_DEPTH_TEST);
        m_DepthTest = 0;
        gGL.glDepthMask(GL_TRUE);
        gGL.glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        // The stencil write mask has no cached value of its own. Dropping the record makes the
        // next SetStencilState send everything, including its mask.
        m_CurrentStencil = nullptr;
        m_StencilRef = -1;
        gGL.glDisable(GL_STENCIL_TEST);
        m_StencilTest = 0;
        gGL.glStencilMask(255);
        gGL.glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask)
        gGL.glClear(mask);
}

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    // SetBlendState recognises a repeated state by the address of its record, so a record must not
    // change once it is filled in.
    return m_BlendStates.Intern(state, [](DeviceBlendStateGLES& record) {
        const GfxBlendState& s = record.sourceState;
        record.srcRGB = kBlendFactors[s.srcBlend];
        record.dstRGB = kBlendFactors[s.dstBlend];
        record.srcAlpha = kBlendFactors[s.srcBlendAlpha];
        record.dstAlpha = kBlendFactors[s.dstBlendAlpha];
        record.opRGB = kBlendOps[s.blendOp];
        record.opAlpha = kBlendOps[s.blendOpAlpha];
        record.colorMask = s.renderTargetWriteMask & 15;
        // Source times one plus destination times zero is the source itself, so blending can be
        // off. Colour and alpha must both have these factors, as GL has a single switch for the
        // two.
        record.blendOff = s.srcBlend == kBlendOne && s.dstBlend == kBlendZero && s.srcBlendAlpha == kBlendOne &&
                          s.dstBlendAlpha == kBlendZero;
        record.alphaFunc = TranslateCompareFunctionGLES(s.alphaTest);
    });
}

const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return m_DepthStates.Intern(state, [](DeviceDepthStateGLES& record) {
        // A disabled function becomes GL_ALWAYS here, but SetDepthState turns the test off in that
        // case and does not send it.
        record.glFunc = TranslateCompareFunctionGLES(record.sourceState.depthFunc);
    });
}

const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return m_StencilStates.Intern(state, [](DeviceStencilStateGLES& record) {
        const GfxStencilState& s = record.sourceState;
        // Both faces are translated, though SetStencilState uses the back values only with
        // two-sided stencil support.
        record.funcFront = TranslateCompareFunctionGLES(s.stencilFuncFront);
        record.failFront = kStencilOps[s.stencilFailOpFront];
        record.zfailFront = kStencilOps[s.stencilZFailOpFront];
        record.passFront = kStencilOps[s.stencilPassOpFront];
        record.funcBack = TranslateCompareFunctionGLES(s.stencilFuncBack);
        record.failBack = kStencilOps[s.stencilFailOpBack];
        record.zfailBack = kStencilOps[s.stencilZFailOpBack];
        record.passBack = kStencilOps[s.stencilPassOpBack];
    });
}

const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return m_RasterStates.Intern(state);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    const auto* blend = static_cast<const DeviceBlendStateGLES*>(state);
    // The reference value is not part of the record, so the same record with another reference
    // must still go through. Null changes nothing.
    if (!blend || (blend == m_CurrentBlend && alphaRef == m_AlphaRef))
        return;
    m_CurrentBlend = blend;
    // A target without colour gets mask 0. A partial mask is widened to 15 only when blending is
    // on and NeedsFullColorMask asks for it. For example, mask 14 stays 14 with blending off but
    // can become 15 with it on.
    uint32_t mask = blend->colorMask;
    if (!CurrentTargetTakesColor())
        mask = 0;
    else if (mask != 15 && !blend->blendOff && NeedsFullColorMask())
        mask = 15;
    if (mask != m_ColorWriteMask)
    {
        // Bit 8 is red, 4 green, 2 blue and 1 alpha, so mask 14 writes colour and keeps the stored
        // alpha.
        gGL.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        m_ColorWriteMask = mask;
    }
    if (blend->blendOff)
    {
        // Factors and equations are left alone. Their cached values still match GL and are
        // compared when blending returns.
        if (m_BlendEnabled != 0)
        {
            gGL.glDisable(GL_BLEND);
            m_BlendEnabled = 0;
        }
    }
    else
    {
        if (blend->srcRGB != m_BlendSrcRGB || blend->dstRGB != m_BlendDstRGB || blend->srcAlpha != m_BlendSrcAlpha ||
            blend->dstAlpha != m_BlendDstAlpha)
        {
            gGL.glBlendFuncSeparate(blend->srcRGB, blend->dstRGB, blend->srcAlpha, blend->dstAlpha);
            m_BlendSrcRGB = blend->srcRGB;
            m_BlendDstRGB = blend->dstRGB;
            m_BlendSrcAlpha = blend->srcAlpha;
            m_BlendDstAlpha = blend->dstAlpha;
        }
        auto minMax = [](uint32_t op) { return op == GL_MIN || op == GL_MAX; };
        // Without the extension min and max are not applied: the equations stay as they are.
        const bool applicable = m_HasBlendMinMax || (!minMax(blend->opRGB) && !minMax(blend->opAlpha));
        // When the equations are skipped their cache is not updated either, so it keeps describing
        // what GL really has.
        if ((blend->opRGB != m_BlendOpRGB || blend->opAlpha != m_BlendOpAlpha) && applicable)
        {
            gGL.glBlendEquationSeparate(blend->opRGB, blend->opAlpha);
            m_BlendOpRGB = blend->opRGB;
            m_BlendOpAlpha = blend->opAlpha;
        }
        if (m_BlendEnabled != 1)
        {
            gGL.glEnable(GL_BLEND);
            m_BlendEnabled = 1;
        }
    }
    // This is the engine's function, not the translated one, because it is compared with engine
    // constants below. "Greater" with a reference of 0.005 becomes disabled on the two GPU
    // families named there.
    int alphaFunc = blend->sourceState.alphaTest;
    if (m_AlphaTestByExtension)
    {
        // Those GPUs reject nothing worth the test at a reference this low.
        if (alphaFunc == kFuncGreater && alphaRef <= 0.01f &&
            (gGraphicsCaps.gles.isPvrGpu || gGraphicsCaps.gles.isAdrenoGpu))
            alphaFunc = kFuncDisabled;
        if ((alphaFunc != m_AlphaFunc || alphaRef != m_AlphaRef) && gGLExtensions.alphaFuncQCOM)
        {
            if (alphaFunc != kFuncDisabled)
            {
                using AlphaFunc = void (*)(GLenum, GLclampf);
                // Entry points are stored as plain pointers and must be cast to their GL prototype
                // before the call.
                reinterpret_cast<AlphaFunc>(gGLExtensions.alphaFuncQCOM)(TranslateCompareFunctionGLES(alphaFunc),
                                                                         alphaRef);
                gGL.glEnable(0x0BC0 /* GL_ALPHA_TEST_QCOM */);
            }
            else
                gGL.glDisable(0x0BC0 /* GL_ALPHA_TEST_QCOM */);
        }
    }
    // The function and reference also reach the generated programs.
    m_AlphaFunc = alphaFunc;
    // Stored without regard to the extension, because the early return at the top compares against
    // it.
    m_AlphaRef = alphaRef;
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    const auto* raster = static_cast<const DeviceRasterStateGLES*>(state);
    if (!raster)
    {
        // Null only forgets the record. GL keeps its state, and the separate value caches still
        // filter the next call.
        m_CurrentRaster = nullptr;
        return;
    }
    if (raster == m_CurrentRaster)
        return;
    m_CurrentRaster = raster;
    const GfxRasterState& s = raster->sourceState;
    if (s.cullMode != m_CullMode)
    {
        if (s.cullMode == kCullOff)
            gGL.glDisable(GL_CULL_FACE);
        else
        {
            // A cached value of -1 (unknown) or 0 does not show that culling is on, so it is
            // enabled. A change between front and back needs only glCullFace.
            if (m_CullMode <= 0)
                gGL.glEnable(GL_CULL_FACE);
            gGL.glCullFace(s.cullMode == kCullFront ? GL_FRONT : GL_BACK);
        }
        m_CullMode = s.cullMode;
    }
    // The constant bias is GL's units and the slope bias its factor, and glPolygonOffset takes the
    // factor first. The offset is on when either is non-zero.
    const float units = float(s.depthBias), factor = s.slopeScaledDepthBias;
    if (units != m_PolygonOffsetUnits || factor != m_PolygonOffsetFactor)
    {
        gGL.glPolygonOffset(factor, units);
        ApplyCapability(GL_POLYGON_OFFSET_FILL, m_PolygonOffsetFill, (units != 0.0f || factor != 0.0f) ? 1 : 0);
        m_PolygonOffsetUnits = units;
        m_PolygonOffsetFactor = factor;
    }
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const auto* depth = static_cast<const DeviceDepthStateGLES*>(state);
    if (!depth || depth == m_CurrentDepth)
        return;
    const GfxDepthState& s = depth->sourceState;
    // Null means the current write mask is unknown, so it is sent in any case.
    const GfxDepthState* previous = m_CurrentDepth ? &m_CurrentDepth->sourceState : nullptr;
    // A test that passes everything and writes nothing is the same as none; with the test off, a
    // software rasteriser takes its faster paths (no depth reads, whole-tile overwrites).
    const bool test = s.depthFunc != kFuncDisabled && (s.depthFunc != kFuncAlways || s.depthWrite);
    // "Always" with writes on keeps the test enabled because GL writes no depth while the test is
    // off. "Always" without writes turns it off.
    if (test)
    {
        if (m_DepthTest != 1)
        {
            gGL.glEnable(GL_DEPTH_TEST);
            m_DepthTest = 1;
        }
        if (m_DepthFuncGL != depth->glFunc)
        {
            gGL.glDepthFunc(depth->glFunc);
            m_DepthFuncGL = depth->glFunc;
        }
    }
    else if (m_DepthTest != 0)
    {
        gGL.glDisable(GL_DEPTH_TEST);
        m_DepthTest = 0;
    }
    if (!previous || s.depthWrite != previous->depthWrite)
        gGL.glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    m_CurrentDepth = depth;
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const auto* stencil = static_cast<const DeviceStencilStateGLES*>(state);
    if (!stencil)
    {
        // Null leaves GL as it is and only makes the next record go through in full.
        m_CurrentStencil = nullptr;
        return;
    }
    if (stencil == m_CurrentStencil && stencilRef == m_StencilRef)
        return;
    const GfxStencilState& s = stencil->sourceState;
    // The functions and operations below are sent even when the test is off, so they match the
    // record that becomes current.
    ApplyCapability(GL_STENCIL_TEST, m_StencilTest, s.stencilEnable ? 1 : 0);
    if (gGraphicsCaps.hasTwoSidedStencil)
    {
        gGL.glStencilFuncSeparate(GL_FRONT, stencil->funcFront, stencilRef, s.readMask);
        gGL.glStencilOpSeparate(GL_FRONT, stencil->failFront, stencil->zfailFront, stencil->passFront);
        gGL.glStencilFuncSeparate(GL_BACK, stencil->funcBack, stencilRef, s.readMask);
        gGL.glStencilOpSeparate(GL_BACK, stencil->failBack, stencil->zfailBack, stencil->passBack);
    }
    else
    {
        // With one set of values for both faces, the front ones are used and the back ones have no
        // effect.
        gGL.glStencilFunc(stencil->funcFront, stencilRef, s.readMask);
        gGL.glStencilOp(stencil->failFront, stencil->zfailFront, stencil->passFront);
    }
    // This call sets the mask for both faces, so one call serves either branch.
    gGL.glStencilMask(s.writeMask);
    m_CurrentStencil = stencil;
    m_StencilRef = stencilRef;
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackface == enable)
        return;
    m_UserBackface = enable;
    UpdateFrontFace();
}

void GfxDeviceGLES::UpdateFrontFace()
{
    // Two flips cancel out. With both flags off or both on, clockwise is the front; with just one
    // on, it is counter-clockwise.
    const int face = m_UserBackface == m_WorldBackface ? GL_CW : GL_CCW;
    if (face == m_FrontFace)
        return;
    gGL.glFrontFace(GLenum(face));
    m_FrontFace = face;
}

void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_World, matrix, sizeof(m_World));
    // The product with the view is left to GetMatrix, so setting several world matrices in a row
    // costs no multiplication.
    m_WorldViewDirty = true;
}

// Uses the stored projection for the combined matrix, so the projection has to be set first. It
// also resets the world matrix, so the world matrix has to be set afterwards.
void GfxDeviceGLES::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_View, matrix, sizeof(m_View));
    m_BuiltinParamValues.SetMatrix(kShaderMatView, matrix);
    float viewProjection[16];
    Multiply(m_Projection, m_View, viewProjection);
    m_BuiltinParamValues.SetMatrix(kShaderMatViewProj, viewProjection);
    Identity(m_World);
    m_WorldViewDirty = true;
}

void GfxDeviceGLES::SetProjectionMatrix(const float matrix[16])
{
    std::memcpy(m_Projection, matrix, sizeof(m_Projection));
    m_BuiltinParamValues.SetMatrix(kShaderMatProj, matrix);
    m_ProjectionDirty = true;
}

// The view times world product is computed on demand and kept until either matrix changes. Code
// that reads m_ModelView directly must first see to it that the dirty flag is clear.
void GfxDeviceGLES::GetMatrix(float outMatrix[16]) const
{
    if (m_WorldViewDirty)
    {
        Multiply(m_View, m_World, m_ModelView);
        m_WorldViewDirty = false;
    }
    std::memcpy(outMatrix, m_ModelView, sizeof(m_ModelView));
}

void GfxDeviceGLES::SetNormalizationBackface(int mode, bool backface)
{
    m_NormalizationMode = mode;
    // The winding is recomputed only when the flag changes, as a mirrored world matrix turns front
    // faces around.
    if (m_WorldBackface != backface)
    {
        m_WorldBackface = backface;
        UpdateFrontFace();
    }
}

void GfxDeviceGLES::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    // Stored as 0 or 1 in an int because ResetState uses -1 for unknown.
    m_Lighting = on ? 1 : 0;
    m_SeparateSpecular = separateSpecular ? 1 : 0;
    m_ColorMaterial = colorMaterial;
}

void GfxDeviceGLES::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    // Diffuse goes to index 0 with all four floats, 16 bytes. Ambient, specular and emissive
    // follow at 1 to 3 with 12 bytes each, and their alpha is set to 1.
    std::memcpy(m_Material[0], diffuse, 16);
    const float* others[3] = {ambient, specular, emissive};
    for (int i = 0; i < 3; ++i)
    {
        std::memcpy(m_Material[i + 1], others[i], 12);
        m_Material[i + 1][3] = 1.0f;
    }
    // Input is limited to 0 to 1 and scaled to an exponent: 0.5 gives 64, and 3 gives 128.
    m_Shininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

// The colour is also passed to the immediate mode vertex, so vertices added without a colour of
// their own take it.
void GfxDeviceGLES::SetColor(const float color[4])
{
    std::memcpy(m_FFColor, color, sizeof(m_FFColor));
    std::memcpy(m_ConstantColor, color, sizeof(m_ConstantColor));
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    // Sent on each call without comparison; the stored copy exists for GetViewport.
    gGL.glViewport(x, y, width, height);
}

void GfxDeviceGLES::GetViewport(int outValues[4]) const
{
    std::memcpy(outValues, m_Viewport, sizeof(m_Viewport));
}

void GfxDeviceGLES::SetScissorRect(int x, int y, int width, int height)
{
    if (m_ScissorEnabled != 1)
    {
        gGL.glEnable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 1;
    }
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = width;
    m_Scissor[3] = height;
    // The rectangle is sent each time; only the enable switch is cached. DisableScissor keeps the
    // stored values, so GetScissorRect returns the last rectangle even when the test is off.
    gGL.glScissor(x, y, width, height);
}

void GfxDeviceGLES::DisableScissor()
{
    if (m_ScissorEnabled != 0)
    {
        gGL.glDisable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 0;
    }
}

void GfxDeviceGLES::GetScissorRect(int outValues[4]) const
{
    std::memcpy(outValues, m_Scissor, sizeof(m_Scissor));
}

TextureCombinersHandle GfxDeviceGLES::CreateTextureCombiners(int count, const TextureStageBinding* texEnvs,
                                                                const Prismol::PropertySheet*, bool, bool)
{
    if (count < 0 || count > 8 || count > gGraphicsCaps.maxTexUnits)
        return nullptr;
    uint32_t colors[8] = {}, alphas[8] = {};
    for (int i = 0; i < count; ++i)
    {
        colors[i] = texEnvs[i].colorCombiner;
        alphas[i] = texEnvs[i].alphaCombiner;
    }
    TextureCombinersHandle handle = CreateTextureCombinersGLES(count, colors, alphas);
    // The handle cannot be null here, because the count has already passed the same 0 to 8 test.
    TextureCombinersGLES& record = *reinterpret_cast<TextureCombinersGLES*>(handle);
    // The whole stage is kept because its property names are looked up only when the combiners are
    // set.
    for (int i = 0; i < count; ++i)
        record.stages[i] = texEnvs[i];
    return handle;
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
    delete reinterpret_cast<TextureCombinersGLES*>(textureCombiners);
    textureCombiners = nullptr;
}

// Resolves each stage's properties into plain arrays and hands those to
// SetTextureCombinersThreadable, which therefore needs no property sheet.
void GfxDeviceGLES::SetTextureCombiners(TextureCombinersHandle textureCombiners, const Prismol::PropertySheet* props)
{
    if (!textureCombiners)
        return;
    // Each stage's texture and constant colour are read from the sheet as the pass names them.
    const TextureCombinersGLES& record = *reinterpret_cast<const TextureCombinersGLES*>(textureCombiners);
    TexEnvData data[8] = {};
    float colors[8][4] = {};
    for (int i = 0; i < record.count && i < 8; ++i)
    {
        const TextureStageBinding& stage = record.stages[i];
        // A stage without a texture property keeps its zeroed entry, and texture ID 0 makes the
        // threadable call skip the binding.
        if (stage.textureProperty != -1)
            Prismol::PropertySheet::FindTexEnv(props, stage.textureProperty, kTexDimAny, nullptr)
                ->PrepareData(stage.textureProperty, stage.matrixProperty, props, data[i]);
        // A colour property supplies all four channels at once. Otherwise each channel is taken on
        // its own, as a literal when its property is -1 and from the sheet when not.
        if (stage.constantColorID != -1)
        {
            const Vector4f& v = *Prismol::PropertySheet::FindVector(props, stage.constantColorID, nullptr);
            colors[i][0] = v.x, colors[i][1] = v.y, colors[i][2] = v.z, colors[i][3] = v.w;
        }
        else
            for (int c = 0; c < 4; ++c)
                colors[i][c] = stage.constantColor[c].propertyID == -1
                                   ? stage.constantColor[c].value
                                   : *Prismol::PropertySheet::FindFloat(props, stage.constantColor[c].propertyID, nullptr);
    }
    SetTextureCombinersThreadable(textureCombiners, data, colors);
}

void GfxDeviceGLES::SetTextureCombinersThreadable(TextureCombinersHandle textureCombiners,
                                                    const TexEnvData* texEnvData, const float (*texColors)[4])
{
    const TextureCombinersGLES& record = *reinterpret_cast<const TextureCombinersGLES*>(textureCombiners);
    // The record may hold more stages than the device has units; the extra ones are ignored.
    const int count = std::min(record.count, gGraphicsCaps.maxTexUnits);
    m_BoundUnitCount = count;
    for (int i = 0; i < count; ++i)
    {
        if (texEnvData[i].textureID != 0)
            ApplyTextureBinding(i, i, texEnvData[i]);
        TextureUnitState& unit = m_Units[i];
        std::memcpy(unit.constantColor, texColors[i], sizeof(unit.constantColor));
        unit.colorCombiner = record.colorCombiners[i];
        unit.alphaCombiner = record.alphaCombiners[i];
    }
    m_BoundUnitCount = count;
    // Units past the count no longer ask for positions or normals. With a count of 2, bits 2 to 31
    // are cleared.
    for (int i = count; i < 32; ++i)
    {
        m_NeedsPositionMask &= ~(1u << i);
        m_NeedsNormalMask &= ~(1u << i);
    }
    // Combiners belong to fixed-function drawing. With no GLSL program set, the coordinate
    // generation queries at the end answer from the units again.
    m_Program = nullptr;
    m_ProgramParams = nullptr;
    ActivateTextureUnit(0);
}

void GfxDeviceGLES::ActivateTextureUnit(int unit)
{
    if (unit == m_ActiveTextureUnit)
        return;
    gGL.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    m_ActiveTextureUnit = unit;
}

// Binds a texture to a unit through the cache and raises the bound unit count to include it.
// Cached names count only for units below that count; beyond it the texture is bound again so that
// the unit joins the next draw.
void GfxDeviceGLES::SetTexture(ShaderType, int unit, int, TextureID texture, TextureDimension dim, float bias)
{
    if (unit < 0 || unit >= 32 || dim == kTexDimDeprecated1D)
        return;
    const intptr_t name = TextureIdMap::QueryNativeTexture(texture);
    TextureUnitState& state = m_Units[unit];
    if (!name)
    {
        // A texture that is not there samples as none, never as whatever an earlier draw left on the unit.
        if (unit < m_BoundUnitCount && state.textureName == 0)
            return;
        ActivateTextureUnit(unit);
        // A dimension without a GL target has nothing to unbind, but the unit is still recorded as
        // empty.
        if (const uint32_t target = TextureTarget(dim))
            gGL.glBindTexture(target, 0);
        state.textureName = 0;
        state.textureTarget = dim;
        return;
    }
    if (unit < m_BoundUnitCount && state.textureName == int32_t(name))
        return;
    ActivateTextureUnit(unit);
    gGL.glBindTexture(TextureTarget(dim), GLuint(name));
    if (m_BoundUnitCount < unit + 1)
        m_BoundUnitCount = unit + 1;
    state.textureName = int32_t(name);
    state.textureTarget = dim;
    // -1 is the unknown value from the reset; a unit in use starts with mode 0, which needs
    // neither position nor normal.
    if (state.texGen < 0)
        state.texGen = 0;
    // Clears this unit's bit and sets it again only if needed. For unit 2 the bit is 4, and the
    // other units keep theirs.
    m_NeedsPositionMask = (m_NeedsPositionMask & ~(1u << unit)) | (state.needsPosition ? 1u << unit : 0u);
    m_NeedsNormalMask = (m_NeedsNormalMask & ~(1u << unit)) | (state.needsNormal ? 1u << unit : 0u);
    // Positive infinity means "keep the bias", which is what SetTextureParams passes.
    if (!(std::isinf(bias) && bias > 0))
        state.mipBias = bias;
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension texDim, TextureFilterMode filter,
                                       TextureWrapMode wrap, int anisoLevel, bool hasMipMap, int)
{
    intptr_t name = TextureIdMap::QueryNativeTexture(texture);
    if (!name)
    {
        GLuint created = 0;
        gGL.glGenTextures(1, &created);
        name = intptr_t(created);
        // The new name must be recorded before SetTexture looks it up; otherwise that call would
        // treat the texture as missing and bind 0.
        TextureIdMap::UpdateTexture(texture, name);
    }
    SetTexture(kShaderFragment, 0, 0, texture, texDim, INFINITY);
    const GLenum target = TextureTarget(texDim);
    if (!target)
        return;
    // The level is at least 1 and at most the driver's limit: 0 becomes 1, and 32 with a limit of
    // 16 becomes 16.
    if (gGraphicsCaps.hasAnisoFilter)
        gGL.glTexParameterf(target, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY_EXT */,
                            float(std::min(gGraphicsCaps.maxAnisoLevel, std::max(anisoLevel, 1))));
    const GLint wrapMode = wrap == kTexWrapClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    gGL.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gGL.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (filter == kTexFilterTrilinear && !hasMipMap)
        filter = kTexFilterBilinear;
    const GLint magnify = filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
    static const GLint kMipFilters[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    gGL.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magnify);
    // A texture without mip levels must not get a mipmap filter, since GL would treat it as
    // incomplete. The table is indexed by the filter's enum value, so its order must match.
    gGL.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMap ? kMipFilters[filter] : magnify);
}

void GfxDeviceGLES::SetTextureTransform(int unit, TextureDimension dim, int texGen, bool identity,
                                          const float matrix[16])
{
    if (unit < 0 || unit >= 32)
        return;
    TextureUnitState& state = m_Units[unit];
    state.SetTexGen(texGen);
    state.identityMatrix = identity;
    if (identity)
        Identity(state.matrix);
    else
        std::memcpy(state.matrix, matrix, sizeof(state.matrix));
    // Elements 3, 7, 11 and 15 are the bottom row of the column-major matrix. Anything but 0, 0,
    // 0, 1 there makes w vary, so the coordinates need a divide. The matrix is not read when
    // identity is set.
    state.projectedMatrix = dim == kTexDim2D && !identity &&
                            (matrix[3] != 0.0f || matrix[7] != 0.0f || matrix[11] != 0.0f || matrix[15] != 1.0f);
    m_NeedsPositionMask = (m_NeedsPositionMask & ~(1u << unit)) | (state.needsPosition ? 1u << unit : 0u);
    m_NeedsNormalMask = (m_NeedsNormalMask & ~(1u << unit)) | (state.needsNormal ? 1u << unit : 0u);
}

bool GfxDeviceGLES::IsShaderActive(ShaderType) const
{
    return m_Program != nullptr;
}

void GfxDeviceGLES::DestroySubProgram(GpuProgramFogVariants*)
{
    // Sub-programs belong to the shader system's passes, which free them.
}

void GfxDeviceGLES::CreateShaderParameters(GpuProgramFogVariants* program, FogMode fogMode)
{
    // Null and programs of other kinds are accepted and ignored.
    GpuProgram* gpuProgram = program ? program->GetGpuProgram() : nullptr;
    if (gpuProgram == nullptr || gpuProgram->GetImplType() != kGpuProgramGLSLES)
        return;
    // A negative mode means the plain variant, which the program built with itself.
    const int mode = std::max(0, int(fogMode)) & 3;
    if (mode == 0)
        return;
    // Asks for the variant ahead of the draw that needs it, with the parameters kept for that
    // mode.
    static_cast<GlslGpuProgramGLES*>(gpuProgram)->GetFogVariant(mode, *program->GetParameters(mode), nullptr);
}

void GfxDeviceGLES::SetGlslProgram(GlslGpuProgramGLES* program, const GpuProgramParameters* params,
                                     const uint8_t* values)
{
    m_Program = program;
    m_ProgramParams = params;
    if (program && params)
        m_ProgramValues.assign(values, values + params->GetValuesSize());
    else
        m_ProgramValues.clear();
}

void GfxDeviceGLES::SetShadersThreadable(int, GpuProgram* programs[kShaderTypeCount],
                                           const GpuProgramParameters* params[kShaderTypeCount],
                                           const uint8_t* paramsBuffer[kShaderTypeCount])
{
    // A GLSL program links both stages and sits in the vertex slot, so the other slots are not
    // read. An empty slot switches to fixed-function drawing.
    GpuProgram* vertex = programs[kShaderVertex];
    if (vertex && vertex->GetImplType() == kGpuProgramGLSLES)
        SetGlslProgram(static_cast<GlslGpuProgramGLES*>(vertex), params[kShaderVertex], paramsBuffer[kShaderVertex]);
    else
        SetGlslProgram(nullptr, nullptr, nullptr);
}

void GfxDeviceGLES::DisableLights(int startLight)
{
    // With a start of 2, lights 2 and 3 go black and two stay enabled. A start above 4 is treated
    // as 4 and clears nothing.
    const int first = std::min(startLight, 4);
    for (int light = first; light < 4; ++light)
    {
        m_BuiltinParamValues.SetVector(kShaderVecLightColor0 + light, 0, 0, 0, 0);
        // A w of 0 makes this a direction, so the cleared light still has a usable vector.
        m_BuiltinParamValues.SetVector(kShaderVecLightPosition0 + light, 0, 0, 1, 0);
    }
    m_EnabledLights = first;
}

void GfxDeviceGLES::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light > 3)
        return;
    m_LightTypes[light] = data.type;
    SetupVertexLightParams(light, data);
    // The count only grows here and covers all lower lights too. DisableLights is what lowers it.
    if (m_EnabledLights < light + 1)
        m_EnabledLights = light + 1;
}

void GfxDeviceGLES::SetAmbient(const float ambient[4])
{
    // Kept twice: as a member of the device and as a built-in value that programs read.
    std::memcpy(m_Ambient, ambient, sizeof(m_Ambient));
    m_BuiltinParamValues.SetVector(kShaderVecLightModelAmbient, ambient[0], ambient[1], ambient[2], ambient[3]);
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

void GfxDeviceGLES::DisableFog()
{
    if (m_FogParams.mode != kFogDisabled)
    {
        m_FogParams.mode = kFogDisabled;
        // Only the mode and density are reset; the other fog values stay until EnableFog replaces
        // them.
        m_FogParams.density = 0.0f;
    }
}

// Faces are ordered +X, -X, +Y, -Y, +Z, -Z, so a face index selects its upload target directly.
const uint32_t kCubeFaceTargetsGLES[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                          GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                          GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

// Returns the GL name, creating and recording one for a texture that has none yet, and leaves it
// bound for the upload.
uint32_t GfxDeviceGLES::BindTextureForUpload(TextureID texture, TextureDimension dimension)
{
    intptr_t name = TextureIdMap::QueryNativeTexture(texture);
    if (!name)
    {
        GLuint created = 0;
        gGL.glGenTextures(1, &created);
        name = intptr_t(created);
        TextureIdMap::UpdateTexture(texture, name);
    }
    BindTextureOnUnit0(uint32_t(name), dimension);
    // Rows are read without padding. Three RGB pixels take 9 bytes, where GL's default alignment
    // of 4 would expect 12.
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return uint32_t(name);
}

void GfxDeviceGLES::BindTextureOnUnit0(uint32_t name, TextureDimension dimension)
{
    // Through the unit cache, but without counting unit 0 as a stage of the next draw.
    TextureUnitState& state = m_Units[0];
    if (state.textureName == int32_t(name) && state.textureTarget == dimension)
        return;
    ActivateTextureUnit(0);
    gGL.glBindTexture(TextureTarget(dimension), name);
    state.textureName = int32_t(name);
    state.textureTarget = dimension;
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    const intptr_t name = TextureIdMap::QueryNativeTexture(texture);
    if (!name)
        return;
    // Done while the texture is still known; an ID without a GL name has returned above.
    UnregisterTextureMemoryGLES(texture);
    GLuint glName = GLuint(name);
    gGL.glDeleteTextures(1, &glName);
    if (gGraphicsCaps.gles.textureDeleteWorkaround)
    {
        // That driver reuses a deleted name while it is still in use: take one more and never bind it.
        GLuint spare = 0;
        gGL.glGenTextures(1, &spare);
    }
    // Limited to the 32 cached units and at least one, even if the capability record still holds
    // 0.
    const int units = std::min(std::max(gGraphicsCaps.maxTexImageUnits, 1), 32);
    for (int i = 0; i < units; ++i)
        if (m_Units[i].textureName == int32_t(name))
        {
            // GL unbinds a deleted texture and may reuse its name. Marking the unit unknown keeps
            // a new texture with that name from being taken as already bound.
            m_Units[i].textureName = -1;
            m_Units[i].textureTarget = -1;
        }
    // Comes last, so that a later lookup finds no name and a new upload creates a fresh one.
    TextureIdMap::RemoveTexture(texture);
}

bool GfxDeviceGLES::HandleInvalidState()
{
    bool lost = false;
    if (!CheckGLContextLost(&lost))
        lost = false;
    if (lost)
        ReloadResources();
    // Runs whether or not the context was lost, and after any reload, so bindings left by
    // reloading are forgotten too.
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FinishRendering()
{
    // Blocks until GL has completed all earlier commands.
    gGL.glFinish();
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    // An EGL context can be current on only one thread at a time, so the former thread must call
    // ReleaseThreadOwnership first.
    MakeMainGLContextCurrent();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    ClearCurrentGLContext();
}

intptr_t GfxDeviceGLES::GetNativeTextureID(TextureID texture)
{
    return TextureIdMap::QueryNativeTexture(texture);
}

bool GfxDeviceGLES::IsPositionRequiredForTexGen(int unit) const
{
    // A GLSL program makes its own coordinates, so generation counts only without one. Units past
    // the bound count may hold old settings and answer false.
    return unit < m_BoundUnitCount && !m_Program && m_Units[unit].needsPosition;
}

bool GfxDeviceGLES::IsNormalRequiredForTexGen(int unit) const
{
    return unit < m_BoundUnitCount && !m_Program && m_Units[unit].needsNormal;
}

bool GfxDeviceGLES::IsPositionRequiredForTexGenAny() const
{
    // The mask answers for all units at once. It is kept up to date by SetTexture and
    // SetTextureTransform, and trimmed when combiners are set.
    return m_NeedsPositionMask != 0 && !m_Program;
}

bool GfxDeviceGLES::IsNormalRequiredForTexGenAny() const
{
    return m_NeedsNormalMask != 0 && !m_Program;
}

