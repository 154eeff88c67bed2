#pragma once

#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Collider;

// One hit of a 3D ray query: point, normal, triangle index, distance, barycentric u and v, collider.
struct RaycastHit
{
    Vector3f point{0, 0, 0};
    Vector3f normal{0, 0, 0};
    int32_t faceID = 0;
    float distance = 0;
    Vector2f uv{0, 0};
    Collider* collider = nullptr;
};
