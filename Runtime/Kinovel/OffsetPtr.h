#pragma once

#include <cstddef>
#include <cstdint>

// A reference inside a position-independent animation block: the distance from the reference's own
// address to its target, 0 for null. The distance is 64 bits wide so that a target in another heap block
// of the same chained allocator stays reachable (a block sized for the 32-bit layout overflows on x86_64).
template<class T>
class OffsetPtr
{
public:
    OffsetPtr() = default;
    // A copied reference would point elsewhere: blocks are built in place, never copied.
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0
                                     : int64_t(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this));
    }
    T* Get() const
    {
        return m_Offset == 0 ? nullptr
                             : reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + intptr_t(m_Offset));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool IsNull() const { return m_Offset == 0; }

private:
    int64_t m_Offset = 0;
};

// An array inside a block: a count and a reference to its elements.
template<class T>
struct BlobArray
{
    uint32_t count = 0;
    OffsetPtr<T> data;

    T* begin() const { return data.Get(); }
    T* end() const { return data.Get() + count; }
    T& operator[](size_t i) const { return data.Get()[i]; }
    uint32_t size() const { return count; }
};
