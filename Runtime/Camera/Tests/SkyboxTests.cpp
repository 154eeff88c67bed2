/*
 * Draws skies through a GLES 3.0 device and reads pixels back to check which shader passes reach
 * the screen. The fixture makes the device current, builds sky shaders from text and keeps a list
 * of the objects to destroy. A drawing test joins SkyPass strings, turns them into a material,
 * makes a camera, calls DrawSky and then looks at single pixels. The last test draws nothing and
 * only asks which material a camera's Skybox component supplies.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Returns the text of one shader pass that fills its surface with a constant colour. The colour is
// pasted into vec4(), so it must be four comma-separated numbers, and state is inserted among the
// render states. Culling is off because the cube is seen from inside.
std::string SkyPass(const std::string& color, const std::string& state = "")
{
    return "Pass { Cull Off ZWrite Off " + state +
           "\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
           "out lowp vec4 _glesFragColor;\nvoid main() { _glesFragColor = vec4(" + color +
           "); }\n#endif\n\"\n} } }\n";
}

// Face i of the six-pass sky is drawn with pass i; each pass shows its own colour.
const char* const kFaceColors[6] = {"1.0, 0.0, 0.0, 1.0", "0.0, 1.0, 0.0, 1.0", "0.0, 0.0, 1.0, 1.0",
                                    "1.0, 1.0, 0.0, 1.0", "0.0, 1.0, 1.0, 1.0", "1.0, 0.0, 1.0, 1.0"};

// Fixture that owns the shaders and materials it makes. The device can be null after SetUp, so
// every test that draws asserts it first.
class SkyboxDraw : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        device = EnsureGLES30Device();
        // The sky draws through the current device: an earlier test may have left another one current.
        if (device != nullptr)
            SetGfxDevice(device);
    }
    void TearDown() override
    {
        // The objects are destroyed before the current device is taken away.
        for (Object* object : created)
            Object::DestroyObject(object);
        SetGfxDevice(nullptr);
        CameraTest::TearDown();
    }
    // Wraps the passes into a shader with a single SubShader and makes a material from it. Both go
    // into the created list, so tests must not destroy them.
    Material* SkyMaterial(const std::string& passes)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(shader);
        shader->SetScriptText(EngineString(("Shader \"Test/Sky\" { SubShader { " + passes + "} }").c_str()));
        created.push_back(shader);
        Material* material = Material::CreateMaterial(*shader, 0);
        created.push_back(material);
        return material;
    }
    Camera& MakeSkyCamera(const Vector3f& eulerDegrees)
    {
        // The camera stands away from the origin, so the sky has to follow its position as well as
        // its rotation.
        GameObject& gameObject = MakeObject("sky camera", Vector3f(3, 4, 5));
        gameObject.QueryComponent<Transform>()->SetLocalEulerAngles(eulerDegrees);
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        camera->SetFar(1000.0f);
        return *camera;
    }
    void DrawSky(Camera& camera, Material* material)
    {
        // Draws into the default target, which is where the pixel reads look. Clearing to opaque
        // black first means that any colour found afterwards comes from the sky, and that nothing
        // remains from an earlier draw in the same test.
        RenderTexture::SetActive(nullptr);
        device->InvalidateState();
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        camera.SetupRender(0);
        RenderSkybox(material, camera);
    }

    GfxDeviceGLES30* device = nullptr;
    std::vector<Object*> created;
};

TEST_F(SkyboxDraw, SixPassSkyShowsTheFaceAlongTheViewDirection)
{
    ASSERT_NE(device, nullptr);
    std::string passes;
    for (const char* color : kFaceColors)
        passes += SkyPass(color);
    Material* material = SkyMaterial(passes);

    struct Case
    {
        Vector3f euler;
        int face;
    };
    // Looking along +z, -z, +x, -x: the cube reaches past the far plane and nothing clips it.
    const Case cases[] = {{{0, 0, 0}, 0}, {{0, 180, 0}, 1}, {{0, 90, 0}, 2}, {{0, -90, 0}, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "face " << c.face);
        Camera& camera = MakeSkyCamera(c.euler);
        DrawSky(camera, material);
        const Pixel centre = ReadTestPixel(kTestWidth / 2, kTestHeight / 2);
        const Pixel corner = ReadTestPixel(1, 1);
        const std::string want = kFaceColors[c.face];
        // The red, green and blue values start at characters 0, 5 and 10 of strings like "1.0,
        // 0.0, 0.0, 1.0", so the first digit of each tells whether the channel is full or empty.
        // The strings must keep this exact spacing.
        EXPECT_EQ(centre.r, want[0] == '1' ? 255 : 0);
        EXPECT_EQ(centre.g, want[5] == '1' ? 255 : 0);
        EXPECT_EQ(centre.b, want[10] == '1' ? 255 : 0);
        // Every pixel is sky.
        EXPECT_EQ(corner.a, 255);
        // The clear leaves alpha at 255 too, so it takes a lit colour channel to tell sky from
        // background. Each face colour has at least one.
        EXPECT_TRUE(corner.r || corner.g || corner.b);
    }
}

TEST_F(SkyboxDraw, AnyOtherShaderDrawsEveryPassOverTheWholeCube)
{
    ASSERT_NE(device, nullptr);
    // Two additive passes of a quarter red each: the cube is drawn twice.
    Material* material = SkyMaterial(SkyPass("0.25, 0.0, 0.0, 1.0", "Blend One One") +
                                     SkyPass("0.25, 0.0, 0.0, 1.0", "Blend One One"));
    Camera& camera = MakeSkyCamera(Vector3f(30, 60, 0));
    DrawSky(camera, material);
    // A quarter of 255 is about 64, so two added passes give about 128, while a single pass would
    // stay near 64. The tolerance covers rounding in the target.
    EXPECT_NEAR(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).r, 128, 2);
    // A second pixel near a corner, under a camera tilted on two axes, shows that the cube covers
    // more than the middle of the view.
    EXPECT_NEAR(ReadTestPixel(3, kTestHeight - 3).r, 128, 2);

    // Nothing for no material.
    DrawSky(camera, nullptr);
    EXPECT_EQ(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).r, 0);
}

TEST_F(SkyboxDraw, OnlyAnEnabledSkyboxComponentGivesTheCameraItsMaterial)
{
    Camera& camera = MakeSkyCamera(Vector3f(0, 0, 0));
    EXPECT_EQ(GetCameraSkyboxComponentMaterial(camera), nullptr);
    auto* skybox = static_cast<Skybox*>(AddComponent(camera.GetGameObject(), ClassID(Skybox), nullptr, nullptr));
    // The component alone is not enough: the answer stays null until a material is set, and turns
    // null again when the component is disabled.
    EXPECT_EQ(GetCameraSkyboxComponentMaterial(camera), nullptr) << "no material yet";
    Material* material = SkyMaterial(SkyPass("1.0, 1.0, 1.0, 1.0"));
    skybox->SetMaterial(material);
    EXPECT_EQ(GetCameraSkyboxComponentMaterial(camera), material);
    skybox->SetEnabled(false);
    EXPECT_EQ(GetCameraSkyboxComponentMaterial(camera), nullptr);
}
} // namespace
