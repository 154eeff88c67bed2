/*
 * Builds small heightmaps, terrain data and tree lists in memory and compares what they answer
 * with values worked out by hand. FillHeights takes the samples per side, the scale and a function
 * giving the raw sample at (x, y); raw 32766 is full height, so a sample's height is raw / 32766
 * times the scale's y. Stored-form checks write an object to bytes, read those bytes into a second
 * object and compare the two. Objects a test destroys itself must not stay in the fixture's m_Made
 * list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/Tests/TerrainTestEnvironment.h"

namespace terrain_data_tests
{
class HeightmapTest : public TerrainTest
{
};

TEST_F(HeightmapTest, HeightsClampAndScaleAndTheCellsTwoTriangleRulePicksItsTriangle)
{
    TerrainData& data = MakeTerrainData();
    // Heights rising along x (1000 a sample) and along y (10 a sample); sample (3, 5) is full height.
    FillHeights(data, 17, Vector3f(2, 600, 2), [](int x, int y) { return x == 3 && y == 5 ? 32766 : 1000 * x + 10 * y; });
    // 17 samples a side enclose 16 cells of 2 units, hence the size of 32. Sample coordinates
    // clamp to 0..16 before the lookup.
    const Heightmap& map = data.GetHeightmap();
    ASSERT_TRUE(map.IsValid());
    EXPECT_EQ(map.GetHeight(-5, 3), map.GetHeight(0, 3));
    EXPECT_EQ(map.GetHeight(17 + 10, 3), map.GetHeight(16, 3));
    EXPECT_EQ(map.GetHeight(3, 5), 600.0f);
    EXPECT_EQ(map.GetSize(), Vector3f(32, 600, 32));

    const float toHeight = 600.0f / 32766.0f;
    auto h = [&](int x, int y) { return map.GetHeight(x, y); };
    // Cell (1, 1): dx = 0.7 > dy = 0.2 takes the lower-right triangle.
    const float u = 1.7f / 16, v = 1.2f / 16;
    // Multiplying by the 16 cells and subtracting the cell index 1 leaves the position inside the
    // cell, 0.7 and 0.2.
    const float dx = u * 16 - 1, dy = v * 16 - 1;
    // Walks from (1, 1) along x to (2, 1), then along y to (2, 2). In raw units that is 1010 + 0.7
    // * 1000 + 0.2 * 10 = 1712.
    const float lowerRight = h(1, 1) + dx * (h(2, 1) - h(1, 1)) + dy * (h(2, 2) - h(2, 1));
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(u, v), lowerRight);
    // On the diagonal both triangles agree; points outside take the edge heights.
    const float d = 1.5f / 16;
    // The first path goes through corner (2, 1) and the second through (1, 2). At one half the
    // middle corner cancels out, and both give the mean of (1, 1) and (2, 2), raw (1010 + 2020) /
    // 2 = 1515.
    const float a = h(1, 1) + 0.5f * (h(2, 1) - h(1, 1)) + 0.5f * (h(2, 2) - h(2, 1));
    const float b = h(1, 1) + 0.5f * (h(2, 2) - h(1, 2)) + 0.5f * (h(1, 2) - h(1, 1));
    EXPECT_NEAR(a, b, 1e-4f);
    EXPECT_NEAR(map.GetInterpolatedHeight(d, d), a, 1e-4f);
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(2.0f, 0.0f), h(16, 0));
    EXPECT_NEAR(h(2, 0), 2000 * toHeight, 1e-3f);
}

TEST_F(HeightmapTest, CoordinatesThatAreNotNumbersOrFarOutsideSampleTheEdges)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 17, Vector3f(1, 100, 1), [](int x, int y) { return 1000 * x + 10 * y; });
    const Heightmap& map = data.GetHeightmap();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Not-a-number falls to coordinate 0, while the infinities go to the edge on their side. 1e30
    // is beyond the range of an int, so the clamp has to come before any conversion to a sample
    // index.
    EXPECT_EQ(map.GetInterpolatedHeight(nan, 0.0f), map.GetHeight(0, 0));
    EXPECT_EQ(map.GetInterpolatedHeight(inf, -inf), map.GetHeight(16, 0));
    EXPECT_EQ(map.GetInterpolatedHeight(1e30f, 1e30f), map.GetHeight(16, 16));
    // Only finiteness is asked of the normal, so this does not fix which edge normal such
    // coordinates yield.
    EXPECT_TRUE(std::isfinite(map.GetInterpolatedNormal(nan, inf).y));
    // A terrain over data without heights samples 0 (its size is 0: the coordinates are not numbers).
    TerrainData& empty = MakeTerrainData();
    TerrainInstance& terrain = MakeTerrain(empty, Vector3f::zero);
    EXPECT_EQ(terrain.SampleHeight(Vector3f(3, 0, 4)), 0.0f);
}

TEST_F(HeightmapTest, AFlatHeightmapHasUpNormalsEverywhereAndZeroErrors)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 33, Vector3f(1, 100, 1), [](int, int) { return 5000; });
    const Heightmap& map = data.GetHeightmap();
    for (int x : {0, 7, 32})
        for (int y : {0, 16, 32})
        {
            // Exact equality is fair here: differences between equal samples are exactly 0, at the
            // borders too, so no rounding can tilt the normal.
            EXPECT_EQ(map.CalculateNormalSobel(x, y), Vector3f(0, 1, 0));
            EXPECT_EQ(map.GetInterpolatedNormal(float(x) / 32, float(y) / 32), Vector3f(0, 1, 0));
        }
    for (float error : map.GetPrecomputedError())
        EXPECT_EQ(error, 0.0f);
}

TEST_F(HeightmapTest, PatchesOnABilinearSurfaceHaveNoErrorWhileBumpsShowAboveLevelZero)
{
    TerrainData& data = MakeTerrainData();
    // A plane is bilinear at every level.
    FillHeights(data, 65, Vector3f(1, 100, 1), [](int x, int y) { return 100 * x + 200 * y; });
    // The tolerance covers rounding only: a plane sampled at any step interpolates back to itself.
    for (float error : data.GetHeightmap().GetPrecomputedError())
        EXPECT_NEAR(error, 0.0f, 1e-3f);
    // One raised sample between the coarse samples shows in every coarser patch that holds it.
    FillHeights(data, 65, Vector3f(1, 100, 1), [](int x, int y) { return x == 5 && y == 5 ? 32766 : 0; });
    const Heightmap& map = data.GetHeightmap();
    // A level 0 patch uses each sample, so even the raised one costs no error. Level 1 steps by 2
    // and level 2 by 4; both skip sample 5 and interpolate 0 there, so the error is the full 100.
    EXPECT_EQ(map.GetMaximumHeightError(0, 0, 0), 0.0f);
    EXPECT_NEAR(map.GetMaximumHeightError(0, 0, 1), 100.0f, 1e-3f);
    EXPECT_NEAR(map.GetMaximumHeightError(0, 0, 2), 100.0f, 1e-3f);
    // Patch (1, 1) of level 1 covers samples 32 to 64 on both axes and does not hold (5, 5).
    EXPECT_EQ(map.GetMaximumHeightError(1, 1, 1), 0.0f);
    // The root's bounds take in only the samples it draws, 0, 4, 8 and so on. The bump at 5 is not
    // among them, so the top stays at 0.
    const AABB root = map.GetPatchBounds(0, 0, 2);
    EXPECT_EQ(root.GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(root.GetMax(), Vector3f(64, 0, 64));
}

TEST_F(HeightmapTest, PatchesMarkedInfiniteAreRecomputedOnceAndListedOnce)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 33, Vector3f(1, 100, 1), [](int x, int y) { return x == 3 && y == 3 ? 20000 : 0; });
    Heightmap& map = data.GetHeightmap();
    const int patch = map.GetPatchIndex(0, 0, 1);
    const float stored = map.GetMaximumHeightError(0, 0, 1);
    // Infinity in the error array is the mark for "recompute this patch". The bump at odd
    // coordinates gives the root a real error to restore, 20000 / 32766 * 100, about 61.
    map.GetPrecomputedErrorForAuthoring()[size_t(patch)] = std::numeric_limits<float>::infinity();
    DynamicArray<int> recomputed;
    map.RecomputeInvalidPatches(recomputed);
    ASSERT_EQ(recomputed.size(), 1u);
    EXPECT_EQ(recomputed[0], patch);
    EXPECT_EQ(map.GetMaximumHeightError(0, 0, 1), stored);
    // The list still holds the entry of the first call, so an empty result also shows that the
    // call clears its output before filling it.
    map.RecomputeInvalidPatches(recomputed);
    EXPECT_TRUE(recomputed.empty());
}

TEST_F(HeightmapTest, WithoutPhysicsTheHeightFieldIsNullAndItsSamplesCarryTheTessellationFlag)
{
    TerrainData& data = MakeTerrainData();
    FillHeights(data, 17, Vector3f(1, 1, 1), [](int x, int) { return x; });
    EXPECT_EQ(data.GetHeightmap().GetNxHeightField(), nullptr);
    DynamicArray<uint32_t> samples;
    data.GetHeightmap().BuildHeightFieldDesc(samples);
    ASSERT_EQ(samples.size(), 17u * 17u);
    // Samples are stored with x as the major index, so 17 * 5 is x = 5, y = 0 and its raw height
    // is 5. The shift binds tighter than the or: the height sits in the low bits and bit 23 is set
    // above it, 8388613 in all.
    EXPECT_EQ(samples[17 * 5], 5u | 1u << 23);
}

class TerrainDataTest : public TerrainTest
{
};

TEST_F(TerrainDataTest, TheStoredFormRoundTripsAndDamagedSizesAreRefused)
{
    TerrainData& data = MakeTerrainData();
    data.SetName("hills");
    FillHeights(data, 33, Vector3f(2, 50, 3), [](int x, int y) { return 900 * x + 30 * y; });
    // The tree below uses index 0, which needs at least one prototype to be valid.
    data.GetTreeDatabase().GetTreePrototypes().resize(1);
    TreeInstance tree;
    tree.position = Vector3f(0.25f, 0.5f, 0.75f);
    tree.index = 0;
    data.GetTreeDatabase().GetInstances().push_back(tree);
    const std::vector<uint8_t> bytes = WriteObjectBytes(data);

    TerrainData& copy = MakeTerrainData();
    ReadObjectBytes(copy, bytes.data(), bytes.size());
    const Heightmap& a = data.GetHeightmap();
    const Heightmap& b = copy.GetHeightmap();
    ASSERT_TRUE(b.IsValid());
    EXPECT_STREQ(copy.GetName(), "hills");
    EXPECT_EQ(b.GetScale(), a.GetScale());
    EXPECT_EQ(b.GetLevels(), 1);
    // The form of std::equal with four iterators also compares the lengths, so a truncated copy
    // fails instead of being read past its end.
    EXPECT_TRUE(std::equal(a.GetHeights().begin(), a.GetHeights().end(), b.GetHeights().begin(), b.GetHeights().end()));
    EXPECT_TRUE(std::equal(a.GetPrecomputedError().begin(), a.GetPrecomputedError().end(),
                           b.GetPrecomputedError().begin(), b.GetPrecomputedError().end()));
    ASSERT_EQ(copy.GetTreeDatabase().GetInstances().size(), 1u);
    EXPECT_EQ(copy.GetTreeDatabase().GetInstances()[0].position, tree.position);

    // A width that breaks 16 * 2^levels + 1: the heightmap is refused, never read past.
    TerrainData& bad = MakeTerrainData();
    FillHeights(bad, 17, Vector3f(1, 1, 1), [](int, int) { return 1; });
    std::vector<uint8_t> damaged = WriteObjectBytes(bad);
    // 33 samples would fit a map of one level, but this one has level 0 and 17 * 17 samples, so
    // the altered width contradicts the rest of the data.
    const int32_t width = 17, wrong = 33;
    // Finds the stored width and height as two neighbouring 32-bit values of 17 and alters only
    // the first pair found. Were none found, the map would load whole and the IsValid check below
    // would fail.
    for (size_t i = 0; i + 12 <= damaged.size(); ++i)
        if (std::memcmp(&damaged[i], &width, 4) == 0 && std::memcmp(&damaged[i + 4], &width, 4) == 0)
        {
            std::memcpy(&damaged[i], &wrong, 4);
            break;
        }
    LogCapture log;
    TerrainData& refused = MakeTerrainData();
    ReadObjectBytes(refused, damaged.data(), damaged.size());
    EXPECT_FALSE(refused.GetHeightmap().IsValid());
    EXPECT_EQ(refused.GetHeightmap().GetHeight(3, 3), 0.0f);
    EXPECT_EQ(log.CountContaining("Terrain heightmap refused"), 1u);
}

TEST_F(TerrainDataTest, UsersHearLoadingTwiceAndDestructionOnceAndGoneUsersAreSkipped)
{
    TerrainData& data = MakeTerrainData();
    GameObject& first = MakeObject("first");
    // Created directly and not through MakeObject, because the test destroys this object itself
    // while it is still listed as a user.
    GameObject& gone = CreateGameObjectWithHideFlags("gone", 1, 0, "Transform", nullptr);
    GameObject& last = MakeObject("last");
    TerrainChangeRecorder& a = AddRecorder(first);
    TerrainChangeRecorder& b = AddRecorder(last);
    AddRecorder(gone);
    data.AddUser(&first);
    data.AddUser(&gone);
    data.AddUser(&last);
    data.AddUser(&first);
    EXPECT_TRUE(data.HasUser(&first));
    EXPECT_FALSE(data.HasUser(nullptr));
    DestroyObjectImmediate(&gone);

    data.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // One load sends the flag 8 twice to each user. The first object was added twice, yet hears
    // two calls and not four, so a repeated AddUser does not count again.
    EXPECT_EQ(a.flags, (std::vector<int>{8, 8}));
    EXPECT_EQ(b.flags, (std::vector<int>{8, 8}));
    // The terrain data's members are still whole when the users hear of its end.
    int heightsSeen = -1;
    FillHeights(data, 17, Vector3f(1, 1, 1), [](int, int) { return 7; });
    // The lambda holds data by reference and reads it during its destruction, so users must be
    // told before the members are torn down. The start value -1 would remain if the call never
    // came.
    a.react = [&](int flags) {
        if (flags == kTerrainWillBeDestroyed)
            heightsSeen = int(data.GetHeightmap().GetHeights().size());
    };
    // The test destroys the data itself, so its id leaves the list first.
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), data.GetInstanceID()));
    Object::DestroyObject(&data);
    // Only the last flag is checked, since filling the heights in between may have sent others.
    EXPECT_EQ(a.flags.back(), 256);
    EXPECT_EQ(b.flags.back(), 256);
    EXPECT_EQ(heightsSeen, 17 * 17);
}

class TreeDatabaseTest : public TerrainTest
{
protected:
    // The heights rise by 2000 a sample along x, reaching 32000 at sample 16, still below full
    // height. The prototypes are left empty: only their number matters to the index checks.
    TreeDatabase& Trees(int prototypes)
    {
        TerrainData& data = MakeTerrainData();
        FillHeights(data, 17, Vector3f(1, 100, 1), [](int x, int) { return 2000 * x; });
        data.GetTreeDatabase().GetTreePrototypes().resize(size_t(prototypes));
        return data.GetTreeDatabase();
    }
    static TreeInstance Tree(float x, float z, int index)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0, z);
        tree.index = index;
        return tree;
    }
};

TEST_F(TreeDatabaseTest, ValidationClampsPositionsAndRemovesBadIndicesWithOneErrorEach)
{
    TreeDatabase& trees = Trees(2);
    TreeInstance outside = Tree(-0.5f, 1.7f, 1);
    outside.position.y = 0.3f;
    // Index 5 appears three times and -2 once, so four of the six trees are invalid, but only two
    // distinct errors are due.
    for (const TreeInstance& tree : {Tree(0.1f, 0.1f, 5), outside, Tree(0.2f, 0.2f, -2), Tree(0.3f, 0.3f, 5),
                                     Tree(0.4f, 0.4f, 0), Tree(0.5f, 0.5f, 5)})
        trees.GetInstances().push_back(tree);
    LogCapture log;
    trees.ValidateTrees();
    ASSERT_EQ(trees.GetInstances().size(), 2u);
    // x = -0.5 clamps to 0 and z = 1.7 to 1, while y was already within range and stays 0.3.
    EXPECT_EQ(trees.GetInstances()[0].position, Vector3f(0, 0.3f, 1));
    EXPECT_EQ(trees.GetInstances()[1].index, 0);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    // The errors come in order of index, not of the list: -2 is reported before 5, though a tree
    // with index 5 stands first.
    EXPECT_NE(entries[0].message.find("Tree removed: invalid prototype index -2"), std::string::npos);
    EXPECT_NE(entries[1].message.find("Tree removed: invalid prototype index 5"), std::string::npos);
}

TEST_F(TreeDatabaseTest, AddingSeatsTheTreeOnTheHeightmapAndRefusesABadIndex)
{
    TreeDatabase& trees = Trees(2);
    EXPECT_TRUE(trees.AddTree(Tree(0.5f, 0.5f, 1)));
    ASSERT_EQ(trees.GetInstances().size(), 1u);
    // x = 0.5 falls on sample 8, raw 16000. The seated y is a fraction of the full height, about
    // 0.488, and not the 48.8 units it stands for; the y of 0 passed in is replaced.
    EXPECT_NEAR(trees.GetInstances()[0].position.y, 8 * 2000 / 32766.0f, 1e-5f);
    LogCapture log;
    // With two prototypes, 2 is the first index past the end; the refused tree leaves the list
    // unchanged.
    EXPECT_FALSE(trees.AddTree(Tree(0.5f, 0.5f, 2)));
    EXPECT_EQ(trees.GetInstances().size(), 1u);
    EXPECT_TRUE(log.Contains("Cannot add tree instance: invalid prototype index 2"));
}

TEST_F(TreeDatabaseTest, RemovingTakesTreesWithinTheRadiusBoundaryIncluded)
{
    // Prototype -1 matches each tree, any other value only its own trees. A radius of 0.25 thus
    // removes two trees for -1 but one for 0, as the tree at that distance has prototype 1.
    struct Case
    {
        float radius;
        int prototype;
        size_t removed;
    };
    // Trees at distances 0, 0.25 (prototype 1) and 0.5 (prototype 0) from the centre.
    for (const Case& c : {Case{0.0f, -1, 1}, Case{0.25f, -1, 2}, Case{0.25f, 0, 1}, Case{0.5f, 0, 2}, Case{0.5f, 1, 1},
                          Case{0.1f, 1, 0}})
    {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " prototype " << c.prototype);
        // Each case needs a new list, because removal changes it.
        TreeDatabase& trees = Trees(2);
        trees.GetInstances().push_back(Tree(0.5f, 0.5f, 0));
        trees.GetInstances().push_back(Tree(0.75f, 0.5f, 1));
        trees.GetInstances().push_back(Tree(0.5f, 1.0f, 0));
        // The distances 0.25 and 0.5 are exact in binary, so the boundary comparison does not
        // depend on rounding. A radius of 0 still takes the tree at the centre.
        EXPECT_EQ(size_t(trees.RemoveTrees(Vector2f(0.5f, 0.5f), c.radius, c.prototype)), c.removed);
        EXPECT_EQ(trees.GetInstances().size(), 3 - c.removed);
    }
}
} // namespace terrain_data_tests
