#pragma once

#include <cstddef>
#include <cstdint>

#include "Foundation/Memory/MemoryLabel.h"

class Object;

// Map from instance id to live object: open addressing over a power-of-two bucket array with the
// empty key -1 and the deleted key -2 (so neither is ever an instance id), hashed with Robert Jenkins'
// 32-bit integer mix. Grows when entries and deleted slots would pass half of the buckets; after an
// erase it shrinks at the next insertion when the entries fall below a fifth, never below 32 buckets.
class InstanceIDMap
{
public:
    static constexpr int32_t kEmptyKey = -1;
    static constexpr int32_t kDeletedKey = -2;
    static constexpr size_t kMinBuckets = 32;

    struct Bucket
    {
        int32_t key;
        Object* value;
    };

    // A bucket array of the capacity rounded up to a power of two (at least 32): 131072 gives 131072
    // buckets, room for 65536 entries before the first growth.
    InstanceIDMap(size_t capacity, MemoryLabel label);
    ~InstanceIDMap();
    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    // The object of an id, or null.
    Object* Find(int32_t key) const
    {
        size_t mask = m_BucketCount - 1;
        size_t index = Hash(key) & mask;
        for (size_t probe = 1;; ++probe)
        {
            const Bucket& bucket = m_Buckets[index];
            if (bucket.key == key)
                return bucket.value;
            if (bucket.key == kEmptyKey)
                return nullptr;
            index = (index + probe) & mask;
        }
    }
    // Enters the pair; an existing entry of the key stays unchanged. False when the key was present.
    bool Insert(int32_t key, Object* value);
    // Removes the key; false when absent.
    bool Erase(int32_t key);

    size_t size() const { return m_Size; }
    size_t bucket_count() const { return m_BucketCount; }
    // Occupied buckets are those whose key is neither empty nor deleted; walk them in bucket order.
    const Bucket* buckets() const { return m_Buckets; }
    static bool IsOccupied(const Bucket& bucket) { return bucket.key != kEmptyKey && bucket.key != kDeletedKey; }

    // Robert Jenkins' six-step 32-bit integer hash.
    static uint32_t Hash(int32_t key)
    {
        uint32_t a = uint32_t(key);
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }

private:
    void Rehash(size_t bucketCount);
    // Grows or, after erases, shrinks so that one more entry fits under the load factors.
    void ResizeForInsert();

    Bucket* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    size_t m_Size = 0;
    size_t m_Deleted = 0;
    bool m_ConsiderShrink = false;
    MemoryLabel m_Label;
};
