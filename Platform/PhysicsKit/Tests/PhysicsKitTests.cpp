/*
 * Exercises the physics kit through its public interface, with a new SDK and scene for each test.
 * The fixture connects an error log, a trigger log and a contact log; tests place actors, advance
 * the scene in steps of 0.02 seconds and then compare poses, query results and logs with values
 * worked out from the setup. Meshes are cooked into a memory stream and read back from it. One
 * test pins exact bits and report counts, so it fails on any change in how boxes settle.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"

using namespace PhysicsKit;

namespace
{
// Keeps the error texts and drops ordinary prints, so a test can ask whether anything was
// reported.
struct KitLog final : KitOutputStream
{
    void ReportError(int, const char* message, const char*, int) override { errors.push_back(message); }
    void Print(const char*) override {}
    std::vector<std::string> errors;
};

// Writes append at the end while reads advance their own cursor, so a mesh can be cooked and then
// loaded from the same object without rewinding.
struct BytesStream final : KitStream
{
    bool ReadBuffer(void* destination, uint32_t size) override
    {
        // A read that would pass the end fails whole: nothing is copied and the cursor stays where
        // it was.
        if (read + size > bytes.size())
            return false;
        std::memcpy(destination, bytes.data() + read, size);
        read += size;
        return true;
    }
    void StoreBuffer(const void* source, uint32_t size) override
    {
        const auto* p = static_cast<const uint8_t*>(source);
        bytes.insert(bytes.end(), p, p + size);
    }
    std::vector<uint8_t> bytes;
    size_t read = 0;
};

struct TriggerLog final : KitTriggerReport
{
    void OnTrigger(KitShape&, KitShape&, uint32_t status) override { statuses.push_back(status); }
    std::vector<uint32_t> statuses;
};

// Collects the events of all pairs, but shapes and force only from the latest report, so those say
// something definite only when a single pair is touching.
struct ContactLog final : KitContactReport
{
    void OnContactNotify(const KitContactPair& pair, uint32_t pairEvents) override
    {
        events.push_back(pairEvents);
        // A reader has to check which shape comes first before using the force, since its sign
        // depends on the order in the pair.
        lastShapes[0] = pair.shapes[0];
        lastShapes[1] = pair.shapes[1];
        lastNormalForce = pair.sumNormalForce;
    }
    std::vector<uint32_t> events;
    KitShape* lastShapes[2] = {nullptr, nullptr};
    KitVec3 lastNormalForce;
};

class PhysicsKitWorld : public ::testing::Test
{
public:
    void SetUp() override
    {
        sdk.reset(CreatePhysicsSDK(kSDKVersion, &log));
        // A fatal failure leaves SetUp here, before the null SDK is used.
        ASSERT_NE(sdk, nullptr);
        scene = sdk->CreateScene();
        // 14 sets bits 1, 2 and 3, the same three that the settling test tallies. Box puts its
        // actors in group 1; the loop covers groups 0 to 2 in both orders.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                scene->SetActorGroupPairFlags(i, j, 14);
        scene->SetTriggerReport(&triggers);
        scene->SetContactReport(&contacts);
    }

    // The group argument is the shape's collision group; the actor's group is fixed at 1 and
    // selects the pair flags from SetUp. Without a body the actor is static.
    KitActor* Box(const KitVec3& at, const KitVec3& half, bool dynamic, uint32_t shapeFlags = 0, uint16_t group = 0)
    {
        KitActorDesc desc;
        desc.globalPose.position = at;
        // Declared outside the condition because desc.body points to it until CreateActor returns.
        KitBodyDesc body;
        if (dynamic)
            desc.body = &body;
        KitShapeDesc shape;
        shape.type = KitShapeType::kBox;
        shape.boxHalfExtents = half;
        shape.shapeFlags = shapeFlags;
        shape.group = group;
        desc.shapes.push_back(shape);
        desc.group = 1;
        return scene->CreateActor(desc);
    }

    // Fifty steps make one second. Results are fetched with blocking on, so each step is complete
    // before the next begins or a test reads a pose.
    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            scene->Simulate(0.02f);
            scene->FetchResults(1, true);
        }
    }

    // Declared before sdk and therefore destroyed after it, so the SDK has its error stream until
    // the end.
    KitLog log;
    std::unique_ptr<KitSDK, void (*)(KitSDK*)> sdk{nullptr, &ReleasePhysicsSDK};
    KitScene* scene = nullptr;
    TriggerLog triggers;
    ContactLog contacts;
};
} // namespace

TEST_F(PhysicsKitWorld, ABoxFallsOntoAStaticBoxAndRestsThereAsleep)
{
    KitActor* floor = Box({0, -0.5f, 0}, {5, 0.5f, 5}, false);
    KitActor* box = Box({0, 2, 0}, {0.5f, 0.5f, 0.5f}, true);
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(box, nullptr);
    box->UpdateMassFromShapes(0, 2);
    EXPECT_FLOAT_EQ(box->GetMass(), 2.0f);
    // Five seconds, enough to fall, settle and go to sleep. The floor's top is at 0, so the centre
    // comes to rest at 0.5.
    Step(250);
    EXPECT_NEAR(box->GetGlobalPose().position.y, 0.5f, 0.02f);
    EXPECT_TRUE(box->IsSleeping());
    ASSERT_FALSE(contacts.events.empty());
    EXPECT_EQ(contacts.events.front(), kContactStart);
    // At rest the floor carries the box's weight.
    EXPECT_NEAR(contacts.lastNormalForce.y * (contacts.lastShapes[0] == floor->GetShape(0) ? -1.0f : 1.0f), 2 * 9.81f, 2.0f);
}

TEST_F(PhysicsKitWorld, TheCompoundOfABodyKeepsItsActorFrameWhileTheMassCentreMoves)
{
    KitActorDesc desc;
    KitBodyDesc body;
    desc.body = &body;
    desc.globalPose.position = {1, 2, 3};
    KitShapeDesc shape;
    shape.boxHalfExtents = {0.5f, 0.5f, 0.5f};
    // Two units off the actor's origin, so the mass centre and the actor frame differ and a mix-up
    // between them shows.
    shape.localPose.position = {2, 0, 0};
    desc.shapes.push_back(shape);
    scene->SetGravity({0, 0, 0});
    KitActor* actor = scene->CreateActor(desc);
    ASSERT_NE(actor, nullptr);
    actor->UpdateMassFromShapes(0, 1);
    // The mass centre moves to 2 in local space while the actor stays at x = 1, which puts the
    // shape at 1 + 2 = 3.
    EXPECT_FLOAT_EQ(actor->GetCMassLocalPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(actor->GetGlobalPose().position.x, 1.0f);
    EXPECT_FLOAT_EQ(actor->GetShape(0)->GetGlobalPose().position.x, 3.0f);
    actor->SetLinearVelocity({1, 0, 0});
    // One second at speed 1 without gravity takes the actor from x = 1 to 2.
    Step(50);
    EXPECT_NEAR(actor->GetGlobalPose().position.x, 2.0f, 1e-3f);
}

TEST_F(PhysicsKitWorld, TriggersReportEnterStayAndLeaveAndTakeNoContactResponse)
{
    scene->SetGravity({0, 0, 0});
    Box({0, 0, 0}, {1, 1, 1}, false, kShapeTriggerBits);
    KitActor* body = Box({-3, 0, 0}, {0.25f, 0.25f, 0.25f}, true);
    body->SetLinearVelocity({10, 0, 0});
    // The body moves 0.2 per step. Its front touches the trigger at x = -1 after 1.75 units, about
    // step 9, and its back leaves at x = 1 after 4.25 units, about step 22, so 60 steps cover the
    // whole passage.
    Step(60);
    // Fatal on failure, because the checks below index the list.
    ASSERT_GE(triggers.statuses.size(), 3u);
    EXPECT_EQ(triggers.statuses.front(), kTriggerEnter);
    EXPECT_EQ(triggers.statuses[1], kTriggerStay);
    EXPECT_EQ(triggers.statuses.back(), kTriggerLeave);
    EXPECT_NEAR(body->GetLinearVelocity().x, 10.0f, 1e-3f) << "a trigger must not push the body";
    EXPECT_TRUE(contacts.events.empty());
}

TEST_F(PhysicsKitWorld, AClearedGroupPairKeepsShapesApart)
{
    Box({0, -0.5f, 0}, {5, 0.5f, 5}, false, 0, 3);
    KitActor* box = Box({0, 1, 0}, {0.5f, 0.5f, 0.5f}, true, 0, 5);
    scene->SetGroupCollisionFlag(3, 5, false);
    // In one second of free fall the box drops about 4.9 units, far below the 0.5 where the floor
    // would have held it.
    Step(50);
    EXPECT_LT(box->GetGlobalPose().position.y, -1.0f);
    EXPECT_TRUE(contacts.events.empty());
}

TEST_F(PhysicsKitWorld, RaysFindTheNearestShapeSkipExcludedOnesAndReportEveryHit)
{
    KitActor* near = Box({0, 0, 5}, {1, 1, 1}, false, 0, 0);
    KitActor* far = Box({0, 0, 10}, {1, 1, 1}, false, 0, 2);
    Box({0, 0, 15}, {1, 1, 1}, false, kShapeDisableRaycasting, 0);
    KitRaycastHit hit;
    // The near box spans z from 4 to 6, so the ray meets its front face at 4, with the normal
    // pointing back along the ray.
    ASSERT_EQ(scene->RaycastClosestShape({0, 0, 0}, {0, 0, 1}, kQueryAll, 0xFFFFFFFFu, 3.4028235e38f, hit), near->GetShape(0));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    // The mask has only the bit of group 2, so the ray passes through the near box of group 0 and
    // meets the far one at 10 - 1 = 9.
    EXPECT_EQ(scene->RaycastClosestShape({0, 0, 0}, {0, 0, 1}, kQueryAll, 1u << 2, 100, hit), far->GetShape(0));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    struct Count final : KitRaycastReport
    {
        // Returning true asks for further hits. The third box is left out by its flag, which makes
        // the total two.
        bool OnHit(const KitRaycastHit&) override { return ++n, true; }
        int n = 0;
    } all;
    EXPECT_EQ(scene->RaycastAllShapes({0, 0, 0}, {0, 0, 1}, all, kQueryAll, 0xFFFFFFFFu, 100), 2);
    KitShape* found[4];
    // The bounds reach from z = 3.5 to 11.5 and so touch the boxes at 4 to 6 and 9 to 11, but not
    // the one that starts at 14.
    EXPECT_EQ(scene->OverlapAABBShapes(KitBounds{{0, 0, 7.5f}, {0.5f, 0.5f, 4}}, kQueryStatic, 4, found, 0xFFFFFFFFu), 2);
}

TEST_F(PhysicsKitWorld, CookedTriangleMeshesHitWithTheirFaceAndBarycentricCoordinates)
{
    // A unit square in the y = 0 plane, cut along the diagonal from point 1 to point 2. Both
    // triangles are wound to face up, towards the ray.
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    const uint16_t triangles[] = {0, 2, 1, 1, 2, 3};
    KitTriangleMeshDesc desc;
    desc.numVertices = 4;
    desc.numTriangles = 2;
    desc.points = points;
    desc.triangles = triangles;
    // Has to match the element type of the index array.
    desc.flags = kMesh16BitIndices;
    BytesStream stream;
    ASSERT_TRUE(CookTriangleMesh(desc, stream));
    KitTriangleMesh* mesh = sdk->CreateTriangleMesh(stream);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetTriangleCount(), 2u);
    KitActorDesc actor;
    KitShapeDesc shape;
    shape.type = KitShapeType::kTriangleMesh;
    shape.triangleMesh = mesh;
    actor.shapes.push_back(shape);
    KitActor* ground = scene->CreateActor(actor);
    ASSERT_NE(ground, nullptr);
    KitRaycastHit hit;
    EXPECT_NE(scene->RaycastClosestShape({0.75f, 1, 0.75f}, {0, -1, 0}, kQueryAll, 0xFFFFFFFFu, 10, hit), nullptr);
    // At x = z = 0.75 the sum is above 1, beyond the diagonal, so triangle 1 is hit. From its
    // first corner the point is 0.25 along one edge and 0.5 along the other, so u + v is 0.75.
    EXPECT_EQ(hit.faceID, 1);
    EXPECT_NEAR(hit.distance, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.u + hit.v, 0.75f, 1e-3f);
    // the caller owns a cooked mesh; the shapes using it go first
    scene->ReleaseActor(*ground);
    sdk->ReleaseTriangleMesh(*mesh);
}

TEST_F(PhysicsKitWorld, DamagedCookedStreamsGiveNoMeshAndAnError)
{
    const std::vector<std::vector<uint8_t>> streams = {
        {},
        {1, 2, 3},
        // magic and version of a triangle mesh claiming a billion vertices with none following
        {0x5A, 0x4B, 0x54, 0x4D, 1, 0, 0, 0, 0, 0, 0, 0x40, 1, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& bytes : streams)
    {
        BytesStream stream;
        stream.bytes = bytes;
        EXPECT_EQ(sdk->CreateTriangleMesh(stream), nullptr);
        // The first attempt may have moved the cursor; the convex reader has to see the same bytes
        // from the start.
        stream.read = 0;
        EXPECT_EQ(sdk->CreateConvexMesh(stream), nullptr);
    }
    EXPECT_FALSE(log.errors.empty());
    // A version number the kit does not accept gives no SDK at all.
    EXPECT_EQ(CreatePhysicsSDK(0x02070000, &log), nullptr);
}

namespace
{
// Compares floats by representation, so even 0 and -0 count as different.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

// Boxes landing on a floor, side by side and stacked, until they sleep: the rest poses bit for bit and
// the contact reports, so that how resting pairs are stepped cannot change what the scene does.
TEST_F(PhysicsKitWorld, BoxesComeToRestOnAFloorTheSameEveryTime)
{
    Box({0, -0.5f, 0}, {20, 0.5f, 20}, false);
    std::vector<KitActor*> boxes;
    // Three columns 1.2 apart in two layers, with odd boxes shifted by 0.3 in z: box 1 starts at
    // (1.2, 1, 0.3) and box 4 above it at (1.2, 2.1, 0).
    for (int i = 0; i < 6; ++i)
        boxes.push_back(Box({float(i % 3) * 1.2f, 1.0f + float(i / 3) * 1.1f, float(i % 2) * 0.3f}, {0.5f, 0.5f, 0.5f}, true));
    Step(400);
    // An FNV-1a style hash over whole 32-bit words. It depends on order, so the boxes and the pose
    // components must keep theirs.
    uint32_t hash = 2166136261u;
    for (KitActor* box : boxes)
    {
        EXPECT_TRUE(box->IsSleeping());
        const KitPose pose = box->GetGlobalPose();
        for (float v : {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w})
            hash = (hash ^ Bits(v)) * 16777619u;
    }
    // Reports come in no fixed order between pairs: their counts by kind.
    int counts[3] = {0, 0, 0};
    // One report may carry several events, so each of bits 1 to 3 is counted separately.
    for (uint32_t events : contacts.events)
        for (int kind = 0; kind < 3; ++kind)
            counts[kind] += (events >> (kind + 1)) & 1u;
    // Six pairs come to rest: three boxes on the floor and three on top of those.
    EXPECT_EQ(counts[0], 6);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 2292);
    EXPECT_EQ(hash, 598335800u);
}

// A sleeping box still learns of a static collider that moves away from under it or appears under it.
TEST_F(PhysicsKitWorld, AStaticColliderMovedOrAddedBesideASleepingBoxChangesItsContacts)
{
    KitActor* floor = Box({0, -0.5f, 0}, {5, 0.5f, 5}, false);
    KitActor* box = Box({0, 1, 0}, {0.5f, 0.5f, 0.5f}, true);
    Step(250);
    ASSERT_TRUE(box->IsSleeping());
    // Drops the landing reports, so the counts below cover only what happens during sleep.
    contacts.events.clear();
    KitPose away = floor->GetGlobalPose();
    away.position.x = 50;
    floor->SetGlobalPose(away);
    Step(2);
    // Two steps but a single report: the end is told once and not repeated, and the box sleeps on
    // with nothing under it.
    ASSERT_EQ(contacts.events.size(), 1u);
    EXPECT_EQ(contacts.events.front(), kContactEnd);
    EXPECT_TRUE(box->IsSleeping());
    contacts.events.clear();
    Box({0, -0.5f, 0}, {5, 0.5f, 5}, false);
    Step(2);
    // The new floor lies exactly where the old one was, so the first step starts the contact and
    // the second continues it.
    ASSERT_EQ(contacts.events.size(), 2u);
    EXPECT_EQ(contacts.events[0], kContactStart);
    EXPECT_EQ(contacts.events[1], kContactPersist);
}
