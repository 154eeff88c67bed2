#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The OpenGL ES 3 render surfaces: textures, cube textures, renderbuffers, cube renderbuffers and
// placeholders without a GL object, and the cache of the frame buffers made from them.

enum RenderSurfaceKindGLES30
{
    kSurfaceTexture2D = 0,
    kSurfaceTextureCube = 1,
    kSurfaceRenderbuffer = 2,
    kSurfaceRenderbufferCube = 3,
    kSurfacePlaceholder = 4,
};

// GL_BGRA_EXT, the channel order of window systems' buffers (a texture format by extension).
constexpr uint32_t kBGRAFormatGLES30 = 0x80E1;

class RenderSurfaceGLES30 : public RenderSurfaceBase
{
public:
    RenderSurfaceGLES30(int kind, uint32_t internalFormat, int width, int height, int samples);
    virtual ~RenderSurfaceGLES30() = default;
    RenderSurfaceGLES30(const RenderSurfaceGLES30&) = delete;
    RenderSurfaceGLES30& operator=(const RenderSurfaceGLES30&) = delete;
    // Attaches to the bound frame buffer.
    virtual void AttachColor(int index, int face) = 0;
    virtual void AttachDepth(int face) = 0;

    int kind;
    uint32_t internalFormat; // 0 for placeholders
    uint32_t discard = 0;    // bit 0: invalidate the contents at the next bind
    bool mipmapsWhenLeft = false; // a mip-mapped texture whose levels are made again once drawing into it ends
    // Stored top row first: its frame buffers say so to the driver, which then copies it to a window
    // system's buffer, stored the same way, row for row.
    bool topRowFirst = false;
};

class RenderTexture2DGLES30 : public RenderSurfaceGLES30
{
public:
    RenderTexture2DGLES30(TextureID texture, uint32_t internalFormat, int width, int height);
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
};

class RenderTextureCubeGLES30 : public RenderSurfaceGLES30
{
public:
    RenderTextureCubeGLES30(TextureID texture, uint32_t internalFormat, int width, int height);
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
};

class RenderBufferGLES30 : public RenderSurfaceGLES30
{
public:
    // A non-zero existing name is adopted without GL calls.
    RenderBufferGLES30(uint32_t internalFormat, int width, int height, int samples, uint32_t existingName);
    ~RenderBufferGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
    uint32_t GetName() const { return m_Name; }
    // The context that owned the name is gone.
    void ForgetName() { m_Name = 0; }

private:
    uint32_t m_Name = 0;
};

class RenderBufferCubeGLES30 : public RenderSurfaceGLES30
{
public:
    RenderBufferCubeGLES30(uint32_t internalFormat, int width, int height, int samples);
    ~RenderBufferCubeGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;

private:
    RenderBufferGLES30* m_Faces[6];
};

class DummyRenderSurfaceGLES30 : public RenderSurfaceGLES30
{
public:
    DummyRenderSurfaceGLES30(int w, int h) : RenderSurfaceGLES30(kSurfacePlaceholder, 0, w, h, 1) {}
    void AttachColor(int, int) override {}
    void AttachDepth(int) override {}
};

struct FramebufferKeyGLES30
{
    int colorCount = 0;
    RenderSurfaceGLES30* colors[4] = {};
    RenderSurfaceGLES30* depth = nullptr;
    int face = -1;

    friend bool operator<(const FramebufferKeyGLES30& a, const FramebufferKeyGLES30& b)
    {
        return std::tie(a.colorCount, a.depth, a.face, a.colors[0], a.colors[1], a.colors[2], a.colors[3]) <
               std::tie(b.colorCount, b.depth, b.face, b.colors[0], b.colors[1], b.colors[2], b.colors[3]);
    }
};

struct FramebufferGLES30
{
    uint32_t name = 0;
    FramebufferKeyGLES30 key;
    bool owned = true;        // false for a frame buffer made by someone else (the display's)
    uint32_t status = 0;      // glCheckFramebufferStatus at creation; 0 for adopted ones
    bool IsComplete() const;
};

class FramebufferCacheGLES30
{
public:
    FramebufferCacheGLES30() = default;
    ~FramebufferCacheGLES30() { Clear(); }
    FramebufferCacheGLES30(const FramebufferCacheGLES30&) = delete;
    FramebufferCacheGLES30& operator=(const FramebufferCacheGLES30&) = delete;

    // The frame buffer of the attachments, made on first use; an existing GL name is adopted (not owned).
    FramebufferGLES30* GetFramebuffer(const FramebufferKeyGLES30& key, uint32_t existingName = 0, bool adopt = false);
    // The attachments are drawn through someone else's frame buffer of that name (the entry is kept, so
    // pointers to it stay valid while the name changes).
    FramebufferGLES30* AdoptFramebuffer(const FramebufferKeyGLES30& key, uint32_t name);
    // A frame buffer of single-sample renderbuffers of the formats (0: none), kept for reuse.
    FramebufferGLES30* GetTempFramebuffer(uint32_t colorFormat, uint32_t depthFormat, int width, int height);
    // Deletes every frame buffer that holds the surface.
    void RemoveSurface(const RenderSurfaceGLES30* surface);
    void Clear();
    // The context is gone: forget every GL name without deleting it.
    void Invalidate();
    size_t GetFramebufferCount() const { return m_Framebuffers.size(); }

private:
    std::map<FramebufferKeyGLES30, FramebufferGLES30*> m_Framebuffers;
    std::map<std::tuple<uint32_t, int, int>, RenderBufferGLES30*> m_TempRenderbuffers;
};

// GL internal formats of the engine's render-texture and depth formats.
uint32_t GetColorFormatGLES30(int renderTextureFormat);
uint32_t GetDepthFormatGLES30(int depthFormat);
uint32_t GetDepthStencilFormatGLES30(int depthFormat);
// Pixel format and type for glTexImage2D of an internal format; 0, 0 for unknown ones.
void GetTransferFormatGLES30(uint32_t internalFormat, uint32_t& format, uint32_t& type);
// The internal format of the bound frame buffer from its bit depths; 0 when none matches.
uint32_t GetDefaultFramebufferFormatGLES30();
// Name of an incomplete frame-buffer status for messages.
const char* GetFramebufferStatusNameGLES30(uint32_t status);
bool IsIntegerFormatGLES30(uint32_t internalFormat);

// Binds the frame buffer with its draw buffers, invalidating attachments whose contents were discarded.
void BindFramebufferGLES30(FramebufferGLES30& framebuffer);
