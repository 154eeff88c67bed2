#pragma once

// Images, classes, types, fields and methods of the script runtime, as the engine queries them.
// Class, method, field and type handles must be valid; object, string and array arguments may be null.

#include <cstdint>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// Images and class lookup.
ScriptingImagePtr GetCorlibImage();
// The loaded assembly of that file name ("ZanthEngine.dll"), or null.
ScriptingImagePtr FindScriptingImage(const char* assemblyName);
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name);
// The core library first, then the script manager's images in list order; the assembly name is not used.
ScriptingClassPtr FindScriptingClassInAssemblies(const char* assemblyName, const char* nameSpace, const char* name);
// In namespace "ZanthEngine" of the manager's first image; a missing class logs an error unless optional.
ScriptingClassPtr GetBuiltinScriptingClass(const char* name, bool optional = false);
ScriptingClassPtr GetBuiltinScriptingClassInNamespace(const char* name, const char* nameSpace, bool optional = false);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);

// Class queries.
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass); // null at the root
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingSystemTypeObjectPtr ScriptingClassToTypeObject(ScriptingClassPtr klass); // null for null
// Type attribute flags: 0x2000 serializable, 0x80 abstract, 0x20 interface.
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass); // generic parameters count as interfaces
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassEnumBaseType(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
// True when klass is parent, derives from it, or implements it.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
int ScriptingClassGetInstanceSize(ScriptingClassPtr klass); // bytes, header included
// Bytes per element of an array of the class: 1, 2, 4 or 8 for primitives, the value size for
// structures, a reference otherwise.
int ScriptingClassArrayElementSize(ScriptingClassPtr klass);
// Append what the class itself declares, in declaration order.
void ScriptingClassGetFields(ScriptingClassPtr klass, DynamicArray<ScriptingFieldPtr>& fields);
void ScriptingClassGetMethods(ScriptingClassPtr klass, DynamicArray<ScriptingMethodPtr>& methods);
// Appends the class's methods that pass flag bits 1, 2 and 4, then, unless bit 8, its bases' in turn.
void ScriptingClassGetMethodsWithFlags(ScriptingClassPtr klass, DynamicArray<ScriptingMethodPtr>& methods, int flags);
ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name);

// Type queries.
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr ScriptingClassFromTypeObject(ScriptingSystemTypeObjectPtr typeObject); // null for null
int ScriptingTypeGetType(ScriptingTypePtr type); // the type-kind code
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
// The full name as a heap C string; free it with ScriptingFree.
char* ScriptingTypeGetName(ScriptingTypePtr type);
void ScriptingFree(void* memory);

// Field queries.
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
int ScriptingFieldGetFlags(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
int ScriptingFieldGetOffset(ScriptingFieldPtr field); // from the object's start
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
bool ScriptingFieldIsPublic(ScriptingFieldPtr field); // the low four flag bits equal 6

// Method queries.
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
int ScriptingMethodGetParameterCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParameterType(ScriptingMethodPtr method, int index);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
// The override the object's class uses (the method itself for a null object).
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
// The first method of that name and parameter count (-1: any) that passes the search flags, in
// declaration order, the most derived class first; with flag 8 the base classes are not searched.
ScriptingMethodPtr FindScriptingMethodWithFlags(ScriptingClassPtr klass, const char* name, int parameterCount, int flags);
ScriptingMethodPtr FindScriptingMethod(ScriptingClassPtr klass, const char* name, int parameterCount);

// Helpers of script field serialization.
bool IsGenericListClass(ScriptingClassPtr klass); // an instantiation of the core library's "List`1", in any image
ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass);
EngineString FormatUnsupportedEnumFieldMessage(ScriptingFieldPtr field);
