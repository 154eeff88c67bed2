/*
 * Decodes a web stream body that arrives in arbitrary pieces. Write first gathers the 13-byte LZMA
 * header, which creates the decoder and the output buffer, and then decodes the remaining input
 * step by step into that buffer. Each step is handed to ProcessDecompressed before the count of
 * available bytes is raised, so a reader that sees the count also finds the bytes. The memory
 * variant copies the steps into blocks allocated on demand. An error stops further decoding, and
 * Finish or Abort frees the decoder while the blocks live on until destruction.
 */
#include "Runtime/Streaming/CompressedFileStream.h"

#include <algorithm>
#include <cstring>
#include <lzma.h>
#include <new>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/Streaming/WebStreamFormat.h"
#include "Runtime/Streaming/WebStreamLzmaAllocator.h"

// Most memory one decoder may take; a header asking for more is refused.
static constexpr uint64_t kDecoderMemoryLimit = 256ull << 20;

struct LzmaDecoderState
{
    lzma_stream stream = LZMA_STREAM_INIT;
};

CompressedFileStream::CompressedFileStream() = default;

CompressedFileStream::~CompressedFileStream() { ReleaseDecoder(); }

// Can be called repeatedly and on a half-built decoder: each pointer is tested and cleared, so the
// destructor may follow Finish or a failed header.
void CompressedFileStream::ReleaseDecoder()
{
    if (m_Buffer != nullptr)
    {
        ZANTH_FREE(kMemFile, m_Buffer);
        m_Buffer = nullptr;
    }
    if (m_Decoder != nullptr)
    {
        // Must precede the delete, as the stream holds the only way to the memory liblzma
        // allocated.
        lzma_end(&m_Decoder->stream);
        ZANTH_DELETE(m_Decoder, kMemFile);
        m_Decoder = nullptr;
    }
    m_DecoderReady = false;
}

bool CompressedFileStream::CheckLzmaHeaderRead()
{
    // An earlier error is kept and not replaced by the short-header message.
    if (m_DecoderReady || HasError())
        return !HasError();
    SetError(Format("Invalid Zanth Web File (LZMA header to short, got %d, needed %d).", int(m_HeaderBytes),
                    int(kLzmaHeaderSize)).c_str());
    return false;
}

// Advances data and length past the bytes it takes, so the caller can decode what follows the
// header in the same write. If 5 bytes arrive first, they are stored and false is returned; the
// next write supplies the other 8. False thus means either "more needed" or an error, and Write
// stops in both cases.
bool CompressedFileStream::ReadLzmaHeader(const uint8_t*& data, size_t& length)
{
    // A header cut over several writes is gathered first.
    const size_t take = std::min(length, kLzmaHeaderSize - m_HeaderBytes);
    std::memcpy(m_Header + m_HeaderBytes, data, take);
    m_HeaderBytes += uint32_t(take);
    data += take;
    length -= take;
    if (m_HeaderBytes < kLzmaHeaderSize)
        return false;

    // Only the low word of the stored size counts; the decoder is told exactly that size.
    uint8_t header[kLzmaHeaderSize];
    std::memcpy(header, m_Header, kLzmaHeaderSize);
    // Bytes 5 to 12 hold the size, lowest byte first. Clearing 9 to 12 leaves the low word: 00 00
    // 10 00 in bytes 5 to 8 reads as 0x100000, or 1,048,576.
    std::memset(header + 9, 0, 4);
    const uint32_t size = uint32_t(header[5]) | (uint32_t(header[6]) << 8) | (uint32_t(header[7]) << 16) |
                          (uint32_t(header[8]) << 24);

    m_Decoder = ZANTH_NEW(LzmaDecoderState, kMemFile)();
    // Set before the decoder is created, so that its allocations already go through this
    // allocator.
    if (m_Decoder != nullptr)
        m_Decoder->stream.allocator = static_cast<const lzma_allocator*>(WebStreamLzmaAllocator::GetLzmaAllocator());
    lzma_ret result = m_Decoder ? lzma_alone_decoder(&m_Decoder->stream, kDecoderMemoryLimit) : LZMA_MEM_ERROR;
    if (result == LZMA_OK)
    {
        // The decoder takes the header (and allocates its dictionary) on its own; it only runs with some
        // output room, and a header alone cannot yield a byte.
        lzma_stream& stream = m_Decoder->stream;
        // These pointers refer to locals and are good for this one call; Decompress sets both
        // input and output anew before it runs the decoder.
        stream.next_in = header;
        stream.avail_in = kLzmaHeaderSize;
        uint8_t scratch = 0;
        stream.next_out = &scratch;
        stream.avail_out = 1;
        result = lzma_code(&stream, LZMA_RUN);
        // Leftover input or a produced byte means the header was not consumed as expected, which
        // is treated as a failure.
        if (result == LZMA_OK && (stream.avail_in != 0 || stream.avail_out != 1))
            result = LZMA_PROG_ERROR;
    }
    if (result != LZMA_OK)
    {
        SetError(Format("Invalid Zanth Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                        int(result), header[0], header[1], header[2], header[3], header[4]).c_str());
        ReleaseDecoder();
        return false;
    }
    if (size > kMaxWebStreamDataSize)
    {
        SetError(kErrorOutOfMemory);
        ReleaseDecoder();
        return false;
    }
    m_Buffer = static_cast<uint8_t*>(ZANTH_MALLOC_NULL(kMemFile, kDecompressBufferSize));
    if (m_Buffer == nullptr)
    {
        SetError(kErrorOutOfMemory);
        ReleaseDecoder();
        return false;
    }
    m_UncompressedSize = size;
    // Set last, once the decoder, the buffer and the size are all in place, since Write relies on
    // it to call Decompress.
    m_DecoderReady = true;
    return true;
}

void CompressedFileStream::Write(const void* data, size_t length)
{
    if (HasError())
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!m_DecoderReady && !ReadLzmaHeader(bytes, length))
        return;
    Decompress(bytes, length);
}

void CompressedFileStream::Decompress(const uint8_t* data, size_t length)
{
    lzma_stream& stream = m_Decoder->stream;
    stream.next_in = data;
    stream.avail_in = length;
    for (;;)
    {
        // Only this method changes the count, so its own read needs no ordering.
        const uint32_t decoded = m_Decompressed.load(std::memory_order_relaxed);
        // Limits the output to the size from the header, which also keeps block indices in range.
        // For 0x50000 bytes the rounds offer 0x40000, then 0x10000, then 0, and input beyond that
        // is ignored.
        const uint32_t room = std::min(kDecompressBufferSize, m_UncompressedSize - decoded);
        if (room == 0)
            return;
        stream.next_out = m_Buffer;
        stream.avail_out = room;
        const lzma_ret result = lzma_code(&stream, LZMA_RUN);
        // LZMA_BUF_ERROR only says that no progress was possible, as when the input is used up;
        // the next write continues from there.
        if (result != LZMA_OK && result != LZMA_STREAM_END && result != LZMA_BUF_ERROR)
        {
            SetError(kErrorDecompressionFailure);
            return;
        }
        const uint32_t produced = room - uint32_t(stream.avail_out);
        if (produced == 0)
            return;
        ProcessDecompressed(produced);
        if (HasError())
            return;
        // Raised only after the bytes are stored, and with release order, which pairs with the
        // acquire in GetAvailableSize. If ProcessDecompressed fails, the count stays at the last
        // complete step.
        m_Decompressed.store(decoded + produced, std::memory_order_release);
        if (result == LZMA_STREAM_END)
            return;
    }
}

CompressedFileStreamMemory::~CompressedFileStreamMemory()
{
    if (m_Blocks == nullptr)
        return;
    // The table was zeroed when created, so entries the data never reached are null.
    for (uint32_t i = 0; i < m_BlockCount; ++i)
        ZANTH_FREE(kMemFile, m_Blocks[i]);
    delete[] m_Blocks;
}

bool CompressedFileStreamMemory::AddFile(const EngineString& name, uint32_t begin, uint32_t end)
{
    // A file whose end is not decoded yet is left out, but the call still returns true; a later
    // directory read can add it.
    if (end <= GetAvailableSize())
        AddEntry(name, begin, end, m_Blocks);
    return true;
}

void CompressedFileStreamMemory::Finish()
{
    // The CRC is checked only after the header and directory have passed; the decoder is freed in
    // either case.
    if (CheckLzmaHeaderRead() && ReadDirectoryFromBlocks(false))
        CheckCRC();
    ReleaseDecoder();
}

void CompressedFileStreamMemory::Abort() { ReleaseDecoder(); }

void CompressedFileStreamMemory::ProcessDecompressed(uint32_t length)
{
    if (m_Blocks == nullptr)
    {
        // The extra entry covers a partial last block. Two blocks plus one byte need 3 entries;
        // exactly two blocks also give 3, and the last stays null.
        m_BlockCount = GetExpectedSize() / kWebStreamBlockSize + 1;
        m_Blocks = new (std::nothrow) uint8_t*[m_BlockCount]();
        if (m_Blocks == nullptr)
        {
            m_BlockCount = 0;
            SetError(kErrorOutOfMemory);
            return;
        }
    }
    const uint8_t* source = DecompressBuffer();
    // The count has not been raised yet, so it is the body offset of the first new byte.
    uint32_t at = GetAvailableSize();
    while (length > 0)
    {
        const uint32_t index = at / kWebStreamBlockSize;
        const uint32_t inBlock = at % kWebStreamBlockSize;
        if (m_Blocks[index] == nullptr)
        {
            m_Blocks[index] = static_cast<uint8_t*>(ZANTH_MALLOC_NULL(kMemFile, kWebStreamBlockSize));
            if (m_Blocks[index] == nullptr)
            {
                PrintConsole("Could not allocate small decompress buffer block (size %d)\n", int(kWebStreamBlockSize));
                SetError(kErrorOutOfMemory);
                return;
            }
        }
        // A step may cross block borders: with 10 bytes left in a block, 25 bytes are split into
        // 10 here and 15 at the start of the next.
        const uint32_t piece = std::min(length, kWebStreamBlockSize - inBlock);
        std::memcpy(m_Blocks[index] + inBlock, source, piece);
        source += piece;
        at += piece;
        length -= piece;
    }
}
