/*
 * Creates the OpenGL ES 2 device and carries out its state changes, texture uploads,
 * immediate-mode draws and frame steps. Target changes are lazy: m_TargetsBound tells whether GL
 * already has the current target set, and Clear, InvalidateState and BeforeDrawCall bind a pending
 * one before going on. Viewport and scissor calls made while it is false only update the stored
 * rectangle. BeginFrame and EndFrame bracket the work, the latter also rearming the once-per-frame
 * upload wait. After a lost context, ReloadResources drops the old GL names before state is
 * applied again.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES20.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/CapsGLES20.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES20.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Foundation/Utilities/FrameCosts.h"

namespace
{
enum
{
    // The sum is 12 + 12 + 4 + 8 * 12 = 124, giving offsets 0, 12, 24 and 28. ImmediateEnd uses
    // these offsets twice, in its copies and in its attribute pointers, so a layout change must
    // touch both.
    kImmediateVertexBytes = 124, // position, normal, RGBA8 colour, eight texture coordinates
    // Four vertices per quad make 4,096 vertices at most, well within the 16-bit indices the quad
    // draw uses.
    kImmediateQuadCount = 1024,
};
} // namespace

void ClearFixedFunctionProgramCacheGLES20()
{
    ClearFixedFunctionProgramCacheGLES(GetFixedFunctionProgramCache(100));
}

GfxDevice* CreateGfxDeviceGLES20()
{
    // The order matters: capability detection queries GL and so needs a current context, and the
    // device constructor reads gGraphicsCaps, which must be filled by then. A failed context gives
    // null and leaves the capabilities untouched.
    if (!InitializeMainGLContext(2))
        return nullptr;
    ResetGLExtensionCache();
    InitGLES2Caps(gGraphicsCaps);
    gGraphicsCaps.UpdateDeferredSupport(GetPhysicalMemoryMB());
    return new GfxDeviceGLES20();
}

GfxDeviceGLES20::GfxDeviceGLES20() : GfxDeviceGLES(100)
{
    PrintConsole("Creating OpenGLES2.0 graphics device\n");
    SetRendererKind(kGfxRendererOpenGLES20);
    m_HasBlendMinMax = gGraphicsCaps.hasBlendMinMax;
    m_AlphaTestByExtension = gGraphicsCaps.gles.hasAlphaTestQCOM;

    // The shell's frame buffer is the one bound when the device first looks.
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
    for (RenderSurfaceGLES2* surface :
         {&m_BackBufferColorSurface, &m_BackBufferDepthSurface, &m_PlaceholderColor, &m_PlaceholderDepth})
        surface->width = surface->height = surface->samples = 1;
    // The floor of 1 keeps the back-buffer records from having an empty size when the surface
    // reports zero.
    m_BackBufferColorSurface.width = m_BackBufferDepthSurface.width = std::max(GetGfxSurfaceWidth(), 1);
    m_BackBufferColorSurface.height = m_BackBufferDepthSurface.height = std::max(GetGfxSurfaceHeight(), 1);
    m_BackBufferColorSurface.colorSurface = m_PlaceholderColor.colorSurface = 1;
    m_BackBufferColorSurface.backBuffer = m_BackBufferDepthSurface.backBuffer = 1;
    m_BackBufferColorSurface.dimension = 2;
    m_DefaultSetup.colors[0] = &m_BackBufferColorSurface;
    m_DefaultSetup.depth = &m_BackBufferDepthSurface;
    m_DefaultSetup.count = 1;
    // All three setups start out equal and count as bound, which matches the frame buffer bound at
    // the top of this constructor.
    m_CurrentSetup = m_BoundSetup = m_DefaultSetup;
    m_TargetsBound = true;
    m_Framebuffers.Register(m_DefaultSetup, 0);
    SetBackBufferColorSurface(&m_BackBufferColorSurface);
    SetBackBufferDepthSurface(&m_BackBufferDepthSurface);
    EnsureDefaultFramebuffer();
    InvalidateState();
    SetViewport(0, 0, GetGfxSurfaceWidth(), GetGfxSurfaceHeight());
}

GfxDeviceGLES20::~GfxDeviceGLES20()
{
    if (m_QuadIndexBuffer)
        gGL.glDeleteBuffers(1, &m_QuadIndexBuffer);
}

void GfxDeviceGLES20::InvalidateState()
{
    // The capabilities are copied again because they may have been detected anew since
    // construction. Pending targets are bound last, after the base class has reset its cached
    // state.
    m_HasBlendMinMax = gGraphicsCaps.hasBlendMinMax;
    m_AlphaTestByExtension = gGraphicsCaps.gles.hasAlphaTestQCOM;
    GfxDeviceGLES::InvalidateState();
    DisableAllVertexArraysGLES();
    BindPendingTargets();
}

void GfxDeviceGLES20::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    EnsureDefaultFramebuffer();
    BindPendingTargets();
    // The colour bit is dropped only after the targets are settled; depth and stencil bits still
    // go through for a target that takes no colour.
    if (!CurrentTargetTakesColor())
        clearFlags &= ~uint32_t(kGfxClearColor);
    GfxDeviceGLES::Clear(clearFlags, color, depth, stencil);
}

void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (!state)
    {
        m_CurrentBlend = nullptr;
        return;
    }
    GfxDeviceGLES::SetBlendState(state, alphaRef);
}

void GfxDeviceGLES20::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x, m_Viewport[1] = y, m_Viewport[2] = width, m_Viewport[3] = height;
    if (m_TargetsBound)
        gGL.glViewport(x, y, width, height);
}

void GfxDeviceGLES20::SetScissorRect(int x, int y, int width, int height)
{
    // Any value other than 1 leads to the enable call. The enable goes to GL even while targets
    // are pending; just the rectangle is held back.
    if (m_ScissorEnabled != 1)
    {
        gGL.glEnable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 1;
    }
    m_Scissor[0] = x, m_Scissor[1] = y, m_Scissor[2] = width, m_Scissor[3] = height;
    if (m_TargetsBound)
        gGL.glScissor(x, y, width, height);
}

void GfxDeviceGLES20::SetTextureParams(TextureID texture, TextureDimension texDim, TextureFilterMode filter,
                                       TextureWrapMode wrap, int anisoLevel, bool hasMipMap, int colorSpace)
{
    GfxDeviceGLES::SetTextureParams(texture, texDim, filter, wrap, anisoLevel, hasMipMap, colorSpace);
    // Fragment slot 0 ends up with an empty texture id, so a caller that needs a texture there
    // must set it again after changing parameters.
    SetTexture(kShaderFragment, 0, 0, TextureID(), kTexDim2D, INFINITY);
}

VBO* GfxDeviceGLES20::CreateVBO()
{
    VBO* vbo = new GLES2VBO(*this, m_DrawState);
    LinkVBO(vbo);
    return vbo;
}

void GfxDeviceGLES20::DeleteVBO(VBO* vbo)
{
    if (!vbo)
        return;
    // Unlinking comes before the delete so the device's list, which CreateVBO added this object
    // to, does not keep a freed pointer.
    UnlinkVBO(vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceGLES20::GetDynamicVBO()
{
    // Made on first use and then shared: ImmediateEnd takes its vertex memory from this same
    // object.
    if (!m_DynamicVBO)
        m_DynamicVBO = new DynamicGLES2VBO(*this, m_DrawState);
    return *m_DynamicVBO;
}

void GfxDeviceGLES20::WaitBeforeReupload(TextureID texture)
{
    // That driver stalls on the first re-upload of a frame unless the GPU has caught up first.
    if (gGraphicsCaps.gles.adrenoUploadFence && !m_UploadFenceDone && TextureIdMap::QueryNativeTexture(texture))
    {
        // glFinish blocks until the GPU has completed all earlier commands, so the flag limits the
        // cost to one wait until EndFrame clears it. A texture with no native name yet neither
        // waits nor uses up that one wait.
        gGL.glFinish();
        m_UploadFenceDone = true;
    }
}

void GfxDeviceGLES20::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData,
                                      int srcSize, int width, int height, TextureFormat format, int mipCount, uint32_t,
                                      int skipMipLevels, int, int colorSpace)
{
    FrameCostScope cost(FrameCost::kTextureUpload);
    if (dimension != kTexDim2D)
    {
        ZANTH_LOG_ERROR("Incorrect texture dimension! (dimension = %d)", int(dimension));
        return;
    }
    WaitBeforeReupload(texture);
    // The old size is taken off the books before the new one is registered below, so uploading the
    // same texture again does not count it twice.
    UnregisterTextureMemoryGLES(texture);
    BindTextureForUpload(texture, kTexDim2D);
    TextureUploadGLES20 upload{GL_TEXTURE_2D, format, colorSpace, width, height, mipCount, skipMipLevels, true};
    // Without source data the size is forced to 0, whatever the caller passed, so the helper is
    // not told of bytes that do not exist.
    const int64_t bytes = UploadTextureLevelsGLES20(upload, srcData, srcData ? srcSize : 0, nullptr);
    RegisterTextureMemoryGLES(texture, bytes);
}

void GfxDeviceGLES20::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel,
                                             int x, int y, int width, int height, TextureFormat format,
                                             int colorSpace)
{
    FrameCostScope cost(FrameCost::kTextureUpload);
    if (!TextureIdMap::QueryNativeTexture(texture))
        return;
    // The rectangle must be fully covered by the source: 4 x 4 pixels of four bytes need 64, so a
    // srcSize of 60 is refused. Empty rectangles and compressed formats end in the same error.
    const int64_t size = CalculateImageSize(width, height, format);
    if (!srcData || size <= 0 || size > srcSize || IsCompressedFormatGLES20(format))
    {
        ZANTH_LOG_ERROR("Texture data of %d bytes cannot fill a %d x %d rectangle", srcSize, width, height);
        return;
    }
    BindTextureForUpload(texture, kTexDim2D);
    // glTexSubImage2D writes to the texture bound on the active unit, so the unit is settled
    // before the upload.
    ActivateTextureUnit(0);
    const TextureFormat to = ChooseUploadFormatGLES20(format);
    const TextureFormatInfoGLES20& row = GetTextureFormatInfoGLES20(to);
    const int glFormat = (colorSpace == 1 || colorSpace == 2) ? row.srgbFormat : row.glFormat;
    if (glFormat <= 0)
    {
        ZANTH_LOG_ERROR("Format not supported: %u!", unsigned(to));
        return;
    }
    // Declared outside the branch because pixels may point into it until the upload call at the
    // end.
    std::vector<uint8_t> converted;
    const uint8_t* pixels = srcData;
    if (to != format)
    {
        converted.resize(size_t(CalculateImageSize(width, height, to)));
        const ImageReference from(width, height, int(GetRowBytesFromWidthAndFormat(width, format)), format,
                                  const_cast<uint8_t*>(srcData));
        const ImageReference into(width, height, int(GetRowBytesFromWidthAndFormat(width, to)), to, converted.data());
        into.BlitImage(from);
        pixels = converted.data();
    }
    gGL.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, GLenum(glFormat), GLenum(row.glType), pixels);
}

void GfxDeviceGLES20::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                        int faceSize, TextureFormat format, int mipCount, uint32_t, int colorSpace)
{
    FrameCostScope cost(FrameCost::kTextureUpload);
    WaitBeforeReupload(texture);
    UnregisterTextureMemoryGLES(texture);
    BindTextureForUpload(texture, kTexDimCUBE);
    int64_t total = 0;
    for (int face = 0; face < 6; ++face)
    {
        // Faces lie one after another, faceDataSize bytes apart. With 1,000 bytes per face and a
        // srcSize of 5,400, face 5 starts at 5,000 and has 400 left; with 4,800 the difference is
        // -200, clamped to 0, and the face gets a null pointer.
        const int64_t start = int64_t(face) * faceDataSize;
        const int64_t available = srcData ? std::clamp<int64_t>(int64_t(srcSize) - start, 0, faceDataSize) : 0;
        TextureUploadGLES20 upload{kCubeFaceTargetsGLES[face], format, colorSpace, faceSize, faceSize, mipCount, 0, false};
        total += UploadTextureLevelsGLES20(upload, available ? srcData + start : nullptr, available, nullptr);
    }
    RegisterTextureMemoryGLES(texture, total);
}

void GfxDeviceGLES20::UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, TextureFormat, int, uint32_t)
{
    ZANTH_LOG_ERROR("3D textures are not supported by OpenGLES!");
}

void GfxDeviceGLES20::BeginFrame()
{
    m_InsideFrame = true;
    auto* color = static_cast<RenderSurfaceGLES2*>(GetBackBufferColorSurface());
    auto* depth = static_cast<RenderSurfaceGLES2*>(GetBackBufferDepthSurface());
    if (color)
        color->clearOnBind = 1;
    if (depth)
        depth->clearOnBind = 1;
    // The display bound already clears at its next bind, which the frame's first clear or draw makes.
    if (m_CurrentSetup.colors[0] == color)
        m_TargetsBound = false;
}

void GfxDeviceGLES20::EndFrame()
{
    // The display's depth and stencil are not needed once the frame is done.
    if (m_TargetsBound && m_BoundSetup.depth == GetBackBufferDepthSurface())
        DiscardAttachments(false, true);
    m_UploadFenceDone = false;
    m_InsideFrame = false;
}

void GfxDeviceGLES20::PresentFrame()
{
    PresentMainSurface();
}

void GfxDeviceGLES20::ImmediateEnd()
{
    const int count = int(m_Immediate.size());
    if (count == 0)
        return;
    DisableAllVertexArraysGLES();
    DynamicGLES2VBO& dynamic = static_cast<DynamicGLES2VBO&>(GetDynamicVBO());
    uint8_t* chunk = dynamic.GetClientVertexChunk(uint32_t(count) * kImmediateVertexBytes);
    for (int i = 0; i < count; ++i)
    {
        // The shared collection keeps 32 coordinate sets; this device draws eight.
        const ImmediateVertexGLES& vertex = m_Immediate[size_t(i)];
        // Vertex 2, for example, starts at byte 248, with its colour at 272 and its first
        // coordinate set at 276.
        uint8_t* out = chunk + size_t(i) * kImmediateVertexBytes;
        std::memcpy(out, vertex.position, 12);
        std::memcpy(out + 12, vertex.normal, 12);
        std::memcpy(out + 24, vertex.color, 4);
        std::memcpy(out + 28, vertex.texCoords, 8 * 12);
    }
    if (m_ImmediateMode == kPrimitiveQuads && !m_QuadIndexBuffer)
        m_QuadIndexBuffer = CreateQuadIndexBufferGLES(kImmediateQuadCount);
    // With no array buffer bound, GL reads the attribute pointers as client addresses; a bound
    // buffer would turn them into offsets. The quad index buffer works the other way: once bound,
    // the null passed to glDrawElements means offset 0.
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ImmediateMode == kPrimitiveQuads ? m_QuadIndexBuffer : 0);

    const GLsizei stride = kImmediateVertexBytes;
    // Bits 0 to 2 are position, colour and normal. Colour is attribute 1 and normal attribute 2,
    // although the normal comes first in memory.
    uint32_t mask = 0x7;
    gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, chunk);
    gGL.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, chunk + 12);
    gGL.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, chunk + 24);
    const int sets = std::min(gGraphicsCaps.maxTexUnits, 8);
    // Coordinate sets start at attribute 3 and stop at the device's limit. With eight texture
    // units but eight attributes, sets 0 to 4 fill attributes 3 to 7 and the mask becomes 0xFF.
    for (int set = 0; set < sets && 3 + set < gGraphicsCaps.gles.maxAttributes; ++set)
    {
        gGL.glVertexAttribPointer(GLuint(3 + set), 3, GL_FLOAT, GL_FALSE, stride, chunk + 28 + 12 * set);
        mask |= 1u << (3 + set);
    }
    for (int a = 0; a < 11; ++a)
        if (mask & (1u << a))
            gGL.glEnableVertexAttribArray(GLuint(a));
    // Both fields must be set before BeforeDrawCall, which passes the colour flag on and binds
    // pending targets ahead of the draw.
    m_DrawState.vertexColorPresent = true;
    m_DrawState.topology = m_ImmediateMode;
    BeforeDrawCall(true);

    int primitives = 0;
    switch (m_ImmediateMode)
    {
    case kPrimitiveTriangles:
        gGL.glDrawArrays(GL_TRIANGLES, 0, count);
        primitives = count / 3;
        break;
    case kPrimitiveTriangleStripDeprecated:
        gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
        primitives = std::max(count - 2, 0);
        break;
    case kPrimitiveQuads:
        // The list covers 1,024 quads; the batches flush at 511.
        gGL.glDrawElements(GL_TRIANGLES, GLsizei(std::min(count / 4, int(kImmediateQuadCount)) * 6),
                           GL_UNSIGNED_SHORT, nullptr);
        primitives = count / 2;
        break;
    case kPrimitiveLines:
        gGL.glDrawArrays(GL_LINES, 0, count);
        primitives = count / 2;
        break;
    // Other modes draw nothing and add no statistics, but the batch is still emptied below.
    default:
        break;
    }
    if (primitives > 0)
        m_Stats.AddToDraw(primitives, primitives, count);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Arrays left enabled would still point into the client chunk, and a later draw could read it.
    DisableAllVertexArraysGLES();
    ClearImmediateVertices();
}

void GfxDeviceGLES20::BeforeDrawCall(bool immediateMode)
{
    BindPendingTargets();
    SetVertexColorPresent(m_DrawState.vertexColorPresent);
    GfxDeviceGLES::BeforeDrawCall(immediateMode);
}

void GfxDeviceGLES20::ReloadResources()
{
    // The buffers' names died with the context: each forgets them and uploads again.
    m_QuadIndexBuffer = 0;
    RecreateAllVBOs();
    ReloadGraphicsResources(7);
    ClearFixedFunctionProgramCacheGLES20();
    // Cached frame buffers belong to the old context as well. They go before InvalidateState,
    // which may bind targets and must not find a stale name.
    m_Framebuffers.Clear();
    m_DefaultFramebufferKnown = false;
    InvalidateState();
}

RenderTextureFormat GfxDeviceGLES20::GetDefaultRTFormat() const
{
    const int format = GetCurrentColorFormat();
    // An unsupported current format falls back to format 0.
    return RenderTextureFormat(gGraphicsCaps.supportsRenderTextureFormat[format] ? format : 0);
}

RenderTextureFormat GfxDeviceGLES20::GetDefaultHDRRTFormat() const
{
    // Format 2 is used where supported; otherwise the ordinary default applies, with its own
    // fallback to 0.
    return gGraphicsCaps.supportsRenderTextureFormat[2] ? RenderTextureFormat(2) : GetDefaultRTFormat();
}
