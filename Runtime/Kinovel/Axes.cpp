#include "Runtime/Kinovel/Axes.h"

#include <algorithm>
#include <cmath>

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
