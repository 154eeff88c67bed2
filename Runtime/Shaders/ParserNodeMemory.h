#pragma once

#include <cstddef>
#include <new>

#include "Foundation/Memory/MemoryLabel.h"

// Memory of the parse tree's nodes. While a parse runs, nodes come from blocks that the tree's root owns
// and frees at once with the tree; at other times they come from the heap. A node of either kind is given
// back through FreeParserNode: a heap node is freed, a block's node is kept for the next node of its size.
class ParserNodeArena
{
public:
    ParserNodeArena() = default;
    // Frees every block; the nodes in them must be destroyed by then.
    ~ParserNodeArena();
    ParserNodeArena(const ParserNodeArena&) = delete;
    ParserNodeArena& operator=(const ParserNodeArena&) = delete;

    // size bytes at 16-byte alignment behind a node header, or null when memory runs out.
    void* Allocate(size_t size);
    // Keeps a node's memory for the next node of the same size.
    void Recycle(void* node, size_t size);
    // From now on nodes given back are not kept: the tree is going, and its blocks with it.
    void StopRecycling() { m_Recycling = false; }

private:
    struct Block;
    struct FreeList
    {
        size_t size = 0;
        void* head = nullptr;
    };
    static constexpr int kFreeLists = 8;

    Block* m_Blocks = nullptr;
    char* m_Next = nullptr;
    char* m_End = nullptr;
    size_t m_NextBlockSize = 0x8000;
    FreeList m_Free[kFreeLists];
    size_t m_Kept = 0; // nodes in the free lists: none, and a node is cut from the block at once
    bool m_Recycling = true;
};

// Makes the calling thread's nodes come from the arena until the next call; null: from the heap.
void SetParserNodeArena(ParserNodeArena* arena);
// size bytes for a node, aligned to 16: from the arena set, else from the heap under the label; null when
// memory runs out.
void* AllocateParserNode(size_t size, MemoryLabel label);
// Gives back a node of AllocateParserNode with the label it was made under; null does nothing.
void FreeParserNode(void* node, MemoryLabel label);

// A node made in place in AllocateParserNode's memory; std::bad_alloc when memory runs out.
template<class T, class... Args>
T* NewParserNode(MemoryLabel label, Args&&... args)
{
    void* memory = AllocateParserNode(sizeof(T), label);
    if (memory == nullptr)
        throw std::bad_alloc();
    try
    {
        return new (memory) T(static_cast<Args&&>(args)...);
    }
    catch (...)
    {
        FreeParserNode(memory, label);
        throw;
    }
}

// Destroys a node of NewParserNode and gives its memory back; null does nothing.
template<class T>
void DeleteParserNode(T* node, MemoryLabel label)
{
    if (node == nullptr)
        return;
    node->~T();
    FreeParserNode(node, label);
}

// Standard-library allocator over the node memory, for the containers inside the tree's nodes.
template<class T, MemoryLabel Label>
class ParserNodeAllocator
{
public:
    typedef T value_type;
    template<class U> struct rebind { typedef ParserNodeAllocator<U, Label> other; };

    ParserNodeAllocator() noexcept = default;
    template<class U> ParserNodeAllocator(const ParserNodeAllocator<U, Label>&) noexcept {}

    T* allocate(size_t n)
    {
        if (n > size_t(-1) / 2 / sizeof(T))
            throw std::bad_alloc();
        void* p = AllocateParserNode(n * sizeof(T), Label);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { FreeParserNode(p, Label); }

    template<class U> bool operator==(const ParserNodeAllocator<U, Label>&) const noexcept { return true; }
    template<class U> bool operator!=(const ParserNodeAllocator<U, Label>&) const noexcept { return false; }
};
