/*
 * Allocates zeroed objects, copies values into boxes and tests or enforces an object's class,
 * raising script exceptions for abstract classes and failed casts.
 */
#include "Platform/ScriptRuntime/Object.h"

#include <cstring>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Heap.h"
#include "Platform/ScriptRuntime/Metadata.h"

namespace Script
{
System::Object* NewObject(const Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (klass->flags & (kClassAbstract | kClassInterface))
        ThrowNew<System::InvalidOperationException>("Cannot create an instance of an abstract class or interface");
    return AllocateObject(klass, klass->instanceSize, klass->hasReferences);
}

System::Object* Box(const Class* valueClass, const void* value)
{
    if (valueClass == nullptr)
        return nullptr;
    // For a reference class, value is the address of a reference, so the object it refers to comes
    // back as it is, with nothing allocated.
    if (!valueClass->valueType)
        return *static_cast<System::Object* const*>(value);
    System::Object* boxed = AllocateObject(valueClass, kObjectHeaderSize + valueClass->valueSize, valueClass->hasReferences);
    memcpy(Unbox(boxed), value, valueClass->valueSize);
    return boxed;
}

bool IsInstance(const System::Object* object, const Class* klass)
{
    return object != nullptr && IsSubclassOf(object->klass, klass);
}

System::Object* CastChecked(System::Object* object, const Class* klass)
{
    // Null passes the cast whatever the class; only an existing object whose class does not derive
    // from klass throws.
    if (object != nullptr && !IsSubclassOf(object->klass, klass))
        ThrowNew<System::InvalidCastException>("Specified cast is not valid.");
    return object;
}
} // namespace Script
