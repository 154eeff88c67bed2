/*
 * Turns a pointer position into physics hits for the event system. Both raycasters take the event
 * camera, build a ray through the pointer, query physics with a mask and append one result per
 * accepted hit to a list the caller owns and other raycasters may already have filled. The 2D
 * raycaster replaces only the query and the conversion of hits; camera, depth and mask come from
 * the 3D one. The registration at the end exposes both classes to script.
 */
#include "ScriptApi/EventSystems/Raycasters.h"

#include <algorithm>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/Physics2DBindings.h"
#include "ScriptApi/PhysicsQueries.h"
#include "ScriptApi/RenderingApi.h"

namespace ZanthEngine::EventSystems
{
Camera* PhysicsRaycaster::get_eventCamera()
{
    // Only a camera found on this game object is cached. Without one, each call repeats the lookup
    // and asks for the main camera afresh, so a change of main camera is followed.
    if (Object::op_Equality(m_EventCamera, nullptr))
        m_EventCamera = get_gameObject()->GetComponent<Camera>();
    return Object::op_Inequality(m_EventCamera, nullptr) ? m_EventCamera : Camera::get_main();
}

int32_t PhysicsRaycaster::get_depth()
{
    Camera* camera = get_eventCamera();
    // The cast truncates toward zero, so camera depth 1.7 reports 1.
    return Object::op_Inequality(camera, nullptr) ? int32_t(camera->get_depth()) : 0xFFFFFF;
}

int32_t PhysicsRaycaster::get_finalEventMask()
{
    Camera* camera = get_eventCamera();
    // A layer must be both drawn by the camera and enabled here: culling mask 0b0111 with event
    // mask 0b0101 gives 0b0101. The constructor's -1 has all bits set and leaves the culling mask
    // unchanged.
    return Object::op_Inequality(camera, nullptr) ? (camera->get_cullingMask() & m_EventMask) : -1;
}

void PhysicsRaycaster::Raycast(PointerEventData* eventData, RaycastResultList* resultAppendList)
{
    Camera* camera = get_eventCamera();
    if (Object::op_Equality(camera, nullptr))
        return;
    const Ray ray = camera->ScreenPointToRay(Vector3(eventData->position.x, eventData->position.y, 0));
    const float length = camera->get_farClipPlane() - camera->get_nearClipPlane();
    System::Array* hits = Physics::RaycastAll(ray, length, get_finalEventMask());
    // Sorted in a copy, so the returned array keeps its order. The stable sort leaves hits at
    // equal distance in query order.
    std::vector<RaycastHit> sorted(hits->Elements<RaycastHit>(), hits->Elements<RaycastHit>() + hits->get_Length());
    if (sorted.size() > 1)
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const RaycastHit& a, const RaycastHit& b) { return a.m_Distance < b.m_Distance; });
    for (const RaycastHit& hit : sorted)
    {
        RaycastResult result{};
        result.m_GameObject = Object::op_Inequality(hit.m_Collider, nullptr) ? hit.m_Collider->get_gameObject() : nullptr;
        result.module = this;
        result.distance = hit.m_Distance;
        result.worldPosition = hit.m_Point;
        result.worldNormal = hit.m_Normal;
        // The count before adding continues across raycasters: with two results already present,
        // these hits get 2, 3 and so on. It serves as the last tie-break when results are
        // compared.
        result.index = float(resultAppendList->get_Count());
        resultAppendList->Add(result);
    }
}

void Physics2DRaycaster::Raycast(PointerEventData* eventData, RaycastResultList* resultAppendList)
{
    Camera* camera = get_eventCamera();
    if (Object::op_Equality(camera, nullptr))
        return;
    const Ray ray = camera->ScreenPointToRay(Vector3(eventData->position.x, eventData->position.y, 0));
    const float length = camera->get_farClipPlane() - camera->get_nearClipPlane();
    const Vector3 origin = ray.get_origin();
    const Vector3 direction = ray.get_direction();
    // Only x and y of the ray are used. For an orthographic camera looking straight along z the
    // direction becomes (0, 0), so the query tests the point under the pointer.
    System::Array* hits =
        Physics2D::RaycastAll(Vector2(origin.x, origin.y), Vector2(direction.x, direction.y), length, get_finalEventMask());
    for (int32_t i = 0; i < hits->get_Length(); ++i)
    {
        const RaycastHit2D& hit = hits->Elements<RaycastHit2D>()[i];
        Collider2D* collider = hit.get_collider();
        if (Object::op_Equality(collider, nullptr))
            continue;
        GameObject* hitObject = collider->get_gameObject();
        RaycastResult result{};
        result.m_GameObject = hitObject;
        result.module = this;
        // Measured from the camera to the object's own position, not to the hit point: camera (0,
        // 0, -10) and object (3, 4, 2) give 13.
        result.distance = Vector3::Distance(camera->get_transform()->get_position(), hitObject->get_transform()->get_position());
        result.worldPosition = Vector3(hit.get_point().x, hit.get_point().y, 0);
        result.worldNormal = Vector3(hit.get_normal().x, hit.get_normal().y, 0);
        result.index = float(resultAppendList->get_Count());
        // Without a sprite the sorting fields keep their initial values. Nothing is sorted here,
        // as the event system's comparer looks at sorting layer and order before distance.
        if (SpriteRenderer* sprite = hitObject->GetComponent<SpriteRenderer>())
        {
            result.sortingLayer = sprite->get_sortingLayerID();
            result.sortingOrder = sprite->get_sortingOrder();
        }
        resultAppendList->Add(result);
    }
}

void RegisterRaycasterClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<PhysicsRaycaster>(image, [](ClassBuilder<PhysicsRaycaster>& c) {
        c.Name("ZanthEngine.EventSystems", "PhysicsRaycaster").Parent<BaseRaycaster>();
        ZANTH_PRIVATE_FIELD(m_EventCamera);
        // The C++ field is a plain int32_t, so its script type and offset are given explicitly.
        c.FieldOfClass("m_EventMask", Script::ClassOf<LayerMask>(), Script::Detail::OffsetOfMember(&PhysicsRaycaster::m_EventMask),
                       Script::kFieldPrivate)
            .Attribute(Script::New<SerializeField>());
        ZANTH_METHOD_AS(".ctor", &PhysicsRaycaster::Ctor);
        ZANTH_VIRTUAL(get_eventCamera);
        ZANTH_VIRTUAL(get_depth);
        ZANTH_METHOD(get_finalEventMask);
        ZANTH_METHOD(get_eventMask);
        ZANTH_METHOD(set_eventMask);
        ZANTH_VIRTUAL(Raycast);
    });
    Script::RegisterClass<Physics2DRaycaster>(image, [](ClassBuilder<Physics2DRaycaster>& c) {
        c.Name("ZanthEngine.EventSystems", "Physics2DRaycaster").Parent<PhysicsRaycaster>();
        // Reuses the base constructor, so the event mask starts at -1 here too.
        ZANTH_METHOD_AS(".ctor", &PhysicsRaycaster::Ctor);
        ZANTH_VIRTUAL(Raycast);
    });
}
} // namespace ZanthEngine::EventSystems
