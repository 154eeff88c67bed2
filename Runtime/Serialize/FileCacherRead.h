#pragma once

#include <cstdint>
#include <map>

#include "Foundation/Files/File.h"
#include "Runtime/Serialize/CacheReaderBase.h"

// Block source over a file on disk: keeps at most the maximum number of blocks, dropping the least
// recently used unlocked one; while blocks are locked the cache may hold more.
class FileCacherRead : public CacheReaderBase
{
public:
    // Serialized files use 7168-byte blocks and at most 2 cached blocks.
    static constexpr size_t kDefaultBlockSize = 7168;
    static constexpr size_t kDefaultMaxBlocks = 2;

    // Opens the file (made absolute); a file that cannot be opened is reported and reads as zeros.
    FileCacherRead(const char* path, size_t blockSize = kDefaultBlockSize, size_t maxCachedBlocks = kDefaultMaxBlocks);
    ~FileCacherRead() override;

    void Read(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return m_Path.c_str(); }
    size_t GetFileLength() const override { return m_FileSize; }

    // Number of blocks in memory.
    size_t GetCachedBlockCount() const { return m_Blocks.size(); }
    bool IsOpen() const { return m_File.IsOpen(); }

private:
    struct CacheBlock
    {
        uint8_t* data;
        size_t block;
        int lockCount;
        uint64_t lastUsed;
    };
    size_t ValidBytes(size_t block) const
    {
        size_t start = block * m_BlockSize;
        return start >= m_FileSize ? 0 : (m_FileSize - start < m_BlockSize ? m_FileSize - start : m_BlockSize);
    }
    // Frees the least recently used unlocked block; false when every block is locked.
    bool FreeLeastRecentlyUsed();

    typedef std::map<size_t, CacheBlock, std::less<size_t>, StlAllocator<std::pair<const size_t, CacheBlock>, kMemFile>> BlockMap;
    BlockMap m_Blocks;
    // The block locked last: objects read one after another mostly lie in the same block.
    BlockMap::iterator m_Last = m_Blocks.end();
    size_t m_BlockSize;
    size_t m_MaxBlocks;
    size_t m_FileSize = 0;
    uint64_t m_UseCounter = 0;
    EngineString m_Path;
    File m_File;
};
