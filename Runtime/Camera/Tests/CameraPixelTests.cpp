/*
 * Renders two cameras on a real OpenGL ES 3.0 device and reads pixels back to see where their
 * clears landed. One camera clears a whole render texture, the other only the left half of the
 * window. A minimal render loop that does nothing but clear replaces the installed one during the
 * rendering. The test changes global state, namely the current device, the render loop and the
 * built-in shaders, and resets it before it ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Platform/EGL/GLFunctions.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Stands in for the render loop: the camera clears its target.
void ClearOnly(Camera& camera, CameraCullRecord&) { camera.Clear(); }

// The engine's clear shader: the half-viewport camera clears with its quad, as the device's clear would
// reach the whole target.
Shader* LoadClearShader()
{
    // A file that cannot be opened yields empty text without an error here; the pass count check
    // in the test guards against going on with such a shader.
    std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/Internal-Clear.shader", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemShader, kCreateObjectDefault));
    shader->SetScriptText(EngineString(text.str().c_str()));
    return shader;
}

Pixel ReadBound(int x, int y)
{
    unsigned char rgba[4] = {};
    // Reads from whichever framebuffer is bound, so the caller makes its render target active
    // first.
    gGL.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

class CameraPixels : public CameraTest
{
protected:
    Camera& MakeCamera(const char* name, const ColorRGBAf& background)
    {
        GameObject& gameObject = MakeObject(name);
        // Unlike the cameras of the light tests, these stay registered with the render manager,
        // which is what renders them.
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(background);
        return *camera;
    }
};

TEST_F(CameraPixels, AnOffscreenAndAHalfViewportCameraClearTheirTargets)
{
    GfxDeviceGLES30* device = EnsureGLES30Device();
    ASSERT_NE(device, nullptr);
    // The cameras draw through the current device: an earlier test may have left another one current.
    SetGfxDevice(device);
    // Makes the device drop its cached state, which may no longer match the GL context after other
    // tests.
    device->InvalidateState();
    // A black start makes the untouched right half recognisable: any blue there would come from a
    // clear that ran past the viewport.
    const float black[4] = {0, 0, 0, 1};
    RenderTexture::SetActive(nullptr);
    device->SetViewport(0, 0, kTestWidth, kTestHeight);
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
    // Kept so that the loop can be put back as soon as both render calls are done.
    ICameraRenderLoop* installed = &GetICameraRenderLoop();
    SetICameraRenderLoop(CameraRenderLoopOf<&ClearOnly>());
    Shader* clear = LoadClearShader();
    ASSERT_EQ(clear->GetPassCount(0), 8);
    Shader::SetBuiltinShaders(nullptr, clear);

    auto* texture = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemTexture, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(texture);
    texture->SetWidth(16);
    texture->SetHeight(16);
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    Camera& offscreen = MakeCamera("offscreen", ColorRGBAf(1, 0, 0, 1));
    // Having a target texture is what places this camera in the offscreen list; the counts below
    // expect one camera in each list.
    offscreen.SetTargetBuffers(texture);
    Camera& onscreen = MakeCamera("onscreen", ColorRGBAf(0, 0, 1, 1));
    onscreen.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    EXPECT_EQ(GetRenderManager().GetOffscreenCameras().size(), 1u);
    EXPECT_EQ(GetRenderManager().GetOnscreenCameras().size(), 1u);

    GetRenderManager().RenderOffscreenCameras();
    GetRenderManager().RenderCameras();
    SetICameraRenderLoop(installed);

    // The left half is blue, the right half untouched.
    Pixel left = ReadTestPixel(5, 30), right = ReadTestPixel(50, 30);
    EXPECT_EQ(left.b, 255);
    EXPECT_EQ(left.r, 0);
    EXPECT_EQ(right.b, 0);
    EXPECT_EQ(right.r, 0);

    RenderTexture::SetActive(texture);
    // The centre of the 16 by 16 texture, read while the texture is the active target.
    Pixel inside = ReadBound(8, 8);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.b, 0);
    // Users let go before the objects are destroyed: the texture stops being active and the camera
    // drops it, then the built-in slot releases the clear shader. The device only stops being
    // current here and is not deleted.
    RenderTexture::SetActive(nullptr);
    offscreen.SetTargetBuffers(nullptr);
    Object::DestroyObject(texture);
    Shader::SetBuiltinShaders(nullptr, nullptr);
    Object::DestroyObject(clear);
    SetGfxDevice(nullptr);
}
} // namespace
