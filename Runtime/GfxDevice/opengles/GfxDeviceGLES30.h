/*
 * Declares the ES 3 render device, which keeps its drawing target as a pointer to a frame buffer
 * cached under the surfaces attached to it. Surfaces cross the interface as handles;
 * SetRenderTargets turns a set of them into a frame buffer and makes it current, and resolves,
 * grabs, screenshots and size queries then work from that one. The display has an entry of its
 * own, keyed by two placeholder surfaces inside the device until a shell puts its own pair in
 * their place.
 */
#pragma once

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES30.h"

class DataBufferGLES30;

// The OpenGL ES 3 device: the shared GLES state over ES 3 frame buffers, buffer pool, texture storage and
// transform-feedback skinning.
class GfxDeviceGLES30 : public GfxDeviceGLES
{
public:
    GfxDeviceGLES30();
    ~GfxDeviceGLES30() override;

    void InvalidateState() override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override;
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;
    void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) override;
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertData, const BoneInfluence* skinData,
                              bool dirty) override;
    void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const float* poses) override;

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 TextureDimension dim, RenderTextureFormat format,
                                                 uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                 TextureDimension dim, DepthBufferFormat depthFormat,
                                                 uint32_t flags) override;
    // Takes the handle by reference because it is set to null, even where the surface belongs to a
    // back buffer and is kept.
    void DestroyRenderSurface(RenderSurfaceHandle& rs) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                          int face) override;
    // The source has to be a colour attachment of the current frame buffer; for another surface
    // the call returns without copying.
    void ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) override;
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
    // Passing the previous surface reuses its object, so frame buffers cached under its address
    // still match.
    RenderSurfaceHandle CreateDisplaySurface(RenderSurfaceHandle previous, bool color, int width, int height,
                                             int samples) override;
    void DestroyDisplaySurface(RenderSurfaceHandle surface) override;
    void RegisterDisplayFramebuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth, unsigned framebuffer) override;
    void SetBackBufferSurfaces(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    // The result is false, with nothing copied, when format, size or samples rule out a plain
    // blit.
    bool CopyColorSurfaceIntoTarget(RenderSurfaceHandle source, int dx, int dy) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void ReloadResources() override;
    RenderTextureFormat GetDefaultRTFormat() const override { return RenderTextureFormat(0); }
    RenderTextureFormat GetDefaultHDRRTFormat() const override { return RenderTextureFormat(2); }
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;

    // The GL frame buffer the frame is drawn into.
    uint32_t GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    FramebufferCacheGLES30& GetFramebufferCache();

private:
    // Returns null for a dimension other than 2D or cube, and both callers hand that null on as
    // the surface handle.
    RenderSurfaceGLES30* CreateTextureSurface(TextureID texture, TextureDimension dim, uint32_t format, int width,
                                              int height, bool shadowMap);
    // The display's frame buffer, keyed by the back-buffer placeholders.
    void CreateDisplayFramebuffer();
    void BindDisplayFramebuffer();
    // Drops the cached frame buffers holding the surface, leaving the current one first when it does.
    void ForgetSurfaceFramebuffers(RenderSurfaceGLES30* surface);
    uint32_t DisplayColorBuffer() const;

    DataBufferGLES30* m_QuadIndices = nullptr;
    // Zero stands for the window's own buffer, whose parts GL names GL_BACK, GL_COLOR and so on
    // instead of by attachment points.
    uint32_t m_DefaultFramebuffer = 0;
    // The frame buffer the device's own back buffer names while a shell's surfaces stand in for it.
    uint32_t m_OwnDisplayFramebuffer = 0;
    // Both placeholders are members and live as long as the device, so they must not be deleted
    // through a handle; DestroyDisplaySurface returns early for them.
    DummyRenderSurfaceGLES30 m_BackBufferColorSurface{0, 0};
    DummyRenderSurfaceGLES30 m_BackBufferDepthSurface{0, 0};
    // Null until GetFramebufferCache is first called, so code reaches the cache through that
    // method.
    FramebufferCacheGLES30* m_FramebufferCache = nullptr;
    // This pointer and the next refer to entries of the cache. Before an entry is removed, another
    // frame buffer has to take its place in both, or they would dangle.
    FramebufferGLES30* m_DisplayFramebuffer = nullptr;
    FramebufferGLES30* m_CurrentFramebuffer = nullptr; // the last one bound through SetRenderTargets
};

// Opens the context when needed, detects the capabilities and makes the device.
GfxDevice* CreateGfxDeviceGLES30();
