#pragma once

#include <atomic>

#include "Runtime/Streaming/FileStream.h"

// Size of the decoder's output buffer: one decode step yields at most this many bytes.
inline constexpr uint32_t kDecompressBufferSize = 0x40000;

struct LzmaDecoderState;

// A stream whose body is one stand-alone LZMA stream: the first 13 bytes are the LZMA header (gathered
// over as many writes as it takes), then every write decodes in steps of up to kDecompressBufferSize output bytes, handed to
// ProcessDecompressed. Bytes are ignored once the error text is set.
class CompressedFileStream : public FileStream
{
public:
    CompressedFileStream();
    ~CompressedFileStream() override;

    void Write(const void* data, size_t length) override;
    // The uncompressed size of the LZMA header (0 before it is read).
    uint32_t GetExpectedSize() const override { return m_UncompressedSize; }
    // Bytes decoded so far.
    uint32_t GetAvailableSize() const override { return m_Decompressed.load(std::memory_order_acquire); }

protected:
    // Takes the next length decoded bytes from DecompressBuffer(); they belong at body offset
    // GetAvailableSize(), which is raised after the call.
    virtual void ProcessDecompressed(uint32_t length) = 0;
    const uint8_t* DecompressBuffer() const { return m_Buffer; }
    // Frees the output buffer and the decoder.
    void ReleaseDecoder();
    // At the end of the body: the short-header error when the LZMA header never arrived whole.
    bool CheckLzmaHeaderRead();

private:
    bool ReadLzmaHeader(const uint8_t*& data, size_t& length);
    void Decompress(const uint8_t* data, size_t length);

    bool m_DecoderReady = false;
    LzmaDecoderState* m_Decoder = nullptr;
    uint32_t m_UncompressedSize = 0;
    std::atomic<uint32_t> m_Decompressed{0};
    uint8_t* m_Buffer = nullptr;
    uint8_t m_Header[13] = {};
    uint32_t m_HeaderBytes = 0;
};

// Keeps the decoded body data in memory blocks of kWebStreamBlockSize bytes, allocated as the data
// reaches them. The directory lists only the files whose bytes are all decoded.
class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    CompressedFileStreamMemory() = default;
    ~CompressedFileStreamMemory() override;

    bool AddFile(const EngineString& name, uint32_t begin, uint32_t end) override;
    // Final directory read and CRC check; frees the decoder.
    void Finish() override;
    void Abort() override;
    int GetKind() const override { return kFileStreamCompressedMemory; }
    uint8_t* const* GetBlocks() const override { return m_Blocks; }
    uint32_t GetBlockCount() const { return m_BlockCount; }

protected:
    void ProcessDecompressed(uint32_t length) override;

private:
    uint8_t** m_Blocks = nullptr;
    uint32_t m_BlockCount = 0;
};
