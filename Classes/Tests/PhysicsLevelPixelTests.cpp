// A level of a floor and a box body that falls onto it, with a script that ray-casts from the main
// camera through the engine API; the camera draws each chosen step on the headless OpenGL ES 3 context,
// and every pixel of the frame is compared with the frame the bodies' poses should give.

#include <cmath>
#include <vector>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Textures/RenderTexture.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/PhysicsQueries.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace
{
namespace ZP = ZanthEngine;
constexpr const char* kPhysicsLevelImage = "PhysicsLevelTests.dll";

// Casts from the main camera along its view, at the height where the box comes to rest, and keeps what
// it hit.
struct CameraRayProbe : ZP::ScriptBehaviour
{
    void Probe()
    {
        ZP::Camera* camera = ZP::Camera::get_main();
        ZP::Vector3 origin = camera->get_transform()->get_position();
        origin.y = -0.75f;
        ZP::RaycastHit hit;
        m_Hit = ZP::Physics::Raycast(origin, camera->get_transform()->get_forward(), hit, 100.0f,
                                     ZP::Physics::kDefaultRaycastLayers);
        m_Distance = m_Hit ? hit.get_distance() : -1.0f;
        m_Collider = m_Hit ? hit.get_collider() : nullptr;
    }
    bool m_Hit;
    float m_Distance;
    ZP::Collider* m_Collider;

    ZANTH_MANAGED_CLASS(CameraRayProbe);
};

ZANTH_REGISTER(CameraRayProbe)
{
    c.Name("Tests", "CameraRayProbe").Parent<ZP::ScriptBehaviour>();
    ZANTH_FIELD(m_Hit);
    ZANTH_FIELD(m_Distance);
    ZANTH_FIELD(m_Collider);
    ZANTH_METHOD(Probe);
}

class PhysicsLevelPixels : public RenderingApiTesting::RenderingApiTest
{
protected:
    PhysicsLevelPixels()
    {
        static const bool registered = [] {
            // A body must reach the colliders it takes.
            BuildMessageTablesOnce();
            Script::RegisterClass<CameraRayProbe>(Script::CreateImage(kPhysicsLevelImage));
            return true;
        }();
        (void)registered;
        extraAssemblies.push_back(kPhysicsLevelImage);
    }
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        device = StartHeadlessFrames();
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        physics = static_cast<PhysicsManager*>(
            Object::Produce(ClassID(PhysicsManager), 0, kMemBaseObject, kCreateObjectDefault));
        physics->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
        physics->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    }
    void TearDown() override
    {
        // The colliders go first, while their manager is still there.
        RenderingApiTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        if (physics != nullptr)
            Object::DestroyObject(physics);
    }
    // A rectangle of w x h around its object's origin, drawn in the colour, with a box collider as deep as 1.
    GameObject& Slab(const char* name, float x, float y, float w, float h, ZP::Material* material)
    {
        GameObject& gameObject = MakeGameObject(name);
        AddComponentTo<::MeshFilter>(gameObject);
        AddComponentTo<::MeshRenderer>(gameObject);
        const ZP::Vector3 corners[] = {{-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
        ZP::Mesh* mesh = RenderingApiTesting::NewWhiteQuadMesh(corners);
        Keep(ScriptingObjectToObject(mesh));
        ZP::GameObject* managed = Wrap<ZP::GameObject>(&gameObject);
        Script::Cast<ZP::MeshFilter>(managed->GetComponent(Script::TypeOf<ZP::MeshFilter>()))->set_mesh(mesh);
        Script::Cast<ZP::Renderer>(managed->GetComponent(Script::TypeOf<ZP::Renderer>()))->set_sharedMaterial(material);
        gameObject.GetTransform().SetPosition(Vector3f(x, y, 0));
        AddComponentTo<::BoxCollider>(gameObject)->SetSize(Vector3f(w, h, 1));
        return gameObject;
    }
    // The level: a main camera 4 units tall over the 64 pixels, a red floor whose top is at y = -1.25 and
    // a green unit box body above it.
    GameObject& MakeLevel()
    {
        MakeMainCamera();
        Slab("floor", 0, -1.5f, 3, 0.5f, ColouredMaterial(1, 0, 0));
        GameObject& box = Slab("box", 0, 1, 1, 1, ColouredMaterial(0, 1, 0));
        AddComponentTo<::Rigidbody>(box);
        Renderer::UpdatePendingRenderers();
        return box;
    }
    CameraRayProbe* MakeProbe()
    {
        GameObject& holder = MakeGameObject("probe");
        Script::Class* klass = Script::ClassOf<CameraRayProbe>();
        Keep(CreateScriptAssetForClass(klass));
        EngineString error;
        auto* behaviour = static_cast<::ScriptBehaviour*>(AddComponent(holder, ClassID(ScriptBehaviour), klass, &error));
        EXPECT_NE(behaviour, nullptr) << error.c_str();
        return reinterpret_cast<CameraRayProbe*>(ObjectToScriptingObject(behaviour));
    }
    // Draws the cameras and counts the pixels that differ from the rectangles (CountPixelsOff).
    int CompareFrame(std::initializer_list<RenderingApiTesting::ExpectedRect> rects)
    {
        Renderer::UpdatePendingRenderers();
        device->BeginFrame();
        GetRenderManager().RenderCameras();
        const int wrong = RenderingApiTesting::CountPixelsOff(rects);
        device->EndFrame();
        return wrong;
    }

    GfxDeviceGLES30* device = nullptr;
    PhysicsManager* physics = nullptr;
};

TEST_F(PhysicsLevelPixels, TheBoxFallsOntoTheFloorInTheFramesAndTheCamerasRayFindsItAtRest)
{
    GameObject& box = MakeLevel();
    CameraRayProbe* probe = MakeProbe();
    const RenderingApiTesting::ExpectedRect floor{-1.5f, -1.75f, 1.5f, -1.25f, 255, 0, 0};
    EXPECT_EQ(CompareFrame({floor, {-0.5f, 0.5f, 0.5f, 1.5f, 0, 255, 0}}), 0) << "before the first step";
    probe->Probe();
    EXPECT_FALSE(probe->m_Hit) << "nothing yet at the height of rest";

    for (int i = 0; i < 150; ++i)
        physics->FixedUpdate();
    const float y = box.GetTransform().GetPosition().y;
    EXPECT_NEAR(y, -0.75f, 0.02f);
    EXPECT_EQ(CompareFrame({floor, {-0.5f, y - 0.5f, 0.5f, y + 0.5f, 0, 255, 0}}), 0) << "at rest on the floor";
    probe->Probe();
    ASSERT_TRUE(probe->m_Hit);
    EXPECT_NEAR(probe->m_Distance, 9.5f, 1e-3f) << "the box's near face";
    EXPECT_EQ(ScriptingObjectToObject(probe->m_Collider), box.QueryComponent<::BoxCollider>());
}

// A square cloth whose top edge lies in a red bar hangs below it, drawn blue by its cloth renderer.
TEST_F(PhysicsLevelPixels, AClothHangingFromABarIsDrawnWhereItHangs)
{
    MakeMainCamera();
    GameObject& bar = Slab("bar", 0, 1, 3, 0.2f, ColouredMaterial(1, 0, 0));
    GameObject& sheet = MakeGameObject("sheet");
    const ZP::Vector3 corners[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    ZP::Mesh* mesh = RenderingApiTesting::NewWhiteQuadMesh(corners);
    Keep(ScriptingObjectToObject(mesh));
    InteractiveCloth& cloth = *AddComponentTo<InteractiveCloth>(sheet);
    ClothAttachment attachment;
    attachment.m_Collider = bar.QueryComponent<::Collider>();
    cloth.m_AttachedColliders.push_back(attachment);
    cloth.SetMesh(static_cast<::Mesh*>(ScriptingObjectToObject(mesh)));
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    ClothRenderer& renderer = *AddComponentTo<ClothRenderer>(sheet);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<::Material>(static_cast<::Material*>(ScriptingObjectToObject(ColouredMaterial(0, 0, 1)))), 0);
    for (int i = 0; i < 30; ++i)
        physics->FixedUpdate();

    Renderer::UpdatePendingRenderers();
    device->BeginFrame();
    GetRenderManager().RenderCameras();
    int clothPixels = 0, strays = 0, inside = 0;
    for (int py = 0; py < kTestHeight; ++py)
        for (int px = 0; px < kTestWidth; ++px)
        {
            const float x = (float(px) + 0.5f - 32) / 16, y = (float(py) + 0.5f - 32) / 16;
            const Pixel p = ReadTestPixel(px, py);
            const bool blue = p.b > 200 && p.r < 40 && p.g < 40;
            // Well inside the hanging square, and well away from it below the bar.
            if (std::fabs(x) < 0.8f && y > -0.8f && y < 0.8f)
                ++inside, clothPixels += blue;
            else if ((std::fabs(x) > 1.2f || y < -1.3f) && y < 0.8f)
                strays += blue || p.r > 40 || p.g > 40 || p.b > 40;
        }
    device->EndFrame();
    EXPECT_EQ(clothPixels, inside) << "the cloth covers the square it hangs in";
    EXPECT_EQ(strays, 0) << "the background elsewhere";
    EXPECT_EQ(renderer.GetUploadedChannels() & ClothRenderer::kPosition, ClothRenderer::kPosition);
    EXPECT_NEAR(renderer.GetClothBounds().m_Center.x, 0, 0.05f);
}
// A skinned square of 9 x 9 vertices on one bone, its character turned a quarter about z, with a skinned
// cloth that lets every vertex fall half a unit below its skinned place: the renderer hands its skinned
// vertices over, the cloth steps and writes back, and the frame shows the square half a unit lower.
TEST_F(PhysicsLevelPixels, ASkinnedClothSagsBelowItsSkinnedMeshInTheFrames)
{
    TimeManager& clock = *UseTestClock();
    clock.SetCaptureFrameRate(50);
    MakeMainCamera();
    ::Mesh& mesh = *Make<::Mesh>();
    mesh.Clear(false);
    constexpr int n = 9;
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colours;
    std::vector<::Vector2f> uvs;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const float u = float(x) / (n - 1), v = float(y) / (n - 1);
            positions.emplace_back(u * 2 - 1, v * 2 - 1, 0.0f);
            normals.emplace_back(0.0f, 0.0f, -1.0f);
            colours.emplace_back(255, 255, 255, 255);
            uvs.emplace_back(u, v);
        }
    std::vector<uint16_t> triangles;
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x)
        {
            const uint16_t a = uint16_t(y * n + x), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    mesh.GetSkin().resize(positions.size());
    for (BoneInfluence& influence : mesh.GetSkin())
        influence.boneIndex[0] = 0, influence.weight[0] = 1;
    Matrix4x4f bind;
    bind.SetIdentity();
    mesh.GetBindPose() = {bind};
    mesh.SetVertices(positions.data(), uint32_t(positions.size()));
    mesh.SetNormals(normals.data(), uint32_t(normals.size()));
    mesh.SetColors32(colours.data(), uint32_t(colours.size()));
    mesh.SetUv(0, uvs.data(), uint32_t(uvs.size()));
    mesh.SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);

    GameObject& character = MakeGameObject("character");
    GameObject& bone = MakeGameObject("bone");
    bone.GetTransform().SetParent(&character.GetTransform());
    // The square turned onto itself: a write-back left turned with the world would sag sideways.
    character.GetTransform().SetRotation(Quaternionf(0, 0, std::sin(0.7853982f), std::cos(0.7853982f)));
    auto& renderer = *AddComponentTo<SkinnedMeshRenderer>(character);
    renderer.m_Quality = 1;
    renderer.m_Bones.push_back(PPtr<Transform>(&bone.GetTransform()));
    renderer.SetMesh(&mesh);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<::Material>(static_cast<::Material*>(ScriptingObjectToObject(ColouredMaterial(0, 0, 1)))), 0);
    renderer.m_UpdateWhenOffscreen = true;
    renderer.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    SkinnedCloth& cloth = *AddComponentTo<SkinnedCloth>(character);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    EXPECT_EQ(renderer.GetSkinnedCloth(), &cloth);
    ASSERT_EQ(cloth.m_Coefficients.size(), size_t(n * n));
    for (ClothConstrainCoefficients& c : cloth.m_Coefficients)
        c.maxDistance = 0.5f;

    // The player's order: late update, the cloth, skinning, the cameras, the visibility changes.
    const auto frame = [&](auto&& look) {
        clock.Update();
        cloth.LateUpdate();
        RunFramePhase(FramePhase::kCloth);
        Renderer::UpdatePendingRenderers();
        device->BeginFrame();
        RunFramePhase(FramePhase::kSkinning);
        GetRenderManager().RenderCameras();
        look();
        device->EndFrame();
        RunFramePhase(FramePhase::kVisibilityChanges);
    };
    int blueAtRest = 0;
    frame([&] { blueAtRest = ReadTestPixel(32, 44).b; });
    EXPECT_GT(blueAtRest, 200) << "the skinned square before the cloth has stepped";
    for (int i = 0; i < 40; ++i)
        frame([] {});
    EXPECT_FLOAT_EQ(cloth.GetCoefficientScale(), 1.0f);

    int sagged = 0, below = 0, vacated = 0, above = 0, strays = 0;
    frame([&] {
        for (int py = 0; py < kTestHeight; ++py)
            for (int px = 0; px < kTestWidth; ++px)
            {
                const float x = (float(px) + 0.5f - 32) / 16, y = (float(py) + 0.5f - 32) / 16;
                const Pixel p = ReadTestPixel(px, py);
                const bool blue = p.b > 200 && p.r < 40 && p.g < 40;
                if (std::fabs(x) < 0.9f && y > -1.4f && y < -1.1f)
                    ++below, sagged += blue;
                else if (std::fabs(x) < 0.9f && y > 0.6f && y < 0.9f)
                    ++above, vacated += !blue;
                else if (std::fabs(x) > 1.1f)
                    strays += blue;
            }
    });
    EXPECT_EQ(sagged, below) << "the cloth hangs half a unit below the skinned square";
    EXPECT_EQ(vacated, above) << "and has left its top";
    EXPECT_EQ(strays, 0) << "straight down, not sideways";

    // Disabled, the cloth lets go of the renderer, which draws the skinned square again.
    cloth.SetEnabled(false);
    EXPECT_EQ(renderer.GetSkinnedCloth(), nullptr);
    int blueAtTop = 0;
    frame([&] { blueAtTop = ReadTestPixel(32, 44).b; });
    EXPECT_GT(blueAtTop, 200);
}
} // namespace
