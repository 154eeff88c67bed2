/*
 * Tests the download cache at three levels: how a URL and version become an entry key, how the
 * info files are read and written, and how a cache folder scans, evicts and registers its entries.
 * The folder tests lay out entries on disk first with MakeEntry and then call
 * ScannedCurrentFolder, since the scan is what turns folders into records. CacheRootScope gives
 * such a test its own cache root, and the checks compare the folder's records with what is really
 * on disk. Temporary folders and the directory helpers are covered at the end.
 */
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "Foundation/Files/File.h"
#include "Foundation/Strings/StringUtility.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/DownloadCacheFiles.h"
#include "Runtime/Streaming/Tests/StreamingTestSupport.h"

namespace
{
// Computes the expected key directly with OpenSSL, so the key test does not lean on the cache's
// own hashing.
std::string Sha1Hex(const std::string& text)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return BytesToHexString(digest, sizeof(digest)).c_str();
}

void WriteText(const std::string& path, const std::string& text)
{
    // Parent folders are made first because ofstream does not create them. The stream is a
    // temporary, so the file is flushed and closed when the next statement ends.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An entry folder below Shared with one data file of size bytes and an info file with the time.
std::string MakeEntry(const CacheRootScope& scope, const std::string& name, int32_t time, size_t size)
{
    // Entries go below Shared, the folder the tests use as current. They have to exist before the
    // scan, which is how the cache learns of them.
    const std::string folder = scope.CacheRoot() + "/Shared/" + name;
    WriteText(folder + "/data", std::string(size, 'x'));
    CacheFileNames names;
    names.push_back("data");
    EXPECT_GT(WriteCacheEntryInfo(folder, names, time), 0u);
    return folder;
}

// Waits for the scan before handing out the folder, so that its entry list and byte count are
// complete when a test reads them.
DownloadCacheFolder& ScannedCurrentFolder()
{
    DownloadCacheFolder* folder = GetDownloadCache().GetCurrent();
    folder->WaitForScan();
    return *folder;
}
}

TEST(DownloadCacheKey, KeysOnTheWholeNormalisedURLAndTheVersion)
{
    DownloadCacheFolder folder;
    const std::string url = "http://cdn.example.org/bundles/level1.bundle?v=2";
    // Version 0 adds nothing to the hashed text, while version 3 appends "@3" to the URL.
    EXPECT_EQ(DownloadCache::GetEntryKey(folder, url, 0).c_str(), Sha1Hex(url));
    EXPECT_EQ(DownloadCache::GetEntryKey(folder, url, 3).c_str(), Sha1Hex(url + "@3"));
    // A SHA-1 digest has 20 bytes, which gives 40 hex digits.
    EXPECT_EQ(DownloadCache::GetEntryKey(folder, url, 3).size(), 40u);
    // Same resource: case of scheme and host, and the fragment, do not matter.
    EXPECT_EQ(DownloadCache::GetEntryKey(folder, "HTTP://CDN.Example.org/bundles/level1.bundle?v=2#top", 3),
              DownloadCache::GetEntryKey(folder, url, 3));
    // Different resources with the same file name never share an entry.
    for (const char* other : {"http://other.example.org/bundles/level1.bundle?v=2",
                              "http://cdn.example.org/old/level1.bundle?v=2",
                              "http://cdn.example.org/bundles/level1.bundle?v=3",
                              "http://cdn.example.org/bundles/Level1.bundle?v=2"})
        EXPECT_NE(DownloadCache::GetEntryKey(folder, other, 3), DownloadCache::GetEntryKey(folder, url, 3)) << other;
}

TEST(DownloadCacheInfo, EntryInfoRoundTripsAndMalformedInfoIsRejected)
{
    TemporaryFolder temp;
    CacheFileNames names;
    names.push_back("level0.assets");
    names.push_back("sub/level0.resS");
    // The lines are a leading -1, the time, the number of names and then one name each. The writer
    // returns the byte count: 3 + 5 + 2 + 14 + 16 = 40 here.
    const std::string expected = "-1\n1234\n2\nlevel0.assets\nsub/level0.resS\n";
    EXPECT_EQ(WriteCacheEntryInfo(temp.Path(), names, 1234), expected.size());
    const std::vector<uint8_t> written = ReadWholeFile(temp / "__info");
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);
    int32_t time = 0;
    CacheFileNames read;
    ASSERT_TRUE(ReadCacheEntryInfo(temp.Path(), &time, &read));
    EXPECT_EQ(time, 1234);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1], "sub/level0.resS");

    struct Case
    {
        const char* text;
        bool withoutNames;
        bool withNames;
    } cases[] = {
        {"1\n5\n0\nx\n", false, false},   // first line not negative
        {"-1\n5\n", false, false},        // no count line
        {"-1\n5\n0\n", true, false},      // count 0 and no name line
        {"-1\n5\n0\nx\n", true, true},    // count 0 with a name line
        {"-1\n5\n3\na\nb\n", true, false}, // fewer names than counted
        {"", false, false},
    };
    for (const Case& c : cases)
    {
        WriteText(temp / "__info", c.text);
        // Both outputs are optional, and passing null for the names also skips checking them. The
        // entry that counts 3 names but lists a and b is therefore accepted by this call and
        // refused by the next one.
        EXPECT_EQ(ReadCacheEntryInfo(temp.Path(), &time, nullptr), c.withoutNames) << c.text;
        EXPECT_EQ(ReadCacheEntryInfo(temp.Path(), nullptr, &read), c.withNames) << c.text;
    }
}

// One line is enough and leaves the oldest time at 0. If a second line follows, it has to be 1
// here and a third line with the oldest time must come after it: "99, 1, 7" is read, but "99, 1"
// and "99, 0, 7" are refused.
TEST(DownloadCacheInfo, FolderInfoLines)
{
    TemporaryFolder temp;
    struct Case
    {
        const char* text;
        bool ok;
        uint64_t expiration;
        uint64_t oldest;
    } cases[] = {
        {"99\n", true, 99, 0}, {"99\n1\n", false, 99, 0}, {"99\n1\n7\n", true, 99, 7},
        {"99\n0\n7\n", false, 99, 0}, {"\n\n", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        WriteText(temp / "__info", c.text);
        uint64_t expiration = 0, oldest = 0;
        EXPECT_EQ(DownloadCacheFolder::ReadFolderInfo(temp / "__info", expiration, oldest), c.ok) << c.text;
        // Outputs are compared only for accepted text; the test promises nothing about them after
        // a refusal.
        if (c.ok)
        {
            EXPECT_EQ(expiration, c.expiration);
            EXPECT_EQ(oldest, c.oldest);
        }
    }
}

TEST(DownloadCacheFolder, ScanMeasuresEntriesDropsExpiredOnesAndWritesTheFolderInfo)
{
    CacheRootScope scope;
    const int32_t now = GetCacheTimeNow();
    const int32_t delay = DownloadCacheFolder::kExpirationDelay;
    // The two times lie 100 seconds on either side of the expiry limit, so a slow test run does
    // not change which entry expires.
    const std::string expired = MakeEntry(scope, "expired", now - delay - 100, 10);
    const std::string recent = MakeEntry(scope, "recent", now - delay + 100, 20);
    // Time 0 would be far past the limit if it were taken as a real time, yet this entry must
    // survive the scan.
    const std::string timeless = MakeEntry(scope, "timeless", 0, 30);
    const std::string versioned = MakeEntry(scope, "versioned@7", now, 40);
    WriteText(scope.CacheRoot() + "/Shared/loose-file", "not an entry");

    DownloadCacheFolder& folder = ScannedCurrentFolder();
    EXPECT_FALSE(std::filesystem::exists(expired));
    std::multiset<DownloadCacheEntry> entries = folder.GetEntries();
    // Four entries were made and one expired; the loose file beside them is not counted because it
    // is not a folder.
    ASSERT_EQ(entries.size(), 3u);
    auto it = entries.begin();
    EXPECT_EQ(it->path.c_str(), timeless); // oldest first: an unknown time counts as 0
    EXPECT_EQ((++it)->path.c_str(), recent);
    EXPECT_EQ((++it)->path.c_str(), versioned);
    // The version is taken from the part of the folder name after the "@".
    EXPECT_EQ(it->version, 7);
    uint64_t total = 0;
    for (const DownloadCacheEntry& entry : entries)
        total += uint64_t(entry.size);
    EXPECT_EQ(folder.GetUsedBytes(), total);
    // An entry's size covers its whole folder, so the info file counts as well as the data.
    EXPECT_EQ(total, GetFolderSizeRecursive(recent) + GetFolderSizeRecursive(timeless) + GetFolderSizeRecursive(versioned));

    // Oldest starts at 1 so that the 0 expected below must have come from the file. That 0 is the
    // time of the timeless entry.
    uint64_t expiration = 0, oldest = 1;
    ASSERT_TRUE(DownloadCacheFolder::ReadFolderInfo(scope.CacheRoot() + "/Shared/__info", expiration, oldest));
    EXPECT_EQ(oldest, 0u);
    // A lower bound rather than an exact value, because now was read before the scan ran.
    EXPECT_GE(expiration, uint64_t(now + delay));
}

TEST(DownloadCacheFolder, FreeSpaceEvictsTheLeastRecentlyUsedFirst)
{
    CacheRootScope scope;
    // Recent times: older ones would expire in the scan.
    const int32_t now = GetCacheTimeNow();
    const std::string e10 = MakeEntry(scope, "e10", now - 30, 1000);
    const std::string e20 = MakeEntry(scope, "e20", now - 20, 1000);
    const std::string e30 = MakeEntry(scope, "e30", now - 10, 1000);
    // Without a limit nothing goes.
    EXPECT_TRUE(ScannedCurrentFolder().FreeSpace(1u << 30));
    EXPECT_EQ(ScannedCurrentFolder().GetEntries().size(), 3u);

    const uint64_t each = GetFolderSizeRecursive(e10);
    // The limit holds the three equal entries with 10 bytes to spare, so any larger request has to
    // evict something.
    GetDownloadCache().SelectFolder("Shared", 3 * each + 10, false);
    DownloadCacheFolder& folder = ScannedCurrentFolder();
    ASSERT_EQ(folder.GetUsedBytes(), 3 * each);
    // A touch moves an entry to the young end.
    folder.TouchEntry(e10, now);
    // Dropping one entry leaves each + 10 bytes free, which is too little; dropping two leaves 2 *
    // each + 10, which is enough. After the touch the two oldest are e20 and e30, so e10 stays.
    EXPECT_TRUE(folder.FreeSpace(2 * each));
    EXPECT_TRUE(std::filesystem::exists(e10));
    EXPECT_FALSE(std::filesystem::exists(e20));
    EXPECT_FALSE(std::filesystem::exists(e30));
    EXPECT_EQ(folder.GetUsedBytes(), each);
    // More than the whole limit can never be made free, so the request fails.
    EXPECT_FALSE(folder.FreeSpace(10 * each));
}

TEST(DownloadCacheFolder, RegisteringTheSamePathAgainReplacesItsRecord)
{
    CacheRootScope scope;
    const std::string entry = MakeEntry(scope, "entry", 50, 100);
    DownloadCacheFolder& folder = ScannedCurrentFolder();
    folder.RegisterEntry(entry, 500);
    folder.RegisterEntry(entry, 700);
    EXPECT_EQ(folder.GetEntries().size(), 1u);
    // The second size takes the place of the first: 700, not 500 + 700.
    EXPECT_EQ(folder.GetUsedBytes(), 700u);
}

// Covers a temporary folder without a lock file, one whose lock file nobody holds, and one whose
// lock is held. Only the last counts as in use.
TEST(DownloadCacheTempFolders, AbandonedFoldersAreCleanedAndLockedOnesKept)
{
    CacheRootScope scope;
    const std::string temp = scope.CacheRoot() + "/Temp/";
    WriteText(temp + "nolock/file", "x");
    WriteText(temp + "unlocked/__lock", "");
    WriteText(temp + "locked/__lock", "");
    const int lock = ::open((temp + "locked/__lock").c_str(), O_RDONLY);
    ASSERT_GE(lock, 0);
    // flock belongs to the open file description, so a lock taken through this descriptor also
    // conflicts with a later open in the same process. That lets one process play both the owner
    // and the cleaner.
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    // Cleaning has finished once the scan has been waited for, so the folders can be checked right
    // after it.
    GetDownloadCache().GetCurrent()->WaitForScan();
    EXPECT_FALSE(std::filesystem::exists(temp + "nolock"));
    EXPECT_FALSE(std::filesystem::exists(temp + "unlocked"));
    EXPECT_TRUE(std::filesystem::exists(temp + "locked"));
    ::close(lock);

    const EngineString made = CreateCacheTempFolder();
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(IsDirectoryCreated(made));
    EXPECT_EQ(std::filesystem::path(made.c_str()).filename().string().size(), 32u);
}

TEST(DownloadCacheFiles, CreateDirectoryRecursiveAndFolderSizes)
{
    TemporaryFolder temp;
    EXPECT_TRUE(CreateDirectoryRecursive(temp / "a/b/c"));
    // Creating a folder that already exists counts as success.
    EXPECT_TRUE(CreateDirectoryRecursive(temp / "a/b/c"));
    WriteText(temp / "a/file", "12345");
    WriteText(temp / "a/b/c/more", "123");
    // A file in the way is a failure, both as the last part of the path and as a parent.
    EXPECT_FALSE(CreateDirectoryRecursive(temp / "a/file"));
    EXPECT_FALSE(CreateDirectoryRecursive(temp / "a/file/d"));
    // Only file contents count: 5 + 3 bytes, with nothing added for the folders. A path that names
    // a file gives 0.
    EXPECT_EQ(GetFolderSizeRecursive(temp / "a"), 8u);
    EXPECT_EQ(GetFolderSizeRecursive(temp / "a/file"), 0u);
}
