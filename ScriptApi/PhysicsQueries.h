#pragma once

// The 3D physics members scripts use: ray casts against the colliders of the physics scene, their hit
// records, the rigid body a collider belongs to, collisions and their contact points, what a character
// controller touched and a terrain collider's terrain. The queries are internal calls into the physics
// module; without one nothing is hit.

#include <cstdint>

#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/InternalCallValues.h"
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
struct Rigidbody : Component
{
};

struct Collider : Component
{
    Rigidbody* get_attachedRigidbody();
};

struct CharacterController : Collider
{
};

struct TerrainData;
struct TerrainCollider : Collider
{
    void set_terrainData(TerrainData* value);
};

// What a character controller's move touched, as "OnControllerColliderHit" hands it to scripts.
struct ControllerColliderHit : System::Object
{
    CharacterController* m_Controller;
    Collider* m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength;
    int32_t m_Push;

    CharacterController* get_controller() const { return m_Controller; }
    Collider* get_collider() const { return m_Collider; }
    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    Vector3 get_moveDirection() const { return m_MoveDirection; }
    float get_moveLength() const { return m_MoveLength; }
};

// One contact point of a collision, as its receiver sees it: its own collider first.
struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal;
    Collider* m_ThisCollider;
    Collider* m_OtherCollider;

    Vector3 get_point() const { return m_Point; }
    // Points from the other collider towards this one.
    Vector3 get_normal() const { return m_Normal; }
    Collider* get_thisCollider() const { return m_ThisCollider; }
    Collider* get_otherCollider() const { return m_OtherCollider; }
};

// A collision as "OnCollisionEnter", "OnCollisionStay" and "OnCollisionExit" hand it to scripts: the
// other side's body and collider, the other's velocity minus the receiver's, and the contact points.
struct Collision : System::Object
{
    Vector3 m_RelativeVelocity;
    Rigidbody* m_Rigidbody;
    Collider* m_Collider;
    System::Array* m_Contacts;

    Vector3 get_relativeVelocity() const { return m_RelativeVelocity; }
    Rigidbody* get_rigidbody() const { return m_Rigidbody; }
    Collider* get_collider() const { return m_Collider; }
    System::Array* get_contacts() const { return m_Contacts; }
};

struct RaycastHit
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID;
    float m_Distance;
    Vector2 m_UV;
    Collider* m_Collider;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    Collider* get_collider() const { return m_Collider; }
    // The collider's body when the collider is a live engine object, else null.
    Rigidbody* get_rigidbody() const;
};

struct Physics
{
    static constexpr int32_t kDefaultRaycastLayers = -5; // every layer but "Ignore Raycast"

    // The nearest hit along the ray within distance on the mask's layers.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float distance, int32_t layerMask);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float distance, int32_t layerMask);
    // Every hit along the ray within distance on the mask's layers, in no particular order.
    static System::Array* RaycastAll(Vector3 origin, Vector3 direction, float distance, int32_t layerMask);
    static System::Array* RaycastAll(Ray ray, float distance, int32_t layerMask);
    static bool INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo, float distance,
                                               int32_t layerMask);
    static System::Array* INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float distance, int32_t layerMask);
};

void RegisterPhysicsQueryClasses(Script::Image* image);
// The door the script bridge asks for a 3D collision message: a new managed Collision of the physics
// module's collision record. Installed at start-up, put back at shut-down.
void InstallPhysicsScriptHooks();
void RemovePhysicsScriptHooks();
// After the terrain classes, whose data its setter takes.
void RegisterTerrainColliderClass(Script::Image* image);
} // namespace ZanthEngine

struct ScriptRaycastHit;
template<> struct Script::InternalCallValue<ZanthEngine::RaycastHit> { typedef ::ScriptRaycastHit Native; };
