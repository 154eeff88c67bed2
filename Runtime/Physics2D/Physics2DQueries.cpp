/*
 * Answers point, 2D ray and 3D ray queries against the Box2D world. Box2D hands candidate fixtures
 * to two callback classes, which share one filter for triggers, layers and depth and merge a
 * collider's several fixtures into one result. The public 2D ray functions normalise and limit the
 * ray, then share RaycastAllCore, which adds start overlaps, casts, and sorts by fraction. The 3D
 * ray functions cast the ray's shadow on the XY plane through the same core and then test each
 * candidate at its own depth. Without a world the queries find nothing.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
constexpr float kInfiniteRayLength = 100000.0f;
constexpr float kSquaredEpsilon = 1.4210855e-14f;
constexpr float kLargest = 3.4028235e38f;

struct DepthRange
{
    float minimum, maximum;
    // Infinite limits become the largest finite floats and reversed ones are swapped: (10, -90) is
    // kept as -90 to 10. GetRayIntersectionAll2D depends on this when its ray runs towards minus
    // z.
    DepthRange(float lower, float upper)
    {
        minimum = std::isinf(lower) ? (lower < 0 ? -kLargest : kLargest) : lower;
        maximum = std::isinf(upper) ? (upper < 0 ? -kLargest : kLargest) : upper;
        if (!(minimum < maximum))
            std::swap(minimum, maximum);
    }
    bool Contains(float z) const { return z >= minimum && z <= maximum; }
};

float DepthOf(const Collider2D& collider) { return collider.GetGameObject().GetTransform().GetPosition().z; }

// Whether the fixture's collider takes part in a query with this mask and depth range.
Collider2D* PassingCollider(b2Fixture* fixture, bool hitTriggers, int layerMask, const DepthRange& depth)
{
    if (fixture->IsSensor() && !hitTriggers)
        return nullptr;
    Collider2D* collider = GetFixtureCollider(fixture);
    // Must come before the layer and depth tests, which both go through the game object.
    if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
        return nullptr;
    if ((collider->GetGameObject().GetLayerMask() & uint32_t(layerMask)) == 0)
        return nullptr;
    if (!depth.Contains(DepthOf(*collider)))
        return nullptr;
    return collider;
}

class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const b2Vec2& point, int layerMask, const DepthRange& depth, bool hitTriggers,
                        std::vector<Collider2D*>& results)
        : m_Point(point), m_Mask(layerMask), m_Depth(depth), m_HitTriggers(hitTriggers), m_Results(results)
    {
    }
    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = PassingCollider(fixture, m_HitTriggers, m_Mask, m_Depth);
        // A collider may own several fixtures; the first one that contains the point adds it,
        // later ones are skipped. Returning true keeps the query going.
        if (collider == nullptr || std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
            return true;
        // The box query reports fixtures by bounding box alone, so the exact shape is tested here.
        if (fixture->TestPoint(m_Point))
            m_Results.push_back(collider);
        return true;
    }

private:
    b2Vec2 m_Point;
    int m_Mask;
    DepthRange m_Depth;
    bool m_HitTriggers;
    std::vector<Collider2D*>& m_Results;
};

class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const b2Vec2& start, int layerMask, const DepthRange& depth, bool hitTriggers,
                   std::vector<RaycastHit2D>& results, size_t firstResult, bool closestOnly)
        : m_Start(start), m_Mask(layerMask), m_Depth(depth), m_HitTriggers(hitTriggers), m_Results(results),
          m_First(firstResult), m_ClosestOnly(closestOnly)
    {
    }
    // The return value steers Box2D: -1 ignores the fixture, 1 goes on with the full ray, and a
    // fraction cuts the ray there. Fixtures arrive in no set order, so the first one reported need
    // not be the nearest.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = PassingCollider(fixture, m_HitTriggers, m_Mask, m_Depth);
        if (collider == nullptr)
            return -1.0f;
        RaycastHit2D hit;
        hit.point = hit.centroid = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.distance = fraction > 0.0f ? (point - m_Start).Length() : 0.0f;
        hit.fraction = fraction;
        hit.collider = collider;
        if (m_ClosestOnly)
        {
            // Only the nearest hit is wanted: keep it and clip the ray there.
            if (m_Results.size() == m_First)
                m_Results.push_back(hit);
            else if (fraction < m_Results[m_First].fraction)
                m_Results[m_First] = hit;
            // Entries before m_First were there before this cast and are left alone. With 0.4
            // stored, Box2D drops what lies beyond 0.4 of the ray.
            return m_Results[m_First].fraction;
        }
        // One entry per collider, holding its nearest hit. The search starts at m_First, so a
        // start overlap already recorded for the collider also counts and is not doubled.
        for (size_t i = m_First; i < m_Results.size(); ++i)
            if (m_Results[i].collider == collider)
            {
                if (fraction < m_Results[i].fraction)
                    m_Results[i] = hit;
                return 1.0f;
            }
        m_Results.push_back(hit);
        return 1.0f;
    }

private:
    b2Vec2 m_Start;
    int m_Mask;
    DepthRange m_Depth;
    bool m_HitTriggers;
    std::vector<RaycastHit2D>& m_Results;
    size_t m_First;
    bool m_ClosestOnly;
};

// A zero direction stays zero, which turns the cast into a query at the origin alone.
Vector2f NormalizedOrZero(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f(0, 0);
}

void ClipRay(const Vector2f& origin, const Vector2f& direction, float& distance, bool& infinite, Vector2f& end)
{
    infinite = std::isinf(distance) && distance > 0.0f;
    if (infinite)
        distance = kInfiniteRayLength;
    end = origin + direction * distance;
    const float dx = end.x - origin.x, dy = end.y - origin.y;
    // A finite distance can still overflow when squared, as 1e30 does in float; the end then falls
    // back to the infinite-ray length.
    if (!std::isfinite(std::sqrt(dx * dx + dy * dy)))
        end = origin + direction * kInfiniteRayLength;
}
} // namespace

int OverlapPointAll2D(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                      std::vector<Collider2D*>& results)
{
    results.clear();
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return 0;
    const b2Vec2 p(point.x, point.y);
    OverlapPointQuery2D query(p, layerMask, DepthRange(minDepth, maxDepth), GetPhysics2DRunValues().raycastsHitTriggers,
                              results);
    b2AABB box;
    box.lowerBound = box.upperBound = p;
    world->QueryAABB(&query, box);
    std::stable_sort(results.begin(), results.end(),
                     [](const Collider2D* a, const Collider2D* b) { return DepthOf(*a) < DepthOf(*b); });
    return int(results.size());
}

// Appends to results, and sorts and counts only what it added; clearing the vector is left to the
// callers.
int RaycastAllCore(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                   std::vector<RaycastHit2D>& results, bool closestOnly)
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return 0;
    const size_t first = results.size();
    const Physics2DRunValues values = GetPhysics2DRunValues();
    const Vector2f ray = end - start;
    const float lengthSquared = ray.x * ray.x + ray.y * ray.y;
    if (values.raycastsStartInColliders)
    {
        std::vector<Collider2D*> inside;
        OverlapPointAll2D(start, layerMask, minDepth, maxDepth, inside);
        Vector2f back(0, 0);
        // The normal of a start overlap points back along the ray: a ray of (3, 4) has length 5
        // and gives (-0.6, -0.8); a point-like ray gives (0, 0).
        if (lengthSquared > kSquaredEpsilon)
        {
            const float length = std::sqrt(lengthSquared);
            back = Vector2f(-ray.x / length, -ray.y / length);
        }
        // inside is ordered by depth, so a closest-only cast takes the collider with the lowest z.
        for (Collider2D* collider : inside)
        {
            RaycastHit2D hit;
            hit.point = hit.centroid = start;
            hit.normal = back;
            hit.collider = collider;
            results.push_back(hit);
            if (closestOnly)
                return 1; // nothing comes before fraction 0
        }
    }
    // Box2D asserts on a ray of zero length, so a point-like ray ends with its start overlaps.
    if (lengthSquared > kSquaredEpsilon)
    {
        Raycast2DQuery query(b2Vec2(start.x, start.y), layerMask, DepthRange(minDepth, maxDepth),
                             values.raycastsHitTriggers, results, first, closestOnly);
        world->RayCast(&query, b2Vec2(start.x, start.y), b2Vec2(end.x, end.y));
    }
    std::stable_sort(results.begin() + long(first), results.end(),
                     [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    return int(results.size() - first);
}

int Raycast2D(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
              float maxDepth, RaycastHit2D* results, int maxCount)
{
    if (maxCount <= 0 || results == nullptr)
        return 0;
    const Vector2f unit = NormalizedOrZero(direction);
    bool infinite;
    Vector2f end;
    ClipRay(origin, unit, distance, infinite, end);
    // Main thread only: one buffer serves every call.
    static std::vector<RaycastHit2D> found;
    found.clear();
    // A single slot needs only the nearest hit, which lets the callback shorten the ray as it
    // goes.
    RaycastAllCore(origin, end, layerMask, minDepth, maxDepth, found, maxCount == 1);
    const int count = std::min(maxCount, int(found.size()));
    for (int i = 0; i < count; ++i)
    {
        results[i] = found[size_t(i)];
        // The fraction of an infinite ray becomes a distance: 0.00025 of 100000 is 25.
        if (infinite)
            results[i].fraction *= kInfiniteRayLength;
    }
    return count;
}

void RaycastAll2D(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
                  float maxDepth, std::vector<RaycastHit2D>& results)
{
    results.clear();
    const Vector2f unit = NormalizedOrZero(direction);
    bool infinite;
    Vector2f end;
    ClipRay(origin, unit, distance, infinite, end);
    RaycastAllCore(origin, end, layerMask, minDepth, maxDepth, results);
    if (infinite)
        for (RaycastHit2D& hit : results)
            hit.fraction *= kInfiniteRayLength;
}

int GetRayIntersectionAll2D(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                            std::vector<RaycastHit2D>& results)
{
    results.clear();
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    const Vector3f unit = length > 0.0f ? direction / length : Vector3f(0, 0, 0);
    const bool infinite = std::isinf(distance) && distance > 0.0f;
    if (infinite)
        distance = kInfiniteRayLength;
    const float endZ = origin.z + distance * unit.z;
    // A ray that stays in one z plane finds nothing; this also keeps unit.z from being zero in the
    // division below.
    if (std::fabs(origin.z - endZ) < 0.000001f)
        return 0;
    std::vector<RaycastHit2D> candidates;
    RaycastAllCore(Vector2f(origin.x, origin.y),
                   Vector2f(origin.x + distance * unit.x, origin.y + distance * unit.y), layerMask, origin.z, endZ,
                   candidates);
    // The core sorted by fraction along the shadow; the order wanted here is the one in which the
    // ray passes the colliders' z planes.
    const bool towardsPlusZ = unit.z > 0.0f;
    std::stable_sort(candidates.begin(), candidates.end(), [towardsPlusZ](const RaycastHit2D& a, const RaycastHit2D& b) {
        return towardsPlusZ ? DepthOf(*a.collider) < DepthOf(*b.collider) : DepthOf(*a.collider) > DepthOf(*b.collider);
    });
    for (const RaycastHit2D& candidate : candidates)
    {
        // From z = -10 with unit (0.6, 0, 0.8), a collider at z = -2 gives t = 10 and a crossing 6
        // units along x.
        const float t = (DepthOf(*candidate.collider) - origin.z) / unit.z;
        const Vector2f crossing(origin.x + unit.x * t, origin.y + unit.y * t);
        // Crossing the shadow is not enough: the collider must contain the point where the ray
        // reaches its depth.
        if (!candidate.collider->OverlapPoint(crossing))
            continue;
        RaycastHit2D hit = candidate;
        hit.point = crossing;
        hit.distance = hit.fraction = infinite ? t : t / distance;
        results.push_back(hit);
    }
    return int(results.size());
}

int GetRayIntersection2D(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                         RaycastHit2D* results, int maxCount)
{
    if (maxCount <= 0 || results == nullptr)
        return 0;
    std::vector<RaycastHit2D> found;
    GetRayIntersectionAll2D(origin, direction, distance, layerMask, found);
    // Cut only after the full, depth-sorted search, so a caller with one slot gets the first
    // collider along the ray.
    const int count = std::min(maxCount, int(found.size()));
    std::copy(found.begin(), found.begin() + count, results);
    return count;
}
