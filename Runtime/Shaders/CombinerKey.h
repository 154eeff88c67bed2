#pragma once

#include <cstdint>

// The 32-bit key in which a fixed-function texture stage stores its combiner (the combiner words of
// ParserTextureStage). It lives with the shader passes that write it; the device back ends that turn
// it into shader code link this module.
//
// Two-source form: bits 0-1 source 1, 2-7 its operand, 8-15 the operation, 16-17 source 0, 18-23 its
// operand, 24-31 the scale (1 = none). With bit 15 set, bits 8-14 instead hold source 2, its operand
// and an operation index.

// Sources of a combiner.
enum CombinerSource
{
    kCombinerSourcePrevious = 0, // the previous stage's result
    kCombinerSourceTexture = 1,  // the stage's texture
    kCombinerSourceConstant = 2, // the stage's constant colour
    kCombinerSourcePrimary = 3,  // the vertex colour
};

// Operands; values above 3 stand for the source as it is.
enum CombinerOperand
{
    kCombinerOperandColor = 0,
    kCombinerOperandAlpha = 1,
    kCombinerOperandOneMinusColor = 2,
    kCombinerOperandOneMinusAlpha = 3,
};

// Operations as the shader code generators read them.
enum CombinerOperation
{
    kCombinerReplace = 0,      // source 0
    kCombinerModulate = 1,     // source 0 * source 1
    kCombinerAdd = 2,          // source 0 + source 1
    kCombinerAddSigned = 3,    // source 0 + source 1 - 0.5
    kCombinerSubtract = 4,     // source 0 - source 1
    kCombinerLerp = 5,         // source 0 * s + source 1 * (1 - s), s = source 2's alpha
    kCombinerDot3 = 6,         // 4 * dot(source 0 - 0.5, source 1 - 0.5) into colour, source 0's alpha kept
    kCombinerDot3RGBA = 7,     // the same dot product into all four channels
    kCombinerMultiplyAdd = 8,  // source 0 * source 2 + source 1
    kCombinerMultiplySub = 9,  // source 0 * source 2 - source 1
    kCombinerUnsupported = 10, // no generator supports it
};

// Unpacks a combiner key into its operation, three sources and operands, and scale. With flag 0 the
// three-source index that means operation 10 gives operation 5 instead.
void DecodeCombinerKey(uint32_t key, int& operation, int sources[3], int operands[3], int& scale, int flag);
