#include "ScriptApi/PhysicsQueries.h"

#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/InternalCallValues.h"

namespace ZanthEngine
{
namespace
{
GameObject* GameObjectOf(int32_t instanceID)
{
    ::Object* object = ::Object::IDToPointerNoLock(instanceID);
    return object != nullptr ? static_cast<GameObject*>(ObjectToScriptingObject(object)) : nullptr;
}

System::Array* Native_RaycastAll(::Ray& ray, float distance, int32_t layerMask)
{
    std::vector<RaycastHit3D> found(16);
    int count = GetIRaycast().RaycastAll(&ray.m_Origin.x, &ray.m_Direction.x, distance, layerMask, found.data(),
                                         int(found.size()));
    if (count > int(found.size()))
    {
        found.resize(size_t(count));
        count = GetIRaycast().RaycastAll(&ray.m_Origin.x, &ray.m_Direction.x, distance, layerMask, found.data(),
                                         int(found.size()));
    }
    if (count < 0)
        count = 0;
    if (count > int(found.size()))
        count = int(found.size());
    System::Array* array = Script::NewArray<RaycastHit>(count);
    for (int i = 0; i < count; ++i)
    {
        const RaycastHit3D& hit = found[size_t(i)];
        RaycastHit& out = array->Elements<RaycastHit>()[i];
        out.m_Point = Vector3(hit.point[0], hit.point[1], hit.point[2]);
        out.m_Normal = Vector3(hit.normal[0], hit.normal[1], hit.normal[2]);
        out.m_Distance = hit.distance;
        out.m_ColliderObject = GameObjectOf(hit.colliderGameObjectID);
        out.m_RigidbodyObject = GameObjectOf(hit.rigidbodyGameObjectID);
    }
    return array;
}
} // namespace

System::Array* Physics::INTERNAL_CALL_RaycastAll(Ray& ray, float distance, int32_t layerMask)
{
    ZANTH_INTERNAL_CALL(System::Array* (*)(Ray&, float, int32_t),
                        "ZanthEngine.Physics::INTERNAL_CALL_RaycastAll(ZanthEngine.Ray&,System.Single,System.Int32)", ray,
                        distance, layerMask);
}

System::Array* Physics::RaycastAll(Ray ray, float distance, int32_t layerMask)
{
    return INTERNAL_CALL_RaycastAll(ray, distance, layerMask);
}

bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float distance, int32_t layerMask)
{
    System::Array* hits = RaycastAll(ray, distance, layerMask);
    int32_t nearest = -1;
    for (int32_t i = 0; i < hits->get_Length(); ++i)
        if (nearest < 0 || hits->Elements<RaycastHit>()[i].m_Distance < hits->Elements<RaycastHit>()[nearest].m_Distance)
            nearest = i;
    if (nearest < 0)
        return false;
    hitInfo = hits->Elements<RaycastHit>()[nearest];
    return true;
}

void RegisterPhysicsQueryClasses(Script::Image* image)
{
    Script::RegisterClass<RaycastHit>(image, [](Script::ClassBuilder<RaycastHit>& c) {
        c.Name("ZanthEngine", "RaycastHit");
        ZANTH_PRIVATE_FIELD(m_Point);
        ZANTH_PRIVATE_FIELD(m_Normal);
        ZANTH_PRIVATE_FIELD(m_Distance);
        ZANTH_PRIVATE_FIELD(m_ColliderObject);
        ZANTH_PRIVATE_FIELD(m_RigidbodyObject);
        ZANTH_METHOD(get_point);
        ZANTH_METHOD(get_normal);
        ZANTH_METHOD(get_distance);
        ZANTH_METHOD(get_gameObject);
    });
    Script::RegisterClass<Physics>(image, [](Script::ClassBuilder<Physics>& c) {
        c.Name("ZanthEngine", "Physics").Sealed();
        ZANTH_METHOD(RaycastAll);
        ZANTH_METHOD(INTERNAL_CALL_RaycastAll);
    });
}

void RegisterPhysicsQueryInternalCalls()
{
    Script::RegisterInternalCall("ZanthEngine.Physics::INTERNAL_CALL_RaycastAll", &Native_RaycastAll);
}
} // namespace ZanthEngine
