#pragma once

// Calls of managed methods through their invokers, the shadow stack of managed frames that stack
// traces read, and calls by name.

#include <cstdint>
#include <type_traits>

#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Platform/ScriptRuntime/ShadowStack.h"

namespace Script
{
// Calls the method on self (null for a static method; a value type's method takes the boxed value)
// with the argument pointer array. The result is boxed (null for void). An exception escaping the
// method is caught and stored in *exception (which must not be null) with a null result; with
// convert, boxed arguments of value-type parameters are unboxed first. Never throws.
System::Object* Invoke(const Method* method, void* self, void** args, System::Exception** exception,
                       bool convert = false);
// The same, but the exception leaves as a C++ exception, for managed callers.
System::Object* InvokeOrThrow(const Method* method, void* self, void** args, bool convert = false);
// Raw call: the result is stored at result (unboxed); exceptions propagate.
void InvokeRaw(const Method* method, void* self, void** args, void* result);

// For CallVirtual: the argument pointer convention of invokers.
template<class T>
inline void* ArgumentPointer(T& value)
{
    if constexpr (std::is_pointer_v<T>)
        return const_cast<void*>(static_cast<const void*>(value));
    else
        return const_cast<void*>(static_cast<const void*>(&value));
}
// Calls the override that the object's class uses, from C++: R the C++ return type.
template<class R, class... A>
inline R CallVirtual(System::Object* self, const Method* method, A... args)
{
    void* argv[sizeof...(A) + 1] = {ArgumentPointer(args)...};
    const Method* target = GetVirtualMethod(self->klass, method);
    if constexpr (std::is_void_v<R>)
        InvokeRaw(target, self, argv, nullptr);
    else
    {
        R result{};
        InvokeRaw(target, self, argv, &result);
        return result;
    }
}

// The calling thread's managed frames, the innermost first; returns the number written (at most
// capacity), skipping the skip innermost frames.
int CaptureFrames(const Method** frames, int capacity, int skip = 0);
// Appends the runtime's trace text of the current frames ("at Namespace.Class:Method(Type, Type)"
// lines), skipping skip frames.
void AppendStackTraceText(void (*append)(const char* text, void* userData), void* userData, int skip);

} // namespace Script
