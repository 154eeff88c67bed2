/*
 * Assembles a web stream container in memory: signature and versions, level table, sizes, then the
 * body. The body is a directory followed by the file contents, either raw or run through the LZMA
 * encoder. Numbers in the header and directory are written big-endian, while the size inside the
 * LZMA header is little-endian. Sizes that depend on later content are appended as zero and
 * patched once the header is complete.
 */
#include "Runtime/Streaming/WebStreamWriter.h"

#include <algorithm>
#include <cstring>
#include <lzma.h>

#include "Runtime/Streaming/WebStreamFormat.h"

namespace
{
void AppendBytes(DynamicArray<uint8_t>& out, const void* data, size_t size)
{
    const size_t at = out.size();
    out.resize_uninitialized(at + size);
    if (size > 0)
        std::memcpy(out.data() + at, data, size);
}

void AppendText(DynamicArray<uint8_t>& out, const char* text) { AppendBytes(out, text, std::strlen(text) + 1); }

void AppendBigEndian(DynamicArray<uint8_t>& out, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    AppendBytes(out, bytes, 4);
}

void PutBigEndian(DynamicArray<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value >> 24);
    out[at + 1] = uint8_t(value >> 16);
    out[at + 2] = uint8_t(value >> 8);
    out[at + 3] = uint8_t(value);
}
}

bool BuildWebStreamBodyData(const WebStreamSourceFile* files, size_t count, DynamicArray<uint8_t>& out)
{
    // The count takes 4 bytes and each entry its name, a zero byte and two 32-bit numbers. A
    // single 10-byte file named "ab" gives 4 + 2 + 1 + 8 = 15, so its data starts at offset 15 of
    // a 25-byte body.
    uint64_t directorySize = 4;
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
    {
        directorySize += files[i].name.size() + 1 + 8;
        total += files[i].size;
    }
    // Checked on the 64-bit sums, before the offsets and sizes are narrowed to 32 bits.
    if (directorySize + total > kMaxWebStreamDataSize)
        return false;

    out.clear();
    out.reserve(size_t(directorySize + total));
    AppendBigEndian(out, uint32_t(count));
    uint32_t offset = uint32_t(directorySize);
    for (size_t i = 0; i < count; ++i)
    {
        AppendBytes(out, files[i].name.data(), files[i].name.size());
        out.push_back(0);
        AppendBigEndian(out, offset);
        AppendBigEndian(out, uint32_t(files[i].size));
        offset += uint32_t(files[i].size);
    }
    for (size_t i = 0; i < count; ++i)
        AppendBytes(out, files[i].data, files[i].size);
    return true;
}

bool CompressLzmaAlone(const void* data, size_t size, uint32_t preset, DynamicArray<uint8_t>& out)
{
    lzma_options_lzma options;
    // This liblzma call returns true for an unsupported preset.
    if (lzma_lzma_preset(&options, preset))
        return false;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        return false;

    out.clear();
    out.resize_uninitialized(size + size / 2 + 65536);
    stream.next_in = static_cast<const uint8_t*>(data);
    stream.avail_in = size;
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret result;
    // LZMA_OK means the encoder still has output to deliver. The array is doubled and next_out set
    // again from data(), because growing may move the block.
    while ((result = lzma_code(&stream, LZMA_FINISH)) == LZMA_OK)
    {
        const size_t used = out.size() - stream.avail_out;
        out.resize_uninitialized(out.size() * 2);
        stream.next_out = out.data() + used;
        stream.avail_out = out.size() - used;
    }
    const size_t used = out.size() - stream.avail_out;
    lzma_end(&stream);
    // The patch below writes bytes 5 to 12, so output shorter than a header is refused.
    if (result != LZMA_STREAM_END || used < kLzmaHeaderSize)
        return false;
    out.resize_uninitialized(used);
    // The encoder leaves the size unknown; readers expect it in the header.
    for (int i = 0; i < 8; ++i)
        out[5 + i] = i < 4 ? uint8_t(uint64_t(size) >> (8 * i)) : 0;
    return true;
}

bool WriteWebStream(const WebStreamSourceFile* files, size_t count, const WebStreamWriteSettings& settings,
                    DynamicArray<uint8_t>& out)
{
    // Both steps that can fail fill local arrays, so out keeps its old content when false is
    // returned.
    DynamicArray<uint8_t> bodyData(kMemFile);
    if (!BuildWebStreamBodyData(files, count, bodyData))
        return false;
    DynamicArray<uint8_t> compressed(kMemFile);
    if (settings.compressed &&
        !CompressLzmaAlone(bodyData.data(), bodyData.size(), settings.compressionPreset, compressed))
        return false;
    const DynamicArray<uint8_t>& body = settings.compressed ? compressed : bodyData;

    // One level per file: a level is ready once its file is decoded.
    DynamicArray<uint32_t> levelEnds(kMemFile);
    // Subtracting all file sizes leaves the directory's size. With a directory of 30 bytes and
    // files of 10 and 20, the level ends become 40 and 60, counted in uncompressed bytes.
    uint32_t end = uint32_t(bodyData.size());
    for (size_t i = 0; i < count; ++i)
        end -= uint32_t(files[i].size);
    for (size_t i = 0; i < count; ++i)
        levelEnds.push_back(end += uint32_t(files[i].size));
    // Without files, a single level covers the directory alone.
    if (levelEnds.empty())
        levelEnds.push_back(uint32_t(bodyData.size()));

    out.clear();
    AppendText(out, settings.compressed ? kWebStreamSignatureCompressed : kWebStreamSignatureRaw);
    AppendBigEndian(out, settings.formatVersion);
    AppendText(out, settings.firstVersion);
    AppendText(out, settings.secondVersion);
    AppendBigEndian(out, 0);
    const size_t headerSizeAt = out.size();
    AppendBigEndian(out, 0);
    AppendBigEndian(out, std::min<uint32_t>(settings.levelsBeforeReady, uint32_t(levelEnds.size())));
    AppendBigEndian(out, uint32_t(levelEnds.size()));
    for (uint32_t levelEnd : levelEnds)
    {
        AppendBigEndian(out, uint32_t(body.size())); // compressed end: not used by readers
        AppendBigEndian(out, levelEnd);
    }
    const size_t fileSizeAt = out.size();
    if (settings.formatVersion >= 2)
        AppendBigEndian(out, 0);
    if (settings.formatVersion >= 3)
        AppendBigEndian(out, 0);
    const uint32_t headerSize = uint32_t(out.size());
    PutBigEndian(out, headerSizeAt, headerSize);
    // Only now are both parts of the sum known; before version 2 the header has no such field.
    if (settings.formatVersion >= 2)
        PutBigEndian(out, fileSizeAt, headerSize + uint32_t(body.size()));
    AppendBytes(out, body.data(), body.size());
    return true;
}
