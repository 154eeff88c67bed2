/*
 * Feeds container bodies into the memory-backed compressed and uncompressed streams and checks the
 * directory, file bytes, progress, CRC handling and error texts that come out. The container tests
 * share one path: MakeContainer builds the data, SplitContainer cuts off the header,
 * MakeMemoryStream picks the stream that fits the body, and the body is then written whole or in
 * pieces. Where a test calls Finish, it does so after the last write. The directory tests skip the
 * container and hand bytes from MakeBodyData straight to an uncompressed stream, whose stored
 * bytes are the body data itself.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Streaming/CompressedFileStream.h"
#include "Runtime/Streaming/Tests/StreamingTestSupport.h"
#include "Runtime/Streaming/UncompressedFileStream.h"
#include "Runtime/Streaming/WebStreamFormat.h"
#include "Runtime/Streaming/WebStreamLzmaAllocator.h"
#include "Runtime/Streaming/WebStreamWriter.h"

namespace
{
std::unique_ptr<FileStream> MakeMemoryStream(const ContainerBody& body)
{
    // The compressed stream gets no size here, because the LZMA header at the start of the body
    // carries the uncompressed size. The raw stream has to be told its size up front.
    if (body.compressed)
        return std::make_unique<CompressedFileStreamMemory>();
    return std::make_unique<UncompressedFileStream>(body.expectedStoredSize);
}

// Plain copy of a stream's entries in directory order, so that tests can compare names and ranges
// with ==. Each range is half open: first is the begin offset, second the offset just past the
// last byte.
struct Directory
{
    std::vector<std::string> names;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};

Directory DirectoryOf(const FileStream& stream)
{
    Directory directory;
    for (const FileStreamEntry& entry : stream.GetEntries())
    {
        directory.names.push_back(entry.name.c_str());
        directory.ranges.push_back({entry.begin, entry.end});
    }
    return directory;
}

// A directory with the given entries, padded with body bytes up to size.
struct RawEntry
{
    // Written as given, without a check, so tests can put in names and ranges that must be
    // refused. The offset counts from the start of the body data, with the directory included.
    std::string name;
    uint32_t offset;
    uint32_t size;
};
// Layout is a count word, then per entry the name with its zero byte, the offset and the size. One
// entry named "abcdef" takes 4 + 7 + 4 + 4 = 19 bytes. A count other than UINT32_MAX is written in
// place of the real number of entries, which lets a directory claim more than it holds.
std::vector<uint8_t> MakeBodyData(const std::vector<RawEntry>& entries, size_t size, uint32_t count = UINT32_MAX)
{
    std::vector<uint8_t> out;
    PutWord(out, count == UINT32_MAX ? uint32_t(entries.size()) : count);
    for (const RawEntry& entry : entries)
    {
        PutText(out, entry.name);
        PutWord(out, entry.offset);
        PutWord(out, entry.size);
    }
    // Padding only grows the data: a directory already longer than size stays whole, and the
    // result is then larger than asked for.
    if (out.size() < size)
        out.resize(size, 0x5A);
    return out;
}
}

// The parameter is the compressed flag given to MakeContainer; true means an LZMA body.
class TwoFileContainer : public ::testing::TestWithParam<bool>
{
};

TEST_P(TwoFileContainer, WholeAndByteAtATimeGiveTheSameDirectoryDataAndProgress)
{
    const std::vector<TestFile> files = TwoFiles();
    const ContainerBody body = SplitContainer(MakeContainer(files, GetParam()));
    ASSERT_EQ(body.compressed, GetParam());

    std::unique_ptr<FileStream> whole = MakeMemoryStream(body);
    FeedBody(*whole, body.bytes, 0);
    whole->Finish();

    std::unique_ptr<FileStream> bytewise = MakeMemoryStream(body);
    // One byte per write, with a directory read after pieces 0, 4096, 8192 and so on. The early
    // reads see a directory that is cut off, and that must not disturb the later result.
    std::vector<uint32_t> progress = FeedBody(*bytewise, body.bytes, 1, 4096);
    bytewise->Finish();

    for (FileStream* stream : {whole.get(), bytewise.get()})
    {
        EXPECT_EQ(stream->GetError(), "");
        EXPECT_EQ(stream->GetAvailableSize(), stream->GetExpectedSize());
        Directory directory = DirectoryOf(*stream);
        ASSERT_EQ(directory.names, (std::vector<std::string>{"level0.assets", "level0.resS"}));
        // The files lie back to back: the second begins where the first ends, and its end is the
        // end of the body data.
        EXPECT_EQ(directory.ranges[0].second, directory.ranges[1].first);
        EXPECT_EQ(directory.ranges[1].second, stream->GetExpectedSize());
        EXPECT_EQ(ReadEntryBytes(*stream, 0), files[0].bytes);
        EXPECT_EQ(ReadEntryBytes(*stream, 1), files[1].bytes);
    }
    EXPECT_EQ(DirectoryOf(*whole).ranges, DirectoryOf(*bytewise).ranges);
    // Progress only grows and ends at the whole body data.
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // The last progress value was taken before Finish, so the stream has to make the whole body
    // available without that call.
    EXPECT_EQ(progress.back(), whole->GetAvailableSize());
}

TEST_P(TwoFileContainer, ListsOnlyFilesCompleteInTheData)
{
    // A first file from the directory to 100000, a second one to 160000.
    // The directory of two one-letter names takes 24 bytes.
    const std::vector<TestFile> files = {{"a", MakeBytes(100000 - 24, 3)}, {"b", MakeBytes(60000, 4)}};
    // The 24 bytes are the count word plus two entries of 2 + 4 + 4 bytes, so "a" with its 99976
    // bytes ends exactly at 100000.
    const ContainerBody body = SplitContainer(MakeContainer(files, GetParam()));
    std::unique_ptr<FileStream> stream = MakeMemoryStream(body);
    size_t fed = 0;
    for (size_t piece = 1000; fed < body.bytes.size(); fed += piece)
    {
        stream->Write(body.bytes.data() + fed, std::min(piece, body.bytes.size() - fed));
        // The first 1000 stored bytes must already yield the whole directory in both forms. The
        // read is repeated after every piece, so it has to rebuild the list and not append to it.
        ASSERT_TRUE(stream->ReadDirectoryFromBlocks(true));
        const uint32_t available = stream->GetAvailableSize();
        const size_t listed = DirectoryOf(*stream).names.size();
        // Each comparison adds 0 or 1. At 120000 available bytes the sum is 1 + 0, so only "a" may
        // be listed; a file counts as complete when the available size equals its end.
        EXPECT_EQ(listed, size_t(available >= 100000) + size_t(available >= 160000)) << available;
    }
}

INSTANTIATE_TEST_SUITE_P(RawAndCompressed, TwoFileContainer, ::testing::Bool());

TEST(FileStreamCRC, RightValuePassesAndWrongValueFails)
{
    const std::vector<TestFile> files = TwoFiles();
    // The CRC runs over the uncompressed file bytes in container order, without header or
    // directory, so one value serves both the raw and the compressed container. Final is called
    // several times below and must give the same value each time.
    ComputeCRC32 crc;
    for (const TestFile& file : files)
        crc.Update(file.bytes.data(), file.bytes.size());
    for (bool compressed : {false, true})
    {
        const ContainerBody body = SplitContainer(MakeContainer(files, compressed));
        std::unique_ptr<FileStream> right = MakeMemoryStream(body);
        // Supplied before the first write, so that the stream knows the value while the data comes
        // in.
        right->SetSuppliedCRC(crc.Final());
        FeedBody(*right, body.bytes, 4096);
        right->Finish();
        EXPECT_EQ(right->GetError(), "");

        std::unique_ptr<FileStream> wrong = MakeMemoryStream(body);
        wrong->SetSuppliedCRC(0x1234abcd);
        FeedBody(*wrong, body.bytes, 0);
        wrong->Finish();
        char expected[200];
        // The message shows both values in lower-case hex without leading zeros. The case depends
        // on the real CRC of the two files not being 1234abcd.
        snprintf(expected, sizeof(expected),
                 "CRC Mismatch. Provided 1234abcd, calculated %x from downloaded data. Will not load AssetBundle",
                 crc.Final());
        EXPECT_EQ(wrong->GetError(), expected);
    }
}

TEST(FileStreamDirectory, NamesAreNormalisedAndEmptyDirectoriesRead)
{
    // This directory takes 67 bytes, so the one-byte files at 90 to 93 lie behind it. Normalising
    // drops empty and "." parts, a leading slash and a volume such as "C:", and lets ".." cancel
    // the part before it: "a/../b" becomes "b".
    std::vector<uint8_t> data = MakeBodyData(
        {{"a/../b", 90, 1}, {"x//y/./z", 91, 1}, {"/p//q/./r", 92, 1}, {"C:/v", 93, 1}}, 128);
    UncompressedFileStream stream(uint32_t(data.size()));
    stream.Write(data.data(), data.size());
    ASSERT_TRUE(stream.ReadDirectory(data.data(), data.size())) << stream.GetError();
    EXPECT_EQ(DirectoryOf(stream).names, (std::vector<std::string>{"b", "x/y/z", "p/q/r", "v"}));

    // An empty directory is just its count word: four zero bytes and no padding.
    std::vector<uint8_t> empty = MakeBodyData({}, 4);
    UncompressedFileStream none(4);
    none.Write(empty.data(), empty.size());
    EXPECT_TRUE(none.ReadDirectory(empty.data(), empty.size()));
    EXPECT_TRUE(DirectoryOf(none).names.empty());
}

TEST(FileStreamDirectory, HostileDirectoriesAreRefused)
{
    // Each case breaks one rule in 128 bytes of data. The wrapped range ends at 0xFFFFFFF0 + 0x20,
    // which is 0x10 in 32 bits and would pass a plain check against the body size. The overlap has
    // "a" at 64 to 74 and "b" from 70. With one entry too many claimed, the next name starts in
    // the 0x5A padding, which holds no zero byte to end it.
    struct Case
    {
        const char* what;
        std::vector<RawEntry> entries;
        uint32_t count;
    } cases[] = {
        {"escaping name", {{"../../etc/passwd", 64, 4}}, UINT32_MAX},
        {"climbing inside", {{"a/../../b", 64, 4}}, UINT32_MAX},
        {"absolute name climbing", {{"/../etc/passwd", 64, 4}}, UINT32_MAX},
        {"volume name climbing", {{"C:/x/../..", 64, 4}}, UINT32_MAX},
        {"absolute repeat of a name", {{"a", 64, 4}, {"/a", 68, 4}}, UINT32_MAX},
        {"empty name", {{"", 64, 4}}, UINT32_MAX},
        {"only dots", {{"./.", 64, 4}}, UINT32_MAX},
        {"folder name", {{"a/", 64, 4}}, UINT32_MAX},
        {"repeated name", {{"a", 64, 4}, {"./a", 68, 4}}, UINT32_MAX},
        {"past the body", {{"a", 64, 1000}}, UINT32_MAX},
        {"wrapped range", {{"a", 0xFFFFFFF0u, 0x20}}, UINT32_MAX},
        {"overlapping ranges", {{"a", 64, 10}, {"b", 70, 10}}, UINT32_MAX},
        {"contained range", {{"a", 64, 40}, {"b", 70, 2}}, UINT32_MAX},
        {"huge count", {{"a", 64, 4}}, 0x10000000u},
        {"count one too many", {{"a", 64, 4}}, 2},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> data = MakeBodyData(c.entries, 128, c.count);
        UncompressedFileStream stream(uint32_t(data.size()));
        stream.Write(data.data(), data.size());
        EXPECT_FALSE(stream.ReadDirectory(data.data(), data.size())) << c.what;
        EXPECT_EQ(stream.GetError(), kErrorCantReadDirectory) << c.what;
        // A refused directory must leave nothing listed, not even the valid entries read before
        // the bad one, such as the first "a" of the repeated name.
        EXPECT_TRUE(DirectoryOf(stream).names.empty()) << c.what;
    }
    // Zero-size files may sit anywhere, also inside another file's range.
    std::vector<uint8_t> data = MakeBodyData({{"a", 64, 40}, {"empty", 70, 0}, {"b", 104, 4}}, 128);
    // Ranges may also touch: "a" ends at 64 + 40 = 104, exactly where "b" begins.
    UncompressedFileStream stream(uint32_t(data.size()));
    stream.Write(data.data(), data.size());
    EXPECT_TRUE(stream.ReadDirectory(data.data(), data.size()));
}

TEST(FileStreamDirectory, ProgressiveReadClearsOnlyNewErrors)
{
    std::vector<uint8_t> data = MakeBodyData({{"abcdef", 20, 4}}, 24);
    UncompressedFileStream stream(uint32_t(data.size()));
    // Six bytes are the count word and "ab", out of a directory of 19 bytes.
    stream.Write(data.data(), 6); // the name is cut off
    // With true, the read still returns false, but the error it raised itself is taken back, since
    // more bytes may follow. With false, the same failure keeps its error.
    EXPECT_FALSE(stream.ReadDirectoryFromBlocks(true));
    EXPECT_EQ(stream.GetError(), "");
    EXPECT_FALSE(stream.ReadDirectoryFromBlocks(false));
    EXPECT_EQ(stream.GetError(), kErrorCantReadDirectory);
    // An error that was there before stays.
    EXPECT_FALSE(stream.ReadDirectoryFromBlocks(true));
    EXPECT_EQ(stream.GetError(), kErrorCantReadDirectory);
}

TEST(CompressedFileStream, LzmaHeaderErrors)
{
    // A body that ends before its 13-byte LZMA header is whole.
    CompressedFileStreamMemory shortHeader;
    const uint8_t twelve[12] = {0x5d, 0, 0, 0x80, 0};
    // Twelve bytes are no error yet, as the next write could bring the thirteenth. Only Finish can
    // tell that the header stays short.
    shortHeader.Write(twelve, sizeof(twelve));
    EXPECT_EQ(shortHeader.GetError(), "");
    shortHeader.Finish();
    EXPECT_EQ(shortHeader.GetError(), "Invalid Zanth Web File (LZMA header to short, got 12, needed 13).");

    CompressedFileStreamMemory badProperties;
    // The first LZMA property byte must be below 9 * 5 * 5 = 225, and 0xE1 is 225, the smallest
    // value the decoder refuses.
    const uint8_t header[13] = {0xE1, 0x00, 0x00, 0x80, 0x00, 1, 0, 0, 0, 0, 0, 0, 0};
    badProperties.Write(header, sizeof(header));
    const EngineString error = badProperties.GetError();
    // Checks only the start and the tail of the message, so the decoder's error number between
    // them is free to differ. The tail lists the five property bytes in hex.
    EXPECT_EQ(error.rfind("Invalid Zanth Web File (Couldn't Decode LZMA Header, Error ", 0), 0u) << error;
    EXPECT_NE(error.find(", props: e100008000)"), EngineString::npos) << error;
}

TEST(CompressedFileStream, CorruptDataFailsAndLaterBytesAreIgnored)
{
    const ContainerBody body = SplitContainer(MakeContainer(TwoFiles(), true));
    std::vector<uint8_t> corrupt = body.bytes;
    // Starting at byte 40 leaves the 13-byte LZMA header intact, so the failure comes from
    // decoding and not from reading the header.
    for (size_t i = 40; i < corrupt.size(); i += 7)
        corrupt[i] ^= 0xA5;
    CompressedFileStreamMemory stream;
    stream.Write(corrupt.data(), corrupt.size());
    EXPECT_EQ(stream.GetError(), kErrorDecompressionFailure);
    const uint32_t available = stream.GetAvailableSize();
    // Good bytes after the failure must not restart decoding, and Finish must keep the first
    // error.
    stream.Write(body.bytes.data(), body.bytes.size());
    EXPECT_EQ(stream.GetAvailableSize(), available);
    stream.Finish();
    EXPECT_EQ(stream.GetError(), kErrorDecompressionFailure);
}

TEST(CompressedFileStream, HugeUncompressedSizeIsRefused)
{
    const ContainerBody body = SplitContainer(MakeContainer(TwoFiles(), true));
    std::vector<uint8_t> bytes = body.bytes;
    // The size field is little-endian and starts at byte 5, so byte 8 holds bits 24 to 31. 0xF0
    // there claims at least 0xF0000000 = 4026531840 bytes.
    bytes[8] = 0xF0; // about 4 GiB of body data claimed
    CompressedFileStreamMemory stream;
    stream.Write(bytes.data(), bytes.size());
    EXPECT_EQ(stream.GetError(), kErrorOutOfMemory);
    EXPECT_EQ(stream.GetBlocks(), nullptr);
}

TEST(CompressedFileStream, BodyOfExactlyOneDecodeStep)
{
    // The directory is the count word, "f" with its zero byte, the offset and the size: 4 + 2 + 4
    // + 4 = 14. Directory and file together fill the decode buffer to the last byte.
    const std::vector<TestFile> files = {{"f", MakeBytes(kDecompressBufferSize - 14, 9)}}; // after a 14-byte directory
    const ContainerBody body = SplitContainer(MakeContainer(files, true));
    CompressedFileStreamMemory stream;
    stream.Write(body.bytes.data(), body.bytes.size());
    ASSERT_EQ(stream.GetExpectedSize(), kDecompressBufferSize);
    // Read before Finish: a step that fills the buffer exactly has to be stored at once, with no
    // later bytes to push it out.
    EXPECT_EQ(stream.GetAvailableSize(), kDecompressBufferSize);
    stream.Finish();
    EXPECT_EQ(stream.GetError(), "");
    EXPECT_EQ(ReadEntryBytes(stream, 0), files[0].bytes);
}

TEST(UncompressedFileStream, MoreThanExpectedIsDroppedWithAnError)
{
    LogCapture log;
    UncompressedFileStream stream(10);
    const uint8_t bytes[16] = {};
    stream.Write(bytes, 8);
    // The first write leaves room for two bytes. This one brings the total to 8 + 8 = 16 and
    // crosses the limit of 10.
    stream.Write(bytes, 8);
    EXPECT_TRUE(log.Contains("Processing more than expected, 16 < 10"));
    EXPECT_EQ(stream.GetAvailableSize(), 16u); // the download then fails its length check
}

TEST(UncompressedFileStream, ExactMultipleOfTheBlockSizeGetsOneMoreBlock)
{
    std::vector<uint8_t> data(2 * kWebStreamBlockSize, 1);
    UncompressedFileStream stream(uint32_t(data.size()));
    stream.Write(data.data(), data.size());
    // The block count is the size divided by the block size, plus one, so 2 full blocks give 3
    // slots. Blocks get their memory when data reaches them, and code that walks the table must
    // expect a null last slot.
    ASSERT_EQ(stream.GetBlockCount(), 3u);
    EXPECT_NE(stream.GetBlocks()[1], nullptr);
    EXPECT_EQ(stream.GetBlocks()[2], nullptr); // never reached, never allocated
}

TEST(WebStreamLzmaAllocator, LendsTheKeptDictionaryToOneDecoderAtATime)
{
    void* first = WebStreamLzmaAllocator::Allocate(WebStreamLzmaAllocator::kDictionarySize);
    // The kept buffer is lent out at this point, so the second request has to be served with other
    // memory.
    void* second = WebStreamLzmaAllocator::Allocate(WebStreamLzmaAllocator::kDictionarySize);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The second buffer goes back first. Getting the first address again afterwards shows that
    // Free keeps that buffer for the next decoder.
    WebStreamLzmaAllocator::Free(second);
    WebStreamLzmaAllocator::Free(first);
    void* again = WebStreamLzmaAllocator::Allocate(WebStreamLzmaAllocator::kDictionarySize);
    EXPECT_EQ(again, first);
    WebStreamLzmaAllocator::Free(again);
    // Called after the last borrower has returned the buffer, so no decoder still holds it.
    WebStreamLzmaAllocator::ReleaseCachedBuffer();
}
