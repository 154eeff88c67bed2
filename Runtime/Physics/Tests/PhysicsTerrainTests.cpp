/*
 * Checks that a terrain collider matches the terrain data it is built from: rays cast down must
 * meet the height samples, the triangles between them and their normals, and trees must yield
 * capsules. The fixture fills a TerrainData from a function of the sample indices and attaches a
 * collider to it. The tests then compare the physics result with the height map's own answers or
 * with worked-out numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestEnvironment.h"
#include "Runtime/Terrain/TerrainData.h"

namespace PhysicsTerrainTests
{
class Terrains : public PhysicsTest
{
public:
    static constexpr int kSize = 33;

    void TearDown() override
    {
        // The base class destroys the game objects, and their colliders with them, before the data
        // those colliders use is destroyed below.
        PhysicsTest::TearDown();
        for (TerrainData* data : m_Data)
            DestroyObjectImmediate(data);
    }
    // A 33 x 33 heightmap of the given scale whose sample (x, z) is sample(x, z).
    template<class Sample>
    TerrainData& Data(const Vector3f& scale, Sample sample)
    {
        auto* data = static_cast<TerrainData*>(Object::Produce(ClassID(TerrainData), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(data);
        m_Data.push_back(data);
        std::vector<int16_t> samples(kSize * kSize);
        // Samples are stored with x as the slow index: (5, 7) goes to 5 * 33 + 7 = 172. The values
        // have to fit an int16_t, so at most 32767.
        for (int x = 0; x < kSize; ++x)
            for (int z = 0; z < kSize; ++z)
                samples[size_t(x * kSize + z)] = int16_t(sample(x, z));
        EXPECT_TRUE(data->GetHeightmap().SetHeights(kSize, samples.data(), scale));
        return *data;
    }
    TerrainCollider& Collider(TerrainData& data, const Vector3f& position, bool trees = true)
    {
        GameObject& ground = MakeObject("ground", position);
        TerrainCollider& collider = Add<TerrainCollider>(ground);
        // A plain field write, made before SetTerrainData because the tests read the shapes right
        // after that call.
        collider.m_CreateTreeColliders = trees;
        collider.SetTerrainData(&data);
        return collider;
    }
    std::vector<TerrainData*> m_Data;
};

TEST_F(Terrains, ARayDownHitsTheSampledHeight)
{
    const Vector3f scale(2, 600, 2), origin(10, 0, 20);
    auto sample = [](int x, int z) { return (x * 997 + z * 571) % 32766; };
    TerrainCollider& collider = Collider(Data(scale, sample), origin);
    ASSERT_NE(collider.GetShape(), nullptr);
    for (auto [x, z] : {std::pair{0, 0}, std::pair{5, 7}, std::pair{16, 16}, std::pair{31, 2}, std::pair{31, 31}})
    {
        const Vector3f above(origin.x + 2.0f * float(x), 1000, origin.z + 2.0f * float(z));
        RaycastHit hit;
        ASSERT_TRUE(manager->Raycast(Ray(above, Vector3f(0, -1, 0)), 2000, hit, -1)) << x << "," << z;
        // A sample of 32766 stands for the full 600 units. For (5, 7) the sample is 4985 + 3997 =
        // 8982, so the ray at x = 20, z = 34 should hit at about 164.48.
        EXPECT_NEAR(hit.point.y, 600.0f / 32766.0f * float(sample(x, z)), 0.01f) << x << "," << z;
        EXPECT_EQ(hit.collider, &collider);
    }
    // Off the terrain nothing is hit.
    RaycastHit miss;
    EXPECT_FALSE(manager->Raycast(Ray(Vector3f(origin.x - 1, 1000, origin.z), Vector3f(0, -1, 0)), 2000, miss, -1));
}

// Between samples the collider is the surface the terrain samples and draws: each cell split from
// (x, z) to (x + 1, z + 1), so a ray at a point of either triangle meets the terrain's own height, and
// the face's normal.
TEST_F(Terrains, BetweenSamplesARayMeetsTheTerrainsOwnTrianglesAndTheirNormals)
{
    const Vector3f scale(2, 600, 2), origin(10, 0, 20);
    uint32_t seed = 12345;
    std::vector<int> heights(size_t(kSize * kSize));
    // The fixed seed gives the same rough terrain on each run. The unsigned product wraps by
    // design, the shift by 17 leaves 15 bits (0 to 32767), and the remainder turns 32767 into 0 so
    // that heights end at 32766.
    for (int& h : heights)
        h = int((seed = seed * 1664525u + 1013904223u) >> 17) % 32767;
    TerrainData& data = Data(scale, [&](int x, int z) { return heights[size_t(x * kSize + z)]; });
    TerrainCollider& collider = Collider(data, origin, false);
    ASSERT_NE(collider.GetShape(), nullptr);
    const Heightmap& map = data.GetHeightmap();
    const float extent = scale.x * float(kSize - 1);
    int cells = 0;
    for (int x = 0; x < kSize - 1; x += 3)
        for (int z = 0; z < kSize - 1; z += 5)
            // One point of each triangle: (0.7, 0.3) below the diagonal, (0.3, 0.7) above it.
            for (auto [dx, dz] : {std::pair{0.7f, 0.3f}, std::pair{0.3f, 0.7f}, std::pair{0.5f, 0.5f}})
            {
                const float fx = float(x) + dx, fz = float(z) + dz;
                const Vector3f above(origin.x + scale.x * fx, 1000, origin.z + scale.z * fz);
                RaycastHit hit;
                ASSERT_TRUE(manager->Raycast(Ray(above, Vector3f(0, -1, 0)), 2000, hit, -1)) << x << "," << z;
                // The height map takes positions as fractions of the terrain's side: the side is 2
                // * 32 = 64, so at fx = 6.7 the argument is 13.4 / 64 = 0.209. The side is worked
                // out from scale.x and serves z too because both scales are equal.
                const float expected = map.GetInterpolatedHeight(scale.x * fx / extent, scale.z * fz / extent);
                EXPECT_NEAR(hit.point.y, expected, 0.02f) << x << "," << z << " at " << dx << "," << dz;
                if (dx == dz)
                    continue; // on the diagonal both faces hold
                // Both triangles share the corners h00 and h11 and differ in the third. Each slope
                // is taken along an edge parallel to its axis: below the diagonal with h00 = 10,
                // corner = 14 and h11 = 20, x rises 4 over 2 units and z rises 6 over 2, so the
                // normal points along (-2, 1, -3).
                const float h00 = map.GetHeight(x, z), h11 = map.GetHeight(x + 1, z + 1);
                const bool below = dx > dz;
                const float corner = below ? map.GetHeight(x + 1, z) : map.GetHeight(x, z + 1);
                const float slopeX = (below ? corner - h00 : h11 - corner) / scale.x;
                const float slopeZ = (below ? h11 - corner : corner - h00) / scale.z;
                const Vector3f normal = Normalize(Vector3f(-slopeX, 1, -slopeZ));
                EXPECT_GT(Dot(hit.normal, normal), 0.99999f) << x << "," << z << " at " << dx << "," << dz;
                ++cells;
            }
    // x takes 11 values and z 7, with two normals checked per cell; the point on the diagonal
    // leaves the loop before the increment.
    EXPECT_EQ(cells, 2 * 11 * 7);
}

TEST_F(Terrains, TreesWithACapsulePrefabGetCapsulesAndGoWithTheData)
{
    // A terrain of size (1000, 600, 1000) at (10, 0, 20).
    TerrainData& data = Data(Vector3f(1000.0f / 32, 600, 1000.0f / 32), [](int, int) { return 0; });
    GameObject& prefab = MakeObject("tree");
    CapsuleCollider& capsule = Add<CapsuleCollider>(prefab);
    capsule.m_Radius = 0.5f, capsule.m_Height = 4, capsule.m_Center = Vector3f(0, 2, 0);
    prefab.SetLayer(4);
    prefab.SetActive(false);
    GameObject& bush = MakeObject("bush");
    bush.SetActive(false);
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.GetTreePrototypes().resize(2);
    trees.GetTreePrototypes()[0].prefab = &prefab;
    trees.GetTreePrototypes()[1].prefab = &bush;
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.5f);
    tree.widthScale = 2, tree.heightScale = 1.5f, tree.index = 0;
    trees.GetInstances().push_back(tree);
    tree.index = 1; // no capsule on its prefab: no collider
    trees.GetInstances().push_back(tree);

    TerrainCollider& collider = Collider(data, Vector3f(10, 0, 20));
    ASSERT_EQ(collider.GetTreeShapes().size(), 1u);
    PhysicsKit::KitShape& shape = *collider.GetTreeShapes()[0];
    // A tree's position is a fraction of the terrain's size: 10 + 0.5 * 1000 = 510 and 20 + 0.5 *
    // 1000 = 520. The ground is flat at 0, so y is just the capsule's centre scaled by the tree's
    // height, 2 * 1.5 = 3.
    const Vector3f position = ToEngine(shape.GetGlobalPose().position);
    EXPECT_NEAR(position.x, 510, 1e-3f);
    EXPECT_NEAR(position.y, 3, 1e-3f);
    EXPECT_NEAR(position.z, 520, 1e-3f);
    // The width scales the radius, 0.5 * 2 = 1. The whole capsule is 4 * 1.5 = 6 tall, and the
    // shape's height leaves out the two round ends of radius 1, so 6 - 2 = 4.
    EXPECT_FLOAT_EQ(shape.GetRadius(), 1);
    EXPECT_FLOAT_EQ(shape.GetHeight(), 4);
    EXPECT_EQ(shape.GetGroup(), 4);

    TerrainCollider& bare = Collider(data, Vector3f(10, 0, 20), false);
    EXPECT_TRUE(bare.GetTreeShapes().empty()) << "tree colliders off";

    // A height map change leaves the shapes; the data going takes them.
    data.NotifyUsers(kTerrainHeightmap);
    EXPECT_NE(collider.GetShape(), nullptr);
    // This is just the notice; the data itself lives until TearDown. Both colliders use the same
    // data, so bare has to drop its shape as well.
    data.NotifyUsers(kTerrainWillBeDestroyed);
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_TRUE(collider.GetTreeShapes().empty());
    EXPECT_EQ(bare.GetShape(), nullptr);
}
} // namespace PhysicsTerrainTests
