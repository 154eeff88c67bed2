/*
 * Creates the render surfaces of the OpenGL ES 2 device and decides when a framebuffer is really
 * bound. Choosing targets only records them in m_CurrentSetup; BindPendingTargets later makes them
 * the GL binding and copies them to m_BoundSetup, so the two sets differ while a switch is
 * pending. Framebuffer names come from m_Framebuffers, looked up by the surfaces of a set, so a
 * surface has to be forgotten there before it is deleted. Resolves and read-backs flush the
 * pending set first and then work on whatever framebuffer is bound. Discard and clear requests are
 * kept as one-shot marks on the surfaces and are used up when a set is left or bound.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES20.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Pixels/TextureFormat.h"

// Render surfaces, target sets bound lazily, resolves and read-back of the OpenGL ES 2 device.

namespace
{
enum : uint32_t
{
    // Builds the mip chain once, when a colour texture is created. Rendering refreshes it only if
    // kSurfaceFlagAutoMipmaps is set too.
    kSurfaceFlagMipmaps = 0x2,
    kSurfaceFlagSRGB = 0x4,
    kSurfaceFlagShadowMap = 0x8,
    // Has no effect without kSurfaceFlagMipmaps: BindPendingTargets tests both before it
    // regenerates the chain of a target it has left.
    kSurfaceFlagAutoMipmaps = 0x80,
};
constexpr GLenum kGLDepth24Stencil8OES = 0x88F0,
    kGLDepthStencilOES = 0x84F9,
    kGLUnsignedInt248OES = 0x84FA,
    kGLDepthComponent24OES = 0x81A6,
    kGLDepthComponent16NonlinearNV = 0x8E2C,
    kGLCompareRefToTextureEXT = 0x884E,
    kGLTextureCompareModeEXT = 0x884C,
    kGLTextureCompareFuncEXT = 0x884D,
    kGLColorEXT = 0x1800,
    kGLDepthEXT = 0x1801,
    kGLStencilEXT = 0x1802,
    kGLReadFramebufferApple = 0x8CA8,
    kGLDrawFramebufferApple = 0x8CA9;

RenderSurfaceGLES2* AsGLES2(RenderSurfaceHandle handle)
{
    return static_cast<RenderSurfaceGLES2*>(handle);
}

// A non-zero result is used as the test for a surface that is backed by a texture rather than by a
// renderbuffer.
GLuint SurfaceTexture(const RenderSurfaceGLES2* surface)
{
    return surface ? GLuint(TextureIdMap::QueryNativeTexture(surface->textureID)) : 0;
}

GLint BoundFramebuffer()
{
    GLint name = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return name;
}

// Leaves the new renderbuffer bound to GL_RENDERBUFFER and its name in surface.glName, which
// DestroyRenderSurface later deletes. Width, height and samples have to be filled in before the
// call.
void CreateRenderbuffer(RenderSurfaceGLES2& surface, GLenum format)
{
    gGL.glGenRenderbuffers(1, &surface.glName);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, surface.glName);
    // Multisampled storage needs more than one sample, the capability and the entry point
    // together; otherwise the buffer gets ordinary storage of the same size.
    if (surface.samples > 1 && gGraphicsCaps.gles.hasMultisample && gGLExtensions.renderbufferStorageMultisample)
    {
        using Storage = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
        reinterpret_cast<Storage>(gGLExtensions.renderbufferStorageMultisample)(GL_RENDERBUFFER, surface.samples,
                                                                               format, surface.width, surface.height);
    }
    else
        gGL.glRenderbufferStorage(GL_RENDERBUFFER, format, surface.width, surface.height);
}
} // namespace

// Fills in what colour and depth surfaces share, without allocating pixels. The caller owns the
// record and still has to set its format and storage.
RenderSurfaceGLES2* GfxDeviceGLES20::NewSurface(TextureID texture, int width, int height, int samples, uint32_t flags,
                                                bool color)
{
    auto* surface = new RenderSurfaceGLES2();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    // The inner max keeps the upper bound at 1 or more, which std::clamp requires. A request for 8
    // samples with a limit of 4 gives 4, and with a limit of 0 it gives 1.
    surface->samples = std::clamp(samples, 1, std::max(gGraphicsCaps.gles.maxSamples, 1));
    surface->flags = flags;
    surface->colorSurface = color ? 1 : 0;
    // An ID that has no GL texture yet gets a fresh name here, so that later binds and
    // SurfaceTexture can find it. An ID that already has one keeps it.
    if (texture.IsValid() && !TextureIdMap::QueryNativeTexture(texture))
    {
        GLuint name = 0;
        gGL.glGenTextures(1, &name);
        TextureIdMap::UpdateTexture(texture, intptr_t(name));
    }
    return surface;
}

// Takes one of three paths: a depth format yields a record without storage, an invalid texture ID
// yields a renderbuffer, and a valid one yields a 2D or cube texture. Returns null if the device
// cannot render to the format.
RenderSurfaceHandle GfxDeviceGLES20::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                              int, TextureDimension dim, RenderTextureFormat format,
                                                              uint32_t flags)
{
    const int f = int(format);
    // The range tests have to come before the lookup, because f indexes
    // supportsRenderTextureFormat.
    if (!gGraphicsCaps.hasRenderToTexture || f < 0 || f >= kCapsRenderTextureFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[f])
        return nullptr;
    RenderSurfaceGLES2* surface = NewSurface(texture, width, height, samples, flags, true);
    surface->format = f;
    // The value 4 marks a cube. BindPendingTargets reads it back to choose the texture target when
    // it regenerates mipmaps.
    surface->dimension = dim == kTexDimCUBE ? 4 : 2;
    // Such a target holds no colour pixels, so nothing is allocated. CurrentTargetTakesColor
    // recognises it later by the same format test.
    if (IsDepthRenderTextureFormat(f))
        return surface;
    if (!texture.IsValid())
    {
        CreateRenderbuffer(*surface, GetColorRenderbufferFormatGLES20(f));
        return surface;
    }
    uint32_t glFormat = 0, glType = 0;
    // ES 2 requires the internal format of a texture to equal its pixel format, which is why the
    // one glFormat is passed twice to glTexImage2D below.
    GetColorTextureFormatGLES20(f, (flags & kSurfaceFlagSRGB) != 0, glFormat, glType);
    const TextureDimension bound = dim == kTexDimCUBE ? kTexDimCUBE : kTexDim2D;
    // The GL calls below act on the texture bound to the active unit, so the new texture has to be
    // bound before them.
    SetTexture(kShaderFragment, 0, 0, texture, bound, INFINITY);
    const GLenum target = TextureTarget(bound);
    if (bound == kTexDimCUBE)
        for (GLenum face : kCubeFaceTargetsGLES)
            gGL.glTexImage2D(face, 0, GLint(glFormat), width, height, 0, glFormat, glType, nullptr);
    else
    {
        // The GL default minifying filter samples mipmaps, which would leave a texture with a
        // single level incomplete. Clamping is needed as well, since core ES 2 does not allow
        // repeat on sizes that are not powers of two.
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GLint(glFormat), width, height, 0, glFormat, glType, nullptr);
    }
    // Level 0 has no content yet; the call serves to define the smaller levels.
    if (flags & kSurfaceFlagMipmaps)
        gGL.glGenerateMipmap(target);
    return surface;
}

// Picks the best depth layout the device offers, then allocates it either as a texture, when the
// ID is valid, or as a renderbuffer. Format 0 without a texture gives a record with no storage.
RenderSurfaceHandle GfxDeviceGLES20::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              TextureDimension, DepthBufferFormat depthFormat,
                                                              uint32_t flags)
{
    if (!gGraphicsCaps.hasRenderToTexture)
        return nullptr;
    RenderSurfaceGLES2* surface = NewSurface(texture, width, height, samples, flags, false);
    surface->format = int(depthFormat);
    // The first value sizes a renderbuffer, the other two describe a texture. The 16-bit defaults
    // stay in force unless a branch below replaces them.
    GLenum storage = GL_DEPTH_COMPONENT16, textureFormat = GL_DEPTH_COMPONENT, textureType = GL_UNSIGNED_SHORT;
    // Format 2 prefers packed depth and stencil, then plain 24-bit depth. Without either it falls
    // through to the 16-bit choices, as format 1 does.
    if (surface->format == 2 && gGraphicsCaps.hasPackedDepthStencil)
    {
        storage = kGLDepth24Stencil8OES;
        textureFormat = kGLDepthStencilOES;
        textureType = kGLUnsignedInt248OES;
        // Marks depth and stencil sharing one image. CreateDisplayDepthSurfaceGLES2 uses the same
        // value for display surfaces with stencil.
        surface->dimension = 1;
    }
    else if (surface->format == 2 && gGraphicsCaps.gles.hasDepth24)
    {
        storage = kGLDepthComponent24OES;
        textureType = GL_UNSIGNED_INT;
    }
    else if (gGraphicsCaps.gles.hasNonLinearDepth)
        storage = kGLDepthComponent16NonlinearNV;
    if (SurfaceTexture(surface))
    {
        SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GLint(textureFormat), width, height, 0, textureFormat, textureType, nullptr);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With the compare mode on, a shadow sampler returns the result of the depth test instead
        // of the stored depth; GL_LEQUAL passes where the reference is not farther than the stored
        // value.
        if (flags & kSurfaceFlagShadowMap)
        {
            gGL.glTexParameteri(GL_TEXTURE_2D, kGLTextureCompareModeEXT, kGLCompareRefToTextureEXT);
            gGL.glTexParameteri(GL_TEXTURE_2D, kGLTextureCompareFuncEXT, GL_LEQUAL);
        }
        // Takes the depth texture off unit 0 again, so that it is not still bound for sampling
        // there when the surface becomes a render target.
        SetTexture(kShaderFragment, 0, 0, TextureID(), kTexDim2D, INFINITY);
        return surface;
    }
    if (surface->format != 0)
        CreateRenderbuffer(*surface, storage);
    return surface;
}

// Frees the texture or renderbuffer, the framebuffers that use the surface and the record, and
// sets the caller's handle to null. A null handle or a back buffer record is left as it is. The
// texture ID itself is not returned here; FinishTemporary shows the extra FreeTextureID.
void GfxDeviceGLES20::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES2* surface = AsGLES2(handle);
    if (!surface || surface->backBuffer)
        return;
    if (surface->textureID.IsValid())
        DeleteTexture(surface->textureID);
    // Has to happen while the pointer is still valid, because the cached framebuffers are found
    // through it.
    m_Framebuffers.Forget(surface, true);
    if (m_CurrentSetup.Uses(surface))
    {
        ZANTH_LOG_ERROR("RenderTexture warning: Destroying active render texture. Switching to main context.");
        // Resetting m_BoundSetup too matters: BindPendingTargets takes it as the set being left
        // and would otherwise regenerate mipmaps for the surface that is going away.
        m_CurrentSetup = m_BoundSetup = m_DefaultSetup;
        m_TargetsBound = false;
        BindPendingTargets();
    }
    else if (m_BoundSetup.Uses(surface))
    {
        m_BoundSetup = m_DefaultSetup;
        m_TargetsBound = false;
        BindPendingTargets();
    }
    if (surface->glName)
        gGL.glDeleteRenderbuffers(1, &surface->glName);
    delete surface;
    handle = nullptr;
    InvalidateState();
}

// Adopts the framebuffer bound at the time of the first call as the display's, so it has to run
// before the device binds one of its own. Later calls return at once.
void GfxDeviceGLES20::EnsureDefaultFramebuffer()
{
    if (m_DefaultFramebufferKnown)
        return;
    m_DefaultFramebufferKnown = true;
    // Registers the name under the default set, so that a lookup for that set returns it instead
    // of building a framebuffer.
    m_Framebuffers.Register(m_DefaultSetup, uint32_t(BoundFramebuffer()));
    m_DefaultColorFormat = ReadDefaultColorFormatGLES20();
    GLint depthBits = 0, stencilBits = 0;
    gGL.glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    gGL.glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // Maps the depth bits to the format numbers of depth surfaces: 24 bits give 2, 16 bits give 1,
    // and 0 bits give 0 for no depth.
    m_BackBufferDepthSurface.format = depthBits == 0 ? 0 : depthBits >= 24 ? 2 : 1;
    m_BackBufferColorSurface.format = m_DefaultColorFormat;
}

// Only records the new set; GL changes at the next BindPendingTargets. Several switches without a
// draw between them therefore cost no framebuffer binds. Asking for the set that is already
// current does nothing and is not counted in the statistics.
void GfxDeviceGLES20::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                       int mipLevel, int face)
{
    RenderTargetSetupGLES2 setup;
    setup.count = std::clamp(count, 0, 4);
    for (int i = 0; i < setup.count; ++i)
        setup.colors[i] = AsGLES2(colorHandles[i]);
    setup.depth = AsGLES2(depthHandle);
    setup.mipLevel = mipLevel;
    setup.face = face;
    if (setup == m_CurrentSetup)
        return;
    ++m_Stats.GetState().renderTargetChanges;
    EnsureDefaultFramebuffer();
    // Must run before m_TargetsBound is cleared and while the old framebuffer is still bound,
    // because a discard acts on the bound framebuffer.
    LeaveBoundTargets();
    m_CurrentSetup = setup;
    m_TargetsBound = false;
    // The colour mask depends on the target: the next blend state applies it again.
    m_CurrentBlend = nullptr;
}

// Finds or builds the framebuffer for a set and binds it. The set is copied first, so the
// placeholders put into the key never reach m_BoundSetup, where a null surface still means that
// there is none.
void GfxDeviceGLES20::ApplyFramebuffer(const RenderTargetSetupGLES2& setup)
{
    // Absent surfaces are the placeholders, as in the shell's registered pairs.
    RenderTargetSetupGLES2 key = setup;
    if (!key.colors[0])
    {
        key.colors[0] = &m_PlaceholderColor;
        // A depth-only set arrives with a count of 0; the placeholder colour raises it to 1, which
        // matches the count used for registered pairs.
        key.count = std::max(key.count, 1);
    }
    if (!key.depth)
        key.depth = &m_PlaceholderDepth;
    bool built = false;
    const uint32_t framebuffer = m_Framebuffers.Get(key, &built);
    // A framebuffer that Get has just built is treated as bound already, so only one found in the
    // cache needs the bind.
    if (!built)
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gGL.glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
    gGL.glScissor(m_Scissor[0], m_Scissor[1], m_Scissor[2], m_Scissor[3]);
}

// Turns the recorded set into the GL binding, then carries out the clears and mipmap updates that
// were put off until now. Code that draws to or reads from the current target has to call this
// first.
void GfxDeviceGLES20::BindPendingTargets()
{
    if (m_TargetsBound)
        return;
    // Set before the work below, so that a nested call returns at once instead of starting over.
    m_TargetsBound = true;
    // Copied because the next line overwrites m_BoundSetup, while the mipmap step at the end needs
    // the set that was left.
    const RenderTargetSetupGLES2 previous = m_BoundSetup;
    m_BoundSetup = m_CurrentSetup;
    EnsureDefaultFramebuffer();
    ApplyFramebuffer(m_BoundSetup);

    RenderSurfaceGLES2* color = m_BoundSetup.colors[0];
    RenderSurfaceGLES2* depth = m_BoundSetup.depth;
    const bool clearColor = color && color->clearOnBind;
    const bool clearDepth = depth && depth->clearOnBind;
    // The marks are one-shot: they are reset even if the device does not ask for full clears, so
    // an old request cannot take effect on a later bind.
    if (color)
        color->clearOnBind = 0;
    if (depth)
        depth->clearOnBind = 0;
    if ((clearColor || clearDepth) && gGraphicsCaps.gles.fullClearAtFrameStart)
    {
        const float black[4] = {0, 0, 0, 1};
        // Only the marked parts are cleared. A set with a fresh depth surface but a kept colour
        // surface gets depth 1 and stencil 0 and keeps its colour.
        const uint32_t flags = (clearColor ? kGfxClearColor : 0) | (clearDepth ? kGfxClearDepth | kGfxClearStencil : 0);
        Clear(flags, black, 1.0f, 0);
    }
    // A target that asked for mipmaps after rendering gets them once it is left.
    RenderSurfaceGLES2* left = previous.colors[0];
    // Runs after the new framebuffer is bound, so the texture is no longer being rendered to. If
    // the same colour surface stays in use, for example with only the depth changed, the update
    // waits until it is really left.
    if (left && left != color && (left->flags & kSurfaceFlagMipmaps) && (left->flags & kSurfaceFlagAutoMipmaps) &&
        SurfaceTexture(left))
    {
        const TextureDimension dim = left->dimension == 4 ? kTexDimCUBE : kTexDim2D;
        SetTexture(kShaderFragment, 0, 0, left->textureID, dim, INFINITY);
        gGL.glGenerateMipmap(TextureTarget(dim));
    }
}

// Tells the driver that the contents of the bound framebuffer are no longer needed, which spares a
// tile-based GPU from writing them to memory. The contents are undefined afterwards. Without the
// extension it does nothing.
void GfxDeviceGLES20::DiscardAttachments(bool color, bool depth)
{
    if (!color && !depth)
        return;
    if (!gGraphicsCaps.gles.hasDiscardFramebuffer || !gGLExtensions.discardFramebuffer)
        return;
    // Framebuffer 0 names its buffers GL_COLOR_EXT, GL_DEPTH_EXT and GL_STENCIL_EXT, while a
    // framebuffer object uses attachment names. A back buffer may be either, hence the look at the
    // actual binding.
    const bool display = m_BoundSetup.colors[0] && m_BoundSetup.colors[0]->backBuffer && BoundFramebuffer() == 0;
    const GLenum list[3] = {display ? kGLColorEXT : GL_COLOR_ATTACHMENT0, display ? kGLDepthEXT : GL_DEPTH_ATTACHMENT,
                            display ? kGLStencilEXT : GL_STENCIL_ATTACHMENT};
    using Discard = void (*)(GLenum, GLsizei, const GLenum*);
    // The list is ordered colour, depth, stencil. Both flags send all 3 entries, colour alone
    // sends the first, and depth alone skips the first and sends the last 2, so stencil goes with
    // depth.
    const GLsizei count = color && depth ? 3 : color ? 1 : 2;
    reinterpret_cast<Discard>(gGLExtensions.discardFramebuffer)(GL_FRAMEBUFFER, count, color ? list : list + 1);
}

// Performs the discards requested by DiscardContents for the set being left. Callers run it before
// they replace m_CurrentSetup and clear m_TargetsBound.
void GfxDeviceGLES20::LeaveBoundTargets()
{
    RenderSurfaceGLES2* color = m_BoundSetup.colors[0];
    RenderSurfaceGLES2* depth = m_BoundSetup.depth;
    const bool discardColor = color && color->discardOnLeave;
    const bool discardDepth = depth && depth->discardOnLeave;
    if (color)
        color->discardOnLeave = 0;
    if (depth)
        depth->discardOnLeave = 0;
    // If a switch is still pending, m_BoundSetup was already left once and had its discards then,
    // so nothing more is sent for it.
    if (m_TargetsBound)
        DiscardAttachments(discardColor, discardDepth);
}

// Records that the old contents are not needed, without touching GL. The discard is sent when the
// set is left, and the clear happens at the next bind on devices that want full clears.
void GfxDeviceGLES20::DiscardContents(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES2* surface = AsGLES2(handle);
    if (!surface)
        return;
    // Only the first colour target and the depth target of the current set qualify. For another
    // surface the discard mark is set to 0, since a discard could not reach it through the bound
    // framebuffer.
    const bool current = surface->colorSurface ? surface == m_CurrentSetup.colors[0] : surface == m_CurrentSetup.depth;
    surface->discardOnLeave = current && gGraphicsCaps.gles.hasDiscardFramebuffer ? 1 : 0;
    surface->clearOnBind = gGraphicsCaps.gles.fullClearAtFrameStart ? 1 : 0;
}

// Reports the requested set, which may not be bound yet. The index is ignored and the first colour
// target is returned.
RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderColorSurface(int) const
{
    return m_CurrentSetup.colors[0];
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderDepthSurface() const
{
    return m_CurrentSetup.depth;
}

// A missing colour surface counts as the display here. The display's format is the one that
// EnsureDefaultFramebuffer read.
int GfxDeviceGLES20::GetCurrentColorFormat() const
{
    const RenderSurfaceGLES2* color = m_CurrentSetup.colors[0];
    return !color || color->backBuffer ? m_DefaultColorFormat : color->format;
}

// False only for an off-screen colour surface with a depth format, which CreateRenderColorSurface
// makes without colour storage. A set without colour counts as taking colour.
bool GfxDeviceGLES20::CurrentTargetTakesColor() const
{
    const RenderSurfaceGLES2* color = m_CurrentSetup.colors[0];
    return !(color && color->colorSurface && !color->backBuffer && IsDepthRenderTextureFormat(color->format));
}

bool GfxDeviceGLES20::NeedsFullColorMask() const
{
    const RenderSurfaceGLES2* color = m_CurrentSetup.colors[0];
    return gGraphicsCaps.gles.partialColorMaskWorkaround && color && color->samples > 1;
}

// A null result tells the width and height getters to use the size of the display surface.
const RenderSurfaceBase* GfxDeviceGLES20::CurrentSizeSurface() const
{
    // The display's size is the surface's; a target's is its colour's, or its depth's without colour.
    const RenderSurfaceGLES2* color = m_CurrentSetup.colors[0];
    if (color && !color->backBuffer)
        return color;
    const RenderSurfaceGLES2* depth = m_CurrentSetup.depth;
    return !color && depth && !depth->backBuffer ? depth : nullptr;
}

int GfxDeviceGLES20::GetCurrentTargetWidth() const
{
    const RenderSurfaceBase* surface = CurrentSizeSurface();
    return surface ? surface->width : GetGfxSurfaceWidth();
}

int GfxDeviceGLES20::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* surface = CurrentSizeSurface();
    return surface ? surface->height : GetGfxSurfaceHeight();
}

// Resolves the bound multisampled framebuffer into the destination, or into the placeholder if
// that is null. The source set has to be bound already. Its colour is discarded afterwards, so
// later code must not count on the multisampled pixels.
void GfxDeviceGLES20::ResolveInto(RenderSurfaceGLES2* destination)
{
    // Depth takes no part in a resolve, so a pending depth discard can be sent early. The mark is
    // cleared so that LeaveBoundTargets does not send it again.
    if (m_BoundSetup.depth && m_BoundSetup.depth->discardOnLeave)
    {
        DiscardAttachments(false, true);
        m_BoundSetup.depth->discardOnLeave = 0;
    }
    // Read before the lookup below, since building a framebuffer can change the binding.
    const GLint previous = BoundFramebuffer();
    RenderTargetSetupGLES2 setup;
    setup.colors[0] = destination ? destination : &m_PlaceholderColor;
    setup.depth = &m_PlaceholderDepth;
    setup.count = 1;
    const GLuint draw = m_Framebuffers.Get(setup);
    gGL.glBindFramebuffer(kGLDrawFramebufferApple, draw);
    // The Apple extension resolves from the read binding to the draw binding, so the two have to
    // name different framebuffers.
    gGL.glBindFramebuffer(kGLReadFramebufferApple, GLuint(previous));
    using Resolve = void (*)();
    if (gGLExtensions.resolveMultisampleFramebuffer)
        reinterpret_cast<Resolve>(gGLExtensions.resolveMultisampleFramebuffer)();
    // Binding GL_FRAMEBUFFER sets the read and draw bindings together, so the discard that follows
    // hits the multisampled source and not the resolved copy.
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    DiscardAttachments(true, false);
    if (m_BoundSetup.colors[0])
        m_BoundSetup.colors[0]->discardOnLeave = 0;
}

// The source handle is only checked: the pixels come from the current target set, so the source
// has to be its colour target. The source must own a renderbuffer and the destination a texture,
// otherwise nothing is resolved.
void GfxDeviceGLES20::ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle)
{
    RenderSurfaceGLES2* source = AsGLES2(srcHandle);
    RenderSurfaceGLES2* destination = AsGLES2(dstHandle);
    if (!gGraphicsCaps.gles.hasAppleMultisample)
        return;
    if (!source || !destination)
    {
        ZANTH_LOG_WARNING("RenderTexture: Resolving NULL buffers.");
        return;
    }
    if (!source->colorSurface || !destination->colorSurface)
    {
        ZANTH_LOG_WARNING("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    if (source->glName && SurfaceTexture(destination))
    {
        BindPendingTargets();
        ResolveInto(destination);
    }
}

// Gives read-back code a single-sample copy of the current target and leaves it bound for reading.
// Null means that no copy was made and the bound framebuffer is to be read directly. Callers save
// the binding beforehand and hand both to FinishTemporary.
RenderSurfaceGLES2* GfxDeviceGLES20::ResolveToTemporary(int width, int height)
{
    const RenderSurfaceGLES2* color = m_CurrentSetup.colors[0];
    if (!color || color->samples <= 1 || !gGraphicsCaps.gles.hasAppleMultisample)
        return nullptr;
    RenderSurfaceHandle temporary =
        CreateRenderColorSurface(CreateTextureID(), width, height, 1, 0, kTexDim2D, RenderTextureFormat(color->format), 0);
    if (temporary)
        ResolveInto(AsGLES2(temporary));
    // Read from the single-sample copy.
    if (temporary)
    {
        RenderTargetSetupGLES2 setup;
        setup.colors[0] = AsGLES2(temporary);
        setup.depth = &m_PlaceholderDepth;
        setup.count = 1;
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffers.Get(setup));
    }
    return AsGLES2(temporary);
}

// Undoes ResolveToTemporary and accepts its null result, so callers need no test of their own.
void GfxDeviceGLES20::FinishTemporary(RenderSurfaceGLES2* temporary, int previousFramebuffer)
{
    if (!temporary)
        return;
    // The old framebuffer is bound again first, because the one that belongs to the temporary goes
    // away with it.
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    RenderSurfaceHandle handle = temporary;
    // Copied out because DestroyRenderSurface deletes the record; the ID is given back only after
    // its texture is gone.
    const TextureID texture = temporary->textureID;
    DestroyRenderSurface(handle);
    FreeTextureID(texture);
}

// Copies a rectangle of the current target to the corner of the destination texture. A grab of 100
// x 50 at (10, 20) lands at texel (0, 0).
void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle, int x, int y,
                                            int width, int height)
{
    RenderSurfaceGLES2* destination = AsGLES2(colorHandle);
    if (!destination || destination->backBuffer)
        return;
    BindPendingTargets();
    const GLint previous = BoundFramebuffer();
    RenderSurfaceGLES2* temporary = nullptr;
    const RenderSurfaceGLES2* color = m_CurrentSetup.colors[0];
    if (color && color->samples > 1 && gGraphicsCaps.gles.hasAppleMultisample)
    {
        // A grab of the whole target can be resolved straight into the destination. A part of it
        // needs a temporary, as the resolve takes no rectangle here and multisampled pixels cannot
        // be copied directly.
        if (x == 0 && y == 0 && width == color->width && height == color->height)
        {
            ResolveInto(destination);
            gGL.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
            return;
        }
        temporary = ResolveToTemporary(color->width, color->height);
    }
    SetTexture(kShaderFragment, 0, 0, destination->textureID, kTexDim2D, INFINITY);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    FinishTemporary(temporary, previous);
}

// Reads the current target, which need not be the display. The buffer has to hold width * height *
// 4 bytes, so 640 x 480 takes 1228800. Rows follow GL order, starting at the bottom.
bool GfxDeviceGLES20::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (!rgba32 || width <= 0 || height <= 0)
        return false;
    BindPendingTargets();
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

// Reads pixels either straight into the image or through an RGBA copy that is converted. Returns
// false, without writing to the image, for a format that is not listed or a rectangle that does
// not fit.
bool GfxDeviceGLES20::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    BindPendingTargets();
    const int format = int(image.GetFormat());
    GLenum glFormat = 0, glType = GL_UNSIGNED_BYTE;
    switch (format)
    {
    case 1: glFormat = GL_ALPHA; break;
    case 3: glFormat = GL_RGB; break;
    case 4: glFormat = GL_RGBA; break;
    case 5: glFormat = GL_RGBA; break; // ARGB32: always through the conversion
    case 7: glFormat = GL_RGB, glType = GL_UNSIGNED_SHORT_5_6_5; break;
    default: return false;
    }
    // These bounds also serve the direct read below: with width equal to the image's width, destX
    // can only be 0, so GetRowPtr(destY) is the right start.
    if (width <= 0 || height <= 0 || destX < 0 || destY < 0 || destX + width > image.GetWidth() ||
        destY + height > image.GetHeight())
        return false;
    const GLint previous = BoundFramebuffer();
    RenderSurfaceGLES2* temporary = nullptr;
    const RenderSurfaceGLES2* color = m_CurrentSetup.colors[0];
    if (color && color->samples > 1 && gGraphicsCaps.gles.hasAppleMultisample)
        temporary = ResolveToTemporary(color->width, color->height);
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLint readFormat = 0, readType = 0;
    // The preferred read format depends on the bound framebuffer, so it is asked for only after a
    // temporary may have been bound.
    gGL.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
    gGL.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
    if (format != 5 && GLenum(readFormat) == glFormat && GLenum(readType) == glType && width == image.GetWidth())
        gGL.glReadPixels(left, bottom, width, height, glFormat, glType, image.GetRowPtr(destY));
    else
    {
        // RGBA with unsigned bytes is the pair that ES 2 accepts for ordinary colour buffers. A 64
        // x 32 rectangle needs 8192 bytes here, and BlitImageAt then converts them to the image's
        // format and position.
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        gGL.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const ImageReference view(width, height, width * 4, RGBA32, pixels.data());
        image.BlitImageAt(destX, destY, view);
    }
    FinishTemporary(temporary, previous);
    return true;
}

// Creates a display record or refills an existing one in place. Keeping the same address matters
// because target sets refer to surfaces by pointer.
RenderSurfaceGLES2* GfxDeviceGLES20::FillDisplaySurface(RenderSurfaceGLES2* record, uint32_t texture,
                                                        uint32_t renderbuffer, int width, int height, int samples,
                                                        bool backBuffer)
{
    // The texture ID is saved before the record is reset and put back afterwards, so a reused
    // record keeps its ID and does not take a new one.
    const TextureID id = record ? record->textureID : CreateTextureID();
    if (!record)
        record = new RenderSurfaceGLES2();
    *record = RenderSurfaceGLES2();
    record->textureID = id;
    if (texture)
        TextureIdMap::UpdateTexture(id, intptr_t(texture));
    record->width = width;
    record->height = height;
    record->samples = std::max(samples, 1);
    record->glName = renderbuffer;
    record->backBuffer = backBuffer ? 1 : 0;
    return record;
}

RenderSurfaceGLES2* GfxDeviceGLES20::CreateDisplayColorSurfaceGLES2(RenderSurfaceGLES2* record, uint32_t texture,
                                                                    uint32_t renderbuffer, int width, int height,
                                                                    bool color32, int samples, bool backBuffer)
{
    record = FillDisplaySurface(record, texture, renderbuffer, width, height, samples, backBuffer);
    record->colorSurface = 1;
    record->format = color32 ? 0 : 4;
    record->dimension = 2;
    return record;
}

RenderSurfaceGLES2* GfxDeviceGLES20::CreateDisplayDepthSurfaceGLES2(RenderSurfaceGLES2* record, uint32_t texture,
                                                                    uint32_t renderbuffer, int width, int height,
                                                                    bool stencil, int samples, bool backBuffer)
{
    record = FillDisplaySurface(record, texture, renderbuffer, width, height, samples, backBuffer);
    record->format = stencil ? 2 : 1;
    record->dimension = stencil ? 1 : 0;
    return record;
}

void GfxDeviceGLES20::RegisterDisplayFramebufferGLES2(RenderSurfaceGLES2* color, RenderSurfaceGLES2* depth,
                                                      uint32_t framebuffer)
{
    RenderTargetSetupGLES2 setup;
    setup.colors[0] = color ? color : &m_PlaceholderColor;
    setup.depth = depth ? depth : &m_PlaceholderDepth;
    setup.count = 1;
    m_Framebuffers.Register(setup, framebuffer);
}

// Makes a pair of display surfaces the back buffer by copying their records into the device's own
// and pointing the default set at the pair's framebuffer. With makeCurrent false the current
// targets stay as they are.
void GfxDeviceGLES20::SetDisplayBackBufferGLES2(RenderSurfaceGLES2* color, RenderSurfaceGLES2* depth, bool makeCurrent)
{
    RenderTargetSetupGLES2 pair;
    pair.colors[0] = color ? color : &m_PlaceholderColor;
    pair.depth = depth ? depth : &m_PlaceholderDepth;
    pair.count = 1;
    const uint32_t framebuffer = m_Framebuffers.Get(pair);
    // The device's own back-buffer records stand for the pair; the default set draws into its frame buffer.
    m_BackBufferColorSurface = *pair.colors[0];
    m_BackBufferDepthSurface = *pair.depth;
    // The copies may come from placeholders or ordinary surfaces, so the mark is set again;
    // DestroyRenderSurface and the size getters depend on it.
    m_BackBufferColorSurface.backBuffer = m_BackBufferDepthSurface.backBuffer = 1;
    m_Framebuffers.Register(m_DefaultSetup, framebuffer);
    if (!makeCurrent)
        return;
    // Stops EnsureDefaultFramebuffer from replacing this registration with whatever is bound at
    // that moment.
    m_DefaultFramebufferKnown = true;
    m_BackBufferColorSurface.clearOnBind = m_BackBufferDepthSurface.clearOnBind = 1;
    LeaveBoundTargets();
    m_CurrentSetup = m_DefaultSetup;
    m_TargetsBound = false;
}

// Switches to a framebuffer that the shell supplies and, unlike SetRenderTargets, binds it at
// once.
void GfxDeviceGLES20::SetBackBufferFramebuffer(unsigned framebuffer, int width, int height)
{
    m_BackBufferColorSurface.width = m_BackBufferDepthSurface.width = width;
    m_BackBufferColorSurface.height = m_BackBufferDepthSurface.height = height;
    m_Framebuffers.Register(m_DefaultSetup, framebuffer);
    m_DefaultFramebufferKnown = true;
    LeaveBoundTargets();
    m_CurrentSetup = m_DefaultSetup;
    m_TargetsBound = false;
    // Set before the bind, because ApplyFramebuffer sends the stored viewport to GL.
    SetViewport(0, 0, width, height);
    BindPendingTargets();
}

RenderSurfaceHandle GfxDeviceGLES20::CreateDisplaySurface(RenderSurfaceHandle previous, bool color, int width,
                                                          int height, int samples)
{
    // The shell's objects are attached through its registered frame buffer; the records only describe them.
    RenderSurfaceGLES2* record = AsGLES2(previous);
    if (color)
        return CreateDisplayColorSurfaceGLES2(record, 0, record ? record->glName : 0, width, height, true, samples, true);
    return CreateDisplayDepthSurfaceGLES2(record, 0, record ? record->glName : 0, width, height, true, samples, true);
}

void GfxDeviceGLES20::DestroyDisplaySurface(RenderSurfaceHandle handle)
{
    RenderSurfaceGLES2* surface = AsGLES2(handle);
    // The two back buffer records are members of the device and not heap objects, so they must not
    // reach the delete below.
    if (!surface || surface == &m_BackBufferColorSurface || surface == &m_BackBufferDepthSurface)
        return;
    // Its frame buffers belong to the shell: forgotten, not deleted.
    m_Framebuffers.Forget(surface, false);
    if (m_CurrentSetup.Uses(surface))
    {
        m_CurrentSetup = m_DefaultSetup;
        m_TargetsBound = false;
    }
    delete surface;
}

void GfxDeviceGLES20::RegisterDisplayFramebuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth,
                                                 unsigned framebuffer)
{
    RegisterDisplayFramebufferGLES2(AsGLES2(color), AsGLES2(depth), framebuffer);
}

// Needs a colour surface, while depth may be null. The framebuffer itself is bound later, by
// BindPendingTargets.
void GfxDeviceGLES20::SetBackBufferSurfaces(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (!color)
        return;
    SetDisplayBackBufferGLES2(AsGLES2(color), AsGLES2(depth), true);
    SetViewport(0, 0, color->width, color->height);
}
