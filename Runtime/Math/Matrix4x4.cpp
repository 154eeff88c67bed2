#include "Runtime/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/VectorKernels.h"

namespace
{
constexpr float kIdentityData[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
} // namespace

// Constant-initialized, so other files' static initializers may use it.
constinit const Matrix4x4f Matrix4x4f::identity(kIdentityData);

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    Get(0, 3) = 0.0f;
    Get(1, 3) = 0.0f;
    Get(2, 3) = 0.0f;
    Get(3, 3) = 1.0f;
}

const char* Matrix4x4f::GetElementName(int index)
{
    static const char* const kNames[16] = {"e00", "e10", "e20", "e30", "e01", "e11", "e21", "e31",
                                           "e02", "e12", "e22", "e32", "e03", "e13", "e23", "e33"};
    return kNames[index & 15];
}

Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& v) const
{
    return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                    m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                    m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
}

Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                    m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                    m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    std::memcpy(m_Data, kIdentityData, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& v)
{
    SetIdentity();
    m_Data[0] = v.x;
    m_Data[5] = v.y;
    m_Data[10] = v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(m_Data[i] - kIdentityData[i]) < epsilon))
            return false;
    return true;
}

double Matrix4x4f::GetDeterminant() const
{
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);
    // Expansion along the first row with 2x2 minors of the lower two rows.
    const double s0 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    const double s1 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    const double s2 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    const double s3 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    const double s4 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    const double s5 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    const double c0 = m[1][1] * s0 - m[1][2] * s1 + m[1][3] * s2;
    const double c1 = m[1][0] * s0 - m[1][2] * s3 + m[1][3] * s4;
    const double c2 = m[1][0] * s1 - m[1][1] * s3 + m[1][3] * s5;
    const double c3 = m[1][0] * s2 - m[1][1] * s4 + m[1][2] * s5;
    return m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& b)
{
    Matrix4x4f tmp;
    MultiplyMatrices4x4SSE2(this, &b, &tmp);
    *this = tmp;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrthoNormalBasisInverse(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    for (int c = 0; c < 3; ++c)
    {
        Get(0, c) = x[c];
        Get(1, c) = y[c];
        Get(2, c) = z[c];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& x, const Vector3f& y,
                                                       const Vector3f& z)
{
    const Vector3f* columns[4] = {&x, &y, &z, &pos};
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = (*columns[c])[r];
        Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& v)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= v[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& pos, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    m_Data[12] = pos.x;
    m_Data[13] = pos.y;
    m_Data[14] = pos.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s)
{
    SetTR(pos, q);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= s[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& pos, const Quaternionf& q)
{
    QuaternionToMatrix(Quaternionf(-q.x, -q.y, -q.z, q.w), *this);
    return Translate(-pos);
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fieldOfView, float aspect, float zNear, float zFar)
{
    const float a = fieldOfView * 0.5f / 360.0f * 2.0f * 3.1415927f;
    const float cotangent = std::cos(a) / std::sin(a);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    const float depth = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / depth;
    Get(2, 3) = 2.0f * zNear * zFar / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    Get(0, 0) = 2.0f * zNear / (right - left);
    Get(0, 2) = (left + right) / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(zNear + zFar) / (zFar - zNear);
    Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    Get(0, 0) = 2.0f / (right - left);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

bool Matrix4x4f::Invert_Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Four augmented rows [row of in | row of identity]; row references are swapped, not the rows.
    float rows[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            rows[r][c] = in.Get(r, c);
            rows[r][4 + c] = r == c ? 1.0f : 0.0f;
        }
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];
    float* r3 = rows[3];

    auto fail = [&out]() {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    };
    // Eliminates column `column` of `row` using the pivot row.
    auto eliminate = [](float* row, const float* pivot, int column) {
        const float m = row[column] / pivot[column];
        for (int c = column + 1; c < 4; ++c)
            row[c] -= m * pivot[c];
        for (int c = 4; c < 8; ++c)
            if (pivot[c] != 0.0f)
                row[c] -= m * pivot[c];
    };

    // Column 0: bubble the largest magnitude up to r0.
    if (std::fabs(r3[0]) > std::fabs(r2[0]))
        std::swap(r3, r2);
    if (std::fabs(r2[0]) > std::fabs(r1[0]))
        std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0]))
        std::swap(r1, r0);
    if (r0[0] == 0.0f)
        return fail();
    eliminate(r1, r0, 0);
    eliminate(r2, r0, 0);
    eliminate(r3, r0, 0);

    // Column 1.
    if (std::fabs(r3[1]) > std::fabs(r2[1]))
        std::swap(r3, r2);
    if (std::fabs(r2[1]) > std::fabs(r1[1]))
        std::swap(r2, r1);
    if (r1[1] == 0.0f)
        return fail();
    eliminate(r2, r1, 1);
    eliminate(r3, r1, 1);

    // Column 2.
    if (std::fabs(r3[2]) > std::fabs(r2[2]))
        std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();
    eliminate(r3, r2, 2);

    if (r3[3] == 0.0f)
        return fail();

    // Back substitution, last row first.
    float s = 1.0f / r3[3];
    for (int c = 4; c < 8; ++c)
        r3[c] *= s;

    s = 1.0f / r2[2];
    for (int c = 4; c < 8; ++c)
        r2[c] = s * (r2[c] - r3[c] * r2[3]);
    for (int c = 4; c < 8; ++c)
    {
        r1[c] -= r3[c] * r1[3];
        r0[c] -= r3[c] * r0[3];
    }

    s = 1.0f / r1[1];
    for (int c = 4; c < 8; ++c)
        r1[c] = s * (r1[c] - r2[c] * r1[2]);
    for (int c = 4; c < 8; ++c)
        r0[c] -= r2[c] * r0[2];

    s = 1.0f / r0[0];
    for (int c = 4; c < 8; ++c)
        r0[c] = s * (r0[c] - r1[c] * r0[1]);

    const float* result[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = result[r][4 + c];
    return true;
}

bool Matrix4x4f::Invert_General3D(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);

    // Positive and negative triple products summed apart, then added.
    float positive = 0.0f, negative = 0.0f, t;
    t = m00 * m11 * m22;
    (t >= 0.0f ? positive : negative) += t;
    t = m10 * m21 * m02;
    (t >= 0.0f ? positive : negative) += t;
    t = m20 * m01 * m12;
    (t >= 0.0f ? positive : negative) += t;
    t = -m20 * m11 * m02;
    (t >= 0.0f ? positive : negative) += t;
    t = -m10 * m01 * m22;
    (t >= 0.0f ? positive : negative) += t;
    t = -m00 * m21 * m12;
    (t >= 0.0f ? positive : negative) += t;
    const float det = positive + negative;

    const float det2 = det * det;
    if (double(det2) < 1e-25)
    {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    }

    const float inv = 1.0f / det;
    Matrix4x4f r;
    r.Get(0, 0) = (m11 * m22 - m21 * m12) * inv;
    r.Get(0, 1) = -(m01 * m22 - m21 * m02) * inv;
    r.Get(0, 2) = (m01 * m12 - m11 * m02) * inv;
    r.Get(1, 0) = -(m10 * m22 - m20 * m12) * inv;
    r.Get(1, 1) = (m00 * m22 - m20 * m02) * inv;
    r.Get(1, 2) = -(m00 * m12 - m10 * m02) * inv;
    r.Get(2, 0) = (m10 * m21 - m20 * m11) * inv;
    r.Get(2, 1) = -(m00 * m21 - m20 * m01) * inv;
    r.Get(2, 2) = (m00 * m11 - m10 * m01) * inv;

    const float tx = in.Get(0, 3), ty = in.Get(1, 3), tz = in.Get(2, 3);
    for (int row = 0; row < 3; ++row)
        r.Get(row, 3) = -(r.Get(row, 0) * tx + r.Get(row, 1) * ty + r.Get(row, 2) * tz);
    r.Get(3, 0) = 0.0f;
    r.Get(3, 1) = 0.0f;
    r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
    return true;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) < epsilon))
            return false;
    return true;
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Matrix4x4f r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c) +
                            (c == 3 ? a.Get(row, 3) : 0.0f);
    r.Get(3, 0) = 0.0f;
    r.Get(3, 1) = 0.0f;
    r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    out = Matrix4x4f(m);
}

ScaleType ComputeScaleType(const Matrix4x4f& m, float& uniformScale, float epsilon)
{
    float lengths[3];
    for (int c = 0; c < 3; ++c)
        lengths[c] = Magnitude(Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c)));
    const float smallest = std::fmin(std::fmin(lengths[0], lengths[1]), lengths[2]);
    const float largest = std::fmax(std::fmax(lengths[0], lengths[1]), lengths[2]);

    uniformScale = 1.0f;
    if (!(smallest < 1.0f - epsilon) && !(largest > 1.0f + epsilon))
        return kNoScale;
    if (smallest != 0.0f && largest / smallest < 1.0f + epsilon)
    {
        uniformScale = smallest;
        return kUniformScale;
    }
    return kNonUniformScale;
}

namespace
{
template<bool WithTranslation>
void TransformPointsStrided(const Matrix4x4f& m, const unsigned char* in, size_t inStride, unsigned char* out,
                            size_t outStride, int count)
{
    // Kept in locals so the loop holds the matrix in registers instead of reloading it through out.
    const float m00 = m[0], m10 = m[1], m20 = m[2];
    const float m01 = m[4], m11 = m[5], m21 = m[6];
    const float m02 = m[8], m12 = m[9], m22 = m[10];
    const float tx = WithTranslation ? m[12] : 0.0f, ty = WithTranslation ? m[13] : 0.0f,
                tz = WithTranslation ? m[14] : 0.0f;
    for (int i = 0; i < count; ++i, in += inStride, out += outStride)
    {
        float v[3];
        std::memcpy(v, in, sizeof(v));
        const float r[3] = {m00 * v[0] + m01 * v[1] + m02 * v[2] + tx, m10 * v[0] + m11 * v[1] + m12 * v[2] + ty,
                            m20 * v[0] + m21 * v[1] + m22 * v[2] + tz};
        std::memcpy(out, r, sizeof(r));
    }
}
} // namespace

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    TransformPoints3x3(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    TransformPoints3x4(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        int count)
{
    TransformPointsStrided<false>(m, reinterpret_cast<const unsigned char*>(in), inStride,
                                  reinterpret_cast<unsigned char*>(out), outStride, count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        int count)
{
    TransformPointsStrided<true>(m, reinterpret_cast<const unsigned char*>(in), inStride,
                                 reinterpret_cast<unsigned char*>(out), outStride, count);
}
