/*
 * Wraps what OpenGL ES 3 can draw into as surfaces that attach themselves to the bound frame
 * buffer, and caches one frame buffer object per set of surfaces. A caller fills a key with
 * surfaces and a cube face, gets the frame buffer from the cache, which builds and checks it on
 * first use, and passes it to the bind function, which sets the draw buffers and uses up the
 * surfaces' discard bits. Keys compare surfaces by address, so a surface has to leave the cache
 * before it is freed. The functions near the end translate between engine formats, GL internal
 * formats and upload formats.
 */
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES30.h"

#include <algorithm>
#include <vector>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"

namespace
{
// True for the two formats that pack depth and stencil into one image, which AttachDepth then
// attaches at both points.
bool HasStencil(uint32_t format)
{
    return format == GL_DEPTH24_STENCIL8 || format == GL_DEPTH32F_STENCIL8;
}

// Attaches mip level 0 to the frame buffer bound at the time. The GL name is looked up from the id
// at this moment, so a frame buffer already built keeps the name it was given.
void AttachTexture(GLenum attachment, GLenum target, TextureID texture)
{
    gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, GLuint(TextureIdMap::QueryNativeTexture(texture)),
                               0);
}

// The six cube targets are consecutive values, so face 3 gives negative Y. Others are clamped: a
// key's default face of -1 means positive X, and 7 means negative Z.
GLenum CubeFace(int face)
{
    return GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(std::clamp(face, 0, 5));
}
} // namespace

RenderSurfaceGLES30::RenderSurfaceGLES30(int kind_, uint32_t internalFormat_, int width_, int height_, int samples_)
    : kind(kind_), internalFormat(internalFormat_)
{
    width = width_;
    height = height_;
    samples = samples_;
}

RenderTexture2DGLES30::RenderTexture2DGLES30(TextureID texture, uint32_t format, int w, int h)
    : RenderSurfaceGLES30(kSurfaceTexture2D, format, w, h, 1)
{
    textureID = texture;
}

void RenderTexture2DGLES30::AttachColor(int index, int)
{
    AttachTexture(GL_COLOR_ATTACHMENT0 + GLenum(index), GL_TEXTURE_2D, textureID);
}

void RenderTexture2DGLES30::AttachDepth(int)
{
    AttachTexture(GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, textureID);
    // With the depth point alone, stencil tests on this frame buffer would have no stencil buffer
    // behind them.
    if (HasStencil(internalFormat))
        AttachTexture(GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, textureID);
}

RenderTextureCubeGLES30::RenderTextureCubeGLES30(TextureID texture, uint32_t format, int w, int h)
    : RenderSurfaceGLES30(kSurfaceTextureCube, format, w, h, 1)
{
    textureID = texture;
}

void RenderTextureCubeGLES30::AttachColor(int index, int face)
{
    AttachTexture(GL_COLOR_ATTACHMENT0 + GLenum(index), CubeFace(face), textureID);
}

void RenderTextureCubeGLES30::AttachDepth(int face)
{
    AttachTexture(GL_DEPTH_ATTACHMENT, CubeFace(face), textureID);
    if (HasStencil(internalFormat))
        AttachTexture(GL_STENCIL_ATTACHMENT, CubeFace(face), textureID);
}

// Makes a renderbuffer with storage, or takes over an existing name. Either way the destructor
// deletes the name, so a caller that passes one hands over ownership unless ForgetName is called
// first.
RenderBufferGLES30::RenderBufferGLES30(uint32_t format, int w, int h, int samples_, uint32_t existingName)
    : RenderSurfaceGLES30(kSurfaceRenderbuffer, format, w, h, samples_)
{
    if (existingName)
    {
        m_Name = existingName;
        return;
    }
    gGL.glGenRenderbuffers(1, &m_Name);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, m_Name);
    // Sample counts 0 and 1 both mean plain storage; 4 asks for multisampled storage.
    if (samples_ < 2)
        gGL.glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    else
        gGL.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, format, w, h);
}

RenderBufferGLES30::~RenderBufferGLES30()
{
    if (m_Name)
        gGL.glDeleteRenderbuffers(1, &m_Name);
}

void RenderBufferGLES30::AttachColor(int index, int)
{
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(index), GL_RENDERBUFFER, m_Name);
}

void RenderBufferGLES30::AttachDepth(int)
{
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Name);
    if (HasStencil(internalFormat))
        gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Name);
}

// A renderbuffer has no cube faces, so six separate ones of equal format, size and sample count
// stand in, and the attach methods pick one by face.
RenderBufferCubeGLES30::RenderBufferCubeGLES30(uint32_t format, int w, int h, int samples_)
    : RenderSurfaceGLES30(kSurfaceRenderbufferCube, format, w, h, samples_)
{
    for (RenderBufferGLES30*& face : m_Faces)
        face = new RenderBufferGLES30(format, w, h, samples_, 0);
}

RenderBufferCubeGLES30::~RenderBufferCubeGLES30()
{
    for (RenderBufferGLES30* face : m_Faces)
        delete face;
}

void RenderBufferCubeGLES30::AttachColor(int index, int face)
{
    // Clamped as in CubeFace, so face -1 uses the first renderbuffer and the index stays inside
    // the array.
    m_Faces[std::clamp(face, 0, 5)]->AttachColor(index, face);
}

void RenderBufferCubeGLES30::AttachDepth(int face)
{
    m_Faces[std::clamp(face, 0, 5)]->AttachDepth(face);
}

// Status 0 counts as complete because adopted frame buffers are not checked.
bool FramebufferGLES30::IsComplete() const
{
    return status == 0 || status == GL_FRAMEBUFFER_COMPLETE;
}

// On a hit the name and adopt arguments are ignored; AdoptFramebuffer is the way to rename an
// entry. The cache owns the returned object, which lives until RemoveSurface, Clear or Invalidate
// drops it.
FramebufferGLES30* FramebufferCacheGLES30::GetFramebuffer(const FramebufferKeyGLES30& key, uint32_t existingName,
                                                          bool adopt)
{
    auto found = m_Framebuffers.find(key);
    if (found != m_Framebuffers.end())
        return found->second;
    FramebufferGLES30* framebuffer = new FramebufferGLES30();
    framebuffer->key = key;
    // The flag is needed beside the name because 0, the window's frame buffer, can be adopted too.
    // Without the flag, 0 means make a new object.
    if (adopt || existingName)
    {
        framebuffer->name = existingName;
        framebuffer->owned = false;
    }
    else
    {
        // Attaching works on the bound frame buffer, so the new one is bound for the setup and the
        // caller's binding is put back after the check.
        GLint saved = 0;
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved);
        gGL.glGenFramebuffers(1, &framebuffer->name);
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->name);
        for (int i = 0; i < key.colorCount; ++i)
            if (key.colors[i] && key.colors[i]->kind != kSurfacePlaceholder)
                key.colors[i]->AttachColor(i, key.face);
        if (key.depth)
            key.depth->AttachDepth(key.face);
        // Colour slot 0 decides the row order for the whole frame buffer.
        if (key.colorCount > 0 && key.colors[0] && key.colors[0]->topRowFirst && gGLExtensions.framebufferParameteriMESA)
        {
            constexpr GLenum kFramebufferFlipY = 0x8BBB;
            reinterpret_cast<void (*)(GLenum, GLenum, GLint)>(gGLExtensions.framebufferParameteriMESA)(
                GL_FRAMEBUFFER, kFramebufferFlipY, GL_TRUE);
        }
        framebuffer->status = gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER);
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(saved));
        // An incomplete frame buffer is still cached and returned. Later calls with the same key
        // hit the cache, so the error is logged once per entry and callers have to test
        // IsComplete.
        if (!framebuffer->IsComplete())
            ZANTH_LOG_ERROR("Framebuffer is not complete: %s",
                            GetFramebufferStatusNameGLES30(framebuffer->status));
    }
    m_Framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

// Renderbuffers are shared by format and size. Asking for GL_RGBA8 at 64 x 64 first with 16-bit
// and then with 24-bit depth gives two frame buffers that draw into the same colour renderbuffer,
// so neither can count on its contents after the other is used.
FramebufferGLES30* FramebufferCacheGLES30::GetTempFramebuffer(uint32_t colorFormat, uint32_t depthFormat, int width,
                                                              int height)
{
    auto renderbuffer = [&](uint32_t format) -> RenderBufferGLES30* {
        if (!format)
            return nullptr;
        RenderBufferGLES30*& entry = m_TempRenderbuffers[std::make_tuple(format, width, height)];
        if (!entry)
            entry = new RenderBufferGLES30(format, width, height, 1, 0);
        return entry;
    };
    FramebufferKeyGLES30 key;
    key.colors[0] = renderbuffer(colorFormat);
    key.colorCount = key.colors[0] ? 1 : 0;
    key.depth = renderbuffer(depthFormat);
    return GetFramebuffer(key);
}

namespace
{
// A zeroed or adopted name skips the GL call; the struct itself is freed in both cases.
void DeleteFramebuffer(FramebufferGLES30* framebuffer)
{
    if (framebuffer->name && framebuffer->owned)
        gGL.glDeleteFramebuffers(1, &framebuffer->name);
    delete framebuffer;
}
} // namespace

// Call this before the surface is freed: a new surface allocated at the same address would
// otherwise match the stale entry. Pointers handed out earlier for the removed frame buffers
// dangle afterwards.
void FramebufferCacheGLES30::RemoveSurface(const RenderSurfaceGLES30* surface)
{
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        const FramebufferKeyGLES30& key = it->first;
        bool holds = key.depth == surface;
        for (int i = 0; i < key.colorCount; ++i)
            holds = holds || key.colors[i] == surface;
        if (!holds)
        {
            ++it;
            continue;
        }
        DeleteFramebuffer(it->second);
        it = m_Framebuffers.erase(it);
    }
}

FramebufferGLES30* FramebufferCacheGLES30::AdoptFramebuffer(const FramebufferKeyGLES30& key, uint32_t name)
{
    FramebufferGLES30* framebuffer = GetFramebuffer(key, name, true);
    // An entry the cache had built itself gives up its own GL object here, or that object would
    // leak when the name is overwritten. A fresh entry comes back already adopted and skips this.
    if (framebuffer->owned && framebuffer->name)
        gGL.glDeleteFramebuffers(1, &framebuffer->name);
    framebuffer->name = name;
    framebuffer->owned = false;
    // An earlier check described the replaced object, so its result is dropped and IsComplete
    // turns true.
    framebuffer->status = 0;
    return framebuffer;
}

// Needs the context current while there are entries, also when the destructor runs it. Frame
// buffers go first because their keys may point at the temporary renderbuffers deleted after them.
void FramebufferCacheGLES30::Clear()
{
    for (auto& entry : m_Framebuffers)
        DeleteFramebuffer(entry.second);
    m_Framebuffers.clear();
    for (auto& entry : m_TempRenderbuffers)
        delete entry.second;
    m_TempRenderbuffers.clear();
}

void FramebufferCacheGLES30::Invalidate()
{
    for (auto& entry : m_Framebuffers)
    {
        // A zero name makes DeleteFramebuffer skip the GL call; in a new context the old name
        // could belong to another object.
        entry.second->name = 0;
        DeleteFramebuffer(entry.second);
    }
    m_Framebuffers.clear();
    for (auto& entry : m_TempRenderbuffers)
    {
        entry.second->ForgetName(); // the lost context took the renderbuffers with it
        delete entry.second;
    }
    m_TempRenderbuffers.clear();
}

uint32_t GetColorFormatGLES30(int format)
{
    // Indexed by the engine's format number: 4 gives GL_RGB565, while 1 and 3 give 0. A number
    // outside 0 to 19 falls back to GL_RGBA8.
    static const uint32_t kFormats[20] = {GL_RGBA8,   0,          GL_RGBA16F, 0,         GL_RGB565,
                                          GL_RGBA4,   GL_RGB5_A1, GL_RGBA8,   GL_RGB10_A2, GL_R11F_G11F_B10F,
                                          GL_RGBA8,   GL_RGBA32F, GL_RG32F,   GL_RG16F,  GL_R32F,
                                          GL_R16F,    GL_R8,      GL_RGBA32I, GL_RG32I,  GL_R32I};
    return format >= 0 && format < 20 ? kFormats[format] : GL_RGBA8;
}

uint32_t GetDepthFormatGLES30(int depthFormat)
{
    return depthFormat == 1 ? GL_DEPTH_COMPONENT16 : depthFormat == 2 ? GL_DEPTH_COMPONENT24 : 0;
}

uint32_t GetDepthStencilFormatGLES30(int depthFormat)
{
    // Value 0 gives stencil alone. Both 1 and 2 become the packed 24-bit format, although
    // GetDepthFormatGLES30 gives 16 bits for 1.
    return depthFormat == 0 ? GL_STENCIL_INDEX8 : (depthFormat == 1 || depthFormat == 2) ? GL_DEPTH24_STENCIL8 : 0;
}

void GetTransferFormatGLES30(uint32_t internal, uint32_t& format, uint32_t& type)
{
    struct Row
    {
        uint32_t internal, format, type;
    };
    static const Row kRows[] = {
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {kBGRAFormatGLES30, kBGRAFormatGLES30, GL_UNSIGNED_BYTE},
        {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
        {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
        {GL_R8_SNORM, GL_RED, GL_BYTE},
        {GL_RG8_SNORM, GL_RG, GL_BYTE},
        {GL_RGB8_SNORM, GL_RGB, GL_BYTE},
        {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE},
        {GL_R16F, GL_RED, GL_HALF_FLOAT},
        {GL_RG16F, GL_RG, GL_HALF_FLOAT},
        {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
        {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
        {GL_R32F, GL_RED, GL_FLOAT},
        {GL_RG32F, GL_RG, GL_FLOAT},
        {GL_RGB32F, GL_RGB, GL_FLOAT},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT},
        {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
        {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV},
        {GL_R8I, GL_RED_INTEGER, GL_BYTE},
        {GL_R16I, GL_RED_INTEGER, GL_SHORT},
        {GL_R32I, GL_RED_INTEGER, GL_INT},
        {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE},
        {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT},
        {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT},
        {GL_RG8I, GL_RG_INTEGER, GL_BYTE},
        {GL_RG16I, GL_RG_INTEGER, GL_SHORT},
        {GL_RG32I, GL_RG_INTEGER, GL_INT},
        {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE},
        {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT},
        {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT},
        {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
        {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT},
        {GL_RGB32I, GL_RGB_INTEGER, GL_INT},
        {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
        {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT},
        {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT},
        {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
        {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
        {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
        {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
        {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT},
        {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
        {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
        {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
        {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
        {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
        {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
        {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
    };
    // Zeroed first so that an internal format without a row, such as GL_STENCIL_INDEX8, does not
    // leave the caller's old values in place.
    format = type = 0;
    for (const Row& row : kRows)
        if (row.internal == internal)
        {
            format = row.format;
            type = row.type;
            return;
        }
}

uint32_t GetDefaultFramebufferFormatGLES30()
{
    // The depths must match exactly: 5, 6, 5, 0 gives GL_RGB565, while 10, 10, 10, 2 gives 0.
    GLint r = 0, g = 0, b = 0, a = 0;
    gGL.glGetIntegerv(GL_RED_BITS, &r);
    gGL.glGetIntegerv(GL_GREEN_BITS, &g);
    gGL.glGetIntegerv(GL_BLUE_BITS, &b);
    gGL.glGetIntegerv(GL_ALPHA_BITS, &a);
    if (r == 4 && g == 4 && b == 4 && a == 4)
        return GL_RGBA4;
    if (r == 5 && g == 5 && b == 5 && a == 1)
        return GL_RGB5_A1;
    if (r == 5 && g == 6 && b == 5 && a == 0)
        return GL_RGB565;
    if (r == 8 && g == 8 && b == 8 && a == 0)
        return GL_RGB8;
    if (r == 8 && g == 8 && b == 8 && a == 8)
        return GL_RGBA8;
    return 0;
}

const char* GetFramebufferStatusNameGLES30(uint32_t status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return "INCOMPLETE_DIMENSIONS";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "UNSUPPORTED";
    default: return "unknown error";
    }
}

bool IsIntegerFormatGLES30(uint32_t internalFormat)
{
    // These are the integer formats GetColorFormatGLES30 can return; others, such as GL_RGBA8UI,
    // give false.
    return internalFormat == GL_R32I || internalFormat == GL_RG32I || internalFormat == GL_RGBA32I;
}

void BindFramebufferGLES30(FramebufferGLES30& framebuffer)
{
    const FramebufferKeyGLES30& key = framebuffer.key;
    // GL names the buffers of frame buffer 0 differently from attachment points. An adopted frame
    // buffer with a non-zero name uses attachment points like the cache's own.
    const bool window = framebuffer.name == 0;
    GLenum drawBuffers[4];
    // Room for four colours plus depth and stencil, the most that is added below.
    GLenum invalidate[6];
    int drawCount = 0, invalidateCount = 0;
    for (int k = 0; k < key.colorCount && k < 4; ++k)
    {
        RenderSurfaceGLES30* color = key.colors[k];
        if (!color)
            continue;
        // A window frame buffer has one colour buffer, named GL_BACK for drawing.
        drawBuffers[drawCount++] = window ? GL_BACK : GL_COLOR_ATTACHMENT0 + GLenum(k);
        if (color->discard & 1u)
        {
            invalidate[invalidateCount++] = window ? GL_COLOR : GL_COLOR_ATTACHMENT0 + GLenum(k);
            // The bit lives on the surface and is cleared as it is used, so one request
            // invalidates once, at the first bind of whichever frame buffer holds the surface.
            // Left set, it would throw away later drawing at the next bind.
            color->discard &= ~1u;
        }
    }
    if (key.depth && key.depth->kind != kSurfacePlaceholder && (key.depth->discard & 1u))
    {
        invalidate[invalidateCount++] = window ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        // Stencil is listed even for formats without it, since GL ignores an attachment that is
        // not there.
        invalidate[invalidateCount++] = window ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
        key.depth->discard &= ~1u;
    }
    // Bound before the next two calls because both act on the bound frame buffer.
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.name);
    // For a frame buffer object without colours, a count of 0 turns colour output off; the
    // window's frame buffer keeps its setting.
    if (drawCount > 0 || !window)
        gGL.glDrawBuffers(drawCount, drawBuffers);
    if (invalidateCount)
        gGL.glInvalidateFramebuffer(GL_FRAMEBUFFER, invalidateCount, invalidate);
}
