/*
 * Gives engine code a narrow set of functions over managed objects, arrays, handles and calls,
 * most of them forwarding to the Script runtime. Creation and construction are separate steps:
 * ScriptingObjectNew only allocates, and ScriptingObjectInitialize then runs the constructor.
 * Engine objects carry a ReferenceData right after their header, which the cached-pointer and
 * instance-id functions reach by address arithmetic. Failures come back as null or through an
 * exception pointer where the function has one.
 */
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"

namespace
{
// Plain address arithmetic without a null or class check: callers test for null first, and the
// object's class must begin with the ReferenceData fields. With an 8-byte header, instanceID sits
// at byte 8 and, after padding, cachedPtr at byte 16.
ReferenceData* ReferenceDataOf(ScriptingObjectPtr object)
{
    return reinterpret_cast<ReferenceData*>(reinterpret_cast<char*>(object) + Script::kObjectHeaderSize);
}
} // namespace

ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass)
{
    try
    {
        return Script::NewObject(klass);
    }
    catch (...)
    {
        // The exception is taken over and released here, so the caller learns of the failure only
        // from the null result.
        Script::ReleaseThrownException(Script::CurrentExceptionAsManaged());
        return nullptr;
    }
}

// The lookup uses the object's own class and zero parameters. A class without such a constructor
// is no error: the object stays as allocated and *exception stays null. The exception pointer
// itself is written first and must not be null.
void ScriptingObjectInitialize(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    if (object == nullptr)
        return;
    ScriptingMethodPtr constructor = Script::FindMethod(object->klass, ".ctor", 0, Script::kSearchInstanceOnly);
    if (constructor != nullptr)
        Script::Invoke(constructor, object, nullptr, exception);
}

void ScriptingObjectInvokeDefaultConstructor(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectInitialize(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, "");
}

ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object)
{
    return object->klass;
}

// Climbs from the given id through its base ids and wraps the first one that has a managed class.
// If id 50 has none and its base 8 has one, the object is of the class for 8. With the default
// manager access, the first step finds no class, gets base -1 and ends the loop, so the result is
// null.
ScriptingObjectPtr InstantiateScriptingWrapperForClassID(int classID)
{
    const IScriptingManagerAccess& manager = GetIScriptingManagerAccess();
    // A bounded walk: a broken class table must not loop forever.
    for (int steps = 0; classID >= 0 && steps < 4096; ++steps)
    {
        if (ScriptingClassPtr klass = manager.GetClassForClassID(classID))
            return ScriptingObjectNew(klass);
        // Id 0 is the last one tried; its base is never asked for.
        if (classID == 0)
            break;
        classID = manager.GetBaseClassID(classID);
    }
    return nullptr;
}

// The inline getter in the header skips sizeof(void*) bytes while ReferenceDataOf skips
// kObjectHeaderSize. If the two differed, the getter would read another place than the setter
// writes.
static_assert(Script::kObjectHeaderSize == sizeof(void*), "ScriptingObjectGetCachedPtr reads after a one-word header");

void ScriptingObjectSetCachedPtr(ScriptingObjectPtr object, void* cachedPtr)
{
    if (object)
        ReferenceDataOf(object)->cachedPtr = cachedPtr;
}

int32_t ScriptingObjectGetInstanceID(ScriptingObjectPtr object)
{
    return object ? ReferenceDataOf(object)->instanceID : 0;
}

void ScriptingObjectSetInstanceID(ScriptingObjectPtr object, int32_t instanceID)
{
    if (object)
        ReferenceDataOf(object)->instanceID = instanceID;
}

ScriptingStringPtr ScriptingStringNew(const char* utf8)
{
    return Script::NewString(utf8);
}

ScriptingStringPtr ScriptingStringNewLength(const char* utf8, int byteCount)
{
    return Script::NewString(utf8, byteCount);
}

EngineString ScriptingStringToUTF8(ScriptingStringPtr string)
{
    return Script::ToUTF8(string);
}

ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int, int count)
{
    return Script::NewArray(elementClass, count);
}

ScriptingClassPtr ScriptingArrayClass(ScriptingClassPtr elementClass, int rank)
{
    return rank == 1 ? Script::GetArrayClass(elementClass) : nullptr;
}

int ScriptingArrayLength(ScriptingArrayPtr array)
{
    return array ? array->get_Length() : 0;
}

// Reads through the array at once, so the caller must already know it is not null.
int ScriptingArrayLengthUnchecked(ScriptingArrayPtr array)
{
    return array->get_Length();
}

// Takes the array class, not the class of its elements; null or a class without an element class
// gives 0.
int ScriptingArrayElementSize(ScriptingClassPtr arrayClass)
{
    return arrayClass && arrayClass->elementClass ? int(Script::ElementSizeOf(arrayClass->elementClass)) : 0;
}

void* ScriptingArrayElementAddress(ScriptingArrayPtr array, int index, int elementSize)
{
    return Script::ArrayElementAddress(array, index, uint32_t(elementSize));
}

// The width comes from the array itself, so the caller needn't know it. A 4-byte element is
// zero-extended: on a 64-bit platform an int of -1 reads as 0xFFFFFFFF, and the caller must cast
// back to int32_t to see the sign. Elements of other widths, such as bytes, read as 0, which looks
// the same as a stored 0.
uintptr_t ScriptingArrayGetElement(ScriptingArrayPtr array, int index)
{
    if (array == nullptr || index < 0 || index >= array->get_Length())
        return 0;
    uint32_t size = Script::ArrayElementSize(array);
    void* address = Script::ArrayElementAddress(array, index, size);
    if (size == sizeof(uintptr_t))
        return *static_cast<uintptr_t*>(address);
    if (size == sizeof(uint32_t))
        return *static_cast<uint32_t*>(address);
    return 0;
}

// Mirrors ScriptingArrayGetElement. For 4-byte elements only the low 32 bits are stored, so
// 0x100000005 is written as 5; an element of another width is left unchanged.
void ScriptingArraySetElement(ScriptingArrayPtr array, int index, uintptr_t value)
{
    if (array == nullptr || index < 0 || index >= array->get_Length())
        return;
    uint32_t size = Script::ArrayElementSize(array);
    void* address = Script::ArrayElementAddress(array, index, size);
    if (size == sizeof(uintptr_t))
        *static_cast<uintptr_t*>(address) = value;
    else if (size == sizeof(uint32_t))
        *static_cast<uint32_t*>(address) = uint32_t(value);
}

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object)
{
    return Script::NewHandle(object);
}

ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle)
{
    return Script::GetHandleTarget(handle);
}

void ScriptingGCHandleFree(ScriptingGCHandle handle)
{
    Script::FreeHandle(handle);
}

void ScriptingGCCollect()
{
    Script::Collect();
}

void ScriptingCollectBetweenFrames()
{
    Script::CollectIfDue();
    Script::ReportCollectionPauses();
}

// An opaque handle: the pointer really addresses a Script::LivenessWalk and is cast back on each
// call, so only a pointer from ScriptingLivenessBegin may be passed on. The walk runs as begin,
// then roots or statics, then end, after which the pointer must not be used.
struct ScriptingLivenessState
{
};

ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, int limit, ScriptingLivenessCallback callback,
                                               void* userData)
{
    return reinterpret_cast<ScriptingLivenessState*>(Script::BeginLivenessWalk(filter, limit, callback, userData));
}

void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* walk)
{
    Script::WalkFromRoot(reinterpret_cast<Script::LivenessWalk*>(walk), root);
}

void ScriptingLivenessFromStatics(ScriptingLivenessState* walk)
{
    Script::WalkFromStatics(reinterpret_cast<Script::LivenessWalk*>(walk));
}

void ScriptingLivenessEnd(ScriptingLivenessState* walk)
{
    Script::EndLivenessWalk(reinterpret_cast<Script::LivenessWalk*>(walk));
}

// A method with two parameters and a list of one gets TargetParameterCountException in *exception
// without being run, while surplus arguments pass the check. The exception is handed back, not
// thrown, so callers must look at *exception: a null result alone may also mean a void method. A
// null method skips the count check and goes on to Script::Invoke.
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodPtr method, ScriptingObjectPtr object,
                                         ScriptingArguments& arguments, ScriptingExceptionPtr* exception, bool convert)
{
    *exception = nullptr;
    // Too few arguments would make the invoker read past the list.
    if (method != nullptr && int(method->parameters.size()) > arguments.count)
    {
        *exception = Script::NewException<System::Reflection::TargetParameterCountException>(
            "Parameter count mismatch.");
        return nullptr;
    }
    return Script::Invoke(method, object, arguments.InArgs(), exception, convert);
}

ScriptingObjectPtr ScriptingMethodInvokeNoConversion(ScriptingMethodPtr method, ScriptingObjectPtr object,
                                                     ScriptingArguments& arguments, ScriptingExceptionPtr* exception)
{
    return ScriptingMethodInvoke(method, object, arguments, exception, false);
}

ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr valueClass, const void* value)
{
    return Script::Box(valueClass, value);
}

void* ScriptingObjectUnbox(ScriptingObjectPtr boxed)
{
    return Script::Unbox(boxed);
}
