/*
 * Lends out memory blocks that the caller owns and must keep alive, so a lock only works out
 * addresses and an unlock has nothing to do.
 */
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t* const* blocks, size_t totalSize, size_t blockSize)
    : m_Blocks(blocks), m_TotalSize(totalSize), m_BlockSize(blockSize)
{
}

void MemoryCacherReadBlocks::Read(void* destination, size_t position, size_t size)
{
    ReadFileCache(*this, destination, position, size);
}

void MemoryCacherReadBlocks::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // With 250 bytes in blocks of 100, block 2 gives 50 bytes and block 3 is empty.
    size_t start = block * m_BlockSize;
    if (m_Blocks == nullptr || start >= m_TotalSize)
    {
        // No such block: an empty one, so a caller never sees memory outside the blocks.
        static uint8_t empty[1];
        *begin = *end = empty;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + (m_TotalSize - start < m_BlockSize ? m_TotalSize - start : m_BlockSize);
}
