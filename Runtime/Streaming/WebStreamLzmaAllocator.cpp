/*
 * Serves liblzma's memory requests: one retained buffer goes to a request of exactly the
 * dictionary's size while it is free, and the rest become plain allocations.
 */
#include "Runtime/Streaming/WebStreamLzmaAllocator.h"

#include <lzma.h>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Threads/Mutex.h"

namespace
{
// Built on first use, so it does not depend on static initialisation order.
Mutex& DictionaryLock()
{
    static Mutex lock;
    return lock;
}
void* g_Dictionary = nullptr;
bool g_DictionaryInUse = false;

void* LzmaAlloc(void*, size_t count, size_t size)
{
    // Without this test the product could wrap and yield a block far too small.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return WebStreamLzmaAllocator::Allocate(count * size);
}

void LzmaFree(void*, void* pointer) { WebStreamLzmaAllocator::Free(pointer); }

const lzma_allocator g_LzmaAllocator = {&LzmaAlloc, &LzmaFree, nullptr};
}

namespace WebStreamLzmaAllocator
{
void* Allocate(size_t size)
{
    if (size == kDictionarySize)
    {
        MutexLock lock(DictionaryLock());
        if (!g_DictionaryInUse)
        {
            if (g_Dictionary == nullptr)
                g_Dictionary = ZANTH_MALLOC_NULL(kMemFile, kDictionarySize);
            if (g_Dictionary != nullptr)
            {
                g_DictionaryInUse = true;
                return g_Dictionary;
            }
        }
    }
    // Also reached when the kept buffer is lent out or could not be allocated.
    return ZANTH_MALLOC_NULL(kMemFile, size == 0 ? 1 : size);
}

void Free(void* pointer)
{
    if (pointer == nullptr)
        return;
    {
        MutexLock lock(DictionaryLock());
        // The callback gets no size, so the kept buffer is recognised by its address.
        if (pointer == g_Dictionary)
        {
            g_DictionaryInUse = false;
            return;
        }
    }
    ZANTH_FREE(kMemFile, pointer);
}

void ReleaseCachedBuffer()
{
    MutexLock lock(DictionaryLock());
    // A lent buffer stays, as its decoder still uses it.
    if (g_Dictionary != nullptr && !g_DictionaryInUse)
    {
        ZANTH_FREE(kMemFile, g_Dictionary);
        g_Dictionary = nullptr;
    }
}

const void* GetLzmaAllocator() { return &g_LzmaAllocator; }
}
