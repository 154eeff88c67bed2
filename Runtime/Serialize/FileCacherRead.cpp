/*
 * Serves a file's blocks from a small map of heap buffers, each filled when it is first locked.
 * LockCacheBlock finds or loads a block and counts the lock; UnlockCacheBlock lowers the count and
 * trims a cache that has grown over its maximum. Both try m_Last before searching the map, so
 * eviction has to keep that iterator valid. Read bypasses the blocks and goes straight to the
 * file.
 */
#include "Runtime/Serialize/FileCacherRead.h"

#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Strings/Format.h"

FileCacherRead::FileCacherRead(const char* path, size_t blockSize, size_t maxCachedBlocks)
    : m_BlockSize(blockSize), m_MaxBlocks(maxCachedBlocks), m_Path(PathToAbsolutePath(path))
{
    m_FileSize = ::GetFileLength(m_Path);
    if (!m_File.Open(m_Path, kReadPermission, kSilentReturnOnOpenFail))
    {
        // A zero length leaves every block without valid bytes, so later locks give empty ranges.
        m_FileSize = 0;
        EngineString text = Format("Could not open file %s for read", m_Path.c_str());
        ZANTH_LOG_ERROR("%s", text.c_str());
    }
}

FileCacherRead::~FileCacherRead()
{
    for (auto& [index, block] : m_Blocks)
        ZANTH_FREE(kMemFile, block.data);
    m_Blocks.clear();
    m_File.Close();
}

bool FileCacherRead::FreeLeastRecentlyUsed()
{
    BlockMap::iterator oldest = m_Blocks.end();
    for (BlockMap::iterator it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
        if (it->second.lockCount == 0 && (oldest == m_Blocks.end() || it->second.lastUsed < oldest->second.lastUsed))
            oldest = it;
    if (oldest == m_Blocks.end())
        return false;
    ZANTH_FREE(kMemFile, oldest->second.data);
    // Erasing invalidates this iterator, and the next lock or unlock would read through it.
    if (oldest == m_Last)
        m_Last = m_Blocks.end();
    m_Blocks.erase(oldest);
    return true;
}

void FileCacherRead::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    BlockMap::iterator it = m_Last != m_Blocks.end() && m_Last->first == block ? m_Last : m_Blocks.find(block);
    if (it == m_Blocks.end())
    {
        if (m_Blocks.size() >= m_MaxBlocks)
            FreeLeastRecentlyUsed();
        CacheBlock cached = {static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemFile, m_BlockSize, 16)), block, 0, 0};
        // The last block may be short: a 10000-byte file in 7168-byte blocks has 2832 valid bytes
        // in block 1, and the end address stops there.
        size_t valid = ValidBytes(block);
        if (valid > 0)
        {
            size_t read = m_File.IsOpen() ? m_File.Read(int(block * m_BlockSize), cached.data, valid) : 0;
            if (read < valid)
                std::memset(cached.data + read, 0, valid - read);
        }
        it = m_Blocks.emplace(block, cached).first;
    }
    m_Last = it;
    it->second.lastUsed = ++m_UseCounter;
    ++it->second.lockCount;
    *begin = it->second.data;
    *end = it->second.data + ValidBytes(block);
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    BlockMap::iterator it = m_Last != m_Blocks.end() && m_Last->first == block ? m_Last : m_Blocks.find(block);
    if (it == m_Blocks.end() || it->second.lockCount == 0)
        return;
    // Trims only above the maximum, so a block just unlocked normally stays cached for the next
    // lock.
    if (--it->second.lockCount == 0 && m_Blocks.size() > m_MaxBlocks)
        FreeLeastRecentlyUsed();
}

void FileCacherRead::Read(void* destination, size_t position, size_t size)
{
    // The first test keeps the subtraction from wrapping; comparing position + size instead could
    // overflow for huge sizes.
    if (position > m_FileSize || m_FileSize - position < size)
    {
        LogAtSite(ZANTH_LOG_SITE, kLogModeFatalErrorNoStackTrace, "m_FileSize - position < size");
        // Only the bytes the file has; the rest reads as zeros.
        size_t available = position > m_FileSize ? 0 : m_FileSize - position;
        std::memset(static_cast<uint8_t*>(destination) + available, 0, size - available);
        size = available;
    }
    if (size == 0)
        return;
    size_t read = m_File.IsOpen() ? m_File.Read(int(position), destination, size) : 0;
    if (read < size)
        std::memset(static_cast<uint8_t*>(destination) + read, 0, size - read);
}
