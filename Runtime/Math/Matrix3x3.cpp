#include "Runtime/Math/Matrix3x3.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(m_Data, kIdentity, sizeof(m_Data));
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    for (int c = 0; c < 3; ++c)
    {
        Get(0, c) = x[c];
        Get(1, c) = y[c];
        Get(2, c) = z[c];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& v)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    Get(0, 0) = v.x;
    Get(1, 1) = v.y;
    Get(2, 2) = v.z;
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f extended(*this);
    Matrix4x4f inverse;
    const bool ok = Matrix4x4f::Invert_Full(extended, inverse);
    *this = Matrix3x3f(inverse); // all zeros after a failure
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
            std::swap(Get(r, c), Get(c, r));
    return ok;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& b)
{
    Matrix3x3f r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = Get(row, 0) * b.Get(0, c) + Get(row, 1) * b.Get(1, c) + Get(row, 2) * b.Get(2, c);
    *this = r;
    return *this;
}

namespace
{
const float kPi = 3.14159265358979323846f;
const float kTwoPi = 2.0f * kPi;

// Angles just below zero stay as they are so that an angle of 0 does not flip to 2pi through rounding.
float WrapEulerAngle(float a)
{
    if (a < -0.0001f)
        return a + kTwoPi;
    if (a > 6.2830853f)
        return a - kTwoPi;
    return a;
}
} // namespace

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler)
{
    const float m12 = m.Get(1, 2);
    bool result;
    if (m12 > -0.999f && m12 < 0.999f)
    {
        euler.x = std::asin(-m12);
        euler.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
        euler.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
        result = true;
    }
    else if (m12 <= -0.999f)
    {
        euler.x = kPi * 0.5f;
        euler.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
        euler.z = 0.0f;
        result = false;
    }
    else
    {
        euler.x = kPi * 1.5f;
        euler.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
        euler.z = 0.0f;
        result = false;
    }
    euler.x = WrapEulerAngle(euler.x);
    euler.y = WrapEulerAngle(euler.y);
    euler.z = WrapEulerAngle(euler.z);
    return result;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out)
{
    const float kMinLength = 0.00001f;
    const float viewLength = Magnitude(view);
    if (viewLength < kMinLength)
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f z = view / viewLength;
    Vector3f x = Cross(up, z);
    const float rightLength = Magnitude(x);
    if (rightLength < kMinLength)
    {
        out.SetIdentity();
        return false;
    }
    x = x / rightLength;
    const Vector3f y = Cross(z, x);
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) < 0.000001f))
        return false;
    for (int r = 0; r < 3; ++r)
    {
        out.Get(r, 0) = x[r];
        out.Get(r, 1) = y[r];
        out.Get(r, 2) = z[r];
    }
    return true;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    q = Normalize(q);
}
