/*
 * Compares box, plane, ray and frustum helpers with results that can be worked out by hand, using
 * simple inputs such as the identity matrix, a 90 degree view and the box from -1 to 1. Elsewhere
 * two routes are set against each other: the fast and the slow box transform, and the array cull
 * and the single-box test over pseudo-random data. Frustum and clipping planes point inwards, so a
 * point is inside when its dot product with the normal plus the distance is not negative. Exact
 * touching gets its own cases, since the functions treat it differently.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
void ExpectNear(const Vector3f& a, const Vector3f& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

const AABB kUnit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

TEST(BoxGeometry, CornersDistancesAndGrowing)
{
    Vector3f corners[8];
    // In the corners checked, bit 0 of the index picks the larger x and bit 1 the larger y, so
    // index 1 is (2, 1, 2) and index 2 is (0, 3, 2); index 7 has the maximum on each axis.
    AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)).GetVertices(corners);
    ExpectNear(corners[0], Vector3f(0, 1, 2));
    ExpectNear(corners[1], Vector3f(2, 1, 2));
    ExpectNear(corners[2], Vector3f(0, 3, 2));
    ExpectNear(corners[7], Vector3f(2, 3, 4));

    EXPECT_EQ(CalculateSqrDistance(Vector3f::zero, kUnit), 0.0f);
    EXPECT_FLOAT_EQ(CalculateSqrDistance(Vector3f(4, 0, 0), kUnit), 9.0f);
    EXPECT_TRUE(kUnit.IsInside(Vector3f(1, -1, 1)));

    AABB grown = kUnit;
    grown.Encapsulate(Vector3f(3, 0, 0));
    ExpectNear(grown.m_Center, Vector3f(1, 0, 0));
    ExpectNear(grown.m_Extent, Vector3f(2, 1, 1));

    MinMaxAABB empty;
    EXPECT_TRUE(MinMaxAABB::Union(empty, empty).IsEmpty());
    MinMaxAABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), b(Vector3f(-1, 2, 0), Vector3f(0, 3, 0));
    MinMaxAABB u = MinMaxAABB::Union(a, b);
    ExpectNear(u.m_Min, Vector3f(-1, 0, 0));
    ExpectNear(u.m_Max, Vector3f(1, 3, 1));
    ExpectNear(MinMaxAABB::Union(empty, b).m_Min, b.m_Min);
}

TEST(BoxGeometry, TransformsKeepTheBoxAroundTheTransformedCorners)
{
    Matrix4x4f m;
    Quaternionf q = EulerToQuaternion(Vector3f(0, 0, float(M_PI) / 4));
    m.SetTRS(Vector3f(5, 0, 0), q, Vector3f(2, 1, 1));
    AABB box(Vector3f(1, 0, 0), Vector3f(1, 0.5f, 0.25f));
    AABB fast = TransformAABB(box, m);
    AABB slow = TransformAABBSlow(box, m);
    ExpectNear(fast.m_Center, slow.m_Center);
    ExpectNear(fast.m_Extent, slow.m_Extent);

    AABB rotated = TransformAABBByRotation(box, Vector3f(0, 0, 1), q);
    // Only the centre is compared. The box around the box turned by 45 degrees is larger, (1 +
    // 0.5) * 0.707 = 1.06 in x instead of 1, so the original half size is passed in for the way
    // back.
    AABB back = InverseTransformAABB(AABB(rotated.m_Center, box.m_Extent), Vector3f(0, 0, 1), q);
    ExpectNear(back.m_Center, box.m_Center);
}

TEST(BoxGeometry, OverlapTestsCountTouchingOnlyWhereAsked)
{
    AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBAABB(kUnit, touching));
    EXPECT_FALSE(IntersectAABBAABBStrict(kUnit, touching));
    EXPECT_TRUE(IntersectAABBSphere(kUnit, Sphere{Vector3f(2.5f, 0, 0), 1.6f}));
    // The centre is 1.5 from the face at x = 1, so a radius of exactly 1.5 touches and does not
    // count, unlike two touching boxes in IntersectAABBAABB.
    EXPECT_FALSE(IntersectAABBSphere(kUnit, Sphere{Vector3f(2.5f, 0, 0), 1.5f}));
}

TEST(FrustumGeometry, PlanesOfTheIdentityAreTheClipCube)
{
    Plane planes[6];
    ExtractProjectionPlanes(Matrix4x4f::identity, planes);
    // Fixes the order too: left, right, bottom, top, near, far. The plane mask in the perspective
    // test relies on it, as its bit number is the index into this array.
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i)
    {
        ExpectNear(planes[i].normal, normals[i]);
        EXPECT_FLOAT_EQ(planes[i].distance, 1.0f);
    }
}

TEST(FrustumGeometry, BoxesAgainstAPerspectiveFrustum)
{
    Matrix4x4f projection;
    // With 90 degrees the half width equals the depth: at z = -10 the view ends at x = 10, so a
    // box from 9.5 to 11.5 straddles the plane and one starting at 29 is out.
    projection.SetPerspective(90, 1, 1, 100);
    Plane planes[6];
    ExtractProjectionPlanes(projection, planes);
    // The projection looks down -z.
    struct Case
    {
        Vector3f center;
        float extent;
        bool visible;
    } cases[] = {
        {{0, 0, -10}, 1, true},     // in the middle
        {{0, 0, 10}, 1, false},     // behind
        {{0, 0, -0.2f}, 0.5f, false}, // before the near plane
        {{0, 0, -0.2f}, 1, true},   // reaching over it
        {{30, 0, -10}, 1, false},   // right of the view
        {{10.5f, 0, -10}, 1, true}, // straddling the right plane
        {{0, 0, -101.5f}, 1, false}, // past the far plane
    };
    for (const Case& c : cases)
    {
        AABB box(c.center, Vector3f(c.extent, c.extent, c.extent));
        EXPECT_EQ(IntersectAABBFrustum(box, planes), c.visible) << c.center.x << " " << c.center.z;
    }
    // Only the near plane (bit 4) tested: a box to the far right passes.
    EXPECT_TRUE(IntersectAABBPlaneMask(AABB(Vector3f(30, 0, -10), Vector3f(1, 1, 1)), planes, 1u << 4));
    EXPECT_FLOAT_EQ(DistanceOutsidePlanes(Vector3f(0, 0, -10), planes, 6), 0.0f);
    EXPECT_NEAR(DistanceOutsidePlanes(Vector3f(0, 0, -103), planes, 6), 3.0f, 1e-3f);
    EXPECT_EQ(DistanceOutsidePlanes(Vector3f(0, 0, 50), planes, 0), 0.0f);
}

// The array cull must keep exactly the boxes the single-box test keeps, whatever the number of planes
// (it takes them four at a time), for boxes touching a plane and for boxes of infinities and NaNs.
TEST(FrustumGeometry, CullingAnArrayKeepsExactlyWhatTheSingleBoxTestKeeps)
{
    uint32_t seed = 12345;
    auto next = [&seed] {
        // Unsigned overflow wraps, so the fixed seed gives a repeatable sequence. The top 24 bits
        // fit a float exactly and are mapped to the range from -1 up to but not including 1.
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
    };
    std::vector<Plane> planes;
    // 13 planes make three groups of four and a remainder of one; the counts tried below end both
    // on a full group and inside one.
    for (int i = 0; i < 13; ++i)
    {
        Plane p(Vector3f(next(), next(), next()), next() * 4.0f);
        p.NormalizeRobust();
        planes.push_back(p);
    }
    // The first plane is x >= 1: a unit box at the origin touches it (d + r == 0, kept).
    planes[0] = Plane(Vector3f(1, 0, 0), -1.0f);
    const float inf = INFINITY, nan = NAN;
    // The second box misses the first plane by 0.001. The NaN boxes matter because ordered
    // comparisons with NaN are false: a test for less than zero and a negated test for at least
    // zero disagree on them.
    std::vector<AABB> boxes = {AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(-0.001f, 0, 0), Vector3f(1, 1, 1)),
                               AABB(Vector3f(nan, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(0, 0, 0), Vector3f(nan, 1, 1)),
                               AABB(Vector3f(inf, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(-inf, 0, 0), Vector3f(1, 1, 1)),
                               AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf))};
    for (int i = 0; i < 400; ++i)
        boxes.push_back(AABB(Vector3f(next() * 6, next() * 6, next() * 6), Vector3f(std::fabs(next()), std::fabs(next()), 0.5f)));
    for (int planeCount : {0, 1, 3, 4, 5, 6, 8, 9, 12, 13})
    {
        std::vector<int32_t> expected, kept(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            if (IntersectAABBPlaneBounds(boxes[i], planes.data(), planeCount))
                expected.push_back(int32_t(i));
        // The cull writes indices into a buffer with room for keeping each box and returns how
        // many it wrote. Comparing the vectors also fixes the order, ascending by index.
        kept.resize(size_t(CullAABBsByPlanes(boxes.data(), int(boxes.size()), planes.data(), planeCount, kept.data())));
        EXPECT_EQ(kept, expected) << planeCount << " planes";
        // Mixed outcomes: every count but none keeps some boxes and drops others.
        if (planeCount > 0)
        {
            EXPECT_LT(expected.size(), boxes.size()) << planeCount << " planes";
        }
    }
}

TEST(FrustumGeometry, CornersSlicesAndTheirSphere)
{
    Matrix4x4f projection, inverse;
    projection.SetPerspective(90, 1, 1, 3);
    Matrix4x4f::Invert_Full(projection, inverse);
    Vector3f points[8];
    GetFrustumPoints(inverse, points);
    ExpectNear(points[0], Vector3f(-1, -1, -1), 1e-3f);
    ExpectNear(points[6], Vector3f(3, 3, -3), 1e-3f);

    Vector3f slice[8];
    GetFrustumSlice(points, 0.5f, 1.0f, slice);
    // Halfway from the near corner (-1, -1, -1) to the far corner (-3, -3, -3); the slice's far
    // end at 1.0 is the frustum's own.
    ExpectNear(slice[0], Vector3f(-2, -2, -2), 1e-3f);
    ExpectNear(slice[4], points[4], 1e-3f);

    Vector3f center;
    float radius;
    CalculateBoundingSphereOfFourPoints(points, center, radius);
    for (int i : {0, 3, 5, 7})
        EXPECT_LE(Magnitude(points[i] - center), radius + 1e-3f);

    // A zero matrix gives w = 0 for the corners; the expected answer is the zero vector, not the
    // NaN that 0 / 0 yields.
    Matrix4x4f zero;
    for (float& v : zero.m_Data)
        v = 0;
    GetFrustumPoints(zero, points);
    ExpectNear(points[3], Vector3f::zero);
}

TEST(FrustumGeometry, RaysSegmentsAndTriangles)
{
    float tmin = 0, tmax = 0;
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), kUnit, &tmin, &tmax));
    // The origin is inside the box, so the entry lies behind it and tmin is negative; a box wholly
    // behind the origin is a miss instead.
    EXPECT_FLOAT_EQ(tmin, -1.0f);
    EXPECT_FLOAT_EQ(tmax, 1.0f);
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(3, 0, 0), Vector3f(1, 0, 0)), kUnit, &tmin, &tmax));
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, 0.5f, 0), Vector3f(1, 0, 0)), kUnit, &tmin, &tmax));
    EXPECT_FLOAT_EQ(tmin, 4.0f);

    Plane ground(Vector3f(0, 1, 0), 0);
    float t = 0;
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, -1, 0)), ground, &t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(1, 0, 0)), ground, &t));
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, 1, 0)), ground, &t));
    Vector3f hit;
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, -3, 0), ground, &hit));
    ExpectNear(hit, Vector3f::zero);
    // A segment lying in the plane has no single crossing point and reports none.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(5, 0, 0), ground, &hit));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, 0.5f, 0), ground, &hit));

    Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 1), Vector3f(0, 0, -1)), a, b, c, &t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.8f, 0.8f, 1), Vector3f(0, 0, -1)), a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 1), Vector3f(1, 0, 0)), a, b, c));
    EXPECT_FLOAT_EQ(TriangleArea(a, b, c), 0.5f);
}

TEST(FrustumGeometry, PolygonClippingAndProjectedBounds)
{
    Plane right(Vector3f(-1, 0, 0), 0.5f); // keeps x <= 0.5
    const Vector3f square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Vector3f out[8];
    int count = 0;
    ClipPolygonByPlane(4, square, right, count, out);
    // Two corners at x = 1 go and two cut points at x = 0.5 come in, so the count stays 4. The
    // call with two vertices has no polygon to clip and must set the count back to 0.
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i)
        EXPECT_LE(out[i].x, 0.5f + 1e-6f);
    ClipPolygonByPlane(2, square, right, count, out);
    EXPECT_EQ(count, 0);

    // A polygon far wider than the view is limited to the view's square.
    const Vector3f wide[4] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    const int counts[1] = {4};
    Vector3f min, max;
    CalculateProjectedBounds(wide, counts, 1, Plane(Vector3f(0, 0, 1), 1), Matrix4x4f::identity, min, max);
    ExpectNear(min, Vector3f(-1, -1, 0));
    ExpectNear(max, Vector3f(1, 1, 0));

    Matrix4x4f projection, inverse;
    projection.SetOrtho(-2, 2, -2, 2, -2, 2);
    Matrix4x4f::Invert_Full(projection, inverse);
    Vector3f frustum[8];
    GetFrustumPoints(inverse, frustum);
    std::vector<Vector3f> clipped;
    // The box cuts the faces at x = +-2 away and the other four down to |x| <= 1.
    ClipFrustumByBox(frustum, MinMaxAABB(Vector3f(-1, -3, -3), Vector3f(1, 3, 3)), clipped);
    EXPECT_EQ(clipped.size(), 16u);
    for (const Vector3f& p : clipped)
    {
        EXPECT_LE(std::fabs(p.x), 1.0f + 1e-4f);
        EXPECT_NEAR(std::max(std::fabs(p.y), std::fabs(p.z)), 2.0f, 1e-4f);
    }
}

TEST(FrustumGeometry, SpotLightPyramid)
{
    Vector3f out[5];
    CalculateSpotLightPyramid(10, 2, Matrix4x4f::identity, out);
    ExpectNear(out[0], Vector3f::zero);
    // The base lies at the range of 10, with a half width of 10 / 2 = 5.
    ExpectNear(out[1], Vector3f(-5, -5, 10));
    ExpectNear(out[3], Vector3f(5, 5, 10));
}
} // namespace
