#pragma once

#include <cstdint>

// Colour of four floats; stored in assets under the type name "ColorRGBA".
struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const ColorRGBAf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ColorRGBAf& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

// Colour of four bytes R, G, B, A in memory order; stored in assets under the type name "ColorRGBA"
// as one "unsigned int" named "rgba".
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}

    uint32_t GetUInt32() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
    void SetUInt32(uint32_t v) { r = uint8_t(v); g = uint8_t(v >> 8); b = uint8_t(v >> 16); a = uint8_t(v >> 24); }
    bool operator==(const ColorRGBA32& o) const { return GetUInt32() == o.GetUInt32(); }
    bool operator!=(const ColorRGBA32& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        uint32_t rgba = GetUInt32();
        transfer.Transfer(rgba, "rgba");
        SetUInt32(rgba);
    }
};
