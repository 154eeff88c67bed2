/*
 * Checks the stored form of a colour gradient and the merged form derived from it. A gradient has
 * eight slots, where the red, green and blue of slot i belong to the colour key at ctime i and its
 * alpha byte to the alpha key at atime i, so one slot can serve two different times. Write and
 * Read carry a gradient through byte streams, which lets the tests compare raw bytes and see the
 * upgrade that reading applies to low key counts. Times are 16-bit, with 65535 as the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Tests/TestTransferStream.h"

namespace
{
std::vector<uint8_t> Write(Gradient& gradient)
{
    TestWriteStream stream;
    gradient.Transfer(stream);
    return stream.bytes;
}

Gradient Read(const std::vector<uint8_t>& bytes)
{
    Gradient gradient;
    TestReadStream stream(bytes);
    gradient.Transfer(stream);
    // 32 bytes of colours, 2 * 16 of times, two count bytes and two of padding: reading must
    // consume exactly these 68.
    EXPECT_EQ(stream.Position(), 68u);
    return gradient;
}
} // namespace

TEST(Gradient, DefaultsAreTwoOpaqueWhiteKeysAtBothEnds)
{
    Gradient g;
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.key[0].GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(g.key[1].GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(g.ctime[0], 0);
    EXPECT_EQ(g.ctime[1], 65535);
    EXPECT_EQ(g.atime[0], 0);
    EXPECT_EQ(g.atime[1], 65535);
    for (int i = 2; i < 8; ++i)
    {
        EXPECT_EQ(g.key[i].GetUInt32(), 0u);
        EXPECT_EQ(g.ctime[i], 0);
        EXPECT_EQ(g.atime[i], 0);
    }

    OptimizedGradient o;
    g.GetOptimizedGradient(o);
    ASSERT_EQ(o.keyCount, 2u);
    EXPECT_EQ(o.colors[0], 0xFFFFFFFFu);
    EXPECT_EQ(o.colors[1], 0xFFFFFFFFu);
    EXPECT_EQ(o.times[1], 65535u);
    // Going one above the floor keeps a full span from falling short: 65535 * 257 = 16842495,
    // which is at least 16777216.
    EXPECT_EQ(o.inverseSpans[1], 257u); // floor(16777216 / 65535) + 1
}

TEST(Gradient, BinaryLayoutIs68BytesInFieldOrder)
{
    Gradient g;
    g.key[2] = ColorRGBA32(0x11, 0x22, 0x33, 0x44);
    g.ctime[2] = 0x1234;
    g.atime[7] = 0xABCD;
    g.m_NumColorKeys = 3;
    g.m_NumAlphaKeys = 5;
    TestWriteStream stream;
    g.Transfer(stream);
    const std::vector<uint8_t>& b = stream.bytes;
    ASSERT_EQ(b.size(), 68u);
    // Colour i starts at 4 * i, ctime i at 32 + 2 * i, atime i at 48 + 2 * i, the counts at 64 and
    // 65. Times are stored low byte first, so 0x1234 appears as 0x34, 0x12.
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 12), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(b[32 + 2], 0xFF); // ctime1 = 65535
    EXPECT_EQ(b[32 + 4], 0x34);
    EXPECT_EQ(b[32 + 5], 0x12);
    EXPECT_EQ(b[48 + 14], 0xCD);
    EXPECT_EQ(b[48 + 15], 0xAB);
    EXPECT_EQ(b[64], 3);
    EXPECT_EQ(b[65], 5);
    EXPECT_EQ(b[66], 0);
    EXPECT_EQ(b[67], 0);

    // Field names in order, each with meta flags 1; the colour keys nest one "rgba".
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i)
    {
        expected.push_back("key" + std::to_string(i));
        expected.push_back("rgba");
    }
    for (const char* prefix : {"ctime", "atime"})
        for (int i = 0; i < 8; ++i)
            expected.push_back(prefix + std::to_string(i));
    expected.push_back("m_NumColorKeys");
    expected.push_back("m_NumAlphaKeys");
    ASSERT_EQ(stream.fields.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(stream.fields[i].first, expected[i]);
        if (expected[i] != "rgba")
        {
            EXPECT_EQ(stream.fields[i].second, 1) << expected[i];
        }
    }

    // Counts of 3 and 5 are high enough to escape the upgrade, so the bytes must come back
    // unchanged.
    Gradient back = Read(b);
    EXPECT_EQ(Write(back), b);
}

TEST(Gradient, ReadingUpgradesTooFewKeys)
{
    Gradient old;
    old.key[0] = ColorRGBA32(10, 20, 30, 40);
    old.key[1] = ColorRGBA32(1, 2, 3, 4);
    old.ctime[0] = 32768;
    // Too few keys of both kinds: slot 1 becomes a copy of slot 0 and the times are reset to the
    // two ends, whatever was stored in them.
    old.m_NumColorKeys = 1;
    old.atime[0] = 100;
    old.atime[1] = 200;
    old.m_NumAlphaKeys = 0;
    Gradient g = Read(Write(old));
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.key[0], ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(g.key[1], ColorRGBA32(10, 20, 30, 40)); // colour copied, then alpha copied
    EXPECT_EQ(g.ctime[0], 0);
    EXPECT_EQ(g.ctime[1], 65535);
    EXPECT_EQ(g.atime[0], 0);
    EXPECT_EQ(g.atime[1], 65535);

    // Only the colour part: key1 keeps its own alpha.
    old.m_NumAlphaKeys = 2;
    Gradient colorOnly = Read(Write(old));
    EXPECT_EQ(colorOnly.key[1], ColorRGBA32(10, 20, 30, 4));
    // The alpha times stay as well, since two alpha keys need no upgrade.
    EXPECT_EQ(colorOnly.atime[0], 100);

    // Two keys of each kind are read unchanged.
    Gradient current;
    current.ctime[0] = 5;
    Gradient same = Read(Write(current));
    EXPECT_EQ(same.ctime[0], 5);
}

TEST(Gradient, OptimizedFormMergesColourAndAlphaTimes)
{
    Gradient g;
    g.key[0] = ColorRGBA32(0, 100, 200, 0);
    g.key[1] = ColorRGBA32(200, 100, 0, 255);
    g.key[2] = ColorRGBA32(0, 0, 0, 255);
    g.key[0].a = 0;
    g.key[1].a = 60;
    // Alpha of the third alpha key; with two colour keys the slot's other bytes go unused.
    g.key[2].a = 255;
    g.m_NumAlphaKeys = 3;
    g.atime[0] = 0;
    g.atime[1] = 32768;
    g.atime[2] = 65535;

    OptimizedGradient o;
    g.GetOptimizedGradient(o);
    ASSERT_EQ(o.keyCount, 3u); // 0 and 65535 are shared: merged once
    EXPECT_EQ(o.times[0], 0u);
    EXPECT_EQ(o.times[1], 32768u);
    EXPECT_EQ(o.times[2], 65535u);
    EXPECT_EQ(o.colors[0], ColorRGBA32(0, 100, 200, 0).GetUInt32());
    // Halfway: fraction 128, byte + ((other - byte) * 128 >> 8).
    EXPECT_EQ(o.colors[1], ColorRGBA32(100, 100, 100, 60).GetUInt32());
    EXPECT_EQ(o.colors[2], ColorRGBA32(200, 100, 0, 255).GetUInt32());
    // Entry i belongs to the span that ends at key i, so the first key has none. The other two
    // both give 512 + 1 = 513.
    EXPECT_EQ(o.inverseSpans[0], 0u);
    EXPECT_EQ(o.inverseSpans[1], 16777216u / 32768u + 1);
    EXPECT_EQ(o.inverseSpans[2], 16777216u / 32767u + 1);
}

TEST(Gradient, OptimizedFormInterpolatesDownwardsAndClampsToTheKeys)
{
    // Colour keys inside the axis and falling bytes: before the first key the first colour holds, and a
    // falling byte interpolates with the floor of the negative step.
    Gradient g;
    g.key[0] = ColorRGBA32(255, 0, 255, 255);
    g.key[1] = ColorRGBA32(0, 255, 1, 0);
    g.ctime[0] = 1000;
    g.ctime[1] = 2000;
    g.atime[0] = 1000;
    g.atime[1] = 2000;
    g.m_NumColorKeys = 2;
    g.m_NumAlphaKeys = 2;
    g.ctime[2] = 0;

    // Add a third alpha key at 0 outside the colour range to force a clamped colour sample.
    g.m_NumAlphaKeys = 3;
    g.atime[0] = 0;
    g.atime[1] = 1500;
    g.atime[2] = 2000;
    g.key[2].a = 9;
    OptimizedGradient o;
    g.GetOptimizedGradient(o);
    // Colour times 1000 and 2000 and alpha times 0, 1500 and 2000 merge into four, with 2000
    // shared.
    ASSERT_EQ(o.keyCount, 4u);
    const uint32_t expectedTimes[] = {0, 1000, 1500, 2000};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(o.times[i], expectedTimes[i]);

    ColorRGBA32 c;
    c.SetUInt32(o.colors[0]);
    EXPECT_EQ(c, ColorRGBA32(255, 0, 255, 255)); // colour clamped to the first key, alpha of alpha key 0
    // Colour at 1500: f = (500 * 65536 / 1000) >> 8 = 128.
    c.SetUInt32(o.colors[2]);
    // -255 * 128 = -32640, and shifting right by 8 rounds down to -128, so red is 127. A division
    // would round towards zero and give 128.
    EXPECT_EQ(c.r, 255 + ((0 - 255) * 128 >> 8));
    EXPECT_EQ(c.g, 0 + ((255 - 0) * 128 >> 8));
    EXPECT_EQ(c.b, 255 + ((1 - 255) * 128 >> 8));
    EXPECT_EQ(c.a, 0); // alpha key 1 (slot 1's A byte) at 1500
    c.SetUInt32(o.colors[3]);
    EXPECT_EQ(c.a, 9);
}

TEST(Gradient, FewerThanTwoKeysGiveWhiteOrTheColourAlpha)
{
    Gradient g;
    g.key[0] = ColorRGBA32(10, 20, 30, 40);
    g.key[1] = ColorRGBA32(50, 60, 70, 80);
    g.m_NumAlphaKeys = 1;
    OptimizedGradient o;
    g.GetOptimizedGradient(o);
    ASSERT_EQ(o.keyCount, 2u);
    EXPECT_EQ(o.colors[1], ColorRGBA32(50, 60, 70, 80).GetUInt32()); // A from the colour interpolation

    g.m_NumColorKeys = 1;
    g.m_NumAlphaKeys = 2;
    g.GetOptimizedGradient(o);
    // With one colour key the colour is white while the alpha keys still count, here 40 from slot
    // 0.
    EXPECT_EQ(o.colors[0], ColorRGBA32(255, 255, 255, 40).GetUInt32());

    // Damaged counts stay within the eight slots.
    g.m_NumColorKeys = 200;
    g.m_NumAlphaKeys = 200;
    // Eight colour and eight alpha times can merge into at most 16 entries.
    g.GetOptimizedGradient(o);
    EXPECT_LE(o.keyCount, 16u);
}
