/*
 * Keeps a stored body in memory as a table of equally sized blocks that are filled in order. A
 * write makes the table on first use, checks the length, copies the bytes and only then raises the
 * received count. That count decides which files the directory may list, and readers use it to
 * know how far the blocks are filled.
 */
#include "Runtime/Streaming/UncompressedFileStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Streaming/WebStreamFormat.h"

UncompressedFileStream::UncompressedFileStream(uint32_t expectedSize) : m_ExpectedSize(expectedSize) {}

UncompressedFileStream::~UncompressedFileStream()
{
    if (m_Blocks == nullptr)
        return;
    for (uint32_t i = 0; i < m_BlockCount; ++i)
        delete[] m_Blocks[i];
    delete[] m_Blocks;
}

bool UncompressedFileStream::AddFile(const EngineString& name, uint32_t begin, uint32_t end)
{
    // A file that is not complete yet is skipped without an error, so the directory can be read
    // again later. With 200 bytes received, a file ending at 300 is left out.
    if (end <= GetAvailableSize())
        AddEntry(name, begin, end, m_Blocks);
    return true;
}

void UncompressedFileStream::Finish()
{
    if (!HasError() && ReadDirectoryFromBlocks(false))
        CheckCRC();
}

bool UncompressedFileStream::AllocateBlockTable(uint32_t count)
{
    if (m_Blocks != nullptr)
        return true;
    // The parentheses zero the table; a null entry marks a block that is not allocated yet.
    m_Blocks = new (std::nothrow) uint8_t*[count]();
    if (m_Blocks == nullptr)
    {
        SetError(kErrorOutOfMemory);
        return false;
    }
    m_BlockCount = count;
    return true;
}

// On success the count stays as it was, and the caller raises it after copying. After an overrun
// the raised count is stored, so later writes fail too: with 90 of 100 received, 20 more store
// 110.
bool UncompressedFileStream::AccountReceived(size_t length, uint32_t& previous)
{
    previous = m_Received.load(std::memory_order_relaxed);
    const uint64_t received = uint64_t(previous) + length;
    if (received > m_ExpectedSize)
    {
        // Saturated, so a wrapped count can never look like a complete body.
        const uint32_t raised = received > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(received);
        LogErrorFormatAt(1, "Processing more than expected, %d < %d", int(raised), int(m_ExpectedSize));
        m_Received.store(raised, std::memory_order_release);
        return false;
    }
    return true;
}

void UncompressedFileStream::Write(const void* data, size_t length)
{
    if (HasError())
        return;
    if (m_ExpectedSize > kMaxWebStreamDataSize)
    {
        SetError(kErrorOutOfMemory);
        return;
    }
    // The extra entry covers a partial last block and keeps the table from being empty when the
    // expected size is 0.
    if (!AllocateBlockTable(m_ExpectedSize / kWebStreamBlockSize + 1))
        return;
    uint32_t at = 0;
    if (!AccountReceived(length, at))
        return;

    const uint8_t* source = static_cast<const uint8_t*>(data);
    const uint32_t end = at + uint32_t(length);
    while (at < end)
    {
        const uint32_t index = at / kWebStreamBlockSize;
        const uint32_t inBlock = at % kWebStreamBlockSize;
        if (m_Blocks[index] == nullptr)
        {
            m_Blocks[index] = new (std::nothrow) uint8_t[kWebStreamBlockSize];
            if (m_Blocks[index] == nullptr)
            {
                PrintConsole("Could not allocate small decompress buffer block (size %d)\n", int(kWebStreamBlockSize));
                SetError(kErrorOutOfMemory);
                return;
            }
        }
        // A write may cross blocks: 300 bytes at offset 102300 put 100 into block 0 and 200 into
        // block 1.
        const uint32_t piece = std::min(end - at, kWebStreamBlockSize - inBlock);
        std::memcpy(m_Blocks[index] + inBlock, source, piece);
        source += piece;
        at += piece;
    }
    // Stored last with release order, so a thread that loads the count with acquire order also
    // sees the copied bytes.
    m_Received.store(end, std::memory_order_release);
}
