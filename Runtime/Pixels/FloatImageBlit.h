#pragma once

#include <cstdint>
#include <cstring>

struct PixelSurface;

// The road of every blit with a half or float surface on either side.
void BlitFloatSurface(const PixelSurface& destination, const PixelSurface& source, int mode);
// Integer source into a float or half destination, over the overlapping region.
void ConvertToFloatSurface(const PixelSurface& destination, const PixelSurface& source);
// Float or half source into an integer destination, over the overlapping region.
void ConvertFromFloatSurface(const PixelSurface& destination, const PixelSurface& source);
// Bilinear scale between two surfaces of the same 128-bit four-float layout.
void BilinearScaleFloatSurface(const PixelSurface& destination, const PixelSurface& source);
// Logs why a scaling blit between these two layouts is refused.
void ReportBilinearFloatUnsupported(const PixelSurface& destination, const PixelSurface& source);

// The half-float tables: the float bits of every half, and the half exponent of every float sign and
// exponent (0 sends a value to the slow path).
struct HalfTables
{
    uint32_t halfToFloat[65536];
    uint16_t floatExponentToHalf[512];
};
// Builds the tables once (thread-safe); every conversion below reads them.
const HalfTables& InitHalfTables();

// Float to half for the values the exponent table does not cover: subnormal results, overflow, infinity
// and not-a-number. Rounds half up on the magnitude.
uint16_t FloatToHalfSlow(uint32_t floatBits);

// Float to half, rounding half up on the magnitude; zero of either sign gives 0.
inline uint16_t ConvertFloatToHalf(float value)
{
    if (value == 0.0f)
        return 0;
    uint32_t f;
    memcpy(&f, &value, 4);
    uint32_t e = InitHalfTables().floatExponentToHalf[f >> 23];
    if (e != 0)
        return uint16_t(e + (((f & 0x7FFFFF) + 0x1000) >> 13));
    return FloatToHalfSlow(f);
}

// Half to float, exactly.
inline float ConvertHalfToFloat(uint16_t half)
{
    uint32_t f = InitHalfTables().halfToFloat[half];
    float value;
    memcpy(&value, &f, 4);
    return value;
}
