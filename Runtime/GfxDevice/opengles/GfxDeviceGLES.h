#pragma once

#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateTable.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/opengles/GLESStateCaches.h"
#include "Runtime/GfxDevice/opengles/GlslUniforms.h"

class FixedFunctionProgramGLES;
class GlslGpuProgramGLES;

// Interned state records with the GL values they translate to.
struct DeviceBlendStateGLES : DeviceBlendState
{
    uint32_t srcRGB, dstRGB, srcAlpha, dstAlpha, opRGB, opAlpha;
    uint32_t colorMask;
    bool blendOff;
    uint32_t alphaFunc; // GL compare function of the alpha test
};
struct DeviceDepthStateGLES : DeviceDepthState
{
    uint32_t glFunc;
};
struct DeviceStencilStateGLES : DeviceStencilState
{
    uint32_t funcFront, failFront, zfailFront, passFront;
    uint32_t funcBack, failBack, zfailBack, passBack;
};
struct DeviceRasterStateGLES : DeviceRasterState
{
};

// The fixed-function stages of a pass, bound by SetTextureCombiners; handed out as the interface's opaque
// combiner handle.
struct TextureCombinersGLES
{
    int count = 0;
    uint32_t colorCombiners[8] = {};
    uint32_t alphaCombiners[8] = {};
    TextureStageBinding stages[8]; // the texture and colour properties each stage reads
};
// A combiner record of count stages with their colour and alpha combiner words.
TextureCombinersHandle CreateTextureCombinersGLES(int count, const uint32_t* colorCombiners, const uint32_t* alphaCombiners);

// One vertex of immediate mode: position, normal, RGBA8 colour, 32 texture-coordinate sets.
struct ImmediateVertexGLES
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[32][3];
};
static_assert(sizeof(ImmediateVertexGLES) == 412, "immediate vertex layout");

// GL values of the engine's compare functions; 0 (disabled) behaves as always.
uint32_t TranslateCompareFunctionGLES(int function);

// What the two OpenGL ES devices share: every GL state they touch cached, transforms, texture units,
// lights and fog, the fixed-function program choice, GLSL program upload and immediate-mode collection.
// Render targets, texture upload, buffers and frames are each device's own.
class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    ~GfxDeviceGLES() override;

    void InvalidateState() override;
    void PrepareExternalAccess() override {}
    void FinishExternalAccess() override { InvalidateState(); }
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool) override {}
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }

    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_World; }
    const float* GetViewMatrix() const override { return m_View; }
    const float* GetProjectionMatrix() const override { return m_Projection; }
    const float* GetDeviceProjectionMatrix() const override { return GetProjectionMatrix(); }
    void SetNormalizationBackface(int mode, bool backface) override;
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outValues[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
    void GetScissorRect(int outValues[4]) const override;
    TextureCombinersHandle CreateTextureCombiners(int count, const TextureStageBinding* texEnvs,
                                                  const Prismol::PropertySheet* props, bool hasVertexColorOrLighting,
                                                  bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
    void SetTextureCombiners(TextureCombinersHandle textureCombiners, const Prismol::PropertySheet* props) override;
    // An engine texture without a GL name binds no texture on the unit.
    void SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture, TextureDimension dim,
                    float bias) override;
    void SetTextureParams(TextureID texture, TextureDimension texDim, TextureFilterMode filter, TextureWrapMode wrap,
                          int anisoLevel, bool hasMipMap, int colorSpace) override;
    void SetTextureTransform(int unit, TextureDimension dim, int texGen, bool identity, const float matrix[16]) override;
    void SetTextureName(TextureID, const char*) override {}

    bool IsShaderActive(ShaderType type) const override;
    void DestroySubProgram(GpuProgramFogVariants* subprogram) override;
    void SetConstantBufferInfo(int id, int size) override { m_ConstantBuffers.SetCBInfo(id, size); }
    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    void DeleteTexture(TextureID texture) override;

    bool IsValidState() override { return true; }
    bool HandleInvalidState() override;
    void FinishRendering() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForTexGenAny() const override;
    bool IsNormalRequiredForTexGenAny() const override;
    intptr_t GetNativeTextureID(TextureID texture) override;

    bool IsCombineModeSupported(unsigned) override { return true; }
    void SetTextureCombinersThreadable(TextureCombinersHandle textureCombiners, const TexEnvData* texEnvData,
                                       const float (*texColors)[4]) override;
    void SetShadersThreadable(int zero, GpuProgram* programs[kShaderTypeCount],
                              const GpuProgramParameters* params[kShaderTypeCount],
                              const uint8_t* paramsBuffer[kShaderTypeCount]) override;
    // Builds the fog variant of a GLSL program and reflects its uniforms into that mode's parameters.
    void CreateShaderParameters(GpuProgramFogVariants* program, FogMode fogMode) override;

    // The vertex buffers tell the device whether the mesh has a vertex colour before each draw.
    void SetVertexColorPresent(bool present) { m_HasVertexColor = present ? 1 : 0; }
    // Binds a GLSL program for the next draws (the set-up that SetShadersThreadable does for passes).
    void SetGlslProgram(GlslGpuProgramGLES* program, const GpuProgramParameters* params, const uint8_t* values);
    // Number of distinct generated fixed-function programs of this device's GLSL version.
    int GetFixedFunctionProgramCount() const;
    ConstantBuffersGLES& GetConstantBuffers() { return m_ConstantBuffers; }
    void ForgetProgram(uint32_t program) { m_PerDrawValues.erase(program); }
    // Makes the GL program current through the device's cache.
    void UseProgram(uint32_t program) { UseGLProgram(m_CurrentProgram, program); }
    // Binds a GL 2D texture on unit 0 through the unit cache.
    void BindTextureUnit0(uint32_t name) { BindTextureOnUnit0(name, kTexDim2D); }
    // Enables exactly the vertex attribute arrays of the mask (cached).
    void ApplyAttributeArrays(uint32_t mask) { SetAttributeArrays(mask); }

protected:
    // glslVersion: the version of the generated fixed-function programs (100 or 300).
    explicit GfxDeviceGLES(int glslVersion);

    // The GL name of an engine texture (made when absent), bound on unit 0 for an upload.
    uint32_t BindTextureForUpload(TextureID texture, TextureDimension dimension);
    void BindTextureOnUnit0(uint32_t name, TextureDimension dimension);
    // Whether the colour target takes colour writes (a depth-format colour target does not).
    virtual bool CurrentTargetTakesColor() const { return true; }
    // Whether a partial colour mask must open fully (the driver workaround on multisampled targets).
    virtual bool NeedsFullColorMask() const { return false; }
    void ActivateTextureUnit(int unit);
    void SetAttributeArrays(uint32_t mask);
    void UpdateFrontFace();
    // The GL target of an engine texture dimension; 0 for none.
    static uint32_t TextureTarget(TextureDimension dim);
    // Deletes this device's generated fixed-function programs and shaders.
    void ClearFixedFunctionPrograms();
    // The shared collection of immediate-mode vertices, emptied.
    void ClearImmediateVertices() { m_Immediate.clear(); }

private:
    void UploadPerDrawMatrices(const GpuProgramParameters& params);
    void ApplyPendingShaderValues(const GpuProgramParameters& params, UniformCache& cache);
    void UploadMatrix(const GpuProgramParameters& params, int index, const float* m, bool normalMatrix);
    FixedFunctionProgramGLES* GetFixedFunctionProgram();
    void ResetState();

protected:
    // Transforms.
    float m_World[16];
    float m_View[16];
    float m_Projection[16];
    mutable float m_ModelView[16];
    mutable bool m_WorldViewDirty = true;
    bool m_ProjectionDirty = true;

    // Cached GL state; -1 or 255 mean unset.
    uint32_t m_CurrentProgram = 0;
    float m_AlphaRef = -1.0f;
    int m_ColorMaterial = -1;
    int m_Lighting = -1;
    int m_SeparateSpecular = -1;
    int m_HasVertexColor = 1;
    int m_AlphaFunc = -1;
    int m_BlendEnabled = -1;
    uint32_t m_BlendSrcRGB = 0xFFFFFFFFu, m_BlendDstRGB = 0xFFFFFFFFu, m_BlendSrcAlpha = 0xFFFFFFFFu,
             m_BlendDstAlpha = 0xFFFFFFFFu, m_BlendOpRGB = 0xFFFFFFFFu, m_BlendOpAlpha = 0xFFFFFFFFu;
    int m_CullMode = -1;
    int m_NormalizationMode = -1;
    int m_ScissorEnabled = -1;
    int m_DepthTest = -1;
    uint32_t m_DepthFuncGL = 0xFFFFFFFFu;
    int m_StencilTest = -1;
    int m_PolygonOffsetFill = -1;
    float m_Material[4][4];
    float m_ConstantColor[4];
    float m_Shininess = -1.0f;
    float m_PolygonOffsetFactor = -1000.0f;
    float m_PolygonOffsetUnits = -1000.0f;
    uint32_t m_ColorWriteMask = 255;
    float m_FFColor[4];
    int m_ActiveTextureUnit = -1;
    uint32_t m_NeedsPositionMask = 0;
    uint32_t m_NeedsNormalMask = 0;
    int m_Viewport[4] = {0, 0, 0, 0};
    int m_Scissor[4] = {0, 0, 0, 0};
    bool m_UserBackface = false;
    bool m_WorldBackface = false;
    int m_FrontFace = -1;
    uint32_t m_EnabledAttributes = 0xFFFFFFFFu;

    TextureUnitState m_Units[32];
    int m_LightTypes[8];
    int m_EnabledLights = 0;
    float m_Ambient[4] = {0, 0, 0, 0};

    GfxStateTable<GfxBlendState, DeviceBlendStateGLES> m_BlendStates;
    GfxStateTable<GfxDepthState, DeviceDepthStateGLES> m_DepthStates;
    GfxStateTable<GfxStencilState, DeviceStencilStateGLES> m_StencilStates;
    GfxStateTable<GfxRasterState, DeviceRasterStateGLES> m_RasterStates;
    const DeviceBlendStateGLES* m_CurrentBlend = nullptr;
    const DeviceDepthStateGLES* m_CurrentDepth = nullptr;
    const DeviceStencilStateGLES* m_CurrentStencil = nullptr;
    const DeviceRasterStateGLES* m_CurrentRaster = nullptr;
    int m_StencilRef = -1;

    int m_BoundUnitCount = 0;
    GlslGpuProgramGLES* m_Program = nullptr;
    const GpuProgramParameters* m_ProgramParams = nullptr;
    std::vector<uint8_t> m_ProgramValues;

    std::vector<ImmediateVertexGLES> m_Immediate;
    ImmediateVertexGLES m_CurrentVertex;
    int m_ImmediateMode = 0;

    ConstantBuffersGLES m_ConstantBuffers;
    DynamicVBO* m_DynamicVBO = nullptr;
    // Blend min and max are core in ES 3, an extension in ES 2.
    bool m_HasBlendMinMax = true;
    // The alpha test through GL_QCOM_alpha_test where the driver has it (ES 2), else in the programs only.
    bool m_AlphaTestByExtension = false;

private:
    int m_GlslVersion;

    // The per-draw matrices last sent to each program, so an unchanged draw sends none.
    struct PerDrawValues
    {
        float matrices[kShaderInstanceMatCount][16];
        uint32_t valid = 0;
    };
    std::map<uint32_t, PerDrawValues> m_PerDrawValues;
    PerDrawValues* m_CurrentPerDraw = nullptr;
};

// The six indices of each quad (v+1, v+2, v, v+2, v+3, v for first vertex v), for quadCount quads.
void FillQuadIndexPatternGLES(uint16_t* out, int quadCount);
// A static GL index buffer of that pattern, left bound to GL_ELEMENT_ARRAY_BUFFER.
uint32_t CreateQuadIndexBufferGLES(int quadCount);

// The texture memory record of an engine texture (replacing an earlier one), and its removal.
void RegisterTextureMemoryGLES(TextureID texture, int64_t bytes);
void UnregisterTextureMemoryGLES(TextureID texture);
// GL_TEXTURE_CUBE_MAP_POSITIVE_X .. NEGATIVE_Z, the order of cube faces in the engine's data.
extern const uint32_t kCubeFaceTargetsGLES[6];

// A GL program is about to be deleted: the live device forgets the values it sent to it (names are reused).
void NotifyGLProgramDeleted(uint32_t program);
