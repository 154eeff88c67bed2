/*
 * Runs one particle effect: it loads the stored modules, controls playback, steps the simulation,
 * keeps the bounds and computes the values drawn. An update has three stages: PrepareUpdate
 * gathers the transform and other outside inputs, Update cuts the elapsed time into steps, and
 * FinishUpdate hands the result on. Live particles sit in m_Particles, while new arrivals may wait
 * in m_StagingParticles until a merge. A system that qualifies can run procedurally: its steps age
 * and add emission records, and the particles are built from those once at the end. Such a system
 * can be dropped while culled and sought to the right time when seen again. The flags and clocks
 * in m_State tie these paths together, so the order in which they are set matters.
 */
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleModuleHelpers.h"
#include "Runtime/Particles/ParticleModulesTransfer.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// A frame never takes more sub-steps than this: an absurd playback speed from the data lengthens them
// instead of stalling the frame.
constexpr float kMaxSubStepsPerFrame = 100.0f;

float MaxOf(const ParticleRange& range)
{
    return range.max;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}
} // namespace

void SwapRenderData(ParticleRenderData& data, size_t a, size_t b)
{
    std::swap(data.colors[a], data.colors[b]);
    std::swap(data.sizes[a], data.sizes[b]);
    if (data.uvFrames != nullptr)
        std::swap(data.uvFrames[a], data.uvFrames[b]);
}

void ParticleSystem::RegisterClass() { RegisterObjectClass<ParticleSystem>(kConcreteClass); }

ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_SizeModule(new SizeModule), m_RotationModule(new RotationModule),
      m_ColorModule(new ColorModule), m_UVModule(new UVModule), m_VelocityModule(new VelocityModule),
      m_ForceModule(new ForceModule), m_ExternalForcesModule(new ExternalForcesModule),
      m_ClampVelocityModule(new ClampVelocityModule), m_SizeBySpeedModule(new SizeBySpeedModule),
      m_RotationBySpeedModule(new RotationBySpeedModule), m_ColorBySpeedModule(new ColorBySpeedModule),
      m_CollisionModule(new CollisionModule), m_SubModule(new SubModule), m_Settings(new ParticleSystemSettings),
      m_State(new ParticleSystemRuntimeState)
{
}

ParticleSystem::~ParticleSystem()
{
    // The update list must not keep an entry for a system that no longer exists.
    RemoveFromUpdateList();
}

namespace
{
// A worker may be reading the mesh shape's cache: the jobs finish before it changes.
void HandleMeshDeleted(Object* receiver, int, MessageData&)
{
    ParticleSystem::SyncAllJobs();
    static_cast<ParticleSystem*>(receiver)->m_ShapeModule.ClearMesh();
}

void HandleMeshModified(Object* receiver, int, MessageData&)
{
    ParticleSystem::SyncAllJobs();
    static_cast<ParticleSystem*>(receiver)->m_ShapeModule.BuildMeshCache();
}
} // namespace

void ParticleSystem::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &HandleMeshDeleted, ClassID(Mesh));
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMesh, &HandleMeshModified, 0);
}

// Each CheckConsistency directly follows the transfer of its own data, before anything else here
// uses the values.
template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    ParticleSystemSettings& s = *m_Settings;
    transfer.Transfer(s.lengthInSec, "lengthInSec");
    transfer.Transfer(s.startDelay, "startDelay");
    transfer.Transfer(s.speed, "speed");
    transfer.Transfer(s.randomSeed, "randomSeed");
    transfer.Transfer(s.looping, "looping");
    transfer.Transfer(s.prewarm, "prewarm");
    transfer.Transfer(s.playOnAwake, "playOnAwake");
    transfer.Transfer(s.moveWithTransform, "moveWithTransform");
    s.CheckConsistency();

    transfer.Transfer(m_InitialModule, "InitialModule");
    m_InitialModule.CheckConsistency();
    transfer.Transfer(m_ShapeModule, "ShapeModule");
    m_ShapeModule.CheckConsistency();
    transfer.Transfer(m_EmissionModule, "EmissionModule");
    m_EmissionModule.CheckConsistency();
    transfer.Transfer(*m_SizeModule, "SizeModule");
    transfer.Transfer(*m_RotationModule, "RotationModule");
    transfer.Transfer(*m_ColorModule, "ColorModule");
    transfer.Transfer(*m_UVModule, "UVModule");
    m_UVModule->CheckConsistency();
    transfer.Transfer(*m_VelocityModule, "VelocityModule");
    transfer.Transfer(*m_ForceModule, "ForceModule");
    transfer.Transfer(*m_ExternalForcesModule, "ExternalForcesModule");
    transfer.Transfer(*m_ClampVelocityModule, "ClampVelocityModule");
    m_ClampVelocityModule->CheckConsistency();
    transfer.Transfer(*m_SizeBySpeedModule, "SizeBySpeedModule");
    m_SizeBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_RotationBySpeedModule, "RotationBySpeedModule");
    m_RotationBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_ColorBySpeedModule, "ColorBySpeedModule");
    m_ColorBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_CollisionModule, "CollisionModule");
    m_CollisionModule->CheckConsistency();
    transfer.Transfer(*m_SubModule, "SubModule");
    if constexpr (TransferFunction::kIsReading)
    {
        // The capability depends on the settings and many modules, so it is worked out after the
        // last one is read. The block then holds until AwakeFromLoad reaches an active object or a
        // restarting Play clears it.
        RecomputeProceduralCapable();
        m_State->proceduralBlocked = true;
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ParticleSystem)

void ParticleSystem::RecomputeProceduralCapable()
{
    // Gathers the conditions under which particles can be computed from their emission records
    // instead of stepped. One failing condition is enough to force stepping, and a module's curves
    // count only while that module is enabled.
    const auto fits = [](const MinMaxCurve& c) { return c.FitsPolynomial(); };
    // With moveWithTransform the particles live in the emitter's space, so a moving transform
    // leaves nothing in them that would need stepping.
    bool ok = m_Settings->moveWithTransform;
    const int16_t lifeState = m_InitialModule.startLifetime.minMaxState;
    ok = ok && (lifeState == kMMCScalar || lifeState == kMMCCurve);
    // Type 1 emission happens once per Update, outside the step loop that adds the emission
    // records, so it cannot be procedural.
    ok = ok && m_EmissionModule.m_Type != 1;
    ok = ok && !m_ExternalForcesModule->enabled && !m_ClampVelocityModule->enabled && !m_RotationBySpeedModule->enabled &&
         !m_CollisionModule->enabled && !m_SubModule->enabled;
    if (m_RotationModule->enabled)
        ok = ok && fits(m_RotationModule->curve);
    const auto fitsXYZ = [&](const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z) {
        return fits(x) && fits(y) && fits(z);
    };
    if (m_VelocityModule->enabled)
        ok = ok && fitsXYZ(m_VelocityModule->x, m_VelocityModule->y, m_VelocityModule->z);
    if (m_ForceModule->enabled)
        ok = ok && fitsXYZ(m_ForceModule->x, m_ForceModule->y, m_ForceModule->z) && !m_ForceModule->randomizePerFrame;
    m_State->proceduralCapable = ok;
}

ParticleSystemRenderer* ParticleSystem::GetRenderer() const
{
    // Null both without a game object and without a renderer on it; callers check for it.
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
}

int ParticleSystem::GetRenderMode() const
{
    ParticleSystemRenderer* renderer = GetRenderer();
    return renderer != nullptr ? renderer->m_RenderMode : 0;
}

bool ParticleSystem::IsProceduralNow() const
{
    // The capability comes from the stored modules and the block from playback, but the render
    // mode is looked up on every call, so a change of renderer mode counts at once.
    if (GetRenderMode() == kParticleRenderStretched)
        return false;
    return m_State->proceduralCapable && !m_State->proceduralBlocked;
}

void ParticleSystem::ResetSeeds()
{
    m_InitialModule.ResetSeed(*m_Settings);
    m_ShapeModule.ResetSeed(*m_Settings);
}

void ParticleSystem::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_InitialModule.ResetSeed(*m_Settings);
    m_ShapeModule.AwakeFromLoad(this, *m_Settings);
    GameObject* gameObject = GetGameObjectPtr();
    // Seeds and shape are ready even when this returns early; the matrices, playback and the
    // update list are left for an active object.
    if (gameObject == nullptr || mode == kAwakeFromLoadManagerFromCode || !gameObject->IsActive())
        return;
    if (Transform* transform = gameObject->GetTransformComponent())
    {
        // Stored before Play because PrepareUpdate takes the emitter's velocity from the
        // difference to the previous matrix. Without a current one, the first update would see a
        // jump from the old position.
        m_State->localToWorld = transform->GetLocalToWorldMatrixNoScale();
        Matrix4x4f::Invert_General3D(m_State->localToWorld, m_State->worldToLocal);
    }
    m_State->proceduralBlocked = false;
    if (m_Settings->playOnAwake && int(mode) != 16)
        Play(true);
    // Particles that are still alive need updates even when the system is not playing.
    if (GetParticleCount() > 0 || m_State->playing)
        AddToUpdateList();
}

void ParticleSystem::SmartReset()
{
    Super::SmartReset();
    // A system needs a renderer beside it to be drawn, so one is added when missing, with at least
    // one material slot and slot 0 emptied. An existing renderer is left as it is.
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || GetRenderer() != nullptr)
        return;
    EngineString error;
    Component* added = AddComponent(*gameObject, ClassID(ParticleSystemRenderer), nullptr, &error);
    if (!error.empty())
        LogMessage(error.c_str(), 0, "", 0, 4, GetInstanceID());
    // The cast keeps a null pointer null, so a failed add skips this block.
    if (auto* renderer = static_cast<ParticleSystemRenderer*>(added))
    {
        if (renderer->GetMaterialCount() == 0)
            renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(), 0);
    }
}

void ParticleSystem::Play(bool autoPrewarm)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    ParticleSystemRuntimeState& s = *m_State;
    // A sub-emitter target is just marked as playing: it gets no delay, prewarm or clock reset
    // here, and a target already playing keeps its state.
    if (s.isSubEmitterTarget)
    {
        if (!s.playing)
        {
            s.playing = true;
            s.restartOnPlay = true;
        }
        AddToUpdateList();
        return;
    }
    s.stopEmitting = false;
    s.playing = true;
    // Set after a stop, and cleared when Simulate leaves the system paused at a time; in that case
    // Play carries on from there with clocks and particles kept.
    if (s.restartOnPlay)
    {
        // The start delay applies only without prewarm. Simulate itself calls Play(false), which
        // skips this prewarm, so the two do not recurse.
        if (!m_Settings->prewarm)
            s.delayRemaining = m_Settings->startDelay;
        else if (autoPrewarm)
            Prewarm();
        // Prewarm ends in Simulate, which leaves the system not playing, so the flag is raised
        // again. The clocks start from zero while the prewarmed particles stay.
        s.playing = true;
        s.time = 0.0f;
        s.numLoops = 0;
        s.proceduralBlocked = false;
        s.pendingTime = 0.0f;
        s.emissionInterval = 0.0f;
        s.emissionAccumulator = 0.0f;
    }
    // A hidden procedural system needs no updates. Cull stamps the current time, from which
    // RendererBecameVisible later works out how far to seek.
    if (s.culled && IsProceduralNow())
    {
        Cull();
        return;
    }
    AddToUpdateList();
}

void ParticleSystem::Prewarm()
{
    // Only a looping system has earlier cycles to fill in. Seeking to 0 with a restart leaves it
    // to ComputeSimulationWindow to find how far back particles alive at the start could have been
    // born.
    if (m_Settings->prewarm && m_Settings->looping)
        Simulate(0.0f, true);
}

void ParticleSystem::RunFramedUpdate(float dt, bool procedural)
{
    // With deferral off, sub-emissions go straight to their targets instead of into the queue.
    m_State->deferSubEmission = false;
    PrepareUpdate(dt, true);
    Update(m_Particles, dt, true, procedural, 0);
    FinishUpdate(*this);
}

void ParticleSystem::Simulate(float t, bool restart)
{
    ParticleSystemRuntimeState& s = *m_State;
    // Without a restart, t seconds are stepped on from the current state. Update moves time only
    // while playing is set, so it is raised for the call and dropped after. Clearing restartOnPlay
    // lets a later Play continue from here.
    if (!restart)
    {
        s.playing = true;
        RunFramedUpdate(t, false);
        s.playing = false;
        s.restartOnPlay = false;
        RemoveFromUpdateList();
        return;
    }
    ResetSeeds();
    s.restartOnPlay = true;
    // Set before Clear, which then also ends playback and leaves the update list. Play(false) next
    // starts a fresh cycle because restartOnPlay is set.
    s.stopEmitting = true;
    Clear(true);
    Play(false);
    // The start delay uses up part of the sought time first. With a delay of 2 s, t = 5 leaves no
    // delay and 3 s to simulate; t = 1 leaves 1 s of delay and nothing to simulate.
    if (s.delayRemaining > 0.0f)
    {
        const float delay = s.delayRemaining;
        s.delayRemaining = std::max(0.0f, delay - t);
        t = delay > t ? 0.0f : t - delay;
    }
    float duration = 0.0f;
    // When nothing could be alive at t, the system ends empty and stopped, and the next Play
    // begins a new cycle.
    if (!ComputeSimulationWindow(t, duration))
    {
        s.restartOnPlay = true;
        s.stopEmitting = true;
        Clear(true);
        return;
    }
    m_State->deferSubEmission = false;
    PrepareUpdate(duration, true);
    Update(m_Particles, duration, true, IsProceduralNow(), 0);
    FinishUpdate(*this);
    // Leaves the system paused with its particles in place; a following Play resumes instead of
    // restarting.
    s.playing = false;
    s.restartOnPlay = false;
    RemoveFromUpdateList();
}

void ParticleSystem::Clear(bool updateBounds)
{
    m_Particles.SetParticleCount(0);
    m_StagingParticles.SetParticleCount(0);
    m_State->proceduralEmissions.clear();
    // Once emission has stopped and the particles are gone nothing is left to play. A system still
    // emitting keeps playing and refills.
    if (m_State->stopEmitting)
    {
        m_State->playing = false;
        RemoveFromUpdateList();
    }
    // The empty box is computed first, as FinishUpdate is what passes it to the renderer.
    // Deactivate and Cull skip this part.
    if (updateBounds)
    {
        UpdateBounds();
        FinishUpdate(*this);
    }
}

void ParticleSystem::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // A worker may still be stepping these buffers, so the batch has to finish before they are
    // emptied.
    SyncAllJobs();
    m_State->restartOnPlay = true;
    // Must precede Clear, which ends playback only when emission is stopped.
    m_State->stopEmitting = true;
    Clear(false);
    RemoveFromUpdateList();
}

void ParticleSystem::Cull()
{
    m_State->culled = true;
    // If the system was still emitting, Clear leaves playing set, and RendererBecameVisible uses
    // that to decide whether to catch up. One that had stopped emitting ends here.
    Clear(false);
    const TimeManager* time = GetTimeManagerPtr();
    m_State->cullTime = time != nullptr ? time->GetCurTime() : 0.0;
    RemoveFromUpdateList();
}

void ParticleSystem::RendererBecameInvisible()
{
    // Only a procedural system is dropped, since its particles can be computed again for a later
    // time; a stepped one goes on simulating unseen.
    ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->IsInScene() && !m_State->culled && IsProceduralNow())
        Cull();
}

void ParticleSystem::RendererBecameVisible()
{
    ParticleSystemRuntimeState& s = *m_State;
    if (!s.culled)
        return;
    // Cleared before seeking: Simulate calls Play, which would otherwise cull the system again.
    s.culled = false;
    if (s.playing && !s.stopEmitting && IsProceduralNow())
    {
        const TimeManager* time = GetTimeManagerPtr();
        const double now = time != nullptr ? time->GetCurTime() : 0.0;
        // Total time played plus time hidden, summed in double and narrowed last. With a 5 s
        // cycle, 2 loops, time 1.5 and 10 s hidden, t = 10 + (2 * 5 + 1.5) = 21.5.
        const float t = float((now - s.cullTime) + (double(s.numLoops) * m_Settings->lengthInSec + s.time));
        Simulate(t, true);
        // Simulate leaves the system paused and off the update list, so Play is needed to go on.
        Play(true);
    }
}

void ParticleSystem::SetUsesAxisOfRotation()
{
    // Both buffers get the optional array together, because MergeStagingParticles copies from one
    // into the other.
    if (!m_Particles.GetUsesAxisOfRotation())
        m_Particles.SetUsesAxisOfRotation();
    if (!m_StagingParticles.GetUsesAxisOfRotation())
        m_StagingParticles.SetUsesAxisOfRotation();
}

void ParticleSystem::SetUsesRotationalSpeed()
{
    if (!m_Particles.GetUsesRotationalSpeed())
        m_Particles.SetUsesRotationalSpeed();
    if (!m_StagingParticles.GetUsesRotationalSpeed())
        m_StagingParticles.SetUsesRotationalSpeed();
}

// ----- the simulation step ---------------------------------------------------------------------------

void ParticleSystem::PrepareUpdate(float dt, bool fixedTimeStep)
{
    ParticleSystemRuntimeState& s = *m_State;
    // Elements 12 to 14 are the translation. It is read before the matrix is replaced below, as
    // the emitter's velocity is the difference between the two positions.
    const Vector3f oldPosition(s.localToWorld[12], s.localToWorld[13], s.localToWorld[14]);
    GameObject* gameObject = GetGameObjectPtr();
    if (Transform* transform = gameObject != nullptr ? gameObject->GetTransformComponent() : nullptr)
    {
        const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrixNoScale();
        Matrix4x4f worldToLocal;
        Matrix4x4f::Invert_General3D(localToWorld, worldToLocal);
        particles::StoreIfChanged(s.localToWorld, localToWorld);
        particles::StoreIfChanged(s.worldToLocal, worldToLocal);
        particles::StoreIfChanged(s.emitterScale, transform->GetWorldScaleLossy());
    }
    // A tiny dt would blow the quotient up, so the last velocity stays in force. A move of 0.5
    // units in 0.02 s gives 25 units per second. With moveWithTransform the velocity is zero, as
    // the particles already follow the emitter.
    if (s.playing && dt > 0.0001f)
    {
        const Vector3f position(s.localToWorld[12], s.localToWorld[13], s.localToWorld[14]);
        particles::StoreIfChanged(s.emitterVelocity,
                       m_Settings->moveWithTransform ? Vector3f(0, 0, 0) : (position - oldPosition) / dt);
    }
    // Comes after the matrices because GetGravity reads from the state they were just stored in.
    particles::StoreIfChanged(s.gravity, m_InitialModule.GetGravity(*m_Settings, s));
    MergeStagingParticles();
    if (GetRenderMode() == kParticleRenderMesh)
        EnableAxisOfRotationRecursive(*this, true);
    // The rotational speed array exists only on request, and later passes test for it before
    // turning particles.
    if (m_RotationModule->enabled || m_RotationBySpeedModule->enabled)
        SetUsesRotationalSpeed();
    const int births = m_SubModule->GetSubEmitterCount(kSubEmitterBirth);
    // Each birth sub-emitter needs its own emission accumulator per particle, in both buffers so
    // that a merge can carry them over.
    if (m_SubModule->enabled && births > 0)
    {
        m_Particles.SetNumEmitAccumulators(births);
        m_StagingParticles.SetNumEmitAccumulators(births);
    }
    const size_t records = BuildSubEmitterRecords();
    if (s.deferSubEmission)
    {
        // Sizes the queue ahead of the step. 3 records with an estimate of 200 reserve 600
        // entries; 10 records would give 2000 and are held to 1024. No records or a zero estimate
        // reserve nothing.
        const size_t estimate = records > 0 ? size_t(std::max(EstimateEmissionCount(dt, fixedTimeStep), 0)) : 0;
        particles::StoreIfChanged(s.subEmitterQueueCapacity,
                       records > 0 && estimate > 0 ? std::min<size_t>(records * estimate, 1024) : size_t(0));
        s.subEmitterQueue.clear();
        s.subEmitterQueue.reserve(s.subEmitterQueueCapacity);
    }
    // Planes and wind zones are collected here, on the main thread, because Update may run on a
    // worker and must stay within its own system.
    if (m_CollisionModule->enabled)
        m_CollisionModule->PreparePlanes(*m_Settings, s);
    if (m_ExternalForcesModule->enabled)
        m_ExternalForcesModule->PrepareWindZones(*m_Settings, s);
}

void ParticleSystem::Update(ParticleBuffer&, float dt, bool fixedTimeStep, bool procedural, uint32_t raycastBudget)
{
    ParticleSystemRuntimeState& s = *m_State;
    s.raycastBudget = raycastBudget;
    // A negative playback speed counts as zero.
    const float scaledDt = dt * std::max(m_Settings->speed, 0.0f);
    float step;
    // A fixed step is the engine's own unless that takes more than kMaxSeekSteps: 500 s at 0.02 s
    // would be 25000 steps, so the step becomes 0.05 s. Otherwise the frame is cut into equal
    // parts of at most 0.03 s: 0.1 s gives ceil(3.33) = 4 steps of 0.025 s. Beyond 100 parts the
    // steps grow longer.
    if (fixedTimeStep)
    {
        const TimeManager* time = GetTimeManagerPtr();
        step = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
        // A seek over a window of very long lifetimes takes longer steps rather than stalling.
        if (scaledDt / step > kMaxSeekSteps)
            step = scaledDt / kMaxSeekSteps;
    }
    else
        step = scaledDt <= 0.03f ? scaledDt : scaledDt / std::min(std::ceil(scaledDt / 0.03f), kMaxSubStepsPerFrame);
    // The negated comparison also rejects a NaN step. A step of zero would keep the loop in
    // UpdateSteps from ending.
    if (!(step >= 0.00001f) || !std::isfinite(scaledDt))
        return;
    if (s.playing)
    {
        // Time short of a whole step stays in pendingTime and counts towards the next update.
        s.pendingTime += scaledDt;
        // Type 1 emits once for the whole scaled time, ahead of the steps, and UpdateSteps leaves
        // it out. The end time wraps in a looping system: length 5, time 4.9 and 0.3 pending give
        // 0.2.
        if (m_EmissionModule.m_Type == 1)
        {
            const float length = m_Settings->lengthInSec;
            float t1 = s.time + s.pendingTime;
            t1 = m_Settings->looping ? std::fmod(t1, length) : std::min(t1, length);
            int count = 0, rateCount = 0;
            if (m_EmissionModule.enabled)
                m_EmissionModule.Emit(s.emissionInterval, s.emissionAccumulator, count, rateCount, s.emitterVelocity,
                                      s.time, t1, scaledDt, length);
            EmitParticles(t1, scaledDt, rateCount, count, 0);
        }
        // Procedural steps only age and add records, so the particles are built once, after the
        // last step.
        UpdateSteps(step, procedural);
        if (procedural)
            BuildProceduralParticles();
    }
    UpdateBounds();
}

void ParticleSystem::AdvanceTime(float step)
{
    ParticleSystemRuntimeState& s = *m_State;
    const float length = m_Settings->lengthInSec;
    s.time += step;
    // Queued sub-emissions are delivered later, so each entry has to grow older with the steps
    // that follow it.
    for (SubEmissionEntry& entry : s.subEmitterQueue)
        entry.age += step;
    if (m_Settings->looping)
    {
        // Exactly at length the cycle has not wrapped yet. With length 5, 4.99 plus a step of 0.02
        // gives 0.01 and one more loop. Without looping, time stops at length, the value
        // UpdateSteps tests for.
        if (s.time > length)
        {
            s.time -= length;
            s.numLoops += 1;
        }
    }
    else
        s.time = std::min(s.time, length);
}

void ParticleSystem::UpdateSteps(float step, bool procedural)
{
    ParticleSystemRuntimeState& s = *m_State;
    if (s.delayRemaining > 0.0f)
    {
        // The delay consumes pending time before any step: 0.05 s of delay against 0.08 s pending
        // leaves 0.03 s to simulate.
        const float delay = s.delayRemaining;
        s.delayRemaining = std::max(0.0f, delay - s.pendingTime);
        s.pendingTime = delay > s.pendingTime ? 0.0f : s.pendingTime - delay;
    }
    // The count is bounded before the cast, as converting a float too large for an int is
    // undefined. It only tells each emission how many steps follow it; the loop itself runs on
    // pendingTime.
    const float steps = std::floor(s.pendingTime / step);
    const int n = steps < 1e9f ? int(steps) : 1000000000;
    int i = 0;
    while (s.pendingTime >= step)
    {
        // When the step wraps the cycle, t1 is smaller than t0.
        const float t0 = s.time;
        AdvanceTime(step);
        const float t1 = s.time;
        // Set before the emission below, so the step that reaches the end emits nothing through
        // it. playing stays set, and the particles still alive go on ageing.
        if (!m_Settings->looping && s.time >= m_Settings->lengthInSec)
        {
            s.restartOnPlay = true;
            s.stopEmitting = true;
        }
        // Existing particles are advanced before new ones are emitted. StartParticles gives each
        // newcomer its own part of the step, so the other order would age newcomers twice.
        if (procedural)
            for (ProceduralEmission& record : s.proceduralEmissions)
                record.age += step;
        else
            UpdateParticles(m_Particles, 0, step);
        if (m_EmissionModule.m_Type != 1 && !s.stopEmitting)
        {
            int count = 0, rateCount = 0;
            if (m_EmissionModule.enabled)
                m_EmissionModule.Emit(s.emissionInterval, s.emissionAccumulator, count, rateCount, s.emitterVelocity,
                                      t0, t1, step, m_Settings->lengthInSec);
            if (procedural)
                AddProceduralEmission(t1, step, rateCount, count);
            else
                EmitParticles(t1, step, rateCount, count, n - 1 - i);
        }
        s.pendingTime -= step;
        // Staged particles join here, so they take part from the next step on.
        MergeStagingParticles();
        // With another step to come, the box is refreshed so that external forces do not meet the
        // one from before the particles moved.
        if (!procedural && s.pendingTime >= step && m_ExternalForcesModule->enabled)
            UpdateBounds();
        ++i;
    }
}

void ParticleSystem::UpdateParticles(ParticleBuffer& ps, size_t from, float dt)
{
    size_t firstExpired = 0;
    const ParticleStepModules modules{m_InitialModule, *m_RotationModule, *m_VelocityModule, *m_ForceModule,
                                      *m_ClampVelocityModule};
    // The single pass covers just the modules gathered above, so external forces and rotation by
    // speed rule it out. When it returns false, the modules and the lifetimes run as separate
    // passes.
    if (!m_ExternalForcesModule->enabled && !m_RotationBySpeedModule->enabled &&
        UpdateParticlesInOnePass(*m_Settings, *m_State, modules, ps, from, dt, firstExpired))
    {
        // Before the first expired particle the lifetimes' pass kills nothing and moves nothing.
        if (firstExpired < ps.GetParticleCount())
            RemoveExpiredParticles(ps, firstExpired);
    }
    else
    {
        UpdateModules(ps, from, ps.GetParticleCount(), dt);
        UpdateLifetimes(ps, from, dt);
    }
    // Births and collisions come after the move and the deaths on both paths.
    UpdateBirthAndCollision(ps, from, dt);
}

void ParticleSystem::RemoveExpiredParticles(ParticleBuffer& ps, size_t from)
{
    // The order of the lifetimes' own pass: a particle taken from the end is tested in the slot it fills.
    size_t i = from;
    size_t count = ps.GetParticleCount();
    // The single pass has already taken dt off the lifetimes, so they are only tested here.
    while (i < count)
    {
        if (ps.lifetime[i] < 0.0f)
            KillWithDeathSubEmitters(ps, i, count);
        else
            ++i;
    }
}

void ParticleSystem::UpdateModules(ParticleBuffer& ps, size_t from, size_t to, float dt)
{
    // The order matters, as the modules build on each other's results: clamping comes after the
    // forces, and rotation by speed after clamping. The range may be a single particle, as when
    // StartParticles ages a newcomer.
    m_InitialModule.Update(*m_Settings, *m_State, ps, from, to, dt);
    if (m_RotationModule->enabled)
        m_RotationModule->Update(*m_Settings, *m_State, ps, from, to);
    if (m_VelocityModule->enabled)
        m_VelocityModule->Update(*m_Settings, *m_State, ps, from, to);
    if (m_ForceModule->enabled)
        m_ForceModule->Update(*m_Settings, *m_State, ps, from, to, dt);
    if (m_ExternalForcesModule->enabled)
        m_ExternalForcesModule->Update(*m_Settings, *m_State, ps, from, to, dt);
    if (m_ClampVelocityModule->enabled)
        m_ClampVelocityModule->Update(*m_Settings, *m_State, ps, from, to);
    if (m_RotationBySpeedModule->enabled)
        m_RotationBySpeedModule->Update(*m_Settings, *m_State, ps, from, to);
}

void ParticleSystem::UpdateLifetimes(ParticleBuffer& ps, size_t from, float dt)
{
    size_t i = from;
    size_t count = ps.GetParticleCount();
    // When a particle dies, the last one takes its slot and i stays, so the moved one is still
    // aged, and just once. With 4 particles and a death in slot 1, particle 3 moves to slot 1 and
    // the loop goes on with count 3.
    while (i < count)
    {
        ps.lifetime[i] -= dt;
        // A lifetime of exactly zero survives this step.
        if (ps.lifetime[i] < 0.0f)
            KillWithDeathSubEmitters(ps, i, count);
        else
            ++i;
    }
    // Only survivors move, so death sub-emitters have already fired from the position before this
    // step. animatedVelocity adds to the movement without being stored in velocity.
    for (size_t j = from; j < count; ++j)
        ps.position[j] += (ps.velocity[j] + ps.animatedVelocity[j]) * dt;
    if (ps.GetUsesRotationalSpeed())
        for (size_t j = from; j < count; ++j)
            ps.rotation[j] += dt * ps.rotationalSpeed[j];
}

void ParticleSystem::UpdateBirthAndCollision(ParticleBuffer& ps, size_t from, float dt)
{
    if (m_SubModule->enabled)
        m_SubModule->UpdateBirth(*this, *m_State, ps, from, ps.GetParticleCount(), dt);
    if (m_CollisionModule->enabled)
        m_CollisionModule->Update(*this, *m_Settings, *m_State, ps, from, dt);
}

void ParticleSystem::EmitParticles(float t, float dt, int rateCount, int total, int remainingSteps)
{
    if (total <= 0)
        return;
    const size_t from = m_Particles.GetParticleCount();
    // The stored cap, within the engine's limit per system: a file cannot ask for unbounded memory.
    const size_t cap = size_t(std::clamp(m_InitialModule.maxNumParticles, 0, kMaxParticlesPerSystem));
    // With 900 alive, 200 asked for and a cap of 1000, only 100 are born. If the cap has dropped
    // to 800, the buffer is cut to 800, first equals count and nothing is started.
    const size_t count = std::min(from + size_t(total), cap);
    const size_t first = std::min(from, count);
    m_Particles.SetParticleCount(count);
    const ParticleSystemRuntimeState& s = *m_State;
    // With moveWithTransform particles start in the emitter's own space, hence the identity;
    // otherwise they start in world space.
    StartParticles(m_Particles, m_Settings->moveWithTransform ? Identity() : s.localToWorld, s.emitterVelocity,
                   s.emissionInterval, s.emissionAccumulator, first, t, dt, rateCount, remainingSteps);
}

void ParticleSystem::StartParticles(ParticleBuffer& ps, const Matrix4x4f& emitterMatrix,
                                    const Vector3f& emitterVelocity, float interval, float accumulator, size_t first,
                                    float t, float dt, int rateCount, int remainingSteps)
{
    ParticleSystemRuntimeState& s = *m_State;
    // The initial values come first and the shape may then replace position and direction, so the
    // start speed has to be multiplied in after both.
    m_InitialModule.Start(*m_Settings, s, ps, emitterMatrix, first, t);
    if (m_ShapeModule.enabled)
        m_ShapeModule.Start(*m_Settings, s, ps, emitterMatrix, first, t);
    // Position within the cycle as a fraction, at which the start speed curve is evaluated.
    const float tSys = t / m_Settings->lengthInSec;
    for (size_t i = first; i < ps.GetParticleCount(); ++i)
    {
        // The random value comes from the particle's own seed, so the same seed gives the same
        // speed again.
        const float speed = m_InitialModule.startSpeed.Evaluate(tSys, RandomFromSeed(ps.randomSeed[i], 0x96AA4DE3u));
        ps.velocity[i] *= speed;
        ps.velocity[i] += emitterVelocity * m_InitialModule.inheritVelocity;
    }
    size_t i = first;
    size_t k = 0;
    size_t count = ps.GetParticleCount();
    while (i < count)
    {
        float f = 0.0f;
        // f is the part of the step a particle has already lived. With interval 0.25 and
        // accumulator 0.5, the first three get 0.125, 0.375 and 0.625. Particles past rateCount
        // keep 0 and are born at the end of the step.
        if (k < size_t(std::max(rateCount, 0)))
            f = std::clamp((float(k) + accumulator) * interval, 0.0f, 1.0f);
        const float age = f * dt;
        UpdateModules(ps, i, i + 1, age);
        // The emitter matrix is the one for the end of the update, so the particle is moved back
        // along the emitter's path to its birth. At 10 units per second, dt 0.02, f 0.5 and 2
        // steps remaining, that is 10 * 2.5 * 0.02 = 0.5 units.
        ps.position[i] -= emitterVelocity * ((f + float(remainingSteps)) * dt);
        ps.lifetime[i] -= age;
        // A life shorter than the time already lived ends here, death sub-emitters included.
        // Neither i nor k advances, so the particle swapped into the slot takes over the same
        // birth time.
        if (ps.lifetime[i] < 0.0f)
        {
            KillWithDeathSubEmitters(ps, i, count);
            continue;
        }
        ps.position[i] += (ps.velocity[i] + ps.animatedVelocity[i]) * (f * dt);
        if (ps.GetUsesRotationalSpeed())
            ps.rotation[i] += f * dt * ps.rotationalSpeed[i];
        // Births cover only the age the particle has reached, not the whole step.
        if (m_SubModule->enabled)
            m_SubModule->UpdateBirth(*this, s, ps, i, i + 1, age);
        ++i;
        ++k;
    }
}

void ParticleSystem::MergeStagingParticles()
{
    const size_t staged = m_StagingParticles.GetParticleCount();
    if (staged == 0)
        return;
    const size_t old = m_Particles.GetParticleCount();
    // The buffer grows first, then the staged particles are copied in behind the old ones,
    // optional arrays included where in use. Emptying the staging buffer last keeps them from
    // being merged twice.
    m_Particles.SetParticleCount(old + staged);
    m_Particles.CopyFrom(m_StagingParticles, old, m_Particles.GetUsesAxisOfRotation(),
                         m_Particles.GetNumEmitAccumulators() > 0);
    m_StagingParticles.SetParticleCount(0);
}

void ParticleSystem::UpdateBounds()
{
    ParticleSystemRuntimeState& s = *m_State;
    const ParticleBuffer& ps = m_Particles;
    const size_t count = ps.GetParticleCount();
    // An empty system gets a zero box, not the inverted infinite one the search below starts from.
    if (count == 0)
    {
        s.boundsMin = s.boundsMax = Vector3f(0, 0, 0);
        return;
    }
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    const auto grow = [&](const Vector3f& p) {
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    };
    // The procedural box comes from the value ranges over the longest lifetime, not from the
    // current particles. Without a shape, particles leave along z.
    if (IsProceduralNow())
    {
        const float L = MaxOf(m_InitialModule.startLifetime.GetRange());
        const ParticleRange speed = m_InitialModule.startSpeed.GetRange();
        lo = hi = Vector3f(0, 0, 0);
        grow(Vector3f(0, 0, speed.min * L));
        grow(Vector3f(0, 0, speed.max * L));
        if (m_ShapeModule.enabled)
            m_ShapeModule.GetShapeBounds(lo, hi, s.emitterScale, speed.min * L, speed.max * L);
        const Vector3f& g = s.gravity;
        for (int k = 0; k < 3; ++k)
        {
            // Distance fallen over the longest lifetime. Gravity of -9.81 and L = 2 give -19.62,
            // which lowers the minimum and leaves the maximum alone.
            const float d = 0.5f * L * L * (&g.x)[k];
            (&hi.x)[k] += std::max(d, 0.0f);
            (&lo.x)[k] += std::min(d, 0.0f);
        }
        Vector3f extraMin, extraMax;
        if (m_VelocityModule->enabled)
        {
            // Displacements from separate sources add up, so their extremes are added to both ends
            // of the box.
            m_VelocityModule->CalculateProceduralBounds(extraMin, extraMax, s.localToWorld, L);
            lo += extraMin;
            hi += extraMax;
        }
        if (m_ForceModule->enabled)
        {
            m_ForceModule->CalculateProceduralBounds(extraMin, extraMax, s.localToWorld, L);
            lo += extraMin;
            hi += extraMax;
        }
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
            grow(ps.position[i]);
        ParticleSystemRenderer* renderer = GetRenderer();
        // A stretched particle also covers a tail behind it. At speed 4 with velocity scale 0.5,
        // length scale 2 and size 1, it reaches 4 * (0.5 + 2 / 4) = 4 units back.
        if (renderer != nullptr && renderer->m_RenderMode == kParticleRenderStretched)
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
                const float sq = SqrMagnitude(v);
                // Almost still particles have no usable direction and would divide by a value near
                // zero.
                if (sq > 0.00001f)
                    grow(ps.position[i] -
                         v * (renderer->m_VelocityScale + renderer->m_LengthScale * ps.size[i] / std::sqrt(sq)));
            }
    }
    // Positions are points, so the box is widened by the largest possible size. A start size up to
    // 2 and a size curve up to 1.5 give 0.71 * 2 * 1.5 = 2.13.
    float pad = 0.71f * MaxOf(m_InitialModule.startSize.GetRange());
    if (m_SizeModule->enabled)
        pad *= MaxOf(m_SizeModule->curve.GetRange());
    if (m_SizeBySpeedModule->enabled)
        pad *= MaxOf(m_SizeBySpeedModule->curve.GetRange());
    // A negative pad would shrink the box.
    pad = std::max(pad, 0.0f);
    s.boundsMin = lo - Vector3f(pad, pad, pad);
    s.boundsMax = hi + Vector3f(pad, pad, pad);
}

void ParticleSystem::ComputeRenderData(ParticleBuffer& buffer, ParticleRenderData& out, size_t from, size_t to) const
{
    // Modules change these copies, not the buffer, so their effects do not build up from draw to
    // draw. Colour and size by speed work on what the modules before them left.
    for (size_t i = from; i < to; ++i)
    {
        out.colors[i] = buffer.color[i];
        out.sizes[i] = buffer.size[i];
    }
    if (m_ColorModule->enabled)
        m_ColorModule->Update(buffer, out.colors, from, to);
    if (m_ColorBySpeedModule->enabled)
        m_ColorBySpeedModule->Update(buffer, out.colors, from, to);
    if (m_SizeModule->enabled)
        m_SizeModule->Update(buffer, out.sizes, from, to);
    if (m_SizeBySpeedModule->enabled)
        m_SizeBySpeedModule->Update(buffer, out.sizes, from, to);
    if (m_UVModule->enabled)
    {
        // The array is made on first need, for the full capacity. Entries before from belong to
        // ranges written without frames and get 0; the module fills [from, to). ownsFrames records
        // that the array has to be freed.
        if (out.uvFrames == nullptr)
        {
            out.uvFrames = static_cast<float*>(ZANTH_MALLOC_ALIGNED(kMemParticles, out.capacity * sizeof(float), 16));
            out.ownsFrames = true;
            std::fill(out.uvFrames, out.uvFrames + from, 0.0f);
        }
        m_UVModule->Update(buffer, out.uvFrames, from, to);
    }
    else if (out.uvFrames != nullptr)
        std::fill(out.uvFrames + from, out.uvFrames + to, 0.0f);
}

void ParticleSystem::GetNumTiles(int& x, int& y) const
{
    // Without a sheet animation the texture counts as a single tile.
    x = y = 1;
    if (m_UVModule->enabled)
        m_UVModule->GetNumTiles(x, y);
}
