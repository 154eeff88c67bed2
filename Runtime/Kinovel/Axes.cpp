#include "Runtime/Kinovel/Axes.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace kinovel
{
namespace
{
// The rational approximation of tan(a / 2) used for every limb joint; the half angle is clamped just
// inside a quarter turn so a full turn or more stays finite.
float HalfTan(float a)
{
    const float h = std::clamp(a * 0.5f, -1.5707954f, 1.5707973f);
    const float h2 = h * h;
    return h * (1 - 0.0957823f * h2) / (1 - 0.4291162f * h2 + 0.009709937f * h2 * h2);
}

// A limit of the wrong sign leaves the axis one to one; a limit of 0 pins it.
float LimitToAngle(float v, float min, float max)
{
    if (v < 0)
        return min < 0 ? v * -min : (min > 0 ? v : 0);
    return max > 0 ? v * max : (max < 0 ? v : 0);
}

float AngleToLimit(float a, float min, float max)
{
    if (a < 0)
        return min < 0 ? a / -min : (min > 0 ? a : 0);
    return max > 0 ? a / max : (max < 0 ? a : 0);
}

float4 EulerZYX(const float4& v)
{
    const float cx = std::cos(v.x * 0.5f), sx = std::sin(v.x * 0.5f);
    const float cy = std::cos(v.y * 0.5f), sy = std::sin(v.y * 0.5f);
    const float cz = std::cos(v.z * 0.5f), sz = std::sin(v.z * 0.5f);
    return QuatMul(QuatMul({0, 0, sz, cz}, {0, sy, 0, cy}), {sx, 0, 0, cx});
}

float Negated(float v, float sign) { return std::signbit(sign) ? -v : v; }
} // namespace

float4 QuatFromTo(const float4& u, const float4& v)
{
    const float4 c = Cross(u, v);
    const float lengths = SafeSqrt(Dot3(u, u) * Dot3(v, v));
    float4 d{c.x, c.y, c.z, Dot3(u, v) + lengths};
    if (Dot4(d, d) > 1e-12f * std::max(lengths * lengths, 1e-30f))
        return QuatNormalize(d);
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
        const float tx = Negated(HalfTan(LimitToAngle(values.x, limit.m_Min.x, limit.m_Max.x)), axes.m_Sgn.x);
        const float ty = Negated(HalfTan(LimitToAngle(values.y, limit.m_Min.y, limit.m_Max.y)), axes.m_Sgn.y);
        const float tz = Negated(HalfTan(LimitToAngle(values.z, limit.m_Min.z, limit.m_Max.z)), axes.m_Sgn.z);
        if (axes.m_Type == 1) // twist first, then swing
            t = QuatNormalize({tx, ty + tx * tz, tz - tx * ty, 1});
        else if (axes.m_Type == 2) // swing first, then twist
            t = QuatNormalize({tx, ty - tx * tz, tz + tx * ty, 1});
        else
            t = QuatNormalize({tx, ty, tz, 1});
    }
    return QuatNormalize(QuatMul(QuatMul(axes.m_PreQ, t), QuatConj(axes.m_PostQ)));
}

float4 AxesRotationToValues(const Axes& axes, const float4& rotation)
{
    const float4 t = QuatNormalize(QuatMul(QuatMul(QuatConj(axes.m_PreQ), rotation), axes.m_PostQ));
    const Limit& limit = axes.m_Limit;
    float4 angles;
    if (axes.m_Type == 3)
    {
        const float s = t.w * t.y - t.x * t.z;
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
        const float w = t.w == 0 ? 1e-6f : t.w;
        const float px = t.x / w, py = t.y / w, pz = t.z / w;
        float tx = px, ty = py, tz = pz;
        if (axes.m_Type == 1)
        {
            ty = (py - tx * pz) / (1 + tx * tx);
            tz = (pz + tx * py) / (1 + tx * tx);
        }
        else if (axes.m_Type == 2)
        {
            ty = (py + tx * pz) / (1 + tx * tx);
            tz = (pz - tx * py) / (1 + tx * tx);
        }
        angles = {2 * std::atan(Negated(tx, axes.m_Sgn.x)), 2 * std::atan(Negated(ty, axes.m_Sgn.y)),
                  2 * std::atan(Negated(tz, axes.m_Sgn.z)), 0};
    }
    return {AngleToLimit(angles.x, limit.m_Min.x, limit.m_Max.x), AngleToLimit(angles.y, limit.m_Min.y, limit.m_Max.y),
            AngleToLimit(angles.z, limit.m_Min.z, limit.m_Max.z), 0};
}

float4 SkeletonAxesValuesToRotation(const Skeleton& skeleton, const float4& values, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    return axes != nullptr ? AxesValuesToRotation(*axes, values) : QuatNormalize({values.x, values.y, values.z, 1});
}

void SkeletonSetAxesValues(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node)
{
    pose.m_X[uint32_t(node)].q = SkeletonAxesValuesToRotation(skeleton, values, node);
}

namespace
{
// Four nodes' conversion, one node a lane: each lane does the scalar path's operations in its order
// (a - b as a + (-b), exact), so the bits are the scalar path's.
struct Lanes
{
    alignas(16) float vx[4], vy[4], vz[4];
    alignas(16) float minX[4], minY[4], minZ[4], maxX[4], maxY[4], maxZ[4];
    alignas(16) float sgnX[4], sgnY[4], sgnZ[4];
    alignas(16) float preX[4], preY[4], preZ[4], preW[4];
    alignas(16) float postX[4], postY[4], postZ[4], postW[4];
    alignas(16) int32_t type[4];
};

inline __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// LimitToAngle: v < 0 ? (min < 0 ? v (-min) : min > 0 ? v : 0) : (max > 0 ? v max : max < 0 ? v : 0).
inline __m128 LanesLimitToAngle(__m128 v, __m128 min, __m128 max)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), signBit = _mm_set1_ps(-0.0f);
    const __m128 minNegative = _mm_cmplt_ps(min, zero), minPositive = _mm_cmpgt_ps(min, zero);
    const __m128 maxNegative = _mm_cmplt_ps(max, zero), maxPositive = _mm_cmpgt_ps(max, zero);
    const __m128 below = _mm_and_ps(_mm_mul_ps(v, Select(minNegative, _mm_xor_ps(min, signBit), one)), _mm_or_ps(minNegative, minPositive));
    const __m128 above = _mm_and_ps(_mm_mul_ps(v, Select(maxPositive, max, one)), _mm_or_ps(maxNegative, maxPositive));
    return Select(_mm_cmplt_ps(v, zero), below, above);
}

// HalfTan: h = clamp(a / 2); h (1 - c1 h2) / ((1 - c2 h2) + (c3 h2) h2).
inline __m128 LanesHalfTan(__m128 a)
{
    const __m128 lo = _mm_set1_ps(-1.5707954f), hi = _mm_set1_ps(1.5707973f), one = _mm_set1_ps(1.0f);
    __m128 h = _mm_mul_ps(a, _mm_set1_ps(0.5f));
    h = Select(_mm_cmplt_ps(h, lo), lo, Select(_mm_cmplt_ps(hi, h), hi, h));
    const __m128 h2 = _mm_mul_ps(h, h);
    const __m128 num = _mm_mul_ps(h, _mm_sub_ps(one, _mm_mul_ps(_mm_set1_ps(0.0957823f), h2)));
    const __m128 den = _mm_add_ps(_mm_sub_ps(one, _mm_mul_ps(_mm_set1_ps(0.4291162f), h2)),
                                  _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.009709937f), h2), h2));
    return _mm_div_ps(num, den);
}

inline __m128 LanesNegated(__m128 v, __m128 sign) { return _mm_xor_ps(v, _mm_and_ps(sign, _mm_set1_ps(-0.0f))); }

inline __m128 LanesRSqrt(__m128 x)
{
    const __m128 half = _mm_set1_ps(0.5f), threeHalves = _mm_set1_ps(1.5f);
    __m128 y = _mm_rsqrt_ps(x);
    y = _mm_mul_ps(y, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(half, x), y), y)));
    return _mm_mul_ps(y, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(half, x), y), y)));
}

struct Quat4
{
    __m128 x, y, z, w;
};

// ((x x + y y) + z z) + w w, then each part times its 1/sqrt.
inline Quat4 LanesNormalize(const Quat4& q)
{
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(q.x, q.x), _mm_mul_ps(q.y, q.y)), _mm_mul_ps(q.z, q.z)),
                                _mm_mul_ps(q.w, q.w));
    const __m128 r = LanesRSqrt(d);
    return {_mm_mul_ps(q.x, r), _mm_mul_ps(q.y, r), _mm_mul_ps(q.z, r), _mm_mul_ps(q.w, r)};
}

// QuatMul's four sums, term by term in its order.
inline Quat4 LanesQuatMul(const Quat4& a, const Quat4& b)
{
    auto m = [](__m128 p, __m128 q) { return _mm_mul_ps(p, q); };
    return {_mm_sub_ps(_mm_add_ps(_mm_add_ps(m(a.w, b.x), m(a.x, b.w)), m(a.y, b.z)), m(a.z, b.y)),
            _mm_add_ps(_mm_add_ps(_mm_sub_ps(m(a.w, b.y), m(a.x, b.z)), m(a.y, b.w)), m(a.z, b.x)),
            _mm_add_ps(_mm_sub_ps(_mm_add_ps(m(a.w, b.z), m(a.x, b.y)), m(a.y, b.x)), m(a.z, b.w)),
            _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(m(a.w, b.w), m(a.x, b.x)), m(a.y, b.y)), m(a.z, b.z))};
}

// AxesValuesToRotation of types 0 to 2 for four lanes.
void LanesValuesToRotation(const Lanes& in, float4* out)
{
    auto load = [](const float* p) { return _mm_load_ps(p); };
    const __m128 tx = LanesNegated(LanesHalfTan(LanesLimitToAngle(load(in.vx), load(in.minX), load(in.maxX))), load(in.sgnX));
    const __m128 ty = LanesNegated(LanesHalfTan(LanesLimitToAngle(load(in.vy), load(in.minY), load(in.maxY))), load(in.sgnY));
    const __m128 tz = LanesNegated(LanesHalfTan(LanesLimitToAngle(load(in.vz), load(in.minZ), load(in.maxZ))), load(in.sgnZ));
    const __m128i type = _mm_load_si128(reinterpret_cast<const __m128i*>(in.type));
    const __m128 twistFirst = _mm_castsi128_ps(_mm_cmpeq_epi32(type, _mm_set1_epi32(1)));
    const __m128 swingFirst = _mm_castsi128_ps(_mm_cmpeq_epi32(type, _mm_set1_epi32(2)));
    const __m128 xz = _mm_mul_ps(tx, tz), xy = _mm_mul_ps(tx, ty);
    const __m128 y = Select(twistFirst, _mm_add_ps(ty, xz), Select(swingFirst, _mm_sub_ps(ty, xz), ty));
    const __m128 z = Select(twistFirst, _mm_sub_ps(tz, xy), Select(swingFirst, _mm_add_ps(tz, xy), tz));
    const Quat4 t = LanesNormalize({tx, y, z, _mm_set1_ps(1.0f)});
    const Quat4 pre{load(in.preX), load(in.preY), load(in.preZ), load(in.preW)};
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const Quat4 postConj{_mm_xor_ps(load(in.postX), signBit), _mm_xor_ps(load(in.postY), signBit), _mm_xor_ps(load(in.postZ), signBit),
                         load(in.postW)};
    Quat4 q = LanesNormalize(LanesQuatMul(LanesQuatMul(pre, t), postConj));
    _MM_TRANSPOSE4_PS(q.x, q.y, q.z, q.w);
    _mm_storeu_ps(&out[0].x, q.x);
    _mm_storeu_ps(&out[1].x, q.y);
    _mm_storeu_ps(&out[2].x, q.z);
    _mm_storeu_ps(&out[3].x, q.w);
}

void FillLane(Lanes& lanes, int i, const Axes& axes, const float4& values)
{
    lanes.vx[i] = values.x;
    lanes.vy[i] = values.y;
    lanes.vz[i] = values.z;
    lanes.minX[i] = axes.m_Limit.m_Min.x;
    lanes.minY[i] = axes.m_Limit.m_Min.y;
    lanes.minZ[i] = axes.m_Limit.m_Min.z;
    lanes.maxX[i] = axes.m_Limit.m_Max.x;
    lanes.maxY[i] = axes.m_Limit.m_Max.y;
    lanes.maxZ[i] = axes.m_Limit.m_Max.z;
    lanes.sgnX[i] = axes.m_Sgn.x;
    lanes.sgnY[i] = axes.m_Sgn.y;
    lanes.sgnZ[i] = axes.m_Sgn.z;
    lanes.preX[i] = axes.m_PreQ.x;
    lanes.preY[i] = axes.m_PreQ.y;
    lanes.preZ[i] = axes.m_PreQ.z;
    lanes.preW[i] = axes.m_PreQ.w;
    lanes.postX[i] = axes.m_PostQ.x;
    lanes.postY[i] = axes.m_PostQ.y;
    lanes.postZ[i] = axes.m_PostQ.z;
    lanes.postW[i] = axes.m_PostQ.w;
    lanes.type[i] = int32_t(axes.m_Type);
}
} // namespace

void SkeletonSetAxesValuesMany(const Skeleton& skeleton, SkeletonPose& pose, const float4* values, const int32_t* nodes, uint32_t count)
{
    static const Axes kIdle{};
    for (uint32_t first = 0; first < count; first += 4)
    {
        const uint32_t n = std::min(count - first, 4u);
        Lanes lanes;
        bool lane[4] = {false, false, false, false};
        for (uint32_t i = 0; i < 4; ++i)
        {
            const Axes* axes = i < n ? NodeAxes(skeleton, nodes[first + i]) : nullptr;
            lane[i] = axes != nullptr && axes->m_Type != 3;
            FillLane(lanes, int(i), lane[i] ? *axes : kIdle, lane[i] ? values[first + i] : float4{});
            if (!lane[i])
                lanes.type[i] = 0;
        }
        alignas(16) float4 rotations[4];
        LanesValuesToRotation(lanes, rotations);
        for (uint32_t i = 0; i < n; ++i)
        {
            const int32_t node = nodes[first + i];
            pose.m_X[uint32_t(node)].q = lane[i] ? rotations[i] : SkeletonAxesValuesToRotation(skeleton, values[first + i], node);
        }
    }
}

void SkeletonGetAxesValues(float4& out, const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    const float4& q = pose.m_X[uint32_t(node)].q;
    if (const Axes* axes = NodeAxes(skeleton, node))
    {
        out = AxesRotationToValues(*axes, q);
        return;
    }
    const float w = q.w == 0 ? 1e-6f : q.w;
    out = {q.x / w, q.y / w, q.z / w, 0};
}

void SkeletonAlignBoneAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    const float4 bone = QuatRotate(axes->m_PostQ, {1, 0, 0, 0});
    rotation = QuatNormalize(QuatMul(QuatFromTo(QuatRotate(rotation, bone), QuatRotate(reference, bone)), rotation));
}
} // namespace kinovel
