/*
 * Tests points and rays against axis-aligned boxes, grows boxes and carries them between spaces.
 * Centre and extents suit the rotation maths, while minimum and maximum corners suit growing, so
 * code that gathers points works on corners and converts back at the end. The transforms fit a new
 * axis-aligned box around the rotated one, so the result can be larger than the rotated shape
 * itself.
 */
#include "Runtime/Math/AABB.h"

#include <algorithm>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"

bool AABB::IsInside(const Vector3f& point) const
{
    for (int axis = 0; axis < 3; ++axis)
        if (point[axis] < m_Center[axis] - m_Extent[axis] || point[axis] > m_Center[axis] + m_Extent[axis])
            return false;
    return true;
}

// Sums the squared overshoot past the nearer face on each axis; an axis within the extent adds
// nothing. With centre 0, extent 1 and point (3, -2, 0.5) the sum is 4 + 1 + 0 = 5.
float CalculateSqrDistance(const Vector3f& point, const AABB& box)
{
    float sum = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        float d = point[axis] - box.m_Center[axis];
        float extent = box.m_Extent[axis];
        if (d < -extent)
            sum += (d + extent) * (d + extent);
        else if (d > extent)
            sum += (d - extent) * (d - extent);
    }
    return sum;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* enter)
{
    float tmin = -HUGE_VALF, tmax = HUGE_VALF;
    Vector3f d = box.m_Center - ray.m_Origin;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A zero direction gives infinite slab distances, which the comparisons handle.
        float inverse = 1.0f / ray.m_Direction[axis];
        // Distances to the two faces, in multiples of the direction's length. With d = 5, extent 1
        // and direction 1 they are 6 and 4; a negative direction swaps their order, hence the
        // branch.
        float t1 = inverse * (d[axis] + box.m_Extent[axis]);
        float t2 = inverse * (d[axis] - box.m_Extent[axis]);
        if (t1 < t2)
        {
            tmax = std::min(tmax, t2);
            tmin = std::max(tmin, t1);
        }
        else
        {
            tmax = std::min(tmax, t1);
            tmin = std::max(tmin, t2);
        }
        if (tmax < tmin || tmax < 0)
            return false;
    }
    if (enter != nullptr)
        *enter = tmin;
    return true;
}

namespace
{
// Bits 0, 1 and 2 of the index pick x, y and z, so corner 5 is (hi.x, lo.y, hi.z).
void BoxCorners(const Vector3f& lo, const Vector3f& hi, Vector3f out[8])
{
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
}

// |R| * extents for the upper 3x3 of a matrix.
Vector3f AbsRotateExtents(const Matrix4x4f& m, const Vector3f& e)
{
    // Absolute values give the farthest reach of a corner along each row. A 45 degree turn about z
    // takes (1, 1, 1) to about (1.414, 1.414, 1).
    Vector3f out;
    for (int row = 0; row < 3; ++row)
        out[row] = std::fabs(m.Get(row, 0)) * e.x + std::fabs(m.Get(row, 1)) * e.y + std::fabs(m.Get(row, 2)) * e.z;
    return out;
}
} // namespace

void AABB::GetVertices(Vector3f out[8]) const { BoxCorners(GetMin(), GetMax(), out); }

void AABB::Encapsulate(const Vector3f& point)
{
    Vector3f lo = GetMin(), hi = GetMax();
    for (int axis = 0; axis < 3; ++axis)
    {
        lo[axis] = std::min(lo[axis], point[axis]);
        hi[axis] = std::max(hi[axis], point[axis]);
    }
    m_Center = (lo + hi) * 0.5f;
    m_Extent = (hi - lo) * 0.5f;
}

bool MinMaxAABB::IsEmpty() const
{
    return (m_Min.x == HUGE_VALF && m_Min.y == HUGE_VALF && m_Min.z == HUGE_VALF) ||
           (m_Max.x == -HUGE_VALF && m_Max.y == -HUGE_VALF && m_Max.z == -HUGE_VALF);
}

void MinMaxAABB::Encapsulate(const Vector3f& point)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        m_Min[axis] = std::min(m_Min[axis], point[axis]);
        m_Max[axis] = std::max(m_Max[axis], point[axis]);
    }
}

void MinMaxAABB::GetVertices(Vector3f out[8]) const { BoxCorners(m_Min, m_Max, out); }

MinMaxAABB MinMaxAABB::Union(const MinMaxAABB& a, const MinMaxAABB& b)
{
    MinMaxAABB out;
    if (!a.IsEmpty())
        out = a;
    // An empty b must be skipped: its +infinity minimum, taken as a point, would push the maximum
    // of out to +infinity.
    if (!b.IsEmpty())
    {
        out.Encapsulate(b.m_Min);
        out.Encapsulate(b.m_Max);
    }
    return out;
}

AABB TransformAABB(const AABB& box, const Matrix4x4f& matrix)
{
    return AABB(matrix.MultiplyPoint3(box.m_Center), AbsRotateExtents(matrix, box.m_Extent));
}

AABB TransformAABBSlow(const AABB& box, const Matrix4x4f& matrix)
{
    Vector3f corners[8];
    box.GetVertices(corners);
    MinMaxAABB bounds;
    for (const Vector3f& corner : corners)
        bounds.Encapsulate(matrix.MultiplyPoint3(corner));
    return bounds.ToAABB();
}

AABB TransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix4x4f m;
    QuaternionToMatrix(rotation, m);
    return AABB(m.MultiplyVector3(box.m_Center) + position, AbsRotateExtents(m, box.m_Extent));
}

AABB InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    // The conjugate undoes the rotation only for a unit quaternion. The position comes off before
    // rotating, the reverse of TransformAABBByRotation.
    Matrix4x4f m;
    QuaternionToMatrix(Conjugate(rotation), m);
    return AABB(m.MultiplyVector3(box.m_Center - position), AbsRotateExtents(m, box.m_Extent));
}
