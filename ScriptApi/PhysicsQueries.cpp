#include "ScriptApi/PhysicsQueries.h"

#include "ScriptApi/TerrainApi.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Physics/PhysicsQueries.h"

static_assert(sizeof(ZanthEngine::RaycastHit) == sizeof(ScriptRaycastHit), "the managed hit and its native twin differ");

namespace ZanthEngine
{
namespace
{
bool IsLiveCollider(System::Object* object) { return object != nullptr && ::Object::IsScriptObjectAlive(object); }
} // namespace

ZANTH_MANAGED_CLASS_NAME(Collider, "ZanthEngine.Collider");
ZANTH_NATIVE_BY_NAME(Collider, get_attachedRigidbody, ());


ZANTH_MANAGED_CLASS_NAME(TerrainCollider, "ZanthEngine.TerrainCollider");
ZANTH_NATIVE_BY_NAME(TerrainCollider, set_terrainData, (TerrainData*));

ZANTH_MANAGED_CLASS_NAME(Physics, "ZanthEngine.Physics");
ZANTH_STATIC_NATIVE_BY_NAME(Physics, INTERNAL_CALL_Internal_Raycast, (Vector3&, Vector3&, RaycastHit&, float, int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Physics, INTERNAL_CALL_RaycastAll, (Vector3&, Vector3&, float, int32_t));

Rigidbody* RaycastHit::get_rigidbody() const
{
    return IsLiveCollider(m_Collider) ? m_Collider->get_attachedRigidbody() : nullptr;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float distance, int32_t layerMask)
{
    return INTERNAL_CALL_Internal_Raycast(origin, direction, hitInfo, distance, layerMask);
}

bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float distance, int32_t layerMask)
{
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
        ZANTH_PRIVATE_FIELD(m_Push);
        ZANTH_METHOD(get_controller);
        ZANTH_METHOD(get_collider);
        ZANTH_METHOD(get_point);
        ZANTH_METHOD(get_normal);
        ZANTH_METHOD(get_moveDirection);
        ZANTH_METHOD(get_moveLength);
    });
    Script::RegisterClass<RaycastHit>(image, [](Script::ClassBuilder<RaycastHit>& c) {
        c.Name("ZanthEngine", "RaycastHit");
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
        ZANTH_NATIVE_METHODS();
    });
}

void RegisterTerrainColliderClass(Script::Image* image)
{
    Script::RegisterClass<TerrainCollider>(image, [](Script::ClassBuilder<TerrainCollider>& c) {
        c.Name("ZanthEngine", "TerrainCollider").Parent<Collider>().Sealed();
        ZANTH_NATIVE_METHODS();
    });
}
} // namespace ZanthEngine
