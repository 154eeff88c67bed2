#include "Runtime/Serialize/CachedBlockReader.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/Serialize/ResourceImage.h"

namespace
{
// Message code of the engine's log for a read outside a file's bytes ("The file '...' is corrupted!").
constexpr int kCorruptedFileMessageCode = 102;
} // namespace

void CachedBlockReader::InitRead(CacheReaderBase& cacher, size_t position, size_t size, size_t alignOrigin)
{
    m_Cacher = &cacher;
    m_AlignOrigin = alignOrigin == SIZE_MAX || alignOrigin > position ? position : alignOrigin;
    m_BlockSize = cacher.GetCacheSize();
    m_FileLength = cacher.GetFileLength();
    m_RangeStart = position;
    m_RangeEnd = position + size < position ? SIZE_MAX : position + size;
    m_Error = false;
    m_Block = kNoBlock;
    m_Begin = m_End = m_BlockEnd = m_Current = nullptr;
    m_RangeEndInBlock = nullptr;
    m_ErrorPosition = position;
    if (!CheckRange(position, 0))
        return;
    SetPosition(position);
}

void CachedBlockReader::NextRangeSlow(CacheReaderBase& cacher, size_t position, size_t size, size_t alignOrigin)
{
    UnlockBlock();
    InitRead(cacher, position, size, alignOrigin);
}

void CachedBlockReader::Read(void* destination, size_t size)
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
        size_t whole = (std::min(m_FileLength, position + size) - position) / m_BlockSize * m_BlockSize;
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

size_t CachedBlockReader::EndReadGetPosition()
{
    size_t position = GetAbsolutePosition();
    CheckRange(position, 0);
    UnlockBlock();
    return position;
}

bool CachedBlockReader::RaiseError(size_t end, const char* sign, size_t limit, size_t position)
{
    EngineString text = Format("The file '%s' is corrupted! Remove it and launch zanth again!\n"
                               "[Position out of bounds! %zu %s %zu]",
                               m_Cacher ? m_Cacher->GetPathName() : "", end, sign, limit);
    LogMessage(text.c_str(), 0, "", kCorruptedFileMessageCode, kLogModeFatalError);
    m_Error = true;
    m_RangeEndInBlock = nullptr;
    m_ErrorPosition = m_Block == kNoBlock ? position : GetAbsolutePosition();
    // Every later fast read now fails over to the slow path, which answers with zeros.
    m_End = m_Current;
    return false;
}

size_t CachedBlockReader::BlockForPosition(size_t position) const
{
    size_t block = position / m_BlockSize;
    if (block > 0 && position % m_BlockSize == 0 && position >= m_FileLength)
        --block;
    return block;
}

void CachedBlockReader::LockBlock(size_t block)
{
    if (block == m_Block)
        return;
    UnlockBlock();
    m_RangeEndInBlock = nullptr;
    m_Cacher->LockCacheBlock(block, &m_Begin, &m_BlockEnd);
    m_Block = block;
    m_BlockStart = block * m_BlockSize;
    m_BlockFromAlignOrigin = m_BlockStart - m_AlignOrigin;
    m_Current = m_Begin;
    LimitToRange();
}

void CachedBlockReader::LimitToRange()
{
    // Never let the fast path read past the object's end, in whichever block it ends.
    m_End = m_BlockEnd;
    if (m_RangeEnd < m_BlockStart + size_t(m_End - m_Begin))
        m_End = m_Begin + (m_RangeEnd > m_BlockStart ? m_RangeEnd - m_BlockStart : 0);
    if (m_Error)
        m_End = m_Current;
}

void CachedBlockReader::UnlockBlock()
{
    if (m_Block == kNoBlock)
        return;
    m_ErrorPosition = GetAbsolutePosition();
    m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = kNoBlock;
    m_Begin = m_End = m_BlockEnd = m_Current = nullptr;
    m_RangeEndInBlock = nullptr;
}

void CachedBlockReader::SetPosition(size_t position)
{
    if (!CheckRange(position, 0))
        return;
    size_t block = BlockForPosition(position);
    LockBlock(block);
    m_Current = m_Begin + (position - block * m_BlockSize);
}

void CachedBlockReader::MoveInsideLockedBlock(size_t position)
{
    if (m_Block != kNoBlock && position >= m_Block * m_BlockSize && position <= (m_Block + 1) * m_BlockSize)
        m_Current = m_Begin + (position - m_Block * m_BlockSize);
    else
        SetPosition(position);
}

void CachedBlockReader::ReadInsideBlock(uint8_t* out, size_t position, size_t size)
{
    size_t block = position / m_BlockSize;
    LockBlock(block);
    std::memcpy(out, m_Begin + (position - block * m_BlockSize), size);
    m_Current = m_Begin + (position - block * m_BlockSize) + size;
}

const uint8_t* CachedBlockReader::LockPiece(size_t position, size_t size, size_t& length)
{
    size_t block = position / m_BlockSize;
    LockBlock(block);
    size_t offset = position - block * m_BlockSize;
    length = std::min(size, m_BlockSize - offset);
    m_Current = m_Begin + offset + length;
    return m_Begin + offset;
}

const uint8_t* CachedBlockReader::FetchResourceImageData(size_t offset, size_t size)
{
    if (m_ActiveImage == nullptr || m_ActiveImage->GetData() == nullptr)
    {
        EngineString text = EngineString("Resource image for '") + (m_Cacher ? m_Cacher->GetPathName() : "") +
                            "' couldn't be loaded!";
        ZANTH_LOG_ERROR("%s", text.c_str());
        return nullptr;
    }
    size_t imageSize = m_ActiveImage->GetSize();
    if (offset > imageSize || size > imageSize - offset)
    {
        EngineString text = Format("The file '%s' is corrupted! Remove it and launch zanth again!\n"
                                   "[Position out of bounds! %zu %s %zu]",
                                   m_ActiveImage->GetPath().c_str(), offset + size, ">", imageSize);
        LogMessage(text.c_str(), 0, "", kCorruptedFileMessageCode, kLogModeFatalError);
        return nullptr;
    }
    return m_ActiveImage->GetData() + offset;
}

void CachedBlockReader::GetResourceImageLocation(int32_t a, int32_t b, ResourceImageLocation& out) const
{
    out.offset = a;
    out.size = b;
    out.path = m_ActiveImage ? m_ActiveImage->GetPath() : EngineString();
}
