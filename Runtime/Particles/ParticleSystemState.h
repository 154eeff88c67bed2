#pragma once

#include <cstdint>
#include <vector>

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

// A system's playback and simulation state; never stored.
struct ParticleSystemRuntimeState
{
    ParticleSystemRuntimeState();

    float pendingTime = 0.0f;
    float delayRemaining = 0.0f;
    bool playing = false;
    bool restartOnPlay = true;
    bool stopEmitting = false;
    uint32_t raycastBudget = 0;
    uint32_t nextRaycastIndex = 0;
    bool isSubEmitterTarget = false;
    bool deferSubEmission = false;
    bool proceduralCapable = true;
    bool proceduralBlocked = false;
    bool culled = false;
    double cullTime = 0.0;
    int32_t numLoops = 0;
    // Emitter position and rotation without scale, and its inverse.
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    // The collision planes of this frame's batch, in simulation space.
    std::vector<Plane> collisionPlanes;
    // This frame's wind zones (the external forces module).
    std::vector<ParticleWindZone> windZones;
    // This frame's sub-emitter records by kind, and the queue of deferred sub-emissions.
    std::vector<SubEmitterRecord> birthSubEmitters;
    std::vector<SubEmitterRecord> collisionSubEmitters;
    std::vector<SubEmitterRecord> deathSubEmitters;
    std::vector<SubEmissionEntry> subEmitterQueue;
    size_t subEmitterQueueCapacity = 0;
    std::vector<ProceduralEmission> proceduralEmissions;
    Vector3f emitterVelocity{0, 0, 0};
    // This update's gravity in simulation space, taken on the main thread before it.
    Vector3f gravity{0, 0, 0};
    Vector3f emitterScale{1, 1, 1};
    // Simulation-space bounds of the particles.
    Vector3f boundsMin{0, 0, 0};
    Vector3f boundsMax{0, 0, 0};
    // Seconds inside the current cycle, 0..lengthInSec.
    float time = 0.0f;
    float emissionInterval = 0.0f;
    float emissionAccumulator = 0.0f;
};
