#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// Remembers a result per small cell of space and main travel direction (the particle collision module's
// world queries). Cells are s wide and deep and 4 s tall; the key is the hash of the three cell
// coordinates with the direction index folded into its low bits. Open addressing with triangular probing;
// entries are never erased.
class QuantisedPositionCache
{
public:
    // An empty table of 32 buckets.
    QuantisedPositionCache();
    ~QuantisedPositionCache();
    QuantisedPositionCache(const QuantisedPositionCache&) = delete;
    QuantisedPositionCache& operator=(const QuantisedPositionCache&) = delete;

    // Stores the value under the position's cell and direction, replacing an existing entry; true when stored.
    bool Insert(const Vector3f& position, const Vector3f& direction, const Vector4f& value, int first, int second,
                float cellSize);
    // True and the value when the position's cell and direction are present.
    bool Lookup(const Vector3f& position, const Vector3f& direction, Vector4f& value, int& first, int& second,
                float cellSize) const;

    // Main direction: 0/1 for +x/-x, 2/3 for +y/-y, 4/5 for +z/-z (x wins ties, then y).
    static int GetDirectionIndex(const Vector3f& direction);
    // Cell coordinates floor(x / s), floor(y / 4s), floor(z / s), saturated to the int32 range.
    static void GetCell(const Vector3f& position, float cellSize, int32_t cell[3]);
    // The 64-bit key of a cell and direction index.
    static uint64_t MakeKey(const int32_t cell[3], int directionIndex);

    size_t GetEntryCount() const { return m_EntryCount; }
    size_t GetBucketCount() const { return m_BucketCount; }

private:
    struct Bucket
    {
        uint64_t key;
        Vector4f value;
        int first;
        int second;
    };
    static_assert(sizeof(Bucket) == 32, "buckets are 32 bytes");

    // Bucket states live beside the buckets, so that every 64-bit key, the reserved cells' included,
    // stays a storable key.
    enum BucketState : uint8_t { kBucketEmpty = 0, kBucketFull = 1, kBucketErased = 2 };

    // The bucket holding key, or where it would go (the first erased bucket on its path, else the empty
    // one that ends it); found tells which.
    size_t FindBucket(uint64_t key, bool& found) const;
    void Rebuild(size_t bucketCount);
    void Allocate(size_t bucketCount);

    Bucket* m_Buckets = nullptr;
    uint8_t* m_States = nullptr;
    size_t m_BucketCount = 0;
    size_t m_EntryCount = 0;
    size_t m_EnlargeThreshold = 0;
    size_t m_ShrinkThreshold = 0;
};
