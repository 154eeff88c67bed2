/*
 * Checks the path set of Polygon2D on its own, with no sprite or texture: its default square,
 * setting paths by index, and moving the points. Each test builds its own set, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Sprites/Polygon2D.h"

namespace
{
std::vector<Vector2f> Points(const Polygon2D::Path& path) { return std::vector<Vector2f>(path.begin(), path.end()); }
}

TEST(Polygon2D, ANewSetIsTheSquareAroundTheOrigin)
{
    Polygon2D polygon;
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ((std::vector<Vector2f>{{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}), Points(polygon.GetPath(0)));
    polygon.SetPathCount(3);
    polygon.Reset();
    EXPECT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ(4, polygon.GetPointCount(0));
}

TEST(Polygon2D, SetPathReplacesOrRefusesOutOfBounds)
{
    const Vector2f triangle[] = {{0, 0}, {1, 0}, {0, 1}};
    Polygon2D polygon;
    // On an empty set index 0 is accepted and adds the first path, so the count goes from 0 to 1.
    polygon.SetPathCount(0);
    polygon.SetPath(0, triangle, 3);
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ((std::vector<Vector2f>(triangle, triangle + 3)), Points(polygon.GetPath(0)));

    polygon.SetPathCount(2);
    // Index 2 equals the count and is refused. A refusal changes nothing: path 0 keeps its three
    // points and path 1 stays empty.
    for (int index : {2, -1})
    {
        LogCapture log;
        polygon.SetPath(index, triangle, 3);
        EXPECT_TRUE(log.Contains("Failed setting path. Index is out of bounds.")) << index;
        EXPECT_EQ(2, polygon.GetPathCount());
        EXPECT_EQ(3, polygon.GetPointCount(0));
        EXPECT_EQ(0, polygon.GetPointCount(1));
    }
}

TEST(Polygon2D, TranslateMovesEveryPoint)
{
    Polygon2D polygon;
    polygon.Translate(Vector2f(0.5f, 0));
    EXPECT_EQ((std::vector<Vector2f>{{-0.5f, -1}, {-0.5f, 1}, {1.5f, 1}, {1.5f, -1}}), Points(polygon.GetPath(0)));
}
