/*
 * Checks the gamma and linear conversions and then the material property block that applies them
 * to colours. A block holds records, each with a name id, a shape and an offset, beside one array
 * of 32-bit words with the values, so the tests look at both the finders' results and the raw
 * words. The active colour space is process-wide, and the test that needs a linear one sets it
 * through LinearSpace for its own scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"

namespace
{
class LinearProject : public IColorSpace
{
public:
    int GetActiveColorSpace() override { return kShaderLinearColorSpace; }
};
LinearProject gLinearProject;

// Runs a test in a linear project and puts gamma back afterwards.
struct LinearSpace
{
    LinearSpace() { SetIColorSpace(&gLinearProject); }
    ~LinearSpace() { SetIColorSpace(nullptr); }
};

uint32_t Word(float value)
{
    // Copies the bits, as values are stored as raw words: 1.0f becomes its bit pattern, not the
    // integer 1.
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}
} // namespace

TEST(ColorSpaceConversion, FollowsTheSrgbCurveOnBothSidesOfOne)
{
    // 0.04 lies on the straight part of the curve near black, where the value is just divided by
    // 12.92.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.04f), 0.04f / 12.92f);
    EXPECT_NEAR(GammaToLinearSpace(0.5f), 0.214f, 0.001f);
    // 5.278 is 2 to the power 2.4; the way back is expected to use 0.41666, about 1 / 2.4.
    EXPECT_NEAR(GammaToLinearSpace(2.0f), 5.278f, 0.001f); // above 1 the plain power
    EXPECT_FLOAT_EQ(LinearToGammaSpace(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(LinearToGammaSpace(0.003f), 0.003f * 12.92f);
    EXPECT_NEAR(LinearToGammaSpace(GammaToLinearSpace(0.5f)), 0.5f, 0.001f);
    EXPECT_NEAR(LinearToGammaSpace(4.0f), std::pow(4.0f, 0.41666f), 1e-5f);
    EXPECT_FALSE(IsActiveColorSpaceLinear());
}

TEST(MaterialPropertyBlock, AppendsRecordsWithOffsetsAndFindsTheFirstOfAShape)
{
    MaterialPropertyBlock block;
    const float vector[4] = {1, 2, 3, 4};
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(10 + i);
    block.AddPropertyVector(5, vector);
    block.AddPropertyMatrix(5, matrix);
    block.AddPropertyFloat(6, 1.5f);
    block.AddPropertyFloat(6, 2.5f);
    block.AddPropertyTexture(7, 2, 42);

    ASSERT_EQ(block.GetProperties().size(), 5u);
    const MaterialPropertyBlock::Property& m = block.GetProperties()[1];
    EXPECT_EQ(m.offset, 4);
    EXPECT_EQ(m.rows, 4);
    EXPECT_EQ(m.cols, 4);
    EXPECT_EQ(m.arraySize, 1);
    // Vector in words 0-3, matrix in 4-19, the floats in 20 and 21, the texture in 22; word 19 is
    // thus the last matrix element, 10 + 15 = 25.
    EXPECT_EQ(block.GetValues().size(), 4u + 16u + 1u + 1u + 1u);
    EXPECT_EQ(block.GetValues()[19], Word(25.0f));
    EXPECT_EQ(block.GetProperties()[4].texDim, 2);
    // A texture's id is stored as a plain integer, not as float bits.
    EXPECT_EQ(block.GetValues()[22], 42u);

    // The vector and the matrix share the id; each shape finds its own.
    EXPECT_EQ(block.FindVector(5)[3], 4.0f);
    EXPECT_EQ(block.FindProperty(5, 4, 4)[0], 10.0f);
    // Two records share id 6, and the first one added wins.
    EXPECT_EQ(*block.FindFloat(6), 1.5f);
    EXPECT_EQ(block.FindFloat(5), nullptr);
    EXPECT_EQ(block.FindVector(99), nullptr);
}

TEST(MaterialPropertyBlock, ReplacesInPlaceAppendsWhenMissingAndRefusesAnotherShape)
{
    MaterialPropertyBlock block;
    block.AddPropertyFloat(1, 3.0f);
    block.ReplacePropertyFloat(1, 4.0f);
    EXPECT_EQ(block.GetProperties().size(), 1u);
    EXPECT_EQ(*block.FindFloat(1), 4.0f);

    {
        LogCapture log;
        const float vector[4] = {9, 9, 9, 9};
        // Id 1 holds a single float, so a vector is refused with a message and the stored value
        // stays 4.
        block.ReplacePropertyVector(1, vector);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("The material property is different from already stored property."),
                  std::string::npos);
    }
    EXPECT_EQ(block.GetProperties().size(), 1u);
    EXPECT_EQ(*block.FindFloat(1), 4.0f);

    // Id 2 is missing, so a four-component record is appended with component 2 set and the rest 0;
    // the second call changes component 0 and leaves the 7.
    block.ReplacePropertyComponent(2, Word(7.0f), 4, 2);
    const float* added = block.FindVector(2);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added[0], 0.0f);
    EXPECT_EQ(added[1], 0.0f);
    EXPECT_EQ(added[2], 7.0f);
    EXPECT_EQ(added[3], 0.0f);
    block.ReplacePropertyComponent(2, Word(8.0f), 4, 0);
    EXPECT_EQ(block.FindVector(2)[0], 8.0f);
    EXPECT_EQ(block.FindVector(2)[2], 7.0f);

    block.AddPropertyTexture(3, 2, 11);
    block.ReplacePropertyTexture(3, 3, 12);
    EXPECT_EQ(block.GetProperties().back().texDim, 3);
    EXPECT_EQ(block.GetValues()[size_t(block.GetProperties().back().offset)], 12u);
}

TEST(MaterialPropertyBlock, ConvertsColoursButNeverAlphaInALinearProject)
{
    LinearSpace linear;
    MaterialPropertyBlock block;
    const float white[4] = {1, 1, 1, 0.5f};
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    block.AddPropertyColor(1, white);
    block.AddPropertyColor(2, grey);
    // 1 maps to itself on the curve, while 0.5 becomes about 0.214; GetColor turns that back into
    // 0.5.
    EXPECT_EQ(block.FindVector(1)[0], 1.0f);
    EXPECT_EQ(block.FindVector(1)[3], 0.5f);
    EXPECT_NEAR(block.FindVector(2)[0], 0.214f, 0.001f);
    EXPECT_EQ(block.FindVector(2)[3], 1.0f);
    float back[4];
    ASSERT_TRUE(block.GetColor(2, back));
    EXPECT_NEAR(back[0], 0.5f, 0.001f);
    EXPECT_EQ(back[3], 1.0f);
    EXPECT_FALSE(block.GetColor(3, back));

    // One component at a time: red is converted, alpha is stored as given.
    block.ReplacePropertyColorComponent(1, 0.5f, 4, 0);
    block.ReplacePropertyColorComponent(1, 0.5f, 4, 3);
    EXPECT_NEAR(block.FindVector(1)[0], 0.214f, 0.001f);
    EXPECT_EQ(block.FindVector(1)[3], 0.5f);
}

TEST(MaterialPropertyBlock, ABlockOverReceivedMemoryCopiesItBeforeAppending)
{
    // One single-float record for id 4, whose value is word 0 of the array below.
    MaterialPropertyBlock::Property records[1] = {{4, 1, 1, 0, 0, 1, 0}};
    uint32_t words[1] = {Word(6.0f)};
    MaterialPropertyBlock wrapped(records, 1, words, 1);
    EXPECT_EQ(*wrapped.FindFloat(4), 6.0f);
    wrapped.AddPropertyFloat(5, 7.0f);
    EXPECT_EQ(*wrapped.FindFloat(4), 6.0f);
    EXPECT_EQ(*wrapped.FindFloat(5), 7.0f);
    EXPECT_TRUE(wrapped.GetValues().owns_data());
    EXPECT_EQ(records[0].nameIndex, 4); // the received memory is untouched
    EXPECT_EQ(words[0], Word(6.0f));
}
