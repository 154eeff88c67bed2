/*
 * Holds four floats with component-wise arithmetic, where w is treated like the other three: it is
 * added, scaled, compared and serialized with them, and nothing divides by it.
 */
#pragma once

// Four floats; serialized as "Vector4f".
struct Vector4f
{
    float x, y, z, w;

    Vector4f() = default;
    constexpr Vector4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // The caller must keep i within 0 to 3, which select x, y, z and w in turn by counting from x.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    Vector4f operator+(const Vector4f& o) const { return Vector4f(x + o.x, y + o.y, z + o.z, w + o.w); }
    Vector4f operator-(const Vector4f& o) const { return Vector4f(x - o.x, y - o.y, z - o.z, w - o.w); }
    Vector4f operator*(float s) const { return Vector4f(x * s, y * s, z * s, w * s); }
    bool operator==(const Vector4f& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Vector4f& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "Vector4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};
