#pragma once

#include "Foundation/Memory/MemoryLabel.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Serialize/CacheReaderBase.h"

// Block sink in memory: blocks of 256 bytes under the given label, their list under the File label.
// Read back with a MemoryCacherReadBlocks over GetBlocks().
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemoryLabel blockLabel);
    ~BlockMemoryCacheWriter() override;

    // Stores the size and trims or extends the list to size / 256 + 1 blocks.
    bool CompleteWriting(size_t size) override;
    int LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Size; }

    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    void ResizeBlocks(size_t count);

    uint32_t m_Size = 0;
    int m_LockCount = 0;
    MemoryLabel m_BlockLabel;
    DynamicArray<uint8_t*> m_Blocks{kMemFile};
};
