#pragma once

// Box2D for the module's own sources: public headers of the module only forward-declare its types, so
// the library's headers never reach the rest of the engine.

#include <box2d/box2d.h>

class Collider2D;
class Rigidbody2D;
class Joint2D;

// The process's world and its ground body; null while the module does not exist.
b2World* GetPhysics2DWorld();
b2Body* GetPhysics2DGroundBody();

inline Collider2D* GetFixtureCollider(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}
inline Rigidbody2D* GetBodyRigidbody(b2Body* body)
{
    return reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
}
inline Joint2D* GetJointComponent(b2Joint* joint) { return reinterpret_cast<Joint2D*>(joint->GetUserData().pointer); }
