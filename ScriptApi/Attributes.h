#pragma once

// The attribute classes scripts put on their classes and fields, and the engine's helpers that read
// the component attributes of a script class. An attribute goes on a class or field at registration:
//
//     c.Name("Game", "Door").Parent<ZanthEngine::ScriptBehaviour>()
//         .Attribute(ZanthEngine::RequireComponent::New(Script::TypeOf<ZanthEngine::Transform>()));

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/Object.h"

namespace System
{
struct Array;
struct Type;
struct String;
} // namespace System

namespace Script
{
struct Image;
}

namespace AOT
{
struct NativeCallbackAttribute : System::Attribute
{
    void Ctor(System::Type*) {}
};
} // namespace AOT

namespace ZanthEngine
{
// Markers without members.
struct WrapperlessIcall : System::Attribute {};
struct WritableAttribute : System::Attribute {};
struct AssemblyIsEditorAssembly : System::Attribute {};
struct SelectionBaseAttribute : System::Attribute {};
struct DisallowMultipleComponent : System::Attribute {};
struct ExecuteInEditMode : System::Attribute {};
struct HideInInspector : System::Attribute {};
struct NotConvertedAttribute : System::Attribute {};
struct NotRenamedAttribute : System::Attribute {};
// On OnRenderImage: the filter runs after the opaque objects; it writes a low-range image.
struct ImageEffectOpaque : System::Attribute {};
struct ImageEffectTransformsToLDR : System::Attribute {};
// Private fields with these are serialized too.
struct SerializeField : System::Attribute {};
struct SerializePrivateVariables : System::Attribute {};

struct PropertyAttribute : System::Attribute {};
struct TooltipAttribute : PropertyAttribute
{
    System::String* tooltip;
    void Ctor(System::String* text) { tooltip = text; }
};
struct SpaceAttribute : PropertyAttribute
{
    float height;
    void Ctor(float value) { height = value; }
};
struct RangeAttribute : PropertyAttribute
{
    float min, max;
    void Ctor(float low, float high)
    {
        min = low;
        max = high;
    }
};
struct TextAreaAttribute : PropertyAttribute
{
    int32_t minLines, maxLines;
    void Ctor(int32_t low, int32_t high)
    {
        minLines = low;
        maxLines = high;
    }
};

struct RequireComponent : System::Attribute
{
    System::Type* m_Type0;
    System::Type* m_Type1;
    System::Type* m_Type2;
    void Ctor(System::Type* type) { m_Type0 = type; }
    void Ctor(System::Type* type0, System::Type* type1)
    {
        m_Type0 = type0;
        m_Type1 = type1;
    }
    void Ctor(System::Type* type0, System::Type* type1, System::Type* type2)
    {
        m_Type0 = type0;
        m_Type1 = type1;
        m_Type2 = type2;
    }
    static RequireComponent* New(System::Type* type0, System::Type* type1 = nullptr, System::Type* type2 = nullptr);
};

struct AddComponentMenu : System::Attribute
{
    System::String* m_AddComponentMenu;
    int32_t m_Ordering;
    void Ctor(System::String* menuName) { m_AddComponentMenu = menuName; }
    void Ctor(System::String* menuName, int32_t order)
    {
        m_AddComponentMenu = menuName;
        m_Ordering = order;
    }
};

// The engine's questions about a script class's attributes; the walks stop below ScriptBehaviour and
// read only what each class declares itself.
struct AttributeHelperEngine : System::Object
{
    static System::Type* GetParentTypeDisallowingMultipleInclusion(System::Type* type);
    // Null when no class declares a requirement. A class right below ScriptBehaviour with a single
    // requirement gives its three types as they are (nulls included); otherwise the types that are set,
    // duplicates kept.
    static System::Array* GetRequiredComponents(System::Type* type);
    static bool CheckIsEditorScript(System::Type* type);
};
} // namespace ZanthEngine

namespace ZanthEngine::Internal
{
struct DefaultValueAttribute : System::Attribute
{
    System::Object* DefaultValue;
    void Ctor(System::String* value) { DefaultValue = reinterpret_cast<System::Object*>(value); }
    System::Object* get_Value() { return DefaultValue; }
    bool Equals(System::Object* other);
    int32_t GetHashCode();
};
struct ExcludeFromDocsAttribute : System::Attribute {};
} // namespace ZanthEngine::Internal

namespace ZanthEngine::Serialization
{
// Data written under the old field name is read into the field.
struct FormerlySerializedAsAttribute : System::Attribute
{
    System::String* m_oldName;
    void Ctor(System::String* oldName) { m_oldName = oldName; }
};
} // namespace ZanthEngine::Serialization

namespace ZanthEngineInternal
{
enum TypeInferenceRules : int32_t
{
    TypeReferencedByFirstArgument,
    TypeReferencedBySecondArgument,
    ArrayOfTypeReferencedByFirstArgument,
    TypeOfFirstArgument,
};
struct TypeInferenceRuleAttribute : System::Attribute
{
    System::String* _rule;
    void Ctor(int32_t rule);
    void Ctor(System::String* rule) { _rule = rule; }
    System::String* ToString() { return _rule; }
};
} // namespace ZanthEngineInternal

namespace ZanthEngine
{
void RegisterAttributes(Script::Image* image);
}
