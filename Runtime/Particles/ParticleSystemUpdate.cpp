// The frame's particle batch: the listed systems in a few ranges on the job scheduler, finished on the
// main thread.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <sched.h>
#include <vector>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
// A system's fixed cost in particles, so that empty systems still weigh something.
const uint64_t kSystemWeight = 32;

// One batch of systems in flight, split by particle count: the waiting thread claims systems from the
// front and the workers from the back, each claim a share of the weight left, so the claims shrink
// towards the point where the threads meet and the last thread to finish waits for little. From frame
// to frame the front's systems stay on the waiting thread (and in its cache). A system is in exactly one
// claim and touches only its own data, so any number of workers gives the same results.
class WeightedSystemBatch
{
public:
    WeightedSystemBatch() = default;
    ~WeightedSystemBatch() { Wait(); }
    WeightedSystemBatch(const WeightedSystemBatch&) = delete;
    WeightedSystemBatch& operator=(const WeightedSystemBatch&) = delete;

    // Hands systems [0, count) to the workers (after waiting for the batch before); with no worker or no
    // free group they run here at once. Unprepared, the workers take only the systems from the one passed to
    // MarkPreparedFrom on, so the caller prepares them from the back and the workers start meanwhile; false
    // when nothing was handed over (the caller then prepares and runs them itself).
    // The weights come from counts[i] where given (the main thread's own copy of last frame's counts), so
    // the hand-over does not wait for lines the workers wrote.
    bool Submit(JobScheduler* scheduler, ParticleSystem** systems, int count, JobRangeFunction function,
                bool prepared = true, const uint32_t* counts = nullptr)
    {
        Wait();
        if (count <= 0)
            return true;
        const int workers = scheduler != nullptr ? scheduler->GetWorkerCount() : 0;
        const int helpers = std::min(workers, count - 1);
        const int group = helpers > 0 ? scheduler->BeginGroup(helpers) : -1;
        if (group < 0)
        {
            if (!prepared)
                return false;
            function(systems, 0, count);
            return true;
        }
        m_Weights.resize_uninitialized(size_t(count) + 1);
        m_Weights[0] = 0;
        for (int i = 0; i < count; ++i)
            m_Weights[size_t(i) + 1] =
                m_Weights[size_t(i)] + (counts != nullptr ? counts[i] : systems[i]->GetParticleCount()) + kSystemWeight;
        m_Scheduler = scheduler;
        m_Group = group;
        m_Function = function;
        m_Systems = systems;
        m_Divisor = uint64_t(2 * (workers + 1));
        m_Ends.store(uint64_t(uint32_t(count)) << 32, std::memory_order_relaxed);
        m_PreparedFrom.store(prepared ? 0 : uint32_t(count), std::memory_order_relaxed);
        for (int k = 0; k < helpers; ++k)
            scheduler->SubmitJob(group, &RunFromBack, this, nullptr);
        return true;
    }

    // Systems [first, count) are prepared: releases what the preparation wrote to the workers.
    void MarkPreparedFrom(int first) { m_PreparedFrom.store(uint32_t(first), std::memory_order_release); }

    // Takes the systems still left, then returns when every claim is done; nothing when none is in flight.
    void Wait()
    {
        if (m_Group < 0)
            return;
        Take(false);
        m_Scheduler->WaitForGroup(m_Group);
        m_Group = -1;
    }

private:
    static int RunFromBack(void* batch)
    {
        static_cast<WeightedSystemBatch*>(batch)->Take(true);
        return 0;
    }

    void Take(bool fromBack)
    {
        const uint64_t* weights = m_Weights.data();
        uint32_t polls = 0;
        // Relaxed: the systems are published to the workers by the group's hand-over.
        uint64_t ends = m_Ends.load(std::memory_order_relaxed);
        for (;;)
        {
            const uint32_t front = uint32_t(ends);
            const uint32_t back = uint32_t(ends >> 32);
            if (front >= back)
                return;
            const uint64_t share = (weights[back] - weights[front]) / m_Divisor;
            uint32_t begin = front, end = back;
            if (fromBack)
            {
                const uint32_t prepared = m_PreparedFrom.load(std::memory_order_acquire);
                if (prepared >= back)
                {
                    // The preparation is a few microseconds a system ahead: wait for the next one.
                    if ((++polls & 63) == 0)
                        sched_yield();
                    ends = m_Ends.load(std::memory_order_relaxed);
                    continue;
                }
                // The last system whose start leaves at least the share behind it, one at least.
                const uint64_t* at = std::upper_bound(weights + front, weights + back, weights[back] - share);
                begin = std::max(std::min(uint32_t(std::max<ptrdiff_t>(at - weights - 1, front)), back - 1), prepared);
            }
            else
            {
                const uint64_t* at = std::lower_bound(weights + front + 1, weights + back + 1, weights[front] + share);
                end = std::max(uint32_t(at - weights), front + 1);
            }
            const uint64_t left = fromBack ? (uint64_t(begin) << 32) | front : (uint64_t(back) << 32) | end;
            if (!m_Ends.compare_exchange_weak(ends, left, std::memory_order_relaxed))
                continue;
            m_Function(m_Systems, int(begin), int(end));
            ends = m_Ends.load(std::memory_order_relaxed);
        }
    }

    JobScheduler* m_Scheduler = nullptr;
    int m_Group = -1;
    JobRangeFunction m_Function = nullptr;
    ParticleSystem** m_Systems = nullptr;
    // Each system's start in the batch's weight: m_Weights[i] is the weight of systems [0, i).
    DynamicArray<uint64_t> m_Weights{kMemParticles};
    uint64_t m_Divisor = 2;
    // The systems left: the first in the low half, one past the last in the high half.
    alignas(64) std::atomic<uint64_t> m_Ends{0};
    // The first system whose preparation is done; the systems from it on may be taken from the back.
    alignas(64) std::atomic<uint32_t> m_PreparedFrom{0};
};
} // namespace

// A system closed by the job that updated it, at its index in the batch: the system (null when it was
// left to the main thread), its own box and its particle count once closed.
struct ClosedSystem
{
    ParticleSystem* system;
    AABB box;
    uint32_t count;
};

struct ParticleSystemUpdateList
{
    DynamicArray<ParticleSystem*> systems{kMemParticles};
    // Each listed system's particle count at the end of the last frame (0 when listed since), beside it.
    DynamicArray<uint32_t> counts{kMemParticles};
    // This frame's systems with a ray-cast budget (finished at once) and the others (finished at the sync).
    DynamicArray<ParticleSystem*> raycasting{kMemParticles};
    DynamicArray<ParticleSystem*> background{kMemParticles};
    // This frame's systems closed on their jobs, by index, when closeOnJobs.
    DynamicArray<ClosedSystem> closed{kMemParticles};
    bool closeOnJobs = false;
    // Every listed system was closed on its job and ended from its record: the records' counts are the
    // systems' until anything else runs.
    bool allClosed = false;
    WeightedSystemBatch raycastBatch;
    WeightedSystemBatch backgroundBatch;
    // The frame's step, the same for every system: kept here, not written into each system a frame.
    float deltaTime = 0.0f;
    bool jobsInFlight = false;

    ParticleSystemUpdateList()
    {
        systems.reserve(32);
        counts.reserve(32);
    }

    void Add(ParticleSystem& system)
    {
        if (system.m_UpdateListIndex >= 0)
            return;
        system.m_UpdateListIndex = int32_t(systems.size());
        systems.push_back(&system);
        counts.push_back(0);
    }
    void Remove(ParticleSystem& system)
    {
        const int32_t index = system.m_UpdateListIndex;
        if (index < 0)
            return;
        ParticleSystem* last = systems.back();
        systems[size_t(index)] = last;
        counts[size_t(index)] = counts.back();
        last->m_UpdateListIndex = index;
        systems.pop_back();
        counts.pop_back();
        system.m_UpdateListIndex = -1;
    }

    // The stages of a frame's start (ParticleSystem::BeginUpdateAll).
    static bool CollidesWithWorld(const ParticleSystem& system);
    static void CountDownCollisions(ParticleSystem& system);
    void DropGoneAndScan(bool& needsWorld, bool& entangled);
    void UpdateEachAlone(float dt, JobScheduler* scheduler);
    void ShareRaycastBudget();
    void UpdateTogether(float dt, JobScheduler* scheduler);
};

namespace
{
// Made on first use and freed at the module's shut-down, while the memory manager still runs.
ParticleSystemUpdateList* s_UpdateList = nullptr;

ParticleSystemUpdateList& UpdateList()
{
    if (s_UpdateList == nullptr)
        s_UpdateList = ZANTH_NEW(ParticleSystemUpdateList, kMemParticles)();
    return *s_UpdateList;
}

float FrameDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

bool IsLive(const ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}
} // namespace

void ParticleSystem::AddToUpdateList() { UpdateList().Add(*this); }
void ParticleSystem::RemoveFromUpdateList()
{
    if (s_UpdateList != nullptr)
        s_UpdateList->Remove(*this);
}
size_t ParticleSystem::GetUpdateListCount() { return s_UpdateList != nullptr ? s_UpdateList->systems.size() : 0; }

void ParticleSystem::FreeUpdateList()
{
    if (s_UpdateList == nullptr)
        return;
    SyncAllJobs();
    for (ParticleSystem* system : s_UpdateList->systems)
        system->m_UpdateListIndex = -1;
    ZANTH_DELETE(s_UpdateList, kMemParticles);
    s_UpdateList = nullptr;
}

void ParticleSystem::UpdateJobRange(void* systems, int begin, int end)
{
    ParticleSystem* const* list = static_cast<ParticleSystem* const*>(systems);
    for (int i = begin; i < end; ++i)
    {
        ParticleSystem* system = list[i];
        system->Update(system->m_Particles, s_UpdateList->deltaTime, false, false, uint32_t(system->m_JobRaycastBudget));
    }
}

void ParticleSystem::UpdateAndCloseJobRange(void* systems, int begin, int end)
{
    ParticleSystem* const* list = static_cast<ParticleSystem* const*>(systems);
    ClosedSystem* closed = s_UpdateList->closed.data();
    for (int i = begin; i < end; ++i)
    {
        ParticleSystem* system = list[i];
        system->Update(system->m_Particles, s_UpdateList->deltaTime, false, false, uint32_t(system->m_JobRaycastBudget));
        // A queued sub-emission reaches into its targets: the main thread delivers it and ends the system.
        if (!system->m_State->subEmitterQueue.empty())
        {
            closed[i].system = nullptr;
            continue;
        }
        CloseUpdate(*system, closed[i].box);
        closed[i].count = uint32_t(std::min<size_t>(system->GetParticleCount(), UINT32_MAX));
        closed[i].system = system;
    }
}

// Whether a system's collisions read the world this frame.
bool ParticleSystemUpdateList::CollidesWithWorld(const ParticleSystem& system)
{
    return system.m_CollisionModule->enabled && system.m_CollisionModule->type == 1 && system.m_CollisionFrameCountdown == 0;
}

// The collisions' frame skip counts down. Stores only what changes: the systems' lines stay shared with
// the worker that updated them.
void ParticleSystemUpdateList::CountDownCollisions(ParticleSystem& system)
{
    const int32_t countdown =
        system.m_CollisionFrameCountdown == 0 ? system.m_CollisionFrameSkip : system.m_CollisionFrameCountdown - 1;
    if (countdown != system.m_CollisionFrameCountdown)
        system.m_CollisionFrameCountdown = countdown;
}

// Drops the systems whose objects are gone and follows each one's collision quality; whether any needs
// the world's collisions (whose budget reads the prepared systems), and whether any preparation reaches
// into other systems (sub-emitter targets, a mesh renderer's child systems).
void ParticleSystemUpdateList::DropGoneAndScan(bool& needsWorld, bool& entangled)
{
    needsWorld = false;
    entangled = false;
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem& system = *systems[i];
        if (!IsLive(system))
        {
            Remove(system);
            continue;
        }
        const int q = system.m_CollisionModule->quality;
        if (q != system.m_CollisionQualityCache)
        {
            system.m_CollisionFrameSkip = q == 2 ? 4 : 0;
            system.m_CollisionFrameCountdown = system.m_CollisionFrameSkip;
            system.m_CollisionQualityCache = q;
        }
        needsWorld = needsWorld || CollidesWithWorld(system);
        entangled = entangled || system.m_SubModule->enabled || system.GetRenderMode() == kParticleRenderMesh;
        ++i;
    }
}

// Each preparation touches only its own system: the batch goes to the workers first, and they take the
// systems from the back as the preparation, from the back, releases them. No system has sub-emitters, so
// none defers any, and each is closed by the thread that updated it.
void ParticleSystemUpdateList::UpdateEachAlone(float dt, JobScheduler* scheduler)
{
    const auto prepareAlone = [dt](ParticleSystem& system) { system.PrepareUpdate(dt, false); };
    for (ParticleSystem* system : systems)
    {
        // Stores only what changes: the systems' lines stay shared with the worker that updated them.
        if (system->m_JobRaycastBudget != 0)
            system->m_JobRaycastBudget = 0;
        CountDownCollisions(*system);
        background.push_back(system);
    }
    ParticleSystem** listed = background.data();
    const int count = int(background.size());
    closed.resize_uninitialized(size_t(count));
    closeOnJobs = true;
    // The background list is the update list in its order, so the kept counts line up with it.
    if (backgroundBatch.Submit(scheduler, listed, count, &ParticleSystem::UpdateAndCloseJobRange, false, counts.data()))
    {
        for (int i = count; i-- > 0;)
        {
            prepareAlone(*listed[i]);
            backgroundBatch.MarkPreparedFrom(i);
        }
        return;
    }
    // Nothing handed over: the systems are prepared and updated here and now.
    for (int i = 0; i < count; ++i)
        prepareAlone(*listed[i]);
    ParticleSystem::UpdateAndCloseJobRange(listed, 0, count);
}

// The ray-cast budget: world collisions are shared by every system of a frame.
void ParticleSystemUpdateList::ShareRaycastBudget()
{
    int budgeted = 0;
    for (ParticleSystem* system : systems)
    {
        if (system->m_JobRaycastBudget != 0)
            system->m_JobRaycastBudget = 0;
        if (!IsLive(*system) || !CollidesWithWorld(*system))
            continue;
        if (system->m_CollisionModule->quality >= 1)
            ++budgeted;
        else
            system->m_JobRaycastBudget = int32_t(std::min<size_t>(system->GetParticleCount(), 0x7FFFFFFF));
    }
    if (budgeted == 0)
        return;
    const QualitySettings* quality = GetQualitySettingsPtr();
    int total = quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0;
    const int share = std::max(total / budgeted, 0);
    const auto isBudgeted = [](const ParticleSystem& system) {
        return IsLive(system) && CollidesWithWorld(system) && system.m_CollisionModule->quality >= 1;
    };
    for (ParticleSystem* system : systems)
        if (isBudgeted(*system))
        {
            system->m_JobRaycastBudget = int32_t(std::min<size_t>(system->GetParticleCount(), size_t(share)));
            total = std::max(0, total - system->m_JobRaycastBudget);
        }
    for (ParticleSystem* system : systems)
    {
        if (isBudgeted(*system))
        {
            const int extra = std::min(int(system->GetParticleCount()) - system->m_JobRaycastBudget, total);
            system->m_JobRaycastBudget += extra;
            total -= extra;
        }
    }
}

// Every system prepared before the first one runs, the world's collisions budgeted, then the systems
// with a budget updated at once and the others in the background.
void ParticleSystemUpdateList::UpdateTogether(float dt, JobScheduler* scheduler)
{
    for (ParticleSystem* system : systems)
    {
        system->m_State->deferSubEmission = true;
        system->PrepareUpdate(dt, false);
    }
    ShareRaycastBudget();
    for (ParticleSystem* system : systems)
        CountDownCollisions(*system);

    for (ParticleSystem* system : systems)
        (system->m_JobRaycastBudget >= 1 ? raycasting : background).push_back(system);
    // Without a scheduler (or a free group) the systems are updated here and now.
    raycastBatch.Submit(scheduler, raycasting.data(), int(raycasting.size()), &ParticleSystem::UpdateJobRange);
    backgroundBatch.Submit(scheduler, background.data(), int(background.size()), &ParticleSystem::UpdateJobRange);
    raycastBatch.Wait();
}

void ParticleSystem::BeginUpdateAll()
{
    const float dt = FrameDeltaTime();
    if (dt < 0.0001f)
        return;
    ParticleSystemUpdateList& list = UpdateList();
    // The lists are the batches' data: nothing of the frame before may still run on them.
    list.raycastBatch.Wait();
    list.backgroundBatch.Wait();
    bool needsWorld = false, entangled = false;
    list.DropGoneAndScan(needsWorld, entangled);
    list.jobsInFlight = true;
    list.closeOnJobs = false;
    list.allClosed = false;
    list.deltaTime = dt;
    list.raycasting.clear();
    list.background.clear();
    // A system that needs the world or reaches into others: every system is prepared before the first runs.
    if (needsWorld || entangled)
        list.UpdateTogether(dt, GetJobScheduler());
    else
        list.UpdateEachAlone(dt, GetJobScheduler());
}

void ParticleSystem::SyncAllJobs()
{
    ParticleSystemUpdateList& list = UpdateList();
    if (!list.jobsInFlight)
        return;
    list.backgroundBatch.Wait();
    if (FrameDeltaTime() < 0.0001f)
        return;
    list.jobsInFlight = false;
    // Systems closed on their jobs are taken from the records where the list still holds them there
    // (anything else is ended in full, which finds a closed system's own part already done).
    const size_t closedCount = list.closeOnJobs ? list.closed.size() : 0;
    bool allClosed = closedCount == list.systems.size();
    // A delivery can start a target and so grow the list: walk it by index.
    for (size_t i = 0; i < list.systems.size(); ++i)
    {
        ParticleSystem* system = list.systems[i];
        // Stored only when set: the flag sits on a line the workers read in every update.
        if (system->m_State->deferSubEmission)
            system->m_State->deferSubEmission = false;
        const bool closed = i < closedCount && list.closed[i].system == system;
        allClosed = allClosed && closed;
        FinishUpdate(*system, closed ? &list.closed[i].box : nullptr);
    }
    list.allClosed = allClosed && closedCount == list.systems.size();
}

void ParticleSystem::CloseUpdate(ParticleSystem& system, AABB& box)
{
    system.FreeSubEmitterRecords();
    CollisionModule::FreePlanes(*system.m_State);
    ExternalForcesModule::FreeWindZones(*system.m_State);
    system.MergeStagingParticles();
    box = GetSystemBox(system);
}

void ParticleSystem::FinishUpdate(ParticleSystem& system, const AABB* closedBox)
{
    AABB own;
    if (closedBox == nullptr)
    {
        if (!system.m_State->subEmitterQueue.empty())
            system.FlushSubEmitterQueue();
        CloseUpdate(system, own);
        closedBox = &own;
    }
    ParticleSystemRenderer* renderer = system.GetRenderer();
    if (renderer == nullptr)
        return;
    MinMaxAABB box;
    CalculateRenderedBounds(system, box, true, closedBox);
    renderer->SetLocalAABB(box.ToAABB());
}

void ParticleSystem::EndUpdateAll()
{
    ParticleSystemUpdateList& list = UpdateList();
    const bool finishedHere = list.jobsInFlight;
    SyncAllJobs();
    // Handlers may deactivate or destroy any system: collect the senders first and find each again by id.
    std::vector<InstanceID> senders;
    for (ParticleSystem* system : list.systems)
        if (IsLive(*system) && system->m_CollisionModule->collisionMessages)
            senders.push_back(system->GetInstanceID());
    for (InstanceID id : senders)
    {
        auto* system = ObjectCast<ParticleSystem>(Object::IDToPointerNoLock(id));
        if (system == nullptr || !IsLive(*system))
            continue;
        system->m_Particles.SwapCollisionEvents();
        system->SendCollisionMessages();
    }
    // Ended just now from the jobs' records with no handler run since, the counts are the records'; read
    // here they would fetch a line of each system another thread updated.
    const bool countsClosed = finishedHere && list.allClosed && senders.empty();
    list.allClosed = false;
    for (size_t i = 0; i < list.systems.size();)
    {
        ParticleSystem& system = *list.systems[i];
        const ParticleSystemRuntimeState& s = *system.m_State;
        const size_t count = countsClosed ? list.closed[i].count : system.GetParticleCount();
        list.counts[i] = uint32_t(std::min<size_t>(count, UINT32_MAX));
        if (count == 0 && s.playing && s.stopEmitting)
        {
            system.m_State->playing = false;
            // The records follow the list's swap.
            if (countsClosed)
            {
                list.closed[i] = list.closed.back();
                list.closed.pop_back();
            }
            list.Remove(system);
            continue;
        }
        ++i;
    }
}
