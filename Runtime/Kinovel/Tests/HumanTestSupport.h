#pragma once

// Comparisons of vectors and rotations for the humanoid tests.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Kinovel/KinovelMath.h"

namespace kinovel::fixtures
{
inline void ExpectNear4(const float4& a, const float4& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

// Equal as rotations: q or -q.
inline void ExpectSameRotation(const float4& a, const float4& b, float tolerance = 1e-4f)
{
    ExpectNear4(a, Dot4(a, b) < 0 ? b * -1.0f : b, tolerance);
}

inline float4 AxisAngle(const float4& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}
} // namespace kinovel::fixtures
