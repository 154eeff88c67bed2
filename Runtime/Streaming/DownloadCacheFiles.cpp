/*
 * Maps cache names to paths under the root folder and reads, writes and cleans up what lies there.
 * Paths are built from the Library folder through GetCachePath, and an empty string signals
 * failure along the whole chain. The info reader and writer share one line-based layout and must
 * be changed together. No state is held between calls, so the folders on disk are the only record.
 */
#include "Runtime/Streaming/DownloadCacheFiles.h"

#include <cctype>
#include <ctime>

#include "Foundation/Files/File.h"
#include "Foundation/Strings/Format.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Strings/StringUtility.h"
#include "Foundation/Strings/UUID.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/Streaming/StreamingPlatform.h"

int32_t GetCacheTimeNow() { return int32_t(std::time(nullptr)); }

EngineString GetCacheRootFolder()
{
    EngineString library = GetSearchPathFolder(kSearchPathLibrary);
    if (library.empty())
        return library;
    // A leading "~" is replaced by the home folder: "~/Library" with HOME set to "/Users/a"
    // becomes "/Users/a/Library".
    if (library.front() == '~')
    {
        const char* home = std::getenv("HOME");
        library = EngineString(home ? home : "") + library.substr(1);
    }
    return AppendPathName(library, kCacheRootFolderName);
}

EngineString GetCachePath(std::string_view relativePath, bool create)
{
    EngineString root = GetCacheRootFolder();
    if (root.empty())
        return root;
    EngineString path = relativePath.empty() ? root : AppendPathName(root, relativePath);
    if (create && !CreateDirectoryRecursive(path))
        return EngineString();
    return path;
}

size_t WriteCacheEntryInfo(std::string_view folder, const CacheFileNames& names, int32_t time)
{
    // The negative first line tells an entry's info from a cache folder's info, which has the same
    // file name but starts with an expiration time. Names "a" and "b" at time 1700000000 give the
    // lines -1, 1700000000, 2, a, b, and a return value of 20. A name must not contain a line
    // break, or it would read back as two.
    EngineString text = Format("%i\n%i\n%i\n", -1, int(time), int(names.size()));
    for (const EngineString& name : names)
    {
        text += name;
        text += '\n';
    }
    const EngineString path = AppendPathName(folder, kCacheInfoFileName);
    File file;
    if (!file.Open(path, kWritePermission, kRetryOnOpenFail | kSilentReturnOnOpenFail))
        return 0;
    const bool written = file.Write(text.data(), text.size());
    file.Close();
    if (!written)
        return 0;
    ExcludeFromBackup(path);
    return text.size();
}

size_t WriteCacheEntryInfo(std::string_view folder, const CacheFileNames& names)
{
    return WriteCacheEntryInfo(folder, names, GetCacheTimeNow());
}

bool ReadCacheEntryInfo(std::string_view folder, int32_t* time, CacheFileNames* names)
{
    EngineString text;
    if (!ReadStringFromFile(&text, AppendPathName(folder, kCacheInfoFileName)))
        return false;
    DynamicArray<EngineString> lines = SplitString(text.data(), text.size(), '\n');
    if (lines.empty() || StringToInt(lines[0].c_str()) >= 0 || lines.size() < 3)
        return false;
    // Filled before the names are checked, so time may be set even when the result is false.
    if (time != nullptr)
        *time = StringToInt(lines[1].c_str());
    if (names == nullptr)
        return true;
    const int count = StringToInt(lines[2].c_str());
    const size_t following = lines.size() - 3;
    // Keeps the loop below from indexing past the last line when the stated count is too large.
    // The caller's names are still untouched at this point.
    if (count < 0 || size_t(count) > following || following == 0)
        return false;
    names->clear();
    for (int i = 0; i < count; ++i)
        names->push_back(lines[3 + i]);
    return true;
}

EngineString CreateCacheTempFolder()
{
    uint8_t bytes[16];
    GenerateUUID(bytes);
    return GetCachePath(AppendPathName(kCacheTempFolderName, UUIDToHexString(bytes)), true);
}

void CleanCacheTempFolders()
{
    const EngineString temp = GetCachePath(kCacheTempFolderName, false);
    if (temp.empty())
        return;
    FileNameSet folders;
    if (!GetFolderContentsAtPath(temp, folders))
        return;
    for (const EngineString& folder : folders)
    {
        const EngineString lock = AppendPathName(folder, kCacheLockFileName);
        // A held lock file marks a download in progress. A folder whose lock is absent or no
        // longer held is left over and gets deleted.
        if (IsFileCreated(lock) && IsFileOrDirectoryInUse(lock))
            continue;
        DeleteFileOrDirectory(folder);
    }
}

uint64_t GetFolderSizeRecursive(std::string_view path)
{
    if (!IsDirectoryCreated(path))
        return 0;
    FileNameSet contents;
    GetFolderContentsAtPath(path, contents);
    uint64_t size = 0;
    // Folder entries are descended into and other entries add their file length, so an entry's
    // info file counts towards its size.
    for (const EngineString& entry : contents)
        size += IsDirectoryCreated(entry) ? GetFolderSizeRecursive(entry) : GetFileLength(entry);
    return size;
}

EngineString SHA1ToHexString(const void* bytes, size_t length) { return BytesToHexString(bytes, length); }

EngineString NormalizeCacheURL(std::string_view url)
{
    EngineString text(url);
    // Cut first, so that a "://" inside the fragment cannot be mistaken for the end of the scheme.
    const size_t fragment = text.find('#');
    if (fragment != EngineString::npos)
        text.erase(fragment);
    // Scheme and host are case-blind; the path and query are not.
    const size_t scheme = text.find("://");
    size_t authorityEnd = 0;
    if (scheme != EngineString::npos)
    {
        authorityEnd = text.find_first_of("/?", scheme + 3);
        if (authorityEnd == EngineString::npos)
            authorityEnd = text.size();
    }
    // The cast matters because tolower is undefined for negative char values other than EOF.
    for (size_t i = 0; i < authorityEnd; ++i)
        text[i] = char(std::tolower(static_cast<unsigned char>(text[i])));
    return text;
}
