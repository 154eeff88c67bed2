#pragma once

#include "Runtime/Math/Vector3.h"

struct Ray;
class Matrix4x4f;
struct Quaternionf;

// Axis-aligned box as centre and extents (half sizes).
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    // Inside or on the box on all three axes.
    bool IsInside(const Vector3f& point) const;
    // The 8 corners: x varies fastest, then y, then z, each from minus to plus.
    void GetVertices(Vector3f out[8]) const;
    // Grows the box to hold the point.
    void Encapsulate(const Vector3f& point);
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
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
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    // Empty when the minimum is +infinity on every axis or the maximum -infinity on every axis.
    bool IsEmpty() const;
    void Encapsulate(const Vector3f& point);
    // Same corner order as AABB::GetVertices.
    void GetVertices(Vector3f out[8]) const;
    AABB ToAABB() const { return AABB((m_Min + m_Max) * 0.5f, (m_Max - m_Min) * 0.5f); }
    // a when not empty, grown by b when b is not empty; the empty box when both are.
    static MinMaxAABB Union(const MinMaxAABB& a, const MinMaxAABB& b);
};

// Centre by the matrix, extents by the absolute values of its upper 3x3.
AABB TransformAABB(const AABB& box, const Matrix4x4f& matrix);
// The bounds of the 8 transformed corners (no perspective divide).
AABB TransformAABBSlow(const AABB& box, const Matrix4x4f& matrix);
AABB TransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// Into the space of (position, rotation).
AABB InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation);

inline MinMaxAABB::MinMaxAABB()
    : m_Min(HUGE_VALF, HUGE_VALF, HUGE_VALF), m_Max(-HUGE_VALF, -HUGE_VALF, -HUGE_VALF)
{
}
