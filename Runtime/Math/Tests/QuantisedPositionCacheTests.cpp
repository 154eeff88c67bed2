/*
 * Tests a hash cache that maps a position, rounded to a grid cell, and a direction, reduced to one
 * of six axis directions, to a vector and two integers. The first tests pin down the parts of the
 * key: direction index, cell and hash. The later ones use Insert and Lookup to check sharing
 * within a cell, replacement, extreme cells and growth. Each test that stores entries creates its
 * own cache.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Foundation/Strings/Hash.h"
#include "Runtime/Math/QuantisedPositionCache.h"

namespace
{
const Vector3f kRight(1, 0, 0);

// Wraps Lookup so that a check can ask for just the parts it needs; the second integer is dropped.
// The outputs start at zero, and the optional results are copied out on a miss as well.
bool Has(const QuantisedPositionCache& cache, const Vector3f& p, const Vector3f& d, float s, Vector4f* value = nullptr,
         int* first = nullptr)
{
    Vector4f v(0, 0, 0, 0);
    int a = 0, b = 0;
    bool found = cache.Lookup(p, d, v, a, b, s);
    if (value)
        *value = v;
    if (first)
        *first = a;
    return found;
}
} // namespace

TEST(QuantisedPositionCache, DirectionIndexPicksTheMainAxis)
{
    struct Case
    {
        Vector3f d;
        // Twice the axis number, plus 1 unless the component is positive: +x is 0, -x is 1, and -z
        // is 5. Ties go to the earlier axis, so (0, 1, 1) gives 2. Input need not have unit
        // length.
        int index;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0},   {{-1, 0, 0}, 1}, {{0, 2, 1}, 2},    {{0, -2, 1}, 3},  {{0.1f, 0.2f, 0.3f}, 4},
        {{0, 0, -1}, 5},  {{1, 1, 1}, 0},  {{-1, 1, 1}, 1},   {{0, 1, 1}, 2},   {{0, -1, -1}, 3},
        {{0, 0, 0}, 1}, // all equal: x wins, and 0 is not positive
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuantisedPositionCache::GetDirectionIndex(c.d), c.index) << c.d.x << " " << c.d.y << " " << c.d.z;
}

TEST(QuantisedPositionCache, CellsAreFourTimesTallerAndKeysHashTheCell)
{
    struct Case
    {
        Vector3f p;
        // Cell width along x and z; the height is four times as much. For s = 2, the point (5, 17,
        // 1) gives 5/2, 17/8 and 1/2, rounded down to (2, 2, 0).
        float s;
        int32_t cell[3];
    };
    const Case cases[] = {
        {{0.5f, 3.9f, 0.5f}, 1.0f, {0, 0, 0}},       {{0.5f, 0.1f, 0.5f}, 1.0f, {0, 0, 0}},
        {{0.5f, 4.1f, 0.5f}, 1.0f, {0, 1, 0}},       {{-0.5f, -0.1f, -2.5f}, 1.0f, {-1, -1, -3}},
        {{5.0f, 17.0f, 1.0f}, 2.0f, {2, 2, 0}},      {{1e12f, -1e12f, 0.0f}, 1.0f, {INT_MAX, INT_MIN, 0}},
    };
    for (const Case& c : cases)
    {
        int32_t cell[3];
        // Rounding goes toward minus infinity, so -0.1 falls in cell -1 and not in cell 0.
        // Coordinates too large for an int are clamped to its limits.
        QuantisedPositionCache::GetCell(c.p, c.s, cell);
        EXPECT_EQ(cell[0], c.cell[0]);
        EXPECT_EQ(cell[1], c.cell[1]);
        EXPECT_EQ(cell[2], c.cell[2]);
    }

    const int32_t cell[3] = {3, -7, 11};
    // The hash covers the 12 bytes of the three cell numbers, and the direction is then mixed in
    // by XOR. Direction 0 therefore leaves the hash unchanged, and directions of one cell differ
    // in the lowest bits.
    const uint64_t hash = MurmurHash64A(cell, 12, 0xdeadbeef186726feULL);
    EXPECT_EQ(QuantisedPositionCache::MakeKey(cell, 0), hash);
    EXPECT_EQ(QuantisedPositionCache::MakeKey(cell, 5), hash ^ 5u);
}

TEST(QuantisedPositionCache, StoresPerCellAndDirection)
{
    QuantisedPositionCache cache;
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    EXPECT_TRUE(cache.Insert({0.5f, 0.1f, 0.5f}, kRight, Vector4f(1, 2, 3, 4), 10, 20, 1.0f));
    EXPECT_TRUE(cache.Insert({0.5f, 0.1f, 0.5f}, Vector3f(-1, 0, 0), Vector4f(5, 6, 7, 8), 30, 40, 1.0f));
    EXPECT_EQ(cache.GetEntryCount(), 2u);

    Vector4f v;
    int first = 0;
    EXPECT_TRUE(Has(cache, {0.2f, 3.9f, 0.7f}, kRight, 1.0f, &v, &first)); // same cell, same direction
    EXPECT_EQ(v, Vector4f(1, 2, 3, 4));
    EXPECT_EQ(first, 10);
    EXPECT_TRUE(Has(cache, {0.5f, 0.5f, 0.5f}, Vector3f(-3, 1, 0), 1.0f, &v, &first));
    EXPECT_EQ(v, Vector4f(5, 6, 7, 8));
    // A height of 4.1 is past the 4-unit cell, so this lands one cell higher and misses.
    EXPECT_FALSE(Has(cache, {0.5f, 4.1f, 0.5f}, kRight, 1.0f));
    EXPECT_FALSE(Has(cache, {0.5f, 0.5f, 0.5f}, Vector3f(0, 1, 0), 1.0f));

    // Replacing keeps the entry count.
    EXPECT_TRUE(cache.Insert({0.9f, 0.9f, 0.9f}, kRight, Vector4f(9, 9, 9, 9), 11, 21, 1.0f));
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    int second = 0;
    ASSERT_TRUE(cache.Lookup({0.5f, 0.5f, 0.5f}, kRight, v, first, second, 1.0f));
    EXPECT_EQ(v, Vector4f(9, 9, 9, 9));
    EXPECT_EQ(first, 11);
    EXPECT_EQ(second, 21);
}

TEST(QuantisedPositionCache, ReservedCellsAreOrdinaryKeys)
{
    // Cell (0, 0, 0) and cell (INT_MAX, INT_MAX, INT_MAX) with direction 0 hash to the values other tables
    // reserve as markers; here they must be absent at first and then stored like any other key.
    const Vector3f origin(0.5f, 0.5f, 0.5f);
    // Both 3e9 and 1.2e10 / 4 exceed the largest int, so all three cell numbers are clamped to it.
    const Vector3f far(3e9f, 1.2e10f, 3e9f);
    int32_t cell[3];
    QuantisedPositionCache::GetCell(far, 1.0f, cell);
    ASSERT_EQ(cell[0], INT_MAX);
    ASSERT_EQ(cell[1], INT_MAX);
    ASSERT_EQ(cell[2], INT_MAX);

    QuantisedPositionCache cache;
    EXPECT_FALSE(Has(cache, origin, kRight, 1.0f));
    EXPECT_FALSE(Has(cache, far, kRight, 1.0f));
    EXPECT_TRUE(cache.Insert(origin, kRight, Vector4f(1, 1, 1, 1), 1, 1, 1.0f));
    EXPECT_TRUE(cache.Insert(far, kRight, Vector4f(2, 2, 2, 2), 2, 2, 1.0f));
    EXPECT_EQ(cache.GetEntryCount(), 2u);

    Vector4f v;
    EXPECT_TRUE(Has(cache, origin, kRight, 1.0f, &v));
    EXPECT_EQ(v, Vector4f(1, 1, 1, 1));
    EXPECT_TRUE(Has(cache, far, kRight, 1.0f, &v));
    EXPECT_EQ(v, Vector4f(2, 2, 2, 2));
    EXPECT_FALSE(Has(cache, far, Vector3f(-1, 0, 0), 1.0f));
}

TEST(QuantisedPositionCache, GrowsAtHalfFullAndKeepsEveryEntry)
{
    QuantisedPositionCache cache;
    for (int i = 0; i < 16; ++i)
        cache.Insert(Vector3f(float(i), 0, 0), kRight, Vector4f(float(i), 0, 0, 0), i, -i, 1.0f);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    // The 17th entry is the first to exceed half of 32 buckets, so the table doubles here and not
    // at 16.
    cache.Insert(Vector3f(16, 0, 0), kRight, Vector4f(16, 0, 0, 0), 16, -16, 1.0f);
    EXPECT_EQ(cache.GetBucketCount(), 64u);

    // The pair i % 17 and i / 17 is different for each i, and from 17 on the cell's y is at least
    // 1, so no key repeats an earlier one and the count must reach 300.
    for (int i = 17; i < 300; ++i)
        cache.Insert(Vector3f(float(i % 17), float(i / 17) * 4.0f, float(i % 5)), Vector3f(0, 0, (i & 1) ? 1.0f : -1.0f),
                     Vector4f(float(i), 0, 0, 0), i, -i, 1.0f);
    EXPECT_EQ(cache.GetEntryCount(), 300u);
    EXPECT_EQ(cache.GetBucketCount(), 1024u); // past 256 entries half of 512 is exceeded
    // Rebuilds the positions and directions by the same formulas as above; the two must stay in
    // step. Finding i again shows that entries survived each resize with their own values.
    for (int i = 0; i < 300; ++i)
    {
        Vector3f p = i < 17 ? Vector3f(float(i), 0, 0) : Vector3f(float(i % 17), float(i / 17) * 4.0f, float(i % 5));
        Vector3f d = i < 17 ? kRight : Vector3f(0, 0, (i & 1) ? 1.0f : -1.0f);
        Vector4f v;
        int first = 0;
        ASSERT_TRUE(Has(cache, p, d, 1.0f, &v, &first)) << i;
        EXPECT_EQ(first, i);
    }
}
