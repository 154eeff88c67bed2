#pragma once

#include <cstdint>

// The xorshift128 generator of all particle code. Its draws are part of the effects' look: a seeded
// system must give the same particles on every machine, so nothing here may be reordered.
struct Rand
{
    uint32_t x = 0, y = 0, z = 0, w = 0;

    Rand() { SetSeed(0); }
    explicit Rand(uint32_t seed) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    // [0, 1] inclusive: 0x7FFFFF maps to exactly 1.
    static float ToFloat(uint32_t value) { return float(value & 0x7FFFFFu) * 1.1920930e-07f; }
    float GetFloat() { return ToFloat(Get()); }
};

// A per-particle random value in [0, 1], fixed for the particle's life: the first draw of a generator
// seeded with the particle's seed plus a per-property offset.
inline float RandomFromSeed(uint32_t seed, uint32_t offset)
{
    Rand r(seed + offset);
    return r.GetFloat();
}
// Its 8-bit form.
inline uint32_t RandomByteFromSeed(uint32_t seed, uint32_t offset)
{
    Rand r(seed + offset);
    return (r.Get() >> 15) & 0xFFu;
}

// The seed of a system's generators: a stored seed of 0 takes the next value of a process-wide counter
// (1, 2, 3, ...), separately for each seeding.
uint32_t ResolveParticleSeed(uint32_t storedSeed);
