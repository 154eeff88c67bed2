/*
 * Keeps an event's listeners in two structures that change together. The list holds the call order
 * and owns one handle per entry; the index maps a target and method to the list positions of their
 * entries. Removal can thus go straight to an entry, as list iterators stay valid while others
 * come and go.
 */
#include "Platform/ScriptRuntime/DelegateList.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace Script
{
DelegateList::~DelegateList()
{
    for (const Entry& entry : m_Order)
        FreeHandle(entry.handle);
}

void DelegateList::Add(System::Delegate* handler)
{
    if (handler == nullptr)
        return;
    const int32_t count = handler->GetInvocationCount();
    for (int32_t i = 0; i < count; ++i)
    {
        System::Delegate* member = handler->GetInvocationAt(i);
        const Key key{member->m_Target, member->m_Method};
        m_Order.push_back({NewHandle(member), key});
        // Positions are appended in order of adding, so back() is the latest duplicate.
        m_Index[key].push_back(std::prev(m_Order.end()));
    }
}

void DelegateList::Remove(System::Delegate* handler)
{
    if (handler == nullptr)
        return;
    const int32_t count = handler->GetInvocationCount();
    for (int32_t i = count - 1; i >= 0; --i)
    {
        System::Delegate* member = handler->GetInvocationAt(i);
        const auto found = m_Index.find(Key{member->m_Target, member->m_Method});
        if (found == m_Index.end())
            continue;
        const std::list<Entry>::iterator entry = found->second.back();
        found->second.pop_back();
        // Empty vectors are dropped, so a key that is found has at least one position and back()
        // is valid.
        if (found->second.empty())
            m_Index.erase(found);
        // The handle is freed first, because erasing the entry invalidates the iterator it is read
        // through.
        FreeHandle(entry->handle);
        m_Order.erase(entry);
    }
}

void DelegateList::Invoke(void** args)
{
    if (m_Order.empty())
        return;
    // The snapshot is a managed array on this frame: it keeps a listener removed meanwhile alive.
    System::Array* listeners = NewArray(ClassOf<System::Delegate>(), int32_t(m_Order.size()));
    int32_t at = 0;
    for (const Entry& entry : m_Order)
        listeners->Elements<System::Delegate*>()[at++] = static_cast<System::Delegate*>(GetHandleTarget(entry.handle));
    for (int32_t i = 0; i < at; ++i)
        if (System::Delegate* listener = listeners->Elements<System::Delegate*>()[i])
            InvokeDelegate(listener, args);
}
} // namespace Script
