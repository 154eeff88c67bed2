/*
 * Answers questions about triangles, segments and convex polygons, mostly in the xz plane. Polygon
 * loops walk edges from vertex j to the next vertex i, starting with the one that closes the ring.
 * The clipping and convex inside tests take a cross product of zero or more as the inner side, so
 * vertices must run clockwise when x points right and z up. The per-edge distances build on the
 * single segment distance, and the overlap test tries the edge normals of both polygons. Nothing
 * is kept between calls.
 */
#include "Runtime/NavMesh/NavMeshGeometry.h"

#include <cmath>

Vector3f ClosestPointOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const Vector3f bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    // vc, vb and va are proportional to the weights of c, b and a. One at or below zero puts p
    // beyond the opposite edge, and the two tests beside it confirm that p falls between that
    // edge's ends.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const Vector3f cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

bool HeightOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& height)
{
    const Vector3f v0 = c - a, v1 = b - a, v2 = p - a;
    const float dot00 = NavDot2D(v0, v0), dot01 = NavDot2D(v0, v1), dot02 = NavDot2D(v0, v2);
    const float dot11 = NavDot2D(v1, v1), dot12 = NavDot2D(v1, v2);
    const float denom = dot00 * dot11 - dot01 * dot01;
    // A triangle with no area in xz, such as a vertical one, has no single height under p.
    if (denom == 0.0f)
        return false;
    const float inv = 1.0f / denom;
    const float u = (dot11 * dot02 - dot01 * dot12) * inv;
    const float v = (dot00 * dot12 - dot01 * dot02) * inv;
    // The slack is in weights, not in units of length; it keeps rounding from losing a point on an
    // edge shared by two triangles.
    const float eps = 0.0001f;
    if (u >= -eps && v >= -eps && (u + v) <= 1.0f + eps)
    {
        height = a.y + u * v0.y + v * v1.y;
        return true;
    }
    return false;
}

bool SegmentPolygonIntersection2D(const Vector3f& p0, const Vector3f& p1, const Vector3f* verts, int count, float& tmin,
                                  float& tmax, int& enteringEdge, int& leavingEdge)
{
    tmin = 0.0f;
    tmax = 1.0f;
    enteringEdge = leavingEdge = -1;
    const Vector3f dir = p1 - p0;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const Vector3f edge = verts[i] - verts[j];
        const Vector3f diff = p0 - verts[j];
        const float num = edge.z * diff.x - edge.x * diff.z;
        const float den = dir.z * edge.x - dir.x * edge.z;
        if (std::fabs(den) < 1e-8f)
        {
            if (num < 0.0f)
                return false;
            continue;
        }
        const float t = num / den;
        // A negative den means the segment enters across this edge, a positive one that it leaves.
        // For the unit square (0,0), (0,1), (1,1), (1,0) and a segment from (-1,0.5) to (3,0.5),
        // tmin becomes 0.25 at edge 0 and tmax 0.5 at edge 2.
        if (den < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                enteringEdge = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else if (t < tmax)
        {
            tmax = t;
            leavingEdge = j;
            if (tmax < tmin)
                return false;
        }
    }
    return true;
}

float PointSegmentDistanceSquared2D(const Vector3f& point, const Vector3f& p, const Vector3f& q, float& t)
{
    const float pqx = q.x - p.x, pqz = q.z - p.z;
    const float dx = point.x - p.x, dz = point.z - p.z;
    const float d = pqx * pqx + pqz * pqz;
    t = pqx * dx + pqz * dz;
    if (d > 0.0f)
        t /= d;
    else
        t = 0.0f;
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    const float ex = p.x + t * pqx - point.x, ez = p.z + t * pqz - point.z;
    return ex * ex + ez * ez;
}

bool PointPolygonEdgesDistance2D(const Vector3f& point, const Vector3f* verts, int count, float* distances, float* ts)
{
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const Vector3f& vi = verts[i];
        const Vector3f& vj = verts[j];
        // The first test holds when the edge's ends lie on different sides of point.z, so the
        // division cannot be by zero.
        if (((vi.z > point.z) != (vj.z > point.z)) && (point.x < (vj.x - vi.x) * (point.z - vi.z) / (vj.z - vi.z) + vi.x))
            inside = !inside;
        distances[j] = PointSegmentDistanceSquared2D(point, vj, vi, ts[j]);
    }
    return inside;
}

bool PointInConvexPolygon2D(const Vector3f& p, const Vector3f* verts, int count)
{
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const Vector3f& vi = verts[i];
        const Vector3f& vj = verts[j];
        if ((p.x - vj.x) * (vi.z - vj.z) < (p.z - vj.z) * (vi.x - vj.x))
            return false;
    }
    return true;
}

namespace
{
void ProjectPolygon2D(const Vector3f& axis, const Vector3f* verts, int count, float& rmin, float& rmax)
{
    rmin = rmax = NavDot2D(axis, verts[0]);
    for (int i = 1; i < count; ++i)
    {
        const float d = NavDot2D(axis, verts[i]);
        rmin = d < rmin ? d : rmin;
        rmax = d > rmax ? d : rmax;
    }
}

bool SeparatedOnEdgesOf(const Vector3f* a, int countA, const Vector3f* b, int countB)
{
    for (int i = 0, j = countA - 1; i < countA; j = i++)
    {
        const Vector3f& va = a[j];
        const Vector3f& vb = a[i];
        const Vector3f n(vb.z - va.z, 0.0f, -(vb.x - va.x));
        float amin, amax, bmin, bmax;
        ProjectPolygon2D(n, a, countA, amin, amax);
        ProjectPolygon2D(n, b, countB, bmin, bmax);
        // Ranges that merely touch count as separated: squares spanning x from 0 to 1 and from 1
        // to 2 share an edge but do not overlap.
        if (bmax < amin + 0.0001f || bmin > amax - 0.0001f)
            return true;
    }
    return false;
}
} // namespace

bool ConvexPolygonsOverlap2D(const Vector3f* a, int countA, const Vector3f* b, int countB)
{
    if (countA <= 0 || countB <= 0)
        return false;
    return !SeparatedOnEdgesOf(a, countA, b, countB) && !SeparatedOnEdgesOf(b, countB, a, countA);
}

uint8_t SideOfPointOutsideBox(const Vector3f& p, const Vector3f& bmin, const Vector3f& bmax)
{
    // Bit 1 is beyond x max, 2 beyond z max, 4 below x min and 8 below z min. Beyond both maxima
    // gives 1 | 2 = 3, the corner side 1; even sides are edges and odd ones corners.
    const unsigned bits = (p.x >= bmax.x ? 1u : 0u) | (p.z >= bmax.z ? 2u : 0u) | (p.x < bmin.x ? 4u : 0u) |
                          (p.z < bmin.z ? 8u : 0u);
    switch (bits)
    {
    case 1: return 0;
    case 2: return 2;
    case 3: return 1;
    case 4: return 4;
    case 6: return 3;
    case 8: return 6;
    case 9: return 7;
    case 12: return 5;
    default: return 0xFF;
    }
}
