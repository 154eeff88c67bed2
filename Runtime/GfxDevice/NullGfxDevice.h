#pragma once

#include <memory>

#include "Runtime/GfxDevice/GfxDevice.h"

// The device that draws nothing. It is the current device whenever no back end runs (before the shell
// creates one, in batch mode, after the device is destroyed), so GetGfxDevice() is never null. It keeps
// the state it is given (matrices, viewport, scissor, sRGB and wireframe flags) so that a query answers
// what was set, creates nothing on the GPU (programs, surfaces, combiners and textures are refused with
// the neutral value), and its buffers take data and draw nothing.
class NullGfxDevice : public GfxDevice
{
public:
    NullGfxDevice();
    ~NullGfxDevice() override;

    void InvalidateState() override {}
    void Clear(uint32_t, const float[4], float, int) override {}
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState*, float) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool) override {}
    void SetWireframe(bool wire) override { m_Wireframe = wire; }
    bool GetWireframe() const override { return m_Wireframe; }

    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_World; }
    const float* GetViewMatrix() const override { return m_View; }
    const float* GetProjectionMatrix() const override { return m_Projection; }
    const float* GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }
    void SetNormalizationBackface(int, bool) override {}
    void SetFFLighting(bool, bool, int) override {}
    void SetMaterial(const float[4], const float[4], const float[4], const float[4], float) override {}
    void SetColor(const float[4]) override {}
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outValues[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    void GetScissorRect(int outValues[4]) const override;
    TextureCombinersHandle CreateTextureCombiners(int, const TextureStageBinding*, const Prismol::PropertySheet*, bool,
                                                  bool) override
    {
        return nullptr;
    }
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override { textureCombiners = nullptr; }
    void SetTextureCombiners(TextureCombinersHandle, const Prismol::PropertySheet*) override {}
    void SetTexture(ShaderType, int, int, TextureID, TextureDimension, float) override {}
    void SetTextureParams(TextureID, TextureDimension, TextureFilterMode, TextureWrapMode, int, bool, int) override {}
    void SetTextureTransform(int, TextureDimension, int, bool, const float[16]) override {}
    void SetTextureName(TextureID, const char*) override {}

    // No program is made: the caller keeps what the output says and draws nothing with it.
    GpuProgram* CreateGpuProgram(const EngineString&, CreateGpuProgramOutput&) override { return nullptr; }
    void SetShadersMainThread(GpuProgramFogVariants*[kShaderTypeCount], const Prismol::PropertySheet*) override {}
    bool IsShaderActive(ShaderType) const override { return false; }
    void DestroySubProgram(GpuProgramFogVariants*) override {}
    void DisableLights(int) override {}
    void SetLight(int, const GfxVertexLight&) override {}
    void SetAmbient(const float[4]) override {}
    void EnableFog(const GfxFogParams&) override {}
    void DisableFog() override {}

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    // Lends no chunk, so dynamic draws are skipped.
    DynamicVBO& GetDynamicVBO() override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo*) override {}
    void SkinOnGPU(GPUSkinningInfo*, bool) override {}
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const BoneInfluence*, bool) override {}
    void UpdateSkinBonePoses(GPUSkinningInfo*, int, const float*) override {}

    RenderSurfaceHandle CreateRenderColorSurface(TextureID, int, int, int, int, TextureDimension, RenderTextureFormat,
                                                 uint32_t) override
    {
        return nullptr;
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID, int, int, int, TextureDimension, DepthBufferFormat,
                                                 uint32_t) override
    {
        return nullptr;
    }
    void DestroyRenderSurface(RenderSurfaceHandle& rs) override { rs = nullptr; }
    void SetRenderTargets(int, RenderSurfaceHandle*, RenderSurfaceHandle, int, int) override {}
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle&) override {}
    RenderSurfaceHandle GetActiveRenderColorSurface(int) const override { return nullptr; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return nullptr; }
    // A render texture asking for the default formats keeps them as asked (7 default, 9 default HDR).
    RenderTextureFormat GetDefaultRTFormat() const override { return RenderTextureFormat(7); }
    RenderTextureFormat GetDefaultHDRRTFormat() const override { return RenderTextureFormat(9); }

    void UploadTexture2D(TextureID, TextureDimension, const uint8_t*, int, int, int, TextureFormat, int, uint32_t, int,
                         int, int) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, TextureFormat, int) override {}
    void UploadTextureCube(TextureID, const uint8_t*, int, int, int, TextureFormat, int, uint32_t, int) override {}
    void UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, TextureFormat, int, uint32_t) override {}
    void DeleteTexture(TextureID) override {}
    // No native texture is entered into the id map.
    void RegisterNativeTexture(TextureID, intptr_t) override {}
    bool HandlesFrameStatsReset() const override { return false; }

    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrame() override {}
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    void ImmediateVertex(float, float, float) override {}
    void ImmediateNormal(float, float, float) override {}
    void ImmediateColor(float, float, float, float) override {}
    void ImmediateTexCoordAll(float, float, float) override {}
    void ImmediateTexCoord(int, float, float, float) override {}
    void ImmediateBegin(GfxPrimitiveType) override {}
    void ImmediateEnd() override {}
    bool CaptureScreenshot(int, int, int, int, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) override {}
    void BeforeDrawCall(bool) override {}
    bool IsPositionRequiredForTexGen(int) const override { return false; }
    bool IsNormalRequiredForTexGen(int) const override { return false; }
    bool IsPositionRequiredForTexGenAny() const override { return false; }
    bool IsNormalRequiredForTexGenAny() const override { return false; }
    void ReloadResources() override {}
    // Nothing to call back into: no native rendering happens.
    void RunNativeRenderCallbacks(int) override {}

private:
    struct States;
    std::unique_ptr<States> m_States;
    std::unique_ptr<DynamicVBO> m_DynamicVBO;
    float m_World[16];
    float m_View[16];
    float m_Projection[16];
    float m_DeviceProjection[16];
    int m_Viewport[4] = {0, 0, 0, 0};
    int m_Scissor[4] = {0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
};

// The process's one null device: made on first use and never destroyed, so it outlives every caller.
NullGfxDevice& GetNullGfxDevice();
