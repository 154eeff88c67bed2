#pragma once

#include <cstddef>
#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

// One world collision of a particle, in world space, for "OnParticleCollision".
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};

// The particles of one system, attribute by attribute: particle i is element i of every array.
// Particles are removed by swap-remove, so their order is not stable.
class ParticleBuffer
{
public:
    enum { kMaxEmitAccumulators = 2 };

    ParticleBuffer();

    size_t GetParticleCount() const { return position.size(); }
    // Every present array gets n elements; surviving contents are kept.
    void SetParticleCount(size_t n);

    void SetUsesAxisOfRotation();
    void SetUsesRotationalSpeed();
    bool GetUsesAxisOfRotation() const { return usesAxisOfRotation; }
    bool GetUsesRotationalSpeed() const { return usesRotationalSpeed; }
    void SetUsesCollisionEvents(bool on)
    {
        if (on == usesCollisionEvents)
            return;
        usesCollisionEvents = on;
        if (!on)
            ClearCollisionEvents();
    }
    // Two lists: the current one collects this update's events, the other holds the last update's.
    void AddCollisionEvent(const ParticleCollisionEvent& event) { collisionEvents[currentEvents].push_back(event); }
    void SwapCollisionEvents();
    void ClearCollisionEvents();
    // The current list by body, ascending.
    void SortCollisionEvents();
    const DynamicArray<ParticleCollisionEvent>& GetCurrentCollisionEvents() const
    {
        return collisionEvents[currentEvents];
    }
    const DynamicArray<ParticleCollisionEvent>& GetLastCollisionEvents() const
    {
        return collisionEvents[currentEvents ^ 1];
    }
    bool GetUsesCollisionEvents() const { return usesCollisionEvents; }
    // Accumulators from the current number up to n are sized and zero-filled.
    void SetNumEmitAccumulators(int n);
    int GetNumEmitAccumulators() const { return numEmitAccumulators; }

    void SwapParticles(size_t a, size_t b);
    void CopyParticle(size_t from, size_t to);
    // Swap-remove: the last particle takes slot i.
    void KillParticle(size_t i)
    {
        CopyParticle(GetParticleCount() - 1, i);
        SetParticleCount(GetParticleCount() - 1);
    }
    // Copies all of other's particles to indices at.. (this buffer already has the size).
    void CopyFrom(const ParticleBuffer& other, size_t at, bool copyAxis, bool copyAccumulators);
    // Every array becomes a non-owning view of consecutive slices of block (n particles,
    // GetMaxBytesPerParticle() * n bytes at most).
    void AttachExternalBlock(void* block, size_t n);
    static size_t GetMaxBytesPerParticle() { return 84; }

    DynamicArray<Vector3f> position;
    DynamicArray<Vector3f> velocity;
    DynamicArray<Vector3f> animatedVelocity;
    DynamicArray<Vector3f> axisOfRotation;
    DynamicArray<float> rotation;
    // A step's own: worked out and read within one step, never read after it (the one pass keeps it in
    // a register and leaves the array as it was).
    DynamicArray<float> rotationalSpeed;
    DynamicArray<float> size;
    DynamicArray<ColorRGBA32> color;
    DynamicArray<uint32_t> randomSeed;
    DynamicArray<float> lifetime;
    DynamicArray<float> startLifetime;
    DynamicArray<float> emitAccumulator[kMaxEmitAccumulators];

private:
    bool usesAxisOfRotation = false;
    bool usesRotationalSpeed = false;
    bool usesCollisionEvents = false;
    int32_t numEmitAccumulators = 0;
    DynamicArray<ParticleCollisionEvent> collisionEvents[2];
    int32_t currentEvents = 0;
};
