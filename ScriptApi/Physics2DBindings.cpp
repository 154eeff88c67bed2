/*
 * Connects the managed 2D physics classes to the native 2D physics module. A ray cast goes from a
 * Physics2D method through an INTERNAL_CALL member to a Native_ function, which runs the query on
 * native records and converts each hit to its managed form. Collision messages come the other way:
 * the installed hook turns a native report into a new Collision2D. Managed objects can outlive
 * their native ones, so the accessors that follow a collider or body check that it is live first.
 * The natives, the classes and the hook are each set up by a separate function.
 */
#include "ScriptApi/Physics2DBindings.h"

#include <limits>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Collision2DReport.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/InternalCallValues.h"

namespace ZanthEngine
{
namespace
{
// Used as the open ends of the depth range when the caller gives none.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

Vector2 Managed(const Vector2f& v) { return Vector2(v.x, v.y); }

// A native hit as the managed record, its collider as its managed object.
RaycastHit2D ToManaged(const ::RaycastHit2D& hit)
{
    // The records are copied field by field because the native hit holds a native collider
    // pointer, while scripts need the managed object that stands for it.
    RaycastHit2D out;
    out.m_Centroid = Managed(hit.centroid);
    out.m_Point = Managed(hit.point);
    out.m_Normal = Managed(hit.normal);
    out.m_Distance = hit.distance;
    out.m_Fraction = hit.fraction;
    out.m_Collider = static_cast<Collider2D*>(ObjectToScriptingObject(hit.collider));
    return out;
}

// A managed reference can be non-null after its native object has been destroyed, so a null test
// alone is not enough. The null test comes first and keeps null away from the liveness check.
bool IsLive(System::Object* object) { return object != nullptr && ::Object::IsScriptObjectAlive(object); }

// ----- the natives -----

int32_t Native_Internal_Raycast(Vector2f& origin, Vector2f& direction, float distance, int32_t layerMask,
                                float minDepth, float maxDepth, RaycastHit2D& hit)
{
    ::RaycastHit2D found;
    // Room for one hit is passed, so this is a single-hit query and the result serves as a hit
    // flag.
    const int count = ::Raycast2D(origin, direction, distance, layerMask, minDepth, maxDepth, &found, 1);
    // On a miss the caller's record is left untouched, so the caller has to initialise it
    // beforehand.
    if (count > 0)
        hit = ToManaged(found);
    return count;
}

System::Array* Native_RaycastAll(Vector2f& origin, Vector2f& direction, float distance, int32_t layerMask,
                                 float minDepth, float maxDepth)
{
    // The number of hits is not known in advance, so they are gathered natively first and the
    // managed array is then made to the exact size. With no hits the script gets an array of
    // length 0, not null.
    std::vector<::RaycastHit2D> found;
    ::RaycastAll2D(origin, direction, distance, layerMask, minDepth, maxDepth, found);
    System::Array* array = Script::NewArray<RaycastHit2D>(int32_t(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        array->Elements<RaycastHit2D>()[i] = ToManaged(found[i]);
    return array;
}

int32_t Native_GetRayIntersectionNonAlloc(::Ray& ray, System::Array* results, float distance, int32_t layerMask)
{
    // The null test has to come before the length is read from the array.
    if (results == nullptr)
        RaiseNullReferenceException("results");
    const int32_t capacity = results->get_Length();
    // An empty array can take no hits, so the query is skipped.
    if (capacity == 0)
        return 0;
    // The query writes native records, which cannot go straight into the managed array. This
    // buffer has the same capacity, so the query never finds more hits than the array can take.
    std::vector<::RaycastHit2D> found(static_cast<size_t>(capacity));
    const int count =
        ::GetRayIntersection2D(ray.m_Origin, ray.m_Direction, distance, layerMask, found.data(), capacity);
    // Only the first count elements are written. With an array of 8 and 3 hits, elements 0 to 2
    // are replaced and 3 to 7 keep what they held, so callers must go by the returned count and
    // not by the array's length.
    for (int i = 0; i < count; ++i)
        results->Elements<RaycastHit2D>()[i] = ToManaged(found[size_t(i)]);
    return count;
}

System::Object* Native_Collider2D_get_attachedRigidbody(System::Object* self)
{
    ::Collider2D* collider = ScriptingObjectToOrThrow<::Collider2D>(self);
    // A self without a native collider has already raised an exception by this point, which is why
    // the managed accessors test IsLive before they call this.
    return ObjectToScriptingObject(collider->GetAttachedRigidbody());
}

// ----- the collision hook -----

ScriptingObjectPtr CreateCollision2DObject(void* data)
{
    // The pointer arrives untyped through the hook, so whoever sends the message must pass a
    // Collision2DReport. Null gives a null collision.
    const auto* report = static_cast<const Collision2DReport*>(data);
    if (report == nullptr)
        return nullptr;
    // The view supplies the bodies, colliders and points to report, so no choice of sides is made
    // here.
    const Collision2DView view = GetCollision2DView(*report);
    Collision2D* collision = Script::New<Collision2D>();
    collision->m_Rigidbody = static_cast<Rigidbody2D*>(ObjectToScriptingObject(view.rigidbody));
    collision->m_Collider = static_cast<Collider2D*>(ObjectToScriptingObject(view.collider));
    collision->m_RelativeVelocity = Managed(view.relativeVelocity);
    Collider2D* otherCollider = static_cast<Collider2D*>(ObjectToScriptingObject(view.otherCollider));
    // A report without points gives an empty array, so scripts can loop over the contacts without
    // a null test.
    System::Array* contacts = Script::NewArray<ContactPoint2D>(view.pointCount);
    for (int i = 0; i < view.pointCount; ++i)
    {
        ContactPoint2D& contact = contacts->Elements<ContactPoint2D>()[i];
        contact.m_Point = Managed(view.points[i]);
        // The view has one normal for the whole collision, so every contact gets the same normal
        // and the same pair of colliders; only the points differ.
        contact.m_Normal = Managed(view.normal);
        contact.m_Collider = collision->m_Collider;
        contact.m_OtherCollider = otherCollider;
    }
    collision->m_Contacts = contacts;
    return collision;
}
} // namespace

// ----- the managed members -----

ZANTH_MANAGED_CLASS_NAME(Collider2D, "ZanthEngine.Collider2D");
ZANTH_NATIVE(Collider2D, get_attachedRigidbody, (), &Native_Collider2D_get_attachedRigidbody);

ZANTH_MANAGED_CLASS_NAME(Physics2D, "ZanthEngine.Physics2D");
// The managed list names Vector2 and RaycastHit2D where the native function takes Vector2f and the
// managed hit. The two lists correspond position by position and must be changed together.
ZANTH_STATIC_NATIVE(Physics2D, INTERNAL_CALL_Internal_Raycast,
                    (Vector2&, Vector2&, float, int32_t, float, float, RaycastHit2D&), &Native_Internal_Raycast);
ZANTH_STATIC_NATIVE(Physics2D, INTERNAL_CALL_RaycastAll, (Vector2&, Vector2&, float, int32_t, float, float),
                    &Native_RaycastAll);
ZANTH_STATIC_NATIVE(Physics2D, INTERNAL_CALL_GetRayIntersectionNonAlloc, (Ray&, System::Array*, float, int32_t),
                    &Native_GetRayIntersectionNonAlloc);

Rigidbody2D* RaycastHit2D::get_rigidbody() const
{
    // The body is asked of the collider on each call, not stored in the hit. A miss has a null
    // collider and so gives null.
    return IsLive(m_Collider) ? m_Collider->get_attachedRigidbody() : nullptr;
}

Transform* RaycastHit2D::get_transform() const
{
    // The body comes first because a collider may sit on a child object of the body that moves it.
    // Without a live body the collider's own transform is used, and with neither the result is
    // null.
    Rigidbody2D* body = get_rigidbody();
    if (IsLive(body))
        return body->get_transform();
    return IsLive(m_Collider) ? m_Collider->get_transform() : nullptr;
}

Transform* Collision2D::get_transform()
{
    // Unlike a ray hit, a collision stores its body when it is created, so the body may have been
    // destroyed since and is checked here.
    if (IsLive(m_Rigidbody))
        return m_Rigidbody->get_transform();
    return IsLive(m_Collider) ? m_Collider->get_transform() : nullptr;
}

GameObject* Collision2D::get_gameObject()
{
    // Same order of preference as get_transform, so both answers refer to the same object.
    if (IsLive(m_Rigidbody))
        return m_Rigidbody->get_gameObject();
    return IsLive(m_Collider) ? m_Collider->get_gameObject() : nullptr;
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return Raycast(origin, direction, distance, layerMask, -kInfinity, kInfinity);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
{
    // Zeroed because the native leaves it alone on a miss. The returned count is dropped, so a
    // miss reaches the script as a hit with a null collider and distance 0.
    RaycastHit2D hit{};
    INTERNAL_CALL_Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}

System::Array* Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return INTERNAL_CALL_RaycastAll(origin, direction, distance, layerMask, -kInfinity, kInfinity);
}

int32_t Physics2D::GetRayIntersectionNonAlloc(Ray ray, System::Array* results, float distance, int32_t layerMask)
{
    // The array goes on unchecked; the native raises the exception for null.
    return INTERNAL_CALL_GetRayIntersectionNonAlloc(ray, results, distance, layerMask);
}

void RegisterPhysics2DInternalCalls()
{
    Script::RegisterNativeMembers<Collider2D>();
    Script::RegisterNativeMembers<Physics2D>();
}

namespace
{
// The managed collision of a 2D collision message.
class Physics2DScripting : public ICollision2DScripting
{
public:
    System::Object* ConvertCollision2DToScripting(void* data) override { return CreateCollision2DObject(data); }
};
// The one instance of the hook. Its address also tells RemovePhysics2DScriptHooks whether the
// installed hook is this one.
Physics2DScripting gPhysics2DScripting;
} // namespace

void InstallPhysics2DScriptHooks() { SetICollision2DScripting(&gPhysics2DScripting); }

void RemovePhysics2DScriptHooks()
{
    // A hook that someone else installed in the meantime stays in place.
    if (&GetICollision2DScripting() == &gPhysics2DScripting)
        SetICollision2DScripting(nullptr);
}

void RegisterPhysics2DClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    // Of the classes registered here, each comes after those that its fields and methods name; a
    // new class should keep to that order.
    Script::RegisterClass<Rigidbody2D>(image, [](ClassBuilder<Rigidbody2D>& c) {
        c.Name("ZanthEngine", "Rigidbody2D").Parent<Component>().Sealed();
    });
    Script::RegisterClass<Collider2D>(image, [](ClassBuilder<Collider2D>& c) {
        c.Name("ZanthEngine", "Collider2D").Parent<Behaviour>();
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<RaycastHit2D>(image, [](ClassBuilder<RaycastHit2D>& c) {
        c.Name("ZanthEngine", "RaycastHit2D");
        // The centroid is registered as a field but has no getter.
        ZANTH_PRIVATE_FIELD(m_Centroid);
        ZANTH_PRIVATE_FIELD(m_Point);
        ZANTH_PRIVATE_FIELD(m_Normal);
        ZANTH_PRIVATE_FIELD(m_Distance);
        ZANTH_PRIVATE_FIELD(m_Fraction);
        ZANTH_PRIVATE_FIELD(m_Collider);
        ZANTH_METHOD(get_point);
        ZANTH_METHOD(get_normal);
        ZANTH_METHOD(get_fraction);
        ZANTH_METHOD(get_distance);
        ZANTH_METHOD(get_collider);
        ZANTH_METHOD(get_rigidbody);
        ZANTH_METHOD(get_transform);
    });
    Script::RegisterClass<ContactPoint2D>(image, [](ClassBuilder<ContactPoint2D>& c) {
        c.Name("ZanthEngine", "ContactPoint2D");
        ZANTH_PRIVATE_FIELD(m_Point);
        ZANTH_PRIVATE_FIELD(m_Normal);
        ZANTH_PRIVATE_FIELD(m_Collider);
        ZANTH_PRIVATE_FIELD(m_OtherCollider);
        ZANTH_METHOD(get_point);
        ZANTH_METHOD(get_normal);
        ZANTH_METHOD(get_collider);
        ZANTH_METHOD(get_otherCollider);
    });
    Script::RegisterClass<Collision2D>(image, [](ClassBuilder<Collision2D>& c) {
        c.Name("ZanthEngine", "Collision2D").Sealed();
        ZANTH_PRIVATE_FIELD(m_Rigidbody);
        ZANTH_PRIVATE_FIELD(m_Collider);
        ZANTH_PRIVATE_FIELD(m_Contacts);
        ZANTH_PRIVATE_FIELD(m_RelativeVelocity);
        ZANTH_METHOD(get_rigidbody);
        ZANTH_METHOD(get_collider);
        ZANTH_METHOD(get_contacts);
        ZANTH_METHOD(get_relativeVelocity);
        ZANTH_METHOD(get_transform);
        ZANTH_METHOD(get_gameObject);
    });
    Script::RegisterClass<Physics2D>(image, [](ClassBuilder<Physics2D>& c) {
        c.Name("ZanthEngine", "Physics2D").Sealed();
        // Both overloads share the managed name, and the cast picks which C++ function each entry
        // means. The parameter lists tell them apart.
        ZANTH_METHOD_AS("Raycast", static_cast<RaycastHit2D (*)(Vector2, Vector2, float, int32_t)>(&Physics2D::Raycast));
        ZANTH_METHOD_AS("Raycast", static_cast<RaycastHit2D (*)(Vector2, Vector2, float, int32_t, float, float)>(
                                       &Physics2D::Raycast));
        ZANTH_METHOD(RaycastAll);
        ZANTH_METHOD(GetRayIntersectionNonAlloc);
        ZANTH_NATIVE_METHODS();
    });
}
} // namespace ZanthEngine
