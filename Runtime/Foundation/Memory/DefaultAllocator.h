#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

// One bit per 16-byte address unit recording which addresses start a live block, for user-space
// addresses of up to 47 bits. Levels are taken zeroed when first needed; a leaf is freed when its last
// bit clears. Not locked: the owner holds its own mutex.
class AllocationPointerTable
{
public:
    // Bits of address the table covers.
    static constexpr unsigned kAddressBits = 47;

    AllocationPointerTable() = default;
    ~AllocationPointerTable();
    AllocationPointerTable(const AllocationPointerTable&) = delete;
    AllocationPointerTable& operator=(const AllocationPointerTable&) = delete;

    // Sets the bit of an address; false when a level cannot be had or the address lies beyond the
    // table. overheadDelta receives the bytes of tables taken.
    bool Insert(const void* p, size_t& overheadDelta);
    // Clears the bit of an address; overheadDelta receives the bytes of tables freed.
    void Remove(const void* p, size_t& overheadDelta);
    // Whether the bit of an address is set.
    bool Contains(const void* p) const;

    // Bytes of one table of each level, as counted in the owner's overhead.
    static size_t RootBytes();
    static size_t MiddleBytes();
    static size_t LowBytes();
    static size_t LeafBytes();

private:
    struct Leaf;
    struct Low;
    struct Middle;
    struct Root;
    Root* m_Root = nullptr;
};

// General heap: every block comes from LLAlloc with the heap block header in front; a pointer table
// makes Contains a few lookups. Every operation takes the recursive mutex.
template<class LLAlloc>
class ZanthDefaultAllocator : public BaseAllocator
{
public:
    explicit ZanthDefaultAllocator(const char* name);
    ~ZanthDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) override;
    // Ownership check and free under one hold of the mutex.
    bool TryDeallocate(void* p) override;
    size_t GetPtrSize(const void* p) const override;
    void* GetAllocationHeader(const void* p) const override;

private:
    // Takes a live block out of the counters and the table; the caller holds the mutex.
    void Unregister(void* p);

    AllocationPointerTable m_Table;
    Mutex m_Mutex;
};

struct LowLevelAllocator;
extern template class ZanthDefaultAllocator<LowLevelAllocator>;
