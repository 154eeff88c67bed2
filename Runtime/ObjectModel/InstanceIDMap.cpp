/*
 * Stores object pointers by integer key in an open-addressed hash table whose bucket array is
 * owned by the map. Insert first lets ResizeForInsert grow, shrink or clean the table through
 * Rehash, then probes for a slot. Erase only marks a slot deleted and leaves any resizing to a
 * later insert. Lookups stop at an empty bucket, so at least one must always remain.
 */
#include "Runtime/ObjectModel/InstanceIDMap.h"

#include "Foundation/Memory/MemoryManager.h"

namespace
{
size_t BucketsFor(size_t request)
{
    size_t buckets = InstanceIDMap::kMinBuckets;
    while (buckets < request)
        buckets *= 2;
    return buckets;
}
} // namespace

InstanceIDMap::InstanceIDMap(size_t capacity, MemoryLabel label) : m_Label(label)
{
    Rehash(BucketsFor(capacity));
}

InstanceIDMap::~InstanceIDMap() { FreeWithLabel(m_Buckets, m_Label); }

void InstanceIDMap::Rehash(size_t bucketCount)
{
    Bucket* old = m_Buckets;
    size_t oldCount = m_BucketCount;
    m_Buckets = static_cast<Bucket*>(ZANTH_MALLOC(m_Label, bucketCount * sizeof(Bucket)));
    m_BucketCount = bucketCount;
    for (size_t i = 0; i < bucketCount; ++i)
        m_Buckets[i] = {kEmptyKey, nullptr};
    m_Size = 0;
    m_Deleted = 0;
    for (size_t i = 0; i < oldCount; ++i)
        if (IsOccupied(old[i]))
        {
            size_t mask = m_BucketCount - 1;
            size_t index = Hash(old[i].key) & mask;
            // Steps of 1, 2, 3 and so on reach every bucket only when the bucket count is a power
            // of two, which the mask needs too.
            for (size_t probe = 1; m_Buckets[index].key != kEmptyKey; ++probe)
                index = (index + probe) & mask;
            m_Buckets[index] = old[i];
            ++m_Size;
        }
    if (old)
        FreeWithLabel(old, m_Label);
}

void InstanceIDMap::ResizeForInsert()
{
    if (m_ConsiderShrink)
    {
        m_ConsiderShrink = false;
        size_t buckets = m_BucketCount;
        // With 1024 buckets and 100 entries this stops at 256, if the minimum allows: 100 is below
        // 204 and 102, but not 51.
        while (buckets > kMinBuckets && m_Size < buckets / 5)
            buckets /= 2;
        if (buckets != m_BucketCount)
        {
            Rehash(buckets);
            return;
        }
    }
    // Deleted slots count as load because they lengthen probes. With 64 buckets, 20 live and 12
    // deleted, the rehash keeps 64; with 32 live it doubles.
    if (m_Size + m_Deleted + 1 > m_BucketCount / 2)
    {
        size_t buckets = m_BucketCount;
        while (m_Size + 1 > buckets / 2)
            buckets *= 2;
        // Dropping the deleted slots may be enough to make room.
        Rehash(buckets);
    }
}

bool InstanceIDMap::Insert(int32_t key, Object* value)
{
    if (key == kEmptyKey || key == kDeletedKey || Find(key) != nullptr)
        return false;
    ResizeForInsert();
    size_t mask = m_BucketCount - 1;
    size_t index = Hash(key) & mask;
    size_t firstDeleted = SIZE_MAX;
    for (size_t probe = 1;; ++probe)
    {
        Bucket& bucket = m_Buckets[index];
        if (bucket.key == key)
        {
            // Present with a null object: keep the entry as it is.
            return false;
        }
        // Remember the slot but keep probing, since the key may sit further along.
        if (bucket.key == kDeletedKey && firstDeleted == SIZE_MAX)
            firstDeleted = index;
        if (bucket.key == kEmptyKey)
            break;
        index = (index + probe) & mask;
    }
    if (firstDeleted != SIZE_MAX)
    {
        index = firstDeleted;
        --m_Deleted;
    }
    m_Buckets[index] = {key, value};
    ++m_Size;
    return true;
}

bool InstanceIDMap::Erase(int32_t key)
{
    size_t mask = m_BucketCount - 1;
    size_t index = Hash(key) & mask;
    for (size_t probe = 1;; ++probe)
    {
        Bucket& bucket = m_Buckets[index];
        if (bucket.key == key)
        {
            // Marking it empty would cut off keys whose probe path passed through here.
            bucket = {kDeletedKey, nullptr};
            --m_Size;
            ++m_Deleted;
            m_ConsiderShrink = true;
            return true;
        }
        if (bucket.key == kEmptyKey)
            return false;
        index = (index + probe) & mask;
    }
}
