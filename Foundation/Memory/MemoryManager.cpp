#include "Foundation/Memory/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/AllocationRun.h"
#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Memory/DefaultAllocator.h"
#include "Foundation/Memory/DynamicHeapAllocator.h"
#include "Foundation/Memory/LowLevelAllocator.h"
#include "Foundation/Memory/NewLabelAllocator.h"
#include "Foundation/Memory/StackAllocator.h"
#include "Foundation/Memory/TLSAllocator.h"
#include "Foundation/Strings/EngineString.h"
#include "Foundation/Threads/MainThread.h"

namespace
{
typedef ZanthDefaultAllocator<LowLevelAllocator> DefaultHeap;
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackHeap;
typedef TLSAllocator<StackAllocator> ThreadTempAllocator;

constexpr size_t kFallbackPoolIncrement = 1048576;
constexpr size_t kReportReserve = 30720;
constexpr int kOutOfMemoryCode = 920;
constexpr int kOutOfMemoryMode = kLogModeFatalErrorNoStackTrace;

constexpr size_t ArenaSlot(size_t bytes) { return (bytes + 15) & ~size_t(15); }

// Exactly the manager and the seven built-in allocators; nothing in it is ever freed.
constexpr size_t kArenaSize = ArenaSlot(sizeof(MemoryManager)) + ArenaSlot(sizeof(FallbackHeap)) +
                              ArenaSlot(sizeof(ThreadTempAllocator)) + 4 * ArenaSlot(sizeof(DefaultHeap)) +
                              ArenaSlot(sizeof(IphoneNewLabelAllocator));

// Zero-initialised storage: usable by static constructors of any translation unit, whatever the order.
alignas(64) unsigned char g_Arena[kArenaSize];
size_t g_ArenaUsed = 0;

void* ArenaAllocate(size_t bytes)
{
    size_t slot = ArenaSlot(bytes);
    if (g_ArenaUsed + slot > kArenaSize)
        __builtin_trap();
    void* p = g_Arena + g_ArenaUsed;
    g_ArenaUsed += slot;
    return p;
}

template<class T, class... Args>
T* ArenaNew(Args... args)
{
    return new (ArenaAllocate(sizeof(T))) T(args...);
}

MemoryManager* BuildManager()
{
    MemoryManager* manager = ArenaNew<MemoryManager>();
    __atomic_store_n(&MemoryManagerAccess::g_Manager, manager, __ATOMIC_RELEASE);
    return manager;
}

// 0 counts as "no requirement": the rounding formula alone would turn it into 0.
size_t RoundAlignment(size_t alignment) { return alignment <= 16 ? 16 : ((alignment - 1) | 15) + 1; }

// Set while this thread builds a report: a failure inside it must not report again.
thread_local bool t_InOutOfMemoryReport = false;
}

MemoryManager* MemoryManagerAccess::g_Manager = nullptr;

MemoryManager& MemoryManagerAccess::BuildManagerOnce()
{
    static MemoryManager* built = BuildManager();
    return *built;
}

namespace
{
inline MemoryManager& Manager() { return GetMemoryManager(); }
}

MemoryManager::MemoryManager()
{
    m_FallbackAllocator = ArenaNew<FallbackHeap>(kFallbackPoolIncrement, size_t(0), true, "ALLOC_FALLBACK");
    for (BaseAllocator*& entry : m_AllocatorMap)
        entry = m_FallbackAllocator;
}

inline StackAllocator* MemoryManager::ThreadStack() const
{
    return m_ThreadTempAllocator ? m_ThreadTempAllocator->GetCurrentAllocator() : nullptr;
}

BaseAllocator* MemoryManager::GetFallbackAllocator() const { return m_FallbackAllocator; }

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_NumAllocators < kMaxAllocators)
        m_Allocators[m_NumAllocators++] = allocator;
}

void MemoryManager::InitializeDefaultAllocators()
{
    // Loads take and give back blocks of many megabytes. Handed back to the system at once, each load
    // faults every page in again: blocks up to 32 MB come from the system heap instead, and up to 64 MB
    // free at its top stay with the process.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    m_ThreadTempAllocator = ArenaNew<ThreadTempAllocator>("ALLOC_TEMP_THREAD");

    DefaultHeap* defaultHeap = ArenaNew<DefaultHeap>("ALLOC_DEFAULT");
    RegisterAllocator(defaultHeap);
    for (BaseAllocator*& entry : m_AllocatorMap)
        entry = defaultHeap;
    m_AllocatorMap[kMemTempAlloc] = m_ThreadTempAllocator;
    m_AllocatorMap[kMemStaticString] = m_FallbackAllocator;

    BaseAllocator* newDelete = ArenaNew<IphoneNewLabelAllocator>("IOS new_delete");
    RegisterAllocator(newDelete);
    m_AllocatorMap[kMemNewDelete] = newDelete;

    // Objects come and go in the tens of thousands as files load and unload: their small blocks are
    // pooled by size.
    DefaultHeap* gameObject = ArenaNew<DefaultHeap>("ALLOC_GAMEOBJECT", true);
    RegisterAllocator(gameObject);
    DefaultHeap* gfx = ArenaNew<DefaultHeap>("ALLOC_GFX");
    RegisterAllocator(gfx);
    DefaultHeap* profiler = ArenaNew<DefaultHeap>("ALLOC_PROFILER");
    RegisterAllocator(profiler);

    for (MemoryLabel label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                              kMemBatchedGeometry, kMemTexture})
        m_AllocatorMap[label] = gfx;
    m_AllocatorMap[kMemBaseObject] = gameObject;
    for (MemoryLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_AllocatorMap[label] = profiler;

    for (int label = 0; label < kMemLabelCount; ++label)
        for (DefaultHeap* heap : {defaultHeap, gameObject, gfx, profiler})
            if (m_AllocatorMap[label] == heap)
                m_DefaultHeapMap[label] = heap;

    m_DefaultAllocatorsInitialized = true;
    __atomic_store_n(&m_IsActive, true, __ATOMIC_RELEASE);
}

BaseAllocator* MemoryManager::GetAllocator(MemoryLabel label)
{
    if (label >= 0 && label < kMemLabelCount)
        return m_AllocatorMap[label];
    // 87 ends the table; nothing registers a custom label.
    return nullptr;
}

bool MemoryManager::AskAllocationHeader(MemoryLabel label, const void* ptr)
{
    BaseAllocator* allocator = GetAllocator(label);
    return allocator != nullptr && allocator->GetAllocationHeader(ptr) != nullptr;
}

BaseAllocator* MemoryManager::AllocatorOrDefault(MemoryLabel label)
{
    BaseAllocator* allocator = GetAllocator(label);
    return allocator ? allocator : m_AllocatorMap[kMemDefault];
}

DefaultHeap* MemoryManager::RunHeap(MemoryLabel label) const { return DirectHeap(16, label); }

inline DefaultHeap* MemoryManager::DirectHeap(size_t alignment, MemoryLabel label) const
{
    // Alignments 1 to 16 all become 16, which every heap serves as it is.
    if (alignment - 1 >= 16 || static_cast<unsigned>(label) >= static_cast<unsigned>(kMemLabelCount) || !IsActive())
        return nullptr;
    return m_DefaultHeapMap[label];
}

void* MemoryManager::DirectAllocateFailed(size_t size, MemoryLabel label, int options, const char* file, int line)
{
    if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, 16, label, line, file);
    return nullptr;
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    // The common request, a default heap's label at the default alignment, goes straight to the heap:
    // the same answer as the route below, without the virtual calls.
    if (DefaultHeap* heap = DirectHeap(alignment, label))
    {
        void* p = heap->AllocateBlock(size, 16);
        if (__builtin_expect(p != nullptr, 1))
            return p;
        return DirectAllocateFailed(size, label, options, file, line);
    }
    // Temporary memory: a pointer bump on the calling thread's own stack.
    if (label == kMemTempAlloc && alignment - 1 < 16 && IsActive())
    {
        if (StackAllocator* stack = ThreadStack())
        {
            if (void* p = stack->Allocate(size, 16))
                return p;
            // Its overflow failed: the request starts again under "Default".
            return AllocateRouted(size, alignment, kMemDefault, options, file, line);
        }
    }
    return AllocateRouted(size, alignment, label, options, file, line);
}

void* MemoryManager::AllocateRouted(size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                                    int line)
{
    alignment = RoundAlignment(alignment);
    if (alignment > kMaxAlignment)
    {
        if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(size, alignment, label, line, file);
        return nullptr;
    }
    if (!IsActive())
        return m_FallbackAllocator->Allocate(size, static_cast<int>(alignment));

    if (label == kMemTempAlloc)
    {
        // The per-thread allocator's work, inlined: a pointer bump on the thread's own stack.
        if (StackAllocator* stack = ThreadStack())
            if (void* p = stack->Allocate(size, static_cast<int>(alignment)))
                return p;
        // No stack on this thread, or its overflow failed.
        label = kMemDefault;
    }

    if (void* p = AllocatorOrDefault(label)->Allocate(size, static_cast<int>(alignment)))
        return p;
    if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, alignment, label, line, file);
    return nullptr;
}

void* MemoryManager::Reallocate(void* ptr, size_t size, size_t alignment, MemoryLabel label, int options,
                                const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    alignment = RoundAlignment(alignment);
    if (alignment > kMaxAlignment)
    {
        if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(size, alignment, label, line, file);
        return nullptr;
    }
    if (!IsActive())
        return m_FallbackAllocator->Reallocate(ptr, size, static_cast<int>(alignment));

    if (label == kMemTempAlloc)
    {
        if (m_ThreadTempAllocator != nullptr)
            if (void* p = m_ThreadTempAllocator->Reallocate(ptr, size, static_cast<int>(alignment)))
                return p;
        label = kMemDefault;
    }

    BaseAllocator* allocator = AllocatorOrDefault(label);
    if (allocator->Contains(ptr))
    {
        void* p = allocator->Reallocate(ptr, size, static_cast<int>(alignment));
        if (p == nullptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(size, alignment, label, line, file);
        return p;
    }

    // The block lives in another heap: move it into this label's heap.
    BaseAllocator* owner = GetAllocatorContainingPtr(ptr);
    size_t oldSize = owner ? owner->GetPtrSize(ptr) : 0;
    void* moved = Allocate(size, alignment, label, options, file, line);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    DeallocateUnlabeled(ptr);
    return moved;
}

void MemoryManager::Deallocate(void* ptr, MemoryLabel label)
{
    if (DefaultHeap* heap = DirectHeap(16, label))
    {
        if (ptr != nullptr && !heap->TryDeallocateBlock(ptr))
            DeallocateUnlabeled(ptr);
        return;
    }
    if (label == kMemTempAlloc && ptr != nullptr && IsActive())
        if (StackAllocator* stack = ThreadStack())
            if (stack->TryPop(ptr))
                return;
    DeallocateRouted(ptr, label);
}

void MemoryManager::DeallocateRouted(void* ptr, MemoryLabel label)
{
    if (ptr == nullptr)
        return;
    if (!IsActive())
    {
        DeallocateUnlabeled(ptr);
        return;
    }
    if (label == kMemTempAlloc)
    {
        // The per-thread allocator's try-free: a block of the thread's stack, or one of its overflows.
        if (StackAllocator* stack = ThreadStack())
        {
            if (stack->TryPop(ptr))
                return;
            if (stack->Contains(ptr))
            {
                stack->Deallocate(ptr);
                return;
            }
        }
        label = kMemDefault;
    }
    if (!AllocatorOrDefault(label)->TryDeallocate(ptr))
        DeallocateUnlabeled(ptr);
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsAssigned() && allocator->Contains(ptr))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(ptr))
        return m_FallbackAllocator;
    if (m_ThreadTempAllocator != nullptr && m_ThreadTempAllocator->Contains(ptr))
        return m_ThreadTempAllocator;
    return nullptr;
}

void MemoryManager::DeallocateUnlabeled(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (BaseAllocator* owner = GetAllocatorContainingPtr(ptr))
        owner->Deallocate(ptr);
    else if (IsActive())
        free(ptr);
}

void MemoryManager::ThreadInitialize(size_t size)
{
    size_t defaultSize = kThreadTempSize;
    if (CurrentThreadIsMainThread() && !m_DefaultAllocatorsInitialized)
    {
        InitializeDefaultAllocators();
        defaultSize = kMainThreadTempSize;
    }
    // Before activation (or after clean-up) there is nothing to attach to; a thread that has its stack
    // keeps it, since its live blocks would otherwise be orphaned.
    // Read once: a thread that starts while the process exits races the main thread's clean-up, which
    // forgets the temporary allocator (it stays in its arena).
    TLSAllocator<StackAllocator>* temp = __atomic_load_n(&m_ThreadTempAllocator, __ATOMIC_ACQUIRE);
    if (temp == nullptr || temp->IsAssigned())
        return;
    void* memory = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    StackAllocator* stack = new (memory) StackAllocator(size != 0 ? size : defaultSize, "ALLOC_TEMP_THREAD");
    temp->ThreadInitialize(stack);
}

void MemoryManager::ThreadCleanup()
{
    SmallBlockCache::Release(false);
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (TLSAllocator<StackAllocator>* temp = __atomic_load_n(&m_ThreadTempAllocator, __ATOMIC_ACQUIRE))
        temp->ThreadCleanup();

    if (!CurrentThreadIsMainThread())
        return;
    __atomic_store_n(&m_ThreadTempAllocator, nullptr, __ATOMIC_RELEASE);
    __atomic_store_n(&m_IsActive, false, __ATOMIC_RELEASE);
    for (DefaultHeap*& entry : m_DefaultHeapMap)
        entry = nullptr;
    for (int i = m_NumAllocators - 1; i >= 0; --i)
    {
        m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_NumAllocators = 0;
    for (BaseAllocator*& entry : m_AllocatorMap)
        entry = m_FallbackAllocator;
}

bool MemoryManager::SetTempAllocatorSize(size_t size)
{
    StackAllocator* stack = m_ThreadTempAllocator ? m_ThreadTempAllocator->GetCurrentAllocator() : nullptr;
    return stack != nullptr && stack->SetBlockSize(size);
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    if (m_ThreadTempAllocator != nullptr)
        m_ThreadTempAllocator->FrameMaintenance(cleanup);
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::AppendMemoryOverview(TempString& text)
{
    text += "Memory overview\n\n";
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        char line[256];
        snprintf(line, sizeof(line), "\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                 allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(),
                 allocator->GetReservedMemorySize());
        text += line;
    }
}

void MemoryManager::OutOfMemoryError(size_t size, size_t alignment, MemoryLabel label, int line, const char* file)
{
    if (t_InOutOfMemoryReport)
        return;
    t_InOutOfMemoryReport = true;
    try
    {
        TempString text;
        text.reserve(kReportReserve);
        text += "Could not allocate memory: System out of memory!\n";
        char buffer[1024];
        snprintf(buffer, sizeof(buffer), "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size,
                 static_cast<int>(alignment), GetMemoryLabelName(label));
        text += buffer;
        snprintf(buffer, sizeof(buffer), "Allocation happend at: Line:%d in %s\n", line, file ? file : "");
        text += buffer;
        AppendMemoryOverview(text);
        PrintConsole("%s", text.c_str());
        LogMessage(text.c_str(), 0, "", kOutOfMemoryCode, kOutOfMemoryMode);
    }
    catch (const std::bad_alloc&)
    {
        // Not even the report's text could be had.
        PrintConsole("%s", "Could not allocate memory: System out of memory!\n");
    }
    t_InOutOfMemoryReport = false;
}

// The entry points take the manager's direct path inline, so that the common request costs one call
// besides the system allocator's.
__attribute__((flatten)) void* AllocateWithLabel(size_t size, size_t alignment, MemoryLabel label, int options,
                                                 const char* file, int line)
{
    return Manager().Allocate(size, alignment, label, options, file, line);
}

void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                          int line)
{
    return Manager().Reallocate(ptr, size, alignment, label, options, file, line);
}

__attribute__((flatten)) void FreeWithLabel(void* ptr, MemoryLabel label) { Manager().Deallocate(ptr, label); }

namespace
{
// Out of line, so that a block from a run saves none of the registers the heap's path needs.
__attribute__((noinline, flatten)) void* NewFromHeap(size_t size, MemoryLabel label, size_t alignment, const char* file,
                                                    int line)
{
    return Manager().Allocate(size, alignment, label, kAllocateOptionNone, file, line);
}
} // namespace

void* NewWithLabel(size_t size, MemoryLabel label, bool, size_t alignment, const char* file, int line)
{
    if (AllocationRun* run = t_CurrentAllocationRun; __builtin_expect(run != nullptr, 0) && run->GetLabel() == label)
        if (void* p = run->Take(size, alignment))
            return p;
    return NewFromHeap(size, label, alignment, file, line);
}

__thread AllocationRun* t_CurrentAllocationRun = nullptr;

void* AllocationRun::TakeSlow(size_t size, size_t alignment)
{
    if (m_Unserved || alignment > 16 || size > kMaxSize)
        return nullptr;
    Release();
    MemoryManager& manager = Manager();
    DefaultHeap* heap = manager.RunHeap(m_Label);
    if (heap == nullptr || !heap->IsPooled())
    {
        // No pool behind the label: every block takes the heap's path from now on.
        m_Unserved = true;
        return nullptr;
    }
    char* chunk = heap->TakeRunChunk();
    if (chunk == nullptr)
        return nullptr;
    m_Heap = heap;
    m_Chunk = chunk;
    m_Cursor = chunk + SizeClassPool::kChunkHeader;
    m_Limit = chunk + SizeClassPool::kChunkSize;
    m_Carved = 0;
    return Take(size, alignment);
}

void AllocationRun::Release()
{
    if (m_Chunk == nullptr)
        return;
    // After the heaps are retired their memory is gone with them.
    if (Manager().IsActive())
        static_cast<DefaultHeap*>(m_Heap)->ReleaseRunChunk(m_Chunk, m_Carved);
    m_Heap = nullptr;
    m_Chunk = m_Cursor = m_Limit = nullptr;
    m_Carved = 0;
}

__attribute__((flatten)) void DeleteWithLabel(void* ptr, MemoryLabel label, bool, size_t, const char*, int)
{
    Manager().Deallocate(ptr, label);
}

void ThreadInitializeMemory() { Manager().ThreadInitialize(0); }
void ThreadCleanupMemory() { Manager().ThreadCleanup(); }
