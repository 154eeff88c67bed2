/*
 * Hands out memory for parse tree nodes, from the thread's arena while one is set and otherwise
 * from the heap. Every node is preceded by a header naming its source, so FreeParserNode can
 * return it correctly even if the current arena has changed since. The arena cuts nodes from
 * growing blocks, keeps freed nodes in lists by size when recycling is on, and releases its blocks
 * together when it is destroyed.
 */
#include "Runtime/Shaders/ParserNodeMemory.h"

#include <algorithm>
#include <cstdint>

#include "Foundation/Memory/MemoryManager.h"

namespace
{
// Before every node: the arena it came from (null: the heap) and its size.
struct alignas(16) NodeHeader
{
    ParserNodeArena* arena;
    size_t size;
};
static_assert(sizeof(NodeHeader) == 16);

constexpr size_t kLargestBlock = 0x100000;

// Per thread: a tag map copied on another thread while a parse runs takes its nodes from the heap.
thread_local ParserNodeArena* gArena = nullptr;

NodeHeader* HeaderOf(void* node) { return static_cast<NodeHeader*>(node) - 1; }
// 20 becomes 32, and 32 stays 32.
size_t RoundUp16(size_t size) { return (size + 15) & ~size_t(15); }
}

struct ParserNodeArena::Block
{
    Block* next;
    size_t size;
};

ParserNodeArena::~ParserNodeArena()
{
    // The link lies inside the block, so it is read before the block is freed. No node destructors
    // run here.
    while (m_Blocks != nullptr)
    {
        Block* next = m_Blocks->next;
        ZANTH_FREE(kMemShader, m_Blocks);
        m_Blocks = next;
    }
}

void* ParserNodeArena::Allocate(size_t size)
{
    const size_t rounded = RoundUp16(size);
    // m_Kept counts the nodes in all free lists, so the search is skipped while they are empty.
    if (m_Kept != 0)
        for (FreeList& list : m_Free)
            if (list.size == rounded && list.head != nullptr)
            {
                void* node = list.head;
                // A free node holds the link to the next one in its first bytes. Its header was
                // left untouched and still fits, so it is not written again.
                list.head = *static_cast<void**>(node);
                --m_Kept;
                return node;
            }
    const size_t needed = rounded + sizeof(NodeHeader);
    if (size_t(m_End - m_Next) < needed)
    {
        // A node larger than a quarter of a block gets a block of its own; the current one stays open.
        const size_t blockSize = std::max(m_NextBlockSize, RoundUp16(sizeof(Block)) + needed);
        Block* block = static_cast<Block*>(
            AllocateWithLabel(blockSize, 16, kMemShader, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (block == nullptr)
            return nullptr;
        block->size = blockSize;
        block->next = m_Blocks;
        m_Blocks = block;
        char* begin = reinterpret_cast<char*>(block) + RoundUp16(sizeof(Block));
        // With a next block size of 4096, a node needing 1040 bytes with its header gets its own
        // block, while one needing 1024 opens a new shared block. The early return leaves m_Next,
        // m_End and the growth of the block size alone.
        if (needed > m_NextBlockSize / 4)
        {
            NodeHeader* header = reinterpret_cast<NodeHeader*>(begin);
            header->arena = this;
            header->size = rounded;
            return header + 1;
        }
        m_Next = begin;
        m_End = reinterpret_cast<char*>(block) + blockSize;
        m_NextBlockSize = std::min(m_NextBlockSize * 2, kLargestBlock);
    }
    NodeHeader* header = reinterpret_cast<NodeHeader*>(m_Next);
    m_Next += needed;
    header->arena = this;
    header->size = rounded;
    return header + 1;
}

void ParserNodeArena::Recycle(void* node, size_t size)
{
    if (!m_Recycling)
        return;
    FreeList* empty = nullptr;
    for (FreeList& list : m_Free)
    {
        // The size comes from the header and is already rounded, so it matches what Allocate looks
        // for.
        if (list.size == size)
        {
            *static_cast<void**>(node) = list.head;
            list.head = node;
            ++m_Kept;
            return;
        }
        if (list.size == 0 && empty == nullptr)
            empty = &list;
    }
    if (empty == nullptr)
        return; // a size past the lists' count: the memory goes with the arena
    // An unused list takes on this size and keeps it even when it later runs empty.
    empty->size = size;
    *static_cast<void**>(node) = nullptr;
    empty->head = node;
    ++m_Kept;
}

void SetParserNodeArena(ParserNodeArena* arena)
{
    gArena = arena;
}

void* AllocateParserNode(size_t size, MemoryLabel label)
{
    // The label plays no part here, and a null from the arena is passed on without trying the
    // heap.
    if (gArena != nullptr)
        return gArena->Allocate(size);
    // Adding the header to a size this large would wrap round to a tiny allocation.
    if (size > size_t(-1) - sizeof(NodeHeader))
        return nullptr;
    NodeHeader* header = static_cast<NodeHeader*>(
        AllocateWithLabel(size + sizeof(NodeHeader), 16, label, kAllocateOptionNone, __FILE__, __LINE__));
    if (header == nullptr)
        return nullptr;
    header->arena = nullptr;
    header->size = size;
    return header + 1;
}

void FreeParserNode(void* node, MemoryLabel label)
{
    if (node == nullptr)
        return;
    NodeHeader* header = HeaderOf(node);
    // The header decides, not gArena, so a heap node made before a parse still goes back to the
    // heap during it. An arena node may be passed here only while its arena exists, because its
    // header lies in the arena's blocks.
    if (header->arena != nullptr)
        header->arena->Recycle(node, header->size);
    else
        FreeWithLabel(header, label);
}
