// A script behaviour builds what it draws through the engine API (a quad mesh with a copied, tinted
// material, a texture painted pixel by pixel, a sprite of it on a sprite renderer) and finds the main
// camera; the camera then draws it on the headless OpenGL ES 3 context and the frame is read back.

#include <fstream>
#include <sstream>

#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace ZE = ZanthEngine;

namespace
{
constexpr const char* kPaintingImage = "RenderingTests.dll";

// Builds the scene in Start: the quad object of the level gets a mesh and a green copy of the source
// material; a new sprite object shows a painted 4 x 4 texture, tinted and sorted above the quad.
struct PaintingDirector : ZE::ScriptBehaviour
{
    static ZE::Material* s_Source;

    void Start()
    {
        m_Camera = ZE::Camera::get_main();
        ZE::GameObject* quad = ZE::GameObject::Find(Script::NewString("quad"));
        const ZE::Vector3 corners[] = {{-1.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-1.5f, 0.5f, 0}};
        ZE::Mesh* mesh = RenderingApiTesting::NewWhiteQuadMesh(corners);
        Script::Cast<ZE::MeshFilter>(quad->GetComponent(Script::TypeOf<ZE::MeshFilter>()))->set_mesh(mesh);
        ZE::Material* green = ZE::Material::New(s_Source);
        green->SetColor(ZE::Shader::PropertyToID(Script::NewString("_Color")), ZE::Color(0, 1, 0, 1));
        // The quad's own white texture: a material draws its texture, not one an earlier draw left bound.
        ZE::Texture2D* white = ZE::Texture2D::New(1, 1, ZE::TextureFormat::RGBA32, false);
        white->SetPixel(0, 0, ZE::Color(1, 1, 1, 1));
        white->Apply();
        green->set_mainTexture(white);
        Script::Cast<ZE::Renderer>(quad->GetComponent(Script::TypeOf<ZE::Renderer>()))->set_sharedMaterial(green);

        m_Drawing = ZE::Texture2D::New(4, 4, ZE::TextureFormat::RGBA32, false);
        System::Array* texels = Script::NewArray<ZE::Color>(16);
        for (int i = 0; i < 16; ++i)
            texels->Elements<ZE::Color>()[i] = ZE::Color(1, 1, 0, 1);
        m_Drawing->SetPixels(texels);
        m_Drawing->set_filterMode(ZE::FilterMode::Point);
        m_Drawing->Apply();
        ZE::GameObject* holder = ZE::GameObject::New("sprite");
        holder->get_transform()->set_position(ZE::Vector3(0.5f, 0, 0));
        ZE::SpriteRenderer* sprite = holder->AddComponent<ZE::SpriteRenderer>();
        sprite->set_sprite(ZE::Sprite::Create(m_Drawing, ZE::Rect(0, 0, 4, 4), ZE::Vector2(0.5f, 0.5f), 4));
        sprite->set_sharedMaterial(s_Source);
        sprite->set_color(ZE::Color(1, 0.5f, 1, 1));
        sprite->set_sortingOrder(5);
    }

    ZE::Camera* m_Camera;
    ZE::Texture2D* m_Drawing;

    ZANTH_MANAGED_CLASS(PaintingDirector);
};
ZE::Material* PaintingDirector::s_Source = nullptr;

ZANTH_REGISTER(PaintingDirector)
{
    c.Name("Tests", "PaintingDirector").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(m_Camera);
    ZANTH_FIELD(m_Drawing);
    ZANTH_METHOD(Start);
}

class RenderingScriptPixels : public RenderingApiTesting::RenderingApiTest
{
protected:
    RenderingScriptPixels()
    {
        static const bool registered = [] {
            StartPlayerEngineOnce();
            Script::RegisterClass<PaintingDirector>(Script::CreateImage(kPaintingImage));
            return true;
        }();
        (void)registered;
        extraAssemblies.push_back(kPaintingImage);
    }
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        device = StartHeadlessFrames();
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
    }
    void TearDown() override
    {
        SetScreenReadingAllowed(true);
        PaintingDirector::s_Source = nullptr;
        if (Object* sprite = GameObjectNamed("sprite"))
            Keep(sprite);
        RenderingApiTest::TearDown();
    }
    static Object* GameObjectNamed(const char* name)
    {
        ZE::GameObject* found = ZE::GameObject::Find(Script::NewString(name));
        return found != nullptr ? ScriptingObjectToObject(found) : nullptr;
    }
    // The scene of the level: a main camera 4 units tall over the 64 pixels, and an empty quad object.
    void MakeLevel()
    {
        MakeMainCamera();
        GameObject& quad = MakeGameObject("quad");
        AddComponentTo<::MeshFilter>(quad);
        AddComponentTo<::MeshRenderer>(quad);
    }
    // Runs the behaviour's Start as the engine would, on an object of its own.
    PaintingDirector* StartDirector()
    {
        GameObject& holder = MakeGameObject("director");
        Script::Class* klass = Script::ClassOf<PaintingDirector>();
        Keep(CreateScriptAssetForClass(klass));
        EngineString error;
        auto* behaviour =
            static_cast<::ScriptBehaviour*>(AddComponent(holder, ClassID(ScriptBehaviour), klass, &error));
        EXPECT_NE(behaviour, nullptr) << error.c_str();
        auto* director = reinterpret_cast<PaintingDirector*>(ObjectToScriptingObject(behaviour));
        director->Start();
        Renderer::UpdatePendingRenderers();
        return director;
    }
    // The frame's pixel of a world point on z = 0: 16 pixels a unit, the origin in the middle.
    static Pixel At(float x, float y) { return ReadTestPixel(int(32 + 16 * x), int(32 + 16 * y)); }

    GfxDeviceGLES30* device = nullptr;
};

void ExpectPixel(const Pixel& p, int r, int g, int b, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(p.r, r, 2);
    EXPECT_NEAR(p.g, g, 2);
    EXPECT_NEAR(p.b, b, 2);
}

bool SameColor(const ZE::Color& c, int r, int g, int b)
{
    return std::abs(c.r * 255 - float(r)) < 3 && std::abs(c.g * 255 - float(g)) < 3 && std::abs(c.b * 255 - float(b)) < 3;
}
} // namespace

TEST_F(RenderingScriptPixels, AScriptBuildsWhatTheMainCameraDraws)
{
    PaintingDirector::s_Source = Wrap<ZE::Material>(SpriteMaterial());
    MakeLevel();
    PaintingDirector* director = StartDirector();
    ASSERT_NE(director->m_Camera, nullptr);
    EXPECT_EQ(director->m_Camera, Wrap<ZE::Camera>(ScriptingObjectToOrThrow<::Camera>(ZE::Camera::get_main())));

    device->BeginFrame();
    GetRenderManager().RenderCameras();
    // The quad alone is green; the sprite, tinted (1, 0.5, 1) over its yellow texels, lies above it.
    ExpectPixel(At(-1.0f, 0.0f), 0, 255, 0, "quad alone");
    ExpectPixel(At(0.25f, 0.0f), 255, 128, 0, "sprite over the quad");
    ExpectPixel(At(0.75f, 0.0f), 255, 128, 0, "sprite alone");
    ExpectPixel(At(1.5f, 1.5f), 0, 0, 0, "background");
    ExpectPixel(At(-1.0f, 0.75f), 0, 0, 0, "above the quad");

    // The frame read into a texture by the script shows the same colours.
    ZE::Texture2D* frame = ZE::Texture2D::New(kTestWidth, kTestHeight, ZE::TextureFormat::ARGB32, false);
    Keep(ScriptingObjectToOrThrow<::Texture2D>(frame));
    {
        LogCapture log;
        frame->ReadPixels(ZE::Rect(0, 0, kTestWidth, kTestHeight), 0, 0);
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    }
    EXPECT_TRUE(SameColor(frame->GetPixel(32 - 16, 32), 0, 255, 0));
    EXPECT_TRUE(SameColor(frame->GetPixel(32 + 4, 32), 255, 128, 0));
    EXPECT_TRUE(SameColor(frame->GetPixel(60, 60), 0, 0, 0));
    // Once a downloaded texture has switched screen reading off, the read is refused.
    SetScreenReadingAllowed(false);
    EXPECT_EQ(RenderingApiTesting::Raised([&] { frame->ReadPixels(ZE::Rect(0, 0, 4, 4), 0, 0); }),
              "SecurityException: Reading from the screen is not allowed when you have used a downloaded texture "
              "without proper crossdomain.xml authorization");
    device->EndFrame();

    // The drawing stored as PNG and loaded back has the same pixels.
    System::Array* png = director->m_Drawing->EncodeToPNG();
    ZE::Texture2D* loaded = ZE::Texture2D::New(1, 1);
    Keep(ScriptingObjectToOrThrow<::Texture2D>(loaded));
    ASSERT_TRUE(loaded->LoadImage(png));
    System::Array* before = director->m_Drawing->GetPixels();
    System::Array* after = loaded->GetPixels();
    ASSERT_EQ(after->get_Length(), before->get_Length());
    for (int i = 0; i < before->get_Length(); ++i)
        EXPECT_TRUE(SameColor(after->Elements<ZE::Color>()[i], 255, 255, 0)) << i;
}
