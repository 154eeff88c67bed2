// The engine's replacement of the global operators new and delete: everything goes through the memory
// manager under "NewDelete". The operators never throw; a failed request returns null after the
// manager's out-of-memory report.
#include <cstddef>
#include <new>

#include "Foundation/Memory/MemoryManager.h"

namespace
{
constexpr size_t kNewAlignment = 16;

inline void* NewBlock(size_t size, size_t alignment, const char* file)
{
    // A zero-sized request still needs a distinct address.
    if (size == 0)
        size = 4;
    return GetMemoryManager().Allocate(size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
}

inline size_t NewAlignment(std::align_val_t alignment)
{
    size_t a = static_cast<size_t>(alignment);
    return a > kNewAlignment ? a : kNewAlignment;
}

inline void DeleteBlock(void* p) { GetMemoryManager().Deallocate(p, kMemNewDelete); }
}

void* operator new(size_t size) { return NewBlock(size, kNewAlignment, "Overloaded New"); }
void* operator new[](size_t size) { return NewBlock(size, kNewAlignment, "Overloaded New[]"); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewBlock(size, kNewAlignment, "Overloaded New"); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewBlock(size, kNewAlignment, "Overloaded New"); }

void* operator new(size_t size, std::align_val_t alignment) { return NewBlock(size, NewAlignment(alignment), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t alignment) { return NewBlock(size, NewAlignment(alignment), "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewBlock(size, NewAlignment(alignment), "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewBlock(size, NewAlignment(alignment), "Overloaded New");
}

void operator delete(void* p) noexcept { DeleteBlock(p); }
void operator delete[](void* p) noexcept { DeleteBlock(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete(void* p, size_t) noexcept { DeleteBlock(p); }
void operator delete[](void* p, size_t) noexcept { DeleteBlock(p); }
void operator delete(void* p, std::align_val_t) noexcept { DeleteBlock(p); }
void operator delete[](void* p, std::align_val_t) noexcept { DeleteBlock(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { DeleteBlock(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { DeleteBlock(p); }
