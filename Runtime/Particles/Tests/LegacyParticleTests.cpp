#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Tests/ParticlesTestEnvironment.h"

namespace
{
class LegacyParticles : public ParticlesTest
{
protected:
    void SetUp() override
    {
        ParticlesTest::SetUp();
        ReseedLegacyParticleGenerators();
    }
    template<class T>
    T& Add(GameObject& gameObject)
    {
        auto* component = static_cast<T*>(AddComponent(gameObject, T::kClassID, nullptr, nullptr));
        return *component;
    }
    // An ellipsoid emitter on a new game object at the origin, listed for the frame's update.
    EllipsoidParticleEmitter& Emitter(const char* name, bool withAnimator)
    {
        GameObject& gameObject = MakeObject(name);
        EllipsoidParticleEmitter& emitter = Add<EllipsoidParticleEmitter>(gameObject);
        if (withAnimator)
            Add<ParticleAnimator>(gameObject);
        emitter.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return emitter;
    }
    void Frame(float dt)
    {
        AdvanceFrame(dt);
        ParticleEmitter::UpdateAllParticleEmitters();
    }
};

void ExpectClose(const Vector3f& a, const Vector3f& b, const std::string& what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A ray-cast door with one floor at y = 0 for single rays.
class FloorRaycast : public IRaycast
{
public:
    int32_t collider = 0;
    int queries = 0;
    bool Raycast(const float origin[3], const float direction[3], float distance, int32_t layerMask,
                 RaycastResult3D& hit) override
    {
        ++queries;
        if (layerMask == 0 || direction[1] >= 0.0f || origin[1] < 0.0f)
            return false;
        const float t = -origin[1] / direction[1];
        if (t > distance)
            return false;
        hit.point[0] = origin[0] + direction[0] * t;
        hit.point[1] = 0.0f;
        hit.point[2] = origin[2] + direction[2] * t;
        hit.normal[0] = hit.normal[2] = 0.0f;
        hit.normal[1] = 1.0f;
        hit.colliderInstanceID = hit.bodyInstanceID = collider;
        return true;
    }
};
} // namespace

TEST_F(LegacyParticles, EmissionCapacityAndRateCap)
{
    EllipsoidParticleEmitter& steady = Emitter("steady", false);
    steady.TimedEmit(1.0f / 60.0f);
    EXPECT_EQ(steady.GetParticles().capacity(), 151u) << "150 + 0.99999994 rounds to 151 in float";
    EXPECT_EQ(steady.GetParticles().size(), 0u) << "0.8333 carried";

    // Without an animator nothing ages: the array stops at the capacity, 51 for 100 a second over 0.5 s.
    EllipsoidParticleEmitter& capped = Emitter("capped", false);
    capped.minEmission = capped.maxEmission = 100.0f;
    capped.maxEnergy = capped.minEnergy = 0.5f;
    for (int frame = 0; frame < 60; ++frame)
        Frame(1.0f / 60.0f);
    EXPECT_EQ(capped.GetParticles().size(), 51u);

    // A frame too short changes nothing.
    const size_t before = steady.GetParticles().size();
    Frame(0.00005f);
    EXPECT_EQ(steady.GetParticles().size(), before);
}

TEST_F(LegacyParticles, SeededFirstParticlesOfTheEllipsoidEmitterAndAnimatorAreGolden)
{
    EllipsoidParticleEmitter& emitter = Emitter("golden", true);
    emitter.minEmission = emitter.maxEmission = 60.0f;
    emitter.rndVelocity = Vector3f(1, 2, 3);
    emitter.tangentVelocity = Vector3f(0.5f, 0, 1);
    emitter.minSize = 0.1f;
    emitter.maxSize = 0.3f;
    auto& animator = *emitter.GetGameObject().QueryComponent<ParticleAnimator>();
    animator.rndForce = Vector3f(1, 1, 1);
    animator.force = Vector3f(0, -1, 0);
    Frame(0.1f);
    const ParticleArray& ps = emitter.GetParticles();
    ASSERT_EQ(ps.size(), 6u);
    // Values of this implementation's draws with the fixed seeds (ellipsoid 3, emitter 5, animator 2).
    struct Golden
    {
        Vector3f position, velocity;
        float size, energy;
    };
    const Golden golden[2] = {
        {{-0.654995203f, 0.335882962f, 0.148263529f}, {-1.29530025f, 0.0894913599f, 1.64266312f}, 0.139443621f,
         3.00099993f},
        {{-0.140537634f, -0.643802762f, 0.0463479385f}, {0.549514294f, -0.781396568f, -0.0853836834f}, 0.296554983f,
         3.00099993f},
    };
    for (size_t i = 0; i < 2; ++i)
    {
        const Particle& p = ps[i];
        ExpectClose(p.m_Position, golden[i].position, "position", 0.0f);
        ExpectClose(p.m_Velocity, golden[i].velocity, "velocity", 0.0f);
        EXPECT_EQ(p.m_Size, golden[i].size);
        EXPECT_EQ(p.m_Energy, golden[i].energy);
    }
}

TEST_F(LegacyParticles, TheAnimatorAgesColoursAndMoves)
{
    GameObject& gameObject = MakeObject("animated");
    ParticleAnimator& animator = Add<ParticleAnimator>(gameObject);
    animator.damping = 0.5f;
    ParticleArray ps(kMemParticles);
    Particle p{};
    p.m_Velocity = Vector3f(1, 0, 0);
    p.m_StartEnergy = 1.0f;
    p.m_Energy = 1.0f + 0.1f + 0.001f;
    p.m_Size = 1.0f;
    ps.push_back(p);
    Particle dying = p;
    dying.m_Energy = 0.05f;
    ps.push_back(dying);
    EmitterParticleInfo info;
    info.useWorldSpace = true;
    animator.UpdateAnimator(ps, info, 0.1f);
    ASSERT_EQ(ps.size(), 1u) << "the particle whose energy ran out is removed";
    EXPECT_NEAR(ps[0].m_Velocity.x, std::pow(0.5f, 0.1f), 1e-6f);
    EXPECT_NEAR(ps[0].m_Position.x, std::pow(0.5f, 0.1f) * 0.1f, 1e-6f);
    // Born with a phase just above 4, clamped: nearly the first key (alpha 10) on its way to the fifth.
    EXPECT_LE(ps[0].m_Color.a, 11);
    EXPECT_EQ(animator.m_Autodestruct, 0);
    // Damping beyond [0, 1] is clamped on reading.
    animator.damping = 2.0f;
    GameObject& holder = MakeObject("copy");
    ParticleAnimator& copy = Add<ParticleAnimator>(holder);
    ReadObjectBytes(copy, WriteObjectBytes(animator));
    copy.SetGameObjectInternal(&holder);
    EXPECT_EQ(copy.damping, 1.0f);
}

TEST_F(LegacyParticles, AOneShotWithAutodestructGoesTheFrameAfterItsLastParticleDies)
{
    auto* calls = static_cast<DelayedCallManager*>(
        Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(calls);
    made.push_back(calls->GetInstanceID());
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
    EllipsoidParticleEmitter& emitter = Emitter("shot", true);
    emitter.m_OneShot = true;
    emitter.minEmission = emitter.maxEmission = 10.0f;
    emitter.minEnergy = emitter.maxEnergy = 0.25f;
    auto& animator = *emitter.GetGameObject().QueryComponent<ParticleAnimator>();
    animator.m_Autodestruct = 1;
    const InstanceID id = emitter.GetGameObject().GetInstanceID();
    Frame(0.1f);
    EXPECT_EQ(emitter.GetParticles().size(), 10u);
    EXPECT_EQ(animator.m_Autodestruct, 2);
    int frames = 1;
    while (!emitter.GetParticles().empty() && frames < 20)
    {
        Frame(0.1f);
        ++frames;
    }
    ASSERT_TRUE(emitter.GetParticles().empty());
    EXPECT_EQ(frames, 4) << "0.25 s plus the first frame's 0.001";
    EXPECT_NE(Object::IDToPointerNoLock(id), nullptr);
    // The next frame finds the array empty and does not fire again: it schedules the destruction.
    Frame(0.1f);
    EXPECT_TRUE(emitter.GetParticles().empty());
    calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(Object::IDToPointerNoLock(id), nullptr);
    made.erase(std::remove(made.begin(), made.end(), id), made.end());
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
}

TEST_F(LegacyParticles, TheWorldColliderBouncesAndPlacesParticlesAboveTheHit)
{
    FloorRaycast floor;
    SetIRaycast(&floor);
    GameObject& gameObject = MakeObject("collider");
    WorldParticleCollider& collider = Add<WorldParticleCollider>(gameObject);
    collider.Reset();
    ParticleArray ps(kMemParticles);
    Particle p{};
    p.m_Position = Vector3f(0, -0.05f, 0);
    p.m_Velocity = Vector3f(0, -1, 0);
    p.m_Size = 2.0f;
    p.m_Energy = p.m_StartEnergy = 5.0f;
    ps.push_back(p);
    Particle resting = p;
    resting.m_Velocity = Vector3f(0, 0, 0);
    ps.push_back(resting);
    EmitterParticleInfo info;
    info.useWorldSpace = true;
    collider.UpdateParticleCollider(ps, info, 0.1f);
    EXPECT_EQ(floor.queries, 1) << "a resting particle is never tested";
    ASSERT_EQ(ps.size(), 2u);
    ExpectClose(ps[0].m_Position, Vector3f(0, 1.02f, 0), "0.51 of the size above the hit");
    ExpectClose(ps[0].m_Velocity, Vector3f(0, 0.5f, 0), "reflected at half speed");
    // Bounce 0 with a kill speed: removed at once.
    collider.m_BounceFactor = 0.0f;
    collider.m_MinKillVelocity = 0.1f;
    ps[0].m_Position = Vector3f(0, -0.05f, 0);
    ps[0].m_Velocity = Vector3f(0, -1, 0);
    collider.UpdateParticleCollider(ps, info, 0.1f);
    EXPECT_EQ(ps.size(), 1u);
    SetIRaycast(nullptr);
}

TEST_F(LegacyParticles, SheetFramesAndTheDepthSort)
{
    GameObject& gameObject = MakeObject("drawn");
    Add<EllipsoidParticleEmitter>(gameObject);
    ParticleRenderer& renderer = Add<ParticleRenderer>(gameObject);
    renderer.Reset();
    EXPECT_EQ(renderer.m_StretchParticles, 0);
    EXPECT_EQ(renderer.m_LengthScale, 2.0f);
    EXPECT_EQ(renderer.m_MaxParticleSize, 0.25f);
    renderer.BuildUVFrames();
    EXPECT_EQ(renderer.GetUVFrameCount(), 0) << "one tile needs no table";
    renderer.m_XTile = 4;
    renderer.m_YTile = 2;
    renderer.BuildUVFrames();
    ASSERT_EQ(renderer.GetUVFrameCount(), 8);
    const Vector4f& r5 = renderer.GetUVFrame(5);
    EXPECT_FLOAT_EQ(r5.x, 0.25f);
    EXPECT_FLOAT_EQ(r5.y, 0.0f);
    EXPECT_FLOAT_EQ(r5.z, 0.25f);
    EXPECT_FLOAT_EQ(r5.w, 0.5f);
    // Four tiles, 1.5 cycles: six frames over a life.
    renderer.m_XTile = 4;
    renderer.m_YTile = 1;
    renderer.m_Cycles = 1.5f;
    renderer.BuildUVFrames();
    Particle p{};
    p.m_StartEnergy = 2.0f;
    const struct
    {
        float energy;
        uint32_t frame;
    } walk[] = {{2.0f, 0}, {1.0f, 3}, {0.0f, 2}, {5.0f, 0}};
    for (const auto& step : walk)
    {
        p.m_Energy = step.energy;
        EXPECT_EQ(renderer.GetFrameIndex(p), step.frame) << step.energy;
    }
    p.m_StartEnergy = 0.0f;
    p.m_Energy = 1.0f;
    EXPECT_EQ(renderer.GetFrameIndex(p), 0u) << "an infinite ratio is clamped to birth";
    // Zero tiles in the data become one.
    renderer.m_XTile = 0;
    renderer.BuildUVFrames();
    EXPECT_EQ(renderer.m_XTile, 1);
}

TEST_F(LegacyParticles, MeshEmittersGuardDegenerateAndDamagedIndexLists)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(mesh);
    made.push_back(mesh->GetInstanceID());
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    mesh->SetVertices(corners, 4);
    GameObject& gameObject = MakeObject("mesh emitter");
    MeshParticleEmitter& emitter = Add<MeshParticleEmitter>(gameObject);
    emitter.SetMesh(mesh);
    emitter.m_InterpolateTriangles = true;
    emitter.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    const struct
    {
        const char* name;
        std::vector<uint16_t> indices;
        int topology;
        bool emits;
    } cases[] = {
        {"a strip of only degenerate triangles", {0, 0, 1, 1, 2, 2}, kMeshTopologyTriangleStrip, false},
        {"a strip with one good triangle", {0, 0, 1, 2, 2}, kMeshTopologyTriangleStrip, true},
        {"a strip of two indices", {0, 1}, kMeshTopologyTriangleStrip, false},
    };
    AdvanceFrame(0.1f);
    for (const auto& c : cases)
    {
        ASSERT_TRUE(mesh->SetIndices(c.indices.data(), uint32_t(c.indices.size()), 0, c.topology, kMeshIndices16Bit))
            << c.name;
        emitter.GetParticles().clear();
        emitter.Emit(20, 10.0f);
        ASSERT_EQ(emitter.GetParticles().size(), 20u) << c.name;
        size_t alive = 0;
        for (const Particle& p : emitter.GetParticles())
        {
            alive += p.m_Energy > 0.0f ? 1 : 0;
            if (p.m_Energy > 0.0f)
            {
                EXPECT_LE(p.m_Position.x + p.m_Position.y, 1.0f + 1e-5f) << c.name;
            }
        }
        EXPECT_EQ(alive, c.emits ? 20u : 0u) << c.name;
    }
    // Systematic: vertices 0, 1, 2, 3, 0, 1, then 2 at the next emission.
    emitter.m_InterpolateTriangles = false;
    emitter.m_Systematic = true;
    emitter.GetParticles().clear();
    emitter.Emit(6, 10.0f);
    const float expectedX[6] = {0, 1, 0, 1, 0, 1};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(emitter.GetParticles()[i].m_Position.x, expectedX[i]) << i;
    EXPECT_EQ(emitter.m_VertexIndex, 2);
}

// The mesh emitter's draws in each of its ways of choosing a point, on a moved, turned and stretched
// emitter with normals: its seeded first particles are golden, so a reordered draw shows.
TEST_F(LegacyParticles, SeededFirstParticlesOfTheMeshEmitterAreGoldenInEachWay)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(mesh);
    made.push_back(mesh->GetInstanceID());
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0.5f)};
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0.6f, 0.8f)};
    mesh->SetVertices(corners, 4);
    mesh->SetNormals(normals, 4);
    GameObject& gameObject = MakeObject("golden mesh emitter", Vector3f(1, 2, 3));
    gameObject.GetTransform().SetLocalRotation(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f));
    gameObject.GetTransform().SetLocalScale(Vector3f(2, 1, 0.5f));
    MeshParticleEmitter& emitter = Add<MeshParticleEmitter>(gameObject);
    emitter.SetMesh(mesh);
    emitter.m_MinNormalVelocity = 0.5f;
    emitter.m_MaxNormalVelocity = 2.0f;
    emitter.rndVelocity = Vector3f(1, 2, 3);
    emitter.localVelocity = Vector3f(0, 1, 0);
    emitter.rndRotation = true;
    emitter.angularVelocity = 90.0f;
    emitter.rndAngularVelocity = 45.0f;
    emitter.minSize = 0.1f;
    emitter.maxSize = 0.4f;
    emitter.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    AdvanceFrame(0.1f);
    const struct
    {
        const char* name;
        bool systematic, triangles;
        std::vector<uint16_t> indices;
        int topology;
    } ways[] = {
        {"a vertex at random", false, false, {0, 1, 2, 1, 3, 2}, kMeshTopologyTriangles},
        {"the vertices in turn", true, false, {0, 1, 2, 1, 3, 2}, kMeshTopologyTriangles},
        {"a point on a triangle", false, true, {0, 1, 2, 1, 3, 2}, kMeshTopologyTriangles},
        {"a point on a strip's triangle", false, true, {0, 1, 2, 3}, kMeshTopologyTriangleStrip},
    };
    // Values of this implementation's draws with the mesh emitter's fixed seed (4), two a way.
    struct Golden
    {
        Vector3f position, velocity;
        float rotation, angularVelocity, size, energy;
    };
    const Golden golden[8] = {
        {{1.0f, 2.02812767f, 3.0f}, {1.33228564f, -0.304618716f, 1.46803594f}, 5.98804712f, 1.65085495f, 0.311731249f, 3.10099983f},
        {{1.0f, 2.03394508f, 3.0f}, {0.681828797f, 0.0187245607f, 0.459021956f}, 3.64093542f, 1.31507671f, 0.17518191f, 3.10099983f},
        {{1.0f, 2.07365704f, 3.0f}, {-1.17564368f, -0.136556268f, -0.71576637f}, 2.93485022f, 1.90084982f, 0.35166797f, 3.10099983f},
        {{2.41421342f, 2.06744218f, 1.58578634f}, {-0.655274749f, 2.82374716f, -1.5436573f}, 3.3005302f, 1.69913936f, 0.108150728f, 3.10099983f},
        {{1.72088456f, 2.72948313f, 2.34901142f}, {-0.144421875f, 2.35234118f, 0.425944209f}, 1.95496833f, 0.939518154f, 0.122793131f, 3.10099983f},
        {{1.66694963f, 2.16151094f, 2.33305025f}, {0.981391907f, 1.61404932f, 0.0922943652f}, 4.07891273f, 2.02240038f, 0.343648463f, 3.10099983f},
        {{2.07178783f, 2.81541491f, 2.07768631f}, {0.580754399f, 3.05216217f, -0.381519049f}, 6.00016689f, 1.15227211f, 0.349606663f, 3.10099983f},
        {{1.10157597f, 2.06027222f, 2.89842415f}, {1.29818225f, -0.752317548f, 1.3408587f}, 2.14910603f, 2.19302893f, 0.358386248f, 3.10099983f},
    };
    const Golden* expected = golden;
    for (const auto& way : ways)
    {
        ASSERT_TRUE(mesh->SetIndices(way.indices.data(), uint32_t(way.indices.size()), 0, way.topology, kMeshIndices16Bit));
        emitter.m_Systematic = way.systematic;
        emitter.m_InterpolateTriangles = way.triangles;
        emitter.GetParticles().clear();
        emitter.Emit(2, 10.0f);
        ASSERT_EQ(emitter.GetParticles().size(), 2u) << way.name;
        for (const Particle& p : emitter.GetParticles())
        {
            const Golden& g = *expected++;
            ExpectClose(p.m_Position, g.position, std::string(way.name) + ": position");
            ExpectClose(p.m_Velocity, g.velocity, std::string(way.name) + ": velocity");
            EXPECT_NEAR(p.m_Rotation, g.rotation, 1e-5f) << way.name;
            EXPECT_NEAR(p.m_AngularVelocity, g.angularVelocity, 1e-5f) << way.name;
            EXPECT_NEAR(p.m_Size, g.size, 1e-6f) << way.name;
            EXPECT_NEAR(p.m_Energy, g.energy, 1e-6f) << way.name;
        }
    }
}

TEST_F(LegacyParticles, StoredFormsRoundTripWithTheirReadRules)
{
    GameObject& source = MakeObject("source");
    EllipsoidParticleEmitter& emitter = Add<EllipsoidParticleEmitter>(source);
    emitter.minSize = 0.2f;
    emitter.maxEmission = 12.0f;
    emitter.tangentVelocity = Vector3f(1, 2, 3);
    emitter.m_UseWorldSpace = false;
    emitter.m_OneShot = true;
    emitter.m_Ellipsoid = Vector3f(4, 5, 6);
    emitter.m_MinEmitterRange = 0.5f;
    ParticleAnimator& animator = Add<ParticleAnimator>(source);
    animator.colorAnimation[3] = ColorRGBA32(1, 2, 3, 4);
    animator.force = Vector3f(0, -2, 0);
    animator.stopSimulation = true;
    animator.m_Autodestruct = 2;
    WorldParticleCollider& collider = Add<WorldParticleCollider>(source);
    collider.m_BounceFactor = 0.25f;
    collider.m_CollidesWith.m_Bits = 0x5u;
    collider.m_MinKillVelocity = 0.75f;
    ParticleRenderer& renderer = Add<ParticleRenderer>(source);
    renderer.m_StretchParticles = 3;
    renderer.m_XTile = 4;
    renderer.m_Cycles = 2.0f;
    renderer.m_CameraVelocityScale = 0.5f;

    GameObject& copy = MakeObject("copy");
    EllipsoidParticleEmitter& e = Add<EllipsoidParticleEmitter>(copy);
    ReadObjectBytes(e, WriteObjectBytes(emitter));
    e.SetGameObjectInternal(&copy);
    EXPECT_EQ(e.minSize, 0.2f);
    EXPECT_EQ(e.maxEmission, 12.0f);
    EXPECT_EQ(e.tangentVelocity.z, 3.0f);
    EXPECT_FALSE(e.m_UseWorldSpace);
    EXPECT_TRUE(e.m_OneShot);
    EXPECT_EQ(e.m_Ellipsoid.y, 5.0f);
    EXPECT_EQ(e.m_MinEmitterRange, 0.5f);
    ParticleAnimator& a = Add<ParticleAnimator>(copy);
    ReadObjectBytes(a, WriteObjectBytes(animator));
    a.SetGameObjectInternal(&copy);
    EXPECT_EQ(a.colorAnimation[3].GetUInt32(), ColorRGBA32(1, 2, 3, 4).GetUInt32());
    EXPECT_EQ(a.force.y, -2.0f);
    EXPECT_TRUE(a.stopSimulation);
    EXPECT_EQ(a.m_Autodestruct, 1) << "a state of 2 is stored as on";
    WorldParticleCollider& c = Add<WorldParticleCollider>(copy);
    ReadObjectBytes(c, WriteObjectBytes(collider));
    c.SetGameObjectInternal(&copy);
    EXPECT_EQ(c.m_BounceFactor, 0.25f);
    EXPECT_EQ(c.m_CollidesWith.m_Bits, 0x5u);
    EXPECT_EQ(c.m_MinKillVelocity, 0.75f);
    ParticleRenderer& r = Add<ParticleRenderer>(copy);
    ReadObjectBytes(r, WriteObjectBytes(renderer));
    r.SetGameObjectInternal(&copy);
    EXPECT_EQ(r.m_StretchParticles, 3);
    EXPECT_EQ(r.m_XTile, 4);
    EXPECT_EQ(r.m_YTile, 1);
    EXPECT_EQ(r.m_Cycles, 2.0f);
    EXPECT_EQ(r.m_CameraVelocityScale, 0.5f);
    // The consistency rules: tiles below 2 are one, no negative cycles or sizes.
    r.m_YTile = -3;
    r.m_Cycles = -1.0f;
    r.m_MaxParticleSize = -1.0f;
    r.CheckConsistency();
    EXPECT_EQ(r.m_YTile, 1);
    EXPECT_EQ(r.m_Cycles, 0.0f);
    EXPECT_EQ(r.m_MaxParticleSize, 0.0f);
}
