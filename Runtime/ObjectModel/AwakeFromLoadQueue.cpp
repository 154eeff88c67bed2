/*
 * Collects objects by class and wakes them bucket by bucket, so that what one class needs from
 * another is awake first. Each item holds both a pointer and an instance id: registration works
 * through the pointer, while waking looks the id up again just before each call. Objects not yet
 * in the instance-id map must therefore pass through RegisterObjects before either awake method,
 * or they are skipped. Waking leaves the items in place; emptying the buckets is a separate step.
 */
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"

#include <algorithm>

#include "Runtime/ObjectModel/SceneHooks.h"

AwakeFromLoadQueue::AwakeFromLoadQueue(MemoryLabel label)
{
    for (int i = 0; i < kBucketCount; ++i)
    {
        m_Buckets[i].set_label(label);
        m_Buckets[i].assign_external_room(m_Room[i], kRoomPerBucket);
    }
}

int AwakeFromLoadQueue::DetermineBucket(int classID)
{
    // The switch compares exact ids and has to come before the tests below, which would put an
    // Animator in bucket 4 with the other components and TerrainData in bucket 1.
    switch (classID)
    {
    case ClassID(Rigidbody):
    case ClassID(Rigidbody2D):
        return 2;
    case ClassID(Canvas):
        return 3;
    case ClassID(GameObject):
        return 4;
    case ClassID(Animator):
        return 5;
    case ClassID(TerrainData):
        return 6;
    case ClassID(ScriptBehaviour):
        return 7;
    default:
        break;
    }
    if (Object::IsDerivedFrom(classID, ClassID(Component)))
        return 4;
    if (Object::IsDerivedFrom(classID, ClassID(GameManager)))
        return 0;
    return 1;
}

void AwakeFromLoadQueue::Add(Object& object)
{
    int classID = object.GetClassIDBits();
    m_Buckets[DetermineBucket(classID)].push_back(Item{&object, object.GetInstanceID(), classID});
}

void AwakeFromLoadQueue::Reserve(int firstBucket, int lastBucket, size_t count)
{
    for (int i = firstBucket; i <= lastBucket; ++i)
        m_Buckets[i].reserve(count);
}

bool AwakeFromLoadQueue::IsInQueue(const Object& object) const
{
    // A linear search through all buckets by address, so its cost grows with the number of queued
    // objects.
    for (const ItemArray& bucket : m_Buckets)
        for (const Item& item : bucket)
            if (item.object == &object)
                return true;
    return false;
}

void AwakeFromLoadQueue::RegisterObjects()
{
    // The lock is held across the whole walk, which is why the variant that does not lock is
    // called. The stored pointers are used directly, so the objects must still exist.
    LockObjectCreation();
    for (ItemArray& bucket : m_Buckets)
        for (Item& item : bucket)
        {
            Object::RegisterLoadedObjectNoLock(item.object);
            item.classID = item.object->GetClassIDBits();
        }
    UnlockObjectCreation();
}

void AwakeFromLoadQueue::AwakeBucket(const ItemArray& items, AwakeFromLoadMode mode)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        // An earlier awake call may have destroyed this object.
        Object* object = Object::IDToPointerNoLock(items[i].instanceID);
        if (object != nullptr)
            object->AwakeFromLoad(mode);
    }
}

void AwakeFromLoadQueue::AwakeFromLoad(AwakeFromLoadMode mode)
{
    for (ItemArray& bucket : m_Buckets)
    {
        // Each bucket is sorted just before it wakes. The new order stays in the bucket
        // afterwards.
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
        AwakeBucket(bucket, mode);
    }
}

void AwakeFromLoadQueue::AwakeFromLoadInScriptOrder(AwakeFromLoadMode mode)
{
    for (int i = 0; i < kBucketCount - 1; ++i)
        AwakeBucket(m_Buckets[i], mode);

    ItemArray& scripts = m_Buckets[kBucketCount - 1];
    if (scripts.empty())
        return;
    if (scripts.size() == 1)
    {
        // one script: no order to find
        if (Object* object = Object::IDToPointerNoLock(scripts[0].instanceID))
            object->AwakeFromLoad(mode);
        return;
    }
    // The sort works on a copy of the keys, so the bucket keeps its order of adding. Every
    // execution order is fetched before the first script wakes.
    struct Keyed
    {
        int order;
        InstanceID instanceID;
    };
    DynamicArray<Keyed> keyed(kMemTempAlloc);
    keyed.reserve(scripts.size());
    ISceneScripting& hooks = GetISceneScripting();
    for (const Item& item : scripts)
    {
        // Items that are not script behaviours count as order 0.
        int order = 0;
        if (item.object != nullptr && item.object->IsScriptBehaviour())
            order = hooks.GetExecutionOrder(item.object);
        keyed.push_back(Keyed{order, item.instanceID});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Scripts given as order/id 0/12, -5/10 and 0/30 wake as -5/10, 0/30, 0/12.
        return a.order != b.order ? a.order < b.order : a.instanceID > b.instanceID;
    });
    for (const Keyed& key : keyed)
        if (Object* object = Object::IDToPointerNoLock(key.instanceID))
            object->AwakeFromLoad(mode);
}

void AwakeFromLoadQueue::Clear()
{
    for (ItemArray& bucket : m_Buckets)
        bucket.clear_dealloc();
}
