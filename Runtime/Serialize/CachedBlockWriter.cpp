/*
 * Carries a byte stream over block boundaries: a long write is cut into pieces of at most one
 * block, so each piece crosses at most one boundary, and one block at a time stays locked from
 * InitWrite to CompleteWriting.
 */
#include "Runtime/Serialize/CachedBlockWriter.h"

#include <algorithm>

void CachedBlockWriter::InitWrite(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_BlockSize = cacher.GetCacheSize();
    m_Block = 0;
    cacher.LockCacheBlock(0, &m_Begin, &m_End);
    m_Current = m_Begin;
}

void CachedBlockWriter::WriteAcrossBlocks(const uint8_t* in, size_t size)
{
    while (size > 0)
    {
        size_t piece = std::min(size, m_BlockSize);
        WriteSlow(in, piece);
        in += piece;
        size -= piece;
    }
}

void CachedBlockWriter::WriteSlow(const uint8_t* in, size_t size)
{
    size_t position = GetPosition();
    size_t fits = std::min(size, size_t(m_End - m_Current));
    std::memcpy(m_Current, in, fits);
    size_t target = position + size;
    // A piece that exactly fills the block moves on too: with blocks of 100 bytes, 10 bytes at
    // position 90 give target 100, block 1, offset 0.
    size_t block = target / m_BlockSize;
    if (block != m_Block)
    {
        m_Cacher->UnlockCacheBlock(m_Block);
        m_Cacher->LockCacheBlock(block, &m_Begin, &m_End);
        m_Block = block;
    }
    m_Current = m_Begin + (target - block * m_BlockSize);
    if (size > fits)
        std::memcpy(m_Begin, in + fits, size - fits);
}

bool CachedBlockWriter::CompleteWriting()
{
    size_t position = GetPosition();
    m_Cacher->UnlockCacheBlock(m_Block);
    return m_Cacher->CompleteWriting(position);
}
