#pragma once

#include "Runtime/Math/Vector3.h"

// A plane as its normal and a constant: a point p is on the inner side when Dot(normal, p) + distance >= 0.
// A frustum is six planes facing inwards, in the order left, right, bottom, top, near, far.
struct Plane
{
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    // Divides normal and constant by the normal's length (nothing for a zero normal).
    void NormalizeRobust()
    {
        float length = Magnitude(normal);
        if (length > 0.0f)
        {
            normal = normal / length;
            distance /= length;
        }
    }
};

enum FrustumPlane
{
    kPlaneFrustumLeft,
    kPlaneFrustumRight,
    kPlaneFrustumBottom,
    kPlaneFrustumTop,
    kPlaneFrustumNear,
    kPlaneFrustumFar,
    kPlaneFrustumCount,
};
