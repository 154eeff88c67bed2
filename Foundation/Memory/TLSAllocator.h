#pragma once

#include <cstddef>

#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Threads/Mutex.h"

// The per-thread front of the stack allocators: every operation acts on the calling thread's own
// allocator, so no lock is taken on the allocation paths. Only one instance may exist.
template<class UnderlyingAllocator>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    // Refuses (null) a block that is neither in the thread's stack nor an overflow block.
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) override;
    bool IsAssigned() const override;
    bool CheckIntegrity() override { return true; }
    // Sums over every attached thread.
    size_t GetAllocatedMemorySize() const override;
    size_t GetAllocatorSizeTotalUsed() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPtrSize(const void* p) const override;
    void* GetAllocationHeader(const void* p) const override;
    // Attaches an allocator of the UnderlyingAllocator type to the calling thread.
    void ThreadInitialize(BaseAllocator* allocator) override;
    // Detaches, destroys and frees (under "Manager") the calling thread's allocator.
    void ThreadCleanup() override;
    void FrameMaintenance(bool) override {}

    // Frees the block when it is the calling thread's (in its stack or an overflow block).
    bool TryDeallocate(void* p) override;
    // The calling thread's allocator, or null.
    UnderlyingAllocator* GetCurrentAllocator() const;

private:
    UnderlyingAllocator* m_ThreadAllocators[kMaxThreads] = {};
    // Guards the table: threads attach and detach at any time.
    mutable Mutex m_TableMutex;
};

namespace TLSAllocatorDetail
{
// Each thread's own allocator; a plain thread-local so that reading it is a single load.
extern __thread void* t_ThreadAllocator;
}

template<class UnderlyingAllocator>
inline UnderlyingAllocator* TLSAllocator<UnderlyingAllocator>::GetCurrentAllocator() const
{
    return static_cast<UnderlyingAllocator*>(TLSAllocatorDetail::t_ThreadAllocator);
}

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
