/*
 * Checks the text helpers that splice fog code into GLSL source, working purely on strings. The
 * small helpers find where declarations may go, which language version applies and whether the fog
 * varyings still fit, and PatchGLSLFog edits the vertex and fragment strings in place. The patch
 * cases compare the inserted text literally, so a change of spacing or declaration order in the
 * patcher shows up here.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/GlslFogPatch.h"

namespace
{
TEST(SkipGLSLPreamble, SkipsWhiteSpaceAndDirectiveLines)
{
    EXPECT_EQ(SkipGLSLPreamble("void main(){}", 0), 0u);
    EXPECT_EQ(SkipGLSLPreamble("#version 300 es\n#define A 1\n  void", 0), 30u);
    EXPECT_EQ(SkipGLSLPreamble("   \n", 0), 4u);
}

TEST(GetGLSLVersion, ReadsOnlyALeadingDirective)
{
    EXPECT_EQ(GetGLSLVersion("#version 300 es\n"), 300);
    EXPECT_EQ(GetGLSLVersion("  # version  100\n"), 100);
    EXPECT_EQ(GetGLSLVersion("void main(){}\n#version 300 es\n"), 0);
    EXPECT_EQ(GetGLSLVersion("#define A\n"), 0);
}

TEST(HasRoomForFogVaryings, CountsDeclaredVaryings)
{
    EngineString six;
    for (int i = 0; i < 6; ++i)
        six += "varying vec4 v;\n";
    // Room for two more varyings is needed: 6 + 2 fits a limit of 8, while 7 + 2 does not. The
    // repeated name v still counts six times.
    EXPECT_TRUE(HasRoomForFogVaryings(six, 8));
    EXPECT_FALSE(HasRoomForFogVaryings(six + "varying vec4 w;\n", 8));
}

TEST(IsGLSLArrayUniform, SizeOrTrailingIndex)
{
    bool indexed = false;
    EXPECT_TRUE(IsGLSLArrayUniform("_Lights[0]", 10, 1, &indexed));
    EXPECT_TRUE(indexed);
    // A call that finds no index has to clear the flag, which is still true from the call before.
    EXPECT_FALSE(IsGLSLArrayUniform("_Color", 6, 1, &indexed));
    EXPECT_FALSE(indexed);
    EXPECT_TRUE(IsGLSLArrayUniform("_Colors", 7, 3, &indexed));
    EXPECT_FALSE(indexed);
    // An index with no name in front of it does not count as an array.
    EXPECT_FALSE(IsGLSLArrayUniform("[0]", 3, 1, &indexed));
}

TEST(PatchGLSLFog, ModernColourFormDeclaresAfterTheVersionLine)
{
    EngineString vertex = "#version 300 es\nin vec4 p;\nvoid main() {\n  gl_Position = p;\n}\n";
    EngineString fragment = "#version 300 es\nout lowp vec4 _glesFragColor;\nvoid main() {\n  _glesFragColor = vec4(1.0);\n}\n";
    ASSERT_TRUE(PatchGLSLFog(vertex, fragment, 1, true));
    EXPECT_EQ(vertex.find("#version 300 es\nuniform highp vec4 _zanth_FogParams;\nuniform lowp vec4 _zanth_FogColor;\n"
                          "out lowp vec4 _zanth_FogColorPreMul;\nout lowp vec4 _zanth_FogVar;\nin vec4 p;"),
              0u);
    EXPECT_NE(vertex.find("  gl_Position = p;\n  _zanth_FogVar = vec4(clamp (_zanth_FogParams.z * gl_Position.z + "
                          "_zanth_FogParams.w, 0.0, 1.0)); _zanth_FogVar.a = 1.0;\n"),
              EngineString::npos);
    // The shader's own writes are redirected to a local, so the real output is written once, at
    // the end, with fog applied to the final colour.
    EXPECT_EQ(fragment,
              "#version 300 es\nin lowp vec4 _zanth_FogColorPreMul;\nin lowp vec4 _zanth_FogVar;\nout lowp vec4 "
              "_glesFragColor;\nvoid main() {\nlowp vec4 _patchFragColor;\n\n  _patchFragColor = vec4(1.0);\n\n  "
              "_glesFragColor = _patchFragColor * _zanth_FogVar + _zanth_FogColorPreMul;\n}\n");
}

TEST(PatchGLSLFog, OldFactorFormDeclaresAtTheStart)
{
    EngineString vertex = "attribute vec4 p;\nvoid main() { gl_Position = p; }";
    EngineString fragment = "void main() { gl_FragColor = vec4(1.0); }";
    ASSERT_TRUE(PatchGLSLFog(vertex, fragment, 3, false));
    // Without a version line the declarations use varying instead of in and out, and the false
    // argument gives one float factor instead of two vec4 values.
    EXPECT_EQ(vertex.find("uniform highp vec4 _zanth_FogParams;\nvarying lowp float _zanth_FogVar;\nattribute"), 0u);
    EXPECT_NE(vertex.find("_patchFog = _patchFog * _patchFog;"), EngineString::npos);
    EXPECT_EQ(fragment.find("uniform lowp vec4 _zanth_FogColor;\nvarying lowp float _zanth_FogVar;\n"), 0u);
}

TEST(PatchGLSLFog, CompactTextKeepsItsLastStatementWhole)
{
    // Nothing between the last statement and the closing brace: the blend goes right before the brace.
    EngineString vertex = "void main(){gl_Position=vec4(0.0);}";
    EngineString fragment = "void main(){gl_FragColor=vec4(1.0);}";
    ASSERT_TRUE(PatchGLSLFog(vertex, fragment, 2, true));
    EXPECT_NE(fragment.find("_patchFragColor=vec4(1.0);\n  gl_FragColor = _patchFragColor * _zanth_FogVar + "
                            "_zanth_FogColorPreMul;\n}"),
              EngineString::npos)
        << fragment;
}

TEST(PatchGLSLFog, FirstListedOutputWins)
{
    EngineString vertex = "void main() { gl_Position = vec4(0.0); }";
    EngineString fragment = "void main() { gl_FragData[0] = vec4(1.0); /* not gl_FragColor */ }";
    ASSERT_TRUE(PatchGLSLFog(vertex, fragment, 1, false));
    EXPECT_NE(fragment.find("gl_FragData[0] = _patchFragColor;"), EngineString::npos) << fragment;
    // The name survives inside the shader's comment, so only the chosen output was renamed.
    EXPECT_NE(fragment.find("gl_FragColor"), EngineString::npos);
}

TEST(PatchGLSLFog, FailsWithoutPositionOrOutput)
{
    EngineString vertex = "void main() { }";
    EngineString fragment = "void main() { }";
    EXPECT_FALSE(PatchGLSLFog(vertex, fragment, 1, false));
    // The declaration is already in the vertex text although the patch failed: a false result does
    // not mean the strings are unchanged.
    EXPECT_EQ(vertex.find("uniform highp vec4 _zanth_FogParams;"), 0u);

    EngineString vertex2 = "void main() { gl_Position = vec4(0.0); }";
    EngineString fragment2 = "void main() { }";
    EXPECT_FALSE(PatchGLSLFog(vertex2, fragment2, 1, false));
}
} // namespace
