/*
 * Tracks the downloads kept on disk and deletes old ones when they expire or when room is needed.
 * GetDownloadCache creates the one shared cache and selects its folder, and SelectFolder starts a
 * background thread that measures the entry folders and hands them to RegisterEntry. Records sit
 * in a set ordered by last use, so FreeSpace can delete from its front while the byte total
 * follows. The scan thread and other callers share set and total under the folder's lock.
 */
#include "Runtime/Streaming/DownloadCache.h"

#include <openssl/sha.h>

#include "Foundation/Files/File.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Format.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Strings/StringUtility.h"
#include "Runtime/Streaming/DownloadCacheFiles.h"
#include "Runtime/Streaming/StreamingPlatform.h"

namespace
{
constexpr const char* kSharedFolderName = "Shared";
constexpr uint64_t kNoLimit = 0x7FFFFFFFFFFFFFFFull;

DownloadCache* g_DownloadCache = nullptr;
// A function-local static is built on the first call, so the lock is ready even when the cache is
// requested during static initialisation.
Mutex& DownloadCacheCreationLock()
{
    static Mutex lock;
    return lock;
}

// The number after the last '@' of the entry folder's name, else 0.
int32_t VersionOfEntryPath(std::string_view path)
{
    const EngineString name = GetLastPathNameComponent(path);
    const size_t at = name.rfind('@');
    return at == EngineString::npos ? 0 : StringToInt(name.c_str() + at + 1);
}
}

DownloadCacheFolder::~DownloadCacheFolder()
{
    // Makes the scan loop stop before its next entry. The join must happen here because m_Lock and
    // m_Entries are declared after m_ScanThread and so are destroyed before it, while the scan
    // still uses them.
    m_ScanDone.store(true);
    m_ScanThread.WaitForExit(true);
}

void DownloadCacheFolder::SetFolder(std::string_view name, bool scan)
{
    m_FolderName.assign(name.data(), name.size());
    m_Expiration = GetCacheTimeNow() + m_ExpirationDelay;
    uint64_t expiration = 0, oldest = 0;
    const EngineString folder = GetEntryPath("", false);
    // A saved expiration replaces the fresh one computed above. When reading fails the result is
    // ignored, even if the number was already parsed.
    if (!folder.empty() && ReadFolderInfo(AppendPathName(folder, kCacheInfoFileName), expiration, oldest))
        m_Expiration = int32_t(expiration);
    if (!scan)
    {
        m_ScanDone.store(true);
        return;
    }
    // Must be cleared before the thread starts: the flag is initially true, and Scan would
    // otherwise stop at its first entry.
    m_ScanDone.store(false);
    {
        MutexLock lock(m_Lock);
        m_UsedBytes = 0;
        m_Entries.clear();
    }
    m_ScanThread.Run(&DownloadCacheFolder::ScanThread, this, 0, -1);
}

int DownloadCacheFolder::ScanThread(void* folder)
{
    static_cast<DownloadCacheFolder*>(folder)->Scan();
    return 0;
}

void DownloadCacheFolder::Scan()
{
    const EngineString folder = GetEntryPath("", false);
    FileNameSet contents;
    if (!folder.empty())
        GetFolderContentsAtPath(folder, contents);
    for (const EngineString& path : contents)
    {
        if (m_ScanDone.load() || m_ScanThread.IsQuitSignaled())
            break;
        // Plain files beside the entry folders, such as the folder's own info file, are not
        // entries.
        if (IsDirectoryCreated(path))
            RegisterEntry(path, GetFolderSizeRecursive(path));
    }
    // WriteFolderInfo takes m_Lock again on this thread, so the mutex has to be re-entrant.
    MutexLock lock(m_Lock);
    WriteFolderInfo(false);
    m_ScanDone.store(true);
}

void DownloadCacheFolder::WaitForScan()
{
    m_ScanThread.WaitForExit(false);
}

EngineString DownloadCacheFolder::GetEntryPath(std::string_view name, bool create) const
{
    return GetCachePath(name.empty() ? EngineString(m_FolderName) : AppendPathName(m_FolderName, name), create);
}

void DownloadCacheFolder::RegisterEntry(std::string_view path, uint64_t size)
{
    int32_t time = 0;
    if (!ReadCacheEntryInfo(path, &time, nullptr))
        time = 0;
    // With the time now 1700000000 and the default delay, the limit is 1687040000: an entry last
    // used one second earlier is deleted, one used exactly then is kept. Time 0, meaning no
    // readable info, never expires here but sorts first, so FreeSpace tries it early.
    if (time >= 1 && int64_t(time) < int64_t(GetCacheTimeNow()) - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(path);
        return;
    }
    MutexLock lock(m_Lock);
    // A replaced entry keeps its path: its old record must not count twice.
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->path == path)
        {
            m_UsedBytes -= uint64_t(uint32_t(it->size));
            m_Entries.erase(it);
            break;
        }
    }
    DownloadCacheEntry entry;
    entry.path.assign(path.data(), path.size());
    // Sizes are clamped to what the signed field holds. The clamped value is both added to and
    // later subtracted from m_UsedBytes, so the total stays balanced.
    entry.size = int32_t(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
    entry.version = VersionOfEntryPath(path);
    entry.time = time;
    m_UsedBytes += uint64_t(uint32_t(entry.size));
    m_Entries.insert(entry);
}

void DownloadCacheFolder::TouchEntry(std::string_view path, int32_t time)
{
    MutexLock lock(m_Lock);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->path == path)
        {
            // Elements of a set cannot change their sort key in place, so the record is copied,
            // erased and inserted again. An unknown path changes nothing.
            DownloadCacheEntry entry = *it;
            m_Entries.erase(it);
            entry.time = time;
            m_Entries.insert(entry);
            return;
        }
    }
}

bool DownloadCacheFolder::FreeSpace(uint64_t needed)
{
    MutexLock lock(m_Lock);
    // Gives 0 when the folder is already over its limit, where the unsigned subtraction would wrap
    // to a huge number.
    auto room = [this] { return m_MaximumBytes > m_UsedBytes ? m_MaximumBytes - m_UsedBytes : 0; };
    for (auto it = m_Entries.begin(); it != m_Entries.end() && room() < needed;)
    {
        const bool gone = !IsDirectoryCreated(it->path);
        // A folder that has vanished just loses its record; one in use or not deletable stays
        // counted and is passed over. With a limit of 100, 90 used and 30 needed, removing entries
        // of 15 and 10 raises the room from 10 to 25 to 35, and the loop ends.
        if (gone || (!IsFileOrDirectoryInUse(it->path) && DeleteFileOrDirectory(it->path)))
        {
            m_UsedBytes -= uint64_t(uint32_t(it->size));
            it = m_Entries.erase(it);
        }
        else
            ++it;
    }
    return room() >= needed;
}

void DownloadCacheFolder::WriteFolderInfo(bool refresh)
{
    const EngineString folder = GetEntryPath("", false);
    if (folder.empty() || !IsDirectoryCreated(folder))
        return;
    if (refresh)
        m_Expiration = GetCacheTimeNow() + m_ExpirationDelay;
    MutexLock lock(m_Lock);
    // The set is sorted by last use, so its first record has the oldest time.
    const uint64_t oldest = m_Entries.empty() ? 0 : uint64_t(int64_t(m_Entries.begin()->time));
    const EngineString text = Format("%llu\n%d\n%llu\n", (unsigned long long)(int64_t(m_Expiration)), 1,
                                     (unsigned long long)oldest);
    const EngineString path = AppendPathName(folder, kCacheInfoFileName);
    File file;
    if (!file.Open(path, kWritePermission, kRetryOnOpenFail | kSilentReturnOnOpenFail))
        return;
    file.Write(text.data(), text.size());
    ExcludeFromBackup(path);
    file.Close();
}

bool DownloadCacheFolder::ReadFolderInfo(std::string_view path, uint64_t& expiration, uint64_t& oldest)
{
    EngineString text;
    if (!ReadStringFromFile(&text, path))
        return false;
    DynamicArray<EngineString> lines = SplitString(text.data(), text.size(), '\n');
    if (lines.empty())
        return false;
    expiration = std::strtoull(lines[0].c_str(), nullptr, 10);
    // A file with just the expiration is accepted and leaves oldest as the caller set it.
    // Otherwise a second line of at least 1 and a third line are required.
    if (lines.size() == 1)
        return true;
    if (StringToInt(lines[1].c_str()) < 1 || lines.size() == 2)
        return false;
    oldest = std::strtoull(lines[2].c_str(), nullptr, 10);
    return true;
}

// While the scan runs this is a partial sum; call WaitForScan first for the full one.
uint64_t DownloadCacheFolder::GetUsedBytes()
{
    MutexLock lock(m_Lock);
    return m_UsedBytes;
}

std::multiset<DownloadCacheEntry> DownloadCacheFolder::GetEntries()
{
    MutexLock lock(m_Lock);
    // Rebuilt from a range because the member set uses another allocator and is a different type.
    return std::multiset<DownloadCacheEntry>(m_Entries.begin(), m_Entries.end());
}

DownloadCache::~DownloadCache() { ZANTH_DELETE(m_Current, kMemFile); }

void DownloadCache::SelectFolder(std::string_view name, uint64_t maximumBytes, bool applicationKeys)
{
    // Deleting the old folder joins its scan, so two scans never overlap here. Pointers obtained
    // earlier from GetCurrent are dead afterwards.
    ZANTH_DELETE(m_Current, kMemFile);
    m_Current = ZANTH_NEW(DownloadCacheFolder, kMemFile)();
    m_Current->SetMaximumBytes(maximumBytes);
    m_Current->SetApplicationKeys(applicationKeys);
    m_Current->SetFolder(name, true);
}

EngineString DownloadCache::GetEntryKey(const DownloadCacheFolder& folder, std::string_view url, int32_t version)
{
    EngineString text = NormalizeCacheURL(url);
    if (folder.HasApplicationKeys())
        text += GetApplicationKeyText();
    if (version != 0)
        text += Format("@%d", int(version));
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return SHA1ToHexString(digest, sizeof(digest));
}

DownloadCache& GetDownloadCache()
{
    MutexLock lock(DownloadCacheCreationLock());
    if (g_DownloadCache == nullptr)
    {
        DownloadCache* cache = ZANTH_NEW(DownloadCache, kMemFile)();
        cache->SelectFolder(kSharedFolderName, kNoLimit, false);
        CleanCacheTempFolders();
        cache->m_State[0] = cache->m_State[1] = 1;
        // Published last, once the cache is set up; the lock keeps a second caller from creating
        // another one meanwhile.
        g_DownloadCache = cache;
    }
    return *g_DownloadCache;
}

void ReleaseDownloadCache()
{
    MutexLock lock(DownloadCacheCreationLock());
    // Waits for a running scan through the destructors. References from GetDownloadCache end here,
    // and the null below lets the next call build a new cache.
    ZANTH_DELETE(g_DownloadCache, kMemFile);
    g_DownloadCache = nullptr;
}
