/*
 * Caches one value and two ints per quantised position and main direction in an open-addressed
 * hash table. Insert and Lookup take the same path: GetCell, GetDirectionIndex and MakeKey build a
 * 64-bit key, and FindBucket turns it into a bucket. The cell size is not part of the key, so both
 * calls must use the same one. Insert keeps the table at most half full through Rebuild, so that
 * every probe path meets an empty bucket.
 */
#include "Runtime/Math/QuantisedPositionCache.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Hash.h"

namespace
{
const MemoryLabel kCacheLabel = kMemSTL;
const size_t kMinBuckets = 32;

// float -> int32 without the undefined conversion of out-of-range values.
int32_t SaturateToInt(float v)
{
    if (std::isnan(v))
        return 0;
    // INT_MAX has no exact float, so the upper bound is 2^31 itself; -2^31 is exact and fits,
    // hence the strict test below.
    if (v >= 2147483648.0f)
        return INT_MAX;
    if (v < -2147483648.0f)
        return INT_MIN;
    return int32_t(v);
}
} // namespace

QuantisedPositionCache::QuantisedPositionCache()
{
    Allocate(kMinBuckets);
}

QuantisedPositionCache::~QuantisedPositionCache()
{
    ZANTH_FREE(kCacheLabel, m_Buckets);
    ZANTH_FREE(kCacheLabel, m_States);
}

// bucketCount must be a power of two, since FindBucket wraps with a mask. The entry count is left
// alone, so Rebuild keeps it.
void QuantisedPositionCache::Allocate(size_t bucketCount)
{
    m_Buckets = static_cast<Bucket*>(ZANTH_MALLOC_ALIGNED(kCacheLabel, bucketCount * sizeof(Bucket), 16));
    m_States = static_cast<uint8_t*>(ZANTH_MALLOC(kCacheLabel, bucketCount));
    std::memset(m_States, kBucketEmpty, bucketCount);
    m_BucketCount = bucketCount;
    m_EnlargeThreshold = bucketCount / 2;
    m_ShrinkThreshold = bucketCount / 5;
}

int QuantisedPositionCache::GetDirectionIndex(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // A zero vector ties on every axis and fails the sign test, so it gives 1.
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}

void QuantisedPositionCache::GetCell(const Vector3f& p, float s, int32_t cell[3])
{
    // Floor rather than truncation keeps -0.1 and 0.1 in different cells: with s = 0.5, (1.2, 3,
    // -0.1) gives (2, 1, -1).
    cell[0] = SaturateToInt(std::floor(p.x / s));
    cell[1] = SaturateToInt(std::floor(p.y / (4.0f * s)));
    cell[2] = SaturateToInt(std::floor(p.z / s));
}

uint64_t QuantisedPositionCache::MakeKey(const int32_t cell[3], int directionIndex)
{
    return MurmurHash64A(cell, 3 * sizeof(int32_t), kSpatialCacheHashSeed) ^ uint64_t(uint32_t(directionIndex));
}

size_t QuantisedPositionCache::FindBucket(uint64_t key, bool& found) const
{
    const size_t mask = m_BucketCount - 1;
    // The start comes from the key's high half, which the direction index doesn't touch, so a
    // cell's six directions start at one bucket and part by probing.
    size_t index = size_t(key >> 32) & mask;
    size_t insertAt = SIZE_MAX;
    for (size_t probe = 1; probe <= m_BucketCount; ++probe)
    {
        const uint8_t state = m_States[index];
        if (state == kBucketEmpty)
        {
            found = false;
            return insertAt != SIZE_MAX ? insertAt : index;
        }
        if (state == kBucketErased)
        {
            if (insertAt == SIZE_MAX)
                insertAt = index;
        }
        else if (m_Buckets[index].key == key)
        {
            found = true;
            return index;
        }
        // Steps of 1, 2, 3 and so on visit each bucket of a power-of-two table once: from 5 the
        // path is 5, 6, 8, 11, 15.
        index = (index + probe) & mask;
    }
    // The table is at most half full, so a path always ends in an empty bucket; this is only a guard.
    found = false;
    return insertAt;
}

void QuantisedPositionCache::Rebuild(size_t bucketCount)
{
    // Allocate overwrites the members, so the old arrays are held here first.
    Bucket* oldBuckets = m_Buckets;
    uint8_t* oldStates = m_States;
    const size_t oldCount = m_BucketCount;
    Allocate(bucketCount);
    for (size_t i = 0; i < oldCount; ++i)
    {
        if (oldStates[i] != kBucketFull)
            continue;
        bool found;
        size_t at = FindBucket(oldBuckets[i].key, found);
        m_Buckets[at] = oldBuckets[i];
        m_States[at] = kBucketFull;
    }
    ZANTH_FREE(kCacheLabel, oldBuckets);
    ZANTH_FREE(kCacheLabel, oldStates);
}

bool QuantisedPositionCache::Insert(const Vector3f& position, const Vector3f& direction, const Vector4f& value,
                                    int first, int second, float cellSize)
{
    // The 17th entry in 32 buckets finds 17 > 16 and moves the table to 64. This must precede
    // FindBucket, because a rebuild moves the entries.
    if (m_EntryCount + 1 > m_EnlargeThreshold)
    {
        size_t size = kMinBuckets;
        while (m_EntryCount + 1 >= size / 2)
            size *= 2;
        Rebuild(size);
    }

    int32_t cell[3];
    GetCell(position, cellSize, cell);
    const uint64_t key = MakeKey(cell, GetDirectionIndex(direction));
    bool found;
    size_t at = FindBucket(key, found);
    if (at == SIZE_MAX)
        return false;
    Bucket& bucket = m_Buckets[at];
    bucket.key = key;
    bucket.value = value;
    bucket.first = first;
    bucket.second = second;
    if (!found)
    {
        m_States[at] = kBucketFull;
        ++m_EntryCount;
    }
    return true;
}

bool QuantisedPositionCache::Lookup(const Vector3f& position, const Vector3f& direction, Vector4f& value,
                                    int& first, int& second, float cellSize) const
{
    int32_t cell[3];
    GetCell(position, cellSize, cell);
    bool found;
    size_t at = FindBucket(MakeKey(cell, GetDirectionIndex(direction)), found);
    // A miss leaves the three outputs untouched.
    if (!found)
        return false;
    const Bucket& bucket = m_Buckets[at];
    value = bucket.value;
    first = bucket.first;
    second = bucket.second;
    return true;
}
