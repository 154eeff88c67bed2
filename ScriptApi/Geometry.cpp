/*
 * Holds the larger members of the geometry types: boxed equality, hashes, text, and hit tests.
 * Point, distance and ray queries on Bounds go by reference to engine functions looked up by name,
 * while box overlap and the plane hit are computed here.
 */
#include "ScriptApi/Geometry.h"

#include <cmath>

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/ValueTypeSupport.h"
#include "ScriptApi/ZanthString.h"

// Four floats for Rect and Plane, six for Bounds and Ray. The checks cover size alone, so a
// changed field order would still compile.
static_assert(sizeof(ZanthEngine::Rect) == 16 && sizeof(ZanthEngine::Plane) == 16);
static_assert(sizeof(ZanthEngine::Bounds) == 24 && sizeof(ZanthEngine::Bounds) == sizeof(AABB));
static_assert(sizeof(ZanthEngine::Ray) == 24 && sizeof(ZanthEngine::Ray) == sizeof(::Ray));

namespace ZanthEngine
{
namespace
{
System::Object* BoxVector(Vector3 v) { return Script::Box(v); }
} // namespace

bool Rect::Equals(System::Object* other) const
{
    if (other == nullptr || other->GetClass() != Script::ClassOf<Rect>())
        return false;
    const Rect& r = Script::Unbox<Rect>(other);
    return SameFloat(m_XMin, r.m_XMin) && SameFloat(m_YMin, r.m_YMin) && SameFloat(m_Width, r.m_Width) &&
           SameFloat(m_Height, r.m_Height);
}

// The fields are shifted by different amounts before they are combined, so exchanging x and width
// usually changes the hash.
int32_t Rect::GetHashCode() const
{
    return FloatHash(m_XMin) ^ HashShiftLeft(FloatHash(m_Width), 2) ^ HashShiftRight(FloatHash(m_YMin), 2) ^
           HashShiftRight(FloatHash(m_Height), 1);
}

// F2 prints two decimals: Rect(0, 0, 8, 6) gives "(x:0.00, y:0.00, width:8.00, height:6.00)".
System::String* Rect::ToString() const
{
    return FormatObjects("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})",
                         {Script::Box(m_XMin), Script::Box(m_YMin), Script::Box(m_Width), Script::Box(m_Height)});
}

System::String* Ray::ToString() const
{
    return FormatObjects("Origin: {0}, Dir: {1}", {BoxVector(m_Origin), BoxVector(m_Direction)});
}

// Boxes overlap when their ranges meet on all three axes. The comparisons include equality, so x
// ranges 0..1 and 1..2 touch and count as intersecting.
bool Bounds::Intersects(const Bounds& other) const
{
    Vector3 min = get_min(), max = get_max(), otherMin = other.get_min(), otherMax = other.get_max();
    return min.x <= otherMax.x && max.x >= otherMin.x && min.y <= otherMax.y && max.y >= otherMin.y &&
           min.z <= otherMax.z && max.z >= otherMin.z;
}

bool Bounds::Contains(Vector3 point) const
{
    // The function type must agree with the engine function behind the name, since the compiler
    // cannot check it.
    ZANTH_INTERNAL_CALL(bool (*)(const Bounds&, const Vector3&), "ZanthEngine.Bounds::INTERNAL_CALL_Internal_Contains", *this, point);
}

float Bounds::SqrDistance(Vector3 point) const
{
    ZANTH_INTERNAL_CALL(float (*)(const Bounds&, const Vector3&), "ZanthEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance", *this,
                        point);
}

bool Bounds::IntersectRay(Ray ray, float& distance) const
{
    // The engine function takes the ray before the box, the reverse of the member call.
    ZANTH_INTERNAL_CALL(bool (*)(const Ray&, const Bounds&, float&), "ZanthEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay", ray,
                        *this, distance);
}

bool Bounds::Equals(System::Object* other) const
{
    if (other == nullptr || other->GetClass() != Script::ClassOf<Bounds>())
        return false;
    const Bounds& b = Script::Unbox<Bounds>(other);
    auto same = [](Vector3 u, Vector3 v) { return SameFloat(u.x, v.x) && SameFloat(u.y, v.y) && SameFloat(u.z, v.z); };
    return same(m_Center, b.m_Center) && same(m_Extents, b.m_Extents);
}

// Both forms share one text.
System::String* Bounds::ToString() const
{
    return FormatObjects("Center: {0}, Extents: {1}", {BoxVector(m_Center), BoxVector(m_Extents)});
}

// The format goes to the vectors, so it applies to their components and not to the text as a
// whole.
System::String* Bounds::ToString(System::String* format) const
{
    return FormatObjects("Center: {0}, Extents: {1}", {reinterpret_cast<System::Object*>(m_Center.ToString(format)),
                                                       reinterpret_cast<System::Object*>(m_Extents.ToString(format))});
}

// Solves for the distance along the ray at which it meets the plane. With normal (0,1,0), distance
// 0, origin (0,5,0) and direction (0,-1,0), vdot is -1, ndot is -5 and enter is 5.
bool Plane::Raycast(Ray ray, float& enter) const
{
    float vdot = Vector3::Dot(ray.m_Direction, m_Normal);
    float ndot = -Vector3::Dot(ray.m_Origin, m_Normal) - m_Distance;
    // A ray parallel to the plane would divide by about zero; it reports no hit, even when it lies
    // in the plane.
    if (Mathf::Approximately(vdot, 0))
    {
        enter = 0;
        return false;
    }
    enter = ndot / vdot;
    // A plane behind the origin leaves a negative enter and returns false; an origin on the plane
    // gives 0, also false.
    return enter > 0;
}
} // namespace ZanthEngine
