/*
 * Serves blocks from malloc and posix_memalign and records each one in m_Blocks, so that ownership
 * and size queries answer only for addresses handed out here. The table is changed and searched
 * under m_Mutex. A record is removed before its block goes back to the system; otherwise another
 * thread could receive the same address and have its fresh record removed.
 */
#include "Foundation/Memory/NewLabelAllocator.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() = default;

// The caller must hold m_Mutex; only the record goes, the block itself is not freed.
void IphoneNewLabelAllocator::Forget(void* p)
{
    size_t tableBytes = 0;
    m_Blocks.Remove(p, tableBytes);
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int alignment)
{
    void* p = nullptr;
    if (alignment > 4)
    {
        if (posix_memalign(&p, static_cast<size_t>(alignment), size) != 0)
            return nullptr;
    }
    else
    {
        p = malloc(size);
    }
    if (p == nullptr)
        return nullptr;

    MutexLock lock(m_Mutex);
    size_t tableBytes = 0;
    if (!m_Blocks.Insert(p, tableBytes))
    {
        // An unrecorded block could never be freed through its owner.
        free(p);
        return nullptr;
    }
    return p;
}

void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, int alignment)
{
    // realloc keeps only malloc's own alignment, so a stricter request moves to a new aligned
    // block. With 100 usable bytes, growing to 160 copies 100 and shrinking to 40 copies 40. No
    // lock is held here, since the three methods called take it themselves.
    if (alignment > 4 && size != 0)
    {
        void* moved = Allocate(size, alignment);
        if (moved == nullptr)
            return nullptr;
        size_t oldSize = p ? GetSystemBlockSize(p) : 0;
        if (oldSize != 0)
        {
            memcpy(moved, p, oldSize < size ? oldSize : size);
            Deallocate(p);
        }
        return moved;
    }

    // The old address leaves the table before the system may hand it to another heap.
    MutexLock lock(m_Mutex);
    if (p != nullptr)
        Forget(p);
    void* moved = realloc(p, size);
    if (moved == nullptr && size != 0)
    {
        // The old block stays valid and stays ours.
        size_t tableBytes = 0;
        if (p != nullptr)
            m_Blocks.Insert(p, tableBytes);
        return nullptr;
    }
    if (moved != nullptr)
    {
        size_t tableBytes = 0;
        if (!m_Blocks.Insert(moved, tableBytes))
        {
            free(moved);
            return nullptr;
        }
    }
    return moved;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    {
        MutexLock lock(m_Mutex);
        Forget(p);
    }
    free(p);
}

bool IphoneNewLabelAllocator::Contains(const void* p)
{
    if (p == nullptr)
        return false;
    MutexLock lock(m_Mutex);
    return m_Blocks.Contains(p);
}

size_t IphoneNewLabelAllocator::GetSystemBlockSize(const void* p)
{
    // The table is asked first because malloc_usable_size accepts only live heap blocks; its
    // result may exceed the size requested.
    return Contains(p) ? malloc_usable_size(const_cast<void*>(p)) : 0;
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* p) const
{
    return const_cast<IphoneNewLabelAllocator*>(this)->GetSystemBlockSize(p);
}
