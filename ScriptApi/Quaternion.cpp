/*
 * Implements the out-of-line part of the quaternion and 4x4 matrix value types that scripts use.
 * Inversion, Euler conversion, transposition and projection set-up go to the engine through named
 * internal calls, while products, comparisons, hashes and text are worked out here. Matrix
 * elements are numbered row + 4 * column; the row, column, == and text methods reach them through
 * the bounds-checked accessor, and the matrix product indexes the floats directly. No state is
 * kept between calls.
 */
#include "ScriptApi/Quaternion.h"

#include <cmath>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/ValueTypeSupport.h"
#include "ScriptApi/ZanthString.h"

// The engine reads these structs in place, so a size mismatch has to stop the build. Only the size
// is tested: the order of the members must agree with the engine types as well.
static_assert(sizeof(ZanthEngine::Quaternion) == 16 && sizeof(ZanthEngine::Quaternion) == sizeof(Quaternionf));
static_assert(sizeof(ZanthEngine::Matrix4x4) == 64 && sizeof(ZanthEngine::Matrix4x4) == sizeof(Matrix4x4f));

namespace ZanthEngine
{
namespace
{
const float kDegreesToRadians = 0.017453292f;
} // namespace

// ----- Quaternion -----
Quaternion Quaternion::Inverse(Quaternion rotation)
{
    ZANTH_INTERNAL_CALL(Quaternion(*)(const Quaternion&), "ZanthEngine.Quaternion::INTERNAL_CALL_Inverse", rotation);
}

Quaternion Quaternion::Euler(float x, float y, float z) { return Euler(Vector3(x, y, z)); }
// Angles arrive in degrees and the internal call takes radians, so they are scaled once, here: 90
// becomes about 1.5708. The three-float overload also ends up here and therefore must not scale.
Quaternion Quaternion::Euler(Vector3 euler) { return Internal_FromEulerRad(euler * kDegreesToRadians); }

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    ZANTH_INTERNAL_CALL(Quaternion(*)(const Vector3&), "ZanthEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", euler);
}

Vector3 Quaternion::operator*(Vector3 p) const
{
    // Expands the quaternion into the rows of its rotation matrix and applies them to p. This is a
    // pure rotation only at unit length, and nothing here normalises. With (0, 0, 0.7071, 0.7071)
    // and p = (1, 0, 0), zz and wz are both about 1, so the result is about (0, 1, 0).
    float X = x * 2, Y = y * 2, Z = z * 2;
    float xx = x * X, yy = y * Y, zz = z * Z, xy = x * Y, xz = x * Z, yz = y * Z, wx = w * X, wy = w * Y, wz = w * Z;
    return Vector3((1 - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
                   (xy + wz) * p.x + (1 - (xx + zz)) * p.y + (yz - wx) * p.z,
                   (xz - wy) * p.x + (yz + wx) * p.y + (1 - (xx + yy)) * p.z);
}

bool Quaternion::Equals(System::Object* other) const
{
    // Null and other classes are turned away first, so Unbox is reached only for a boxed
    // Quaternion.
    if (other == nullptr || other->GetClass() != Script::ClassOf<Quaternion>())
        return false;
    const Quaternion& q = Script::Unbox<Quaternion>(other);
    return SameFloat(x, q.x) && SameFloat(y, q.y) && SameFloat(z, q.z) && SameFloat(w, q.w);
}

int32_t Quaternion::GetHashCode() const
{
    // Each component is shifted differently, so that swapping two of them usually changes the
    // hash. The hash has to use the same four components as Equals, or equal values could land in
    // different buckets.
    return FloatHash(x) ^ HashShiftLeft(FloatHash(y), 2) ^ HashShiftRight(FloatHash(z), 2) ^ HashShiftRight(FloatHash(w), 1);
}

System::String* Quaternion::ToString() const
{
    return FormatObjects(kFourComponentFormat, {Script::Box(x), Script::Box(y), Script::Box(z), Script::Box(w)});
}

// ----- Matrix4x4 -----
float Matrix4x4::get_Item(int32_t index) const
{
    // Valid indices are 0 to 15, counted down the columns: 1 is m10, 4 is m01 and 12 is m03.
    if (index < 0 || index >= 16)
        ThrowIndexOutOfRange("Invalid matrix index!");
    return Data()[index];
}

void Matrix4x4::set_Item(int32_t index, float value)
{
    if (index < 0 || index >= 16)
        ThrowIndexOutOfRange("Invalid matrix index!");
    Data()[index] = value;
}

Vector4 Matrix4x4::GetColumn(int32_t i) const
{
    return Vector4(get_Item(4 * i), get_Item(4 * i + 1), get_Item(4 * i + 2), get_Item(4 * i + 3));
}

// The elements of a row lie four apart: row 1 reads indices 1, 5, 9 and 13. An i outside 0 to 3
// raises, since at least one of the four indices then leaves the range.
Vector4 Matrix4x4::GetRow(int32_t i) const { return Vector4(get_Item(i), get_Item(i + 4), get_Item(i + 8), get_Item(i + 12)); }

void Matrix4x4::SetColumn(int32_t i, Vector4 v)
{
    // A column outside 0 to 3 already raises on this first write, before any element has changed.
    set_Item(0, i, v.x);
    set_Item(1, i, v.y);
    set_Item(2, i, v.z);
    set_Item(3, i, v.w);
}

void Matrix4x4::SetRow(int32_t i, Vector4 v)
{
    set_Item(i, 0, v.x);
    set_Item(i, 1, v.y);
    set_Item(i, 2, v.z);
    set_Item(i, 3, v.w);
}

Matrix4x4 Matrix4x4::get_zero()
{
    // The declaration leaves the floats unset, so all sixteen are written here. The identity and
    // scale matrices start from this one and fill in only the diagonal.
    Matrix4x4 m;
    for (int i = 0; i < 16; ++i)
        m.Data()[i] = 0;
    return m;
}

Matrix4x4 Matrix4x4::get_identity()
{
    Matrix4x4 m = get_zero();
    m.m00 = m.m11 = m.m22 = m.m33 = 1;
    return m;
}

Matrix4x4 Matrix4x4::Scale(Vector3 v)
{
    Matrix4x4 m = get_zero();
    m.m00 = v.x;
    m.m11 = v.y;
    m.m22 = v.z;
    m.m33 = 1;
    return m;
}

Matrix4x4 Matrix4x4::TRS(Vector3 pos, Quaternion q, Vector3 s)
{
    ZANTH_INTERNAL_CALL(Matrix4x4(*)(const Vector3&, const Quaternion&, const Vector3&),
                        "ZanthEngine.Matrix4x4::INTERNAL_CALL_TRS", pos, q, s);
}

Matrix4x4 Matrix4x4::Inverse(Matrix4x4 m)
{
    ZANTH_INTERNAL_CALL(Matrix4x4(*)(const Matrix4x4&), "ZanthEngine.Matrix4x4::INTERNAL_CALL_Inverse", m);
}

bool Matrix4x4::Invert(Matrix4x4 inMatrix, Matrix4x4& dest)
{
    // inMatrix is a copy, so dest may be the very matrix that was passed in.
    ZANTH_INTERNAL_CALL(bool (*)(const Matrix4x4&, Matrix4x4&), "ZanthEngine.Matrix4x4::INTERNAL_CALL_Invert", inMatrix, dest);
}

Matrix4x4 Matrix4x4::Transpose(Matrix4x4 m)
{
    ZANTH_INTERNAL_CALL(Matrix4x4(*)(const Matrix4x4&), "ZanthEngine.Matrix4x4::INTERNAL_CALL_Transpose", m);
}

bool Matrix4x4::get_isIdentity() const
{
    ZANTH_INTERNAL_CALL(bool (*)(const Matrix4x4&), "ZanthEngine.Matrix4x4::get_isIdentity", *this);
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    ZANTH_INTERNAL_CALL(Matrix4x4(*)(float, float, float, float, float, float), "ZanthEngine.Matrix4x4::Ortho", left,
                        right, bottom, top, zNear, zFar);
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar)
{
    ZANTH_INTERNAL_CALL(Matrix4x4(*)(float, float, float, float), "ZanthEngine.Matrix4x4::Perspective", fov, aspect, zNear, zFar);
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& rhs) const
{
    Matrix4x4 result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // Row r of this matrix times column c of rhs. Applied to a vector, the product acts as
            // rhs first and this matrix second. Sums go into a separate result because both
            // operands are still being read.
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += Data()[r + 4 * k] * rhs.Data()[k + 4 * c];
            result.Data()[r + 4 * c] = sum;
        }
    return result;
}

Vector4 Matrix4x4::operator*(Vector4 v) const
{
    return Vector4(m00 * v.x + m01 * v.y + m02 * v.z + m03 * v.w, m10 * v.x + m11 * v.y + m12 * v.z + m13 * v.w,
                   m20 * v.x + m21 * v.y + m22 * v.z + m23 * v.w, m30 * v.x + m31 * v.y + m32 * v.z + m33 * v.w);
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 v) const
{
    // Treats v as having a fourth component of 1 and divides by the resulting w, as a projection
    // needs. With a bottom row of (0, 0, 1, 0) and identity above it, (2, 4, 2) gives w = 2 and
    // the result (1, 2, 1). A w of 0 yields non-finite components.
    float w = m30 * v.x + m31 * v.y + m32 * v.z + m33;
    float inverse = 1.0f / w;
    return Vector3((m00 * v.x + m01 * v.y + m02 * v.z + m03) * inverse, (m10 * v.x + m11 * v.y + m12 * v.z + m13) * inverse,
                   (m20 * v.x + m21 * v.y + m22 * v.z + m23) * inverse);
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 v) const
{
    // Ignores the bottom row and skips the division, so it agrees with MultiplyPoint when that row
    // is (0, 0, 0, 1).
    return Vector3(m00 * v.x + m01 * v.y + m02 * v.z + m03, m10 * v.x + m11 * v.y + m12 * v.z + m13,
                   m20 * v.x + m21 * v.y + m22 * v.z + m23);
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const
{
    // Leaves out the fourth column, so translation has no effect: this is for directions and
    // offsets, not positions.
    return Vector3(m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z, m20 * v.x + m21 * v.y + m22 * v.z);
}

bool Matrix4x4::operator==(const Matrix4x4& rhs) const
{
    // Compares whole columns with Vector4's ==, which allows a small tolerance. Matrices that are
    // == here may still differ under Equals, which goes element by element.
    for (int i = 0; i < 4; ++i)
        if (!(GetColumn(i) == rhs.GetColumn(i)))
            return false;
    return true;
}

bool Matrix4x4::Equals(System::Object* other) const
{
    if (other == nullptr || other->GetClass() != Script::ClassOf<Matrix4x4>())
        return false;
    const Matrix4x4& m = Script::Unbox<Matrix4x4>(other);
    for (int i = 0; i < 16; ++i)
        if (!SameFloat(Data()[i], m.Data()[i]))
            return false;
    return true;
}

int32_t Matrix4x4::GetHashCode() const
{
    return GetColumn(0).GetHashCode() ^ HashShiftLeft(GetColumn(1).GetHashCode(), 2) ^
           HashShiftRight(GetColumn(2).GetHashCode(), 2) ^ HashShiftRight(GetColumn(3).GetHashCode(), 1);
}

namespace
{
// One matrix row per text line, tabs between the elements, five decimals, and a newline after the
// last row too.
const char* const kMatrixFormat = "{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                                  "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n";
// Plain placeholders, because the elements are already formatted text when they are inserted.
const char* const kMatrixFormattedFormat = "{0}\t{1}\t{2}\t{3}\n{4}\t{5}\t{6}\t{7}\n{8}\t{9}\t{10}\t{11}\n"
                                           "{12}\t{13}\t{14}\t{15}\n";
} // namespace

System::String* Matrix4x4::ToString() const
{
    System::Array* args = Script::NewArray(Script::ClassOf<System::Object>(), 16);
    // Arguments are laid out row by row although storage runs by column: m03 is argument 3 but
    // stored at index 12.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            args->Elements<System::Object*>()[r * 4 + c] = Script::Box(get_Item(r, c));
    return ZanthString::Format(Script::NewString(kMatrixFormat), args);
}

System::String* Matrix4x4::ToString(System::String* format) const
{
    EngineString elementFormat = Script::ToUTF8(format);
    System::Array* args = Script::NewArray(Script::ClassOf<System::Object>(), 16);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // The caller's format is applied to each element on its own, and the finished strings
            // then fill the object array in the same row order.
            EngineString text = FormatFloatingPoint(get_Item(r, c), elementFormat.c_str(), true);
            args->Elements<System::Object*>()[r * 4 + c] =
                reinterpret_cast<System::Object*>(Script::NewString(text.c_str(), int32_t(text.size())));
        }
    return ZanthString::Format(Script::NewString(kMatrixFormattedFormat), args);
}
} // namespace ZanthEngine
