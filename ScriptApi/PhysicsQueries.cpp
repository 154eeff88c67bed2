/*
 * Gives scripts the 3D ray casts, collisions and terrain collider of the physics module. The
 * Raycast and RaycastAll overloads only arrange their arguments and pass them to internal calls
 * that are bound by name, so the queries themselves run in the module. Collision messages arrive
 * through an installed hook, which builds a managed Collision from a record that both objects
 * share, seen from the receiver's side. The terrain collider is registered apart from the other
 * classes.
 */
#include "ScriptApi/PhysicsQueries.h"

#include "ScriptApi/TerrainApi.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"

// The ray cast's hit is passed by reference as a ScriptRaycastHit, so both structs must describe
// the same memory. Only the size is compared here; a change in the order of the fields has to be
// made in both by hand.
static_assert(sizeof(ZanthEngine::RaycastHit) == sizeof(ScriptRaycastHit), "the managed hit and its native twin differ");

namespace ZanthEngine
{
namespace
{
// Null is sorted out first; a non-null managed collider may still have lost its native object.
bool IsLiveCollider(System::Object* object) { return object != nullptr && ::Object::IsScriptObjectAlive(object); }

Vector3 Managed(const Vector3f& v) { return Vector3(v.x, v.y, v.z); }
Collider* ManagedCollider(::Object* collider) { return static_cast<Collider*>(ObjectToScriptingObject(collider)); }

// The receiver's view of the record both sides share: object 1 (flipped) sees object 0 as the other side,
// the stored relative velocity (object 0's minus its own) and each point's colliders swapped and normal
// reversed; object 0 sees object 1, the velocity negated and the points as stored.
System::Object* CreateCollisionObject(void* data)
{
    // The hook passes an untyped pointer, which must be a CollisionRecord. The record is only
    // read, so it can be converted once for each of the two receivers.
    const auto* record = static_cast<const CollisionRecord*>(data);
    if (record == nullptr)
        return nullptr;
    const bool flipped = record->flipped != 0;
    // Index of the side the receiver hit: object 1, the flipped case, looks at entry 0, and object
    // 0 looks at entry 1.
    const int other = flipped ? 0 : 1;
    Collision* collision = Script::New<Collision>();
    // If object 0 moves at (5,0,0) and object 1 at (2,0,0), the record holds (3,0,0). Object 1
    // gets that as it is, and object 0 gets (-3,0,0), so both see the other's velocity minus their
    // own.
    collision->m_RelativeVelocity = Managed(flipped ? record->relativeVelocity : -record->relativeVelocity);
    collision->m_Rigidbody = static_cast<Rigidbody*>(ObjectToScriptingObject(record->bodies[other]));
    collision->m_Collider = ManagedCollider(record->colliders[other]);
    // A record without points gives an empty array, not null.
    System::Array* contacts = Script::NewArray<ContactPoint>(int32_t(record->points.size()));
    for (size_t i = 0; i < record->points.size(); ++i)
    {
        const ContactPointRecord& point = record->points[i];
        ContactPoint& contact = contacts->Elements<ContactPoint>()[i];
        contact.m_Point = Managed(point.point);
        // A stored normal of (0,1,0) stays so for object 0 and becomes (0,-1,0) for object 1. The
        // normal and the colliders must be flipped together, or it would no longer point towards
        // the receiver's collider.
        contact.m_Normal = Managed(flipped ? -point.normal : point.normal);
        // The colliders are taken from the point itself and not from the record's pair.
        contact.m_ThisCollider = ManagedCollider(flipped ? point.otherCollider : point.thisCollider);
        contact.m_OtherCollider = ManagedCollider(flipped ? point.thisCollider : point.otherCollider);
    }
    collision->m_Contacts = contacts;
    return collision;
}

class PhysicsScripting : public ICollisionScripting
{
public:
    System::Object* ConvertCollisionToScripting(void* data) override { return CreateCollisionObject(data); }
};
// Has to outlive its installation, as the hook is kept by address.
PhysicsScripting gPhysicsScripting;
} // namespace

void InstallPhysicsScriptHooks() { SetICollisionScripting(&gPhysicsScripting); }

void RemovePhysicsScriptHooks()
{
    // Clears the hook only while it is still this one, so a replacement installed later is not
    // lost.
    if (&GetICollisionScripting() == &gPhysicsScripting)
        SetICollisionScripting(nullptr);
}

ZANTH_MANAGED_CLASS_NAME(Collider, "ZanthEngine.Collider");
// No function is given, unlike in the 2D bindings: the native is looked up by class and member
// name, so renaming either one here breaks the link.
ZANTH_NATIVE_BY_NAME(Collider, get_attachedRigidbody, ());


ZANTH_MANAGED_CLASS_NAME(TerrainCollider, "ZanthEngine.TerrainCollider");
ZANTH_NATIVE_BY_NAME(TerrainCollider, set_terrainData, (TerrainData*));

ZANTH_MANAGED_CLASS_NAME(Physics, "ZanthEngine.Physics");
// The hit comes before the distance and the mask here, whereas the 2D call takes it last.
ZANTH_STATIC_NATIVE_BY_NAME(Physics, INTERNAL_CALL_Internal_Raycast, (Vector3&, Vector3&, RaycastHit&, float, int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Physics, INTERNAL_CALL_RaycastAll, (Vector3&, Vector3&, float, int32_t));

Rigidbody* RaycastHit::get_rigidbody() const
{
    // The liveness test must come first, because the getter is an internal call on the collider's
    // native object.
    return IsLiveCollider(m_Collider) ? m_Collider->get_attachedRigidbody() : nullptr;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float distance, int32_t layerMask)
{
    // Nothing here resets hitInfo, so callers should read it only when the result is true.
    return INTERNAL_CALL_Internal_Raycast(origin, direction, hitInfo, distance, layerMask);
}

bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float distance, int32_t layerMask)
{
    // The internal call takes its vectors by non-const reference, which the values returned by the
    // getters cannot bind to, hence the named locals.
    Vector3 origin = ray.get_origin(), direction = ray.get_direction();
    return INTERNAL_CALL_Internal_Raycast(origin, direction, hitInfo, distance, layerMask);
}

System::Array* Physics::RaycastAll(Vector3 origin, Vector3 direction, float distance, int32_t layerMask)
{
    return INTERNAL_CALL_RaycastAll(origin, direction, distance, layerMask);
}

System::Array* Physics::RaycastAll(Ray ray, float distance, int32_t layerMask)
{
    Vector3 origin = ray.get_origin(), direction = ray.get_direction();
    return INTERNAL_CALL_RaycastAll(origin, direction, distance, layerMask);
}

void RegisterPhysicsQueryClasses(Script::Image* image)
{
    // Base classes are registered ahead of the classes that name them as parent: Collider comes
    // before CharacterController.
    Script::RegisterClass<Rigidbody>(image, [](Script::ClassBuilder<Rigidbody>& c) {
        c.Name("ZanthEngine", "Rigidbody").Parent<Component>().Sealed();
    });
    Script::RegisterClass<Collider>(image, [](Script::ClassBuilder<Collider>& c) {
        c.Name("ZanthEngine", "Collider").Parent<Component>();
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<CharacterController>(image, [](Script::ClassBuilder<CharacterController>& c) {
        c.Name("ZanthEngine", "CharacterController").Parent<Collider>().Sealed();
    });
    Script::RegisterClass<ControllerColliderHit>(image, [](Script::ClassBuilder<ControllerColliderHit>& c) {
        c.Name("ZanthEngine", "ControllerColliderHit");
        ZANTH_PRIVATE_FIELD(m_Controller);
        ZANTH_PRIVATE_FIELD(m_Collider);
        ZANTH_PRIVATE_FIELD(m_Point);
        ZANTH_PRIVATE_FIELD(m_Normal);
        ZANTH_PRIVATE_FIELD(m_MoveDirection);
        ZANTH_PRIVATE_FIELD(m_MoveLength);
        // The push value is registered as a field only and has no getter.
        ZANTH_PRIVATE_FIELD(m_Push);
        ZANTH_METHOD(get_controller);
        ZANTH_METHOD(get_collider);
        ZANTH_METHOD(get_point);
        ZANTH_METHOD(get_normal);
        ZANTH_METHOD(get_moveDirection);
        ZANTH_METHOD(get_moveLength);
    });
    // ContactPoint is the element type of the array in Collision's m_Contacts.
    Script::RegisterClass<ContactPoint>(image, [](Script::ClassBuilder<ContactPoint>& c) {
        c.Name("ZanthEngine", "ContactPoint");
        ZANTH_PRIVATE_FIELD(m_Point);
        ZANTH_PRIVATE_FIELD(m_Normal);
        ZANTH_PRIVATE_FIELD(m_ThisCollider);
        ZANTH_PRIVATE_FIELD(m_OtherCollider);
        ZANTH_METHOD(get_point);
        ZANTH_METHOD(get_normal);
        ZANTH_METHOD(get_thisCollider);
        ZANTH_METHOD(get_otherCollider);
    });
    Script::RegisterClass<Collision>(image, [](Script::ClassBuilder<Collision>& c) {
        c.Name("ZanthEngine", "Collision").Sealed();
        ZANTH_PRIVATE_FIELD(m_RelativeVelocity);
        ZANTH_PRIVATE_FIELD(m_Rigidbody);
        ZANTH_PRIVATE_FIELD(m_Collider);
        ZANTH_PRIVATE_FIELD(m_Contacts);
        ZANTH_METHOD(get_relativeVelocity);
        ZANTH_METHOD(get_rigidbody);
        ZANTH_METHOD(get_collider);
        ZANTH_METHOD(get_contacts);
    });
    Script::RegisterClass<RaycastHit>(image, [](Script::ClassBuilder<RaycastHit>& c) {
        c.Name("ZanthEngine", "RaycastHit");
        // The fields are listed in the order of the struct, which mirrors the native hit. The face
        // index and the UV have no getters but still take their place in that layout.
        ZANTH_PRIVATE_FIELD(m_Point);
        ZANTH_PRIVATE_FIELD(m_Normal);
        ZANTH_PRIVATE_FIELD(m_FaceID);
        ZANTH_PRIVATE_FIELD(m_Distance);
        ZANTH_PRIVATE_FIELD(m_UV);
        ZANTH_PRIVATE_FIELD(m_Collider);
        ZANTH_METHOD(get_point);
        ZANTH_METHOD(get_normal);
        ZANTH_METHOD(get_distance);
        ZANTH_METHOD(get_collider);
        ZANTH_METHOD(get_rigidbody);
    });
    Script::RegisterClass<Physics>(image, [](Script::ClassBuilder<Physics>& c) {
        c.Name("ZanthEngine", "Physics").Sealed();
        // Only the internal calls go in here; the Raycast and RaycastAll overloads have no entry
        // of their own.
        ZANTH_NATIVE_METHODS();
    });
}

void RegisterTerrainColliderClass(Script::Image* image)
{
    // The parent, Collider, is registered by RegisterPhysicsQueryClasses.
    Script::RegisterClass<TerrainCollider>(image, [](Script::ClassBuilder<TerrainCollider>& c) {
        c.Name("ZanthEngine", "TerrainCollider").Parent<Collider>().Sealed();
        ZANTH_NATIVE_METHODS();
    });
}
} // namespace ZanthEngine
