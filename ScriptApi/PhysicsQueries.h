#pragma once

// The 3D physics queries scripts use (ZanthEngine.Physics), answered by the raycast door of the
// physics module; without one nothing is hit. Until 3D colliders have managed classes a hit names the
// game objects of its collider and of the collider's rigid body.

#include <cstdint>

#include "ScriptApi/Geometry.h"
#include "ScriptApi/Vectors.h"

namespace System
{
struct Array;
}
namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct GameObject;

struct RaycastHit
{
    Vector3 m_Point;
    Vector3 m_Normal;
    float m_Distance;
    GameObject* m_ColliderObject;
    GameObject* m_RigidbodyObject;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    // The collider's game object; the rigid body's, null without one.
    GameObject* get_gameObject() const { return m_ColliderObject; }
    GameObject* get_rigidbodyGameObject() const { return m_RigidbodyObject; }
};

struct Physics
{
    static constexpr int32_t kDefaultRaycastLayers = -5; // every layer but "Ignore Raycast"

    // Every hit along the ray within distance on the mask's layers, in no particular order.
    static System::Array* RaycastAll(Ray ray, float distance, int32_t layerMask);
    // The nearest hit, if any.
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float distance, int32_t layerMask);
    static System::Array* INTERNAL_CALL_RaycastAll(Ray& ray, float distance, int32_t layerMask);
};

void RegisterPhysicsQueryClasses(Script::Image* image);
void RegisterPhysicsQueryInternalCalls();
} // namespace ZanthEngine
