#pragma once

#include <cstddef>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Allocation options, a bit set passed by callers.
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1 << 0, // no out-of-memory report, just null
};

class MemoryManager;

// The manager; built on first call, before any static constructor can allocate through it.
MemoryManager& GetMemoryManager();

// Labelled entry points used by every container and string of the engine. Alignment is rounded up to a
// multiple of 16.
void* AllocateWithLabel(size_t size, size_t alignment, MemoryLabel label, int options = kAllocateOptionNone,
                        const char* file = "", int line = 0);
void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemoryLabel label,
                          int options = kAllocateOptionNone, const char* file = "", int line = 0);
void FreeWithLabel(void* ptr, MemoryLabel label);

// The labelled operator new of engine new-expressions and object factories, and its delete.
void* NewWithLabel(size_t size, MemoryLabel label, bool flag, size_t alignment, const char* file, int line);
void DeleteWithLabel(void* ptr, MemoryLabel label, bool flag, size_t alignment, const char* file, int line);

// Every engine thread calls these at its start and end; the main thread's first call builds the heaps.
void ThreadInitializeMemory();
void ThreadCleanupMemory();

// Recording of memory that other code (the graphics devices) allocates outside the manager.
void RegisterExternalAllocation(void* key, size_t size, void* owner, const char* file, int line);
void UnregisterExternalAllocation(void* key);

inline void* operator new(size_t size, MemoryLabel label, bool flag, size_t alignment, const char* file, int line)
{
    return NewWithLabel(size, label, flag, alignment, file, line);
}
inline void operator delete(void* ptr, MemoryLabel label, bool flag, size_t alignment, const char* file, int line)
{
    DeleteWithLabel(ptr, label, flag, alignment, file, line);
}

template<class T>
inline void DeleteObjectWithLabel(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(object, label);
}

#define ZANTH_DEFAULT_ALIGN 16
#define ZANTH_ALIGN_OF(type) (alignof(type) > ZANTH_DEFAULT_ALIGN ? alignof(type) : ZANTH_DEFAULT_ALIGN)

#define ZANTH_MALLOC(label, size) AllocateWithLabel(size, ZANTH_DEFAULT_ALIGN, label, kAllocateOptionNone, __FILE__, __LINE__)
#define ZANTH_MALLOC_ALIGNED(label, size, align) AllocateWithLabel(size, align, label, kAllocateOptionNone, __FILE__, __LINE__)
#define ZANTH_MALLOC_NULL(label, size) AllocateWithLabel(size, ZANTH_DEFAULT_ALIGN, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define ZANTH_REALLOC(label, ptr, size) ReallocateWithLabel(ptr, size, ZANTH_DEFAULT_ALIGN, label, kAllocateOptionNone, __FILE__, __LINE__)
#define ZANTH_REALLOC_ALIGNED(label, ptr, size, align) ReallocateWithLabel(ptr, size, align, label, kAllocateOptionNone, __FILE__, __LINE__)
#define ZANTH_FREE(label, ptr) FreeWithLabel(ptr, label)

// new-expression under a label: ZANTH_NEW(Foo, kMemManager)(args)
#define ZANTH_NEW(type, label) new (label, true, ZANTH_ALIGN_OF(type), __FILE__, __LINE__) type
// destroys and frees an object made by ZANTH_NEW under the same label
#define ZANTH_DELETE(ptr, label) DeleteObjectWithLabel(ptr, label)
