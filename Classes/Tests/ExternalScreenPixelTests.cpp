// An external screen's buffers as engine render surfaces: a camera given them draws onto the screen,
// not the main one; a resolution applied after a present keeps the camera's surfaces (taken over at the
// new size); disconnecting the screen sends the camera back to the back buffer.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/DisplayManager.h"
#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
class ExternalScreenPixels : public RenderingApiTesting::RenderingApiTest
{
protected:
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        device = EnsureGLES30Device();
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        SetGfxDevice(device);
        device->InvalidateState();
        RenderTexture::SetActive(nullptr);
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
        InitRenderingGLES(3);
    }
    void TearDown() override
    {
        m_Displays.DestroyAll();
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
        RenderingApiTest::TearDown();
    }
    ::Camera& MakeCamera(const ColorRGBAf& background)
    {
        GameObject& eye = MakeGameObject("Screen Camera");
        eye.GetTransform().SetPosition(Vector3f(0, 0, -10));
        ::Camera* camera = AddComponentTo<::Camera>(eye);
        camera->SetClearFlags(::Camera::kSolidColor);
        camera->SetBackgroundColor(background);
        return *camera;
    }
    // Every pixel of the screen's own buffer has the colour (RGB, within 2).
    static int PixelsOtherThan(const ZanthDisplaySurfaceGLES& surface, int r, int g, int b)
    {
        std::vector<uint8_t> rgba(size_t(surface.systemWidth) * surface.systemHeight * 4);
        ReadSystemBufferGLES(surface, rgba.data());
        int others = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            others += std::abs(rgba[i] - r) > 2 || std::abs(rgba[i + 1] - g) > 2 || std::abs(rgba[i + 2] - b) > 2;
        return others;
    }
    void Frame()
    {
        device->BeginFrame();
        GetRenderManager().RenderCameras();
        device->EndFrame();
        m_Displays.Present();
    }

    GfxDeviceGLES30* device = nullptr;
    DisplayManager m_Displays;
};
} // namespace

TEST_F(ExternalScreenPixels, ACameraGivenTheScreensBuffersDrawsOntoItUntilTheScreenGoes)
{
    const int mainWidth = GetGfxSurfaceWidth(), mainHeight = GetGfxSurfaceHeight();
    const int screen = m_Displays.Connect(32, 16);
    void* color = nullptr;
    void* depth = nullptr;
    m_Displays.GetDisplayRenderingBuffers(screen, &color, &depth);
    ASSERT_NE(color, nullptr) << "the first ask makes the screen's surfaces";
    ASSERT_NE(depth, nullptr);
    const ZanthDisplaySurfaceGLES& surface = *m_Displays.Find(screen)->surface;
    EXPECT_EQ(static_cast<RenderSurfaceBase*>(color)->width, 32);
    EXPECT_EQ(surface.systemColorBuffer, nullptr) << "the engine draws straight into the screen's buffer";

    // The camera on the external screen clears it red; the main screen keeps what a frame without the
    // camera leaves there (each frame starts by clearing the display), whatever earlier tests drew.
    Frame();
    const Pixel before = ReadTestPixel(kTestWidth / 2, kTestHeight / 2);
    ::Camera& camera = MakeCamera(ColorRGBAf(1, 0, 0, 1));
    RenderSurfaceBase* colors[] = {static_cast<RenderSurfaceBase*>(color)};
    camera.SetTargetBuffersMulti(nullptr, 1, colors, static_cast<RenderSurfaceBase*>(depth), nullptr);
    Frame();
    EXPECT_EQ(PixelsOtherThan(surface, 255, 0, 0), 0);
    const Pixel main = ReadTestPixel(kTestWidth / 2, kTestHeight / 2);
    EXPECT_EQ(main.r, before.r) << "nothing reached the main screen";
    EXPECT_EQ(main.g, before.g);
    EXPECT_EQ(main.b, before.b);

    // Half the resolution, applied after the present: the camera keeps its surfaces, now of the
    // target's size, and the target is scaled over the whole screen.
    m_Displays.SetDisplayRenderingResolution(screen, 16, 8);
    Frame();
    ASSERT_NE(surface.targetFB, 0u);
    EXPECT_EQ(surface.engineColorBuffer, color) << "taken over, not replaced";
    EXPECT_EQ(static_cast<RenderSurfaceBase*>(color)->width, 16);
    EXPECT_NE(surface.systemColorBuffer, nullptr);
    camera.SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    Frame();
    EXPECT_EQ(PixelsOtherThan(surface, 0, 255, 0), 0);
    // The screen's scaled present leaves the main display drawing at its own size.
    EXPECT_EQ(GetGfxSurfaceWidth(), mainWidth);
    EXPECT_EQ(GetGfxSurfaceHeight(), mainHeight);

    m_Displays.Disconnect(screen);
    EXPECT_EQ(camera.GetTargetColorBuffer(0), device->GetBackBufferColorSurface()) << "detached before the screen went";
    EXPECT_EQ(camera.GetTargetDepthBuffer(), device->GetBackBufferDepthSurface());
    EXPECT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));
}

// The main display's engine surfaces become the device's back buffer: a camera without a target draws
// into the half-resolution target, which the present scales over the screen's buffer; freeing the
// surfaces gives the context's own buffer back.
TEST_F(ExternalScreenPixels, TheMainSurfacesEngineBuffersAreTheBackBuffer)
{
    ZanthDisplaySurfaceGLES main;
    main.api = 3;
    RenderingSurfaceParams params;
    params.renderWidth = kTestWidth / 2;
    params.renderHeight = kTestHeight / 2;
    RecreateSurfaceGLES(main, params, float(kTestWidth), float(kTestHeight));
    PrepareFrameGLES(main);
    ASSERT_NE(main.engineColorBuffer, nullptr);
    EXPECT_EQ(device->GetBackBufferColorSurface(), main.engineColorBuffer);
    EXPECT_EQ(device->GetBackBufferDepthSurface(), main.engineDepthBuffer);
    EXPECT_EQ(device->GetBackBufferColorSurface()->width, kTestWidth / 2);
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(kTestWidth / 2), float(kTestHeight / 2)));
    MakeCamera(ColorRGBAf(0, 1, 0, 1));
    device->BeginFrame();
    GetRenderManager().RenderCameras();
    device->EndFrame();
    PreparePresentGLES(main, nullptr, nullptr);
    EXPECT_EQ(PixelsOtherThan(main, 0, 255, 0), 0);

    RenderSurfaceBase* engineColor = static_cast<RenderSurfaceBase*>(main.engineColorBuffer);
    DestroySurfaceGLES(main);
    EXPECT_NE(device->GetBackBufferColorSurface(), engineColor);
    EXPECT_EQ(device->GetBackBufferColorSurface()->backBuffer, 1);
    EXPECT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));
    GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
}

// With the engine's copy shader (as the built-in data gives it), a screen's lower-resolution target is
// drawn over the screen's buffer through the engine, not copied by a frame-buffer blit.
TEST_F(ExternalScreenPixels, ALowerResolutionTargetReachesTheScreenThroughTheCopyShader)
{
    std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/Internal-BlitCopy.shader", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    Shader* copy = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(copy);
    copy->SetScriptText(EngineString(text.str().c_str()));
    ScriptMapper* previous = GetScriptMapperPtr();
    ScriptMapper* mapper =
        static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(mapper);
    mapper->AddShader(*copy, EngineString("Hidden/BlitCopy"));
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);

    const int screen = m_Displays.Connect(32, 16);
    m_Displays.SetDisplayRenderingResolution(screen, 16, 8);
    void* color = nullptr;
    void* depth = nullptr;
    m_Displays.GetDisplayRenderingBuffers(screen, &color, &depth);
    ::Camera& camera = MakeCamera(ColorRGBAf(0, 0, 1, 1));
    RenderSurfaceBase* colors[] = {static_cast<RenderSurfaceBase*>(color)};
    camera.SetTargetBuffersMulti(nullptr, 1, colors, static_cast<RenderSurfaceBase*>(depth), nullptr);
    Frame();
    Frame();
    const ZanthDisplaySurfaceGLES& surface = *m_Displays.Find(screen)->surface;
    ASSERT_NE(surface.targetTexture, 0u);
    device->BeginFrame();
    camera.SetBackgroundColor(ColorRGBAf(1, 1, 0, 1));
    GetRenderManager().RenderCameras();
    device->EndFrame();
    while (gGL.glGetError() != GL_NO_ERROR)
    {
    }
    GLCallTrace trace;
    m_Displays.Present();
    EXPECT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(trace.Count("glBlitFramebuffer"), 0) << trace.Describe();
    EXPECT_EQ(PixelsOtherThan(surface, 255, 255, 0), 0) << "the new frame, scaled over all of the screen";

    // The camera let go with the screen draws onto the main screen again: the scaled present gave the
    // device its own buffer back under the buffer's own name.
    m_Displays.Disconnect(screen);
    EXPECT_EQ(device->GetDefaultFramebuffer(), GetMainFramebufferName());
    camera.SetBackgroundColor(ColorRGBAf(1, 0, 1, 1));
    Frame();
    const Pixel main = ReadTestPixel(kTestWidth / 2, kTestHeight / 2);
    EXPECT_EQ(main.r, 255);
    EXPECT_EQ(main.g, 0);
    EXPECT_EQ(main.b, 255);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, previous);
    Object::DestroyObject(mapper);
    ReleaseBlitCopyMaterial();
    Object::DestroyObject(copy);
}
