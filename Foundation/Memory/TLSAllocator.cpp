/*
 * Forwards each allocation call to the allocator stored in the calling thread's t_ThreadAllocator.
 * ThreadInitialize sets that pointer and ThreadCleanup clears it; in between, the same allocator
 * is also listed in m_ThreadAllocators, which exists for the totals over all threads. Only that
 * table needs m_TableMutex, as the thread-local pointer is seen by its own thread alone. A thread
 * without an allocator gets null, zero or false, and its frees do nothing.
 */
#include "Foundation/Memory/TLSAllocator.h"

#include <atomic>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Memory/StackAllocator.h"

namespace
{
// The message has no code of its own in the engine's log.
constexpr int kSecondInstanceCode = 0;

std::atomic<int> g_InstanceCount{0};
}

// One variable per thread for the whole program, not per instance: a second TLSAllocator would
// share and overwrite the same pointer.
__thread void* TLSAllocatorDetail::t_ThreadAllocator = nullptr;

template<class UnderlyingAllocator>
TLSAllocator<UnderlyingAllocator>::TLSAllocator(const char* name) : BaseAllocator(name)
{
    // fetch_add returns the count before the addition, so the first instance sees 0 + 1 and stays
    // quiet. A further one is reported but still constructed.
    if (g_InstanceCount.fetch_add(1) + 1 > 1)
        LogErrorAt(kSecondInstanceCode, "Only one instance of the TLS allocator is allowed because of TLS implementation");
}

template<class UnderlyingAllocator>
TLSAllocator<UnderlyingAllocator>::~TLSAllocator()
{
    g_InstanceCount.fetch_sub(1);
}

template<class UnderlyingAllocator>
void* TLSAllocator<UnderlyingAllocator>::Allocate(size_t size, int alignment)
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    return allocator ? allocator->Allocate(size, alignment) : nullptr;
}

template<class UnderlyingAllocator>
void* TLSAllocator<UnderlyingAllocator>::Reallocate(void* p, size_t size, int alignment)
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    if (allocator == nullptr)
        return nullptr;
    // A null pointer passes through and becomes a plain allocation in the underlying allocator.
    if (p != nullptr && !allocator->Contains(p))
        return nullptr;
    return allocator->Reallocate(p, size, alignment);
}

// Passes the block on without asking who owns it; TryDeallocate is the variant that checks first.
template<class UnderlyingAllocator>
void TLSAllocator<UnderlyingAllocator>::Deallocate(void* p)
{
    if (UnderlyingAllocator* allocator = GetCurrentAllocator())
        allocator->Deallocate(p);
}

template<class UnderlyingAllocator>
bool TLSAllocator<UnderlyingAllocator>::TryDeallocate(void* p)
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    if (allocator == nullptr || !allocator->Contains(p))
        return false;
    allocator->Deallocate(p);
    return true;
}

template<class UnderlyingAllocator>
bool TLSAllocator<UnderlyingAllocator>::Contains(const void* p)
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    return allocator != nullptr && allocator->Contains(p);
}

template<class UnderlyingAllocator>
bool TLSAllocator<UnderlyingAllocator>::IsAssigned() const
{
    return GetCurrentAllocator() != nullptr;
}

template<class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::GetAllocatedMemorySize() const
{
    // Holding the lock for the whole sum keeps each listed allocator alive: ThreadCleanup must
    // take the same lock to clear an entry before it destroys the allocator.
    MutexLock lock(m_TableMutex);
    size_t total = 0;
    for (UnderlyingAllocator* allocator : m_ThreadAllocators)
        if (allocator)
            total += allocator->GetAllocatedMemorySize();
    return total;
}

template<class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::GetAllocatorSizeTotalUsed() const
{
    MutexLock lock(m_TableMutex);
    size_t total = 0;
    for (UnderlyingAllocator* allocator : m_ThreadAllocators)
        if (allocator)
            total += allocator->GetAllocatorSizeTotalUsed();
    return total;
}

template<class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::GetReservedMemorySize() const
{
    MutexLock lock(m_TableMutex);
    size_t total = 0;
    for (UnderlyingAllocator* allocator : m_ThreadAllocators)
        if (allocator)
            total += allocator->GetReservedMemorySize();
    return total;
}

template<class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::GetPtrSize(const void* p) const
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    return allocator ? allocator->GetPtrSize(p) : 0;
}

template<class UnderlyingAllocator>
void* TLSAllocator<UnderlyingAllocator>::GetAllocationHeader(const void* p) const
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    return allocator ? allocator->GetAllocationHeader(p) : nullptr;
}

template<class UnderlyingAllocator>
void TLSAllocator<UnderlyingAllocator>::ThreadInitialize(BaseAllocator* allocator)
{
    // The cast is unchecked, so the argument must really be an UnderlyingAllocator. It must also
    // have been constructed in memory from kMemManager, because ThreadCleanup runs its destructor
    // and frees it under that label.
    UnderlyingAllocator* own = static_cast<UnderlyingAllocator*>(allocator);
    TLSAllocatorDetail::t_ThreadAllocator = own;
    MutexLock lock(m_TableMutex);
    // Takes the first empty entry. If all 128 are taken, the thread still uses its allocator, but
    // the totals leave it out.
    for (UnderlyingAllocator*& entry : m_ThreadAllocators)
    {
        if (entry == nullptr)
        {
            entry = own;
            break;
        }
    }
}

template<class UnderlyingAllocator>
void TLSAllocator<UnderlyingAllocator>::ThreadCleanup()
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    if (allocator == nullptr)
        return;
    // The allocator is unreachable before it is destroyed: first for this thread, then for the
    // sums of other threads. A second call finds null and returns.
    TLSAllocatorDetail::t_ThreadAllocator = nullptr;
    {
        MutexLock lock(m_TableMutex);
        for (UnderlyingAllocator*& entry : m_ThreadAllocators)
            if (entry == allocator)
                entry = nullptr;
    }
    allocator->~UnderlyingAllocator();
    FreeWithLabel(allocator, kMemManager);
}

// The member definitions are visible only here, so this instantiation supplies the code that the
// header's extern template declaration refers to.
template class TLSAllocator<StackAllocator>;
