#include "Runtime/Textures/TriangleStrips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{

struct StripCase
{
    const char* name;
    std::vector<uint16_t> strip;
    std::vector<uint16_t> triangles;
};

const StripCase kStripCases[] = {
    {"one quad", {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
    {"repeated index", {0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}}, // positions 1 and 2 are degenerate
    {"two strips joined", {0, 1, 2, 3, 3, 4, 4, 5, 6}, {0, 1, 2, 2, 1, 3, 4, 5, 6}},
    {"joined at an odd position", {0, 1, 2, 2, 5, 5, 6, 7}, {0, 1, 2, 6, 5, 7}},
    {"all degenerate", {4, 4, 4, 4}, {}},
    {"two indices", {0, 1}, {}},
    {"empty", {}, {}},
};

TEST(TriangleStrips, DestripifyKeepsWindingAndSkipsDegenerateTriangles)
{
    for (const StripCase& c : kStripCases)
    {
        SCOPED_TRACE(c.name);
        const int count = int(c.strip.size());
        EXPECT_EQ(CountTrianglesInStrip(c.strip.data(), count), int(c.triangles.size() / 3));

        // Appended after what the vector already holds.
        DynamicArray<uint32_t> list;
        list.push_back(99);
        DestripifyToVector(c.strip.data(), count, list);
        ASSERT_EQ(list.size(), c.triangles.size() + 1);
        EXPECT_EQ(list[0], 99u);
        for (size_t i = 0; i < c.triangles.size(); ++i)
            EXPECT_EQ(list[i + 1], c.triangles[i]) << i;

        // Written into a buffer of exactly the counted size, followed by a guard entry.
        std::vector<uint16_t> buffer(c.triangles.size() + 1, 0xBEEF);
        Destripify(c.strip.data(), count, buffer.data());
        EXPECT_EQ(std::vector<uint16_t>(buffer.begin(), buffer.end() - 1), c.triangles);
        EXPECT_EQ(buffer.back(), 0xBEEF);
    }
}

// A triangle with its smallest index first, keeping its winding.
std::array<uint32_t, 3> Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

TEST(TriangleStrips, StripifyMakesOneStripWithTheSameTriangles)
{
    // A 3 x 2 grid of quads (vertices 0..11, rows of 4) and a separate triangle, all wound the same way.
    std::vector<uint32_t> list;
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t column = 0; column < 3; ++column)
        {
            const uint32_t v = row * 4 + column;
            list.insert(list.end(), {v, v + 4, v + 1, v + 1, v + 4, v + 5});
        }
    list.insert(list.end(), {20, 21, 22});
    list.push_back(7); // a trailing partial triangle is ignored

    DynamicArray<uint32_t, 16> strip;
    ASSERT_TRUE(Stripify(list.data(), int(list.size()), strip));
    EXPECT_EQ(strip.capacity(), strip.size());
    EXPECT_EQ(strip.get_label(), kMemTempAlloc);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(strip.data()) % 16, 0u);

    const std::vector<uint16_t> strip16(strip.begin(), strip.end());
    std::vector<uint16_t> back(size_t(CountTrianglesInStrip(strip16.data(), int(strip16.size()))) * 3);
    Destripify(strip16.data(), int(strip16.size()), back.data());

    std::vector<std::array<uint32_t, 3>> want, got;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        want.push_back(Canonical(list[i], list[i + 1], list[i + 2]));
    for (size_t i = 0; i < back.size(); i += 3)
        got.push_back(Canonical(back[i], back[i + 1], back[i + 2]));
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

TEST(TriangleStrips, StripifyFailsWithAnEmptyStrip)
{
    // Nothing to strip, and an edge shared by three triangles (not one strip's worth of mesh).
    const uint32_t nonManifold[] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    struct Case
    {
        const uint32_t* indices;
        int count;
    };
    const Case cases[] = {{nonManifold, 0}, {nonManifold, 2}, {nonManifold, 9}, {nullptr, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        DynamicArray<uint32_t, 16> strip;
        strip.push_back(5);
        EXPECT_FALSE(Stripify(c.indices, c.count, strip));
        EXPECT_TRUE(strip.empty());
    }
}

} // namespace
