#pragma once

// The handles through which engine code sees the script runtime. Null means none. The engine never
// frees them, except garbage-collector handles and the type names of ScriptingTypeGetName.

#include <cstdint>

namespace System
{
struct Object;
struct String;
struct Array;
struct Exception;
struct Type;
} // namespace System

namespace Script
{
struct Class;
struct Method;
struct Field;
struct TypeDesc;
struct Image;
struct Thread;
} // namespace Script

typedef System::Object* ScriptingObjectPtr;
typedef Script::Class* ScriptingClassPtr;
typedef const Script::Method* ScriptingMethodPtr;
typedef const Script::Field* ScriptingFieldPtr;
typedef const Script::TypeDesc* ScriptingTypePtr;
typedef System::String* ScriptingStringPtr;
typedef System::Array* ScriptingArrayPtr;
typedef System::Exception* ScriptingExceptionPtr;
typedef Script::Image* ScriptingImagePtr;
typedef System::Type* ScriptingSystemTypeObjectPtr;
typedef Script::Thread* ScriptingThreadPtr;
typedef uint32_t ScriptingGCHandle;

// The pair that ties a managed engine object to its native object: the first field of
// ZanthEngine.Object ("m_ZanthRuntimeReferenceData"), right after the one-word object header.
struct ReferenceData
{
    int32_t instanceID; // 0: none
    void* cachedPtr;    // null once the native object is gone
};

// Bits of FindScriptingMethodWithFlags; 0 accepts every method.
enum ScriptingMethodSearchFlags
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodDeclaredOnly = 8,
};
