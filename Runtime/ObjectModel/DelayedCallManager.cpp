#include "Runtime/ObjectModel/DelayedCallManager.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/DoorSlot.h"
#include "Foundation/Utilities/PoolAllocator.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
DoorSlot<IDelayedCallClock> gClock;

PoolAllocator* gNodePool = nullptr;
size_t gNodeBlockSize = 0;

void RunCleanup(const DelayedCallManager::Callback& callback)
{
    if (callback.cleanup != nullptr && callback.userData != nullptr)
        callback.cleanup(callback.userData);
}

// The order of the walk: due time, then scheduling.
template<class A, class B>
inline bool IsBefore(const A* a, const B* b)
{
    return a->time < b->time || (a->time == b->time && a->sequence < b->sequence);
}
template<class R>
inline void FreeRecords(R* record)
{
    while (record != nullptr)
    {
        R* next = record->next;
        FreeDelayedCallNode(record, sizeof(R));
        record = next;
    }
}
} // namespace

IDelayedCallClock& GetIDelayedCallClock() { return gClock.Get(); }
void SetIDelayedCallClock(IDelayedCallClock* clock) { gClock.Set(clock); }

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
    Record* first = nullptr;
    Record* lane = nullptr;
    DetachAll(first, lane);
    FreeRecords(first);
    FreeRecords(lane);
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

inline void DelayedCallManager::UnlinkFromLane(Record* record)
{
    (record->previous != nullptr ? record->previous->next : m_LaneFirst) = record->next;
    (record->next != nullptr ? record->next->previous : m_LaneLast) = record->previous;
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

inline void DelayedCallManager::Schedule(float time, int frame, bool dueAtOnce, DelayedCall* call, DelayedStep* step,
                                         PPtr<Object> object, void* userData, float repeatRate,
                                         CleanupUserData* cleanup, int mode)
{
    int id = object.GetInstanceID();
    bool toLane = mode == kNextFrameMode && repeatRate == 0.0f && dueAtOnce && FitsLane(time, frame);
    ObjectCalls* calls = m_LastCalls != nullptr && m_LastCallsID == id ? m_LastCalls : &m_ByObject[id];
    m_LastCalls = calls;
    m_LastCallsID = id;
    // The record's block first: it sizes the pool that the run map's nodes share.
    Record* record = new (AllocateDelayedCallNode(sizeof(Record))) Record;
    Callback& callback = record->callback;
    callback.frame = frame;
    callback.repeatRate = repeatRate;
    callback.repeat = repeatRate != 0.0f;
    callback.userData = userData;
    callback.call = call;
    callback.step = step;
    callback.cleanup = cleanup;
    callback.object = object;
    callback.mode = mode;
    callback.timeStamp = m_UpdateCounter;
    record->time = time;
    record->sequence = m_NextSequence++;
    record->place = toLane ? kInLane : kInTimeOrder;
    if (toLane)
    {
        // Appended: nothing in the list is due later or in a later frame.
        record->previous = m_LaneLast;
        record->next = nullptr;
        (m_LaneLast != nullptr ? m_LaneLast->next : m_LaneFirst) = record;
        m_LaneLast = record;
    }
    else
        LinkByTime(record);
    record->objectErasures = 0;
    record->calls = calls;
    record->previousOfObject = calls->last;
    record->nextOfObject = nullptr;
    (calls->last != nullptr ? calls->last->nextOfObject : calls->first) = record;
    calls->last = record;
    ++m_Count;
}

inline bool DelayedCallManager::IsRunningStill(DelayedCall* call, PPtr<Object> object, void* userData,
                                               CleanupUserData* cleanup) const
{
    const RunningCall& running = *m_RunningCall;
    const Callback& before = running.record->callback;
    return running.state == RunningCall::kRunningStill && before.call == call && before.userData == userData &&
           before.cleanup == cleanup && before.object.GetInstanceID() == object.GetInstanceID();
}

inline bool DelayedCallManager::ScheduleAgain(float time, int frame, DelayedCall* call, PPtr<Object> object,
                                              void* userData, CleanupUserData* cleanup)
{
    if (!IsRunningStill(call, object, userData, cleanup) || !FitsLane(time, frame))
        return false;
    // Its record, still in its object's list, goes back to the lane as the plain call it now is.
    RunningCall& running = *m_RunningCall;
    running.state = RunningCall::kScheduledAgain;
    Record* record = running.record;
    record->callback.step = nullptr;
    Requeue(record, time, frame);
    return true;
}

inline void DelayedCallManager::Requeue(Record* record, float time, int frame)
{
    record->callback.frame = frame;
    record->callback.timeStamp = m_UpdateCounter;
    record->time = time;
    record->sequence = m_NextSequence++;
    if (FitsLane(time, frame)) [[likely]]
    {
        record->place = kInLane;
        record->previous = m_LaneLast;
        record->next = nullptr;
        (m_LaneLast != nullptr ? m_LaneLast->next : m_LaneFirst) = record;
        m_LaneLast = record;
    }
    else
    {
        record->place = kInTimeOrder;
        LinkByTime(record);
    }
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
    if (record->place == kInLane)
        UnlinkFromLane(record);
    else
        UnlinkByTime(record);
    --m_Count;
    Unindex(record);
    FreeDelayedCallNode(record, sizeof(Record));
}

__attribute__((always_inline)) inline void DelayedCallManager::RunFromLane(Record* record, float againTime,
                                                                           int againFrame)
{
    void* userData = record->callback.userData;
    // A call whose object is gone is dropped with its user data. While nothing has left the id map, the
    // object last found for the record is still its object.
    Object* object = record->object;
    uint64_t erasures = Object::GetIDMapEraseCount();
    if (record->objectErasures != erasures) [[unlikely]]
    {
        object = Object::IDToPointerNoLock(record->callback.object.GetInstanceID());
        if (object == nullptr)
        {
            CleanupUserData* cleanup = record->callback.cleanup;
            Erase(record);
            if (cleanup != nullptr && userData != nullptr)
                cleanup(userData);
            return;
        }
        record->object = object;
        record->objectErasures = erasures;
    }
    // Erased but for its object's list, where cancels pass it by, until the call has run.
    UnlinkFromLane(record);
    --m_Count;
    record->place = kRunning;
    DelayedStep* step = record->callback.step;
    RunningCall running{record, RunningCall::kRunningStill, m_RunningCall};
    m_RunningCall = &running;
    bool again = false;
    if (step != nullptr) [[likely]]
        again = step(object, userData);
    else
        record->callback.call(object, userData);
    m_RunningCall = running.outer;
    if (again && running.state == RunningCall::kRunningStill) [[likely]]
    {
        // The record waits again.
        Requeue(record, againTime, againFrame);
        return;
    }
    // The record's call, user data and cleanup are the ones it ran with, whatever happened meanwhile.
    DelayedCall* call = record->callback.call;
    CleanupUserData* cleanup = record->callback.cleanup;
    PPtr<Object> owner = record->callback.object;
    switch (running.state)
    {
    case RunningCall::kScheduledAgain:
        break;
    case RunningCall::kRunningStill:
        Unindex(record);
        FreeDelayedCallNode(record, sizeof(Record));
        break;
    case RunningCall::kCleared:
        FreeDelayedCallNode(record, sizeof(Record));
        break;
    }
    // A step that waits again after its record went (with a clear, or to a call it scheduled): a new
    // record holds the user data.
    if (again)
        ScheduleStep(step, call, owner, userData, cleanup);
    else if (cleanup != nullptr && userData != nullptr)
        cleanup(userData);
}

void DelayedCallManager::Update(int modeMask)
{
    double clockTime = gClock.Get().GetCurrentTime();
    float now = float(clockTime);
    int frame = gClock.Get().GetFrameCount();
    // A step that waits again is due when AddDelayedStep would make it due in this update: the clock
    // stands still while the calls run.
    float againTime = float(clockTime + -1.0);
    int againFrame = frame + 1;
    ++m_UpdateCounter;
    // The next-frame list shares one mode and runs in due time and frame order, and what is scheduled
    // during this update goes to its end with this update's stamp: when its first call may not run in
    // this step, none after it may.
    bool laneRuns = (kNextFrameMode & modeMask) != 0;

    auto laneDue = [&](const Record* lane) {
        return lane->time <= now && lane->callback.timeStamp != m_UpdateCounter && lane->callback.frame <= frame;
    };

    m_NextRecord = m_First;
    for (;;)
    {
        Record* record = m_NextRecord;
        // The rest of the time order is later too, and stays so: the cursor only moves on, and what the
        // calls schedule waits for the next update.
        if (record == nullptr || !(record->time <= now))
            break;
        Record* lane = laneRuns ? m_LaneFirst : nullptr;
        if (lane != nullptr && laneDue(lane) && IsBefore(lane, record))
        {
            RunFromLane(lane, againTime, againFrame);
            continue;
        }
        m_NextRecord = record->next;
        Callback& callback = record->callback;
        bool runs = (callback.mode & modeMask) != 0 && callback.timeStamp != m_UpdateCounter && callback.frame <= frame;
        if (!runs)
            continue;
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
                callback.frame = gClock.Get().GetFrameCount() + 1;
            DelayedCall* call = callback.call;
            void* userData = callback.userData;
            struct
            {
                float time;
                uint64_t sequence;
            } previousPlace{record->time, record->sequence};
            UnlinkByTime(record);
            record->time += callback.repeatRate;
            record->sequence = m_NextSequence++;
            LinkByTime(record);
            // Where the record now lies before the cursor, one list would still bring the walk to it
            // when a call of the next-frame list lies between its old place and its new one: the walk
            // goes on from the record.
            if (record->time <= now && m_LaneFirst != nullptr &&
                (m_NextRecord == nullptr || IsBefore(record, m_NextRecord)))
            {
                Record* laneRecord = m_LaneLast;
                while (laneRecord != nullptr && IsBefore(record, laneRecord))
                    laneRecord = laneRecord->previous;
                if (laneRecord != nullptr && IsBefore(&previousPlace, laneRecord))
                    m_NextRecord = record;
            }
            call(object, userData);
        }
        else
        {
            Callback once = callback;
            Erase(record);
            if (once.step == nullptr)
                once.call(object, once.userData);
            else if (once.step(object, once.userData))
            {
                ScheduleStep(once.step, once.call, once.object, once.userData, once.cleanup);
                continue;
            }
            RunCleanup(once);
        }
    }
    // What is left of the next-frame list's due calls.
    if (laneRuns)
        while (m_LaneFirst != nullptr && laneDue(m_LaneFirst))
            RunFromLane(m_LaneFirst, againTime, againFrame);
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
        if (record->place != kRunning && predicate(record->callback))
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

void DelayedCallManager::DetachAll(Record*& first, Record*& lane)
{
    first = m_First;
    lane = m_LaneFirst;
    m_First = nullptr;
    m_Last = nullptr;
    m_LaneFirst = nullptr;
    m_LaneLast = nullptr;
    // The running calls' records were in the object lists just cleared: they are only freed.
    for (RunningCall* running = m_RunningCall; running != nullptr; running = running->outer)
        if (running->state == RunningCall::kRunningStill)
            running->state = RunningCall::kCleared;
    m_Count = 0;
    m_Runs.clear();
    m_LastRun = m_Runs.end();
    m_ByObject.clear();
    m_LastCalls = nullptr;
    m_NextRecord = nullptr;
}

void DelayedCallManager::ClearAll()
{
    // The manager is empty before any cleanup runs: a cleanup that cancels or schedules finds only
    // what came after the clear.
    Record* first = nullptr;
    Record* lane = nullptr;
    DetachAll(first, lane);
    // Both lists in the order of one: by due time, then scheduling.
    for (Record *a = first, *b = lane; a != nullptr || b != nullptr;)
    {
        Record*& next = b == nullptr || (a != nullptr && IsBefore(a, b)) ? a : b;
        Record* record = next;
        next = record->next;
        RunCleanup(record->callback);
    }
    FreeRecords(first);
    FreeRecords(lane);
}

DelayedCallManager& GetDelayedCallManager()
{
    return static_cast<DelayedCallManager&>(GetManagerFromContext(ManagerContext::kDelayedCallManager));
}

void AddDelayedCall(DelayedCall* callback, PPtr<Object> object, float delay, void* userData, float repeatRate,
                    CleanupUserData* cleanup, int mode)
{
    if (std::isnan(delay)) [[unlikely]]
    {
        // Such a time would stop every walk at it and break the order of the due times.
        LogMessage("The delay of a delayed call is not a number; it counts as 0", 0, __FILE__, __LINE__, kLogModeError,
                   object.GetInstanceID());
        delay = 0.0f;
    }
    DelayedCallManager& manager = GetDelayedCallManager();
    bool dueAtOnce = delay <= 0.0f;
    if (delay == 0.0f)
        delay = -1.0f;
    float time = float(gClock.Get().GetCurrentTime() + double(delay));
    int frame = (mode & kWaitForNextFrame) ? gClock.Get().GetFrameCount() + 1 : -1;
    // A running next-frame call that schedules itself again keeps its record.
    if (manager.m_RunningCall != nullptr && mode == DelayedCallManager::kNextFrameMode && repeatRate == 0.0f &&
        dueAtOnce && manager.ScheduleAgain(time, frame, callback, object, userData, cleanup))
        return;
    manager.Schedule(time, frame, dueAtOnce, callback, nullptr, object, userData, repeatRate, cleanup, mode);
}

void DelayedCallManager::ScheduleStep(DelayedStep* step, DelayedCall* call, PPtr<Object> object, void* userData,
                                      CleanupUserData* cleanup)
{
    // The due time and frame AddDelayedCall gives a call with no delay.
    float time = float(gClock.Get().GetCurrentTime() + -1.0);
    int frame = gClock.Get().GetFrameCount() + 1;
    Schedule(time, frame, true, call, step, object, userData, 0.0f, cleanup, kNextFrameMode);
}

void AddDelayedStep(DelayedStep* step, DelayedCall* callback, PPtr<Object> object, void* userData,
                    CleanupUserData* cleanup)
{
    GetDelayedCallManager().ScheduleStep(step, callback, object, userData, cleanup);
}
