/*
 * Checks the OpenGL ES helper functions and the capability and texture-unit records by comparing
 * their results with fixed expectations. The parsing, memory, capability and texture-generation
 * tests work on local values and make no GL calls of their own. The extension and program-binding
 * tests run on the GL context fixture, and the last one also changes the global capabilities,
 * which it has to put back.
 */
#include <gtest/gtest.h>

#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/GLESStateCaches.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Platform/EGL/GLCallTrace.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

namespace
{
// A number must directly follow the "OpenGL ES " prefix, otherwise the result is "n/a"; a valid
// version with nothing after it gives an empty string instead.
TEST(ParseGLDriverVersion, TakesTheTextAfterTheVersionNumber)
{
    const struct
    {
        const char* version;
        const char* driver;
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6"},
        {"OpenGL ES 2.0 build 1.8@905891", "build 1.8@905891"},
        {"OpenGL ES 3.0", ""},
        {"OpenGL ES", "n/a"},
        {"OpenGL ES v3.0 driver", "n/a"},
        {"OpenGL 4.6 core", "n/a"},
        {"", "n/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseGLDriverVersion(c.version), c.driver) << c.version;
}

TEST(ComputeVideoMemoryMB, IsAQuarterRoundedUpToAPowerOfTwo)
{
    // A quarter of 1000 is 250, which rounds up to 256; 1024 gives exactly 256 and stays there.
    EXPECT_EQ(ComputeVideoMemoryMB(1000), 256.0f);
    EXPECT_EQ(ComputeVideoMemoryMB(1024), 256.0f);
    EXPECT_EQ(ComputeVideoMemoryMB(2048), 512.0f);
}

TEST(GraphicsCaps, ConstructorDefaults)
{
    GraphicsCaps caps;
    EXPECT_EQ(caps.shaderCaps, 20);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxTexUnits, 8);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_TRUE(caps.hasRenderToTexture);
    EXPECT_TRUE(caps.rendererString.empty());
}

TEST(GraphicsCaps, DeferredSupportNeedsLevel30AndMemory)
{
    GraphicsCaps caps;
    caps.shaderCaps = 30;
    // Zero megabytes does not rule support out, while 449 does and 450 is the first nonzero amount
    // tested that passes.
    caps.UpdateDeferredSupport(0);
    EXPECT_TRUE(caps.hasDeferredSupport);
    caps.UpdateDeferredSupport(449);
    EXPECT_FALSE(caps.hasDeferredSupport);
    caps.UpdateDeferredSupport(450);
    EXPECT_TRUE(caps.hasDeferredSupport);
    // Support was just true at 450, so the missing two-sided stencil alone turns it off here.
    caps.hasTwoSidedStencil = false;
    caps.UpdateDeferredSupport(1024);
    EXPECT_FALSE(caps.hasDeferredSupport);
}

TEST(TextureUnitState, TexGenFlagsFollowTheMode)
{
    TextureUnitState unit;
    EXPECT_EQ(unit.texGen, -1);
    EXPECT_EQ(unit.mipBias, 1000000.0f);
    EXPECT_EQ(unit.identityMatrix, 1);
    const struct
    {
        int mode;
        bool position, normal;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, false},
                 {4, false, true},  {5, false, true}, {6, false, false}};
    // One unit goes through all modes, so stale flags would show: mode 4 must clear the position
    // flag that mode 3 set.
    for (const auto& c : cases)
    {
        unit.SetTexGen(c.mode);
        EXPECT_EQ(bool(unit.needsPosition), c.position) << c.mode;
        EXPECT_EQ(bool(unit.needsNormal), c.normal) << c.mode;
    }
}

class GLESHelpersContext : public GLContextTest
{
};

TEST_F(GLESHelpersContext, ExtensionQueryMatchesWholeWordsOfTheDriverList)
{
    const char* list = reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(QueryGLExtension("GL_EXT_texture_format_BGRA8888"));
    // This is a prefix of the listed name above, so a plain substring search would wrongly accept
    // it.
    EXPECT_FALSE(QueryGLExtension("GL_EXT_texture_format"));
    EXPECT_FALSE(QueryGLExtension(""));
    EXPECT_FALSE(QueryGLExtension("GL_EXT_a GL_EXT_b"));
}

TEST_F(GLESHelpersContext, UseGLProgramSkipsTheBoundProgramUnlessRebindIsAsked)
{
    uint32_t current = 0;
    GLCallTrace trace;
    UseGLProgram(current, 0);
    EXPECT_EQ(trace.Total(), 0);
    gGraphicsCaps.gles.rebindProgram = true;
    UseGLProgram(current, 0);
    // The flag is global and is restored before the check, so later tests see the usual skipping.
    gGraphicsCaps.gles.rebindProgram = false;
    // The forced rebind issues two calls even though program 0 is already current.
    EXPECT_EQ(trace.Count("glUseProgram"), 2);
}
} // namespace
