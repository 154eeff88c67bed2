/*
 * Runs cameras with image filters on a real OpenGL ES 3.0 device and checks the resulting pixels,
 * the order of the filters and the pool textures they use. A camera clears to a known colour, its
 * filters draw from a source to a destination texture, and the test reads the screen back. The
 * filters are plain functions, so they report through the global call list and the shared message
 * log, and take the invert material from a global that SetUp fills. Render wraps the cameras in
 * one device frame and swaps the render loop for that time.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The caller owns the shader and must destroy it, after any material made from it.
Shader* MakeShader(const std::string& text)
{
    auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(shader);
    shader->SetScriptText(EngineString(text.c_str()));
    return shader;
}

// A full-screen pass whose fragment colour is the given expression of "c", the sampled _MainTex.
std::string PassText(const char* state, const char* color)
{
    // Both stages share one source text and are told apart by the VERTEX and FRAGMENT defines. The
    // state text goes ahead of the program, so "Blend One One" makes a pass add to the target; a
    // colour that does not mention "c" ignores the source picture.
    return std::string("Pass {\n") + state +
           "\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n"
           "out highp vec2 uv;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = "
           "_glesMultiTexCoord0.xy; }\n#endif\n#ifdef FRAGMENT\nuniform lowp sampler2D _MainTex;\nin highp vec2 uv;\n"
           "out lowp vec4 _glesFragColor;\nvoid main() { lowp vec4 c = texture(_MainTex, uv); _glesFragColor = " +
           color + "; }\n#endif\n\"\n} }\n}\n";
}

// Culling and depth are switched off so that neither winding nor old depth can drop the
// full-screen draw. With Fallback Off no other shader steps in. Several pass texts joined together
// give a shader of several passes.
std::string ShaderText(const char* name, const std::string& passes)
{
    return std::string("Shader \"") + name + "\" {\nProperties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n" +
           "SubShader {\nCull Off ZWrite Off ZTest Always\n" + passes + "}\nFallback Off\n}\n";
}

struct FilterCall
{
    Component* component;
    RenderTexture* source;
    RenderTexture* destination;
    // How many pool textures were in use when the filter was called, taken before it draws.
    size_t pooledTaken;
};
// The textures are back in the pool by the time a test looks at this list, so compare the pointers
// and do not read through them.
std::vector<FilterCall> gCalls;
Material* gInvert = nullptr;

// The log entry lands in the same list as the queue marks, which lets a test compare the order of
// filters and queues.
void RecordCall(Component* component, Object* source, Object* destination)
{
    gCalls.push_back({component, static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination),
                      GetRenderBufferManager().GetTakenCount()});
    MessageLog().push_back("filter");
}

void InvertFilter(Component* component, Object* source, Object* destination)
{
    RecordCall(component, source, destination);
    // Pass -1 draws every pass of the material; the invert shader has just one.
    Blit(static_cast<Texture*>(source), static_cast<RenderTexture*>(destination), gInvert, -1, true);
}

// Leaves the colours as they are, so a chain of one invert and any number of copies ends in the
// same picture as the invert alone.
void CopyFilter(Component* component, Object* source, Object* destination)
{
    RecordCall(component, source, destination);
    BlitCopy(static_cast<Texture*>(source), static_cast<RenderTexture*>(destination));
}

// Stands in for the whole render loop: the camera's target then holds nothing but its background
// colour, which makes the expected pixels easy to work out.
void ClearOnly(Camera& camera, CameraCullRecord&) { camera.Clear(); }

// The red channel of the frame buffer the device drew into last.
int ReadDrawnRed(int x, int y)
{
    GLint drawn = 0;
    gGL.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    // glReadPixels reads from the read binding, so the frame buffer last drawn into is bound there
    // first. The binding is left that way.
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(drawn));
    unsigned char rgba[4] = {};
    gGL.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return rgba[0];
}

// Records when the loop reaches its queue.
class QueueMark : public CameraRenderable
{
public:
    explicit QueueMark(const char* name) : m_Name(name) {}
    void RenderRenderable(Camera&) override { MessageLog().push_back(m_Name); }

private:
    // Only the pointer is kept, so the text must outlive the mark; the tests pass string literals.
    const char* m_Name;
};

class ImageFilterPixels : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Device = EnsureGLES30Device();
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
        m_Device->InvalidateState();
        // With no active render texture the clear below goes to the screen. Starting from black, a
        // picture left by an earlier test cannot pass for this one's.
        RenderTexture::SetActive(nullptr);
        m_Device->SetViewport(0, 0, kTestWidth, kTestHeight);
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));

        std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/Internal-BlitCopy.shader", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        m_Copy = MakeShader(text.str());
        m_Invert = MakeShader(ShaderText("Test/Invert", PassText("", "vec4(1.0 - c.rgb, 1.0)")));
        gInvert = Material::CreateMaterial(*m_Invert, 13);
        // Kept so that TearDown can put it back; the mapper made here knows only the copy shader.
        m_PreviousMapper = GetScriptMapperPtr();
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(m_Mapper);
        m_Mapper->AddShader(*m_Copy, EngineString("Hidden/BlitCopy"));
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        gCalls.clear();
    }
    void TearDown() override
    {
        // The old mapper returns before the test's own is destroyed, so the context does not hold
        // a dead object. Further down, materials go before their shaders, and the device is unset
        // last, after the base class has torn down its objects.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_PreviousMapper);
        Object::DestroyObject(m_Mapper);
        ReleaseBlitCopyMaterial();
        Object::DestroyObject(gInvert);
        gInvert = nullptr;
        Object::DestroyObject(m_Invert);
        Object::DestroyObject(m_Copy);
        RenderTexture::SetActive(nullptr);
        CameraTest::TearDown();
        SetGfxDevice(nullptr);
    }

    // A solid background gives each pixel a known value. The colour used most, 0.2, 0.4, 0.8, is
    // 51, 102, 204 in bytes.
    Camera& MakeCamera(GameObject& gameObject, const ColorRGBAf& background)
    {
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(background);
        return *camera;
    }
    static void Render(Camera& camera, ICameraRenderLoop* loop)
    {
        // The loop in place is remembered and restored at the end, so a null argument simply
        // renders with it. RenderCameras draws all cameras of the manager, which the tests with
        // two cameras rely on.
        ICameraRenderLoop* installed = &GetICameraRenderLoop();
        if (loop != nullptr)
            SetICameraRenderLoop(loop);
        // Inside a frame, as the player renders: a blit outside one begins its own.
        GetGfxDevice().BeginFrame();
        GetRenderManager().RenderCameras();
        GetGfxDevice().EndFrame();
        SetICameraRenderLoop(installed);
        (void)camera;
    }

    GfxDeviceGLES30* m_Device = nullptr;
    Shader* m_Copy = nullptr;
    Shader* m_Invert = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    ScriptMapper* m_PreviousMapper = nullptr;
};

TEST_F(ImageFilterPixels, AnInvertFilterShowsInThePixels)
{
    GameObject& gameObject = MakeObject("camera");
    Camera& camera = MakeCamera(gameObject, ColorRGBAf(0.2f, 0.4f, 0.8f, 1));
    // The last flag puts a filter into the opaque stage when true; false, as here, makes it a
    // final filter.
    camera.GetRenderLoop().imageFilters.AddImageFilter({&camera, &InvertFilter, false, false});
    Render(camera, CameraRenderLoopOf<&ClearOnly>());

    ASSERT_EQ(gCalls.size(), 1u);
    Pixel p = ReadTestPixel(30, 30);
    // The inverse of the background: 1 - 0.2 = 0.8, or 204, then 0.6 as 153 and 0.2 as 51. The
    // margin of 2 allows for rounding in the eight-bit textures.
    EXPECT_NEAR(p.r, 204, 2);
    EXPECT_NEAR(p.g, 153, 2);
    EXPECT_NEAR(p.b, 51, 2);
    // The camera drew into its pool texture, which went back to the pool.
    EXPECT_NE(gCalls[0].source, nullptr);
    // A null destination is the screen, so the last filter writes there directly.
    EXPECT_EQ(gCalls[0].destination, nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
}

// One filter writes the target straight from the camera's texture; three ping-pong through one texture.
TEST_F(ImageFilterPixels, FinalFiltersPingPongThroughOneTemporaryTexture)
{
    for (int count : {1, 3})
    {
        SCOPED_TRACE(count);
        // Both rounds share the list, and the checks below count from its start.
        gCalls.clear();
        GameObject& gameObject = MakeObject("camera");
        Camera& camera = MakeCamera(gameObject, ColorRGBAf(0.2f, 0.4f, 0.8f, 1));
        // Only the first filter inverts, so the same pixel is expected for one filter and for
        // three.
        for (int i = 0; i < count; ++i)
            camera.GetRenderLoop().imageFilters.AddImageFilter({&camera, i == 0 ? &InvertFilter : &CopyFilter, false, false});
        Render(camera, CameraRenderLoopOf<&ClearOnly>());

        ASSERT_EQ(gCalls.size(), size_t(count));
        // The camera's texture and the opaque stage's, plus one ping-pong texture when there are more.
        EXPECT_EQ(gCalls.back().pooledTaken, count == 1 ? 2u : 3u);
        EXPECT_EQ(gCalls.back().destination, nullptr);
        if (count == 3)
        {
            // With A as the camera's texture and B as the temporary one, the three calls go A to
            // B, B to A, and A to the screen. That is why the second call mirrors the first and
            // the third reads A again.
            EXPECT_EQ(gCalls[1].source, gCalls[0].destination);
            EXPECT_EQ(gCalls[1].destination, gCalls[0].source);
            EXPECT_EQ(gCalls[2].source, gCalls[0].source);
        }
        const Pixel p = ReadTestPixel(30, 30);
        EXPECT_NEAR(p.r, 204, 2) << int(p.g) << " " << int(p.b);
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
        // Otherwise this camera would be drawn again in the next round and add its filters to the
        // calls.
        DestroyObjectImmediate(&gameObject);
    }
}

TEST_F(ImageFilterPixels, FiltersRunInComponentOrderWhateverTheOrderOfAdding)
{
    GameObject& gameObject = MakeObject("camera");
    Camera& camera = MakeCamera(gameObject, ColorRGBAf(0, 0, 0, 1));
    MessageRecorder& second = AddRecorder(gameObject, "2");
    Component& third = *AddComponent(gameObject, ClassID(Skybox), nullptr, nullptr);
    // Pins down the component order the test depends on: camera 1, recorder 2, skybox 3. The
    // filters are then added as 3, 1, 2, so neither the adding order nor its reverse would pass.
    ASSERT_EQ(gameObject.GetComponentIndex(&camera), 1);
    ASSERT_EQ(gameObject.GetComponentIndex(&third), 3);
    ImageFilters& filters = camera.GetRenderLoop().imageFilters;
    filters.AddImageFilter({&third, &CopyFilter, false, false});
    filters.AddImageFilter({&camera, &CopyFilter, false, false});
    filters.AddImageFilter({&second, &CopyFilter, false, false});
    Render(camera, CameraRenderLoopOf<&ClearOnly>());
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[0].component, &camera);
    EXPECT_EQ(gCalls[1].component, &second);
    EXPECT_EQ(gCalls[2].component, &third);

    // Removal goes by the filter's contents: a newly built one with the same component and
    // function takes out the one added before.
    filters.RemoveImageFilter({&second, &CopyFilter, false, false});
    EXPECT_EQ(filters.GetFinalFilters().size(), 2u);
}

TEST_F(ImageFilterPixels, TheOpaqueStageRunsBetweenOpaqueAndTransparentQueues)
{
    QueueMark opaque("opaque"), transparent("transparent");
    GetRenderManager().AddCameraRenderable(&opaque, 2000);
    GetRenderManager().AddCameraRenderable(&transparent, 3000);
    GameObject& gameObject = MakeObject("camera");
    Camera& camera = MakeCamera(gameObject, ColorRGBAf(0.2f, 0.4f, 0.8f, 1));
    camera.GetRenderLoop().imageFilters.AddImageFilter({&camera, &InvertFilter, false, true});
    // Null keeps the real render loop, because ClearOnly would never reach the two queues.
    Render(camera, nullptr);
    // The marks live on the stack, so they are unregistered before a check can end the test early.
    GetRenderManager().RemoveCameraRenderable(&opaque);
    GetRenderManager().RemoveCameraRenderable(&transparent);

    EXPECT_EQ(MessageLog(), (std::vector<std::string>{"opaque", "filter", "transparent"}));
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_NEAR(ReadTestPixel(30, 30).b, 51, 2);
}

// A filtered camera over half the screen leaves the other half to the camera drawn before it.
TEST_F(ImageFilterPixels, AFilteredHalfScreenCameraKeepsTheOtherHalf)
{
    GameObject& back = MakeObject("back");
    // The lower depth makes this camera draw first, filling the whole screen with red for the
    // front one to cover in part.
    MakeCamera(back, ColorRGBAf(1, 0, 0, 1)).SetDepth(-1);
    GameObject& front = MakeObject("front");
    Camera& camera = MakeCamera(front, ColorRGBAf(0.2f, 0.4f, 0.8f, 1));
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    camera.GetRenderLoop().imageFilters.AddImageFilter({&camera, &InvertFilter, false, false});
    Render(camera, CameraRenderLoopOf<&ClearOnly>());
    // One sample in the middle of each half, well away from the border between them.
    const Pixel left = ReadTestPixel(kTestWidth / 4, kTestHeight / 2), right = ReadTestPixel(3 * kTestWidth / 4, kTestHeight / 2);
    EXPECT_NEAR(left.r, 204, 2);
    EXPECT_NEAR(left.b, 51, 2);
    // Compared exactly, since nothing may have touched this half. A filter spilling over it would
    // leave about 204 red and 51 blue.
    EXPECT_EQ(right.r, 255);
    EXPECT_EQ(right.b, 0);
}

// A deferred camera draws into a texture of its own even without filters; its picture reaches the screen
// by one pixel copy when it covers the whole screen, and by the copy draw, within its rect, when not.
TEST_F(ImageFilterPixels, AnUnfilteredCameraOfItsOwnTextureReachesTheScreenByAPixelCopyWhenItCoversIt)
{
    GameObject& back = MakeObject("back");
    MakeCamera(back, ColorRGBAf(1, 0, 0, 1)).SetDepth(-1);
    GameObject& front = MakeObject("front");
    Camera& camera = MakeCamera(front, ColorRGBAf(0.2f, 0.4f, 0.8f, 1));
    camera.SetRenderingPathSetting(2);
    if (camera.GetRenderingPath() != 2)
        GTEST_SKIP() << "no deferred lighting on this device";
    ASSERT_TRUE(camera.NeedsImageEffectTexture());
    for (const bool whole : {true, false})
    {
        SCOPED_TRACE(whole ? "the whole screen" : "its left half");
        camera.SetNormalizedViewportRect(Rectf(0, 0, whole ? 1.0f : 0.5f, 1));
        // Created anew in each round, so the counts cover this one render and not the previous
        // one.
        GLCallTrace trace;
        Render(camera, CameraRenderLoopOf<&ClearOnly>());
        const int blits = trace.Count("glBlitFramebuffer");
        // Adds up the different draw calls, so the check does not depend on which one the device
        // picks. glDrawRangeElements does not start with the prefix and is counted by itself.
        const int draws = trace.Count("glDrawArrays") + trace.CountPrefix("glDrawElements") +
                          trace.Count("glDrawRangeElements");
        const Pixel left = ReadTestPixel(kTestWidth / 4, kTestHeight / 2);
        const Pixel right = ReadTestPixel(3 * kTestWidth / 4, kTestHeight / 2);
        EXPECT_EQ(left.r, 51);
        EXPECT_EQ(left.g, 102);
        EXPECT_EQ(left.b, 204);
        // Over the whole screen the right sample shows the front camera's 51 and 204; over the
        // left half it still shows the back camera's red, 255 and 0.
        EXPECT_EQ(right.r, whole ? 51 : 255);
        EXPECT_EQ(right.b, whole ? 204 : 0);
        // The back camera clears the screen; only the front one's picture is copied.
        EXPECT_EQ(blits, whole ? 1 : 0);
        EXPECT_EQ(draws, whole ? 0 : 1);
    }
}

TEST_F(ImageFilterPixels, BlitDrawsEveryPassOrTheOneAsked)
{
    // Each pass adds a quarter to the target, so the red value tells how many passes ran: one
    // gives 0.25 * 255, about 64, and two give about 128.
    Shader* quarter = MakeShader(ShaderText("Test/AddQuarter", PassText("Blend One One", "vec4(0.25)") +
                                                                   PassText("Blend One One", "vec4(0.25)")));
    Material* material = Material::CreateMaterial(*quarter, 13);
    ASSERT_EQ(material->GetPassCount(), 2);
    RenderTexture* target = GetRenderBufferManager().GetTempBuffer(16, 16, 0, kRTFormatARGB32);
    RenderTexture* source = GetRenderBufferManager().GetTempBuffer(16, 16, 0, kRTFormatARGB32);
    const float black[4] = {0, 0, 0, 0};
    // Clears the target to zero before each blit, so sums do not carry over from call to call. The
    // read at the end relies on the blit leaving the target bound for drawing.
    auto redOf = [&](int pass) {
        RenderTexture::SetActive(target);
        m_Device->SetViewport(0, 0, 16, 16);
        m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
        Blit(source, target, material, pass, true);
        return ReadDrawnRed(8, 8);
    };
    {
        LogCapture log;
        // Passes 5 and -2 do not exist: nothing is drawn, red stays 0, and each attempt logs one
        // message. The capture spans both calls, so the count goes from 1 to 2.
        EXPECT_EQ(redOf(5), 0);
        EXPECT_EQ(log.CountContaining("Invalid pass number for Graphics.Blit"), 1u);
        EXPECT_EQ(redOf(-2), 0);
        EXPECT_EQ(log.CountContaining("Invalid pass number for Graphics.Blit"), 2u);
    }
    EXPECT_NEAR(redOf(1), 64, 1);
    EXPECT_NEAR(redOf(-1), 128, 1);
    // The target is made inactive before it returns to the pool, so the device does not go on
    // drawing into a released texture.
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().ReleaseTempBuffer(target);
    GetRenderBufferManager().ReleaseTempBuffer(source);
    Object::DestroyObject(material);
    Object::DestroyObject(quarter);
}
} // namespace
