/*
 * Holds a plain pair of floats with component-wise arithmetic, exact comparison and a Transfer
 * method that hands each component to a serializer under its own name.
 */
#pragma once

// Two floats; serialized as "Vector2f".
struct Vector2f
{
    float x, y;

    // Defaulted, so a plain local declaration leaves x and y unset, while Vector2f() gives zeros.
    Vector2f() = default;
    constexpr Vector2f(float x_, float y_) : x(x_), y(y_) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    Vector2f operator+(const Vector2f& o) const { return Vector2f(x + o.x, y + o.y); }
    Vector2f operator-(const Vector2f& o) const { return Vector2f(x - o.x, y - o.y); }
    Vector2f operator*(float s) const { return Vector2f(x * s, y * s); }
    bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2f& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
