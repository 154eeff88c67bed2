#pragma once

#include "Runtime/Math/Vector3.h"

struct Ray;

// Axis-aligned box as centre and extents (half sizes).
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    // Inside or on the box on all three axes.
    bool IsInside(const Vector3f& point) const;
};

// The squared distance from the point to the box; 0 inside or on it.
float CalculateSqrDistance(const Vector3f& point, const AABB& box);
// Slab test of a ray against the box: true with the entry distance (negative when the origin lies
// inside); false, leaving the distance alone, when the ray misses or the box lies behind it.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* enter);

// Axis-aligned box as minimum and maximum corners; the default box is empty (+infinity minimum, -infinity maximum).
struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB();
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
};

inline MinMaxAABB::MinMaxAABB()
    : m_Min(HUGE_VALF, HUGE_VALF, HUGE_VALF), m_Max(-HUGE_VALF, -HUGE_VALF, -HUGE_VALF)
{
}
