/*
 * Translates render-texture formats into GL formats and keeps one frame buffer object per set of
 * render targets. Get looks the set up in an ordered map and, on a miss, lets Build create the
 * object, attach the surfaces and leave it bound. The map key holds the surface pointers
 * themselves, so Forget has to run before a surface goes away; otherwise a new surface at the same
 * address would find the old frame buffer.
 */
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES20.h"

#include <algorithm>
#include <tuple>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES30.h"
#include "Runtime/Pixels/TextureFormat.h"

namespace
{
constexpr uint32_t kGLSRGBAlphaEXT = 0x8C42, kGLRedEXT = 0x1903, kGLRGEXT = 0x8227, kGLRGBA8OES = 0x8058;

// Equality and ordering both use this key, so they cannot disagree, which std::map depends on.
// Pointers become integers because comparing unrelated pointers with < has no guaranteed order. A
// face of -1 turns into the largest uint32_t and sorts after 0 to 5. All four colour pointers take
// part, even those beyond count.
auto Key(const RenderTargetSetupGLES2& s)
{
    return std::make_tuple(uintptr_t(s.colors[0]), uintptr_t(s.colors[1]), uintptr_t(s.colors[2]),
                           uintptr_t(s.colors[3]), uintptr_t(s.depth), uint32_t(s.count), uint32_t(s.mipLevel),
                           uint32_t(s.face));
}

// Zero stands for "no texture" and sends Build to the surface's render buffer instead.
GLuint TextureName(const RenderSurfaceGLES2* surface)
{
    return surface ? GLuint(TextureIdMap::QueryNativeTexture(surface->textureID)) : 0;
}
} // namespace

bool RenderTargetSetupGLES2::Uses(const RenderSurfaceGLES2* surface) const
{
    if (depth == surface)
        return true;
    // The second bound keeps the loop inside the array should count exceed 4.
    for (int i = 0; i < count && i < 4; ++i)
        if (colors[i] == surface)
            return true;
    return false;
}

bool operator==(const RenderTargetSetupGLES2& a, const RenderTargetSetupGLES2& b)
{
    return Key(a) == Key(b);
}

bool operator<(const RenderTargetSetupGLES2& a, const RenderTargetSetupGLES2& b)
{
    return Key(a) < Key(b);
}

bool GetColorTextureFormatGLES20(int format, bool srgb, uint32_t& glFormat, uint32_t& glType)
{
    // The half-float type reported by the capabilities wins; the constant serves only when they
    // hold zero.
    const uint32_t half = gGraphicsCaps.gles.halfFloatType ? gGraphicsCaps.gles.halfFloatType : 0x8D61;
    switch (format)
    {
    // The only format for which srgb changes the result; the others ignore it.
    case 0: glFormat = srgb ? kGLSRGBAlphaEXT : GL_RGBA, glType = GL_UNSIGNED_BYTE; return true;
    case 2: glFormat = GL_RGBA, glType = half; return true;
    case 4: glFormat = GL_RGB, glType = GL_UNSIGNED_SHORT_5_6_5; return true;
    case 5: glFormat = GL_RGBA, glType = GL_UNSIGNED_SHORT_4_4_4_4; return true;
    case 6: glFormat = GL_RGBA, glType = GL_UNSIGNED_SHORT_5_5_5_1; return true;
    case 11: glFormat = GL_RGBA, glType = GL_FLOAT; return true;
    case 12: glFormat = kGLRGEXT, glType = GL_FLOAT; return true;
    case 13: glFormat = kGLRGEXT, glType = half; return true;
    case 14: glFormat = kGLRedEXT, glType = GL_FLOAT; return true;
    case 15: glFormat = kGLRedEXT, glType = half; return true;
    case 16: glFormat = kGLRedEXT, glType = GL_UNSIGNED_BYTE; return true;
    default: glFormat = glType = 0; return false;
    }
}

uint32_t GetColorRenderbufferFormatGLES20(int format)
{
    return format == 0 ? kGLRGBA8OES : format == 4 ? GL_RGB565 : 0;
}

int ReadDefaultColorFormatGLES20()
{
    switch (GetDefaultFramebufferFormatGLES30())
    {
    case GL_RGBA4: return 5;
    case GL_RGB5_A1: return 6;
    case GL_RGB565: return 4;
    default: return 0;
    }
}

bool FramebufferCacheGLES2::Find(const RenderTargetSetupGLES2& setup, uint32_t& framebuffer) const
{
    auto found = m_Entries.find(setup);
    if (found == m_Entries.end())
        return false;
    framebuffer = found->second;
    return true;
}

uint32_t FramebufferCacheGLES2::Get(const RenderTargetSetupGLES2& setup, bool* built)
{
    uint32_t name = 0;
    if (built)
        *built = false;
    // A hit binds nothing, so the caller has to bind the returned name itself. Only a miss changes
    // the GL binding, through Build.
    if (Find(setup, name))
        return name;
    name = Build(setup);
    if (built)
        *built = true;
    // Stored even if the frame buffer is incomplete, so the same set is a hit next time.
    m_Entries.emplace(setup, name);
    return name;
}

uint32_t FramebufferCacheGLES2::Build(const RenderTargetSetupGLES2& setup)
{
    const GraphicsCapsGLES& gles = gGraphicsCaps.gles;
    GLuint name = 0;
    gGL.glGenFramebuffers(1, &name);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, name);
    bool multisampledColor = false;
    GLenum drawBuffers[4] = {};
    const int count = std::clamp(setup.count, 0, 4);
    for (int i = 0; i < count; ++i)
    {
        const RenderSurfaceGLES2* surface = setup.colors[i];
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + GLenum(i);
        const GLuint texture = TextureName(surface);
        // Colour surfaces without a texture, and those with a depth format, are attached as render
        // buffers. An empty slot attaches buffer 0 and gets GL_NONE as its draw buffer, which
        // keeps later slots at their own index.
        if (!surface || !texture || IsDepthRenderTextureFormat(surface->format))
        {
            const GLuint buffer = surface ? surface->glName : 0;
            gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
            drawBuffers[i] = buffer ? attachment : GL_NONE;
            if (buffer && surface->samples > 1 && !gles.hasMultisampleRenderToTexture)
                multisampledColor = true;
            continue;
        }
        // Cube faces are consecutive GL enums: face 3 gives GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, and
        // the default face of -1 is clamped to 0, the positive X face.
        const GLenum target =
            surface->dimension == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(std::clamp(setup.face, 0, 5)) : GL_TEXTURE_2D;
        // Here GL keeps the samples itself and resolves into the single-sampled texture, so the
        // texture can be attached directly.
        if (surface->samples > 1 && gles.hasMultisampleRenderToTexture && gGLExtensions.framebufferTexture2DMultisample)
        {
            using Attach = void (*)(GLenum, GLenum, GLenum, GLuint, GLint, GLsizei);
            reinterpret_cast<Attach>(gGLExtensions.framebufferTexture2DMultisample)(
                GL_FRAMEBUFFER, attachment, target, texture, setup.mipLevel, surface->samples);
            multisampledColor = true;
        }
        else
            gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, texture, setup.mipLevel);
        drawBuffers[i] = attachment;
    }
    // The draw buffer list is state of the frame buffer object, so setting it once while building
    // is enough.
    if (gles.hasDrawBuffers && gGLExtensions.drawBuffers && count > 0)
    {
        using DrawBuffers = void (*)(GLsizei, const GLenum*);
        reinterpret_cast<DrawBuffers>(gGLExtensions.drawBuffers)(count, drawBuffers);
    }
    const RenderSurfaceGLES2* depth = setup.depth;
    const GLuint depthTexture = TextureName(depth);
    const bool packed = depth && depth->dimension == 1;
    // With a multisampled colour target the depth surface's render buffer is used even if it has a
    // texture, because attachments with differing sample counts make a frame buffer incomplete.
    if (!depthTexture || multisampledColor)
    {
        const GLuint buffer = depth ? depth->glName : 0;
        gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer);
        // Depth and stencil share one buffer only for a packed format; otherwise 0 leaves the
        // stencil point empty.
        gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      packed && gGraphicsCaps.hasPackedDepthStencil ? buffer : 0);
    }
    else
    {
        gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
        gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                   packed && gGraphicsCaps.hasPackedDepthStencilTexture ? depthTexture : 0, 0);
    }
    // An incomplete frame buffer draws nothing: say so once, when it is made, and keep it.
    const GLenum status = gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        ZANTH_LOG_ERROR("Framebuffer is not complete: %s", GetFramebufferStatusNameGLES30(status));
    return name;
}

void FramebufferCacheGLES2::Forget(const RenderSurfaceGLES2* surface, bool deleteNames)
{
    GLint previous = 0;
    // The loop binds other frame buffers to strip them, so the caller's binding is remembered
    // first.
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    bool previousDeleted = false;
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (!it->first.Uses(surface))
        {
            ++it;
            continue;
        }
        GLuint name = it->second;
        // Without deleteNames the entry leaves the map and the GL object is not touched.
        if (name && deleteNames)
        {
            gGL.glBindFramebuffer(GL_FRAMEBUFFER, name);
            // Attaching texture 0 empties the point whatever it held, render buffers included.
            for (int i = 0; i < std::clamp(it->first.count, 0, 4); ++i)
                gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(i), GL_TEXTURE_2D, 0, 0);
            gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            gGL.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
            gGL.glDeleteFramebuffers(1, &name);
            // Noted because later rounds would bind this name again after its object is gone.
            previousDeleted = previousDeleted || GLint(name) == previous;
        }
        // erase returns the next entry, which keeps the walk valid while entries are removed.
        it = m_Entries.erase(it);
    }
    // The caller's frame buffer no longer exists, so the binding ends at 0 rather than at a
    // deleted name.
    if (previousDeleted)
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
