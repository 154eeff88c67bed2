// Web stream containers as a download delivers them: the header, then the body into the memory stream
// the loader would choose, fed whole or in pieces with the directory read as data arrives, finished and
// checked against a supplied CRC. Input: piece size (2 bytes, 0 = whole), CRC (4 bytes), the container.

#include <algorithm>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Runtime/Streaming/CompressedFileStream.h"
#include "Runtime/Streaming/UncompressedFileStream.h"
#include "Runtime/Streaming/WebStreamFormat.h"
#include "Runtime/Streaming/WebStreamWriter.h"

void ZanthFuzzInitialize() { EnsureEngineMemoryInitialized(); }

namespace
{
// Builds one seed: a container of three files behind the piece size and the CRC. The files cover
// long repeated contents, a path with doubled slashes and a "." part, and an empty file without
// data.
void AddContainer(FuzzSeeds& seeds, const char* name, bool compressed, uint16_t piece, bool withCRC)
{
    const std::string level = "level bytes of the first level, repeated: " + std::string(300, 'L');
    const std::string assets = "shared assets " + std::string(2000, 'a');
    const WebStreamSourceFile files[] = {{"level0", level.data(), level.size()},
                                         {"sub//dir/./sharedassets0.assets", assets.data(), assets.size()},
                                         {"empty", nullptr, 0}};
    WebStreamWriteSettings settings;
    settings.compressed = compressed;
    settings.compressionPreset = 1;
    settings.levelsBeforeReady = 2;
    DynamicArray<uint8_t> container;
    if (!WriteWebStream(files, std::size(files), settings, container))
        return;
    // Stays 0 without withCRC; otherwise it is the CRC of the file contents joined in the order of
    // the list.
    uint32_t crc = 0;
    if (withCRC)
    {
        ComputeCRC32 running;
        for (const WebStreamSourceFile& file : files)
            running.Update(static_cast<const uint8_t*>(file.data), file.size);
        crc = running.Final();
    }
    FuzzInputWriter input;
    // The order and widths must match the Take calls in ZanthFuzzOneInput: two bytes, four bytes,
    // then the rest.
    input.Put(piece).Put(crc).Append(container.data(), container.size());
    seeds.Add(name, input.Bytes().data(), input.Bytes().size());
}
} // namespace

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    AddContainer(seeds, "lzma-whole", true, 0, true);
    AddContainer(seeds, "lzma-pieces", true, 7, false);
    AddContainer(seeds, "raw-whole", false, 0, true);
    AddContainer(seeds, "raw-bytes", false, 1, false);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const size_t piece = input.Take<uint16_t>();
    const uint32_t crc = input.Take<uint32_t>();
    const uint8_t* begin = input.Rest();
    const uint8_t* end = begin + input.RestSize();

    WebStreamHeader header;
    if (ParseWebStreamHeader(header, begin, end) != kWebStreamParsed)
        return 0;
    const uint8_t* body = begin + header.headerSize;
    FileStream* stream;
    if (header.compressed)
        stream = ZANTH_NEW(CompressedFileStreamMemory, kMemFile)();
    else
        stream = ZANTH_NEW(UncompressedFileStream, kMemFile)(
            header.completeFileSize >= header.headerSize ? header.completeFileSize - header.headerSize : 0);
    stream->SetSuppliedCRC(crc);
    for (const uint8_t* at = body; at < end && !stream->HasError();)
    {
        // Clipped to what is left and at least 1 while at < end, so the loop moves forward. With
        // 10 bytes left and a piece of 7, the lengths are 7 and then 3.
        const size_t length = std::min<size_t>(piece == 0 ? size_t(end - at) : piece, size_t(end - at));
        stream->Write(at, length);
        at += length;
        // The directory is tried after every write, so incomplete directories are exercised too.
        stream->ReadDirectoryFromBlocks(true);
        stream->GetAvailableSize();
    }
    // A stream gets either Abort or Finish, and its entries are asked for after both.
    if (stream->HasError())
        stream->Abort();
    else
        stream->Finish();
    stream->GetEntries();
    ZANTH_DELETE(stream, kMemFile);
    return 0;
}
