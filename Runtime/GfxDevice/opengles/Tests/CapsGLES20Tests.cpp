/*
 * Checks what InitGLES2Caps detects, first on the driver that runs the tests and then on drivers
 * made up by a test. The real driver's result is turned into text and compared with a file in the
 * test data directory. For a made-up driver, DetectGLES2With swaps glGetString in the gGL table
 * for a function that answers from file-level globals, and passes a lookup that knows only the
 * listed entry points. The real function is back in the table before the caps are returned, and
 * the extension cache is reset on both sides of the swap.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CapsGLES20.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

namespace
{
// Writes one name=value pair per line, so a failed comparison shows which cap moved. The recorded
// file holds this same text: adding, renaming or reordering a field here makes the comparison fail
// until the file is recorded again.
std::string DescribeGLES2Caps(const GraphicsCaps& caps)
{
    const GraphicsCapsGLES& g = caps.gles;
    std::ostringstream text;
    // std::hex stays set on the stream, so std::dec has to follow halfFloatType; without it format
    // 12 would be listed as c.
    text << "shaderCaps=" << caps.shaderCaps << "\nmaxLights=" << caps.maxLights << "\nmaxTexUnits="
         << caps.maxTexUnits << "\nmaxTexCoords=" << caps.maxTexCoords << "\nmaxMRTs=" << caps.maxMRTs
         << "\nnpotLevel=" << caps.npotLevel << "\nhasMipLevelBias=" << caps.hasMipLevelBias
         << "\nhasMipMaxLevel=" << caps.hasMipMaxLevel << "\nhasBlendMinMax=" << caps.hasBlendMinMax
         << "\nhasPackedDepthStencil=" << caps.hasPackedDepthStencil << "\nhasTwoSidedStencil="
         << caps.hasTwoSidedStencil << "\nhasNativeDepthTexture=" << caps.hasNativeDepthTexture
         << "\nhasNativeShadowMap=" << caps.hasNativeShadowMap << "\nhasSRGBReadWrite=" << caps.hasSRGBReadWrite
         << "\nhasMultisample=" << g.hasMultisample << "\nhasMapBuffer=" << g.hasMapBuffer
         << "\nhasMapBufferRange=" << g.hasMapBufferRange << "\nhasDiscardFramebuffer=" << g.hasDiscardFramebuffer
         << "\nhasDrawBuffers=" << g.hasDrawBuffers << "\nhasDepth24=" << g.hasDepth24
         << "\nuseClientMemoryForDynamic=" << g.useClientMemoryForDynamic << "\nadrenoUploadFence="
         << g.adrenoUploadFence << "\nhalfFloatType=0x" << std::hex << g.halfFloatType << std::dec
         << "\ntextureFormats=";
    // Only the indices of supported formats are listed, each followed by a space: formats 1 and 4
    // alone would give "1 4 ".
    for (int i = 0; i < kCapsTextureFormatCount; ++i)
        if (caps.supportsTextureFormat[i])
            text << i << ' ';
    text << "\nrenderTextureFormats=";
    for (int i = 0; i < kCapsRenderTextureFormatCount; ++i)
        if (caps.supportsRenderTextureFormat[i])
            text << i << ' ';
    text << '\n';
    return text.str();
}

class CapsGLES20 : public GLContextTest
{
};

TEST_F(CapsGLES20, LlvmpipeGivesTheRecordedTable)
{
    GraphicsCaps caps;
    {
        // Captures what the detection logs; the scope ends the capture before the checks begin.
        LogCapture quiet;
        InitGLES2Caps(caps);
    }
    const char* renderer = reinterpret_cast<const char*>(gGL.glGetString(GL_RENDERER));
    // Compares the first 8 characters only, because llvmpipe's renderer string goes on with
    // details of its build. Another driver skips here, before any expectation that holds for
    // llvmpipe alone.
    if (std::strncmp(renderer, "llvmpipe", 8) != 0)
        GTEST_SKIP() << "the recorded table is llvmpipe's; this driver is " << renderer;
    // What llvmpipe lists: 192 units clamped to 32, no multisampling, no PVRTC, sRGB or shadow samplers.
    EXPECT_EQ(caps.maxTexUnits, 32);
    EXPECT_FALSE(caps.gles.hasMultisample);
    EXPECT_TRUE(caps.gles.hasMapBuffer);
    EXPECT_TRUE(caps.gles.hasDiscardFramebuffer);
    EXPECT_TRUE(caps.supportsTextureFormat[12]);
    EXPECT_FALSE(caps.supportsTextureFormat[30]);
    const std::string path = ZANTH_TEST_DATA_DIR "/llvmpipe_caps_gles2.txt";
    const std::string described = DescribeGLES2Caps(caps);
    std::ifstream file(path);
    // A missing file, or ZANTH_RECORD_CAPS set to any value, writes the table instead of comparing
    // it. The test then reports a skip, so a recording run does not look like a passed comparison.
    if (!file || std::getenv("ZANTH_RECORD_CAPS"))
    {
        std::ofstream(path) << described;
        GTEST_SKIP() << "recorded " << path;
    }
    std::stringstream recorded;
    recorded << file.rdbuf();
    EXPECT_EQ(described, recorded.str());
}

// A driver whose renderer, version, extensions and entry points the test chooses.
const char* gGles2FakeExtensions = "";
// Like the extension string, these only point at the text of the Gles2Driver in use, so that text
// has to outlive the detection.
const char* gGles2FakeRenderer = "";
const char* gGles2FakeVersion = "";
// The entry points Gles2FakeLookup finds; it returns null for other names.
std::set<std::string> gGles2FakeEntries;
// The driver's own function, kept while the fake one stands in the table.
const GLubyte* (*gGles2RealGetString)(GLenum) = nullptr;

// Answers three names from the test and passes the others on. Only glGetString is replaced in the
// table, so limits and frame buffer probes are still those of the driver that runs the tests.
const GLubyte* Gles2FakeGetString(GLenum name)
{
    const char* text = name == GL_EXTENSIONS ? gGles2FakeExtensions
                       : name == GL_RENDERER ? gGles2FakeRenderer
                       : name == GL_VERSION  ? gGles2FakeVersion
                                             : nullptr;
    return text ? reinterpret_cast<const GLubyte*>(text) : gGles2RealGetString(name);
}

void* Gles2FakeLookup(const char* name)
{
    // Any non-null address will do: the detection only records them.
    return gGles2FakeEntries.count(name) ? reinterpret_cast<void*>(&Gles2FakeLookup) : nullptr;
}

// The defaults describe a plain ES 2.0 driver without extensions or entry points, so a test sets
// only the fields it is about.
struct Gles2Driver
{
    const char* renderer = "Test";
    const char* version = "OpenGL ES 2.0 Test";
    const char* extensions = "";
    std::set<std::string> entries;
};

// Runs the detection as if on the given driver. Calls must not nest: an inner call would save the
// fake function as the real one, which would then call itself without end. What the detection
// stores in gGLExtensions stays there after the return, and the multisample test reads it.
GraphicsCaps DetectGLES2With(const Gles2Driver& driver)
{
    gGles2FakeExtensions = driver.extensions;
    gGles2FakeRenderer = driver.renderer;
    gGles2FakeVersion = driver.version;
    gGles2FakeEntries = driver.entries;
    gGles2RealGetString = gGL.glGetString;
    gGL.glGetString = &Gles2FakeGetString;
    // This reset makes the detection read the made-up extension list; the one after the restore
    // keeps that list from answering later queries on the real driver.
    ResetGLExtensionCache();
    GraphicsCaps caps;
    {
        LogCapture quiet;
        InitGLES2Caps(caps, &Gles2FakeLookup);
    }
    gGL.glGetString = gGles2RealGetString;
    ResetGLExtensionCache();
    return caps;
}

TEST_F(CapsGLES20, ExtensionsNeedTheirEntryPoints)
{
    // The extensions are listed but the lookup finds nothing, so each cap has to stay off and the
    // render target count stays at 1.
    Gles2Driver listedOnly;
    listedOnly.extensions = "GL_OES_mapbuffer GL_EXT_discard_framebuffer GL_NV_draw_buffers GL_NV_fbo_color_attachments";
    GraphicsCaps caps = DetectGLES2With(listedOnly);
    EXPECT_FALSE(caps.gles.hasMapBuffer);
    EXPECT_FALSE(caps.gles.hasDiscardFramebuffer);
    EXPECT_FALSE(caps.gles.hasDrawBuffers);
    EXPECT_EQ(caps.maxMRTs, 1);

    Gles2Driver full = listedOnly;
    // The unmap entry comes through the suffix list; discard is found as written.
    full.entries = {"glMapBufferOES", "glUnmapBufferOES", "glDiscardFramebufferEXT", "glDrawBuffersNV"};
    caps = DetectGLES2With(full);
    EXPECT_TRUE(caps.gles.hasMapBuffer);
    EXPECT_TRUE(caps.gles.hasDiscardFramebuffer);
    EXPECT_TRUE(caps.gles.hasDrawBuffers);
    // Only the range is fixed: with draw buffers present the count may still be 1, but it must not
    // pass 4.
    EXPECT_GE(caps.maxMRTs, 1);
    EXPECT_LE(caps.maxMRTs, 4);
}

TEST_F(CapsGLES20, MultisamplePrefersImgOverApple)
{
    Gles2Driver both;
    both.extensions = "GL_APPLE_framebuffer_multisample GL_IMG_multisampled_render_to_texture";
    both.entries = {"glRenderbufferStorageMultisampleAPPLE", "glResolveMultisampleFramebufferAPPLE",
                    "glRenderbufferStorageMultisampleIMG", "glFramebufferTexture2DMultisampleIMG"};
    GraphicsCaps caps = DetectGLES2With(both);
    EXPECT_TRUE(caps.gles.hasAppleMultisample);
    EXPECT_TRUE(caps.gles.hasMultisampleRenderToTexture);
    EXPECT_TRUE(caps.gles.hasMultisample);
    // Both extensions are reported as present, so the flags do not show which was chosen;
    // samplesQuery does.
    EXPECT_EQ(caps.gles.samplesQuery, 0x9135u);
    // Each entry that is found has the same fake address. This proves that a pointer was stored,
    // not whose it is.
    EXPECT_EQ(gGLExtensions.renderbufferStorageMultisample, reinterpret_cast<void*>(&Gles2FakeLookup));

    // One of the two Apple entry points is absent, which must turn the whole extension off. The
    // pointer stored by the detection above has to be cleared as well, or half an extension would
    // stay callable.
    Gles2Driver appleMissingResolve;
    appleMissingResolve.extensions = "GL_APPLE_framebuffer_multisample";
    appleMissingResolve.entries = {"glRenderbufferStorageMultisampleAPPLE"};
    caps = DetectGLES2With(appleMissingResolve);
    EXPECT_FALSE(caps.gles.hasMultisample);
    EXPECT_EQ(gGLExtensions.renderbufferStorageMultisample, nullptr);
}

TEST_F(CapsGLES20, RenderTextureProbesAndDriverFlags)
{
    // Float and half-float extensions are listed but no RG one, and formats 12 to 16 have to stay
    // off.
    Gles2Driver noRg;
    noRg.extensions = "GL_OES_texture_float GL_EXT_color_buffer_float GL_OES_texture_half_float "
                      "GL_EXT_color_buffer_half_float";
    GraphicsCaps caps = DetectGLES2With(noRg);
    for (int format : {12, 13, 14, 15, 16})
        EXPECT_FALSE(caps.supportsRenderTextureFormat[format]) << format;
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[4]); // 565 completes on every driver we run
    EXPECT_EQ(caps.npotLevel, 1);
    EXPECT_FALSE(caps.hasBlendMinMax);
    EXPECT_EQ(caps.gles.halfFloatType, 0x8D61u);

    Gles2Driver adreno;
    adreno.renderer = "Adreno (TM) 330";
    adreno.version = "OpenGL ES 3.0 V@1";
    adreno.extensions = "GL_OES_packed_depth_stencil GL_OES_depth_texture";
    caps = DetectGLES2With(adreno);
    // The two Adreno runs differ only in the version string: 3.0 leaves the upload fence off and
    // 2.0 turns it on.
    EXPECT_FALSE(caps.gles.adrenoUploadFence);
    EXPECT_TRUE(caps.hasPackedDepthStencil);
    EXPECT_TRUE(caps.hasTwoSidedStencil);
    // Packed depth-stencil and depth textures are both listed, yet that must not be taken for a
    // packed format that can be used as a texture.
    EXPECT_FALSE(caps.hasPackedDepthStencilTexture);
    EXPECT_FALSE(caps.hasPackedDepthStencilDepthTexture);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[1]);
    adreno.version = "OpenGL ES 2.0 V@1";
    EXPECT_TRUE(DetectGLES2With(adreno).gles.adrenoUploadFence);
}
} // namespace
