// The frame's particle batch: the listed systems in a few ranges on the job scheduler, finished on the
// main thread.

#include <algorithm>
#include <vector>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/TimeManager.h"

struct ParticleSystemUpdateList
{
    DynamicArray<ParticleSystem*> systems{kMemParticles};
    // This frame's systems with a ray-cast budget (finished at once) and the others (finished at the sync).
    DynamicArray<ParticleSystem*> raycasting{kMemParticles};
    DynamicArray<ParticleSystem*> background{kMemParticles};
    JobRangeBatch raycastBatch;
    JobRangeBatch backgroundBatch;
    // The frame's step, the same for every system: kept here, not written into each system a frame.
    float deltaTime = 0.0f;
    bool jobsInFlight = false;

    ParticleSystemUpdateList() { systems.reserve(32); }

    void Add(ParticleSystem& system)
    {
        if (system.m_UpdateListIndex >= 0)
            return;
        system.m_UpdateListIndex = int32_t(systems.size());
        systems.push_back(&system);
    }
    void Remove(ParticleSystem& system)
    {
        const int32_t index = system.m_UpdateListIndex;
        if (index < 0)
            return;
        ParticleSystem* last = systems.back();
        systems[size_t(index)] = last;
        last->m_UpdateListIndex = index;
        systems.pop_back();
        system.m_UpdateListIndex = -1;
    }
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

namespace
{
// A system's update is several microseconds: two make a job worth handing over.
const int kSystemsPerJob = 2;
} // namespace

void ParticleSystem::BeginUpdateAll()
{
    const float dt = FrameDeltaTime();
    if (dt < 0.0001f)
        return;
    ParticleSystemUpdateList& list = UpdateList();
    for (size_t i = 0; i < list.systems.size();)
    {
        ParticleSystem& system = *list.systems[i];
        if (!IsLive(system))
        {
            list.Remove(system);
            continue;
        }
        system.m_State->deferSubEmission = true;
        system.PrepareUpdate(dt, false);
        ++i;
    }
    list.jobsInFlight = true;

    // The ray-cast budget: world collisions are shared by every system of a frame.
    int budgeted = 0;
    for (ParticleSystem* system : list.systems)
    {
        const int q = system->m_CollisionModule->quality;
        if (q != system->m_CollisionQualityCache)
        {
            system->m_CollisionFrameSkip = q == 2 ? 4 : 0;
            system->m_CollisionFrameCountdown = system->m_CollisionFrameSkip;
            system->m_CollisionQualityCache = q;
        }
        // Stores only what changes: the systems' lines stay shared with the worker that updated them.
        if (system->m_JobRaycastBudget != 0)
            system->m_JobRaycastBudget = 0;
        const bool needsWorld = IsLive(*system) && system->m_CollisionModule->enabled &&
                                system->m_CollisionModule->type == 1 && system->m_CollisionFrameCountdown == 0;
        if (!needsWorld)
            continue;
        if (q >= 1)
            ++budgeted;
        else
            system->m_JobRaycastBudget = int32_t(std::min<size_t>(system->GetParticleCount(), 0x7FFFFFFF));
    }
    if (budgeted > 0)
    {
        const QualitySettings* quality = GetQualitySettingsPtr();
        int total = quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0;
        const int share = std::max(total / budgeted, 0);
        const auto isBudgeted = [](const ParticleSystem& system) {
            return IsLive(system) && system.m_CollisionModule->enabled && system.m_CollisionModule->type == 1 &&
                   system.m_CollisionFrameCountdown == 0 && system.m_CollisionModule->quality >= 1;
        };
        for (ParticleSystem* system : list.systems)
            if (isBudgeted(*system))
            {
                system->m_JobRaycastBudget = int32_t(std::min<size_t>(system->GetParticleCount(), size_t(share)));
                total = std::max(0, total - system->m_JobRaycastBudget);
            }
        for (ParticleSystem* system : list.systems)
        {
            if (isBudgeted(*system))
            {
                const int extra = std::min(int(system->GetParticleCount()) - system->m_JobRaycastBudget, total);
                system->m_JobRaycastBudget += extra;
                total -= extra;
            }
        }
    }
    for (ParticleSystem* system : list.systems)
    {
        const int32_t countdown =
            system->m_CollisionFrameCountdown == 0 ? system->m_CollisionFrameSkip : system->m_CollisionFrameCountdown - 1;
        if (countdown != system->m_CollisionFrameCountdown)
            system->m_CollisionFrameCountdown = countdown;
    }

    // The lists are the ranges' data: nothing of the frame before may still run on them.
    list.raycastBatch.Wait();
    list.backgroundBatch.Wait();
    list.raycasting.clear();
    list.background.clear();
    list.deltaTime = dt;
    for (ParticleSystem* system : list.systems)
        (system->m_JobRaycastBudget >= 1 ? list.raycasting : list.background).push_back(system);
    // Without a scheduler (or a free group) the systems are updated here and now.
    JobScheduler* scheduler = GetJobScheduler();
    list.raycastBatch.Submit(scheduler, int(list.raycasting.size()), kSystemsPerJob, &ParticleSystem::UpdateJobRange, list.raycasting.data());
    list.backgroundBatch.Submit(scheduler, int(list.background.size()), kSystemsPerJob, &ParticleSystem::UpdateJobRange, list.background.data());
    list.raycastBatch.Wait();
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
    // A delivery can start a target and so grow the list: walk it by index.
    for (size_t i = 0; i < list.systems.size(); ++i)
    {
        ParticleSystem* system = list.systems[i];
        system->m_State->deferSubEmission = false;
        FinishUpdate(*system);
    }
}

void ParticleSystem::FinishUpdate(ParticleSystem& system)
{
    if (!system.m_State->subEmitterQueue.empty())
        system.FlushSubEmitterQueue();
    system.FreeSubEmitterRecords();
    CollisionModule::FreePlanes(*system.m_State);
    ExternalForcesModule::FreeWindZones(*system.m_State);
    system.MergeStagingParticles();
    ParticleSystemRenderer* renderer = system.GetRenderer();
    if (renderer == nullptr)
        return;
    MinMaxAABB box;
    CalculateRenderedBounds(system, box, true);
    renderer->SetLocalAABB(box.ToAABB());
}

void ParticleSystem::EndUpdateAll()
{
    SyncAllJobs();
    ParticleSystemUpdateList& list = UpdateList();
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
    for (size_t i = 0; i < list.systems.size();)
    {
        ParticleSystem& system = *list.systems[i];
        const ParticleSystemRuntimeState& s = *system.m_State;
        if (system.GetParticleCount() == 0 && s.playing && s.stopEmitting)
        {
            system.m_State->playing = false;
            list.Remove(system);
            continue;
        }
        ++i;
    }
}
