/*
 * Stores the particles of a system as parallel arrays and keeps them in step. Axis of rotation,
 * rotational speed and emit accumulators are optional: the flags and numEmitAccumulators decide
 * whether resizing, swapping, copying and attaching touch them. A new attribute has to be added to
 * SetParticleCount, SwapParticles, CopyParticle, CopyFrom and AttachExternalBlock alike, or its
 * array falls out of step. Collision events live apart, in two lists that take turns as current
 * and last.
 */
#include "Runtime/Particles/ParticleBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
template<class T>
void SwapAt(DynamicArray<T>& array, size_t a, size_t b)
{
    std::swap(array[a], array[b]);
}

// An empty source is skipped because its data pointer may be null, which memcpy does not accept
// even for zero bytes. The target must already hold at + count elements and must not overlap the
// source.
template<class T>
void CopyRange(DynamicArray<T>& to, size_t at, const DynamicArray<T>& from, size_t count)
{
    if (count != 0)
        std::memcpy(to.data() + at, from.data(), count * sizeof(T));
}

template<class T>
uint8_t* AttachSlice(DynamicArray<T>& array, uint8_t* cursor, size_t n)
{
    T* begin = reinterpret_cast<T*>(cursor);
    array.assign_external(begin, begin + n);
    return cursor + n * sizeof(T);
}
} // namespace

ParticleBuffer::ParticleBuffer()
    : position(kMemParticles), velocity(kMemParticles), animatedVelocity(kMemParticles), axisOfRotation(kMemParticles),
      rotation(kMemParticles), rotationalSpeed(kMemParticles), size(kMemParticles), color(kMemParticles),
      randomSeed(kMemParticles), lifetime(kMemParticles), startLifetime(kMemParticles),
      emitAccumulator{DynamicArray<float>(kMemParticles), DynamicArray<float>(kMemParticles)},
      collisionEvents{DynamicArray<ParticleCollisionEvent>(kMemParticles),
                      DynamicArray<ParticleCollisionEvent>(kMemParticles)}
{
}

void ParticleBuffer::SwapCollisionEvents()
{
    // The former last list becomes the current one and is emptied, so the events just collected
    // stay readable as the last ones until the next swap.
    currentEvents ^= 1;
    collisionEvents[currentEvents].clear_dealloc();
}

void ParticleBuffer::ClearCollisionEvents()
{
    collisionEvents[0].clear_dealloc();
    collisionEvents[1].clear_dealloc();
}

void ParticleBuffer::SortCollisionEvents()
{
    DynamicArray<ParticleCollisionEvent>& list = collisionEvents[currentEvents];
    // Puts the events of one body side by side. std::sort is not stable, so their order within a
    // body is unspecified. Only the current list is sorted, so this belongs before
    // SwapCollisionEvents.
    std::sort(list.begin(), list.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
        return a.bodyInstanceID < b.bodyInstanceID;
    });
}

// Elements gained by growing are uninitialized and have to be written before they are read.
void ParticleBuffer::SetParticleCount(size_t n)
{
    position.resize_uninitialized(n);
    velocity.resize_uninitialized(n);
    animatedVelocity.resize_uninitialized(n);
    rotation.resize_uninitialized(n);
    size.resize_uninitialized(n);
    color.resize_uninitialized(n);
    randomSeed.resize_uninitialized(n);
    lifetime.resize_uninitialized(n);
    startLifetime.resize_uninitialized(n);
    if (usesAxisOfRotation)
        axisOfRotation.resize_uninitialized(n);
    if (usesRotationalSpeed)
        rotationalSpeed.resize_uninitialized(n);
    for (int k = 0; k < numEmitAccumulators; ++k)
        emitAccumulator[k].resize_uninitialized(n);
}

void ParticleBuffer::SetUsesAxisOfRotation()
{
    usesAxisOfRotation = true;
    // Each particle gets the +Y axis, on a repeated call too, which drops axes set before.
    // Particles added later get no default.
    axisOfRotation.resize_uninitialized(GetParticleCount());
    std::fill(axisOfRotation.begin(), axisOfRotation.end(), Vector3f(0, 1, 0));
}

void ParticleBuffer::SetUsesRotationalSpeed()
{
    usesRotationalSpeed = true;
    rotationalSpeed.resize_uninitialized(GetParticleCount());
    std::fill(rotationalSpeed.begin(), rotationalSpeed.end(), 0.0f);
}

void ParticleBuffer::SetNumEmitAccumulators(int n)
{
    // Lowering the number only stops the upper arrays from being resized and moved. Going from 2
    // to 1 and back to 2 therefore sizes and zeroes the second one again.
    n = std::clamp(n, 0, int(kMaxEmitAccumulators));
    for (int k = numEmitAccumulators; k < n; ++k)
    {
        emitAccumulator[k].resize_uninitialized(GetParticleCount());
        std::fill(emitAccumulator[k].begin(), emitAccumulator[k].end(), 0.0f);
    }
    numEmitAccumulators = n;
}

void ParticleBuffer::SwapParticles(size_t a, size_t b)
{
    SwapAt(position, a, b);
    SwapAt(velocity, a, b);
    SwapAt(animatedVelocity, a, b);
    SwapAt(rotation, a, b);
    SwapAt(size, a, b);
    SwapAt(color, a, b);
    SwapAt(randomSeed, a, b);
    SwapAt(lifetime, a, b);
    SwapAt(startLifetime, a, b);
    if (usesAxisOfRotation)
        SwapAt(axisOfRotation, a, b);
    if (usesRotationalSpeed)
        SwapAt(rotationalSpeed, a, b);
    for (int k = 0; k < numEmitAccumulators; ++k)
        SwapAt(emitAccumulator[k], a, b);
}

void ParticleBuffer::CopyParticle(size_t from, size_t to)
{
    // KillParticle on the last particle makes from and to equal, which assigns each value to
    // itself.
    position[to] = position[from];
    velocity[to] = velocity[from];
    animatedVelocity[to] = animatedVelocity[from];
    rotation[to] = rotation[from];
    size[to] = size[from];
    color[to] = color[from];
    randomSeed[to] = randomSeed[from];
    lifetime[to] = lifetime[from];
    startLifetime[to] = startLifetime[from];
    if (usesAxisOfRotation)
        axisOfRotation[to] = axisOfRotation[from];
    if (usesRotationalSpeed)
        rotationalSpeed[to] = rotationalSpeed[from];
    for (int k = 0; k < numEmitAccumulators; ++k)
        emitAccumulator[k][to] = emitAccumulator[k][from];
}

// This buffer's flags decide which arrays are written. An optional array that other lacks is
// filled with its default: no spin, the +Y axis, or an accumulator of 0.
void ParticleBuffer::CopyFrom(const ParticleBuffer& other, size_t at, bool copyAxis, bool copyAccumulators)
{
    const size_t n = other.GetParticleCount();
    CopyRange(position, at, other.position, n);
    CopyRange(velocity, at, other.velocity, n);
    CopyRange(animatedVelocity, at, other.animatedVelocity, n);
    CopyRange(rotation, at, other.rotation, n);
    if (usesRotationalSpeed)
    {
        if (other.usesRotationalSpeed)
            CopyRange(rotationalSpeed, at, other.rotationalSpeed, n);
        else
            std::fill(rotationalSpeed.begin() + at, rotationalSpeed.begin() + at + n, 0.0f);
    }
    CopyRange(size, at, other.size, n);
    CopyRange(color, at, other.color, n);
    CopyRange(randomSeed, at, other.randomSeed, n);
    CopyRange(lifetime, at, other.lifetime, n);
    CopyRange(startLifetime, at, other.startLifetime, n);
    // With copyAxis false the target slots keep whatever axes they hold.
    if (copyAxis && usesAxisOfRotation)
    {
        if (other.usesAxisOfRotation)
            CopyRange(axisOfRotation, at, other.axisOfRotation, n);
        else
            std::fill(axisOfRotation.begin() + at, axisOfRotation.begin() + at + n, Vector3f(0, 1, 0));
    }
    if (copyAccumulators)
        for (int k = 0; k < numEmitAccumulators; ++k)
        {
            if (k < other.numEmitAccumulators)
                CopyRange(emitAccumulator[k], at, other.emitAccumulator[k], n);
            else
                std::fill(emitAccumulator[k].begin() + at, emitAccumulator[k].begin() + at + n, 0.0f);
        }
}

// The slices follow the order of these calls, and an absent optional array shifts the later ones.
// For 100 particles, size starts at byte 4000 without rotational speed and at 4400 with it, so two
// views of one block need the same flags. With everything present a particle takes 4 * 12 + 9 * 4
// = 84 bytes. The block has to outlive the views.
void ParticleBuffer::AttachExternalBlock(void* block, size_t n)
{
    uint8_t* cursor = static_cast<uint8_t*>(block);
    cursor = AttachSlice(position, cursor, n);
    cursor = AttachSlice(velocity, cursor, n);
    cursor = AttachSlice(animatedVelocity, cursor, n);
    cursor = AttachSlice(rotation, cursor, n);
    if (usesRotationalSpeed)
        cursor = AttachSlice(rotationalSpeed, cursor, n);
    cursor = AttachSlice(size, cursor, n);
    cursor = AttachSlice(color, cursor, n);
    cursor = AttachSlice(randomSeed, cursor, n);
    cursor = AttachSlice(lifetime, cursor, n);
    cursor = AttachSlice(startLifetime, cursor, n);
    if (usesAxisOfRotation)
        cursor = AttachSlice(axisOfRotation, cursor, n);
    for (int k = 0; k < numEmitAccumulators; ++k)
        cursor = AttachSlice(emitAccumulator[k], cursor, n);
}
