/*
 * Tests how GLSL program text is split, compiled, reflected and fed with values on the GLES 3.0
 * device. The first cases check plain string helpers; the fixture cases then create real programs
 * and confirm the result through GL queries, a pixel read back or captured log text. Where the
 * point is that work is skipped, a GLCallTrace counts the GL calls made after a first, uncounted
 * pass or across repeated sets. Programs are created through the device and destroyed through it
 * at the end of each case.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/CapsGLES30.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GlslUniforms.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
TEST(ExtractShaderBlock, KeepsInnerConditionalsWhole)
{
    const EngineString text = "head\n#ifdef VERTEX\nA\n#if X\nB\n#endif\nC\n#endif\ntail\n";
    EngineString block, rest;
    ExtractShaderBlock(block, "VERTEX", text, &rest);
    // The inner #if raises the nesting depth, so its #endif does not end the block. The newline
    // after the block's name belongs to the block, and the rest keeps the one after the closing
    // #endif, hence the empty line between head and tail.
    EXPECT_EQ(block, "\nA\n#if X\nB\n#endif\nC\n");
    EXPECT_EQ(rest, "head\n\ntail\n");
    // A name that is not in the text empties the block, even though it still held the VERTEX part.
    ExtractShaderBlock(block, "FRAGMENT", text, &rest);
    EXPECT_TRUE(block.empty());
}

TEST(InsertFragmentPrecision, GoesAfterTheDirectiveLines)
{
    // GLSL requires #version to come before everything but comments and white space, so the
    // precision line cannot simply be put at the start.
    EXPECT_EQ(InsertFragmentPrecision("#version 300 es\n#define A\nvoid main(){}", true),
              "#version 300 es\n#define A\nprecision highp float;\nvoid main(){}");
    EXPECT_EQ(InsertFragmentPrecision("void main(){}", false), "precision mediump float;\nvoid main(){}");
}

TEST(GetProgramCacheFileName, NamesTextsApart)
{
    const EngineString a = GetProgramCacheFileName("v", "f");
    EXPECT_EQ(a.size(), 33u);
    EXPECT_EQ(a, GetProgramCacheFileName("v", "f"));
    // Both pairs join to the same characters "vf", so the name has to depend on where the vertex
    // text ends and not just on the joined text.
    EXPECT_NE(a, GetProgramCacheFileName("vf", ""));
    EXPECT_NE(a, GetProgramCacheFileName("v", "g"));
}

TEST(TranslateGLSLBuiltinName, LightsAndAmbient)
{
    // The light's index moves from the brackets to the end of the translated name.
    EXPECT_STREQ(TranslateGLSLBuiltinName("_glesLightSource[2].position"), "zanth_LightPosition2");
    EXPECT_STREQ(TranslateGLSLBuiltinName("_glesLightModel.ambient"), "glstate_lightmodel_ambient");
    EXPECT_EQ(TranslateGLSLBuiltinName("_Color"), nullptr);
}

class GlslPrograms : public GLES30DeviceTest
{
};

// Builds a throwaway program from the given vertex body and returns where the linker placed the
// named attribute, filling channels on the way. The body must not carry its own #version line,
// since one is put in front of it. Checks here are EXPECT because the ASSERT macros return without
// a value and so cannot be used in a function that returns one.
GLint AttributeLocation(const char* vertexBody, const char* name, ChannelBindings& channels)
{
    const EngineString vertex = EngineString("#version 300 es\n") + vertexBody;
    const char* fragment = "#version 300 es\nprecision mediump float;\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n";
    const GLuint program = gGL.glCreateProgram();
    const GLuint vs = gGL.glCreateShader(GL_VERTEX_SHADER);
    const GLuint fs = gGL.glCreateShader(GL_FRAGMENT_SHADER);
    // Attribute locations take effect at the next link, so they must be bound before
    // glLinkProgram.
    EXPECT_TRUE(BindVertexAttributes(vertex, channels, program));
    EXPECT_TRUE(CompileGLSLShader(vs, 0, vertex.c_str()));
    EXPECT_TRUE(CompileGLSLShader(fs, 1, fragment));
    gGL.glAttachShader(program, vs);
    gGL.glAttachShader(program, fs);
    gGL.glLinkProgram(program);
    const GLint location = gGL.glGetAttribLocation(program, name);
    gGL.glDeleteShader(vs);
    gGL.glDeleteShader(fs);
    gGL.glDeleteProgram(program);
    return location;
}

TEST_F(GlslPrograms, TangentTakesTheFirstFreeInput)
{
    // TANGENT is named in a comment and by the attribute: two mentions.
    const char* twoSets = "// TANGENT\nin vec4 _glesVertex; in vec4 _glesMultiTexCoord0; in vec4 _glesMultiTexCoord1;\n"
                          "in vec4 _glesTANGENT;\nvoid main() { gl_Position = _glesVertex + _glesMultiTexCoord0 + "
                          "_glesMultiTexCoord1 + _glesTANGENT; }\n";
    ChannelBindings channels;
    EXPECT_EQ(AttributeLocation(twoSets, "_glesTANGENT", channels), 5);
    // Target 7 goes with location 5 here, and target 8 with location 6 below.
    EXPECT_EQ(channels.GetSourceForTarget(7), kShaderChannelTangent);

    // With the third set in use location 5 is taken: the tangent moves on instead of sharing it.
    const char* threeSets = "// TANGENT\nin vec4 _glesVertex; in vec4 _glesMultiTexCoord2;\nin vec4 _glesTANGENT;\n"
                            "void main() { gl_Position = _glesVertex + _glesMultiTexCoord2 + _glesTANGENT; }\n";
    ChannelBindings moved;
    // The third set claims location 5 even though the first two sets are absent, so locations
    // belong to fixed sets and are not handed out in order of use.
    EXPECT_EQ(AttributeLocation(threeSets, "_glesTANGENT", moved), 6);
    EXPECT_EQ(moved.GetSourceForTarget(7), 0xFF) << "the third set has a location but no source";
    EXPECT_EQ(moved.GetSourceForTarget(8), kShaderChannelTangent);

    const char* once = "in vec4 _glesVertex; in vec4 _glesTANGENT;\nvoid main() { gl_Position = _glesVertex; }\n";
    ChannelBindings single;
    // The returned location is ignored: main never reads the tangent, so the linker may drop it.
    // What counts is that a text naming TANGENT just once records no tangent source.
    AttributeLocation(once, "_glesTANGENT", single);
    EXPECT_EQ(single.GetSourceMask() & (1u << kShaderChannelTangent), 0u);
}

// One text holds both stages, with the lines above the first #ifdef shared by them. Every uniform
// contributes to the output colour, because the linker may remove an unused one and reflection
// would then not see it.
const char kUniformProgram[] = "!!GLES3\n#version 300 es\n"
                               "#ifdef VERTEX\n"
                               "in highp vec4 _glesVertex;\n"
                               "void main() { gl_Position = _glesVertex; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "uniform lowp vec4 _Colors[3];\n"
                               "uniform mediump vec3 _Tint;\n"
                               "uniform mediump mat2 _Skew;\n"
                               "uniform int _Count;\n"
                               "uniform sampler2D _MainTex;\n"
                               "out lowp vec4 o;\n"
                               "void main() { o = _Colors[0] + _Colors[1] + _Colors[2] + vec4(_Tint, 1.0) + "
                               "vec4(_Skew[0], 0.0, 0.0) + float(_Count) + texture(_MainTex, vec2(0.5)); }\n"
                               "#endif\n";

// Finds a value parameter by its text name, or returns null if it was not registered. The pointer
// refers into params, so the output object that owns them must outlive it.
const GpuProgramParameters::ValueParameter* FindParam(const GpuProgramParameters& params, const char* name)
{
    for (const auto& param : params.GetValueParams())
        if (std::strcmp(FastPropertyName::GetName(param.m_Name), name) == 0)
            return &param;
    return nullptr;
}

TEST_F(GlslPrograms, ReflectionRegistersArrayElementsAndSkipsMat2)
{
    CreateGpuProgramOutput output;
    GpuProgram* program = GetGfxDevice().CreateGpuProgram(kUniformProgram, output);
    ASSERT_NE(program, nullptr);
    // A non-null program is not enough, as a text that fails to compile also returns an object.
    ASSERT_TRUE(program->IsSupported());
    const GpuProgramParameters& params = *output.GetParams();
    // Array elements are registered one by one, with the index appended to the name without
    // brackets, and each has an index of its own.
    const auto* c0 = FindParam(params, "_Colors0");
    const auto* c1 = FindParam(params, "_Colors1");
    const auto* c2 = FindParam(params, "_Colors2");
    ASSERT_TRUE(c0 && c1 && c2);
    EXPECT_NE(c0->m_Index, c1->m_Index);
    EXPECT_NE(c1->m_Index, c2->m_Index);
    EXPECT_NE(FindParam(params, "_Tint"), nullptr);
    // The mat2 is active in the shader, yet it is left out of the value parameters.
    EXPECT_EQ(FindParam(params, "_Skew"), nullptr);
    ASSERT_EQ(params.GetTextureParams().size(), 1u);
    EXPECT_STREQ(FastPropertyName::GetName(params.GetTextureParams()[0].m_Name), "_MainTex");
    GetGfxDevice().DestroyGpuProgram(program);
}

TEST_F(GlslPrograms, UniformCacheSkipsEqualValuesAndTruncatesInts)
{
    CreateGpuProgramOutput output;
    GpuProgram* program = GetGfxDevice().CreateGpuProgram(kUniformProgram, output);
    ASSERT_NE(program, nullptr);
    auto& glsl = *static_cast<GlslGpuProgramGLES*>(program);
    const GLuint name = glsl.GetGLProgram(0);
    // glUniform calls act on the current program, so it has to be bound before the cache uploads
    // anything.
    gGL.glUseProgram(name);
    const GpuProgramParameters& params = *output.GetParams();
    UniformCache& cache = glsl.GetUniformCache(0);

    const auto* tint = FindParam(params, "_Tint");
    ASSERT_NE(tint, nullptr);
    GLCallTrace trace;
    const float a[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float b[4] = {0.25f, 0.5f, 0.75f, 9.0f};
    cache.SetValue(0, tint->m_Index, a, 3);
    cache.SetValue(0, tint->m_Index, a, 3);
    // b differs from a only in its fourth component, and just three are compared for a vec3. So of
    // the three calls only the first uploads.
    cache.SetValue(0, tint->m_Index, b, 3);
    EXPECT_EQ(trace.Count("glUniform3fv"), 1);

    const auto* count = FindParam(params, "_Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->m_Type, 1);
    const float value[4] = {2.7f, 0, 0, 0};
    // Values arrive as floats even for an int uniform; type 1 makes the cache convert them, and
    // 2.7 becomes 2, not 3.
    cache.SetValue(count->m_Type, count->m_Index, value, 1);
    GLint uploaded = 0;
    // Outside a block, m_Index is the uniform's GL location, so it can be passed straight to the
    // query.
    gGL.glGetUniformiv(name, count->m_Index, &uploaded);
    EXPECT_EQ(uploaded, 2);
    GetGfxDevice().DestroyGpuProgram(program);
    // GL keeps a deleted program alive while it is current, so unbinding lets it really go.
    gGL.glUseProgram(0);
}

TEST_F(GlslPrograms, UniformBlockValuesReachTheDrawThroughTheDeviceBuffers)
{
    const char text[] = "!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                        "void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                        "layout(std140) uniform Props { lowp vec4 _Tint; lowp vec4 _Extra; };\n"
                        "out lowp vec4 o;\nvoid main() { o = _Tint + _Extra; }\n#endif\n";
    CreateGpuProgramOutput output;
    GpuProgram* program = GetGfxDevice().CreateGpuProgram(text, output);
    ASSERT_TRUE(program && program->IsSupported());
    const GpuProgramParameters& params = *output.GetParams();
    ASSERT_EQ(params.GetConstantBuffers().size(), 1u);
    const GpuProgramParameters::ConstantBuffer& block = params.GetConstantBuffers()[0];
    // Two vec4 members under std140 take 16 bytes each.
    EXPECT_EQ(block.m_Size, 32);
    ASSERT_EQ(block.m_ValueParams.size(), 2u);

    // Packed values: the block's parameters in their order, 16 bytes each.
    float values[8] = {};
    // The order in which reflection lists the members is not assumed: each value goes to its
    // parameter's slot, whichever comes first. _Tint becomes (1, 0, 0, 1) and _Extra (0, 0, 1, 1).
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& param = block.m_ValueParams[i];
        const bool tint = std::strcmp(FastPropertyName::GetName(param.m_Name), "_Tint") == 0;
        EXPECT_EQ(param.m_Index, tint ? 0 : 16) << "block members are placed by byte offset";
        values[i * 4 + 0] = tint ? 1.0f : 0.0f;
        values[i * 4 + 2] = tint ? 0.0f : 1.0f;
        values[i * 4 + 3] = 1.0f;
    }
    device->SetGlslProgram(static_cast<GlslGpuProgramGLES*>(program), &params, reinterpret_cast<const uint8_t*>(values));
    // Four vertices come from client memory: any buffer upload below would be the block's.
    DrawFullScreenQuad(*device);
    const Pixel p = ReadTestPixel(kTestWidth / 2, kTestHeight / 2);
    // Red can only come from _Tint and blue only from _Extra, so the sum shows that both members
    // arrived. Swapped offsets alone would give the same sum, which is why m_Index is checked
    // above.
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.g, 0);

    // The trace starts after the first draw, whose upload is expected, and so covers only the
    // repeated one.
    GLCallTrace trace;
    DrawFullScreenQuad(*device);
    EXPECT_EQ(trace.Count("glBufferData"), 0) << "unchanged block values are not sent again";
    EXPECT_EQ(trace.Count("glBindBufferRange"), 0);
    // The device was given pointers to the program, its parameters and the local values, so it is
    // detached before they go away.
    device->SetGlslProgram(nullptr, nullptr, nullptr);
    GetGfxDevice().DestroyGpuProgram(program);
}

TEST_F(GlslPrograms, CompileErrorsAreLoggedAndLeaveItUnsupported)
{
    // The capture has to exist before the program is created, since the errors are logged during
    // creation.
    LogCapture log;
    CreateGpuProgramOutput output;
    GpuProgram* program = GetGfxDevice().CreateGpuProgram(
        "!!GLES3\n#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = nonsense; }\n#endif\n"
        "#ifdef FRAGMENT\nout lowp vec4 o;\nvoid main() { o = vec4(1.0); }\n#endif\n",
        output);
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_TRUE(log.Contains("-------- failed compiling vertex program:"));
    EXPECT_TRUE(log.Contains("-------- GLSL error: "));
    EXPECT_NE(log.Console().find("Warning: Creation of shader"), std::string::npos);
    GetGfxDevice().DestroyGpuProgram(program);
}

TEST_F(GlslPrograms, LinkedBinariesAreCachedAndReloaded)
{
    // A GLES 3.0 driver may report zero program binary formats, and then there is nothing to store
    // or reload.
    if (!gGraphicsCaps.gles.hasProgramBinaryCache)
        GTEST_SKIP() << "the driver offers no program binary formats";
    // A text of its own, so no earlier run left its file.
    char text[1024];
    std::snprintf(text, sizeof(text),
                  "!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nvoid main() { gl_Position = "
                  "_glesVertex * %d.0; }\n#endif\n#ifdef FRAGMENT\nout lowp vec4 o;\nvoid main() { o = vec4(1.0); "
                  "}\n#endif\n",
                  int(reinterpret_cast<uintptr_t>(&text) % 100000));
    CreateGpuProgramOutput first;
    GpuProgram* a = GetGfxDevice().CreateGpuProgram(text, first);
    ASSERT_TRUE(a && a->IsSupported());
    // Started after the first creation, so its compile and link calls are not counted.
    GLCallTrace trace;
    CreateGpuProgramOutput second;
    GpuProgram* b = GetGfxDevice().CreateGpuProgram(text, second);
    ASSERT_TRUE(b && b->IsSupported());
    // One binary load and no compile prove that the second program came from the cache; a rejected
    // binary would need the shaders compiled again.
    EXPECT_EQ(trace.Count("glProgramBinary"), 1);
    EXPECT_EQ(trace.Count("glCompileShader"), 0);
    // The reloaded program never went through attribute binding and linking from source, so its
    // vertex input must still be at location 0 from the stored link.
    EXPECT_EQ(gGL.glGetAttribLocation(static_cast<GlslGpuProgramGLES*>(b)->GetGLProgram(0), "_glesVertex"), 0);
    GetGfxDevice().DestroyGpuProgram(a);
    GetGfxDevice().DestroyGpuProgram(b);
}
} // namespace
