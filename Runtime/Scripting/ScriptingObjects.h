#pragma once

// Objects, strings, arrays, garbage-collector handles, the reachability walk and method calls, as the
// engine uses them. Object, string and array arguments may be null unless stated.

#include <cstdint>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct ScriptingArguments;

// Objects.
// An object of the class, no constructor run; null when the runtime raises while allocating.
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
// Runs the class's parameterless constructor; an escaping exception goes to *exception.
void ScriptingObjectInitialize(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);
// The same for a non-null object, logging an exception with no context object.
void ScriptingObjectInvokeDefaultConstructor(ScriptingObjectPtr object);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object); // object not null
// An object of the nearest managed class registered for the native class id or its bases; null when
// no class up to the root has one.
ScriptingObjectPtr InstantiateScriptingWrapperForClassID(int classID);
inline ScriptingObjectPtr ScriptingNullObject()
{
    return nullptr;
}
// The object's ReferenceData, at the fixed place after the one-word header. Read on every call
// into the engine with an engine object, so inline.
inline void* ScriptingObjectGetCachedPtr(ScriptingObjectPtr object) // null gives null
{
    return object ? reinterpret_cast<const ReferenceData*>(reinterpret_cast<const char*>(object) + sizeof(void*))->cachedPtr
                  : nullptr;
}
void ScriptingObjectSetCachedPtr(ScriptingObjectPtr object, void* cachedPtr);
int32_t ScriptingObjectGetInstanceID(ScriptingObjectPtr object); // null gives 0
void ScriptingObjectSetInstanceID(ScriptingObjectPtr object, int32_t instanceID);

// Boxed values: a new boxed copy of the value of a value class (null for a null class), and the
// address of a boxed value's bytes.
ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr valueClass, const void* value);
void* ScriptingObjectUnbox(ScriptingObjectPtr boxed);

// Strings.
ScriptingStringPtr ScriptingStringNew(const char* utf8);
ScriptingStringPtr ScriptingStringNewLength(const char* utf8, int byteCount);
EngineString ScriptingStringToUTF8(ScriptingStringPtr string); // null gives the empty string

// Arrays (one-dimensional).
// count elements of the class; the element size is accepted and not used.
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int elementSize, int count);
ScriptingClassPtr ScriptingArrayClass(ScriptingClassPtr elementClass, int rank); // rank 1 only, else null
int ScriptingArrayLength(ScriptingArrayPtr array);                              // 0 for null
int ScriptingArrayLengthUnchecked(ScriptingArrayPtr array);
int ScriptingArrayElementSize(ScriptingClassPtr arrayClass);
// Address of element index; no bounds check.
void* ScriptingArrayElementAddress(ScriptingArrayPtr array, int index, int elementSize);
// One element holding a reference, a 32-bit number or a native pointer: pointer-sized for references
// and pointers, 4 bytes for numbers. An index outside the array reads 0 and writes nothing.
uintptr_t ScriptingArrayGetElement(ScriptingArrayPtr array, int index);
void ScriptingArraySetElement(ScriptingArrayPtr array, int index, uintptr_t value);

// Garbage collector.
ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object);
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle); // null for a freed handle
void ScriptingGCHandleFree(ScriptingGCHandle handle);
void ScriptingGCCollect();
// Between frames: a collection when one is nearly due, then the debug report of the collections' pauses.
void ScriptingCollectBetweenFrames();
// The reachability walk: callback(objects, count, userData) gets the reachable objects of the class
// filter in batches of up to limit (-1: no limit).
typedef void (*ScriptingLivenessCallback)(ScriptingObjectPtr* objects, int count, void* userData);
struct ScriptingLivenessState;
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, int limit, ScriptingLivenessCallback callback,
                                               void* userData);
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* walk);
void ScriptingLivenessFromStatics(ScriptingLivenessState* walk);
void ScriptingLivenessEnd(ScriptingLivenessState* walk);

// Method calls: the result as an object (boxed for values, null for void); a caught exception goes to
// *exception with a null result. With convert, boxed arguments of value-type parameters are unboxed.
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodPtr method, ScriptingObjectPtr object,
                                         ScriptingArguments& arguments, ScriptingExceptionPtr* exception, bool convert);
ScriptingObjectPtr ScriptingMethodInvokeNoConversion(ScriptingMethodPtr method, ScriptingObjectPtr object,
                                                     ScriptingArguments& arguments, ScriptingExceptionPtr* exception);
