#pragma once

// Ray and point queries against the colliders of the 2D world, filtered by layer mask, by the depth (the
// world z of the collider's transform, an inclusive range; infinities mean unbounded, a reversed range is
// swapped) and by the settings' trigger switch. Results come in a defined order: ray hits by fraction,
// point hits by ascending depth.

#include <vector>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Collider2D;

// One hit; the same field order as the managed record. Ray queries give the centroid the point's value.
struct RaycastHit2D
{
    Vector2f centroid{0, 0};
    Vector2f point{0, 0};
    Vector2f normal{0, 0};
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};

// Every collider the segment from start to end crosses (once each, at its smallest fraction), appended to
// the results, sorted; with the settings' start-in-colliders switch the colliders holding the start come
// first with fraction 0. The number of results. With closestOnly just the nearest hit is kept.
int RaycastAllCore(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                   std::vector<RaycastHit2D>& results, bool closestOnly = false);
// A ray of the distance along the direction (infinity: 100000, with fractions then given as distances);
// the nearest maxCount hits into the array. The number written.
int Raycast2D(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
              float maxDepth, RaycastHit2D* results, int maxCount);
void RaycastAll2D(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
                  float maxDepth, std::vector<RaycastHit2D>& results);
// The colliders that contain the point, by ascending depth.
int OverlapPointAll2D(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                      std::vector<Collider2D*>& results);
// The colliders a 3D ray (a camera ray) passes through where it crosses each collider's own plane
// z = depth, in order along the ray; hits carry point, distance and fraction of that crossing. A ray
// parallel to the plane finds nothing.
int GetRayIntersectionAll2D(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                            std::vector<RaycastHit2D>& results);
int GetRayIntersection2D(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                         RaycastHit2D* results, int maxCount);
