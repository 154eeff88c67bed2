/*
 * Finds what lies under the mouse on each call and sends the mouse messages to it. Three
 * independent slots are kept, for GUI elements, 3D physics and 2D physics, and each slot remembers
 * its current hit, its previous hit and the hit the button went down on. DoSendMouseEvents fills
 * the current hits by walking the cameras, then SendEvents compares them with the remembered ones
 * and decides which messages go out. Whenever a remembered hit changes, the managed root array has
 * to be refreshed, or the collector could lose sight of the objects.
 */
#include "ScriptApi/SendMouseEvents.h"

#include <cmath>
#include <limits>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/Physics2DBindings.h"
#include "ScriptApi/PhysicsQueries.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextApi.h"
#include "ScriptApi/TextureApi.h"

namespace ZanthEngine
{
SendMouseEvents::HitInfo SendMouseEvents::m_LastHit[3] = {};
SendMouseEvents::HitInfo SendMouseEvents::m_MouseDownHit[3] = {};
SendMouseEvents::HitInfo SendMouseEvents::m_CurrentHit[3] = {};
System::Array* SendMouseEvents::m_MouseRayHits2D = nullptr;
System::Array* SendMouseEvents::m_Cameras = nullptr;

namespace
{
// The hit arrays hold managed references: a rooted copy of each lives in this array, refreshed
// whenever a slot changes.
System::Array* s_HitRoots = nullptr;

void RootHits()
{
    // 18 is 3 slots times 3 hit arrays times 2 references. Slot i starts at i * 6, so the pressed
    // target of slot 1 sits at index 8.
    if (s_HitRoots == nullptr)
        s_HitRoots = Script::NewArray(Script::ClassOf<System::Object>(), 18);
    System::Object** roots = s_HitRoots->Elements<System::Object*>();
    for (int i = 0; i < 3; ++i)
    {
        roots[i * 6 + 0] = SendMouseEvents::m_LastHit[i].target;
        roots[i * 6 + 1] = SendMouseEvents::m_LastHit[i].camera;
        roots[i * 6 + 2] = SendMouseEvents::m_MouseDownHit[i].target;
        roots[i * 6 + 3] = SendMouseEvents::m_MouseDownHit[i].camera;
        roots[i * 6 + 4] = SendMouseEvents::m_CurrentHit[i].target;
        roots[i * 6 + 5] = SendMouseEvents::m_CurrentHit[i].camera;
    }
}

GameObject* GameObjectOfHit(Rigidbody2D* body, Collider2D* collider)
{
    // A collider attached to a body reports the body's object, so messages for a compound shape go
    // to one place.
    if (Object::op_Inequality(body, nullptr))
        return body->get_gameObject();
    return collider != nullptr ? collider->get_gameObject() : nullptr;
}
} // namespace

void SendMouseEvents::HitInfo::SendMessage(const char* name)
{
    Script::ThrowIfNull(target);
    target->SendMessage(Script::NewString(name), nullptr, kDontRequireReceiver);
}

// Both target and camera have to match, so the same object seen through another camera counts as a
// new hit. Two empty hits are equal, which keeps SendEvents quiet while the mouse stays over
// nothing.
bool SendMouseEvents::HitInfo::Compare(const HitInfo& lhs, const HitInfo& rhs)
{
    return Object::op_Equality(lhs.target, rhs.target) && Object::op_Equality(lhs.camera, rhs.camera);
}

SendMouseEvents::HitInfo::operator bool() const
{
    return Object::op_Inequality(target, nullptr) && Object::op_Inequality(camera, nullptr);
}

void SendMouseEvents::Reset()
{
    for (int i = 0; i < 3; ++i)
        m_LastHit[i] = m_MouseDownHit[i] = m_CurrentHit[i] = HitInfo{};
    RootHits();
}

void SendMouseEvents::DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras)
{
    const Vector3 mousePosition = Input::get_mousePosition();
    const int32_t allCameras = Camera::get_allCamerasCount();
    // The array is reused while the number of cameras stays the same. It must not be shorter than
    // that number, or GetAllCameras raises.
    if (m_Cameras == nullptr || m_Cameras->get_Length() != allCameras)
        m_Cameras = Script::NewArray(Script::ClassOf<Camera>(), allCameras);
    const int32_t count = Camera::GetAllCameras(m_Cameras);
    for (HitInfo& hit : m_CurrentHit)
        hit = HitInfo{};
    // When the mouse is already in use the current hits stay empty, so objects hovered before
    // still get their leave message below.
    if (mouseUsed == 0 && count > 0)
    {
        if (m_MouseRayHits2D == nullptr)
            m_MouseRayHits2D = Script::NewArray(Script::ClassOf<RaycastHit2D>(), 1);
        for (int32_t index = 0; index < count; ++index)
        {
            Camera* camera = m_Cameras->Elements<Camera*>()[index];
            if (Object::op_Equality(camera, nullptr))
                continue;
            if (skipRTCameras != 0 && Object::op_Inequality(camera->get_targetTexture(), nullptr))
                continue;
            // Cameras are visited in array order and later ones overwrite the slots, so the last
            // camera with a hit wins.
            if (!camera->get_pixelRect().Contains(mousePosition))
                continue;
            if (GUILayer* layer = camera->get_gameObject()->GetComponent<GUILayer>();
                Object::op_Inequality(layer, nullptr))
            {
                GUIElement* element = layer->HitTest(mousePosition);
                if (Object::op_Inequality(element, nullptr))
                    m_CurrentHit[m_HitIndexGUI] = HitInfo{element->get_gameObject(), camera};
                else
                    m_CurrentHit[m_HitIndexGUI] = HitInfo{};
            }
            // Comes after the GUI test on purpose of order: an event mask of 0 turns off the
            // physics hits only.
            if (camera->get_eventMask() == 0)
                continue;
            const Ray ray = camera->ScreenPointToRay(mousePosition);
            const float z = ray.get_direction().z;
            // Scales the clip range by the ray's slant along z: near 0, far 100 and z = 0.5 give
            // 200. A z of about 0 would divide by zero, so the reach becomes infinite.
            const float distance = Mathf::Approximately(0.0f, z)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
            // Layer 2 never receives mouse messages.
            const int32_t mask = camera->get_cullingMask() & camera->get_eventMask() & ~4;
            const int32_t clearFlags = camera->get_clearFlags();
            // A camera that clears the screen hides what earlier cameras drew, so its miss also
            // erases their hit. With other clear flags the earlier hit stays.
            const bool clearsScreen = clearFlags == kCameraClearSkybox || clearFlags == kCameraClearSolidColor;

            RaycastHit hit3D{};
            if (Physics::Raycast(ray, hit3D, distance + 1.0f, mask))
            {
                // The body's game object when the collider belongs to one, else the collider's.
                Rigidbody* body = hit3D.get_rigidbody();
                GameObject* target = Object::op_Inequality(body, nullptr) ? body->get_gameObject()
                                     : Object::op_Inequality(hit3D.m_Collider, nullptr) ? hit3D.m_Collider->get_gameObject()
                                                                                         : nullptr;
                m_CurrentHit[m_HitIndexPhysics3D] = HitInfo{target, camera};
            }
            else if (clearsScreen)
                m_CurrentHit[m_HitIndexPhysics3D] = HitInfo{};

            // The result array has one element, so 1 is the most this can return, and it means a
            // hit.
            if (Physics2D::GetRayIntersectionNonAlloc(ray, m_MouseRayHits2D, distance, mask) == 1)
            {
                const RaycastHit2D& hit2D = m_MouseRayHits2D->Elements<RaycastHit2D>()[0];
                m_CurrentHit[m_HitIndexPhysics2D] = HitInfo{GameObjectOfHit(hit2D.get_rigidbody(), hit2D.get_collider()), camera};
            }
            else if (clearsScreen)
                m_CurrentHit[m_HitIndexPhysics2D] = HitInfo{};
        }
    }
    RootHits();
    for (int i = 0; i < 3; ++i)
        SendEvents(i, m_CurrentHit[i]);
}

// Press on A, move to B and release: A gets the release message but no click, since the hit no
// longer matches the pressed one. Releasing over A sends click first, then release.
void SendMouseEvents::SendEvents(int32_t i, HitInfo hit)
{
    const bool pressed = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    if (pressed)
    {
        if (hit)
        {
            m_MouseDownHit[i] = hit;
            // Rooted before the message goes out, because the script code it runs may allocate and
            // start a collection.
            RootHits();
            m_MouseDownHit[i].SendMessage(kMousePress);
        }
    }
    else if (held)
    {
        if (m_MouseDownHit[i])
            m_MouseDownHit[i].SendMessage(kMouseDrag);
    }
    else if (m_MouseDownHit[i])
    {
        if (HitInfo::Compare(hit, m_MouseDownHit[i]))
            m_MouseDownHit[i].SendMessage(kMouseClick);
        m_MouseDownHit[i].SendMessage(kMouseRelease);
        m_MouseDownHit[i] = HitInfo{};
    }
    // On a change the old target hears leave before the new one hears enter, and the new one gets
    // its first stay message in the same call.
    if (!HitInfo::Compare(hit, m_LastHit[i]))
    {
        if (m_LastHit[i])
            m_LastHit[i].SendMessage(kMouseLeave);
        if (hit)
        {
            hit.SendMessage(kMouseEnter);
            hit.SendMessage(kMouseStay);
        }
    }
    else if (hit)
        hit.SendMessage(kMouseStay);
    m_LastHit[i] = hit;
    RootHits();
}

namespace
{
// An empty type that only carries the managed registration; the fields and the method come from
// the native class.
struct SendMouseEventsStatics
{
};
} // namespace

void RegisterSendMouseEvents(Script::Image* image)
{
    Script::RegisterClass<SendMouseEventsStatics>(image, [](Script::ClassBuilder<SendMouseEventsStatics>& c) {
        c.Name("ZanthEngine", "SendMouseEvents").Sealed();
        c.StaticField("m_MouseRayHits2D", &SendMouseEvents::m_MouseRayHits2D, Script::kFieldPrivate);
        c.StaticField("m_Cameras", &SendMouseEvents::m_Cameras, Script::kFieldPrivate);
        c.StaticField("m_HitRoots", &s_HitRoots, Script::kFieldPrivate);
        c.Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents", Script::kMethodPrivate);
    });
}
} // namespace ZanthEngine
