/*
 * Checks simulated cloth from the outside: the tests build objects and meshes, drive the physics
 * and compare vertex positions, kit flags, fields and log counts with figures that follow from the
 * set-up. MakeSquare supplies the sheets, Hanging joins one to a bar, and the fixture keeps the
 * meshes until TearDown. An interactive cloth's positions are read only after AfterStepUpdate, so
 * that call stands between the stepping and GetRenderPositions. The last test takes another path:
 * skinned vertices are handed over each frame and the cloth's result comes back in the same
 * buffers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Tests/PhysicsTestEnvironment.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

namespace PhysicsClothTests
{
// A square of n x n vertices and the given side in the x-y plane, centred on the origin.
Mesh* MakeSquare(int n, float side)
{
    // n must be at least 2, since u and v divide by n - 1, and at most 256, since the n * n
    // vertices are indexed with 16 bits. With n = 9 and a side of 2 there are 81 vertices, 0.25
    // apart, running from -1 to 1 on both axes.
    auto* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(mesh);
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const float u = float(x) / float(n - 1), v = float(y) / float(n - 1);
            // Rows go from the bottom up, so vertex 0 is the lower left corner and the last n
            // vertices are the top edge, the row that Hanging places inside its bar.
            positions.emplace_back((u - 0.5f) * side, (v - 0.5f) * side, 0.0f);
            normals.emplace_back(0.0f, 0.0f, -1.0f);
            uvs.emplace_back(u, v);
        }
    std::vector<uint16_t> triangles;
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x)
        {
            // a and b lie on one row, c and d straight above them. The first cell with n = 9 has
            // the corners 0, 1, 9 and 10 and gives the triangles 0-9-1 and 1-9-10. Both wind so
            // that the cross product of their edges points along -z, in agreement with the
            // normals; a changed order would turn the faces against them.
            const uint16_t a = uint16_t(y * n + x), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetUv(0, uvs.data(), uint32_t(uvs.size()));
    mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    return mesh;
}

// Fixture for the cloth tests. The meshes are made outside the base fixture's helpers, so they are
// tracked here.
class Cloths : public PhysicsTest
{
public:
    void TearDown() override
    {
        // The base goes first, so the meshes still exist while its clean-up runs, whatever in it
        // may still refer to them.
        PhysicsTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroyObjectImmediate(mesh);
    }
    // A square cloth at the position whose top edge lies in a static bar.
    // The attachment's flags as given; a bar with a body (floating, without gravity) when asked.
    InteractiveCloth& Hanging(const Vector3f& position, float tearFactor = 0, int n = 9, ClothAttachment attachment = {},
                              bool barMoves = false)
    {
        // The bar's centre is 1 above the sheet's, level with the top edge of a sheet of side 2.
        // Being 0.2 high and 3 wide, it reaches 0.1 above and below that edge and half a unit past
        // it on either side. For a sheet at y = 5 the top row is at 6 and the bottom row at 4.
        GameObject& bar = MakeObject("bar", position + Vector3f(0, 1, 0));
        BoxCollider& box = AddBox(bar, Vector3f(3, 0.2f, 1));
        // Without gravity the bar stays where it is unless the cloth pulls it, so a change in its
        // height measures that pull.
        if (barMoves)
            AddBody(bar).SetUseGravity(false);
        GameObject& sheet = MakeObject("sheet", position);
        InteractiveCloth& cloth = Add<InteractiveCloth>(sheet);
        // The tear factor and the attachment are written straight to the fields, which is why
        // SetMesh comes last: the kit cloth is made from what the fields hold by then.
        cloth.m_TearFactor = tearFactor;
        // The attachment is a by-value parameter, so the caller's flags stay as they were; the
        // collider can only be filled in here, once the box exists.
        attachment.m_Collider = &box;
        cloth.m_AttachedColliders.push_back(attachment);
        m_Meshes.push_back(MakeSquare(n, 2));
        cloth.SetMesh(m_Meshes.back());
        return cloth;
    }
    // Gives the height of the lowest simulated vertex as of the last AfterStepUpdate. A cloth
    // without vertices yields 1e9, which fails any check that it lies below something.
    float Lowest(const InteractiveCloth& cloth) const
    {
        float lowest = 1e9f;
        for (uint32_t i = 0; i < cloth.GetSimulatedVertexCount(); ++i)
            lowest = std::min(lowest, cloth.GetRenderPositions()[i].y);
        return lowest;
    }
    // Meshes that TearDown destroys, one entry for each; an entry added twice would be destroyed
    // twice.
    std::vector<Mesh*> m_Meshes;
};

TEST_F(Cloths, ASquareAttachedAtItsTopHangsFromItAndAFreeOneFalls)
{
    InteractiveCloth& hanging = Hanging(Vector3f(0, 5, 0));
    ASSERT_NE(hanging.GetKitCloth(), nullptr);
    EXPECT_EQ(hanging.GetSimulatedVertexCount(), 81u);
    // A free square beside it, with nothing to hold it.
    GameObject& loose = MakeObject("loose", Vector3f(10, 5, 0));
    // The square of side 1 starts with its lowest row at 4.5, so the later bound of 4.0 can only
    // be met by falling.
    InteractiveCloth& falling = Add<InteractiveCloth>(loose);
    m_Meshes.push_back(MakeSquare(5, 1));
    falling.SetMesh(m_Meshes.back());
    Step(50);
    hanging.AfterStepUpdate();
    falling.AfterStepUpdate();
    // The top row stays in the bar; the cloth below it does not fall away.
    float highest = -1e9f;
    // The search runs over all vertices because the top row is not singled out: whatever is
    // highest must still be at 5 + 1 = 6.
    for (uint32_t i = 0; i < hanging.GetSimulatedVertexCount(); ++i)
        highest = std::max(highest, hanging.GetRenderPositions()[i].y);
    EXPECT_NEAR(highest, 6, 0.05f);
    // The bottom row starts at 4. The lower bound leaves half a unit for stretching under its own
    // weight, and the upper one shows that the sheet has not been drawn up or bunched below the
    // bar.
    EXPECT_GT(Lowest(hanging), 3.5f);
    EXPECT_LT(Lowest(hanging), 4.2f) << "it hangs its length below the bar";
    EXPECT_LT(Lowest(falling), 4.0f) << "in free fall for a second";
}

TEST_F(Cloths, PulledPastItsTearFactorATearableClothGainsVertices)
{
    // Two sheets under the same load, differing in the tear factor alone, so that the tearing can
    // be put down to it. Ten units apart, bars 3 wide cannot touch.
    InteractiveCloth& tough = Hanging(Vector3f(0, 5, 0));
    InteractiveCloth& tearable = Hanging(Vector3f(10, 5, 0), 0.2f);
    ASSERT_NE(tearable.GetKitCloth(), nullptr);
    EXPECT_TRUE(tearable.GetKitCloth()->GetFlags() & PhysicsKit::kClothTearable);
    // The kit counts from the rest length while the component counts the excess over it, so 0.2
    // becomes 1 + 0.2 = 1.2.
    EXPECT_FLOAT_EQ(tearable.GetKitCloth()->GetTearFactor(), 1.2f);
    for (InteractiveCloth* cloth : {&tough, &tearable})
        cloth->SetExternalAcceleration(Vector3f(0, -500, 0));
    // The behaviours' fixed update hands the acceleration to the kit before each step.
    for (int i = 0; i < 40; ++i)
    {
        tough.FixedUpdate();
        tearable.FixedUpdate();
        Step();
    }
    for (InteractiveCloth* cloth : {&tough, &tearable})
        cloth->AfterStepUpdate();
    // The default factor of 0 means no tearing, so even this load leaves the 9 * 9 vertices as
    // they were.
    EXPECT_EQ(tough.GetSimulatedVertexCount(), 81u);
    EXPECT_GT(tearable.GetSimulatedVertexCount(), 81u) << "tearing made vertices";
    EXPECT_TRUE(tearable.IsTorn());
    // Tearing splits vertices, so the uv array has to grow with them; a shorter one would leave
    // the new vertices without coordinates.
    EXPECT_EQ(tearable.GetUV0().size(), tearable.GetRenderVertexCount()) << "new vertices take their parent's uv";

    // Setting a tear factor of 0 makes the cloth anew without tearing.
    tearable.SetTearFactor(0);
    // The kit cloth is fetched again because the setter has replaced it. The count is back at 81,
    // which shows that the new cloth starts from the whole mesh and not from the torn one.
    ASSERT_NE(tearable.GetKitCloth(), nullptr);
    EXPECT_FALSE(tearable.GetKitCloth()->GetFlags() & PhysicsKit::kClothTearable);
    EXPECT_EQ(tearable.GetSimulatedVertexCount(), 81u);
}

TEST_F(Cloths, TearableAttachmentsLetGoPastTheirTearFactorAndTwoWayOnesPullTheirBody)
{
    ClothAttachment tearable;
    tearable.m_Tearable = true;
    // Both sheets have a cloth tear factor of 0, so the fabric itself cannot rip and only the hold
    // on the bar can give way. They also get the same attachment tear factor, which leaves
    // m_Tearable as the one difference.
    InteractiveCloth& held = Hanging(Vector3f(0, 5, 0));
    InteractiveCloth& torn = Hanging(Vector3f(10, 5, 0), 0, 9, tearable);
    for (InteractiveCloth* cloth : {&held, &torn})
    {
        cloth->SetAttachmentTearFactor(0.2f);
        cloth->SetExternalAcceleration(Vector3f(0, -500, 0));
    }
    for (int i = 0; i < 40; ++i)
    {
        held.FixedUpdate();
        torn.FixedUpdate();
        Step();
    }
    // Brings the render positions up to date itself, so it can be called straight after stepping.
    const auto highest = [](InteractiveCloth& cloth) {
        cloth.AfterStepUpdate();
        float y = -1e9f;
        for (uint32_t i = 0; i < cloth.GetSimulatedVertexCount(); ++i)
            y = std::max(y, cloth.GetRenderPositions()[i].y);
        return y;
    };
    EXPECT_NEAR(highest(held), 6, 0.05f) << "a plain attachment holds whatever the pull";
    // There is no floor in this test, so a sheet that has let go drops from its top height of 6
    // past 0. The highest vertex is the one tested: if it is below 0, no part is left on the bar.
    EXPECT_LT(highest(torn), 0.0f) << "a tearable one let go and the cloth fell away";

    // Hung from floating bars, a two-way cloth's weight pulls its bar down; a one-way one's does not.
    ClothAttachment twoWay;
    twoWay.m_TwoWayInteraction = true;
    InteractiveCloth& pulling = Hanging(Vector3f(20, 5, 0), 0, 9, twoWay, true);
    InteractiveCloth& resting = Hanging(Vector3f(30, 5, 0), 0, 9, {}, true);
    Step(50);
    // Finds the bar through the attachment's collider, the only link Hanging leaves to it. Both
    // bars start at 5 + 1 = 6; the moving one must sink by more than 0.1, the other may drift by a
    // thousandth at most.
    const auto barHeight = [](InteractiveCloth& cloth) {
        const Collider& bar = *cloth.m_AttachedColliders[0].m_Collider;
        return bar.GetGameObject().GetTransform().GetPosition().y;
    };
    EXPECT_LT(barHeight(pulling), 5.9f);
    EXPECT_NEAR(barHeight(resting), 6, 1e-3f);
}

// One mesh of two square layers, the upper one falling onto the lower one lying on a floor: with
// self-collision it comes to rest a thickness above it, without it falls through onto the floor.
TEST_F(Cloths, WithSelfCollisionAFallingLayerRestsOnTheLayerBelowIt)
{
    MakeFloor();
    // Builds both layers in one mesh, 7 * 7 vertices each, at the heights 0.15 and 0.75. No
    // triangle joins them, so only collision can keep them apart. The mesh is already put in
    // m_Meshes here, so callers must not add it again.
    const auto layers = [this](float x) {
        auto* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(mesh);
        m_Meshes.push_back(mesh);
        constexpr int n = 7;
        std::vector<Vector3f> positions, normals;
        std::vector<uint16_t> triangles;
        for (int layer = 0; layer < 2; ++layer)
        {
            // Number of vertices before this layer, 0 and then 49. Without it the second layer's
            // triangles would point into the first.
            const uint16_t base = uint16_t(positions.size());
            for (int z = 0; z < n; ++z)
                for (int i = 0; i < n; ++i)
                {
                    positions.emplace_back(x + float(i) * 0.25f, 0.15f + float(layer) * 0.6f, float(z) * 0.25f);
                    normals.emplace_back(0.0f, 1.0f, 0.0f);
                }
            for (int z = 0; z + 1 < n; ++z)
                for (int i = 0; i + 1 < n; ++i)
                {
                    const uint16_t a = uint16_t(base + z * n + i), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
                    // The same corner order as in MakeSquare, but with the rows running along z,
                    // so here the faces point up, along +y like the normals.
                    triangles.insert(triangles.end(), {a, c, b, b, c, d});
                }
        }
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        mesh->SetNormals(normals.data(), uint32_t(normals.size()));
        mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        return mesh;
    };
    // Mean height of the upper layer over the lower one, 0.6 at the start. It pairs vertex i with
    // vertex half + i, which holds because the layers were added one after the other with the same
    // grid. With 98 vertices, vertex 0 is compared with vertex 49.
    const auto gap = [](InteractiveCloth& cloth) {
        cloth.AfterStepUpdate();
        const uint32_t half = cloth.GetSimulatedVertexCount() / 2;
        float lower = 0, upper = 0;
        for (uint32_t i = 0; i < half; ++i)
            lower += cloth.GetRenderPositions()[i].y, upper += cloth.GetRenderPositions()[half + i].y;
        return (upper - lower) / float(half);
    };
    InteractiveCloth* cloths[2] = {};
    for (int selfCollision = 0; selfCollision < 2; ++selfCollision)
    {
        InteractiveCloth& cloth = Add<InteractiveCloth>(MakeObject("layers"));
        cloth.m_SelfCollision = selfCollision != 0;
        // The two cloths lie 5 apart along x and each is 1.5 wide, so they never meet. The
        // self-collision field is set before the mesh, from which the cloth is made.
        cloth.SetMesh(layers(float(selfCollision) * 5));
        ASSERT_NE(cloth.GetKitCloth(), nullptr);
        cloths[selfCollision] = &cloth;
    }
    Step(100);
    EXPECT_LT(gap(*cloths[0]), 0.05f) << "through the lower layer onto the floor";
    // The bounds scale with the thickness: at 0.2 the gap must lie between 0.16 and 0.3, which
    // tells a resting layer from one still at 0.6 and from one that fell through.
    EXPECT_GT(gap(*cloths[1]), 0.8f * cloths[1]->m_Thickness) << "on the lower layer";
    EXPECT_LT(gap(*cloths[1]), 1.5f * cloths[1]->m_Thickness);
}

TEST_F(Cloths, OutOfRangeSettingsAreClampedAndNonPositiveOnesKeepThePreviousValue)
{
    InteractiveCloth& cloth = Hanging(Vector3f(0, 5, 0));
    LogCapture log;
    // A first accepted value of 0.5 makes sure that what survives the refused 0 is the previous
    // value and not a default.
    cloth.SetStretchingStiffness(0.5f);
    cloth.SetStretchingStiffness(0);
    EXPECT_FLOAT_EQ(cloth.m_StretchingStiffness, 0.5f);
    cloth.SetThickness(-1);
    EXPECT_FLOAT_EQ(cloth.m_Thickness, 0.2f);
    cloth.SetDensity(0);
    EXPECT_FLOAT_EQ(cloth.m_Density, 1.0f);
    // One message each for the stretching, thickness and density calls above.
    EXPECT_EQ(log.CountContaining("value must be greater than 0"), 3u);
    cloth.SetFriction(2);
    EXPECT_FLOAT_EQ(cloth.m_Friction, 1.0f);
    cloth.SetBendingStiffness(0.5f);
    EXPECT_TRUE(cloth.GetKitCloth()->GetFlags() & PhysicsKit::kClothBending);
    // Unlike stretching, bending accepts 0, which turns it off: the kit flag goes with the value
    // in both directions.
    cloth.SetBendingStiffness(0);
    EXPECT_FALSE(cloth.GetKitCloth()->GetFlags() & PhysicsKit::kClothBending);
    EXPECT_NE(cloth.GetKitCloth(), nullptr);

    // Disabled and enabled again: the pause count comes back to 0 and the cloth is awake.
    EXPECT_EQ(cloth.GetPauseCount(), 0);
    cloth.SetEnabled(false);
    EXPECT_TRUE(cloth.IsPaused());
    cloth.SetEnabled(true);
    EXPECT_EQ(cloth.GetPauseCount(), 0);
    EXPECT_FALSE(cloth.IsPaused());
}
// Not a number and the infinities are refused by every setter, and a value that came in with a file
// never reaches the kit's particles.
TEST_F(Cloths, NonFiniteSettingsAreRefusedAndKeepThePreviousValue)
{
    InteractiveCloth& cloth = Hanging(Vector3f(0, 5, 0), 0.5f);
    using Setter = void (InteractiveCloth::*)(float);
    using Field = float InteractiveCloth::*;
    // Pairs a setter with the field it writes, as member pointers, so one loop can run the same
    // check over all of them.
    struct Case
    {
        const char* name;
        Setter set;
        Field field;
    };
    const Case cases[] = {
        {"bending", &InteractiveCloth::SetBendingStiffness, &InteractiveCloth::m_BendingStiffness},
        {"stretching", &InteractiveCloth::SetStretchingStiffness, &InteractiveCloth::m_StretchingStiffness},
        {"damping", &InteractiveCloth::SetDamping, &InteractiveCloth::m_Damping},
        {"thickness", &InteractiveCloth::SetThickness, &InteractiveCloth::m_Thickness},
        {"friction", &InteractiveCloth::SetFriction, &InteractiveCloth::m_Friction},
        {"density", &InteractiveCloth::SetDensity, &InteractiveCloth::m_Density},
        {"pressure", &InteractiveCloth::SetPressure, &InteractiveCloth::m_Pressure},
        {"collision response", &InteractiveCloth::SetCollisionResponse, &InteractiveCloth::m_CollisionResponse},
        {"tear factor", &InteractiveCloth::SetTearFactor, &InteractiveCloth::m_TearFactor},
        {"attachment tear factor", &InteractiveCloth::SetAttachmentTearFactor, &InteractiveCloth::m_AttachmentTearFactor},
        {"attachment response", &InteractiveCloth::SetAttachmentResponse, &InteractiveCloth::m_AttachmentResponse},
    };
    const float tearFactor = cloth.GetKitCloth()->GetTearFactor();
    for (const Case& c : cases)
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()})
        {
            // A new capture for each call, so a count of exactly 1 belongs to this setter and this
            // value.
            LogCapture log;
            const float before = cloth.*c.field;
            (cloth.*c.set)(bad);
            // Not a number is unequal to itself, so this comparison would also fail if it had been
            // stored.
            EXPECT_EQ(cloth.*c.field, before) << c.name << " " << bad;
            EXPECT_EQ(log.CountContaining("value must be a finite number"), 1u) << c.name << " " << bad;
        }
    EXPECT_EQ(cloth.GetKitCloth()->GetTearFactor(), tearFactor);
    LogCapture log;
    // One bad component each, in x and in y, since a vector must be refused even when its other
    // components are finite.
    const Vector3f nan(std::numeric_limits<float>::quiet_NaN(), 0, 0), inf(0, std::numeric_limits<float>::infinity(), 0);
    cloth.SetExternalAcceleration(nan);
    cloth.SetRandomAcceleration(inf);
    EXPECT_EQ(log.CountContaining("value must be a finite number"), 2u);
    EXPECT_EQ(cloth.m_ExternalAcceleration, Vector3f(0, 0, 0));
    EXPECT_EQ(cloth.m_RandomAcceleration, Vector3f(0, 0, 0));

    // As a file gives them: the stored accelerations stay out of the kit and the cloth keeps hanging.
    cloth.m_ExternalAcceleration = nan;
    cloth.m_RandomAcceleration = inf;
    Step(10);
    cloth.AfterStepUpdate();
    // The magnitude is not finite as soon as one component is not, so a single test covers all
    // three.
    for (uint32_t i = 0; i < cloth.GetSimulatedVertexCount(); ++i)
        ASSERT_TRUE(std::isfinite(Magnitude(cloth.GetRenderPositions()[i]))) << i;
    // Vertex 0 is the lower left corner and starts at a distance of about 1.41 from the centre; 3
    // leaves room for swinging.
    EXPECT_LT(Magnitude(cloth.GetRenderPositions()[0] - Vector3f(0, 5, 0)), 3.0f);
}

// Thicker than this the self-collision and the colliders fling particles past what the kit can index.
TEST_F(Cloths, AnAbsurdThicknessIsRefusedAndLeavesTheParticlesInPlace)
{
    constexpr float kAbsurd = 4.6e27f;
    LogCapture log;
    // As a file gives it: no cloth is made.
    InteractiveCloth& read = Add<InteractiveCloth>(MakeObject("read", Vector3f(10, 5, 0)));
    // Writing the field goes round the setter, as loading does, so the check that counts is the
    // one made when SetMesh builds the cloth.
    read.m_Thickness = kAbsurd;
    read.m_SelfCollision = true;
    m_Meshes.push_back(MakeSquare(5, 1));
    read.SetMesh(m_Meshes.back());
    EXPECT_EQ(read.GetKitCloth(), nullptr);
    EXPECT_EQ(log.CountContaining("The cloth's description is not valid."), 1u);
    // Set on a living self-colliding cloth: the kit keeps its thickness and the cloth keeps hanging.
    InteractiveCloth& live = Hanging(Vector3f(0, 5, 0));
    live.SetSelfCollision(true);
    // The value is finite and greater than 0, so neither of those two rules would stop it.
    live.SetThickness(kAbsurd);
    Step(10);
    live.AfterStepUpdate();
    // The sheet starts within about 6.1 of the world origin, so 20 is passed only by particles
    // that were flung away.
    for (uint32_t i = 0; i < live.GetSimulatedVertexCount(); ++i)
        ASSERT_LT(Magnitude(live.GetRenderPositions()[i]), 20.0f) << i;
}

TEST_F(Cloths, SkinnedClothScenesAreCountedByProcessorsAndAClothFollowsItsHandedVertices)
{
    // The four results fit one scene for a lone processor and otherwise four for each processor,
    // up to 32: 2 gives 8, 4 gives 16, and 64 would give 256 but stops at 32.
    EXPECT_EQ(PhysicsManager::SkinnedClothSceneCount(1), 1);
    EXPECT_EQ(PhysicsManager::SkinnedClothSceneCount(2), 8);
    EXPECT_EQ(PhysicsManager::SkinnedClothSceneCount(4), 16);
    EXPECT_EQ(PhysicsManager::SkinnedClothSceneCount(64), 32);

    // Workers step the scenes: a second cloth beside the first goes to a scene of its own.
    const bool ownScheduler = GetJobScheduler() == nullptr;
    // A scheduler that already exists is used and left alone; only one made here is destroyed
    // below, after the last step that needs its workers.
    if (ownScheduler)
        CreateJobScheduler(2);
    SkinnedCloth* cloths[2] = {};
    for (int c = 0; c < 2; ++c)
    {
        GameObject& body = MakeObject("body", Vector3f(float(c) * 5, 2, 0));
        auto& renderer = Add<SkinnedMeshRenderer>(body);
        m_Meshes.push_back(MakeSquare(10, 2));
        // The renderer has its mesh before the cloth is added, since the kit cloth is expected to
        // exist as soon as Add returns.
        renderer.SetMesh(m_Meshes.back());
        cloths[c] = &Add<SkinnedCloth>(body);
        ASSERT_NE(cloths[c]->GetKitCloth(), nullptr);
    }
    SkinnedCloth& cloth = *cloths[0];
    EXPECT_NE(cloths[0]->GetKitScene(), cloths[1]->GetKitScene()) << "the least loaded scene, an empty one";
    EXPECT_EQ(cloth.m_Coefficients.size(), 100u);
    EXPECT_FLOAT_EQ(cloth.m_Coefficients[0].maxDistance, 0.05f);
    EXPECT_FLOAT_EQ(cloth.m_Coefficients[0].collisionSphereRadius, 0.5f);
    const auto& scenes = manager->GetClothScenes();
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), cloth.GetKitScene()), scenes.end()) << "in a skinned-cloth scene";
    EXPECT_NE(cloth.GetKitScene(), GetMainPhysicsScene());

    // Skinned vertices handed over each frame, a metre below the mesh: after the steps on the workers the
    // buffer holds the cloth's vertices, each within its (faded-in) maximum distance of its skinned one.
    std::vector<Vector3f> skinned(100), buffer(100), other(100);
    // Same row-by-row order as MakeSquare, ten to a row. Vertex 37 is in column 7 of row 3 and
    // lands at x = 1.4, y = 0.6 - 1 = -0.4.
    for (int i = 0; i < 100; ++i)
        skinned[size_t(i)] = Vector3f(float(i % 10) * 0.2f, float(i / 10) * 0.2f - 1.0f, 0);
    time->SetCaptureFrameRate(50);
    for (int frame = 0; frame < 20; ++frame)
    {
        time->Update();
        // The steps overwrite the buffers with the cloth's vertices, so they are filled anew each
        // frame; otherwise the cloth would be given its own last result to follow. They are
        // declared outside the loop and must stay in place until the scenes have been updated.
        buffer = skinned;
        other = skinned;
        GetIPhysics().HandOverSkinnedCloth(&cloth, buffer.data(), nullptr, nullptr, int(sizeof(Vector3f)));
        GetIPhysics().HandOverSkinnedCloth(cloths[1], other.data(), nullptr, nullptr, int(sizeof(Vector3f)));
        for (SkinnedCloth* each : cloths)
            each->LateUpdate();
        manager->UpdateSkinnedClothScenes();
    }
    if (ownScheduler)
        DestroyJobScheduler();
    EXPECT_FLOAT_EQ(cloth.GetCoefficientScale(), 1.0f) << "faded in";
    float farthest = 0, moved = 0;
    for (int i = 0; i < 100; ++i)
    {
        farthest = std::max(farthest, Magnitude(buffer[size_t(i)] - skinned[size_t(i)]));
        moved += Magnitude(buffer[size_t(i)] - skinned[size_t(i)]);
    }
    // The full 0.05 applies only once the scale has reached 1, as checked above; the extra 1e-4 is
    // for rounding.
    EXPECT_LE(farthest, 0.05f + 1e-4f);
    EXPECT_EQ(buffer, other) << "both scenes stepped alike";
    // Buffers that were never written would pass the two checks before this one, with a distance
    // of 0 and equal contents. The sum rules that out.
    EXPECT_GT(moved, 0.0f) << "gravity moved the particles within their range";
}
} // namespace PhysicsClothTests
