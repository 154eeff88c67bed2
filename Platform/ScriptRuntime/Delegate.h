#pragma once

// System.Delegate and System.MulticastDelegate: a target and a registered method; combined delegates
// keep their members in combination order and call the earliest first.

#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Object.h"

namespace System
{
struct Array;

struct Delegate : Object
{
    Object* m_Target;            // null for a static method
    const Script::Method* m_Method;

    Object* get_Target() const { return m_Target; }
    const Script::Method* get_Method() const { return m_Method; }
    // Same target and method (for combined delegates: the same members in the same order).
    bool Equals(const Delegate* other) const;
    // a's members then b's; either may be null.
    static Delegate* Combine(Delegate* a, Delegate* b);
    // source without the last occurrence of value's members; null when nothing is left.
    static Delegate* Remove(Delegate* source, Delegate* value);
    // The members: this alone for a single delegate.
    int32_t GetInvocationCount() const;
    Delegate* GetInvocationAt(int32_t index);
};

struct MulticastDelegate : Delegate
{
    Array* m_Invocations; // Delegate[] of the members when more than one, else null
};
} // namespace System

namespace Script
{
// A delegate of the delegate class (a MulticastDelegate class) for target and method. Throws
// ArgumentException for a static method with a target, an instance method without one, or a target
// that is not of the method's class.
System::Delegate* CreateDelegate(const Class* delegateClass, System::Object* target, const Method* method);
// Calls every member with the argument pointer array (the invokers' convention); returns the last
// member's boxed result. Exceptions propagate; a null delegate throws NullReferenceException.
System::Object* InvokeDelegate(System::Delegate* d, void** args);
} // namespace Script
