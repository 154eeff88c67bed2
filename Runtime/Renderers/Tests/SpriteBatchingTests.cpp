#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Renderers/SpriteRenderer.h"

namespace
{
uint8_t Byte(uint32_t packed, int i) { return uint8_t(packed >> (8 * i)); }

TEST(SpriteVertexColor, PacksClampedComponentsInTheActiveColourSpace)
{
    struct Case
    {
        ColorRGBAf color;
        bool linear;
        uint8_t r, g, b, a;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, false, 128, 128, 128, 128},
        // r, g, b to linear (0.214 packs to 55), alpha as it is.
        {{0.5f, 0.5f, 0.5f, 0.5f}, true, 55, 55, 55, 128},
        // Above 1 is raised to 2.4 directly and clamps; below 0 clamps to 0.
        {{1.5f, -0.25f, 0.0f, 2.0f}, true, 255, 0, 0, 255},
        {{1.0f, 0.02f, 0.04045f, 0.0f}, true, 255, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        const uint32_t packed = PackSpriteVertexColor(c.color, c.linear);
        EXPECT_EQ(Byte(packed, 0), c.r);
        EXPECT_EQ(Byte(packed, 1), c.g);
        EXPECT_EQ(Byte(packed, 2), c.b);
        EXPECT_EQ(Byte(packed, 3), c.a);
    }
}

std::vector<SpriteBatchRun> Split(const std::vector<uint32_t>& indices)
{
    std::vector<uint32_t> vertices(indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        vertices[i] = indices[i] / 3;
    std::vector<SpriteBatchRun> runs(indices.size() + 1);
    runs.resize(SplitSpriteBatches(indices.data(), vertices.data(), indices.size(), runs.data()));
    return runs;
}

TEST(SpriteBatchRuns, RunsHoldAtMost2048IndicesAndLargeSpritesGoAlone)
{
    // 1000 + 1000 fit, the third opens a new run.
    std::vector<SpriteBatchRun> runs = Split({1000, 1000, 1000});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 0u);
    EXPECT_EQ(runs[0].count, 2u);
    EXPECT_EQ(runs[0].indexCount, 2000u);
    EXPECT_EQ(runs[0].vertexCount, 666u);
    EXPECT_EQ(runs[1].first, 2u);
    EXPECT_EQ(runs[1].count, 1u);

    // Exactly 2048 stays one run; 2049 does not.
    EXPECT_EQ(Split({1024, 1024}).size(), 1u);
    EXPECT_EQ(Split({1024, 1025}).size(), 2u);

    // A sprite beyond the limit is drawn alone, between its neighbours' runs.
    runs = Split({6, 3000, 6, 6});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].count, 1u);
    EXPECT_EQ(runs[1].first, 1u);
    EXPECT_EQ(runs[1].count, 1u);
    EXPECT_EQ(runs[1].indexCount, 3000u);
    EXPECT_EQ(runs[2].first, 2u);
    EXPECT_EQ(runs[2].count, 2u);

    // Entries without a sprite count for nothing and never split a run.
    runs = Split({0, 2048, 0});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].count, 3u);
    EXPECT_TRUE(Split({}).empty());
}

TEST(SpriteVertices, AreTransformedWithColourAndTheMatrixAxesAsNormalAndTangent)
{
    // Source: position (1, 2, 0), uv (0.25, 0.75).
    const float source[5] = {1, 2, 0, 0.25f, 0.75f};
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2; // x axis (2, 0, 0)
    m.Get(0, 3) = 10;
    const uint32_t color = 0x80402010u;

    float out[15];
    std::memset(out, 0xCD, sizeof(out));
    const uint32_t stride = 12 + 12 + 4 + 8 + 16;
    TransformSpriteVertices(m.GetPtr(), reinterpret_cast<const uint8_t*>(source), 1, reinterpret_cast<uint8_t*>(out),
                            stride, color, true, true);
    const float expected[] = {12, 2, 0, /*normal*/ -0.0f, -0.0f, -1, /*colour*/ 0, /*uv*/ 0.25f, 0.75f,
                              /*tangent*/ 2, 0, 0, -1};
    for (int i = 0; i < 13; ++i)
    {
        if (i == 6)
            continue;
        EXPECT_FLOAT_EQ(out[i], expected[i]) << "float " << i;
    }
    uint32_t written;
    std::memcpy(&written, &out[6], 4);
    EXPECT_EQ(written, color);

    // Without normal and tangent: position, colour, uv, packed at a stride of 24.
    float small[6];
    TransformSpriteVertices(m.GetPtr(), reinterpret_cast<const uint8_t*>(source), 1, reinterpret_cast<uint8_t*>(small),
                            24, color, false, false);
    EXPECT_FLOAT_EQ(small[0], 12);
    std::memcpy(&written, &small[3], 4);
    EXPECT_EQ(written, color);
    EXPECT_FLOAT_EQ(small[4], 0.25f);
    EXPECT_FLOAT_EQ(small[5], 0.75f);
}
} // namespace
