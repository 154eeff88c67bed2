#pragma once

#include <cstddef>
#include <cstdint>

#include <new>

#include "Foundation/Memory/MemoryLabel.h"
#include "Runtime/Kinovel/OffsetPtr.h"

namespace kinovel::memory
{
// What every builder of animation runtime data allocates through.
class Allocator
{
public:
    virtual ~Allocator() = default;
    // size bytes aligned to alignment (a power of two), or null.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;
};

// The engine heap under one label.
class KinovelAllocator : public Allocator
{
public:
    explicit KinovelAllocator(MemoryLabel label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;

private:
    MemoryLabel m_Label;
};

// A bump allocator over a chain of heap blocks (label kMemAnimation); memory returns only through
// Reset. An allocation never straddles two blocks.
class ChainedAllocator : public Allocator
{
public:
    explicit ChainedAllocator(size_t blockSize) : m_BlockSize(blockSize) {}
    ~ChainedAllocator() override { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    // Adds a block: exactly size bytes when the chain is empty, else max(size, block size); 0 adds none.
    void AddBlock(size_t size);
    // Frees every block; the block size stays.
    void Reset();

    size_t GetBlockSize() const { return m_BlockSize; }
    int GetBlockCount() const;
    // The next free byte of the tail block (null without blocks).
    uint8_t* GetCurrent() const { return m_Current; }

private:
    struct Block
    {
        Block* next;
        uint8_t* data;
        size_t capacity;
    };
    bool AppendBlock(size_t capacity);

    Block* m_Head = nullptr;
    Block* m_Tail = nullptr;
    uint8_t* m_Current = nullptr;
    size_t m_BlockSize;
};

// A bump allocator inside one given buffer; memory returns only with the buffer.
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* base, size_t capacity) : m_Base(static_cast<uint8_t*>(base)), m_Cursor(m_Base), m_Capacity(capacity) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    size_t GetUsed() const { return size_t(m_Cursor - m_Base); }

private:
    uint8_t* m_Base;
    uint8_t* m_Cursor;
    size_t m_Capacity;
};

// A default-constructed record from the allocator, or null.
template<class T>
T* New(Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T));
    return memory == nullptr ? nullptr : new (memory) T();
}

// count default-constructed elements from the allocator; null for 0 or when it has no room.
template<class T>
T* NewArray(Allocator& allocator, size_t count)
{
    if (count == 0)
        return nullptr;
    auto* memory = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    if (memory != nullptr)
        for (size_t i = 0; i < count; ++i)
            new (memory + i) T();
    return memory;
}

// Gives back what the allocator gave (null is nothing).
inline void Free(Allocator& allocator, void* memory)
{
    if (memory != nullptr)
        allocator.Deallocate(memory);
}

template<class T>
void Delete(Allocator& allocator, T* record)
{
    if (record == nullptr)
        return;
    record->~T();
    allocator.Deallocate(record);
}

// Gives the array count default-constructed elements (none for 0); false, an empty array, when the
// allocator has no room.
template<class T>
bool AllocateArray(BlobArray<T>& array, uint32_t count, Allocator& allocator)
{
    array.count = 0;
    array.data.Set(nullptr);
    if (count == 0)
        return true;
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    if (elements == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T();
    array.count = count;
    array.data.Set(elements);
    return true;
}

template<class T>
void FreeArray(BlobArray<T>& array, Allocator& allocator)
{
    if (!array.data.IsNull())
        allocator.Deallocate(array.data.Get());
    array.count = 0;
    array.data.Set(nullptr);
}
} // namespace kinovel::memory
