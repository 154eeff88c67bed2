#pragma once

#include "Runtime/Math/Vector3.h"

// Rotation quaternion x, y, z, w (w the scalar part); identity (0, 0, 0, 1). Serialized as "Quaternionf".
struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Quaternionf operator+(const Quaternionf& o) const { return Quaternionf(x + o.x, y + o.y, z + o.z, w + o.w); }
    Quaternionf operator-(const Quaternionf& o) const { return Quaternionf(x - o.x, y - o.y, z - o.z, w - o.w); }
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    Quaternionf operator*(float s) const { return Quaternionf(x * s, y * s, z * s, w * s); }
    Quaternionf operator/(float s) const { return Quaternionf(x / s, y / s, z / s, w / s); }
    // Hamilton product: rotating by the result rotates by o first, then by this.
    Quaternionf operator*(const Quaternionf& o) const
    {
        return Quaternionf(w * o.x + x * o.w + y * o.z - z * o.y,
                           w * o.y - x * o.z + y * o.w + z * o.x,
                           w * o.z + x * o.y - y * o.x + z * o.w,
                           w * o.w - x * o.x - y * o.y - z * o.z);
    }
    Quaternionf& operator*=(const Quaternionf& o) { return *this = *this * o; }
    bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Quaternionf& o) const { return !(*this == o); }

    static Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    static const char* GetTypeString() { return "Quaternionf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

// Four-component dot product.
inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// (-x, -y, -z, w): the inverse of a unit quaternion.
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
// Length of the four components.
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }
// q divided by its length.
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }

// v rotated by the unit quaternion q: the vector part of q * (v, 0) * conjugate(q).
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);

// Euler angles (radians) to the rotation Ry(y) * Rx(x) * Rz(z): z applied first, then x, then y.
Quaternionf EulerToQuaternion(const Vector3f& euler);
// Quaternion to Euler angles in radians, each in [-0.0001, 2pi - 0.0001]; at the poles z is 0.
Vector3f QuaternionToEuler(const Quaternionf& q);
// Spherical interpolation along the shorter arc, t in [0, 1]; close rotations use normalized linear interpolation.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
// Angle in radians between two unit rotations.
float AngularDistance(const Quaternionf& q1, const Quaternionf& q2);
