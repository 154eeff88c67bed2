#include <map>
#include <new>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Threads/Mutex.h"

namespace
{
constexpr int kDuplicateRegistrationCode = 1151;

struct ExternalAllocation
{
    const void* key;
    size_t size;
    const void* owner;
    const char* file;
    int line;
};

typedef std::map<const void*, ExternalAllocation, std::less<const void*>,
                 StlAllocator<std::pair<const void* const, ExternalAllocation>, kMemMemoryProfiler>>
    ExternalAllocationMap;

Mutex g_ExternalAllocationMutex;
ExternalAllocationMap* g_ExternalAllocations = nullptr;
}

void RegisterExternalAllocation(void* key, size_t size, void* owner, const char* file, int line)
{
    MutexLock lock(g_ExternalAllocationMutex);
    if (g_ExternalAllocations == nullptr)
        g_ExternalAllocations = new ExternalAllocationMap();
    auto found = g_ExternalAllocations->find(key);
    if (found != g_ExternalAllocations->end())
    {
        const ExternalAllocation& first = found->second;
        LogErrorFormatAt(kDuplicateRegistrationCode,
                         "allocation 0x%p already registered @ %s:l%d size %d; now calling from %s:l%d size %d?", key,
                         first.file, first.line, static_cast<int>(first.size), file, line, static_cast<int>(size));
        return;
    }
    ExternalAllocation record{key, size, owner ? owner : key, file ? file : "", line};
    g_ExternalAllocations->emplace(key, record);
}

void UnregisterExternalAllocation(void* key)
{
    if (key == nullptr)
        return;
    MutexLock lock(g_ExternalAllocationMutex);
    if (g_ExternalAllocations != nullptr)
        g_ExternalAllocations->erase(key);
}
