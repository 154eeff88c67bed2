/*
 * Declares the rotation and matrix value types shared by scripts and engine code. Short operations
 * are inline, and the rest are defined in the source file, either computed there or passed to the
 * engine. Both are plain floats without hidden state, so copying one copies its whole value.
 * Matrix access by row and column reduces to a single flat index, which the member order has to
 * match.
 */
#pragma once

// ZanthEngine.Quaternion (x, y, z, w; never normalised by any operation) and ZanthEngine.Matrix4x4
// (sixteen floats, column by column), read in place as the engine's Quaternionf and Matrix4x4f.

#include <cstdint>

#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
struct Quaternion
{
    float x, y, z, w;

    // Quaternion q; leaves the floats unset and Quaternion() zeroes them. Neither is the identity,
    // which has w = 1.
    Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static Quaternion get_identity() { return Quaternion(0, 0, 0, 1); }
    // For unit quaternions this is the cosine of half the angle between them. The 0.999999 limit
    // in operator!= thus treats rotations less than about 0.16 degrees apart as the same.
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static Quaternion Inverse(Quaternion rotation);
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 euler);
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    // The rotation rhs followed by this one.
    Quaternion operator*(Quaternion rhs) const
    {
        // The order of the operands matters. With the identity on the left, only the w * rhs terms
        // remain and the result is rhs.
        return Quaternion(w * rhs.x + x * rhs.w + y * rhs.z - z * rhs.y, w * rhs.y + y * rhs.w + z * rhs.x - x * rhs.z,
                          w * rhs.z + z * rhs.w + x * rhs.y - y * rhs.x, w * rhs.w - x * rhs.x - y * rhs.y - z * rhs.z);
    }
    Vector3 operator*(Vector3 point) const;
    // There is no equality operator: code negates this one.
    bool operator!=(Quaternion rhs) const { return Dot(*this, rhs) <= 0.999999f; }

    bool Equals(System::Object* other) const;
    int32_t GetHashCode() const;
    System::String* ToString() const;
};

struct Matrix4x4
{
    // Names read row then column, and each line here is one column. The order is the storage
    // order: m12 is at 1 + 4 * 2 = 9. Reordering or inserting members would break indexed access.
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    // The first three hold the translation that MultiplyPoint3x4 adds.
    float m03, m13, m23, m33;

    // Only the combined index is range-checked, not row and column separately.
    float get_Item(int32_t row, int32_t column) const { return get_Item(row + column * 4); }
    void set_Item(int32_t row, int32_t column, float value) { set_Item(row + column * 4, value); }
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    Vector4 GetColumn(int32_t i) const;
    Vector4 GetRow(int32_t i) const;
    void SetColumn(int32_t i, Vector4 v);
    void SetRow(int32_t i, Vector4 v);

    static Matrix4x4 get_zero();
    static Matrix4x4 get_identity();
    static Matrix4x4 Scale(Vector3 v);
    static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s);
    void SetTRS(Vector3 pos, Quaternion q, Vector3 s) { *this = TRS(pos, q, s); }
    static Matrix4x4 Inverse(Matrix4x4 m);
    Matrix4x4 get_inverse() const { return Inverse(*this); }
    static bool Invert(Matrix4x4 inMatrix, Matrix4x4& dest);
    static Matrix4x4 Transpose(Matrix4x4 m);
    Matrix4x4 get_transpose() const { return Transpose(*this); }
    bool get_isIdentity() const;
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);

    Matrix4x4 operator*(const Matrix4x4& rhs) const;
    Vector4 operator*(Vector4 v) const;
    Vector3 MultiplyPoint(Vector3 v) const;
    Vector3 MultiplyPoint3x4(Vector3 v) const;
    Vector3 MultiplyVector(Vector3 v) const;
    bool operator==(const Matrix4x4& rhs) const;
    bool operator!=(const Matrix4x4& rhs) const { return !(*this == rhs); }

    bool Equals(System::Object* other) const;
    int32_t GetHashCode() const;
    System::String* ToString() const;
    System::String* ToString(System::String* format) const;

private:
    // Treats the sixteen members as one array starting at m00, which relies on there being no
    // padding between them.
    const float* Data() const { return &m00; }
    float* Data() { return &m00; }
};
} // namespace ZanthEngine
