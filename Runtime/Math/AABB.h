#pragma once

#include "Runtime/Math/Vector3.h"

// Axis-aligned box as centre and extents (half sizes).
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
};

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
