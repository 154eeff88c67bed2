#pragma once

#include "Runtime/Serialize/CacheReaderBase.h"

// Block source over memory blocks owned by someone else (web streams, bundles, the clone writer).
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    // Memory blocks of web streams and bundles.
    static constexpr size_t kWebStreamBlockSize = 102400;

    MemoryCacherReadBlocks(uint8_t* const* blocks, size_t totalSize, size_t blockSize);

    void Read(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "none"; }
    size_t GetFileLength() const override { return m_TotalSize; }
    void* GetAddressOfMemory() override { return m_Blocks ? m_Blocks[0] : nullptr; }

private:
    uint8_t* const* m_Blocks;
    size_t m_TotalSize;
    size_t m_BlockSize;
};
