/*
 * Lets standard containers take their memory from the memory manager; the label is part of the
 * type, so no state is stored.
 */
#pragma once

#include <cstddef>
#include <string>

#include "Foundation/Memory/MemoryManager.h"

// Standard-library allocator that routes through the memory manager under a fixed label.
template<class T, MemoryLabel Label>
class StlAllocator
{
public:
    typedef T value_type;
    // Needed because allocator_traits cannot derive a rebind for a template with a non-type
    // parameter such as Label.
    template<class U> struct rebind { typedef StlAllocator<U, Label> other; };

    StlAllocator() noexcept = default;
    template<class U> StlAllocator(const StlAllocator<U, Label>&) noexcept {}

    T* allocate(size_t n)
    {
        void* p = AllocateWithLabel(n * sizeof(T), alignof(T), Label, kAllocateOptionNone, __FILE__, __LINE__);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, Label); }

    // Equal allocators may free each other's blocks, which holds as both use the same label.
    template<class U> bool operator==(const StlAllocator<U, Label>&) const noexcept { return true; }
    template<class U> bool operator!=(const StlAllocator<U, Label>&) const noexcept { return false; }
};
