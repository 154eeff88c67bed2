/*
 * Checks what particle rendering asks of the graphics device and which vertices it computes,
 * without looking at pixels. Filled makes a system with a known number of particles by firing one
 * burst, and tests then overwrite its arrays where they need exact values. Some tests call the
 * renderer's Render directly and read the chunk requests and draws that the recording device kept,
 * or the order the particles were left in. Others call ComputeRenderData, GenerateParticleQuads or
 * CalculateRenderedBounds and compare the results with values worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleColor.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Tests/ParticlesTestEnvironment.h"

namespace
{
class ParticleRender : public ParticlesTest
{
protected:
    void SetUp() override
    {
        ParticlesTest::SetUp();
        GameObject& cameraObject = MakeObject("camera", Vector3f(0, 0, -10));
        camera = static_cast<Camera*>(AddComponent(cameraObject, ClassID(Camera), nullptr, nullptr));
        // Render is called directly in these tests, outside the camera loop, so the current camera
        // has to be set by hand.
        GetRenderManager().SetCurrentCamera(camera);
    }
    // A system holding count particles at the origin, born together, each its own seed.
    ParticleSystem& Filled(size_t count)
    {
        ParticleSystem& system = MakeSystem("filled", 7);
        system.m_InitialModule.maxNumParticles = int(count);
        system.m_InitialModule.startLifetime.scalar = 10.0f;
        system.m_InitialModule.startLifetime.BuildOptimized();
        system.m_ShapeModule.enabled = false;
        system.m_EmissionModule.rate.scalar = 0.0f;
        system.m_EmissionModule.m_BurstCount = 1;
        // The burst alone fills the system, as the rate is zero. Its count is 16 bits wide, so
        // Filled can make at most 65535 particles.
        system.m_EmissionModule.cnt[0] = uint16_t(count);
        system.Update(system.GetParticles(), 0.01f, false, false, 0);
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_EQ(system.GetParticleCount(), count);
        return system;
    }
    static ChannelBindings Bindings(bool normals)
    {
        ChannelBindings bindings;
        bindings.Bind(kShaderChannelVertex, GetDefaultTargetForSource(kShaderChannelVertex));
        bindings.Bind(kShaderChannelColor, GetDefaultTargetForSource(kShaderChannelColor));
        bindings.Bind(kShaderChannelTexCoord0, GetDefaultTargetForSource(kShaderChannelTexCoord0));
        if (normals)
            bindings.Bind(kShaderChannelNormal, GetDefaultTargetForSource(kShaderChannelNormal));
        return bindings;
    }
    // Arguments of the chunk requests since the last ClearCalls, in call order; the tests that use
    // it clear right before the Render they measure.
    std::vector<std::string> ChunkRequests()
    {
        std::vector<std::string> out;
        for (const RecordingGfxDevice::Call& call : device.GetCalls("DynamicVBO::GetChunk"))
            out.push_back(call.args);
        return out;
    }

    Camera* camera = nullptr;
};
} // namespace

TEST_F(ParticleRender, SixThousandParticlesDrawInChunksOf5333And667)
{
    ParticleSystem& system = Filled(6000);
    device.ClearCalls();
    RendererOf(system)->Render(0, Bindings(false));
    // A quad has four vertices: 5333 x 4 = 21332, and the remaining 667 x 4 = 2668, the second
    // number of each request.
    EXPECT_EQ(ChunkRequests(), (std::vector<std::string>{"47, 21332, 0, 2", "47, 2668, 0, 2"}));
    EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 2u);
}

TEST_F(ParticleRender, MeshParticlesSplitChunksByTheIndexLimitAndChooseTheirMeshBySeed)
{
    // 300 vertices and 900 indices: 36 particles reach 32400 indices, the 36th joining at 31500.
    Mesh* mesh = NewMeshObject();
    made.push_back(mesh->GetInstanceID());
    std::vector<Vector3f> positions(300, Vector3f(0, 0, 0));
    mesh->SetVertices(positions.data(), 300);
    std::vector<uint16_t> indices(900);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint16_t(i % 300);
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);

    ParticleSystem& system = Filled(100);
    ParticleSystemRenderer& renderer = *RendererOf(system);
    renderer.m_RenderMode = kParticleRenderMesh;
    renderer.m_Mesh[1] = mesh; // a null first slot packs the mesh to the front
    renderer.UpdateCachedMeshes();
    ASSERT_EQ(renderer.GetCachedMesh(0), mesh);
    device.ClearCalls();
    renderer.Render(0, Bindings(false));
    // The 100 particles split into 36, 36 and 28: 36 x 300 = 10800 vertices and 36 x 900 = 32400
    // indices, then 28 x 300 = 8400 and 28 x 900 = 25200.
    EXPECT_EQ(ChunkRequests(), (std::vector<std::string>{"13, 10800, 32400, 0", "13, 10800, 32400, 0",
                                                         "13, 8400, 25200, 0"}));
    EXPECT_TRUE(system.GetParticles().GetUsesAxisOfRotation());

    // Three meshes: r up to a third picks mesh 0 (exactly a third too), then mesh 1, then mesh 2.
    int picks[3] = {0, 0, 0};
    for (uint32_t seed = 0; seed < 3000; ++seed)
    {
        // Repeats the draw that the mesh choice is expected to rest on: a generator seeded with
        // the particle's seed minus a constant. For small seeds the unsigned subtraction wraps,
        // which is well defined.
        Rand random(seed - 1135456673u);
        const float r = Rand::ToFloat(random.Get());
        const int mesh3 = ChooseParticleMesh(seed, 3);
        const int expected = r <= 1.0f / 3.0f ? 0 : r <= 2.0f / 3.0f ? 1 : 2;
        EXPECT_EQ(mesh3, expected) << seed;
        ++picks[mesh3];
    }
    // An even split would give 1000 picks each; 800 leaves room for the randomness of the draws.
    for (int count : picks)
        EXPECT_GT(count, 800);
}

TEST_F(ParticleRender, MeshChunksNeverPass65536Vertices)
{
    // 20000-vertex meshes with few indices: the index limit never ends a chunk, the vertex limit does.
    Mesh* mesh = NewMeshObject();
    made.push_back(mesh->GetInstanceID());
    std::vector<Vector3f> positions(20000, Vector3f(0, 0, 0));
    mesh->SetVertices(positions.data(), 20000);
    const uint16_t tri[3] = {0, 1, 19999};
    mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    ParticleSystem& system = Filled(5);
    ParticleSystemRenderer& renderer = *RendererOf(system);
    renderer.m_RenderMode = kParticleRenderMesh;
    renderer.m_Mesh[0] = mesh;
    renderer.UpdateCachedMeshes();
    device.ClearCalls();
    renderer.Render(0, Bindings(false));
    // Three meshes make 60000 vertices and a fourth would make 80000, past the 65536 that 16-bit
    // indices can reach, so five particles split into 3 and 2, with three indices each.
    EXPECT_EQ(ChunkRequests(), (std::vector<std::string>{"13, 60000, 9, 0", "13, 40000, 6, 0"}));
}

TEST_F(ParticleRender, UnknownRenderAndSortModesDrawNothingOrInStorageOrder)
{
    ParticleSystem& system = Filled(10);
    ParticleSystemRenderer& renderer = *RendererOf(system);
    renderer.m_RenderMode = 7;
    device.ClearCalls();
    renderer.Render(0, Bindings(false));
    EXPECT_EQ(device.CountCalls("DynamicVBO::GetChunk"), 0u);

    renderer.m_RenderMode = kParticleRenderBillboard;
    renderer.m_SortMode = 9;
    std::vector<uint32_t> before(system.GetParticles().randomSeed.begin(), system.GetParticles().randomSeed.end());
    renderer.Render(0, Bindings(false));
    EXPECT_EQ(std::vector<uint32_t>(system.GetParticles().randomSeed.begin(), system.GetParticles().randomSeed.end()),
              before);
    // Calls were last cleared before the first Render, so this also shows that the unknown render
    // mode drew nothing.
    EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 1u);
}

TEST_F(ParticleRender, SortModesOrderByDepthAndAge)
{
    ParticleSystem& system = Filled(3);
    ParticleBuffer& ps = system.GetParticles();
    ParticleSystemRenderer& renderer = *RendererOf(system);
    // The camera looks along +z from z = -10: camera depths -10, -2, -5 for world z 0, -8, -5.
    const float z[3] = {0.0f, -8.0f, -5.0f};
    const float age[3] = {0.3f, 0.1f, 0.2f};
    for (size_t i = 0; i < 3; ++i)
    {
        ps.position[i] = Vector3f(0, 0, z[i]);
        ps.lifetime[i] = ps.startLifetime[i] - age[i];
        // The seeds serve as labels: they move with their particles, so reading them back gives
        // the order.
        ps.randomSeed[i] = uint32_t(i);
    }
    struct Case
    {
        int mode;
        std::vector<uint32_t> order;
    };
    // Farthest first means z 0, -5, -8, so 0, 2, 1; ages 0.3, 0.1, 0.2 give 1, 2, 0 youngest
    // first. Each case starts from the order the one before it left, and the second order differs
    // from the other two, so a case can't pass on a leftover order.
    const Case cases[] = {{kParticleSortByDistance, {0, 2, 1}}, {kParticleSortYoungestFirst, {1, 2, 0}},
                          {kParticleSortOldestFirst, {0, 2, 1}}};
    for (const Case& c : cases)
    {
        renderer.m_SortMode = c.mode;
        Camera& cam = *camera;
        cam.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -10));
        float view[16];
        Matrix4x4f worldToCamera = cam.GetWorldToCameraMatrix();
        std::memcpy(view, worldToCamera.GetPtr(), sizeof(view));
        // No camera loop runs here to hand the view to the device, so the test passes the camera's
        // matrix on itself.
        device.SetViewMatrix(view);
        renderer.Render(0, Bindings(false));
        EXPECT_EQ(std::vector<uint32_t>(ps.randomSeed.begin(), ps.randomSeed.end()), c.order) << c.mode;
    }
}

TEST_F(ParticleRender, ColourOverLifetimeAndSheetFramesInTheRenderData)
{
    ParticleSystem& system = Filled(2);
    ParticleBuffer& ps = system.GetParticles();
    for (size_t i = 0; i < 2; ++i)
        ps.lifetime[i] = ps.startLifetime[i] * 0.5f; // normalized age 0.5
    ps.color[0] = ColorRGBA32(255, 255, 255, 255);
    ps.color[1] = ColorRGBA32(128, 128, 128, 128);
    ColorModule& color = *system.m_ColorModule;
    color.enabled = true;
    color.gradient.minMaxState = kMMGGradient;
    color.gradient.maxGradient.key[0] = ColorRGBA32(255, 0, 0, 255);
    color.gradient.maxGradient.key[1] = ColorRGBA32(0, 0, 255, 0);
    system.m_UVModule->enabled = true;
    system.m_UVModule->tilesX = system.m_UVModule->tilesY = 2;
    system.m_UVModule->frameOverTime.scalar = 0.6f;

    ColorRGBA32 colors[2];
    float sizes[2];
    ParticleRenderData data;
    data.colors = colors;
    data.sizes = sizes;
    data.capacity = 2;
    // Fills the caller's colors and sizes for particles 0 and 1, and sets uvFrames itself, as the
    // sheet module is on.
    system.ComputeRenderData(ps, data, 0, 2);
    // Half way from red to transparent blue: 0x7F in red, blue and alpha (hand-worked packed lerp),
    // then modulated into the start colours.
    EXPECT_EQ(colors[0].GetUInt32(), 0x7F7F007Fu);
    // The gray start colour scales the gradient: 128 x 127 / 255 is about 63.7, which comes out as
    // 64, or 0x40, in red, blue and alpha.
    EXPECT_EQ(colors[1].GetUInt32(), 0x40400040u);
    ASSERT_NE(data.uvFrames, nullptr);
    EXPECT_NEAR(data.uvFrames[0], 0.6f, 1e-6f);

    // A 2x2 sheet at 0.6: frame 2 (column 0, row 1), the next frame 3, blend 0.4.
    QuadGenerationParams params;
    params.viewMatrix.SetIdentity();
    params.tilesX = params.tilesY = 2;
    // 0.6 x 4 tiles = 2.4: the whole part is the frame, the fraction the blend towards the next
    // one.
    params.tileCount = 4;
    params.tileWidth = params.tileHeight = 0.5f;
    params.hasUVFrames = true;
    params.sizeOffset = 100.0f;
    params.normalBase = Vector3f(0, 0, 1);
    params.rightAxis = Vector3f(1, 0, 0);
    params.upAxis = Vector3f(0, 1, 0);
    params.cameraVelocity = Vector3f(0, 0, 0);
    ParticleQuadVertex quad[4];
    Matrix4x4f identity;
    identity.SetIdentity();
    GenerateParticleQuads(reinterpret_cast<uint8_t*>(quad), params, ps, data, 0, 1, identity, identity, 0);
    // Rows count down from the top of the sheet while v grows upward, so row 1 covers v 0 to 0.5.
    // The vertices run clockwise from the top left.
    const float uv[4][2] = {{0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}};
    const float next[4][2] = {{0.5f, 0.5f}, {1, 0.5f}, {1, 0}, {0.5f, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(quad[k].uv[0], uv[k][0]) << k;
        EXPECT_EQ(quad[k].uv[1], uv[k][1]) << k;
        // The tangent carries the next frame's coordinates in its first two parts and the blend in
        // the third.
        EXPECT_EQ(quad[k].tangent[0], next[k][0]) << k;
        EXPECT_EQ(quad[k].tangent[1], next[k][1]) << k;
        EXPECT_NEAR(quad[k].tangent[2], 0.4f, 1e-5f);
    }
    // uvFrames was set by ComputeRenderData and is the caller's to free, while colors and sizes
    // live on the stack.
    ZANTH_FREE(kMemParticles, data.uvFrames);
}

TEST_F(ParticleRender, BillboardCornersAndTheScreenSizeLimit)
{
    ParticleSystem& system = Filled(1);
    ParticleBuffer& ps = system.GetParticles();
    ps.position[0] = Vector3f(0, 0, -5);
    ps.rotation[0] = 0.0f;
    ColorRGBA32 colors[1] = {ColorRGBA32(1, 2, 3, 4)};
    float sizes[1] = {1.0f};
    ParticleRenderData data;
    data.colors = colors;
    data.sizes = sizes;
    data.capacity = 1;
    QuadGenerationParams params;
    params.sizeOffset = 10.0f;
    params.normalBase = Vector3f(0, 0, 1);
    ParticleQuadVertex quad[4];
    Matrix4x4f identity;
    identity.SetIdentity();
    GenerateParticleQuads(reinterpret_cast<uint8_t*>(quad), params, ps, data, 0, 1, identity, identity, 0);
    const float corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(quad[k].position.x, corners[k][0]) << k;
        EXPECT_FLOAT_EQ(quad[k].position.y, corners[k][1]) << k;
        EXPECT_EQ(quad[k].position.z, -5.0f);
        EXPECT_EQ(quad[k].color, ColorRGBA32(1, 2, 3, 4).GetUInt32());
    }
    // Rotated a quarter turn, corner 0 moves to the top right.
    ps.rotation[0] = 1.5707964f;
    GenerateParticleQuads(reinterpret_cast<uint8_t*>(quad), params, ps, data, 0, 1, identity, identity, 0);
    // Corner 0 started at (-0.5, 0.5), so a positive angle turns the quad clockwise with x to the
    // right and y up.
    EXPECT_NEAR(quad[0].position.x, 0.5f, 1e-6f);
    EXPECT_NEAR(quad[0].position.y, 0.5f, 1e-6f);
    // A perspective limit of 0.05 per unit of depth: 0.25 at depth 5.
    params.sizeOffset = 0.0f;
    // The limit is the offset plus the slope times view z: 0 + -0.05 x -5 = 0.25, which caps the
    // size of 1.
    params.sizeSlope = -0.05f;
    ps.rotation[0] = 0.0f;
    GenerateParticleQuads(reinterpret_cast<uint8_t*>(quad), params, ps, data, 0, 1, identity, identity, 0);
    EXPECT_NEAR(quad[1].position.x - quad[0].position.x, 0.25f, 1e-6f);
}

TEST_F(ParticleRender, RenderedBoundsTakeChildBoxesIntoTheDrawingRenderersSpace)
{
    ParticleSystem& root = MakeSystem("root", 1, Vector3f(5, 0, 0));
    root.GetState().boundsMin = Vector3f(-1, -1, -1);
    root.GetState().boundsMax = Vector3f(1, 1, 1);
    // A local-space child turned a quarter about z: its box x 0..4 becomes world y 0..4 around x 15.
    ParticleSystem& local = MakeSystem("local child", 2, Vector3f(15, 0, 0), false);
    local.GetGameObject().GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, 1.5707964f)));
    local.GetGameObject().GetTransform().SetParent(&root.GetGameObject().GetTransform());
    local.GetState().boundsMin = Vector3f(0, -1, -1);
    local.GetState().boundsMax = Vector3f(4, 1, 1);
    // A world-space child: its box is already in the world.
    ParticleSystem& world = MakeSystem("world child", 3, Vector3f(-30, 0, 0), false);
    // If this box were also moved by the child's transform at x -30, the result's minimum x would
    // fall far below -1.
    world.GetSettings().moveWithTransform = false;
    world.GetGameObject().GetTransform().SetParent(&root.GetGameObject().GetTransform());
    world.GetState().boundsMin = Vector3f(20, 0, 0);
    world.GetState().boundsMax = Vector3f(22, 1, 1);

    MinMaxAABB box;
    // The root's space has its origin at world x 5. There the root's own box is -1 to 1, the local
    // child's is x 9 to 11 and y 0 to 4, and the world child's is x 15 to 17. Their union runs
    // from (-1, -1, -1) to (17, 4, 1).
    CalculateRenderedBounds(root, box, true);
    const Vector3f expectedMin(-1, -1, -1), expectedMax(17, 4, 1);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(box.m_Min[k], expectedMin[k], 1e-4f) << k;
        EXPECT_NEAR(box.m_Max[k], expectedMax[k], 1e-4f) << k;
    }
}
