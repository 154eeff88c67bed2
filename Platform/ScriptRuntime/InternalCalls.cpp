/*
 * Keeps the process-wide table that maps internal-call names to native functions, and binds call
 * slots to it. Each slot links itself into a global list when constructed; a call on an unbound
 * slot goes through Resolve, which looks the name up, compares the function types and caches the
 * pointer in the slot. CheckInternalCallSlots walks that list with the same lookup but only
 * reports. The mutex guards the table alone, not the slot list.
 */
#include "Platform/ScriptRuntime/InternalCalls.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "Platform/ScriptRuntime/Exception.h"
#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Strings/EngineString.h"
#include "Foundation/Threads/Mutex.h"

namespace Script
{
namespace
{
struct NameHash
{
    size_t operator()(const EngineString& s) const { return std::hash<std::string_view>()(std::string_view(s)); }
};
struct Entry
{
    InternalCallFunction function;
    const InternalCallType* type;
};
struct Table
{
    Mutex mutex;
    std::unordered_map<EngineString, Entry, NameHash, std::equal_to<EngineString>,
                       StlAllocator<std::pair<const EngineString, Entry>, kMemScriptRuntime>>
        calls;
};
Table& Calls()
{
    // Lives for the process: the memory manager is gone before static destructors run.
    static Table& table = *new Table();
    return table;
}

// Constant-initialized, so slots made by any file's static initialisers find it ready.
InternalCallSlotBase* g_FirstSlot = nullptr;

// The readable type, "bool (*)(System::Object*, System::Object*)", out of the compiler's text for
// InternalCallTypeOf<F>::Describe: "... [with F = T]" (GCC) or "... [F = T]" (clang).
EngineString ExtractTypeName(const char* text)
{
    std::string_view view(text);
    size_t start = view.find("[with F = ");
    size_t skip = 10;
    if (start == std::string_view::npos)
    {
        start = view.find("[F = ");
        skip = 5;
    }
    if (start == std::string_view::npos)
        return EngineString(text);
    // In "[with F = int (*)(char)]" the type begins 10 characters after the match and ends before
    // the last "]", giving "int (*)(char)". Searching for "]" from the end keeps brackets inside
    // the type from cutting it short.
    start += skip;
    size_t end = view.rfind(']');
    if (end == std::string_view::npos || end < start)
        end = view.size();
    // One spelling for every compiler: "System::String *" and "System::String*" name one type.
    EngineString name;
    for (char c : view.substr(start, end - start))
    {
        if ((c == '*' || c == '&') && !name.empty() && name.back() == ' ')
            name.pop_back();
        name += c;
    }
    return name;
}

enum class SlotState
{
    kResolved,
    kMissing,
    kMistyped,
};

// Fills entry even when the types differ, so the caller can quote the registered type. On
// kMissing, entry.type is null and must not be dereferenced.
SlotState Lookup(const InternalCallSlotBase& slot, InternalCallEntry& entry)
{
    entry = ResolveInternalCall(slot.GetName());
    if (entry.function == nullptr)
        return SlotState::kMissing;
    if (!SameInternalCallType(*entry.type, slot.GetType()))
        return SlotState::kMistyped;
    return SlotState::kResolved;
}

EngineString MistypedMessage(const char* name, const InternalCallType& registered, const InternalCallType& called)
{
    EngineString message("The internal call '");
    message += name;
    message += "' is registered as '";
    message += ExtractTypeName(registered.describe());
    message += "' but called as '";
    message += ExtractTypeName(called.describe());
    message += "'.";
    return message;
}
} // namespace

bool SameInternalCallType(const InternalCallType& a, const InternalCallType& b)
{
    // One record per type in a program; the text settles two copies of one type's record.
    return &a == &b || std::strcmp(a.describe(), b.describe()) == 0;
}

void RegisterInternalCall(const char* name, InternalCallFunction function, const InternalCallType& type)
{
    if (name == nullptr || function == nullptr)
        return;
    Table& table = Calls();
    MutexLock lock(table.mutex);
    // A slot that has already cached a function keeps it; registering the name again reaches only
    // slots that have yet to resolve.
    table.calls[EngineString(name)] = Entry{function, &type};
}

// Tries the exact text first, so an overload registered with its parameter list wins over the bare
// name. "A.B::M(System.String)", if absent, is retried as "A.B::M"; the reverse does not happen,
// so looking up "A.B::M" misses an entry registered with parameters.
InternalCallEntry ResolveInternalCall(const char* lookupName)
{
    if (lookupName == nullptr)
        return {};
    Table& table = Calls();
    MutexLock lock(table.mutex);
    EngineString name(lookupName);
    auto found = table.calls.find(name);
    if (found == table.calls.end())
    {
        size_t open = name.find('(');
        if (open == EngineString::npos)
            return {};
        found = table.calls.find(name.substr(0, open));
        if (found == table.calls.end())
            return {};
    }
    return InternalCallEntry{found->second.function, found->second.type};
}

int GetInternalCallCount()
{
    Table& table = Calls();
    MutexLock lock(table.mutex);
    return int(table.calls.size());
}

void ThrowUnresolvedInternalCall(const char* lookupName)
{
    ThrowNew(ClassOf<System::MissingMethodException>(), "The internal call '%s' is not registered.",
             lookupName ? lookupName : "");
}

// Pushes the slot onto the front of the list without a lock, so slots must not be constructed
// concurrently. Nothing unlinks them, so a slot has to outlive every walk of the list.
InternalCallSlotBase::InternalCallSlotBase(const char* lookupName, const InternalCallType& type)
    : m_Name(lookupName), m_Type(&type), m_Next(g_FirstSlot)
{
    g_FirstSlot = this;
}

const InternalCallSlotBase* InternalCallSlotBase::GetFirst()
{
    return g_FirstSlot;
}

// A failure is not cached: m_Function stays null and the next call looks the name up again.
InternalCallFunction InternalCallSlotBase::Resolve()
{
    InternalCallEntry entry;
    switch (Lookup(*this, entry))
    {
    // Both failing cases end in a noreturn function, so neither falls through to the next.
    case SlotState::kMissing:
        ThrowUnresolvedInternalCall(m_Name);
    case SlotState::kMistyped:
        ThrowNew(ClassOf<System::MissingMethodException>(), "%s",
                 MistypedMessage(m_Name, *entry.type, *m_Type).c_str());
    case SlotState::kResolved:
        break;
    }
    // Pairs with the acquire load in Get. Several threads may resolve one slot at once; each does
    // its own lookup and store.
    m_Function.store(entry.function, std::memory_order_release);
    return entry.function;
}

int CheckInternalCallSlots(void (*report)(const char* message, void* userData), void* userData)
{
    int faults = 0;
    for (const InternalCallSlotBase* slot = InternalCallSlotBase::GetFirst(); slot != nullptr; slot = slot->GetNext())
    {
        InternalCallEntry entry;
        SlotState state = Lookup(*slot, entry);
        if (state == SlotState::kResolved)
            continue;
        // Counts slots, not names: two call sites sharing one unregistered name add 2.
        ++faults;
        if (report == nullptr)
            continue;
        if (state == SlotState::kMissing)
        {
            EngineString message("The internal call '");
            message += slot->GetName();
            message += "' is not registered.";
            // The text lives only until the callback returns, so report must copy what it keeps.
            report(message.c_str(), userData);
        }
        else
            report(MistypedMessage(slot->GetName(), *entry.type, slot->GetType()).c_str(), userData);
    }
    return faults;
}
} // namespace Script
