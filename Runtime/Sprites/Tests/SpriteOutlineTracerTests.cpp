/*
 * Checks the way from pixels to simplified outlines stage by stage: the bit grid, the corner
 * bitmap grown from the alpha values, the walk that takes boundaries out of that bitmap, and the
 * simplification of a single path. Begin has to come before FindNextPath, which erases what it
 * finds, so repeated calls move on to the next boundary until one returns false. Trace does the
 * whole work in one call and leaves the results in GetPaths.
 */
#include <gtest/gtest.h>

#include "Runtime/Sprites/SpriteOutlineTracer.h"
#include "Runtime/Sprites/Tests/SpriteTestImages.h"

namespace
{
std::vector<uint8_t> SinglePixel(int size, int x, int y)
{
    std::vector<uint8_t> pixels(size_t(size) * size * 4, 0);
    // Only the alpha byte is set and the colour stays 0, so the pixel is solid by its alpha alone.
    pixels[(size_t(y) * size + x) * 4 + 3] = 255;
    return pixels;
}

int CountSign(const std::vector<OutlinePath>& paths, char sign)
{
    int n = 0;
    for (const OutlinePath& path : paths)
        n += path.sign == sign;
    return n;
}
} // namespace

TEST(Bitmap, CellsOutsideReadClearAndIgnoreWrites)
{
    // A width of 33 goes past one 32-cell word, so column 32 also tests the step into the next
    // word. The three writes that follow each miss the grid by one cell: left, right and past the
    // last row.
    Bitmap bitmap(33, 2);
    bitmap.Set(-1, 0);
    bitmap.Set(33, 1);
    bitmap.Toggle(0, 2);
    int x, y;
    EXPECT_FALSE(bitmap.FindFirstSet(x, y));
    bitmap.Set(32, 0);
    bitmap.Set(1, 1);
    // (32, 0) has to be found before (1, 1), as the whole of row 0 comes before row 1 whatever the
    // columns are.
    ASSERT_TRUE(bitmap.FindFirstSet(x, y));
    EXPECT_EQ(32, x);
    EXPECT_EQ(0, y);
    bitmap.Toggle(32, 0);
    ASSERT_TRUE(bitmap.FindFirstSet(x, y));
    EXPECT_EQ(1, x);
    EXPECT_EQ(1, y);
    EXPECT_FALSE(bitmap.Get(-5, -5));
}

TEST(SpriteOutlineTracer, ASinglePixelGrowsIntoACrossWalkedCornerByCorner)
{
    std::vector<uint8_t> pixels = SinglePixel(16, 5, 5);
    Bitmap corners = BuildCornerBitmap(pixels.data(), 16, 16, 0, 1);
    // Corners lie on the lines between pixels, so a row of 16 pixels has 17 of them.
    EXPECT_EQ(17, corners.GetWidth());
    // The cross of five pixels around (5, 5).
    const int solid[5][2] = {{5, 4}, {4, 5}, {5, 5}, {6, 5}, {5, 6}};
    // Pixel (x, y) has the corners (x, y) to (x + 1, y + 1), so each of the five sets four bits,
    // many of them shared.
    for (auto& pixel : solid)
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                EXPECT_TRUE(corners.Get(pixel[0] + dx, pixel[1] + dy));
    // The four pixels that meet at (4, 4) are (3, 3), (4, 3), (3, 4) and (4, 4), and none is in
    // the cross. The same holds at (7, 7).
    EXPECT_FALSE(corners.Get(4, 4));
    EXPECT_FALSE(corners.Get(7, 7));

    SpriteOutlineTracer tracer;
    tracer.Begin(corners);
    SpriteOutlineTracer::Boundary boundary;
    ASSERT_TRUE(tracer.FindNextPath(boundary));
    EXPECT_EQ(OutlinePath::kOuter, boundary.sign);
    // The walk cuts straight across the notches of the cross. The box from (4, 4) to (7, 7) has
    // area 9 and loses four triangles of 0.5, which leaves 7 and not the 5 of the pixels
    // themselves.
    EXPECT_FLOAT_EQ(7.0f, boundary.area);
    std::vector<Vector2f> walk = {{5, 4}, {6, 4}, {7, 5}, {7, 6}, {6, 7}, {5, 7}, {4, 6}, {4, 5}};
    // Outer paths run with positive area: the walk is reported reversed when it ran the other way.
    std::vector<Vector2f> points = boundary.points;
    if (points.front() != walk.front())
        std::reverse(walk.begin() + 1, walk.end());
    EXPECT_EQ(walk, points);
    EXPECT_FALSE(tracer.FindNextPath(boundary)) << "the boundary was erased from the working bitmap";
}

TEST(SpriteOutlineTracer, BoundariesBelowFourPixelsAreDroppedAndErased)
{
    Bitmap corners(8, 8);
    // One pixel's four corners: area 1.
    corners.Set(2, 2);
    corners.Set(3, 2);
    corners.Set(2, 3);
    corners.Set(3, 3);
    SpriteOutlineTracer tracer;
    tracer.Begin(corners);
    SpriteOutlineTracer::Boundary boundary;
    // The dropped boundary has to be erased as well, or a search for the first set cell would come
    // upon the same four corners again.
    EXPECT_FALSE(tracer.FindNextPath(boundary));
}

TEST(SpriteOutlineTracer, HolesFollowTheDetailAndTheHoleSwitch)
{
    // A ring on 64 x 64 whose hole covers far less than a quarter of the block.
    std::vector<uint8_t> ring = SpriteTestImages::Ring(64, 28, 10);
    // The hole of radius 10 covers about 314 of the 4096 pixels, under 8 percent. The outer path
    // is expected in each case, so only the hole count answers to the two settings.
    struct Case
    {
        float detail;
        bool holeDetection;
        int outer, holes;
    } cases[] = {
        {-1, true, 1, 0},   // automatic detail drops small holes
        {0.5f, true, 1, 1}, // a fixed detail keeps them
        {0.5f, false, 1, 0},
    };
    for (const Case& c : cases)
    {
        SpriteOutlineTracer tracer;
        tracer.Trace(ring.data(), 64, 64, c.detail, 0, c.holeDetection, 1, 1.0f);
        EXPECT_EQ(c.outer, CountSign(tracer.GetPaths(), OutlinePath::kOuter)) << c.detail << " " << c.holeDetection;
        EXPECT_EQ(c.holes, CountSign(tracer.GetPaths(), OutlinePath::kHole)) << c.detail << " " << c.holeDetection;
        for (const OutlinePath& path : tracer.GetPaths())
            for (const OutlinePoint& p : path.points)
            {
                EXPECT_EQ(std::floor(p.x), p.x);
                EXPECT_EQ(std::floor(p.y), p.y);
            }
    }
}

TEST(OutlineSimplifier, AFourPointPathIsKeptButAnOuterOneIsClipped)
{
    // A square staircase pushed outward by one pixel sticks out of its block: the clip brings it back.
    std::vector<Vector2f> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    OutlinePath outer(square, 4, 4, OutlinePath::kOuter, 16, 1.0f);
    ASSERT_EQ(4u, outer.polygon.size());
    // Four points are too few to simplify, so what changes the points here is the clip to the 4 x
    // 4 block.
    outer.Simplify(0);
    ASSERT_GE(outer.points.size(), 4u);
    for (const OutlinePoint& p : outer.points)
    {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 4);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 4);
    }
    // A hole is not clipped, and an offset of 0 does not push it, so the count shows the
    // simplifier alone.
    OutlinePath hole(square, 4, 4, OutlinePath::kHole, 16, 0.0f);
    hole.Simplify(0);
    EXPECT_EQ(4u, hole.points.size());
}

TEST(OutlineSimplifier, KeepingEveryPointRemovesAtMostOne)
{
    std::vector<uint8_t> disc = SpriteTestImages::Disc(64, 24);
    SpriteOutlineTracer tracer;
    tracer.Trace(disc.data(), 64, 64, 0.0f, 0, true, 1, 1.0f);
    ASSERT_EQ(1u, tracer.GetPaths().size());
    OutlinePath path = tracer.GetPaths()[0];
    path.sign = OutlinePath::kHole; // no clip, so the count shows the removals alone
    size_t n = path.polygon.size();
    ASSERT_GE(n, 5u);
    // n - 1 is the bound both ways: a detail of 0 may end with n or n - 1 points, while a detail
    // of 1 has to go below n - 1 and still stop at four or more.
    path.Simplify(0.0f);
    EXPECT_GE(path.points.size(), n - 1);
    path.Simplify(1.0f);
    EXPECT_LT(path.points.size(), n - 1);
    EXPECT_GE(path.points.size(), 4u);
}

TEST(OutlineSimplifier, SegmentsCrossingTheOutlineAreFound)
{
    std::vector<Vector2f> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    OutlinePath path(square, 10, 10, OutlinePath::kHole, 100, 0.0f);
    // Simplify has not run on this path, so the test puts the square into points itself as the
    // outline to cross.
    path.points.clear();
    for (Vector2f p : square)
        path.points.emplace_back(p.x, p.y);
    // This segment crosses the edge y = 0 at (5, 0). The next one lies wholly inside the square
    // and meets no edge.
    EXPECT_TRUE(path.SegmentIntersects({5, -5}, {5, 5}));
    EXPECT_FALSE(path.SegmentIntersects({2, 2}, {8, 8}));
    // Edges sharing an end point with the segment do not count.
    EXPECT_FALSE(path.SegmentIntersects({0, 0}, {10, 10}));
}

TEST(OutlineSimplifier, RemovalsNeverCutIntoTheSolidArea)
{
    // Every pixel centre of the disc stays inside the simplified outline: removals only add area.
    std::vector<uint8_t> disc = SpriteTestImages::Disc(64, 24);
    SpriteOutlineTracer tracer;
    tracer.Trace(disc.data(), 64, 64, 1.0f, 0, true, 1, 1.0f);
    ASSERT_EQ(1u, tracer.GetPaths().size());
    const std::vector<OutlinePoint>& points = tracer.GetPaths()[0].points;
    // Asks that more than half of the points are gone, since an outline that was hardly simplified
    // would pass the test below without proving much.
    ASSERT_LT(points.size(), tracer.GetPaths()[0].polygon.size() / 2);
    // Even-odd test: each edge that crosses the line at height y to the right of x flips the
    // result. For a square from (0, 0) to (4, 4) and the point (1.5, 1.5) only the edge at x = 4
    // flips it, so the point is inside. The first condition lets through only edges whose ends
    // differ in y, which keeps the division from being by zero.
    auto inside = [&points](float x, float y) {
        bool in = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
            if ((points[i].y > y) != (points[j].y > y) &&
                x < (points[j].x - points[i].x) * (y - points[i].y) / (points[j].y - points[i].y) + points[i].x)
                in = !in;
        return in;
    };
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            if (disc[(size_t(y) * 64 + x) * 4 + 3] == 0)
                continue;
            EXPECT_TRUE(inside(x + 0.5f, y + 0.5f)) << x << "," << y;
        }
}
