#pragma once

#include <cstddef>

#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Memory/MemoryLabel.h"

// Small blocks of one label carved one after another from a chunk its owner holds (the objects of one
// loaded file), with no lock and no bookkeeping a block. Each block is freed on its own through its
// label like any other, in any order and on any thread, and may outlive the run: a chunk goes back to
// its heap once the run has let go of it and its last block is freed. Served only by a heap that pools
// its small blocks; elsewhere (and in builds that check memory use) Take answers null and the caller
// takes the heap's own path. One thread at a time takes from a run.
class AllocationRun
{
public:
    // Largest block carved, in bytes; larger ones take the heap's path.
    static constexpr size_t kMaxSize = 1024;

    explicit AllocationRun(MemoryLabel label) : m_Label(label) {}
    ~AllocationRun() { Release(); }
    AllocationRun(const AllocationRun&) = delete;
    AllocationRun& operator=(const AllocationRun&) = delete;

    MemoryLabel GetLabel() const { return m_Label; }
    // A block of size bytes at an alignment of at most 16, with the heap's block header, or null.
    void* Take(size_t size, size_t alignment)
    {
        // The header sits in the 16 bytes before the block, as the heap places it.
        const size_t step = (size + 16 + 15) & ~size_t(15);
        if (__builtin_expect(size_t(m_Limit - m_Cursor) < step || alignment > 16, 0))
            return TakeSlow(size, alignment);
        void* p = HeapBlockHeader::Place(m_Cursor, size, 16);
        m_Cursor += step;
        ++m_Carved;
        return p;
    }
    // Lets go of the chunk in hand; the next Take starts a new one.
    void Release();

private:
    __attribute__((noinline)) void* TakeSlow(size_t size, size_t alignment);

    MemoryLabel m_Label;
    // The heap that gave the chunk (opaque here), the chunk, its free part and its blocks carved.
    void* m_Heap = nullptr;
    char* m_Chunk = nullptr;
    char* m_Cursor = nullptr;
    char* m_Limit = nullptr;
    size_t m_Carved = 0;
    // Set once the label's heap turned out to keep no pool: the run then serves nothing.
    bool m_Unserved = false;
};

// The run the calling thread's labelled new-expressions draw from, or null.
extern __thread AllocationRun* t_CurrentAllocationRun;

// While it lives, the calling thread's labelled new-expressions (NewWithLabel) of the run's label take
// their blocks from the run; scopes nest.
class AllocationRunScope
{
public:
    explicit AllocationRunScope(AllocationRun& run) : m_Previous(t_CurrentAllocationRun) { t_CurrentAllocationRun = &run; }
    ~AllocationRunScope() { t_CurrentAllocationRun = m_Previous; }
    AllocationRunScope(const AllocationRunScope&) = delete;
    AllocationRunScope& operator=(const AllocationRunScope&) = delete;

private:
    AllocationRun* m_Previous;
};
