/*
 * Converts vectors, quaternions and poses between engine and kit types by copying components, with
 * no change of axes, units or length.
 */
#pragma once

// Engine and kit value types into each other; for the module's own sources.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

inline PhysicsKit::KitVec3 ToKit(const Vector3f& v) { return PhysicsKit::KitVec3{v.x, v.y, v.z}; }
inline PhysicsKit::KitQuat ToKit(const Quaternionf& q) { return PhysicsKit::KitQuat{q.x, q.y, q.z, q.w}; }
inline Vector3f ToEngine(const PhysicsKit::KitVec3& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf ToEngine(const PhysicsKit::KitQuat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
inline PhysicsKit::KitPose MakeKitPose(const Vector3f& position, const Quaternionf& rotation)
{
    // The kit pose holds the rotation first, the reverse of this function's parameter order.
    return PhysicsKit::KitPose{ToKit(rotation), ToKit(position)};
}
