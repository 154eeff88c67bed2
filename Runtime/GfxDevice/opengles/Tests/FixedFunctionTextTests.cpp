/*
 * Checks the GLSL text and the keys of the fixed-function generator without a GL context. The
 * helpers OneStage and Lit fill FixedFunctionInputs and let BuildFixedFunctionState make the key;
 * the generators then write the shader text from the key alone. One test compares whole shaders,
 * and the others look for single lines or call EmitCombiner directly. Texts are compared to the
 * character, so a change of spacing in the generator shows up here.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/opengles/GLESStateCaches.h"

namespace
{
// Modulate this stage's texture with the previous colour, times 2.
const uint32_t kModulateTextureTimes2 = 0x02010100u;
// In a combiner word the top byte is the scale and the next byte the first argument, here 1 for
// the texture. The operation byte is 0 for replace, where kModulateTextureTimes2 has 1, and the
// lowest byte is the second argument, 0 for the previous colour.
const uint32_t kReplaceTexture = 0x01010000u;

// Builds the key of a single 2D texture stage. The unit and the inputs are gone when this returns,
// so the key has to carry values and not point back at them.
FixedFunctionState OneStage(uint32_t color, uint32_t alpha)
{
    TextureUnitState unit;
    unit.colorCombiner = color;
    unit.alphaCombiner = alpha;
    unit.textureTarget = 2;
    FixedFunctionInputs inputs;
    inputs.stageCount = 1;
    inputs.units = &unit;
    FixedFunctionState state;
    BuildFixedFunctionState(inputs, state);
    return state;
}

TEST(FixedFunctionText, OneModulateStageForOpenGLES3)
{
    // Colour and alpha use the same word, so the stage is expected as one rgba line and not as
    // two. The scale byte 2 appears as float(2.0).
    const FixedFunctionState state = OneStage(kModulateTextureTimes2, kModulateTextureTimes2);
    EngineString vertex, fragment;
    GenerateFixedFunctionVertexGLSL(vertex, state, 300);
    GenerateFixedFunctionFragmentGLSL(fragment, state, 300);
    // The whole text is fixed, including the order of the declarations and the blank line before
    // main.
    EXPECT_EQ(vertex, "#version 300 es\n"
                      "uniform _ffTransform {\n"
                      "     highp mat4 glstate_matrix_mvp;\n"
                      "};\n"
                      "in highp vec4 _glesVertex;\n"
                      "in mediump vec3 _glesNormal;\n"
                      "in lowp vec4 _glesColor;\n"
                      "out lowp vec4 v_color;\n"
                      "in mediump vec4 _glesMultiTexCoord0;\n"
                      "out mediump vec2 v_texCoord0;\n"
                      "\nvoid main()\n{\n"
                      "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                      "    vec4 vertexColor = _glesColor;\n"
                      "    v_texCoord0 = _glesMultiTexCoord0.xy;\n"
                      "    v_color = vertexColor;\n"
                      "}\n");
    EXPECT_EQ(fragment, "#version 300 es\n"
                        "in lowp vec4 v_color;\n"
                        "in mediump vec2 v_texCoord0;\n"
                        "uniform sampler2D u_sampler0;\n"
                        "uniform lowp vec4 _glesTextureEnvColor0;\n"
                        "out lowp vec4 _glesFragColor;\n"
                        "\nvoid main()\n{\n"
                        "    lowp vec4 color = v_color;\n"
                        "    {\n        /* Combiner 0 */\n"
                        "        lowp vec4 texture = texture(u_sampler0, v_texCoord0);\n"
                        "        lowp vec4 prev = v_color;\n"
                        "        color = (texture).rgba * (prev).rgba * float(2.0);\n"
                        "    }\n"
                        "    _glesFragColor = color;\n"
                        "}\n");
}

TEST(FixedFunctionText, SeparateChannelsAndOldTexts)
{
    // Different words for colour and alpha split the stage into an rgb line and an a line. The
    // alpha word only replaces, so its line has neither the previous colour nor a scale.
    const FixedFunctionState state = OneStage(kModulateTextureTimes2, kReplaceTexture);
    EngineString fragment;
    // Version 100 has neither in nor out variables, so the text must use varying, texture2D and
    // gl_FragColor.
    GenerateFixedFunctionFragmentGLSL(fragment, state, 100);
    EXPECT_NE(fragment.find("        color.rgb = (texture).rgb * (prev).rgb * float(2.0);\n"
                            "        color.a = (texture).a;\n"),
              EngineString::npos)
        << fragment;
    EXPECT_NE(fragment.find("varying lowp vec4 v_color;\n"), EngineString::npos);
    EXPECT_NE(fragment.find("texture2D(u_sampler0"), EngineString::npos);
    EXPECT_NE(fragment.find("    gl_FragColor = color;\n"), EngineString::npos);
}

TEST(FixedFunctionText, CombinerOperationsTable)
{
    const struct
    {
        // Read as in kReplaceTexture, with a few more bits. A 4 added to an argument takes its
        // alpha, so 5 is texture alpha, and an 8 takes one minus it. With 0x8000 set the operation
        // has three arguments and bits 8 and 9 choose the third: 0x200 is the stage's constant
        // colour, 0x300 the vertex colour.
        uint32_t word;
        // 0 writes all four channels, 1 only rgb and 2 only alpha.
        int target;
        // An empty text means that nothing may be emitted: operation 6 leaves alpha untouched.
        const char* line;
    } cases[] = {
        {0x01000000u | 0x00030000u, 0, "        color = (v_color).rgba;\n"},
        {0x01000200u | 0x00010000u, 1, "        color.rgb = ((texture).rgb + (prev).rgb);\n"},
        {0x01000300u | 0x00010000u, 2, "        color.a = ((texture).a + (prev).a - float(0.5));\n"},
        {0x01000400u | 0x00010000u | 0x8, 0, "        color = ((texture).rgba - (vec4(1.0) - prev).rgba);\n"},
        {0x01000600u | 0x00010000u, 2, ""},
        {0x04000700u | 0x00010000u, 1,
         "        color = vec4(4.0 * dot((texture).rgb - vec3(0.5), (prev).rgb - vec3(0.5))) * float(4.0);\n"},
        {0x01008000u | 0x00010000u | 0x00000200u, 0, "        color = mix((prev).rgba, (texture).rgba, (_glesTextureEnvColor0).a);\n"},
        {0x0100A000u | 0x00010000u | 0x00000300u, 0, "        color = ((texture).rgba * (v_color).aaaa + (prev).rgba);\n"},
        {0x01000000u | 0x00050000u, 0, "        color = (texture).aaaa;\n"},
    };
    for (const auto& c : cases)
    {
        EngineString line;
        // The stage number 0 ends up in names such as _glesTextureEnvColor0.
        EmitCombiner(line, 0, c.word, c.target);
        EXPECT_EQ(line, c.line) << std::hex << c.word;
    }

    LogCapture log;
    EngineString unsupported;
    // A three-argument word with 0x4000 has no GLSL form here, so a mix is emitted and the
    // fallback is logged.
    EmitCombiner(unsupported, 0, 0x01004000u | 0x8000u, 0);
    EXPECT_NE(unsupported.find("mix("), EngineString::npos);
    EXPECT_TRUE(log.Contains("Combiner function not supported by OpenGLES, defaulting to LERP!"));
    EngineString unknown;
    // The operation byte is 0x2A, which the message gives in decimal as 42. The colour becomes a
    // constant 1.0, so the shader still compiles.
    EmitCombiner(unknown, 0, 0x01002A00u, 1);
    EXPECT_EQ(unknown, "        color.rgb = vec3(1.0);\n");
    EXPECT_TRUE(log.Contains("Error: Unsupported combiner operation 42"));
}

// Builds the key of a lit draw without texture stages. The array behind types must hold at least
// lightCount entries.
FixedFunctionState Lit(int lightCount, const int* types, int colorMaterial = 0)
{
    FixedFunctionInputs inputs;
    inputs.lighting = true;
    inputs.lightCount = lightCount;
    inputs.lightTypes = types;
    inputs.colorMaterial = colorMaterial;
    FixedFunctionState state;
    BuildFixedFunctionState(inputs, state);
    return state;
}

TEST(FixedFunctionText, DirectionalLightsNeedNoEyePosition)
{
    const int directional[] = {1, 1};
    const FixedFunctionState state = Lit(2, directional);
    // With only directional lights the vertex shader needs no position in eye space. The flag lets
    // the generator leave out the modelview matrix and the eye position, which the searches below
    // confirm.
    EXPECT_TRUE(state.flags & FixedFunctionState::kAllLightsDirectional);
    // Slots past the last light hold 0xF, so they cannot be taken for type 0, a spot light.
    EXPECT_EQ(state.LightType(2), 0xF);
    EngineString vertex;
    GenerateFixedFunctionVertexGLSL(vertex, state, 300);
    EXPECT_EQ(vertex.find("glstate_matrix_modelview0"), EngineString::npos);
    // The two spaces are part of the generated line; with one space the search would find nothing
    // whether or not the line is there.
    EXPECT_EQ(vertex.find("eyePosition  ="), EngineString::npos);
    EXPECT_NE(vertex.find("    color += computeDirLight(light1, eyeNormal, vertexColor);\n"), EngineString::npos);

    // One light that is not directional is enough to bring the modelview matrix back. Index 2 has
    // type 0, hence the spot light call for light2. The fifth light is dropped: light3 is
    // declared, light4 is not.
    const int mixed[] = {1, 2, 0, 2, 1};
    EngineString five;
    GenerateFixedFunctionVertexGLSL(five, Lit(5, mixed), 300);
    EXPECT_NE(five.find("highp mat4 glstate_matrix_modelview0;"), EngineString::npos);
    EXPECT_NE(five.find("computeSpotLight(light2"), EngineString::npos);
    EXPECT_NE(five.find("LightSourceParameters light3;"), EngineString::npos);
    EXPECT_EQ(five.find("LightSourceParameters light4;"), EngineString::npos);
}

TEST(FixedFunctionText, ColorMaterialModes)
{
    const int one[] = {1};
    // Modes 1 and 2 each set one flag of their own.
    EXPECT_TRUE(Lit(1, one, 1).flags & FixedFunctionState::kColorMaterialEmission);
    EXPECT_TRUE(Lit(1, one, 2).flags & FixedFunctionState::kColorMaterialAmbientDiffuse);
    LogCapture log;
    // Mode 3 is not known. It sets neither flag and is logged, and the key is still usable.
    const FixedFunctionState bad = Lit(1, one, 3);
    EXPECT_FALSE(bad.flags & (FixedFunctionState::kColorMaterialEmission | FixedFunctionState::kColorMaterialAmbientDiffuse));
    EXPECT_TRUE(log.Contains("Unsupported color material mode"));
}

TEST(FixedFunctionText, AlphaTestComparisons)
{
    const struct
    {
        // The comparison that lets a pixel pass. Values 1 to 7 select a test.
        int function;
        // The shader discards on the opposite comparison: function 5 passes when alpha is greater,
        // so the text discards at less than or equal. Function 1 never passes, so its discard has
        // no condition and follows the write of the colour.
        const char* test;
    } cases[] = {
        {2, "    if (color.a >=_glesAlphaTestReference)\n        discard;\n"},
        {3, "    if (color.a !=_glesAlphaTestReference)\n        discard;\n"},
        {4, "    if (color.a >_glesAlphaTestReference)\n        discard;\n"},
        {5, "    if (color.a <=_glesAlphaTestReference)\n        discard;\n"},
        {6, "    if (color.a ==_glesAlphaTestReference)\n        discard;\n"},
        {7, "    if (color.a <_glesAlphaTestReference)\n        discard;\n"},
        {1, "    _glesFragColor = color;\n        discard;\n"},
    };
    for (const auto& c : cases)
    {
        FixedFunctionInputs inputs;
        inputs.alphaFunc = c.function;
        FixedFunctionState state;
        BuildFixedFunctionState(inputs, state);
        EngineString fragment;
        GenerateFixedFunctionFragmentGLSL(fragment, state, 300);
        EXPECT_NE(fragment.find(c.test), EngineString::npos) << c.function << "\n" << fragment;
        EXPECT_NE(fragment.find("uniform lowp float _glesAlphaTestReference;\n"), EngineString::npos);
    }
    // Values outside 1 to 7 become 0, which means no alpha test. Without that, 8 and 0 would give
    // two keys for the same shader.
    for (int function : {-1, 0, 8})
    {
        FixedFunctionInputs inputs;
        inputs.alphaFunc = function;
        FixedFunctionState state;
        BuildFixedFunctionState(inputs, state);
        EXPECT_EQ(state.alphaFunc, 0);
    }
    // When an extension does the alpha test, the function must not enter the key, or each
    // comparison would get a program of its own with a discard it does not need.
    FixedFunctionInputs byExtension;
    byExtension.alphaFunc = 5;
    byExtension.alphaTestByExtension = true;
    FixedFunctionState state;
    BuildFixedFunctionState(byExtension, state);
    EXPECT_EQ(state.alphaFunc, 0);
}

TEST(FixedFunctionState, KeyOfTextureStages)
{
    TextureUnitState units[2];
    // Stage 0 is a cube map with generated coordinates and stage 1 has a projected matrix. The -1
    // values for texGen and fogMode below stand for unusable input.
    units[0].textureTarget = 4;
    units[0].SetTexGen(4);
    units[1].identityMatrix = 0;
    units[1].projectedMatrix = 1;
    units[1].texGen = -1;
    FixedFunctionInputs inputs;
    inputs.stageCount = 2;
    inputs.units = units;
    inputs.fogMode = -1;
    inputs.points = true;
    inputs.noVertexColor = true;
    FixedFunctionState state;
    BuildFixedFunctionState(inputs, state);
    // One bit per stage: only stage 0 is a cube map, so the value is 1.
    EXPECT_EQ(state.cubeStages, 1);
    // Two bits per stage, the lower for a matrix and the upper for projection. Stage 0 gives 0x1;
    // stage 1 gives 0x4 and 0x8, so the whole is 0xD.
    EXPECT_EQ(state.texMatrixFlags, 0x1u | 0x4u | 0x8u);
    // The -1 of stage 1 is taken as 0, as is the fog mode, so bad values do not spread into the
    // key.
    EXPECT_EQ(state.texGen[1], 0);
    EXPECT_EQ(state.texGen[2], 0);
    // The combiner slot after the last stage is filled with ones, which cannot be mistaken for a
    // word of zeros.
    EXPECT_EQ(state.colorCombiners[2], 0xFFFFFFFFu);
    EXPECT_EQ(state.fogMode, 0);
    EXPECT_EQ(state.flags, FixedFunctionState::kPoints | FixedFunctionState::kNoVertexColor);

    EngineString vertex;
    GenerateFixedFunctionVertexGLSL(vertex, state, 300);
    EXPECT_NE(vertex.find("    gl_PointSize = 1.0;\n"), EngineString::npos);
    EXPECT_NE(vertex.find("uniform lowp vec4 _glesFFColor;\n"), EngineString::npos);
    // Projection shows up as the division by w, done in the vertex shader.
    EXPECT_NE(vertex.find("    v_texCoord1 = tmpTexCoord1.xy / tmpTexCoord1.w;\n"), EngineString::npos);
    // Stage 0 asked for mode 4, so its coordinates come from a reflection of the eye position
    // about the normal.
    EXPECT_NE(vertex.find("reflect(eyePosition.xyz * eyePosition.w, n);"), EngineString::npos);
}
} // namespace
