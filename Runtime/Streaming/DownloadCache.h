#pragma once

#include <cstdint>
#include <atomic>
#include <set>
#include <string_view>

#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Strings/EngineString.h"
#include "Foundation/Threads/Mutex.h"
#include "Foundation/Threads/Thread.h"

// One cached download: an entry folder of the cache folder.
struct DownloadCacheEntry
{
    EngineString path; // full path of the entry folder
    int32_t size = 0;  // bytes
    int32_t version = 0;
    int32_t time = 0;  // last use, seconds since 1970

    // Oldest first; equal times keep their insertion order in a multiset.
    bool operator<(const DownloadCacheEntry& other) const { return time < other.time; }
};

// One folder of entries below the cache root, with its byte accounting and its least-recently-used
// order. A background scan measures the entries at selection, deletes expired ones and writes the folder
// info. The lock guards the byte counts and the entry set.
class DownloadCacheFolder
{
public:
    // Entries unused for this long (seconds, 150 days) are deleted by the scan.
    static constexpr int32_t kExpirationDelay = 12960000;

    DownloadCacheFolder() = default;
    // Stops and joins the scan.
    ~DownloadCacheFolder();
    DownloadCacheFolder(const DownloadCacheFolder&) = delete;
    DownloadCacheFolder& operator=(const DownloadCacheFolder&) = delete;

    // Names the folder, reads its info and, with scan, starts the background scan.
    void SetFolder(std::string_view name, bool scan);
    void SetMaximumBytes(uint64_t bytes) { m_MaximumBytes = m_MaximumBytesCopy = bytes; }
    void SetApplicationKeys(bool keys) { m_ApplicationKeys = keys; }

    // root/folder/name, created with its parents when asked; empty when creation fails.
    EngineString GetEntryPath(std::string_view name, bool create) const;
    // Counts a committed or found entry (replacing a record of the same path); an expired one is deleted.
    void RegisterEntry(std::string_view path, uint64_t size);
    // Moves the entry to its new last-use time.
    void TouchEntry(std::string_view path, int32_t time);
    // Deletes least recently used entries until needed bytes fit; true when they fit.
    bool FreeSpace(uint64_t needed);
    // Writes folder/__info (expiration, 1, the oldest entry's time); refresh moves the expiration on.
    void WriteFolderInfo(bool refresh);
    // Reads a folder info file: expiration and oldest time. False when malformed.
    static bool ReadFolderInfo(std::string_view path, uint64_t& expiration, uint64_t& oldest);
    // Blocks until the scan has finished.
    void WaitForScan();

    const EngineString& GetFolderName() const { return m_FolderName; }
    bool HasApplicationKeys() const { return m_ApplicationKeys; }
    int32_t GetExpiration() const { return m_Expiration; }
    uint64_t GetUsedBytes();
    uint64_t GetMaximumBytes() const { return m_MaximumBytes; }
    // Copy of the entries, oldest first.
    std::multiset<DownloadCacheEntry> GetEntries();

private:
    static int ScanThread(void* folder);
    void Scan();

    bool m_ApplicationKeys = false;
    EngineString m_FolderName;
    int32_t m_Expiration = 2147483647;
    uint64_t m_UsedBytes = 0;
    uint64_t m_MaximumBytes = 0;
    uint64_t m_MaximumBytesCopy = 0;
    int32_t m_ExpirationDelay = kExpirationDelay;
    Thread m_ScanThread;
    Mutex m_Lock;
    std::atomic<bool> m_ScanDone{true};
    std::multiset<DownloadCacheEntry, std::less<DownloadCacheEntry>, StlAllocator<DownloadCacheEntry, kMemFile>> m_Entries;
};

// The process's download cache: the folder in use ("Shared", no size limit).
class DownloadCache
{
public:
    DownloadCache() = default;
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    // Replaces the current folder and starts its scan.
    void SelectFolder(std::string_view name, uint64_t maximumBytes, bool applicationKeys);
    DownloadCacheFolder* GetCurrent() { return m_Current; }

    // The 40-hexadecimal-digit entry folder name of a URL and cache version in a folder.
    static EngineString GetEntryKey(const DownloadCacheFolder& folder, std::string_view url, int32_t version);

private:
    friend DownloadCache& GetDownloadCache();
    int m_State[2] = {0, 0};
    DownloadCacheFolder* m_Current = nullptr;
};

// The cache, created on first use (abandoned temporary folders are cleaned then).
DownloadCache& GetDownloadCache();
// Destroys the cache (shut-down; also lets tests start over with another application folder).
void ReleaseDownloadCache();
