#pragma once

// The internal-call table: managed methods without a managed body are bound by name to native
// functions. Names are "Namespace.Class::Method", optionally followed by the parameter list,
// "(System.String,System.Single)". The table is filled before scripts run and never shrinks.

#include <atomic>

namespace Script
{
typedef void (*InternalCallFunction)();

// Enters a name; a name registered again takes the later function.
void RegisterInternalCall(const char* name, const void* function);
// The function of a lookup name: the whole name, else the name cut at its first "(", else null.
const void* ResolveInternalCall(const char* lookupName);
// The number of names registered.
int GetInternalCallCount();

// Throws MissingMethodException naming the call: the answer when the resolver finds nothing.
[[noreturn]] void ThrowUnresolvedInternalCall(const char* lookupName);

// The per-method slot of a managed method bound to an internal call: resolved on first use, then kept.
// F is the native function's pointer type.
template<class F>
class InternalCallSlot
{
public:
    explicit constexpr InternalCallSlot(const char* lookupName) : m_Name(lookupName) {}
    F Get()
    {
        F function = m_Function.load(std::memory_order_acquire);
        if (function == nullptr)
        {
            function = reinterpret_cast<F>(const_cast<void*>(ResolveInternalCall(m_Name)));
            if (function == nullptr)
                ThrowUnresolvedInternalCall(m_Name);
            m_Function.store(function, std::memory_order_release);
        }
        return function;
    }

private:
    const char* m_Name;
    std::atomic<F> m_Function{nullptr};
};
} // namespace Script

// The body of a managed method bound to an internal call:
//     bool Object::CompareBaseObjectsInternal(Object* a, Object* b)
//     { ZANTH_INTERNAL_CALL(bool (*)(Object*, Object*), "ZanthEngine.Object::CompareBaseObjectsInternal(ZanthEngine.Object,ZanthEngine.Object)", a, b); }
#define ZANTH_INTERNAL_CALL(FunctionType, lookupName, ...)                   \
    static ::Script::InternalCallSlot<FunctionType> zanthInternalCallSlot(lookupName); \
    return zanthInternalCallSlot.Get()(__VA_ARGS__)
