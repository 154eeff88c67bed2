#include "Platform/ScriptRuntime/InternalCalls.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "Platform/ScriptRuntime/Exception.h"
#include "Runtime/Foundation/Memory/StlAllocator.h"
#include "Runtime/Foundation/Strings/EngineString.h"
#include "Runtime/Foundation/Threads/Mutex.h"

namespace Script
{
namespace
{
struct NameHash
{
    size_t operator()(const EngineString& s) const { return std::hash<std::string_view>()(std::string_view(s)); }
};
struct Table
{
    Mutex mutex;
    std::unordered_map<EngineString, const void*, NameHash, std::equal_to<EngineString>,
                       StlAllocator<std::pair<const EngineString, const void*>, kMemScriptRuntime>>
        calls;
};
Table& Calls()
{
    static Table table;
    return table;
}
} // namespace

void RegisterInternalCall(const char* name, const void* function)
{
    if (name == nullptr)
        return;
    Table& table = Calls();
    MutexLock lock(table.mutex);
    table.calls[EngineString(name)] = function;
}

const void* ResolveInternalCall(const char* lookupName)
{
    if (lookupName == nullptr)
        return nullptr;
    Table& table = Calls();
    MutexLock lock(table.mutex);
    EngineString name(lookupName);
    auto found = table.calls.find(name);
    if (found != table.calls.end())
        return found->second;
    size_t open = name.find('(');
    if (open == EngineString::npos)
        return nullptr;
    found = table.calls.find(name.substr(0, open));
    return found != table.calls.end() ? found->second : nullptr;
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
} // namespace Script
