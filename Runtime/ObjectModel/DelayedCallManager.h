#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>

#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"

// Runs a callback on an object later: after a delay in seconds, optionally repeating, and only in the
// steps of the frame its mode asks for. Main thread only.

typedef void DelayedCall(Object* object, void* userData);
typedef void CleanupUserData(void* userData);
typedef bool ShouldCancelCall(void* userData, void* cancelUserData);
// A call that answers, once it has run, whether it waits for the next frame again (a coroutine's
// `yield null`).
typedef bool DelayedStep(Object* object, void* userData);

// Mode bits: the steps of the frame in which a call may run.
enum DelayedCallMode
{
    kRunFixedFrameRate = 1,      // every fixed-timestep step
    kRunDynamicFrameRate = 2,    // after Update and after LateUpdate
    kRunStartupFrame = 4,        // at the start of the frame
    kWaitForNextFrame = 8,       // never in the frame in which it was (re)scheduled
    kAfterLoadingCompleted = 16, // after a level load
    kEndOfFrame = 32,            // after rendering
};

// The clock the calls are timed by: the player module installs the time manager's; until then time
// and frame are 0. An update reads it once for the steps that wait again, so it must stand still
// while an update runs its calls (the time manager's moves only between the steps of the frame).
class IDelayedCallClock
{
public:
    virtual ~IDelayedCallClock() = default;
    virtual double GetCurrentTime() { return 0.0; }
    virtual int GetFrameCount() { return 0; }
};
IDelayedCallClock& GetIDelayedCallClock();
// Installs the clock (null puts the default back).
void SetIDelayedCallClock(IDelayedCallClock* clock);

// Blocks of the process-wide pool "mempoolalloc" (pages of 32768 bytes, label "PoolAlloc"), made on
// first use with blocks of at least 56 bytes; a larger request falls back to the heap.
void* AllocateDelayedCallNode(size_t size);
void FreeDelayedCallNode(void* node, size_t size);

// Allocator of the call tree's nodes, one pool block each.
template<class T>
class DelayedCallNodeAllocator
{
public:
    typedef T value_type;
    DelayedCallNodeAllocator() = default;
    template<class U> DelayedCallNodeAllocator(const DelayedCallNodeAllocator<U>&) {}
    T* allocate(size_t count) { return static_cast<T*>(AllocateDelayedCallNode(count * sizeof(T))); }
    void deallocate(T* node, size_t count) { FreeDelayedCallNode(node, count * sizeof(T)); }
    template<class U> bool operator==(const DelayedCallNodeAllocator<U>&) const { return true; }
    template<class U> bool operator!=(const DelayedCallNodeAllocator<U>&) const { return false; }
};

class DelayedCallManager : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit DelayedCallManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~DelayedCallManager() override;

    // Runs the due calls whose mode shares a bit with the mask (steps of the player loop).
    virtual void Update(int modeMask);

    // Removes every call of the object with the callback (and, with a predicate, for which it answers
    // true), running each one's cleanup.
    void CancelDelayedCalls(PPtr<Object> object, DelayedCall* callback, ShouldCancelCall* predicate = nullptr,
                            void* predicateData = nullptr);
    // Removes every call of the object with either callback, running the cleanups.
    void CancelDelayedCallsWithCallbacks(PPtr<Object> object, DelayedCall* callbackA, DelayedCall* callbackB);
    // Runs every cleanup in time order, then frees every call.
    void ClearAll();

    // Number of scheduled calls.
    size_t GetCallCount() const { return m_Count; }

    struct Callback
    {
        int frame;             // earliest frame count, -1 for any
        float repeatRate;      // seconds added after each run
        bool repeat;
        void* userData;
        DelayedCall* call;     // what runs, or the step's name for the cancels
        DelayedStep* step;     // null, or what runs in place of the call
        CleanupUserData* cleanup;
        PPtr<Object> object;
        int mode;
        int timeStamp;         // the update counter when scheduled
    };

private:
    friend void AddDelayedCall(DelayedCall*, PPtr<Object>, float, void*, float, CleanupUserData*, int);
    friend void AddDelayedStep(DelayedStep*, DelayedCall*, PPtr<Object>, void*, CleanupUserData*);
    // The mode of the calls that wait for the next frame's first step after Update (a coroutine's
    // `yield null`).
    static constexpr int kNextFrameMode = kRunDynamicFrameRate | kWaitForNextFrame;
    struct Record;
    // Where a record is: in the time-ordered list, in the next-frame list, or out of both while its
    // call runs (still in its object's list, which cancels pass by).
    enum Place : uint8_t
    {
        kInTimeOrder,
        kInLane,
        kRunning,
    };
    // A next-frame call running now: the block of its record is reused when the call schedules itself
    // again, or when its step answers that it waits again (a coroutine's next `yield null`).
    struct RunningCall
    {
        Record* record;
        enum
        {
            kRunningStill,
            kScheduledAgain,
            kCleared, // the manager was emptied meanwhile
        } state;
        RunningCall* outer;
    };
    // The records due at one time: a stretch of the time-ordered list, first to last.
    struct TimeRun
    {
        Record* first = nullptr;
        Record* last = nullptr;
    };
    typedef std::map<float, TimeRun, std::less<float>, DelayedCallNodeAllocator<std::pair<const float, TimeRun>>> RunMap;
    // The records of one object, in scheduling order: a cancel touches only its object's.
    struct ObjectCalls
    {
        Record* first = nullptr;
        Record* last = nullptr;
    };
    // By instance id; a list stays where it is while it holds records (the map's nodes do not move).
    typedef std::unordered_map<int, ObjectCalls> ObjectIndex;
    // One pool block: the call, its place in the time order and in its object's list.
    struct Record
    {
        Callback callback;
        float time;
        uint8_t place;      // a Place
        uint64_t sequence;  // order of scheduling: among equal due times, the order of the list
        Record* previous;   // every record of its list, by due time then sequence
        Record* next;
        RunMap::iterator run;
        ObjectCalls* calls;
        Record* previousOfObject;
        Record* nextOfObject;
        // The object last found for the call: still its object while the id map's erase count is the
        // one noted (0 for none).
        Object* object;
        uint64_t objectErasures;
    };

    // Appends a new record after every record due at the same time; dueAtOnce: its delay was not
    // positive.
    void Schedule(float time, int frame, bool dueAtOnce, DelayedCall* call, DelayedStep* step, PPtr<Object> object,
                  void* userData, float repeatRate, CleanupUserData* cleanup, int mode);
    // Schedules a step's wait for the next frame, as AddDelayedStep does.
    void ScheduleStep(DelayedStep* step, DelayedCall* call, PPtr<Object> object, void* userData,
                      CleanupUserData* cleanup);
    // Whether the innermost running call is a next-frame call with these arguments that is still
    // running, so that it may schedule itself again.
    bool IsRunningStill(DelayedCall* call, PPtr<Object> object, void* userData, CleanupUserData* cleanup) const;
    // The running next-frame call schedules itself again: true when its record took the call.
    bool ScheduleAgain(float time, int frame, DelayedCall* call, PPtr<Object> object, void* userData,
                       CleanupUserData* cleanup);
    // Puts the record of a running call back, due at the time in the frame with a new sequence: at the
    // end of the next-frame list when it fits there, else in the time order.
    void Requeue(Record* record, float time, int frame);
    // Runs a record of the next-frame list: erases it, then calls it (when its object lives) and
    // cleans up; a step that waits again keeps the record, due at the given time in the given frame.
    void RunFromLane(Record* record, float againTime, int againFrame);
    // Whether a record due at the given time in the given frame may follow the next-frame list's last.
    bool FitsLane(float time, int frame) const
    {
        return m_LaneLast == nullptr || (time >= m_LaneLast->time && frame >= m_LaneLast->callback.frame);
    }
    // Links the record into the time order after every record due at its time.
    void LinkByTime(Record* record);
    // Takes the record out of the next-frame list.
    void UnlinkFromLane(Record* record);
    // Takes the record out of the time order (its run goes when it empties).
    void UnlinkByTime(Record* record);
    // Erases one record, first moving the running update's cursor past it.
    void Erase(Record* record);
    // Removes the object's records for which the predicate answers true, running the cleanups.
    template<class Predicate> void CancelWhere(int instanceID, Predicate predicate);
    // Drops the record from its object's list (and the empty lists once they pile up).
    void Unindex(Record* record);
    // Empties the manager; the records of both lists, each in time order, are the caller's to free.
    void DetachAll(Record*& first, Record*& lane);

    Record* m_First = nullptr;
    Record* m_Last = nullptr;
    // The calls due at once with the next-frame mode and no repeat (each coroutine's `yield null`), in
    // scheduling order, apart from the time-ordered list: a call goes here only when its due time and
    // frame are not before the last one's, so this list is in time order as well and every call in it
    // may run in a step exactly when all those before it may. The update walks both lists, taking the
    // next call by due time and then scheduling order, which is the order one list would have.
    Record* m_LaneFirst = nullptr;
    Record* m_LaneLast = nullptr;
    RunningCall* m_RunningCall = nullptr; // innermost first
    size_t m_Count = 0;
    RunMap m_Runs;
    // The run scheduled into last: a run of calls due at one time (each coroutine yielding null in a
    // frame) finds its place without a search.
    RunMap::iterator m_LastRun;
    ObjectIndex m_ByObject;
    // The list used last: a coroutine's step drops its record and schedules the next for the same object.
    ObjectCalls* m_LastCalls = nullptr;
    int m_LastCallsID = 0;
    uint64_t m_NextSequence = 0;
    Record* m_NextRecord = nullptr; // the running update's cursor
    int m_UpdateCounter = 0;
};

// The manager of the context (slot ManagerContext::kDelayedCallManager).
DelayedCallManager& GetDelayedCallManager();

// Schedules a call on the context's manager: due at now + delay (a delay of exactly 0 counts as -1,
// due at once; one that is not a number is logged and counts as 0), repeating every repeatRate seconds
// unless it is 0.
void AddDelayedCall(DelayedCall* callback, PPtr<Object> object, float delay, void* userData, float repeatRate,
                    CleanupUserData* cleanup, int mode);
// Schedules a wait for the next frame, as AddDelayedCall with no delay, no repeat and the mode
// kRunDynamicFrameRate | kWaitForNextFrame would, that runs the step in place of the callback (which
// names it for the cancels). When the step answers true it waits so again, as if scheduled anew then
// with the same arguments, except that what the user data stands for passes on: no cleanup runs.
void AddDelayedStep(DelayedStep* step, DelayedCall* callback, PPtr<Object> object, void* userData,
                    CleanupUserData* cleanup);
