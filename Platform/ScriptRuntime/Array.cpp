/*
 * Makes array classes on demand and allocates arrays of them. NewArray gets the class from
 * GetArrayClass, then takes header and elements from the heap as one block. The class is cached in
 * the element class's arrayClass, so later requests reuse it. A mutex guards both the lookup and
 * the creation.
 */
#include "Platform/ScriptRuntime/Array.h"

#include <cstdio>
#include <cstring>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Heap.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Foundation/Threads/Mutex.h"

namespace System
{
void Array::CheckIndex(int32_t index) const
{
    if (index < 0 || uintptr_t(index) >= length)
        Script::ThrowNew<IndexOutOfRangeException>("Index was outside the bounds of the array.");
}
} // namespace System

namespace Script
{
namespace
{
Mutex& ArrayClassMutex()
{
    static Mutex mutex;
    return mutex;
}
} // namespace

Class* GetArrayClass(Class* elementClass)
{
    if (elementClass == nullptr)
        return nullptr;
    // Held from the lookup to the final store, so two threads cannot each make a class for the
    // same element class.
    MutexLock lock(ArrayClassMutex());
    if (elementClass->arrayClass != nullptr)
        return elementClass->arrayClass;
    Class* klass = ZANTH_NEW(Class, kMemScriptRuntime)();
    // The three extra bytes hold the brackets and the terminator: "Int32" needs 5 + 3 = 8.
    size_t nameLength = strlen(elementClass->name) + 3;
    char* name = static_cast<char*>(ZANTH_MALLOC(kMemScriptRuntime, nameLength));
    snprintf(name, nameLength, "%s[]", elementClass->name);
    klass->image = elementClass->image;
    klass->nameSpace = elementClass->nameSpace;
    klass->name = name;
    klass->parent = ClassOf<System::Array>();
    klass->flags = kClassPublic | kClassSealed | kClassSerializable;
    klass->type.code = kTypeSZArray;
    klass->type.klass = klass;
    klass->elementClass = elementClass;
    klass->instanceSize = sizeof(System::Array);
    // True for reference elements and for value elements that contain references; NewArray passes
    // it to the allocator.
    klass->hasReferences = !elementClass->valueType || elementClass->hasReferences;
    if (klass->parent != nullptr)
    {
        klass->vtable = klass->parent->vtable;
        klass->interfaces = klass->parent->interfaces;
    }
    CompleteClassChain(klass);
    elementClass->arrayClass = klass;
    return klass;
}

System::Array* NewArray(Class* elementClass, int32_t count)
{
    if (count < 0)
        ThrowNew<System::OverflowException>("Arithmetic operation resulted in an overflow.");
    Class* klass = GetArrayClass(elementClass);
    if (klass == nullptr)
        ThrowNew<System::ArgumentNullException>("Value cannot be null.");
    // The count is widened before multiplying: 600000000 elements of 8 bytes take 4800000000
    // bytes, more than 32 bits hold.
    size_t size = sizeof(System::Array) + size_t(count) * ElementSizeOf(elementClass);
    System::Array* array = static_cast<System::Array*>(AllocateObject(klass, size, klass->hasReferences));
    array->length = uintptr_t(count);
    return array;
}

uint32_t ArrayElementSize(const System::Array* array)
{
    return array ? ElementSizeOf(array->klass->elementClass) : 0;
}
} // namespace Script
