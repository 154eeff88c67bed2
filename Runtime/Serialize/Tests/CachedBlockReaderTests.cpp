#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/CachedBlockWriter.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ResourceImage.h"

namespace
{
uint8_t PatternByte(size_t i) { return uint8_t((i * 7 + 3) % 251); }

// A real file of patterned bytes, read through small blocks so that boundaries are easy to reach.
class FileReaderTest : public ::testing::Test
{
protected:
    static constexpr size_t kBlock = 64;
    static constexpr size_t kFileSize = 64 * 5 + 20; // the last block is short

    void SetUp() override
    {
        std::vector<uint8_t> bytes(kFileSize);
        for (size_t i = 0; i < kFileSize; ++i)
            bytes[i] = PatternByte(i);
        m_Path = m_Folder.Path("pattern.bin");
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), m_Path));
    }

    static bool MatchesPattern(const std::vector<uint8_t>& data, size_t start)
    {
        for (size_t i = 0; i < data.size(); ++i)
            if (data[i] != PatternByte(start + i))
                return false;
        return true;
    }

    TemporaryFolder m_Folder;
    std::string m_Path;
};
} // namespace

TEST_F(FileReaderTest, ReadsAcrossBlockBoundariesMatchTheFile)
{
    struct Case
    {
        size_t start, size;
    } cases[] = {
        {0, 4}, {60, 8}, {64, 64}, {10, 64 * 3 + 5}, {0, kFileSize}, {300, 40}, {kFileSize - 1, 1}, {128, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.size);
        FileCacherRead cacher(m_Path.c_str(), kBlock, 2);
        CachedBlockReader reader;
        reader.InitRead(cacher, c.start, c.size);
        std::vector<uint8_t> data(c.size);
        // In two reads, so that the second starts wherever the first left off.
        size_t first = c.size / 3;
        reader.Read(data.data(), first);
        reader.Read(data.data() + first, c.size - first);
        EXPECT_TRUE(MatchesPattern(data, c.start));
        EXPECT_FALSE(reader.HasError());
        EXPECT_EQ(reader.EndReadGetPosition(), c.start + c.size);
        EXPECT_LE(cacher.GetCachedBlockCount(), 2u);

        // The same bytes handed over piece by piece, straight from the blocks.
        CachedBlockReader pieces;
        pieces.InitRead(cacher, c.start, c.size);
        std::vector<uint8_t> appended;
        size_t first2 = c.size / 3;
        auto append = [&](const uint8_t* bytes, size_t length) { appended.insert(appended.end(), bytes, bytes + length); };
        EXPECT_TRUE(pieces.ReadPieces(first2, append));
        EXPECT_TRUE(pieces.ReadPieces(c.size - first2, append));
        EXPECT_EQ(appended, data);
        EXPECT_EQ(pieces.EndReadGetPosition(), c.start + c.size);
    }
}

TEST_F(FileReaderTest, BasicValuesAcrossABoundaryTakeTheSlowPath)
{
    FileCacherRead cacher(m_Path.c_str(), kBlock, 2);
    CachedBlockReader reader;
    reader.InitRead(cacher, 60, 12);
    uint32_t a = 0;
    uint64_t b = 0;
    reader.Read(a); // 60..63, the end of block 0
    reader.Read(b); // 64..71, inside block 1
    uint32_t expectedA;
    uint64_t expectedB;
    uint8_t bytes[12];
    for (size_t i = 0; i < 12; ++i)
        bytes[i] = PatternByte(60 + i);
    std::memcpy(&expectedA, bytes, 4);
    std::memcpy(&expectedB, bytes + 4, 8);
    EXPECT_EQ(a, expectedA);
    EXPECT_EQ(b, expectedB);
}

TEST_F(FileReaderTest, WholeBlocksBypassTheCache)
{
    FileCacherRead cacher(m_Path.c_str(), kBlock, 8);
    CachedBlockReader reader;
    reader.InitRead(cacher, 0, kFileSize);
    std::vector<uint8_t> data(64 * 3 + 10);
    reader.Skip(30);
    reader.Read(data.data(), data.size()); // head of block 0, blocks 1 to 3 straight, tail in block 4
    EXPECT_TRUE(MatchesPattern(data, 30));
    EXPECT_EQ(cacher.GetCachedBlockCount(), 2u); // only blocks 0 and 4 were cached
}

TEST_F(FileReaderTest, LockedBlocksStayBeyondTheMaximumAndAreFreedOnUnlock)
{
    FileCacherRead cacher(m_Path.c_str(), kBlock, 2);
    uint8_t* begin;
    uint8_t* end;
    for (size_t block = 0; block < 3; ++block)
        cacher.LockCacheBlock(block, &begin, &end);
    EXPECT_EQ(cacher.GetCachedBlockCount(), 3u);
    cacher.UnlockCacheBlock(0);
    EXPECT_EQ(cacher.GetCachedBlockCount(), 2u);
    cacher.UnlockCacheBlock(1);
    cacher.UnlockCacheBlock(2);
    EXPECT_EQ(cacher.GetCachedBlockCount(), 2u);

    // The last block ends at the file's end.
    cacher.LockCacheBlock(5, &begin, &end);
    EXPECT_EQ(size_t(end - begin), kFileSize - 5 * kBlock);
    EXPECT_EQ(begin[0], PatternByte(5 * kBlock));
    cacher.UnlockCacheBlock(5);
}

TEST_F(FileReaderTest, ReadPastTheObjectEndIsReportedOnceAndYieldsZeros)
{
    FileCacherRead cacher(m_Path.c_str(), kBlock, 2);
    LogCapture log;
    CachedBlockReader reader;
    reader.InitRead(cacher, 100, 20); // [100, 120)
    uint8_t head[16];
    reader.Read(head, sizeof(head));
    bool handed = false;
    EXPECT_FALSE(reader.ReadPieces(8, [&](const uint8_t*, size_t) { handed = true; }));
    EXPECT_FALSE(handed) << "a refused range hands nothing";
    uint8_t tail[8];
    std::memset(tail, 0xAB, sizeof(tail));
    reader.Read(tail, sizeof(tail)); // 8 bytes at 4 before the end
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The file '" + std::string(PathToAbsolutePath(m_Path).c_str()) +
                                            "' is corrupted! Remove it and launch zanth again!\n"
                                            "[Position out of bounds! 124 > 120]");
    for (uint8_t byte : tail)
        EXPECT_EQ(byte, 0);
    // Every later read of this object is zeros, without further messages, even inside the range.
    uint32_t later = 0xFFFFFFFF;
    reader.Read(later);
    EXPECT_EQ(later, 0u);
    EXPECT_TRUE(reader.HasError());
    reader.EndReadGetPosition();
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(FileReaderTest, ObjectEndingInsideALaterBlockStillRefusesFastReadsPastIt)
{
    FileCacherRead cacher(m_Path.c_str(), kBlock, 2);
    LogCapture log;
    CachedBlockReader reader;
    reader.InitRead(cacher, 60, 10); // ends at 70, in block 1
    uint32_t value = 0;
    reader.Read(value); // 60..63
    reader.Read(value); // 64..67, block 1 now locked
    reader.Read(value); // 68..71 crosses the object end
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(log.CountContaining("[Position out of bounds! 72 > 70]"), 1u);
}

// A run keeps its block locked from one range to the next, yet every range reads exactly as a reader
// made for it alone: its own bytes, its own alignment, its own error, and nothing carried over. A range
// the run began in its locked block and read to its last byte without an error says so at once.
TEST_F(FileReaderTest, RangesOfARunReadAsRangesReadAlone)
{
    struct Range
    {
        size_t start, size, alignOrigin;
        bool endedInBlock = false;
    } ranges[] = {
        {0, 12, 0},
        {12, 4, 0},              // too short for its reads: zeros from the first read past its end
        {16, 16, 0},             // the next range of the same block reads its own bytes again
        {33, 11, 1},             // aligned from an odd origin
        {58, 14, 0},             // crosses into the next block
        {64, 0, 0},              // empty, on a block boundary
        {100, 20, 0},
        {128, 14, 0},            // read to its end, but in a block it had to lock afresh
        {144, 4, 0},             // an error, then the alignment lands on its end
        {150, 12, 0, true},      // read to its end in the block the run kept
        {164, 14, 0, true},
        {kFileSize - 6, 6, 0},   // short, at the end of the file
        {kFileSize + 10, 4, 0},  // past the file
        {20, 12, 0},             // back in the first block
    };
    struct Outcome
    {
        uint8_t byte = 0;
        uint32_t word = 0;
        uint8_t bytes[6] = {};
        bool error = false;
        size_t end = 0;
        size_t messages = 0;
    };
    auto readRange = [](CachedBlockReader& reader, LogCapture& log) {
        Outcome outcome;
        size_t before = log.Count();
        reader.Read(outcome.byte);
        reader.Align();
        reader.Read(outcome.word);
        reader.Read(outcome.bytes, sizeof(outcome.bytes));
        outcome.error = reader.HasError();
        outcome.messages = log.Count() - before;
        return outcome;
    };
    FileCacherRead runCacher(m_Path.c_str(), kBlock, 2);
    FileCacherRead aloneCacher(m_Path.c_str(), kBlock, 2);
    CachedBlockReader run;
    LogCapture log;
    for (const Range& range : ranges)
    {
        SCOPED_TRACE(testing::Message() << range.start << "+" << range.size);
        run.NextRange(runCacher, range.start, range.size, range.alignOrigin);
        Outcome inRun = readRange(run, log);
        const bool endedInBlock = run.EndedAtRangeEnd();
        inRun.end = run.EndRangeGetPosition();
        EXPECT_EQ(endedInBlock, range.endedInBlock);

        CachedBlockReader alone;
        alone.InitRead(aloneCacher, range.start, range.size, range.alignOrigin);
        Outcome byItself = readRange(alone, log);
        byItself.end = alone.EndReadGetPosition();

        EXPECT_EQ(inRun.byte, byItself.byte);
        EXPECT_EQ(inRun.word, byItself.word);
        EXPECT_EQ(std::memcmp(inRun.bytes, byItself.bytes, sizeof(inRun.bytes)), 0);
        EXPECT_EQ(inRun.error, byItself.error);
        EXPECT_EQ(inRun.end, byItself.end);
        EXPECT_EQ(inRun.messages, byItself.messages);
        EXPECT_LE(inRun.messages, 1u);
        EXPECT_LE(runCacher.GetCachedBlockCount(), 2u);
        if (endedInBlock)
        {
            EXPECT_FALSE(byItself.error);
            EXPECT_EQ(byItself.end, range.start + range.size);
        }
    }
    // The ranges that fit read the file's bytes; the first of them is checked against the pattern.
    run.NextRange(runCacher, 0, 12);
    uint32_t first = 0;
    run.Read(first);
    EXPECT_EQ(first, uint32_t(PatternByte(0)) | uint32_t(PatternByte(1)) << 8 | uint32_t(PatternByte(2)) << 16 |
                         uint32_t(PatternByte(3)) << 24);
    run.EndRangeGetPosition();
    run.EndRun();
}

TEST_F(FileReaderTest, ReadBeforeTheStartOrPastTheFileIsRefused)
{
    LogCapture log;
    FileCacherRead cacher(m_Path.c_str(), kBlock, 2);
    {
        CachedBlockReader reader;
        reader.InitRead(cacher, kFileSize - 4, 100); // range beyond the file
        uint64_t value = 1;
        reader.Read(value);
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(log.CountContaining("[Position out of bounds! " + std::to_string(kFileSize + 4) + " > " +
                                      std::to_string(kFileSize) + "]"),
                  1u);
        reader.EndReadGetPosition();
    }
    {
        CachedBlockReader reader;
        reader.InitRead(cacher, kFileSize + 10, 4); // starts past the file
        uint32_t value = 1;
        reader.Read(value);
        EXPECT_EQ(value, 0u);
        reader.EndReadGetPosition();
    }
    EXPECT_EQ(log.Count(), 2u);
}

TEST(FileCacherRead, MissingFileIsReportedAndReadsAsZeros)
{
    LogCapture log;
    FileCacherRead cacher("/nonexistent-folder/missing.assets", 64, 2);
    EXPECT_EQ(log.CountContaining("Could not open file /nonexistent-folder/missing.assets for read"), 1u);
    EXPECT_EQ(cacher.GetFileLength(), 0u);
    CachedBlockReader reader;
    reader.InitRead(cacher, 0, 8);
    uint64_t value = 7;
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(cacher.GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheReaderBase which does not support it"));
}

TEST(MemoryCacherReadBlocks, ReadsBlocksAndNamesItsFileNone)
{
    uint8_t first[16], second[16];
    for (int i = 0; i < 16; ++i)
    {
        first[i] = uint8_t(i);
        second[i] = uint8_t(16 + i);
    }
    uint8_t* blocks[2] = {first, second};
    MemoryCacherReadBlocks cacher(blocks, 24, 16);
    EXPECT_EQ(cacher.GetAddressOfMemory(), first);
    uint8_t out[10];
    cacher.Read(out, 12, 10); // through both blocks, stops at the total size
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], 12 + i);

    LogCapture log;
    CachedBlockReader reader;
    reader.InitRead(cacher, 0, 24);
    reader.Skip(20);
    uint64_t value = 9;
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(log.CountContaining("The file 'none' is corrupted!"), 1u);
}

TEST(CachedBlockWriter, WritesAcrossBlocksAlignsAndCompletes)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    CachedBlockWriter writer;
    writer.InitWrite(sink);
    writer.Align(); // aligned: nothing
    EXPECT_EQ(writer.GetPosition(), 0u);
    std::vector<uint8_t> bytes(700);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = PatternByte(i);
    writer.Write(bytes.data(), 3);
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 4u);
    writer.Write(bytes.data() + 4, 252); // fills block 0 exactly
    EXPECT_EQ(writer.GetPosition(), 256u);
    writer.Write(bytes.data() + 256, 444); // into blocks 1 and 2
    uint32_t last = 0x01020304;
    writer.Write(last);
    EXPECT_EQ(writer.GetPosition(), 704u);
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(sink.GetFileLength(), 704u);
    EXPECT_EQ(sink.GetBlockCount(), 704u / 256 + 1);

    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
    std::vector<uint8_t> back(704);
    source.Read(back.data(), 0, back.size());
    EXPECT_EQ(back[3], 0); // the alignment byte
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 3, back.begin()));
    EXPECT_TRUE(std::equal(bytes.begin() + 4, bytes.end(), back.begin() + 4));
    uint32_t readLast;
    std::memcpy(&readLast, back.data() + 700, 4);
    EXPECT_EQ(readLast, last);
    EXPECT_STREQ(sink.GetPathName(), "MemoryStream");
    EXPECT_EQ(sink.GetAddressOfMemory(), nullptr);
}

TEST(ResourceImage, LoadsTheWholeFileAndServesDataOnlyInsideIt)
{
    TemporaryFolder folder;
    std::string path = folder.Path("data.resS");
    const char text[] = "0123456789abcdef";
    ASSERT_TRUE(WriteBytesToFile(text, 16, path));
    ResourceImage image(path.c_str(), false);
    ASSERT_EQ(image.GetSize(), 16u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetData()) % 16, 0u);

    uint8_t block[8] = {};
    uint8_t* blocks[1] = {block};
    MemoryCacherReadBlocks cacher(blocks, 8, 8);
    CachedBlockReader reader;
    reader.InitRead(cacher, 0, 8);
    LogCapture log;
    EXPECT_EQ(reader.FetchResourceImageData(0, 4), nullptr);
    EXPECT_TRUE(log.Contains("Resource image for 'none' couldn't be loaded!"));

    ResourceImageGroup group;
    group.images[ResourceImageGroup::kStreamingResourceImage] = &image;
    reader.SetResourceImageGroup(group);
    reader.SelectResourceImage(ResourceImageGroup::kResourceImage); // not loaded
    EXPECT_EQ(reader.FetchResourceImageData(0, 4), nullptr);
    reader.SelectResourceImage(ResourceImageGroup::kStreamingResourceImage);
    const uint8_t* data = reader.FetchResourceImageData(10, 6);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 'a');
    EXPECT_EQ(reader.FetchResourceImageData(10, 7), nullptr); // past the image
    ResourceImageLocation location;
    reader.GetResourceImageLocation(10, 6, location);
    EXPECT_EQ(location.offset, 10);
    EXPECT_EQ(location.size, 6);
    EXPECT_EQ(location.path, path.c_str());
    reader.EndReadGetPosition();

    ResourceImage onDisk(path.c_str(), true);
    EXPECT_EQ(onDisk.GetData(), nullptr);
    EXPECT_EQ(onDisk.GetPath(), path.c_str());
}
