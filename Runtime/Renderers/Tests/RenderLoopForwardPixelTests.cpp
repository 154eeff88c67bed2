#include "Runtime/Renderers/Tests/RenderLoopPixels.h"

// The render loop's pixels: the forward lit loop and its depth textures.
namespace RenderLoopForwardPixelTests
{
using namespace RenderLoopPixelTesting;

TEST_F(ForwardPixels, TheLitFaceIsBrighterAndEachAdditiveLightDrawsOnce)
{
    // Turned 45 degrees about y, the cube shows its -z face on the left and its +x face on the right.
    MakeMeshRenderer(MaterialFromText(kLitShader), Vector3f(0, 0, 0), Vector3f(0, 45, 0));
    MakePerspectiveCamera();
    // The sun shines onto the right face only; it is the base pass's main light.
    MakeLight(kDirectionalLight, Vector3f(0, 0, -5), Vector3f(0, -45, 0), ColorRGBAf(1, 1, 1, 1));
    const int baseDraws = Render();
    const Pixel left = ReadTestPixel(kTestWidth / 2 - 6, kTestHeight / 2);
    const Pixel right = ReadTestPixel(kTestWidth / 2 + 6, kTestHeight / 2);
    EXPECT_GT(Brightness(right), 200);
    EXPECT_EQ(Brightness(left), 0) << "black ambient, no light on the left face";
    EXPECT_EQ(baseDraws, 1);

    // A red point light in front of the left face is an additive light: one more draw, a red left face.
    MakeLight(kPointLight, Vector3f(-2, 0, -2), Vector3f(0, 0, 0), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(Render(), baseDraws + 1);
    const Pixel redLeft = ReadTestPixel(kTestWidth / 2 - 6, kTestHeight / 2);
    EXPECT_GT(redLeft.r, 40);
    EXPECT_EQ(redLeft.g, 0);
    EXPECT_NEAR(Brightness(ReadTestPixel(kTestWidth / 2 + 6, kTestHeight / 2)), Brightness(right), 3)
        << "the point light is behind the plane of the right face";

    // A second, green point light adds its own draw and its own colour.
    MakeLight(kPointLight, Vector3f(-2, 0.5f, -2), Vector3f(0, 0, 0), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(Render(), baseDraws + 2);
    const Pixel both = ReadTestPixel(kTestWidth / 2 - 6, kTestHeight / 2);
    EXPECT_GT(both.r, 40);
    EXPECT_GT(both.g, 40);
}

// The unlit program reads only the per-draw matrix, so its fog variant's parameters hold built-ins alone.
TEST_F(ForwardPixels, FogChangesTheFarObjectAndLeavesTheNearOne)
{
    const std::string unlit = "Shader \"Test/Unlit\" { SubShader { Pass { Cull Off\nProgram \"vp\" { SubProgram "
                              "\"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                              "uniform highp mat4 glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp "
                              "* _glesVertex; }\n#endif\n#ifdef FRAGMENT\nout lowp vec4 _glesFragColor;\nvoid main() "
                              "{ _glesFragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n#endif\n\"\n} } } } }";
    Material* blue = MaterialFromText(unlit);
    // A near cube on the left, 1.5 in front of the camera; a large far one on the right, 40 away.
    MakeMeshRenderer(blue, Vector3f(-0.5f, 0, -2), Vector3f(0, 0, 0));
    MakeMeshRenderer(blue, Vector3f(12, 0, 46), Vector3f(0, 0, 0), 20);
    MakePerspectiveCamera();
    Render();
    const int nearX = 16, farX = 48, y = kTestHeight / 2;
    EXPECT_EQ(ReadTestPixel(nearX, y).b, 255);
    EXPECT_EQ(ReadTestPixel(farX, y).b, 255);

    // Linear red fog from 10 to 45 along the view: the far cube turns mostly red, the near one stays blue.
    settings->m_Fog = true;
    settings->m_FogMode = 1;
    settings->m_LinearFogStart = 10;
    settings->m_LinearFogEnd = 45;
    settings->m_FogColor = ColorRGBAf(1, 0, 0, 1);
    settings->ApplyFogParams();
    Render();
    // The render settings' fog reached the device through the loop's passes.
    const GfxFogParams& fog = device->GetFogParams();
    EXPECT_EQ(fog.mode, kFogLinear);
    EXPECT_FLOAT_EQ(fog.start, 10);
    EXPECT_FLOAT_EQ(fog.end, 45);
    EXPECT_FLOAT_EQ(fog.color[0], 1);
    const Pixel nearFog = ReadTestPixel(nearX, y);
    const Pixel farFog = ReadTestPixel(farX, y);
    EXPECT_EQ(nearFog.b, 255);
    EXPECT_EQ(nearFog.r, 0);
    // About a seventh of the way from the fog's end: mostly fog colour.
    EXPECT_NEAR(farFog.r, 219, 12);
    EXPECT_NEAR(farFog.b, 36, 12);
}

TEST_F(ForwardPixels, AGrabPassShowsWhatTheCameraDrewBeforeAndIsReleasedAfterIt)
{
    const std::string vertex = "#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
                               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n";
    auto shader = [&](const char* name, const char* tags, const char* before, const std::string& fragment) {
        return std::string("Shader \"") + name + "\" { SubShader { Tags { " + tags + " } " + before +
               "Pass { Cull Off\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n" + vertex +
               "#ifdef FRAGMENT\n" + fragment + "#endif\n\"\n} } } } }";
    };
    Material* blue = MaterialFromText(shader("Test/Blue", "", "", "out lowp vec4 _glesFragColor;\nvoid main() { "
                                                                  "_glesFragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n"));
    // Drawn after the opaque objects: the grabbed picture, mirrored left to right.
    Material* mirror = MaterialFromText(shader(
        "Test/Mirror", "\"Queue\" = \"Transparent\"", "GrabPass { } ",
        "uniform lowp sampler2D _GrabTexture;\nout lowp vec4 _glesFragColor;\nvoid main() { _glesFragColor = "
        "texture(_GrabTexture, vec2(1.0 - gl_FragCoord.x / 64.0, gl_FragCoord.y / 64.0)); }\n"));
    MakeMeshRenderer(blue, Vector3f(-0.5f, 0, -2), Vector3f(0, 0, 0));
    MakeMeshRenderer(mirror, Vector3f(0.5f, 0, -2), Vector3f(0, 0, 0));
    MakePerspectiveCamera();
    Render();
    const int y = kTestHeight / 2;
    EXPECT_EQ(ReadTestPixel(16, y).b, 255);
    const Pixel mirrored = ReadTestPixel(kTestWidth - 16, y);
    EXPECT_EQ(mirrored.b, 255) << "the blue cube, grabbed and mirrored";
    EXPECT_EQ(mirrored.r, 0);
    EXPECT_EQ(Pass::GetGrabTexture(-1), nullptr) << "back to the pool once the camera has rendered";
}

TEST_F(ForwardPixels, ADepthTextureCameraDrawsTheTaggedObjectsDepthsInOrder)
{
    ScriptMapper* mapper = Make<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    for (const char* file : {"Camera-DepthTexture.shader", "Camera-DepthNormalTexture.shader"})
    {
        Shader* shader = Make<Shader>();
        shader->SetScriptText(EngineString(ShaderText(file).c_str()));
        ASSERT_TRUE(shader->IsSupported()) << file;
        mapper->AddShader(*shader, EngineString(shader->GetName()));
    }
    auto unlit = [](const char* tags) {
        return std::string("Shader \"Test/Unlit\" { SubShader { Tags { ") + tags +
               " } Pass { Cull Off\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef "
               "VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nvoid main() { "
               "gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n#ifdef FRAGMENT\nout lowp vec4 "
               "_glesFragColor;\nvoid main() { _glesFragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n#endif\n\"\n} } } } }";
    };
    Material* opaque = MaterialFromText(unlit("\"RenderType\" = \"Opaque\""));
    Material* untagged = MaterialFromText(unlit(""));
    // Near on the left (front face 2.5 away), far on the right (7 away), untagged above the middle.
    MakeMeshRenderer(opaque, Vector3f(-1, 0, -1), Vector3f(0, 0, 0));
    MakeMeshRenderer(opaque, Vector3f(1, 0, 4), Vector3f(0, 0, 0), 2);
    MakeMeshRenderer(untagged, Vector3f(0, 1, -1), Vector3f(0, 0, 0));
    Camera& camera = MakePerspectiveCamera();
    camera.SetDepthTextureMode(3);
    gSceneLoop = &GetICameraRenderLoop();
    SetICameraRenderLoop(CameraRenderLoopOf<&NoteDepthTextures>());
    gDepthSeen = gDepthNormalsSeen = nullptr;
    Render();
    SetICameraRenderLoop(gSceneLoop);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);

    // The scene itself is drawn as before: all three cubes are blue.
    EXPECT_EQ(ReadTestPixel(13, 32).b, 255);
    EXPECT_EQ(ReadTestPixel(32, 50).b, 255);
    EXPECT_EQ(camera.GetDepthTexture(), nullptr) << "given back when the camera's render ended";
    ASSERT_NE(gDepthSeen, nullptr);
    EXPECT_EQ(gDepthSeen->GetColorFormat(), kRTFormatDepth);
    EXPECT_EQ(gDepthSeen->GetWidth(), kTestWidth);
    ASSERT_NE(gDepthNormalsSeen, nullptr);
    RenderTexture::SetActive(gDepthNormalsSeen);
    unsigned char rgba[4][4] = {};
    const int points[4][2] = {{13, 32}, {40, 32}, {32, 50}, {2, 2}};
    for (int i = 0; i < 4; ++i)
        gGL.glReadPixels(points[i][0], points[i][1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba[i]);
    RenderTexture::SetActive(nullptr);
    const auto pixel = [&](int i) { return Pixel{rgba[i][0], rgba[i][1], rgba[i][2], rgba[i][3]}; };
    // Linear depth over the far plane (100): the near face at 2.5, the far one at 7.
    EXPECT_NEAR(PackedDepth(pixel(0)), 0.025f, 0.002f);
    EXPECT_NEAR(PackedDepth(pixel(1)), 0.07f, 0.002f);
    // Faces looking at the camera: the packed normal is the middle of x and y.
    EXPECT_NEAR(pixel(0).r, 128, 2);
    EXPECT_NEAR(pixel(0).g, 128, 2);
    // The untagged cube is left out: its pixels keep the clear colour, as the empty background does.
    for (int i : {2, 3})
    {
        EXPECT_EQ(pixel(i).b, 255) << i;
        EXPECT_EQ(pixel(i).a, 255) << i;
    }
}
} // namespace RenderLoopForwardPixelTests
