/*
 * Derives planes, corners and slices from matrices, and tests or clips boxes, rays, segments and
 * polygons. A point is inside a plane when its dot product with the normal plus the distance is
 * not negative; plane extraction, box culling and clipping share that sign. Box culling has a
 * scalar test and wider loops that repeat its sums in the same order, so the answer does not
 * depend on which loop took a box. Polygon clipping rests on the segment test and feeds both the
 * projected bounds and the clip of a frustum by a box.
 */
#include "Runtime/Math/FrustumGeometry.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace
{
Vector4f Row(const Matrix4x4f& m, int r) { return Vector4f(m.Get(r, 0), m.Get(r, 1), m.Get(r, 2), m.Get(r, 3)); }

Plane MakePlane(const Vector4f& v)
{
    Plane p(Vector3f(v.x, v.y, v.z), v.w);
    p.NormalizeRobust();
    return p;
}

// Through the matrix and its w; the origin where w is (nearly) zero.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& v)
{
    Vector4f p = MultiplyVector4(m, Vector4f(v.x, v.y, v.z, 1));
    // A NaN in w fails the comparison as well and gives the origin.
    return std::fabs(p.w) > 1.0e-7f ? Vector3f(p.x / p.w, p.y / p.w, p.z / p.w) : Vector3f::zero;
}

double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of a 4x4 given by rows.
double Det4(const double m[4][4])
{
    // Expands along the first row: the minor of column c is what remains without row 0 and column
    // c, and its sign alternates, starting with plus.
    double sum = 0;
    for (int c = 0; c < 4; ++c)
    {
        double minor[9];
        int k = 0;
        for (int r = 1; r < 4; ++r)
            for (int cc = 0; cc < 4; ++cc)
                if (cc != c)
                    minor[k++] = m[r][cc];
        double d = Det3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
        sum += (c % 2 == 0 ? 1 : -1) * m[0][c] * d;
    }
    return sum;
}
} // namespace

Vector4f MultiplyVector4(const Matrix4x4f& m, const Vector4f& v)
{
    Vector4f out;
    for (int r = 0; r < 4; ++r)
        out[r] = m.Get(r, 0) * v.x + m.Get(r, 1) * v.y + m.Get(r, 2) * v.z + m.Get(r, 3) * v.w;
    return out;
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    // A clip-space point is inside while x, y and z lie between -w and w. The left limit, w + x >=
    // 0, is the dot product of row 3 plus row 0 with the point, so that sum already holds the
    // plane's normal and distance; the other five follow in the same way.
    Vector4f r0 = Row(m, 0), r1 = Row(m, 1), r2 = Row(m, 2), r3 = Row(m, 3);
    planes[kPlaneFrustumLeft] = MakePlane(r3 + r0);
    planes[kPlaneFrustumRight] = MakePlane(r3 - r0);
    planes[kPlaneFrustumBottom] = MakePlane(r3 + r1);
    planes[kPlaneFrustumTop] = MakePlane(r3 - r1);
    planes[kPlaneFrustumNear] = MakePlane(r3 + r2);
    planes[kPlaneFrustumFar] = MakePlane(r3 - r2);
}

void GetFrustumPoints(const Matrix4x4f& clipToWorld, Vector3f points[8])
{
    // Corners i and i + 4 are the two ends of one side edge. GetFrustumSlice and the face table in
    // ClipFrustumByBox depend on this order.
    static const float kCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        points[i] = ProjectPoint(clipToWorld, Vector3f(kCorners[i][0], kCorners[i][1], kCorners[i][2]));
}

void GetFrustumSlice(const Vector3f frustum[8], float a, float b, Vector3f out[8])
{
    for (int i = 0; i < 4; ++i)
    {
        // Near z 1 and far z 101 with a = 0.1 give 0.9 + 10.1 = 11. The output must not be the
        // input array, because out[i] is written before frustum[i] is read again for the far end.
        out[i] = frustum[i] * (1 - a) + frustum[i + 4] * a;
        out[i + 4] = frustum[i] * (1 - b) + frustum[i + 4] * b;
    }
}

// Tries the sphere on c and d, then the one on a and b, and solves for the sphere through all four
// points only when neither holds the other pair.
void CalculateBoundingSphereOfFourPoints(const Vector3f frustum[8], Vector3f& center, float& radius)
{
    const Vector3f& a = frustum[0];
    const Vector3f& b = frustum[3];
    const Vector3f& c = frustum[5];
    const Vector3f& d = frustum[7];
    auto within = [](const Vector3f& centre, float sqrRadius, const Vector3f& p, const Vector3f& q) {
        return SqrMagnitude(p - centre) <= sqrRadius && SqrMagnitude(q - centre) <= sqrRadius;
    };
    // The smallest sphere through two points is centred midway between them, and its squared
    // radius is a quarter of their squared distance. Comparing squares puts off the root until a
    // sphere is accepted.
    center = (c + d) * 0.5f;
    float sqr = SqrMagnitude(c - d) * 0.25f;
    if (within(center, sqr, a, b))
    {
        radius = std::sqrt(sqr);
        return;
    }
    center = (a + b) * 0.5f;
    sqr = SqrMagnitude(a - b) * 0.25f;
    if (within(center, sqr, c, d))
    {
        radius = std::sqrt(sqr);
        return;
    }
    // The sphere through four points as ratios of determinants: a centre coordinate is the
    // determinant with that coordinate's column replaced by the squared lengths, over twice detA.
    // The terms largely cancel, so they are summed in double.
    const Vector3f* p[4] = {&a, &b, &c, &d};
    double rows[4][4], sq[4];
    for (int i = 0; i < 4; ++i)
    {
        sq[i] = double(p[i]->x) * p[i]->x + double(p[i]->y) * p[i]->y + double(p[i]->z) * p[i]->z;
        rows[i][0] = p[i]->x, rows[i][1] = p[i]->y, rows[i][2] = p[i]->z, rows[i][3] = 1;
    }
    double detA = Det4(rows);
    double withSquares[4][4];
    for (int i = 0; i < 4; ++i)
        withSquares[i][0] = sq[i], withSquares[i][1] = p[i]->x, withSquares[i][2] = p[i]->y, withSquares[i][3] = p[i]->z;
    double detC = Det4(withSquares);
    double replaced[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        double m[4][4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] = j == axis ? sq[i] : rows[i][j];
        replaced[axis] = Det4(m);
    }
    center = Vector3f(float(replaced[0] / (2 * detA)), float(replaced[1] / (2 * detA)), float(replaced[2] / (2 * detA)));
    // The squared radius is the centre's squared length minus detC / detA. Rounding can take it
    // slightly below zero, where the root would be NaN, hence the floor at 0.
    radius = float(std::sqrt(std::max(0.0, double(SqrMagnitude(center)) - detC / detA)));
}

void CalculateSpotLightPyramid(float range, float value, const Matrix4x4f& m, Vector3f out[5])
{
    // Half the width of the far face, so value must not be zero: range 10 and value 2 give corners
    // 10 along z and 5 to either side along x and y. The axes are matrix columns used as they are,
    // so any scale in the matrix scales the pyramid too.
    float e = range / value;
    Vector3f x(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0));
    Vector3f y(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
    Vector3f z(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
    Vector3f t(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    out[0] = t;
    out[1] = t + z * range - x * e - y * e;
    out[2] = t + z * range + x * e - y * e;
    out[3] = t + z * range + x * e + y * e;
    out[4] = t + z * range - x * e + y * e;
}

bool IntersectAABBAABBStrict(const AABB& a, const AABB& b)
{
    // Equality fails here, so boxes that share just a face are apart; a NaN also fails the
    // comparison and gives false.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    // Strict as well: a sphere that only touches the box does not count, nor does one of radius 0,
    // since no squared distance is below 0.
    return CalculateSqrDistance(sphere.center, box) < sphere.radius * sphere.radius;
}

namespace
{
inline bool OutsidePlane(const AABB& box, const Plane& p)
{
    // d is the signed distance of the centre and r the furthest the box reaches along the normal,
    // so d + r belongs to the corner deepest inside. For normal (0, 1, 0), distance 0, centre y -3
    // and extent y 2 the sum is -1 and the box is outside; with extent y 3 it is 0 and the box is
    // kept. A NaN sum compares false and also keeps the box.
    float d = Dot(p.normal, box.m_Center) + p.distance;
    float r = std::fabs(p.normal.x) * box.m_Extent.x + std::fabs(p.normal.y) * box.m_Extent.y +
              std::fabs(p.normal.z) * box.m_Extent.z;
    return d + r < 0.0f;
}
#if defined(__SSE2__)
// Four boxes (six floats each) as six registers of one field each, box k in lane k.
inline void LoadFourBoxes(const float* f, __m128& cx, __m128& cy, __m128& cz, __m128& ex, __m128& ey, __m128& ez)
{
    // Centre x y z, extent x / extent y z, ... for each box in turn.
    const __m128 r0 = _mm_loadu_ps(f), r1 = _mm_loadu_ps(f + 4), r2 = _mm_loadu_ps(f + 8);
    // At six floats a box, boxes 0 and 2 begin at floats 0 and 12, on a register boundary. Boxes 1
    // and 3 begin at 6 and 18, in the middle of r1 and r4, so their first four fields are joined
    // from two registers.
    const __m128 r3 = _mm_loadu_ps(f + 12), r4 = _mm_loadu_ps(f + 16), r5 = _mm_loadu_ps(f + 20);
    cx = r0;                                            // box 0: cx cy cz ex
    cy = _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(1, 0, 3, 2)); // box 1
    cz = r3;                                            // box 2
    ex = _mm_shuffle_ps(r4, r5, _MM_SHUFFLE(1, 0, 3, 2)); // box 3
    _MM_TRANSPOSE4_PS(cx, cy, cz, ex);
    const __m128 yz01 = _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(3, 2, 1, 0)); // e0y e0z e1y e1z
    const __m128 yz23 = _mm_shuffle_ps(r4, r5, _MM_SHUFFLE(3, 2, 1, 0)); // e2y e2z e3y e3z
    // The even lanes hold the y extents and the odd lanes the z extents, in box order.
    ey = _mm_shuffle_ps(yz01, yz23, _MM_SHUFFLE(2, 0, 2, 0));
    ez = _mm_shuffle_ps(yz01, yz23, _MM_SHUFFLE(3, 1, 3, 1));
}

// Boxes four at a time, one lane a box, with the scalar sums in their order, so the kept boxes are the
// same bit for bit. A group of four all kept is written at once; otherwise every index is written and
// the count moves past the kept ones only, so the indices stay in order with no branch. kPlanes fixes
// the plane count (0: planeCount). Starts at box first; returns the first box not taken.
template<int kPlanes>
int CullFourBoxesAtATime(const AABB* boxes, int first, int count, const __m128 (*q)[7], int planeCount,
                         int32_t* outIndices, int& kept)
{
    // LoadFourBoxes reads 24 floats in a row from the first centre, so padding or another field in
    // AABB would shift every box after the first.
    static_assert(sizeof(AABB) == 24, "six floats a box");
    const int planesUsed = kPlanes > 0 ? kPlanes : planeCount;
    const __m128 zero = _mm_setzero_ps();
    const __m128i steps = _mm_setr_epi32(0, 1, 2, 3);
    int i = first;
    // Stops before a group would read past count and leaves up to three boxes to the caller.
    for (; i + 4 <= count; i += 4)
    {
        __m128 cx, cy, cz, ex, ey, ez;
        LoadFourBoxes(&boxes[i].m_Center.x, cx, cy, cz, ex, ey, ez);
        // A lane stays set once any plane has put its box outside, so the planes can be taken in
        // any order.
        __m128 outside = zero;
        for (int p = 0; p < planesUsed; ++p)
        {
            const __m128* c = q[p];
            const __m128 d = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(c[0], cx), _mm_mul_ps(c[1], cy)), _mm_mul_ps(c[2], cz)), c[3]);
            const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c[4], ex), _mm_mul_ps(c[5], ey)), _mm_mul_ps(c[6], ez));
            outside = _mm_or_ps(outside, _mm_cmplt_ps(_mm_add_ps(d, r), zero));
        }
        // One bit a lane, inverted: bit k is set when box i + k is kept.
        const int inside = ~_mm_movemask_ps(outside) & 15;
        if (inside == 15)
        {
            // Neighbouring boxes mostly share their answer: all four kept in one write.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(outIndices + kept), _mm_add_epi32(_mm_set1_epi32(i), steps));
            kept += 4;
            continue;
        }
        // With i = 8, kept = 3 and inside = 0101 in binary, 8 goes to slot 3, 9 to slot 4, 10 over
        // it in slot 4 and 11 to slot 5, and kept ends at 5. kept never passes the index being
        // written, so the surplus writes stay within count slots, but entries beyond the final
        // count may be overwritten.
        outIndices[kept] = i;
        kept += inside & 1;
        outIndices[kept] = i + 1;
        kept += (inside >> 1) & 1;
        outIndices[kept] = i + 2;
        kept += (inside >> 2) & 1;
        outIndices[kept] = i + 3;
        kept += (inside >> 3) & 1;
    }
    return i;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The target attribute lets this one function use AVX instructions, so it must be called only
// after the processor check in CullAABBsByPlanes.
#define ZANTH_CULL_WITH_AVX 1
// As CullFourBoxesAtATime with eight boxes a register, on processors with AVX (asked at run time, so
// the build's flags stay as they are). The same single operations in the same order: no fused ones.
__attribute__((target("avx"))) int CullEightBoxesAtATime(const AABB* boxes, int count, const float (*n)[7],
                                                         int planeCount, int32_t* outIndices, int& kept)
{
    // Has to be no smaller than the limit in CullAABBsByPlanes, or q would be written past its
    // end.
    constexpr int kMaxPlanes = 12;
    __m256 q[kMaxPlanes][7];
    for (int p = 0; p < planeCount; ++p)
        for (int k = 0; k < 7; ++k)
            q[p][k] = _mm256_set1_ps(n[p][k]);
    const __m256 zero = _mm256_setzero_ps();
    const __m128i steps = _mm_setr_epi32(0, 1, 2, 3), four = _mm_set1_epi32(4);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        __m128 lo[6], hi[6];
        // Boxes i to i + 3 fill the lower half of each register and i + 4 to i + 7 the upper half,
        // so lane numbers, mask bits and output indices all run in the same order.
        LoadFourBoxes(&boxes[i].m_Center.x, lo[0], lo[1], lo[2], lo[3], lo[4], lo[5]);
        LoadFourBoxes(&boxes[i + 4].m_Center.x, hi[0], hi[1], hi[2], hi[3], hi[4], hi[5]);
        __m256 v[6];
        for (int k = 0; k < 6; ++k)
            v[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(lo[k]), hi[k], 1);
        __m256 outside = zero;
        for (int p = 0; p < planeCount; ++p)
        {
            const __m256* c = q[p];
            const __m256 xy = _mm256_add_ps(_mm256_mul_ps(c[0], v[0]), _mm256_mul_ps(c[1], v[1]));
            const __m256 d = _mm256_add_ps(_mm256_add_ps(xy, _mm256_mul_ps(c[2], v[2])), c[3]);
            const __m256 exy = _mm256_add_ps(_mm256_mul_ps(c[4], v[3]), _mm256_mul_ps(c[5], v[4]));
            const __m256 r = _mm256_add_ps(exy, _mm256_mul_ps(c[6], v[5]));
            // The ordered comparison is false for NaN, as the scalar one is.
            outside = _mm256_or_ps(outside, _mm256_cmp_ps(_mm256_add_ps(d, r), zero, _CMP_LT_OQ));
        }
        const int inside = ~_mm256_movemask_ps(outside) & 0xFF;
        if (inside == 0xFF)
        {
            const __m128i first = _mm_add_epi32(_mm_set1_epi32(i), steps);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(outIndices + kept), first);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(outIndices + kept + 4), _mm_add_epi32(first, four));
            kept += 8;
            continue;
        }
        // Writes first and advances after, as the four-box loop does; kept is at most i + lane, so
        // no write passes count.
        for (int lane = 0; lane < 8; ++lane)
        {
            outIndices[kept] = i + lane;
            kept += (inside >> lane) & 1;
        }
    }
    // The caller resumes at this index with the same kept count.
    return i;
}
#endif
} // namespace

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count)
{
    // No planes keep the box. A box is rejected only when a single plane has all of it outside, so
    // one near an edge or corner of the volume can pass without reaching into it.
    for (int i = 0; i < count; ++i)
        if (OutsidePlane(box, planes[i]))
            return false;
    return true;
}

int CullAABBsByPlanes(const AABB* boxes, int count, const Plane* planes, int planeCount, int32_t* outIndices)
{
    // The same sums in the same order as OutsidePlane, so both keep exactly the same boxes.
    constexpr int kMaxPlanes = 12;
    // Too many planes for the fixed arrays below, so the boxes go through the scalar test one by
    // one.
    if (planeCount > kMaxPlanes)
    {
        int kept = 0;
        for (int i = 0; i < count; ++i)
            if (IntersectAABBPlaneBounds(boxes[i], planes, planeCount))
                outIndices[kept++] = i;
        return kept;
    }
    // Slots 0 to 3 hold the normal and distance that make d; slots 4 to 6 hold the absolute normal
    // that weighs the extents in r.
    float n[kMaxPlanes][7];
    for (int p = 0; p < planeCount; ++p)
    {
        n[p][0] = planes[p].normal.x, n[p][1] = planes[p].normal.y, n[p][2] = planes[p].normal.z;
        n[p][3] = planes[p].distance;
        n[p][4] = std::fabs(planes[p].normal.x), n[p][5] = std::fabs(planes[p].normal.y);
        n[p][6] = std::fabs(planes[p].normal.z);
    }
    int kept = 0;
    int i = 0;
#if defined(__SSE2__)
    __m128 q[kMaxPlanes][7];
    for (int p = 0; p < planeCount; ++p)
        for (int k = 0; k < 7; ++k)
            q[p][k] = _mm_set1_ps(n[p][k]);
#if defined(ZANTH_CULL_WITH_AVX)
    // Asked on the first call and remembered; the language lets just one thread initialize a local
    // static.
    static const bool hasAVX = __builtin_cpu_supports("avx");
    if (hasAVX)
        i = CullEightBoxesAtATime(boxes, count, n, planeCount, outIndices, kept);
#endif
    // The rest (all of them without AVX) four at a time.
    i = planeCount == 6 ? CullFourBoxesAtATime<6>(boxes, i, count, q, 6, outIndices, kept)
                        : CullFourBoxesAtATime<0>(boxes, i, count, q, planeCount, outIndices, kept);
#endif
    // At most three boxes are left after the SSE2 loop; without SSE2 this loop takes them all.
    for (; i < count; ++i)
    {
        const Vector3f& c = boxes[i].m_Center;
        const Vector3f& e = boxes[i].m_Extent;
        bool inside = true;
        for (int p = 0; p < planeCount && inside; ++p)
        {
            const float d = n[p][0] * c.x + n[p][1] * c.y + n[p][2] * c.z + n[p][3];
            const float r = n[p][4] * e.x + n[p][5] * e.y + n[p][6] * e.z;
            // Written as not below zero, instead of at least zero, so that a NaN keeps the box
            // here too.
            inside = !(d + r < 0.0f);
        }
        if (inside)
            outIndices[kept++] = i;
    }
    return kept;
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Stops after the highest set bit, so planes need not reach further; 101 in binary tests
    // planes 0 and 2, and a zero mask keeps the box.
    for (int i = 0; mask != 0; ++i, mask >>= 1)
        if ((mask & 1) && OutsidePlane(box, planes[i]))
            return false;
    return true;
}

float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count)
{
    // Outside distances are negative, so the smallest one is the greatest negative value: -5, 2
    // and -1 leave -1, and 1 is returned. The starting value doubles as the mark that no plane had
    // the point outside.
    float closest = -HUGE_VALF;
    for (int i = 0; i < count; ++i)
    {
        float d = planes[i].GetDistanceToPoint(point);
        if (d < 0.0f && d > closest)
            closest = d;
    }
    return closest == -HUGE_VALF ? 0.0f : -closest;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* outMin, float* outMax)
{
    float tmin = -HUGE_VALF, tmax = HUGE_VALF;
    for (int axis = 0; axis < 3; ++axis)
    {
        // From origin 0 along +x, a box with centre 5 and extent 1 gives distances 4 and 6. A
        // negative direction yields them the other way round, hence the swap. A zero direction
        // with the origin exactly on a face multiplies infinity by zero, and the NaN tests skip
        // that result.
        float inverse = 1.0f / ray.m_Direction[axis];
        float d = box.m_Center[axis] - ray.m_Origin[axis];
        float t1 = inverse * (d - box.m_Extent[axis]);
        float t2 = inverse * (d + box.m_Extent[axis]);
        if (t1 > t2)
            std::swap(t1, t2);
        // A zero direction inside the slab gives -inf/+inf (kept), outside it +-inf on both sides.
        if (!(t1 != t1))
            tmin = std::max(tmin, t1);
        if (!(t2 != t2))
            tmax = std::min(tmax, t2);
        // The axis ranges share no distance, or they end behind the origin. An origin inside the
        // box passes with a negative tmin, and on a miss the outputs are left untouched.
        if (tmax < tmin || tmax < 0)
            return false;
    }
    if (outMin)
        *outMin = tmin;
    if (outMax)
        *outMax = tmax;
    return true;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t)
{
    float vdot = Dot(ray.m_Direction, plane.normal);
    if (std::fabs(vdot) < 0.000001f)
        return false;
    // Solves for the point where the plane's signed distance is zero. Height 4 over the plane y =
    // 0 with direction (0, -2, 0) gives -4 / -2 = 2, so t counts lengths of the direction. It is
    // stored even when it is negative and the result is false.
    float value = (-Dot(plane.normal, ray.m_Origin) - plane.distance) / vdot;
    if (t)
        *t = value;
    return value > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f* point)
{
    Vector3f ab = b - a;
    float vdot = Dot(plane.normal, ab);
    if (std::fabs(vdot) < 0.000001f)
        return false;
    float t = (-Dot(plane.normal, a) - plane.distance) / vdot;
    // Both end points belong to the segment, so 0 and 1 pass; point is written only on success.
    if (t < 0.0f || t > 1.0f)
        return false;
    if (point)
        *point = a + ab * t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t)
{
    Vector3f e1 = b - a, e2 = c - a;
    Vector3f p = Cross(ray.m_Direction, e2);
    // Near zero when the ray runs parallel to the triangle or the triangle has no area. Only its
    // size is tested, so both faces can be hit.
    float det = Dot(e1, p);
    if (std::fabs(det) < 0.000001f)
        return false;
    float inverse = 1.0f / det;
    Vector3f s = ray.m_Origin - a;
    // u and v are the weights of the edges e1 and e2 at the hit; it lies in the triangle when
    // neither is negative and they sum to at most 1.
    float u = Dot(s, p) * inverse;
    if (u < 0.0f || u > 1.0f)
        return false;
    Vector3f q = Cross(s, e1);
    float v = Dot(ray.m_Direction, q) * inverse;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    // The sign of t is not tested: a triangle behind the origin returns true with a negative t.
    if (t)
        *t = Dot(e2, q) * inverse;
    return true;
}

// The cross product's length is twice the area; points on one line give 0.
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c) { return 0.5f * Magnitude(Cross(b - a, c - a)); }

void ClipPolygonByPlane(int count, const Vector3f* points, const Plane& plane, int& outCount, Vector3f* out)
{
    outCount = 0;
    if (count < 3)
        return;
    // Walks the edges, the last one back to the first point, and emits each inside point followed
    // by the crossing of its edge, which keeps the polygon's order. A square with one corner
    // outside gives 3 + 2 = 5 points. out must be a separate array, since a crossing can be
    // written over a point not yet read; two slots a point are always enough.
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& p = points[i];
        const Vector3f& q = points[(i + 1) % count];
        bool pOutside = plane.GetDistanceToPoint(p) < 0.0f;
        bool qOutside = plane.GetDistanceToPoint(q) < 0.0f;
        if (!pOutside)
            out[outCount++] = p;
        Vector3f hit;
        if (pOutside != qOutside && IntersectSegmentPlane(p, q, plane, &hit))
            out[outCount++] = hit;
    }
}

void CalculateProjectedBounds(const Vector3f* points, const int* pointCounts, int polygonCount, const Plane& clipPlane,
                              const Matrix4x4f& matrix, Vector3f& outMin, Vector3f& outMax)
{
    // Inverted infinite bounds, so the first point sets both ends. If nothing survives the
    // clipping, min stays above max even after the limits below.
    outMin = Vector3f(HUGE_VALF, HUGE_VALF, HUGE_VALF);
    outMax = -outMin;
    std::vector<Vector3f> clipped;
    for (int polygon = 0; polygon < polygonCount; ++polygon)
    {
        int n = pointCounts[polygon];
        // Two slots for each point, as ClipPolygonByPlane may need.
        clipped.resize(size_t(n) * 2 + 1);
        int kept = 0;
        // Clipping comes before projection so that points outside the plane never reach the
        // division by w.
        ClipPolygonByPlane(n, points, clipPlane, kept, clipped.data());
        for (int i = 0; i < kept; ++i)
        {
            Vector3f v = ProjectPoint(matrix, clipped[i]);
            for (int axis = 0; axis < 3; ++axis)
            {
                outMin[axis] = std::min(outMin[axis], v[axis]);
                outMax[axis] = std::max(outMax[axis], v[axis]);
            }
        }
        // Advances by the polygon's original count, not by the number of clipped points.
        points += n;
    }
    // z keeps its full range.
    outMin.x = std::max(outMin.x, -1.0f);
    outMin.y = std::max(outMin.y, -1.0f);
    outMax.x = std::min(outMax.x, 1.0f);
    outMax.y = std::min(outMax.y, 1.0f);
}

void ClipFrustumByBox(const Vector3f f[8], const MinMaxAABB& box, std::vector<Vector3f>& out)
{
    // The normals point into the box: min y 2 gives distance -2, so a point at y 5 is 3 inside.
    const Plane planes[6] = {
        Plane(Vector3f(0, 1, 0), -box.m_Min.y), Plane(Vector3f(0, -1, 0), box.m_Max.y),
        Plane(Vector3f(1, 0, 0), -box.m_Min.x), Plane(Vector3f(-1, 0, 0), box.m_Max.x),
        Plane(Vector3f(0, 0, 1), -box.m_Min.z), Plane(Vector3f(0, 0, -1), box.m_Max.z),
    };
    // Each face lists its corners around the outline, because ClipPolygonByPlane treats
    // neighbouring entries as edges.
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    // Each plane adds at most one point to a convex polygon.
    Vector3f a[16], b[16];
    for (const auto& face : kFaces)
    {
        int count = 4;
        for (int i = 0; i < 4; ++i)
            a[i] = f[face[i]];
        // Four corners plus one for each of the six planes make at most 10 points, within the 16.
        // The result is copied back to a as the next plane's input.
        for (const Plane& plane : planes)
        {
            int kept = 0;
            ClipPolygonByPlane(count, a, plane, kept, b);
            count = kept;
            std::copy(b, b + kept, a);
        }
        // Appended without clearing out. A face clipped away adds nothing, while a corner shared
        // by several faces appears once for each.
        out.insert(out.end(), a, a + count);
    }
}
