/*
 * Draws small scenes through the OpenGL ES devices, reads single pixels back and compares them
 * with colours worked out by hand. Where a result can't be seen in a pixel, a GLCallTrace counts
 * the GL calls made since it was constructed or reset, so its place in a test decides what is
 * measured. Each test runs once per device: the fixture selects and prepares the device named by
 * the parameter, and the tests pick matching shader text through it. Program and shader caches may
 * already hold entries from earlier tests, so those tests compare counts before and after.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
// One text holds both stages, split by the VERTEX and FRAGMENT defines. Apart from the built-in
// matrix, _Color is the single uniform, and tests rely on that: they pass four bare floats as the
// program's whole value block.
const char kSharedColorProgram[] = "!!GLES3\n"
                             "#version 300 es\n"
                             "#ifdef VERTEX\n"
                             "in highp vec4 _glesVertex;\n"
                             "uniform highp mat4 glstate_matrix_mvp;\n"
                             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "uniform lowp vec4 _Color;\n"
                             "out lowp vec4 _glesFragColor;\n"
                             "void main() { _glesFragColor = _Color; }\n"
                             "#endif\n";
// The same program in GLSL ES 1.00.
const char kSharedColorProgramGLES2[] = "!!GLES\n"
                                  "#ifdef VERTEX\n"
                                  "attribute highp vec4 _glesVertex;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\n"
                                  "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "uniform lowp vec4 _Color;\n"
                                  "void main() { gl_FragColor = _Color; }\n"
                                  "#endif\n";

// Alpha is not compared. The default tolerance of 2 out of 255 leaves room for rounding in the
// shader and the framebuffer, so 191.25 may read back as 191 or 192. The coordinates go into the
// message because one test often checks several pixels.
void ExpectSharedPixel(int x, int y, int r, int g, int b, int tolerance = 2)
{
    const Pixel p = ReadTestPixel(x, y);
    EXPECT_NEAR(p.r, r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p.g, g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p.b, b, tolerance) << "at " << x << "," << y;
}

// Ties a program's lifetime to a scope, so a failed ASSERT that leaves the test early still
// destroys it. Tests keep references to the parameters held by output, so the fixture has to
// outlive each use of them.
struct SharedProgramFixture
{
    CreateGpuProgramOutput output;
    GpuProgram* program = nullptr;

    explicit SharedProgramFixture(const char* text)
    {
        program = GetGfxDevice().CreateGpuProgram(text, output);
    }
    // Goes to whichever device is current at that moment. Fixtures are locals of the test body, so
    // they are destroyed before TearDown switches devices.
    ~SharedProgramFixture() { GetGfxDevice().DestroyGpuProgram(program); }
    // The cast is unchecked and holds because the fixture is used while an OpenGL ES device is the
    // current one.
    GlslGpuProgramGLES* glsl() const { return static_cast<GlslGpuProgramGLES*>(program); }
};

// The essentials each OpenGL ES device must show in pixels, run on both.
class GLESDevicePixels : public ::testing::TestWithParam<int>
{
protected:
    // A fatal failure here makes googletest skip the test body, so the tests can use device
    // without a null check. TearDown still runs.
    void SetUp() override
    {
        device = UseGLESTestDevice(GetParam());
        ASSERT_NE(device, nullptr);
        PrepareGLESTestDevice(*device);
    }
    // Selects device 3 again whichever parameter just ran, so a test that follows does not inherit
    // the ES 2 device.
    void TearDown() override { UseGLESTestDevice(3); }
    bool IsES2() const { return GetParam() == 2; }
    int GlslVersion() const { return IsES2() ? 100 : 300; }
    const char* ColorProgram() const { return IsES2() ? kSharedColorProgramGLES2 : kSharedColorProgram; }
    // Borrowed from UseGLESTestDevice; the fixture does not delete it.
    GfxDeviceGLES* device = nullptr;
};

// The generator replaces the default index suffix, so a case reads
// Devices/GLESDevicePixels.Name/OpenGLES2 rather than Name/1. Test name suffixes may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Devices, GLESDevicePixels, ::testing::Values(3, 2),
                         [](const ::testing::TestParamInfo<int>& testCase) {
                             return std::string(testCase.param == 2 ? "OpenGLES2" : "OpenGLES3");
                         });

TEST_P(GLESDevicePixels, ProgramBindsFixedLocationsReflectsAndDraws)
{
    SharedProgramFixture fixture(ColorProgram());
    ASSERT_NE(fixture.program, nullptr);
    ASSERT_TRUE(fixture.program->IsSupported());
    GlslGpuProgramGLES& program = *fixture.glsl();
    // Location 0 is expected although the shader text asks for none, so the device has to bind the
    // attribute itself before linking.
    EXPECT_EQ(gGL.glGetAttribLocation(program.GetGLProgram(0), "_glesVertex"), 0);
    ASSERT_NE(fixture.output.GetParams(), nullptr);
    const GpuProgramParameters& params = *fixture.output.GetParams();
    // The matrix must be reflected as a built-in and not as a value: if it were listed here as
    // well, the size would be 2 and the four floats passed below would no longer be the whole
    // value block.
    ASSERT_EQ(params.GetValueParams().size(), 1u);
    EXPECT_STREQ(FastPropertyName::GetName(params.GetValueParams()[0].m_Name), "_Color");
    EXPECT_TRUE(params.GetBuiltinParams().mat[kShaderInstanceMatMVP].IsValid());
    ASSERT_NE(fixture.output.GetChannels(), nullptr);
    EXPECT_EQ(fixture.output.GetChannels()->GetSourceForTarget(1), kShaderChannelVertex);

    const float color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    device->SetGlslProgram(&program, &params, reinterpret_cast<const uint8_t*>(color));
    // The triangle covers the half of the viewport below the diagonal from top left to bottom
    // right. Pixel (4, 4) lies inside it, while the pixel near the top right corner keeps the
    // black of the clear.
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateVertex(-1, -1, 0);
    device->ImmediateVertex(1, -1, 0);
    device->ImmediateVertex(-1, 1, 0);
    device->ImmediateEnd();
    ExpectSharedPixel(4, 4, 0, 255, 0);
    ExpectSharedPixel(kTestWidth - 4, kTestHeight - 4, 0, 0, 0);

    // The same draw again: every value and state is already in place.
    GLCallTrace trace;
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateVertex(-1, -1, 0);
    device->ImmediateVertex(1, -1, 0);
    device->ImmediateVertex(-1, 1, 0);
    device->ImmediateEnd();
    // The prefix catches every glUniform variant, vectors and matrices alike, so a repeated upload
    // of either _Color or the matrix would show up here.
    EXPECT_EQ(trace.CountPrefix("glUniform"), 0) << trace.Describe();
    EXPECT_EQ(trace.Count("glUseProgram"), 0);
    EXPECT_EQ(trace.Count("glEnable") + trace.Count("glDisable"), 0) << trace.Describe();
    EXPECT_EQ(trace.Count("glDrawArrays"), 1);
}

TEST_P(GLESDevicePixels, PropertyBlockValuesOverrideTheNextDrawOnly)
{
    SharedProgramFixture fixture(ColorProgram());
    ASSERT_NE(fixture.program, nullptr);
    const GpuProgramParameters& params = *fixture.output.GetParams();
    const float green[4] = {0, 1, 0, 1};
    // Green is the program's own value. It is set once, so the second draw below can turn green
    // again only if the block left this value untouched.
    device->SetGlslProgram(fixture.glsl(), &params, reinterpret_cast<const uint8_t*>(green));

    MaterialPropertyBlock block;
    MaterialPropertyBlock::Property property = {};
    // The property is matched to the uniform by name index. One row of four columns at offset 0
    // describes the four words pushed below, so shape and offset must change together with the
    // data.
    property.nameIndex = FastPropertyName().Init("_Color");
    property.rows = 1;
    property.cols = 4;
    property.arraySize = 1;
    property.offset = 0;
    block.GetProperties().push_back(property);
    const float blue[4] = {0, 0, 1, 1};
    for (float channel : blue)
    {
        // The block stores raw 32-bit words, so the float's bits are copied. A plain conversion
        // would turn 1.0f into the integer 1, which read as a float is almost zero.
        uint32_t word;
        std::memcpy(&word, &channel, 4);
        block.GetValues().push_back(word);
    }
    device->SetMaterialProperties(block);
    DrawFullScreenTriangles(*device);
    ExpectSharedPixel(kTestWidth / 2, kTestHeight / 2, 0, 0, 255);
    EXPECT_TRUE(device->GetMaterialProperties().GetProperties().empty()) << "the queue is emptied by the draw";
    // Nothing is set between the two draws. Blue here would mean that the block's value stayed in
    // the uniform after the queue was emptied.
    DrawFullScreenTriangles(*device);
    ExpectSharedPixel(kTestWidth / 2, kTestHeight / 2, 0, 255, 0);
}

TEST_P(GLESDevicePixels, EqualStateSetTwiceIssuesNoGLCall)
{
    GfxBlendState alpha;
    alpha.srcBlend = alpha.srcBlendAlpha = kBlendSrcAlpha;
    alpha.dstBlend = alpha.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = device->CreateBlendState(alpha);
    // Equal descriptions must give the same pointer, which lets callers compare states by address.
    EXPECT_EQ(device->CreateBlendState(alpha), blend);
    GfxDepthState depthDescription;
    const DeviceDepthState* depth = device->CreateDepthState(depthDescription);
    GfxRasterState rasterDescription;
    const DeviceRasterState* raster = device->CreateRasterState(rasterDescription);
    GfxStencilState stencilDescription;
    const DeviceStencilState* stencil = device->CreateStencilState(stencilDescription);
    device->SetBlendState(blend, 0.5f);
    device->SetDepthState(depth);
    device->SetRasterState(raster);
    device->SetStencilState(stencil, 1);

    // Starts after the first round of setters, which may well issue calls. The second round passes
    // the same pointers, blend factor and stencil reference, so not one call is expected.
    GLCallTrace trace;
    device->SetBlendState(blend, 0.5f);
    device->SetDepthState(depth);
    device->SetRasterState(raster);
    device->SetStencilState(stencil, 1);
    EXPECT_EQ(trace.Total(), 0) << trace.Describe();

    // The default description has blending off. Going from alpha blending to it takes a single
    // glDisable; the blend factors have no effect while blending is off, so sending them would be
    // wasted. The trace was at zero before, so both counts belong to this change.
    GfxBlendState opaque;
    device->SetBlendState(device->CreateBlendState(opaque), 0.5f);
    EXPECT_EQ(trace.Count("glDisable"), 1);
    EXPECT_EQ(trace.Count("glBlendFuncSeparate"), 0);
}

TEST_P(GLESDevicePixels, DisabledCompareFunctionPassesLikeAlways)
{
    EXPECT_EQ(TranslateCompareFunctionGLES(kFuncDisabled), unsigned(GL_ALWAYS));
    EXPECT_EQ(TranslateCompareFunctionGLES(kFuncNever), unsigned(GL_NEVER));
    // A stencil test with the disabled function lets every pixel through.
    GfxStencilState description;
    description.stencilEnable = 1;
    description.stencilFuncFront = description.stencilFuncBack = kFuncDisabled;
    device->SetStencilState(device->CreateStencilState(description), 0);
    const float white[4] = {1, 1, 1, 1};
    device->SetColor(white);
    // With zero combiner stages no texture takes part and the quad shows the colour from SetColor.
    // A stencil test that rejected pixels would leave the black clear instead of white.
    TextureCombinersHandle none = CreateTextureCombinersGLES(0, nullptr, nullptr);
    device->SetTextureCombinersThreadable(none, nullptr, nullptr);
    DrawFullScreenQuad(*device);
    device->DeleteTextureCombiners(none);
    ExpectSharedPixel(10, 10, 255, 255, 255);
}

// A test that passes everything and writes nothing is switched off in GL; the tests after it must still
// compare with their own functions, whatever the one before it left in GL.
TEST_P(GLESDevicePixels, AlwaysWithoutWritesTurnsTheDepthTestOffAndLaterTestsKeepTheirFunctions)
{
    auto depthState = [&](CompareFunction function, bool write) {
        GfxDepthState description;
        description.depthFunc = function;
        description.depthWrite = write;
        return device->CreateDepthState(description);
    };
    const float white[4] = {1, 1, 1, 1};
    device->SetColor(white);
    TextureCombinersHandle none = CreateTextureCombinersGLES(0, nullptr, nullptr);
    device->SetTextureCombinersThreadable(none, nullptr, nullptr);
    // Draws a rectangle over the whole viewport at depth z. The matrices are identity, so z goes
    // straight to clip space and a larger z lies further away. Two triangles are used, with the
    // colour set once for all six vertices.
    auto draw = [&](float z, float r, float g, float b) {
        device->ImmediateBegin(kPrimitiveTriangles);
        device->ImmediateColor(r, g, b, 1);
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
            device->ImmediateVertex(corner[0], corner[1], z);
        device->ImmediateEnd();
    };

    device->SetDepthState(depthState(kFuncLess, true));
    draw(0.0f, 1, 0, 0);
    ExpectSharedPixel(8, 8, 255, 0, 0);

    GLCallTrace trace;
    // Green at 0.5 lies behind the red already stored at 0.0, so Less would reject it; seeing
    // green shows that the test is off. No glDepthFunc is expected because the function is unused
    // while the test is disabled. The stored depth stays 0.0.
    device->SetDepthState(depthState(kFuncAlways, false));
    EXPECT_EQ(trace.Count("glDisable"), 1) << trace.Describe();
    EXPECT_EQ(trace.Count("glDepthFunc"), 0) << trace.Describe();
    draw(0.5f, 0, 1, 0);
    ExpectSharedPixel(8, 8, 0, 255, 0);

    // Writing, Always is a real test again: behind the red quad's depth it still draws and writes.
    device->SetDepthState(depthState(kFuncAlways, true));
    draw(0.8f, 0, 0, 1);
    ExpectSharedPixel(8, 8, 0, 0, 255);
    // Blue has stored 0.8. With Less back, yellow at 0.9 fails and white at 0.6 passes. Had blue
    // not written its depth, the buffer would still hold 0.0 and white would fail too; had GL kept
    // Always, yellow would show.
    device->SetDepthState(depthState(kFuncLess, false));
    draw(0.9f, 1, 1, 0);
    ExpectSharedPixel(8, 8, 0, 0, 255);
    draw(0.6f, 1, 1, 1);
    ExpectSharedPixel(8, 8, 255, 255, 255);
    device->DeleteTextureCombiners(none);
}

TEST_P(GLESDevicePixels, MaterialShininessIsClampedAndScaled)
{
    const float c[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    device->SetMaterial(c, c, c, c, 2.0f);
    device->SetFFLighting(true, false, 0);
    // Material values are read back after this call, which prepares the built-in values for a draw
    // without drawing anything.
    device->BeforeDrawCall(false);
    // Shininess is clamped to 0..1 first and then multiplied by 128: 2.0 becomes 1.0 and gives
    // 128, where scaling alone would give 256. Below, -1.0 becomes 0.
    EXPECT_EQ(device->GetBuiltinParamValues().GetVector(kShaderVecFFMatShininess).x, 128.0f);
    // The ambient alpha passed in was 0.5, so the 1.0 here shows that it is replaced and not
    // copied.
    EXPECT_EQ(device->GetBuiltinParamValues().GetVector(kShaderVecFFMatAmbient).w, 1.0f);
    device->SetMaterial(c, c, c, c, -1.0f);
    device->BeforeDrawCall(false);
    EXPECT_EQ(device->GetBuiltinParamValues().GetVector(kShaderVecFFMatShininess).x, 0.0f);
}

TEST_P(GLESDevicePixels, FixedFunctionCombinerGivesTheExactPixel)
{
    // A 2x2 texture of one colour, modulated with the vertex colour and doubled.
    const uint8_t texel[4] = {200, 100, 50, 255};
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; ++i)
        pixels.insert(pixels.end(), texel, texel + 4);
    const TextureID texture = GfxDevice::CreateTextureID();
    device->UploadTexture2D(texture, kTexDim2D, pixels.data(), int(pixels.size()), 2, 2, TextureFormat(4), 1, 0, 0, 0, 0);
    // Nearest filtering and four equal texels make the sampled colour independent of the texture
    // coordinates, so the expected pixel depends on the combiner alone.
    device->SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false, 0);

    const uint32_t modulate2 = 0x02010100u;
    TextureCombinersHandle combiners = CreateTextureCombinersGLES(1, &modulate2, &modulate2);
    TexEnvData binding = {};
    binding.textureID = int32_t(texture.m_ID);
    binding.flags = uint16_t(int(kTexDim2D) | kTexEnvFlagIdentityMatrix);
    binding.mipBias = 0.0f;
    const float stageColors[1][4] = {{0, 0, 0, 0}};
    device->SetTextureCombinersThreadable(combiners, &binding, stageColors);
    const int programsBefore = device->GetFixedFunctionProgramCount();

    // Set before the quad begins: the helper sets texture coordinates but no colour, so this one
    // holds for all four vertices and for the second quad further down.
    device->ImmediateColor(0.5f, 0.5f, 1.0f, 1.0f);
    DrawFullScreenQuad(*device);
    // 200 * 0.5 * 2, 100 * 0.5 * 2, 50 * 1.0 * 2
    ExpectSharedPixel(kTestWidth / 2, kTestHeight / 2, 200, 100, 100);
    // Exactly one program is added, which requires that no earlier test on this device drew with
    // the same fixed-function state. Reusing this combiner word in such a test would break the
    // count.
    EXPECT_EQ(device->GetFixedFunctionProgramCount(), programsBefore + 1);

    // The key of this draw generates the text the generator test pins down.
    TextureUnitState unit;
    // Rebuilds by hand the state the draw above had: one stage, the same word for colour and
    // alpha, a 2D target and no generated coordinates. A change to the draw has to be repeated
    // here.
    unit.colorCombiner = unit.alphaCombiner = modulate2;
    unit.textureTarget = kTexDim2D;
    unit.texGen = 0;
    FixedFunctionInputs inputs;
    inputs.stageCount = 1;
    inputs.units = &unit;
    FixedFunctionState key;
    BuildFixedFunctionState(inputs, key);
    EngineString fragment;
    GenerateFixedFunctionFragmentGLSL(fragment, key, GlslVersion());
    EXPECT_NE(fragment.find("        color = (texture).rgba * (prev).rgba * float(2.0);\n"), EngineString::npos);

    // Drawing it again reuses the cached program.
    DrawFullScreenQuad(*device);
    EXPECT_EQ(device->GetFixedFunctionProgramCount(), programsBefore + 1);
    device->DeleteTextureCombiners(combiners);
    device->DeleteTexture(texture);
}

// A draw whose texture has no GL name (never uploaded, or already gone) samples no texture, not the one an
// earlier draw left on the unit.
TEST_P(GLESDevicePixels, ATextureWithoutAGLNameSamplesNoneNotTheUnitsLastTexture)
{
    const uint8_t texels[16] = {200, 100, 50, 255, 200, 100, 50, 255, 200, 100, 50, 255, 200, 100, 50, 255};
    const TextureID uploaded = GfxDevice::CreateTextureID();
    device->UploadTexture2D(uploaded, kTexDim2D, texels, 16, 2, 2, TextureFormat(4), 1, 0, 0, 0, 0);
    device->SetTextureParams(uploaded, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false, 0);
    const uint32_t modulate = 0x01010100u;
    TextureCombinersHandle combiners = CreateTextureCombinersGLES(1, &modulate, &modulate);
    const float stageColors[1][4] = {{0, 0, 0, 0}};
    // The order matters. The uploaded texture is drawn first and stays on the unit; the second ID
    // is freshly created and has no upload behind it. With white vertices a stale binding would
    // show as 200, 100, 50 instead of black.
    for (const TextureID texture : {uploaded, GfxDevice::CreateTextureID()})
    {
        TexEnvData binding = {};
        binding.textureID = int32_t(texture.m_ID);
        binding.flags = uint16_t(int(kTexDim2D) | kTexEnvFlagIdentityMatrix);
        device->SetTextureCombinersThreadable(combiners, &binding, stageColors);
        device->ImmediateColor(1, 1, 1, 1);
        DrawFullScreenQuad(*device);
    }
    // No texture samples as black.
    ExpectSharedPixel(kTestWidth / 2, kTestHeight / 2, 0, 0, 0);
    device->DeleteTextureCombiners(combiners);
    device->DeleteTexture(uploaded);
}

TEST_P(GLESDevicePixels, CombinersDifferingOnlyInTheFragmentShareOneVertexShader)
{
    const TextureID texture = GfxDevice::CreateTextureID();
    const uint8_t texels[4] = {100, 100, 100, 255};
    device->UploadTexture2D(texture, kTexDim2D, texels, 4, 1, 1, TextureFormat(4), 1, 0, 0, 0, 0);
    TexEnvData binding = {};
    binding.textureID = int32_t(texture.m_ID);
    binding.flags = uint16_t(int(kTexDim2D) | kTexEnvFlagIdentityMatrix);
    const float stageColors[1][4] = {{0, 0, 0, 0}};
    // A reference, so the sizes read after the draws are current, while the two counts below are
    // copies taken before. The cache is looked up by GLSL version, so the run on each device has
    // its own starting counts.
    const FixedFunctionProgramCache& caches = GetFixedFunctionProgramCache(GlslVersion());
    const size_t vertexBefore = caches.vertexShaders.size(), fragmentBefore = caches.fragmentShaders.size();
    // Two combiner words no other test of this binary uses: modulate with the constant, and its double.
    for (const uint32_t combiner : {0x01030100u, 0x02030100u})
    {
        TextureCombinersHandle combiners = CreateTextureCombinersGLES(1, &combiner, &combiner);
        device->SetTextureCombinersThreadable(combiners, &binding, stageColors);
        DrawFullScreenQuad(*device);
        device->DeleteTextureCombiners(combiners);
    }
    EXPECT_EQ(caches.fragmentShaders.size(), fragmentBefore + 2);
    // At most one, not exactly one: an earlier test may already have built this vertex shader, in
    // which case nothing is added. Two new ones would mean that the fragment's combiner leaked
    // into the vertex key.
    EXPECT_LE(caches.vertexShaders.size(), vertexBefore + 1) << "one vertex shader serves both";
    device->DeleteTexture(texture);
}

TEST_P(GLESDevicePixels, LinearFogBlendsAPatchedProgram)
{
    SharedProgramFixture fixture(ColorProgram());
    ASSERT_NE(fixture.program, nullptr);
    GlslGpuProgramGLES& program = *fixture.glsl();
    // The patched variant fills its own parameter set, which is then passed to SetGlslProgram in
    // place of the one in fixture.output.
    GpuProgramParameters fogParams;
    ASSERT_EQ(program.GetFogVariant(kFogLinear, fogParams, nullptr), kFogLinear);
    EXPECT_NE(program.GetGLProgram(kFogLinear), 0u);

    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = 0.0f;
    fog.end = 2.0f;
    fog.color[2] = fog.color[3] = 1.0f;
    device->EnableFog(fog);
    const float red[4] = {1, 0, 0, 1};
    device->SetGlslProgram(&program, &fogParams, reinterpret_cast<const uint8_t*>(red));
    // Depth 0.5 of linear fog from 0 to 2 keeps three quarters of the colour.
    DrawFullScreenTriangles(*device, 0.5f);
    // The fog factor is (end - z) / (end - start) = (2 - 0.5) / 2 = 0.75. Red keeps 0.75 * 255 =
    // 191, and the blue fog adds 0.25 * 255 = 64.
    ExpectSharedPixel(kTestWidth / 2, kTestHeight / 2, 191, 0, 64);
    device->DisableFog();
}

TEST_P(GLESDevicePixels, FogVariantThatFailsToPatchIsNotTriedAgain)
{
    // The vertex stage never writes gl_Position, and the fog patch is expected to fail on it. The
    // program itself must still be created, so that the failure comes from the patch and not from
    // the base shader.
    const char kNoPosition[] = "!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                               "void main() { gl_PointSize = 1.0; }\n#endif\n#ifdef FRAGMENT\nout lowp vec4 o;\n"
                               "void main() { o = vec4(1.0); }\n#endif\n";
    const char kNoPositionGLES2[] = "!!GLES\n#ifdef VERTEX\nattribute highp vec4 _glesVertex;\n"
                                    "void main() { gl_PointSize = 1.0; }\n#endif\n#ifdef FRAGMENT\n"
                                    "void main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    SharedProgramFixture fixture(IsES2() ? kNoPositionGLES2 : kNoPosition);
    ASSERT_NE(fixture.program, nullptr);
    LogCapture log;
    GpuProgramParameters params;
    // On failure the result is 0, the index of the unpatched program, so a caller can go on
    // drawing without fog.
    EXPECT_EQ(fixture.glsl()->GetFogVariant(kFogExp, params, nullptr), 0);
    EXPECT_TRUE(fixture.glsl()->IsFogVariantFailed(kFogExp));
    EXPECT_NE(log.Console().find("failed to patch fog code into shader"), std::string::npos);
    // Starts after the failed attempt. Patching again would have to compile a shader and so make
    // GL calls; zero calls show that the remembered failure answers.
    GLCallTrace trace;
    EXPECT_EQ(fixture.glsl()->GetFogVariant(kFogExp, params, nullptr), 0);
    EXPECT_EQ(trace.Total(), 0);
}

TEST_P(GLESDevicePixels, ImmediateQuadsDrawThroughTheSharedIndexBuffer)
{
    const float white[4] = {1, 1, 1, 1};
    device->SetColor(white);
    TextureCombinersHandle none = CreateTextureCombinersGLES(0, nullptr, nullptr);
    device->SetTextureCombinersThreadable(none, nullptr, nullptr);
    GLCallTrace trace;
    // Two quads in one batch: red fills the lower left quarter and blue the upper right. A single
    // glDrawElements has to cover both, and the lower right quarter must stay black, which catches
    // indices that join vertices of different quads.
    device->ImmediateBegin(kPrimitiveQuads);
    device->ImmediateColor(1, 0, 0, 1);
    device->ImmediateVertex(-1, -1, 0);
    device->ImmediateVertex(-1, 0, 0);
    device->ImmediateVertex(0, 0, 0);
    device->ImmediateVertex(0, -1, 0);
    device->ImmediateColor(0, 0, 1, 1);
    device->ImmediateVertex(0, 0, 0);
    device->ImmediateVertex(0, 1, 0);
    device->ImmediateVertex(1, 1, 0);
    device->ImmediateVertex(1, 0, 0);
    device->ImmediateEnd();
    EXPECT_EQ(trace.Count("glDrawElements"), 1);
    ExpectSharedPixel(kTestWidth / 4, kTestHeight / 4, 255, 0, 0);
    ExpectSharedPixel(3 * kTestWidth / 4, 3 * kTestHeight / 4, 0, 0, 255);
    ExpectSharedPixel(3 * kTestWidth / 4, kTestHeight / 4, 0, 0, 0);

    trace.Reset();
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateEnd();
    EXPECT_EQ(trace.Total(), 0) << "an empty batch draws nothing";
    device->DeleteTextureCombiners(none);
}

TEST_P(GLESDevicePixels, ImmediateModeFlushesAtTheVertexLimit)
{
    TextureCombinersHandle none = CreateTextureCombinersGLES(0, nullptr, nullptr);
    device->SetTextureCombinersThreadable(none, nullptr, nullptr);
    GLCallTrace trace(false);
    device->ImmediateBegin(kPrimitiveTriangles);
    // 2,046 is 682 whole triangles, so a flush at this limit never splits one. The vertices all
    // coincide because the calls are counted and no pixel is read.
    for (int i = 0; i < 2046; ++i)
        device->ImmediateVertex(0, 0, 0);
    EXPECT_EQ(trace.Count("glDrawArrays"), 0) << "2,044 and 2,045 stored vertices only append";
    device->ImmediateVertex(0, 0, 0);
    EXPECT_EQ(trace.Count("glDrawArrays"), 1) << "the vertex after 2,046 stored ones draws them first";
    // Together with the vertex that caused the flush these make one full triangle, which
    // ImmediateEnd draws as the second call.
    device->ImmediateVertex(0, 0, 0);
    device->ImmediateVertex(0, 0, 0);
    device->ImmediateEnd();
    EXPECT_EQ(trace.Count("glDrawArrays"), 2);
    if (!IsES2())
    {
        EXPECT_GE(trace.Count("glBufferData") + trace.Count("glBufferSubData"), 1) << "large batches go through a buffer";
    }

    // Quads flush on whole quads: the vertex after 2,044 stored ones (511 quads) draws them first.
    trace.Reset();
    device->ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 2044; ++i)
        device->ImmediateVertex(0, 0, 0);
    EXPECT_EQ(trace.Count("glDrawElements"), 0);
    // Taken just before the flushing vertex, so the difference holds that one draw: 511 quads of
    // two triangles each are 1,022. The limit is lower than for triangles because 2,046 is not a
    // multiple of four.
    const int trianglesBefore = device->GetFrameStats().GetDraw().triangles;
    device->ImmediateVertex(0, 0, 0);
    EXPECT_EQ(trace.Count("glDrawElements"), 1);
    EXPECT_EQ(device->GetFrameStats().GetDraw().triangles - trianglesBefore, 1022) << "511 quads";
    device->ImmediateBegin(kPrimitiveQuads);

    LogCapture log;
    device->ImmediateTexCoord(8, 0, 0, 0);
    EXPECT_TRUE(log.Contains("Invalid unit for texcoord"));
    device->DeleteTextureCombiners(none);
}

TEST_P(GLESDevicePixels, VertexLightingFromTheBuiltInValues)
{
    TextureCombinersHandle none = CreateTextureCombinersGLES(0, nullptr, nullptr);
    device->SetTextureCombinersThreadable(none, nullptr, nullptr);
    const float zero[4] = {0, 0, 0, 0};
    const float red[4] = {1, 0, 0, 1};
    const float dim[4] = {0, 0.2f, 0, 1};
    // Only the second colour, the diffuse one, is non-zero, and the ambient light is black too.
    // Any red in the pixel therefore comes from the directional light.
    device->SetMaterial(zero, red, zero, zero, 0.0f);
    device->SetAmbient(zero);
    device->SetFFLighting(true, false, 0);
    GfxVertexLight light;
    light.type = kLightDirectional;
    light.position[2] = -1.0f; // shining along -z, onto a surface facing +z
    light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1.0f;
    device->SetLight(0, light);
    // Stays current for both quads below, since the drawing helper sets no normal. It faces the
    // first light squarely, so the diffuse term is 1 and the pixel is full red.
    device->ImmediateNormal(0, 0, 1);
    DrawFullScreenQuad(*device);
    ExpectSharedPixel(kTestWidth / 2, kTestHeight / 2, 255, 0, 0);

    // Emission adds to the lit colour; a light from behind adds nothing.
    device->SetMaterial(zero, red, zero, dim, 0.0f);
    // Turns the light round, so the diffuse term is negative and must be clamped to 0. What
    // remains is the emission: 0.2 * 255 = 51 in green.
    light.position[2] = 1.0f;
    device->SetLight(0, light);
    DrawFullScreenQuad(*device);
    ExpectSharedPixel(kTestWidth / 2, kTestHeight / 2, 0, 51, 0);
    device->SetFFLighting(false, false, 0);
    device->DisableLights(0);
    device->DeleteTextureCombiners(none);
}

TEST_P(GLESDevicePixels, FramesClearAndPresentThroughTheHook)
{
    struct Record : IPresentHook
    {
        int presents = 0;
        uint8_t pixel[4] = {};

        bool OnPresent(int, int) override
        {
            ++presents;
            // Reads while the frame is being presented, because EGL by default leaves the back
            // buffer's contents undefined after a swap.
            gGL.glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            return true;
        }
    } record;
    SetIPresentHook(&record);
    const uint32_t frameBefore = GetBufferManagerGLES30().GetFrame();
    GLCallTrace trace;
    device->BeginFrame();
    EXPECT_TRUE(device->IsInsideFrame());
    const float green[4] = {0, 1, 0, 1};
    device->Clear(kGfxClearColor, green, 1.0f, 0);
    device->EndFrame();
    device->PresentFrame();
    // The hook is a local object, so the pointer has to be taken back before the test ends. The
    // checks after the frame come later and cannot skip this.
    SetIPresentHook(nullptr);
    EXPECT_EQ(record.presents, 1);
    EXPECT_EQ(record.pixel[1], 255);
    if (IsES2())
    {
        EXPECT_EQ(trace.Count("glClear"), 2) << "the display's clear at its first bind, then the frame's own";
    }
    else
    {
        EXPECT_EQ(GetBufferManagerGLES30().GetFrame(), frameBefore + 1);
    }
}
} // namespace
