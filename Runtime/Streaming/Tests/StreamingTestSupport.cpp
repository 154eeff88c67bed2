/*
 * Builds the test data and fixtures that the streaming tests share: seeded file bytes, containers
 * made by the module's writer, hand-made big-endian fields, and a temporary root for the download
 * cache. MakeContainer produces a whole container, SplitContainer parses it back into a header's
 * sizes and a body, and FeedBody passes that body to a stream. ReadEntryBytes then reads a file
 * back through the stream's blocks for comparison with the source. Checks in the value-returning
 * helpers use EXPECT, because the ASSERT macros need a function that returns void.
 */
#include "Runtime/Streaming/Tests/StreamingTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/FileStream.h"
#include "Runtime/Streaming/WebStreamFormat.h"
#include "Runtime/Streaming/WebStreamWriter.h"

namespace
{
// SetUp runs once per test run, after static initialisation and before the first test, so engine
// containers and streams in the tests find their memory ready.
class StreamingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { EnsureEngineMemoryInitialized(); }
};
// The variable exists only to make the registration run during static initialisation. GoogleTest
// takes ownership of the object, so it must not be deleted here.
const auto* g_Environment = ::testing::AddGlobalTestEnvironment(new StreamingEnvironment);
}

CacheRootScope::CacheRootScope()
{
    // The cache is released before the root changes, so that nothing built for the old root is
    // used under the new one. m_Root is a member and so already constructed here.
    ReleaseDownloadCache();
    SetApplicationFolderRoot(m_Root.Path());
}

CacheRootScope::~CacheRootScope()
{
    // The destructor body runs before m_Root is destroyed, so the cache lets go of its files while
    // the temporary folder still exists.
    ReleaseDownloadCache();
    SetApplicationFolderRoot("");
}

std::string CacheRootScope::CacheRoot() const { return m_Root / "Library/ZanthCache"; }

// A linear congruential generator: the same size, seed and flag give the same bytes on each run.
// Unsigned arithmetic wraps by definition, so the overflow is intended.
std::vector<uint8_t> MakeBytes(size_t size, uint32_t seed, bool repetitive)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // Both forms use the high bits of the state, as the low bits of such a generator repeat
        // after short periods. The repetitive form cycles through the 11 letters and adds 0 or 1,
        // so "a" comes out as "a" or "b": easy to compress, but not a plain repeat.
        bytes[i] = repetitive ? uint8_t("zanth maze "[i % 11] + ((state >> 28) & 1)) : uint8_t(state >> 24);
    }
    return bytes;
}

std::vector<TestFile> TwoFiles()
{
    // The first file compresses well and the second hardly at all, so a compressed container
    // covers both kinds of data.
    return {{"level0.assets", MakeBytes(150000, 1)}, {"level0.resS", MakeBytes(70000, 2, false)}};
}

std::vector<uint8_t> MakeContainer(const std::vector<TestFile>& files, bool compressed, uint32_t formatVersion)
{
    std::vector<WebStreamSourceFile> sources;
    // The sources point into the byte vectors of files and do not copy them, so files must stay
    // unchanged until WriteWebStream returns.
    for (const TestFile& file : files)
        sources.push_back({file.name, file.bytes.data(), file.bytes.size()});
    WebStreamWriteSettings settings;
    settings.compressed = compressed;
    settings.formatVersion = formatVersion;
    DynamicArray<uint8_t> out;
    EXPECT_TRUE(WriteWebStream(sources.data(), sources.size(), settings, out));
    return std::vector<uint8_t>(out.begin(), out.end());
}

std::vector<uint8_t> MakeContainerFromBodyData(const std::vector<uint8_t>& bodyData, bool compressed)
{
    // Header of a one-file container with the body swapped for the given data.
    std::vector<uint8_t> header = MakeContainer({}, compressed);
    // Parsed only to learn where the header ends. The list of files was empty, because nothing but
    // the header is kept.
    WebStreamHeader parsed;
    EXPECT_EQ(ParseWebStreamHeader(parsed, header.data(), header.data() + header.size()), kWebStreamParsed);
    std::vector<uint8_t> body = bodyData;
    if (compressed)
    {
        DynamicArray<uint8_t> packed;
        EXPECT_TRUE(CompressLzmaAlone(bodyData.data(), bodyData.size(), 1, packed));
        body.assign(packed.begin(), packed.end());
    }
    // Apart from the complete file size patched below, the header fields keep the values of the
    // empty container.
    std::vector<uint8_t> container(header.begin(), header.begin() + parsed.headerSize);
    container.insert(container.end(), body.begin(), body.end());
    const uint32_t total = uint32_t(container.size());
    // The complete file size is the word before the last one of a version 3 header.
    const size_t at = parsed.headerSize - 8;
    // Stored big-endian: a total of 1000 is 0x3E8 and gives the bytes 00 00 03 E8. The position
    // holds only for format version 3, which MakeContainer uses by default; another default would
    // make this overwrite a different field.
    container[at] = uint8_t(total >> 24);
    container[at + 1] = uint8_t(total >> 16);
    container[at + 2] = uint8_t(total >> 8);
    container[at + 3] = uint8_t(total);
    return container;
}

ContainerBody SplitContainer(const std::vector<uint8_t>& container)
{
    WebStreamHeader header;
    EXPECT_EQ(ParseWebStreamHeader(header, container.data(), container.data() + container.size()), kWebStreamParsed);
    ContainerBody body;
    body.bytes.assign(container.begin() + header.headerSize, container.end());
    // Taken from the header field and not from the number of bytes present, so the stream is told
    // what a real header would tell it.
    body.expectedStoredSize = header.completeFileSize - header.headerSize;
    body.compressed = header.compressed;
    return body;
}

// Does not call Finish; the caller does that when the test needs it. An empty body writes nothing
// and returns an empty list.
std::vector<uint32_t> FeedBody(FileStream& stream, const std::vector<uint8_t>& body, size_t pieceSize,
                               size_t readDirectoryEvery)
{
    std::vector<uint32_t> progress;
    const size_t step = pieceSize == 0 ? std::max<size_t>(body.size(), 1) : pieceSize;
    for (size_t at = 0; at < body.size(); at += step)
    {
        stream.Write(body.data() + at, std::min(step, body.size() - at));
        // at / step is the index of the piece, so the first read comes after piece 0. Its result
        // is ignored, since an early piece may hold only part of the directory.
        if (readDirectoryEvery != 0 && (at / step) % readDirectoryEvery == 0)
            stream.ReadDirectoryFromBlocks(true);
        // Only changes are recorded. Pieces that make no new data available, such as the bytes of
        // an LZMA header, add no value, so the list can be shorter than the number of pieces.
        if (progress.empty() || progress.back() != stream.GetAvailableSize())
            progress.push_back(stream.GetAvailableSize());
    }
    return progress;
}

// The entry's block pointers lead into the stream, which must still be alive. entryIndex is not
// checked and must be below the number of entries.
std::vector<uint8_t> ReadEntryBytes(const FileStream& stream, size_t entryIndex)
{
    DynamicArray<FileStreamEntry> entries = stream.GetEntries();
    const FileStreamEntry& entry = entries[entryIndex];
    std::vector<uint8_t> bytes;
    // The quotient picks the block and the remainder the byte in it, so a file that crosses a
    // block edge goes on at byte 0 of the next block.
    for (uint32_t at = entry.begin; at < entry.end; ++at)
        bytes.push_back(entry.blocks[at / kWebStreamBlockSize][at % kWebStreamBlockSize]);
    return bytes;
}

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    // High byte first: 0x01020304 is written as 01 02 03 04. shift is signed so that the loop can
    // end at -8.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

std::vector<std::string> ListFilesRecursive(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    // A folder that does not exist gives an empty list, so a test can check that nothing was
    // written.
    if (!std::filesystem::is_directory(folder, error))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    // Binary mode keeps line ends as they are. A file that cannot be opened gives the same empty
    // result as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
