#include "Runtime/Math/HalfFloat.h"

#include <cstring>

namespace
{
HalfConversionTables BuildHalfConversionTables()
{
    HalfConversionTables t;
    for (int e = 0; e < 256; ++e)
    {
        const int exponent = e - 127;
        if (exponent < -24)
        {
            t.base[e] = 0;
            t.shift[e] = 24;
        }
        else if (exponent < -14)
        {
            t.base[e] = uint16_t(0x0400 >> (-exponent - 14));
            t.shift[e] = uint8_t(-exponent - 1);
        }
        else if (exponent <= 15)
        {
            t.base[e] = uint16_t((exponent + 15) << 10);
            t.shift[e] = 13;
        }
        else
        {
            t.base[e] = 0x7C00;
            // Infinity and NaN keep their mantissa bits; finite overflow becomes infinity.
            t.shift[e] = e == 255 ? 13 : 24;
        }
    }
    return t;
}
} // namespace

const HalfConversionTables& GetHalfConversionTables()
{
    // The function-local static is the "built" flag, tested on every call and set once, thread-safely.
    static const HalfConversionTables tables = BuildHalfConversionTables();
    return tables;
}

uint16_t FloatToHalf(float f)
{
    const HalfConversionTables& t = GetHalfConversionTables();
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    const uint32_t e = (u >> 23) & 0xFF;
    return uint16_t(((u >> 16) & 0x8000) | t.base[e] | ((u & 0x7FFFFF) >> t.shift[e]));
}
