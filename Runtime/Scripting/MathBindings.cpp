/*
 * Implements the native calls behind Bounds, Mathf, Matrix4x4 and Quaternion as small functions
 * that share no changing state. Inputs come by value or const reference, and results go back by
 * value or through a reference parameter. The Register functions at the end bind the managed names
 * to them, and RegisterAllInternalCalls runs those through its stub table.
 */
#include "Runtime/Scripting/MathBindings.h"

#include <cstdint>
#include <utility>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Scripting/InternalCalls.h"

namespace
{
// The engine's vector epsilon.
const float kIdentityTolerance = 1e-5f;

// Negating the vector part gives the conjugate, which is the inverse only at unit length: for a
// quaternion of length 2 the product with it is 4, not 1.
Quaternionf Quaternion_Inverse(const Quaternionf& rotation) { return Quaternionf(-rotation.x, -rotation.y, -rotation.z, rotation.w); }
Quaternionf Quaternion_FromEulerRad(const Vector3f& euler) { return EulerToQuaternion(euler); }

Matrix4x4f Matrix_Inverse(const Matrix4x4f& m)
{
    // A singular matrix gives the zero matrix: the flag is dropped.
    Matrix4x4f result;
    Matrix4x4f::Invert_Full(m, result);
    return result;
}

// Returns the flag that Matrix_Inverse drops, so the caller can tell a singular matrix from a real
// inverse.
bool Matrix_Invert(const Matrix4x4f& in, Matrix4x4f& dest) { return Matrix4x4f::Invert_Full(in, dest); }

Matrix4x4f Matrix_Transpose(const Matrix4x4f& m)
{
    Matrix4x4f result = m;
    // One swap for each of the six pairs across the diagonal; a pair swapped twice would be back
    // where it was.
    std::swap(result.Get(1, 0), result.Get(0, 1));
    std::swap(result.Get(2, 0), result.Get(0, 2));
    std::swap(result.Get(3, 0), result.Get(0, 3));
    std::swap(result.Get(2, 1), result.Get(1, 2));
    std::swap(result.Get(3, 1), result.Get(1, 3));
    std::swap(result.Get(3, 2), result.Get(2, 3));
    return result;
}

bool Matrix_IsIdentity(const Matrix4x4f& m) { return m.IsIdentity(kIdentityTolerance); }

Matrix4x4f Matrix_TRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s)
{
    Matrix4x4f result;
    result.SetTRS(pos, q, s);
    return result;
}

Matrix4x4f Matrix_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f m;
    for (float& element : m.m_Data)
        element = 0;
    // Maps the box to -1..1 on each axis. With left 0 and right 10 the scale is 0.2 and the offset
    // -1, so x = 10 gives 1. The z scale is negative because depth grows along -z: z = -zNear
    // gives -1 and z = -zFar gives 1. The two bounds of an axis must differ, or the divisor is
    // zero.
    m.Get(0, 0) = 2.0f / (right - left);
    m.Get(1, 1) = 2.0f / (top - bottom);
    m.Get(2, 2) = -2.0f / (zFar - zNear);
    m.Get(0, 3) = -(left + right) / (right - left);
    m.Get(1, 3) = -(bottom + top) / (top - bottom);
    m.Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    m.Get(3, 3) = 1.0f;
    return m;
}

Matrix4x4f Matrix_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f m;
    m.SetPerspective(fov, aspect, zNear, zFar);
    return m;
}

bool Bounds_Contains(const AABB& bounds, const Vector3f& point) { return bounds.IsInside(point); }
float Bounds_SqrDistance(const AABB& bounds, const Vector3f& point) { return CalculateSqrDistance(point, bounds); }
bool Bounds_IntersectRay(const Ray& ray, const AABB& bounds, float& distance) { return IntersectRayAABB(ray, bounds, &distance); }

int32_t Mathf_NextPowerOfTwo(int32_t value)
{
    // Subtracting 1 first keeps an exact power as it is; the shifts then copy the highest set bit
    // into every lower one, and adding 1 carries to the next power. 5 goes to 4, 7 and then 8,
    // while 8 goes to 7 and back to 8. 0 wraps to all ones and gives 0.
    uint32_t v = uint32_t(value) - 1u;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return int32_t(v + 1u);
}

} // namespace

void RegisterBoundsBindings()
{
    RegisterInternalCall("ZanthEngine.Bounds::INTERNAL_CALL_Internal_Contains", &Bounds_Contains);
    RegisterInternalCall("ZanthEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance", &Bounds_SqrDistance);
    RegisterInternalCall("ZanthEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay", &Bounds_IntersectRay);
}

void RegisterMathfBindings() { RegisterInternalCall("ZanthEngine.Mathf::NextPowerOfTwo", &Mathf_NextPowerOfTwo); }

void RegisterMatrix4x4Bindings()
{
    RegisterInternalCall("ZanthEngine.Matrix4x4::INTERNAL_CALL_Inverse", &Matrix_Inverse);
    RegisterInternalCall("ZanthEngine.Matrix4x4::INTERNAL_CALL_Invert", &Matrix_Invert);
    RegisterInternalCall("ZanthEngine.Matrix4x4::INTERNAL_CALL_Transpose", &Matrix_Transpose);
    RegisterInternalCall("ZanthEngine.Matrix4x4::get_isIdentity", &Matrix_IsIdentity);
    RegisterInternalCall("ZanthEngine.Matrix4x4::INTERNAL_CALL_TRS", &Matrix_TRS);
    RegisterInternalCall("ZanthEngine.Matrix4x4::Ortho", &Matrix_Ortho);
    RegisterInternalCall("ZanthEngine.Matrix4x4::Perspective", &Matrix_Perspective);
}

void RegisterQuaternionBindings()
{
    RegisterInternalCall("ZanthEngine.Quaternion::INTERNAL_CALL_Inverse", &Quaternion_Inverse);
    RegisterInternalCall("ZanthEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", &Quaternion_FromEulerRad);
}
