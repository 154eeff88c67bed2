/*
 * Builds, rebuilds, presents and frees the OpenGL ES buffers behind one display. The engine draws
 * into the multisampled buffer if there is one, else into the target texture, else into the system
 * buffer. PreparePresentGLES carries the picture along that chain into the system buffer, and
 * PresentGLES copies it on to the screen's frame buffer when that is a different one. The
 * capabilities are shared by all surfaces and steer multisampling, packed stencil and
 * invalidation, so InitRenderingGLES has to set them before a surface is built.
 */
#include "Classes/DisplaySurface.h"

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/PlatformLayer/PlatformLayer.h"

namespace
{
GLESCapabilities gCapabilities;

constexpr GLenum kRGBA8 = 0x8058;
constexpr GLenum kRGB565 = 0x8D62;

void CheckGLError(const char* file, int line)
{
    // GL keeps an error until it is asked for, so the line printed is that of the check; the
    // failing call is somewhere between the previous check and this one.
    const GLenum error = gGL.glGetError();
    if (error != GL_NO_ERROR)
        PrintConsole("OpenGLES error 0x%04X in %s:%i\n", unsigned(error), file, line);
}
#define ZANTH_CHECK_GL() CheckGLError(__FILE__, __LINE__)

bool Multisampled(const ZanthDisplaySurfaceGLES& surface)
{
    // A count of 0 or 1 means plain rendering, without a separate buffer to resolve.
    return gCapabilities.supportsMSAA && surface.msaaSamples >= 2;
}

void DeleteRenderbuffer(unsigned& name)
{
    if (name != 0)
        gGL.glDeleteRenderbuffers(1, &name);
    // Zero stands for "none" throughout, so a second delete does nothing and later tests see that
    // the buffer has gone.
    name = 0;
}

void DeleteFramebuffer(unsigned& name)
{
    if (name != 0)
        gGL.glDeleteFramebuffers(1, &name);
    name = 0;
}

void DestroySystemSurface(ZanthDisplaySurfaceGLES& surface)
{
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    DeleteRenderbuffer(surface.systemColorRB);
    // Without a target the depth buffer hangs on the system frame buffer.
    if (surface.targetFB == 0 && surface.msaaFB == 0)
        DeleteRenderbuffer(surface.depthRB);
    // The screen's own frame buffer is not ours to delete.
    if (surface.systemIsScreen != 0)
        surface.systemFB = 0;
    else
        DeleteFramebuffer(surface.systemFB);
    surface.systemIsScreen = 0;
    ZANTH_CHECK_GL();
}

// The depth buffer is not touched here, although it may be attached to one of these frame buffers:
// RecreateSurfaceGLES either makes a new one or attaches the old one to the new target.
void DestroyTargetSurface(ZanthDisplaySurfaceGLES& surface)
{
    if (surface.targetTexture != 0)
        gGL.glDeleteTextures(1, &surface.targetTexture);
    surface.targetTexture = 0;
    DeleteFramebuffer(surface.targetFB);
    DeleteRenderbuffer(surface.msaaColorRB);
    DeleteFramebuffer(surface.msaaFB);
    ZANTH_CHECK_GL();
}

// Whether the screen's frame buffer (RGBA8, 24-bit depth, 8-bit stencil) can be the system buffer.
bool ScreenFits(const ZanthDisplaySurfaceGLES& surface)
{
    // A negative screenFB means there is no screen frame buffer to use; 0 does count, as it names
    // the default frame buffer.
    return surface.screenFB >= 0 && surface.use32bitColor && surface.use24bitDepth;
}

void CreateSystemSurface(ZanthDisplaySurfaceGLES& surface)
{
    // The old surface goes first, while systemIsScreen still tells whether systemFB may be
    // deleted.
    DestroySystemSurface(surface);
    // Set before the early return below, because CreateTargetSurface stores the multisampled
    // buffer in this format too, and a multisample resolve needs the same format on both sides.
    surface.colorFormat = surface.use32bitColor ? kRGBA8 : kRGB565;
    // The screen's frame buffer has the size and the formats asked for: the engine's frames go straight
    // into it, and nothing is copied at present.
    if (ScreenFits(surface))
    {
        surface.systemFB = unsigned(surface.screenFB);
        surface.systemIsScreen = 1;
        return;
    }
    // The screen's own buffer: the window is drawn from it at present.
    gGL.glGenRenderbuffers(1, &surface.systemColorRB);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRB);
    gGL.glRenderbufferStorage(GL_RENDERBUFFER, surface.colorFormat, GLsizei(surface.systemWidth),
                              GLsizei(surface.systemHeight));
    gGL.glGenFramebuffers(1, &surface.systemFB);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB);
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.systemColorRB);
    ZANTH_CHECK_GL();
}

void CreateTargetSurface(ZanthDisplaySurfaceGLES& surface)
{
    DestroyTargetSurface(surface);
    const GLsizei width = GLsizei(surface.targetWidth), height = GLsizei(surface.targetHeight);
    // A texture is needed when the picture has to be scaled or read. On a 1920 x 1080 system
    // buffer a 960 x 540 target gets one, while a 1920 x 1080 target gets one just when
    // useCVTextureCache is set.
    if (surface.targetWidth != surface.systemWidth || surface.targetHeight != surface.systemHeight ||
        surface.useCVTextureCache)
    {
        // No texture cache here: a readable target is a plain texture.
        gGL.glGenTextures(1, &surface.targetTexture);
        gGL.glBindTexture(GL_TEXTURE_2D, surface.targetTexture);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The texture has one level, so the default minifying filter, which expects mipmaps, would
        // leave it incomplete and unreadable for the copy shader.
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (surface.use32bitColor)
            gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        else
            gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
        gGL.glGenFramebuffers(1, &surface.targetFB);
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFB);
        gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.targetTexture, 0);
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (Multisampled(surface))
    {
        // This does not depend on the texture above. With both, the engine draws into this buffer,
        // the samples are resolved into the texture, and the texture is scaled to the system
        // buffer; without the texture they are resolved straight into the system buffer.
        gGL.glGenRenderbuffers(1, &surface.msaaColorRB);
        gGL.glBindRenderbuffer(GL_RENDERBUFFER, surface.msaaColorRB);
        gGL.glGenFramebuffers(1, &surface.msaaFB);
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, surface.msaaFB);
        gGL.glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface.msaaSamples, surface.colorFormat, width, height);
        gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.msaaColorRB);
    }
    ZANTH_CHECK_GL();
}

void CreateDepthBuffer(ZanthDisplaySurfaceGLES& surface)
{
    DeleteRenderbuffer(surface.depthRB);
    surface.depthFormat = surface.use24bitDepth ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
    // Packed, one buffer serves depth and stencil and is attached at both points below; otherwise
    // the frame buffer gets no stencil.
    const bool packed = surface.use24bitDepth && gCapabilities.supportsPackedDepthStencil;
    if (packed)
        surface.depthFormat = GL_DEPTH24_STENCIL8;
    // Drawn straight into the screen's frame buffer, the engine uses the screen's depth and stencil.
    if (surface.systemIsScreen != 0 && surface.targetFB == 0 && surface.msaaFB == 0)
    {
        // No renderbuffer is made, so depthRB stays 0, and CreateEngineBuffers passes that 0 on
        // for the engine's depth surface.
        surface.depthFormat = GL_DEPTH24_STENCIL8;
        return;
    }
    gGL.glGenRenderbuffers(1, &surface.depthRB);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, surface.depthRB);
    // The sample count has to match the colour buffer's, or the frame buffer is incomplete. The
    // size is the target's, not the system buffer's, because the engine draws at that size.
    if (Multisampled(surface))
        gGL.glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface.msaaSamples, surface.depthFormat,
                                             GLsizei(surface.targetWidth), GLsizei(surface.targetHeight));
    else
        gGL.glRenderbufferStorage(GL_RENDERBUFFER, surface.depthFormat, GLsizei(surface.targetWidth),
                                  GLsizei(surface.targetHeight));
    // The frame buffer is chosen from the names set so far, so the system and target surfaces have
    // to be in place before this.
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, EngineFramebufferGLES(surface));
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.depthRB);
    if (packed)
        gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface.depthRB);
    ZANTH_CHECK_GL();
}

// The buffers the engine draws into, and the screen's own when the engine draws elsewhere, as engine
// render surfaces; earlier surfaces are taken over.
void CreateEngineBuffers(ZanthDisplaySurfaceGLES& surface)
{
    const int api = surface.api;
    // Begins with the system buffer and moves to the multisampled or the target one in the order
    // EngineFramebufferGLES uses, so the colour surface and the frame buffer registered with it
    // describe the same storage. When the engine draws straight into the screen's frame buffer,
    // both names are 0.
    unsigned texture = 0, renderbuffer = surface.systemColorRB;
    if (surface.msaaFB != 0)
        renderbuffer = surface.msaaColorRB;
    else if (surface.targetFB != 0)
        texture = surface.targetTexture, renderbuffer = 0;
    const int width = int(surface.targetWidth), height = int(surface.targetHeight);
    surface.engineColorBuffer = ZanthCreateGLESColorSurface(api, surface.engineColorBuffer, texture, renderbuffer, width,
                                                            height, surface.use32bitColor != 0, surface.msaaSamples, 1);
    surface.engineDepthBuffer = ZanthCreateGLESDepthSurface(api, surface.engineDepthBuffer, 0, surface.depthRB, width,
                                                            height, surface.use24bitDepth != 0, surface.msaaSamples, 1);
    ZanthRegisterGLESBackBuffer(api, surface.engineColorBuffer, surface.engineDepthBuffer, EngineFramebufferGLES(surface));
    if (surface.msaaFB != 0 || surface.targetFB != 0)
    {
        const int systemWidth = int(surface.systemWidth), systemHeight = int(surface.systemHeight);
        surface.systemColorBuffer = ZanthCreateGLESColorSurface(api, surface.systemColorBuffer, 0, surface.systemColorRB,
                                                                systemWidth, systemHeight, surface.use32bitColor != 0, 1, 1);
        // Both names are 0 because this buffer receives a finished colour picture at present and
        // is given no depth storage of its own.
        surface.systemDepthBuffer = ZanthCreateGLESDepthSurface(api, surface.systemDepthBuffer, 0, 0, systemWidth,
                                                                systemHeight, surface.use24bitDepth != 0, 1, 1);
        ZanthRegisterGLESBackBuffer(api, surface.systemColorBuffer, surface.systemDepthBuffer, surface.systemFB);
    }
    else
    {
        // When the engine draws straight into the system buffer, the engine pair already describes
        // it, so a second pair left from an earlier target is released. PreparePresentGLES takes
        // null here as having no system surface to draw the target into.
        ZanthDestroyGLESColorSurface(api, surface.systemColorBuffer);
        ZanthDestroyGLESDepthSurface(api, surface.systemDepthBuffer);
        surface.systemColorBuffer = surface.systemDepthBuffer = nullptr;
    }
}

void DestroyEngineBuffers(ZanthDisplaySurfaceGLES& surface)
{
    ZanthDestroyGLESColorSurface(surface.api, surface.engineColorBuffer);
    ZanthDestroyGLESColorSurface(surface.api, surface.systemColorBuffer);
    ZanthDestroyGLESDepthSurface(surface.api, surface.engineDepthBuffer);
    ZanthDestroyGLESDepthSurface(surface.api, surface.systemDepthBuffer);
    surface.engineColorBuffer = surface.engineDepthBuffer = nullptr;
    surface.systemColorBuffer = surface.systemDepthBuffer = nullptr;
}

// Drops attachments whose contents are no longer needed.
void Invalidate(const GLenum* attachments, int count, GLenum target = GL_FRAMEBUFFER)
{
    // Invalidating is a hint that spares the driver storing or loading the contents; without
    // support they are simply kept.
    if (gCapabilities.supportsDiscardFramebuffer)
        gGL.glInvalidateFramebuffer(target, count, attachments);
}
} // namespace

void InitRenderingGLES(int api)
{
    // OpenGL ES 3 has them all; the OpenGL ES 2 device does not exist here.
    const bool es3 = api >= 3;
    gCapabilities.supportsDiscardFramebuffer = es3;
    gCapabilities.supportsMSAA = es3;
    gCapabilities.supportsPackedDepthStencil = es3;
}

const GLESCapabilities& GetGLESCapabilities()
{
    return gCapabilities;
}

void SetGLESCapabilities(const GLESCapabilities& capabilities)
{
    gCapabilities = capabilities;
}

SurfaceRebuild DecideSurfaceRebuild(ZanthDisplaySurfaceBase& surface, const RenderingSurfaceParams& params,
                                    float screenWidth, float screenHeight, bool systemBufferMissing)
{
    // Compares the request with what the surface holds, then stores the request in it. The
    // comparisons have to come before the assignments, or no change would show. The caller has to
    // act on the answer, since the same question asked again finds the sizes already equal. No GL
    // call is made here.
    SurfaceRebuild rebuild;
    const bool systemSizeChanged = float(surface.systemWidth) != screenWidth || float(surface.systemHeight) != screenHeight;
    const bool samplesChanged = gCapabilities.supportsMSAA && surface.msaaSamples != params.msaaSampleCount;
    // A render size of 0 or less stands for the screen's size, so each axis is held against the
    // request or against the system size. With a 640 x 360 target on a 1280 x 720 screen, -1 x -1
    // differs and rebuilds, while 640 x 360 again does not. A changed screen counts as well,
    // because it decides whether a target texture is needed.
    const bool sizeChanged = (params.renderWidth > 0 && unsigned(params.renderWidth) != surface.targetWidth) ||
                             (params.renderHeight > 0 && unsigned(params.renderHeight) != surface.targetHeight) ||
                             (params.renderWidth <= 0 && surface.targetWidth != surface.systemWidth) ||
                             (params.renderHeight <= 0 && surface.targetHeight != surface.systemHeight) ||
                             systemSizeChanged;
    if (sizeChanged)
        rebuild.target = rebuild.depth = true;
    else
    {
        // At an unchanged size the parts are judged apart: a new depth precision replaces the
        // depth buffer and keeps the target, while a new sample count replaces both, as their
        // counts must agree.
        rebuild.depth = samplesChanged || int(params.use24bitDepth) != surface.use24bitDepth;
        rebuild.target = samplesChanged || int(params.useCVTextureCache) != surface.useCVTextureCache;
    }
    surface.useCVTextureCache = params.useCVTextureCache;
    surface.use32bitColor = params.use32bitColor;
    surface.use24bitDepth = params.use24bitDepth;
    surface.systemWidth = unsigned(screenWidth);
    surface.systemHeight = unsigned(screenHeight);
    surface.targetWidth = params.renderWidth > 0 ? unsigned(params.renderWidth) : surface.systemWidth;
    surface.targetHeight = params.renderHeight > 0 ? unsigned(params.renderHeight) : surface.systemHeight;
    // Without multisampling the count is stored as 0, and samplesChanged above ignores the
    // request, so an unsupported count does not cause a rebuild on every call.
    surface.msaaSamples = gCapabilities.supportsMSAA ? params.msaaSampleCount : 0;
    rebuild.system = systemSizeChanged || systemBufferMissing;
    // A rebuild of depth alone is not counted here; RecreateSurfaceGLES tests for it itself before
    // it renews the engine's surfaces.
    rebuild.engineBuffers = rebuild.system || rebuild.target;
    return rebuild;
}

SurfaceRebuild RecreateSurfaceGLES(ZanthDisplaySurfaceGLES& surface, const RenderingSurfaceParams& params,
                                   float screenWidth, float screenHeight)
{
    GfxDeviceOwnershipScope ownership;
    SurfaceRebuild rebuild =
        DecideSurfaceRebuild(surface, params, screenWidth, screenHeight, !HasSystemSurfaceGLES(surface));
    // A request of 16-bit colour or depth moves the system buffer off the screen's frame buffer, and back
    // onto it when that fits again.
    if (HasSystemSurfaceGLES(surface) && (surface.systemIsScreen != 0) != ScreenFits(surface))
        rebuild.system = rebuild.engineBuffers = true;
    // The order of these steps matters. The system surface sets the colour format that a
    // multisampled target uses, the depth buffer is attached to the frame buffer that results from
    // both, and the engine's surfaces come last because they record the final names.
    if (rebuild.system)
        CreateSystemSurface(surface);
    if (rebuild.target)
        CreateTargetSurface(surface);
    // A target made over the screen's frame buffer gets the depth buffer the screen lent before.
    if (rebuild.depth || rebuild.system || (rebuild.target && surface.systemIsScreen != 0))
        CreateDepthBuffer(surface);
    else if (rebuild.target && surface.depthRB != 0)
    {
        // A new target frame buffer keeps the depth buffer it did not rebuild.
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, EngineFramebufferGLES(surface));
        gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.depthRB);
        // Only the packed format carries stencil; a depth-only buffer attached at this point would
        // make the frame buffer incomplete.
        if (surface.depthFormat == GL_DEPTH24_STENCIL8)
            gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface.depthRB);
    }
    if (rebuild.engineBuffers || rebuild.depth)
        CreateEngineBuffers(surface);
    return rebuild;
}

void DestroySurfaceGLES(ZanthDisplaySurfaceGLES& surface)
{
    GfxDeviceOwnershipScope ownership;
    // The engine's surfaces go first, while the GL names they were made from still exist.
    DestroyEngineBuffers(surface);
    DestroySystemSurface(surface);
    DestroyTargetSurface(surface);
    // Frees the depth buffer that belonged to a target or multisampled buffer; one that hung on
    // the system buffer has already been deleted and its name set to 0.
    DeleteRenderbuffer(surface.depthRB);
    // Settings such as api and screenFB are reset along with the names, so they have to be set
    // again before the surface is reused.
    surface = ZanthDisplaySurfaceGLES();
}

bool HasSystemSurfaceGLES(const ZanthDisplaySurfaceGLES& surface)
{
    // The flag is needed beside the name, because a system buffer that is the default frame buffer
    // has the name 0.
    return surface.systemFB != 0 || surface.systemIsScreen != 0;
}

unsigned EngineFramebufferGLES(const ZanthDisplaySurfaceGLES& surface)
{
    // This can be 0 for a working surface, namely when the engine draws straight into the default
    // frame buffer.
    return surface.msaaFB != 0 ? surface.msaaFB : surface.targetFB != 0 ? surface.targetFB : surface.systemFB;
}

void PrepareFrameGLES(const ZanthDisplaySurfaceGLES& surface)
{
    // Without engine surfaces the bare frame buffer is handed over, together with the size that a
    // surface would have carried.
    if (surface.engineColorBuffer != nullptr)
        ZanthSetGLESBackBuffer(surface.api, surface.engineColorBuffer, surface.engineDepthBuffer);
    else
        ZanthSetGLESBackBufferFramebuffer(surface.api, EngineFramebufferGLES(surface), int(surface.targetWidth),
                                          int(surface.targetHeight));
}

// Brings the finished frame into the system buffer in up to three steps: resolving the samples,
// taking the screenshot and scaling the target. Where the engine drew straight into the system
// buffer there is nothing to resolve or scale, and what remains is the screenshot and dropping
// depth and stencil.
void PreparePresentGLES(ZanthDisplaySurfaceGLES& surface, void (*screenshot)(void*), void* user)
{
    GfxDeviceOwnershipScope ownership;
    const GLint width = GLint(surface.targetWidth), height = GLint(surface.targetHeight);
    GLint previousRead = 0, previousDraw = 0;
    gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    gGL.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    // Where the samples end up: in the target when the picture still has to be scaled or read,
    // otherwise in the system buffer.
    const GLuint resolved = surface.targetFB != 0 ? surface.targetFB : surface.systemFB;
    if (Multisampled(surface) && surface.msaaFB != 0)
    {
        gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.msaaFB);
        gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
        const GLenum depthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        // Just the colour is resolved, so depth and stencil are dropped before the blit and a
        // tile-based GPU need not write them out.
        Invalidate(depthStencil, 2, GL_READ_FRAMEBUFFER);
        // Both rectangles are the same because OpenGL ES 3 does not scale while resolving samples;
        // scaling is left to the target step below.
        gGL.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        ZANTH_CHECK_GL();
    }
    // A screenshot sees the resolved target, before it is scaled to the screen.
    if (surface.allowScreenshot && screenshot != nullptr)
    {
        // Binding GL_FRAMEBUFFER sets the read side too, so a glReadPixels in the callback reads
        // this buffer.
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, resolved);
        screenshot(user);
    }
    if (surface.targetTexture != 0)
    {
        // The target is drawn over the system buffer through the engine's copy shader; a frame-buffer blit
        // stands in where the engine has none (no data loaded).
        bool drawn = false;
        if (surface.systemColorBuffer != nullptr && surface.systemDepthBuffer != nullptr)
        {
            // Whatever the engine draws into next (the main display's buffers) is its back buffer again after.
            GfxDevice& device = GetGfxDevice();
            RenderSurfaceBase* color = device.GetBackBufferColorSurface();
            RenderSurfaceBase* depth = device.GetBackBufferDepthSurface();
            const int engineWidth = GetGfxSurfaceWidth(), engineHeight = GetGfxSurfaceHeight();
            ZanthSetGLESBackBuffer(surface.api, surface.systemColorBuffer, surface.systemDepthBuffer);
            drawn = ZanthBlitToDisplayGLES(surface.targetTexture, width, height, GLint(surface.systemWidth),
                                           GLint(surface.systemHeight));
            if (color != nullptr)
                device.SetBackBufferSurfaces(color, depth);
            // And at its size: another screen's present must not resize the main display's frames.
            SetGfxSurfaceSize(engineWidth, engineHeight);
        }
        if (!drawn)
        {
            gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.targetFB);
            gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface.systemFB);
            // Unlike the resolve, this blit may scale, as the target holds single samples: a 960 x
            // 540 target is stretched over a 1920 x 1080 system buffer with linear filtering.
            gGL.glBlitFramebuffer(0, 0, width, height, 0, 0, GLint(surface.systemWidth),
                                  GLint(surface.systemHeight), GL_COLOR_BUFFER_BIT, GL_LINEAR);
            ZANTH_CHECK_GL();
        }
    }
    // The picture is now in the system buffer, so the buffers it came through are given up whole,
    // colour included. The screenshot had to be taken before this, and the next frame cannot build
    // on their old contents.
    const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    if (surface.msaaFB != 0)
    {
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, surface.msaaFB);
        Invalidate(all, 3);
    }
    if (surface.targetFB != 0)
    {
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFB);
        Invalidate(all, 3);
    }
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFB);
    // A window's own frame buffer names its buffers, not attachments.
    const GLenum windowDepthStencil[] = {GL_DEPTH, GL_STENCIL};
    // Adding 1 skips the colour entry, so depth and stencil are dropped and the picture stays. A
    // screen frame buffer with a name other than 0 is an ordinary object and takes the attachment
    // names.
    Invalidate(surface.systemIsScreen != 0 && surface.systemFB == 0 ? windowDepthStencil : all + 1, 2);
    // Read and draw are put back one by one, because the caller may have had different frame
    // buffers bound to them.
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
}

void PresentGLES(const ZanthDisplaySurfaceGLES& surface, unsigned screenFramebuffer, int screenWidth, int screenHeight)
{
    GfxDeviceOwnershipScope ownership;
    // No copy is needed when the system buffer is the default frame buffer or is already the
    // destination.
    if (surface.systemFB == 0 || surface.systemFB == screenFramebuffer)
        return;
    GLint previousRead = 0, previousDraw = 0;
    gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    gGL.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.systemFB);
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screenFramebuffer);
    // At equal sizes nearest filtering copies the pixels unchanged; a screen of another size gets
    // the picture stretched to fill it.
    gGL.glBlitFramebuffer(0, 0, GLint(surface.systemWidth), GLint(surface.systemHeight), 0, 0, screenWidth,
                          screenHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    ZANTH_CHECK_GL();
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
}

// The caller provides systemWidth x systemHeight x 4 bytes, which is 3,686,400 for 1280 x 720.
// Rows arrive bottom first, as glReadPixels delivers them.
void ReadSystemBufferGLES(const ZanthDisplaySurfaceGLES& surface, uint8_t* rgba)
{
    GfxDeviceOwnershipScope ownership;
    GLint previous = 0;
    gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.systemFB);
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(0, 0, GLsizei(surface.systemWidth), GLsizei(surface.systemHeight), GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
}
