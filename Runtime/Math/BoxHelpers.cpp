/*
 * Bounds segments with boxes and tests boxes for overlap. A segment test reduces its two points to
 * centre and extent form and runs the same per-axis comparison that callers can use directly.
 */
#include "Runtime/Math/BoxHelpers.h"

#include <cmath>

namespace
{
// A coordinate replaces a corner only when it is strictly beyond it, so NaN never gets in.
void Encapsulate(MinMaxAABB& box, const Vector3f& p)
{
    for (int i = 0; i < 3; ++i)
    {
        if (p[i] < box.m_Min[i])
            box.m_Min[i] = p[i];
        if (p[i] > box.m_Max[i])
            box.m_Max[i] = p[i];
    }
}
} // namespace

MinMaxAABB ComputeSegmentListBounds(const DynamicArray<SegmentRecord>& segments)
{
    MinMaxAABB box;
    for (const SegmentRecord& segment : segments)
    {
        Encapsulate(box, segment.m_Start);
        Encapsulate(box, segment.m_End);
    }
    return box;
}

bool SegmentBoundsIntersectAny(const SegmentRecord& segment, const AABB* boxes, int count)
{
    // Abs is needed where the end lies below the start: 4 to 0 gives half -2, so centre 2 and
    // extent 2.
    const Vector3f half = (segment.m_End - segment.m_Start) * 0.5f;
    const AABB bounds(segment.m_Start + half, Abs(half));
    for (int i = 0; i < count; ++i)
        if (IntersectAABBAABB(bounds, boxes[i]))
            return true;
    return false;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // Negated so that NaN counts as apart.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}
