/*
 * Tests downloads that are written straight into the disk cache, from container bytes to a
 * committed entry folder. Download splits a container into its body, feeds it to the matching
 * cache stream, then finishes or aborts the stream and returns its error; ExpectEntryHolds
 * afterwards compares the entry on disk with the files that went in. Both helpers rely on the same
 * URL, so that EntryFolder finds what Download wrote. The tests need a CacheRootScope alive around
 * them, and cover commits, replacement, locked entries, a full cache and malformed containers.
 */
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/DownloadCacheFiles.h"
#include "Runtime/Streaming/FileStreamDiskCache.h"
#include "Runtime/Streaming/Tests/StreamingTestSupport.h"
#include "Runtime/Streaming/WebStreamFormat.h"

namespace
{
const char* const kURL = "http://cdn.example.org/bundles/maze.bundle";

// The container decides the stream type. The uncompressed stream is told the stored size up front,
// while the compressed one is built without it.
std::unique_ptr<FileStream> MakeCacheStream(const ContainerBody& body, int32_t version = 1)
{
    if (body.compressed)
        return std::make_unique<CompressedFileStreamDiskCache>(kURL, version);
    return std::make_unique<UncompressedFileStreamDiskCache>(kURL, version, body.expectedStoredSize);
}

// Writes a whole container into a cache stream, finishes it and destroys it; the stream's error.
std::string Download(const std::vector<uint8_t>& container, size_t pieceSize = 0, uint32_t crc = 0, int32_t version = 1)
{
    const ContainerBody body = SplitContainer(container);
    std::unique_ptr<FileStream> stream = MakeCacheStream(body, version);
    stream->SetSuppliedCRC(crc);
    FeedBody(*stream, body.bytes, pieceSize);
    // Finish is called only for a complete body without an error. A body that stops short is
    // aborted, which by itself sets no error, so Download can return an empty string although
    // nothing was committed.
    if (stream->GetAvailableSize() == stream->GetExpectedSize() && !stream->HasError())
        stream->Finish();
    else
        stream->Abort();
    // The error is copied into the result before the stream is destroyed, and the stream is gone
    // by the time the caller looks at the cache.
    return stream->GetError().c_str();
}

std::string EntryFolder(int32_t version = 1)
{
    DownloadCacheFolder& folder = *GetDownloadCache().GetCurrent();
    return folder.GetEntryPath(DownloadCache::GetEntryKey(folder, kURL, version), false).c_str();
}

uint32_t CrcOf(const std::vector<TestFile>& files)
{
    ComputeCRC32 crc;
    // Runs over the contents of the files in container order; names and directory data are not
    // part of the checksum.
    for (const TestFile& file : files)
        crc.Update(file.bytes.data(), file.bytes.size());
    return crc.Final();
}

void ExpectEntryHolds(const std::string& folder, const std::vector<TestFile>& files)
{
    // The full listing is compared, so a stray file left in the entry fails the test just as a
    // missing one does.
    std::vector<std::string> expected = {"__info"};
    for (const TestFile& file : files)
    {
        expected.push_back(file.name);
        EXPECT_EQ(ReadWholeFile(folder + "/" + file.name), file.bytes) << file.name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFilesRecursive(folder), expected);
    int32_t time = 0;
    CacheFileNames names;
    ASSERT_TRUE(ReadCacheEntryInfo(folder, &time, &names));
    // The entry carries the time of its download; a few seconds are allowed for a slow run.
    EXPECT_NEAR(time, GetCacheTimeNow(), 5);
    ASSERT_EQ(names.size(), files.size());
    // The info file keeps the names in the order of the container, unlike the sorted listing
    // above.
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(names[i].c_str(), files[i].name);
}
}

class CachedDownload : public ::testing::TestWithParam<std::tuple<bool, size_t>>
{
protected:
    // As a fixture member it is built before each test body and destroyed after it, so every
    // parameter set starts with its own cache root.
    CacheRootScope m_Scope;
};

TEST_P(CachedDownload, CommitsTheEntryWithItsInfoAndIsFoundAgain)
{
    const auto [compressed, pieceSize] = GetParam();
    const std::vector<TestFile> files = TwoFiles();
    LogCapture log;
    EXPECT_EQ(Download(MakeContainer(files, compressed), pieceSize, CrcOf(files)), "");

    const std::string entry = EntryFolder();
    ExpectEntryHolds(entry, files);
    EXPECT_TRUE(log.Console().find(std::string(kURL) + " cached to " + entry) != std::string::npos);
    // Committing leaves nothing behind in the temporary area.
    EXPECT_TRUE(ListFilesRecursive(m_Scope.CacheRoot() + "/Temp").empty());
    // The cache knows the entry with its bytes: files plus info.
    DownloadCacheFolder& folder = *GetDownloadCache().GetCurrent();
    folder.WaitForScan();
    ASSERT_EQ(folder.GetEntries().size(), 1u);
    EXPECT_EQ(uint64_t(folder.GetEntries().begin()->size), GetFolderSizeRecursive(entry));

    // The next process finds the same key in place and measures it at its scan.
    ReleaseDownloadCache();
    // Releasing the cache drops its records in memory, so what is found from here on comes from
    // the disk alone.
    EXPECT_EQ(EntryFolder(), entry);
    GetDownloadCache().GetCurrent()->WaitForScan();
    EXPECT_EQ(GetDownloadCache().GetCurrent()->GetEntries().size(), 1u);
    ExpectEntryHolds(entry, files);
}

// Two container kinds times two piece sizes give four runs. With a piece size of 1, values in the
// directory reach the stream split across writes.
INSTANTIATE_TEST_SUITE_P(RawAndCompressed, CachedDownload,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(size_t(0), size_t(1))));

TEST(CachedDownloadFiles, LargeEmptyAndNestedFilesAreWrittenWhole)
{
    CacheRootScope scope;
    // The large file spans several decode steps and staging pieces.
    const std::vector<TestFile> files = {
        {"large.assets", MakeBytes(700000, 5)}, {"empty", {}}, {"sub/dir/level.resS", MakeBytes(3000, 6)}};
    for (bool compressed : {false, true})
    {
        // The 700000-byte file alone needs at least six pieces of 131072 bytes. The second round
        // has the same key as the first, so it also replaces an existing entry.
        EXPECT_EQ(Download(MakeContainer(files, compressed), 131072), "");
        ExpectEntryHolds(EntryFolder(), files);
    }
}

TEST(CachedDownloadReplacement, ANewDownloadReplacesTheEntryAndAFailedOneKeepsIt)
{
    CacheRootScope scope;
    const std::vector<TestFile> good = TwoFiles();
    ASSERT_EQ(Download(MakeContainer(good, true)), "");

    const std::vector<TestFile> newer = {{"level0.assets", MakeBytes(5000, 8)}};
    // A wrong CRC, a cut body and a corrupt body: none may cost the cached copy.
    char mismatch[200];
    // The message prints both checksums in hex without a prefix, so 0xbad appears as "bad".
    snprintf(mismatch, sizeof(mismatch),
             "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle", 0xbadu,
             CrcOf(newer));
    EXPECT_EQ(Download(MakeContainer(newer, false), 0, 0xbad), mismatch);
    ExpectEntryHolds(EntryFolder(), good);

    std::vector<uint8_t> cut = MakeContainer(newer, true);
    cut.resize(cut.size() - 100);
    // The missing 100 bytes keep the stream below its expected size, so the helper aborts it and
    // no error is reported.
    EXPECT_EQ(Download(cut), "");
    ExpectEntryHolds(EntryFolder(), good);

    std::vector<uint8_t> corrupt = MakeContainer(newer, true);
    // Damage starts halfway, leaving the beginning of the container intact. XOR with a non-zero
    // value changes each byte it touches.
    for (size_t i = corrupt.size() / 2; i < corrupt.size(); i += 5)
        corrupt[i] ^= 0x5A;
    // Only the presence of an error is checked, not its text, since the damage may be noticed in
    // more than one way.
    EXPECT_NE(Download(corrupt), "");
    ExpectEntryHolds(EntryFolder(), good);
    EXPECT_TRUE(ListFilesRecursive(scope.CacheRoot() + "/Temp").empty());

    // A complete download of the same key takes the place of the old entry, counted once.
    EXPECT_EQ(Download(MakeContainer(newer, false), 0, CrcOf(newer)), "");
    ExpectEntryHolds(EntryFolder(), newer);
    DownloadCacheFolder& folder = *GetDownloadCache().GetCurrent();
    // If the replaced entry were still counted, the used bytes would exceed the size of this one
    // folder.
    EXPECT_EQ(folder.GetUsedBytes(), GetFolderSizeRecursive(EntryFolder()));
    // Another version is another entry.
    EXPECT_EQ(Download(MakeContainer(good, false), 0, 0, 2), "");
    ExpectEntryHolds(EntryFolder(2), good);
    ExpectEntryHolds(EntryFolder(1), newer);
}

TEST(CachedDownloadReplacement, AnEntryInUseIsNotReplaced)
{
    CacheRootScope scope;
    const std::vector<TestFile> good = TwoFiles();
    ASSERT_EQ(Download(MakeContainer(good, false)), "");
    const int lock = ::open((EntryFolder() + "/level0.assets").c_str(), O_RDONLY);
    ASSERT_GE(lock, 0);
    // A lock on one data file is enough to mark the whole entry as in use.
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    // The new body arrives complete, and the failure comes only when the old entry has to make
    // way. The old files must then stay as they were and the temporary folder must go.
    EXPECT_EQ(Download(MakeContainer({{"level0.assets", MakeBytes(10, 1)}}, false)), kErrorCacheRemoveExisting);
    ::close(lock);
    ExpectEntryHolds(EntryFolder(), good);
    EXPECT_TRUE(ListFilesRecursive(scope.CacheRoot() + "/Temp").empty());
}

TEST(CachedDownloadSpace, AFullCacheRefusesTheFirstPiece)
{
    CacheRootScope scope;
    ASSERT_EQ(Download(MakeContainer(TwoFiles(), false)), "");
    const std::string entry = EntryFolder();
    const int lock = ::open((entry + "/level0.assets").c_str(), O_RDONLY);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    // Room for the entry in use only: it cannot be evicted.
    GetDownloadCache().SelectFolder("Shared", GetFolderSizeRecursive(entry) + 100, false);
    GetDownloadCache().GetCurrent()->WaitForScan();
    const std::vector<TestFile> other = {{"other", MakeBytes(5000, 3)}};
    for (bool compressed : {false, true})
    {
        const ContainerBody body = SplitContainer(MakeContainer(other, compressed));
        auto stream = compressed ? std::unique_ptr<FileStream>(new CompressedFileStreamDiskCache("http://x/other", 0))
                                 : std::unique_ptr<FileStream>(new UncompressedFileStreamDiskCache("http://x/other", 0, body.expectedStoredSize));
        // Writes directly instead of through Download, because the refusal has to come from the
        // first piece and not from Finish.
        stream->Write(body.bytes.data(), body.bytes.size());
        EXPECT_EQ(stream->GetError(), kErrorCacheNoSpace);
    }
    ::close(lock);
    EXPECT_TRUE(std::filesystem::exists(entry));
}

// Each case breaks one rule of the container directory: reserved names, names that climb out of
// the entry, overlapping or out-of-range data, or a false count. All must end in the same
// directory error, for raw and compressed containers alike.
TEST(CachedDownloadHostile, RefusedContainersWriteNothingOutsideTheCache)
{
    CacheRootScope scope;
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> entries; // name, offset, size
        // UINT32_MAX means that the true number of entries is written; another value is written as
        // it stands, so the directory can claim more entries than it has.
        uint32_t count;
    } cases[] = {
        {"reserved info", {{"__info", {200, 8}}}, UINT32_MAX},
        {"reserved lock", {{"a", {200, 4}}, {"__lock", {204, 4}}}, UINT32_MAX},
        {"escaping", {{"../../../../outside", {200, 8}}}, UINT32_MAX},
        {"escaping inside", {{"sub/../../outside", {200, 8}}}, UINT32_MAX},
        {"absolute climbing", {{"/../../../../outside", {200, 8}}}, UINT32_MAX},
        {"overlapping", {{"a", {200, 50}}, {"b", {220, 50}}}, UINT32_MAX},
        {"wrapped", {{"a", {0xFFFFFF00u, 0x200}}}, UINT32_MAX},
        {"past the end", {{"a", {200, 100000}}}, UINT32_MAX},
        {"huge count", {{"a", {200, 8}}}, 0x40000000u},
    };
    // In the wrapped case 0xFFFFFF00 + 0x200 is 0x100 in 32 bits, or 256, which would seem to fit
    // into 400 bytes. The end of a range therefore has to be checked without overflow.
    for (const Case& c : cases)
    {
        for (bool compressed : {false, true})
        {
            std::vector<uint8_t> data;
            PutWord(data, c.count == UINT32_MAX ? uint32_t(c.entries.size()) : c.count);
            for (const auto& [name, range] : c.entries)
            {
                PutText(data, name);
                PutWord(data, range.first);
                PutWord(data, range.second);
            }
            // Pads the body to 400 bytes. The directories end well before offset 200, so a range
            // such as 200 to 208 is valid and only the intended fault remains.
            data.resize(400, 'h');
            std::string error = Download(MakeContainerFromBodyData(data, compressed));
            EXPECT_EQ(error, kErrorCantReadDirectory) << c.what << " " << compressed;
        }
    }
    // Only the cache folder's own files exist below the application root.
    for (const std::string& file : ListFilesRecursive(scope.Root().Path()))
        EXPECT_EQ(file.rfind("Library/ZanthCache/", 0), 0u) << file;
    EXPECT_TRUE(ListFilesRecursive(scope.CacheRoot() + "/Temp").empty());
    EXPECT_FALSE(std::filesystem::exists(EntryFolder()));
    // Looks beside the application root as well, where a climbing name could have ended up.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(scope.Root().Path()).parent_path() / "outside"));

    // An absolute name is a name inside the container: its file lands inside the entry.
    const std::string absolute = scope.Root() / "outside";
    // The name is a real path below the test root, so a file written to it literally would show up
    // in the last check.
    EXPECT_EQ(Download(MakeContainer({{absolute, MakeBytes(8, 1)}}, false)), "");
    // Dropping the leading slash makes the name relative, and its folders are recreated inside the
    // entry.
    EXPECT_TRUE(std::filesystem::exists(EntryFolder() + "/" + absolute.substr(1)));
    EXPECT_FALSE(std::filesystem::exists(absolute));
}
