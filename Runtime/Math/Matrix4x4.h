#pragma once

#include <cstddef>

#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
struct Quaternionf;

// 4x4 float matrix, column-major: element (row r, column c) at index r + 4c. Vectors are columns (M * v);
// the translation is column 3. Serialized as "Matrix4x4f" with the elements "e00" .. "e33" in storage order.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    // Copies 16 floats in storage order.
    constexpr explicit Matrix4x4f(const float data[16]) : m_Data()
    {
        for (int i = 0; i < 16; ++i)
            m_Data[i] = data[i];
    }
    // The 3x3 in the upper left, identity elsewhere.
    explicit Matrix4x4f(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    // M * (v, 1): the point transformed, translation included (no projective divide).
    Vector3f MultiplyPoint3(const Vector3f& v) const;
    // Upper 3x3 * v: the direction transformed.
    Vector3f MultiplyVector3(const Vector3f& v) const;

    // Sets the identity.
    Matrix4x4f& SetIdentity();
    // Diagonal (v.x, v.y, v.z, 1).
    Matrix4x4f& SetScale(const Vector3f& v);
    // Identity with column 3 = (t, 1).
    Matrix4x4f& SetTranslate(const Vector3f& t);
    // True when every element differs from the identity's by less than epsilon.
    bool IsIdentity(float epsilon) const;
    // Full 4x4 determinant, accumulated in double precision.
    double GetDeterminant() const;
    // this = this * b (b may be this).
    Matrix4x4f& operator*=(const Matrix4x4f& b);

    // Rows 0, 1, 2 become x, y, z (the inverse of an orthonormal basis); last row and column as identity.
    Matrix4x4f& SetOrthoNormalBasisInverse(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Columns 0, 1, 2 become x, y, z and column 3 becomes (pos, 1).
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Multiplies columns 0, 1, 2 (all four rows) by v.x, v.y, v.z.
    Matrix4x4f& Scale(const Vector3f& v);
    // Column 3 += column 0 * t.x + column 1 * t.y + column 2 * t.z.
    Matrix4x4f& Translate(const Vector3f& t);
    // Rotation of q with translation pos.
    Matrix4x4f& SetTR(const Vector3f& pos, const Quaternionf& q);
    // Rotation of q scaled per column by s, with translation pos.
    Matrix4x4f& SetTRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s);
    // The inverse of SetTR (pos, q).
    Matrix4x4f& SetTRInverse(const Vector3f& pos, const Quaternionf& q);
    // Transposes in place.
    Matrix4x4f& Transpose();

    // Perspective projection; fieldOfView is the vertical angle in degrees.
    Matrix4x4f& SetPerspective(float fieldOfView, float aspect, float zNear, float zFar);
    // Perspective projection with both x and y scaled by the cotangent of the half angle.
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    // Off-centre perspective projection; note the top edge comes before the bottom edge.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    // Orthographic projection.
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);

    // General inverse (Gauss-Jordan with partial pivoting); false and an all-zero out for an exactly singular matrix.
    static bool Invert_Full(const Matrix4x4f& in, Matrix4x4f& out);
    // Inverse of an affine matrix; false and an all-zero out when the squared 3x3 determinant is below 1e-25.
    static bool Invert_General3D(const Matrix4x4f& in, Matrix4x4f& out);

    static const Matrix4x4f identity;

    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(m_Data[i], GetElementName(i));
    }
    // Serialized name of the element at a storage index: "e" followed by its row and column.
    static const char* GetElementName(int index);
};

// Result of ComputeScaleType.
enum ScaleType
{
    kNoScale = 0,
    kUniformScale = 1,
    kNonUniformScale = 2,
};

// True when all 16 element differences are below epsilon in magnitude.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);
// Product of two affine matrices: upper 3x4 of a * b, last row (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// Rotation matrix of a unit quaternion, zero translation.
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);
// Classifies the scale of the upper 3x3 by its column lengths; uniformScale is set to 1, or to the scale when uniform.
ScaleType ComputeScaleType(const Matrix4x4f& m, float& uniformScale, float epsilon);

// out[i] = upper 3x3 of m * in[i] for count packed vectors (in and out may be the same array).
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// out[i] = m * (in[i], 1) for count packed points.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// As above over arrays whose elements are inStride and outStride bytes apart.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count);
