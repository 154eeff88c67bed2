#include "Runtime/Math/AABB.h"

#include <algorithm>

#include "Runtime/Math/Ray.h"

bool AABB::IsInside(const Vector3f& point) const
{
    for (int axis = 0; axis < 3; ++axis)
        if (point[axis] < m_Center[axis] - m_Extent[axis] || point[axis] > m_Center[axis] + m_Extent[axis])
            return false;
    return true;
}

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
