#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"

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
    Vector3f emitterVelocity{0, 0, 0};
    Vector3f emitterScale{1, 1, 1};
    // Simulation-space bounds of the particles.
    Vector3f boundsMin{0, 0, 0};
    Vector3f boundsMax{0, 0, 0};
    // Seconds inside the current cycle, 0..lengthInSec.
    float time = 0.0f;
    float emissionInterval = 0.0f;
    float emissionAccumulator = 0.0f;
};
