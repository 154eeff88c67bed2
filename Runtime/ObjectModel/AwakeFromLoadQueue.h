#pragma once

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Object.h"

// Freshly loaded, cloned or activated objects waiting for AwakeFromLoad, filed in eight class buckets
// that wake in a fixed order: 0 game managers, 1 other non-components (assets), 2 rigid bodies,
// 3 canvases, 4 game objects and the other components, 5 animators, 6 terrain data, 7 script behaviours.
class AwakeFromLoadQueue
{
public:
    enum { kBucketCount = 8 };

    struct Item
    {
        Object* object;
        InstanceID instanceID;
        int classID;
    };
    typedef DynamicArray<Item> ItemArray;

    explicit AwakeFromLoadQueue(MemoryLabel label);
    // The buckets start in room of the queue's own.
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    // The bucket of a class: the explicit ids first, then components, then game managers.
    static int DetermineBucket(int classID);
    // Files the object in its bucket.
    void Add(Object& object);
    // Makes room for count items in each of the given buckets.
    void Reserve(int firstBucket, int lastBucket, size_t count);
    bool IsInQueue(const Object& object) const;
    const ItemArray& GetBucket(int bucket) const { return m_Buckets[bucket]; }

    // Under the object lock: writes each object's class bits and enters it in the instance-id map.
    void RegisterObjects();
    // Buckets 0 to 7, each sorted by ascending instance id; items whose id no longer resolves are skipped.
    void AwakeFromLoad(AwakeFromLoadMode mode);
    // Buckets 0 to 6 in the order of adding; bucket 7 by the scripts' execution order (ascending),
    // equal orders by descending instance id.
    void AwakeFromLoadInScriptOrder(AwakeFromLoadMode mode);
    // Frees the buckets.
    void Clear();
    // Empties one bucket (the managers' bucket after the manager context woke them).
    void ClearBucket(int bucket) { m_Buckets[bucket].clear(); }

private:
    void AwakeBucket(const ItemArray& items, AwakeFromLoadMode mode);

    // A game object turned on or off files a handful of components: they need no allocation.
    enum { kRoomPerBucket = 4 };
    Item m_Room[kBucketCount][kRoomPerBucket];
    ItemArray m_Buckets[kBucketCount];
};
