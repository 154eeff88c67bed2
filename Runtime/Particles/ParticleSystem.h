#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleModules.h"
#include "Runtime/Particles/ParticleSystemState.h"

struct AABB;
class ParticleSystemRenderer;

// The most particles one system holds, whatever its stored maximum asks for.
inline constexpr int32_t kMaxParticlesPerSystem = 1000000;
// The most fixed steps one seek (Simulate, prewarm, catching up after culling) takes: 200 s at the usual
// 0.02 s step; longer windows are stepped more coarsely.
inline constexpr float kMaxSeekSteps = 10000.0f;

// The render-time values of the particles of one draw: colours, sizes and, with a sheet animation,
// frames in [0, 1). The arrays are the caller's, with room for capacity particles.
struct ParticleRenderData
{
    ColorRGBA32* colors = nullptr;
    float* sizes = nullptr;
    float* uvFrames = nullptr;
    size_t capacity = 0;
    // uvFrames was allocated here (particle memory label) and is freed by the holder's owner.
    bool ownsFrames = false;
};
// Swaps entries a and b of the colours, sizes and, when present, frames.
void SwapRenderData(ParticleRenderData& data, size_t a, size_t b);

// One module-based particle effect on a game object: its stored settings, its sixteen modules, its
// particles and its playback. Simulated once per frame in the frame's particle batch and drawn by the
// ParticleSystemRenderer of its game object.
class ParticleSystem : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(ParticleSystem, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit ParticleSystem(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleSystem() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    void Deactivate(int mode) override;

    // Starts playback (restarting the cycle when due); nothing on a missing or inactive game object.
    void Play(bool autoPrewarm = true);
    // Simulates t seconds at once: from the current state (restart false) or from a restart; the
    // system is left paused at the simulated time.
    void Simulate(float t, bool restart);
    // Empties the particles (and with updateBounds pushes the empty bounds to the renderer).
    void Clear(bool updateBounds);
    void Prewarm();
    bool IsPlaying() const { return m_State->playing; }

    void RendererBecameVisible();
    void RendererBecameInvisible();
    bool IsProceduralNow() const;

    size_t GetParticleCount() const { return m_Particles.GetParticleCount(); }
    ParticleBuffer& GetParticles() { return m_Particles; }
    const ParticleSystemSettings& GetSettings() const { return *m_Settings; }
    ParticleSystemSettings& GetSettings() { return *m_Settings; }
    const ParticleSystemRuntimeState& GetState() const { return *m_State; }
    ParticleSystemRuntimeState& GetState() { return *m_State; }

    // Colours, sizes and frames of buffer's particles [from, to) through this system's render modules.
    void ComputeRenderData(ParticleBuffer& buffer, ParticleRenderData& out, size_t from, size_t to) const;
    void GetNumTiles(int& x, int& y) const;
    void SetUsesAxisOfRotation();
    void SetUsesRotationalSpeed();

    // ----- the simulation step -----
    // Main-thread preparation before every update.
    void PrepareUpdate(float dt, bool fixedTimeStep);
    // One frame of simulation (any thread); touches only this system.
    void Update(ParticleBuffer& particles, float dt, bool fixedTimeStep, bool procedural, uint32_t raycastBudget);
    void UpdateBounds();
    void MergeStagingParticles();

    // ----- the frame's batch -----
    // Prepares every listed system and starts one job each (the ray-cast group finished at once).
    static void BeginUpdateAll();
    // Finishes the batch, then drops finished systems from the list.
    static void EndUpdateAll();
    // Waits for and finishes the batch when one is in flight; every reader of particles calls it first.
    static void SyncAllJobs();
    // The main-thread end of one system's update: merges and hands the bounds to the renderer; for a
    // system closed on its job (closedBox, its own box), only the renderer's part.
    static void FinishUpdate(ParticleSystem& system, const AABB* closedBox = nullptr);
    static size_t GetUpdateListCount();
    // Drops every system from the batch and frees the list (the module's shut-down).
    static void FreeUpdateList();
    bool IsInUpdateList() const { return m_UpdateListIndex >= 0; }

    // ----- sub-emitters and collision events -----
    // This frame's records of the sub module's targets (and, deferred, the queue); returns their count.
    size_t BuildSubEmitterRecords();
    int EstimateEmissionCount(float dt, bool fixedTimeStep) const;
    // One source particle's sub-emission into a record's target: queued while deferred, else delivered
    // into the target's staging particles.
    void EmitSubEmission(float& interval, float& accumulator, const SubEmitterRecord& record, int type, int index,
                         const ParticleBuffer& ps, size_t particleIndex, float t0, float dt, float length);
    // Death sub-emitters of particle i, then its swap-remove; count follows.
    void KillWithDeathSubEmitters(ParticleBuffer& ps, size_t i, size_t& count);
    // Adds an entry's particles to this (target) system.
    void DeliverSubEmission(const SubEmissionEntry& entry, bool toStaging);
    void FlushSubEmitterQueue();
    void FreeSubEmitterRecords();
    void StartAsSubEmitterTarget();
    // "OnParticleCollision" for the last update's events, one pair per body.
    void SendCollisionMessages();

    // ----- procedural simulation and seeking -----
    // The stretch of time that can still hold living particles at t; false when nothing needs simulating.
    bool ComputeSimulationWindow(float t, float& duration);
    // The longest chain of lifetimes through sub-emitters, each system counted once.
    float GetMaxSubEmitterLifetime(float base) const;
    void AddProceduralEmission(float t, float step, int rateCount, int total);
    void BuildProceduralParticles();

    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    std::unique_ptr<SizeModule> m_SizeModule;
    std::unique_ptr<RotationModule> m_RotationModule;
    std::unique_ptr<ColorModule> m_ColorModule;
    std::unique_ptr<UVModule> m_UVModule;
    std::unique_ptr<VelocityModule> m_VelocityModule;
    std::unique_ptr<ForceModule> m_ForceModule;
    std::unique_ptr<ExternalForcesModule> m_ExternalForcesModule;
    std::unique_ptr<ClampVelocityModule> m_ClampVelocityModule;
    std::unique_ptr<SizeBySpeedModule> m_SizeBySpeedModule;
    std::unique_ptr<RotationBySpeedModule> m_RotationBySpeedModule;
    std::unique_ptr<ColorBySpeedModule> m_ColorBySpeedModule;
    std::unique_ptr<CollisionModule> m_CollisionModule;
    std::unique_ptr<SubModule> m_SubModule;

private:
    friend struct ParticleSystemUpdateList;
    static void UpdateJobRange(void* systems, int begin, int end);
    // The same, each system then closed on its thread as far as its own data goes, for frames whose
    // systems reach into no other system: the main thread's end then reads none of their lines.
    static void UpdateAndCloseJobRange(void* systems, int begin, int end);
    // The end of an update that touches only the system: frees the frame's records, merges the staged
    // particles and gives the system's own box.
    static void CloseUpdate(ParticleSystem& system, AABB& box);

    void AddToUpdateList();
    void RemoveFromUpdateList();
    void Cull();
    ParticleSystemRenderer* GetRenderer() const;
    int GetRenderMode() const;
    void ResetSeeds();
    void RecomputeProceduralCapable();

    void UpdateSteps(float step, bool procedural);
    void AdvanceTime(float step);
    void UpdateParticles(ParticleBuffer& ps, size_t from, float dt);
    void UpdateModules(ParticleBuffer& ps, size_t from, size_t to, float dt);
    void UpdateLifetimes(ParticleBuffer& ps, size_t from, float dt);
    // Kills the particles of [from, count) whose life ran out, as UpdateLifetimes does after ageing them.
    void RemoveExpiredParticles(ParticleBuffer& ps, size_t from);
    void UpdateBirthAndCollision(ParticleBuffer& ps, size_t from, float dt);
    void EmitParticles(float t, float dt, int rateCount, int total, int remainingSteps);
    // New particles [first, count) of ps, born over the step dt ending at cycle time t.
    void StartParticles(ParticleBuffer& ps, const Matrix4x4f& emitterMatrix, const Vector3f& emitterVelocity,
                        float interval, float accumulator, size_t first, float t, float dt, int rateCount,
                        int remainingSteps);
    float GetMaxSubEmitterLifetime(float base, std::vector<const ParticleSystem*>& visited) const;
    // One framed update on the calling thread.
    void RunFramedUpdate(float dt, bool procedural);

    ParticleBuffer m_Particles;
    ParticleBuffer m_StagingParticles;
    std::unique_ptr<ParticleSystemSettings> m_Settings;
    std::unique_ptr<ParticleSystemRuntimeState> m_State;
    int32_t m_CollisionQualityCache = 0;
    int32_t m_CollisionFrameSkip = 0;
    int32_t m_CollisionFrameCountdown = 0;
    int32_t m_JobRaycastBudget = 0;
    int32_t m_UpdateListIndex = -1;
};
