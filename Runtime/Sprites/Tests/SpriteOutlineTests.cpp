/*
 * Runs the outline generator on pixel blocks drawn in code and checks the paths, mesh, texture
 * rectangle and UV transform it writes. Generate fills a request whose output pointers lead into
 * one Outline, and the coverage check uses that outline's UV transform to bring the vertices back
 * to pixels before comparing them with the alpha bytes. Other tests call the helpers for the pixel
 * rectangle, mesh storage and collinear points directly.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Sprites/SpriteOutline.h"
#include "Runtime/Sprites/Tests/SpriteTestImages.h"

namespace
{
struct Outline
{
    std::vector<OutlinePoints> paths;
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    // A negative size, which no pixel block has, so an output that was never written cannot pass
    // for a result.
    Rectf textureRect{-1, -1, -1, -1};
    Vector4f uvTransform{0, 0, 0, 0};
};

Outline Generate(const std::vector<uint8_t>& pixels, int width, int height, Rectf rect, float detail = -1,
                 unsigned extrude = 0)
{
    Outline out;
    SpriteOutlineRequest request;
    request.pixelsToUnits = 100;
    request.rect = rect;
    request.detail = detail;
    request.extrude = extrude;
    request.outPaths = &out.paths;
    request.outVertices = &out.vertices;
    request.outIndices = &out.indices;
    request.outTextureRect = &out.textureRect;
    request.outUVTransform = &out.uvTransform;
    GenerateSpriteOutlineFromPixels(pixels.data(), width, height, request);
    return out;
}

// The sign of each cross product tells on which side of an edge p lies, and mixed signs put it
// outside. For (0, 0), (4, 0), (0, 4) the point (1, 1) gives 4, 8, 4 and is inside, while (3, 3)
// gives 12, -8, 12 and is outside. A zero counts for neither side, so points on an edge are
// inside, and either winding works.
bool InsideTriangle(Vector2f p, Vector2f a, Vector2f b, Vector2f c)
{
    auto side = [](Vector2f p0, Vector2f p1, Vector2f q) { return (p1.x - p0.x) * (q.y - p0.y) - (p1.y - p0.y) * (q.x - p0.x); };
    float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// Every opaque pixel centre of the block lies in some triangle of the mesh (positions back in pixels).
void ExpectMeshCoversOpaquePixels(const Outline& out, const std::vector<uint8_t>& pixels, int size)
{
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_FALSE(out.indices.empty());
    ASSERT_EQ(0u, out.indices.size() % 3);
    // The scale in x serves both axes here, so the check relies on z being equal to it. With (100,
    // 32, 100, 32) a position of 0.32 is 0.32 * 100 + 32 = pixel 64.
    const float p = out.uvTransform.x, cx = out.uvTransform.y, cy = out.uvTransform.w;
    auto pixel = [&](const SpriteVertex& v) { return Vector2f(v.pos.x * p + cx, v.pos.y * p + cy); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            if (pixels[(size_t(y) * size + x) * 4 + 3] == 0)
                continue;
            bool covered = false;
            for (size_t t = 0; t < out.indices.size() && !covered; t += 3)
                covered = InsideTriangle(Vector2f(x + 0.5f, y + 0.5f), pixel(out.vertices[out.indices[t]]),
                                         pixel(out.vertices[out.indices[t + 1]]), pixel(out.vertices[out.indices[t + 2]]));
            EXPECT_TRUE(covered) << "pixel " << x << "," << y;
        }
}
} // namespace

TEST(SpriteOutline, PixelRectangleIsCutToTheTexture)
{
    // Near sides are rounded down and far sides up, so that partly covered pixels are included:
    // 10.5 + 20 = 30.5 gives 10 to 31. Cutting follows: -3.5 + 10 = 6.5 gives 0 to 7.
    struct Case
    {
        Rectf rect;
        int x0, y0, x1, y1;
    } cases[] = {
        {{10.5f, 0, 20, 20}, 10, 0, 31, 20},
        {{0, 0, 32, 32}, 0, 0, 32, 32},
        {{-3.5f, -2, 10, 10}, 0, 0, 7, 8}, // starts before the pixels: cut at the edge
        {{30, 30, 10, 10}, 30, 30, 32, 32},
        // Ends far left of or below the texture: empty at the near side, never a far side of INT_MIN.
        {{-3e9f, 4, 10, 10}, 0, 4, 0, 14},
        {{4, -3e9f, 10, 10}, 4, 0, 14, 0},
        {{5, 6, -3e9f, -3e9f}, 5, 6, 5, 6},
        {{40, 50, 10, 10}, 40, 50, 40, 50}, // beyond the far edges
    };
    for (const Case& c : cases)
    {
        int x0, y0, x1, y1;
        CalculateSpritePixelRect(32, 32, c.rect, x0, y0, x1, y1);
        EXPECT_EQ(c.x0, x0);
        EXPECT_EQ(c.y0, y0);
        EXPECT_EQ(c.x1, x1);
        EXPECT_EQ(c.y1, y1);
    }
    // Such a rectangle outlines nothing rather than copying from before the pixels.
    const std::vector<uint8_t> opaque = SpriteTestImages::Filled(32, 32, 255);
    EXPECT_TRUE(Generate(opaque, 32, 32, Rectf(5, 6, -3e9f, -3e9f)).paths.empty());
}

TEST(SpriteOutline, FullyTransparentGivesNoPathAndKeepsTheMesh)
{
    std::vector<uint8_t> clear = SpriteTestImages::Filled(48, 40, 0);
    Outline out;
    // These stand for a mesh from an earlier call. With nothing to outline, both arrays have to
    // stay as they are, while the texture rectangle is still written, as the requested one.
    out.vertices.resize(3);
    out.indices = {0, 1, 2};
    SpriteOutlineRequest request;
    request.rect = Rectf(0, 0, 48, 40);
    request.outPaths = &out.paths;
    request.outVertices = &out.vertices;
    request.outIndices = &out.indices;
    request.outTextureRect = &out.textureRect;
    GenerateSpriteOutlineFromPixels(clear.data(), 48, 40, request);
    EXPECT_TRUE(out.paths.empty());
    EXPECT_EQ(Rectf(0, 0, 48, 40), out.textureRect);
    EXPECT_EQ(3u, out.vertices.size());
    EXPECT_EQ(3u, out.indices.size());
}

TEST(SpriteOutline, FullyOpaqueGivesOneOuterPathOverTheBlock)
{
    std::vector<uint8_t> opaque = SpriteTestImages::Filled(64, 64, 255);
    Outline out = Generate(opaque, 64, 64, Rectf(0, 0, 64, 64));
    ASSERT_EQ(1u, out.paths.size());
    EXPECT_EQ(Rectf(0, 0, 64, 64), out.textureRect);
    // 100 is pixelsToUnits and 32 the pivot in pixels, the middle of a 64-pixel side.
    EXPECT_EQ(Vector4f(100, 32, 100, 32), out.uvTransform);
    ExpectMeshCoversOpaquePixels(out, opaque, 64);
}

TEST(SpriteOutline, TightMeshesCoverEveryOpaquePixel)
{
    // The ring runs at a fixed detail because the automatic one (-1) may drop a small hole, and
    // then the second path would be missing.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> pixels;
        size_t paths;
        float detail;
    } cases[] = {
        {"disc", SpriteTestImages::Disc(64, 26), 1, -1},
        {"ring with its hole", SpriteTestImages::Ring(64, 30, 14), 2, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Outline out = Generate(c.pixels, 64, 64, Rectf(0, 0, 64, 64), c.detail);
        EXPECT_EQ(c.paths, out.paths.size());
        ExpectMeshCoversOpaquePixels(out, c.pixels, 64);
        // Vertices lie on whole pixels around the pivot.
        for (const SpriteVertex& v : out.vertices)
        {
            // Rounding leaves a whole number as it is, so equality puts the vertex on a pixel
            // corner. The pivot, at pixel 32, is whole itself and need not be added.
            EXPECT_FLOAT_EQ(std::floor(v.pos.x * 100 + 0.5f), v.pos.x * 100 + 0.0f);
            EXPECT_EQ(0.0f, v.pos.z);
        }
    }
}

TEST(SpriteOutline, ExtrusionAndDetailAreClampedAsTraced)
{
    std::vector<uint8_t> disc = SpriteTestImages::Disc(64, 20);
    auto pathsOf = [&](float detail, unsigned extrude) { return Generate(disc, 64, 64, Rectf(0, 0, 64, 64), detail, extrude).paths; };
    auto same = [](const std::vector<OutlinePoints>& a, const std::vector<OutlinePoints>& b) {
        if (a.size() != b.size())
            return false;
        // std::equal gets both ends of both paths, so paths of different lengths compare as
        // unequal instead of being read past the shorter one's end.
        for (size_t i = 0; i < a.size(); ++i)
            if (!std::equal(a[i].begin(), a[i].end(), b[i].begin(), b[i].end()))
                return false;
        return true;
    };
    EXPECT_TRUE(same(pathsOf(0.5f, 0), pathsOf(0.5f, 1)));
    EXPECT_TRUE(same(pathsOf(0.5f, 100), pathsOf(0.5f, 32)));
    // An extrusion of 0 is traced as 1 and one of 100 as 32. This check keeps the two limits
    // apart; without it, a generator that ignored the extrusion would pass the two above.
    EXPECT_FALSE(same(pathsOf(0.5f, 32), pathsOf(0.5f, 1)));
    EXPECT_TRUE(same(pathsOf(2.0f, 1), pathsOf(1.0f, 1)));
}

TEST(SpriteOutline, AnOriginBeforeTheTextureReadsOnlyItsPixels)
{
    // The block is cut at the texture's edge; a sanitizer build would report the read before the pixels.
    std::vector<uint8_t> opaque = SpriteTestImages::Filled(32, 32, 255);
    // The rectangle runs from -8 to -8 + 40 = 32, so what is left after the cut is the whole
    // texture.
    Outline out = Generate(opaque, 32, 32, Rectf(-8, -8, 40, 40));
    ASSERT_EQ(1u, out.paths.size());
    EXPECT_EQ(Rectf(0, 0, 32, 32), out.textureRect);
}

TEST(SpriteOutline, MeshesBeyondSixteenBitIndicesAreRefused)
{
    std::vector<Vector2f> positions(70000, Vector2f(0, 0));
    std::vector<uint32_t> indices = {0, 1, 69999};
    std::vector<SpriteVertex> vertices(3);
    std::vector<uint16_t> stored = {0, 1, 2};
    LogCapture log;
    // Cut to sixteen bits, index 69999 would become 69999 - 65536 = 4463 and name another vertex.
    // The refusal has to come before either output is touched, so the old mesh stays whole.
    EXPECT_FALSE(StoreSpriteMesh(positions, indices, vertices, stored));
    EXPECT_TRUE(log.Contains("at most 65535"));
    EXPECT_EQ(3u, vertices.size());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), stored);

    positions.resize(3);
    indices = {0, 1, 2};
    EXPECT_TRUE(StoreSpriteMesh(positions, indices, vertices, stored));
    EXPECT_EQ((std::vector<uint16_t>{2, 1, 0}), stored) << "reversed winding";
}

TEST(SpriteOutline, CollinearPointsAreRemoved)
{
    // The path is closed, so its ends are tested across the seam as well: in the second case (1,
    // 0) lies between the last point (0, 0) and the second (2, 0) and is removed. A path of two
    // points is left alone.
    struct Case
    {
        std::vector<Vector2f> in, out;
    } cases[] = {
        {{{0, 0}, {1, 0}, {2, 0}, {2, 2}}, {{0, 0}, {2, 0}, {2, 2}}},
        {{{1, 0}, {2, 0}, {2, 2}, {0, 0}}, {{2, 0}, {2, 2}, {0, 0}}},       // the first point on (last, second)
        {{{0, 0}, {2, 0}, {2, 2}, {1, 1}}, {{0, 0}, {2, 0}, {2, 2}}},       // the last point on (second-to-last, first)
        {{{0, 0}, {3, 0}}, {{0, 0}, {3, 0}}},
    };
    for (Case& c : cases)
    {
        RemoveCollinearPoints(c.in);
        EXPECT_EQ(c.out, c.in);
    }
}
