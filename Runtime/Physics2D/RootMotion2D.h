#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Rigidbody2D;

// The animator's root motion of one frame as "OnAnimatorMoveBuiltin" carries it to a 2D body.
struct RootMotion2D
{
    Vector3f deltaPosition{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    float gravityWeight = 0.0f;
    bool handled = false;
};

// Moves a kinematic body by the motion, or steers a dynamic one towards it; marks the motion handled.
void ApplyRootMotion2D(Rigidbody2D& rigidbody, RootMotion2D& motion);
