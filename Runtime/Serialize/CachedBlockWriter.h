#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/CacheReaderBase.h"

// Writes a stream of bytes into the blocks of a block sink. The write address always lies inside the
// locked block: a write that would reach the block's end takes the slow path, which moves on to the
// next block.
class CachedBlockWriter
{
public:
    CachedBlockWriter() = default;
    CachedBlockWriter(const CachedBlockWriter&) = delete;
    CachedBlockWriter& operator=(const CachedBlockWriter&) = delete;

    // Locks block 0 and starts at its first byte.
    void InitWrite(CacheWriterBase& cacher);

    template<class T>
    void Write(const T& data)
    {
        if (m_End - m_Current > ptrdiff_t(sizeof(T)))
        {
            std::memcpy(m_Current, &data, sizeof(T));
            m_Current += sizeof(T);
        }
        else
            Write(&data, sizeof(T));
    }
    void Write(const void* source, size_t size)
    {
        if (size == 0)
            return; // an empty array may have no storage at all
        if (m_End - m_Current > ptrdiff_t(size))
        {
            std::memcpy(m_Current, source, size);
            m_Current += size;
            return;
        }
        WriteAcrossBlocks(static_cast<const uint8_t*>(source), size);
    }
    // Writes zero bytes until the position is a multiple of 4.
    void Align()
    {
        static const uint8_t kZeros[4] = {0, 0, 0, 0};
        size_t pad = (4 - size_t(m_Current - m_Begin) % 4) % 4;
        if (pad)
            Write(kZeros, pad);
    }
    size_t GetPosition() const { return size_t(m_Current - m_Begin) + m_Block * m_BlockSize; }
    // Unlocks the block and hands the final size to the sink.
    bool CompleteWriting();

private:
    // A write that reaches past the locked block, in pieces of at most one block.
    void WriteAcrossBlocks(const uint8_t* in, size_t size);
    // One piece of at most one block: the part that fits, then the rest at the next block's start.
    void WriteSlow(const uint8_t* in, size_t size);

    uint8_t* m_Current = nullptr;
    uint8_t* m_Begin = nullptr;
    uint8_t* m_End = nullptr;
    size_t m_Block = 0;
    CacheWriterBase* m_Cacher = nullptr;
    size_t m_BlockSize = 0;
};
