/*
 * Converts joint rotations to and from values per axis, where x is the twist and y and z the
 * swing, for one joint at a time and, in the lanes namespace, for four at once. A value is scaled
 * by its limit to an angle, turned into a signed half tangent, combined into a quaternion in the
 * axes' own frame and carried out through m_PreQ and m_PostQ; the way back undoes these steps in
 * reverse order. Type 3 axes use Euler angles in the one-joint conversions instead. The lane
 * functions repeat the scalar formulas, so a change to one form belongs in the other as well.
 */
#include "Runtime/Kinovel/Axes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Kinovel/AxesLanes.h"

namespace kinovel
{
namespace
{
// The rational approximation of tan(a / 2) used for every limb joint; the half angle is clamped just
// inside a quarter turn so a full turn or more stays finite.
float HalfTan(float a)
{
    // For a = 1.5708 the half angle is 0.7854 and h2 is 0.6169, which gives about 0.739 / 0.739 =
    // 1, the tangent of an eighth turn. Near the clamp the denominator falls close to 0, so the
    // bounds and the coefficients have to change together.
    const float h = std::clamp(a * 0.5f, -1.5707954f, 1.5707973f);
    const float h2 = h * h;
    return h * (1 - 0.0957823f * h2) / (1 - 0.4291162f * h2 + 0.009709937f * h2 * h2);
}

// A limit of the wrong sign leaves the axis one to one; a limit of 0 pins it.
float LimitToAngle(float v, float min, float max)
{
    // The side is chosen by the value's sign: v = -0.5 with min = -0.8 gives -0.4 radians. Nothing
    // is clamped, so a value of 2 goes to twice the limit.
    if (v < 0)
        return min < 0 ? v * -min : (min > 0 ? v : 0);
    return max > 0 ? v * max : (max < 0 ? v : 0);
}

float AngleToLimit(float a, float min, float max)
{
    // Undoes LimitToAngle: -0.4 with min = -0.8 gives -0.5 again. A pinned side returns 0, so what
    // was turned there is lost.
    if (a < 0)
        return min < 0 ? a / -min : (min > 0 ? a : 0);
    return max > 0 ? a / max : (max < 0 ? a : 0);
}

float4 EulerZYX(const float4& v)
{
    const float cx = std::cos(v.x * 0.5f), sx = std::sin(v.x * 0.5f);
    const float cy = std::cos(v.y * 0.5f), sy = std::sin(v.y * 0.5f);
    const float cz = std::cos(v.z * 0.5f), sz = std::sin(v.z * 0.5f);
    // The product order makes x act first, then y, then z. AxesRotationToValues extracts its
    // angles for this same order.
    return QuatMul(QuatMul({0, 0, sz, cz}, {0, sy, 0, cy}), {sx, 0, 0, cx});
}

// Reads the sign bit rather than comparing with 0, so a sign of -0 also flips the value, as the
// lane form does.
float Negated(float v, float sign) { return std::signbit(sign) ? -v : v; }

// A rotation in the axes' own frame, and back.
float4 IntoAxes(const Axes& axes, const float4& rotation)
{
    // OutOfAxes inverts this only while m_PreQ and m_PostQ are unit quaternions, because the
    // conjugate stands in for the inverse.
    return QuatNormalize(QuatMul(QuatMul(QuatConj(axes.m_PreQ), rotation), axes.m_PostQ));
}
float4 OutOfAxes(const Axes& axes, const float4& t)
{
    return QuatNormalize(QuatMul(QuatMul(axes.m_PreQ, t), QuatConj(axes.m_PostQ)));
}

struct HalfTangents
{
    float x, y, z;
};

// The twist's and the swing's half tangents of a rotation in the axes' frame, in the order its type gives.
HalfTangents ToHalfTangents(const Axes& axes, const float4& t)
{
    const float w = t.w == 0 ? 1e-6f : t.w;
    const float tx = t.x / w, py = t.y / w, pz = t.z / w;
    float ty = py, tz = pz;
    if (axes.m_Type == 1)
    {
        // Solves the two equations of FromHalfTangents for the swing. With tx = 0.5, ty = 0.2 and
        // tz = 0.1 the quaternion holds y = 0.25 and z = 0, and from these come 0.25 / 1.25 = 0.2
        // and 0.125 / 1.25 = 0.1.
        ty = (py - tx * pz) / (1 + tx * tx);
        tz = (pz + tx * py) / (1 + tx * tx);
    }
    else if (axes.m_Type == 2)
    {
        ty = (py + tx * pz) / (1 + tx * tx);
        tz = (pz - tx * py) / (1 + tx * tx);
    }
    return {tx, ty, tz};
}

float4 FromHalfTangents(const Axes& axes, float tx, float ty, float tz)
{
    // The cross terms are the product of a pure swing and a pure twist with w = 1; the two orders
    // differ only in the sign of those terms.
    if (axes.m_Type == 1) // twist first, then swing
        return QuatNormalize({tx, ty + tx * tz, tz - tx * ty, 1});
    if (axes.m_Type == 2) // swing first, then twist
        return QuatNormalize({tx, ty - tx * tz, tz + tx * ty, 1});
    return QuatNormalize({tx, ty, tz, 1});
}
} // namespace

// The shortest turn that takes the direction of u to that of v; neither needs unit length. Adding
// the product of the lengths to the dot product halves the angle: x to y gives (0, 0, 1, 1), which
// normalizes to a quarter turn about z.
float4 QuatFromTo(const float4& u, const float4& v)
{
    const float4 c = Cross(u, v);
    const float lengths = SafeSqrt(Dot3(u, u) * Dot3(v, v));
    float4 d{c.x, c.y, c.z, Dot3(u, v) + lengths};
    // The bound grows with the squared lengths, so long and short vectors count as opposite at the
    // same angle.
    if (Dot4(d, d) > 1e-12f * std::max(lengths * lengths, 1e-30f))
        return QuatNormalize(d);
    // A zero vector has no direction, so the result is the identity.
    if (lengths <= 0)
        return {0, 0, 0, 1};
    // Opposite directions: a half turn about any axis perpendicular to u.
    const float4 axis = std::fabs(u.x) > std::fabs(u.z) ? float4{-u.y, u.x, 0, 0} : float4{0, -u.z, u.y, 0};
    return QuatNormalize(axis);
}

float4 AxesValuesToRotation(const Axes& axes, const float4& values)
{
    float4 t;
    if (axes.m_Type == 3)
        t = EulerZYX(values);
    else
    {
        const Limit& limit = axes.m_Limit;
        // The limit is applied before the sign, so m_Min and m_Max refer to the sign of the
        // incoming value, not to the direction of the turn in the axes' frame.
        const float tx = Negated(HalfTan(LimitToAngle(values.x, limit.m_Min.x, limit.m_Max.x)), axes.m_Sgn.x);
        const float ty = Negated(HalfTan(LimitToAngle(values.y, limit.m_Min.y, limit.m_Max.y)), axes.m_Sgn.y);
        const float tz = Negated(HalfTan(LimitToAngle(values.z, limit.m_Min.z, limit.m_Max.z)), axes.m_Sgn.z);
        t = FromHalfTangents(axes, tx, ty, tz);
    }
    return OutOfAxes(axes, t);
}

float4 AxesRotationToValues(const Axes& axes, const float4& rotation)
{
    const float4 t = IntoAxes(axes, rotation);
    const Limit& limit = axes.m_Limit;
    float4 angles;
    if (axes.m_Type == 3)
    {
        const float s = t.w * t.y - t.x * t.z;
        // Near y = a quarter turn, x and z turn about the same axis and only their combination is
        // defined, so x takes it all and z is 0. The branch also keeps a rounded 2s above 1 away
        // from asin.
        if (s > 0.499999f)
            angles = {2 * std::atan2(t.x, t.w), 1.5707964f, 0, 0};
        else if (s < -0.499999f)
            angles = {2 * std::atan2(t.x, t.w), -1.5707964f, 0, 0};
        else
            angles = {std::atan2(2 * (t.w * t.x + t.y * t.z), 1 - 2 * (t.x * t.x + t.y * t.y)), float(std::asin(2.0 * s)),
                      std::atan2(2 * (t.w * t.z + t.x * t.y), 1 - 2 * (t.y * t.y + t.z * t.z)), 0};
    }
    else
    {
        const HalfTangents h = ToHalfTangents(axes, t);
        // The sign comes off before the limits are applied, the reverse of the order in
        // AxesValuesToRotation. This uses the exact arc tangent while HalfTan is an approximation,
        // so a round trip is close but not bit for bit.
        angles = {2 * std::atan(Negated(h.x, axes.m_Sgn.x)), 2 * std::atan(Negated(h.y, axes.m_Sgn.y)),
                  2 * std::atan(Negated(h.z, axes.m_Sgn.z)), 0};
    }
    return {AngleToLimit(angles.x, limit.m_Min.x, limit.m_Max.x), AngleToLimit(angles.y, limit.m_Min.y, limit.m_Max.y),
            AngleToLimit(angles.z, limit.m_Min.z, limit.m_Max.z), 0};
}

namespace
{
// A limit of 0 pins its side of the axis.
bool Kept(float a, float min, float max) { return a < 0 ? (min < 0 || min > 0) : (max < 0 || max > 0); }
} // namespace

// Multiplies only the twist by factor and rebuilds the rotation with the same swing. Splitting the
// two first matters, since scaling the quaternion's x alone would also change the swing through
// the cross terms.
float4 AxesScaleTwist(const Axes& axes, const float4& rotation, float factor)
{
    const Limit& limit = axes.m_Limit;
    const HalfTangents h = ToHalfTangents(axes, IntoAxes(axes, rotation));
    // Going through the limits drops a pinned twist and gives a negative factor the other side's
    // range. With limits -0.5 and 1, an angle of 0.6 times -0.5 becomes the value -0.3 and then
    // the angle -0.15; with a positive factor the limit cancels out.
    const float x = AngleToLimit(2 * std::atan(Negated(h.x, axes.m_Sgn.x)), limit.m_Min.x, limit.m_Max.x) * factor;
    const float nx = Negated(HalfTan(LimitToAngle(x, limit.m_Min.x, limit.m_Max.x)), axes.m_Sgn.x);
    // The swing's half tangents go back as they came out, but for an axis its limits pin.
    const float ny = Kept(Negated(h.y, axes.m_Sgn.y), limit.m_Min.y, limit.m_Max.y) ? h.y : 0;
    const float nz = Kept(Negated(h.z, axes.m_Sgn.z), limit.m_Min.z, limit.m_Max.z) ? h.z : 0;
    return OutOfAxes(axes, FromHalfTangents(axes, nx, ny, nz));
}

float4 SkeletonAxesValuesToRotation(const Skeleton& skeleton, const float4& values, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    // Without axes the values are themselves half tangents over w = 1, with no limits or signs:
    // (0, 0, 1) is a quarter turn about z. SkeletonGetAxesValues reads them back by dividing by w.
    return axes != nullptr ? AxesValuesToRotation(*axes, values) : QuatNormalize({values.x, values.y, values.z, 1});
}

void SkeletonSetAxesValues(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node)
{
    // Only the rotation changes; the node's position and scale stay. The node must be a valid
    // index, since a negative one turns into a huge unsigned number.
    pose.m_X[uint32_t(node)].q = SkeletonAxesValuesToRotation(skeleton, values, node);
}

namespace lanes
{
namespace
{
// The limit's scale and keep mask of one side: for min, (min < 0 ? -min : 1, min != 0); for max,
// (max > 0 ? max : 1, max != 0).
[[gnu::always_inline]] inline void BelowLimit(__m128 min, __m128& scale, __m128& keep)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 negative = _mm_cmplt_ps(min, zero);
    // A scale of 1 where min is not negative serves two cases: a wrong-signed limit stays one to
    // one, and a limit of 0 never becomes a divisor. The keep mask then clears the pinned lanes.
    scale = Select(negative, Neg(min), _mm_set1_ps(1.0f));
    keep = _mm_or_ps(negative, _mm_cmpgt_ps(min, zero));
}

[[gnu::always_inline]] inline void AboveLimit(__m128 max, __m128& scale, __m128& keep)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 positive = _mm_cmpgt_ps(max, zero);
    scale = Select(positive, max, _mm_set1_ps(1.0f));
    keep = _mm_or_ps(_mm_cmplt_ps(max, zero), positive);
}

// LimitToAngle: v < 0 ? (min < 0 ? v (-min) : min > 0 ? v : 0) : (max > 0 ? v max : max < 0 ? v : 0).
[[gnu::always_inline]] inline __m128 LimitToAngle(__m128 v, __m128 below, __m128 keepBelow, __m128 above, __m128 keepAbove)
{
    // Both sides are worked out for all lanes and the value's sign picks one, so no lane needs a
    // branch.
    return Select(_mm_cmplt_ps(v, _mm_setzero_ps()), _mm_and_ps(_mm_mul_ps(v, below), keepBelow),
                  _mm_and_ps(_mm_mul_ps(v, above), keepAbove));
}

// AngleToLimit: a < 0 ? (min < 0 ? a / -min : min > 0 ? a : 0) : (max > 0 ? a / max : max < 0 ? a : 0).
[[gnu::always_inline]] inline __m128 AngleToLimit(__m128 a, __m128 below, __m128 keepBelow, __m128 above, __m128 keepAbove)
{
    return Select(_mm_cmplt_ps(a, _mm_setzero_ps()), _mm_and_ps(_mm_div_ps(a, below), keepBelow),
                  _mm_and_ps(_mm_div_ps(a, above), keepAbove));
}

// HalfTan: h = clamp(a / 2); h (1 - c1 h2) / ((1 - c2 h2) + (c3 h2) h2).
[[gnu::always_inline]] inline __m128 HalfTan(__m128 a)
{
    const __m128 lo = _mm_set1_ps(-1.5707954f), hi = _mm_set1_ps(1.5707973f), one = _mm_set1_ps(1.0f);
    __m128 h = _mm_mul_ps(a, _mm_set1_ps(0.5f));
    h = Select(_mm_cmplt_ps(h, lo), lo, Select(_mm_cmplt_ps(hi, h), hi, h));
    const __m128 h2 = _mm_mul_ps(h, h);
    const __m128 num = _mm_mul_ps(h, _mm_sub_ps(one, _mm_mul_ps(_mm_set1_ps(0.0957823f), h2)));
    // The products are grouped as in the scalar HalfTan; regrouping them could change the rounding
    // and make the two paths differ.
    const __m128 den = _mm_add_ps(_mm_sub_ps(one, _mm_mul_ps(_mm_set1_ps(0.4291162f), h2)),
                                  _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.009709937f), h2), h2));
    return _mm_div_ps(num, den);
}

// -0.0f has only its sign bit set, so the mask takes just the sign from each lane and the xor
// flips v where it is set.
[[gnu::always_inline]] inline __m128 Negated(__m128 v, __m128 sign) { return _mm_xor_ps(v, _mm_and_ps(sign, _mm_set1_ps(-0.0f))); }

// 2 atan(v) a lane at a time: the library's own function, as the one-node path calls it.
[[gnu::always_inline]] inline __m128 TwiceAtan(__m128 v)
{
    // The aligned store and load below need a 16-byte boundary.
    alignas(16) float a[4];
    _mm_store_ps(a, v);
    for (float& x : a)
        x = 2 * std::atan(x);
    return _mm_load_ps(a);
}
} // namespace

AxesLanes LoadAxes(const Axes& a, const Axes& b, const Axes& c, const Axes& d)
{
    AxesLanes lanes;
    const Vec4 min = Gather(a.m_Limit.m_Min, b.m_Limit.m_Min, c.m_Limit.m_Min, d.m_Limit.m_Min);
    const Vec4 max = Gather(a.m_Limit.m_Max, b.m_Limit.m_Max, c.m_Limit.m_Max, d.m_Limit.m_Max);
    const Vec4 sgn = Gather(a.m_Sgn, b.m_Sgn, c.m_Sgn, d.m_Sgn);
    BelowLimit(min.x, lanes.belowX, lanes.keepBelowX);
    BelowLimit(min.y, lanes.belowY, lanes.keepBelowY);
    BelowLimit(min.z, lanes.belowZ, lanes.keepBelowZ);
    AboveLimit(max.x, lanes.aboveX, lanes.keepAboveX);
    AboveLimit(max.y, lanes.aboveY, lanes.keepAboveY);
    AboveLimit(max.z, lanes.aboveZ, lanes.keepAboveZ);
    lanes.sgnX = sgn.x;
    lanes.sgnY = sgn.y;
    lanes.sgnZ = sgn.z;
    lanes.pre = Gather(a.m_PreQ, b.m_PreQ, c.m_PreQ, d.m_PreQ);
    lanes.post = Gather(a.m_PostQ, b.m_PostQ, c.m_PostQ, d.m_PostQ);
    // _mm_set_epi32 takes the highest lane first, so the arguments run from d to a to put a's type
    // in lane 0, in step with the gathered fields.
    const __m128i type = _mm_set_epi32(int32_t(d.m_Type), int32_t(c.m_Type), int32_t(b.m_Type), int32_t(a.m_Type));
    // The comparison fills a matching lane with ones, the mask Select works with. A type other
    // than 1 or 2 sets neither mask, and its y and z half tangents then pass through without cross
    // terms.
    lanes.twistFirst = _mm_castsi128_ps(_mm_cmpeq_epi32(type, _mm_set1_epi32(1)));
    lanes.swingFirst = _mm_castsi128_ps(_mm_cmpeq_epi32(type, _mm_set1_epi32(2)));
    return lanes;
}

Vec4 ValuesToRotation(const AxesLanes& axes, __m128 x, __m128 y, __m128 z)
{
    const __m128 tx = Negated(HalfTan(LimitToAngle(x, axes.belowX, axes.keepBelowX, axes.aboveX, axes.keepAboveX)), axes.sgnX);
    const __m128 ty = Negated(HalfTan(LimitToAngle(y, axes.belowY, axes.keepBelowY, axes.aboveY, axes.keepAboveY)), axes.sgnY);
    const __m128 tz = Negated(HalfTan(LimitToAngle(z, axes.belowZ, axes.keepBelowZ, axes.aboveZ, axes.keepAboveZ)), axes.sgnZ);
    const __m128 xz = _mm_mul_ps(tx, tz), xy = _mm_mul_ps(tx, ty);
    // The vector form of FromHalfTangents: all three variants are computed and each lane keeps its
    // own, so joints of different types can share a call.
    const __m128 sy = Select(axes.twistFirst, _mm_add_ps(ty, xz), Select(axes.swingFirst, _mm_sub_ps(ty, xz), ty));
    const __m128 sz = Select(axes.twistFirst, _mm_sub_ps(tz, xy), Select(axes.swingFirst, _mm_add_ps(tz, xy), tz));
    const Vec4 t = Normalize({tx, sy, sz, _mm_set1_ps(1.0f)});
    return Normalize(QuatMul(QuatMul(axes.pre, t), Conj(axes.post)));
}

namespace
{
// ToHalfTangents of the rotation taken into the axes' frame (IntoAxes), x, y and z.
[[gnu::always_inline]] inline Vec4 HalfTangents(const AxesLanes& axes, const Vec4& rotation)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const Vec4 t = Normalize(QuatMul(QuatMul(Conj(axes.pre), rotation), axes.post));
    const __m128 w = Select(_mm_cmpeq_ps(t.w, zero), _mm_set1_ps(1e-6f), t.w);
    const __m128 tx = _mm_div_ps(t.x, w), py = _mm_div_ps(t.y, w), pz = _mm_div_ps(t.z, w);
    // At least 1 in every lane, so the divisions below cannot meet a zero even in lanes whose
    // quotient is discarded.
    const __m128 d = _mm_add_ps(one, _mm_mul_ps(tx, tx));
    const __m128 xz = _mm_mul_ps(tx, pz), xy = _mm_mul_ps(tx, py);
    const __m128 ty = Select(axes.twistFirst, _mm_div_ps(_mm_sub_ps(py, xz), d),
                             Select(axes.swingFirst, _mm_div_ps(_mm_add_ps(py, xz), d), py));
    const __m128 tz = Select(axes.twistFirst, _mm_div_ps(_mm_add_ps(pz, xy), d),
                             Select(axes.swingFirst, _mm_div_ps(_mm_sub_ps(pz, xy), d), pz));
    return {tx, ty, tz, zero};
}
} // namespace

// Gives the twist and the z swing only, which saves the arc tangents of y. The returned y is a
// filler 0, not the joint's value.
Vec4 RotationToValuesXZ(const AxesLanes& axes, const Vec4& rotation)
{
    const Vec4 h = HalfTangents(axes, rotation);
    return {AngleToLimit(TwiceAtan(Negated(h.x, axes.sgnX)), axes.belowX, axes.keepBelowX, axes.aboveX, axes.keepAboveX),
            _mm_setzero_ps(),
            AngleToLimit(TwiceAtan(Negated(h.z, axes.sgnZ)), axes.belowZ, axes.keepBelowZ, axes.aboveZ, axes.keepAboveZ), _mm_setzero_ps()};
}

// AxesScaleTwist for four joints, each lane with its own factor.
Vec4 ScaleTwist(const AxesLanes& axes, const Vec4& rotation, __m128 factor)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const Vec4 h = HalfTangents(axes, rotation);
    const __m128 tx = h.x, ty = h.y, tz = h.z;
    const __m128 x =
        _mm_mul_ps(AngleToLimit(TwiceAtan(Negated(tx, axes.sgnX)), axes.belowX, axes.keepBelowX, axes.aboveX, axes.keepAboveX), factor);
    const __m128 nx = Negated(HalfTan(LimitToAngle(x, axes.belowX, axes.keepBelowX, axes.aboveX, axes.keepAboveX)), axes.sgnX);
    auto kept = [&](__m128 v, __m128 sign, __m128 keepBelow, __m128 keepAbove) {
        // The signed value decides which limit applies, but the unsigned-in-axes v is returned,
        // because the swing goes back into the axes' frame without another sign change.
        return _mm_and_ps(v, Select(_mm_cmplt_ps(Negated(v, sign), zero), keepBelow, keepAbove));
    };
    const __m128 ny = kept(ty, axes.sgnY, axes.keepBelowY, axes.keepAboveY);
    const __m128 nz = kept(tz, axes.sgnZ, axes.keepBelowZ, axes.keepAboveZ);
    const __m128 nxz = _mm_mul_ps(nx, nz), nxy = _mm_mul_ps(nx, ny);
    const __m128 sy = Select(axes.twistFirst, _mm_add_ps(ny, nxz), Select(axes.swingFirst, _mm_sub_ps(ny, nxz), ny));
    const __m128 sz = Select(axes.twistFirst, _mm_sub_ps(nz, nxy), Select(axes.swingFirst, _mm_add_ps(nz, nxy), nz));
    const Vec4 n = Normalize({nx, sy, sz, one});
    return Normalize(QuatMul(QuatMul(axes.pre, n), Conj(axes.post)));
}
} // namespace lanes

void SkeletonGetAxesValues(float4& out, const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    const float4& q = pose.m_X[uint32_t(node)].q;
    if (const Axes* axes = NodeAxes(skeleton, node))
    {
        out = AxesRotationToValues(*axes, q);
        return;
    }
    // The counterpart of the branch without axes in SkeletonAxesValuesToRotation; a half turn
    // gives very large values instead of a division by zero.
    const float w = q.w == 0 ? 1e-6f : q.w;
    out = {q.x / w, q.y / w, q.z / w, 0};
}

// Makes the bone point where it points under reference while the roll stays that of rotation,
// apart from what the shortest turn brings. A node without axes keeps its rotation.
void SkeletonAlignBoneAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    // The twist runs about x in the axes' frame, and m_PostQ carries that direction into the
    // node's own frame.
    const float4 bone = QuatRotate(axes->m_PostQ, {1, 0, 0, 0});
    // The correction is multiplied on the left because both directions are already rotated out of
    // the node's frame.
    rotation = QuatNormalize(QuatMul(QuatFromTo(QuatRotate(rotation, bone), QuatRotate(reference, bone)), rotation));
}
} // namespace kinovel
