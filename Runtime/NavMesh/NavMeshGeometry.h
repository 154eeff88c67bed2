#pragma once

// Float geometry of the navigation runtime: y is up, "2D" is the xz plane. Pure functions.

#include <cmath>
#include <cstdint>

#include "Runtime/Math/Vector3.h"

inline float NavDistSqr2D(const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    return dx * dx + dz * dz;
}
inline float NavDist2D(const Vector3f& a, const Vector3f& b) { return std::sqrt(NavDistSqr2D(a, b)); }
inline float NavDot2D(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.z * b.z; }
inline float NavLerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vector3f NavLerp(const Vector3f& a, const Vector3f& b, float t) { return a + (b - a) * t; }
// (c - a) x (b - a) in xz: the funnel's and the corridor's turn test.
inline float NavTriArea2D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return (c.x - a.x) * (b.z - a.z) - (b.x - a.x) * (c.z - a.z);
}

// The point of triangle abc closest to p (3D).
Vector3f ClosestPointOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// The height of triangle abc under p, when p lies over it in xz (with a little slack).
bool HeightOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& height);
// Clips segment p0 -> p1 against a convex polygon in xz; false when it misses.
bool SegmentPolygonIntersection2D(const Vector3f& p0, const Vector3f& p1, const Vector3f* verts, int count, float& tmin,
                                  float& tmax, int& enteringEdge, int& leavingEdge);
// Squared xz distance from point to segment p -> q, with the segment parameter t (0-1).
float PointSegmentDistanceSquared2D(const Vector3f& point, const Vector3f& p, const Vector3f& q, float& t);
// Whether the point lies inside (crossing rule); every edge j -> i's squared distance and t stored at j.
bool PointPolygonEdgesDistance2D(const Vector3f& point, const Vector3f* verts, int count, float* distances, float* ts);
// Whether the point lies inside or on a convex polygon.
bool PointInConvexPolygon2D(const Vector3f& point, const Vector3f* verts, int count);
// Whether two convex polygons overlap in xz.
bool ConvexPolygonsOverlap2D(const Vector3f* a, int countA, const Vector3f* b, int countB);
// The side (0-7) of the box a point lies beyond, 0xFF when inside or otherwise.
uint8_t SideOfPointOutsideBox(const Vector3f& point, const Vector3f& boxMin, const Vector3f& boxMax);

