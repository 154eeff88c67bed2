/*
 * Checks what InitGraphicsCapsGLES30 detects and logs. One test runs it on the real driver,
 * compares the logged banner with the driver's own strings and then compares the caps, written as
 * text, with a recorded file. The other tests go through DetectWith, which puts FakeGetString into
 * the gGL table for one detection so that the renderer and the extension list are the test's. The
 * swap is undone and the extension cache reset before DetectWith returns, so later tests see the
 * real driver again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/CapsGLES30.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

namespace
{
// The values that follow from the driver, one "name=value" a line; machine-dependent ones (memory,
// strings with versions) are left out.
std::string DescribeCaps(const GraphicsCaps& caps)
{
    // The order and names of the fields are the format of the recorded file, so a change here
    // calls for a new recording. halfFloatType is written in hexadecimal, and std::dec then
    // switches back so that the format indices stay decimal.
    std::ostringstream text;
    text << "shaderCaps=" << caps.shaderCaps << "\nmaxLights=" << caps.maxLights << "\nmaxAnisoLevel="
         << caps.maxAnisoLevel << "\nmaxTexUnits=" << caps.maxTexUnits << "\nmaxTexCoords=" << caps.maxTexCoords
         << "\nmaxTexImageUnits=" << caps.maxTexImageUnits << "\nmaxTextureSize=" << caps.maxTextureSize
         << "\nmaxCubeMapSize=" << caps.maxCubeMapSize << "\nmaxRenderTextureSize=" << caps.maxRenderTextureSize
         << "\nmaxMRTs=" << caps.maxMRTs << "\nnpotLevel=" << caps.npotLevel << "\nhasAnisoFilter="
         << caps.hasAnisoFilter << "\nmaxAttributes=" << caps.gles.maxAttributes << "\nmaxVaryings="
         << caps.gles.maxVaryings << "\nmaxVertexTextureUnits=" << caps.gles.maxVertexTextureUnits
         << "\nmaxSamples=" << caps.gles.maxSamples << "\nmaxUniformBlockSize=" << caps.gles.maxUniformBlockSize
         << "\nmaxVertexUniforms=" << caps.gles.maxVertexUniforms << "\nhalfFloatType=0x" << std::hex
         << caps.gles.halfFloatType << std::dec << "\nisPvrGpu=" << caps.gles.isPvrGpu << "\nisIntelGpu="
         << caps.gles.isIntelGpu << "\nhasDebugMarkers=" << caps.gles.hasDebugMarkers << "\nhasAlphaTestQCOM="
         << caps.gles.hasAlphaTestQCOM << "\nhasDebugKHR=" << caps.gles.hasDebugKHR
         << "\nfullClearAtFrameStart=" << caps.gles.fullClearAtFrameStart << "\nhasProgramBinaryCache="
         << caps.gles.hasProgramBinaryCache << "\nmapBuffersForDynamicGeometry="
         << caps.gles.mapBuffersForDynamicGeometry << "\ntextureDeleteWorkaround="
         << caps.gles.textureDeleteWorkaround << "\ntextureFormats=";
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

class CapsGLES30 : public GLContextTest
{
};

TEST_F(CapsGLES30, LlvmpipeGivesTheRecordedTableAndTheBanner)
{
    // The log is kept here, not just silenced, because the banner is part of what is tested.
    LogCapture log;
    GraphicsCaps caps;
    InitGraphicsCapsGLES30(caps);
    const std::string console = log.Console();

    const char* renderer = reinterpret_cast<const char*>(gGL.glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(gGL.glGetString(GL_VERSION));
    // Renderer and version must appear in full up to the end of their line. The vendor is checked
    // by its label only.
    EXPECT_NE(console.find(std::string("Renderer: ") + renderer + "\n"), std::string::npos) << console;
    EXPECT_NE(console.find(std::string("Version:  ") + version + "\n"), std::string::npos);
    EXPECT_NE(console.find("Vendor:   "), std::string::npos);
    EXPECT_NE(console.find("GL_EXT_texture_format_BGRA8888\n"), std::string::npos);
    EXPECT_EQ(caps.versionString, version);
    // The shader language string is expected to repeat the GL version string, not to hold a text
    // of its own.
    EXPECT_EQ(caps.shaderLanguageString, caps.versionString);
    EXPECT_EQ(caps.driverVersionString, ParseGLDriverVersion(version));

    // The banner checks above hold on whatever driver runs the test; the table below is only valid
    // for llvmpipe, so other drivers stop here.
    if (std::strncmp(renderer, "llvmpipe", 8) != 0)
        GTEST_SKIP() << "the recorded table is llvmpipe's; this driver is " << renderer;
    const std::string path = ZANTH_TEST_DATA_DIR "/llvmpipe_caps.txt";
    const std::string described = DescribeCaps(caps);
    std::ifstream file(path);
    // Recording ends in a skip, so a run that wrote the file is not counted as one that compared
    // it. Deleting the file has the same effect as setting the variable.
    if (!file || std::getenv("ZANTH_RECORD_CAPS"))
    {
        std::ofstream(path) << described;
        GTEST_SKIP() << "recorded " << path;
    }
    std::stringstream recorded;
    recorded << file.rdbuf();
    EXPECT_EQ(described, recorded.str());
}

// A driver whose renderer and extension strings the test chooses: the GL table lets it stand in.
const char* gFakeExtensions = "";
// Both texts are set by DetectWith just before each detection and are only pointed at, not copied.
const char* gFakeRenderer = "";
// Holds the driver's function during the swap, for the names FakeGetString does not answer.
const GLubyte* (*gRealGetString)(GLenum) = nullptr;

// GL_VERSION is not faked, so a made-up driver still reports the version of the context the test
// runs in.
const GLubyte* FakeGetString(GLenum name)
{
    if (name == GL_EXTENSIONS)
        return reinterpret_cast<const GLubyte*>(gFakeExtensions);
    if (name == GL_RENDERER)
        return reinterpret_cast<const GLubyte*>(gFakeRenderer);
    return gRealGetString(name);
}

// Returns the caps a driver with these two strings would get. The table entry has to be saved
// before it is overwritten, and a call inside another would save the fake one and recurse without
// end.
GraphicsCaps DetectWith(const char* renderer, const char* extensions)
{
    gFakeExtensions = extensions;
    gFakeRenderer = renderer;
    gRealGetString = gGL.glGetString;
    gGL.glGetString = &FakeGetString;
    // Without this reset the detection could work from the extension list of an earlier driver.
    ResetGLExtensionCache();
    GraphicsCaps caps;
    {
        LogCapture quiet;
        InitGraphicsCapsGLES30(caps);
    }
    gGL.glGetString = gRealGetString;
    ResetGLExtensionCache();
    return caps;
}

TEST_F(CapsGLES30, FloatRenderTexturesFollowTheColorBufferExtensions)
{
    const int floatFormats[] = {2, 9, 11, 12, 13, 14, 15};
    GraphicsCaps full = DetectWith("Test", "GL_EXT_color_buffer_float");
    GraphicsCaps half = DetectWith("Test", "GL_EXT_color_buffer_half_float");
    GraphicsCaps none = DetectWith("Test", "");
    for (int format : floatFormats)
    {
        EXPECT_TRUE(full.supportsRenderTextureFormat[format]) << format;
        // The half-float extension alone brings three of the seven formats: 2, 13 and 15 are
        // expected on, while 9, 11, 12 and 14 need the full float extension.
        EXPECT_EQ(half.supportsRenderTextureFormat[format], format == 2 || format == 13 || format == 15) << format;
        EXPECT_FALSE(none.supportsRenderTextureFormat[format]) << format;
    }
}

TEST_F(CapsGLES30, CompressedFormatsAndWorkarounds)
{
    // The listed name begins with that of the anisotropic filter extension but is longer.
    // Extensions have to be matched as whole words, so the filter stays off and the level stays at
    // 1.
    GraphicsCaps plain = DetectWith("Test", "GL_EXT_texture_filter_anisotropic_not");
    for (int format = 48; format <= 59; ++format)
        EXPECT_FALSE(plain.supportsTextureFormat[format]) << format;
    // These formats need no extension, unlike 48 to 59, which must come on only with the ASTC
    // extension below.
    for (int format : {34, 41, 42, 43, 44, 45, 46, 47})
        EXPECT_TRUE(plain.supportsTextureFormat[format]) << format;
    EXPECT_FALSE(plain.supportsTextureFormat[10]);
    EXPECT_FALSE(plain.hasAnisoFilter);
    EXPECT_EQ(plain.maxAnisoLevel, 1);
    EXPECT_FALSE(plain.gles.textureDeleteWorkaround);

    // The renderer name drives isMaliGpu and the texture delete workaround; the two extensions
    // drive the compressed formats, 48 to 59 for ASTC and 10 to 12 for S3TC.
    GraphicsCaps astc = DetectWith("Mali OpenGL ES Emulator", "GL_KHR_texture_compression_astc_ldr GL_EXT_texture_compression_s3tc");
    for (int format = 48; format <= 59; ++format)
        EXPECT_TRUE(astc.supportsTextureFormat[format]) << format;
    EXPECT_TRUE(astc.supportsTextureFormat[10] && astc.supportsTextureFormat[11] && astc.supportsTextureFormat[12]);
    EXPECT_TRUE(astc.gles.textureDeleteWorkaround);
    EXPECT_TRUE(astc.gles.isMaliGpu);
}
} // namespace
