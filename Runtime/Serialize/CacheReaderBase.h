#pragma once

#include <cstddef>
#include <cstdint>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"

// A source of fixed-size cache blocks under the cached block reader.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;
    // Copies size bytes at position.
    virtual void Read(void* destination, size_t position, size_t size) = 0;
    // Makes a block resident: the address of its first byte and one past its last valid byte.
    virtual void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    // Releases one lock of the block.
    virtual void UnlockCacheBlock(size_t block) = 0;
    // The block size in bytes.
    virtual size_t GetCacheSize() const = 0;
    // The path, for messages.
    virtual const char* GetPathName() const = 0;
    // Total bytes available.
    virtual size_t GetFileLength() const = 0;
    // Address of the first byte for readers whose data is one memory area; others log and give null.
    virtual void* GetAddressOfMemory()
    {
        ZANTH_LOG_ERROR("GetAddressOfMemory called on CacheReaderBase which does not support it");
        return nullptr;
    }
};

// A sink of fixed-size cache blocks under the cached block writer.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;
    // Records the final size; true on success.
    virtual bool CompleteWriting(size_t size) = 0;
    // False for writers that are not files.
    virtual bool IsFileWriter() const { return false; }
    // Makes a block writable: the address of its first byte and one past its last; the new lock count.
    virtual int LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // Not supported by default: logs and gives null.
    virtual void* GetAddressOfMemory()
    {
        ZANTH_LOG_ERROR("GetAddressOfMemory called on CacheWriterBase which does not support it");
        return nullptr;
    }
};

// The generic Read of block sources: copies [position, position + size) block by block through
// lock and unlock.
void ReadFileCache(CacheReaderBase& cacher, void* destination, size_t position, size_t size);
