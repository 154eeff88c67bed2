#pragma once

#include <emmintrin.h>
#include <xmmintrin.h>

namespace kinovel
{
// Four floats, 16-byte aligned so that blocks of them load as one vector.
struct alignas(16) float4
{
    float x = 0, y = 0, z = 0, w = 0;
};

// Translation, rotation (x, y, z, w) and scale, four floats each.
struct xform
{
    float4 t;
    float4 q{0, 0, 0, 1};
    float4 s{1, 1, 1, 1};
};

inline float4 operator+(const float4& a, const float4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float4 operator-(const float4& a, const float4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline float4 operator*(const float4& a, const float4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline float4 operator*(const float4& a, float b) { return {a.x * b, a.y * b, a.z * b, a.w * b}; }
inline float Dot4(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// 1/sqrt(x) from the processor's estimate refined by two Newton steps: single precision, no division.
inline float RSqrt(float x)
{
    float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    y = y * (1.5f - 0.5f * x * y * y);
    return y * (1.5f - 0.5f * x * y * y);
}

// 1/x from the estimate refined by two Newton steps.
inline float Rcp(float x)
{
    float y = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
    y = y * (2.0f - x * y);
    return y * (2.0f - x * y);
}

inline float4 Rcp(const float4& v) { return {Rcp(v.x), Rcp(v.y), Rcp(v.z), Rcp(v.w)}; }

inline float4 QuatNormalize(const float4& q) { return q * RSqrt(Dot4(q, q)); }
inline float4 QuatConj(const float4& q) { return {-q.x, -q.y, -q.z, q.w}; }

// Hamilton product: b applies first.
inline float4 QuatMul(const float4& a, const float4& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The vector part of q (v, 0) conj(q) for a unit q.
inline float4 QuatRotate(const float4& q, const float4& v)
{
    // t = 2 cross(q.xyz, v); v + w t + cross(q.xyz, t)
    const float tx = 2 * (q.y * v.z - q.z * v.y), ty = 2 * (q.z * v.x - q.x * v.z), tz = 2 * (q.x * v.y - q.y * v.x);
    return {v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
            v.z + q.w * tz + (q.x * ty - q.y * tx), 0};
}

// Parent p composed with child c (c in p's space). Always inline: out of line, its 48-byte result goes
// through memory on the dependent chains of global passes.
[[gnu::always_inline]] inline xform XformMul(const xform& p, const xform& c)
{
    xform out;
    out.t = p.t + QuatRotate(p.q, p.s * c.t);
    out.t.w = 0;
    out.q = QuatNormalize(QuatMul(p.q, c.q));
    out.s = p.s * c.s;
    return out;
}

// g expressed in the space of parent p.
inline xform XformInvMul(const xform& p, const xform& g)
{
    xform out;
    const float4 inverseScale = Rcp(p.s);
    out.t = QuatRotate(QuatConj(p.q), g.t - p.t) * inverseScale;
    out.t.w = 0;
    out.q = QuatNormalize(QuatMul(QuatConj(p.q), g.q));
    out.s = g.s * inverseScale;
    return out;
}

// A quaternion or vector packed in the four lanes of one register: each lane does the scalar
// form's products and sums in its order (a subtraction as the sum of the negated product), so finite
// inputs give the same bits.
namespace packed
{
inline __m128 Load(const float4& v) { return _mm_loadu_ps(&v.x); }
inline __m128 Broadcast(__m128 v, int lane)
{
    switch (lane)
    {
    case 0: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    case 2: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    default: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    }
}
// x, y, z kept, w cleared to +0.
inline __m128 ZeroW(__m128 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0))); }
inline __m128 Conj(__m128 q) { return _mm_xor_ps(q, _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f)); }

// Rcp: the estimate and two Newton steps.
inline __m128 Rcp(__m128 x)
{
    const __m128 two = _mm_set1_ps(2.0f);
    __m128 y = _mm_rcp_ps(x);
    y = _mm_mul_ps(y, _mm_sub_ps(two, _mm_mul_ps(x, y)));
    return _mm_mul_ps(y, _mm_sub_ps(two, _mm_mul_ps(x, y)));
}

// QuatRotate(q, v) in x, y, z (w is left over): t = 2 (q.yzx v.zxy - q.zxy v.yzx), then
// v + q.w t + (q.yzx t.zxy - q.zxy t.yzx).
inline __m128 QuatRotate(__m128 q, __m128 v)
{
    const __m128 qYZX = _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 qZXY = _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 t = _mm_mul_ps(_mm_set1_ps(2.0f), _mm_sub_ps(_mm_mul_ps(qYZX, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2))),
                                                              _mm_mul_ps(qZXY, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1)))));
    const __m128 cross = _mm_sub_ps(_mm_mul_ps(qYZX, _mm_shuffle_ps(t, t, _MM_SHUFFLE(3, 1, 0, 2))),
                                    _mm_mul_ps(qZXY, _mm_shuffle_ps(t, t, _MM_SHUFFLE(3, 0, 2, 1))));
    return _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(Broadcast(q, 3), t)), cross);
}

// QuatMul(a, b): each lane sums a.w b, then the x, y and z terms, with the scalar form's signs.
inline __m128 QuatMul(__m128 a, __m128 b)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 r = _mm_mul_ps(Broadcast(a, 3), b);
    r = _mm_add_ps(r, _mm_xor_ps(_mm_mul_ps(Broadcast(a, 0), _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 1, 2, 3))),
                                 _mm_and_ps(sign, _mm_setr_ps(0.0f, -1.0f, 0.0f, -1.0f))));
    r = _mm_add_ps(r, _mm_xor_ps(_mm_mul_ps(Broadcast(a, 1), _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 0, 3, 2))),
                                 _mm_and_ps(sign, _mm_setr_ps(0.0f, 0.0f, -1.0f, -1.0f))));
    return _mm_add_ps(r, _mm_xor_ps(_mm_mul_ps(Broadcast(a, 2), _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1))),
                                    _mm_and_ps(sign, _mm_setr_ps(-1.0f, 0.0f, 0.0f, -1.0f))));
}

// QuatNormalize: the squares summed x, y, z, w in that order.
inline __m128 QuatNormalize(__m128 q)
{
    const __m128 squares = _mm_mul_ps(q, q);
    __m128 dot = _mm_add_ss(squares, Broadcast(squares, 1));
    dot = _mm_add_ss(dot, Broadcast(squares, 2));
    dot = _mm_add_ss(dot, Broadcast(squares, 3));
    return _mm_mul_ps(q, _mm_set1_ps(RSqrt(_mm_cvtss_f32(dot))));
}

inline xform Store(__m128 t, __m128 q, __m128 s)
{
    xform out;
    _mm_store_ps(&out.t.x, t);
    _mm_store_ps(&out.q.x, q);
    _mm_store_ps(&out.s.x, s);
    return out;
}
} // namespace packed

// XformMul and XformInvMul packed as above: the same bits.
inline xform XformMulPacked(const xform& p, const xform& c)
{
    const __m128 pq = packed::Load(p.q), ps = packed::Load(p.s);
    const __m128 t = packed::ZeroW(_mm_add_ps(packed::Load(p.t), packed::QuatRotate(pq, _mm_mul_ps(ps, packed::Load(c.t)))));
    return packed::Store(t, packed::QuatNormalize(packed::QuatMul(pq, packed::Load(c.q))), _mm_mul_ps(ps, packed::Load(c.s)));
}

inline xform XformInvMulPacked(const xform& p, const xform& g)
{
    const __m128 inverseScale = packed::Rcp(packed::Load(p.s));
    const __m128 q = packed::Conj(packed::Load(p.q));
    const __m128 t = packed::ZeroW(_mm_mul_ps(packed::QuatRotate(q, _mm_sub_ps(packed::Load(g.t), packed::Load(p.t))), inverseScale));
    return packed::Store(t, packed::QuatNormalize(packed::QuatMul(q, packed::Load(g.q))), _mm_mul_ps(packed::Load(g.s), inverseScale));
}

// Scales a rotation toward identity: normalize(x w, y w, z w, w).
inline float4 QuatWeight(const float4& q, float w) { return QuatNormalize({q.x * w, q.y * w, q.z * w, q.w}); }
} // namespace kinovel
