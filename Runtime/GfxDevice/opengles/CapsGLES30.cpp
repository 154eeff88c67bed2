/*
 * Records what an OpenGL ES 3 context can do, and decides for both ES 2 and ES 3 whether linked
 * programs may be cached on disk as binaries. InitGraphicsCapsGLES30 first runs the common step,
 * which takes the program binary functions from the core table and reads the driver strings, and
 * then fills in limits, format tables and flags. Many entries are set without a query; extensions
 * and integer limits decide others. The cache folder is a file-level string that
 * InitProgramBinaryCache sets and GetProgramBinaryCacheFolder hands out.
 */
#include "Runtime/GfxDevice/opengles/CapsGLES30.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Utilities/AppFolders.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace
{
EngineString gProgramCacheFolder;

int GetInteger(GLenum name, int fallback = 0)
{
    // The fallback survives when the driver rejects the name, because a failing query writes
    // nothing.
    GLint value = fallback;
    gGL.glGetIntegerv(name, &value);
    return value;
}

bool AnyExtension(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (QueryGLExtension(name))
            return true;
    return false;
}
} // namespace

bool InitProgramBinaryCache()
{
    // Cleared before the checks, so an early return leaves an empty name and the getter reports no
    // cache.
    gProgramCacheFolder.clear();
    // The renderer comes from the global gGraphicsCaps, not from a parameter, so its strings have
    // to be filled before this call.
    const char* renderer = gGraphicsCaps.rendererString.c_str();
    if (std::strstr(renderer, "Immersion") || std::strstr(renderer, "GC1000"))
        return false;
    if (!gGLExtensions.getProgramBinary || !gGLExtensions.programBinary)
        return false;
    // A driver may have the functions yet offer no binary format, in which case no program could
    // be saved.
    if (GetInteger(GL_NUM_PROGRAM_BINARY_FORMATS) <= 0)
        return false;
    const EngineString caches = GetTemporaryCachePath();
    if (caches.empty())
        return false;
    EngineString folder = caches + "/ZanthShaderCache/";
    struct stat info;
    // An existing folder is accepted, otherwise one is created. mkdir makes a single level, so the
    // cache path itself must already exist. The trailing slash makes stat fail on a plain file of
    // that name, and mkdir then fails too.
    if (stat(folder.c_str(), &info) != 0 && mkdir(folder.c_str(), 0755) != 0)
        return false;
    gProgramCacheFolder = folder;
    return true;
}

const char* GetProgramBinaryCacheFolder()
{
    // The pointer belongs to the global string and holds until InitProgramBinaryCache changes it.
    return gProgramCacheFolder.c_str();
}

void InitGraphicsCapsGLES3Common(GraphicsCaps& caps)
{
    // Core in OpenGL ES 3.
    gGLExtensions.getProgramBinary = reinterpret_cast<void*>(gGL.glGetProgramBinary);
    gGLExtensions.programBinary = reinterpret_cast<void*>(gGL.glProgramBinary);
    gGLExtensions.bindBufferRange = reinterpret_cast<void*>(gGL.glBindBufferRange);
    caps.gles.hasMultisample = true;
    caps.gles.hasUniformBuffers = true;
    ReadGLStrings(caps);
    // Puts an upper limit on the count already in the record: 16 becomes 11, 8 stays 8.
    caps.gles.maxAttributes = std::min(caps.gles.maxAttributes, 11);
    caps.gles.halfFloatType = GL_HALF_FLOAT;
    // Comes last, since it needs the two program binary pointers set above and the renderer
    // string.
    caps.gles.hasProgramBinaryCache = InitProgramBinaryCache();
}

void InitGraphicsCapsGLES30(GraphicsCaps& caps)
{
    InitGraphicsCapsGLES3Common(caps);

    caps.shaderCaps = 30;
    caps.maxLights = 4;
    caps.hasAnisoFilter = QueryGLExtension("GL_EXT_texture_filter_anisotropic");
    if (caps.hasAnisoFilter)
    {
        GLfloat maximum = 1.0f;
        gGL.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
        caps.maxAnisoLevel = int(maximum);
    }
    else
        caps.maxAnisoLevel = 1;

    const int units = std::clamp(GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 32), 1, 32);
    caps.maxTexUnits = caps.maxTexCoords = caps.maxTexImageUnits = units;
    // A driver with 8 colour attachments gives 4, and a failed query gives 1.
    caps.maxMRTs = std::min(GetInteger(GL_MAX_COLOR_ATTACHMENTS, 1), 4);
    caps.maxTextureSize = GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    caps.hasMipLevelBias = caps.hasMipMaxLevel = caps.hasBlendMinMax = true;
    caps.npotLevel = 2;

    bool* tex = caps.supportsTextureFormat;
    std::fill(tex, tex + kCapsTextureFormatCount, false);
    // Uncompressed formats are core.
    for (int format : {1, 3, 4, 5, 6, 7, 8, 9, 13, 17})
        tex[format] = true;
    tex[14] = AnyExtension({"GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888",
                            "GL_IMG_texture_format_BGRA8888"});
    tex[2] = false;
    const bool s3tc = QueryGLExtension("GL_EXT_texture_compression_s3tc");
    tex[10] = s3tc || QueryGLExtension("GL_EXT_texture_compression_dxt1");
    tex[11] = s3tc || AnyExtension({"GL_CHROMIUM_texture_compression_dxt3", "GL_ANGLE_texture_compression_dxt3"});
    tex[12] = s3tc || AnyExtension({"GL_CHROMIUM_texture_compression_dxt5", "GL_ANGLE_texture_compression_dxt5"});
    const bool pvrtc = QueryGLExtension("GL_IMG_texture_compression_pvrtc");
    for (int format = 30; format <= 33; ++format)
        tex[format] = pvrtc;
    // ETC1 needs no extension here, because the ETC2 decoding that ES 3 requires also reads ETC1
    // data.
    tex[34] = true;
    for (int format = 41; format <= 47; ++format)
        tex[format] = true;
    tex[35] = tex[36] = AnyExtension({"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc"});
    const bool astc = QueryGLExtension("GL_KHR_texture_compression_astc_ldr");
    for (int format = 48; format <= 59; ++format)
        tex[format] = astc;

    bool* rt = caps.supportsRenderTextureFormat;
    std::fill(rt, rt + kCapsRenderTextureFormatCount, false);
    // Unlike the ES 2 path, no trial framebuffer is used: this list is taken as given, and the
    // float formats below depend on extensions.
    for (int format : {0, 1, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19})
        rt[format] = true;
    rt[10] = false;
    // The float extension switches on the larger set, which contains the half-float one, so the
    // second extension matters only when the first is absent.
    if (QueryGLExtension("GL_EXT_color_buffer_float"))
    {
        for (int format : {2, 9, 11, 12, 13, 14, 15})
            rt[format] = true;
    }
    else if (QueryGLExtension("GL_EXT_color_buffer_half_float"))
    {
        for (int format : {2, 13, 15})
            rt[format] = true;
    }

    caps.hasRenderToTexture = caps.hasRenderToCubemap = caps.hasRenderTo3D = true;
    caps.hasPackedDepthStencil = caps.hasPackedDepthStencilTexture = caps.hasNativeDepthTexture = true;
    caps.hasPackedDepthStencilDepthTexture = caps.hasNativeShadowMap = true;
    caps.hasStencil = caps.hasTwoSidedStencil = true;
    // Every blend factor and operation of ES 3 but the logical ones; glClear ignores the viewport.
    caps.hasBlendSrcColorFactors = caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = true;
    caps.hasBlendLogicOps = false;
    caps.clearHonoursViewport = false;
    caps.hasFixedFunction = caps.hasGrabPass = true;
    caps.strictPassSupport = false;
    caps.has16BitFloatVertex = true;
    caps.hasSRGBReadWrite = false;
    caps.has3DTextures = true;
    caps.gles.textureDeleteWorkaround = std::strstr(caps.rendererString.c_str(), "Mali OpenGL ES Emulator") != nullptr;
    // Adreno GPUs follow preferBufferMapping; all others map.
    caps.gles.mapBuffersForDynamicGeometry = caps.gles.isAdrenoGpu ? caps.gles.preferBufferMapping : true;
    caps.gles.hasTransformFeedbackSkinning = true;
    caps.gles.maxUniformBlockSize = GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
    caps.gles.maxVertexUniforms = GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    // Every OpenGL ES 3 fragment stage has full float precision.
    caps.gles.useHighpFragment = true;
}
