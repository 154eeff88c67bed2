#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

class Mutex;
class Semaphore;

// One side's place in a command stream (five 32-bit words; two of them fill the first 40 bytes of a
// stream created in caller memory, the reader's first).
struct CommandStreamPosition
{
    uint32_t position;          // the owner's next byte offset
    uint32_t limit;             // how far the owner may go without consulting the other side
    uint32_t lap;               // how many times the owner has wrapped to the start
    uint32_t publishedPosition; // the last position made visible to the other side
    uint32_t publishedLap;      // the lap of the published position
};

// A byte stream with one writer and one reader: a ring between two threads (threaded mode), a growable
// memory stream, or a read-only view of recorded data. Items are placed at their alignment and never
// straddle the end of the ring; the sides meet only at their limits. A side that waits does not publish
// first, so in a ring the writer submits (and the reader releases) after every few items.
class CommandStreamBuffer
{
public:
    enum Mode
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };
    static constexpr uint32_t kRecordsSize = 2 * sizeof(CommandStreamPosition);
    static constexpr uint32_t kDefaultGrowthStep = 8192;
    static constexpr uint32_t kStreamingMarker = 1234;

    CommandStreamBuffer();
    // Same as Destroy.
    ~CommandStreamBuffer();
    CommandStreamBuffer(const CommandStreamBuffer&) = delete;
    CommandStreamBuffer& operator=(const CommandStreamBuffer&) = delete;

    // Allocates a buffer of size bytes; the threaded mode also gets its mutex and semaphores.
    void Create(int mode, uint32_t size);
    // As Create over caller memory: the two position records take its first 40 bytes, the buffer the rest.
    // The memory stays the caller's.
    void CreateFromMemory(int mode, uint32_t totalSize, void* memory);
    // A read-only view of size bytes of caller data, all readable at once.
    void CreateReadOnly(const void* data, uint32_t size);
    // Frees what the stream owns and returns it to its initial state (read-only, empty).
    void Destroy();
    // Rewinds a growable stream so it can be written again, keeping its buffer.
    void ResetGrowable();

    // Bytes written in growable mode, else the buffer size.
    uint32_t GetCurrentSize() const { return m_Mode == kModeGrowable ? m_Writer->position : m_BufferSize; }
    uint8_t* GetBuffer() const { return m_Buffer; }
    uint32_t GetBufferSize() const { return m_BufferSize; }
    int GetMode() const { return m_Mode; }
    const CommandStreamPosition& GetReaderPosition() const { return *m_Reader; }
    const CommandStreamPosition& GetWriterPosition() const { return *m_Writer; }
    // Seconds each side has spent waiting for the other.
    double GetReaderWaitTime() const { return m_ReaderWaitTime; }
    double GetWriterWaitTime() const { return m_WriterWaitTime; }
    // True while a writer has announced that it waits for room.
    bool IsWriterWaiting() const { return m_WriterWaiting.load() != 0; }

    // Reserves the next write item of size bytes at the alignment (a power of two); null when it can
    // never fit (logged).
    void* GetWriteDataPointer(uint32_t size, uint32_t alignment);
    // Writes one value as an item.
    template<class T>
    void WriteValueType(const T& value, uint32_t alignment = alignof(T))
    {
        if (void* p = GetWriteDataPointer(sizeof(T), alignment))
            memcpy(p, &value, sizeof(T));
    }
    // Makes everything written so far visible to the reader and wakes it.
    void WriteSubmitData();
    // Writes a payload of any length in chunks, submitting after each.
    void WriteStreamingData(const void* data, uint32_t length, uint32_t alignment, uint32_t chunkSize);

    // The next read item of size bytes at the alignment; null when it can never be read (logged).
    const void* GetReadDataPointer(uint32_t size, uint32_t alignment);
    // Reads one value item; a value-initialised T when it cannot be read.
    template<class T>
    T ReadValueType(uint32_t alignment = alignof(T))
    {
        T value{};
        if (const void* p = GetReadDataPointer(sizeof(T), alignment))
            memcpy(&value, p, sizeof(T));
        return value;
    }
    // Gives the space read so far back to the writer and wakes it.
    void ReadReleaseData();
    // Reads a payload written by WriteStreamingData with the same length, alignment and chunk size into
    // destination (null skips it).
    void ReadStreamingData(void* destination, uint32_t length, uint32_t alignment, uint32_t chunkSize);

    // Makes room for the write item [start, end): grows, wraps or waits for the reader. False when it can
    // never fit.
    bool HandleWriteOverflow(uint32_t& start, uint32_t& end);
    // Finds the read item [start, end): wraps or waits for the writer. False when it can never be read.
    bool HandleReadOverflow(uint32_t& start, uint32_t& end);
    // Wakes the reader when it waits.
    void SendWriteSignal();
    // Wakes the writer when it waits.
    void SendReadSignal();

private:
    static uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }
    void ResetRecords();
    void Publish(CommandStreamPosition& record);
    bool Grow(uint32_t start, uint32_t end);

    int m_Mode;
    uint8_t* m_Buffer;
    uint32_t m_BufferSize;
    uint32_t m_GrowthStep;
    bool m_OwnsBuffer;
    CommandStreamPosition* m_Reader;
    CommandStreamPosition* m_Writer;
    CommandStreamPosition m_Records[2];
    Mutex* m_Mutex;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    std::atomic<int> m_WriterWaiting;
    std::atomic<int> m_ReaderWaiting;
    double m_ReaderWaitTime;
    double m_WriterWaitTime;
};

inline void* CommandStreamBuffer::GetWriteDataPointer(uint32_t size, uint32_t alignment)
{
    uint32_t start = AlignUp(m_Writer->position, alignment);
    uint32_t end = start + AlignUp(size, alignment);
    if ((end > m_Writer->limit || end < start) && !HandleWriteOverflow(start, end))
        return nullptr;
    m_Writer->position = end;
    return m_Buffer + start;
}

inline const void* CommandStreamBuffer::GetReadDataPointer(uint32_t size, uint32_t alignment)
{
    uint32_t start = AlignUp(m_Reader->position, alignment);
    uint32_t end = start + AlignUp(size, alignment);
    if ((end > m_Reader->limit || end < start) && !HandleReadOverflow(start, end))
        return nullptr;
    m_Reader->position = end;
    return m_Buffer + start;
}
