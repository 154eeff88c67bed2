#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/AssetFiles/CacheReaderBase.h"
#include "Runtime/AssetFiles/ResourceImage.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Strings/Format.h"

// Reads one object's bytes as a window into the cache blocks of a block source. Every access outside
// the object's range [start, end) is refused: the first one logs the corrupted-file message, and from
// then on every read of this reader yields zeros. Small reads inside the locked block are one
// comparison and a copy; everything else takes the slow path. Exactly one block is locked between
// InitRead and EndReadGetPosition.
class CachedBlockReader
{
public:
    CachedBlockReader() = default;
    CachedBlockReader(const CachedBlockReader&) = delete;
    CachedBlockReader& operator=(const CachedBlockReader&) = delete;
    // Releases nothing: EndReadGetPosition unlocks the block.
    ~CachedBlockReader() = default;

    // Starts reading the range [position, position + size) of the source at its start. Align counts
    // from alignOrigin: the start of the serialized file's data for objects of a file, which need not
    // start on a multiple of 4 (SIZE_MAX: the range's start).
    void InitRead(CacheReaderBase& cacher, size_t position, size_t size, size_t alignOrigin = SIZE_MAX)
    {
        m_Cacher = &cacher;
        m_AlignOrigin = alignOrigin == SIZE_MAX || alignOrigin > position ? position : alignOrigin;
        m_BlockSize = cacher.GetCacheSize();
        m_RangeStart = position;
        m_RangeEnd = position + size < position ? SIZE_MAX : position + size;
        m_Error = false;
        m_Block = kNoBlock;
        m_Begin = m_End = m_Current = nullptr;
        m_ErrorPosition = position;
        if (!CheckRange(position, 0))
            return;
        SetPosition(position);
    }
    void SetResourceImageGroup(const ResourceImageGroup& group) { m_Images = group; }
    // Chooses the image that FetchResourceImageData reads from (null for none).
    void SetActiveResourceImage(ResourceImage* image) { m_ActiveImage = image; }
    // Chooses the image of the group by its place ("resG", "res", "resS"); any other place chooses none.
    void SelectResourceImage(int which)
    {
        m_ActiveImage = which >= 0 && which < ResourceImageGroup::kImageCount ? m_Images.images[which] : nullptr;
    }

    // Reads one basic value; the fast path when it lies inside the locked block.
    template<class T>
    void Read(T& data)
    {
        if (m_End - m_Current >= ptrdiff_t(sizeof(T)))
        {
            std::memcpy(&data, m_Current, sizeof(T));
            m_Current += sizeof(T);
        }
        else
            Read(&data, sizeof(T));
    }
    // Reads size bytes, zero-filled when refused.
    __attribute__((noinline)) void Read(void* destination, size_t size)
    {
        if (size == 0)
            return;
        size_t position = GetAbsolutePosition();
        if (!CheckRange(position, size))
        {
            std::memset(destination, 0, size);
            return;
        }
        uint8_t* out = static_cast<uint8_t*>(destination);
        // The head up to the next block boundary.
        if (position % m_BlockSize != 0)
        {
            size_t head = std::min(size, m_BlockSize - position % m_BlockSize);
            ReadInsideBlock(out, position, head);
            out += head;
            position += head;
            size -= head;
        }
        // Whole blocks go straight from the source, bypassing the cache.
        if (size >= m_BlockSize)
        {
            size_t whole = (std::min(m_Cacher->GetFileLength(), position + size) - position) / m_BlockSize * m_BlockSize;
            if (whole > 0)
            {
                m_Cacher->Read(out, position, whole);
                out += whole;
                position += whole;
                size -= whole;
            }
        }
        while (size > 0)
        {
            size_t piece = std::min(size, m_BlockSize);
            ReadInsideBlock(out, position, piece);
            out += piece;
            position += piece;
            size -= piece;
        }
        MoveInsideLockedBlock(position);
    }
    // Moves forward by size bytes.
    void Skip(size_t size)
    {
        if (m_End - m_Current >= 0 && size <= size_t(m_End - m_Current))
            m_Current += size;
        else
            SetPosition(GetAbsolutePosition() + size);
    }
    // Rounds the position up to a multiple of 4 from the alignment origin, so a file reads alike at any
    // offset inside its source. The address may end up just past the block; the slow paths take over
    // from there.
    void Align()
    {
        if (m_Block == kNoBlock)
            return;
        size_t relative = GetAbsolutePosition() - m_AlignOrigin;
        m_Current += ((relative + 3) & ~size_t(3)) - relative;
    }
    // Checks the final position, unlocks the block and gives the absolute position.
    size_t EndReadGetPosition()
    {
        size_t position = GetAbsolutePosition();
        CheckRange(position, 0);
        UnlockBlock();
        return position;
    }

    // The absolute position in the source.
    size_t GetAbsolutePosition() const
    {
        if (m_Block == kNoBlock)
            return m_ErrorPosition;
        return size_t(m_Current - m_Begin) + m_Block * m_BlockSize;
    }
    // Bytes left before the range end (0 after an error).
    size_t GetRemainingBytes() const
    {
        size_t position = GetAbsolutePosition();
        return m_Error || position >= m_RangeEnd ? 0 : m_RangeEnd - position;
    }
    // True when size more bytes lie inside the range; otherwise the corrupted-file error is raised.
    // Counts read from data are checked with it before anything is allocated.
    bool CheckAvailable(size_t size) { return CheckRange(GetAbsolutePosition(), size); }
    bool HasError() const { return m_Error; }
    CacheReaderBase* GetCacher() const { return m_Cacher; }

    // The address of the active image's byte at offset, or null (reported) without an image or when
    // the data does not lie inside it.
    const uint8_t* FetchResourceImageData(size_t offset, size_t size);
    // Fills {a, b, the active image's path}.
    void GetResourceImageLocation(int32_t a, int32_t b, ResourceImageLocation& out) const;

private:
    static constexpr size_t kNoBlock = SIZE_MAX;

    // The range check; false (and the error raised once) when [position, position + size) is not
    // inside both the source and the object's range.
    bool CheckRange(size_t position, size_t size)
    {
        if (m_Error)
            return false;
        size_t end = position + size < position ? SIZE_MAX : position + size;
        size_t fileLength = m_Cacher ? m_Cacher->GetFileLength() : 0;
        if (end > fileLength)
            return RaiseError(end, ">", fileLength, position);
        if (end > m_RangeEnd)
            return RaiseError(end, ">", m_RangeEnd, position);
        if (position < m_RangeStart)
            return RaiseError(end, "<", m_RangeStart, position);
        return true;
    }
    __attribute__((noinline)) bool RaiseError(size_t end, const char* sign, size_t limit, size_t position)
    {
        EngineString text = Format("The file '%s' is corrupted! Remove it and launch zanth again!\n"
                                   "[Position out of bounds! %zu %s %zu]",
                                   m_Cacher ? m_Cacher->GetPathName() : "", end, sign, limit);
        LogMessage(text.c_str(), 0, "", 102, 0x11);
        m_Error = true;
        m_ErrorPosition = m_Block == kNoBlock ? position : GetAbsolutePosition();
        // Every later fast read now fails over to the slow path, which answers with zeros.
        m_End = m_Current;
        return false;
    }
    // The block that holds a position; a position at the very end of the data belongs to the last block.
    size_t BlockForPosition(size_t position) const
    {
        size_t block = position / m_BlockSize;
        if (block > 0 && position % m_BlockSize == 0 && position >= m_Cacher->GetFileLength())
            --block;
        return block;
    }
    void LockBlock(size_t block)
    {
        if (block == m_Block)
            return;
        UnlockBlock();
        m_Cacher->LockCacheBlock(block, &m_Begin, &m_End);
        m_Block = block;
        // Never let the fast path read past the object's end, in whichever block it ends.
        size_t blockStart = block * m_BlockSize;
        if (m_RangeEnd < blockStart + size_t(m_End - m_Begin))
            m_End = m_Begin + (m_RangeEnd > blockStart ? m_RangeEnd - blockStart : 0);
        if (m_Error)
            m_End = m_Begin;
    }
    void UnlockBlock()
    {
        if (m_Block == kNoBlock)
            return;
        m_ErrorPosition = GetAbsolutePosition();
        m_Cacher->UnlockCacheBlock(m_Block);
        m_Block = kNoBlock;
        m_Begin = m_End = m_Current = nullptr;
    }
    // Moves to an absolute position, locking its block.
    void SetPosition(size_t position)
    {
        if (!CheckRange(position, 0))
            return;
        size_t block = BlockForPosition(position);
        LockBlock(block);
        m_Current = m_Begin + (position - block * m_BlockSize);
    }
    // Places the address for a position in or just past the locked block without locking another.
    void MoveInsideLockedBlock(size_t position)
    {
        if (m_Block != kNoBlock && position >= m_Block * m_BlockSize && position <= (m_Block + 1) * m_BlockSize)
            m_Current = m_Begin + (position - m_Block * m_BlockSize);
        else
            SetPosition(position);
    }
    // Copies size bytes at position, all inside one block.
    void ReadInsideBlock(uint8_t* out, size_t position, size_t size)
    {
        size_t block = position / m_BlockSize;
        LockBlock(block);
        std::memcpy(out, m_Begin + (position - block * m_BlockSize), size);
        m_Current = m_Begin + (position - block * m_BlockSize) + size;
    }

    uint8_t* m_Current = nullptr;
    uint8_t* m_Begin = nullptr;
    uint8_t* m_End = nullptr;
    CacheReaderBase* m_Cacher = nullptr;
    size_t m_Block = kNoBlock;
    size_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    size_t m_AlignOrigin = 0;
    bool m_Error = false;
    size_t m_ErrorPosition = 0; // the position while no block is locked
    ResourceImage* m_ActiveImage = nullptr;
    ResourceImageGroup m_Images;
};

inline const uint8_t* CachedBlockReader::FetchResourceImageData(size_t offset, size_t size)
{
    if (m_ActiveImage == nullptr || m_ActiveImage->GetData() == nullptr)
    {
        EngineString text = EngineString("Resource image for '") + (m_Cacher ? m_Cacher->GetPathName() : "") +
                            "' couldn't be loaded!";
        LogMessage(text.c_str(), 0, "", 131, kLogModeError);
        return nullptr;
    }
    size_t imageSize = m_ActiveImage->GetSize();
    if (offset > imageSize || size > imageSize - offset)
    {
        EngineString text = Format("The file '%s' is corrupted! Remove it and launch zanth again!\n"
                                   "[Position out of bounds! %zu %s %zu]",
                                   m_ActiveImage->GetPath().c_str(), offset + size, ">", imageSize);
        LogMessage(text.c_str(), 0, "", 102, 0x11);
        return nullptr;
    }
    return m_ActiveImage->GetData() + offset;
}

inline void CachedBlockReader::GetResourceImageLocation(int32_t a, int32_t b, ResourceImageLocation& out) const
{
    out.offset = a;
    out.size = b;
    out.path = m_ActiveImage ? m_ActiveImage->GetPath() : EngineString();
}
