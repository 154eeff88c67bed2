/*
 * Tests the loader that takes a web stream container in pieces, hands full chunks to its own
 * thread and lets the main thread pick up levels. A test builds a container in memory, feeds it to
 * a loader, then either waits for a byte count or joins the loader thread before it looks at the
 * result. What is checked is the length, header and CRC errors, the limit on chunks held, the
 * order in which levels and readiness appear, and the disk cache with its fallback to memory. The
 * logging test shares two atomics with its log callback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Files/File.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/FileStream.h"
#include "Runtime/Streaming/Tests/BundleTestSupport.h"
#include "Runtime/Streaming/Tests/StreamingTestSupport.h"
#include "Runtime/Streaming/WebStreamFormat.h"
#include "Runtime/Streaming/WebStreamLoader.h"
#include "Runtime/Streaming/WebStreamWriter.h"

namespace
{
class WebStreamLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override { StartBundleTests(); }
};

// The expectation does not stop the caller: after a failed parse the returned size may still be 0.
uint32_t HeaderSizeOf(const std::vector<uint8_t>& container)
{
    WebStreamHeader header;
    EXPECT_EQ(ParseWebStreamHeader(header, container.data(), container.data() + container.size()), kWebStreamParsed);
    return header.headerSize;
}

// A stored container of exactly size bytes holding one file (returned in file when asked).
std::vector<uint8_t> StoredContainerOfSize(size_t size, TestFile* file = nullptr)
{
    // A trial container measures the overhead around the file. For size 1000 the guess is 500; if
    // that container came to 580 bytes, the overhead is 80, the real file gets 500 + 1000 - 580 =
    // 920 bytes and the container 1000. This needs an overhead that does not depend on the file's
    // length, which the expectation below confirms.
    const size_t guess = size / 2;
    const size_t made = MakeContainer({{"only.assets", MakeBytes(guess, 7)}}, false).size();
    const TestFile only{"only.assets", MakeBytes(guess + size - made, 7)};
    std::vector<uint8_t> container = MakeContainer({only}, false);
    EXPECT_EQ(container.size(), size);
    if (file != nullptr)
        *file = only;
    return container;
}

// Runs over the file contents alone, in order and without a break between files; header and
// directory bytes are left out.
uint32_t LoaderCrcOf(const std::vector<TestFile>& files)
{
    ComputeCRC32 crc;
    for (const TestFile& file : files)
        crc.Update(file.bytes.data(), file.bytes.size());
    return crc.Final();
}

// A copy of everything compared between two loaders, so that it can outlive the loader it came
// from.
struct Outcome
{
    std::vector<std::string> names;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    std::vector<std::vector<uint8_t>> contents;
    uint32_t bytesWritten = 0;
    int levels = 0;
};

// Dereferences the stream at once, so the loader must have parsed a header and created its stream.
// Call it after the loader thread has ended, when the entries and counters no longer move.
Outcome OutcomeOf(WebStreamLoader& loader)
{
    Outcome outcome;
    const FileStream& stream = *loader.GetStream();
    const DynamicArray<FileStreamEntry> entries = stream.GetEntries();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        outcome.names.push_back(entries[i].name.c_str());
        outcome.ranges.push_back({entries[i].begin, entries[i].end});
        outcome.contents.push_back(ReadEntryBytes(stream, i));
    }
    outcome.bytesWritten = loader.GetBytesWritten();
    outcome.levels = loader.GetLevelsAvailable();
    return outcome;
}

TEST_F(WebStreamLoaderTest, WholeAndOneByteFeedsGiveTheSameResult)
{
    const std::vector<TestFile> files = TwoFiles();
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        const std::vector<uint8_t> container = MakeContainer(files, compressed);
        // The loader counts the bytes it passes to the stream, after cutting the header off the
        // first chunk. For a compressed container this is the compressed length, not the decoded
        // one.
        const uint32_t body = uint32_t(container.size() - HeaderSizeOf(container));
        std::vector<Outcome> outcomes;
        for (size_t piece : {size_t(0), size_t(1)})
        {
            LoaderScope loader;
            FeedLoader(*loader, container, piece, true);
            // Joins the loader thread and runs one update, so the values read below are final.
            loader->CompleteSynchronously();
            ASSERT_FALSE(loader->HasError()) << loader->GetError();
            EXPECT_TRUE(loader->IsFinished());
            EXPECT_TRUE(loader->IsDone());
            EXPECT_EQ(loader->GetCompleteFileSize(), uint32_t(container.size()));
            EXPECT_EQ(loader->GetChunksHeld(), 0);
            // Released chunks go back to the shared pool up to this number, and the rest are
            // freed.
            EXPECT_LE(WebStreamChunkPool::GetPooledCount(), kWebStreamPooledChunks);
            outcomes.push_back(OutcomeOf(*loader));
        }
        for (const Outcome& outcome : outcomes)
        {
            EXPECT_EQ(outcome.names, (std::vector<std::string>{"level0.assets", "level0.resS"}));
            ASSERT_EQ(outcome.contents.size(), 2u);
            EXPECT_EQ(outcome.contents[0], files[0].bytes);
            EXPECT_EQ(outcome.contents[1], files[1].bytes);
            EXPECT_EQ(outcome.bytesWritten, body);
            EXPECT_EQ(outcome.levels, 2);
        }
        // The offsets themselves are not spelled out here; they only have to be the same however
        // the container was cut up.
        EXPECT_EQ(outcomes[0].ranges, outcomes[1].ranges);
    }
}

TEST_F(WebStreamLoaderTest, OnlyFullChunksAreTakenBeforeTheDownloadIsComplete)
{
    // One full chunk is processed at once; a one-byte second chunk waits for completion.
    for (size_t size : {size_t(kWebStreamChunkSize), size_t(kWebStreamChunkSize) + 1})
    {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> container = StoredContainerOfSize(size);
        const uint32_t header = HeaderSizeOf(container);
        LoaderScope loader;
        FeedLoader(*loader, container, 4096, false);
        // The header sits in the first chunk and is not counted, hence the chunk size less the
        // header.
        ASSERT_TRUE(WaitFor([&] { return loader->GetBytesWritten() == kWebStreamChunkSize - header; }));
        // Three polling intervals of 50 ms, enough for the loader thread to take the one-byte
        // chunk if it wrongly did so before completion.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(loader->GetBytesWritten(), kWebStreamChunkSize - header);
        EXPECT_FALSE(loader->IsFinished());

        // With a length of 0 the data pointer is not read; the call only marks the download as
        // complete.
        loader->Feed(nullptr, 0, true);
        loader->CompleteSynchronously();
        EXPECT_FALSE(loader->HasError()) << loader->GetError();
        EXPECT_EQ(loader->GetBytesWritten(), uint32_t(size - header));
        EXPECT_TRUE(loader->IsDone());
    }
}

// The length is judged after the last chunk, by comparing received with expected bytes. A short
// stored body leaves the count one too low. A long one has its overrunning write dropped but still
// counted, so the count ends one too high. With no bytes at all there is no stream, and the same
// error is given.
TEST_F(WebStreamLoaderTest, ABodyOfTheWrongLengthFails)
{
    const std::vector<uint8_t> stored = MakeContainer(TwoFiles(), false);
    const std::vector<uint8_t> compressed = MakeContainer(TwoFiles(), true);
    std::vector<uint8_t> longer = stored;
    longer.push_back(0);
    const struct
    {
        const char* label;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"stored, one byte short", std::vector<uint8_t>(stored.begin(), stored.end() - 1)},
        {"stored, one byte long", longer},
        {"compressed, cut in the middle", std::vector<uint8_t>(compressed.begin(), compressed.begin() + compressed.size() / 2)},
        {"nothing at all", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        LogCapture log;
        LoaderScope loader;
        FeedLoader(*loader, c.bytes, 0, true);
        loader->CompleteSynchronously();
        EXPECT_TRUE(loader->HasError());
        EXPECT_EQ(loader->GetError(), kErrorBadFileLength);
        EXPECT_TRUE(loader->IsDone());
        // Done and ready differ here: an error ends the loading, but the update returns before it
        // can set readiness.
        EXPECT_FALSE(loader->IsReady());
    }
}

TEST_F(WebStreamLoaderTest, AnUnreadableHeaderFailsAndStopsTheFeederAtTheChunkLimit)
{
    // Without a zero byte the signature never ends, so the parser asks for more data. The loader
    // does not wait for it, because the header has to fit in the first chunk.
    std::vector<uint8_t> garbage(kWebStreamChunkSize, 'x');
    LoaderScope loader;
    loader->Feed(garbage.data(), garbage.size(), false);
    ASSERT_TRUE(WaitFor([&] { return loader->HasError(); }));
    EXPECT_EQ(loader->GetError(), kErrorCantParseHeader);
    // The stream is created only after the header has been parsed.
    EXPECT_EQ(loader->GetStream(), nullptr);
    EXPECT_TRUE(loader->IsDone());

    // Nothing takes chunks any more: the feeder fills the nine a loader may hold and then gives up
    // instead of waiting for ever.
    std::vector<uint8_t> more(20 * size_t(kWebStreamChunkSize), 'y');
    loader->Feed(more.data(), more.size(), true);
    // The count is raised before it is compared, so the raise that reaches the limit is taken back
    // and one less is held. Of the 20 chunks offered, 9 are queued and 11 are dropped.
    EXPECT_EQ(loader->GetChunksHeld(), kWebStreamMaxChunksHeld - 1);
    loader->CompleteSynchronously();
    EXPECT_EQ(loader->GetError(), kErrorCantParseHeader);
}

// The callback has no parameter for user data, so the test steers it through these globals. They
// are atomic because the test and the loader thread both use them.
std::atomic<bool> gHoldLogging{false};
std::atomic<int> gHeldLogs{0};

// Keeps the logging thread (here the loader thread) waiting while logging is held.
void HoldingLogCallback(const char*, const char*, LogType)
{
    // Counted before the wait, so the test can tell that the loader thread has arrived here.
    ++gHeldLogs;
    while (gHoldLogging.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(WebStreamLoaderTest, TheFeederWaitsWhileTheLoaderHoldsNineChunks)
{
    // A stored body far longer than its header says: the first chunk's overrun is logged on the
    // loader thread, which the log callback keeps busy while a second thread feeds.
    std::vector<uint8_t> container = MakeContainer({{"big", MakeBytes(12 * size_t(kWebStreamChunkSize), 3, false)}}, false);
    const uint32_t header = HeaderSizeOf(container);
    std::vector<uint8_t> size;
    PutWord(size, uint32_t(container.size()));
    // Finds the complete file size in the header by its byte pattern, which avoids a fixed offset
    // that would shift with the version texts.
    auto field = std::search(container.begin(), container.begin() + header, size.begin(), size.end());
    ASSERT_NE(field, container.begin() + header);
    std::vector<uint8_t> smaller;
    // Leaves an expected body of 16 bytes, so the first chunk already overruns it.
    PutWord(smaller, header + 16);
    std::copy(smaller.begin(), smaller.end(), field);

    LogCapture log;
    bool threaded = false;
    LogCallback previous = GetLogCallback(&threaded);
    // Set before the callback is installed, so the first overrun message is already held.
    gHoldLogging = true;
    gHeldLogs = 0;
    SetLogCallback(&HoldingLogCallback, true);
    {
        LoaderScope loader;
        std::atomic<bool> fed{false};
        std::thread feeder([&] {
            loader->Feed(container.data(), container.size(), true);
            fed = true;
        });
        // The held count includes the chunk being processed, since it is released only after the
        // write returns. From here to the join only non-fatal expectations may be used: an early
        // return would destroy a running std::thread, which terminates the program, and leave the
        // loader thread stuck in the callback.
        EXPECT_TRUE(WaitFor([&] { return gHeldLogs.load() > 0 && loader->GetChunksHeld() == kWebStreamMaxChunksHeld - 1; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(fed.load());
        EXPECT_EQ(loader->GetChunksHeld(), kWebStreamMaxChunksHeld - 1);

        // Has to come before the join. The feeder waits for a chunk, and the loader thread gives
        // none back until its log call returns.
        gHoldLogging = false;
        feeder.join();
        EXPECT_TRUE(fed.load());
        loader->CompleteSynchronously();
        // An overrun sets no stream error by itself, so the remaining chunks are still drained and
        // the length check at the end reports the failure.
        EXPECT_EQ(loader->GetError(), kErrorBadFileLength);
        EXPECT_EQ(loader->GetChunksHeld(), 0);
    }
    SetLogCallback(previous, threaded);
}

// Readiness follows the levels alone, while being done also waits for the finished check when a
// CRC was supplied. A CRC of 0 means that none was supplied. The third case flips the lowest bit
// to force a mismatch.
TEST_F(WebStreamLoaderTest, WithACrcTheLoaderIsDoneOnlyOnceTheWholeContainerIsChecked)
{
    // Two full chunks: every level is decoded before the download is known to be complete.
    TestFile file;
    const std::vector<uint8_t> container = StoredContainerOfSize(2 * size_t(kWebStreamChunkSize), &file);
    const uint32_t crc = LoaderCrcOf({file});
    const struct
    {
        uint32_t crc;
        bool doneBeforeCompletion;
        const char* error;
    } cases[] = {{0, true, ""}, {crc, false, ""}, {crc ^ 1, false, "CRC Mismatch. Provided"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.crc);
        LoaderScope loader(nullptr, 0, c.crc);
        FeedLoader(*loader, container, 0, false);
        ASSERT_TRUE(WaitFor([&] { return loader->GetBytesWritten() == container.size() - HeaderSizeOf(container); }));
        // Levels and readiness change only in an update on this side; the loader thread just
        // raises the received count.
        loader->Update();
        EXPECT_EQ(loader->GetLevelsAvailable(), 1);
        EXPECT_TRUE(loader->IsReady());
        EXPECT_EQ(loader->IsDone(), c.doneBeforeCompletion);

        loader->Feed(nullptr, 0, true);
        loader->CompleteSynchronously();
        EXPECT_TRUE(loader->IsDone());
        // Position 0 means that the error starts with the expected text; what follows it is left
        // open.
        EXPECT_EQ(loader->GetError().find(c.error), 0u) << loader->GetError();
        EXPECT_EQ(loader->HasError(), *c.error != 0);
    }
}

TEST_F(WebStreamLoaderTest, LevelsBecomeAvailableAsTheyArriveAndReadyFollowsTheHeader)
{
    // Three files of two chunks each, one level each; ready once two levels are there.
    std::vector<TestFile> files = {{"a", MakeBytes(250000, 1)}, {"b", MakeBytes(250000, 2)}, {"c", MakeBytes(250000, 3)}};
    // Holds pointers into the files, which must stay unchanged until the container is written.
    std::vector<WebStreamSourceFile> sources;
    for (const TestFile& file : files)
        sources.push_back({file.name, file.bytes.data(), file.bytes.size()});
    WebStreamWriteSettings settings;
    settings.compressed = false;
    settings.levelsBeforeReady = 2;
    DynamicArray<uint8_t> written(kMemTempAlloc);
    ASSERT_TRUE(WriteWebStream(sources.data(), sources.size(), settings, written));
    const std::vector<uint8_t> container(written.begin(), written.end());

    LoaderScope loader;
    size_t fed = 0;
    std::vector<std::pair<int, bool>> seen;
    while (fed < container.size())
    {
        const size_t piece = std::min<size_t>(kWebStreamChunkSize, container.size() - fed);
        loader->Feed(container.data() + fed, piece, fed + piece == container.size());
        fed += piece;
        // The first piece contains the whole header, so the subtraction cannot go below zero.
        const uint32_t expected = uint32_t(fed - HeaderSizeOf(container));
        // The last piece may be a partial chunk, which is taken only after completion, so this
        // step joins the thread instead of waiting for a count.
        if (fed < container.size())
            ASSERT_TRUE(WaitFor([&] { return loader->GetBytesWritten() == expected; }));
        else
            loader->CompleteSynchronously();
        WebStreamLoader::UpdateAll();
        // Records changes only, because several chunks can pass without completing a level.
        if (seen.empty() || seen.back().first != loader->GetLevelsAvailable())
            seen.push_back({loader->GetLevelsAvailable(), loader->IsReady()});
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, true}, {3, true}}));
    EXPECT_TRUE(loader->IsDone());
}

// The fallback works only on the chunk that created the stream: if that first write fails, the
// cached stream is deleted, the cache key cleared and the same chunk written again to a memory
// stream.
TEST_F(WebStreamLoaderTest, CachedDownloadsCommitAndAnUnusableCacheFallsBackToMemory)
{
    CacheRootScope root;
    const std::vector<uint8_t> container = MakeContainer(TwoFiles(), true);
    const char* url = "http://example.invalid/two.zanth3d";
    {
        // The cache root is a file, so no cache folder can be made: the download goes on uncached.
        LogCapture log;
        ASSERT_TRUE(CreateDirectory(root.Root() / "Library"));
        ASSERT_TRUE(WriteBytesToFile("x", 1, root.CacheRoot()));
        LoaderScope loader(url, 1, 0);
        FeedLoader(*loader, container, 0, true);
        loader->CompleteSynchronously();
        ASSERT_FALSE(loader->HasError()) << loader->GetError();
        EXPECT_FALSE(loader->IsCached());
        EXPECT_EQ(loader->GetStream()->GetKind(), kFileStreamCompressedMemory);
        EXPECT_EQ(OutcomeOf(*loader).contents[1], TwoFiles()[1].bytes);
        // The blocking file must go before the second loader starts, since that one needs a folder
        // at the same path.
        ASSERT_TRUE(DeleteFileOrDirectory(root.CacheRoot()));
        ReleaseDownloadCache();
    }
    LoaderScope loader(url, 1, 0);
    // True before any data arrives: it tells that a cache key is set, not that something is on
    // disk.
    EXPECT_TRUE(loader->IsCached());
    FeedLoader(*loader, container, 0, true);
    loader->CompleteSynchronously();
    ASSERT_FALSE(loader->HasError()) << loader->GetError();
    EXPECT_EQ(loader->GetStream()->GetKind(), kFileStreamCompressedDiskCache);
    // A disk cache stream shows no levels until the download is finished, then all of them at
    // once.
    EXPECT_EQ(loader->GetLevelsAvailable(), 2);
    EXPECT_TRUE(loader->IsDone());
    size_t committed = 0;
    for (const std::string& path : ListFilesRecursive(root.CacheRoot()))
    {
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix: nothing may be left in the temporary folder.
        EXPECT_NE(path.rfind("Temp/", 0), 0u) << path;
        // The file name has 13 characters, and a longer path is required so that the file lies in
        // a folder below the root. For a path of 15 characters the comparison starts at 2.
        committed += path.size() > 13 && path.compare(path.size() - 13, 13, "level0.assets") == 0;
    }
    EXPECT_EQ(committed, 1u);
}
} // namespace
