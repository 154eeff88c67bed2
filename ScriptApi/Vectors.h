/*
 * Defines float vectors of two, three and four components with componentwise arithmetic, dot
 * products and common constants; short operations are inline and the longer ones only declared.
 * Each struct holds just its floats, in x, y, z, w order, so its memory can be read directly as
 * that many consecutive floats. Operators take and return values and leave their operands alone.
 * Conversions between sizes are implicit: going down drops the last component, and going from two
 * to three sets z to 0.
 */
#pragma once

// ZanthEngine.Vector2, Vector3 and Vector4: plain float vectors read in place as the engine's Vector2f,
// Vector3f and Vector4f by the internal calls.

#include <cstdint>

namespace System
{
struct Object;
struct String;
} // namespace System

namespace ZanthEngine
{
// Vector2's conversions name Vector3 before it is defined; their bodies wait until the end of the
// header.
struct Vector3;

struct Vector2
{
    // The order and number of fields are the layout the engine reads; a virtual method or an extra
    // field would shift or enlarge it.
    float x, y;

    // Leaves the fields unset in a plain local declaration; Vector2() with parentheses gives
    // zeros.
    Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    Vector2(const Vector3& v);
    operator Vector3() const;

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    static Vector2 get_zero() { return Vector2(0, 0); }
    static Vector2 get_one() { return Vector2(1, 1); }
    static Vector2 get_up() { return Vector2(0, 1); }

    Vector2 operator+(Vector2 b) const { return Vector2(x + b.x, y + b.y); }
    Vector2 operator-(Vector2 b) const { return Vector2(x - b.x, y - b.y); }
    Vector2 operator-() const { return Vector2(-x, -y); }
    Vector2 operator*(float d) const { return Vector2(x * d, y * d); }
    // No check for zero: with IEEE floats a zero d yields infinities, or NaN for a zero component.
    Vector2 operator/(float d) const { return Vector2(x / d, y / d); }
    bool operator==(Vector2 b) const;
    bool operator!=(Vector2 b) const;

    static Vector2 Scale(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    float get_magnitude() const;
    // Needs no square root, so it suits comparing lengths: (3, 4) gives 25, to be held against a
    // squared limit.
    float get_sqrMagnitude() const { return x * x + y * y; }
    static float SqrMagnitude(Vector2 a) { return a.get_sqrMagnitude(); }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).get_magnitude(); }
    void Normalize();
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);

    bool Equals(System::Object* other) const;
    int32_t GetHashCode() const;
    System::String* ToString() const;
};

struct Vector3
{
    float x, y, z;

    Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0) {}

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    static Vector3 get_zero() { return Vector3(0, 0, 0); }
    static Vector3 get_one() { return Vector3(1, 1, 1); }
    static Vector3 get_forward() { return Vector3(0, 0, 1); }
    static Vector3 get_back() { return Vector3(0, 0, -1); }
    static Vector3 get_up() { return Vector3(0, 1, 0); }
    static Vector3 get_down() { return Vector3(0, -1, 0); }
    static Vector3 get_right() { return Vector3(1, 0, 0); }
    static Vector3 get_left() { return Vector3(-1, 0, 0); }

    Vector3 operator+(Vector3 b) const { return Vector3(x + b.x, y + b.y, z + b.z); }
    Vector3 operator-(Vector3 b) const { return Vector3(x - b.x, y - b.y, z - b.z); }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    Vector3 operator*(float d) const { return Vector3(x * d, y * d, z * d); }
    Vector3 operator/(float d) const { return Vector3(x / d, y / d, z / d); }
    bool operator==(Vector3 b) const;
    bool operator!=(Vector3 b) const;

    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters: right (1, 0, 0) with up (0, 1, 0) gives forward (0, 0, 1), and swapping the
    // two gives (0, 0, -1).
    static Vector3 Cross(Vector3 a, Vector3 b)
    {
        return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    static float Magnitude(Vector3 a);
    float get_sqrMagnitude() const { return x * x + y * y + z * z; }
    static float SqrMagnitude(Vector3 a) { return a.get_sqrMagnitude(); }
    static float Distance(Vector3 a, Vector3 b) { return Magnitude(a - b); }
    static Vector3 Normalize(Vector3 value);
    Vector3 get_normalized() const { return Normalize(*this); }
    static Vector3 Lerp(Vector3 from, Vector3 to, float t);
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);

    bool Equals(System::Object* other) const;
    int32_t GetHashCode() const;
    System::String* ToString() const;
    System::String* ToString(System::String* format) const;
};

struct Vector4
{
    float x, y, z, w;

    Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // w is dropped, not divided by: (2, 4, 6, 2) becomes (2, 4, 6).
    operator Vector3() const { return Vector3(x, y, z); }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    static Vector4 get_zero() { return Vector4(0, 0, 0, 0); }
    Vector4 operator-(Vector4 b) const { return Vector4(x - b.x, y - b.y, z - b.z, w - b.w); }
    Vector4 operator*(float d) const { return Vector4(x * d, y * d, z * d, w * d); }
    Vector4 operator/(float d) const { return Vector4(x / d, y / d, z / d, w / d); }
    bool operator==(Vector4 b) const;
    bool operator!=(Vector4 b) const;
    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // w counts like the other components: (1, 2, 2, 4) gives 1 + 4 + 4 + 16 = 25.
    float get_sqrMagnitude() const { return Dot(*this, *this); }
    static float SqrMagnitude(Vector4 a) { return a.get_sqrMagnitude(); }

    bool Equals(System::Object* other) const;
    int32_t GetHashCode() const;
    System::String* ToString() const;
};

// Reads v's fields, so it has to come after Vector3's full definition.
inline Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}
// A round trip through Vector2 loses z: (1, 2, 3) becomes (1, 2) and returns as (1, 2, 0).
inline Vector2::operator Vector3() const { return Vector3(x, y, 0); }
} // namespace ZanthEngine
