/*
 * Exercises a byte stream that one side writes and another reads, used as a two-thread ring, as a
 * growable recording and as a read-only view. Ring tests write items, publish them with
 * WriteSubmitData, read them back and hand the space over with ReadReleaseData; two of those tests
 * pin positions and laps to exact byte counts. The long threaded test shares no expected data:
 * writer and reader each run the same seeded generator and compare checksums at the end. The
 * remaining tests cover memory layout, growth, caller-owned memory and requests that must be
 * refused with a logged message.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Threads/CommandStreamBuffer.h"
#include "Foundation/Threads/Thread.h"

namespace
{
struct Item16
{
    uint32_t words[4];
};

// Derives the four words from the index so that a misplaced or partly written item is noticed.
// MakeItem(0) is {0, 0, 0, 0xFFFFFFFF}, so even the first item differs from zeroed memory.
Item16 MakeItem(uint32_t i) { return Item16{{i, i * 3u, i * 5u, ~i}}; }
// Comparing raw bytes is valid because four uint32_t leave no padding in the struct.
bool SameItem(const Item16& a, const Item16& b) { return memcmp(&a, &b, sizeof(Item16)) == 0; }

// The pointer must lie in the stream's current buffer; once a growable stream has moved its
// storage, older pointers give meaningless offsets.
uint32_t OffsetOf(const CommandStreamBuffer& stream, const void* p)
{
    return uint32_t(static_cast<const uint8_t*>(p) - stream.GetBuffer());
}
}

TEST(CommandStreamBufferTest, ItemThatWouldStraddleTheEndWrapsToTheNextLapOnBothSides)
{
    CommandStreamBuffer stream;
    stream.Create(CommandStreamBuffer::kModeThreaded, 1000);
    // 62 items of 16 bytes end at 992, leaving 8 of the 1000 bytes: too few for another item, so
    // the next one has to go to offset 0 of lap 1.
    for (uint32_t i = 0; i < 62; ++i)
        stream.WriteValueType(MakeItem(i), 4);
    stream.WriteSubmitData();
    EXPECT_EQ(992u, stream.GetWriterPosition().position);
    for (uint32_t i = 0; i < 62; ++i)
        ASSERT_TRUE(SameItem(MakeItem(i), stream.ReadValueType<Item16>(4)));
    // Frees the first lap. Without it the wrapping write below would find no room and wait on this
    // same thread, which is also the only reader.
    stream.ReadReleaseData();

    void* written = stream.GetWriteDataPointer(sizeof(Item16), 4);
    ASSERT_NE(nullptr, written);
    Item16 last = MakeItem(62);
    memcpy(written, &last, sizeof(last));
    stream.WriteSubmitData();
    EXPECT_EQ(0u, OffsetOf(stream, written));
    EXPECT_EQ(1u, stream.GetWriterPosition().lap);
    EXPECT_EQ(16u, stream.GetWriterPosition().position);

    // The reader has to skip the same 8 tail bytes by itself; its lap and offset must match what
    // the writer chose.
    const void* read = stream.GetReadDataPointer(sizeof(Item16), 4);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(0u, OffsetOf(stream, read));
    EXPECT_EQ(1u, stream.GetReaderPosition().lap);
    EXPECT_TRUE(SameItem(last, *static_cast<const Item16*>(read)));
}

namespace
{
struct LapAheadWriter
{
    CommandStreamBuffer* stream;
    // Atomic because the test thread polls it while the writer thread may be setting it.
    std::atomic<bool> wrote{false};
};

int WriteOneWrappingItem(void* data)
{
    LapAheadWriter* writer = static_cast<LapAheadWriter*>(data);
    writer->stream->WriteValueType(MakeItem(62), 4);
    // Set between the write and the submit, so it shows that the write call itself returned, not
    // that the item was published.
    writer->wrote = true;
    writer->stream->WriteSubmitData();
    return 0;
}
}

TEST(CommandStreamBufferTest, WriterALapAheadWaitsUntilTheReaderReleases)
{
    CommandStreamBuffer stream;
    stream.Create(CommandStreamBuffer::kModeThreaded, 1000);
    for (uint32_t i = 0; i < 62; ++i)
        stream.WriteValueType(MakeItem(i), 4);
    stream.WriteSubmitData();

    LapAheadWriter writer{&stream};
    Thread thread;
    thread.Run(&WriteOneWrappingItem, &writer);
    // The reader has released nothing: the writer's next lap has no room, so it comes to wait.
    while (!stream.IsWriterWaiting())
        Thread::Sleep(0.001);
    EXPECT_FALSE(writer.wrote);

    // Releasing item 0 frees bytes 0 to 16, exactly the room that item 62 needs at the start of
    // the next lap.
    ASSERT_TRUE(SameItem(MakeItem(0), stream.ReadValueType<Item16>(4)));
    stream.ReadReleaseData();
    thread.WaitForExit(false);
    EXPECT_TRUE(writer.wrote);
    EXPECT_GT(stream.GetWriterWaitTime(), 0.0);

    // Items 1 to 61 come from the first lap and item 62 from offset 0 of the second. The writer
    // has exited by now, so everything is already published and no read has to wait.
    for (uint32_t i = 1; i < 63; ++i)
        ASSERT_TRUE(SameItem(MakeItem(i), stream.ReadValueType<Item16>(4))) << i;
}

namespace
{
// The sequence both sides agree on: the writer produces it, the reader checks it.
struct Sequence
{
    uint64_t state;
    explicit Sequence(uint64_t seed) : state(seed) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 11);
    }
};

// Size and alignment are both 16, so there are no padding bytes that could slip undefined values
// into the checksum.
struct alignas(16) Wide
{
    uint32_t words[4];
};

// kKindCount is 6 and serves as the modulus for drawing a kind, so drawn values are 0 to 5 and
// can't collide with the kEnd marker.
enum Kind : uint8_t { kByte, kShort, kWord, kLong, kWide, kPayload, kKindCount, kEnd = 255 };

const uint32_t kAlignments[] = {1, 4, 8, 16};
// Even the largest chunk is under half of the 4096-byte ring, while a payload may reach 20000
// bytes and so can only pass through in pieces.
const uint32_t kChunkSizes[] = {512, 1024, 2000};
// Counts value and payload bytes only; kind bytes, alignment gaps and streaming overhead come on
// top.
const uint64_t kStreamBytes = 10u << 20;

// The i >> 8 term keeps the pattern from repeating every 256 bytes: byte 256 is seed + 1 where
// byte 0 is seed. Without it, two swapped 512-byte chunks would look identical.
void FillPayload(std::vector<uint8_t>& bytes, uint32_t length, uint32_t seed)
{
    bytes.resize(length);
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(seed + i * 131u + (i >> 8));
}

// Xors in a byte, then multiplies, wrapping at 64 bits. The result depends on byte order, so both
// sides must start from the same value and mix the same bytes in the same sequence.
uint64_t Mix(uint64_t checksum, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        checksum = (checksum ^ p[i]) * 1099511628211ull;
    return checksum;
}

struct StreamTest
{
    CommandStreamBuffer stream;
    // Not atomic: the writer thread updates it, and the test reads it only after waiting for that
    // thread to exit.
    uint64_t writerChecksum = 14695981039346656037ull;
};

int WriteSequence(void* data)
{
    StreamTest* test = static_cast<StreamTest*>(data);
    CommandStreamBuffer& stream = test->stream;
    Sequence sequence(12345);
    std::vector<uint8_t> payload;
    uint64_t total = 0;
    uint64_t& sum = test->writerChecksum;
    // The total is checked between items, so the last one may overshoot the target; the reader
    // therefore relies on the end marker, not on a byte count.
    while (total < kStreamBytes)
    {
        Kind kind = Kind(sequence.Next() % kKindCount);
        stream.WriteValueType<uint8_t>(kind);
        uint32_t v = sequence.Next();
        switch (kind)
        {
        case kByte: { uint8_t x = uint8_t(v); stream.WriteValueType(x); sum = Mix(sum, &x, 1); total += 1; break; }
        case kShort: { uint16_t x = uint16_t(v); stream.WriteValueType(x); sum = Mix(sum, &x, 2); total += 2; break; }
        case kWord: { stream.WriteValueType(v); sum = Mix(sum, &v, 4); total += 4; break; }
        case kLong: { uint64_t x = uint64_t(v) << 32 | sequence.Next(); stream.WriteValueType(x); sum = Mix(sum, &x, 8); total += 8; break; }
        case kWide: { Wide x{{v, v + 1, v + 2, v + 3}}; stream.WriteValueType(x); sum = Mix(sum, &x, 16); total += 16; break; }
        default:
        {
            // Gives 1 to 20000, never an empty payload: v = 20000 yields 1 and v = 19999 yields
            // 20000.
            uint32_t length = v % 20000 + 1;
            uint32_t alignment = kAlignments[sequence.Next() % 4];
            uint32_t chunk = kChunkSizes[sequence.Next() % 3];
            FillPayload(payload, length, v);
            stream.WriteStreamingData(payload.data(), length, alignment, chunk);
            sum = Mix(sum, payload.data(), length);
            total += length;
            break;
        }
        }
        stream.WriteSubmitData();
    }
    stream.WriteValueType<uint8_t>(kEnd);
    // The marker is written after the loop's last submit, so it needs its own to be published.
    stream.WriteSubmitData();
    return 0;
}
}

TEST(CommandStreamBufferTest, WriterThreadStreamsTenMegabytesThroughASmallRingToTheReader)
{
    StreamTest test;
    test.stream.Create(CommandStreamBuffer::kModeThreaded, 4096);
    Thread writer;
    writer.Run(&WriteSequence, &test);

    CommandStreamBuffer& stream = test.stream;
    Sequence sequence(12345);
    std::vector<uint8_t> expected, received;
    uint64_t sum = 14695981039346656037ull;
    int mismatches = 0;
    int items = 0;
    for (;;)
    {
        uint8_t kind = stream.ReadValueType<uint8_t>();
        // Tested before drawing from the sequence, because the writer draws no kind for the
        // marker.
        if (kind == kEnd)
            break;
        ++items;
        // Once the kinds disagree, the sizes of later reads would be wrong too, so the loop stops
        // instead of reporting a flood of follow-on errors.
        if (kind != sequence.Next() % kKindCount)
        {
            ADD_FAILURE() << "stream out of step at item " << items;
            break;
        }
        uint32_t v = sequence.Next();
        switch (kind)
        {
        case kByte: { uint8_t x = stream.ReadValueType<uint8_t>(); mismatches += x != uint8_t(v); sum = Mix(sum, &x, 1); break; }
        case kShort: { uint16_t x = stream.ReadValueType<uint16_t>(); mismatches += x != uint16_t(v); sum = Mix(sum, &x, 2); break; }
        case kWord: { uint32_t x = stream.ReadValueType<uint32_t>(); mismatches += x != v; sum = Mix(sum, &x, 4); break; }
        case kLong:
        {
            uint64_t x = stream.ReadValueType<uint64_t>();
            mismatches += x != (uint64_t(v) << 32 | sequence.Next());
            sum = Mix(sum, &x, 8);
            break;
        }
        // Only the first and last words are compared here; the checksum covers the middle two.
        case kWide: { Wide x = stream.ReadValueType<Wide>(); mismatches += x.words[0] != v || x.words[3] != v + 3; sum = Mix(sum, &x, 16); break; }
        default:
        {
            uint32_t length = v % 20000 + 1;
            uint32_t alignment = kAlignments[sequence.Next() % 4];
            uint32_t chunk = kChunkSizes[sequence.Next() % 3];
            FillPayload(expected, length, v);
            received.assign(length, 0);
            // Every fourth payload is skipped instead of copied; it must still be consumed exactly.
            if (items % 4 == 0)
            {
                stream.ReadStreamingData(nullptr, length, alignment, chunk);
                // Nothing was copied, so the expected bytes stand in; otherwise the comparison and
                // the checksum would both fail.
                received = expected;
            }
            else
                stream.ReadStreamingData(received.data(), length, alignment, chunk);
            mismatches += received != expected;
            sum = Mix(sum, received.data(), length);
            break;
        }
        }
        stream.ReadReleaseData();
    }
    writer.WaitForExit(false);
    EXPECT_EQ(0, mismatches);
    EXPECT_EQ(test.writerChecksum, sum);
    // The values alone fill 10485760 / 4096 = 2560 laps, which leaves slack above the bound.
    EXPECT_GT(stream.GetReaderPosition().lap, 2000u); // the ring really went round
}

TEST(CommandStreamBufferTest, StreamingPayloadLayout)
{
    CommandStreamBuffer stream;
    stream.Create(CommandStreamBuffer::kModeGrowable, 0);
    std::vector<uint8_t> payload(10000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 7);
    stream.WriteStreamingData(payload.data(), 10000, 4, 4096);
    // A length word, then 10000 bytes split as 4096 + 4096 + 1808, each chunk followed by one
    // word: 10016 in all. Every chunk size is a multiple of 4, so alignment adds no gaps.
    ASSERT_EQ(4u + 4096 + 4 + 4096 + 4 + 1808 + 4, stream.GetCurrentSize());

    const uint8_t* bytes = stream.GetBuffer();
    auto word = [&](uint32_t offset) { uint32_t w; memcpy(&w, bytes + offset, 4); return w; };
    EXPECT_EQ(10000u, word(0));
    struct Chunk { uint32_t offset, size, source; };
    // Each offset is the previous one plus the chunk and its trailing word: 4 + 4096 + 4 = 4104,
    // then 8204. The source offsets advance by 4096 alone.
    for (const Chunk& c : {Chunk{4, 4096, 0}, Chunk{4104, 4096, 4096}, Chunk{8204, 1808, 8192}})
    {
        EXPECT_EQ(0, memcmp(bytes + c.offset, payload.data() + c.source, c.size)) << c.offset;
        EXPECT_EQ(1234u, word(c.offset + c.size)) << c.offset;
    }

    // A read-only view over the recording reads it back.
    CommandStreamBuffer view;
    view.CreateReadOnly(stream.GetBuffer(), stream.GetCurrentSize());
    std::vector<uint8_t> back(10000);
    view.ReadStreamingData(back.data(), 10000, 4, 4096);
    EXPECT_EQ(payload, back);
    // The reader must also have consumed the word after the last chunk, or it would stop 4 bytes
    // short.
    EXPECT_EQ(stream.GetCurrentSize(), view.GetReaderPosition().position);
}

TEST(CommandStreamBufferTest, GrowableStreamGrowsByAtLeastTheStepAndKeepsItsContents)
{
    CommandStreamBuffer stream;
    stream.Create(CommandStreamBuffer::kModeGrowable, 100);
    for (uint32_t i = 0; i < 25; ++i)
        stream.WriteValueType(i);
    EXPECT_EQ(100u, stream.GetBufferSize());
    EXPECT_EQ(100u, stream.GetCurrentSize());

    // Larger than the step: grows by the item's size, and far enough that the item, aligned past the
    // old end (112 to 20112), fits whole.
    void* big = stream.GetWriteDataPointer(20000, 16);
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(112u, OffsetOf(stream, big));
    EXPECT_EQ(20112u, stream.GetBufferSize());
    // The pointer has to be used before the next write, which may grow the buffer and move it.
    memset(big, 0xAB, 20000);

    // A small item past the end grows by the step.
    stream.WriteValueType(25u);
    EXPECT_EQ(20112u + 8192, stream.GetBufferSize());
    EXPECT_EQ(20116u, stream.GetCurrentSize());
    for (uint32_t i = 0; i < 25; ++i)
    {
        uint32_t value;
        memcpy(&value, stream.GetBuffer() + i * 4, 4);
        ASSERT_EQ(i, value);
    }

    uint32_t grown = stream.GetBufferSize();
    // Rewinds the stream but keeps its capacity, which is why the next write leaves the buffer
    // size unchanged.
    stream.ResetGrowable();
    EXPECT_EQ(0u, stream.GetCurrentSize());
    stream.WriteValueType(99u);
    EXPECT_EQ(grown, stream.GetBufferSize());
    EXPECT_EQ(4u, stream.GetCurrentSize());
}

TEST(CommandStreamBufferTest, ReadOnlyViewReadsEverythingAtOnceAndNothingBeyond)
{
    LogCapture capture;
    uint32_t data[25];
    for (uint32_t i = 0; i < 25; ++i)
        data[i] = i * 11;
    CommandStreamBuffer view;
    view.CreateReadOnly(data, sizeof(data));
    EXPECT_EQ(100u, view.GetCurrentSize());
    for (uint32_t i = 0; i < 25; ++i)
        ASSERT_EQ(i * 11, view.ReadValueType<uint32_t>());
    EXPECT_EQ(0.0, view.GetReaderWaitTime());
    EXPECT_EQ(0u, capture.Count());

    // Past the end: no thread will ever write more, so the read fails with a message and a zero value.
    EXPECT_EQ(0u, view.ReadValueType<uint32_t>());
    EXPECT_EQ(nullptr, view.GetReadDataPointer(1, 1));
    // One message from the value read and one from the pointer request.
    EXPECT_EQ(2u, capture.CountContaining("read past the end of a stream that cannot wait"));
    // Writing into the view is refused the same way and leaves the caller's data alone.
    view.WriteValueType(7u);
    EXPECT_EQ(1u, capture.CountContaining("write past the end of a stream that cannot wait"));
    // data[0] started as 0 * 11, so a write that got through would show up as 7.
    EXPECT_EQ(0u, data[0]);
}

TEST(CommandStreamBufferTest, CreateFromMemoryKeepsTheRecordsInTheCallersMemory)
{
    // Ten words for the two records plus 256 for data. Filling with ones makes the cleared record
    // words distinguishable from untouched memory.
    std::vector<uint32_t> memory(10 + 256, 0xFFFFFFFFu);
    CommandStreamBuffer stream;
    stream.CreateFromMemory(CommandStreamBuffer::kModeThreaded, uint32_t(memory.size() * 4), memory.data());
    EXPECT_EQ(reinterpret_cast<uint8_t*>(memory.data()) + 40, stream.GetBuffer());
    // For a threaded stream this is the ring's capacity, 1064 - 40 bytes, although nothing has
    // been written yet.
    EXPECT_EQ(1024u, stream.GetCurrentSize());
    // Reader record first (words 0 to 4), then the writer's (words 5 to 9), both cleared.
    EXPECT_EQ(0u, memory[0]);
    EXPECT_EQ(1024u, memory[6]); // the writer's limit: the whole first lap

    stream.WriteValueType(42u);
    stream.WriteSubmitData();
    EXPECT_EQ(4u, memory[5]); // writer position
    EXPECT_EQ(4u, memory[8]); // writer published position
    EXPECT_EQ(42u, memory[10]);
    EXPECT_EQ(42u, stream.ReadValueType<uint32_t>());
    stream.ReadReleaseData();
    EXPECT_EQ(4u, memory[3]); // reader published position

    stream.Destroy();
    EXPECT_EQ(nullptr, stream.GetBuffer());
    EXPECT_EQ(CommandStreamBuffer::kModeReadOnly, stream.GetMode());
}

TEST(CommandStreamBufferTest, GrowableStreamInCallerMemoryMovesOutInsteadOfReallocatingIt)
{
    // Leaves 64 data bytes after the 40 for the records, so 16 values fit and the 17th forces the
    // move. Declared before the stream, the vector is destroyed after it.
    std::vector<uint8_t> memory(40 + 64, 0);
    CommandStreamBuffer stream;
    stream.CreateFromMemory(CommandStreamBuffer::kModeGrowable, uint32_t(memory.size()), memory.data());
    for (uint32_t i = 0; i < 16; ++i)
        stream.WriteValueType(i);
    EXPECT_EQ(memory.data() + 40, stream.GetBuffer());
    stream.WriteValueType(16u);
    EXPECT_NE(memory.data() + 40, stream.GetBuffer());
    for (uint32_t i = 0; i < 17; ++i)
    {
        uint32_t value;
        memcpy(&value, stream.GetBuffer() + i * 4, 4);
        ASSERT_EQ(i, value);
    }
    // Destroying frees the stream's own buffer, never the caller's memory (the sanitizer would tell).
}

TEST(CommandStreamBufferTest, ItemsThatCanNeverFitAreRefusedInsteadOfWaitingForever)
{
    LogCapture capture;
    CommandStreamBuffer stream;
    stream.Create(CommandStreamBuffer::kModeThreaded, 256);
    EXPECT_EQ(nullptr, stream.GetWriteDataPointer(300, 4));
    EXPECT_EQ(nullptr, stream.GetReadDataPointer(300, 4));
    // Adding the alignment of 16 to this size wraps a 32-bit sum to 0, so a fit check done
    // carelessly in 32 bits would accept it.
    EXPECT_EQ(nullptr, stream.GetWriteDataPointer(0xFFFFFFF0u, 16));
    EXPECT_EQ(3u, capture.CountContaining("does not fit in a buffer of 256 bytes"));
    // The stream is still usable.
    stream.WriteValueType(5u);
    stream.WriteSubmitData();
    EXPECT_EQ(5u, stream.ReadValueType<uint32_t>());

    CommandStreamBuffer tooSmall;
    // The two records alone take 40 bytes, so creation fails and leaves the stream without a
    // buffer.
    uint8_t memory[16];
    tooSmall.CreateFromMemory(CommandStreamBuffer::kModeThreaded, sizeof(memory), memory);
    EXPECT_EQ(1u, capture.CountContaining("16 bytes of memory cannot hold the stream records"));
    EXPECT_EQ(nullptr, tooSmall.GetBuffer());
}

namespace
{
// Writes five laps' worth of items and publishes only once, after the last.
int WriteFiveLapsUnpublished(void* data)
{
    auto* stream = static_cast<CommandStreamBuffer*>(data);
    // 64 items of 16 bytes fill the 1024-byte ring exactly, so the writer has to run out of room
    // several times before its single submit, which is still needed to publish the final items.
    for (uint32_t i = 0; i < 5 * 64; ++i)
        stream->WriteValueType(MakeItem(i), 4);
    stream->WriteSubmitData();
    return 0;
}
} // namespace

// A writer that never publishes on its own still reaches the reader: running out of room publishes what
// it wrote, or both sides would wait for each other with the ring full of unseen items.
TEST(CommandStreamBufferTest, AWriterOutOfRoomPublishesWhatItWroteBeforeItWaits)
{
    CommandStreamBuffer stream;
    stream.Create(CommandStreamBuffer::kModeThreaded, 1024);
    Thread writer;
    writer.Run(&WriteFiveLapsUnpublished, &stream);
    for (uint32_t i = 0; i < 5 * 64; ++i)
    {
        ASSERT_TRUE(SameItem(MakeItem(i), stream.ReadValueType<Item16>(4))) << i;
        // Releasing after each item is what lets the blocked writer go on.
        stream.ReadReleaseData();
    }
    writer.WaitForExit(false);
}
