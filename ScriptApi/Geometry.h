/*
 * Small value types that store a minimal form and derive the rest on each read: Rect keeps a
 * corner and a size, Bounds a center and half its size, Ray an origin and a direction, Plane a
 * normal and an offset. Changing a stored field therefore moves all values derived from it, and no
 * cached value needs an update.
 */
#pragma once

// ZanthEngine.Rect, Bounds, Ray and Plane. Bounds and Ray are read in place as the engine's AABB and Ray.

#include <cstdint>

#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
struct Rect
{
    // Leaves the four floats unset in a plain declaration; Rect{} zeroes them.
    Rect() = default;
    constexpr Rect(float left, float top, float width, float height) : m_XMin(left), m_YMin(top), m_Width(width), m_Height(height) {}
    // Edges become a corner and a size: MinMaxRect(1, 2, 4, 6) stores width 3 and height 4.
    static Rect MinMaxRect(float left, float top, float right, float bottom) { return Rect(left, top, right - left, bottom - top); }

    float get_x() const { return m_XMin; }
    // Moves the whole rectangle, since the width is stored and xMax follows.
    void set_x(float value) { m_XMin = value; }
    float get_y() const { return m_YMin; }
    void set_y(float value) { m_YMin = value; }
    float get_width() const { return m_Width; }
    void set_width(float value) { m_Width = value; }
    float get_height() const { return m_Height; }
    void set_height(float value) { m_Height = value; }
    float get_xMin() const { return m_XMin; }
    float get_yMin() const { return m_YMin; }
    float get_xMax() const { return m_XMin + m_Width; }
    float get_yMax() const { return m_YMin + m_Height; }
    Vector2 get_position() const { return Vector2(m_XMin, m_YMin); }
    Vector2 get_size() const { return Vector2(m_Width, m_Height); }
    Vector2 get_center() const { return Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); }
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
    // on the border of two adjoining cells is in one of them. Rect(0, 0, 10, 10) contains (0, 0)
    // but not (10, 0). A zero or negative size contains nothing.
    bool Contains(Vector2 point) const
    {
        return point.x >= m_XMin && point.x < m_XMin + m_Width && point.y >= m_YMin && point.y < m_YMin + m_Height;
    }
    // Ignores z.
    bool Contains(Vector3 point) const { return Contains(Vector2(point.x, point.y)); }
    bool operator==(const Rect& o) const
    {
        return m_XMin == o.m_XMin && m_YMin == o.m_YMin && m_Width == o.m_Width && m_Height == o.m_Height;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }

    bool Equals(System::Object* other) const;
    int32_t GetHashCode() const;
    System::String* ToString() const;

    float m_XMin, m_YMin, m_Width, m_Height;
};

struct Ray
{
    Ray() = default;
    // The direction is normalized here, which lets GetPoint and Plane::Raycast treat their number
    // as a length. Writing m_Direction directly skips this.
    Ray(Vector3 origin, Vector3 direction) : m_Origin(origin), m_Direction(Vector3::Normalize(direction)) {}
    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    Vector3 GetPoint(float distance) const { return m_Origin + m_Direction * distance; }
    System::String* ToString() const;

    Vector3 m_Origin;
    Vector3 m_Direction;
};

struct Bounds
{
    Bounds() = default;
    // A size of (2, 4, 6) is stored as extents (1, 2, 3).
    Bounds(Vector3 center, Vector3 size) : m_Center(center), m_Extents(size * 0.5f) {}

    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 value) { m_Center = value; }
    Vector3 get_extents() const { return m_Extents; }
    void set_extents(Vector3 value) { m_Extents = value; }
    Vector3 get_size() const { return m_Extents * 2.0f; }
    void set_size(Vector3 value) { m_Extents = value * 0.5f; }
    Vector3 get_min() const { return m_Center - m_Extents; }
    Vector3 get_max() const { return m_Center + m_Extents; }
    // The extents come first because the center is computed from them: min (0,0,0) and max (4,2,2)
    // give extents (2,1,1) and center (2,1,1).
    void SetMinMax(Vector3 min, Vector3 max)
    {
        m_Extents = (max - min) * 0.5f;
        m_Center = min + m_Extents;
    }
    // The opposite corner is read before SetMinMax changes the fields, so it stays in place while
    // center and extents both change.
    void set_min(Vector3 value) { SetMinMax(value, get_max()); }
    void set_max(Vector3 value) { SetMinMax(get_min(), value); }
    // Grows the box just enough to hold the point; a point inside leaves the corners as they were.
    void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point)); }
    // Adding the two opposite corners covers the whole other box, because the axes are handled
    // separately.
    void Encapsulate(Bounds bounds)
    {
        Encapsulate(bounds.m_Center - bounds.m_Extents);
        Encapsulate(bounds.m_Center + bounds.m_Extents);
    }
    // The amount is the growth of the full size: Expand(2) moves each face out by 1.
    void Expand(float amount)
    {
        amount *= 0.5f;
        m_Extents = m_Extents + Vector3(amount, amount, amount);
    }
    void Expand(Vector3 amount) { m_Extents = m_Extents + amount * 0.5f; }
    bool Intersects(const Bounds& other) const;
    bool Contains(Vector3 point) const;
    float SqrDistance(Vector3 point) const;
    bool IntersectRay(Ray ray) const
    {
        float distance;
        return IntersectRay(ray, distance);
    }
    bool IntersectRay(Ray ray, float& distance) const;
    bool operator==(const Bounds& o) const { return m_Center == o.m_Center && m_Extents == o.m_Extents; }
    bool operator!=(const Bounds& o) const { return !(*this == o); }

    bool Equals(System::Object* other) const;
    // The shift is done unsigned, so high bits drop off without the trouble of shifting a negative
    // or overflowing int.
    int32_t GetHashCode() const { return m_Center.GetHashCode() ^ (int32_t(uint32_t(m_Extents.GetHashCode()) << 2)); }
    System::String* ToString() const;
    System::String* ToString(System::String* format) const;

    Vector3 m_Center;
    Vector3 m_Extents;
};

struct Plane
{
    Plane() = default;
    Plane(Vector3 inNormal, Vector3 inPoint) : m_Normal(Vector3::Normalize(inNormal)), m_Distance(-Vector3::Dot(inNormal, inPoint)) {}
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    bool Raycast(Ray ray, float& enter) const;

    Vector3 m_Normal;
    // Raycast takes a point p as lying in the plane when Dot(p, m_Normal) equals -m_Distance.
    float m_Distance;
};
} // namespace ZanthEngine
