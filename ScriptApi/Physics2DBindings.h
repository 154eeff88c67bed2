#pragma once

// The managed 2D physics classes: hit records, colliders and bodies, collisions and the Physics2D ray
// casts, whose natives are the four internal calls into the 2D physics module.

#include <cstdint>

#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/Vectors.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct Rigidbody2D : Component
{
};

struct Collider2D : Behaviour
{
    Rigidbody2D* get_attachedRigidbody();
};

struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    Collider2D* m_Collider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_fraction() const { return m_Fraction; }
    float get_distance() const { return m_Distance; }
    Collider2D* get_collider() const { return m_Collider; }
    // The collider's body when the collider is live; the transform of that body, else of the collider.
    Rigidbody2D* get_rigidbody() const;
    Transform* get_transform() const;
};

struct ContactPoint2D
{
    Vector2 m_Point;
    Vector2 m_Normal;
    Collider2D* m_Collider;
    Collider2D* m_OtherCollider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    Collider2D* get_collider() const { return m_Collider; }
    Collider2D* get_otherCollider() const { return m_OtherCollider; }
};

struct Collision2D : System::Object
{
    Rigidbody2D* m_Rigidbody;
    Collider2D* m_Collider;
    System::Array* m_Contacts;
    Vector2 m_RelativeVelocity;

    Rigidbody2D* get_rigidbody() { return m_Rigidbody; }
    Collider2D* get_collider() { return m_Collider; }
    System::Array* get_contacts() { return m_Contacts; }
    Vector2 get_relativeVelocity() { return m_RelativeVelocity; }
    Transform* get_transform();
    GameObject* get_gameObject();
};

struct Physics2D : System::Object
{
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth);
    static System::Array* RaycastAll(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static int32_t GetRayIntersectionNonAlloc(Ray ray, System::Array* results, float distance, int32_t layerMask);

    static int32_t INTERNAL_CALL_Internal_Raycast(Vector2& origin, Vector2& direction, float distance, int32_t layerMask,
                                                  float minDepth, float maxDepth, RaycastHit2D& hit);
    static System::Array* INTERNAL_CALL_RaycastAll(Vector2& origin, Vector2& direction, float distance,
                                                   int32_t layerMask, float minDepth, float maxDepth);
    static int32_t INTERNAL_CALL_GetRayIntersectionNonAlloc(Ray& ray, System::Array* results, float distance,
                                                            int32_t layerMask);
};

void RegisterPhysics2DClasses(Script::Image* image);
// The four natives, registered with the script runtime's internal calls.
void RegisterPhysics2DInternalCalls();
// The physics door the script bridge asks for a 2D collision message: a new managed Collision2D of
// the report. Installed at start-up, put back at shut-down.
void InstallPhysics2DScriptHooks();
void RemovePhysics2DScriptHooks();
} // namespace ZanthEngine
