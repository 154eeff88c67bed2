/*
 * Packs token strings into a chain of malloc'd blocks, filling the head block and adding a new
 * head when a string doesn't fit.
 */
#include "Runtime/Shaders/TokenStringArena.h"

#include <cstring>

#include "Foundation/Memory/MemoryManager.h"

struct TokenStringArena::Block
{
    Block* next;
    size_t size;
    size_t used;
    // The characters follow directly after the block's header in the same allocation.
    char* Data() { return reinterpret_cast<char*>(this + 1); }
};

TokenStringArena::TokenStringArena(size_t blockSize, const char* name) : m_BlockSize(blockSize), m_Name(name) {}

TokenStringArena::~TokenStringArena()
{
    while (m_Blocks)
    {
        Block* next = m_Blocks->next;
        ZANTH_FREE(kMemTempAlloc, m_Blocks);
        m_Blocks = next;
    }
}

char* TokenStringArena::CopyString(const char* text, size_t length)
{
    size_t need = length + 1;
    // A length of the largest size_t wraps need to 0.
    if (need == 0)
        return nullptr;
    Block* block = m_Blocks;
    if (block == nullptr || block->size - block->used < need)
    {
        // Long texts (program sources) get a block of their own.
        size_t size = need > m_BlockSize ? need : m_BlockSize;
        // Adding the header must not wrap the allocation size either.
        if (size > size_t(-1) - sizeof(Block))
            return nullptr;
        block = static_cast<Block*>(ZANTH_MALLOC_NULL(kMemTempAlloc, sizeof(Block) + size));
        if (block == nullptr)
            return nullptr;
        block->size = size;
        block->used = 0;
        block->next = m_Blocks;
        m_Blocks = block;
    }
    char* result = block->Data() + block->used;
    if (length)
        std::memcpy(result, text, length);
    result[length] = '\0';
    block->used += need;
    m_Last = result;
    return result;
}

void TokenStringArena::Free(const char* string)
{
    if (string == nullptr || string != m_Last || m_Blocks == nullptr)
        return;
    // m_Last always lies in the head block, so its start becomes the new fill mark. Clearing it
    // means a second Free in a row reclaims nothing.
    m_Blocks->used = size_t(m_Last - m_Blocks->Data());
    m_Last = nullptr;
}
