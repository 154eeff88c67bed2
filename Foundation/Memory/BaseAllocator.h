#pragma once

#include <cstddef>
#include <cstdint>

// The interface shared by every allocator of the memory manager, with the statistics that the
// out-of-memory report prints.
class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    // A block of at least size bytes at a multiple of alignment, or null.
    virtual void* Allocate(size_t size, int alignment) = 0;
    // The moved or resized block, or null (the old block then stays valid); a null block means Allocate.
    virtual void* Reallocate(void* p, size_t size, int alignment);
    // Frees a block of this allocator; null does nothing.
    virtual void Deallocate(void* p) = 0;
    // True when the block is this allocator's.
    virtual bool Contains(const void* p) = 0;
    // Frees the block when it is this allocator's and says whether it was (Contains, then Deallocate).
    virtual bool TryDeallocate(void* p)
    {
        if (!Contains(p))
            return false;
        Deallocate(p);
        return true;
    }
    // True when the allocator can be used on the calling thread.
    virtual bool IsAssigned() const { return true; }
    // True when the heap is consistent.
    virtual bool CheckIntegrity() { return true; }

    // Bytes of live blocks as the callers asked for them.
    virtual size_t GetAllocatedMemorySize() const { return m_AllocatedBytes; }
    // Allocated plus bookkeeping bytes.
    virtual size_t GetAllocatorSizeTotalUsed() const { return m_AllocatedBytes + m_OverheadBytes; }
    // Bytes obtained from the system.
    virtual size_t GetReservedMemorySize() const { return m_ReservedBytes; }
    // Highest allocated bytes seen.
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakAllocatedBytes; }
    // Counts free blocks into buckets by floor(log2 size); the last bucket takes the rest.
    virtual void GetFreeBlockHistogram(int* counts, int bucketCount) { (void)counts; (void)bucketCount; }
    // Counts used blocks into buckets by floor(log2 size); the last bucket takes the rest.
    virtual void GetUsedBlockHistogram(int* counts, int bucketCount) { (void)counts; (void)bucketCount; }
    // The size a block was allocated with; 0 when unknown.
    virtual size_t GetPtrSize(const void* p) const { (void)p; return 0; }
    // The bookkeeping header of a block, or null.
    virtual void* GetAllocationHeader(const void* p) const { (void)p; return nullptr; }
    // The allocator's name, for example "ALLOC_DEFAULT".
    virtual const char* GetName() const { return m_Name; }
    // Attaches an allocator to the calling thread.
    virtual void ThreadInitialize(BaseAllocator* allocator) { (void)allocator; }
    // Detaches the calling thread's allocator.
    virtual void ThreadCleanup() {}
    // Once per frame (cleanup false) and at shut-down (cleanup true).
    virtual void FrameMaintenance(bool cleanup) { (void)cleanup; }

    // The number taken from a process-wide counter at construction.
    int GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }
    // Bookkeeping bytes.
    size_t GetOverheadSize() const { return m_OverheadBytes; }
    // Number of live blocks.
    size_t GetNumberOfAllocations() const { return m_NumAllocations; }

protected:
    // Counts a new live block of size bytes with overhead bookkeeping bytes.
    void RegisterAllocation(size_t size, size_t overhead)
    {
        m_AllocatedBytes += size;
        m_OverheadBytes += overhead;
        m_NumAllocations++;
        if (m_AllocatedBytes > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = m_AllocatedBytes;
    }
    // Reverses RegisterAllocation.
    void RegisterDeallocation(size_t size, size_t overhead)
    {
        m_AllocatedBytes -= size;
        m_OverheadBytes -= overhead;
        m_NumAllocations--;
    }
    // Changes the allocated bytes of a live block from oldSize to newSize.
    void RegisterResize(size_t oldSize, size_t newSize)
    {
        m_AllocatedBytes += newSize - oldSize;
        if (m_AllocatedBytes > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = m_AllocatedBytes;
    }

    const char* m_Name;
    int m_AllocatorIdentifier;
    size_t m_AllocatedBytes = 0;
    size_t m_ReservedBytes = 0;
    size_t m_OverheadBytes = 0;
    size_t m_PeakAllocatedBytes = 0;
    size_t m_NumAllocations = 0;
};

// The block layout of the two heaps: an alignment gap, a 32-bit header word (size << 1, bit 0 set when
// the gap is not empty), then the caller's bytes. A non-empty gap keeps its length in its last word.
namespace HeapBlockHeader
{
// Bookkeeping bytes counted per live block: header and worst-case gap.
constexpr size_t kOverhead = 19;
// Largest size the header word can hold.
constexpr size_t kMaxSize = 0x7fffffff;

// Raw bytes needed for size bytes at the alignment.
inline size_t RawSize(size_t size, int alignment) { return size + static_cast<size_t>(alignment) + 3; }
// Gap in front of the header so that the caller's address is a multiple of the alignment.
inline size_t Gap(const void* raw, int alignment)
{
    return (0 - reinterpret_cast<uintptr_t>(raw) - 4) & static_cast<uintptr_t>(alignment - 1);
}
// Writes gap and header into a raw block (a multiple of 4) and returns the caller's address.
inline void* Place(void* raw, size_t size, int alignment)
{
    char* base = static_cast<char*>(raw);
    size_t gap = Gap(raw, alignment);
    if (gap != 0)
        *reinterpret_cast<uint32_t*>(base + gap - 4) = static_cast<uint32_t>(gap);
    *reinterpret_cast<uint32_t*>(base + gap) = static_cast<uint32_t>(size << 1) | (gap != 0 ? 1u : 0u);
    return base + gap + 4;
}
// The size recorded for a caller's address.
inline size_t Size(const void* p) { return reinterpret_cast<const uint32_t*>(p)[-1] >> 1; }
// The gap in front of a caller's address.
inline size_t GapOf(const void* p)
{
    const uint32_t* words = reinterpret_cast<const uint32_t*>(p);
    return (words[-1] & 1u) ? words[-2] : 0;
}
// Raw bytes for resizing the block of p: enough for the new layout and for the kept bytes at their old
// offset, since they are moved only after the resize.
inline size_t ReallocRawSize(const void* p, size_t size, int alignment)
{
    size_t oldSize = Size(p);
    size_t kept = oldSize < size ? oldSize : size;
    size_t oldLayout = GapOf(p) + 4 + kept;
    size_t newLayout = RawSize(size, alignment);
    return oldLayout > newLayout ? oldLayout : newLayout;
}
// The raw block of a caller's address.
inline void* Raw(const void* p)
{
    return const_cast<char*>(static_cast<const char*>(p)) - 4 - GapOf(p);
}
}
