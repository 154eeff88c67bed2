#include <gtest/gtest.h>

#include "Runtime/Shaders/CombinerKey.h"

TEST(CombinerKey, DecodesBothForms)
{
    struct Case
    {
        uint32_t key;
        int flag;
        int operation;
        int sources[3];
        int operands[3];
        int scale;
    };
    const Case cases[] = {
        // Two-source: multiply texture by previous, scale 1.
        {0x01000100u | (1u << 0) | (0u << 16), 1, 1, {0, 1, 0}, {0, 0, 0}, 1},
        // Every two-source field at a distinct value.
        {(4u << 24) | (3u << 18) | (2u << 16) | (4u << 8) | (2u << 2) | 3u, 0, 4, {2, 3, 0}, {3, 2, 0}, 4},
        // Operands above 3 are kept as they are.
        {(63u << 18) | (1u << 16) | (63u << 2), 0, 0, {1, 0, 0}, {63, 63, 0}, 0},
        // Three-source, bits 13-14 = 0: lerp with source 2 from bits 8-9, operand alpha.
        {0x01000000u | 0x8000u | (3u << 8) | (1u << 16) | 2u, 0, 5, {1, 2, 3}, {0, 0, 1}, 1},
        // Bit 11: one minus alpha; bit 12: plus 4; index 1: multiply-add.
        {0x8000u | (1u << 13) | (1u << 11) | (2u << 8), 0, 8, {0, 0, 2}, {0, 0, 3}, 0},
        {0x8000u | (1u << 13) | (1u << 12), 0, 8, {0, 0, 0}, {0, 0, 5}, 0},
        {0x8000u | (3u << 13) | (1u << 12) | (1u << 11), 0, 9, {0, 0, 0}, {0, 0, 7}, 0},
        // Index 2 is operation 10 with the flag, lerp without it.
        {0x8000u | (2u << 13), 1, 10, {0, 0, 0}, {0, 0, 1}, 0},
        {0x8000u | (2u << 13), 0, 5, {0, 0, 0}, {0, 0, 1}, 0},
        // Scale uses all top eight bits.
        {0xFF000000u | (3u << 8), 0, 3, {0, 0, 0}, {0, 0, 0}, 255},
    };
    for (const Case& c : cases)
    {
        int operation = -1, scale = -1;
        int sources[3] = {-1, -1, -1}, operands[3] = {-1, -1, -1};
        DecodeCombinerKey(c.key, operation, sources, operands, scale, c.flag);
        SCOPED_TRACE(testing::Message() << std::hex << "key 0x" << c.key);
        EXPECT_EQ(operation, c.operation);
        EXPECT_EQ(scale, c.scale);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(sources[i], c.sources[i]) << "source " << i;
            EXPECT_EQ(operands[i], c.operands[i]) << "operand " << i;
        }
    }
}
