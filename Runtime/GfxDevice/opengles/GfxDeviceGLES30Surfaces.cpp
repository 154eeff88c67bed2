/*
 * Creates and destroys render surfaces, makes them the drawing target and copies pixels between
 * them, the display and CPU memory. SetRenderTargets looks up a cached frame buffer for a set of
 * surfaces and remembers it in m_CurrentFramebuffer, which the copy functions use as their source
 * or destination. Because the cache is keyed by surface pointers, a surface is taken out of it
 * before being deleted. The display uses the same cache; its entry, its GL name and the
 * back-buffer pair change together when a shell supplies its own surfaces.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES30.h"
#include "Runtime/Pixels/ImageReference.h"

namespace
{
// Bits of the flags argument of the two Create functions. Mipmaps after rendering need two of
// them: 0x82 sets mipmapsWhenLeft, while 0x80 alone does nothing.
enum
{
    kSurfaceFlagMipmaps = 2,
    kSurfaceFlagSRGB = 4,
    kSurfaceFlagShadowMap = 8,
    kSurfaceFlagPlaceholder = 0x40,
    kSurfaceFlagAutoMipmaps = 0x80,
    kSurfaceFlagScreenLayout = 0x100,
};

// A cube texture is complete only when all six faces have storage of the same size and format, so
// CreateTextureSurface walks the whole table.
const GLenum kCubeFaceTargets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                    GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                    GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

// The cast is not checked at run time, so the handle must come from this device. Null stays null,
// which the callers test for.
RenderSurfaceGLES30* AsGLES(RenderSurfaceHandle handle)
{
    return static_cast<RenderSurfaceGLES30*>(handle);
}

// The result lies between 1 and the device limit, itself taken as at least 1: with maxSamples 4, a
// request for 8 gives 4 and a request for 0 gives 1.
int ClampSamples(int samples)
{
    return std::max(1, std::min(std::max(samples, 1), std::max(gGraphicsCaps.gles.maxSamples, 1)));
}

bool IsScreenshotFormat(uint32_t format)
{
    // 8-bit colour in either channel order reads back as RGBA bytes.
    if (format == kBGRAFormatGLES30)
        return true;
    switch (format)
    {
    case GL_RGB8:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_R8:
    case GL_RG8:
    case GL_SRGB8:
    case GL_SRGB8_ALPHA8:
    case GL_RGB565: return true;
    // Float and integer formats end here, because GL_RGBA with GL_UNSIGNED_BYTE is a guaranteed
    // read format only for normalized fixed-point colour.
    default: return false;
    }
}

// Channels of the formats a texture copy can take; 0 for the rest.
int CopyChannels(uint32_t format)
{
    // A result of 0 keeps GrabIntoRenderTexture from copying straight into the texture and sends
    // it to the blit instead.
    switch (format)
    {
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_RGBA16F:
    case GL_RGBA32F:
    case GL_RGBA32I: return 4;
    case GL_R11F_G11F_B10F:
    case GL_RGB565: return 3;
    case GL_RG16F:
    case GL_RG32F:
    case GL_RG32I: return 2;
    case GL_R8:
    case GL_R16F:
    case GL_R32F:
    case GL_R32I: return 1;
    default: return 0;
    }
}

// The index of the first colour attachment, -1 when there is none.
int FirstColorIndex(const FramebufferGLES30& framebuffer)
{
    // Slots of the key may be null, so slot 0 is not taken for granted: colours {null, A} give 1.
    for (int i = 0; i < framebuffer.key.colorCount; ++i)
        if (framebuffer.key.colors[i])
            return i;
    return -1;
}

// Whether the display is stored top row first in BGRA order, as Mesa stores windows (a window's own
// buffer, or the frame buffer a window is sent from): a texture stored the same way is copied to it row
// for row, where any other copy is drawn, texel by texel.
bool DisplayTakesRowCopies(uint32_t displayFramebuffer)
{
    if (!gGLExtensions.framebufferParameteriMESA || !QueryGLExtension("GL_EXT_texture_format_BGRA8888"))
        return false;
    // A named display frame buffer qualifies only if it is the context's main one and that one is
    // in window layout; a different name gives false.
    if (displayFramebuffer != 0)
        return displayFramebuffer == GetMainFramebufferName() && IsMainFramebufferInWindowLayout();
    // The preferred read format is a property of the frame buffer bound for reading, so the window
    // is bound for the query and the earlier binding is put back afterwards.
    GLint previous = 0, format = 0;
    gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gGL.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    return uint32_t(format) == kBGRAFormatGLES30;
}

// GL answers both queries for the frame buffer bound for drawing, so the display has to be bound
// before this is called.
bool IsDisplayMultisampled()
{
    GLint buffers = 0, samples = 0;
    gGL.glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    gGL.glGetIntegerv(GL_SAMPLES, &samples);
    return buffers > 0 || samples > 1;
}
} // namespace

FramebufferCacheGLES30& GfxDeviceGLES30::GetFramebufferCache()
{
    if (!m_FramebufferCache)
        m_FramebufferCache = new FramebufferCacheGLES30();
    return *m_FramebufferCache;
}

void GfxDeviceGLES30::CreateDisplayFramebuffer()
{
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.colors[0] = &m_BackBufferColorSurface;
    key.depth = &m_BackBufferDepthSurface;
    m_DisplayFramebuffer = GetFramebufferCache().GetFramebuffer(key, m_DefaultFramebuffer, true);
    // Only the pointer is set here; DestroyDisplaySurface follows with BindDisplayFramebuffer to
    // bind it in GL too.
    m_CurrentFramebuffer = m_DisplayFramebuffer;
}

// Binds even when the display is already current, unlike SetRenderTargets. The copy functions
// depend on that: they change the GL bindings without touching m_CurrentFramebuffer.
void GfxDeviceGLES30::BindDisplayFramebuffer()
{
    BindFramebufferGLES30(*m_DisplayFramebuffer);
    m_CurrentFramebuffer = m_DisplayFramebuffer;
}

GLenum GfxDeviceGLES30::DisplayColorBuffer() const
{
    // Frame buffer 0 has no attachment points and is read through GL_BACK, while GL_BACK is an
    // error on a named frame buffer.
    return m_DefaultFramebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK;
}

RenderSurfaceGLES30* GfxDeviceGLES30::CreateTextureSurface(TextureID texture, TextureDimension dim, uint32_t format,
                                                           int width, int height, bool shadowMap)
{
    if (dim != kTexDim2D && dim != kTexDimCUBE)
        return nullptr;
    // An ID without a GL texture gets one and is entered in the map. An ID that has one keeps its
    // name, and level 0 is specified again with the new format and size.
    if (!TextureIdMap::QueryNativeTexture(texture))
    {
        GLuint created = 0;
        gGL.glGenTextures(1, &created);
        TextureIdMap::UpdateTexture(texture, intptr_t(created));
    }
    BindTextureOnUnit0(uint32_t(TextureIdMap::QueryNativeTexture(texture)), dim);
    // GL checks layout and type against the internal format even when the data pointer is null, so
    // a matching pair is looked up first.
    uint32_t layout = 0, type = 0;
    GetTransferFormatGLES30(format, layout, type);
    if (dim == kTexDim2D)
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, layout, type, nullptr);
    else
        for (GLenum face : kCubeFaceTargets)
            gGL.glTexImage2D(face, 0, GLint(format), width, height, 0, layout, type, nullptr);
    const GLenum target = dim == kTexDim2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    if (shadowMap)
    {
        // With comparison on, a shadow sampler returns the outcome of reference <= stored depth
        // instead of the depth: reference 0.4 against a stored 0.5 gives 1.
        gGL.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gGL.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    if (dim == kTexDim2D)
        return new RenderTexture2DGLES30(texture, format, width, height);
    return new RenderTextureCubeGLES30(texture, format, width, height);
}

RenderSurfaceHandle GfxDeviceGLES30::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                              int, TextureDimension dim, RenderTextureFormat format,
                                                              uint32_t flags)
{
    RenderSurfaceGLES30* surface = nullptr;
    // Tested first, so a placeholder ignores the texture, format and sample count and does not get
    // its textureID set below.
    if (flags & kSurfaceFlagPlaceholder)
        surface = new DummyRenderSurfaceGLES30(width, height);
    else
    {
        // The sRGB flag overrides the requested format. Such a surface also fails the GL_RGBA8
        // test below and so does not get the screen's layout.
        uint32_t internal = (flags & kSurfaceFlagSRGB) ? GL_SRGB8_ALPHA8 : GetColorFormatGLES30(int(format));
        // Laid out as the screen is, where that makes copies to the screen plain copies.
        const bool screenLayout = (flags & kSurfaceFlagScreenLayout) && internal == GL_RGBA8 && texture.IsValid() &&
                                  samples < 2 && dim == kTexDim2D && DisplayTakesRowCopies(m_DefaultFramebuffer);
        if (screenLayout)
            internal = kBGRAFormatGLES30;
        // Texture storage made by glTexImage2D has one sample per texel, so two or more samples
        // mean a render buffer even when a texture ID is given: a valid ID with 4 samples goes to
        // RenderBufferGLES30.
        if (texture.IsValid() && samples < 2)
        {
            surface = CreateTextureSurface(texture, dim, internal, width, height, false);
            if (surface != nullptr)
                surface->topRowFirst = screenLayout;
            // A mip-mapped texture gets its chain now, so that it is complete before it is first drawn into.
            if (surface != nullptr && (flags & kSurfaceFlagMipmaps))
            {
                gGL.glGenerateMipmap(dim == kTexDim2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP);
                // SetRenderTargets reads this when the surface is the first colour of the target
                // being left.
                surface->mipmapsWhenLeft = (flags & kSurfaceFlagAutoMipmaps) != 0;
            }
        }
        else if (dim == kTexDim2D)
            surface = new RenderBufferGLES30(internal, width, height, ClampSamples(samples), 0);
        else if (dim == kTexDimCUBE)
            surface = new RenderBufferCubeGLES30(internal, width, height, ClampSamples(samples));
        if (surface)
            surface->textureID = texture;
    }
    if (surface)
        surface->colorSurface = 1;
    return surface;
}

RenderSurfaceHandle GfxDeviceGLES30::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              TextureDimension dim, DepthBufferFormat depthFormat,
                                                              uint32_t flags)
{
    // Format 0 gives a placeholder and not null, so the caller still gets a surface with a size.
    if (int(depthFormat) == 0 || (flags & kSurfaceFlagPlaceholder))
        return new DummyRenderSurfaceGLES30(width, height);
    // The flag chooses the format in either case, but the compare state is set only on a texture,
    // since a render buffer cannot be sampled.
    const bool shadowMap = (flags & kSurfaceFlagShadowMap) != 0;
    const uint32_t internal =
        shadowMap ? GetDepthFormatGLES30(int(depthFormat)) : GetDepthStencilFormatGLES30(int(depthFormat));
    RenderSurfaceGLES30* surface = nullptr;
    if (!texture.IsValid() || samples >= 2)
    {
        if (dim == kTexDim2D)
            surface = new RenderBufferGLES30(internal, width, height, ClampSamples(samples), 0);
        else if (dim == kTexDimCUBE)
            surface = new RenderBufferCubeGLES30(internal, width, height, ClampSamples(samples));
    }
    else
        surface = CreateTextureSurface(texture, dim, internal, width, height, shadowMap);
    if (surface)
        surface->textureID = texture;
    return surface;
}

void GfxDeviceGLES30::ForgetSurfaceFramebuffers(RenderSurfaceGLES30* surface)
{
    // The current frame buffer has to be left before its entry is removed, or m_CurrentFramebuffer
    // would point at a removed entry. The display is passed over here because
    // DestroyDisplaySurface replaces it beforehand.
    if (m_CurrentFramebuffer && m_CurrentFramebuffer != m_DisplayFramebuffer)
    {
        const FramebufferKeyGLES30& key = m_CurrentFramebuffer->key;
        bool attached = key.depth == surface;
        for (int i = 0; i < key.colorCount; ++i)
            attached = attached || key.colors[i] == surface;
        if (attached)
            BindDisplayFramebuffer();
    }
    // Runs whether or not the surface was current, since other cached keys can hold it too.
    GetFramebufferCache().RemoveSurface(surface);
}

RenderSurfaceHandle GfxDeviceGLES30::CreateDisplaySurface(RenderSurfaceHandle previous, bool color, int width,
                                                          int height, int samples)
{
    // A surface taken over keeps its frame-buffer entries: registering the pair again renames them.
    RenderSurfaceGLES30* surface = AsGLES(previous);
    if (surface == nullptr)
        surface = new DummyRenderSurfaceGLES30(width, height);
    surface->width = width;
    surface->height = height;
    surface->samples = std::max(samples, 1);
    surface->colorSurface = color ? 1 : 0;
    // Makes DestroyRenderSurface keep the object, which leaves deleting it to
    // DestroyDisplaySurface.
    surface->backBuffer = 1;
    return surface;
}

void GfxDeviceGLES30::DestroyDisplaySurface(RenderSurfaceHandle handle)
{
    RenderSurfaceGLES30* surface = AsGLES(handle);
    if (surface == nullptr || surface == &m_BackBufferColorSurface || surface == &m_BackBufferDepthSurface)
        return;
    // The back buffer going: the context's own buffer stands in again.
    if (surface == m_BackBufferColor || surface == m_BackBufferDepth)
    {
        // If either half of the pair goes, both of the device's placeholders return. This comes
        // before ForgetSurfaceFramebuffers so that m_DisplayFramebuffer and m_CurrentFramebuffer
        // have moved off the entry about to be removed.
        SetBackBufferColorSurface(&m_BackBufferColorSurface);
        SetBackBufferDepthSurface(&m_BackBufferDepthSurface);
        m_DefaultFramebuffer = GetMainFramebufferName();
        // Drops an entry cached earlier for the placeholders, so that the lookup in
        // CreateDisplayFramebuffer starts from the name just fetched.
        GetFramebufferCache().RemoveSurface(&m_BackBufferColorSurface);
        CreateDisplayFramebuffer();
        BindDisplayFramebuffer();
    }
    ForgetSurfaceFramebuffers(surface);
    delete surface;
}

void GfxDeviceGLES30::SetBackBufferSurfaces(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    RenderSurfaceGLES30* color = AsGLES(colorHandle);
    // Without a colour surface the display stays as it was; a null depth handle is accepted and
    // becomes part of the key.
    if (color == nullptr)
        return;
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.colors[0] = color;
    key.depth = AsGLES(depthHandle);
    // Registered by the shell; a pair it never registered draws into the context's own buffer. The
    // device's own surfaces come back under the name they had, not the window's 0.
    const uint32_t ownName = color == &m_BackBufferColorSurface ? m_OwnDisplayFramebuffer : 0;
    FramebufferGLES30* framebuffer = GetFramebufferCache().GetFramebuffer(key, ownName, true);
    // The name is compared as well as the pointer, because RegisterDisplayFramebuffer can rename
    // an entry in place.
    if (framebuffer == m_DisplayFramebuffer && framebuffer->name == m_DefaultFramebuffer &&
        colorHandle == m_BackBufferColor && depthHandle == m_BackBufferDepth)
        return;
    // Only while the device's own pair is in place does m_DefaultFramebuffer hold the device's own
    // name. Saving it when one shell pair replaces another would record a shell's name instead.
    if (m_BackBufferColor == &m_BackBufferColorSurface)
    {
        m_OwnDisplayFramebuffer = m_DefaultFramebuffer;
        GetFramebufferCache().RemoveSurface(&m_BackBufferColorSurface);
    }
    // These members must agree: SetRenderTargets recognizes the display by the two surfaces,
    // screenshots and grabs bind it by m_DefaultFramebuffer, and BindDisplayFramebuffer uses the
    // entry.
    SetBackBufferColorSurface(color);
    SetBackBufferDepthSurface(depthHandle);
    m_DefaultFramebuffer = framebuffer->name;
    m_DisplayFramebuffer = framebuffer;
    BindDisplayFramebuffer();
    // The viewport is not part of a frame buffer, and the new display may differ in size from the
    // last.
    SetViewport(0, 0, color->width, color->height);
}

void GfxDeviceGLES30::RegisterDisplayFramebuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth,
                                                 unsigned framebuffer)
{
    if (color == nullptr)
        return;
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.colors[0] = AsGLES(color);
    key.depth = AsGLES(depth);
    FramebufferGLES30* adopted = GetFramebufferCache().AdoptFramebuffer(key, framebuffer);
    // m_DefaultFramebuffer is a copy of the display entry's name and has to follow when that entry
    // is renamed.
    if (adopted == m_DisplayFramebuffer)
        m_DefaultFramebuffer = framebuffer;
    // A renamed frame buffer that is bound now is bound again by its new name.
    if (adopted == m_CurrentFramebuffer)
        BindFramebufferGLES30(*adopted);
}

void GfxDeviceGLES30::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES30* surface = AsGLES(handle);
    // Cleared before the checks, so the caller's handle is null on return even where the surface
    // is kept.
    handle = nullptr;
    if (!surface || surface->backBuffer)
        return;
    ForgetSurfaceFramebuffers(surface);
    // The kind is checked because a multisampled render buffer can carry a textureID as well,
    // though its pixels are not in that texture.
    if (surface->kind == kSurfaceTexture2D)
        DeleteTexture(surface->textureID);
    delete surface;
}

void GfxDeviceGLES30::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                       int, int face)
{
    // Bounds the loop that fills key.colors: a request for 6 attaches the first four colours, and
    // a negative count attaches none.
    count = std::clamp(count, 0, 4);
    FramebufferGLES30* target = nullptr;
    // The display is recognized only by both of its handles. Its colour surface with a different
    // depth surface is looked up in the cache like other combinations.
    if (count > 0 && colorHandles[0] == m_BackBufferColor && depthHandle == m_BackBufferDepth)
        target = m_DisplayFramebuffer;
    else
    {
        FramebufferKeyGLES30 key;
        key.colorCount = count;
        for (int i = 0; i < count; ++i)
            key.colors[i] = AsGLES(colorHandles[i]);
        key.depth = AsGLES(depthHandle);
        key.face = face;
        target = GetFramebufferCache().GetFramebuffer(key);
    }
    // Setting the same target again also skips the mipmaps and the change count, so a chain is
    // built once per departure and not once per call.
    if (target == m_CurrentFramebuffer)
        return;
    // A target that asked for mipmaps after rendering gets them once it is left.
    if (m_CurrentFramebuffer != nullptr && m_CurrentFramebuffer->key.colorCount > 0)
        if (RenderSurfaceGLES30* left = m_CurrentFramebuffer->key.colors[0]; left && left->mipmapsWhenLeft)
        {
            // Two kinds are enough here, because CreateRenderColorSurface sets the flag only on
            // surfaces from CreateTextureSurface, which are 2D or cube textures.
            const TextureDimension dim = left->kind == kSurfaceTexture2D ? kTexDim2D : kTexDimCUBE;
            BindTextureOnUnit0(uint32_t(TextureIdMap::QueryNativeTexture(left->textureID)), dim);
            gGL.glGenerateMipmap(dim == kTexDim2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP);
        }
    // A broken frame buffer draws nothing: say so whenever it becomes the target, not only when it is made.
    if (!target->IsComplete())
        ZANTH_LOG_ERROR("Framebuffer is not complete: %s", GetFramebufferStatusNameGLES30(target->status));
    // An incomplete target is still bound and made current, so the active-surface queries report
    // what was asked for.
    BindFramebufferGLES30(*target);
    m_CurrentFramebuffer = target;
    ++m_Stats.GetState().renderTargetChanges;
}

void GfxDeviceGLES30::ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle)
{
    RenderSurfaceGLES30* source = AsGLES(srcHandle);
    RenderSurfaceGLES30* destination = AsGLES(dstHandle);
    if (!source || !destination || !m_CurrentFramebuffer)
        return;
    // The position of the source in the key selects the buffer to read: a source in slot 2 is read
    // through GL_COLOR_ATTACHMENT2.
    int index = -1;
    for (int i = 0; i < m_CurrentFramebuffer->key.colorCount && index < 0; ++i)
        if (m_CurrentFramebuffer->key.colors[i] == source)
            index = i;
    if (index < 0)
        return;
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.colors[0] = destination;
    FramebufferGLES30* target = GetFramebufferCache().GetFramebuffer(key);
    // The read buffer is state of the frame buffer bound for reading. It is saved before the
    // bindings change and put back once the current frame buffer is bound again.
    GLint savedReadBuffer = GL_BACK;
    gGL.glGetIntegerv(GL_READ_BUFFER, &savedReadBuffer);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_CurrentFramebuffer->name);
    gGL.glReadBuffer(m_CurrentFramebuffer->name ? GL_COLOR_ATTACHMENT0 + GLenum(index) : GL_BACK);
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->name);
    // Source and destination rectangles are the same because a multisampled blit may neither scale
    // nor move the image.
    gGL.glBlitFramebuffer(0, 0, destination->width, destination->height, 0, 0, destination->width,
                          destination->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_CurrentFramebuffer->name);
    gGL.glReadBuffer(GLenum(savedReadBuffer));
}

void GfxDeviceGLES30::ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    RenderSurfaceGLES30* depth = AsGLES(depthHandle);
    if (!depth || !m_CurrentFramebuffer)
        return;
    // The colour surface only completes the frame buffer; the blit mask below covers depth and
    // perhaps stencil, so no colour is copied.
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.colors[0] = AsGLES(colorHandle);
    key.depth = depth;
    FramebufferGLES30* target = GetFramebufferCache().GetFramebuffer(key);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, target->name);
    // The target is bound for reading at this point so that GL_NONE is stored in it and not in the
    // source frame buffer.
    gGL.glReadBuffer(GL_NONE);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_CurrentFramebuffer->name);
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->name);
    // Where both buffers hold the same depth and stencil, both are copied: the driver then copies the
    // memory as it is, where depth alone is drawn through, and the copy is sampled for its depth only.
    const RenderSurfaceGLES30* source = m_CurrentFramebuffer->key.depth;
    // Two GL_DEPTH24_STENCIL8 surfaces of 1024 by 1024 pass and are copied with stencil; a
    // depth-only format on both sides fails the last test and copies depth alone.
    const bool same = source != nullptr && source->internalFormat == depth->internalFormat &&
                      source->width == depth->width && source->height == depth->height &&
                      (depth->internalFormat == GL_DEPTH24_STENCIL8 || depth->internalFormat == GL_DEPTH32F_STENCIL8);
    gGL.glBlitFramebuffer(0, 0, depth->width, depth->height, 0, 0, depth->width, depth->height,
                          same ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_CurrentFramebuffer->name);
}

void GfxDeviceGLES30::DiscardContents(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES30* surface = AsGLES(handle);
    if (!surface)
        return;
    // Room for the fullest case: four colours, plus depth and stencil, which the window names
    // separately.
    GLenum attachments[6];
    int count = 0;
    if (m_CurrentFramebuffer)
    {
        const FramebufferKeyGLES30& key = m_CurrentFramebuffer->key;
        // glInvalidateFramebuffer takes GL_COLOR, GL_DEPTH and GL_STENCIL for frame buffer 0 and
        // attachment points for a named one; the wrong set is a GL error.
        const bool window = m_CurrentFramebuffer->name == 0;
        for (int i = 0; i < key.colorCount; ++i)
            if (key.colors[i] == surface)
                attachments[count++] = window ? GL_COLOR : GL_COLOR_ATTACHMENT0 + GLenum(i);
        if (key.depth == surface)
        {
            if (window)
            {
                attachments[count++] = GL_DEPTH;
                attachments[count++] = GL_STENCIL;
            }
            else
                attachments[count++] = GL_DEPTH_STENCIL_ATTACHMENT;
        }
    }
    // Only attachments of the bound frame buffer can be invalidated, so a surface that is not
    // attached there is marked in its discard field.
    if (count)
        gGL.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
    else
        surface->discard |= 1u;
}

RenderSurfaceHandle GfxDeviceGLES30::GetActiveRenderColorSurface(int index) const
{
    // Null covers an index out of range and the time before a target is set; a slot within range
    // can be null as well.
    if (!m_CurrentFramebuffer || index < 0 || index >= m_CurrentFramebuffer->key.colorCount)
        return nullptr;
    return m_CurrentFramebuffer->key.colors[index];
}

RenderSurfaceHandle GfxDeviceGLES30::GetActiveRenderDepthSurface() const
{
    return m_CurrentFramebuffer ? m_CurrentFramebuffer->key.depth : nullptr;
}

int GfxDeviceGLES30::GetCurrentTargetWidth() const
{
    // The display's size comes from GetGfxSurfaceWidth because the placeholders in its key are
    // constructed as 0 by 0.
    if (m_CurrentFramebuffer && m_CurrentFramebuffer != m_DisplayFramebuffer)
    {
        const int first = FirstColorIndex(*m_CurrentFramebuffer);
        if (first >= 0)
            return m_CurrentFramebuffer->key.colors[first]->width;
        // Reached by depth-only targets, such as a shadow map, which have no colour surface to
        // ask.
        if (m_CurrentFramebuffer->key.depth)
            return m_CurrentFramebuffer->key.depth->width;
    }
    return GetGfxSurfaceWidth();
}

int GfxDeviceGLES30::GetCurrentTargetHeight() const
{
    // Picks the same attachment as GetCurrentTargetWidth, so that both numbers describe one
    // surface.
    if (m_CurrentFramebuffer && m_CurrentFramebuffer != m_DisplayFramebuffer)
    {
        const int first = FirstColorIndex(*m_CurrentFramebuffer);
        if (first >= 0)
            return m_CurrentFramebuffer->key.colors[first]->height;
        if (m_CurrentFramebuffer->key.depth)
            return m_CurrentFramebuffer->key.depth->height;
    }
    return GetGfxSurfaceHeight();
}

bool GfxDeviceGLES30::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (!rgba32 || width <= 0 || height <= 0)
        return false;
    // Rows are written without padding. With an alignment of 8, a row of 3 pixels would grow from
    // 12 to 16 bytes and run past a buffer of width * height * 4.
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (m_CurrentFramebuffer && m_CurrentFramebuffer != m_DisplayFramebuffer)
    {
        const int index = FirstColorIndex(*m_CurrentFramebuffer);
        RenderSurfaceGLES30* color = index >= 0 ? m_CurrentFramebuffer->key.colors[index] : nullptr;
        if (!color || !IsScreenshotFormat(color->internalFormat))
        {
            ZANTH_LOG_ERROR("Active FBO is not compatible with screenshots");
            return false;
        }
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + GLenum(index);
        if (color->samples < 2)
        {
            gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_CurrentFramebuffer->name);
            gGL.glReadBuffer(attachment);
            gGL.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
            return true;
        }
        // glReadPixels cannot read a multisampled frame buffer, so the samples are first resolved
        // into a temporary one of the same format.
        FramebufferGLES30* temp =
            GetFramebufferCache().GetTempFramebuffer(color->internalFormat, 0, color->width, color->height);
        gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, temp->name);
        const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
        gGL.glDrawBuffers(1, &drawBuffer);
        gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_CurrentFramebuffer->name);
        gGL.glReadBuffer(attachment);
        // The blit starts at the origin so that both rectangles match, and the read then uses the
        // original offset: left 10 and width 100 resolve columns 0 to 109 and read 10 to 109.
        gGL.glBlitFramebuffer(0, 0, left + width, bottom + height, 0, 0, left + width, bottom + height,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, temp->name);
        gGL.glReadBuffer(GL_COLOR_ATTACHMENT0);
        gGL.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
        BindFramebufferGLES30(*m_CurrentFramebuffer);
        return true;
    }
    // Bound before the sample query, which reports on the bound frame buffer, and before the
    // direct read that may follow.
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_DefaultFramebuffer);
    if (!IsDisplayMultisampled())
    {
        gGL.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
        return true;
    }
    FramebufferGLES30* temp = GetFramebufferCache().GetTempFramebuffer(GetDefaultFramebufferFormatGLES30(), 0,
                                                                       left + width, bottom + height);
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, temp->name);
    gGL.glBlitFramebuffer(0, 0, left + width, bottom + height, 0, 0, left + width, bottom + height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, temp->name);
    gGL.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    BindDisplayFramebuffer();
    gGL.glReadBuffer(DisplayColorBuffer());
    return true;
}

bool GfxDeviceGLES30::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    if (width <= 0 || height <= 0 || image.IsEmpty())
        return false;
    // Reads straight into the image when its rows are exactly as long as the ones read. With 1024
    // bytes per row, a width of 256 qualifies and a width of 128 takes the detour through a
    // buffer.
    if (image.GetFormat() == RGBA32 && destX == 0 && image.GetRowBytes() == width * 4 && destY >= 0 &&
        destY + height <= image.GetHeight())
        return CaptureScreenshot(left, bottom, width, height, image.GetRowPtr(destY));
    // Widened before multiplying: 32768 by 32768 pixels need 4294967296 bytes, which does not fit
    // an int.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    if (!CaptureScreenshot(left, bottom, width, height, pixels.data()))
        return false;
    const ImageReference view(width, height, width * 4, RGBA32, pixels.data());
    image.BlitImageAt(destX, destY, view);
    return true;
}

bool GfxDeviceGLES30::CopyColorSurfaceIntoTarget(RenderSurfaceHandle sourceHandle, int dx, int dy)
{
    RenderSurfaceGLES30* source = AsGLES(sourceHandle);
    if (!source || !m_CurrentFramebuffer || source->samples >= 2 ||
        (source->internalFormat != GL_RGBA8 && source->internalFormat != kBGRAFormatGLES30))
        return false;
    // Only 8-bit colour takes the copy unchanged; a buffer with samples cannot be blitted into.
    uint32_t format = 0;
    bool multisampled = false;
    int width = 0, height = 0;
    // The window has no attached surface to describe it, so GL is asked for format and samples,
    // and the size comes from the back-buffer surface.
    if (m_CurrentFramebuffer->name == 0)
    {
        format = GetDefaultFramebufferFormatGLES30();
        multisampled = IsDisplayMultisampled();
        width = m_BackBufferColor ? m_BackBufferColor->width : 0;
        height = m_BackBufferColor ? m_BackBufferColor->height : 0;
    }
    else
    {
        const int index = FirstColorIndex(*m_CurrentFramebuffer);
        if (index < 0)
            return false;
        const RenderSurfaceGLES30* target = m_CurrentFramebuffer->key.colors[index];
        format = target->internalFormat;
        multisampled = target->samples >= 2;
        width = target->width;
        height = target->height;
        // A display's own buffers are made by the shell: ask the bound frame buffer.
        if (format == 0)
        {
            format = GetDefaultFramebufferFormatGLES30();
            multisampled = multisampled || IsDisplayMultisampled();
        }
    }
    // A target other than GL_RGBA8 or GL_RGB8 must have the source's own format, so GL_RGBA8 into
    // GL_SRGB8_ALPHA8 is refused. The sizes must match because one width and height clip both
    // sides below.
    if ((format != GL_RGBA8 && format != GL_RGB8 && format != source->internalFormat) || multisampled ||
        width != source->width || height != source->height)
        return false;
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.colors[0] = source;
    FramebufferGLES30* read = GetFramebufferCache().GetFramebuffer(key);
    if (!read->IsComplete())
        return false;
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, read->name);
    gGL.glReadBuffer(GL_COLOR_ATTACHMENT0);
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_CurrentFramebuffer->name);
    // Clips the shifted copy to the target. For width 100, dx 10 copies columns 0 to 89 to 10 to
    // 99, and dx -10 copies 10 to 99 to 0 to 89.
    const int x0 = std::max(0, -dx), y0 = std::max(0, -dy), x1 = std::min(width, width - dx), y1 = std::min(height, height - dy);
    // A shift of the full width or more leaves an empty rectangle; nothing is blitted and the call
    // still returns true.
    if (x0 < x1 && y0 < y1)
        gGL.glBlitFramebuffer(x0, y0, x1, y1, x0 + dx, y0 + dy, x1 + dx, y1 + dy, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindFramebufferGLES30(*m_CurrentFramebuffer);
    return true;
}

void GfxDeviceGLES30::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle, int x, int y,
                                            int width, int height)
{
    RenderSurfaceGLES30* target = AsGLES(colorHandle);
    if (!target)
        return;
    if (target->samples >= 2)
    {
        ZANTH_LOG_ERROR("GrabIntoRenderTexture(): Grabbing to MSAA RenderSurfaces is not supported");
        return;
    }
    const bool fromDisplay = !m_CurrentFramebuffer || m_CurrentFramebuffer == m_DisplayFramebuffer;
    uint32_t sourceFormat = 0;
    bool sourceMultisampled = false;
    // For the display the extent reaches only to the far corner of the grabbed rectangle, which is
    // all a resolve has to cover; a surface replaces it with its full size.
    int sourceIndex = 0, sourceWidth = x + width, sourceHeight = y + height;
    if (fromDisplay)
    {
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_DefaultFramebuffer);
        sourceMultisampled = IsDisplayMultisampled();
        sourceFormat = GetDefaultFramebufferFormatGLES30();
    }
    else
    {
        sourceIndex = FirstColorIndex(*m_CurrentFramebuffer);
        if (sourceIndex < 0)
            return;
        const RenderSurfaceGLES30* source = m_CurrentFramebuffer->key.colors[sourceIndex];
        sourceFormat = source->internalFormat;
        sourceMultisampled = source->samples >= 2;
        sourceWidth = source->width;
        sourceHeight = source->height;
    }
    // GL does not blit between integer and other colour formats, so the mismatch is reported
    // before a copy is tried.
    if (IsIntegerFormatGLES30(sourceFormat) != IsIntegerFormatGLES30(target->internalFormat))
    {
        ZANTH_LOG_ERROR("GrabIntoRenderTexture(): Conversion between integer and non-integer RenderSurfaces is not supported");
        return;
    }
    const int sourceChannels = CopyChannels(sourceFormat), targetChannels = CopyChannels(target->internalFormat);
    // The direct copy needs a single-sampled display and a source with at least the target's
    // channels: GL_RGBA8 into GL_RGB565 is 4 to 3 and passes, while the reverse goes to the blit.
    if (target->kind == kSurfaceTexture2D && fromDisplay && !sourceMultisampled && sourceChannels && targetChannels &&
        sourceChannels >= targetChannels && (targetChannels != 4 || sourceChannels == 4))
    {
        BindTextureOnUnit0(uint32_t(TextureIdMap::QueryNativeTexture(target->textureID)), kTexDim2D);
        gGL.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        return;
    }
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.colors[0] = target;
    FramebufferGLES30* destination = GetFramebufferCache().GetFramebuffer(key);
    const GLuint readName = fromDisplay ? m_DefaultFramebuffer : m_CurrentFramebuffer->name;
    GLenum readBuffer = fromDisplay ? DisplayColorBuffer() : GL_COLOR_ATTACHMENT0 + GLenum(sourceIndex);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, readName);
    gGL.glReadBuffer(readBuffer);
    // A resolving blit can neither convert the format nor move the rectangle. If either is needed,
    // as with x 16, the samples go to a temporary buffer first and the second blit does the rest;
    // otherwise one blit resolves into the target.
    if (sourceMultisampled && (sourceFormat != target->internalFormat || x != 0 || y != 0))
    {
        FramebufferGLES30* temp =
            GetFramebufferCache().GetTempFramebuffer(sourceFormat, 0, sourceWidth, sourceHeight);
        gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, temp->name);
        gGL.glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, 0, 0, sourceWidth, sourceHeight, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
        gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, temp->name);
        gGL.glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination->name);
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    // Draw buffers are stored per frame buffer, so this is set after the destination is bound for
    // drawing.
    gGL.glDrawBuffers(1, &drawBuffer);
    // Moves the rectangle to the target's origin: x 16 and width 64 read columns 16 to 79 and
    // write 0 to 63.
    gGL.glBlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (fromDisplay)
        BindDisplayFramebuffer();
    else
        BindFramebufferGLES30(*m_CurrentFramebuffer);
    // Comes after the rebinding so that it applies to the source frame buffer, whose read buffer
    // was changed above when the first colour was not in slot 0.
    gGL.glReadBuffer(fromDisplay ? DisplayColorBuffer() : GL_COLOR_ATTACHMENT0);
}
