/*
 * Draws halos, lens flares and projected materials through a GLES 3.0 device and reads single
 * pixels back to check them, next to tests of handles, fades, atlas cells and clip planes that
 * need no drawing. The main fixture installs its own shaders, script mapper, halo manager and
 * raycast stub in global slots, and clears or restores those slots when it is torn down. The flare
 * fixture builds on it with a white texture and a one-element flare. Because cameras clear to
 * black, a non-zero red value at a pixel comes from the decoration under test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Reads the whole file as ShaderLab source, and assigns an instance ID before the text is set.
// Registering it under the given name is what lets the mapper find it. The caller keeps the
// pointer and destroys the shader.
Shader* LoadShader(const char* file, const char* name, ScriptMapper& mapper)
{
    std::ifstream in(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(shader);
    shader->SetScriptText(EngineString(text.str().c_str()));
    mapper.AddShader(*shader, EngineString(name));
    return shader;
}

// Answers every ray as blocked while blocked is set.
class Wall : public IRaycast
{
public:
    // The ray and the hit result are left untouched. The mask is stored so that a test can check
    // which layers the caller asked about.
    bool Raycast(const float*, const float*, float, int32_t layerMask, RaycastResult3D&) override
    {
        lastMask = layerMask;
        return blocked;
    }
    bool blocked = false;
    int32_t lastMask = 0;
};

// Holds what a decoration needs in order to draw: the device, two built-in shaders, a script
// mapper, a halo manager, a time source and the raycast stub. Raw pointers kept here are destroyed
// in TearDown, apart from the device and the previous mapper, which are just borrowed.
class Decorations : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Device = EnsureGLES30Device();
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
        // Drops the device's cached state and goes back to the default render target, so that
        // state left by earlier drawing does not leak into the pixels read here.
        m_Device->InvalidateState();
        RenderTexture::SetActive(nullptr);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
        // Kept so that TearDown can put it back once this test's mapper is gone.
        m_PreviousMapper = GetScriptMapperPtr();
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(m_Mapper);
        m_Shaders[0] = LoadShader("Internal-Halo.shader", "Hidden/Internal-Halo", *m_Mapper);
        m_Shaders[1] = LoadShader("Internal-Flare.shader", "Hidden/Internal-Flare", *m_Mapper);
        // Installed after both shaders have been added, so lookups by name find them from the
        // start.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        m_Halos = static_cast<HaloManager*>(Object::Produce(ClassID(HaloManager), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(m_Halos);
        SetManagerPtrInContext(ManagerContext::kHaloManager, m_Halos);
        m_Halos->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        FastPropertyName falloff;
        // The falloff texture is set as a global shader property, outside any material.
        SetTextureGlobalProperty(GetHaloFalloffTexture(), falloff.Init("_HaloFalloff"));
        // An existing time manager is reused. A non-null m_Time therefore records that this
        // fixture created one and has to destroy it.
        if (GetTimeManagerPtr() == nullptr)
        {
            m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
            SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        }
        GetTimeManager().ResetTime();
        // The stub is a member of the fixture, so this global pointer must be cleared before the
        // fixture goes away; TearDown does that first.
        SetIRaycast(&m_Wall);
    }
    void TearDown() override
    {
        SetIRaycast(nullptr);
        // Runs while the managers and the device are still installed, so that whatever the base
        // fixture releases can still reach them.
        CameraTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kHaloManager, nullptr);
        Object::DestroyObject(m_Halos);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_PreviousMapper);
        Object::DestroyObject(m_Mapper);
        // The halo and flare materials are released ahead of the shaders that were loaded for
        // them.
        ReleaseHaloMaterial();
        ReleaseFlareMaterial();
        for (Shader* shader : m_Shaders)
            Object::DestroyObject(shader);
        if (m_Time != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
            Object::DestroyObject(m_Time);
        }
        SetGfxDevice(nullptr);
    }

    // Opaque black background makes an undecorated pixel read 0, so expected values can be
    // compared directly. The camera keeps its default place, and tests put things in front of it
    // along positive z.
    Camera& MakeCamera()
    {
        GameObject& gameObject = MakeObject("camera");
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        return *camera;
    }
    Halo& MakeHalo(const Vector3f& position, float size)
    {
        GameObject& gameObject = MakeObject("halo", position);
        auto* halo = static_cast<Halo*>(AddComponent(gameObject, ClassID(Halo), nullptr, nullptr));
        halo->m_Color = ColorRGBA32(255, 255, 255, 255);
        halo->m_Size = size;
        // The fields are written after the component was added, so the manager's entry has to be
        // refreshed by hand.
        halo->UpdateHalo();
        return *halo;
    }

    GfxDeviceGLES30* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    ScriptMapper* m_PreviousMapper = nullptr;
    Shader* m_Shaders[2] = {};
    HaloManager* m_Halos = nullptr;
    TimeManager* m_Time = nullptr;
    Wall m_Wall;
};

// A new handle is the last entry's handle plus one. Deleting 3 leaves 2 at the end, so 3 is handed
// out again, whereas deleting 2 leaves 3 at the end and the next handle is 4. Gaps are not
// refilled, and a handle can come back after its entry was deleted.
TEST_F(Decorations, HaloHandlesGrowFromTheLastEntry)
{
    EXPECT_EQ(m_Halos->AddHalo(), 1);
    EXPECT_EQ(m_Halos->AddHalo(), 2);
    EXPECT_EQ(m_Halos->AddHalo(), 3);
    m_Halos->DeleteHalo(3);
    EXPECT_EQ(m_Halos->AddHalo(), 3);
    m_Halos->DeleteHalo(2);
    EXPECT_EQ(m_Halos->AddHalo(), 4);
    ASSERT_EQ(m_Halos->GetEntries().size(), 3u);
    EXPECT_EQ(m_Halos->GetEntries()[1].handle, 3);
    for (int handle : {1, 3, 4})
        m_Halos->DeleteHalo(handle);
    EXPECT_TRUE(m_Halos->GetEntries().empty());
}

// A halo of radius 1 fades in between one and two radii in front of the camera.
TEST_F(Decorations, AHaloFadesInBetweenOneAndTwoRadii)
{
    // Brightness is the distance minus one radius, limited to the range 0 to 1: 0.9 gives 0, 1.5
    // gives half of 255, about 128, and 2.5 is limited to 255.
    const struct
    {
        float distance;
        int red;
    } cases[] = {{0.9f, 0}, {1.5f, 128}, {2.5f, 255}};
    Camera& camera = MakeCamera();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        Halo& halo = MakeHalo(Vector3f(0, 0, c.distance), 1.0f);
        GetRenderManager().RenderCameras();
        EXPECT_NEAR(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).r, c.red, 2);
        // Each halo is removed before the next case, otherwise their light would mix at the centre
        // pixel.
        DestroyObjectImmediate(&halo.GetGameObject());
    }
    // A camera that does not see the halo's layer draws none.
    Halo& halo = MakeHalo(Vector3f(0, 0, 3), 1.0f);
    // Clears bit 0, the halo's layer, and leaves every other layer visible.
    camera.SetCullingMask(~1u);
    GetRenderManager().RenderCameras();
    EXPECT_EQ(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).r, 0);
    camera.SetCullingMask(~0u);
    GetRenderManager().RenderCameras();
    EXPECT_EQ(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).r, 255);
    DestroyObjectImmediate(&halo.GetGameObject());
}

// A blit and then a halo in one frame: the halo draws as it does alone, not through the blit's source that
// the blit left on the texture unit.
TEST_F(Decorations, AHaloAfterABlitDrawsAsItDoesAlone)
{
    MakeCamera();
    Halo& halo = MakeHalo(Vector3f(0, 0, 2.5f), 1.0f);
    GetRenderManager().RenderCameras();
    const int alone = ReadTestPixel(kTestWidth / 2, kTestHeight / 2).r;
    EXPECT_EQ(alone, 255);

    // A plain textured copy. Its sampler _MainTex is what binds the blit's source to a texture
    // unit.
    const char* copyText =
        "Shader \"Test/BlitCopy\" {\nProperties { _MainTex (\"Texture\", 2D) = \"white\" {} }\nSubShader {\n"
        "Cull Off ZWrite Off ZTest Always\nPass {\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n"
        "#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n"
        "out highp vec2 uv;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
        "#endif\n#ifdef FRAGMENT\nuniform lowp sampler2D _MainTex;\nin highp vec2 uv;\nout lowp vec4 _glesFragColor;\n"
        "void main() { _glesFragColor = texture(_MainTex, uv); }\n#endif\n\"\n} }\n}\n}\nFallback Off\n}\n";
    auto* copy = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(copy);
    copy->SetScriptText(EngineString(copyText));
    Material* material = Material::CreateMaterial(*copy, 13);
    RenderTexture* source = GetRenderBufferManager().GetTempBuffer(16, 16, 0, kRTFormatARGB32);
    RenderTexture* target = GetRenderBufferManager().GetTempBuffer(16, 16, 0, kRTFormatARGB32);
    RenderTexture::SetActive(source);
    // Half grey makes a mix-up visible: a halo that sampled this texture would come out darker
    // than the 255 measured alone.
    const float halfGrey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    m_Device->Clear(kGfxClearAll, halfGrey, 1.0f, 0);
    ASSERT_TRUE(Blit(source, target, material, -1, true));
    // Goes back to the default target, which the camera draws to and the pixel is read from.
    RenderTexture::SetActive(nullptr);
    GetRenderManager().RenderCameras();
    EXPECT_EQ(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).r, alone);

    GetRenderBufferManager().ReleaseTempBuffer(target);
    GetRenderBufferManager().ReleaseTempBuffer(source);
    // The material uses the shader, so it is destroyed first.
    Object::DestroyObject(material);
    Object::DestroyObject(copy);
    DestroyObjectImmediate(&halo.GetGameObject());
}

// Halos behind the camera are invisible but still take up places in the batch. With the limit
// reached, the extra one in front is left out; deleting handle 1 frees a place and it appears.
TEST_F(Decorations, HalosBeyondTheBatchLimitAreNotDrawn)
{
    MakeCamera();
    for (int i = 0; i < HaloManager::kMaxHalos; ++i)
        m_Halos->UpdateHalo(m_Halos->AddHalo(), Vector3f(0, 0, -10), ColorRGBA32(255, 255, 255, 255), 1.0f, 1u);
    const int last = m_Halos->AddHalo();
    m_Halos->UpdateHalo(last, Vector3f(0, 0, 3), ColorRGBA32(255, 255, 255, 255), 1.0f, 1u);
    GetRenderManager().RenderCameras();
    EXPECT_EQ(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).r, 0);
    m_Halos->DeleteHalo(1);
    GetRenderManager().RenderCameras();
    EXPECT_EQ(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).r, 255);
    // These halos were added straight to the manager and belong to no component, so the test has
    // to delete them itself. Going from the back needs no knowledge of the handles.
    while (!m_Halos->GetEntries().empty())
        m_Halos->DeleteHalo(m_Halos->GetEntries().back().handle);
}

// A light with a halo takes one while it is on, sized and tinted by the render settings' strength.
TEST_F(Decorations, ALightKeepsAHaloOnlyWhileItDrawsOne)
{
    GameObject& gameObject = MakeObject("lamp", Vector3f(1, 2, 3));
    auto* light = static_cast<Light*>(AddComponent(gameObject, ClassID(Light), nullptr, nullptr));
    EXPECT_EQ(light->GetHaloHandle(), 0);
    light->m_DrawHalo = true;
    light->m_Range = 4.0f;
    light->m_Color = ColorRGBAf(1, 0.5f, 0, 1);
    // Changed fields take effect on this call, which takes, updates or gives back the halo
    // according to m_DrawHalo.
    light->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    ASSERT_NE(light->GetHaloHandle(), 0);
    ASSERT_EQ(m_Halos->GetEntries().size(), 1u);
    // Refers into the manager's own list, so it is used only until the halo is given up below.
    const HaloEntry& entry = m_Halos->GetEntries()[0];
    EXPECT_EQ(entry.position, Vector3f(1, 2, 3));
    // Range 4 times strength 0.5 gives size 2. The colour is scaled in the same way: red 1 * 0.5 *
    // 255 = 127.5 becomes 128, and green 0.5 * 0.5 * 255 = 63.75 becomes 64.
    EXPECT_FLOAT_EQ(entry.size, 2.0f); // strength 0.5 without render settings
    EXPECT_EQ(entry.color.r, 128);
    EXPECT_EQ(entry.color.g, 64);
    light->m_DrawHalo = false;
    light->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_TRUE(m_Halos->GetEntries().empty());
    light->m_DrawHalo = true;
    light->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_EQ(m_Halos->GetEntries().size(), 1u);
    // Destroying the object must give the halo back as well, or an entry would remain without an
    // owner.
    DestroyObjectImmediate(&gameObject);
    EXPECT_TRUE(m_Halos->GetEntries().empty());
}

// Adds a flare asset with a single white element, so that brightness depends on the fade and not
// on the texture. Sources made here share that asset, and a test can change its element between
// frames.
class Flares : public Decorations
{
protected:
    void SetUp() override
    {
        // The base comes first because it installs the device before the texture is created.
        Decorations::SetUp();
        m_Texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemTexture, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(m_Texture);
        m_Texture->InitTexture(4, 4, RGBA32, 0);
        ColorRGBAf white[16];
        for (ColorRGBAf& c : white)
            c = ColorRGBAf(1, 1, 1, 1);
        m_Texture->SetPixels(0, 0, 4, 4, 16, white);
        // Sends the written pixels on to the texture that is used for drawing.
        m_Texture->Apply(false, false);
        m_Flare = static_cast<Flare*>(Object::Produce(ClassID(Flare), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(m_Flare);
        // Reset provides the default elements; entry 0 is then overwritten below.
        m_Flare->Reset();
        m_Flare->m_FlareTexture = m_Texture;
        m_Flare->m_TextureLayout = 2; // one cell
        m_Flare->m_Elements[0].m_Color = ColorRGBAf(1, 1, 1, 1);
        m_Flare->m_Elements[0].m_Size = 20.0f;
        // Called once the texture, layout and element are in place, so the asset is set up from
        // its final values.
        m_Flare->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    }
    void TearDown() override
    {
        Decorations::TearDown();
        // The flare points to the texture and is destroyed before it.
        Object::DestroyObject(m_Flare);
        Object::DestroyObject(m_Texture);
    }
    LensFlare& MakeSource(const Vector3f& position)
    {
        GameObject& gameObject = MakeObject("sun", position);
        auto* flare = static_cast<LensFlare*>(AddComponent(gameObject, ClassID(LensFlare), nullptr, nullptr));
        flare->m_Flare = m_Flare;
        flare->m_Color = ColorRGBAf(1, 1, 1, 1);
        // Passes the asset and colour on to the flare manager, after which the source's handle can
        // be used as an index into a camera's fades.
        flare->UpdateFlare();
        return *flare;
    }
    Camera& MakeFlareCamera()
    {
        Camera& camera = MakeCamera();
        AddComponent(camera.GetGameObject(), ClassID(FlareLayer), nullptr, nullptr);
        return camera;
    }
    // Runs frames at 60 per second and returns the source's fade after them.
    float Frames(Camera& camera, int count, int index)
    {
        // A count of 0 skips the loop and simply reads the current fade. The time is set before
        // the fades are updated, so each pass sees a step of 1/60 second.
        for (int i = 0; i < count; ++i)
        {
            ++m_Frame;
            GetTimeManager().SetTime(m_Frame / 60.0);
            GetFlareManager().UpdateFades(camera);
        }
        // Fades are kept per camera, and a source's handle is its index in that list.
        return (*GetFlareManager().GetFades(camera))[size_t(index)];
    }

    Texture2D* m_Texture = nullptr;
    Flare* m_Flare = nullptr;
    // Counts on across calls, so time keeps moving forward when a test calls Frames several times.
    int m_Frame = 0;
};

// Fade speed 3 at 60 frames a second: in over 20 frames while nothing blocks the ray, out over 40.
TEST_F(Flares, AFlareFadesInAndOutWithWhatTheRaySees)
{
    Camera& camera = MakeFlareCamera();
    LensFlare& source = MakeSource(Vector3f(0, 0, 10));
    const int index = source.GetHandle();
    ASSERT_GE(index, 0);
    // Starts the clock at 0 so that the first frame is a full step. Each frame adds 3/60 = 0.05,
    // giving 0.95 after 19 frames and 1 after 20.
    GetTimeManager().SetTime(0);
    EXPECT_LT(Frames(camera, 19, index), 1.0f);
    EXPECT_NEAR(Frames(camera, 1, index), 1.0f, 1e-5f);
    // The value ~6u leaves out bits 1 and 2, so layers 1 and 2 do not block a flare.
    EXPECT_EQ(m_Wall.lastMask, int32_t(~6u));
    // Fading out runs at half the speed, 0.025 a frame: after 39 frames 0.025 is left, and after
    // 40 nothing.
    m_Wall.blocked = true;
    EXPECT_GT(Frames(camera, 39, index), 0.0f);
    EXPECT_NEAR(Frames(camera, 1, index), 0.0f, 1e-5f);

    // A source on a layer it ignores keeps whatever fade it had.
    m_Wall.blocked = false;
    // Ten frames bring the fade to about 0.5, well away from both ends, so a change in either
    // direction would show.
    Frames(camera, 10, index);
    const float kept = Frames(camera, 0, index);
    source.m_IgnoreLayers = 1u; // its own layer, 0
    source.UpdateFlare();
    m_Wall.blocked = true;
    // Compared exactly: with the wall blocking, ten ordinary frames would have taken off 0.25.
    EXPECT_EQ(Frames(camera, 10, index), kept);
}

// An element at position 1 stands at the screen centre whatever the source's place on screen.
TEST_F(Flares, AFlareIsDrawnAlongTheLineThroughTheCentre)
{
    Camera& camera = MakeFlareCamera();
    LensFlare& source = MakeSource(Vector3f(3, 3, 10));
    GetTimeManager().SetTime(0);
    // Twenty frames bring the fade to 1, so the element is drawn at full strength.
    Frames(camera, 20, source.GetHandle());
    m_Flare->m_Elements[0].m_Position = 1.0f;
    // Small enough that the corner pixel at (2, 2) stays black while the centre is lit.
    m_Flare->m_Elements[0].m_Size = 3.0f;
    GetRenderManager().RenderCameras();
    EXPECT_GT(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).r, 200);
    EXPECT_EQ(ReadTestPixel(2, 2).r, 0);
    // Position 0 puts the element at the source itself, which is off centre, so the centre goes
    // dark. The changed element is picked up by the next render without another AwakeFromLoad.
    m_Flare->m_Elements[0].m_Position = 0.0f;
    GetRenderManager().RenderCameras();
    EXPECT_EQ(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).r, 0);
}

// GetCell is static and works on numbers alone, so no fixture or device is needed.
TEST(FlareAtlas, CellsFollowTheLayoutTable)
{
    const struct
    {
        int layout;
        uint32_t index;
        float cell[4]; // umin, umax, vmin, vmax with no half texels
    } cases[] = {
        {0, 0, {0, 1, 0, 0.5f}},         {0, 1, {0, 0.5f, 0.5f, 0.75f}}, {0, 4, {0.5f, 1, 0.75f, 1}},
        {1, 0, {0, 1, 0, 0.5f}},         {1, 2, {0, 0.5f, 0.75f, 1}},    {1, 3, {0.5f, 0.75f, 0.5f, 0.625f}},
        {1, 6, {0.75f, 1, 0.625f, 0.75f}}, {3, 3, {0.5f, 1, 0.5f, 1}},   {4, 5, {2 / 3.0f, 1, 1 / 3.0f, 2 / 3.0f}},
    };
    // The layouts divide the texture differently. In layout 4, a grid of three by three, index 5
    // is column 2 of row 1, so u runs from 2/3 to 1 and v from 1/3 to 2/3. Layout 0 gives index 0
    // the full width of the lower half and splits the upper half into four.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.layout << " " << c.index);
        float cell[4];
        Flare::GetCell(c.layout, c.index, 0, 0, cell);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(cell[i], c.cell[i], 1e-6f);
    }
    float cell[4];
    // The half texel insets pull every edge inwards, which keeps filtering from picking up the
    // neighbouring cell: the left edge moves from 0 to 0.01 and the top one from 0.5 to 0.5 - 0.02
    // = 0.48.
    Flare::GetCell(0, 0, 0.01f, 0.02f, cell);
    EXPECT_FLOAT_EQ(cell[0], 0.01f);
    EXPECT_FLOAT_EQ(cell[3], 0.48f);
}
} // namespace

namespace
{
// Both stages come from one program text, separated by the VERTEX and FRAGMENT defines. The
// varying is inserted as an output of the first and an input of the second, so the two
// declarations cannot differ. The position is written here; callers supply just the additional
// statements.
std::string ProgramPass(const char* state, const char* vertexExtra, const char* varying, const char* vertexBody,
                        const char* fragmentBody)
{
    return std::string("Pass {\n") + state +
           "\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n" + vertexExtra + "\nout " + varying +
           ";\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; " + vertexBody +
           " }\n#endif\n#ifdef FRAGMENT\nin " + varying + ";\nout lowp vec4 _glesFragColor;\nvoid main() { " +
           fragmentBody + " }\n#endif\n\"\n} }\n}\n";
}

// With culling, depth writes and depth testing off, whatever is drawn later covers what came
// before. The shader is not added to a script mapper, so tests reach it through the pointer and
// destroy it themselves.
Shader* MakeTestShader(const char* name, const char* tags, const std::string& pass)
{
    const std::string text = std::string("Shader \"") + name + "\" {\nSubShader {\nTags { " + tags +
                             " }\nCull Off ZWrite Off ZTest Always\n" + pass + "}\nFallback Off\n}\n";
    auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(shader);
    shader->SetScriptText(EngineString(text.c_str()));
    return shader;
}

// The plane draws itself as a 4 x 4 quad in its own xy plane.
void DrawPlane()
{
    // Vertices are in local space, and the shader's glstate_matrix_mvp carries them to the plane's
    // place in the world.
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateVertex(-2, -2, 0);
    device.ImmediateVertex(-2, 2, 0);
    device.ImmediateVertex(2, 2, 0);
    device.ImmediateVertex(2, -2, 0);
    device.ImmediateEnd();
}

TEST_F(Decorations, AProjectedMaterialAppearsOnAPlaneOnlyInsideTheFrustum)
{
    // ProgramPass needs a varying, so a dummy float is passed although the fragment stage does not
    // read it.
    Shader* plain = MakeTestShader("Test/Blue", "", ProgramPass("", "", "lowp float unused", "unused = 0.0;",
                                                                "_glesFragColor = vec4(0.0, 0.0, 1.0, 1.0);"));
    // The vertex stage maps the plane through _Projector, and the fragment stage discards whatever
    // falls outside 0 to 1 after the divide by w. The Transparent queue places it after the
    // plane's own blue material.
    Shader* projected = MakeTestShader(
        "Test/Projected", "\"Queue\" = \"Transparent\"",
        ProgramPass("", "uniform highp mat4 _Projector;", "highp vec4 p", "p = _Projector * _glesVertex;",
                    "highp vec2 q = p.xy / p.w; if (q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0) discard; "
                    "_glesFragColor = vec4(1.0, 0.0, 0.0, 1.0);"));
    Material* blue = Material::CreateMaterial(*plain, 0);
    Material* red = Material::CreateMaterial(*projected, 0);

    MakeCamera();
    TestRenderer& plane = MakeRenderer("plane", Vector3f(0, 0, 5));
    // The box matches the quad that DrawPlane emits, 2 units either way in x and y, so culling
    // agrees with what is drawn.
    plane.localBox = AABB(Vector3f(0, 0, 0), Vector3f(2, 2, 0.1f));
    plane.draw = &DrawPlane;
    plane.SetMaterialCount(1);
    plane.SetMaterial(blue, 0);
    Renderer::UpdatePendingRenderers();

    GameObject& holder = MakeObject("projector");
    auto* projector = static_cast<Projector*>(AddComponent(holder, ClassID(Projector), nullptr, nullptr));
    projector->m_Orthographic = true;
    // The size is half the height, so the projection covers 0.5 units either way while the plane
    // reaches 2. That leaves a blue border around the red centre.
    projector->m_OrthographicSize = 0.5f;
    projector->m_Material = red;
    projector->AddToManager();
    // The queue comes from the material's shader, whose Transparent tag stands for 3000.
    EXPECT_EQ(projector->GetRenderQueue(), 3000);

    GetRenderManager().RenderCameras();
    const Pixel centre = ReadTestPixel(kTestWidth / 2, kTestHeight / 2);
    EXPECT_EQ(centre.r, 255);
    EXPECT_EQ(centre.b, 0);
    // This pixel is still on the plane but outside the projection, so the blue must show through
    // unchanged.
    const Pixel aside = ReadTestPixel(kTestWidth / 2 + 16, kTestHeight / 2);
    EXPECT_EQ(aside.r, 0);
    EXPECT_EQ(aside.b, 255);

    // A renderer on an ignored layer is not projected onto.
    projector->m_IgnoreLayers = 1u;
    GetRenderManager().RenderCameras();
    EXPECT_EQ(ReadTestPixel(kTestWidth / 2, kTestHeight / 2).r, 0);

    // The components go before the materials they use, and the materials before their shaders.
    DestroyObjectImmediate(&holder);
    DestroyObjectImmediate(&plane.GetGameObject());
    Object::DestroyObject(blue);
    Object::DestroyObject(red);
    Object::DestroyObject(plain);
    Object::DestroyObject(projected);
}

TEST(ProjectorSettings, QueueAndConsistency)
{
    // This test has no fixture, so the environment is started by hand before an object is
    // produced.
    StartCameraTests();
    auto* projector = static_cast<Projector*>(Object::Produce(ClassID(Projector), 0, kMemBaseObject, kCreateObjectDefault));
    projector->Reset();
    // No material has been assigned here, so this is the projector's own default queue and not one
    // read from a shader.
    EXPECT_EQ(projector->GetRenderQueue(), 2501);
    const struct
    {
        bool orthographic;
        // Perspective lifts near to 0.01 and then far to near + 0.01. Orthographic leaves near
        // alone and keeps far at least 0.01 away on the side it is already on: 4.995 lies below 5
        // and moves to 4.99, while a far equal to near goes up to 5.01.
        float nearValue, farValue, expectNear, expectFar;
    } cases[] = {{false, 0, 0.005f, 0.01f, 0.02f}, {true, 5, 5, 5, 5.01f}, {true, 5, 4.995f, 5, 4.99f}};
    for (const auto& c : cases)
    {
        projector->m_Orthographic = c.orthographic;
        projector->m_NearClipPlane = c.nearValue;
        projector->m_FarClipPlane = c.farValue;
        projector->CheckConsistency();
        EXPECT_FLOAT_EQ(projector->m_NearClipPlane, c.expectNear);
        EXPECT_FLOAT_EQ(projector->m_FarClipPlane, c.expectFar);
    }
    // Values too close to zero are moved out to 1e-8 with their sign kept, and an exact zero
    // counts as positive. This keeps later divisions by them finite.
    projector->m_FieldOfView = -1e-12f;
    projector->m_AspectRatio = 0.0f;
    projector->CheckConsistency();
    EXPECT_EQ(projector->m_FieldOfView, -1e-8f);
    EXPECT_EQ(projector->m_AspectRatio, 1e-8f);
    Object::DestroyObject(projector);
}
} // namespace
