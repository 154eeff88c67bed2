#pragma once

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES20.h"
#include "Runtime/GfxDevice/opengles/VBOGLES20.h"

// The OpenGL ES 2 device: the shared GLES state over targets bound lazily through a frame-buffer cache,
// the ES 2 texture upload with its fallbacks, client-memory geometry and GLSL ES 1.00 programs.
class GfxDeviceGLES20 : public GfxDeviceGLES
{
public:
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    void InvalidateState() override;
    void PrepareExternalAccess() override { BindPendingTargets(); }
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    // A null state forgets the current one, so the next state applies whole.
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetViewport(int x, int y, int width, int height) override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void SetTextureParams(TextureID texture, TextureDimension texDim, TextureFilterMode filter, TextureWrapMode wrap,
                          int anisoLevel, bool hasMipMap, int colorSpace) override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo*) override {}
    void SkinOnGPU(GPUSkinningInfo*, bool) override {}
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const BoneInfluence*, bool) override {}
    void UpdateSkinBonePoses(GPUSkinningInfo*, int, const float*) override {}

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 TextureDimension dim, RenderTextureFormat format,
                                                 uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                 TextureDimension dim, DepthBufferFormat depthFormat,
                                                 uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& rs) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                          int face) override;
    void ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle& rs) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;

    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width,
                         int height, TextureFormat format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                         int usageMode, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, int colorSpace) override;
    void UploadTextureCube(TextureID, const uint8_t*, int, int, int, TextureFormat, int, uint32_t, int) override;
    void UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, TextureFormat, int, uint32_t) override;
    bool HandlesFrameStatsReset() const override { return false; }

    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void SetBackBufferFramebuffer(unsigned framebuffer, int width, int height) override;
    RenderSurfaceHandle CreateDisplaySurface(RenderSurfaceHandle previous, bool color, int width, int height,
                                             int samples) override;
    void DestroyDisplaySurface(RenderSurfaceHandle surface) override;
    void RegisterDisplayFramebuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth, unsigned framebuffer) override;
    void SetBackBufferSurfaces(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    void ReloadResources() override;
    RenderTextureFormat GetDefaultRTFormat() const override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;

    // Applies the current target set to GL when it is not applied yet (the next clear, draw, read-back or
    // external access does).
    void BindPendingTargets();
    // The shell's display entries: records for its GL objects (a new one when record is null, with a new
    // texture id), the frame buffer that draws into a pair, and the pair the frame is drawn into.
    RenderSurfaceGLES2* CreateDisplayColorSurfaceGLES2(RenderSurfaceGLES2* record, uint32_t texture,
                                                       uint32_t renderbuffer, int width, int height, bool color32,
                                                       int samples, bool backBuffer);
    RenderSurfaceGLES2* CreateDisplayDepthSurfaceGLES2(RenderSurfaceGLES2* record, uint32_t texture,
                                                       uint32_t renderbuffer, int width, int height, bool stencil,
                                                       int samples, bool backBuffer);
    void RegisterDisplayFramebufferGLES2(RenderSurfaceGLES2* color, RenderSurfaceGLES2* depth, uint32_t framebuffer);
    void SetDisplayBackBufferGLES2(RenderSurfaceGLES2* color, RenderSurfaceGLES2* depth, bool makeCurrent);

    FramebufferCacheGLES2& GetFramebufferCache() { return m_Framebuffers; }
    DrawStateGLES20& GetDrawState() { return m_DrawState; }
    // The colour format of the current target (the back buffer's for the display).
    int GetCurrentColorFormat() const;

protected:
    bool CurrentTargetTakesColor() const override;
    bool NeedsFullColorMask() const override;

private:
    void EnsureDefaultFramebuffer();
    // The previous target set's discard-on-leave contents go.
    void LeaveBoundTargets();
    void DiscardAttachments(bool color, bool depth);
    void ApplyFramebuffer(const RenderTargetSetupGLES2& setup);
    RenderSurfaceGLES2* FillDisplaySurface(RenderSurfaceGLES2* record, uint32_t texture, uint32_t renderbuffer,
                                           int width, int height, int samples, bool backBuffer);
    // The upload fence of drivers that need one: the first re-upload of a frame waits for the GPU.
    void WaitBeforeReupload(TextureID texture);
    RenderSurfaceGLES2* NewSurface(TextureID texture, int width, int height, int samples, uint32_t flags, bool color);
    // A single-sample copy of the current multisampled colour surface (Apple resolve), or null.
    RenderSurfaceGLES2* ResolveToTemporary(int width, int height);
    void ResolveInto(RenderSurfaceGLES2* destination);
    void FinishTemporary(RenderSurfaceGLES2* temporary, int previousFramebuffer);
    const RenderSurfaceBase* CurrentSizeSurface() const;

    DrawStateGLES20 m_DrawState;
    uint32_t m_QuadIndexBuffer = 0; // the immediate-mode quad list
    bool m_UploadFenceDone = false;

    FramebufferCacheGLES2 m_Framebuffers;
    RenderSurfaceGLES2 m_BackBufferColorSurface;
    RenderSurfaceGLES2 m_BackBufferDepthSurface;
    RenderSurfaceGLES2 m_PlaceholderColor;
    RenderSurfaceGLES2 m_PlaceholderDepth;
    RenderTargetSetupGLES2 m_CurrentSetup;
    RenderTargetSetupGLES2 m_BoundSetup;
    RenderTargetSetupGLES2 m_DefaultSetup;
    bool m_TargetsBound = true;
    bool m_DefaultFramebufferKnown = false;
    int m_DefaultColorFormat = 0;
};

// Deletes the generated GLSL ES 1.00 fixed-function programs and shaders (a lost context).
void ClearFixedFunctionProgramCacheGLES20();
// Opens an OpenGL ES 2 context when none exists, detects the capabilities and makes the device.
GfxDevice* CreateGfxDeviceGLES20();
