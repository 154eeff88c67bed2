#pragma once

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The animator's root motion of one update as "OnAnimatorMoveBuiltin" carries it: a body or a controller
// that moves physically takes it and sets handled, and the animator then leaves the transform alone.
struct AnimatorRootMotion
{
    Vector3f deltaPosition{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    float gravityWeight = 0.0f;
    uint8_t handled = 0;
};
