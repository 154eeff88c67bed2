/*
 * Runs the OpenGL ES 3 device: start-up and shutdown, texture uploads, frame boundaries and
 * immediate-mode drawing. The factory prepares the context and the capabilities before it
 * constructs the device, since the rest of the code reads gGraphicsCaps. Uploads bind their
 * texture, pick a path by the kind of format (plain, converted or compressed) and register the
 * memory used when they define whole textures. Immediate drawing borrows vertex buffers from the
 * shared buffer pool and keeps one index buffer for quads, which InvalidateState drops and the
 * next quad draw builds again. After a reload of resources, buffers and framebuffers are
 * invalidated before the objects that rely on them are rebuilt.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CapsGLES30.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES30.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/opengles/VBOGLES30.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Foundation/Utilities/FrameCosts.h"

namespace
{
enum
{
    // From this size on, immediate vertices go through a pooled buffer; smaller batches are drawn
    // straight from client memory.
    kImmediateClientBytes = 2048,
    // Number of quads in the shared index pattern: 512 quads cover 2048 vertices with 3072
    // indices.
    kQuadCount = 512,
};
} // namespace

// The order matters: extensions and capabilities can only be queried with a current context, and
// deferred support is worked out from capabilities already filled in. Returns null if there is no
// context.
GfxDevice* CreateGfxDeviceGLES30()
{
    if (!InitializeMainGLContext())
        return nullptr;
    ResetGLExtensionCache();
    InitGraphicsCapsGLES30(gGraphicsCaps);
    gGraphicsCaps.UpdateDeferredSupport(GetPhysicalMemoryMB());
    return new GfxDeviceGLES30();
}

GfxDeviceGLES30::GfxDeviceGLES30() : GfxDeviceGLES(300)
{
    PrintConsole("Creating OpenGL ES 3.0 graphics device\n");
    SetRendererKind(kGfxRendererOpenGLES30);

    // The shell's framebuffer need not be 0. EndFrame depends on this name to choose the right
    // depth enum.
    m_DefaultFramebuffer = GetMainFramebufferName();
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_DefaultFramebuffer);
    // The back buffer is the surface the shell handed over.
    m_BackBufferColorSurface.width = m_BackBufferDepthSurface.width = GetGfxSurfaceWidth();
    m_BackBufferColorSurface.height = m_BackBufferDepthSurface.height = GetGfxSurfaceHeight();
    m_BackBufferColorSurface.colorSurface = 1;
    m_BackBufferColorSurface.backBuffer = m_BackBufferDepthSurface.backBuffer = 1;
    SetBackBufferColorSurface(&m_BackBufferColorSurface);
    SetBackBufferDepthSurface(&m_BackBufferDepthSurface);
    // Comes after the back buffer records are filled in and set, since it makes the display's
    // framebuffer entry for them.
    CreateDisplayFramebuffer();
    InvalidateState();
    SetViewport(0, 0, GetGfxSurfaceWidth(), GetGfxSurfaceHeight());
}

// The context is released last, because the steps before it still free GL objects.
GfxDeviceGLES30::~GfxDeviceGLES30()
{
    CleanupTransformFeedbackSkinning();
    if (m_QuadIndices)
        m_QuadIndices->Release();
    delete m_FramebufferCache;
    ReleaseMainGLContext(kGfxRendererOpenGLES30);
}

// Also gives up the quad index buffer, which ImmediateEnd acquires again when it next draws quads.
void GfxDeviceGLES30::InvalidateState()
{
    GfxDeviceGLES::InvalidateState();
    if (m_QuadIndices)
    {
        m_QuadIndices->Release();
        m_QuadIndices = nullptr;
    }
}

// Null means that the device cannot skin with transform feedback. The other skinning calls accept
// that null and do nothing.
GPUSkinningInfo* GfxDeviceGLES30::CreateGPUSkinningInfo()
{
    if (!gGraphicsCaps.gles.hasTransformFeedbackSkinning)
        return nullptr;
    return new TransformFeedbackSkinningInfo(*this);
}

void GfxDeviceGLES30::DeleteGPUSkinningInfo(GPUSkinningInfo* info)
{
    delete info;
}

void GfxDeviceGLES30::SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame)
{
    if (info)
        info->SkinMesh(lastThisFrame);
}

void GfxDeviceGLES30::UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertData, const BoneInfluence* skinData,
                                           bool dirty)
{
    if (info)
        info->UpdateSourceData(vertData, skinData, dirty);
}

void GfxDeviceGLES30::UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const float* poses)
{
    if (info)
        info->UpdateSourceBones(boneCount, poses);
}

VBO* GfxDeviceGLES30::CreateVBO()
{
    VBO* vbo = new GLES3VBO(*this);
    LinkVBO(vbo);
    return vbo;
}

void GfxDeviceGLES30::DeleteVBO(VBO* vbo)
{
    if (!vbo)
        return;
    // Unlinked before the delete, so that the device does not keep a pointer to a freed VBO.
    UnlinkVBO(vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceGLES30::GetDynamicVBO()
{
    if (!m_DynamicVBO)
        m_DynamicVBO = new DynamicGLES3VBO(*this);
    return *m_DynamicVBO;
}

// Uploads a mip chain, optionally leaving out its largest levels. With 9 levels from 256 x 256 and
// 2 skipped, GL level 0 is 64 x 64 and 7 levels are sent.
void GfxDeviceGLES30::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData,
                                      int srcSize, int width, int height, TextureFormat format, int mipCount,
                                      uint32_t, int skipMipLevels, int, int colorSpace)
{
    FrameCostScope cost(FrameCost::kTextureUpload);
    BindTextureForUpload(texture, dimension);
    const uint8_t* data = srcData;
    int64_t remaining = srcData ? srcSize : 0;
    // Keeps at least one level: with 3 levels, a request to skip 5 skips 2.
    skipMipLevels = std::clamp(skipMipLevels, 0, std::max(mipCount - 1, 0));
    // A zero size still skips 1 x 1 levels, as the levels below are uploaded at least 1 x 1.
    const int64_t skipped =
        std::min(CalculateMipMapOffset(std::max(width, 1), std::max(height, 1), format, skipMipLevels), remaining);
    data += skipped;
    // Limiting the skip to the bytes at hand keeps the pointer inside the source data and the
    // remaining count from going negative.
    remaining -= skipped;
    const int levels = std::max(mipCount - skipMipLevels, 1);
    int uploaded = 0;
    const int64_t bytes =
        UploadTextureLevelsGLES30(GL_TEXTURE_2D, format, IsSRGBColorSpaceGLES30(colorSpace),
                                  std::max(1, width >> skipMipLevels), std::max(1, height >> skipMipLevels), levels,
                                  data, remaining, &uploaded);
    // Limits sampling to the levels that were really uploaded. If the data ran out early, GL would
    // otherwise expect the missing levels and treat the texture as incomplete.
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(uploaded, 1) - 1);
    RegisterTextureMemoryGLES(texture, bytes);
}

// Replaces a rectangle of one existing level. The source has to be tightly packed in the given
// format and large enough for the rectangle, or nothing is uploaded.
void GfxDeviceGLES30::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel,
                                             int x, int y, int width, int height, TextureFormat format, int)
{
    FrameCostScope cost(FrameCost::kTextureUpload);
    BindTextureForUpload(texture, kTexDim2D);
    const TextureFormatInfoGLES30& row = GetTextureFormatInfoGLES30(format);
    const int64_t size = CalculateImageSize(width, height, format);
    if (!srcData || size <= 0 || size > srcSize)
    {
        ZANTH_LOG_ERROR("Texture data of %d bytes is too small for a %d x %d rectangle", srcSize, width,
                        height);
        return;
    }
    switch (row.kind)
    {
    case kTexFormatCompressed:
        if (IsTextureFormatSupportedGLES30(format))
        {
            gGL.glCompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.internalFormat,
                                          GLsizei(size), srcData);
        }
        else
        {
            // The fallback decodes whole 4 x 4 blocks, so both sides are rounded up: 10 becomes
            // 12, while 8 stays 8.
            const int rw = (width + 3) & ~3, rh = (height + 3) & ~3;
            std::vector<uint8_t> rgba(size_t(rw) * size_t(rh) * 4);
            if (!DecompressToRGBA32GLES30(format, width, height, srcData, size, rw, rh, rgba.data()))
            {
                ZANTH_LOG_ERROR("Decompressing texture data failed!");
                return;
            }
            // The decoded rows are rw pixels long but only width of them are wanted. The row
            // length makes GL step over the padding, and it goes back to 0 so that later uploads
            // are read as tightly packed.
            gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, rw);
            gGL.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        break;
    case kTexFormatConverted:
    {
        const TextureFormat to = row.convertTo;
        const TextureFormatInfoGLES30& targetRow = GetTextureFormatInfoGLES30(to);
        std::vector<uint8_t> converted(size_t(CalculateImageSize(width, height, to)));
        // The cast only satisfies ImageReference, which takes a writable pointer; this image is
        // the source of the blit.
        const ImageReference source(width, height, int(GetRowBytesFromWidthAndFormat(width, format)), format,
                                    const_cast<uint8_t*>(srcData));
        const ImageReference destination(width, height, int(GetRowBytesFromWidthAndFormat(width, to)), to,
                                         converted.data());
        destination.BlitImage(source);
        gGL.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, targetRow.pixelFormat, targetRow.pixelType,
                            converted.data());
        break;
    }
    case kTexFormatPlain:
        gGL.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.pixelFormat, row.pixelType, srcData);
        break;
    default:
        ZANTH_LOG_ERROR("Texture format %d cannot be uploaded by this device", int(format));
        break;
    }
}

// The six faces lie one after another, faceDataSize bytes apart, each with its own mip chain.
void GfxDeviceGLES30::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                        int size, TextureFormat format, int mipCount, uint32_t, int colorSpace)
{
    FrameCostScope cost(FrameCost::kTextureUpload);
    BindTextureForUpload(texture, kTexDimCUBE);
    int64_t total = 0;
    for (int face = 0; face < 6; ++face)
    {
        // Computed in 64 bits, since five times the face size can exceed an int.
        const int64_t start = int64_t(face) * faceDataSize;
        // A short source fills as many faces as it can. With 2500 bytes and 1000 per face, faces 0
        // and 1 get 1000, face 2 gets 500, and the rest get a null pointer and 0 bytes.
        const int64_t available = srcData ? std::clamp<int64_t>(int64_t(srcSize) - start, 0, faceDataSize) : 0;
        total += UploadTextureLevelsGLES30(kCubeFaceTargetsGLES[face], format, IsSRGBColorSpaceGLES30(colorSpace), size, size,
                                           std::max(mipCount, 1), available ? srcData + start : nullptr, available,
                                           nullptr);
    }
    gGL.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, std::max(mipCount, 1) - 1);
    RegisterTextureMemoryGLES(texture, total);
}

// Uploads a volume level by level and converts it first if GL has no matching format. Compressed
// formats and formats without a GL equivalent are refused before the texture is bound.
void GfxDeviceGLES30::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                      int depth, TextureFormat format, int mipCount, uint32_t)
{
    const TextureFormatInfoGLES30& row = GetTextureFormatInfoGLES30(format);
    if (row.kind == kTexFormatCompressed)
    {
        ZANTH_LOG_ERROR("Compressed 3D textures are not supported!");
        return;
    }
    if (row.kind == kTexFormatNoGL)
    {
        ZANTH_LOG_ERROR("Texture format %d cannot be uploaded by this device", int(format));
        return;
    }
    BindTextureForUpload(texture, kTexDim3D);
    const bool converted = row.kind == kTexFormatConverted;
    const TextureFormat stored = converted ? row.convertTo : format;
    const TextureFormatInfoGLES30& storedRow = GetTextureFormatInfoGLES30(stored);
    const uint8_t* data = srcData;
    int64_t remaining = srcData ? srcSize : 0;
    int64_t total = 0;
    // Declared outside the loop so that the levels share one allocation; level 0 is the largest.
    std::vector<uint8_t> volume;
    mipCount = std::max(mipCount, 1);
    for (int i = 0; i < mipCount; ++i)
    {
        // Each side halves on its own and stops at 1: a 16 x 16 x 4 volume has 4 x 4 x 1 at level
        // 2 and 2 x 2 x 1 at level 3.
        const int lw = std::max(1, width >> i), lh = std::max(1, height >> i), ld = std::max(1, depth >> i);
        const int64_t slice = CalculateImageSize(lw, lh, format);
        const int64_t size = slice * ld;
        if (size > remaining)
        {
            ZANTH_LOG_ERROR("Texture data of %d bytes holds %d of its %d mip levels", srcSize, i, mipCount);
            break;
        }
        const uint8_t* pixels = data;
        if (converted)
        {
            const int64_t storedSlice = CalculateImageSize(lw, lh, stored);
            volume.resize(size_t(storedSlice * ld));
            // ImageReference describes a flat image, so a volume is converted one slice at a time.
            // Source and result have their own slice sizes because the formats differ.
            for (int z = 0; z < ld; ++z)
            {
                const ImageReference source(lw, lh, int(GetRowBytesFromWidthAndFormat(lw, format)), format,
                                            const_cast<uint8_t*>(data + z * slice));
                const ImageReference destination(lw, lh, int(GetRowBytesFromWidthAndFormat(lw, stored)), stored,
                                                 volume.data() + z * storedSlice);
                destination.BlitImage(source);
            }
            pixels = volume.data();
            total += storedSlice * ld;
        }
        else
            total += size;
        gGL.glTexImage3D(GL_TEXTURE_3D, i, GLint(storedRow.internalFormat), lw, lh, ld, 0, storedRow.pixelFormat,
                         storedRow.pixelType, pixels);
        // Advances by the size in the source format, even when the converted level has a different
        // size.
        data += size;
        remaining -= size;
    }
    gGL.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    RegisterTextureMemoryGLES(texture, total);
}

// On devices that want a full clear, wipes colour, depth and stencil of the display before the
// first draw. Otherwise it only marks the frame as started.
void GfxDeviceGLES30::BeginFrame()
{
    m_InsideFrame = true;
    if (!gGraphicsCaps.gles.fullClearAtFrameStart)
        return;
    BindDisplayFramebuffer();
    const bool scissor = m_ScissorEnabled == 1;
    // The scissor rectangle and the write masks limit glClear, so they have to be opened first for
    // the whole buffer to be cleared.
    if (scissor)
        gGL.glDisable(GL_SCISSOR_TEST);
    gGL.glViewport(0, 0, 4096, 4096);
    if (m_ColorWriteMask != 15)
    {
        gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_ColorWriteMask = 15;
        // The cached blend state no longer matches GL. A null pointer makes the next blend state
        // apply in full; the depth and stencil caches below are dropped for the same reason.
        m_CurrentBlend = nullptr;
    }
    gGL.glDepthMask(GL_TRUE);
    m_CurrentDepth = nullptr;
    gGL.glStencilMask(255);
    m_CurrentStencil = nullptr;
    gGL.glClearColor(0, 0, 0, 1);
    gGL.glClearStencil(0);
    gGL.glClearDepthf(1.0f);
    gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gGL.glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
    if (scissor)
        gGL.glEnable(GL_SCISSOR_TEST);
}

void GfxDeviceGLES30::EndFrame()
{
    // A window's own frame buffer names its depth GL_DEPTH; a frame buffer object names an attachment.
    const GLenum depth = m_DefaultFramebuffer ? GL_DEPTH_ATTACHMENT : GL_DEPTH;
    // Depth is not needed once the frame is finished. Saying so while the framebuffer is still
    // bound spares tile-based GPUs from storing it.
    gGL.glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
    GetBufferManagerGLES30().AdvanceFrame();
    m_InsideFrame = false;
}

void GfxDeviceGLES30::PresentFrame()
{
    PresentMainSurface();
}

// Adopts another framebuffer or size from the shell. If the name and both dimensions are unchanged
// it returns early and leaves the viewport alone.
void GfxDeviceGLES30::SetBackBufferFramebuffer(unsigned framebuffer, int width, int height)
{
    if (framebuffer == m_DefaultFramebuffer && width == m_BackBufferColorSurface.width &&
        height == m_BackBufferColorSurface.height)
        return;
    // The display's frame buffer entry names the old buffer: it goes (adopted, so not deleted) and the
    // new one is adopted in its place.
    GetFramebufferCache().RemoveSurface(&m_BackBufferColorSurface);
    m_DefaultFramebuffer = framebuffer;
    m_BackBufferColorSurface.width = m_BackBufferDepthSurface.width = width;
    m_BackBufferColorSurface.height = m_BackBufferDepthSurface.height = height;
    CreateDisplayFramebuffer();
    BindDisplayFramebuffer();
    SetViewport(0, 0, width, height);
}

// Rebuilds the GL objects from the bottom up: buffers and framebuffers are invalidated first, so
// that nothing recreated afterwards picks up an old name.
void GfxDeviceGLES30::ReloadResources()
{
    GetBufferManagerGLES30().InvalidateAll();
    GetFramebufferCache().Invalidate();
    CreateDisplayFramebuffer();
    // Set to null without a Release, after InvalidateAll has dealt with the pool's buffers.
    // InvalidateState at the end then finds nothing to release.
    m_QuadIndices = nullptr;
    RecreateAllVBOs();
    ReloadGraphicsResources(7);
    ClearFixedFunctionPrograms();
    InvalidateState();
}
// Draws the collected immediate vertices and empties the list. An empty list returns before any
// state is touched.
void GfxDeviceGLES30::ImmediateEnd()
{
    const int count = int(m_Immediate.size());
    if (count == 0)
        return;
    const int bytes = count * int(sizeof(ImmediateVertexGLES));
    BufferManagerGLES30& pool = GetBufferManagerGLES30();
    DataBufferGLES30* vertices = nullptr;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(m_Immediate.data());
    // The attribute offsets below add up to 124 bytes per vertex, so 16 vertices (1984 bytes) stay
    // in client memory and 17 (2108 bytes) go to a buffer.
    if (bytes >= kImmediateClientBytes)
    {
        vertices = pool.AcquireBuffer(bytes, kDataBufferDynamicVertex);
        // A fresh buffer takes the data with its storage in one call.
        vertices->Upload(0, bytes, base);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, vertices->GetName());
        // With a buffer bound, GL reads attribute pointers as byte offsets into it, so the base
        // becomes zero. In the other branch buffer 0 is bound and they remain real addresses.
        base = nullptr;
    }
    else
        gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Built on the first quad draw and kept, because the pattern is the same for each batch.
    if (m_ImmediateMode == kPrimitiveQuads && !m_QuadIndices)
    {
        uint16_t indices[kQuadCount * 6];
        FillQuadIndexPatternGLES(indices, kQuadCount);
        m_QuadIndices = pool.AcquireBuffer(int(sizeof(indices)), kDataBufferStaticIndex);
        m_QuadIndices->Upload(0, int(sizeof(indices)), indices);
    }

    // Set before BeforeDrawCall, so that the state it prepares takes the vertex colours into
    // account.
    m_HasVertexColor = 1;
    BeforeDrawCall(true);

    const GLsizei stride = GLsizei(sizeof(ImmediateVertexGLES));
    // Three fixed attributes plus eight sets make 11 at most. A device with 8 attributes gets sets
    // 0 to 4, and the mask ends up as 0xFF.
    const int attributes = std::min(gGraphicsCaps.gles.maxAttributes, 11);
    uint32_t mask = 0x7;
    gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, base + 0);
    // Four bytes scaled to the range 0 to 1, so 255 arrives in the shader as 1.0.
    gGL.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + 24);
    gGL.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, base + 12);
    for (int set = 0; set < 8 && 3 + set < attributes; ++set)
    {
        gGL.glVertexAttribPointer(GLuint(3 + set), 3, GL_FLOAT, GL_FALSE, stride, base + 28 + 12 * set);
        mask |= 1u << (3 + set);
    }
    SetAttributeArrays(mask);

    int primitives = 0, triangles = 0;
    switch (m_ImmediateMode)
    {
    case kPrimitiveTriangles:
        gGL.glDrawArrays(GL_TRIANGLES, 0, count);
        primitives = triangles = count / 3;
        break;
    case kPrimitiveTriangleStripDeprecated:
        gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
        primitives = triangles = std::max(count - 2, 0);
        break;
    case kPrimitiveQuads:
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndices->GetName());
        // Each quad becomes two triangles: 8 vertices are 2 quads, 12 indices and 4 triangles,
        // which is count / 2. Leftover vertices that do not fill a quad are not drawn.
        gGL.glDrawElements(GL_TRIANGLES, (count / 4) * 6, GL_UNSIGNED_SHORT, nullptr);
        primitives = triangles = count / 2;
        m_QuadIndices->RecordUse();
        break;
    default:
        gGL.glDrawArrays(GL_LINES, 0, count);
        primitives = count / 2;
        break;
    }
    m_Stats.AddToDraw(triangles, primitives, count);
    if (vertices)
    {
        // The use is recorded before the buffer goes back, so the pool knows about this draw when
        // it takes the buffer over.
        vertices->RecordUse();
        vertices->Release();
    }
    m_Immediate.clear();
}
