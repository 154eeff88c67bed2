/*
 * Checks the geometry helpers on a unit square, small triangles and a unit box whose answers can
 * be worked out by hand. Each test calls the functions directly and shares nothing but the
 * constant square, with most cases placed on borders, where inside and outside are decided.
 */
#include <gtest/gtest.h>

#include "Runtime/NavMesh/NavMeshGeometry.h"

namespace
{
// Edge i runs from vertex i to the next, so edge 0 is x = 0, edge 1 is z = 1, edge 2 is x = 1 and
// edge 3 is z = 0. The edge numbers expected below rely on this order.
const Vector3f kGeoSquare[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
}

TEST(NavMeshGeometry, HeightOnTriangleAcceptsPointsOnTheEdgeAndRejectsOutside)
{
    // The plane through these points has the height 4x + 2z, so (0.25, 0.25) gives 1 + 0.5 = 1.5.
    const Vector3f a(0, 0, 0), b(0, 2, 1), c(1, 4, 0);
    float h = -1.0f;
    EXPECT_TRUE(HeightOnTriangle(Vector3f(0.5f, 0, 0), a, b, c, h)); // on edge ac
    EXPECT_FLOAT_EQ(h, 2.0f);
    EXPECT_TRUE(HeightOnTriangle(Vector3f(0.25f, 0, 0.25f), a, b, c, h));
    EXPECT_FLOAT_EQ(h, 1.5f);
    EXPECT_FALSE(HeightOnTriangle(Vector3f(1, 0, 1), a, b, c, h));
}

TEST(NavMeshGeometry, ClosestPointOnTriangleByRegion)
{
    const Vector3f a(0, 0, 0), b(0, 0, 1), c(1, 0, 0);
    const struct
    {
        Vector3f p, expected;
    } cases[] = {
        {{-1, 0, -1}, {0, 0, 0}},        // vertex a
        {{0, 0, 3}, {0, 0, 1}},          // vertex b
        {{-1, 0, 0.5f}, {0, 0, 0.5f}},   // edge ab
        {{0.25f, 3, 0.25f}, {0.25f, 0, 0.25f}}, // interior
        {{1, 0, 1}, {0.5f, 0, 0.5f}},    // edge bc
    };
    for (const auto& c0 : cases)
    {
        const Vector3f r = ClosestPointOnTriangle(c0.p, a, b, c);
        EXPECT_NEAR(r.x, c0.expected.x, 1e-6f);
        EXPECT_NEAR(r.y, c0.expected.y, 1e-6f);
        EXPECT_NEAR(r.z, c0.expected.z, 1e-6f);
    }
}

TEST(NavMeshGeometry, SegmentsAndPolygons)
{
    float t;
    // A segment of no length must not divide by zero: it acts as a point with t = 0, and 3 * 3 + 4
    // * 4 = 25.
    EXPECT_FLOAT_EQ(PointSegmentDistanceSquared2D(Vector3f(3, 0, 4), Vector3f(0, 0, 0), Vector3f(0, 0, 0), t), 25.0f);
    EXPECT_EQ(t, 0.0f);

    float tmin, tmax;
    int entering, leaving;
    // Both ends are inside, so no edge is crossed and both indices stay -1.
    EXPECT_TRUE(SegmentPolygonIntersection2D(Vector3f(0.2f, 0, 0.2f), Vector3f(0.8f, 0, 0.7f), kGeoSquare, 4, tmin, tmax,
                                             entering, leaving));
    EXPECT_EQ(entering, -1);
    EXPECT_EQ(leaving, -1);
    // The segment is 2 long and leaves the square after 0.5, hence tmax = 0.25.
    EXPECT_TRUE(SegmentPolygonIntersection2D(Vector3f(0.5f, 0, 0.5f), Vector3f(2.5f, 0, 0.5f), kGeoSquare, 4, tmin, tmax,
                                             entering, leaving));
    EXPECT_FLOAT_EQ(tmax, 0.25f);
    EXPECT_EQ(leaving, 2); // the +x edge
    EXPECT_FALSE(SegmentPolygonIntersection2D(Vector3f(2, 0, 2), Vector3f(3, 0, 3), kGeoSquare, 4, tmin, tmax, entering,
                                              leaving));

    EXPECT_TRUE(PointInConvexPolygon2D(Vector3f(0.5f, 9, 0.5f), kGeoSquare, 4));
    EXPECT_TRUE(PointInConvexPolygon2D(Vector3f(1, 0, 0.5f), kGeoSquare, 4)); // on an edge
    EXPECT_FALSE(PointInConvexPolygon2D(Vector3f(1.1f, 0, 0.5f), kGeoSquare, 4));

    float d[4], ts[4];
    // Returns false for a point outside but still fills the distances, here 1 to the edge x = 1.
    EXPECT_FALSE(PointPolygonEdgesDistance2D(Vector3f(2, 0, 0.5f), kGeoSquare, 4, d, ts));
    EXPECT_FLOAT_EQ(d[2], 1.0f);
    EXPECT_TRUE(PointPolygonEdgesDistance2D(Vector3f(0.5f, 0, 0.5f), kGeoSquare, 4, d, ts));

    const Vector3f shifted[4] = {{0.5f, 0, 0.5f}, {0.5f, 0, 1.5f}, {1.5f, 0, 1.5f}, {1.5f, 0, 0.5f}};
    const Vector3f touching[4] = {{1, 0, 0}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}};
    EXPECT_TRUE(ConvexPolygonsOverlap2D(kGeoSquare, 4, shifted, 4));
    // Sharing the edge x = 1 without any common area doesn't count as overlap.
    EXPECT_FALSE(ConvexPolygonsOverlap2D(kGeoSquare, 4, touching, 4));
}

TEST(NavMeshGeometry, SideOfPointOutsideBox)
{
    const Vector3f lo(0, 0, 0), hi(1, 1, 1);
    // Sides are numbered in eighths of a turn from +x towards +z, so opposite sides differ by 4. A
    // point inside has no side and gives 0xFF.
    const struct
    {
        Vector3f p;
        int side;
    } cases[] = {{{2, 0, 0.5f}, 0}, {{2, 0, 2}, 1}, {{0.5f, 0, 2}, 2}, {{-1, 0, 2}, 3}, {{-1, 0, 0.5f}, 4},
                 {{-1, 0, -1}, 5}, {{0.5f, 0, -1}, 6}, {{2, 0, -1}, 7}, {{0.5f, 0, 0.5f}, 0xFF}};
    for (const auto& c : cases)
        EXPECT_EQ(SideOfPointOutsideBox(c.p, lo, hi), c.side) << c.p.x << "," << c.p.z;
}
