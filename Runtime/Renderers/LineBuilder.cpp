/*
 * Turns a polyline into a triangle strip that faces the camera. BuildLineStrip moves the points
 * into camera space one after another, finds a sideways direction and a colour for each and writes
 * a vertex on either side, while GrowBounds collects the box of the points as they came in.
 * Colours come from SampleLineGradient when there is a gradient and otherwise from LerpColorFloat.
 * The caller sets the output pointers and empties the box beforehand.
 */
#include "Runtime/Renderers/LineBuilder.h"

#include <algorithm>
#include <cmath>

void LineStripBounds::SetEmpty()
{
    for (int i = 0; i < 3; ++i)
    {
        // With its ends inverted like this, the first point grown into the box becomes both its
        // minimum and its maximum.
        min[i] = HUGE_VALF;
        max[i] = -HUGE_VALF;
    }
}

namespace
{
inline void GrowBounds(LineStripBounds& box, const Vector3f& p)
{
    const float v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i)
    {
        box.min[i] = std::min(box.min[i], v[i]);
        box.max[i] = std::max(box.max[i], v[i]);
    }
}

inline uint8_t UnitToByte(float v) { return uint8_t(int(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)); }

inline ColorRGBA32 LerpColorFloat(ColorRGBA32 a, ColorRGBA32 b, float t)
{
    const float s = 1.0f - t;
    return ColorRGBA32(UnitToByte(a.r / 255.0f * s + b.r / 255.0f * t), UnitToByte(a.g / 255.0f * s + b.g / 255.0f * t),
                       UnitToByte(a.b / 255.0f * s + b.b / 255.0f * t), UnitToByte(a.a / 255.0f * s + b.a / 255.0f * t));
}

// a + (b - a) * f / 256 per byte, the even and the odd bytes each in one multiply. The wrapped differences
// floor rather than truncate, which lets a fall from 255 reach 0 at f = 255.
inline uint32_t LerpPacked(uint32_t a, uint32_t b, uint32_t f)
{
    const uint32_t evenA = a & 0x00FF00FFu, evenB = b & 0x00FF00FFu;
    const uint32_t oddA = (a >> 8) & 0x00FF00FFu, oddB = (b >> 8) & 0x00FF00FFu;
    const uint32_t even = (evenA + (((evenB - evenA) * f) >> 8)) & 0x00FF00FFu;
    const uint32_t odd = (oddA + (((oddB - oddA) * f) >> 8)) & 0x00FF00FFu;
    return even | (odd << 8);
}
} // namespace

ColorRGBA32 SampleLineGradient(const uint32_t gradient[5], float t)
{
    // The scale is 4 x 65536 - 1, so entry stops at 3 and entry + 1 stays within the five colours
    // at t = 1. At t = 0.5, k is 131071, which gives entry 1 and f = 255.
    const uint32_t k = uint32_t(std::clamp(t, 0.0f, 1.0f) * 262143.0f);
    const uint32_t entry = k >> 16;
    const uint32_t f = (k >> 8) & 0xFFu;
    ColorRGBA32 c;
    c.SetUInt32(LerpPacked(gradient[entry], gradient[entry + 1], f));
    return c;
}

void BuildLineStrip(const LineParameters& params, const Vector3f* points, int count)
{
    // A single point would make last zero and t 0 / 0.
    if (count < 2)
        return;
    const Matrix4x4f& view = params.cameraTransform;
    LineStripVertex* out = params.outVertices;
    LineStripBounds& box = *params.bounds;
    const float last = float(count - 1);

    Vector3f q = view.MultiplyPoint3(points[0]);
    Vector3f e(0, 0, 0);
    for (int i = 0; i < count; ++i)
    {
        const float t = float(i) / last;
        // Each point's transform is reused as the next point's own; the last keeps the previous direction.
        Vector3f next = q;
        if (i + 1 < count)
        {
            next = view.MultiplyPoint3(points[i + 1]);
            e = q - next;
        }

        // The eye is the origin of this space, so the cross product of q and the segment is at
        // right angles to both the line of sight and the line. Only x and y are used, which keeps
        // both vertices at the depth of q.
        const Vector3f c = Cross(q, e);
        float sx = c.x, sy = c.y;
        const float len2 = sx * sx + sy * sy;
        // Repeated points, or a segment pointing straight at the eye, give no sideways direction;
        // both vertices then fall on q and the division by zero is avoided.
        if (len2 != 0.0f)
        {
            const float inv = 1.0f / std::sqrt(len2);
            sx *= inv;
            sy *= inv;
        }
        const float half = ((1.0f - t) * params.startWidth + t * params.endWidth) * 0.5f;
        sx *= half;
        sy *= half;

        const ColorRGBA32 color = params.gradient ? SampleLineGradient(params.gradient, t)
                                                  : LerpColorFloat(params.color1, params.color2, t);

        LineStripVertex& v0 = out[2 * i];
        LineStripVertex& v1 = out[2 * i + 1];
        v0.vert = Vector3f(q.x - sx, q.y - sy, q.z);
        v0.color = color;
        v0.uv = Vector2f(t, 1.0f);
        v1.vert = Vector3f(q.x + sx, q.y + sy, q.z);
        v1.color = color;
        v1.uv = Vector2f(t, 0.0f);

        GrowBounds(box, points[i]);
        q = next;
    }
    GrowBounds(box, points[count - 1]);
}
