#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "Runtime/Terrain/TerrainPatch.h"
#include "Runtime/Textures/TriangleStrips.h"

namespace terrain_patch_tests
{
// Twice the signed area of a triangle of (i, j) vertices.
int Cross(uint32_t a, uint32_t b, uint32_t c)
{
    const int ai = int(a / 17), aj = int(a % 17), bi = int(b / 17), bj = int(b % 17), ci = int(c / 17), cj = int(c % 17);
    return (bi - ai) * (cj - aj) - (bj - aj) * (ci - ai);
}

// Twice the covered area equals twice the patch's 256 cells, and no directed edge repeats: the
// triangles of one winding tile the square without gaps or overlaps.
TEST(TerrainPatchStrips, EveryMaskTilesThePatchOnceWithOneWindingAndStripsMatchTheLists)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        DynamicArray<uint32_t> triangles;
        BuildPatchTriangles(mask, triangles);
        int clear = 0;
        for (int bit = 0; bit < 4; ++bit)
            clear += (mask >> bit & 1) ? 0 : 1;
        EXPECT_EQ(triangles.size(), size_t(3 * (512 - 8 * clear)));
        int area = 0;
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const int cross = Cross(triangles[t], triangles[t + 1], triangles[t + 2]);
            EXPECT_LT(cross, 0);
            area -= cross;
        }
        EXPECT_EQ(area, 2 * 256);
        // No edge is shared by two triangles in the same direction: with the total area, the triangles
        // tile the square without overlap.
        std::set<std::pair<uint32_t, uint32_t>> edges;
        for (size_t t = 0; t < triangles.size(); t += 3)
            for (int e = 0; e < 3; ++e)
                EXPECT_TRUE(edges.insert({triangles[t + e], triangles[t + (e + 1) % 3]}).second);
        // The cached strip draws the same triangles with the same winding.
        const PatchIndexStrip strip = GetPatchIndexStrip(mask);
        ASSERT_GT(strip.count, 0);
        DynamicArray<uint32_t> fromStrip;
        DestripifyToVector(strip.indices, strip.count, fromStrip);
        auto canonical = [](const DynamicArray<uint32_t>& list) {
            std::multiset<std::array<uint32_t, 3>> set;
            for (size_t t = 0; t < list.size(); t += 3)
            {
                std::array<uint32_t, 3> tri = {list[t], list[t + 1], list[t + 2]};
                std::rotate(tri.begin(), std::min_element(tri.begin(), tri.end()), tri.end());
                set.insert(tri);
            }
            return set;
        };
        EXPECT_EQ(canonical(fromStrip), canonical(triangles));
    }
}

TEST(TerrainPatchStrips, AStitchedEdgeUsesOnlyItsEvenVertices)
{
    DynamicArray<uint32_t> triangles;
    BuildPatchTriangles(15 & ~1, triangles);
    for (uint32_t index : triangles)
    {
        if (index / 17 == 0)
        {
            EXPECT_EQ(index % 2, 0u) << "vertex (0, " << index % 17 << ")";
        }
    }
}
} // namespace terrain_patch_tests
