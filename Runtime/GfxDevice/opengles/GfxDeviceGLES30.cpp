#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GpuProgramFogVariants.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/CapsGLES30.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES30.h"
#include "Runtime/GfxDevice/opengles/VBOGLES30.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
// Compare function 0 ("disabled") behaves as always: GL_NEVER there would fail every stencil and alpha test.
const GLenum kCompareFunctions[kFuncCount] = {GL_ALWAYS, GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                              GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOps[kStencilOpCount] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                             GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kBlendFactors[kBlendCount] = {GL_ZERO,          GL_ONE,           GL_DST_COLOR,
                                           GL_SRC_COLOR,     GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                           GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                           GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
const GLenum kBlendOps[kBlendOpCount] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};

// Column-major 4x4 helpers.
void Identity(float m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Multiply(const float a[16], const float b[16], float out[16])
{
    float r[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            r[column * 4 + row] = sum;
        }
    std::memcpy(out, r, sizeof(r));
}

GLenum TextureTarget(TextureDimension dim)
{
    switch (dim)
    {
    case kTexDim2D: return GL_TEXTURE_2D;
    case kTexDim3D: return GL_TEXTURE_3D;
    case kTexDimCUBE: return GL_TEXTURE_CUBE_MAP;
    default: return 0;
    }
}


} // namespace

FixedFunctionProgramCache& GetFixedFunctionProgramCache()
{
    static FixedFunctionProgramCache* caches = new FixedFunctionProgramCache();
    return *caches;
}

namespace
{
FixedFunctionProgramCache& FFCaches()
{
    return GetFixedFunctionProgramCache();
}
} // namespace

uint32_t TranslateCompareFunctionGLES30(int function)
{
    return function >= 0 && function < kFuncCount ? kCompareFunctions[function] : GL_ALWAYS;
}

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

int GfxDeviceGLES30::GetFixedFunctionProgramCount()
{
    return int(FFCaches().programs.size());
}

void DeleteFixedFunctionProgramsGLES30()
{
    FixedFunctionProgramCache& caches = FFCaches();
    for (auto& entry : caches.programs)
        delete entry.second;
    for (auto& entry : caches.vertexShaders)
        gGL.glDeleteShader(entry.second);
    for (auto& entry : caches.fragmentShaders)
        gGL.glDeleteShader(entry.second);
    caches.programs.clear();
    caches.vertexShaders.clear();
    caches.fragmentShaders.clear();
}

namespace
{
GfxDeviceGLES30* gLiveDevice = nullptr;
}

void NotifyGLProgramDeleted(uint32_t program)
{
    if (gLiveDevice)
        gLiveDevice->ForgetProgram(program);
}

GfxDevice* CreateGfxDeviceGLES30()
{
    if (!InitializeMainGLContext())
        return nullptr;
    ResetGLExtensionCache();
    InitGraphicsCapsGLES30(gGraphicsCaps);
    gGraphicsCaps.UpdateDeferredSupport(GetPhysicalMemoryMB());
    return new GfxDeviceGLES30();
}

GfxDeviceGLES30::GfxDeviceGLES30()
{
    PrintConsole("Creating OpenGL ES 3.0 graphics device\n");
    SetRendererKind(kGfxRendererOpenGLES30);
    SetUsesOpenGLConventions(true, false);
    m_IsThreadable = true;
    m_MaxRenderBufferSize = gGraphicsCaps.maxRenderTextureSize;
    Identity(m_World);
    Identity(m_View);
    Identity(m_Projection);
    Identity(m_ModelView);
    std::memset(&m_CurrentVertex, 0, sizeof(m_CurrentVertex));

    m_DefaultFramebuffer = GetMainFramebufferName();
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_DefaultFramebuffer);
    // The back buffer is the surface the shell handed over.
    m_BackBufferColorSurface.width = m_BackBufferDepthSurface.width = GetGfxSurfaceWidth();
    m_BackBufferColorSurface.height = m_BackBufferDepthSurface.height = GetGfxSurfaceHeight();
    m_BackBufferColorSurface.colorSurface = 1;
    m_BackBufferColorSurface.backBuffer = m_BackBufferDepthSurface.backBuffer = 1;
    SetBackBufferColorSurface(&m_BackBufferColorSurface);
    SetBackBufferDepthSurface(&m_BackBufferDepthSurface);
    CreateDisplayFramebuffer();
    InvalidateState();
    SetViewport(0, 0, GetGfxSurfaceWidth(), GetGfxSurfaceHeight());
    gLiveDevice = this;
}

GfxDeviceGLES30::~GfxDeviceGLES30()
{
    if (gLiveDevice == this)
        gLiveDevice = nullptr;
    DeleteFixedFunctionProgramsGLES30();
    CleanupTransformFeedbackSkinning();
    if (m_QuadIndices)
        m_QuadIndices->Release();
    m_ConstantBuffers.Clear();
    delete m_DynamicVBO;
    delete m_FramebufferCache;
    ReleaseMainGLContext(kGfxRendererOpenGLES30);
}

void GfxDeviceGLES30::ResetState()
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
    for (auto& color : m_Material)
        for (float& c : color)
            c = -1.0f;
    for (float& c : m_ConstantColor)
        c = -1.0f;
    m_Shininess = -1.0f;
    m_PolygonOffsetFactor = m_PolygonOffsetUnits = -1000.0f;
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
    if (m_QuadIndices)
    {
        m_QuadIndices->Release();
        m_QuadIndices = nullptr;
    }
    m_Immediate.clear();
    std::memset(&m_CurrentVertex, 0, sizeof(m_CurrentVertex));
    m_CurrentBlend = nullptr;
    m_CurrentStencil = nullptr;
    m_CurrentRaster = nullptr;
    m_StencilRef = -1;
    m_EnabledAttributes = 0xFFFFFFFFu;
    SetAttributeArrays(0);
    m_PerDrawValues.clear();
    // The winding the engine calls front is not GL's default: set it again with the cache.
    UpdateFrontFace();
}

void GfxDeviceGLES30::InvalidateState()
{
    m_FogParams.Invalidate();
    ResetState();
    m_WorldViewDirty = true;
    m_ProjectionDirty = true;
    GfxDepthState closed;
    closed.depthWrite = false;
    closed.depthFunc = kFuncDisabled;
    m_CurrentDepth = static_cast<const DeviceDepthStateGLES30*>(CreateDepthState(closed));
    gGL.glDepthFunc(GL_NEVER);
    gGL.glDisable(GL_DEPTH_TEST);
    gGL.glDepthMask(GL_FALSE);
    m_DepthTest = 0;

    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    for (int index = kShaderVecFFMatEmission; index <= kShaderVecFFMatShininess; ++index)
        values.SetVector(index, 1, 1, 1, 1);
    values.SetVector(kShaderVecFFColor, 1, 1, 1, 1);
    values.SetVector(kShaderVecFFAlphaTestRef, 0, 0, 0, 0);
    values.SetVector(kShaderVecFFFogColor, 0, 0, 0, 0);
    values.SetVector(kShaderVecFFFogParams, 0, 0, 0, 0);
    for (int i = 0; i < 8; ++i)
        values.SetVector(kShaderVecFFTextureEnvColor0 + i, 0, 0, 0, 0);
}

void GfxDeviceGLES30::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    GLbitfield mask = 0;
    if (clearFlags & kGfxClearColor)
    {
        if (m_ColorWriteMask != 15)
        {
            gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_ColorWriteMask = 15;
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
        m_CurrentDepth = static_cast<const DeviceDepthStateGLES30*>(CreateDepthState(writeOnly));
        gGL.glDepthFunc(GL_NEVER);
        gGL.glDisable(GL_DEPTH_TEST);
        m_DepthTest = 0;
        gGL.glDepthMask(GL_TRUE);
        gGL.glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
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

const DeviceBlendState* GfxDeviceGLES30::CreateBlendState(const GfxBlendState& state)
{
    return m_BlendStates.Intern(state, [](DeviceBlendStateGLES30& record) {
        const GfxBlendState& s = record.sourceState;
        record.srcRGB = kBlendFactors[s.srcBlend];
        record.dstRGB = kBlendFactors[s.dstBlend];
        record.srcAlpha = kBlendFactors[s.srcBlendAlpha];
        record.dstAlpha = kBlendFactors[s.dstBlendAlpha];
        record.opRGB = kBlendOps[s.blendOp];
        record.opAlpha = kBlendOps[s.blendOpAlpha];
        record.colorMask = s.renderTargetWriteMask & 15;
        record.blendOff = s.srcBlend == kBlendOne && s.dstBlend == kBlendZero && s.srcBlendAlpha == kBlendOne &&
                          s.dstBlendAlpha == kBlendZero;
        record.alphaFunc = TranslateCompareFunctionGLES30(s.alphaTest);
    });
}

const DeviceDepthState* GfxDeviceGLES30::CreateDepthState(const GfxDepthState& state)
{
    return m_DepthStates.Intern(state, [](DeviceDepthStateGLES30& record) {
        record.glFunc = TranslateCompareFunctionGLES30(record.sourceState.depthFunc);
    });
}

const DeviceStencilState* GfxDeviceGLES30::CreateStencilState(const GfxStencilState& state)
{
    return m_StencilStates.Intern(state, [](DeviceStencilStateGLES30& record) {
        const GfxStencilState& s = record.sourceState;
        record.funcFront = TranslateCompareFunctionGLES30(s.stencilFuncFront);
        record.failFront = kStencilOps[s.stencilFailOpFront];
        record.zfailFront = kStencilOps[s.stencilZFailOpFront];
        record.passFront = kStencilOps[s.stencilPassOpFront];
        record.funcBack = TranslateCompareFunctionGLES30(s.stencilFuncBack);
        record.failBack = kStencilOps[s.stencilFailOpBack];
        record.zfailBack = kStencilOps[s.stencilZFailOpBack];
        record.passBack = kStencilOps[s.stencilPassOpBack];
    });
}

const DeviceRasterState* GfxDeviceGLES30::CreateRasterState(const GfxRasterState& state)
{
    return m_RasterStates.Intern(state);
}

void GfxDeviceGLES30::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    const auto* blend = static_cast<const DeviceBlendStateGLES30*>(state);
    if (!blend || (blend == m_CurrentBlend && alphaRef == m_AlphaRef))
        return;
    m_CurrentBlend = blend;
    if (blend->colorMask != m_ColorWriteMask)
    {
        const uint32_t mask = blend->colorMask;
        gGL.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        m_ColorWriteMask = mask;
    }
    if (blend->blendOff)
    {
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
        if (blend->opRGB != m_BlendOpRGB || blend->opAlpha != m_BlendOpAlpha)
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
    // No alpha-test extension here: the function and reference reach the generated programs.
    m_AlphaFunc = blend->sourceState.alphaTest;
    m_AlphaRef = alphaRef;
}

void GfxDeviceGLES30::SetRasterState(const DeviceRasterState* state)
{
    const auto* raster = static_cast<const DeviceRasterStateGLES30*>(state);
    if (!raster)
    {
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
            if (m_CullMode <= 0)
                gGL.glEnable(GL_CULL_FACE);
            gGL.glCullFace(s.cullMode == kCullFront ? GL_FRONT : GL_BACK);
        }
        m_CullMode = s.cullMode;
    }
    const float units = float(s.depthBias), factor = s.slopeScaledDepthBias;
    if (units != m_PolygonOffsetUnits || factor != m_PolygonOffsetFactor)
    {
        gGL.glPolygonOffset(factor, units);
        const int fill = (units != 0.0f || factor != 0.0f) ? 1 : 0;
        if (fill != m_PolygonOffsetFill)
        {
            if (fill)
                gGL.glEnable(GL_POLYGON_OFFSET_FILL);
            else
                gGL.glDisable(GL_POLYGON_OFFSET_FILL);
            m_PolygonOffsetFill = fill;
        }
        m_PolygonOffsetUnits = units;
        m_PolygonOffsetFactor = factor;
    }
}

void GfxDeviceGLES30::SetDepthState(const DeviceDepthState* state)
{
    const auto* depth = static_cast<const DeviceDepthStateGLES30*>(state);
    if (!depth || depth == m_CurrentDepth)
        return;
    const GfxDepthState& s = depth->sourceState;
    const GfxDepthState* previous = m_CurrentDepth ? &m_CurrentDepth->sourceState : nullptr;
    if (!previous || s.depthFunc != previous->depthFunc)
    {
        if (s.depthFunc != kFuncDisabled)
        {
            if (m_DepthTest != 1)
            {
                gGL.glEnable(GL_DEPTH_TEST);
                m_DepthTest = 1;
            }
            gGL.glDepthFunc(depth->glFunc);
        }
        else if (m_DepthTest != 0)
        {
            gGL.glDisable(GL_DEPTH_TEST);
            m_DepthTest = 0;
        }
    }
    if (!previous || s.depthWrite != previous->depthWrite)
        gGL.glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    m_CurrentDepth = depth;
}

void GfxDeviceGLES30::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const auto* stencil = static_cast<const DeviceStencilStateGLES30*>(state);
    if (!stencil)
    {
        m_CurrentStencil = nullptr;
        return;
    }
    if (stencil == m_CurrentStencil && stencilRef == m_StencilRef)
        return;
    const GfxStencilState& s = stencil->sourceState;
    const int enable = s.stencilEnable ? 1 : 0;
    if (enable != m_StencilTest)
    {
        if (enable)
            gGL.glEnable(GL_STENCIL_TEST);
        else
            gGL.glDisable(GL_STENCIL_TEST);
        m_StencilTest = enable;
    }
    if (gGraphicsCaps.hasTwoSidedStencil)
    {
        gGL.glStencilFuncSeparate(GL_FRONT, stencil->funcFront, stencilRef, s.readMask);
        gGL.glStencilOpSeparate(GL_FRONT, stencil->failFront, stencil->zfailFront, stencil->passFront);
        gGL.glStencilFuncSeparate(GL_BACK, stencil->funcBack, stencilRef, s.readMask);
        gGL.glStencilOpSeparate(GL_BACK, stencil->failBack, stencil->zfailBack, stencil->passBack);
    }
    else
    {
        gGL.glStencilFunc(stencil->funcFront, stencilRef, s.readMask);
        gGL.glStencilOp(stencil->failFront, stencil->zfailFront, stencil->passFront);
    }
    gGL.glStencilMask(s.writeMask);
    m_CurrentStencil = stencil;
    m_StencilRef = stencilRef;
}

void GfxDeviceGLES30::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackface == enable)
        return;
    m_UserBackface = enable;
    UpdateFrontFace();
}

void GfxDeviceGLES30::UpdateFrontFace()
{
    const int face = m_UserBackface == m_WorldBackface ? GL_CW : GL_CCW;
    if (face == m_FrontFace)
        return;
    gGL.glFrontFace(GLenum(face));
    m_FrontFace = face;
}

void GfxDeviceGLES30::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_World, matrix, sizeof(m_World));
    m_WorldViewDirty = true;
}

void GfxDeviceGLES30::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_View, matrix, sizeof(m_View));
    m_BuiltinParamValues.SetMatrix(kShaderMatView, matrix);
    float viewProjection[16];
    Multiply(m_Projection, m_View, viewProjection);
    m_BuiltinParamValues.SetMatrix(kShaderMatViewProj, viewProjection);
    Identity(m_World);
    m_WorldViewDirty = true;
}

void GfxDeviceGLES30::SetProjectionMatrix(const float matrix[16])
{
    std::memcpy(m_Projection, matrix, sizeof(m_Projection));
    m_BuiltinParamValues.SetMatrix(kShaderMatProj, matrix);
    m_ProjectionDirty = true;
}

void GfxDeviceGLES30::GetMatrix(float outMatrix[16]) const
{
    if (m_WorldViewDirty)
    {
        Multiply(m_View, m_World, m_ModelView);
        m_WorldViewDirty = false;
    }
    std::memcpy(outMatrix, m_ModelView, sizeof(m_ModelView));
}

void GfxDeviceGLES30::SetNormalizationBackface(int mode, bool backface)
{
    m_NormalizationMode = mode;
    if (m_WorldBackface != backface)
    {
        m_WorldBackface = backface;
        UpdateFrontFace();
    }
}

void GfxDeviceGLES30::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    m_Lighting = on ? 1 : 0;
    m_SeparateSpecular = separateSpecular ? 1 : 0;
    m_ColorMaterial = colorMaterial;
}

void GfxDeviceGLES30::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    std::memcpy(m_Material[0], diffuse, 16);
    const float* others[3] = {ambient, specular, emissive};
    for (int i = 0; i < 3; ++i)
    {
        std::memcpy(m_Material[i + 1], others[i], 12);
        m_Material[i + 1][3] = 1.0f;
    }
    m_Shininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

void GfxDeviceGLES30::SetColor(const float color[4])
{
    std::memcpy(m_FFColor, color, sizeof(m_FFColor));
    std::memcpy(m_ConstantColor, color, sizeof(m_ConstantColor));
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES30::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    gGL.glViewport(x, y, width, height);
}

void GfxDeviceGLES30::GetViewport(int outValues[4]) const
{
    std::memcpy(outValues, m_Viewport, sizeof(m_Viewport));
}

void GfxDeviceGLES30::SetScissorRect(int x, int y, int width, int height)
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
    gGL.glScissor(x, y, width, height);
}

void GfxDeviceGLES30::DisableScissor()
{
    if (m_ScissorEnabled != 0)
    {
        gGL.glDisable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 0;
    }
}

void GfxDeviceGLES30::GetScissorRect(int outValues[4]) const
{
    std::memcpy(outValues, m_Scissor, sizeof(m_Scissor));
}

TextureCombinersHandle GfxDeviceGLES30::CreateTextureCombiners(int count, const TextureStageBinding* texEnvs,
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
    TextureCombinersGLES& record = *reinterpret_cast<TextureCombinersGLES*>(handle);
    for (int i = 0; i < count; ++i)
        record.stages[i] = texEnvs[i];
    return handle;
}

void GfxDeviceGLES30::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
    delete reinterpret_cast<TextureCombinersGLES*>(textureCombiners);
    textureCombiners = nullptr;
}

void GfxDeviceGLES30::SetTextureCombiners(TextureCombinersHandle textureCombiners, const Prismol::PropertySheet* props)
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
        if (stage.textureProperty != -1)
            Prismol::PropertySheet::FindTexEnv(props, stage.textureProperty, kTexDimAny, nullptr)
                ->PrepareData(stage.textureProperty, stage.matrixProperty, props, data[i]);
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

void GfxDeviceGLES30::SetTextureCombinersThreadable(TextureCombinersHandle textureCombiners,
                                                    const TexEnvData* texEnvData, const float (*texColors)[4])
{
    const TextureCombinersGLES& record = *reinterpret_cast<const TextureCombinersGLES*>(textureCombiners);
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
    for (int i = count; i < 32; ++i)
    {
        m_NeedsPositionMask &= ~(1u << i);
        m_NeedsNormalMask &= ~(1u << i);
    }
    m_Program = nullptr;
    m_ProgramParams = nullptr;
    ActivateTextureUnit(0);
}

void GfxDeviceGLES30::ActivateTextureUnit(int unit)
{
    if (unit == m_ActiveTextureUnit)
        return;
    gGL.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    m_ActiveTextureUnit = unit;
}

void GfxDeviceGLES30::SetTexture(ShaderType, int unit, int, TextureID texture, TextureDimension dim, float bias)
{
    if (unit < 0 || unit >= 32 || dim == kTexDimDeprecated1D)
        return;
    const intptr_t name = TextureIdMap::QueryNativeTexture(texture);
    if (!name)
        return;
    TextureUnitState& state = m_Units[unit];
    if (unit < m_BoundUnitCount && state.textureName == int32_t(name))
        return;
    ActivateTextureUnit(unit);
    gGL.glBindTexture(TextureTarget(dim), GLuint(name));
    if (m_BoundUnitCount < unit + 1)
        m_BoundUnitCount = unit + 1;
    state.textureName = int32_t(name);
    state.textureTarget = dim;
    if (state.texGen < 0)
        state.texGen = 0;
    m_NeedsPositionMask = (m_NeedsPositionMask & ~(1u << unit)) | (state.needsPosition ? 1u << unit : 0u);
    m_NeedsNormalMask = (m_NeedsNormalMask & ~(1u << unit)) | (state.needsNormal ? 1u << unit : 0u);
    if (!(std::isinf(bias) && bias > 0))
        state.mipBias = bias;
}

void GfxDeviceGLES30::SetTextureParams(TextureID texture, TextureDimension texDim, TextureFilterMode filter,
                                       TextureWrapMode wrap, int anisoLevel, bool hasMipMap, int)
{
    intptr_t name = TextureIdMap::QueryNativeTexture(texture);
    if (!name)
    {
        GLuint created = 0;
        gGL.glGenTextures(1, &created);
        name = intptr_t(created);
        TextureIdMap::UpdateTexture(texture, name);
    }
    SetTexture(kShaderFragment, 0, 0, texture, texDim, INFINITY);
    const GLenum target = TextureTarget(texDim);
    if (!target)
        return;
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
    gGL.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMap ? kMipFilters[filter] : magnify);
}

void GfxDeviceGLES30::SetTextureTransform(int unit, TextureDimension dim, int texGen, bool identity,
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
    state.projectedMatrix = dim == kTexDim2D && !identity &&
                            (matrix[3] != 0.0f || matrix[7] != 0.0f || matrix[11] != 0.0f || matrix[15] != 1.0f);
    m_NeedsPositionMask = (m_NeedsPositionMask & ~(1u << unit)) | (state.needsPosition ? 1u << unit : 0u);
    m_NeedsNormalMask = (m_NeedsNormalMask & ~(1u << unit)) | (state.needsNormal ? 1u << unit : 0u);
}

bool GfxDeviceGLES30::IsShaderActive(ShaderType) const
{
    return m_Program != nullptr;
}

void GfxDeviceGLES30::DestroySubProgram(GpuProgramFogVariants*)
{
    // Sub-programs belong to the shader system's passes, which free them.
}

void GfxDeviceGLES30::CreateShaderParameters(GpuProgramFogVariants* program, FogMode fogMode)
{
    GpuProgram* gpuProgram = program ? program->GetGpuProgram() : nullptr;
    if (gpuProgram == nullptr || gpuProgram->GetImplType() != kGpuProgramGLSLES)
        return;
    // A negative mode means the plain variant, which the program built with itself.
    const int mode = std::max(0, int(fogMode)) & 3;
    if (mode == 0)
        return;
    static_cast<GlslGpuProgramGLES*>(gpuProgram)->GetFogVariant(mode, *program->GetParameters(mode), nullptr);
}

void GfxDeviceGLES30::SetGlslProgram(GlslGpuProgramGLES* program, const GpuProgramParameters* params,
                                     const uint8_t* values)
{
    m_Program = program;
    m_ProgramParams = params;
    if (program && params)
        m_ProgramValues.assign(values, values + params->GetValuesSize());
    else
        m_ProgramValues.clear();
}

void GfxDeviceGLES30::SetShadersThreadable(int, GpuProgram* programs[kShaderTypeCount],
                                           const GpuProgramParameters* params[kShaderTypeCount],
                                           const uint8_t* paramsBuffer[kShaderTypeCount])
{
    GpuProgram* vertex = programs[kShaderVertex];
    if (vertex && vertex->GetImplType() == kGpuProgramGLSLES)
        SetGlslProgram(static_cast<GlslGpuProgramGLES*>(vertex), params[kShaderVertex], paramsBuffer[kShaderVertex]);
    else
        SetGlslProgram(nullptr, nullptr, nullptr);
}

void GfxDeviceGLES30::DisableLights(int startLight)
{
    const int first = std::min(startLight, 4);
    for (int light = first; light < 4; ++light)
    {
        m_BuiltinParamValues.SetVector(kShaderVecLightColor0 + light, 0, 0, 0, 0);
        m_BuiltinParamValues.SetVector(kShaderVecLightPosition0 + light, 0, 0, 1, 0);
    }
    m_EnabledLights = first;
}

void GfxDeviceGLES30::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light > 3)
        return;
    m_LightTypes[light] = data.type;
    SetupVertexLightParams(light, data);
    if (m_EnabledLights < light + 1)
        m_EnabledLights = light + 1;
}

void GfxDeviceGLES30::SetAmbient(const float ambient[4])
{
    std::memcpy(m_Ambient, ambient, sizeof(m_Ambient));
    m_BuiltinParamValues.SetVector(kShaderVecLightModelAmbient, ambient[0], ambient[1], ambient[2], ambient[3]);
}

void GfxDeviceGLES30::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

void GfxDeviceGLES30::DisableFog()
{
    if (m_FogParams.mode != kFogDisabled)
    {
        m_FogParams.mode = kFogDisabled;
        m_FogParams.density = 0.0f;
    }
}

GPUSkinningInfo* GfxDeviceGLES30::CreateGPUSkinningInfo()
{
    if (!gGraphicsCaps.gles.hasTransformFeedbackSkinning)
        return nullptr;
    return new TransformFeedbackSkinningInfo(*this);
}

void GfxDeviceGLES30::DeleteGPUSkinningInfo(GPUSkinningInfo* info)
{
    delete info;
}

void GfxDeviceGLES30::SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame)
{
    if (info)
        info->SkinMesh(lastThisFrame);
}

void GfxDeviceGLES30::UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertData, const BoneInfluence* skinData,
                                           bool dirty)
{
    if (info)
        info->UpdateSourceData(vertData, skinData, dirty);
}

void GfxDeviceGLES30::UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const float* poses)
{
    if (info)
        info->UpdateSourceBones(boneCount, poses);
}

VBO* GfxDeviceGLES30::CreateVBO()
{
    VBO* vbo = new GLES3VBO(*this);
    LinkVBO(vbo);
    return vbo;
}

void GfxDeviceGLES30::DeleteVBO(VBO* vbo)
{
    if (!vbo)
        return;
    UnlinkVBO(vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceGLES30::GetDynamicVBO()
{
    if (!m_DynamicVBO)
        m_DynamicVBO = new DynamicGLES3VBO(*this);
    return *m_DynamicVBO;
}

namespace
{
void* TextureMemoryKey(TextureID texture)
{
    return reinterpret_cast<void*>(uintptr_t(texture.m_ID) | (uintptr_t(0xA) << 28));
}

void RegisterTextureMemory(TextureID texture, int64_t bytes)
{
    UnregisterExternalAllocation(TextureMemoryKey(texture));
    RegisterExternalAllocation(TextureMemoryKey(texture), size_t(std::max<int64_t>(bytes, 0)), nullptr, __FILE__,
                               __LINE__);
}

const GLenum kCubeFaces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
} // namespace

uint32_t GfxDeviceGLES30::BindTextureForUpload(TextureID texture, TextureDimension dimension)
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
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return uint32_t(name);
}

void GfxDeviceGLES30::BindTextureOnUnit0(uint32_t name, TextureDimension dimension)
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

void GfxDeviceGLES30::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData,
                                      int srcSize, int width, int height, TextureFormat format, int mipCount,
                                      uint32_t, int skipMipLevels, int, int colorSpace)
{
    BindTextureForUpload(texture, dimension);
    const uint8_t* data = srcData;
    int64_t remaining = srcData ? srcSize : 0;
    skipMipLevels = std::clamp(skipMipLevels, 0, std::max(mipCount - 1, 0));
    // A zero size still skips 1 x 1 levels, as the levels below are uploaded at least 1 x 1.
    const int64_t skipped =
        std::min(CalculateMipMapOffset(std::max(width, 1), std::max(height, 1), format, skipMipLevels), remaining);
    data += skipped;
    remaining -= skipped;
    const int levels = std::max(mipCount - skipMipLevels, 1);
    int uploaded = 0;
    const int64_t bytes =
        UploadTextureLevelsGLES30(GL_TEXTURE_2D, format, IsSRGBColorSpaceGLES30(colorSpace),
                                  std::max(1, width >> skipMipLevels), std::max(1, height >> skipMipLevels), levels,
                                  data, remaining, &uploaded);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(uploaded, 1) - 1);
    RegisterTextureMemory(texture, bytes);
}

void GfxDeviceGLES30::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel,
                                             int x, int y, int width, int height, TextureFormat format, int)
{
    BindTextureForUpload(texture, kTexDim2D);
    const TextureFormatInfoGLES30& row = GetTextureFormatInfoGLES30(format);
    const int64_t size = CalculateImageSize(width, height, format);
    if (!srcData || size <= 0 || size > srcSize)
    {
        ZANTH_LOG_ERROR("Texture data of %d bytes is too small for a %d x %d rectangle", srcSize, width,
                        height);
        return;
    }
    switch (row.kind)
    {
    case kTexFormatCompressed:
        if (IsTextureFormatSupportedGLES30(format))
        {
            gGL.glCompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.internalFormat,
                                          GLsizei(size), srcData);
        }
        else
        {
            const int rw = (width + 3) & ~3, rh = (height + 3) & ~3;
            std::vector<uint8_t> rgba(size_t(rw) * size_t(rh) * 4);
            if (!DecompressToRGBA32GLES30(format, width, height, srcData, size, rw, rh, rgba.data()))
            {
                ZANTH_LOG_ERROR("Decompressing texture data failed!");
                return;
            }
            gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, rw);
            gGL.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        break;
    case kTexFormatConverted:
    {
        const TextureFormat to = row.convertTo;
        const TextureFormatInfoGLES30& targetRow = GetTextureFormatInfoGLES30(to);
        std::vector<uint8_t> converted(size_t(CalculateImageSize(width, height, to)));
        const ImageReference source(width, height, int(GetRowBytesFromWidthAndFormat(width, format)), format,
                                    const_cast<uint8_t*>(srcData));
        const ImageReference destination(width, height, int(GetRowBytesFromWidthAndFormat(width, to)), to,
                                         converted.data());
        destination.BlitImage(source);
        gGL.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, targetRow.pixelFormat, targetRow.pixelType,
                            converted.data());
        break;
    }
    case kTexFormatPlain:
        gGL.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.pixelFormat, row.pixelType, srcData);
        break;
    default:
        ZANTH_LOG_ERROR("Texture format %d cannot be uploaded by this device", int(format));
        break;
    }
}

void GfxDeviceGLES30::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                        int size, TextureFormat format, int mipCount, uint32_t, int colorSpace)
{
    BindTextureForUpload(texture, kTexDimCUBE);
    int64_t total = 0;
    for (int face = 0; face < 6; ++face)
    {
        const int64_t start = int64_t(face) * faceDataSize;
        const int64_t available = srcData ? std::clamp<int64_t>(int64_t(srcSize) - start, 0, faceDataSize) : 0;
        total += UploadTextureLevelsGLES30(kCubeFaces[face], format, IsSRGBColorSpaceGLES30(colorSpace), size, size,
                                           std::max(mipCount, 1), available ? srcData + start : nullptr, available,
                                           nullptr);
    }
    gGL.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, std::max(mipCount, 1) - 1);
    RegisterTextureMemory(texture, total);
}

void GfxDeviceGLES30::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                      int depth, TextureFormat format, int mipCount, uint32_t)
{
    const TextureFormatInfoGLES30& row = GetTextureFormatInfoGLES30(format);
    if (row.kind == kTexFormatCompressed)
    {
        ZANTH_LOG_ERROR("Compressed 3D textures are not supported!");
        return;
    }
    if (row.kind == kTexFormatNoGL)
    {
        ZANTH_LOG_ERROR("Texture format %d cannot be uploaded by this device", int(format));
        return;
    }
    BindTextureForUpload(texture, kTexDim3D);
    const bool converted = row.kind == kTexFormatConverted;
    const TextureFormat stored = converted ? row.convertTo : format;
    const TextureFormatInfoGLES30& storedRow = GetTextureFormatInfoGLES30(stored);
    const uint8_t* data = srcData;
    int64_t remaining = srcData ? srcSize : 0;
    int64_t total = 0;
    std::vector<uint8_t> volume;
    mipCount = std::max(mipCount, 1);
    for (int i = 0; i < mipCount; ++i)
    {
        const int lw = std::max(1, width >> i), lh = std::max(1, height >> i), ld = std::max(1, depth >> i);
        const int64_t slice = CalculateImageSize(lw, lh, format);
        const int64_t size = slice * ld;
        if (size > remaining)
        {
            ZANTH_LOG_ERROR("Texture data of %d bytes holds %d of its %d mip levels", srcSize, i, mipCount);
            break;
        }
        const uint8_t* pixels = data;
        if (converted)
        {
            const int64_t storedSlice = CalculateImageSize(lw, lh, stored);
            volume.resize(size_t(storedSlice * ld));
            for (int z = 0; z < ld; ++z)
            {
                const ImageReference source(lw, lh, int(GetRowBytesFromWidthAndFormat(lw, format)), format,
                                            const_cast<uint8_t*>(data + z * slice));
                const ImageReference destination(lw, lh, int(GetRowBytesFromWidthAndFormat(lw, stored)), stored,
                                                 volume.data() + z * storedSlice);
                destination.BlitImage(source);
            }
            pixels = volume.data();
            total += storedSlice * ld;
        }
        else
            total += size;
        gGL.glTexImage3D(GL_TEXTURE_3D, i, GLint(storedRow.internalFormat), lw, lh, ld, 0, storedRow.pixelFormat,
                         storedRow.pixelType, pixels);
        data += size;
        remaining -= size;
    }
    gGL.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    RegisterTextureMemory(texture, total);
}

void GfxDeviceGLES30::DeleteTexture(TextureID texture)
{
    const intptr_t name = TextureIdMap::QueryNativeTexture(texture);
    if (!name)
        return;
    UnregisterExternalAllocation(TextureMemoryKey(texture));
    GLuint glName = GLuint(name);
    gGL.glDeleteTextures(1, &glName);
    if (gGraphicsCaps.gles.textureDeleteWorkaround)
    {
        // That driver reuses a deleted name while it is still in use: take one more and never bind it.
        GLuint spare = 0;
        gGL.glGenTextures(1, &spare);
    }
    const int units = std::min(std::max(gGraphicsCaps.maxTexImageUnits, 1), 32);
    for (int i = 0; i < units; ++i)
        if (m_Units[i].textureName == int32_t(name))
        {
            m_Units[i].textureName = -1;
            m_Units[i].textureTarget = -1;
        }
    TextureIdMap::RemoveTexture(texture);
}

void GfxDeviceGLES30::BeginFrame()
{
    m_InsideFrame = true;
    if (!gGraphicsCaps.gles.fullClearAtFrameStart)
        return;
    BindDisplayFramebuffer();
    const bool scissor = m_ScissorEnabled == 1;
    if (scissor)
        gGL.glDisable(GL_SCISSOR_TEST);
    gGL.glViewport(0, 0, 4096, 4096);
    if (m_ColorWriteMask != 15)
    {
        gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_ColorWriteMask = 15;
        m_CurrentBlend = nullptr;
    }
    gGL.glDepthMask(GL_TRUE);
    m_CurrentDepth = nullptr;
    gGL.glStencilMask(255);
    m_CurrentStencil = nullptr;
    gGL.glClearColor(0, 0, 0, 1);
    gGL.glClearStencil(0);
    gGL.glClearDepthf(1.0f);
    gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gGL.glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
    if (scissor)
        gGL.glEnable(GL_SCISSOR_TEST);
}

void GfxDeviceGLES30::EndFrame()
{
    // A window's own frame buffer names its depth GL_DEPTH; a frame buffer object names an attachment.
    const GLenum depth = m_DefaultFramebuffer ? GL_DEPTH_ATTACHMENT : GL_DEPTH;
    gGL.glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
    GetBufferManagerGLES30().AdvanceFrame();
    m_InsideFrame = false;
}

void GfxDeviceGLES30::PresentFrame()
{
    PresentMainSurface();
}

void GfxDeviceGLES30::SetBackBufferFramebuffer(unsigned framebuffer, int width, int height)
{
    if (framebuffer == m_DefaultFramebuffer && width == m_BackBufferColorSurface.width &&
        height == m_BackBufferColorSurface.height)
        return;
    // The display's frame buffer entry names the old buffer: it goes (adopted, so not deleted) and the
    // new one is adopted in its place.
    GetFramebufferCache().RemoveSurface(&m_BackBufferColorSurface);
    m_DefaultFramebuffer = framebuffer;
    m_BackBufferColorSurface.width = m_BackBufferDepthSurface.width = width;
    m_BackBufferColorSurface.height = m_BackBufferDepthSurface.height = height;
    CreateDisplayFramebuffer();
    BindDisplayFramebuffer();
    SetViewport(0, 0, width, height);
}

bool GfxDeviceGLES30::HandleInvalidState()
{
    bool lost = false;
    if (!CheckGLContextLost(&lost))
        lost = false;
    if (lost)
        ReloadResources();
    InvalidateState();
    return true;
}

void GfxDeviceGLES30::FinishRendering()
{
    gGL.glFinish();
}

void GfxDeviceGLES30::AcquireThreadOwnership()
{
    MakeMainGLContextCurrent();
}

void GfxDeviceGLES30::ReleaseThreadOwnership()
{
    ClearCurrentGLContext();
}

void GfxDeviceGLES30::ReloadResources()
{
    GetBufferManagerGLES30().InvalidateAll();
    GetFramebufferCache().Invalidate();
    CreateDisplayFramebuffer();
    m_QuadIndices = nullptr;
    RecreateAllVBOs();
    ReloadGraphicsResources(7);
    DeleteFixedFunctionProgramsGLES30();
    InvalidateState();
}

intptr_t GfxDeviceGLES30::GetNativeTextureID(TextureID texture)
{
    return TextureIdMap::QueryNativeTexture(texture);
}

bool GfxDeviceGLES30::IsPositionRequiredForTexGen(int unit) const
{
    return unit < m_BoundUnitCount && !m_Program && m_Units[unit].needsPosition;
}

bool GfxDeviceGLES30::IsNormalRequiredForTexGen(int unit) const
{
    return unit < m_BoundUnitCount && !m_Program && m_Units[unit].needsNormal;
}

bool GfxDeviceGLES30::IsPositionRequiredForTexGenAny() const
{
    return m_NeedsPositionMask != 0 && !m_Program;
}

bool GfxDeviceGLES30::IsNormalRequiredForTexGenAny() const
{
    return m_NeedsNormalMask != 0 && !m_Program;
}

