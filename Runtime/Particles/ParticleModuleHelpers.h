#pragma once

// Small helpers the module sources share; not part of the module's interface.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleRandom.h"

namespace particles
{
constexpr float kPi = 3.1415927f;

// The 3x3 part of m applied to v: a direction taken into m's space.
inline Vector3f Rotate(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                    m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

// Stores value only where it differs bit for bit: a field that keeps its value from frame to frame is then
// not written, and its cache line stays shared with the thread that reads it.
template <typename T>
inline void StoreIfChanged(T& field, const T& value)
{
    if (std::memcmp(&field, &value, sizeof(T)) != 0)
        field = value;
}

// How far through its life particle i is, 0 at its birth and 1 at its death.
inline float NormalizedAge(const ParticleBuffer& ps, size_t i)
{
    return (ps.startLifetime[i] - ps.lifetime[i]) / ps.startLifetime[i];
}

// The matrix taking module vectors into the simulation space; false when the spaces agree.
inline bool ModuleSpaceTransform(bool systemInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                                 Matrix4x4f& m)
{
    if (systemInWorld == moduleInWorld)
    {
        m.SetIdentity();
        return false;
    }
    if (systemInWorld)
        m = localToWorld;
    else if (!Matrix4x4f::Invert_General3D(localToWorld, m))
        for (int k = 0; k < 16; ++k)
            m[k] = 0.0f;
    return true;
}

// A particle's three random factors of a module, one per axis, from its seed and the module's salt.
inline Vector3f RandomFactors(uint32_t seed)
{
    Rand r(seed);
    const float x = r.GetFloat(), y = r.GetFloat(), z = r.GetFloat();
    return Vector3f(x, y, z);
}
} // namespace particles
