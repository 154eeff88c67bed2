/*
 * Answers questions about the attributes declared on a script class and its bases, and registers
 * the attribute classes with the script runtime. The three queries of AttributeHelperEngine share
 * one walk, which lists the classes from the given type up to ScriptBehaviour; each query then
 * reads the attribute records those classes hold themselves. Registration gives the runtime the
 * names, parents, fields and constructors of the attribute classes. The few attribute methods too
 * long for the header, such as comparing and hashing a default value, are here as well.
 */
#include "ScriptApi/Attributes.h"

#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine
{
namespace
{
// The class and its bases below ScriptBehaviour, most derived first.
std::vector<Script::Class*> ClassesBelowBehaviour(System::Type* type)
{
    // For Door : Base : ScriptBehaviour this gives {Door, Base}; ScriptBehaviour itself and a null
    // type give an empty list. A class that does not derive from ScriptBehaviour never meets the
    // stop, so its whole parent chain is listed.
    std::vector<Script::Class*> out;
    Script::Class* stop = Script::ClassOf<ScriptBehaviour>();
    for (Script::Class* klass = type != nullptr ? Script::ClassFromType(type) : nullptr; klass != nullptr && klass != stop;
         klass = klass->parent)
        out.push_back(klass);
    return out;
}

// Looks only at the records of the class itself and compares the attribute class exactly, so an
// attribute derived from the wanted one does not count. Inheritance comes from the callers, which
// ask this for one class of the walk after another.
bool Declares(const Script::Class* klass, const Script::Class* attribute)
{
    for (const Script::AttributeRecord& record : klass->attributes)
        if (record.klass == attribute)
            return true;
    return false;
}
} // namespace

RequireComponent* RequireComponent::New(System::Type* type0, System::Type* type1, System::Type* type2)
{
    // Creating the object and running its constructor are separate steps here. The three-type
    // constructor is used even for one type, so the unused slots are written as null, which
    // GetRequiredComponents relies on to skip them.
    RequireComponent* attribute = Script::New<RequireComponent>();
    attribute->Ctor(type0, type1, type2);
    return attribute;
}

// Walks the list backwards so that the answer is the declaring class furthest from the given type.
// If Door and its base Base both declare the marker, the answer is Base, which covers every class
// derived from it.
System::Type* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(System::Type* type)
{
    std::vector<Script::Class*> classes = ClassesBelowBehaviour(type);
    // The class nearest ScriptBehaviour first.
    for (auto walk = classes.rbegin(); walk != classes.rend(); ++walk)
        if (Declares(*walk, Script::ClassOf<DisallowMultipleComponent>()))
            return Script::TypeOf(*walk);
    // No class in the walk declares the marker, or the type was null.
    return nullptr;
}

// Has two result forms: a fixed array of three slots for the simple case, and otherwise a list
// gathered from the most derived class towards ScriptBehaviour. Callers must therefore expect null
// entries in the first form.
System::Array* AttributeHelperEngine::GetRequiredComponents(System::Type* type)
{
    Script::Class* required = Script::ClassOf<RequireComponent>();
    Script::Class* behaviour = Script::ClassOf<ScriptBehaviour>();
    std::vector<System::Type*> list;
    // Records that a requirement was seen, apart from whether it named a type. It decides between
    // null and an empty array at the end, and it closes the three-slot shortcut once anything has
    // been gathered.
    bool made = false;
    for (Script::Class* klass : ClassesBelowBehaviour(type))
    {
        // Collected before any is handled, because the shortcut below has to know how many
        // requirements this class declares.
        std::vector<RequireComponent*> own;
        for (const Script::AttributeRecord& record : klass->attributes)
            if (record.klass == required)
                own.push_back(static_cast<RequireComponent*>(Script::GetHandleTarget(record.handle)));
        for (RequireComponent* attribute : own)
        {
            // A parent equal to ScriptBehaviour means this is the last class of the walk, and
            // nothing was gathered before it, so this one attribute is the complete answer. Door :
            // ScriptBehaviour requiring only Transform gives {Transform, null, null}. If a class
            // derived from Door requires A, made is already set when Door is reached, and the
            // result is {A, Transform}.
            if (!made && own.size() == 1 && klass->parent == behaviour)
            {
                System::Array* array = Script::NewArray(Script::ClassOf<System::Type>(), 3);
                array->Elements<System::Type*>()[0] = attribute->m_Type0;
                array->Elements<System::Type*>()[1] = attribute->m_Type1;
                array->Elements<System::Type*>()[2] = attribute->m_Type2;
                return array;
            }
            // Set before the null types are dropped, so a requirement whose three types are all
            // null can still end in an empty array rather than null.
            made = true;
            for (System::Type* t : {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2})
                if (t != nullptr)
                    list.push_back(t);
        }
    }
    if (!made)
        return nullptr;
    // Sized by the gathered types, so this form holds no null entries, and its length can be zero
    // or more than three.
    System::Array* array = Script::NewArray(Script::ClassOf<System::Type>(), int32_t(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        array->Elements<System::Type*>()[i] = list[i];
    return array;
}

// True when the class or one of its listed bases declares ExecuteInEditMode, so a derived script
// inherits the setting without repeating it.
bool AttributeHelperEngine::CheckIsEditorScript(System::Type* type)
{
    for (Script::Class* klass : ClassesBelowBehaviour(type))
        if (Declares(klass, Script::ClassOf<ExecuteInEditMode>()))
            return true;
    return false;
}
} // namespace ZanthEngine

namespace ZanthEngine::Internal
{
// Two attributes are equal when their default values are equal by the rules of the value's own
// class, so two separate strings with the same text can match.
bool DefaultValueAttribute::Equals(System::Object* other)
{
    DefaultValueAttribute* that = Script::As<DefaultValueAttribute>(other);
    if (that == nullptr)
        return false;
    // Must come before the lookup below, which reads the class of the value: a null default equals
    // only another null default.
    if (DefaultValue == nullptr)
        return that->DefaultValue == nullptr;
    if (const Script::Method* equals = Script::FindMethod(DefaultValue->klass, "Equals", 1, Script::kSearchInstanceOnly))
    {
        // The argument is an object reference, so the pointer itself goes into the slot, not its
        // address. It may be null here; the called method has to answer for that.
        void* args[1] = {that->DefaultValue};
        System::Object* result = Script::InvokeOrThrow(equals, DefaultValue, args);
        // The call hands its bool back as a boxed object, which has to be unboxed; a null result
        // counts as unequal.
        return result != nullptr && Script::Unbox<bool>(result);
    }
    // Reached only when the lookup finds no method; then the same object is required on both
    // sides.
    return DefaultValue == that->DefaultValue;
}

int32_t DefaultValueAttribute::GetHashCode()
{
    System::Object* value = DefaultValue != nullptr ? DefaultValue : static_cast<System::Object*>(this);
    // Asks the value's own class for the hash, as Equals does for the comparison, so the hash
    // follows the value's content where that class defines it so.
    if (DefaultValue != nullptr)
        if (const Script::Method* hash = Script::FindMethod(value->klass, "GetHashCode", 0, Script::kSearchInstanceOnly))
        {
            System::Object* result = Script::InvokeOrThrow(hash, value, nullptr);
            return result != nullptr ? Script::Unbox<int32_t>(result) : 0;
        }
    // The shift drops the three lowest address bits, which are zero for an object aligned to eight
    // bytes, before narrowing to 32 bits: address 0x1008 gives 0x201.
    return int32_t(reinterpret_cast<uintptr_t>(value) >> 3);
}
} // namespace ZanthEngine::Internal

namespace ZanthEngineInternal
{
// Turns the numeric rule into its name, so both constructors leave a string in _rule and ToString
// can return it directly.
void TypeInferenceRuleAttribute::Ctor(int32_t rule)
{
    // Indexed by the values of TypeInferenceRules, so the order must match that enum: 2 gives
    // "ArrayOfTypeReferencedByFirstArgument". A new rule needs an entry here and a higher bound in
    // the check below.
    static const char* const kNames[] = {"TypeReferencedByFirstArgument", "TypeReferencedBySecondArgument",
                                         "ArrayOfTypeReferencedByFirstArgument", "TypeOfFirstArgument"};
    _rule = Script::NewString(rule >= 0 && rule < 4 ? kNames[rule] : "");
}
} // namespace ZanthEngineInternal

namespace ZanthEngine
{
using Script::ClassBuilder;

// A marker attribute: a class without members.
#define ZANTH_MARKER(Type, nameSpace, name)                                                                 \
    Script::RegisterClass<Type>(image, [](ClassBuilder<Type>& c) { c.Name(nameSpace, name).Parent<System::Attribute>(); })

void RegisterAttributes(Script::Image* image)
{
    ZANTH_MARKER(AOT::NativeCallbackAttribute, "AOT", "NativeCallbackAttribute");
    {
        // The marker macro registers a class without members, so a second builder opened on the
        // registered class adds the constructor. It has to follow the macro line, as ClassOf is
        // asked for that class.
        ClassBuilder<AOT::NativeCallbackAttribute> c(Script::ClassOf<AOT::NativeCallbackAttribute>());
        ZANTH_METHOD_AS(".ctor", &AOT::NativeCallbackAttribute::Ctor);
    }
    ZANTH_MARKER(WrapperlessIcall, "ZanthEngine", "WrapperlessIcall");
    ZANTH_MARKER(WritableAttribute, "ZanthEngine", "WritableAttribute");
    ZANTH_MARKER(AssemblyIsEditorAssembly, "ZanthEngine", "AssemblyIsEditorAssembly");
    ZANTH_MARKER(SelectionBaseAttribute, "ZanthEngine", "SelectionBaseAttribute");
    ZANTH_MARKER(DisallowMultipleComponent, "ZanthEngine", "DisallowMultipleComponent");
    ZANTH_MARKER(ExecuteInEditMode, "ZanthEngine", "ExecuteInEditMode");
    ZANTH_MARKER(HideInInspector, "ZanthEngine", "HideInInspector");
    ZANTH_MARKER(NotConvertedAttribute, "ZanthEngine", "NotConvertedAttribute");
    ZANTH_MARKER(NotRenamedAttribute, "ZanthEngine", "NotRenamedAttribute");
    ZANTH_MARKER(ImageEffectOpaque, "ZanthEngine", "ImageEffectOpaque");
    ZANTH_MARKER(ImageEffectTransformsToLDR, "ZanthEngine", "ImageEffectTransformsToLDR");
    ZANTH_MARKER(SerializeField, "ZanthEngine", "SerializeField");
    ZANTH_MARKER(SerializePrivateVariables, "ZanthEngine", "SerializePrivateVariables");
    // Placed ahead of the tooltip, space, range and text area classes, which name it as their
    // parent.
    ZANTH_MARKER(PropertyAttribute, "ZanthEngine", "PropertyAttribute");
    ZANTH_MARKER(Internal::ExcludeFromDocsAttribute, "ZanthEngine.Internal", "ExcludeFromDocsAttribute");
#undef ZANTH_MARKER

    Script::RegisterClass<TooltipAttribute>(image, [](ClassBuilder<TooltipAttribute>& c) {
        c.Name("ZanthEngine", "TooltipAttribute").Parent<PropertyAttribute>();
        ZANTH_FIELD(tooltip);
        ZANTH_METHOD_AS(".ctor", &TooltipAttribute::Ctor);
    });
    Script::RegisterClass<SpaceAttribute>(image, [](ClassBuilder<SpaceAttribute>& c) {
        c.Name("ZanthEngine", "SpaceAttribute").Parent<PropertyAttribute>();
        ZANTH_FIELD(height);
        ZANTH_METHOD_AS(".ctor", &SpaceAttribute::Ctor);
    });
    Script::RegisterClass<RangeAttribute>(image, [](ClassBuilder<RangeAttribute>& c) {
        c.Name("ZanthEngine", "RangeAttribute").Parent<PropertyAttribute>();
        ZANTH_FIELD(min);
        ZANTH_FIELD(max);
        ZANTH_METHOD_AS(".ctor", &RangeAttribute::Ctor);
    });
    Script::RegisterClass<TextAreaAttribute>(image, [](ClassBuilder<TextAreaAttribute>& c) {
        c.Name("ZanthEngine", "TextAreaAttribute").Parent<PropertyAttribute>();
        ZANTH_FIELD(minLines);
        ZANTH_FIELD(maxLines);
        ZANTH_METHOD_AS(".ctor", &TextAreaAttribute::Ctor);
    });
    Script::RegisterClass<RequireComponent>(image, [](ClassBuilder<RequireComponent>& c) {
        c.Name("ZanthEngine", "RequireComponent").Parent<System::Attribute>();
        ZANTH_FIELD(m_Type0);
        ZANTH_FIELD(m_Type1);
        ZANTH_FIELD(m_Type2);
        // Ctor is overloaded, so each cast picks one form; all three are registered under the one
        // name ".ctor" and differ by their parameters.
        ZANTH_METHOD_AS(".ctor", static_cast<void (RequireComponent::*)(System::Type*)>(&RequireComponent::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (RequireComponent::*)(System::Type*, System::Type*)>(&RequireComponent::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (RequireComponent::*)(System::Type*, System::Type*, System::Type*)>(
                                     &RequireComponent::Ctor));
    });
    Script::RegisterClass<AddComponentMenu>(image, [](ClassBuilder<AddComponentMenu>& c) {
        c.Name("ZanthEngine", "AddComponentMenu").Parent<System::Attribute>();
        ZANTH_FIELD(m_AddComponentMenu);
        ZANTH_FIELD(m_Ordering);
        ZANTH_METHOD_AS(".ctor", static_cast<void (AddComponentMenu::*)(System::String*)>(&AddComponentMenu::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (AddComponentMenu::*)(System::String*, int32_t)>(&AddComponentMenu::Ctor));
    });
    Script::RegisterClass<Internal::DefaultValueAttribute>(image, [](ClassBuilder<Internal::DefaultValueAttribute>& c) {
        c.Name("ZanthEngine.Internal", "DefaultValueAttribute").Parent<System::Attribute>();
        ZANTH_FIELD(DefaultValue);
        ZANTH_METHOD_AS(".ctor", &Internal::DefaultValueAttribute::Ctor);
        ZANTH_METHOD(get_Value);
        // Registered as virtual, unlike get_Value, because these two replace methods that every
        // object has.
        ZANTH_VIRTUAL(Equals);
        ZANTH_VIRTUAL(GetHashCode);
    });
    Script::RegisterClass<Serialization::FormerlySerializedAsAttribute>(
        image, [](ClassBuilder<Serialization::FormerlySerializedAsAttribute>& c) {
            c.Name("ZanthEngine.Serialization", "FormerlySerializedAsAttribute").Parent<System::Attribute>();
            ZANTH_FIELD(m_oldName);
            ZANTH_METHOD_AS(".ctor", &Serialization::FormerlySerializedAsAttribute::Ctor);
        });
    Script::RegisterClass<ZanthEngineInternal::TypeInferenceRuleAttribute>(
        image, [](ClassBuilder<ZanthEngineInternal::TypeInferenceRuleAttribute>& c) {
            c.Name("ZanthEngineInternal", "TypeInferenceRuleAttribute").Parent<System::Attribute>();
            ZANTH_FIELD(_rule);
            // The rule is registered as a plain 32-bit integer, the underlying type of the enum.
            ZANTH_METHOD_AS(".ctor", static_cast<void (ZanthEngineInternal::TypeInferenceRuleAttribute::*)(int32_t)>(
                                         &ZanthEngineInternal::TypeInferenceRuleAttribute::Ctor));
            ZANTH_METHOD_AS(".ctor", static_cast<void (ZanthEngineInternal::TypeInferenceRuleAttribute::*)(System::String*)>(
                                         &ZanthEngineInternal::TypeInferenceRuleAttribute::Ctor));
            ZANTH_VIRTUAL(ToString);
        });
    Script::RegisterClass<AttributeHelperEngine>(image, [](ClassBuilder<AttributeHelperEngine>& c) {
        c.Name("ZanthEngine", "AttributeHelperEngine").Sealed();
        ZANTH_METHOD(GetParentTypeDisallowingMultipleInclusion);
        ZANTH_METHOD(GetRequiredComponents);
        ZANTH_METHOD(CheckIsEditorScript);
    });
}
} // namespace ZanthEngine
