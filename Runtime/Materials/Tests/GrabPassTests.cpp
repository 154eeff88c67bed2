// Grab passes on the OpenGL ES 3 device: what was drawn before the grab is read back through the texture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
int GrabPassId(const char* name) { return FastPropertyName().Init(name); }

// A full-target camera; its projection scales x by 2 so the texture matrix shows the multiplication order.
// The camera being rendered as the grab passes see it: the whole 64x64 target.
class GrabPassTestCameras : public IRendering
{
public:
    bool GetGrabPassCamera(GrabPassCamera& out) override;
};
GrabPassTestCameras gGrabPassTestCameras;

bool GrabPassTestCameras::GetGrabPassCamera(GrabPassCamera& out)
{
    out.pixelWidth = kTestWidth;
    out.pixelHeight = kTestHeight;
    out.renderRect[0] = out.renderRect[1] = 0;
    out.renderRect[2] = kTestWidth;
    out.renderRect[3] = kTestHeight;
    const float projection[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(projection, projection + 16, out.projection);
    return true;
}

// A "!!GLES3" program writing the fragment expression, with the uniforms given.
std::string GrabPassProgram(const std::string& uniforms, const std::string& fragment)
{
    return "Program \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n#ifdef FRAGMENT\n" +
           uniforms + "out lowp vec4 _glesFragColor;\nvoid main() { _glesFragColor = " + fragment +
           "; }\n#endif\n\"\n} }";
}

// A grab pass (unnamed, or filling the named texture) and a pass drawing that texture, mirrored in x when asked.
std::string GrabShader(const char* texture, bool named, bool mirrored)
{
    const std::string uv = mirrored ? "vec2(1.0 - gl_FragCoord.x / 64.0, gl_FragCoord.y / 64.0)" : "gl_FragCoord.xy / 64.0";
    return std::string("Shader \"Test/Grab\" { SubShader {\nGrabPass { ") + (named ? "\"" + std::string(texture) + "\"" : "") +
           " }\nPass { Cull Off ZTest Always\n" +
           GrabPassProgram(std::string("uniform lowp sampler2D ") + texture + ";\n", std::string("texture(") + texture + ", " + uv + ")") +
           " } } }";
}

const std::string kGrabPassColorShader = "Shader \"Test/Color\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) }\n"
                                 "SubShader { Pass { Cull Off ZTest Always\n" +
                                 GrabPassProgram("uniform lowp vec4 _Color;\n", "_Color") + " } } }";

class GrabPass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = StartMaterialsTestsOnGLES30();
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        RenderTexture::SetActive(nullptr);
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        SetIRendering(&gGrabPassTestCameras);
        color = MaterialFor(*Text(kGrabPassColorShader));
        takenBefore = GetRenderBufferManager().GetTakenCount();
    }
    void TearDown() override
    {
        SetIRendering(nullptr);
        Pass::ReleaseGrabTextures();
        // The grab textures went back to the pool; destroyed here, as at the end of a frame, so none
        // outlives the test with its device surfaces.
        if (HasRenderBufferManager())
            GetRenderBufferManager().GarbageCollectTempBuffers(0);
        for (Object* object : created)
            Object::DestroyObject(object);
        Shader::UnloadDefaultParsedShader();
    }
    Shader* Text(const std::string& text)
    {
        Shader* shader = ProduceObject<Shader>();
        shader->SetScriptText(EngineString(text.c_str()));
        created.push_back(shader);
        EXPECT_TRUE(shader->IsSupported()) << text;
        return shader;
    }
    Material* MaterialFor(Shader& shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        created.push_back(material);
        return material;
    }
    // A quad of one colour over the columns [x0, x1] of clip space.
    void Fill(float r, float g, float b, float x0 = -1, float x1 = 1)
    {
        color->SetColor(GrabPassId("_Color"), ColorRGBAf(r, g, b, 1));
        ASSERT_NE(color->SetPass(0, 0), nullptr);
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateVertex(x0, -1, 0);
        device->ImmediateVertex(x0, 1, 0);
        device->ImmediateVertex(x1, 1, 0);
        device->ImmediateVertex(x1, -1, 0);
        device->ImmediateEnd();
    }
    // The grab pass, then the pass drawing the grabbed texture over the whole target.
    void GrabThenDraw(Material& material)
    {
        EXPECT_EQ(material.SetPass(0, 0), nullptr) << "a grab pass gives no channels to draw with";
        ASSERT_NE(material.SetPass(1, 0), nullptr);
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateVertex(-1, -1, 0);
        device->ImmediateVertex(-1, 1, 0);
        device->ImmediateVertex(1, 1, 0);
        device->ImmediateVertex(1, -1, 0);
        device->ImmediateEnd();
    }
    static void ExpectPixel(int x, int y, int r, int g, int b, const char* what)
    {
        SCOPED_TRACE(what);
        const Pixel p = ReadTestPixel(x, y);
        EXPECT_NEAR(p.r, r, 2);
        EXPECT_NEAR(p.g, g, 2);
        EXPECT_NEAR(p.b, b, 2);
    }
    size_t Taken() const { return GetRenderBufferManager().GetTakenCount() - takenBefore; }

    GfxDevice* device = nullptr;
    Material* color = nullptr;
    size_t takenBefore = 0;
    std::vector<Object*> created;
};

TEST_F(GrabPass, APassAfterTheGrabSamplesWhatWasDrawnBefore)
{
    Fill(0, 0, 0);
    Fill(1, 0, 0, -1, 0);
    Material* grab = MaterialFor(*Text(GrabShader("_GrabTexture", false, true)));
    GrabThenDraw(*grab);
    // Mirrored: the red left half shows on the right, the black right half on the left.
    ExpectPixel(48, 32, 255, 0, 0, "right");
    ExpectPixel(16, 32, 0, 0, 0, "left");

    // The global entry: the grabbed texture, projective texgen, bias times the camera's projection.
    RenderTexture* texture = Pass::GetGrabTexture(-1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), kTestWidth);
    EXPECT_EQ(texture->GetFilterMode(), 1);
    const TexEnv* entry = GetGlobalProperties().GetTexEnv(GrabPassId("_GrabTexture"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_TextureID, texture->GetShaderTextureID());
    EXPECT_EQ(entry->m_TexGenMode, 3);
    EXPECT_FALSE(entry->m_IdentityMatrix);
    const float s = device->GetInvertProjectionMatrix() || device->UsesOpenGLTextureCoords() ? 0.5f : -0.5f;
    EXPECT_FLOAT_EQ(entry->m_Matrix[0], 1.0f);
    EXPECT_FLOAT_EQ(entry->m_Matrix[5], s);
    EXPECT_FLOAT_EQ(entry->m_Matrix[12], 0.5f);
    EXPECT_FLOAT_EQ(entry->m_Matrix[15], 1.0f);

    // After the camera: back to the pool.
    EXPECT_EQ(Taken(), 1u);
    Pass::ReleaseGrabTextures();
    EXPECT_EQ(Taken(), 0u);
    EXPECT_EQ(Pass::GetGrabTexture(-1), nullptr);
}

TEST_F(GrabPass, ANamedGrabHappensOncePerCameraAndAnUnnamedOneEveryTime)
{
    Material* named = MaterialFor(*Text(GrabShader("_Snap", true, false)));
    Fill(0, 1, 0);
    GrabThenDraw(*named);
    Fill(0, 0, 1);
    GrabThenDraw(*named);
    ExpectPixel(32, 32, 0, 255, 0, "the second named grab reuses the first picture");
    EXPECT_EQ(Taken(), 1u);

    Material* unnamed = MaterialFor(*Text(GrabShader("_GrabTexture", false, false)));
    Fill(0, 1, 0);
    GrabThenDraw(*unnamed);
    Fill(0, 0, 1);
    GrabThenDraw(*unnamed);
    ExpectPixel(32, 32, 0, 0, 255, "the second unnamed grab replaces the first");
    EXPECT_EQ(Taken(), 2u) << "the replaced default texture went back to the pool";

    // The next camera grabs the named texture afresh.
    Pass::ReleaseGrabTextures();
    EXPECT_EQ(Taken(), 0u);
    Fill(1, 0, 0);
    GrabThenDraw(*named);
    ExpectPixel(32, 32, 255, 0, 0, "a new camera");
}

TEST_F(GrabPass, WithoutACameraTheGrabDoesNothing)
{
    SetIRendering(nullptr);
    Material* grab = MaterialFor(*Text(GrabShader("_GrabTexture", false, false)));
    EXPECT_EQ(grab->SetPass(0, 0), nullptr);
    EXPECT_EQ(Pass::GetGrabTexture(-1), nullptr);
    EXPECT_EQ(Taken(), 0u);
}
} // namespace
