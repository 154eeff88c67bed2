/*
 * Keeps elements in one contiguous block and constructs and destroys them by hand inside it, so
 * slots below the size hold live objects and those above it are raw memory. Growth funnels through
 * reserve or grow into reallocate, which also turns borrowed memory into owned memory. Ownership
 * travels with the capacity value, so moves and swaps carry it along, and clear_dealloc consults
 * it before freeing. Any growth may move the block, which invalidates earlier iterators and
 * references.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "Foundation/Memory/MemoryManager.h"

// Growable array {data, label, size, capacity}. The top bit of the capacity marks memory the array does
// not own (assigned external storage), which it never frees or reallocates in place.
template<class T, size_t Align = alignof(T)>
class DynamicArray
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    explicit DynamicArray(MemoryLabel label = kMemDynamicArray) : m_Label(label) {}
    DynamicArray(size_t count, const T& value, MemoryLabel label = kMemDynamicArray) : m_Label(label) { resize(count, value); }
    // The copy owns its storage even when the source borrows its memory, since it starts with
    // capacity zero and reserves its own.
    DynamicArray(const DynamicArray& other) : m_Label(other.m_Label) { assign(other.begin(), other.end()); }
    DynamicArray(DynamicArray&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        // The source becomes an empty owning array that keeps its label and can be filled again;
        // its destructor then has nothing to free.
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~DynamicArray() { clear_dealloc(); }

    DynamicArray& operator=(const DynamicArray& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    DynamicArray& operator=(DynamicArray&& other) noexcept
    {
        if (this != &other)
        {
            clear_dealloc();
            m_Data = other.m_Data;
            // The label must come along with the block, because it is what the block is later
            // freed under.
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // Masks the ownership mark out: a borrowed block of 3 stores 3 plus the top bit and reports 3.
    size_t capacity() const { return m_Capacity & ~kNotOwnedBit; }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }
    MemoryLabel get_label() const { return m_Label; }
    void set_label(MemoryLabel label) { m_Label = label; }

    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

    void reserve(size_t count)
    {
        if (count > capacity())
            reallocate(count);
    }

    // Grows by doubling (1 from empty).
    void push_back(const T& value)
    {
        if (m_Size == capacity())
        {
            T copy(value); // value may live inside this array
            grow();
            new (m_Data + m_Size) T(std::move(copy));
        }
        else
            new (m_Data + m_Size) T(value);
        ++m_Size;
    }
    template<class... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_Size == capacity())
            grow();
        T* p = new (m_Data + m_Size) T(std::forward<Args>(args)...);
        ++m_Size;
        return *p;
    }
    void pop_back()
    {
        // The size drops first, so it indexes the last element. The array must not be empty, or
        // the unsigned size would wrap.
        --m_Size;
        m_Data[m_Size].~T();
    }

    void resize(size_t count)
    {
        // Reserves exactly count, without the doubling that push_back uses.
        reserve(count);
        if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>)
        {
            // Value-initialised trivial elements are zero bytes: one fill, not one store per element.
            if (count > m_Size)
                memset(static_cast<void*>(m_Data + m_Size), 0, (count - m_Size) * sizeof(T));
        }
        else
            for (size_t i = m_Size; i < count; ++i)
                new (m_Data + i) T();
        // Does work only when shrinking; when growing, the range starts at or past its end and is
        // empty.
        destroy_range(count, m_Size);
        m_Size = count;
    }
    void resize(size_t count, const T& value)
    {
        reserve(count);
        if constexpr (sizeof(T) == 1 && std::is_trivially_copyable_v<T>)
        {
            if (count > m_Size)
            {
                unsigned char byte;
                // Copies out the raw byte, so that any one-byte type can serve as the fill value.
                memcpy(&byte, &value, 1);
                memset(static_cast<void*>(m_Data + m_Size), byte, count - m_Size);
            }
        }
        else
            for (size_t i = m_Size; i < count; ++i)
                new (m_Data + i) T(value);
        destroy_range(count, m_Size);
        m_Size = count;
    }
    // Resizes without constructing new elements (trivial types only).
    void resize_uninitialized(size_t count)
    {
        static_assert(std::is_trivially_copyable_v<T>, "resize_uninitialized needs a trivial type");
        reserve(count);
        // Added elements hold indeterminate values until the caller writes them. Shrinking needs
        // no destructor calls, as a trivially copyable type has a trivial destructor.
        m_Size = count;
    }

    template<class It>
    void assign(It first, It last)
    {
        // Clearing before reserving means a reallocation has no old elements to carry over. The
        // source range must therefore lie outside this array. Storage that is large enough is
        // reused, borrowed memory included.
        clear();
        reserve(size_t(last - first));
        for (; first != last; ++first)
            new (m_Data + m_Size++) T(*first);
    }

    // Points the array at memory it does not own; it is copied before any growth.
    void assign_external(T* begin, T* end)
    {
        clear_dealloc();
        m_Data = begin;
        m_Size = size_t(end - begin);
        // Size and capacity are equal, so the next push_back already moves to owned memory. The
        // elements count as this array's own: clearing it runs their destructors in the external
        // memory.
        m_Capacity = m_Size | kNotOwnedBit;
    }

    // Points the array, empty, at room for count elements in memory it does not own (inside the object
    // that holds it, say); it moves to owned memory before growing past that room.
    void assign_external_room(T* room, size_t count)
    {
        clear_dealloc();
        m_Data = room;
        m_Capacity = count | kNotOwnedBit;
    }

    iterator insert(iterator where, const T& value)
    {
        // Kept as an index because grow may move the block and leave the iterator dangling.
        size_t index = size_t(where - m_Data);
        T copy(value);
        if (m_Size == capacity())
            grow();
        if (index == m_Size)
            new (m_Data + m_Size) T(std::move(copy));
        else
        {
            // The slot past the end is raw, so the last element is move-constructed there, while
            // the others are assigned over live ones. Inserting X at index 1 of A B C builds C in
            // slot 3, assigns B to slot 2 and X to slot 1.
            new (m_Data + m_Size) T(std::move(m_Data[m_Size - 1]));
            for (size_t i = m_Size - 1; i > index; --i)
                m_Data[i] = std::move(m_Data[i - 1]);
            m_Data[index] = std::move(copy);
        }
        ++m_Size;
        return m_Data + index;
    }
    iterator erase(iterator where) { return erase(where, where + 1); }
    iterator erase(iterator first, iterator last)
    {
        size_t index = size_t(first - m_Data);
        size_t count = size_t(last - first);
        // Closes the gap by assignment, then destroys the leftover tail: erasing indexes 1 and 2
        // of five elements moves 3 and 4 down into them and destroys slots 3 and 4.
        for (size_t i = index; i + count < m_Size; ++i)
            m_Data[i] = std::move(m_Data[i + count]);
        destroy_range(m_Size - count, m_Size);
        m_Size -= count;
        return m_Data + index;
    }

    void clear()
    {
        destroy_range(0, m_Size);
        m_Size = 0;
    }
    // Destroys the elements and releases owned storage.
    void clear_dealloc()
    {
        // Elements must be destroyed while their storage still exists; borrowed storage is then
        // just let go.
        clear();
        if (owns_data() && m_Data)
            FreeWithLabel(m_Data, m_Label);
        m_Data = nullptr;
        m_Capacity = 0;
    }

    void swap(DynamicArray& other) noexcept
    {
        // Exchanges only the four fields, so no element moves and each block stays with its label
        // and ownership mark.
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    static constexpr size_t kNotOwnedBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    void grow()
    {
        size_t cap = capacity();
        // Capacities run 1, 2, 4, 8; a full borrowed block of 3 moves to an owned one of 6.
        reallocate(cap == 0 ? 1 : cap * 2);
    }

    void reallocate(size_t count)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            // Only owned memory may go to the reallocator. A borrowed block falls through to the
            // allocate-and-move path below, even for trivial types.
            if (owns_data())
            {
                m_Data = static_cast<T*>(ReallocateWithLabel(m_Data, count * sizeof(T), Align, m_Label, 0, __FILE__, __LINE__));
                m_Capacity = count;
                return;
            }
        }
        T* fresh = static_cast<T*>(AllocateWithLabel(count * sizeof(T), Align, m_Label, 0, __FILE__, __LINE__));
        for (size_t i = 0; i < m_Size; ++i)
        {
            // Each source is destroyed right after its move, in borrowed memory as well, where
            // only the block itself is left alone.
            new (fresh + i) T(std::move(m_Data[i]));
            m_Data[i].~T();
        }
        if (owns_data() && m_Data)
            FreeWithLabel(m_Data, m_Label);
        m_Data = fresh;
        // A plain count has the top bit clear, which marks the new block as owned.
        m_Capacity = count;
    }

    void destroy_range(size_t from, size_t to)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (size_t i = from; i < to; ++i)
                m_Data[i].~T();
    }

    T* m_Data = nullptr;
    MemoryLabel m_Label;
    size_t m_Size = 0;
    // Element count in the low bits, ownership in the top one; read it through capacity() and
    // owns_data().
    size_t m_Capacity = 0;
};
