/*
 * Rotates vectors, converts between quaternions and Euler angles, and interpolates and compares
 * rotations. The formulas expect unit quaternions. Since q and -q are the same rotation, Slerp and
 * AngularDistance both drop the sign of the dot product.
 */
#include "Runtime/Math/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3.h"

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // Expanded q * (v, 0) * conjugate(q).
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    const float hx = euler.x * 0.5f, hy = euler.y * 0.5f, hz = euler.z * 0.5f;
    const Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    const Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    const Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
    return (qy * qx) * qz;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f euler;
    MatrixToEuler(m, euler);
    return euler;
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    float d = Dot(q1, q2);
    Quaternionf to = q2;
    if (d < 0.0f)
    {
        to = -q2;
        d = -d;
    }
    // At 0.95 the angle is about 0.318 and its sine 0.312, so the division stays well away from
    // zero; closer rotations take the linear path.
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        return (q1 * std::sin((1.0f - t) * angle) + to * std::sin(t * angle)) / std::sin(angle);
    }
    return Normalize(q1 + (to - q1) * t);
}

float AngularDistance(const Quaternionf& q1, const Quaternionf& q2)
{
    // The dot product is the cosine of half the angle, hence the factor 2; rounding can lift it
    // above 1, where acos gives NaN.
    return 2.0f * std::acos(std::min(std::fabs(Dot(q1, q2)), 1.0f));
}
