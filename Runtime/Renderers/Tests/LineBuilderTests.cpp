/*
 * Builds line strips on the CPU and checks their vertices, texture coordinates, bounds and
 * colours. Build gives the line builder a vertex array and bounds to fill and returns both as a
 * Strip. Point i owns vertices 2 * i and 2 * i + 1, one on each side of the line, and the index
 * arithmetic in the tests rests on that layout. The last test also calls the gradient sampler
 * directly, then checks that a strip takes its colours from the table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Renderers/LineBuilder.h"

namespace
{
struct Strip
{
    std::vector<LineStripVertex> vertices;
    LineStripBounds bounds;
};

// Takes the parameters by value, so the output pointers set here, which point into a local, never
// reach the caller's copy.
Strip Build(LineParameters params, const std::vector<Vector3f>& points)
{
    Strip strip;
    // Sized before data() is taken: the builder writes through a raw pointer and can't grow the
    // vector.
    strip.vertices.resize(points.size() * 2);
    strip.bounds.SetEmpty();
    params.outVertices = strip.vertices.data();
    params.bounds = &strip.bounds;
    BuildLineStrip(params, points.data(), int(points.size()));
    return strip;
}

// The full width at a point, the distance between its two vertices, not the half width.
float SideLength(const Strip& s, int point)
{
    const Vector3f d = s.vertices[2 * point + 1].vert - s.vertices[2 * point].vert;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
} // namespace

TEST(LineStrip, TwoPointsMakeOneQuadAcrossTheLine)
{
    // A line along x, 5 units in front of a camera looking down -z.
    LineParameters params;
    params.startWidth = 2.0f;
    params.endWidth = 0.5f;
    const Strip s = Build(params, {{0, 0, -5}, {4, 0, -5}});
    ASSERT_EQ(s.vertices.size(), 4u);

    // The side is perpendicular to the segment in the view plane; the second point keeps the first
    // segment's direction.
    const float expected[4][3] = {{0, -1, -5}, {0, 1, -5}, {4, -0.25f, -5}, {4, 0.25f, -5}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(s.vertices[i].vert.x, expected[i][0], 1e-6f) << i;
        EXPECT_NEAR(s.vertices[i].vert.y, expected[i][1], 1e-6f) << i;
        EXPECT_FLOAT_EQ(s.vertices[i].vert.z, expected[i][2]) << i;
    }
    // The first coordinate runs from 0 at the first point to 1 at the last; the second tells the
    // two sides apart.
    EXPECT_EQ(s.vertices[0].uv, Vector2f(0, 1));
    EXPECT_EQ(s.vertices[1].uv, Vector2f(0, 0));
    EXPECT_EQ(s.vertices[2].uv, Vector2f(1, 1));
    EXPECT_EQ(s.vertices[3].uv, Vector2f(1, 0));
}

TEST(LineStrip, RibbonIsBuiltInTheViewSpaceButBoundsHoldTheWorldPoints)
{
    LineParameters params;
    params.cameraTransform.SetTranslate(Vector3f(10, 20, 30));
    params.startWidth = params.endWidth = 3.0f;
    const std::vector<Vector3f> points = {{0, 0, -5}, {0, 2, -5}, {1, 3, -6}, {-2, 1, -4}};
    const Strip s = Build(params, points);

    for (size_t i = 0; i < points.size(); ++i)
    {
        // The two vertices lie evenly about the transformed point, so their midpoint gives it
        // back: (0, 0, -5) becomes (10, 20, 25).
        const Vector3f mid = (s.vertices[2 * i].vert + s.vertices[2 * i + 1].vert) * 0.5f;
        const Vector3f q = params.cameraTransform.MultiplyPoint3(points[i]);
        EXPECT_NEAR(mid.x, q.x, 1e-4f);
        EXPECT_NEAR(mid.y, q.y, 1e-4f);
        EXPECT_FLOAT_EQ(mid.z, q.z);
        // Equal widths give the same half width everywhere, in the view matrix's space; no depth offset.
        EXPECT_NEAR(SideLength(s, int(i)), 3.0f, 1e-4f) << i;
        EXPECT_EQ(s.vertices[2 * i].vert.z, s.vertices[2 * i + 1].vert.z);
    }
    // Neither the translation nor the width of 3 enters the bounds: the lowest x is the fourth
    // point's own -2, where the transformed points would give 8.
    EXPECT_EQ(s.bounds.min[0], -2.0f);
    EXPECT_EQ(s.bounds.min[1], 0.0f);
    EXPECT_EQ(s.bounds.min[2], -6.0f);
    EXPECT_EQ(s.bounds.max[0], 1.0f);
    EXPECT_EQ(s.bounds.max[1], 3.0f);
    EXPECT_EQ(s.bounds.max[2], -4.0f);
}

TEST(LineStrip, SegmentPointingAtTheViewerHasNoWidth)
{
    // Both points on the view axis: the cross product of a point with its direction vanishes.
    LineParameters params;
    const Strip s = Build(params, {{0, 0, -2}, {0, 0, -8}});
    for (const LineStripVertex& v : s.vertices)
    {
        // Normalising a zero vector would divide 0 by 0, and the NaN would spread to the
        // positions. Both vertices must fall on the point instead.
        EXPECT_FALSE(std::isnan(v.vert.x));
        EXPECT_EQ(v.vert.x, 0.0f);
        EXPECT_EQ(v.vert.y, 0.0f);
    }
    EXPECT_EQ(SideLength(s, 0), 0.0f);
}

TEST(LineStrip, ColoursMixStartToEndWithoutATable)
{
    LineParameters params;
    params.color1 = ColorRGBA32(255, 0, 100, 255);
    params.color2 = ColorRGBA32(0, 255, 200, 0);
    const Strip s = Build(params, {{0, 0, -5}, {1, 0, -5}, {2, 0, -5}});
    EXPECT_EQ(s.vertices[0].color, params.color1);
    EXPECT_EQ(s.vertices[1].color, params.color1);
    // The middle point is halfway: 255 to 0 gives 127.5, rounded up to 128, and 100 to 200 gives
    // 150. Alpha is mixed like the other components.
    EXPECT_EQ(s.vertices[2].color, ColorRGBA32(128, 128, 150, 128));
    EXPECT_EQ(s.vertices[5].color, params.color2);
}

TEST(LineStrip, FiveColourTableInIntegerSteps)
{
    const uint32_t table[5] = {ColorRGBA32(0, 0, 0, 0).GetUInt32(), ColorRGBA32(255, 255, 255, 255).GetUInt32(),
                               ColorRGBA32(10, 20, 30, 40).GetUInt32(), ColorRGBA32(200, 100, 50, 25).GetUInt32(),
                               ColorRGBA32(255, 255, 255, 0).GetUInt32()};
    struct Case
    {
        float t;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        {0.0f, ColorRGBA32(0, 0, 0, 0)},
        {0.25f, ColorRGBA32(254, 254, 254, 254)}, // k = 65535: entry 0, fraction 255
        {0.125f, ColorRGBA32(126, 126, 126, 126)}, // fraction 127: 255 * 127 / 256 = 126.5
        // t = 1 reads entries 3 and 4 with fraction 255; a falling alpha reaches 0 (the step floors).
        {1.0f, ColorRGBA32(254, 254, 254, 0)},
    };
    // For t = 1, red is 200 + floor(55 * 255 / 256) = 254 and alpha is 25 + floor(-25 * 255 / 256)
    // = 25 - 25 = 0; rounding towards zero would leave an alpha of 1. Staying on entries 3 and 4
    // also keeps the read inside the five-entry table.
    for (const Case& c : cases)
        EXPECT_EQ(SampleLineGradient(table, c.t), c.expected) << c.t;

    LineParameters params;
    params.gradient = table;
    params.color1 = ColorRGBA32(1, 2, 3, 4); // ignored with a table
    // With two points the strip samples the table at t = 0 and t = 1, so its ends must match the
    // first and last cases above.
    const Strip s = Build(params, {{0, 0, -5}, {1, 0, -5}});
    EXPECT_EQ(s.vertices[0].color, ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(s.vertices[3].color, ColorRGBA32(254, 254, 254, 0));
}
