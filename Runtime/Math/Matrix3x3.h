#pragma once

class Matrix4x4f;
struct Quaternionf;
struct Vector3f;

// 3x3 float matrix, column-major: element (row r, column c) at index r + 3c.
class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;
    // The upper-left 3x3 of m.
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    // Sets the identity.
    Matrix3x3f& SetIdentity();
    // Rows 0, 1, 2 become x, y, z.
    Matrix3x3f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Diagonal (v.x, v.y, v.z), zero elsewhere.
    Matrix3x3f& SetScale(const Vector3f& v);
    // Inverts in place through the full 4x4 inverse; on failure the matrix becomes all zeros and false is returned.
    bool Invert();
    // Invert, then transpose (the transpose happens after a failure too).
    bool InvertTranspose();
    // this = this * b.
    Matrix3x3f& operator*=(const Matrix3x3f& b);
};

// Euler angles (radians, see EulerToQuaternion) of a rotation matrix; false when the pitch is at a pole (z is then 0).
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler);
// Rotation whose columns are right, up and the normalized view; false (out identity) for a degenerate view or up.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out);
// Rotation matrix of a unit quaternion.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out);
// Normalized quaternion of a rotation matrix.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out);
