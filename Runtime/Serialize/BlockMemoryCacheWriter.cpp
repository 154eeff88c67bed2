#include "Runtime/Serialize/BlockMemoryCacheWriter.h"

#include "Foundation/Memory/MemoryManager.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel blockLabel) : m_BlockLabel(blockLabel) { m_Blocks.reserve(256); }

BlockMemoryCacheWriter::~BlockMemoryCacheWriter() { ResizeBlocks(0); }

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    while (m_Blocks.size() > count)
    {
        ZANTH_FREE(m_BlockLabel, m_Blocks.back());
        m_Blocks.pop_back();
    }
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(m_BlockLabel, kBlockSize, 16)));
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Size = uint32_t(size);
    ResizeBlocks(size / kBlockSize + 1);
    return true;
}

int BlockMemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    if (m_Blocks.size() < block + 1)
        ResizeBlocks(block + 1);
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
    return ++m_LockCount;
}
