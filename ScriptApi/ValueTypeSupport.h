#pragma once

// What the managed value types share: the approximate-equality constant, hashes of raw float bits and
// the indexer's exception.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ZanthEngine
{
// The square of 1e-5 in single precision.
constexpr float kVectorEqualityEpsilon = 9.9999994e-11f;

inline int32_t FloatHash(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
// Equality as the float type has it for Equals: exact, but NaN equals NaN (and +0 equals -0).
inline bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Shifts of 32-bit signed hashes: the left shift wraps, the right shift keeps the sign.
inline int32_t HashShiftLeft(int32_t value, int bits) { return int32_t(uint32_t(value) << bits); }
inline int32_t HashShiftRight(int32_t value, int bits) { return value >> bits; }

// The text Vector4 and Quaternion share for ToString.
constexpr const char* kFourComponentFormat = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";

// Raises System.IndexOutOfRangeException with the message.
[[noreturn]] void ThrowIndexOutOfRange(const char* message);
} // namespace ZanthEngine
