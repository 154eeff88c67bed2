#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The OpenGL ES 2 render surfaces, the target sets drawn into and the frame buffers made for them.

// A colour or depth surface: a GL texture (through its texture id), a render buffer, or a GL object of
// the shell's display.
struct RenderSurfaceGLES2 : RenderSurfaceBase
{
    uint8_t discardOnLeave = 0; // contents are not needed once the target set changes
    uint8_t clearOnBind = 0;    // contents are cleared when the target set is next bound
    uint32_t glName = 0;        // render buffer, or the shell's GL object
    int32_t format = 0;         // RenderTextureFormat (colour) or depth format (0 none, 1 16-bit, 2 24-bit + stencil)
    int32_t dimension = 0;      // colour: 2 or 4 (cube); depth: 1 when packed depth-stencil
};

// What a draw goes into; compared as a whole.
struct RenderTargetSetupGLES2
{
    RenderSurfaceGLES2* colors[4] = {};
    RenderSurfaceGLES2* depth = nullptr;
    int32_t count = 0;
    int32_t mipLevel = 0;
    int32_t face = -1;

    bool Uses(const RenderSurfaceGLES2* surface) const;
    friend bool operator==(const RenderTargetSetupGLES2& a, const RenderTargetSetupGLES2& b);
    friend bool operator<(const RenderTargetSetupGLES2& a, const RenderTargetSetupGLES2& b);
};

// The GL internal format and pixel type of a colour render-texture format; false when it has no storage.
bool GetColorTextureFormatGLES20(int format, bool srgb, uint32_t& glFormat, uint32_t& glType);
// Render-buffer storage of a colour format (RGBA8 or RGB565; 0 for others).
uint32_t GetColorRenderbufferFormatGLES20(int format);
// The engine format of the bound frame buffer's colour bits: 0 RGBA8, 5 RGBA4, 6 RGB5A1, 4 RGB565.
int ReadDefaultColorFormatGLES20();

// Frame buffers by target set. Misses are built from the set's surfaces; an incomplete frame buffer is
// logged and kept, so it is not rebuilt every bind.
class FramebufferCacheGLES2
{
public:
    // The frame buffer of the set, made (and left bound, built set) on a miss.
    uint32_t Get(const RenderTargetSetupGLES2& setup, bool* built = nullptr);
    // Enters a frame buffer made elsewhere (the display's).
    void Register(const RenderTargetSetupGLES2& setup, uint32_t framebuffer) { m_Entries[setup] = framebuffer; }
    bool Find(const RenderTargetSetupGLES2& setup, uint32_t& framebuffer) const;
    // Drops every frame buffer whose set uses the surface, deleting it (stripped of its attachments, the
    // binding restored) unless it belongs to someone else.
    void Forget(const RenderSurfaceGLES2* surface, bool deleteNames);
    // A lost context: the names are gone already.
    void Clear() { m_Entries.clear(); }
    size_t GetCount() const { return m_Entries.size(); }

private:
    uint32_t Build(const RenderTargetSetupGLES2& setup);
    std::map<RenderTargetSetupGLES2, uint32_t> m_Entries;
};
