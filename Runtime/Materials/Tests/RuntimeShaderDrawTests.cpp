// Shader texts built into runtime shaders on the OpenGL ES 3 device and drawn: pixels read back.

#include <gtest/gtest.h>

#include <string>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/RawDrawing.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderBuild.h"
#include "Runtime/Materials/ShaderPrograms.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ParsedProgramRecord.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderParseErrors.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"

namespace
{
// Gives the integer index that materials and property blocks take in place of a name.
int DrawPropertyId(const char* name) { return FastPropertyName().Init(name); }

// A "!!GLES3" program whose fragment stage writes the given expression.
std::string Program(const std::string& fragment, const std::string& uniforms = "uniform lowp vec4 _Color;\n")
{
    // The result carries its own double quotes, as a SubProgram body in shader text needs them.
    // One source serves both stages, split by VERTEX and FRAGMENT. An expression that reads no
    // property passes an empty uniforms string, so that _Color is not declared.
    return "\"!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n#ifdef FRAGMENT\n" +
           uniforms + "out lowp vec4 _glesFragColor;\nvoid main() { _glesFragColor = " + fragment + "; }\n#endif\n\"";
}

// ZTest Always lets a test draw several quads over one another without clearing depth in between.
const std::string kColorShader = "Shader \"Test/Color\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) }\n"
                                 "SubShader { Pass { Cull Off ZTest Always\n Program \"vp\" { SubProgram \"gles3 \" {\n" +
                                 Program("_Color") + "\n} } } } }";

// With the identity matrices set by StartMaterialsTestsOnGLES30 these corners are clip space
// corners, so the quad covers the whole viewport. They run clockwise, but the shader texts drawn
// here say Cull Off, so the winding does not matter to them.
void DrawQuad(GfxDevice& device)
{
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateVertex(-1, 1, 0);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateVertex(1, -1, 0);
    device.ImmediateEnd();
}

// A quad over the columns [x0, x1] of clip space at depth z.
void DrawQuadAt(GfxDevice& device, float x0, float x1, float z)
{
    // Clip x from -1 to 0 is the left half of the target and 0 to 1 the right half, so the tests
    // read columns kTestWidth / 4 and 3 * kTestWidth / 4, the middle of each.
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateVertex(x0, -1, z);
    device.ImmediateVertex(x0, 1, z);
    device.ImmediateVertex(x1, 1, z);
    device.ImmediateVertex(x1, -1, z);
    device.ImmediateEnd();
}

void ExpectPixel(int x, int y, int r, int g, int b)
{
    // The tolerance of 2 takes up rounding to 8 bits: 0.5 * 255 is 127.5, which may come back as
    // 127 or 128.
    const Pixel p = ReadTestPixel(x, y);
    EXPECT_NEAR(p.r, r, 2) << "at " << x << "," << y;
    EXPECT_NEAR(p.g, g, 2) << "at " << x << "," << y;
    EXPECT_NEAR(p.b, b, 2) << "at " << x << "," << y;
}

// Gives each test the GLES device in a known state and destroys the objects made through Text and
// MaterialFor. Shaders from LoadBuiltinShaderText have to be added to created by the test itself.
class RuntimeShaderDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = StartMaterialsTestsOnGLES30();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use device without
        // checking it.
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // The fog mode is global. It is reset here too, because a failed ASSERT leaves the fog
        // test before its own reset.
        SetGlobalFogMode(0);
        for (Object* object : created)
            Object::DestroyObject(object);
        // A shader that fails to build takes over the default's parsed form, so this comes after
        // such shaders are destroyed.
        Shader::UnloadDefaultParsedShader();
    }
    Shader* Text(const std::string& text)
    {
        Shader* shader = ProduceObject<Shader>();
        shader->SetScriptText(EngineString(text.c_str()));
        created.push_back(shader);
        return shader;
    }
    Material* MaterialFor(Shader& shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        created.push_back(material);
        return material;
    }

    GfxDevice* device = nullptr;
    std::vector<Object*> created;
};

TEST_F(RuntimeShaderDraw, AColourPropertyReachesThePixelsAndABlockOverridesItForOneDraw)
{
    Shader* shader = Text(kColorShader);
    ASSERT_TRUE(shader->IsSupported());
    ASSERT_EQ(shader->GetParsedForm()->subShaders.size(), 1u);
    ASSERT_EQ(shader->GetPassCount(0), 1);
    Material* material = MaterialFor(*shader);
    material->SetColor(DrawPropertyId("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));

    ASSERT_NE(material->SetPass(0, 0), nullptr);
    DrawQuad(*device);
    // The colour times 255: 0.25 gives 63.75, 0.5 gives 127.5 and 0.75 gives 191.25.
    ExpectPixel(10, 10, 64, 128, 191);

    // A property block wins for the next draw only.
    MaterialPropertyBlock block;
    const float green[4] = {0, 1, 0, 1};
    block.AddPropertyVector(DrawPropertyId("_Color"), green);
    material->SetPass(0, 0);
    // The block is handed over after SetPass and before the draw. The SetPass further down,
    // without a block, brings the material's own colour back.
    device->SetMaterialProperties(block);
    DrawQuad(*device);
    ExpectPixel(10, 10, 0, 255, 0);
    material->SetPass(0, 0);
    DrawQuad(*device);
    ExpectPixel(10, 10, 64, 128, 191);
}

TEST_F(RuntimeShaderDraw, LinearFogTintsAFarQuadAndLeavesANearOneAlone)
{
    // Fog from depth 0 (none) to 1 (all fog colour): the patched fog variant of the program draws.
    Shader* shader = Text("Shader \"Test/Fog\" { Properties { _Color (\"c\", Color) = (0, 0, 1, 1) }\n"
                          "SubShader { Pass { Cull Off ZTest Always\n"
                          "Fog { Mode Linear Range 0, 1 Color (1, 0, 0, 1) }\n"
                          "Program \"vp\" { SubProgram \"gles3 \" {\n" + Program("_Color") + "\n} } } } }");
    ASSERT_TRUE(shader->IsSupported());
    Material* material = MaterialFor(*shader);

    ASSERT_NE(material->SetPass(0, 0), nullptr);
    // The pass's own fog has reached the device, although the global fog mode is still off.
    EXPECT_EQ(device->GetFogParams().mode, kFogLinear);
    DrawQuadAt(*device, -1, 0, 0.0f);
    DrawQuadAt(*device, 0, 1, 0.75f);
    // At depth 0 the fog share is 0, so the blue of the pass arrives unchanged.
    ExpectPixel(kTestWidth / 4, kTestHeight / 2, 0, 0, 255);
    // A quarter of the pass colour, three quarters fog.
    ExpectPixel(3 * kTestWidth / 4, kTestHeight / 2, 191, 0, 64);

    // A pass without its own fog follows the global mode, with the global fog values.
    Shader* plain = Text(kColorShader);
    Material* blue = MaterialFor(*plain);
    blue->SetColor(DrawPropertyId("_Color"), ColorRGBAf(0, 0, 1, 1));
    // The ASSERT returns from the lambda only: an unknown name fails the test, but the lines after
    // the call still run.
    auto setBuiltin = [](const char* name, float x, float y, float z, float w) {
        int index = -1;
        ASSERT_TRUE(IsBuiltinVectorParam(name, &index));
        GetBuiltinParamValues().SetVector(index, x, y, z, w);
    };
    // Start and end fill all four components, so the value is the same whichever one the fog code
    // reads.
    setBuiltin("zanth_FogStart", 0, 0, 0, 0);
    setBuiltin("zanth_FogEnd", 1, 1, 1, 1);
    setBuiltin("zanth_FogColor", 0, 1, 0, 1);
    SetGlobalFogMode(1);
    ASSERT_NE(blue->SetPass(0, 0), nullptr);
    DrawQuadAt(*device, 0, 1, 0.75f);
    // At depth 0.75 between start 0 and end 1 a quarter of the blue is left (64) and three
    // quarters are the global green (191). Red here would mean that the fog colour of the earlier
    // pass was still in use.
    ExpectPixel(3 * kTestWidth / 4, kTestHeight / 2, 0, 191, 64);

    // A program that reads no property, only the per-draw matrix: its fog variant's parameters hold
    // built-ins alone and must still be the ones sent to the fog program.
    Shader* constant = Text("Shader \"Test/Constant\" { SubShader { Pass { Cull Off ZTest Always\n"
                            "Program \"vp\" { SubProgram \"gles3 \" {\n" +
                            Program("vec4(1.0, 0.0, 0.0, 1.0)", "") + "\n} } } } }");
    // The global mode is still linear here, so this pass, which has no fog of its own, is fogged
    // as well.
    ASSERT_NE(MaterialFor(*constant)->SetPass(0, 0), nullptr);
    DrawQuadAt(*device, -1, 0, 0.0f);
    DrawQuadAt(*device, 0, 1, 0.75f);
    ExpectPixel(kTestWidth / 4, kTestHeight / 2, 255, 0, 0);
    // The same split as above with a red pass: 0.25 * 255 is 64 red and 0.75 * 255 is 191 green.
    ExpectPixel(3 * kTestWidth / 4, kTestHeight / 2, 64, 191, 0);

    // Global fog off: the plain variant draws the far quad unfogged again.
    SetGlobalFogMode(0);
    ASSERT_NE(blue->SetPass(0, 0), nullptr);
    EXPECT_EQ(device->GetFogParams().mode, kFogDisabled);
    DrawQuadAt(*device, 0, 1, 0.75f);
    ExpectPixel(3 * kTestWidth / 4, kTestHeight / 2, 0, 0, 255);
}

TEST_F(RuntimeShaderDraw, AMaterialsKeywordSelectsItsProgramVariant)
{
    Shader* shader = Text("Shader \"Test/Keywords\" { SubShader { Pass { Cull Off\n Program \"vp\" {\n"
                          "SubProgram \"gles3 \" {\n" + Program("vec4(0.0, 0.0, 1.0, 1.0)", "") + "\n}\n"
                          "SubProgram \"gles3 \" { Keywords { \"TINT_RED\" }\n" + Program("vec4(1.0, 0.0, 0.0, 1.0)", "") +
                          "\n} } } } }");
    ASSERT_TRUE(shader->IsSupported());
    Material* material = MaterialFor(*shader);
    // No keyword is on yet, so the variant without a Keywords block is the one to draw.
    material->SetPass(0, 0);
    DrawQuad(*device);
    ExpectPixel(5, 5, 0, 0, 255);
    // The keyword is picked up by the next SetPass, so the pass is set again before the draw.
    material->EnableKeyword("TINT_RED");
    material->SetPass(0, 0);
    DrawQuad(*device);
    ExpectPixel(5, 5, 255, 0, 0);
    // The mask is shared by all materials. A keyword left on in it could change the variant that
    // another material gets.
    EXPECT_FALSE(GetGlobalShaderKeywordMask().IsEnabled(ShaderKeywords::Create("TINT_RED"))) << "restored after the pass";
}

TEST_F(RuntimeShaderDraw, VariantTablesKeepValidVariantsPerKeywordCombination)
{
    // Makes a record by hand, as the parser would from a SubProgram block. The test owns the
    // records and destroys them at its end.
    auto sub = [](const char* text, std::initializer_list<const char*> keywords) {
        ParserSubProgram* record = CreateParserSubProgram();
        record->text = text;
        DynamicArray<EngineString> names;
        for (const char* keyword : keywords)
            names.push_back(keyword);
        SetSubProgramKeywords(*record, names);
        return record;
    };
    const std::string good = Program("vec4(1.0)", "");
    // Records hold the program text without the quotes that Program puts around it, so the first
    // and last characters are cut off.
    const std::string goodText = good.substr(1, good.size() - 2);
    const char* broken = "!!GLES3\n#version 300 es\nthis is not glsl\n";
    // Both orders are covered: for A the valid record comes before the broken one, for B after it.
    // The result must not depend on which is met first.
    ParserSubProgramList list;
    list.push_back(sub(goodText.c_str(), {"A_ON"}));
    list.push_back(sub(broken, {"B_ON"}));
    list.push_back(sub(broken, {"A_ON"}));      // failed beside a valid one of A: dropped
    list.push_back(sub(goodText.c_str(), {"B_ON"})); // valid B beats the failed B
    list.push_back(sub(goodText.c_str(), {"SHADOWS_NATIVE"}));

    const bool nativeShadows = gGraphicsCaps.hasNativeShadowMap;
    // With the capability off, the SHADOWS_NATIVE record has to be skipped although its text is
    // valid. The old value is put back straight after the build, before an ASSERT can leave the
    // test.
    gGraphicsCaps.hasNativeShadowMap = false;
    ShaderParseErrors errors;
    PassDependencies dependencies;
    LogCapture quiet;
    Prismol::Program* program = BuildProgram(list, 1, -1, errors, dependencies);
    gGraphicsCaps.hasNativeShadowMap = nativeShadows;

    // A first, then B; the native-shadow variant was not compiled.
    ASSERT_EQ(program->GetSubProgramCount(), 2);
    // Broken records do not make the program invalid as long as each keyword combination has a
    // valid one.
    EXPECT_TRUE(program->IsValid());
    ShaderKeywordMask a, b;
    a.Enable(ShaderKeywords::Create("A_ON"));
    b.Enable(ShaderKeywords::Create("B_ON"));
    EXPECT_EQ(program->GetSubProgram(a), program->GetSubProgramAt(0));
    // B is second although its valid record was fourth in the list: it stands in the place of the
    // failed B variant.
    EXPECT_EQ(program->GetSubProgram(b), program->GetSubProgramAt(1));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(program->GetSubProgramAt(i)->IsSupported());
    program->Release();
    for (ParserSubProgram* record : list)
        DestroyParserSubProgram(record);
}

TEST_F(RuntimeShaderDraw, AShaderThatFailsToBuildDrawsWithTheErrorShader)
{
    Shader* error = LoadBuiltinShaderText("Internal-ErrorShader.shader");
    created.push_back(error);
    // The first argument is the error shader and the second the clear shader. It is registered
    // before the broken shader is built, which needs it to fall back to.
    Shader::SetBuiltinShaders(error, nullptr);
    ASSERT_TRUE(error->IsSupported());

    // The capture starts before the broken shader gets its text, so that the build's messages land
    // in it.
    LogCapture log;
    Shader* broken = Text("Shader \"Test/Broken\" { SubShader { Pass { Cull Off\n Program \"vp\" { SubProgram \"gles3 \" {\n"
                          "\"!!GLES3\n#version 300 es\nnot glsl at all\n\" } } } } }");
    EXPECT_FALSE(broken->IsSupported());
    // The parsed form is shared and not merely equal: both shaders point to the same object.
    EXPECT_EQ(broken->GetParsedForm(), error->GetParsedForm());
    // The quotes after Pass are empty because the pass in the text has no name.
    EXPECT_NE(log.Console().find("Unsupported: 'Test/Broken' - Pass '' shader state not supported"), std::string::npos);
    EXPECT_NE(log.Console().find("Unsupported: 'Test/Broken' - Setting to default shader."), std::string::npos);

    Material* material = MaterialFor(*broken);
    ASSERT_NE(material->SetPass(0, 0), nullptr);
    DrawQuad(*device);
    // Magenta is the error shader's colour, so the material draws with the fallback and not with
    // nothing.
    ExpectPixel(20, 20, 255, 0, 255);
}

TEST_F(RuntimeShaderDraw, APartialViewportIsClearedWithTheClearShadersQuad)
{
    // The test needs a device whose own clear ignores the viewport. Only then does a partial clear
    // have to be drawn as a quad.
    ASSERT_FALSE(gGraphicsCaps.clearHonoursViewport);
    Shader* clear = LoadBuiltinShaderText("Internal-Clear.shader");
    created.push_back(clear);
    // ClearRenderTarget works only with a clear shader of the expected pass count, as the
    // four-pass shader below shows.
    ASSERT_EQ(clear->GetPassCount(0), 8);
    Shader::SetBuiltinShaders(nullptr, clear);

    const float red[4] = {1, 0, 0, 1};
    device->SetViewport(0, 0, kTestWidth / 2, kTestHeight);
    ClearRenderTarget(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0);
    device->SetViewport(0, 0, kTestWidth, kTestHeight);
    ExpectPixel(kTestWidth / 4, 10, 255, 0, 0);
    // The right half keeps the black that SetUp cleared it to. A device clear would have turned it
    // red as well.
    ExpectPixel(3 * kTestWidth / 4, 10, 0, 0, 0);

    // The whole viewport goes through the device's clear.
    const float blue[4] = {0, 0, 1, 1};
    ClearRenderTarget(kGfxClearColor, blue, 1.0f, 0);
    ExpectPixel(3 * kTestWidth / 4, 10, 0, 0, 255);

    // A clear shader whose subshader has another number of passes does nothing.
    Shader* four = Text("Shader \"Hidden/Four\" { SubShader { Pass { } Pass { } Pass { } Pass { } } }");
    Shader::SetBuiltinShaders(nullptr, four);
    device->SetViewport(0, 0, kTestWidth / 2, kTestHeight);
    ClearRenderTarget(kGfxClearColor, red, 1.0f, 0);
    device->SetViewport(0, 0, kTestWidth, kTestHeight);
    // Still the blue of the full clear: with the wrong shader the partial clear is dropped and
    // does not fall back to the device's clear, which would give red.
    ExpectPixel(kTestWidth / 4, 10, 0, 0, 255);
}

TEST_F(RuntimeShaderDraw, TheSpriteShaderBuildsWithItsBlendAndQueue)
{
    Shader* sprites = LoadBuiltinShaderText("Sprites-Default.shader");
    created.push_back(sprites);
    ASSERT_TRUE(sprites->IsSupported());
    EXPECT_EQ(sprites->GetParsedForm()->renderQueue, 3000);
    // Nothing is drawn here: the states are read from the first pass of the subshader that was
    // chosen for this device.
    const PassState::DeviceStates* states = sprites->GetActiveSubShader()->GetPass(0)->GetState().FindDeviceStates(0);
    ASSERT_NE(states, nullptr);
    // What lies behind a sprite is scaled by one minus the sprite's alpha, and no depth is written
    // that could hide sprites drawn later.
    EXPECT_EQ(states->blend->sourceState.dstBlend, kBlendOneMinusSrcAlpha);
    EXPECT_FALSE(states->depth->sourceState.depthWrite);
}
} // namespace
