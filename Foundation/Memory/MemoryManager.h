#pragma once

#include <cstddef>
#include <iosfwd>
#include <new>

#include "Foundation/Memory/MemoryLabel.h"

// Allocation options, a bit set passed by callers.
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1 << 0, // no out-of-memory report, just null
};

class BaseAllocator;
class StackAllocator;
struct LowLevelAllocator;
template<class UnderlyingAllocator> class TLSAllocator;
template<class LLAlloc> class DynamicHeapAllocator;
template<class LLAlloc> class ZanthDefaultAllocator;
template<class T, MemoryLabel Label> class StlAllocator;
// The engine's short-lived text (also declared in Strings/EngineString.h).
typedef std::basic_string<char, std::char_traits<char>, StlAllocator<char, kMemTempAlloc>> TempString;

// Routes every labelled allocation to one allocator of the family (the default heaps, the fallback heap,
// the per-thread temporary stacks, the allocator of the global new), gives each thread its temporary
// stack and reports running out of memory. It is built on first use in a static arena and never
// destroyed. Until the main thread's ThreadInitialize builds the default heaps, and again after its
// ThreadCleanup, every request goes to the fallback heap.
class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    // Temporary stack of the main thread's first initialisation, and of every other thread, in bytes.
    static constexpr size_t kMainThreadTempSize = 0x80000;
    static constexpr size_t kThreadTempSize = 0x10000;
    // Largest alignment served, in bytes.
    static constexpr size_t kMaxAlignment = size_t(1) << 24;

    MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // A block of size bytes at the alignment (rounded up to a multiple of 16), or null; without option
    // bit 0 a failure is reported first.
    void* Allocate(size_t size, size_t alignment, MemoryLabel label, int options = kAllocateOptionNone,
                   const char* file = "", int line = 0);
    // The resized or moved block, or null (the old block then stays); a null pointer allocates. A block
    // of another heap is moved into the label's heap.
    void* Reallocate(void* ptr, size_t size, size_t alignment, MemoryLabel label, int options = kAllocateOptionNone,
                     const char* file = "", int line = 0);
    // Frees a block under its label; a block of another allocator is freed through its owner.
    void Deallocate(void* ptr, MemoryLabel label);
    // Frees a block through whichever allocator owns it; unowned blocks go to the system's free while
    // active and are left alone while inactive.
    void DeallocateUnlabeled(void* ptr);
    // The allocator of a label: 0..86 from the label table, null for 87 and unknown custom labels.
    BaseAllocator* GetAllocator(MemoryLabel label);
    // The allocator that owns a block, or null.
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr);
    // Whether the label's allocator answers its allocation-header query for the address with a header
    // (non-null); a default heap's answer is known without asking, as it places one at every block.
    bool KnowsAllocationHeader(MemoryLabel label, const void* ptr)
    {
        if (static_cast<unsigned>(label) < static_cast<unsigned>(kMemLabelCount) && m_DefaultHeapMap[label] != nullptr)
            return true;
        return AskAllocationHeader(label, ptr);
    }

    // Gives the calling thread its temporary stack of size bytes (0: the default); the main thread's
    // first call builds the default heaps and activates the manager.
    void ThreadInitialize(size_t size = 0);
    // Releases the calling thread's temporary stack; on the main thread also retires the default heaps.
    void ThreadCleanup();
    // Resizes the calling thread's temporary stack block, keeping its contents; false when the thread
    // has none or blocks are live in it.
    bool SetTempAllocatorSize(size_t size);
    // Per-frame upkeep of the allocators (cleanup true at shut-down).
    void FrameMaintenance(bool cleanup);

    // Appends the overview of every registered allocator (used, peak and reserved bytes).
    void AppendMemoryOverview(TempString& text);
    // Prints and logs the out-of-memory report of a failed request.
    void OutOfMemoryError(size_t size, size_t alignment, MemoryLabel label, int line, const char* file);

    // True while the default heaps serve requests.
    bool IsActive() const { return __atomic_load_n(&m_IsActive, __ATOMIC_ACQUIRE); }
    // Registered allocators in registration order.
    int GetAllocatorCount() const { return m_NumAllocators; }
    BaseAllocator* GetAllocatorAt(int index) const { return m_Allocators[index]; }
    // The heap used before activation ("ALLOC_FALLBACK").
    BaseAllocator* GetFallbackAllocator() const;
    // The per-thread allocator ("ALLOC_TEMP_THREAD"), or null while inactive.
    TLSAllocator<StackAllocator>* GetThreadTempAllocator() const { return m_ThreadTempAllocator; }

    // The default heap an AllocationRun of the label takes its chunks from, or null.
    ZanthDefaultAllocator<LowLevelAllocator>* RunHeap(MemoryLabel label) const;

private:
    bool AskAllocationHeader(MemoryLabel label, const void* ptr);
    void InitializeDefaultAllocators();
    // The default heap that serves a request directly (manager active, a default heap's label, an
    // alignment of at most 16), or null.
    ZanthDefaultAllocator<LowLevelAllocator>* DirectHeap(size_t alignment, MemoryLabel label) const;
    __attribute__((noinline)) void* DirectAllocateFailed(size_t size, MemoryLabel label, int options,
                                                         const char* file, int line);
    // Allocate and Deallocate through the label and routing tables.
    __attribute__((noinline)) void* AllocateRouted(size_t size, size_t alignment, MemoryLabel label, int options,
                                                   const char* file, int line);
    __attribute__((noinline)) void DeallocateRouted(void* ptr, MemoryLabel label);
    void RegisterAllocator(BaseAllocator* allocator);
    // The calling thread's temporary stack, or null.
    StackAllocator* ThreadStack() const;
    // The label's allocator; "ALLOC_DEFAULT" for labels that have none.
    BaseAllocator* AllocatorOrDefault(MemoryLabel label);

    int m_NumAllocators = 0;
    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    bool m_DefaultAllocatorsInitialized = false;
    bool m_IsActive = false;
    TLSAllocator<StackAllocator>* m_ThreadTempAllocator = nullptr;
    DynamicHeapAllocator<LowLevelAllocator>* m_FallbackAllocator = nullptr;
    BaseAllocator* m_AllocatorMap[kMemLabelCount] = {};
    // The label table's entries that are default heaps, null elsewhere: their blocks are taken and
    // freed without the virtual calls. Written with the label table.
    ZanthDefaultAllocator<LowLevelAllocator>* m_DefaultHeapMap[kMemLabelCount] = {};
};


namespace MemoryManagerAccess
{
// Set once the manager is built.
extern MemoryManager* g_Manager;
__attribute__((noinline)) MemoryManager& BuildManagerOnce();
}

// The manager; built on first call, before any static constructor can allocate through it. One load
// once it exists.
inline MemoryManager& GetMemoryManager()
{
    MemoryManager* manager = __atomic_load_n(&MemoryManagerAccess::g_Manager, __ATOMIC_ACQUIRE);
    if (__builtin_expect(manager != nullptr, 1))
        return *manager;
    return MemoryManagerAccess::BuildManagerOnce();
}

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
// Shorthands of MemoryManager::ThreadInitialize (default size) and MemoryManager::ThreadCleanup.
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
