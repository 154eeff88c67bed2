/*
 * Starts the engine for the test binary and gives each navigation test its own managers, mesh
 * asset and settings. SetUp puts the time manager, layers and settings into the manager context
 * before it fetches the navigation manager; LoadGrid then turns a grid into tile bytes and has the
 * settings load them. The Make helpers note the instance ID of each object they create in made,
 * which TearDown walks before it destroys the settings and checks that the manager has let go of
 * everything. Step moves the clock, then runs the navigation update.
 */
#include "Runtime/Navigation/Tests/NavigationTestEnvironment.h"

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
class NavigationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { StartNavigationTests(); }
};
// Registered by a static initialiser because googletest needs its environments before
// RUN_ALL_TESTS. It takes ownership of the object, so nothing here may delete it.
const ::testing::Environment* const gNavigationEnvironment =
    ::testing::AddGlobalTestEnvironment(new NavigationEnvironment);

// The cast is unchecked and relies on T::kClassID naming T's own class.
template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

void StartNavigationTests()
{
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kGfxOpenGLESModule, &kTexturesModule,
        &kMeshesModule,     &kPlayerModule,      &kMaterialsModule, &kLightingModule,  &kCameraModule,
        &kRenderersModule,  &kNavigationModule};
    StartEngineForTests(kModules);
}

NavGridDesc OpenGrid(int tiles)
{
    NavGridDesc desc;
    desc.tilesX = desc.tilesZ = tiles;
    desc.cellsPerTile = 8;
    // A cell holds its area plus one: 1 is a walkable cell of area 0, and 0 is a blocked cell.
    desc.cells.assign(size_t(desc.Columns() * desc.Rows()), 1);
    return desc;
}

// Cells lie row by row along x, so with 16 columns cell (3, 2) is at index 35. An x of Columns()
// or more would land in a later row.
void BlockCell(NavGridDesc& desc, int x, int z) { desc.cells[size_t(z * desc.Columns() + x)] = 0; }
// Areas run from 0 to 254: area 3 is stored as 4, while 255 would wrap to 0 and mean blocked.
void SetCellArea(NavGridDesc& desc, int x, int z, uint8_t area) { desc.cells[size_t(z * desc.Columns() + x)] = uint8_t(area + 1); }

void NavSceneTest::SetUp()
{
    time = Produce<TimeManager>();
    Object::AllocateAndAssignInstanceID(time);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->Reset();
    time->SetTimeScale(1.0f);
    time->ResetTime();
    time->SetCaptureFrameRate(30);
    layers = Produce<NavMeshLayers>();
    layers->Reset();
    SetManagerPtrInContext(ManagerContext::kNavMeshLayers, layers);
    asset = Produce<NavMesh>();
    Object::AllocateAndAssignInstanceID(asset);
    settings = Produce<NavMeshSettings>();
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, settings);
    // The asset has no mesh data yet; LoadGrid fills it and wakes the settings again through this
    // link.
    settings->m_NavMesh = asset;
    manager = GetNavMeshManager();
    ASSERT_NE(manager, nullptr);
}

void NavSceneTest::TearDown()
{
    {
        LogCapture quiet;
        // IDs are kept instead of pointers so that an object the test has already destroyed looks
        // up as null and is skipped.
        for (InstanceID id : made)
            if (Object* object = Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    made.clear();
    // The settings go before the checks, which expect the mesh to be unloaded by then, and before
    // the asset they point to.
    Object::DestroyObject(settings);
    EXPECT_FALSE(manager->HasNavMesh());
    EXPECT_TRUE(manager->GetAgents().empty());
    EXPECT_TRUE(manager->GetObstacles().empty());
    EXPECT_TRUE(manager->GetOffMeshLinks().empty());
    Object::DestroyObject(asset);
    Object::DestroyObject(layers);
    // Cleared first so that the context never points at a destroyed time manager.
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroyObjectImmediate(time);
    Renderer::UpdatePendingRenderers();
    GetScene().ApplyPendingRemovals();
}

void NavSceneTest::LoadGrid(const NavGridDesc& desc)
{
    const std::vector<uint8_t> set = BuildNavTileSet(desc);
    asset->m_MeshData.assign(set.begin(), set.end());
    settings->AwakeFromLoad(kAwakeFromLoadQueue);
    // ASSERT_TRUE returns from LoadGrid only; the calling test carries on after a failed load.
    ASSERT_TRUE(manager->HasNavMesh());
}

GameObject& NavSceneTest::MakeObject(const char* name, const Vector3f& position)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    gameObject.GetTransform().SetPosition(position);
    made.push_back(gameObject.GetInstanceID());
    return gameObject;
}

NavMeshAgent& NavSceneTest::MakeAgent(const char* name, const Vector3f& position)
{
    GameObject& gameObject = MakeObject(name, position);
    return *static_cast<NavMeshAgent*>(AddComponent(gameObject, ClassID(NavMeshAgent), nullptr, nullptr));
}

NavMeshObstacle& NavSceneTest::MakeObstacle(const char* name, const Vector3f& position, const Vector3f& halfSize,
                                            bool carve)
{
    GameObject& gameObject = MakeObject(name, position);
    auto* obstacle = static_cast<NavMeshObstacle*>(AddComponent(gameObject, ClassID(NavMeshObstacle), nullptr, nullptr));
    obstacle->m_Carve = carve;
    obstacle->SetRadius(halfSize.x);
    obstacle->SetHeight(halfSize.y);
    // The radius comes from x, so z is reached by scaling: a half size of (2, 1, 3) gives radius 2
    // and z scale 1.5, and 2 * 1.5 = 3. halfSize.x must not be zero.
    gameObject.GetTransform().SetLocalScale(Vector3f(1.0f, 1.0f, halfSize.z / halfSize.x));
    obstacle->AwakeFromLoad(kAwakeFromLoadQueue);
    return *obstacle;
}

OffMeshLink& NavSceneTest::MakeLink(const Vector3f& start, const Vector3f& end, uint32_t layer)
{
    GameObject& from = MakeObject("link start", start);
    GameObject& to = MakeObject("link end", end);
    GameObject& gameObject = MakeObject("link", start);
    // Kept inactive until both ends and the layer are set, so the link does not become active half
    // configured.
    gameObject.SetActive(false);
    auto* link = static_cast<OffMeshLink*>(AddComponent(gameObject, ClassID(OffMeshLink), nullptr, nullptr));
    link->m_Start = &from.GetTransform();
    link->m_End = &to.GetTransform();
    link->m_NavMeshLayer = layer;
    gameObject.SetActive(true);
    return *link;
}

void NavSceneTest::Step(int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        // The clock moves first so that the navigation update sees this frame's delta time.
        time->Update();
        NavigationFrameUpdate();
    }
}

void NavSceneTest::StepWithoutTime()
{
    time->SetTimeScale(0.0f);
    time->Update();
    NavigationFrameUpdate();
    // Goes back to 1 whatever scale the test had set before.
    time->SetTimeScale(1.0f);
}
