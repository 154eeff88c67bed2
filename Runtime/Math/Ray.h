#pragma once

#include "Runtime/Math/Vector3.h"

// A half-line from its origin along its direction (normalised by whoever builds it).
struct Ray
{
    Vector3f m_Origin;
    Vector3f m_Direction;

    Ray() = default;
    constexpr Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}
    Vector3f GetPoint(float distance) const { return m_Origin + m_Direction * distance; }
};
