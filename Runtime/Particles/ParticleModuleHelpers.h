#pragma once

// Small helpers the module sources share; not part of the module's interface.

#include <cstring>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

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
} // namespace particles
