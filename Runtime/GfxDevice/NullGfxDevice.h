#pragma once

#include <memory>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCommandList.h"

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

    // The command list's Value calls: each does nothing but what its overload of Keep keeps (below).
#define GFX_VALUE_ROW(name, ret, flow, client, params, ...) ret name params override;
    GFX_DEVICE_VALUE_COMMANDS
#undef GFX_VALUE_ROW

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState*, float) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    bool GetWireframe() const override { return m_Wireframe; }

    void GetMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_World; }
    const float* GetViewMatrix() const override { return m_View; }
    const float* GetProjectionMatrix() const override { return m_Projection; }
    const float* GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }
    void GetViewport(int outValues[4]) const override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    void GetScissorRect(int outValues[4]) const override;
    TextureCombinersHandle CreateTextureCombiners(int, const TextureStageBinding*, const Prismol::PropertySheet*, bool,
                                                  bool) override
    {
        return nullptr;
    }
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override { textureCombiners = nullptr; }
    void SetTextureCombiners(TextureCombinersHandle, const Prismol::PropertySheet*) override {}
    void SetTextureName(TextureID, const char*) override {}

    // No program is made: the caller keeps what the output says and draws nothing with it.
    GpuProgram* CreateGpuProgram(const EngineString&, CreateGpuProgramOutput&) override { return nullptr; }
    void SetShadersMainThread(GpuProgramFogVariants*[kShaderTypeCount], const Prismol::PropertySheet*) override {}
    bool IsShaderActive(ShaderType) const override { return false; }
    void DestroySubProgram(GpuProgramFogVariants*) override {}
    void SetLight(int, const GfxVertexLight&) override {}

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
    // No native texture is entered into the id map.
    void RegisterNativeTexture(TextureID, intptr_t) override {}
    bool HandlesFrameStatsReset() const override { return false; }

    void PresentFrame() override {}
    bool IsValidState() override { return true; }
    bool CaptureScreenshot(int, int, int, int, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) override {}
    void BeforeDrawCall(bool) override {}
    bool IsPositionRequiredForTexGen(int) const override { return false; }
    bool IsNormalRequiredForTexGen(int) const override { return false; }
    bool IsPositionRequiredForTexGenAny() const override { return false; }
    bool IsNormalRequiredForTexGenAny() const override { return false; }
    void ReloadResources() override {}

private:
    // A Value call keeps nothing (NullGfxDevice.cpp) but for the state below and what every device keeps.
    template<GfxCommand command, class... A>
    typename GfxCommandTraits<command>::Result Keep(GfxValueCall<command>, const A&...);
    GFX_VALUE_CALLS_KEPT_BY_THE_BASE(Keep)
    void Keep(GfxValueCall<kGfxCmd_SetSRGBWrite>, bool enable) { m_SRGBWrite = enable; }
    void Keep(GfxValueCall<kGfxCmd_SetWireframe>, bool wire) { m_Wireframe = wire; }
    void Keep(GfxValueCall<kGfxCmd_SetWorldMatrix>, const float matrix[16]);
    void Keep(GfxValueCall<kGfxCmd_SetViewMatrix>, const float matrix[16]);
    void Keep(GfxValueCall<kGfxCmd_SetProjectionMatrix>, const float matrix[16]);
    void Keep(GfxValueCall<kGfxCmd_SetViewport>, int x, int y, int width, int height);
    void Keep(GfxValueCall<kGfxCmd_SetScissorRect>, int x, int y, int width, int height);
    void Keep(GfxValueCall<kGfxCmd_DisableScissor>) { m_ScissorEnabled = false; }
    void Keep(GfxValueCall<kGfxCmd_BeginFrame>) { m_InsideFrame = true; }
    void Keep(GfxValueCall<kGfxCmd_EndFrame>) { m_InsideFrame = false; }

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
