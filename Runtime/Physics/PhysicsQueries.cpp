/*
 * Answers ray queries against the main physics scene for engine code and for scripts. Single and
 * all-hit rays go through PhysicsManager, which converts to kit types, asks the scene and converts
 * the hits back; PhysicsRaycast and the script functions wrap those calls in their own result
 * types. The batch query works differently: it gathers candidate shapes once for the whole batch,
 * then tests each segment against them itself. Script entry points normalise the direction before
 * calling the manager, and the last function registers them with the script runtime under fixed
 * names.
 */
#include "Runtime/Physics/PhysicsQueries.h"

#include <cmath>
#include <limits>
#include <memory>

#include "Foundation/Memory/MemoryManager.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

using namespace PhysicsKit;

namespace
{
// The largest finite float, used as the distance of an unlimited ray.
constexpr float kLargestFloat = 3.4028235e38f;

// Turns infinity and NaN into the largest finite float; the negated comparison is what catches
// NaN, as it is true when the comparison fails. A distance of 250 passes through unchanged.
float KitDistance(float distance) { return std::isinf(distance) || !(distance <= kLargestFloat) ? kLargestFloat : distance; }

// The collider comes from the shape's user data and can be null, so callers that dereference it
// must test it first.
RaycastHit FromKit(const KitRaycastHit& kit)
{
    RaycastHit hit;
    hit.point = ToEngine(kit.point);
    hit.normal = ToEngine(kit.normal);
    hit.faceID = kit.faceID;
    hit.distance = kit.distance;
    hit.uv = Vector2f(kit.u, kit.v);
    hit.collider = ColliderOfShape(kit.shape);
    return hit;
}

// Appends converted hits to the caller's vector, held by reference, so the vector must outlive the
// collector. Returning true keeps the kit reporting, which RaycastAll needs to get more than the
// first hit.
struct HitCollector final : KitRaycastReport
{
    explicit HitCollector(std::vector<RaycastHit>& found) : hits(found) {}
    bool OnHit(const KitRaycastHit& hit) override
    {
        hits.push_back(FromKit(hit));
        return true;
    }
    std::vector<RaycastHit>& hits;
};

// A collider without a rigid body reports its own ID as the body ID. Collider 40 attached to body
// 12 gives 12; unattached it gives 40.
RaycastResult3D ToResult(const Vector3f& point, const Vector3f& normal, Collider& collider)
{
    RaycastResult3D result;
    for (int i = 0; i < 3; ++i)
    {
        result.point[i] = (&point.x)[i];
        result.normal[i] = (&normal.x)[i];
    }
    result.colliderInstanceID = collider.GetInstanceID();
    Rigidbody* body = collider.GetAttachedRigidbody();
    result.bodyInstanceID = body != nullptr ? body->GetInstanceID() : collider.GetInstanceID();
    return result;
}

// Boxes overlap when, on each axis, their centres are no further apart than the sum of the
// extents. Touching counts: centres 0 and 3 with extents 1 and 2 give 3 <= 3.
bool BoxesOverlap(const KitBounds& a, const KitBounds& b)
{
    return std::fabs(a.center.x - b.center.x) <= a.extents.x + b.extents.x &&
           std::fabs(a.center.y - b.center.y) <= a.extents.y + b.extents.y &&
           std::fabs(a.center.z - b.center.z) <= a.extents.z + b.extents.z;
}

// Accepts the two corners in either order. On an axis with a = 6 and b = 2 the centre is 4 and the
// extent 2 plus the margin; the margin gives thickness where a and b are equal.
KitBounds SpanBounds(const float* a, const float* b, float margin)
{
    KitBounds bounds;
    float* centre = &bounds.center.x;
    float* extents = &bounds.extents.x;
    for (int i = 0; i < 3; ++i)
    {
        const float lo = std::min(a[i], b[i]), hi = std::max(a[i], b[i]);
        centre[i] = (lo + hi) * 0.5f;
        extents[i] = (hi - lo) * 0.5f + margin;
    }
    return bounds;
}
} // namespace

// Writes hit only on success. The direction reaches the kit as given, so callers that need
// distances in world units pass a unit vector. A mask of -1 converts to all 32 bits set, which
// selects every layer.
bool PhysicsManager::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int32_t layerMask)
{
    KitScene* scene = GetMainPhysicsScene();
    if (scene == nullptr)
        return false;
    KitRaycastHit kit;
    if (scene->RaycastClosestShape(ToKit(ray.m_Origin), ToKit(ray.m_Direction), kQueryAll, uint32_t(layerMask),
                                   KitDistance(maxDistance), kit) == nullptr)
        return false;
    hit = FromKit(kit);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask)
{
    // Emptied before the scene is looked up, so a call without a scene returns no hits instead of
    // those of the previous call.
    m_RaycastAllHits.clear();
    if (KitScene* scene = GetMainPhysicsScene())
    {
        HitCollector collector(m_RaycastAllHits);
        scene->RaycastAllShapes(ToKit(ray.m_Origin), ToKit(ray.m_Direction), collector, kQueryAll, uint32_t(layerMask),
                                KitDistance(maxDistance));
    }
    return m_RaycastAllHits;
}

bool PhysicsRaycast::Raycast(const float origin[3], const float direction[3], float distance, int32_t layerMask,
                             RaycastResult3D& result)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    RaycastHit hit;
    const Ray ray(Vector3f(origin[0], origin[1], origin[2]), Vector3f(direction[0], direction[1], direction[2]));
    // A hit on a shape without a collider counts as a miss, because ToResult needs a collider to
    // read the IDs from. On false the result is left as it was.
    if (manager == nullptr || !manager->Raycast(ray, distance, hit, layerMask) || hit.collider == nullptr)
        return false;
    result = ToResult(hit.point, hit.normal, *hit.collider);
    return true;
}

// Writes at most one result per segment, the nearest hit on a collider that is not a trigger, so
// results needs room for count entries. Returns how many were written.
int PhysicsRaycast::BatchRaycast(const RaycastSegment3D* segments, int count, BatchRaycastResult3D* results,
                                 int32_t layerMask, bool staticOnly)
{
    KitScene* scene = GetMainPhysicsScene();
    if (scene == nullptr || segments == nullptr || count <= 0)
        return 0;
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i)
    {
        // Starts with the bounds inside out, so the first segment's points replace both ends.
        lo[i] = std::numeric_limits<float>::max();
        hi[i] = -std::numeric_limits<float>::max();
    }
    for (int s = 0; s < count; ++s)
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::min(lo[i], std::min(segments[s].start[i], segments[s].end[i]));
            hi[i] = std::max(hi[i], std::max(segments[s].start[i], segments[s].end[i]));
        }
    // The small margin keeps the box from being flat when the segments lie in one plane or along
    // one axis.
    const KitBounds all = SpanBounds(lo, hi, 1e-5f);
    // Both arrays have the capacity that is passed to the overlap query, and they are freed at the
    // end; a return added in between would have to free them too.
    auto* shapes = static_cast<KitShape**>(ZANTH_MALLOC(kMemTempAlloc, sizeof(KitShape*) * kMaxCandidateShapes));
    auto* boxes = static_cast<KitBounds*>(ZANTH_MALLOC(kMemTempAlloc, sizeof(KitBounds) * kMaxCandidateShapes));
    const int candidates =
        scene->OverlapAABBShapes(all, staticOnly ? kQueryStatic : kQueryAll, kMaxCandidateShapes, shapes, uint32_t(layerMask));
    for (int c = 0; c < candidates; ++c)
    {
        // Bounds are fetched once per shape and reused for each segment. The padding is put on
        // here, which is why the segment boxes below are built with no margin.
        boxes[c] = shapes[c]->GetWorldBounds();
        boxes[c].extents.x += 1e-5f;
        boxes[c].extents.y += 1e-5f;
        boxes[c].extents.z += 1e-5f;
    }
    int written = 0;
    for (int s = 0; s < count; ++s)
    {
        const RaycastSegment3D& segment = segments[s];
        const KitBounds box = SpanBounds(segment.start, segment.end, 0.0f);
        const Vector3f start(segment.start[0], segment.start[1], segment.start[2]);
        const Vector3f delta = Vector3f(segment.end[0], segment.end[1], segment.end[2]) - start;
        const float length = Magnitude(delta);
        // Skips segments too short to have a direction, before the division by length. The negated
        // test skips a NaN length as well.
        if (!(length > 1e-6f))
            continue;
        const Vector3f direction = delta / length;
        // Holds a squared distance, which orders hits the same way without a square root: hits 2
        // and 3 away compare as 4 and 9.
        float best = std::numeric_limits<float>::max();
        bool found = false;
        RaycastResult3D nearest;
        for (int c = 0; c < candidates; ++c)
        {
            // The cheap box test spares the lock and the exact ray test for shapes the segment
            // cannot reach.
            if (!BoxesOverlap(box, boxes[c]))
                continue;
            KitRaycastHit hit;
            bool hitShape;
            {
                // Held just for the kit's ray test, so calls on the same object take turns there
                // while the conversion and comparison run outside the lock.
                BenaphoreLock lock(m_Lock);
                hitShape = shapes[c]->Raycast(ToKit(start), ToKit(direction), length, hit);
            }
            if (!hitShape)
                continue;
            Collider* collider = ColliderOfShape(shapes[c]);
            const float distance = SqrMagnitude(ToEngine(hit.point) - start);
            // The null test has to come before the trigger test. With >=, the first of two equally
            // distant hits is kept.
            if (collider == nullptr || collider->GetIsTrigger() || distance >= best)
                continue;
            best = distance;
            nearest = ToResult(ToEngine(hit.point), ToEngine(hit.normal), *collider);
            found = true;
        }
        // Results are packed, with the segment's index stored in each. If segments 0 and 2 of
        // three hit, entries 0 and 1 carry indices 0 and 2, and 2 is returned. With null results
        // nothing is written and the count stays 0.
        if (found && results != nullptr)
            results[written++] = BatchRaycastResult3D{s, nearest};
    }
    ZANTH_FREE(kMemTempAlloc, shapes);
    ZANTH_FREE(kMemTempAlloc, boxes);
    return written;
}

namespace
{
void FillScriptHit(const RaycastHit& hit, ScriptRaycastHit& out)
{
    out.m_Point = hit.point;
    out.m_Normal = hit.normal;
    out.m_FaceID = hit.faceID;
    out.m_Distance = hit.distance;
    out.m_UV = hit.uv;
    out.m_Collider = static_cast<System::Object*>(ObjectToScriptingObject(hit.collider));
}

// Clears the collider first, so a miss leaves no stale object reference in hitInfo; its other
// fields keep their values. Dividing by the length makes distance a world length: direction (0, 0,
// 2) with distance 10 becomes (0, 0, 1) and still reaches 10 units.
bool Physics_Internal_Raycast(Vector3f& origin, Vector3f& direction, ScriptRaycastHit& hitInfo, float distance, int32_t layerMask)
{
    hitInfo.m_Collider = nullptr;
    const float length = Magnitude(direction);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!(length > 1e-5f) || manager == nullptr)
        return false;
    RaycastHit hit;
    if (!manager->Raycast(Ray(origin, direction / length), distance, hit, layerMask))
        return false;
    FillScriptHit(hit, hitInfo);
    return true;
}

// A direction too short to normalise, or no manager, gives an empty array instead of null, so
// scripts can loop over the result without a check.
System::Array* Physics_RaycastAll(Vector3f& origin, Vector3f& direction, float distance, int32_t layerMask)
{
    Script::Class* hitClass = static_cast<Script::Class*>(GetCommonScriptingClasses().raycastHit);
    const float length = Magnitude(direction);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!(length > 1e-5f) || manager == nullptr)
        return Script::NewArray(hitClass, 0);
    // Copied on purpose: the manager returns its shared array, which the next RaycastAll refills.
    const std::vector<RaycastHit> hits = manager->RaycastAll(Ray(origin, direction / length), distance, layerMask);
    System::Array* array = Script::NewArray(hitClass, int32_t(hits.size()));
    for (size_t i = 0; i < hits.size(); ++i)
        FillScriptHit(hits[i], array->Elements<ScriptRaycastHit>()[i]);
    return array;
}

System::Object* Collider_get_attachedRigidbody(System::Object* self)
{
    Collider* collider = ScriptingObjectTo<Collider>(self);
    // The raise has to leave the function, since the collider is dereferenced right after it.
    if (collider == nullptr)
        RaiseNullExceptionObject(self);
    return static_cast<System::Object*>(ObjectToScriptingObject(collider->GetAttachedRigidbody()));
}
} // namespace

namespace
{
// A null value is passed on as null terrain data, whereas a null collider raises an exception.
void TerrainCollider_set_terrainData(System::Object* self, System::Object* value)
{
    TerrainCollider* collider = ScriptingObjectTo<TerrainCollider>(self);
    if (collider == nullptr)
        RaiseNullExceptionObject(self);
    collider->SetTerrainData(value != nullptr ? ScriptingObjectToObject(value) : nullptr);
}
} // namespace

// The strings are the keys by which the script runtime finds these functions, so they must match
// the script-side declarations exactly, as must the parameter lists.
void RegisterPhysicsInternalCalls()
{
    using Script::RegisterInternalCall;
    RegisterInternalCall("ZanthEngine.Physics::INTERNAL_CALL_Internal_Raycast", &Physics_Internal_Raycast);
    RegisterInternalCall("ZanthEngine.Physics::INTERNAL_CALL_RaycastAll", &Physics_RaycastAll);
    RegisterInternalCall("ZanthEngine.Collider::get_attachedRigidbody", &Collider_get_attachedRigidbody);
    RegisterInternalCall("ZanthEngine.TerrainCollider::set_terrainData", &TerrainCollider_set_terrainData);
}
