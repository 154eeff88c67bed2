#pragma once

#include <atomic>

#include "Runtime/Streaming/FileStream.h"

// A stream whose body is stored as it is. The body data is held in blocks of kWebStreamBlockSize
// bytes, allocated as the data reaches them; the directory lists only the files whose bytes are all
// received. More bytes than expected are dropped with an error (the raised count then fails the
// download's length check).
class UncompressedFileStream : public FileStream
{
public:
    // expectedSize: the container's complete file size minus its header size.
    explicit UncompressedFileStream(uint32_t expectedSize);
    ~UncompressedFileStream() override;

    bool AddFile(const EngineString& name, uint32_t begin, uint32_t end) override;
    // Final directory read and CRC check.
    void Finish() override;
    void Abort() override {}
    void Write(const void* data, size_t length) override;
    int GetKind() const override { return kFileStreamUncompressedMemory; }
    uint32_t GetExpectedSize() const override { return m_ExpectedSize; }
    // Bytes received so far (may pass the expected size when the body is too long).
    uint32_t GetAvailableSize() const override { return m_Received.load(std::memory_order_acquire); }
    uint8_t* const* GetBlocks() const override { return m_Blocks; }
    uint32_t GetBlockCount() const { return m_BlockCount; }

protected:
    void SetReceived(uint32_t count) { m_Received.store(count, std::memory_order_release); }
    // Allocates a table of count null blocks once; false (error set) when it cannot.
    bool AllocateBlockTable(uint32_t count);
    uint8_t** BlockTable() { return m_Blocks; }

private:
    // Adds length to the received count: true when the bytes fit the expected size, else logs the
    // overrun and answers false (the bytes are to be dropped).
    bool AccountReceived(size_t length, uint32_t& previous);

    uint32_t m_ExpectedSize;
    std::atomic<uint32_t> m_Received{0};
    uint32_t m_BlockCount = 0;
    uint8_t** m_Blocks = nullptr;
};
