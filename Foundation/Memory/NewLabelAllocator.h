#pragma once

#include <cstddef>

#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Memory/DefaultAllocator.h"
#include "Foundation/Threads/Mutex.h"

// The allocator of the global operators new and delete ("IOS new_delete"): a thin layer over the
// system's (aligned) allocation that keeps no statistics. The system cannot say safely whether an
// arbitrary address is one of its blocks, so the allocator records its own blocks in a pointer table.
class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name);
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) override;
    // The system's size of a block of this allocator.
    size_t GetPtrSize(const void* p) const override;

    // The size of one of this allocator's blocks as the system allocator reports it; 0 for others.
    size_t GetSystemBlockSize(const void* p);

private:
    void Forget(void* p);

    AllocationPointerTable m_Blocks;
    mutable Mutex m_Mutex;
};
