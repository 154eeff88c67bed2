/*
 * Supplies the few rendering members that need a body outside the header and registers the
 * rendering classes with the script runtime. Registration gives each class its script name and, as
 * needed, its parent, fields and methods, so scripts can find them. Parents come before the
 * classes derived from them, as with Renderer and its sprite and mesh variants. The remaining code
 * covers property block finalization, material creation, and hashing and comparing bone weights.
 */
#include "ScriptApi/RenderingApi.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/ValueTypeSupport.h"

namespace ZanthEngine
{
// ----- Camera ----------------------------------------------------------------------------------------

// ----- Renderer --------------------------------------------------------------------------------------

// ----- SpriteRenderer --------------------------------------------------------------------------------

// ----- MeshFilter ---------------------------------------------------------------------------


// ----- MaterialPropertyBlock, Shader ------------------------------------------------------------------

void MaterialPropertyBlock::Finalize()
{
    // A script exception from DestroyBlock ends here and does not leave the finalizer. Only
    // System::Exception pointers are caught; anything else thrown passes through.
    try
    {
        DestroyBlock();
    }
    catch (System::Exception*)
    {
        // The base finalizer still runs; System.Object's does nothing.
    }
}

// ----- Material --------------------------------------------------------------------------------------

Material* Material::New(Material* source)
{
    // Allocation and construction are separate steps: the object must go through Ctor, which
    // creates its engine side from source, before it is handed out.
    Material* material = Script::New<Material>();
    material->Ctor(source);
    return material;
}

int32_t Material::MainTextureID()
{
    // Both the getter and the setter of mainTexture come through here, so each use makes a new
    // script string and repeats the lookup.
    return Shader::PropertyToID(Script::NewString("_MainTex"));
}

// ----- BoneWeight ------------------------------------------------------------------------------------

int32_t BoneWeight::GetHashCode() const
{
    // The eight fields get different shifts so that the same number in different slots tends to
    // hash differently. An index of 3 contributes 3 in slot 0, 12 in slot 1, 0 in slot 2 and 1 in
    // slot 3. The hash matches Equals, not op_Equality: weights that are merely close can hash
    // differently.
    return m_BoneIndex0 ^ HashShiftLeft(m_BoneIndex1, 2) ^ HashShiftRight(m_BoneIndex2, 2) ^
           HashShiftRight(m_BoneIndex3, 1) ^ HashShiftLeft(FloatHash(m_Weight0), 5) ^
           HashShiftLeft(FloatHash(m_Weight1), 4) ^ HashShiftRight(FloatHash(m_Weight2), 4) ^
           HashShiftRight(FloatHash(m_Weight3), 3);
}

bool BoneWeight::Equals(System::Object* other) const
{
    // The type test has to come before Unbox, which treats the object as a BoneWeight.
    if (!Script::IsInstance(other, Script::ClassOf<BoneWeight>()))
        return false;
    const BoneWeight& o = Script::Unbox<BoneWeight>(other);
    // Comparing the integers first avoids boxing a vector when the bones already differ.
    if (m_BoneIndex0 != o.m_BoneIndex0 || m_BoneIndex1 != o.m_BoneIndex1 || m_BoneIndex2 != o.m_BoneIndex2 ||
        m_BoneIndex3 != o.m_BoneIndex3)
        return false;
    // The weights are grouped into a Vector4 to use its Equals. That takes an object, so the other
    // side has to be boxed, which op_Equality avoids.
    const Vector4 mine(m_Weight0, m_Weight1, m_Weight2, m_Weight3);
    return mine.Equals(Script::Box(Vector4(o.m_Weight0, o.m_Weight1, o.m_Weight2, o.m_Weight3)));
}

bool BoneWeight::op_Equality(BoneWeight lhs, BoneWeight rhs)
{
    // Indices must match exactly, while the weights go through Vector4's tolerant ==. Two records
    // can therefore be equal here and unequal under Equals.
    return lhs.m_BoneIndex0 == rhs.m_BoneIndex0 && lhs.m_BoneIndex1 == rhs.m_BoneIndex1 &&
           lhs.m_BoneIndex2 == rhs.m_BoneIndex2 && lhs.m_BoneIndex3 == rhs.m_BoneIndex3 &&
           Vector4(lhs.m_Weight0, lhs.m_Weight1, lhs.m_Weight2, lhs.m_Weight3) ==
               Vector4(rhs.m_Weight0, rhs.m_Weight1, rhs.m_Weight2, rhs.m_Weight3);
}

// ----- registration ----------------------------------------------------------------------------------

void RegisterRenderingApi(Script::Image* image)
{
    using Script::ClassBuilder;
    // The enum is registered by name alone, with no fields or methods listed.
    Script::RegisterClass<CameraClearFlags>(image, [](ClassBuilder<CameraClearFlags>& c) {
        c.Name("ZanthEngine", "CameraClearFlags");
    });
    Script::RegisterClass<Shader>(image, [](ClassBuilder<Shader>& c) {
        c.Name("ZanthEngine", "Shader").Parent<Object>().Sealed();
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<Material>(image, [](ClassBuilder<Material>& c) {
        c.Name("ZanthEngine", "Material").Parent<Object>();
        // Registered under an explicit name because .ctor cannot be a C++ identifier. It is the
        // same Ctor that Material::New calls.
        ZANTH_METHOD_AS(".ctor", &Material::Ctor);
        ZANTH_METHOD(get_mainTexture);
        ZANTH_METHOD(set_mainTexture);
        ZANTH_NATIVE_METHODS();
        // These two are bound with their signatures spelled out. Both take a property id, not a
        // name, and both have C++ bodies that forward to other members: GetInt truncates GetFloat,
        // and SetColor passes its colour on by reference.
        c.Method<static_cast<int32_t (Material::*)(int32_t)>(&Material::GetInt)>("GetInt");
        c.Method<static_cast<void (Material::*)(int32_t, Color)>(&Material::SetColor)>("SetColor");
    });
    // After the material it draws with.
    Script::RegisterClass<Graphics>(image, [](ClassBuilder<Graphics>& c) {
        c.Name("ZanthEngine", "Graphics").Sealed();
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<Camera>(image, [](ClassBuilder<Camera>& c) {
        c.Name("ZanthEngine", "Camera").Parent<Behaviour>().Sealed();
        ZANTH_NATIVE_METHODS();
        // The methods named here have inline bodies that wrap INTERNAL_ calls. Those calls take
        // their structs by reference, whereas scripts see ordinary values.
        ZANTH_METHOD(get_pixelRect);
        ZANTH_METHOD(ScreenToWorldPoint);
        ZANTH_METHOD(ScreenToViewportPoint);
        ZANTH_METHOD(ScreenPointToRay);
    });
    // Registered before SpriteRenderer and MeshRenderer, which name it as their parent.
    Script::RegisterClass<Renderer>(image, [](ClassBuilder<Renderer>& c) {
        c.Name("ZanthEngine", "Renderer").Parent<Component>();
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<SpriteRenderer>(image, [](ClassBuilder<SpriteRenderer>& c) {
        c.Name("ZanthEngine", "SpriteRenderer").Parent<Renderer>().Sealed();
        // Thin wrappers as well: each forwards to the member with INTERNAL in its name.
        ZANTH_METHOD(get_sprite);
        ZANTH_METHOD(set_sprite);
        ZANTH_METHOD(set_color);
        ZANTH_NATIVE_METHODS();
    });
    // Adds no members of its own; the name and the parent are all it needs.
    Script::RegisterClass<MeshRenderer>(image, [](ClassBuilder<MeshRenderer>& c) {
        c.Name("ZanthEngine", "MeshRenderer").Parent<Renderer>().Sealed();
    });
    Script::RegisterClass<MeshFilter>(image, [](ClassBuilder<MeshFilter>& c) {
        c.Name("ZanthEngine", "MeshFilter").Parent<Component>().Sealed();
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<MaterialPropertyBlock>(image, [](ClassBuilder<MaterialPropertyBlock>& c) {
        c.Name("ZanthEngine", "MaterialPropertyBlock").Sealed();
        // The raw pointer to the engine block is private to scripts, although the C++ member is
        // public.
        c.Field("m_Ptr", &MaterialPropertyBlock::m_Ptr, Script::kFieldPrivate);
        ZANTH_NATIVE_METHODS();
        // Ties the block's release to the end of the managed object, through Finalize and
        // DestroyBlock.
        c.Finalizer<&MaterialPropertyBlock::Finalize>();
    });
    Script::RegisterClass<BoneWeight>(image, [](ClassBuilder<BoneWeight>& c) {
        c.Name("ZanthEngine", "BoneWeight");
        // Fields are listed in the order the struct declares them, weights before indices. Keep
        // the two lists in step when a field is added, and extend the hash and both comparisons
        // too.
        c.Field("m_Weight0", &BoneWeight::m_Weight0, Script::kFieldPrivate);
        c.Field("m_Weight1", &BoneWeight::m_Weight1, Script::kFieldPrivate);
        c.Field("m_Weight2", &BoneWeight::m_Weight2, Script::kFieldPrivate);
        c.Field("m_Weight3", &BoneWeight::m_Weight3, Script::kFieldPrivate);
        c.Field("m_BoneIndex0", &BoneWeight::m_BoneIndex0, Script::kFieldPrivate);
        c.Field("m_BoneIndex1", &BoneWeight::m_BoneIndex1, Script::kFieldPrivate);
        c.Field("m_BoneIndex2", &BoneWeight::m_BoneIndex2, Script::kFieldPrivate);
        c.Field("m_BoneIndex3", &BoneWeight::m_BoneIndex3, Script::kFieldPrivate);
        ZANTH_METHOD(GetHashCode);
        ZANTH_METHOD(Equals);
        // The operators are static and take both operands by value. Inequality is the negation of
        // equality, so the tolerance on the weights applies to both.
        ZANTH_METHOD(op_Equality);
        ZANTH_METHOD(op_Inequality);
    });
    Script::RegisterClass<Particle>(image, [](ClassBuilder<Particle>& c) {
        c.Name("ZanthEngine", "Particle");
        // All eight fields are registered, in declaration order. No methods are named for this
        // class, so its C++ accessors are not listed.
        c.Field("m_Position", &Particle::m_Position, Script::kFieldPrivate);
        c.Field("m_Velocity", &Particle::m_Velocity, Script::kFieldPrivate);
        c.Field("m_Size", &Particle::m_Size, Script::kFieldPrivate);
        c.Field("m_Rotation", &Particle::m_Rotation, Script::kFieldPrivate);
        c.Field("m_AngularVelocity", &Particle::m_AngularVelocity, Script::kFieldPrivate);
        c.Field("m_Energy", &Particle::m_Energy, Script::kFieldPrivate);
        c.Field("m_StartEnergy", &Particle::m_StartEnergy, Script::kFieldPrivate);
        c.Field("m_Color", &Particle::m_Color, Script::kFieldPrivate);
    });
}
} // namespace ZanthEngine
