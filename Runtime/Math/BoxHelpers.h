#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AABB.h"

// One segment of a batched segment cast: 28 bytes.
struct SegmentRecord
{
    int32_t m_Tag; // owned by the caller; ignored here
    Vector3f m_Start;
    Vector3f m_End;
};
static_assert(sizeof(SegmentRecord) == 28, "SegmentRecord is a 28-byte record");

// The box enclosing the start and end points of every segment; the empty box for an empty list.
MinMaxAABB ComputeSegmentListBounds(const DynamicArray<SegmentRecord>& segments);
// Whether the box spanned by the segment's two points overlaps any of count boxes (touching counts).
bool SegmentBoundsIntersectAny(const SegmentRecord& segment, const AABB* boxes, int count);
// Whether two boxes overlap on every axis (touching counts; NaN never overlaps).
bool IntersectAABBAABB(const AABB& a, const AABB& b);
