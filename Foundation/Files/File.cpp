/*
 * Wraps C library streams in File and adds whole-file, directory and path helpers over POSIX
 * calls. Streams are opened through OpenFileWithMode, which makes the path absolute against
 * g_CurrentDirectory, turns the mode into a string and calls the opener held in g_Opener. File
 * tracks its own position beside the stream's, so that positioned reads and writes seek only when
 * they do not continue from the last access. Failures are reported through return values, and only
 * File's methods log them too.
 */
#include "Foundation/Files/File.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Utilities/DoorSlot.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Strings/StringUtility.h"

namespace
{
// Separate from the working directory of the process: setting it does not call chdir, so system
// calls see it only through paths built by PathToAbsolutePath.
EngineString g_CurrentDirectory;
DoorSlot<IFileOpener> g_Opener;

// Indexed by FilePermission, so the order must follow that enum's values 0 to 3.
const char* const kModeStrings[4] = {"rb", "wb", "r+b", "ab"};
// Counts the attempts after the first one: five opens in all, with 4 x 200 ms = 800 ms of sleeping
// before Open gives up.
constexpr int kOpenRetries = 4;
constexpr auto kOpenRetryDelay = std::chrono::milliseconds(200);

FILE* OpenStream(const char* path, const char* mode)
{
    return g_Opener.Get().Open(path, mode);
}

void LogWithPath(int messageCode, const char* text, const EngineString& path)
{
    EngineString message(text);
    message += path;
    LogErrorAt(messageCode, message.c_str());
}

// Size of an open stream from its end position, left at the start; -1 when it has none (not a regular file).
long StreamSize(FILE* file)
{
    // A directory can be opened as a stream in read mode on some systems, so the type is checked
    // before an end position is taken as a size.
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

// Returns 0 on success, otherwise an errno value, or -1 when a directory cannot be opened.
// Children go first because rmdir removes only empty directories. The first failure ends the walk,
// and whatever was deleted before it stays deleted.
int DeleteRecursive(const EngineString& path)
{
    struct stat info;
    // lstat does not follow symbolic links, so a link is itself unlinked and the directory it
    // points to keeps its contents.
    if (lstat(path.c_str(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str()) == 0 ? 0 : errno;

    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return -1;
    while (dirent* entry = readdir(dir))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        int result = DeleteRecursive(AppendPathName(path, entry->d_name));
        if (result != 0)
        {
            closedir(dir);
            return result;
        }
    }
    closedir(dir);
    return rmdir(path.c_str()) == 0 ? 0 : errno;
}
}

File::~File()
{
    // Owners close first; only the path is released here.
}

bool File::Open(std::string_view path, int mode, int behaviour)
{
    Close();
    m_Path.assign(path.data(), path.size());
    m_File = OpenFileWithMode(path, mode);
    m_Position = 0;
    for (int retry = 0; m_File == nullptr && (behaviour & kRetryOnOpenFail) && retry < kOpenRetries; ++retry)
    {
        std::this_thread::sleep_for(kOpenRetryDelay);
        m_File = OpenFileWithMode(path, mode);
    }
    if (m_File == nullptr)
    {
        if ((behaviour & kSilentReturnOnOpenFail) == 0)
            LogWithPath(294, "Failed to open file at path: ", m_Path);
        return false;
    }
    // Append mode writes at the end of the file, so the position is asked from the stream instead
    // of staying 0.
    if (mode == kAppendPermission)
        m_Position = int(std::ftell(m_File));
    return true;
}

bool File::Close()
{
    // The buffered bytes are written here: a full disk often shows first at the close.
    bool closed = true;
    if (m_File != nullptr && std::fclose(m_File) != 0)
    {
        closed = false;
        const EngineString path = m_Path + ": " + std::strerror(errno);
        LogWithPath(313, "Closing file ", path);
    }
    // Cleared even when fclose failed, since a stream must not be used after fclose whatever it
    // returned. A second Close then skips fclose and returns true.
    m_File = nullptr;
    m_Path.clear();
    return closed;
}

bool File::SeekTo(int position)
{
    // Consecutive accesses need no fseek: after 16 bytes read at 0 the tracked position is 16, and
    // a read at 16 goes straight to fread.
    if (position == m_Position)
        return true;
    if (std::fseek(m_File, position, SEEK_SET) != 0)
    {
        // It is no longer known where the stream stands. -1 matches no real offset, so the next
        // access at a given offset seeks afresh.
        m_Position = -1;
        LogWithPath(400, "Seeking in file ", m_Path);
        return false;
    }
    m_Position = position;
    return true;
}

bool File::Write(const void* data, size_t length)
{
    if (m_File == nullptr)
    {
        LogErrorAt(423, "Writing failed because the file was not opened");
        return false;
    }
    if (std::fwrite(data, 1, length, m_File) == length)
    {
        m_Position += int(length);
        return true;
    }
    LogWithPath(430, "Writing to file ", m_Path + ": " + std::strerror(errno));
    return false;
}

bool File::Write(int position, const void* data, size_t length)
{
    if (m_File == nullptr)
    {
        LogErrorAt(465, "Writing failed because the file was not opened");
        return false;
    }
    if (!SeekTo(position))
        return false;
    if (std::fwrite(data, 1, length, m_File) == length)
    {
        m_Position += int(length);
        return true;
    }
    // Part of the data may have been written before the failure, so the old position cannot be
    // kept.
    m_Position = -1;
    LogWithPath(430, "Writing to file ", m_Path);
    return false;
}

size_t File::Read(void* buffer, size_t length)
{
    if (m_File == nullptr)
    {
        LogErrorAt(349, "Reading failed because the file was not opened");
        return 0;
    }
    size_t count = std::fread(buffer, 1, length, m_File);
    if (count == length || !std::ferror(m_File))
    {
        m_Position += int(count);
        return count;
    }
    LogWithPath(356, "Reading from file ", m_Path);
    return 0;
}

size_t File::Read(int position, void* buffer, size_t length)
{
    if (m_File == nullptr)
    {
        LogErrorAt(391, "Reading failed because the file was not opened");
        return 0;
    }
    if (!SeekTo(position))
        return 0;
    size_t count = std::fread(buffer, 1, length, m_File);
    // A short count without a stream error means end of file and is a success: reading 4 bytes at
    // 8 from a 10-byte file returns 2 and leaves the position at 10.
    if (count == length || !std::ferror(m_File))
    {
        m_Position += int(count);
        return count;
    }
    m_Position = -1;
    LogWithPath(356, "Reading from file ", m_Path);
    return 0;
}

IFileOpener& GetIFileOpener() { return g_Opener.Get(); }
void SetIFileOpener(IFileOpener* opener) { g_Opener.Set(opener); }

EngineString PathToAbsolutePath(std::string_view path)
{
    if (!path.empty() && path.front() == '/')
        return EngineString(path.data(), path.size());
    return AppendPathName(g_CurrentDirectory, path);
}

FILE* OpenFileWithMode(std::string_view path, int mode)
{
    // Keeps the index into kModeStrings within its four entries.
    if (mode < kReadPermission || mode > kAppendPermission)
        return nullptr;
    return OpenStream(PathToAbsolutePath(path).c_str(), kModeStrings[mode]);
}

size_t GetFileLength(std::string_view path)
{
    FILE* file = OpenFileWithMode(path, kReadPermission);
    if (file == nullptr)
        return 0;
    long size = StreamSize(file);
    std::fclose(file);
    // An empty file and one without a size (-1) both give 0, as does a failed open, so callers
    // cannot tell them apart.
    return size > 0 ? size_t(size) : 0;
}

bool ReadFromFile(std::string_view path, void* buffer, size_t length)
{
    FILE* file = OpenFileWithMode(path, kReadPermission);
    if (file == nullptr)
        return false;
    long size = StreamSize(file);
    // The size is compared first, so a file that is too short leaves buffer untouched.
    bool ok = size >= 0 && size_t(size) >= length && std::fread(buffer, 1, length, file) == length;
    std::fclose(file);
    return ok;
}

bool ReadStringFromFile(EngineString* text, std::string_view path)
{
    FILE* file = OpenFileWithMode(path, kReadPermission);
    if (file == nullptr)
        return false;
    long size = StreamSize(file);
    if (size < 0)
    {
        std::fclose(file);
        return false;
    }
    text->resize(size_t(size));
    size_t count = std::fread(text->data(), 1, size_t(size), file);
    std::fclose(file);
    // The file may have shrunk since it was measured, or the read failed; the partly filled text
    // is not handed out.
    if (count < size_t(size))
    {
        text->clear();
        return false;
    }
    return true;
}

bool WriteBytesToFile(const void* data, size_t length, std::string_view path)
{
    File file;
    if (!file.Open(path, kWritePermission))
        return false;
    bool ok = file.Write(data, length);
    // Close stands on the left so that it runs even after a failed write; File's destructor does
    // not close the stream.
    return file.Close() && ok;
}

bool IsFileCreated(std::string_view path)
{
    struct stat info;
    return stat(PathToAbsolutePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectoryCreated(std::string_view path)
{
    struct stat info;
    return stat(PathToAbsolutePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectory(std::string_view path)
{
    if (IsFileCreated(path))
        return false;
    if (IsDirectoryCreated(path))
        return true;
    // mkdir makes a single level, so the parent must already exist; CreateDirectoryRecursive takes
    // care of missing ones.
    return mkdir(PathToAbsolutePath(path).c_str(), 0755) == 0;
}

bool DeleteFileOrDirectory(std::string_view path) { return DeleteRecursive(PathToAbsolutePath(path)) == 0; }

bool RenameFile(std::string_view from, std::string_view to)
{
    // With POSIX rename an existing file at the target is replaced, and a move to another file
    // system fails.
    return std::rename(PathToAbsolutePath(from).c_str(), PathToAbsolutePath(to).c_str()) == 0;
}

bool GetFolderContentsAtPath(std::string_view path, FileNameSet& contents)
{
    DIR* dir = opendir(PathToAbsolutePath(path).c_str());
    if (dir == nullptr)
        return false;
    while (dirent* entry = readdir(dir))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || IsIgnoredFileName(name, std::strlen(name)))
            continue;
        // Entries are built on path as it was given, so a relative path yields relative names.
        // What contents already held stays in it.
        contents.insert(AppendPathName(path, name));
    }
    closedir(dir);
    return true;
}

bool IsIgnoredFileName(const char* name, size_t length)
{
    if (name == nullptr || length == 0)
        return true;
    std::string_view text(name, length);
    if (text.front() == '.' || text.back() == '~')
        return true;
    EngineString lower = ToLower(text);
    if (lower == "cvs")
        return true;
    // The length test keeps length - 4 from wrapping around. For "a.TMP" the length is 5, and the
    // four characters from index 1 of the lowered name are compared.
    return length >= 4 && lower.compare(length - 4, 4, ".tmp") == 0;
}

bool IsFileOrDirectoryInUse(std::string_view path)
{
    if (IsDirectoryCreated(path))
    {
        FileNameSet contents;
        GetFolderContentsAtPath(path, contents);
        for (const EngineString& entry : contents)
            if (IsFileOrDirectoryInUse(entry))
                return true;
        return false;
    }
    if (!IsFileCreated(path))
        return false;
    FILE* file = OpenFileWithMode(path, kReadPermission);
    if (file == nullptr)
        return true;
    // LOCK_NB makes flock fail at once instead of waiting. The lock belongs to this newly opened
    // stream, so it also conflicts with one held through another open in the same process. These
    // locks are advisory: a file that is merely open elsewhere does not count as in use.
    bool refused = flock(fileno(file), LOCK_EX | LOCK_NB) != 0;
    if (!refused)
        flock(fileno(file), LOCK_UN);
    std::fclose(file);
    return refused;
}

void SetCurrentDirectory(std::string_view path) { g_CurrentDirectory.assign(path.data(), path.size()); }

const EngineString& GetCurrentDirectory() { return g_CurrentDirectory; }

bool CreateDirectoryRecursive(std::string_view path)
{
    if (path.empty())
        return false;
    const EngineString parent = DeleteLastPathNameComponent(path);
    if (parent.empty() || IsDirectoryCreated(parent))
    {
        if (IsDirectoryCreated(path))
            return true;
        if (IsFileCreated(path))
            return false;
        return CreateDirectory(path);
    }
    if (path.find('/') == std::string_view::npos)
        return false;
    // Parents are made first, from the top down. For "a/b/c" where only "a" exists, the inner call
    // finds "a" and creates "a/b", then this level creates "a/b/c". If a parent fails, nothing
    // below it is tried.
    return CreateDirectoryRecursive(parent) && CreateDirectory(path);
}
