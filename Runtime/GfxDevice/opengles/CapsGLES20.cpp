/*
 * Finds out what an OpenGL ES 2 context offers and records it in GraphicsCaps and in the shared
 * gGLExtensions table of function pointers. InitGLES2Caps drives the work: InitGLES2BaseCaps loads
 * the entry points and settles multisampling and program binaries, then the format tables are
 * filled, then the remaining flags and limits. The answers come from extension names, looked-up
 * functions, integer queries and, for some render texture formats, a small trial framebuffer. The
 * order counts, because some steps clear entries or tables that later steps fill in.
 */
#include "Runtime/GfxDevice/opengles/CapsGLES20.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CapsGLES30.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"

#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif
// The Apple and EXT sample queries share the value 0x8D57 while IMG has 0x9135, so the query to
// use depends on which extension supplied the functions.
#define GL_MAX_SAMPLES_APPLE_VALUE 0x8D57
#define GL_MAX_SAMPLES_IMG_VALUE 0x9135
#define GL_MAX_SAMPLES_EXT_VALUE 0x8D57
#define GL_HALF_FLOAT_OES_VALUE 0x8D61
#define GL_RED_EXT_VALUE 0x1903
#define GL_RG_EXT_VALUE 0x8227
#define GL_MAX_DRAW_BUFFERS_NV_VALUE 0x8824

namespace
{
const char* const kSuffixes[] = {"KHR", "OES", "EXT", "NV"};

int GetInteger(GLenum name, int fallback = 0)
{
    // Seeded with the fallback because a glGetIntegerv call that raises an error leaves the
    // variable untouched; a name the driver rejects therefore yields the fallback.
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

// The name as written, then with each vendor suffix; the first found wins.
void* LookupWithSuffixes(GLEntryPointLookup lookup, const char* name)
{
    if (void* entry = lookup(name))
        return entry;
    // The array order is the precedence: glGenQueries is tried plain, then as glGenQueriesKHR,
    // glGenQueriesOES, glGenQueriesEXT and glGenQueriesNV.
    for (const char* suffix : kSuffixes)
    {
        EngineString suffixed = EngineString(name) + suffix;
        if (void* entry = lookup(suffixed.c_str()))
            return entry;
    }
    return nullptr;
}

// Numeric dotted versions: negative, zero or positive as a is below, equal to or above b.
int CompareDottedVersions(const char* a, const char* b)
{
    // A version that runs out of parts counts as having zeros there, since strtol gives 0 for an
    // empty string: 5 equals 5.0, and 4.3.1 is above 4.3 because 1 is compared with 0.
    while (*a || *b)
    {
        // strtol also moves the pointer past the digits, leaving it on a dot, the end or some
        // other character. Such another character ends the comparison as equal, so 4.3b counts the
        // same as 4.3.
        const long left = std::strtol(a, const_cast<char**>(&a), 10);
        const long right = std::strtol(b, const_cast<char**>(&b), 10);
        if (left != right)
            return left < right ? -1 : 1;
        if (*a == '.')
            ++a;
        else if (*a)
            break;
        if (*b == '.')
            ++b;
        else if (*b)
            break;
    }
    return 0;
}
} // namespace

void* LookupGLES2EntryPoint(const char* name)
{
    if (void* entry = LookupGLEntryPoint(name))
        return entry;
    return GetCheckedGLExtensionProc(name);
}

void LoadGLES2ExtensionEntryPoints(GLEntryPointLookup lookup)
{
    GLExtensionEntryPoints& e = gGLExtensions;
    // The shared load comes first so that the lookups below have the last word on the entries they
    // assign.
    LoadGLExtensionEntryPoints(e);
    e.genQueries = LookupWithSuffixes(lookup, "glGenQueries");
    e.deleteQueries = LookupWithSuffixes(lookup, "glDeleteQueries");
    e.beginQuery = LookupWithSuffixes(lookup, "glBeginQuery");
    e.endQuery = LookupWithSuffixes(lookup, "glEndQuery");
    e.getQueryObjectuiv = LookupWithSuffixes(lookup, "glGetQueryObjectuiv");
    // The two program binary functions are looked up under their OES names alone;
    // InitGLES2BaseCaps clears them again when the extension is not listed.
    e.getProgramBinary = lookup("glGetProgramBinaryOES");
    e.programBinary = lookup("glProgramBinaryOES");
    e.mapBufferRange = LookupWithSuffixes(lookup, "glMapBufferRange");
    e.flushMappedBufferRange = LookupWithSuffixes(lookup, "glFlushMappedBufferRange");
    e.unmapBuffer = LookupWithSuffixes(lookup, "glUnmapBuffer");
    e.discardFramebuffer = LookupWithSuffixes(lookup, "glDiscardFramebufferEXT");
    e.mapBuffer = LookupWithSuffixes(lookup, "glMapBufferOES");
    e.drawBuffers = LookupWithSuffixes(lookup, "glDrawBuffersNV");
    // These three start out null and are filled by InitGLES2MultisampleCaps, which therefore has
    // to run after this function; the other way round its results would be lost.
    e.renderbufferStorageMultisample = nullptr;
    e.resolveMultisampleFramebuffer = nullptr;
    e.framebufferTexture2DMultisample = nullptr;
}

void InitGLES2MultisampleCaps(bool& apple, bool& renderToTexture, unsigned& samplesQuery, GLEntryPointLookup lookup)
{
    GLExtensionEntryPoints& e = gGLExtensions;
    apple = renderToTexture = false;
    samplesQuery = 0;
    if (QueryGLExtension("GL_APPLE_framebuffer_multisample"))
    {
        e.renderbufferStorageMultisample = lookup("glRenderbufferStorageMultisampleAPPLE");
        e.resolveMultisampleFramebuffer = lookup("glResolveMultisampleFramebufferAPPLE");
        // Both functions are needed, one to allocate multisampled storage and one to resolve it.
        // If either is missing, both entries go back to null so that no half-loaded pair remains.
        apple = e.renderbufferStorageMultisample && e.resolveMultisampleFramebuffer;
        if (apple)
            samplesQuery = GL_MAX_SAMPLES_APPLE_VALUE;
        else
            e.renderbufferStorageMultisample = e.resolveMultisampleFramebuffer = nullptr;
    }
    // IMG is preferred when both variants are listed, and the choice fixes the function suffix as
    // well as the sample query.
    const bool img = QueryGLExtension("GL_IMG_multisampled_render_to_texture");
    if (img || QueryGLExtension("GL_EXT_multisampled_render_to_texture"))
    {
        void* storage = lookup(img ? "glRenderbufferStorageMultisampleIMG" : "glRenderbufferStorageMultisampleEXT");
        void* attach = lookup(img ? "glFramebufferTexture2DMultisampleIMG" : "glFramebufferTexture2DMultisampleEXT");
        renderToTexture = storage && attach;
        if (renderToTexture)
        {
            // If Apple's extension was found too, both flags stay true, but the storage function
            // and the sample query now belong to render-to-texture.
            e.renderbufferStorageMultisample = storage;
            e.framebufferTexture2DMultisample = attach;
            samplesQuery = img ? GL_MAX_SAMPLES_IMG_VALUE : GL_MAX_SAMPLES_EXT_VALUE;
        }
        else
        {
            // A failed lookup here must not undo a working Apple setup, so its storage function is
            // kept when apple is true.
            e.renderbufferStorageMultisample = apple ? e.renderbufferStorageMultisample : nullptr;
            e.framebufferTexture2DMultisample = nullptr;
        }
    }
}

void InitGLES2BaseCaps(GraphicsCaps& caps, GLEntryPointLookup lookup)
{
    LoadGLES2ExtensionEntryPoints(lookup);
    bool apple = false, renderToTexture = false;
    unsigned samplesQuery = 0;
    InitGLES2MultisampleCaps(apple, renderToTexture, samplesQuery, lookup);
    caps.gles.hasAppleMultisample = apple;
    caps.gles.hasMultisampleRenderToTexture = renderToTexture;
    caps.gles.hasMultisample = apple || renderToTexture;
    caps.gles.samplesQuery = samplesQuery;
    caps.gles.hasUniformBuffers = false;
    // ReadGLStrings reloads the shared entries; the ES 2 ones above stay.
    ReadGLStrings(caps);
    caps.gles.halfFloatType = GL_HALF_FLOAT_OES_VALUE;
    const bool binaries = QueryGLExtension("GL_OES_get_program_binary");
    // A lookup may return an address for a function the driver does not support, so the pointers
    // are dropped unless the extension is listed.
    if (!binaries)
        gGLExtensions.getProgramBinary = gGLExtensions.programBinary = nullptr;
    // Comes after ReadGLStrings, because InitProgramBinaryCache looks at the renderer string, and
    // after the entries are settled, because it tests them for null.
    caps.gles.hasProgramBinaryCache = binaries && InitProgramBinaryCache();
}

RenderTextureFormatTestScope::RenderTextureFormatTestScope()
{
    // Both bindings are read before anything new is bound, since the destructor has to put them
    // back.
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_SavedFramebuffer);
    gGL.glGetIntegerv(GL_RENDERBUFFER_BINDING, &m_SavedRenderbuffer);
    gGL.glGenFramebuffers(1, &m_Framebuffer);
    // This framebuffer stays bound for the life of the scope; TestRenderTextureFormatGLES relies
    // on that and binds none of its own.
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    gGL.glGenRenderbuffers(1, &depth);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, depth);
    gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
    gGL.glGenTextures(1, &texture);
}

RenderTextureFormatTestScope::~RenderTextureFormatTestScope()
{
    // Detaching acts on whichever framebuffer is bound, so it has to happen before the saved one
    // returns; afterwards it would strip the caller's attachments.
    gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_SavedFramebuffer));
    gGL.glDeleteFramebuffers(1, &m_Framebuffer);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, GLuint(m_SavedRenderbuffer));
    gGL.glDeleteRenderbuffers(1, &depth);
    gGL.glDeleteTextures(1, &texture);
}

bool TestRenderTextureFormatGLES(RenderTextureFormatTestScope& scope, int internalFormat, unsigned format,
                                 unsigned type)
{
    gGL.glBindTexture(GL_TEXTURE_2D, scope.texture);
    // The default minifying filter expects mipmaps, and this texture has level 0 alone. Nearest
    // filtering also suits float textures, which ES 2 filters linearly only with a further
    // extension.
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Redefines level 0, so one texture serves a whole series of tests. The null pointer allocates
    // storage with undefined contents, which is enough, as completeness does not depend on pixel
    // values.
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 8, 8, 0, format, type, nullptr);
    gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scope.texture, 0);
    // The 16-bit depth buffer takes part in the test, so a colour format passes only if it works
    // together with depth.
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scope.depth);
    const GLenum status = gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

namespace
{
// The texture formats the device samples: uncompressed ones always, compressed ones by extension.
void InitGLES2TextureFormats(GraphicsCaps& caps)
{
    bool* tex = caps.supportsTextureFormat;
    std::fill(tex, tex + kCapsTextureFormatCount, false);
    // The uncompressed formats the upload takes as they are; 2, 5, 8 and 9 are converted there.
    for (int format : {1, 3, 4, 6, 7, 13, 17})
        tex[format] = true;
    tex[14] = AnyExtension({"GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888",
                            "GL_IMG_texture_format_BGRA8888"});
    // This extension switches on 10, 11 and 12 together; otherwise each depends on narrower ones.
    // With GL_EXT_texture_compression_dxt1 alone, 10 is true while 11 and 12 stay false.
    const bool s3tc = QueryGLExtension("GL_EXT_texture_compression_s3tc");
    tex[10] = s3tc || QueryGLExtension("GL_EXT_texture_compression_dxt1");
    tex[11] = s3tc || AnyExtension({"GL_CHROMIUM_texture_compression_dxt3", "GL_ANGLE_texture_compression_dxt3"});
    tex[12] = s3tc || AnyExtension({"GL_CHROMIUM_texture_compression_dxt5", "GL_ANGLE_texture_compression_dxt5"});
    const bool pvrtc = QueryGLExtension("GL_IMG_texture_compression_pvrtc");
    for (int format = 30; format <= 33; ++format)
        tex[format] = pvrtc;
    tex[34] = QueryGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    tex[35] = tex[36] = AnyExtension({"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc"});
}

// The colour formats a render texture may have: each one tried on a framebuffer.
void InitGLES2RenderTextureFormats(GraphicsCaps& caps)
{
    bool* rt = caps.supportsRenderTextureFormat;
    std::fill(rt, rt + kCapsRenderTextureFormatCount, false);
    // Index 0 counts as supported without a trial, and 16 follows from the extension alone.
    // Indices 1 and 3 stay false here and are set later by InitGLES2Caps.
    rt[0] = true;
    const bool rg = QueryGLExtension("GL_EXT_texture_rg");
    rt[16] = rg;
    {
        RenderTextureFormatTestScope scope;
        rt[4] = TestRenderTextureFormatGLES(scope, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        rt[5] = TestRenderTextureFormatGLES(scope, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        rt[6] = TestRenderTextureFormatGLES(scope, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
        // A float texture that can be sampled need not be renderable, so both extensions are
        // required before the trial. The one- and two-channel variants use formats from
        // GL_EXT_texture_rg, hence the inner condition.
        if (QueryGLExtension("GL_OES_texture_float") && QueryGLExtension("GL_EXT_color_buffer_float"))
        {
            rt[11] = TestRenderTextureFormatGLES(scope, GL_RGBA, GL_RGBA, GL_FLOAT);
            if (rg)
            {
                rt[14] = TestRenderTextureFormatGLES(scope, GL_RED_EXT_VALUE, GL_RED_EXT_VALUE, GL_FLOAT);
                rt[12] = TestRenderTextureFormatGLES(scope, GL_RG_EXT_VALUE, GL_RG_EXT_VALUE, GL_FLOAT);
            }
        }
        if (QueryGLExtension("GL_OES_texture_half_float") && QueryGLExtension("GL_EXT_color_buffer_half_float"))
        {
            rt[2] = TestRenderTextureFormatGLES(scope, GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES_VALUE);
            if (rg)
            {
                rt[15] = TestRenderTextureFormatGLES(scope, GL_RED_EXT_VALUE, GL_RED_EXT_VALUE, GL_HALF_FLOAT_OES_VALUE);
                rt[13] = TestRenderTextureFormatGLES(scope, GL_RG_EXT_VALUE, GL_RG_EXT_VALUE, GL_HALF_FLOAT_OES_VALUE);
            }
        }
    }
}
} // namespace

void InitGLES2Caps(GraphicsCaps& caps, GLEntryPointLookup lookup)
{
    InitGLES2BaseCaps(caps, lookup);
    GraphicsCapsGLES& gles = caps.gles;

    caps.shaderCaps = 30;
    caps.maxLights = 4;
    caps.hasNoSoftShadows = true;
    caps.hasAnisoFilter = QueryGLExtension("GL_EXT_texture_filter_anisotropic");
    caps.maxAnisoLevel = 1;
    if (caps.hasAnisoFilter)
    {
        // The level stays at 1 if the query fails.
        GLfloat maximum = 1.0f;
        gGL.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
        caps.maxAnisoLevel = int(maximum);
    }
    // A driver reporting 96 units gives 32 and one reporting 8 gives 8; the lower bound turns a
    // zero into 1. The combined count of all shader stages serves for the three limits.
    const int units = std::clamp(GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 32), 1, 32);
    caps.maxTexUnits = caps.maxTexCoords = caps.maxTexImageUnits = units;
    caps.maxTextureSize = GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    caps.hasMipLevelBias = QueryGLExtension("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = QueryGLExtension("GL_APPLE_texture_max_level");
    caps.hasBlendMinMax = QueryGLExtension("GL_EXT_blend_minmax");
    // ES 2 by itself restricts non-power-of-two textures to clamped use without mipmaps; an
    // extension that lifts this raises the level from 1 to 2.
    caps.npotLevel = AnyExtension({"GL_OES_texture_npot", "GL_ARB_texture_non_power_of_two"}) ? 2 : 1;
    caps.hasRenderToTexture = true;
    // The device uploads no volume textures: engine code must not try (the record's default says yes).
    caps.has3DTextures = caps.hasRenderTo3D = false;

    InitGLES2TextureFormats(caps);
    InitGLES2RenderTextureFormats(caps);
    bool* rt = caps.supportsRenderTextureFormat;

    caps.hasPackedDepthStencil = QueryGLExtension("GL_OES_packed_depth_stencil");
    caps.hasTwoSidedStencil = caps.hasPackedDepthStencil;
    // Adreno GPUs must also list the cube map depth extension; for other GPUs the packed format
    // alone decides.
    caps.hasPackedDepthStencilTexture =
        caps.hasPackedDepthStencil && !(gles.isAdrenoGpu && !QueryGLExtension("GL_OES_depth_texture_cube_map"));
    caps.hasNativeDepthTexture = AnyExtension({"GL_OES_depth_texture", "GL_GOOGLE_depth_texture"});
    // Has to follow InitGLES2RenderTextureFormats, which sets the whole table to false first; the
    // same goes for entry 3 below.
    rt[1] = caps.hasNativeDepthTexture;
    caps.hasPackedDepthStencilDepthTexture = caps.hasNativeDepthTexture && caps.hasPackedDepthStencilTexture;
    gles.hasDepth24 = QueryGLExtension("GL_OES_depth24");
    caps.hasNativeShadowMap = QueryGLExtension("GL_EXT_shadow_samplers");
    rt[3] = caps.hasNativeShadowMap;
    caps.has16BitFloatVertex = QueryGLExtension("GL_OES_vertex_half_float");
    caps.hasSRGBReadWrite = QueryGLExtension("GL_EXT_sRGB") && QueryGLExtension("GL_NV_sRGB_formats");
    gles.hasNonLinearDepth = QueryGLExtension("GL_NV_depth_nonlinear");
    // The listed extension and the loaded functions are both required, as a pointer by itself does
    // not prove support. Both ways of mapping share the unmap function.
    gles.hasMapBuffer = QueryGLExtension("GL_OES_mapbuffer") && gGLExtensions.mapBuffer && gGLExtensions.unmapBuffer;
    gles.hasMapBufferRange = QueryGLExtension("GL_EXT_map_buffer_range") && gGLExtensions.mapBufferRange &&
                             gGLExtensions.unmapBuffer;
    gles.hasDrawBuffers = QueryGLExtension("GL_NV_draw_buffers") && QueryGLExtension("GL_NV_fbo_color_attachments") &&
                          gGLExtensions.drawBuffers;
    // Without draw buffer support the answer is 1; with it, a driver that reports 8 gives 4.
    caps.maxMRTs = gles.hasDrawBuffers ? std::clamp(GetInteger(GL_MAX_DRAW_BUFFERS_NV_VALUE, 1), 1, 4) : 1;
    gles.hasDiscardFramebuffer = QueryGLExtension("GL_EXT_discard_framebuffer") && gGLExtensions.discardFramebuffer;
    gles.hasHalfFloatLinear = QueryGLExtension("GL_OES_texture_half_float_linear");
    gles.useClientMemoryForDynamic = (gles.isPvrGpu || gles.isAdrenoGpu) ? true : gles.isMaliGpu;
    gles.useClientMemoryForIndices = true;
    // Depends on the version text: an Adreno driver that reports OpenGL ES 3.0 gets false, one
    // that reports OpenGL ES 2.0 gets true.
    gles.adrenoUploadFence = gles.isAdrenoGpu && std::strstr(caps.versionString.c_str(), "OpenGL ES 2") != nullptr;
    const char* system = ZanthSystemVersion();
    // Holds for generation 10 from version 4.3 up to but not including 5.0: 4.4.2 qualifies, 5.0
    // does not. The null test has to precede the comparisons, which read through the pointer.
    gles.partialColorMaskWorkaround = ZanthDeviceGeneration() == 10 && system &&
                                      CompareDottedVersions(system, "4.3") >= 0 &&
                                      CompareDottedVersions(system, "5.0") < 0;
}
