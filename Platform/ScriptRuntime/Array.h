#pragma once

// System.Array: a one-dimensional array; its class names the element class. Elements follow the
// header and the length, pointer-aligned; reference elements are pointer-sized.

#include <cstdint>

#include "Platform/ScriptRuntime/Object.h"

namespace System
{
struct Array : Object
{
    uintptr_t length;

    int32_t get_Length() const { return int32_t(length); }
    // Element storage; no bounds check.
    void* Data() { return reinterpret_cast<char*>(this) + sizeof(Array); }
    const void* Data() const { return reinterpret_cast<const char*>(this) + sizeof(Array); }
    template<class T>
    T* Elements()
    {
        return static_cast<T*>(Data());
    }
    // Element i with a bounds check (IndexOutOfRangeException).
    template<class T>
    T& At(int32_t index)
    {
        CheckIndex(index);
        return Elements<T>()[index];
    }
    void CheckIndex(int32_t index) const;
};
} // namespace System

namespace Script
{
// The one-dimensional array class of the element class, made once.
Class* GetArrayClass(Class* elementClass);
// A zeroed array of count elements (ArgumentOutOfRangeException... OverflowException for count < 0).
System::Array* NewArray(Class* elementClass, int32_t count);
template<class T>
inline System::Array* NewArray(int32_t count)
{
    return NewArray(ClassOf<T>(), count);
}
uint32_t ArrayElementSize(const System::Array* array);
// Address of element index for elements of elementSize bytes; no bounds check.
inline void* ArrayElementAddress(System::Array* array, int32_t index, uint32_t elementSize)
{
    return static_cast<char*>(array->Data()) + size_t(index) * elementSize;
}
} // namespace Script
