#pragma once

// Small helpers the module sources share; not part of the module's interface.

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
} // namespace particles
