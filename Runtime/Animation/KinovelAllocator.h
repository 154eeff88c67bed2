#pragma once

#include <cstddef>
#include <cstdint>

#include "Foundation/Memory/MemoryLabel.h"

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
} // namespace kinovel::memory
