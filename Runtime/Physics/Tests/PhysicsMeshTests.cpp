/*
 * Checks how a MeshCollider turns a Mesh into a kit shape: when colliders share one cooked mesh,
 * what scale, mirroring and the convex flag change, and which meshes are refused with an error.
 * The fixture builds its cubes in code, remembers each one and destroys them after the base
 * tear-down. A separate test covers MemoryStream, the buffer that carries cooked mesh data to the
 * kit SDK.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestEnvironment.h"

namespace PhysicsMeshTests
{
class MeshColliders : public PhysicsTest
{
public:
    // The base goes first, so the meshes still exist while the objects whose colliders point to
    // them are torn down.
    void TearDown() override
    {
        PhysicsTest::TearDown();
        for (Mesh* mesh : meshes)
            Object::DestroyObject(mesh);
    }
    // A unit cube of 8 corners and 12 triangles, built in code.
    Mesh& Cube()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
        // Remembered at once, since TearDown is what destroys the mesh; callers get a reference
        // and must not free it.
        meshes.push_back(mesh);
        const Vector3f corners[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                                     {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
        // Two triangles a face, wound so that (second - first) x (third - first) points out of the
        // cube: 0, 2, 1 gives (0, 0, -1) on the face at z = -0.5. The normals checked by the ray
        // tests depend on this order.
        const uint16_t triangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                        3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
        mesh->SetVertices(corners, 8);
        mesh->SetIndices(triangles, 36, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        return *mesh;
    }
    // The tests set an object's scale before calling this, so the collider is made at its final
    // scale and can decide whether to share.
    MeshCollider& Collide(GameObject& gameObject, Mesh& mesh)
    {
        MeshCollider& collider = Add<MeshCollider>(gameObject);
        collider.SetSharedMesh(PPtr<Mesh>(&mesh));
        return collider;
    }
    std::vector<Mesh*> meshes;
};

TEST_F(MeshColliders, UnscaledCollidersShareOneKitMeshAndScaledOrMirroredOnesCookTheirOwn)
{
    Mesh& cube = Cube();
    GameObject& a = MakeObject("a");
    GameObject& b = MakeObject("b", Vector3f(5, 0, 0));
    MeshCollider& first = Collide(a, cube);
    MeshCollider& second = Collide(b, cube);
    ASSERT_NE(first.GetShape(), nullptr);
    ASSERT_NE(second.GetShape(), nullptr);
    EXPECT_TRUE(first.UsesSharedKitMesh());
    EXPECT_EQ(first.GetShape()->GetTriangleMesh(), second.GetShape()->GetTriangleMesh());
    EXPECT_EQ(first.GetShape()->GetTriangleMesh()->GetTriangleCount(), 12u);
    // Two colliders use the mesh, yet it is counted once.
    EXPECT_EQ(CountSharedCollisionMeshes(), 1);

    GameObject& scaled = MakeObject("scaled", Vector3f(10, 0, 0));
    scaled.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    MeshCollider& big = Collide(scaled, cube);
    ASSERT_NE(big.GetShape(), nullptr);
    EXPECT_FALSE(big.UsesSharedKitMesh());
    EXPECT_NE(big.GetShape()->GetTriangleMesh(), first.GetShape()->GetTriangleMesh());
    GameObject& mirrored = MakeObject("mirrored", Vector3f(15, 0, 0));
    mirrored.GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
    MeshCollider& mirror = Collide(mirrored, cube);
    ASSERT_NE(mirror.GetShape(), nullptr);
    EXPECT_FALSE(mirror.UsesSharedKitMesh());

    // The scaled cube is 2 wide: a ray from above meets its top at y = 1, with an outward normal.
    RaycastHit hit;
    ASSERT_TRUE(manager->Raycast(Ray(Vector3f(10, 5, 0), Vector3f(0, -1, 0)), 100, hit, -1));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
    EXPECT_EQ(hit.collider, &big);
    // At z = 0.2 the ray meets the inside of one triangle rather than the diagonal that the top's
    // two triangles share.
    ASSERT_TRUE(manager->Raycast(Ray(Vector3f(15, 5, 0.2f), Vector3f(0, -1, 0)), 100, hit, -1));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    EXPECT_GT(hit.normal.y, 0.9f) << "mirroring flips the triangles back outwards";

    // The shared mesh lasts as long as it has a user, so both have to go before the count drops to
    // 0. The scaled and mirrored colliders are still there but hold meshes of their own, which are
    // not counted.
    first.Cleanup();
    second.Cleanup();
    EXPECT_EQ(CountSharedCollisionMeshes(), 0);
}

TEST_F(MeshColliders, ABoxFallsOntoAConvexCubeAndStripsConvert)
{
    Mesh& cube = Cube();
    GameObject& floor = MakeObject("floor");
    // The floor's top is at y = 0.5, so a unit box at rest on it has its centre at 1.0.
    floor.GetTransform().SetLocalScale(Vector3f(10, 1, 10));
    MeshCollider& convex = Collide(floor, cube);
    convex.SetConvex(true);
    ASSERT_NE(convex.GetShape(), nullptr);
    EXPECT_EQ(convex.GetShape()->GetType(), PhysicsKit::KitShapeType::kConvex);
    GameObject& box = MakeObject("box", Vector3f(0, 2, 0));
    AddBody(box);
    AddBox(box);
    Step(150);
    EXPECT_NEAR(box.GetTransform().GetPosition().y, 1.0f, 0.05f);

    // A strip of four corners: two triangles, the odd one's winding kept.
    Mesh& strip = Cube();
    // A strip of n corners makes n - 2 triangles: 4 corners give 2, which is 6 indices in the
    // list.
    const uint16_t indices[4] = {0, 1, 3, 2};
    strip.SetIndices(indices, 4, 0, kMeshTopologyTriangleStrip, kMeshIndices16Bit);
    DynamicArray<Vector3f> vertices;
    DynamicArray<uint16_t> triangles, remap;
    ASSERT_TRUE(ExtractCollisionData(strip, vertices, triangles, remap));
    EXPECT_EQ(triangles.size(), 6u);
}

TEST_F(MeshColliders, ANonReadableMeshOrANonTriangleSubmeshGivesItsErrorAndNoShape)
{
    Mesh& hidden = Cube();
    hidden.SetIsReadable(false);
    Mesh& lines = Cube();
    const uint16_t indices[4] = {0, 1, 2, 3};
    lines.SetIndices(indices, 4, 0, kMeshTopologyLines, kMeshIndices16Bit);
    struct Case
    {
        Mesh* mesh;
        const char* message;
    } cases[] = {{&hidden, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible"},
                 {&lines, "Failed to extract collision data: non-triangle mesh."}};
    for (const Case& c : cases)
    {
        // One capture for each case, started before the collider is made because the error is
        // logged while the mesh is assigned. A message from one case can't count for the next.
        LogCapture log;
        GameObject& object = MakeObject("object");
        MeshCollider& collider = Collide(object, *c.mesh);
        EXPECT_EQ(collider.GetShape(), nullptr);
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.message;
    }
}

TEST_F(MeshColliders, ASingleTriangleCooksAsTwoAndTheCookedStreamMakesAKitMesh)
{
    Mesh& triangle = Cube();
    const uint16_t one[3] = {0, 1, 2};
    triangle.SetIndices(one, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    // The stream belongs to the caller. It is deleted last, after the reader built on its data has
    // been used.
    MemoryStream* stream = CookCollisionMeshToNewStream(triangle, false);
    MemoryStream reader(stream->GetData(), stream->GetSize());
    PhysicsKit::KitTriangleMesh* mesh = GetPhysicsSDK()->CreateTriangleMesh(reader);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetTriangleCount(), 2u);
    GetPhysicsSDK()->ReleaseTriangleMesh(*mesh);
    delete stream;
}

TEST(MemoryStreamTest, ReadsStopAtTheWrittenSizeNotTheCapacityAndGrowthFollowsItsSteps)
{
    MemoryStream stream(nullptr, 64);
    stream.StoreDword(0x01020304u);
    EXPECT_EQ(stream.GetSize(), 4u);
    EXPECT_EQ(stream.ReadDword(), 0x01020304u);
    // The buffer has room for 60 more bytes, none of them written: nothing may be read from them.
    EXPECT_EQ(stream.ReadDword(), 0u);
    EXPECT_EQ(stream.GetReadPosition(), 4u);
    // Starting at 7 shows that a failed read leaves the destination untouched instead of clearing
    // it.
    uint8_t byte = 7;
    EXPECT_FALSE(stream.ReadBuffer(&byte, 1));
    EXPECT_EQ(byte, 7);

    MemoryStream empty(nullptr, 0);
    std::vector<uint8_t> big(5000, 9);
    empty.StoreBuffer(big.data(), uint32_t(big.size()));
    // Storing 5000 bytes makes room for twice as many, while the 8 bytes below get 4096 and not
    // 16, so small streams don't grow over and over.
    EXPECT_EQ(empty.GetCapacity(), 10000u);
    MemoryStream small(nullptr, 0);
    small.StoreDouble(1.5);
    EXPECT_EQ(small.GetCapacity(), 4096u);
    EXPECT_EQ(small.ReadDouble(), 1.5);
}
} // namespace PhysicsMeshTests
