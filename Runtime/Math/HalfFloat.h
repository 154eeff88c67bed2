#pragma once

#include <cstdint>

// Lookup tables of the float-to-half conversion, indexed by a float's 8-bit exponent.
struct HalfConversionTables
{
    uint16_t base[256];
    uint8_t shift[256];
};

// The tables, built on first use (thread-safe).
const HalfConversionTables& GetHalfConversionTables();

// Half-precision bits of f: truncation toward zero, overflow to infinity, NaN keeps its top mantissa bits.
uint16_t FloatToHalf(float f);
