#pragma once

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

// Scales a rotation toward identity: normalize(x w, y w, z w, w).
inline float4 QuatWeight(const float4& q, float w) { return QuatNormalize({q.x * w, q.y * w, q.z * w, q.w}); }
} // namespace kinovel
