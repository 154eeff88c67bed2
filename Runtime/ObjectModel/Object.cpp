#include "Runtime/ObjectModel/Object.h"

#include <algorithm>

#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Threads/MainThread.h"
#include "Foundation/Threads/Mutex.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Foundation/Utilities/PoolAllocator.h"
#include "Runtime/ObjectModel/PersistentObjectProvider.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/ScriptingObjectHooks.h"

InstanceIDMap* Object::s_IDMap = nullptr;
std::atomic<uint64_t> Object::s_IDMapErasures{1};
std::atomic<Object*> Object::s_RecentObjects[Object::kRecentObjectSlots] = {};

namespace
{
// Room for 65536 objects before the first growth, so that loading a large scene does not rehash.
constexpr size_t kInstanceIDMapBuckets = 131072;
constexpr int kEventsPerPage = 4096;

// Never destroyed: the player's exit handler still locks it after the statics are gone.
Mutex& ObjectMutex()
{
    static Mutex& mutex = *new Mutex;
    return mutex;
}
// Run-time ids: decremented by 2 before each use, so the first is -12.
InstanceID gLowestInstanceID = -10;
PoolAllocator* gEventPool = nullptr;

PoolAllocator& EventPool()
{
    if (gEventPool == nullptr)
        gEventPool = ZANTH_NEW(PoolAllocator, kMemManager)("EventManager", int(sizeof(ObjectEvent)),
                                                           int(sizeof(ObjectEvent)) * kEventsPerPage, kMemUtility);
    return *gEventPool;
}

InstanceIDMap& IDMap(InstanceIDMap*& map)
{
    if (map == nullptr)
        map = ZANTH_NEW(InstanceIDMap, kMemBaseObject)(kInstanceIDMapBuckets, kMemBaseObject);
    return *map;
}

// Defined with the registry.
} // namespace

void ObjectRegistryCreate();
void ObjectRegistryDestroy();

namespace
{
struct DeferredCall
{
    void (*function)(void*);
    void* data;
};
// The calling thread's hold count of the object mutex and the calls waiting for its release.
thread_local int tObjectLockDepth = 0;
thread_local DeferredCall* tDeferred = nullptr;
thread_local size_t tDeferredCount = 0;
thread_local size_t tDeferredCapacity = 0;

void RunDeferredCalls()
{
    // In the order deferred; a deferred call may lock and unlock again and so defer more.
    while (tDeferredCount > 0 && tObjectLockDepth == 0)
    {
        DeferredCall* calls = tDeferred;
        const size_t count = tDeferredCount;
        tDeferred = nullptr;
        tDeferredCount = tDeferredCapacity = 0;
        for (size_t i = 0; i < count; ++i)
            calls[i].function(calls[i].data);
        ZANTH_FREE(kMemBaseObject, calls);
    }
}

// Scoped hold of the object mutex that counts towards the calling thread's depth.
class ObjectCreationLock
{
public:
    ObjectCreationLock() { LockObjectCreation(); }
    ~ObjectCreationLock() { UnlockObjectCreation(); }
    ObjectCreationLock(const ObjectCreationLock&) = delete;
    ObjectCreationLock& operator=(const ObjectCreationLock&) = delete;
};
} // namespace

void LockObjectCreation()
{
    ObjectMutex().Lock();
    ++tObjectLockDepth;
}

void UnlockObjectCreation()
{
    --tObjectLockDepth;
    ObjectMutex().Unlock();
    if (tObjectLockDepth == 0 && tDeferredCount > 0)
        RunDeferredCalls();
}

bool IsObjectCreationLockedOnThisThread() { return tObjectLockDepth > 0; }

void CallAfterObjectCreationUnlocked(void (*function)(void*), void* data)
{
    if (tObjectLockDepth == 0)
    {
        function(data);
        return;
    }
    if (tDeferredCount == tDeferredCapacity)
    {
        size_t capacity = tDeferredCapacity == 0 ? 16 : tDeferredCapacity * 2;
        void* grown = ZANTH_REALLOC(kMemBaseObject, tDeferred, capacity * sizeof(DeferredCall));
        if (grown == nullptr)
        {
            // Out of memory: better late ordering than a leak; the call runs under the lock.
            function(data);
            return;
        }
        tDeferred = static_cast<DeferredCall*>(grown);
        tDeferredCapacity = capacity;
    }
    tDeferred[tDeferredCount++] = DeferredCall{function, data};
}

Object::~Object() { SetCachedScriptingObject(nullptr); }

void Object::SetHideFlags(int flags) { m_Flags = (m_Flags & ~(0xFu << 15)) | ((uint32_t(flags) & 0xFu) << 15); }

const char* Object::GetClassName() const { return ClassIDToString(GetClassIDBits()); }

// ----- events -----

void Object::AddEvent(ObjectEventCallback* callback, void* userData)
{
    ObjectEvent* node = static_cast<ObjectEvent*>(EventPool().Allocate());
    if (node == nullptr)
        return;
    node->userData = userData;
    node->callback = callback;
    node->next = m_EventIndex;
    m_EventIndex = node;
}

void Object::RemoveEvent(ObjectEventCallback* callback, void* userData)
{
    for (ObjectEvent** link = &m_EventIndex; *link != nullptr; link = &(*link)->next)
    {
        ObjectEvent* node = *link;
        if (node->callback == callback && node->userData == userData)
        {
            *link = node->next;
            EventPool().Deallocate(node);
            return;
        }
    }
}

bool Object::HasEvent(ObjectEventCallback* callback, void* userData) const
{
    for (const ObjectEvent* node = m_EventIndex; node != nullptr; node = node->next)
        if (node->callback == callback && node->userData == userData)
            return true;
    return false;
}

void Object::InvokeEvent(int kind)
{
    ObjectEvent* node = m_EventIndex;
    while (node != nullptr)
    {
        ObjectEvent* next = node->next; // the callback may remove its own node
        node->callback(node->userData, this, kind);
        node = next;
    }
}

void Object::FreeEvents()
{
    while (m_EventIndex != nullptr)
    {
        ObjectEvent* next = m_EventIndex->next;
        EventPool().Deallocate(m_EventIndex);
        m_EventIndex = next;
    }
}

// ----- script binding -----

void Object::SetCachedScriptingObject(ScriptingObjectPtr wrapper)
{
    IScriptingObjects& hooks = GetIScriptingObjects();
    if (m_ScriptObject != nullptr)
    {
        // Letting go of the old wrapper first, so a rebinding never leaks its handle.
        hooks.SetCachedPtr(m_ScriptObject, nullptr);
        if (m_ScriptHandle != 0)
            hooks.GCHandleFree(m_ScriptHandle);
        m_ScriptObject = nullptr;
        m_ScriptHandle = 0;
    }
    if (wrapper != nullptr)
    {
        m_ScriptHandle = hooks.GCHandleNew(wrapper);
        m_ScriptObject = wrapper;
    }
}

bool Object::IsScriptObjectAlive(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return false;
    IScriptingObjects& hooks = GetIScriptingObjects();
    if (hooks.GetCachedPtr(object) != nullptr)
        return true;
    Object* found = PPtr<Object>(hooks.GetInstanceID(object));
    if (found == nullptr)
        return false;
    return found->GetClassIDBits() != CLASS_ScriptBehaviour;
}

bool Object::CompareBaseObjects(ScriptingObjectPtr left, ScriptingObjectPtr right)
{
    bool leftAlive = IsScriptObjectAlive(left);
    bool rightAlive = IsScriptObjectAlive(right);
    if (!leftAlive || !rightAlive)
        return leftAlive == rightAlive;
    IScriptingObjects& hooks = GetIScriptingObjects();
    return hooks.GetInstanceID(left) == hooks.GetInstanceID(right);
}

// ----- instance ids -----

Object* Object::AllocateAndAssignInstanceID(Object* object)
{
    ObjectCreationLock lock;
    // An object already entered keeps one entry only: the old one would outlive it and be deleted again.
    if (s_IDMap != nullptr && object->m_InstanceID != 0 && s_IDMap->Find(object->m_InstanceID) == object)
        EraseFromIDMap(object);
    gLowestInstanceID -= 2;
    object->m_InstanceID = gLowestInstanceID;
    object->WriteClassIDBits();
    IDMap(s_IDMap).Insert(object->m_InstanceID, object);
    return object;
}

void Object::EraseFromIDMap(Object* object)
{
    s_IDMap->Erase(object->m_InstanceID);
    // Counted before the slot is cleared: a look-up that entered the object meanwhile sees the count
    // move and takes its entry back (IDToPointerFromMap).
    ++s_IDMapErasures;
    s_RecentObjects[RecentSlot(object->m_InstanceID)].store(nullptr);
}

Object* Object::IDToPointerFromMap(InstanceID id)
{
    if (s_IDMap == nullptr)
        return nullptr;
    uint64_t erasures = s_IDMapErasures.load();
    Object* object = s_IDMap->Find(id);
    if (object == nullptr)
        return nullptr;
    std::atomic<Object*>& slot = s_RecentObjects[RecentSlot(id)];
    slot.store(object);
    if (s_IDMapErasures.load() != erasures)
        slot.store(nullptr);
    return object;
}

void Object::RegisterInstanceIDNoLock(Object* object) { IDMap(s_IDMap).Insert(object->m_InstanceID, object); }

void Object::RegisterInstanceID(Object* object)
{
    ObjectCreationLock lock;
    RegisterInstanceIDNoLock(object);
}

void Object::RegisterLoadedObjectNoLock(Object* object)
{
    object->WriteClassIDBits();
    RegisterInstanceIDNoLock(object);
}

void Object::LowerInstanceIDCounter()
{
    ObjectCreationLock lock;
    if (gLowestInstanceID >= -9999)
        gLowestInstanceID = -10000;
}

Object* Object::IDToPointerLocked(InstanceID id)
{
    ObjectCreationLock lock;
    return IDToPointerNoLock(id);
}

Object* Object::IDToPointerThreadSafe(InstanceID id)
{
    if (CurrentThreadIsMainThread())
        return PPtr<Object>(id);
    Object* found = IDToPointerLocked(id);
    if (found != nullptr || id <= 0)
        return found;
    return GetIPersistentObjectProvider().ReadObjectThreaded(id);
}

bool Object::IsObjectAvailable(InstanceID id)
{
    if (IDToPointerNoLock(id) != nullptr)
        return true;
    return id != 0 && GetIPersistentObjectProvider().IsObjectAvailable(id);
}

void Object::RemoveLoadedInstanceIDs(InstanceID* ids, int count)
{
    for (int i = 0; i < count; ++i)
        if (IDToPointerNoLock(ids[i]) != nullptr)
            ids[i] = 0;
}

// ----- creation and destruction -----

Object* Object::ProduceEnter(Object* object, InstanceID instanceID, ObjectCreationMode mode)
{
    if (instanceID == 0)
    {
        if (mode == kCreateObjectDefaultNoLock)
        {
            gLowestInstanceID -= 2;
            object->m_InstanceID = gLowestInstanceID;
            object->WriteClassIDBits();
            RegisterInstanceIDNoLock(object);
        }
        else
            AllocateAndAssignInstanceID(object);
        return object;
    }
    object->m_InstanceID = instanceID;
    object->WriteClassIDBits();
    if (mode == kCreateObjectDefault)
        RegisterInstanceID(object);
    else if (mode == kCreateObjectDefaultNoLock)
        RegisterInstanceIDNoLock(object);
    return object;
}

Object* Object::Produce(int classID, InstanceID instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    return Produce(FindClassRecord(classID), instanceID, label, mode);
}


void Object::UnregisterObject(Object* object)
{
    if (object->m_EventIndex != nullptr)
    {
        object->InvokeEvent(kObjectWillDestroy);
        object->FreeEvents();
    }
    if (s_IDMap != nullptr && object->m_InstanceID != 0)
    {
        // Only the entry of this object: a stale id must not take another object's entry with it.
        if (s_IDMap->Find(object->m_InstanceID) == object)
            EraseFromIDMap(object);
    }
    object->m_InstanceID = 0;
}

void Object::DeleteObject(Object* object)
{
    MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}

void Object::DestroyObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
        GetIPersistentObjectProvider().MakeObjectUnpersistent(object->m_InstanceID, 1);
    ObjectCreationLock lock;
    UnregisterObject(object);
    DeleteObject(object);
}

namespace
{
template<class Collect>
int WalkObjectsOfType(InstanceIDMap* map, int classID, Collect collect)
{
    if (map == nullptr)
        return 0;
    int found = 0;
    const InstanceIDMap::Bucket* buckets = map->buckets();
    for (size_t i = 0, n = map->bucket_count(); i < n; ++i)
    {
        const InstanceIDMap::Bucket& bucket = buckets[i];
        if (!InstanceIDMap::IsOccupied(bucket) || bucket.value == nullptr)
            continue;
        if (!Object::IsDerivedFrom(bucket.value->GetClassIDBits(), classID))
            continue;
        collect(bucket);
        ++found;
    }
    return found;
}
} // namespace

int Object::FindObjectsOfType(int classID, DynamicArray<Object*, alignof(Object*)>* out, bool sorted)
{
    size_t start = out ? out->size() : 0;
    int found = WalkObjectsOfType(s_IDMap, classID, [&](const InstanceIDMap::Bucket& bucket) {
        if (out)
            out->push_back(bucket.value);
    });
    if (out && sorted && found > 0)
        std::sort(out->begin() + start, out->end(),
                  [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return found;
}

int Object::FindInstanceIDsOfType(int classID, DynamicArray<InstanceID, alignof(InstanceID)>* out, bool sorted)
{
    size_t start = out ? out->size() : 0;
    int found = WalkObjectsOfType(s_IDMap, classID, [&](const InstanceIDMap::Bucket& bucket) {
        if (out)
            out->push_back(bucket.key);
    });
    if (out && sorted && found > 0)
        std::sort(out->begin() + start, out->end());
    return found;
}

// ----- start-up and shut-down -----

void Object::StaticInitialize()
{
    ObjectRegistryCreate();
    IDMap(s_IDMap);
    EventPool();
}

void Object::StaticDestroy()
{
    s_DerivationBits = nullptr;
    s_ClassIDLimit = 0;
    ObjectRegistryDestroy();
    ZANTH_DELETE(s_IDMap, kMemBaseObject);
    s_IDMap = nullptr;
    ++s_IDMapErasures;
    for (std::atomic<Object*>& slot : s_RecentObjects)
        slot.store(nullptr);
    ZANTH_DELETE(gEventPool, kMemManager);
    gEventPool = nullptr;
}
