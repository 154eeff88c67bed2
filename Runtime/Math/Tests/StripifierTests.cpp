#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "Runtime/Math/Stripifier.h"

namespace
{
typedef std::array<uint32_t, 3> Triangle;

// Rotates a triangle so its smallest index comes first; the cyclic order (the winding) is kept.
Triangle Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

std::vector<Triangle> TrianglesOfList(const std::vector<uint32_t>& indices)
{
    std::vector<Triangle> result;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        result.push_back(Canonical(indices[i], indices[i + 1], indices[i + 2]));
    std::sort(result.begin(), result.end());
    return result;
}

// The non-degenerate triangles of a strip, with the winding alternating along it.
std::vector<Triangle> TrianglesOfStrip(const uint32_t* strip, uint32_t length)
{
    std::vector<Triangle> result;
    for (uint32_t k = 0; k + 2 < length; ++k)
    {
        uint32_t a = strip[k], b = strip[k + 1], c = strip[k + 2];
        if (a == b || b == c || a == c)
            continue;
        result.push_back(k % 2 == 0 ? Canonical(a, b, c) : Canonical(b, a, c));
    }
    std::sort(result.begin(), result.end());
    return result;
}

// Runs the stripifier and checks that the one strip holds exactly the input triangles, each once and
// with its winding.
std::vector<uint32_t> ExpectWindingPreservingStrip(const std::vector<uint32_t>& indices)
{
    Stripifier stripifier;
    EXPECT_TRUE(stripifier.Init(uint32_t(indices.size() / 3), indices.data()));
    StripResult result;
    EXPECT_TRUE(stripifier.Compute(result));
    EXPECT_EQ(result.stripCount, 1u);
    if (result.stripCount != 1)
        return {};
    std::vector<uint32_t> strip(result.strips, result.strips + result.stripLengths[0]);
    EXPECT_EQ(TrianglesOfStrip(strip.data(), uint32_t(strip.size())), TrianglesOfList(indices));
    return strip;
}

// A w x h grid of quads, each split along one of its diagonals by a pattern.
std::vector<uint32_t> Grid(uint32_t w, uint32_t h, bool varyDiagonals)
{
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y < h; ++y)
    {
        for (uint32_t x = 0; x < w; ++x)
        {
            uint32_t i0 = y * (w + 1) + x, i1 = i0 + 1, i2 = i0 + w + 1, i3 = i2 + 1;
            if (varyDiagonals && (x * 7 + y * 3) % 5 < 2)
                indices.insert(indices.end(), {i0, i1, i3, i0, i3, i2});
            else
                indices.insert(indices.end(), {i0, i1, i2, i2, i1, i3});
        }
    }
    return indices;
}
} // namespace

TEST(Stripifier, SingleTriangleIsItsOwnStrip)
{
    // The forward track, its reversal and the winding fix give the same triangle rotated: [C, A, B].
    std::vector<uint32_t> strip = ExpectWindingPreservingStrip({4, 7, 9});
    EXPECT_EQ(strip, (std::vector<uint32_t>{9, 4, 7}));
}

TEST(Stripifier, QuadWithConsistentWindingGivesFourVertices)
{
    std::vector<uint32_t> strip = ExpectWindingPreservingStrip({0, 1, 2, 2, 1, 3});
    EXPECT_EQ(strip.size(), 4u);
}

TEST(Stripifier, GridsGiveOneWindingPreservingStrip)
{
    for (bool vary : {false, true})
    {
        SCOPED_TRACE(vary ? "varied diagonals" : "regular");
        std::vector<uint32_t> indices = Grid(7, 5, vary);
        std::vector<uint32_t> strip = ExpectWindingPreservingStrip(indices);
        if (!vary)
        {
            EXPECT_LT(strip.size(), indices.size()); // the strip must pay for itself on a regular grid
        }
    }
}

TEST(Stripifier, MixedWindingIsJoinedByDegenerateTriangles)
{
    // The second triangle runs 1 -> 2 like the first, so it cannot continue the first's strip.
    std::vector<uint32_t> strip = ExpectWindingPreservingStrip({0, 1, 2, 1, 2, 3});
    EXPECT_GE(strip.size(), 8u);

    // A grid with some triangles turned over still keeps each one's winding.
    std::vector<uint32_t> indices = Grid(5, 4, true);
    for (size_t t = 0; t < indices.size() / 3; t += 3)
        std::swap(indices[t * 3 + 1], indices[t * 3 + 2]);
    ExpectWindingPreservingStrip(indices);
}

TEST(Stripifier, ClosedMeshAndSixteenBitIndices)
{
    // A cube: every edge is shared by two triangles.
    const std::vector<uint32_t> cube = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    std::vector<uint32_t> strip32 = ExpectWindingPreservingStrip(cube);

    std::vector<uint16_t> cube16(cube.begin(), cube.end());
    Stripifier stripifier;
    ASSERT_TRUE(stripifier.Init(12, cube16.data()));
    StripResult result;
    ASSERT_TRUE(stripifier.Compute(result));
    ASSERT_EQ(result.stripCount, 1u);
    EXPECT_EQ(std::vector<uint32_t>(result.strips, result.strips + result.stripLengths[0]), strip32);

    // Initialising again replaces the previous mesh.
    ASSERT_TRUE(stripifier.Init(1, cube16.data()));
    ASSERT_TRUE(stripifier.Compute(result));
    EXPECT_EQ(result.stripLengths[0], 3u);
}

TEST(Stripifier, NonManifoldEdgeFailsAndTheStripifierStaysUsable)
{
    const std::vector<uint32_t> fan = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    Stripifier stripifier;
    EXPECT_FALSE(stripifier.Init(3, fan.data()));
    StripResult result;
    EXPECT_FALSE(stripifier.Compute(result));

    // The one-strip wrapper with its failure contract is Stripify (Runtime/Textures/TriangleStrips.h).
    std::vector<uint32_t> quad = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(stripifier.Init(2, quad.data()));
    ASSERT_TRUE(stripifier.Compute(result));
    ASSERT_EQ(result.stripCount, 1u);
    EXPECT_EQ(TrianglesOfStrip(result.strips, result.stripLengths[0]), TrianglesOfList(quad));
}
