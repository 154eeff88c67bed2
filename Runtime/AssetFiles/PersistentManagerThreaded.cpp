// Background loading on the loading thread and integration on the main thread.

#include "Runtime/AssetFiles/PersistentManager.h"

#include <algorithm>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Threads/SystemTime.h"
#include "Foundation/Threads/Thread.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"

namespace
{
// Pushes a file on the active-file stack for the duration of a read.
template<class Stack>
class ActiveFileScope
{
public:
    // Scopes nest with the reads. While an object of file 3 pulls in one from file 5 the stack is
    // 3, 5, and the destructor brings it back to 3, so the back is the file now being read. Needs
    // the main lock, which guards the stack.
    ActiveFileScope(Stack& stack, int32_t fileIndex) : m_Stack(stack) { m_Stack.push_back(fileIndex); }
    ~ActiveFileScope() { m_Stack.pop_back(); }

private:
    Stack& m_Stack;
};
} // namespace

// A record without a previous or next neighbour is an end of the list, so m_ThreadedFirst or
// m_ThreadedLast is moved instead; removing a lone record sets both to null. The record's memory
// stays valid: the caller still has to return it to m_ThreadedPool.
void PersistentManager::RemoveThreadedObject(ThreadedObject* record)
{
    (record->previous ? record->previous->next : m_ThreadedFirst) = record->next;
    (record->next ? record->next->previous : m_ThreadedLast) = record->previous;
    m_ThreadedMap.erase(record->instanceID);
}

void PersistentManager::IntegrateObject(Object* object)
{
    if (object == nullptr)
        return;
    // The object is registered before it wakes, so look-ups by id made from its awake code can
    // find it. The creation lock covers the registration only and is released before AwakeFromLoad
    // runs.
    LockObjectCreation();
    Object::RegisterLoadedObjectNoLock(object);
    UnlockObjectCreation();
    object->AwakeFromLoad(kAwakeFromLoadQueue);
}

// Needs the main lock and an open stream. The record is queued first, the object is produced and
// filled next, and the loaded flag comes last. The integration lock is taken only for the short
// record updates, so the main thread can look at the list during a long read.
Object* PersistentManager::ReadObjectThreadedFromFile(int fileIndex, int32_t localID, InstanceID id, bool persistent)
{
    SerializedFile* file = m_Streams[fileIndex].stream;
    ActiveFileScope<decltype(m_ActiveFiles)> active(m_ActiveFiles, fileIndex);

    ThreadedObject* record;
    {
        MutexLock lock(m_IntegrationMutex);
        record = static_cast<ThreadedObject*>(m_ThreadedPool.Allocate());
        *record = ThreadedObject{m_ThreadedLast, nullptr, id, nullptr, false, false};
        (m_ThreadedLast ? m_ThreadedLast->next : m_ThreadedFirst) = record;
        m_ThreadedLast = record;
        m_ThreadedMap[id] = record;
        // Unlike the map entry, this one outlives integration: it stays until a batch clears the
        // set.
        m_BeingRead.insert(id);
    }

    // Made and filed before its fields are read: an object it pulls in that refers back to it (a
    // slider whose call targets the behaviour holding the slider) then finds it instead of nothing.
    Object* object = nullptr;
    // When the file lacks the local id the object stays null. Its record remains queued, is still
    // marked loaded below, and integration later discards it without waking anything.
    if (file->IsAvailable(localID))
        object = Object::Produce(file->GetClassID(localID), id, kMemBaseObject, kCreateObjectFromNonMainThread);
    if (object != nullptr)
    {
        MutexLock lock(m_IntegrationMutex);
        record->object = object;
    }
    bool changed = false;
    file->ReadObject(localID, id, kCreateObjectFromNonMainThread, persistent, &changed, object);
    if (object != nullptr)
    {
        {
            MutexLock lock(m_IntegrationMutex);
            record->object = object;
            record->changed = changed;
        }
        object->AwakeFromLoadThreaded();
    }
    MutexLock lock(m_IntegrationMutex);
    // Set only after AwakeFromLoadThreaded, because IntegrateThreadedObjects may take and free the
    // record as soon as it sees the flag. Don't touch the record once this lock is released.
    record->loaded = true;
    return object;
}

Object* PersistentManager::ReadObject(InstanceID id)
{
    MutexLock lock(m_Mutex);
    {
        MutexLock integrationLock(m_IntegrationMutex);
        ThreadedMap::iterator waiting = m_ThreadedMap.find(id);
        // The result may be an object whose fields are still being read, which is what lets two
        // objects refer to each other without endless recursion. It is null when the record has no
        // object.
        if (waiting != m_ThreadedMap.end())
            return waiting->second->object;
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier) || identifier.serializedFileIndex == -1 ||
        OpenStream(identifier.serializedFileIndex) == nullptr)
        return nullptr;
    // An id from a reserved block is read as not persistent, matching what
    // LoadFileCompletelyThreaded passes for the objects it lists itself.
    bool persistent = !m_Remapper->IsReserved(id);
    return ReadObjectThreadedFromFile(identifier.serializedFileIndex, identifier.localIdentifierInFile, id, persistent);
}

void PersistentManager::LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress* progress)
{
    MutexLock lock(m_Mutex);
    DynamicArray<InstanceID> pending(kMemTempAlloc);
    // Works on a copy because skipped entries are overwritten with 0, which the read loop passes
    // over. A negative count gives an empty batch.
    pending.assign(ids, ids + std::max(count, 0));
    {
        MutexLock integrationLock(m_IntegrationMutex);
        for (InstanceID& id : pending)
            if (m_ThreadedMap.count(id) != 0)
                id = 0;
    }
    LockObjectCreation();
    Object::RemoveLoadedInstanceIDs(pending.data(), int(pending.size()));
    UnlockObjectCreation();

    for (InstanceID id : pending)
    {
        SerializedObjectIdentifier identifier;
        bool beingRead;
        {
            MutexLock integrationLock(m_IntegrationMutex);
            // Reading one object can pull in a later one of the same batch, after the filter above
            // has run. With ids 10 and 12, if 10 refers to 12, then 12 is already in m_BeingRead
            // when its turn comes and isn't read twice.
            beingRead = m_BeingRead.count(id) != 0;
        }
        if (id != 0 && !beingRead && m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier) &&
            identifier.serializedFileIndex != -1 && OpenStream(identifier.serializedFileIndex) != nullptr)
            ReadObjectThreadedFromFile(identifier.serializedFileIndex, identifier.localIdentifierInFile, id, true);
        // Skipped and unresolved ids count too, so done advances by the full batch size.
        if (progress)
            progress->ObjectDone();
    }
    MutexLock integrationLock(m_IntegrationMutex);
    m_BeingRead.clear();
}

bool PersistentManager::LoadFileCompletelyThreaded(const char* path, const int32_t* localIDs, InstanceID* instanceIDs,
                                                   int count, bool reserveIDs, LoadProgress* progress)
{
    MutexLock lock(m_Mutex);
    int fileIndex = FileIndexFromPath(path, true);
    if (fileIndex < 0 || OpenStream(fileIndex) == nullptr)
    {
        // The load goes on without the file's objects; without this a damaged level is a silent black screen.
        ZANTH_LOG_ERROR("The file %s could not be read: it is missing or damaged, so none of its objects load.",
                        RemapPath(path).c_str());
        return true;
    }
    SerializedFile* file = m_Streams[fileIndex].stream;

    DynamicArray<int32_t> locals(kMemTempAlloc);
    DynamicArray<InstanceID> ids(kMemTempAlloc);
    if (count == -1)
    {
        file->GetAllFileIDs(locals);
        // Only here is the number of objects unknown to the caller, so the total grows by it. With
        // an explicit list the total is left as the caller set it.
        if (progress)
            progress->total += int(locals.size());
    }
    else
        locals.assign(localIDs, localIDs + std::max(count, 0));
    ids.resize(locals.size(), 0);

    bool reserved = false;
    // The empty check also protects max_element and min_element below, whose results are
    // dereferenced.
    if (reserveIDs && !locals.empty())
    {
        int32_t highest = *std::max_element(locals.begin(), locals.end());
        int32_t lowestLocal = *std::min_element(locals.begin(), locals.end());
        // Ids beyond 32 bits (or negative local ids) cannot be computed from one block: such files get
        // ids one by one instead.
        reserved = lowestLocal >= 0 && m_Remapper->ReserveInstanceIDRange(fileIndex, highest);
    }
    if (reserved)
    {
        // The block is indexed by local id in steps of two: if it starts at 20000, local ids 1 and
        // 5 become 20002 and 20010. This is why the reservation is made for the highest local id
        // and not for the number of objects.
        for (size_t i = 0; i < locals.size(); ++i)
            ids[i] = m_Remapper->GetReservedLowest() + 2 * locals[i];
    }
    else
    {
        for (size_t i = 0; i < locals.size(); ++i)
            ids[i] = m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier{fileIndex, locals[i]});
        // Copied out before the filter below zeroes entries, so the caller also gets the ids of
        // objects that are skipped. The buffer needs room for one id per local id, including when
        // count is -1.
        if (instanceIDs)
            std::copy(ids.begin(), ids.end(), instanceIDs);
        {
            MutexLock integrationLock(m_IntegrationMutex);
            for (InstanceID& id : ids)
                if (m_ThreadedMap.count(id) != 0)
                    id = 0;
        }
        LockObjectCreation();
        Object::RemoveLoadedInstanceIDs(ids.data(), int(ids.size()));
        UnlockObjectCreation();
    }
    if (reserved && instanceIDs)
        std::copy(ids.begin(), ids.end(), instanceIDs);

    {
        ActiveFileScope<decltype(m_ActiveFiles)> active(m_ActiveFiles, fileIndex);
        for (size_t i = 0; i < ids.size(); ++i)
        {
            bool beingRead;
            {
                MutexLock integrationLock(m_IntegrationMutex);
                beingRead = m_BeingRead.count(ids[i]) != 0;
            }
            if (ids[i] != 0 && !beingRead)
                ReadObjectThreadedFromFile(fileIndex, locals[i], ids[i], !reserved);
            if (progress)
                progress->ObjectDone();
        }
    }
    {
        MutexLock integrationLock(m_IntegrationMutex);
        m_BeingRead.clear();
    }
    // The range must last until the final read, since ReadObject asks the remapper whether an id
    // is reserved when these objects pull in one another.
    if (reserved)
        m_Remapper->ClearReservedInstanceIDRange();
    return false;
}

void PersistentManager::WaitForIntegration()
{
    // Opens the gate for IntegrateThreadedObjects, which does nothing while this flag is false. It
    // is lowered again once the list is seen empty.
    m_IntegrationRequested = true;
    for (;;)
    {
        {
            MutexLock lock(m_IntegrationMutex);
            if (m_ThreadedFirst == nullptr)
                break;
        }
        // The main thread integrates within its frame; a long nap here held a level load back by its
        // whole length after the last object was woken.
        Thread::Sleep(0.001);
    }
    m_IntegrationRequested = false;
}

// Takes records whether or not they are marked loaded, so the caller must make sure that no read
// is running. IntegrateAllThreadedObjects does so by holding the main lock.
void PersistentManager::CopyThreadedObjectsToQueue(AwakeFromLoadQueue& queue)
{
    MutexLock lock(m_IntegrationMutex);
    queue.Reserve(1, AwakeFromLoadQueue::kBucketCount - 1, m_ThreadedMap.size());
    while (ThreadedObject* record = m_ThreadedFirst)
    {
        if (record->object != nullptr)
            queue.Add(*record->object);
        RemoveThreadedObject(record);
        m_ThreadedPool.Deallocate(record);
    }
}

bool PersistentManager::HasThreadedObjectsToIntegrate()
{
    MutexLock lock(m_IntegrationMutex);
    return m_ThreadedFirst != nullptr;
}

void PersistentManager::IntegrateThreadedObjects(float timeBudget)
{
    if (!m_IntegrationRequested || !m_IntegrationMutex.TryLock())
        return;
    double start = GetTimeSinceStartup();
    bool locked = true;
    while (m_ThreadedFirst != nullptr)
    {
        ThreadedObject* record = m_ThreadedFirst;
        // Stops at the first unfinished record instead of passing over it, which keeps the reading
        // order. The record stays at the head for a later call.
        if (!record->loaded)
        {
            LogErrorAt(1502, "Stalling Integration because ThreadAwake for object is not completed");
            break;
        }
        Object* object = record->object;
        RemoveThreadedObject(record);
        m_ThreadedPool.Deallocate(record);
        if (object != nullptr)
        {
            // Done in the same hold of the integration lock that removed the record, so a thread
            // checking under that lock never finds the id gone from the waiting map but not yet
            // registered.
            LockObjectCreation();
            Object::RegisterLoadedObjectNoLock(object);
            UnlockObjectCreation();
        }
        // Awake code may load further objects: never call it under the integration lock.
        m_IntegrationMutex.Unlock();
        locked = false;
        if (object != nullptr)
            object->AwakeFromLoad(kAwakeFromLoadQueue);
        // The flag may have dropped while the awake code ran, and the lock may be taken by now.
        // Either way the loop ends without the lock, which the locked variable records for the
        // code after it.
        if (!m_IntegrationRequested || !m_IntegrationMutex.TryLock())
            break;
        locked = true;
        // Checked after an object, never before the first. With a budget of 0.005 s and objects
        // taking 0.003 s each, two are integrated: 0.003 is within the budget, 0.006 ends the
        // loop.
        if (GetTimeSinceStartup() - start > double(timeBudget))
            break;
    }
    if (locked)
        m_IntegrationMutex.Unlock();
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    {
        // Reads run under the main lock: taking it lets a running read finish, so that no half-read
        // object is woken and none still being read is dropped from the list.
        MutexLock lock(m_Mutex);
        CopyThreadedObjectsToQueue(queue);
    }
    // Every object is registered before the first one wakes, so awake code can find the others of
    // the group by id. Both steps run after the main lock is released.
    queue.RegisterObjects();
    queue.AwakeFromLoad(kAwakeFromLoadQueue);
    queue.Clear();
}

Object* PersistentManager::FindThreadedObject(InstanceID id)
{
    MutexLock lock(m_IntegrationMutex);
    ThreadedMap::iterator found = m_ThreadedMap.find(id);
    // Null can also mean that the id is waiting but has no object; IsBeingLoadedThreaded tells the
    // two cases apart.
    return found != m_ThreadedMap.end() ? found->second->object : nullptr;
}

bool PersistentManager::IsBeingLoadedThreaded(InstanceID id)
{
    MutexLock lock(m_IntegrationMutex);
    return m_ThreadedMap.count(id) != 0 || m_BeingRead.count(id) != 0;
}
