/*
 * Carries items from one writer to one reader through a ring, or through a growable or read-only
 * buffer that has no second thread. Each side moves its own position up to its own limit without
 * synchronising, and enters the overflow handlers here only when an item would pass that limit. A
 * handler grows the buffer, or wraps to the start and recomputes the limit from the other side's
 * published lap and position, sleeping until there is enough. WriteSubmitData and ReadReleaseData
 * publish a position and wake the other side. Both sides must ask for the same sizes and
 * alignments in the same order.
 */
#include "Foundation/Threads/CommandStreamBuffer.h"

#include <algorithm>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Threads/Mutex.h"
#include "Foundation/Threads/Semaphore.h"
#include "Foundation/Threads/SystemTime.h"

// kRecordsSize derives from this size, and CreateFromMemory starts the buffer right behind the two
// records, so a new field would move the data.
static_assert(sizeof(CommandStreamPosition) == 20, "the records of a stream in caller memory take 40 bytes");

namespace
{
// The published pair is read by the other side; the owner's own words are private.
uint32_t LoadShared(const uint32_t& word) { return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(word)).load(); }
// The words stay plain integers, which lets the records lie in caller memory and be cleared with
// memset; atomic_ref makes the single access atomic, with sequentially consistent order.
void StoreShared(uint32_t& word, uint32_t value) { std::atomic_ref<uint32_t>(word).store(value); }

void ReportTooLarge(uint32_t start, uint32_t end, uint32_t bufferSize)
{
    // An end below start means the 32-bit sum wrapped: start 0xFFFFFFF0 plus 32 bytes gives end
    // 16. The true size is then unknown and the largest value is reported.
    uint32_t size = end >= start ? end - start : ~0u;
    LogErrorFormatAt(201, "CommandStreamBuffer: an item of %u bytes does not fit in a buffer of %u bytes", size,
                     bufferSize);
}
}

CommandStreamBuffer::CommandStreamBuffer()
    : m_Mode(kModeReadOnly), m_Buffer(nullptr), m_BufferSize(0), m_GrowthStep(kDefaultGrowthStep),
      m_OwnsBuffer(false), m_Reader(&m_Records[0]), m_Writer(&m_Records[1]), m_Mutex(nullptr),
      m_WriterSemaphore(nullptr), m_ReaderSemaphore(nullptr), m_WriterWaiting(0), m_ReaderWaiting(0),
      m_ReaderWaitTime(0.0), m_WriterWaitTime(0.0)
{
    ResetRecords();
}

CommandStreamBuffer::~CommandStreamBuffer() { Destroy(); }

// Equal laps and positions mean an empty stream. The limits become 0 too, so a caller that wants
// direct access must set one afterwards.
void CommandStreamBuffer::ResetRecords()
{
    memset(m_Reader, 0, sizeof(CommandStreamPosition));
    memset(m_Writer, 0, sizeof(CommandStreamPosition));
}

void CommandStreamBuffer::Create(int mode, uint32_t size)
{
    // Besides freeing the old buffer, this points the records back into the object, in case they
    // lay in caller memory.
    Destroy();
    m_Mode = mode;
    if (size != 0)
        m_Buffer = static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemUtility, size, 16));
    m_BufferSize = size;
    m_OwnsBuffer = true;
    ResetRecords();
    // The writer may fill the whole buffer at once, while the reader's limit stays 0 and sends its
    // first read to HandleReadOverflow.
    m_Writer->limit = size;
    // The handlers take the presence of the mutex, not the mode, as the sign that a side can wait.
    if (mode == kModeThreaded)
    {
        m_Mutex = ZANTH_NEW(Mutex, kMemUtility)();
        m_WriterSemaphore = ZANTH_NEW(Semaphore, kMemUtility)();
        m_ReaderSemaphore = ZANTH_NEW(Semaphore, kMemUtility)();
    }
}

void CommandStreamBuffer::CreateFromMemory(int mode, uint32_t totalSize, void* memory)
{
    Destroy();
    // Exactly 40 bytes are accepted and leave an empty buffer; 1064 leave 1024. On failure the
    // stream stays as Destroy left it. The memory must be aligned for 32-bit words and outlive its
    // use by the stream.
    if (memory == nullptr || totalSize < kRecordsSize)
    {
        LogErrorFormatAt(96, "CommandStreamBuffer: %u bytes of memory cannot hold the stream records", totalSize);
        return;
    }
    m_Mode = mode;
    m_Reader = static_cast<CommandStreamPosition*>(memory);
    m_Writer = m_Reader + 1;
    m_Buffer = static_cast<uint8_t*>(memory) + kRecordsSize;
    m_BufferSize = totalSize - kRecordsSize;
    m_OwnsBuffer = false;
    ResetRecords();
    m_Writer->limit = m_BufferSize;
    if (mode == kModeThreaded)
    {
        m_Mutex = ZANTH_NEW(Mutex, kMemUtility)();
        m_WriterSemaphore = ZANTH_NEW(Semaphore, kMemUtility)();
        m_ReaderSemaphore = ZANTH_NEW(Semaphore, kMemUtility)();
    }
}

void CommandStreamBuffer::CreateReadOnly(const void* data, uint32_t size)
{
    Destroy();
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<uint8_t*>(const_cast<void*>(data));
    m_BufferSize = data ? size : 0;
    m_OwnsBuffer = false;
    ResetRecords();
    // Reads within the data never reach a handler. The writer's limit stays 0, so a write ends in
    // HandleWriteOverflow, which refuses it for want of a mutex.
    m_Reader->limit = m_BufferSize;
}

// Both threads must have finished with the stream: the mutex and semaphores are deleted without
// waking a sleeper.
void CommandStreamBuffer::Destroy()
{
    if (m_OwnsBuffer && m_Buffer)
        ZANTH_FREE(kMemUtility, m_Buffer);
    ZANTH_DELETE(m_Mutex, kMemUtility);
    ZANTH_DELETE(m_WriterSemaphore, kMemUtility);
    ZANTH_DELETE(m_ReaderSemaphore, kMemUtility);
    m_Mutex = nullptr;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_BufferSize = 0;
    m_GrowthStep = kDefaultGrowthStep;
    m_OwnsBuffer = false;
    // Redirected before ResetRecords, so that the reset does not write to caller memory, which may
    // already be gone.
    m_Reader = &m_Records[0];
    m_Writer = &m_Records[1];
    ResetRecords();
    m_WriterWaiting.store(0);
    m_ReaderWaiting.store(0);
    m_ReaderWaitTime = 0.0;
    m_WriterWaitTime = 0.0;
}

void CommandStreamBuffer::ResetGrowable()
{
    ResetRecords();
    // The limit is the size reached by earlier growth, so refilling to that size allocates
    // nothing.
    m_Writer->limit = m_BufferSize;
}

// ---- Publishing and signals

void CommandStreamBuffer::Publish(CommandStreamPosition& record)
{
    // Orders the owner's work on the item bytes before the position that hands them over.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Within one lap a single store is enough: the other side sees either the old or the new
    // position, and both are valid for that lap.
    if (LoadShared(record.publishedLap) == record.lap)
        StoreShared(record.publishedPosition, record.position);
    else
    {
        // The pair changes together under the lock, so the other side never mixes laps.
        if (m_Mutex)
            m_Mutex->Lock();
        StoreShared(record.publishedPosition, record.position);
        StoreShared(record.publishedLap, record.lap);
        if (m_Mutex)
            m_Mutex->Unlock();
    }
    // Pairs with the fence a waiter issues after announcing itself: either the waiter sees the new
    // position when it looks again, or the signal that follows sees the waiter.
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void CommandStreamBuffer::WriteSubmitData()
{
    Publish(*m_Writer);
    SendWriteSignal();
}

void CommandStreamBuffer::ReadReleaseData()
{
    Publish(*m_Reader);
    SendReadSignal();
}

void CommandStreamBuffer::SendWriteSignal()
{
    // The exchange from 1 to 0 lets one caller post the semaphore per announcement, though both
    // the writer and the reader itself may try. The plain load first spares the exchange when
    // nobody waits.
    int expected = 1;
    if (m_ReaderWaiting.load() == 1 && m_ReaderWaiting.compare_exchange_strong(expected, 0) && m_ReaderSemaphore)
        m_ReaderSemaphore->Signal();
}

void CommandStreamBuffer::SendReadSignal()
{
    int expected = 1;
    if (m_WriterWaiting.load() == 1 && m_WriterWaiting.compare_exchange_strong(expected, 0) && m_WriterSemaphore)
        m_WriterSemaphore->Signal();
}

// ---- Overflow

bool CommandStreamBuffer::Grow(uint32_t start, uint32_t end)
{
    // An aligned item may start past the old end, so the new size must reach the item's end too.
    uint64_t newSize = uint64_t(m_BufferSize) + std::max(end - start, m_GrowthStep);
    // Usually the step decides: 1000 bytes and a 16-byte item give 9192. With position and size
    // 100 and an item of 16384 bytes aligned to 16384, the sum is 16484 but the item ends at
    // 32768.
    newSize = std::max<uint64_t>(newSize, end);
    if (newSize > UINT32_MAX)
    {
        ReportTooLarge(start, end, m_BufferSize);
        return false;
    }
    // The buffer may move, so pointers returned by earlier GetWriteDataPointer calls must not be
    // used after a growing write.
    if (m_OwnsBuffer)
        m_Buffer = static_cast<uint8_t*>(ZANTH_REALLOC_ALIGNED(kMemUtility, m_Buffer, size_t(newSize), 16));
    else
    {
        // Caller memory is never reallocated; the stream moves into a buffer of its own.
        uint8_t* fresh = static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemUtility, size_t(newSize), 16));
        if (m_Buffer && m_BufferSize)
            memcpy(fresh, m_Buffer, m_BufferSize);
        m_Buffer = fresh;
        // Destroy now frees this buffer; the position records stay in the caller's memory.
        m_OwnsBuffer = true;
    }
    m_BufferSize = uint32_t(newSize);
    m_Writer->limit = m_BufferSize;
    return true;
}

// Runs on the writer's thread. On a wrap it rewrites start and end, and the caller then stores end
// as the new position.
bool CommandStreamBuffer::HandleWriteOverflow(uint32_t& start, uint32_t& end)
{
    if (end < start)
    {
        ReportTooLarge(start, end, m_BufferSize);
        return false;
    }
    if (m_Mode == kModeGrowable)
        return Grow(start, end);
    if (m_Mutex == nullptr)
    {
        // Nobody can make room in a stream without a reader thread; waiting would never end.
        LogErrorFormatAt(185, "CommandStreamBuffer: write past the end of a stream that cannot wait (%u bytes)",
                         m_BufferSize);
        return false;
    }
    if (end - start > m_BufferSize)
    {
        ReportTooLarge(start, end, m_BufferSize);
        return false;
    }

    m_Mutex->Lock();
    // What was written so far goes to the reader first: unpublished, it could fill the ring and the reader,
    // seeing none of it, would never make the room this wait is for.
    Publish(*m_Writer);
    // An item never straddles the end. In a ring of 100 bytes, 16 bytes at offset 88 would end at
    // 104, so they go to [0, 16) of the next lap and bytes 88 to 99 stay unused.
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        m_Writer->position = 0;
        m_Writer->lap++;
    }
    for (;;)
    {
        // Read under the lock, so that lap and position belong together.
        uint32_t readerLap = LoadShared(m_Reader->publishedLap);
        uint32_t readerPosition = LoadShared(m_Reader->publishedPosition);
        // In the same lap the reader is behind, so the rest of the ring is free. One lap ahead,
        // the writer must stop at the reader's position: at 40, an item [0, 16) fits and [32, 48)
        // waits. Further ahead, no room is known and the limit stays 0.
        uint32_t limit = 0;
        if (readerLap == m_Writer->lap)
            limit = m_BufferSize;
        else if (m_Writer->lap == readerLap + 1)
            limit = readerPosition;
        m_Writer->limit = limit;
        if (limit >= end)
            break;

        m_WriterWaiting.fetch_add(1);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // Sleeping with the lock held would block the reader when it publishes a new lap.
        m_Mutex->Unlock();
        // The reader may have released between the check and the announcement: then end the wait at once.
        if (LoadShared(m_Reader->publishedLap) != readerLap || LoadShared(m_Reader->publishedPosition) != readerPosition)
            SendReadSignal();
        // The reader may be asleep waiting for the data published above, for which no signal has
        // gone out yet; without this both sides could sleep.
        SendWriteSignal();
        double waitStart = GetTimeSinceStartup();
        // Being woken promises nothing about the amount of room, so the loop computes the limit
        // again.
        m_WriterSemaphore->WaitForSignal();
        m_WriterWaitTime += GetTimeSinceStartup() - waitStart;
        m_Mutex->Lock();
    }
    m_Mutex->Unlock();
    return true;
}

bool CommandStreamBuffer::HandleReadOverflow(uint32_t& start, uint32_t& end)
{
    if (end < start)
    {
        ReportTooLarge(start, end, m_BufferSize);
        return false;
    }
    if (m_Mutex == nullptr)
    {
        // Without a writer thread nothing more will arrive.
        LogErrorFormatAt(235, "CommandStreamBuffer: read past the end of a stream that cannot wait (%u bytes)",
                         m_BufferSize);
        return false;
    }
    if (end - start > m_BufferSize)
    {
        ReportTooLarge(start, end, m_BufferSize);
        return false;
    }

    m_Mutex->Lock();
    // The same test as the writer's, on the same sizes, so the reader skips the same unused tail.
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        m_Reader->position = 0;
        m_Reader->lap++;
    }
    for (;;)
    {
        uint32_t writerLap = LoadShared(m_Writer->publishedLap);
        uint32_t writerPosition = LoadShared(m_Writer->publishedPosition);
        // In the same lap the reader may go up to the writer's published position. With the writer
        // one lap ahead, the rest of this lap is complete. If the reader wrapped first, nothing is
        // there yet and the limit stays 0.
        uint32_t limit = 0;
        if (writerLap == m_Reader->lap)
            limit = writerPosition;
        else if (writerLap == m_Reader->lap + 1)
            limit = m_BufferSize;
        m_Reader->limit = limit;
        if (limit >= end)
            break;

        m_ReaderWaiting.fetch_add(1);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_Mutex->Unlock();
        if (LoadShared(m_Writer->publishedLap) != writerLap || LoadShared(m_Writer->publishedPosition) != writerPosition)
            SendWriteSignal();
        // Announces space released earlier; this function does not publish the reader's position,
        // so what was read since the last ReadReleaseData stays closed to the writer.
        SendReadSignal();
        double waitStart = GetTimeSinceStartup();
        m_ReaderSemaphore->WaitForSignal();
        m_ReaderWaitTime += GetTimeSinceStartup() - waitStart;
        m_Mutex->Lock();
    }
    m_Mutex->Unlock();
    return true;
}

// ---- Streaming payloads

void CommandStreamBuffer::WriteStreamingData(const void* data, uint32_t length, uint32_t alignment, uint32_t chunkSize)
{
    // A chunk size of 0 would never advance: the payload then goes as one chunk.
    if (chunkSize == 0)
        chunkSize = length;
    const uint8_t* source = static_cast<const uint8_t*>(data);
    // The stream holds the length, then each chunk followed by a marker: 10 bytes in chunks of 4
    // go as 4, 4 and 2.
    WriteValueType<uint32_t>(length);
    uint32_t written = 0;
    while (written < length)
    {
        uint32_t chunk = std::min(chunkSize, length - written);
        void* destination = GetWriteDataPointer(chunk, alignment);
        if (destination && source)
            memcpy(destination, source + written, chunk);
        WriteValueType<uint32_t>(kStreamingMarker);
        // Submitting per chunk lets the reader drain the ring meanwhile, so a payload may be
        // longer than the buffer.
        WriteSubmitData();
        written += chunk;
    }
    // For a length of 0 the loop does not run, and this is what makes the length word visible.
    WriteSubmitData();
}

void CommandStreamBuffer::ReadStreamingData(void* destination, uint32_t length, uint32_t alignment, uint32_t chunkSize)
{
    if (chunkSize == 0)
        chunkSize = length;
    uint8_t* target = static_cast<uint8_t*>(destination);
    // Steps over the stored length without using it; the loop trusts the caller's length, which
    // must equal the writer's or later reads fall out of step.
    ReadValueType<uint32_t>();
    uint32_t read = 0;
    while (read < length)
    {
        uint32_t chunk = std::min(chunkSize, length - read);
        const void* source = GetReadDataPointer(chunk, alignment);
        if (source && target)
            memcpy(target + read, source, chunk);
        ReadValueType<uint32_t>();
        // Comes after the copy, because the writer may overwrite the chunk once it is released.
        ReadReleaseData();
        read += chunk;
    }
}
