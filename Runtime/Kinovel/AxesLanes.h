#pragma once

// Four nodes (or four poses' same node) at once, one a lane, for the humanoid steps' own sources: each
// lane does the one-node path's operations in its order (a - b as a + (-b), which is exact), so the bits
// are the one-node path's. Lanes of conversion type 3 and nodes without axes are the caller's to do one
// at a time.

#include <emmintrin.h>

#include "Runtime/Kinovel/AvatarConstant.h"

namespace kinovel::lanes
{
// Four vectors or rotations, a part each.
struct Vec4
{
    __m128 x, y, z, w;
};

[[gnu::always_inline]] inline __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
[[gnu::always_inline]] inline __m128 Neg(__m128 v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }
[[gnu::always_inline]] inline __m128 Abs(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

// RSqrt: the estimate and two Newton steps, y (1.5 - ((0.5 x) y) y).
[[gnu::always_inline]] inline __m128 RSqrt(__m128 x)
{
    const __m128 half = _mm_set1_ps(0.5f), threeHalves = _mm_set1_ps(1.5f);
    __m128 y = _mm_rsqrt_ps(x);
    y = _mm_mul_ps(y, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(half, x), y), y)));
    return _mm_mul_ps(y, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(half, x), y), y)));
}

[[gnu::always_inline]] inline __m128 SafeSqrt(__m128 x)
{
    return _mm_and_ps(_mm_cmpgt_ps(x, _mm_setzero_ps()), _mm_mul_ps(x, RSqrt(x)));
}

[[gnu::always_inline]] inline __m128 Dot3(const Vec4& a, const Vec4& b)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

[[gnu::always_inline]] inline __m128 Dot4(const Vec4& a, const Vec4& b) { return _mm_add_ps(Dot3(a, b), _mm_mul_ps(a.w, b.w)); }

[[gnu::always_inline]] inline Vec4 Scale(const Vec4& q, __m128 s) { return {_mm_mul_ps(q.x, s), _mm_mul_ps(q.y, s), _mm_mul_ps(q.z, s), _mm_mul_ps(q.w, s)}; }

[[gnu::always_inline]] inline Vec4 Normalize(const Vec4& q) { return Scale(q, RSqrt(Dot4(q, q))); }

[[gnu::always_inline]] inline Vec4 Conj(const Vec4& q) { return {Neg(q.x), Neg(q.y), Neg(q.z), q.w}; }

[[gnu::always_inline]] inline Vec4 Cross(const Vec4& a, const Vec4& b)
{
    auto m = [](__m128 p, __m128 q) { return _mm_mul_ps(p, q); };
    return {_mm_sub_ps(m(a.y, b.z), m(a.z, b.y)), _mm_sub_ps(m(a.z, b.x), m(a.x, b.z)), _mm_sub_ps(m(a.x, b.y), m(a.y, b.x)),
            _mm_setzero_ps()};
}

// QuatMul's four sums, term by term in its order.
[[gnu::always_inline]] inline Vec4 QuatMul(const Vec4& a, const Vec4& b)
{
    auto m = [](__m128 p, __m128 q) { return _mm_mul_ps(p, q); };
    return {_mm_sub_ps(_mm_add_ps(_mm_add_ps(m(a.w, b.x), m(a.x, b.w)), m(a.y, b.z)), m(a.z, b.y)),
            _mm_add_ps(_mm_add_ps(_mm_sub_ps(m(a.w, b.y), m(a.x, b.z)), m(a.y, b.w)), m(a.z, b.x)),
            _mm_add_ps(_mm_sub_ps(_mm_add_ps(m(a.w, b.z), m(a.x, b.y)), m(a.y, b.x)), m(a.z, b.w)),
            _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(m(a.w, b.w), m(a.x, b.x)), m(a.y, b.y)), m(a.z, b.z))};
}

// QuatRotate: t = 2 (q.yzx v.zxy - q.zxy v.yzx); (v + q.w t) + (q.yzx t.zxy - q.zxy t.yzx); w = 0.
[[gnu::always_inline]] inline Vec4 QuatRotate(const Vec4& q, const Vec4& v)
{
    auto m = [](__m128 p, __m128 r) { return _mm_mul_ps(p, r); };
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 tx = m(two, _mm_sub_ps(m(q.y, v.z), m(q.z, v.y)));
    const __m128 ty = m(two, _mm_sub_ps(m(q.z, v.x), m(q.x, v.z)));
    const __m128 tz = m(two, _mm_sub_ps(m(q.x, v.y), m(q.y, v.x)));
    return {_mm_add_ps(_mm_add_ps(v.x, m(q.w, tx)), _mm_sub_ps(m(q.y, tz), m(q.z, ty))),
            _mm_add_ps(_mm_add_ps(v.y, m(q.w, ty)), _mm_sub_ps(m(q.z, tx), m(q.x, tz))),
            _mm_add_ps(_mm_add_ps(v.z, m(q.w, tz)), _mm_sub_ps(m(q.x, ty), m(q.y, tx))), _mm_setzero_ps()};
}

// QuatFromTo, its three outcomes chosen lane by lane. Always inline, as the product is.
[[gnu::always_inline]] inline Vec4 QuatFromTo(const Vec4& u, const Vec4& v)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), tiny = _mm_set1_ps(1e-30f);
    const Vec4 c = Cross(u, v);
    const __m128 lengths = SafeSqrt(_mm_mul_ps(Dot3(u, u), Dot3(v, v)));
    const Vec4 raw{c.x, c.y, c.z, _mm_add_ps(Dot3(u, v), lengths)};
    const __m128 rr = Dot4(raw, raw);
    const Vec4 d = Scale(raw, RSqrt(rr));
    const __m128 l2 = _mm_mul_ps(lengths, lengths);
    const __m128 useD = _mm_cmpgt_ps(rr, _mm_mul_ps(_mm_set1_ps(1e-12f), Select(_mm_cmplt_ps(l2, tiny), tiny, l2)));
    const __m128 none = _mm_cmple_ps(lengths, zero);
    const __m128 alongX = _mm_cmpgt_ps(Abs(u.x), Abs(u.z));
    const Vec4 axis = Normalize({Select(alongX, Neg(u.y), zero), Select(alongX, u.x, Neg(u.z)), Select(alongX, zero, u.y), zero});
    auto pick = [&](__m128 a, __m128 identity, __m128 b) { return Select(useD, a, Select(none, identity, b)); };
    return {pick(d.x, zero, axis.x), pick(d.y, zero, axis.y), pick(d.z, zero, axis.z), pick(d.w, one, axis.w)};
}

[[gnu::always_inline]] inline Vec4 Gather(const float4& a, const float4& b, const float4& c, const float4& d)
{
    Vec4 v{_mm_load_ps(&a.x), _mm_load_ps(&b.x), _mm_load_ps(&c.x), _mm_load_ps(&d.x)};
    _MM_TRANSPOSE4_PS(v.x, v.y, v.z, v.w);
    return v;
}

[[gnu::always_inline]] inline void Scatter(Vec4 v, float4& a, float4& b, float4& c, float4& d)
{
    _MM_TRANSPOSE4_PS(v.x, v.y, v.z, v.w);
    _mm_store_ps(&a.x, v.x);
    _mm_store_ps(&b.x, v.y);
    _mm_store_ps(&c.x, v.z);
    _mm_store_ps(&d.x, v.w);
}

// Four xforms, a lane each (four poses' same node, say).
struct XformLanes
{
    Vec4 t, q, s;
};

[[gnu::always_inline]] inline XformLanes GatherXform(const xform& a, const xform& b, const xform& c, const xform& d)
{
    return {Gather(a.t, b.t, c.t, d.t), Gather(a.q, b.q, c.q, d.q), Gather(a.s, b.s, c.s, d.s)};
}

[[gnu::always_inline]] inline void ScatterXform(const XformLanes& x, xform& a, xform& b, xform& c, xform& d)
{
    Scatter(x.t, a.t, b.t, c.t, d.t);
    Scatter(x.q, a.q, b.q, c.q, d.q);
    Scatter(x.s, a.s, b.s, c.s, d.s);
}

// XformMul a lane: t = p.t + rotate(p.q, p.s c.t) with w 0, q = normalize(p.q c.q), s = p.s c.s.
// Always inline: out of line, its twelve registers go through memory on the chains' dependent links.
[[gnu::always_inline]] inline XformLanes XformMul(const XformLanes& p, const XformLanes& c)
{
    const Vec4 scaled{_mm_mul_ps(p.s.x, c.t.x), _mm_mul_ps(p.s.y, c.t.y), _mm_mul_ps(p.s.z, c.t.z), _mm_setzero_ps()};
    const Vec4 turned = QuatRotate(p.q, scaled);
    return {{_mm_add_ps(p.t.x, turned.x), _mm_add_ps(p.t.y, turned.y), _mm_add_ps(p.t.z, turned.z), _mm_setzero_ps()},
            Normalize(QuatMul(p.q, c.q)),
            {_mm_mul_ps(p.s.x, c.s.x), _mm_mul_ps(p.s.y, c.s.y), _mm_mul_ps(p.s.z, c.s.z), _mm_mul_ps(p.s.w, c.s.w)}};
}

// XformInvMul a lane: with r = rcp(p.s) (the estimate and two Newton steps), t = rotate(conj(p.q), g.t - p.t) r
// with w 0, q = normalize(conj(p.q) g.q), s = g.s r.
[[gnu::always_inline]] inline XformLanes XformInvMul(const XformLanes& p, const XformLanes& g)
{
    using packed::Rcp;
    const Vec4 r{Rcp(p.s.x), Rcp(p.s.y), Rcp(p.s.z), Rcp(p.s.w)};
    const Vec4 inverse = Conj(p.q);
    const Vec4 turned =
        QuatRotate(inverse, {_mm_sub_ps(g.t.x, p.t.x), _mm_sub_ps(g.t.y, p.t.y), _mm_sub_ps(g.t.z, p.t.z), _mm_sub_ps(g.t.w, p.t.w)});
    return {{_mm_mul_ps(turned.x, r.x), _mm_mul_ps(turned.y, r.y), _mm_mul_ps(turned.z, r.z), _mm_setzero_ps()},
            Normalize(QuatMul(inverse, g.q)),
            {_mm_mul_ps(g.s.x, r.x), _mm_mul_ps(g.s.y, r.y), _mm_mul_ps(g.s.z, r.z), _mm_mul_ps(g.s.w, r.w)}};
}

// Four nodes' axes, a lane each.
struct AxesLanes
{
    // The limits as the conversions use them: below 0 an angle scales by -min (1 for a limit of the wrong
    // sign) and is kept unless min is 0; above 0 the same with max.
    __m128 belowX, belowY, belowZ, keepBelowX, keepBelowY, keepBelowZ;
    __m128 aboveX, aboveY, aboveZ, keepAboveX, keepAboveY, keepAboveZ;
    __m128 sgnX, sgnY, sgnZ;
    Vec4 pre, post;
    __m128 twistFirst, swingFirst; // conversion types 1 and 2; type 0 is neither
};

AxesLanes LoadAxes(const Axes& a, const Axes& b, const Axes& c, const Axes& d);
// AxesValuesToRotation of types 0 to 2.
Vec4 ValuesToRotation(const AxesLanes& axes, __m128 x, __m128 y, __m128 z);
// AxesRotationToValues of types 0 to 2, but for the Y value, left 0 (and w 0).
Vec4 RotationToValuesXZ(const AxesLanes& axes, const Vec4& rotation);
// AxesScaleTwist of types 0 to 2.
Vec4 ScaleTwist(const AxesLanes& axes, const Vec4& rotation, __m128 factor);
} // namespace kinovel::lanes
