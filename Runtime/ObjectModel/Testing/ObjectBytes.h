#pragma once

// Test and fuzz helper: an object's fields written with the binary write stream into memory, and bytes
// read back into an object with the binary read stream.

#include <cstdint>
#include <vector>

#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

inline std::vector<uint8_t> WriteObjectBytes(Object& object, uint32_t flags = 0)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer writer(flags);
    writer.SetCacheWriter(sink);
    object.TransferWrite(writer);
    writer.CompleteWriting();
    std::vector<uint8_t> bytes(sink.GetFileLength());
    MemoryCacherReadBlocks(sink.GetBlocks(), bytes.size(), BlockMemoryCacheWriter::kBlockSize)
        .Read(bytes.data(), 0, bytes.size());
    return bytes;
}

// Reads from a copy in one block of exactly the input's size, so a read past the end is a sanitizer
// error rather than a look at the next block. Answers where the reader stopped.
inline size_t ReadObjectBytes(Object& object, const uint8_t* data, size_t size, uint32_t flags = 0)
{
    std::vector<uint8_t> copy(data, data + size);
    uint8_t* blocks[1] = {copy.data()};
    MemoryCacherReadBlocks cacher(blocks, size, size > 0 ? size : 1);
    BinaryReadTransfer reader(flags);
    reader.GetCachedReader().InitRead(cacher, 0, size);
    object.TransferRead(reader);
    return reader.GetCachedReader().EndReadGetPosition();
}

inline size_t ReadObjectBytes(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    return ReadObjectBytes(object, bytes.data(), bytes.size(), flags);
}
