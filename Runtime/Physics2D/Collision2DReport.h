#pragma once

#include <cstdint>

#include "Runtime/Math/Vector2.h"

class Collider2D;
class Rigidbody2D;

// The state of a touching collider pair between two reports.
enum ContactState2D : int32_t
{
    kContactEndedSilently = 0,
    kContactEnter = 1,
    kContactExit = 2,
    kContactStay = 3,
    kContactExitPending = 4,
};

// One touching collider pair, as kept between reports and handed to the collision messages (parameter
// kind 100007). Side A is Box2D's fixture A when the pair began.
struct Collision2DReport
{
    Rigidbody2D* rigidbodyA = nullptr; // attached rigid bodies; none for a static collider
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t pointCount = 0;    // manifold points of the last pre-solve (0 to 2)
    int32_t touchingCount = 0; // Box2D contacts of the pair that touch now
    Vector2f normal{0, 0};     // world normal from A to B
    Vector2f points[2] = {{0, 0}, {0, 0}};
    float separations[2] = {0, 0};
    Vector2f relativeVelocity{0, 0}; // B's velocity minus A's at the first point
    int32_t state = kContactEndedSilently;
    bool reportingSideA = false; // set while side A's messages are sent
    bool isTrigger = false;
    bool reported = false;
};

// What a receiver of a collision message sees: the other side's body and collider, its own collider,
// the points and the relative velocity, turned round for side A.
struct Collision2DView
{
    Rigidbody2D* rigidbody;     // the other side's
    Collider2D* collider;       // the other side's
    Collider2D* otherCollider;  // the receiver's own
    Vector2f normal;
    Vector2f relativeVelocity;
    int pointCount;
    const Vector2f* points;
};
Collision2DView GetCollision2DView(const Collision2DReport& report);
