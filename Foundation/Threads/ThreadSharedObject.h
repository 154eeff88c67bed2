#pragma once

#include <atomic>

#include "Foundation/Memory/MemoryManager.h"

// Base of objects that the main thread and the render thread hold at once (property sheets, programs,
// display lists): an atomic reference count, so whichever thread drops the last reference destroys the
// object. The creator holds the first reference.
class ThreadSharedObject
{
public:
    ThreadSharedObject() = default;
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    // Takes one more reference.
    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // Drops a reference; the last one deletes the object (it was made with plain new).
    void Release() const
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            delete this;
    }
    // Drops a reference; the last one destroys the object and frees its storage under label (for objects
    // made with ZANTH_NEW under that label).
    void Release(MemoryLabel label) const
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        {
            this->~ThreadSharedObject();
            FreeWithLabel(const_cast<ThreadSharedObject*>(this), label);
        }
    }
    // The current count (for tests and diagnostics; it may change at once on another thread).
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

protected:
    virtual ~ThreadSharedObject() = default;

private:
    mutable std::atomic<int> m_RefCount{1};
};
