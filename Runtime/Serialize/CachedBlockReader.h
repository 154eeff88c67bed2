#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"

// Reads one object's bytes as a window into the cache blocks of a block source. Every access outside
// the object's range [start, end) is refused: the first one logs the corrupted-file message, and from
// then on every read of this reader yields zeros. Small reads inside the locked block are one
// comparison and a copy; everything else takes the slow path. Exactly one block is locked between
// InitRead and EndReadGetPosition. A run of ranges (NextRange, EndRangeGetPosition, EndRun) keeps that
// block locked from one range to the next; every range is still checked at its start and confined to
// its own bytes, and an error in one range does not carry into the next.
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
    void InitRead(CacheReaderBase& cacher, size_t position, size_t size, size_t alignOrigin = SIZE_MAX);
    // Starts the next range of a run as InitRead does, keeping the locked block when it holds the
    // range's start (no active resource image, no error).
    void NextRange(CacheReaderBase& cacher, size_t position, size_t size, size_t alignOrigin = SIZE_MAX)
    {
        m_ActiveImage = nullptr;
        // The locked block serves when it holds the start (or ends there); a block's bytes lie in the
        // source, so the start does too. The source's block size and length are those the run started
        // with. The position while no block is locked is set when the block is let go.
        const size_t offset = position - m_BlockStart;
        if (m_Block == kNoBlock || &cacher != m_Cacher || offset > size_t(m_BlockEnd - m_Begin))
        {
            NextRangeSlow(cacher, position, size, alignOrigin);
            return;
        }
        m_AlignOrigin = alignOrigin == SIZE_MAX || alignOrigin > position ? position : alignOrigin;
        m_BlockFromAlignOrigin = m_BlockStart - m_AlignOrigin;
        m_RangeStart = position;
        m_RangeEnd = position + size < position ? SIZE_MAX : position + size;
        m_Error = false;
        m_Current = m_Begin + offset;
        const bool endsInBlock = m_RangeEnd - m_BlockStart <= size_t(m_BlockEnd - m_Begin);
        m_End = endsInBlock ? m_Begin + (m_RangeEnd - m_BlockStart) : m_BlockEnd;
        m_RangeEndInBlock = endsInBlock ? m_End : nullptr;
    }
    // Checks the final position as EndReadGetPosition does and gives it, keeping the block locked.
    size_t EndRangeGetPosition()
    {
        size_t position = GetAbsolutePosition();
        CheckRange(position, 0);
        return position;
    }
    // True when a range of a run was read to its very end inside the block it started in, with no
    // error: what EndRangeGetPosition would find sound, without its checks. False says nothing; the
    // caller asks EndRangeGetPosition.
    bool EndedAtRangeEnd() const { return m_RangeEndInBlock != nullptr && m_Current == m_RangeEndInBlock; }
    // Unlocks the block a run kept.
    void EndRun() { UnlockBlock(); }
    void SetResourceImageGroup(const ResourceImageGroup& group) { m_Images = group; }
    // Chooses the image that FetchResourceImageData reads from (null for none).
    void SetActiveResourceImage(ResourceImage* image) { m_ActiveImage = image; }
    bool HasActiveResourceImage() const { return m_ActiveImage != nullptr; }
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
    void Read(void* destination, size_t size);
    // The same, with the fast path of a basic value: one copy when the bytes lie inside the locked block.
    void ReadInline(void* destination, size_t size)
    {
        if (m_End - m_Current >= ptrdiff_t(size))
        {
            std::memcpy(destination, m_Current, size);
            m_Current += size;
        }
        else
            Read(destination, size);
    }
    // The address of the next size bytes when they lie inside the locked block (the position stays),
    // else null.
    const uint8_t* PeekInsideBlock(size_t size) const
    {
        return m_End - m_Current >= ptrdiff_t(size) ? m_Current : nullptr;
    }
    // Hands the next size bytes to sink(bytes, count) piece by piece, straight from the blocks that
    // hold them, so that a caller can append them without clearing room first; false, with nothing
    // handed, when the range is refused.
    template<class Sink>
    bool ReadPieces(size_t size, Sink&& sink)
    {
        size_t position = GetAbsolutePosition();
        if (size == 0 || !CheckRange(position, size))
            return size == 0;
        while (size > 0)
        {
            size_t length;
            const uint8_t* piece = LockPiece(position, size, length);
            sink(piece, length);
            position += length;
            size -= length;
        }
        MoveInsideLockedBlock(position);
        return true;
    }
    // Moves forward by size bytes.
    void Skip(size_t size)
    {
        if (m_End - m_Current >= 0 && size <= size_t(m_End - m_Current))
            m_Current += size;
        else
            SetPosition(GetAbsolutePosition() + size);
    }
    // Skip for size bytes that PeekInsideBlock gave.
    void SkipInsideBlock(size_t size) { m_Current += size; }
    // Skip and Align for size bytes that PeekInsideBlock gave.
    void SkipAndAlignInsideBlock(size_t size)
    {
        m_Current += size;
        m_Current += (0 - (size_t(m_Current - m_Begin) + m_BlockFromAlignOrigin)) & 3;
    }
    // Rounds the position up to a multiple of 4 from the alignment origin, so a file reads alike at any
    // offset inside its source. The address may end up just past the block; the slow paths take over
    // from there.
    void Align()
    {
        if (m_Block == kNoBlock)
            return;
        size_t relative = size_t(m_Current - m_Begin) + m_BlockFromAlignOrigin;
        m_Current += (0 - relative) & 3;
    }
    // Checks the final position, unlocks the block and gives the absolute position.
    size_t EndReadGetPosition();

    // The absolute position in the source.
    size_t GetAbsolutePosition() const
    {
        if (m_Block == kNoBlock)
            return m_ErrorPosition;
        return size_t(m_Current - m_Begin) + m_BlockStart;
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
        if (end > m_FileLength)
            return RaiseError(end, ">", m_FileLength, position);
        if (end > m_RangeEnd)
            return RaiseError(end, ">", m_RangeEnd, position);
        if (position < m_RangeStart)
            return RaiseError(end, "<", m_RangeStart, position);
        return true;
    }
    bool RaiseError(size_t end, const char* sign, size_t limit, size_t position);
    // NextRange for a start the locked block does not hold: the set-up of InitRead.
    __attribute__((noinline)) void NextRangeSlow(CacheReaderBase& cacher, size_t position, size_t size, size_t alignOrigin);
    // The block that holds a position; a position at the very end of the data belongs to the last block.
    size_t BlockForPosition(size_t position) const;
    void LockBlock(size_t block);
    // The fast path's end: the locked block's end or the range's end, whichever comes first (the
    // current address after an error).
    void LimitToRange();
    void UnlockBlock();
    // Moves to an absolute position, locking its block.
    void SetPosition(size_t position);
    // Places the address for a position in or just past the locked block without locking another.
    void MoveInsideLockedBlock(size_t position);
    // Copies size bytes at position, all inside one block.
    void ReadInsideBlock(uint8_t* out, size_t position, size_t size);
    // Locks the block of position and gives the address of position there and the length of the
    // piece (at most size bytes) the block holds from it.
    const uint8_t* LockPiece(size_t position, size_t size, size_t& length);

    uint8_t* m_Current = nullptr;
    uint8_t* m_Begin = nullptr;
    uint8_t* m_End = nullptr;
    uint8_t* m_BlockEnd = nullptr; // one past the locked block's last valid byte
    CacheReaderBase* m_Cacher = nullptr;
    size_t m_Block = kNoBlock;
    size_t m_BlockStart = 0; // the locked block's first position
    size_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_AlignOrigin = 0;
    // The locked block's start less the alignment origin (modulo 2^64: only its low bits count).
    size_t m_BlockFromAlignOrigin = 0;
    size_t m_RangeEnd = 0;
    // The source's length, read once a range: a source never changes length while it is read.
    size_t m_FileLength = 0;
    bool m_Error = false;
    size_t m_ErrorPosition = 0; // the position while no block is locked
    ResourceImage* m_ActiveImage = nullptr;
    ResourceImageGroup m_Images;
    // The address of the range's end when NextRange found it inside the locked block; null once the
    // block changes or an error is raised, and for ranges begun otherwise.
    uint8_t* m_RangeEndInBlock = nullptr;
};
