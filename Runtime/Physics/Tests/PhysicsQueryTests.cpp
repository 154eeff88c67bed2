/*
 * Casts rays through the script-facing Physics class, the PhysicsManager and the raycast
 * interface, and lets lens flares test whether they are hidden. RayRow supplies three boxes in a
 * line, so a ray from the origin along +z meets their near faces at 4.5, 9.5 and 14.5, and the
 * tests tell the boxes apart by collider, body or instance id. The last test needs no row and
 * compares hits on capsules and a sphere with points worked out by hand.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Player/TimeManager.h"

#include <limits>
#include <thread>

#include "Platform/ScriptRuntime/Array.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestEnvironment.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/PhysicsQueries.h"

namespace PhysicsQueryTests
{
using Queries = PhysicsTest;

class RayRow : public PhysicsTest
{
public:
    // Three unit boxes along +z at 5, 10 and 15; the middle one on a body.
    void SetUp() override
    {
        PhysicsTest::SetUp();
        manager->SetGravity(Vector3f(0, 0, 0));
        for (int i = 0; i < 3; ++i)
        {
            GameObject& box = MakeObject("box", Vector3f(0, 0, 5.0f * float(i + 1)));
            if (i == 1)
                bodies[i] = &AddBody(box);
            boxes[i] = &AddBox(box);
        }
    }
    BoxCollider* boxes[3] = {};
    // Only index 1 is filled; the other two stay null because their boxes have no body.
    Rigidbody* bodies[3] = {};
};

TEST_F(RayRow, PhysicsRaycastThroughTheInternalCallHitsTheNearestBox)
{
    ZanthEngine::RaycastHit hit{};
    // The direction has length 2, yet the distance below is 4.5 and not 2.25: distances are in
    // world units whatever the length of the direction. The mask -1 has every bit set, so no layer
    // is skipped.
    ASSERT_TRUE(ZanthEngine::Physics::Raycast(ZanthEngine::Vector3(0, 0, 0), ZanthEngine::Vector3(0, 0, 2), hit,
                                              std::numeric_limits<float>::infinity(), -1));
    EXPECT_NEAR(hit.m_Point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.m_Normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.m_Distance, 4.5f, 1e-3f);
    EXPECT_EQ(ScriptingObjectToObject(hit.m_Collider), boxes[0]);
    EXPECT_EQ(hit.get_rigidbody(), nullptr);

    System::Array* all = ZanthEngine::Physics::RaycastAll(ZanthEngine::Vector3(0, 0, 0), ZanthEngine::Vector3(0, 0, 1), 100, -1);
    ASSERT_EQ(all->get_Length(), 3);
    // The hits are counted rather than looked up by index, so the test doesn't depend on the order
    // they come in.
    int bodyHits = 0;
    for (int i = 0; i < 3; ++i)
        bodyHits += all->Elements<ZanthEngine::RaycastHit>()[i].get_rigidbody() != nullptr;
    EXPECT_EQ(bodyHits, 1);
}

TEST_F(RayRow, AZeroDirectionASkippedLayerAndAnUnhitTriggerGiveNothing)
{
    ZanthEngine::RaycastHit hit{};
    EXPECT_FALSE(ZanthEngine::Physics::Raycast(ZanthEngine::Vector3(0, 0, 0), ZanthEngine::Vector3(0, 0, 0), hit, 100, -1));
    EXPECT_EQ(hit.m_Collider, nullptr);
    EXPECT_EQ(ZanthEngine::Physics::RaycastAll(ZanthEngine::Vector3(0, 0, 0), ZanthEngine::Vector3(0, 0, 0), 100, -1)->get_Length(), 0);
    // ~1 clears bit 0 alone, which is the layer the boxes are on.
    EXPECT_FALSE(ZanthEngine::Physics::Raycast(ZanthEngine::Vector3(0, 0, 0), ZanthEngine::Vector3(0, 0, 1), hit, 100, ~1));

    // Triggers take part unless raycasts may not hit them; the flag applies to shapes made after it.
    boxes[0]->SetIsTrigger(true);
    ASSERT_TRUE(ZanthEngine::Physics::Raycast(ZanthEngine::Vector3(0, 0, 0), ZanthEngine::Vector3(0, 0, 1), hit, 100, -1));
    EXPECT_EQ(ScriptingObjectToObject(hit.m_Collider), boxes[0]);
    manager->m_RaycastsHitTriggers = false;
    boxes[0]->ReCreate();
    ASSERT_TRUE(ZanthEngine::Physics::Raycast(ZanthEngine::Vector3(0, 0, 0), ZanthEngine::Vector3(0, 0, 1), hit, 100, -1));
    EXPECT_EQ(ScriptingObjectToObject(hit.m_Collider), boxes[1]);
    // The manager's flag is still off here, so the box is hit only because it is solid again, and
    // without a call to ReCreate.
    boxes[0]->SetIsTrigger(false);
    ASSERT_TRUE(ZanthEngine::Physics::Raycast(ZanthEngine::Vector3(0, 0, 0), ZanthEngine::Vector3(0, 0, 1), hit, 100, -1));
    EXPECT_EQ(ScriptingObjectToObject(hit.m_Collider), boxes[0]) << "a trigger turned solid is hit again";
}

// A lens flare seen past the boxes fades in; one behind them stays dark, as the raycast door answers.
TEST_F(RayRow, ALensFlareBehindABoxStaysDarkWhileOneBesideItFadesIn)
{
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    GameObject& eye = MakeObject("eye");
    Camera& camera = Add<Camera>(eye);
    Add<FlareLayer>(eye);
    auto* flare = static_cast<Flare*>(Object::Produce(ClassID(Flare), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(flare);
    flare->Reset();
    LensFlare* sources[2] = {};
    // From the eye at the origin, the line to the first place runs through the boxes. The line to
    // the second is at x = 0.675 when it reaches the first box's near face at z = 4.5, already
    // outside its half width of 0.5, and it moves further away after that.
    const Vector3f places[2] = {Vector3f(0, 0, 20), Vector3f(3, 0, 20)};
    for (int i = 0; i < 2; ++i)
    {
        sources[i] = &Add<LensFlare>(MakeObject("source", places[i]));
        sources[i]->m_Flare = flare;
        sources[i]->UpdateFlare();
    }
    // Time is set by hand, so the fades don't depend on the real clock. 30 frames of 1/60 add up
    // to half a second, by which the visible flare must have faded in fully.
    for (int frame = 1; frame <= 30; ++frame)
    {
        GetTimeManager().SetTime(frame / 60.0);
        GetFlareManager().UpdateFades(camera);
    }
    const std::vector<float>& fades = *GetFlareManager().GetFades(camera);
    // Fades are indexed by the source's handle, not by the order of the sources.
    EXPECT_EQ(fades[size_t(sources[0]->GetHandle())], 0.0f);
    EXPECT_EQ(fades[size_t(sources[1]->GetHandle())], 1.0f);
    Object::DestroyObject(flare);
}

TEST_F(RayRow, TheRaycastDoorAnswersSingleRaysAndBatchesFromAWorker)
{
    RaycastResult3D single;
    // Starting at z = 12 and going back, the ray meets the middle box at 10.5 before the first
    // box.
    const float origin[3] = {0, 0, 12}, direction[3] = {0, 0, -1};
    ASSERT_TRUE(GetIRaycast().Raycast(origin, direction, 100, -1, single));
    EXPECT_EQ(single.colliderInstanceID, boxes[1]->GetInstanceID());
    EXPECT_EQ(single.bodyInstanceID, bodies[1]->GetInstanceID());
    const float far[3] = {0, 0, 20};
    ASSERT_TRUE(GetIRaycast().Raycast(far, direction, 100, -1, single));
    EXPECT_EQ(single.bodyInstanceID, boxes[2]->GetInstanceID()) << "a collider without a body reports its own id";

    boxes[2]->SetIsTrigger(true);
    std::vector<RaycastSegment3D> segments(4);
    auto set = [&](int i, Vector3f a, Vector3f b) {
        segments[size_t(i)].start[0] = a.x, segments[size_t(i)].start[1] = a.y, segments[size_t(i)].start[2] = a.z;
        segments[size_t(i)].end[0] = b.x, segments[size_t(i)].end[1] = b.y, segments[size_t(i)].end[2] = b.z;
    };
    set(0, Vector3f(0, 0, 0), Vector3f(0, 0, 20));      // first box
    set(1, Vector3f(3, 0, 0), Vector3f(3, 0, 20));      // beside the row
    set(2, Vector3f(0, 0, 1), Vector3f(0, 0, 1.0000001f)); // too short
    set(3, Vector3f(0, 0, 17), Vector3f(0, 0, 14));     // inside the trigger only
    // Room for one result a segment, though only hits are written. They are packed from the front,
    // so the segment field tells which ray a result belongs to.
    std::vector<BatchRaycastResult3D> results(4);
    int count = -1;
    // The false leaves triggers out, so the last segment, which crosses only the third box from
    // 15.5 to 14.5, finds nothing. Joining at once keeps the captured locals alive and makes count
    // and results ready to read.
    std::thread worker([&] { count = GetIRaycast().BatchRaycast(segments.data(), 4, results.data(), -1, false); });
    worker.join();
    ASSERT_EQ(count, 1);
    EXPECT_EQ(results[0].segment, 0);
    EXPECT_NEAR(results[0].hit.point[2], 4.5f, 1e-3f);
    EXPECT_EQ(results[0].hit.colliderInstanceID, boxes[0]->GetInstanceID());
    EXPECT_EQ(GetIRaycast().BatchRaycast(segments.data(), 1, results.data(), -1, true), 1);
}
// Rays meet a capsule's rounded ends where the sphere of that end is, with the sphere's normal.
TEST_F(Queries, ARayOnACapsulesEndMeetsItsSphereWithTheSpheresNormal)
{
    manager->SetGravity(Vector3f(0, 0, 0));
    // Radius 0.5, height 3: the end spheres' centres 1 from the middle along the axis.
    auto capsule = [&](const Vector3f& position, int direction) {
        CapsuleCollider& made = Add<CapsuleCollider>(MakeObject("capsule", position));
        made.SetHeight(3);
        made.SetDirection(direction);
        return &made;
    };
    Collider* upright = capsule(Vector3f(0, 0, 0), 1);
    Collider* lying = capsule(Vector3f(10, 0, 0), 0);
    SphereCollider& sphere = Add<SphereCollider>(MakeObject("sphere", Vector3f(20, 0, 0)));
    struct Case
    {
        const char* what;
        Vector3f origin, direction, point, normal;
        Collider* collider;
    };
    const Vector3f forward(0, 0, 1);
    // At y = 1.3 a ray is 0.3 above the end sphere's centre, so it meets the surface at z =
    // -sqrt(0.25 - 0.09) = -0.4 and the normal is (0, 0.3, -0.4) / 0.5 = (0, 0.6, -0.8). The side
    // case at y = 0.5 lies between the two centres, where the surface is a plain cylinder and the
    // normal has no part along the axis.
    for (const Case& c : {
             Case{"top end", Vector3f(0, 1.3f, -5), forward, Vector3f(0, 1.3f, -0.4f), Vector3f(0, 0.6f, -0.8f), upright},
             Case{"bottom end", Vector3f(0, -1.3f, -5), forward, Vector3f(0, -1.3f, -0.4f), Vector3f(0, -0.6f, -0.8f), upright},
             Case{"from above", Vector3f(0.3f, 5, 0), Vector3f(0, -1, 0), Vector3f(0.3f, 1.4f, 0), Vector3f(0.6f, 0.8f, 0), upright},
             Case{"side", Vector3f(0, 0.5f, -5), forward, Vector3f(0, 0.5f, -0.5f), Vector3f(0, 0, -1), upright},
             Case{"end of a lying capsule", Vector3f(11.3f, 0, -5), forward, Vector3f(11.3f, 0, -0.4f), Vector3f(0.6f, 0, -0.8f), lying},
             Case{"sphere", Vector3f(20, 0.3f, -5), forward, Vector3f(20, 0.3f, -0.4f), Vector3f(0, 0.6f, -0.8f), &sphere},
         })
    {
        RaycastHit hit;
        ASSERT_TRUE(manager->Raycast(Ray(c.origin, c.direction), 100, hit, -1)) << c.what;
        EXPECT_EQ(hit.collider, c.collider) << c.what;
        // The tight tolerance demands the true curved surface; a coarse approximation by flat
        // faces would miss it.
        EXPECT_LT(Magnitude(hit.point - c.point), 1e-4f) << c.what;
        EXPECT_LT(Magnitude(hit.normal - c.normal), 1e-4f) << c.what << ": " << hit.normal.x << ", " << hit.normal.y << ", " << hit.normal.z;
    }
}
} // namespace PhysicsQueryTests
