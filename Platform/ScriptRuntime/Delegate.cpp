/*
 * Creates, combines, compares and calls delegates. The code treats a delegate as a list of
 * members, read through GetInvocationCount and GetInvocationAt: a single delegate is a list of
 * itself, a combined one keeps its members in an array. Combine and Remove leave their inputs
 * unchanged; they gather members in a new array and MakeFromMembers turns that into null, a single
 * member or a new combined delegate. InvokeDelegate walks the same list and picks the override for
 * each target at the time of the call.
 */
#include "Platform/ScriptRuntime/Delegate.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Metadata.h"

namespace System
{
namespace
{
// Compares identity: the same target object and the same method pointer. Two equal but separate
// targets do not match.
bool SameMember(const Delegate* a, const Delegate* b)
{
    return a->m_Target == b->m_Target && a->m_Method == b->m_Method;
}

// Zero members give null and one gives that member itself, not a copy, so a combined delegate made
// here has at least two.
Delegate* MakeFromMembers(const Delegate* model, Delegate** members, int32_t count)
{
    if (count == 0)
        return nullptr;
    if (count == 1)
        return members[0];
    // The model's class is reused so that the result keeps the delegate type. The cast requires
    // that class to derive from MulticastDelegate.
    MulticastDelegate* result = static_cast<MulticastDelegate*>(Script::NewObject(model->klass));
    Array* list = Script::NewArray(Script::ClassOf<Delegate>(), count);
    for (int32_t i = 0; i < count; ++i)
        list->Elements<Delegate*>()[i] = members[i];
    // The combined delegate's own target and method are those of its last member, which is what
    // get_Target and get_Method then report.
    result->m_Target = members[count - 1]->m_Target;
    result->m_Method = members[count - 1]->m_Method;
    result->m_Invocations = list;
    return result;
}
} // namespace

// A MulticastDelegate whose m_Invocations is null is a single delegate and counts as one, the same
// as any other delegate.
int32_t Delegate::GetInvocationCount() const
{
    if (Script::IsInstance(this, Script::ClassOf<MulticastDelegate>()))
        if (const Array* list = static_cast<const MulticastDelegate*>(this)->m_Invocations)
            return list->get_Length();
    return 1;
}

// For a single delegate the index is ignored and the delegate itself is returned; callers keep it
// below GetInvocationCount().
Delegate* Delegate::GetInvocationAt(int32_t index)
{
    if (Script::IsInstance(this, Script::ClassOf<MulticastDelegate>()))
        if (Array* list = static_cast<MulticastDelegate*>(this)->m_Invocations)
            return list->At<Delegate*>(index);
    return this;
}

// The classes must be identical, and members are compared pairwise, so order counts: A then B does
// not equal B then A.
bool Delegate::Equals(const Delegate* other) const
{
    if (other == nullptr || other->klass != klass)
        return false;
    int32_t count = GetInvocationCount();
    if (count != other->GetInvocationCount())
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!SameMember(const_cast<Delegate*>(this)->GetInvocationAt(i), const_cast<Delegate*>(other)->GetInvocationAt(i)))
            return false;
    return true;
}

// With one side null the other is returned as it is, without a copy. Otherwise both must have the
// same class.
Delegate* Delegate::Combine(Delegate* a, Delegate* b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    if (a->klass != b->klass)
        Script::ThrowNew<ArgumentException>("Delegates must be of the same type.");
    int32_t na = a->GetInvocationCount(), nb = b->GetInvocationCount();
    // Members are copied one by one, so the result is flat and never nests. Combining [A, B] with
    // [C] has na = 2 and nb = 1, which puts C at index 2.
    Array* members = Script::NewArray(Script::ClassOf<Delegate>(), na + nb);
    for (int32_t i = 0; i < na; ++i)
        members->Elements<Delegate*>()[i] = a->GetInvocationAt(i);
    for (int32_t i = 0; i < nb; ++i)
        members->Elements<Delegate*>()[na + i] = b->GetInvocationAt(i);
    return MakeFromMembers(a, members->Elements<Delegate*>(), na + nb);
}

Delegate* Delegate::Remove(Delegate* source, Delegate* value)
{
    if (source == nullptr || value == nullptr)
        return source;
    int32_t ns = source->GetInvocationCount(), nv = value->GetInvocationCount();
    // The search runs from the end so that the last matching run is removed. For source A B A B
    // and value A B, ns is 4 and nv is 2; start = 2 matches and the first A B remains. If value
    // has more members than source, start is negative and source is returned unchanged.
    for (int32_t start = ns - nv; start >= 0; --start)
    {
        bool match = true;
        for (int32_t i = 0; i < nv && match; ++i)
            match = SameMember(source->GetInvocationAt(start + i), value->GetInvocationAt(i));
        if (!match)
            continue;
        Array* members = Script::NewArray(Script::ClassOf<Delegate>(), ns - nv);
        int32_t out = 0;
        for (int32_t i = 0; i < ns; ++i)
            if (i < start || i >= start + nv)
                members->Elements<Delegate*>()[out++] = source->GetInvocationAt(i);
        // If nothing remains, out is 0 and the result is null; a single remaining member is
        // returned itself.
        return MakeFromMembers(source, members->Elements<Delegate*>(), out);
    }
    return source;
}
} // namespace System

namespace Script
{
// Checks the binding before allocating, so a rejected call creates no delegate. Without a class,
// the plain MulticastDelegate is used.
System::Delegate* CreateDelegate(const Class* delegateClass, System::Object* target, const Method* method)
{
    if (method == nullptr)
        ThrowNew<System::ArgumentNullException>("Value cannot be null.");
    if (delegateClass == nullptr)
        delegateClass = ClassOf<System::MulticastDelegate>();
    if (!IsSubclassOf(delegateClass, ClassOf<System::Delegate>()))
        ThrowNew<System::ArgumentException>("Type must derive from Delegate.");
    // A static method must come without a target; an instance method needs one that is an instance
    // of the method's class.
    if (MethodIsStatic(method) ? target != nullptr : (target == nullptr || !IsInstance(target, method->klass)))
        ThrowNew<System::ArgumentException>("Cannot bind to the target method because its signature or security "
                                            "transparency is not compatible with that of the delegate type.");
    System::Delegate* d = static_cast<System::Delegate*>(NewObject(delegateClass));
    d->m_Target = target;
    d->m_Method = method;
    return d;
}

// All members receive the same argument array. Each result overwrites the one before, so only the
// last is returned, and an exception skips the remaining members.
System::Object* InvokeDelegate(System::Delegate* d, void** args)
{
    ThrowIfNull(d);
    System::Object* result = nullptr;
    int32_t count = d->GetInvocationCount();
    for (int32_t i = 0; i < count; ++i)
    {
        System::Delegate* member = d->GetInvocationAt(i);
        const Method* method = member->m_Method;
        // The bound method may be a base declaration, so the override for the target's actual
        // class is looked up here. Static members have no target and are called as bound.
        if (member->m_Target != nullptr)
            method = GetVirtualMethod(member->m_Target->klass, method);
        result = InvokeOrThrow(method, member->m_Target, args);
    }
    return result;
}
} // namespace Script
