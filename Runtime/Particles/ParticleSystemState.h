#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Particles/ParticleModules.h"

class ParticleSystem;

// A copy of one sub-emitter target's emission for one frame.
struct SubEmitterRecord
{
    EmissionModule emission;
    // Birth records only: the window of the parent's life in which the target emits.
    float startOffset = 0.0f;
    float windowLength = 0.0f;
    ParticleSystem* target = nullptr;
};

enum SubEmitterKind
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
};

// One queued sub-emission: the particles a source particle hands to a target.
struct SubEmissionEntry
{
    float interval;
    float accumulator;
    Vector3f position;
    Vector3f velocity;
    int32_t type;
    int32_t index;
    int32_t count;
    int32_t rateCount;
    float dt;
    float t;
    float age;
};

// One step's emission of a procedural system: the particles are rebuilt from its age.
struct ProceduralEmission
{
    float t;
    float age;
    float accumulator;
    float intervalDt;
    int32_t count;
    int32_t rateCount;
    int32_t reserved;
};

// One wind zone as the particles of this frame see it.
struct ParticleWindZone
{
    Vector3f position;
    Vector3f direction;
    int32_t mode;
    float radius;
    float strength;
};

// A system's stored main settings.
struct ParticleSystemSettings
{
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    float speed = 1.0f;
    uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true;

    // The stored values brought into range: length in [0.1, 100000], delay and speed at least 0.
    void CheckConsistency();
};

// A system's playback and simulation state; never stored. What the main thread writes (playback and each
// update's preparation) and what the update writes, on whatever thread runs it, are kept on separate cache
// lines, so a system updated on a worker moves as few lines between the threads as it can.
struct ParticleSystemRuntimeState
{
    ParticleSystemRuntimeState();

    // ----- written on the main thread, read by the update -----
    // Emitter position and rotation without scale, and its inverse.
    alignas(64) Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity{0, 0, 0};
    // This update's gravity in simulation space, taken on the main thread before it.
    Vector3f gravity{0, 0, 0};
    Vector3f emitterScale{1, 1, 1};
    bool playing = false;
    bool restartOnPlay = true;
    bool stopEmitting = false;
    bool isSubEmitterTarget = false;
    bool deferSubEmission = false;
    bool proceduralCapable = true;
    bool proceduralBlocked = false;
    bool culled = false;
    size_t subEmitterQueueCapacity = 0;
    double cullTime = 0.0;
    // The collision planes of this frame's batch, in simulation space.
    std::vector<Plane> collisionPlanes;
    // This frame's wind zones (the external forces module).
    std::vector<ParticleWindZone> windZones;
    // This frame's sub-emitter records by kind.
    std::vector<SubEmitterRecord> birthSubEmitters;
    std::vector<SubEmitterRecord> collisionSubEmitters;
    std::vector<SubEmitterRecord> deathSubEmitters;
    // Gravity's way into simulation space (the inverse of localToWorld's 3x3) and the matrix it was
    // made from: an emitter that does not move needs no new inverse each update.
    Matrix4x4f gravitySpaceSource;
    Matrix3x3f gravitySpace;
    bool gravitySpaceValid = false;

    // ----- written by the update -----
    alignas(64) float pendingTime = 0.0f;
    float delayRemaining = 0.0f;
    // Seconds inside the current cycle, 0..lengthInSec.
    float time = 0.0f;
    float emissionInterval = 0.0f;
    float emissionAccumulator = 0.0f;
    int32_t numLoops = 0;
    uint32_t raycastBudget = 0;
    uint32_t nextRaycastIndex = 0;
    // Simulation-space bounds of the particles.
    Vector3f boundsMin{0, 0, 0};
    Vector3f boundsMax{0, 0, 0};
    // The queue of deferred sub-emissions.
    std::vector<SubEmissionEntry> subEmitterQueue;
    std::vector<ProceduralEmission> proceduralEmissions;
};
