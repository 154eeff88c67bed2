#include "Runtime/ObjectModel/DelayedCallManager.h"

#include <algorithm>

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
    m_NextIterator = m_Calls.end();
    m_LastScheduled = m_Calls.end();
}

DelayedCallManager::~DelayedCallManager() { ClearAll(); }

void DelayedCallManager::Schedule(float time, const Callback& callback)
{
    int id = callback.object.GetInstanceID();
    ObjectCalls* calls = m_LastCalls != nullptr && m_LastCallsID == id ? m_LastCalls : &m_ByObject[id];
    m_LastCalls = calls;
    m_LastCallsID = id;
    // Calls come in runs due at one time (each coroutine yielding null in a frame): the next of a run
    // goes straight after the last one, with no search for the place.
    if (m_LastScheduled != m_Calls.end() && m_LastScheduled->first == time)
    {
        // The last record is found in one step, its successor by a walk up the tree.
        Container::iterator after = std::prev(m_Calls.end()) == m_LastScheduled ? m_Calls.end() : std::next(m_LastScheduled);
        m_LastScheduled = m_Calls.emplace_hint(after, time, Record{callback, m_NextSequence++, calls});
    }
    else
        m_LastScheduled = m_Calls.emplace(time, Record{callback, m_NextSequence++, calls});
    calls->records.push_back(m_LastScheduled);
}

void DelayedCallManager::Unindex(Container::iterator it)
{
    ObjectCalls* calls = it->second.calls;
    std::vector<Container::iterator>& records = calls->records;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i] == it)
        {
            records[i] = records.back();
            records.pop_back();
            break;
        }
    m_LastCalls = calls;
    m_LastCallsID = it->second.callback.object.GetInstanceID();
    // An object's empty list stays for its next call (a coroutine's step empties and refills it);
    // once such lists outnumber the calls they are swept.
    if (records.empty() && m_ByObject.size() > 2 * m_Calls.size() + 64)
    {
        std::erase_if(m_ByObject, [](const ObjectIndex::value_type& e) { return e.second.records.empty(); });
        m_LastCalls = nullptr;
    }
}

template<class TransferFunction>
void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(DelayedCallManager)

void DelayedCallManager::Erase(Container::iterator it)
{
    if (it == m_NextIterator)
        ++m_NextIterator;
    if (it == m_LastScheduled)
        m_LastScheduled = m_Calls.end();
    Unindex(it);
    m_Calls.erase(it);
}

void DelayedCallManager::Update(int modeMask)
{
    float now = float(gClock->GetCurrentTime());
    int frame = gClock->GetFrameCount();
    ++m_UpdateCounter;

    Container::iterator it = m_Calls.begin();
    while (it != m_Calls.end() && it->first <= now)
    {
        m_NextIterator = it;
        ++m_NextIterator;
        Callback& callback = it->second.callback;
        bool runs = (callback.mode & modeMask) != 0 && callback.timeStamp != m_UpdateCounter && callback.frame <= frame;
        if (runs)
        {
            Object* object = Object::IDToPointerNoLock(callback.object.GetInstanceID());
            if (object == nullptr)
            {
                // The object is gone: the call is dropped with its user data.
                Callback dropped = callback;
                Erase(it);
                RunCleanup(dropped);
            }
            else if (callback.repeat)
            {
                Callback copy = callback;
                float time = it->first + copy.repeatRate;
                if (copy.mode & kWaitForNextFrame)
                    copy.frame = gClock->GetFrameCount() + 1;
                Schedule(time, copy);
                Erase(it);
                copy.call(object, copy.userData);
            }
            else
            {
                Callback once = callback;
                Erase(it);
                once.call(object, once.userData);
                RunCleanup(once);
            }
        }
        it = m_NextIterator;
    }
    m_NextIterator = m_Calls.end();
}

template<class Predicate>
void DelayedCallManager::CancelWhere(int instanceID, Predicate predicate)
{
    ObjectIndex::iterator entry = m_ByObject.find(instanceID);
    if (entry == m_ByObject.end() || entry->second.records.empty())
        return;
    struct Match
    {
        Container::iterator it;
        float time;
        uint64_t sequence;
    };
    std::vector<Match> matches;
    for (Container::iterator it : entry->second.records)
        if (predicate(it->second.callback))
            matches.push_back(Match{it, it->first, it->second.sequence});
    // Cleanups run in time order, equal times in scheduling order: the order of the tree.
    if (matches.size() > 1)
        std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
            return a.time < b.time || (a.time == b.time && a.sequence < b.sequence);
        });
    for (size_t i = 0; i < matches.size(); ++i)
    {
        Container::iterator it = matches[i].it;
        // An earlier cleanup may have cancelled this record itself (and its node may hold a newer one).
        if (i > 0)
        {
            entry = m_ByObject.find(instanceID);
            if (entry == m_ByObject.end())
                break;
            const std::vector<Container::iterator>& records = entry->second.records;
            if (std::find(records.begin(), records.end(), it) == records.end() ||
                it->second.sequence != matches[i].sequence)
                continue;
        }
        Callback removed = it->second.callback;
        Erase(it);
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

void DelayedCallManager::ClearAll()
{
    for (const auto& entry : m_Calls)
        RunCleanup(entry.second.callback);
    m_Calls.clear();
    m_ByObject.clear();
    m_LastCalls = nullptr;
    m_NextIterator = m_Calls.end();
    m_LastScheduled = m_Calls.end();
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
