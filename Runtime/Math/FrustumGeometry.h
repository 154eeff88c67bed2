#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BoxHelpers.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Ray.h"

class Matrix4x4f;
struct Vector4f;

// The shared geometry of culling, lights and shadows. Pure functions; degenerate input gives the zero
// points, empty results or false documented with each.

struct Sphere
{
    Vector3f center;
    float radius;
};

// The full product m * v, w included.
Vector4f MultiplyVector4(const Matrix4x4f& m, const Vector4f& v);

// The six planes of a projection (or projection x view) matrix, normalized: left, right, bottom, top,
// near, far.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);
// The clip-space corners (-1,-1,-1), (1,-1,-1), (1,1,-1), (-1,1,-1), then the same at z = 1, through the
// matrix and its w; a corner with |w| <= 1e-7 becomes the origin.
void GetFrustumPoints(const Matrix4x4f& clipToWorld, Vector3f points[8]);
// The part of a frustum between the fractions a and b of the way from its near to its far face.
void GetFrustumSlice(const Vector3f frustum[8], float a, float b, Vector3f out[8]);
// A sphere holding the four corners 0, 3, 5 and 7 of a frustum (slice).
void CalculateBoundingSphereOfFourPoints(const Vector3f frustum[8], Vector3f& center, float& radius);
// The apex and the four far corners of a spot light's pyramid.
void CalculateSpotLightPyramid(float range, float value, const Matrix4x4f& matrix, Vector3f out[5]);

// Touching boxes overlap under IntersectAABBAABB (BoxHelpers.h) but not here.
bool IntersectAABBAABBStrict(const AABB& a, const AABB& b);
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
// False as soon as the box lies wholly outside one of the planes.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);
inline bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]) { return IntersectAABBPlaneBounds(box, planes, 6); }
// The indices of the boxes that IntersectAABBPlaneBounds keeps, in order, into outIndices (room for
// count); returns how many. The planes' absolute normals are taken once for the whole array.
int CullAABBsByPlanes(const AABB* boxes, int count, const Plane* planes, int planeCount, int32_t* outIndices);
// As above for the planes whose bit is set in the mask (bit 0 = plane 0).
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);
// The smallest distance outside any plane the point lies outside of; 0 inside all.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count);

// Slab test: the entry and exit distances; false when the ray misses or the box lies behind it.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tmin, float* tmax);
// False for a ray (nearly) parallel to the plane or one that meets it at t <= 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t);
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f* point);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t = nullptr);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// The part of a convex polygon on the inner side of a plane; fewer than 3 points give nothing.
void ClipPolygonByPlane(int count, const Vector3f* points, const Plane& plane, int& outCount, Vector3f* outPoints);
// Each polygon clipped by the plane, its points through the matrix (and w), bounded and x, y limited
// to [-1, 1]; points hold the polygons one after another.
void CalculateProjectedBounds(const Vector3f* points, const int* pointCounts, int polygonCount, const Plane& clipPlane,
                              const Matrix4x4f& matrix, Vector3f& outMin, Vector3f& outMax);
// The points of the six faces of a frustum clipped to a box.
void ClipFrustumByBox(const Vector3f frustum[8], const MinMaxAABB& box, std::vector<Vector3f>& out);
