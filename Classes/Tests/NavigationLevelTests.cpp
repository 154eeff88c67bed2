// Navigation in the player's engine: the sample's maze level as the data builder writes it, the managed
// agent, obstacle, link and layer members, and a level of three agents walking to their targets round a
// carving obstacle, stepped in the navigation frame phase and drawn by a camera looking down on the
// headless OpenGL ES 3 context, every pixel compared with the frame the agents' positions should give.

#include <cmath>
#include <string>

#include "Classes/Tests/BuiltFileObjects.h"
#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Runtime/AssetFiles/SerializedFile.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/NavMesh/NavMeshTileBuilder.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/NavigationBindings.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace
{
namespace ZN = ZanthEngine;

// The local ids of a built file's objects of a class.
std::vector<int32_t> LocalIDsOfClass(const std::string& path, int classID)
{
    SerializedFile file;
    std::vector<int32_t> found;
    // A file that cannot be read gives an empty list, which the callers' check for exactly one id
    // turns into a test failure.
    if (!file.InitializeRead(path.c_str(), ResourceImageGroup(), SerializedFile::kFileCacheBlockSize, 2, 0))
        return found;
    DynamicArray<int32_t> ids(kMemTempAlloc);
    file.GetAllFileIDs(ids);
    for (int32_t id : ids)
        if (file.GetClassID(id) == classID)
            found.push_back(id);
    return found;
}
} // namespace

// The sample's maze level walks on a mesh of its open cells; mainData holds the project's layers.
TEST(NavigationData, TheSampleMazeCarriesItsNavigationMeshAndMainDataTheLayers)
{
    StartPlayerEngineOnce();
    TemporaryFolder folder;
    const ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + folder.Path("Data"));
    ASSERT_EQ(built.exitCode, 0) << built.output;
    // The persistent manager is made only if nothing has made it yet, and before the objects of
    // the built files are loaded.
    if (GetPersistentManagerPtr() == nullptr)
        InitPersistentManager();
    BuiltFileObjects objects(folder.Path("Data"));

    // The ids are looked up by class, so the test does not depend on the numbers the builder gives
    // its objects. Exactly one object of the class is expected in the file.
    const std::vector<int32_t> layerIDs = LocalIDsOfClass(folder.Path("Data/mainData"), ClassID(NavMeshLayers));
    ASSERT_EQ(layerIDs.size(), 1u);
    auto* layers = ObjectCast<NavMeshLayers>(objects.Load(folder.Path("Data/mainData"), layerIDs[0]));
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->GetLayer(2).name, "Jump");
    EXPECT_EQ(layers->GetLayerCost(2), 2.0f);

    const std::vector<int32_t> settingsIDs = LocalIDsOfClass(folder.Path("Data/level0"), ClassID(NavMeshSettings));
    ASSERT_EQ(settingsIDs.size(), 1u);
    auto* settings = ObjectCast<NavMeshSettings>(objects.Load(folder.Path("Data/level0"), settingsIDs[0]));
    ASSERT_NE(settings, nullptr);
    NavMesh* asset = settings->GetNavMeshAsset();
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->GetName(), "MazeNavMesh");
    ASSERT_NE(asset->GetInternalNavMesh(), nullptr);
    // One square polygon an open cell: 4 + 5 + 4 of the maze's rows.
    const dtMeshTile* tile = TileAtIndex(asset->GetInternalNavMesh(), 0);
    // An unused tile slot has a null header, so this is checked before the polygon count is read.
    ASSERT_NE(tile->header, nullptr);
    EXPECT_EQ(tile->header->polyCount, 13);
}

namespace
{
// The scene's navigation on a grid of 0.25-unit cells over x and z in [-2, 2], agents of radius 0.1.
class NavigationLevel : public RenderingApiTesting::RenderingApiTest
{
protected:
    // Puts a clock, layers and a navigation mesh of the test's own into the manager context. The
    // previous clock and layers are remembered first so that TearDown can put them back.
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        BuildMessageTablesOnce();
        savedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = Make<TimeManager>();
        time->Reset();
        time->SetTimeScale(1.0f);
        time->ResetTime();
        // A capture rate of 30 makes every clock update a step of 1/30 second whatever the real
        // time, so frame counts in the tests stand for fixed distances: 30 frames at speed 2 are
        // at most 2 units.
        time->SetCaptureFrameRate(30);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        savedLayers = GetManagerPtrFromContext(ManagerContext::kNavMeshLayers);
        layers = Make<NavMeshLayers>();
        layers->Reset();
        SetManagerPtrInContext(ManagerContext::kNavMeshLayers, layers);

        // Two tiles of 8 cells of 0.25 units make 4 units a side, which from the origin at -2
        // reaches to 2.
        NavGridDesc grid;
        grid.tilesX = grid.tilesZ = 2;
        grid.cellsPerTile = 8;
        grid.cellSize = 0.25f;
        grid.origin = Vector3f(-2, 0, -2);
        grid.walkableRadius = 0.1f;
        asset = Make<NavMesh>();
        const std::vector<uint8_t> set = BuildNavTileSet(grid);
        // The tile set is copied into the asset as serialized data and Create builds the mesh from
        // it, the way a loaded asset gets its mesh.
        asset->m_MeshData.assign(set.begin(), set.end());
        asset->Create();
        settings = Make<NavMeshSettings>();
        // The settings get their mesh and their place in the context before they awake, since it
        // is the awakening that hands the mesh to the navigation manager. The assertion below
        // stops the test if that did not happen.
        settings->m_NavMesh = asset;
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, settings);
        settings->AwakeFromLoad(kAwakeFromLoadQueue);
        ASSERT_TRUE(GetNavMeshManager()->HasNavMesh());
    }
    void TearDown() override
    {
        RenderingApiTest::TearDown();
        // The settings slot is emptied, while layers and clock go back to what SetUp found.
        // Otherwise later tests would go on using this fixture's managers.
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kNavMeshLayers, savedLayers);
        SetManagerPtrInContext(ManagerContext::kTimeManager, savedTime);
    }
    // One frame: the clock, then the navigation phase as the player loop runs it.
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // The clock moves before the phase runs, so agents are stepped by this frame's time
            // and not the last one's.
            time->Update();
            RunFramePhase(FramePhase::kNavigation);
        }
    }
    ::NavMeshAgent& MakeAgent(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = MakeGameObject(name);
        // The object is placed before the agent is added, so the agent starts out at its own
        // position on the mesh.
        gameObject.GetTransform().SetPosition(position);
        auto* agent = AddComponentTo<::NavMeshAgent>(gameObject);
        // These fields are written directly, past the setters, so UpdateCrowdParams has to follow
        // to carry them to the crowd. The radius equals the one the mesh was built for.
        agent->m_Radius = 0.1f;
        agent->m_Speed = 2.0f;
        agent->m_Acceleration = 20.0f;
        // Drawn markers are children of their agents. A turning agent would turn its square too,
        // and the frame comparison knows only squares along the axes.
        agent->SetUpdateRotation(false);
        agent->UpdateCrowdParams();
        return *agent;
    }
    TimeManager* time = nullptr;
    NavMeshLayers* layers = nullptr;
    NavMesh* asset = nullptr;
    NavMeshSettings* settings = nullptr;
    Object* savedTime = nullptr;
    Object* savedLayers = nullptr;
};
} // namespace

// Sets values through the managed wrappers and reads them back there or from the native component,
// so both directions of the bindings are covered.
TEST_F(NavigationLevel, ScriptsDriveAgentsObstaclesLinksAndLayerCosts)
{
    ::NavMeshAgent& native = MakeAgent("walker", Vector3f(-1.5f, 0, -1.5f));
    ZN::NavMeshAgent* agent = Wrap<ZN::NavMeshAgent>(&native);
    ASSERT_NE(agent, nullptr);
    agent->set_speed(3.0f);
    EXPECT_EQ(native.m_Speed, 3.0f);
    agent->set_avoidancePriority(150);
    EXPECT_EQ(agent->get_avoidancePriority(), 99) << "clamped by the native";
    EXPECT_TRUE(agent->SetDestination(ZN::Vector3(1.5f, 0, -1.5f)));
    EXPECT_EQ(agent->get_destination().x, 1.5f);
    // Three frames at speed 3 cover at most 0.3 of the 3 units, so well over 2 must remain while
    // the agent is already moving towards +x.
    Frame(3);
    EXPECT_TRUE(agent->get_hasPath());
    const float remaining = agent->get_remainingDistance();
    EXPECT_GT(remaining, 2.0f);
    EXPECT_GT(agent->get_velocity().x, 0.0f);
    // Two more seconds allow up to 6 units, enough for the rest of the way including speeding up
    // and braking.
    Frame(60);
    EXPECT_LT(agent->get_remainingDistance(), 0.05f);
    agent->ResetPath();
    EXPECT_FALSE(agent->get_hasPath());

    GameObject& post = MakeGameObject("post");
    auto* obstacle = Wrap<ZN::NavMeshObstacle>(AddComponentTo<::NavMeshObstacle>(post));
    obstacle->set_radius(-1.0f);
    // A negative radius is not stored; it is raised to a tiny positive one.
    EXPECT_EQ(obstacle->get_radius(), 1e-5f);
    obstacle->set_carving(true);
    EXPECT_TRUE(post.QueryComponent<::NavMeshObstacle>()->IsCarving());

    GameObject& from = MakeGameObject("from");
    GameObject& to = MakeGameObject("to");
    from.GetTransform().SetPosition(Vector3f(-1, 0, 1));
    to.GetTransform().SetPosition(Vector3f(1, 0, 1));
    GameObject& holder = MakeGameObject("link");
    auto* link = Wrap<ZN::OffMeshLink>(AddComponentTo<::OffMeshLink>(holder));
    link->set_startTransform(Wrap<ZN::Transform>(&from.GetTransform()));
    link->set_endTransform(Wrap<ZN::Transform>(&to.GetTransform()));
    EXPECT_EQ(link->get_endTransform(), Wrap<ZN::Transform>(&to.GetTransform()));
    // Both ends are set by now, each on the mesh and 2 units apart. Updating the positions joins
    // them to the mesh, and a connection other than 0 shows that it worked.
    link->UpdatePositions();
    EXPECT_NE(holder.QueryComponent<::OffMeshLink>()->GetConnection(), 0u);
    EXPECT_FALSE(link->get_occupied());

    // Names are looked up in the layers SetUp reset to their defaults, which include "Jump" at 2.
    // An unknown name gives -1 and no layer.
    EXPECT_EQ(ZN::NavMesh::GetNavMeshLayerFromName(Script::NewString("Jump")), 2);
    EXPECT_EQ(ZN::NavMesh::GetNavMeshLayerFromName(Script::NewString("Lava")), -1);
    ZN::NavMesh::SetLayerCost(5, 4.5f);
    EXPECT_EQ(ZN::NavMesh::GetLayerCost(5), 4.5f);
    // Capturing starts only here, so the one counted message comes from the index 32 below.
    LogCapture capture;
    ZN::NavMesh::SetLayerCost(32, 1.0f);
    EXPECT_EQ(capture.CountContaining("Index out of bounds"), 1u);
}

namespace
{
// A square the frame should show: its centre in world units on the ground, half its side, and its
// colour as bytes from 0 to 255.
struct ExpectedSquare
{
    float x, z, half;
    int r, g, b;
};

// Adds drawing to the navigation level: Mark hangs a coloured square on an object, so it moves
// along with it, and CompareFrame renders and checks the picture against squares computed from
// positions.
class NavigationLevelPixels : public NavigationLevel
{
protected:
    void SetUp() override
    {
        NavigationLevel::SetUp();
        // With no context the device stays null and the test is skipped before anything is drawn.
        device = StartHeadlessFrames();
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        // Looking down from y = 10: right is +x, up is +z, 16 pixels a unit round the origin.
        GameObject& eye = MakeMainCamera();
        eye.GetTransform().SetPosition(Vector3f(0, 10, 0));
        // The pitch is a quarter turn in radians, which points the camera's forward axis straight
        // down.
        eye.GetTransform().SetRotation(EulerToQuaternion(Vector3f(1.5707964f, 0, 0)));
    }
    ZN::Material* Coloured(float r, float g, float b)
    {
        // The source material and the white texture are made on the first call and shared. Each
        // call then copies the source, so setting a colour does not recolour the squares made
        // earlier.
        if (source == nullptr)
        {
            source = SpriteMaterial();
            white = ZN::Texture2D::New(1, 1, ZN::TextureFormat::RGBA32, false);
            Keep(ScriptingObjectToObject(white));
            System::Array* texel = Script::NewArray<ZN::Color>(1);
            // A white texel leaves the material's own colour unchanged, so the pixels can be
            // compared with it directly.
            texel->Elements<ZN::Color>()[0] = ZN::Color(1, 1, 1, 1);
            white->SetPixels(texel);
            white->Apply();
        }
        ZN::Material* material = ZN::Material::New(Wrap<ZN::Material>(source));
        Keep(ScriptingObjectToObject(material));
        material->SetColor(ZN::Shader::PropertyToID(Script::NewString("_Color")), ZN::Color(r, g, b, 1));
        material->set_mainTexture(white);
        return material;
    }
    // A flat square of the half size under the object, lying in the ground plane, facing up.
    void Mark(GameObject& owner, float half, float height, ZN::Material* material)
    {
        GameObject& marker = MakeGameObject("marker");
        AddComponentTo<::MeshFilter>(marker);
        AddComponentTo<::MeshRenderer>(marker);
        // The corners lie in the mesh's own xy plane around its centre. The rotation below lays
        // that plane on the ground; local y then runs towards -z, which makes no difference to a
        // symmetric square.
        const ZN::Vector3 corners[] = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
        ZN::Mesh* mesh = RenderingApiTesting::NewWhiteQuadMesh(corners);
        Keep(ScriptingObjectToObject(mesh));
        ZN::GameObject* managed = Wrap<ZN::GameObject>(&marker);
        Script::Cast<ZN::MeshFilter>(managed->GetComponent(Script::TypeOf<ZN::MeshFilter>()))->set_mesh(mesh);
        Script::Cast<ZN::Renderer>(managed->GetComponent(Script::TypeOf<ZN::Renderer>()))->set_sharedMaterial(material);
        marker.GetTransform().SetParent(&owner.GetTransform(), Transform::kLocalPositionStays);
        marker.GetTransform().SetLocalPosition(Vector3f(0, height, 0));
        marker.GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(-1.5707964f, 0, 0)));
    }
    // Every pixel against the squares (later ones on top) over black, pixels within one of an edge
    // either way; the number of pixels that differ.
    int CompareFrame(const std::vector<ExpectedSquare>& squares)
    {
        // Pending renderer changes are applied before the cameras draw, so the markers appear
        // where the last navigation step left them.
        Renderer::UpdatePendingRenderers();
        device->BeginFrame();
        GetRenderManager().RenderCameras();
        int wrong = 0;
        // One pixel in world units, 0.0625.
        const float margin = 1.0f / 16;
        for (int py = 0; py < kTestHeight; ++py)
            for (int px = 0; px < kTestWidth; ++px)
            {
                // The pixel's centre in world units: px 32 gives (32.5 - 32) / 16 = 0.03125, just
                // right of the origin.
                const float x = (float(px) + 0.5f - 32) / 16, z = (float(py) + 0.5f - 32) / 16;
                int r = 0, g = 0, b = 0;
                bool onEdge = false;
                for (const ExpectedSquare& s : squares)
                {
                    const float dx = std::fabs(x - s.x), dz = std::fabs(z - s.z);
                    // True in a band one pixel wide on both sides of the outline. For the block's
                    // half of 0.5 on the x axis, px 39 (0.46875) and px 40 (0.53125) are skipped,
                    // px 38 (0.40625) must show the block and px 41 (0.59375) must not. A pixel in
                    // any square's band is left out, even if another square covers it.
                    if (dx < s.half + margin && dz < s.half + margin && !(dx < s.half - margin && dz < s.half - margin))
                        onEdge = true;
                    if (dx < s.half && dz < s.half)
                        r = s.r, g = s.g, b = s.b;
                }
                if (onEdge)
                    continue;
                const Pixel p = ReadTestPixel(px, py);
                // Adds at most one for each pixel, however many channels differ. The tolerance of
                // 2 takes up rounding: a colour of 0.5 is 127.5 in bytes and may be stored as 127
                // or 128.
                wrong += std::abs(p.r - r) > 2 || std::abs(p.g - g) > 2 || std::abs(p.b - b) > 2;
            }
        device->EndFrame();
        return wrong;
    }

    GfxDeviceGLES30* device = nullptr;
    ::Material* source = nullptr;
    ZN::Texture2D* white = nullptr;
};
} // namespace

// Checks the walk twice over: by the agents' positions in each step, and by the drawn picture at
// the start, on the way and at the targets.
TEST_F(NavigationLevelPixels, ThreeAgentsWalkRoundACarvingObstacleInTheDrawnFrames)
{
    GameObject& block = MakeGameObject("block");
    block.GetTransform().SetPosition(Vector3f(0, 0.5f, 0));
    auto* obstacle = AddComponentTo<::NavMeshObstacle>(block);
    obstacle->SetRadius(0.5f);
    obstacle->SetHeight(1.0f);
    // The carve flag is written directly, so the awakening after it is what makes the obstacle
    // take it up.
    obstacle->m_Carve = true;
    obstacle->AwakeFromLoad(kAwakeFromLoadQueue);
    Mark(block, 0.5f, 0.5f, Coloured(0.5f, 0.5f, 0.5f));

    // The straight line of "through" crosses the block near z = 0, so that agent must turn aside.
    // The other two walk at z = 1.5 and -1.5, clear of the block, in opposite directions.
    const struct
    {
        const char* name;
        Vector3f start, target;
        int r, g, b;
    } walkers[] = {{"through", Vector3f(-1.5f, 0, -0.1f), Vector3f(1.5f, 0, 0.1f), 255, 0, 0},
                   {"north", Vector3f(-1.5f, 0, 1.5f), Vector3f(1.5f, 0, 1.5f), 0, 255, 0},
                   {"south", Vector3f(1.5f, 0, -1.5f), Vector3f(-1.5f, 0, -1.5f), 0, 0, 255}};
    std::vector<::NavMeshAgent*> agents;
    for (const auto& w : walkers)
    {
        ::NavMeshAgent& agent = MakeAgent(w.name, w.start);
        // Dividing by 255 makes the drawn colour come back as the same bytes the expected squares
        // use. The marker is 0.25 units wide, or 4 pixels.
        Mark(agent.GetGameObject(), 0.125f, 0.1f, Coloured(float(w.r) / 255, float(w.g) / 255, float(w.b) / 255));
        agents.push_back(&agent);
    }
    // Positions are read anew at each call, so the squares describe the moment of the comparison.
    // The order of agents and walkers must stay the same, as colours are paired with positions by
    // index.
    auto expected = [&] {
        std::vector<ExpectedSquare> squares = {{0, 0, 0.5f, 128, 128, 128}};
        for (size_t i = 0; i < agents.size(); ++i)
        {
            const Vector3f p = agents[i]->GetGameObject().GetTransform().GetPosition();
            squares.push_back({p.x, p.z, 0.125f, walkers[i].r, walkers[i].g, walkers[i].b});
        }
        return squares;
    };
    EXPECT_EQ(CompareFrame(expected()), 0) << "before the first step";

    Frame(); // the first pass carves the block out of the mesh
    // Destinations are given only after that pass, so the paths are sought on the mesh that
    // already has the hole.
    for (size_t i = 0; i < agents.size(); ++i)
        ASSERT_TRUE(agents[i]->SetDestination(walkers[i].target));
    float widest = 0.0f;
    // 120 frames are 4 seconds, up to 8 units at speed 2, against 3 units in a straight line. That
    // leaves ample time for the detour and for coming to rest.
    for (int frame = 1; frame <= 120; ++frame)
    {
        Frame();
        const Vector3f p = agents[0]->GetGameObject().GetTransform().GetPosition();
        // Tests the agent's centre against the block's square on the ground. It is checked in
        // every frame because a brief cut through a corner would not show in the end position.
        EXPECT_FALSE(std::fabs(p.x) < 0.5f && std::fabs(p.z) < 0.5f) << "inside the block at frame " << frame;
        widest = std::max(widest, std::fabs(p.z));
        // After one second an agent has gone at most 2 of its 3 units, so this picture catches all
        // three still on their way.
        if (frame == 30)
        {
            EXPECT_EQ(CompareFrame(expected()), 0) << "half-way";
        }
    }
    // The block ends at 0.5, so a largest distance above 0.55 shows a real detour. Without it, an
    // agent that never reached the block would pass the inside check too.
    EXPECT_GT(widest, 0.55f) << "the agent went round the block";
    for (size_t i = 0; i < agents.size(); ++i)
    {
        SCOPED_TRACE(walkers[i].name);
        // The remaining distance is the agent's own account. The positions below confirm it
        // independently.
        EXPECT_LT(agents[i]->GetRemainingDistance(), 0.05f);
        const Vector3f p = agents[i]->GetGameObject().GetTransform().GetPosition();
        EXPECT_NEAR(p.x, walkers[i].target.x, 0.05f);
        EXPECT_NEAR(p.z, walkers[i].target.z, 0.05f);
    }
    EXPECT_EQ(CompareFrame(expected()), 0) << "at the targets";
}
