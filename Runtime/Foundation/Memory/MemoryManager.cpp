// Placeholder until the labelled heaps land: plain aligned system allocation.
#include "Runtime/Foundation/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

class MemoryManager {};

MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}

// Setting the low four bits of alignment - 1 and adding one lifts 1 to 16 up to 16 and keeps
// larger powers of two: 64 gives 63 | 15 = 63, then 64.
static size_t RoundAlignment(size_t alignment) { return ((alignment - 1) | 15) + 1; }

void* AllocateWithLabel(size_t size, size_t alignment, MemoryLabel, int, const char*, int)
{
    void* p = nullptr;
    // A size of zero asks for one byte, so success still gives the caller a distinct pointer to
    // free.
    if (posix_memalign(&p, RoundAlignment(alignment), size ? size : 1) != 0)
        return nullptr;
    return p;
}

void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (!ptr)
        return AllocateWithLabel(size, alignment, label, options, file, line);
    // The new block is taken before the old one is touched, so after a failure ptr is still valid
    // and still belongs to the caller.
    void* n = AllocateWithLabel(size, alignment, label, options, file, line);
    if (!n)
        return nullptr;
    // The usable size can exceed the size once asked for; copying the smaller of the two sizes
    // stays inside both blocks.
    size_t old = malloc_usable_size(ptr);
    memcpy(n, ptr, old < size ? old : size);
    free(ptr);
    return n;
}

void FreeWithLabel(void* ptr, MemoryLabel) { free(ptr); }

void* NewWithLabel(size_t size, MemoryLabel label, bool, size_t alignment, const char* file, int line)
{
    return AllocateWithLabel(size, alignment, label, 0, file, line);
}

void DeleteWithLabel(void* ptr, MemoryLabel label, bool, size_t, const char*, int) { FreeWithLabel(ptr, label); }

void ThreadInitializeMemory() {}
void ThreadCleanupMemory() {}
void RegisterExternalAllocation(void*, size_t, void*, const char*, int) {}
void UnregisterExternalAllocation(void*) {}
