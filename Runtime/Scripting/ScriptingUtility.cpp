/*
 * Answers the engine's questions about managed metadata: finding images, classes and methods, then
 * reading their names, types, flags and members. Class searches use the core library and the
 * images of the installed manager access, so what they find depends on whether a manager is
 * installed. The results are mostly pointers into the runtime's own metadata and are not the
 * caller's to free; the type name from ScriptingTypeGetName is a fresh allocation that goes back
 * through ScriptingFree.
 */
#include "Runtime/Scripting/ScriptingUtility.h"

#include <cstdio>
#include <cstring>

#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"

ScriptingImagePtr GetCorlibImage()
{
    return Script::GetCorlibImage();
}

ScriptingImagePtr FindScriptingImage(const char* assemblyName)
{
    return assemblyName != nullptr ? Script::FindImage(assemblyName) : nullptr;
}

ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    return Script::FindClass(image, nameSpace, name);
}

// The assembly name is ignored. The core library is searched first and then the manager's images
// in list order, so when two images hold the same namespace and name, the earlier one wins.
ScriptingClassPtr FindScriptingClassInAssemblies(const char*, const char* nameSpace, const char* name)
{
    if (ScriptingClassPtr klass = Script::FindClass(GetCorlibImage(), nameSpace, name))
        return klass;
    const IScriptingManagerAccess& manager = GetIScriptingManagerAccess();
    for (int i = 0; i < manager.GetAssemblyImageCount(); ++i)
        if (ScriptingClassPtr klass = Script::FindClass(manager.GetAssemblyImage(i), nameSpace, name))
            return klass;
    return nullptr;
}

// Looks in the first image only, unlike FindScriptingClassInAssemblies. A missing class gives null
// whether or not it is optional; the flag only silences the error, so callers still have to check.
ScriptingClassPtr GetBuiltinScriptingClassInNamespace(const char* name, const char* nameSpace, bool optional)
{
    const IScriptingManagerAccess& manager = GetIScriptingManagerAccess();
    ScriptingImagePtr image = manager.GetAssemblyImageCount() > 0 ? manager.GetAssemblyImage(0) : nullptr;
    ScriptingClassPtr klass = Script::FindClass(image, nameSpace, name);
    if (klass == nullptr && !optional)
        ZANTH_LOG_ERROR("Script Class %s couldn't be found! This might lead to random crashes later on!", name);
    return klass;
}

ScriptingClassPtr GetBuiltinScriptingClass(const char* name, bool optional)
{
    return GetBuiltinScriptingClassInNamespace(name, "ZanthEngine", optional);
}

// Reads straight through klass, which must not be null; the plain field getters that follow need
// the same.
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return klass->image;
}

// A class without an image gives the empty string, so the result can be printed without a check.
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass)
{
    return klass->image ? klass->image->assemblyName : "";
}

const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    return klass->name;
}

const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    return klass->nameSpace;
}

ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    return klass->parent;
}

ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass)
{
    return &klass->type;
}

ScriptingSystemTypeObjectPtr ScriptingClassToTypeObject(ScriptingClassPtr klass)
{
    return Script::TypeOf(klass);
}

uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    return klass->flags;
}

bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return (klass->flags & Script::kClassAbstract) != 0;
}

// A generic parameter counts as an interface even when its flags don't say so.
bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return (klass->flags & Script::kClassInterface) != 0 || klass->isGenericParameter;
}

bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    return klass->valueType;
}

bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return klass->isEnum;
}

// For an enum, elementClass holds the underlying type. Other classes can use that field too, an
// array class for its elements, so the isEnum test keeps those from being reported as an enum's
// base.
ScriptingClassPtr ScriptingClassEnumBaseType(ScriptingClassPtr klass)
{
    return klass->isEnum ? klass->elementClass : nullptr;
}

bool ScriptingClassIsGeneric(ScriptingClassPtr klass)
{
    return klass->isGeneric;
}

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return Script::IsSubclassOf(klass, parent);
}

bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return Script::HasAttribute(klass->attributes, attributeClass);
}

int ScriptingClassGetInstanceSize(ScriptingClassPtr klass)
{
    return int(klass->instanceSize);
}

int ScriptingClassArrayElementSize(ScriptingClassPtr klass)
{
    return int(Script::ElementSizeOf(klass));
}

// Appends without clearing, so a reused array keeps its old entries. Only the class's own list is
// read; for inherited fields the caller walks the parents.
void ScriptingClassGetFields(ScriptingClassPtr klass, DynamicArray<ScriptingFieldPtr>& fields)
{
    for (const Script::Field* field : klass->fields)
        fields.push_back(field);
}

// Appends this class's own methods; ScriptingClassGetMethodsWithFlags is the one that climbs to
// the parents.
void ScriptingClassGetMethods(ScriptingClassPtr klass, DynamicArray<ScriptingMethodPtr>& methods)
{
    for (const Script::Method* method : klass->methods)
        methods.push_back(method);
}

// Collects from the class up to its root, so methods of the most derived class come first. Nothing
// removes repeats: a method listed in both a class and its parent is appended twice if both pass
// the flags.
void ScriptingClassGetMethodsWithFlags(ScriptingClassPtr klass, DynamicArray<ScriptingMethodPtr>& methods, int flags)
{
    for (const Script::Class* c = klass; c != nullptr; c = c->parent)
    {
        for (const Script::Method* method : c->methods)
            if (Script::MethodPassesSearchFlags(method, flags))
                methods.push_back(method);
        // Tested after the class's own methods are taken, so declared-only still returns those and
        // merely stops the climb.
        if (flags & kScriptingMethodDeclaredOnly)
            break;
    }
}

ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name)
{
    return name ? Script::FindField(klass, name) : nullptr;
}

ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type)
{
    return type->klass;
}

ScriptingClassPtr ScriptingClassFromTypeObject(ScriptingSystemTypeObjectPtr typeObject)
{
    return Script::ClassFromType(typeObject);
}

int ScriptingTypeGetType(ScriptingTypePtr type)
{
    return type->code;
}

// Unwraps one level of a one-dimensional array: int[] gives the class of int, and int[][] gives
// that of int[]. Other types give their own class.
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type)
{
    if (type->code == Script::kTypeSZArray && type->klass->elementClass)
        return type->klass->elementClass;
    return type->klass;
}

// A null type gives an allocated empty string, not null, so callers can print and free the result
// in either case. The extra byte carries the terminator: a name of 3 characters takes 4 bytes.
char* ScriptingTypeGetName(ScriptingTypePtr type)
{
    EngineString name = type ? Script::GetFullName(type->klass) : EngineString();
    char* text = static_cast<char*>(ZANTH_MALLOC(kMemScriptRuntime, name.size() + 1));
    memcpy(text, name.c_str(), name.size() + 1);
    return text;
}

// Uses the same memory label as the allocation in ScriptingTypeGetName, so it is for memory from
// there.
void ScriptingFree(void* memory)
{
    ZANTH_FREE(kMemScriptRuntime, memory);
}

const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return field->name;
}

int ScriptingFieldGetFlags(ScriptingFieldPtr field)
{
    return field->flags;
}

ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return field->parent;
}

int ScriptingFieldGetOffset(ScriptingFieldPtr field)
{
    return int(field->offset);
}

// The result points into the field's class, so it lives as long as that class; a field whose type
// is null gives null.
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field)
{
    return field->type ? &field->type->type : nullptr;
}

bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return Script::HasAttribute(field->attributes, attributeClass);
}

// Compares the low four bits as one number, not as separate flags: 0x16 & 0xf is 6 and passes,
// while 0x7 has both bits of 6 set and still fails.
bool ScriptingFieldIsPublic(ScriptingFieldPtr field)
{
    return (field->flags & 0xf) == 6;
}

const char* ScriptingMethodGetName(ScriptingMethodPtr method)
{
    return method->name;
}

int ScriptingMethodGetParameterCount(ScriptingMethodPtr method)
{
    return int(method->parameters.size());
}

// Null stands for an index out of range as well as for a parameter without a class, so the two
// can't be told apart here.
ScriptingTypePtr ScriptingMethodGetParameterType(ScriptingMethodPtr method, int index)
{
    if (index < 0 || size_t(index) >= method->parameters.size() || method->parameters[index] == nullptr)
        return nullptr;
    return &method->parameters[index]->type;
}

ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method)
{
    return method->returnType ? &method->returnType->type : nullptr;
}

ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method)
{
    return method->klass;
}

bool ScriptingMethodIsInstance(ScriptingMethodPtr method)
{
    return !Script::MethodIsStatic(method);
}

bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    return Script::HasAttribute(method->attributes, attributeClass);
}

// Finds the implementation that the object's actual class uses for the method. A null object has
// no class to ask, so the method comes back unchanged.
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    return object ? Script::GetVirtualMethod(object->klass, method) : method;
}

ScriptingMethodPtr FindScriptingMethodWithFlags(ScriptingClassPtr klass, const char* name, int parameterCount, int flags)
{
    return Script::FindMethod(klass, name, parameterCount, flags);
}

ScriptingMethodPtr FindScriptingMethod(ScriptingClassPtr klass, const char* name, int parameterCount)
{
    return Script::FindMethod(klass, name, parameterCount, 0);
}

// The name alone is not enough, since a class elsewhere may also be called List`1. It must come
// from the core library or be an instantiation of the runtime's list definition. The null test on
// genericDefinition keeps a class without one from matching if GetListDefinition gives null.
bool IsGenericListClass(ScriptingClassPtr klass)
{
    if (klass == nullptr || strcmp(klass->name, "List`1") != 0)
        return false;
    // Modules register the instantiations they use in their own images.
    return klass->image == GetCorlibImage() ||
           (klass->genericDefinition != nullptr && klass->genericDefinition == Script::GetListDefinition());
}

// The field is taken by position, second in the class's field list, and not by name, so the result
// depends on the order in which the list class declares its fields. The size check keeps index 1
// in range.
ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass)
{
    if (!IsGenericListClass(klass) || klass->fields.size() < 2)
        return nullptr;
    return klass->fields[1];
}

// The field and its parent must not be null, but a field without a type is printed with an empty
// type name. snprintf cuts the message at 1023 characters plus the terminator, so long names
// shorten the text instead of overrunning the buffer. The type name is freed only after it has
// been formatted.
EngineString FormatUnsupportedEnumFieldMessage(ScriptingFieldPtr field)
{
    char* typeName = ScriptingTypeGetName(ScriptingFieldGetType(field));
    char text[1024];
    snprintf(text, sizeof(text), "Unsupported enum type '%s' used for field '%s' in class '%s'", typeName, field->name,
             field->parent->name);
    ScriptingFree(typeName);
    return EngineString(text);
}
