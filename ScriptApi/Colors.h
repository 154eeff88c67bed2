/*
 * Declares the two colour types scripts work with, convertible into each other without a cast.
 * Color borrows its comparison operators and hash from Vector4 by converting itself first. Color32
 * has neither operators nor arithmetic of its own here.
 */
#pragma once

// ZanthEngine.Color (four floats, never clamped) and Color32 (four bytes), read in place as the engine's
// ColorRGBAf and ColorRGBA32.

#include <cstdint>

#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
// Color's converting constructor names this type before its definition.
struct Color32;

struct Color
{
    float r, g, b, a;

    // Leaves the channels unset in a plain local declaration.
    Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_), a(1) {}
    Color(const Color32& c);
    operator Vector4() const { return Vector4(r, g, b, a); }

    static Color get_red() { return Color(1, 0, 0, 1); }
    static Color get_green() { return Color(0, 1, 0, 1); }
    static Color get_blue() { return Color(0, 0, 1, 1); }
    static Color get_white() { return Color(1, 1, 1, 1); }
    static Color get_black() { return Color(0, 0, 0, 1); }
    static Color get_gray() { return Color(0.5f, 0.5f, 0.5f, 1); }
    // Not pure yellow: green is about 0.922 and blue about 0.016.
    static Color get_yellow() { return Color(1, 235.0f / 255.0f, 4.0f / 255.0f, 1); }

    static Color Lerp(Color from, Color to, float t);
    // Scales alpha too, so white times 0.5 is also half transparent.
    Color operator*(float d) const { return Color(r * d, g * d, b * d, a * d); }
    // Follows Vector4's notion of equality, whereas Equals tests each channel with SameFloat.
    bool operator==(Color o) const { return Vector4(*this) == Vector4(o); }
    bool operator!=(Color o) const { return Vector4(*this) != Vector4(o); }

    bool Equals(System::Object* other) const;
    int32_t GetHashCode() const { return Vector4(*this).GetHashCode(); }
    System::String* ToString() const;
};

struct Color32
{
    uint8_t r, g, b, a;

    Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Limits each channel to 0 to 1 before scaling.
    Color32(const Color& c);

    System::String* ToString() const;
};
} // namespace ZanthEngine
