/*
 * Builds, multiplies and transposes matrices whose element at a row and column sits at column * 4
 * + row.
 */
#pragma once

#include <cstring>

// Column-major 4 x 4 matrices as the devices keep them; out may be an input.
namespace DeviceMatrices
{
inline void Identity(float m[16])
{
    // Indices 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

inline void Multiply(const float a[16], const float b[16], float out[16])
{
    float r[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            r[column * 4 + row] = sum;
        }
    // Results gather in a local first, so writing out cannot disturb inputs still being read.
    std::memcpy(out, r, sizeof(r));
}

inline void Transpose(const float in[16], float out[16])
{
    float r[16];
    // For example, in[12] (row 0, column 3) lands in r[3].
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            r[row * 4 + column] = in[column * 4 + row];
    std::memcpy(out, r, sizeof(r));
}
} // namespace DeviceMatrices
