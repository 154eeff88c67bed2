#include "Runtime/ObjectModel/DelayedCallManager.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PoolAllocator.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
IDelayedCallClock gNoClock;
IDelayedCallClock* gClock = &gNoClock;

PoolAllocator* gNodePool = nullptr;
size_t gNodeBlockSize = 0;

void RunCleanup(const DelayedCallManager::Callback& callback)
{
    if (callback.cleanup != nullptr && callback.userData != nullptr)
        callback.cleanup(callback.userData);
}
} // namespace

IDelayedCallClock& GetIDelayedCallClock() { return *gClock; }
void SetIDelayedCallClock(IDelayedCallClock* clock) { gClock = clock != nullptr ? clock : &gNoClock; }

void* AllocateDelayedCallNode(size_t size)
{
    if (gNodePool == nullptr)
    {
        gNodeBlockSize = size > 56 ? size : 56;
        gNodePool = ZANTH_NEW(PoolAllocator, kMemUtility)("mempoolalloc", int(gNodeBlockSize), 32768, kMemPoolAlloc);
        RegisterPoolAllocator(gNodePool);
    }
    if (size <= gNodeBlockSize)
        if (void* block = gNodePool->Allocate(size))
            return block;
    return ZANTH_MALLOC(kMemPoolAlloc, size);
}

void FreeDelayedCallNode(void* node, size_t size)
{
    if (size <= gNodeBlockSize && gNodePool != nullptr)
        gNodePool->Deallocate(node);
    else
        ZANTH_FREE(kMemPoolAlloc, node);
}

void DelayedCallManager::RegisterClass() { RegisterObjectClass<DelayedCallManager>(kConcreteClass); }

DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    m_LastRun = m_Runs.end();
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
    // Calls that the cleanups scheduled go without running anything.
    for (Record* record = DetachAll(); record != nullptr;)
    {
        Record* next = record->next;
        FreeDelayedCallNode(record, sizeof(Record));
        record = next;
    }
}

inline void DelayedCallManager::LinkByTime(Record* record)
{
    float time = record->time;
    RunMap::iterator run = m_LastRun;
    if (run == m_Runs.end() || run->first != time)
    {
        run = m_Runs.lower_bound(time);
        if (run == m_Runs.end() || run->first != time)
            run = m_Runs.emplace_hint(run, time, TimeRun());
        m_LastRun = run;
    }
    TimeRun& records = run->second;
    Record* after = records.last;
    if (after == nullptr)
    {
        // A new run goes before the first record of the next later run.
        RunMap::iterator later = std::next(run);
        after = later == m_Runs.end() ? m_Last : later->second.first->previous;
        records.first = record;
    }
    records.last = record;
    record->run = run;
    record->previous = after;
    record->next = after != nullptr ? after->next : m_First;
    (record->next != nullptr ? record->next->previous : m_Last) = record;
    (after != nullptr ? after->next : m_First) = record;
}

inline void DelayedCallManager::UnlinkByTime(Record* record)
{
    TimeRun& records = record->run->second;
    if (records.first == record && records.last == record)
    {
        if (m_LastRun == record->run)
            m_LastRun = m_Runs.end();
        m_Runs.erase(record->run);
    }
    else if (records.first == record)
        records.first = record->next;
    else if (records.last == record)
        records.last = record->previous;
    (record->previous != nullptr ? record->previous->next : m_First) = record->next;
    (record->next != nullptr ? record->next->previous : m_Last) = record->previous;
}

void DelayedCallManager::Schedule(float time, const Callback& callback)
{
    int id = callback.object.GetInstanceID();
    ObjectCalls* calls = m_LastCalls != nullptr && m_LastCallsID == id ? m_LastCalls : &m_ByObject[id];
    m_LastCalls = calls;
    m_LastCallsID = id;
    // The record's block first: it sizes the pool that the run map's nodes share.
    Record* record = new (AllocateDelayedCallNode(sizeof(Record))) Record;
    record->callback = callback;
    record->time = time;
    record->sequence = m_NextSequence++;
    LinkByTime(record);
    record->calls = calls;
    record->previousOfObject = calls->last;
    record->nextOfObject = nullptr;
    (calls->last != nullptr ? calls->last->nextOfObject : calls->first) = record;
    calls->last = record;
    ++m_Count;
}

inline void DelayedCallManager::Unindex(Record* record)
{
    ObjectCalls* calls = record->calls;
    (record->previousOfObject != nullptr ? record->previousOfObject->nextOfObject : calls->first) = record->nextOfObject;
    (record->nextOfObject != nullptr ? record->nextOfObject->previousOfObject : calls->last) = record->previousOfObject;
    m_LastCalls = calls;
    m_LastCallsID = record->callback.object.GetInstanceID();
    // An object's empty list stays for its next call (a coroutine's step empties and refills it);
    // once such lists outnumber the calls they are swept.
    if (calls->first == nullptr && m_ByObject.size() > 2 * m_Count + 64)
    {
        std::erase_if(m_ByObject, [](const ObjectIndex::value_type& e) { return e.second.first == nullptr; });
        m_LastCalls = nullptr;
    }
}

template<class TransferFunction>
void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(DelayedCallManager)

void DelayedCallManager::Erase(Record* record)
{
    if (record == m_NextRecord)
        m_NextRecord = record->next;
    UnlinkByTime(record);
    --m_Count;
    Unindex(record);
    FreeDelayedCallNode(record, sizeof(Record));
}

void DelayedCallManager::Update(int modeMask)
{
    float now = float(gClock->GetCurrentTime());
    int frame = gClock->GetFrameCount();
    ++m_UpdateCounter;

    Record* record = m_First;
    while (record != nullptr && record->time <= now)
    {
        m_NextRecord = record->next;
        Callback& callback = record->callback;
        bool runs = (callback.mode & modeMask) != 0 && callback.timeStamp != m_UpdateCounter && callback.frame <= frame;
        if (runs)
        {
            Object* object = Object::IDToPointerNoLock(callback.object.GetInstanceID());
            if (object == nullptr)
            {
                // The object is gone: the call is dropped with its user data.
                Callback dropped = callback;
                Erase(record);
                RunCleanup(dropped);
            }
            else if (callback.repeat)
            {
                // The record moves to its next time, behind every record due then, as a new one would.
                if (callback.mode & kWaitForNextFrame)
                    callback.frame = gClock->GetFrameCount() + 1;
                DelayedCall* call = callback.call;
                void* userData = callback.userData;
                UnlinkByTime(record);
                record->time += callback.repeatRate;
                record->sequence = m_NextSequence++;
                LinkByTime(record);
                call(object, userData);
            }
            else
            {
                Callback once = callback;
                Erase(record);
                once.call(object, once.userData);
                RunCleanup(once);
            }
        }
        record = m_NextRecord;
    }
    m_NextRecord = nullptr;
}

template<class Predicate>
void DelayedCallManager::CancelWhere(int instanceID, Predicate predicate)
{
    ObjectIndex::iterator entry = m_ByObject.find(instanceID);
    if (entry == m_ByObject.end() || entry->second.first == nullptr)
        return;
    struct Match
    {
        Record* record;
        float time;
        uint64_t sequence;
    };
    std::vector<Match> matches;
    for (Record* record = entry->second.first; record != nullptr; record = record->nextOfObject)
        if (predicate(record->callback))
            matches.push_back(Match{record, record->time, record->sequence});
    // Cleanups run in time order, equal times in scheduling order: the order of the list.
    if (matches.size() > 1)
        std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
            return a.time < b.time || (a.time == b.time && a.sequence < b.sequence);
        });
    for (size_t i = 0; i < matches.size(); ++i)
    {
        Record* record = matches[i].record;
        // An earlier cleanup may have cancelled this record itself (and its block may hold a newer one).
        if (i > 0)
        {
            entry = m_ByObject.find(instanceID);
            if (entry == m_ByObject.end())
                break;
            Record* held = entry->second.first;
            while (held != nullptr && held != record)
                held = held->nextOfObject;
            if (held == nullptr || held->sequence != matches[i].sequence)
                continue;
        }
        Callback removed = record->callback;
        Erase(record);
        RunCleanup(removed);
    }
}

void DelayedCallManager::CancelDelayedCalls(PPtr<Object> object, DelayedCall* callback, ShouldCancelCall* predicate,
                                            void* predicateData)
{
    CancelWhere(object.GetInstanceID(), [&](const Callback& c) {
        return c.call == callback && (predicate == nullptr || predicate(c.userData, predicateData));
    });
}

void DelayedCallManager::CancelDelayedCallsWithCallbacks(PPtr<Object> object, DelayedCall* callbackA,
                                                         DelayedCall* callbackB)
{
    CancelWhere(object.GetInstanceID(), [&](const Callback& c) { return c.call == callbackA || c.call == callbackB; });
}

DelayedCallManager::Record* DelayedCallManager::DetachAll()
{
    Record* first = m_First;
    m_First = nullptr;
    m_Last = nullptr;
    m_Count = 0;
    m_Runs.clear();
    m_LastRun = m_Runs.end();
    m_ByObject.clear();
    m_LastCalls = nullptr;
    m_NextRecord = nullptr;
    return first;
}

void DelayedCallManager::ClearAll()
{
    // The manager is empty before any cleanup runs: a cleanup that cancels or schedules finds only
    // what came after the clear.
    Record* first = DetachAll();
    for (Record* record = first; record != nullptr; record = record->next)
        RunCleanup(record->callback);
    for (Record* record = first; record != nullptr;)
    {
        Record* next = record->next;
        FreeDelayedCallNode(record, sizeof(Record));
        record = next;
    }
}

DelayedCallManager& GetDelayedCallManager()
{
    return static_cast<DelayedCallManager&>(GetManagerFromContext(ManagerContext::kDelayedCallManager));
}

void AddDelayedCall(DelayedCall* callback, PPtr<Object> object, float delay, void* userData, float repeatRate,
                    CleanupUserData* cleanup, int mode)
{
    DelayedCallManager& manager = GetDelayedCallManager();
    if (delay == 0.0f)
        delay = -1.0f;
    float time = float(gClock->GetCurrentTime() + double(delay));
    DelayedCallManager::Callback record;
    record.frame = (mode & kWaitForNextFrame) ? gClock->GetFrameCount() + 1 : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.call = callback;
    record.cleanup = cleanup;
    record.object = object;
    record.mode = mode;
    record.timeStamp = manager.m_UpdateCounter;
    manager.Schedule(time, record);
}
