#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The system-memory layer under the heaps: each block carries a 16-byte prefix whose first word holds
// its size, so results keep the system's 16-byte alignment.
struct LowLevelAllocator
{
    static constexpr size_t kPrefix = 16;

    // n bytes, or null.
    static void* Malloc(size_t n)
    {
        if (n > SIZE_MAX - kPrefix)
            return nullptr;
        char* raw = static_cast<char*>(malloc(n + kPrefix));
        if (raw == nullptr)
            return nullptr;
        *reinterpret_cast<size_t*>(raw) = n;
        return raw + kPrefix;
    }
    // count * size zeroed bytes, or null.
    static void* Calloc(size_t count, size_t size)
    {
        if (size != 0 && count > (SIZE_MAX - kPrefix) / size)
            return nullptr;
        size_t n = count * size;
        char* raw = static_cast<char*>(calloc(1, n + kPrefix));
        if (raw == nullptr)
            return nullptr;
        *reinterpret_cast<size_t*>(raw) = n;
        return raw + kPrefix;
    }
    // The block resized to n bytes, moved when needed; null leaves the old block valid.
    static void* Realloc(void* p, size_t n)
    {
        if (p == nullptr)
            return Malloc(n);
        if (n > SIZE_MAX - kPrefix)
            return nullptr;
        char* raw = static_cast<char*>(realloc(static_cast<char*>(p) - kPrefix, n + kPrefix));
        if (raw == nullptr)
            return nullptr;
        *reinterpret_cast<size_t*>(raw) = n;
        return raw + kPrefix;
    }
    // Releases a block; null is ignored.
    static void Free(void* p)
    {
        if (p != nullptr)
            free(static_cast<char*>(p) - kPrefix);
    }
    // The size a block was taken with.
    static size_t GetSize(const void* p) { return *reinterpret_cast<const size_t*>(static_cast<const char*>(p) - kPrefix); }
};
