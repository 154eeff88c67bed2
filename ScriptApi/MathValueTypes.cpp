/*
 * Describes the maths value types to the script runtime by building one class entry per type in
 * the given image. RegisterMathValueTypes makes a run of RegisterClass calls, each with a callback
 * that names the class and then adds its fields and methods to the builder it receives. Most of
 * the callbacks end by handing the builder to CommonMembers, which adds the formatting and
 * comparison methods a type has. What a type lacks is settled at compile time, so leaving out an
 * optional method costs nothing at run time.
 */
#include "ScriptApi/MathValueTypes.h"

#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/Vectors.h"
#include "ScriptApi/ZanthString.h"

namespace ZanthEngine
{
namespace
{
// What every value type offers to reflection and formatting.
template<class T>
void CommonMembers(Script::ClassBuilder<T>& c)
{
    // The cast picks the const overload without parameters. Vector3, Matrix4x4 and Bounds also
    // have a ToString taking a format string, so the bare name would be ambiguous there. This line
    // has no guard: a type without such a ToString does not compile here.
    c.template Method<static_cast<System::String* (T::*)() const>(&T::ToString)>("ToString");
    // The test asks whether Equals can be called on a const object with a System::Object pointer.
    // If Equals loses its const, the type still compiles but is registered without it.
    if constexpr (requires(const T& t, System::Object* o) { t.Equals(o); })
        c.template Method<&T::Equals>("Equals");
    // Tested apart from Equals, so a type with just one of the two still gets that one.
    if constexpr (requires(const T& t) { t.GetHashCode(); })
        c.template Method<&T::GetHashCode>("GetHashCode");
}
} // namespace

// One table: the maths value types and their members, in registration order.
void RegisterMathValueTypes(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<Vector2>(image, [](ClassBuilder<Vector2>& c) {
        c.Name("ZanthEngine", "Vector2");
        ZANTH_FIELD(x);
        ZANTH_FIELD(y);
        ZANTH_METHOD(get_magnitude);
        ZANTH_METHOD(get_sqrMagnitude);
        ZANTH_METHOD(Normalize);
        CommonMembers(c);
    });
    Script::RegisterClass<Vector3>(image, [](ClassBuilder<Vector3>& c) {
        c.Name("ZanthEngine", "Vector3");
        ZANTH_FIELD(x);
        ZANTH_FIELD(y);
        ZANTH_FIELD(z);
        ZANTH_METHOD(Dot);
        ZANTH_METHOD(Cross);
        ZANTH_METHOD(Magnitude);
        ZANTH_METHOD(get_sqrMagnitude);
        ZANTH_METHOD(get_normalized);
        CommonMembers(c);
        // Second entry under the name ToString, told apart by its String parameter. CommonMembers
        // covers just the form without parameters, so types with both forms add this one
        // themselves.
        c.Method<static_cast<System::String* (Vector3::*)(System::String*) const>(&Vector3::ToString)>("ToString");
    });
    Script::RegisterClass<Vector4>(image, [](ClassBuilder<Vector4>& c) {
        c.Name("ZanthEngine", "Vector4");
        ZANTH_FIELD(x);
        ZANTH_FIELD(y);
        ZANTH_FIELD(z);
        ZANTH_FIELD(w);
        ZANTH_METHOD(get_sqrMagnitude);
        CommonMembers(c);
    });
    Script::RegisterClass<Color>(image, [](ClassBuilder<Color>& c) {
        c.Name("ZanthEngine", "Color");
        ZANTH_FIELD(r);
        ZANTH_FIELD(g);
        ZANTH_FIELD(b);
        ZANTH_FIELD(a);
        CommonMembers(c);
    });
    Script::RegisterClass<Color32>(image, [](ClassBuilder<Color32>& c) {
        c.Name("ZanthEngine", "Color32");
        ZANTH_FIELD(r);
        ZANTH_FIELD(g);
        ZANTH_FIELD(b);
        ZANTH_FIELD(a);
        CommonMembers(c);
    });
    Script::RegisterClass<Quaternion>(image, [](ClassBuilder<Quaternion>& c) {
        c.Name("ZanthEngine", "Quaternion");
        ZANTH_FIELD(x);
        ZANTH_FIELD(y);
        ZANTH_FIELD(z);
        ZANTH_FIELD(w);
        ZANTH_METHOD(Dot);
        ZANTH_METHOD(Inverse);
        CommonMembers(c);
    });
    Script::RegisterClass<Matrix4x4>(image, [](ClassBuilder<Matrix4x4>& c) {
        c.Name("ZanthEngine", "Matrix4x4");
        // The first digit runs fastest: m10 is the second field added and m01 the fifth.
        ZANTH_FIELD(m00);
        ZANTH_FIELD(m10);
        ZANTH_FIELD(m20);
        ZANTH_FIELD(m30);
        ZANTH_FIELD(m01);
        ZANTH_FIELD(m11);
        ZANTH_FIELD(m21);
        ZANTH_FIELD(m31);
        ZANTH_FIELD(m02);
        ZANTH_FIELD(m12);
        ZANTH_FIELD(m22);
        ZANTH_FIELD(m32);
        ZANTH_FIELD(m03);
        ZANTH_FIELD(m13);
        ZANTH_FIELD(m23);
        ZANTH_FIELD(m33);
        ZANTH_METHOD(get_isIdentity);
        CommonMembers(c);
        c.Method<static_cast<System::String* (Matrix4x4::*)(System::String*) const>(&Matrix4x4::ToString)>("ToString");
    });
    Script::RegisterClass<Rect>(image, [](ClassBuilder<Rect>& c) {
        c.Name("ZanthEngine", "Rect");
        ZANTH_PRIVATE_FIELD(m_XMin);
        ZANTH_PRIVATE_FIELD(m_YMin);
        ZANTH_PRIVATE_FIELD(m_Width);
        ZANTH_PRIVATE_FIELD(m_Height);
        CommonMembers(c);
    });
    Script::RegisterClass<Bounds>(image, [](ClassBuilder<Bounds>& c) {
        c.Name("ZanthEngine", "Bounds");
        ZANTH_PRIVATE_FIELD(m_Center);
        ZANTH_PRIVATE_FIELD(m_Extents);
        CommonMembers(c);
        c.Method<static_cast<System::String* (Bounds::*)(System::String*) const>(&Bounds::ToString)>("ToString");
    });
    Script::RegisterClass<Ray>(image, [](ClassBuilder<Ray>& c) {
        c.Name("ZanthEngine", "Ray");
        ZANTH_PRIVATE_FIELD(m_Origin);
        ZANTH_PRIVATE_FIELD(m_Direction);
        CommonMembers(c);
    });
    // CommonMembers is not called here, so Plane is registered with its two fields and no
    // ToString, Equals or GetHashCode.
    Script::RegisterClass<Plane>(image, [](ClassBuilder<Plane>& c) {
        c.Name("ZanthEngine", "Plane");
        ZANTH_PRIVATE_FIELD(m_Normal);
        ZANTH_PRIVATE_FIELD(m_Distance);
    });
    // Registered for its methods alone, with no fields and no common members.
    Script::RegisterClass<Mathf>(image, [](ClassBuilder<Mathf>& c) {
        c.Name("ZanthEngine", "Mathf");
        ZANTH_METHOD(Approximately);
        ZANTH_METHOD(NextPowerOfTwo);
    });
    Script::RegisterClass<ZanthString>(image, [](ClassBuilder<ZanthString>& c) {
        c.Name("ZanthEngine", "ZanthString");
        ZANTH_METHOD(Format);
    });
}
} // namespace ZanthEngine
