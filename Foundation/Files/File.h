#pragma once

#include <cstddef>
#include <cstdio>
#include <set>
#include <string_view>

#include "Foundation/Strings/EngineString.h"

// Open modes of File::Open and OpenFileWithMode ("rb", "wb", "r+b", "ab").
enum FilePermission
{
    kReadPermission = 0,
    kWritePermission = 1,      // create or truncate
    kReadWritePermission = 2,  // existing file
    kAppendPermission = 3,
};

// Behaviour bits of File::Open.
enum FileOpenBehaviour
{
    kNormalBehavior = 0,
    kSilentReturnOnOpenFail = 1 << 0, // do not log a failed open
    kRetryOnOpenFail = 1 << 1,        // retry a failing open 4 more times, 0.2 s apart
};

typedef std::set<EngineString, std::less<EngineString>, StlAllocator<EngineString, kMemString>> FileNameSet;

// One open file over the C library's buffered streams. Used by one thread at a time; owners close it
// before destroying it.
class File
{
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes what was open and opens path (made absolute) in a FilePermission mode; true when open.
    bool Open(std::string_view path, int mode, int behaviour = kNormalBehavior);
    // Closes the stream (logging a failure) and forgets the path; always true.
    bool Close();
    // Writes length bytes at the tracked position; true when all were written.
    bool Write(const void* data, size_t length);
    // Writes length bytes at position (seeking only when it differs from the tracked one).
    bool Write(int position, const void* data, size_t length);
    // Reads up to length bytes at the tracked position; the number read (0 on failure).
    size_t Read(void* buffer, size_t length);
    // Reads up to length bytes at position (seeking only when it differs from the tracked one).
    size_t Read(int position, void* buffer, size_t length);

    // Byte offset of the next read or write; -1 after a failed positioned operation.
    int GetPosition() const { return m_Position; }
    // The path given to Open; empty while closed.
    const EngineString& GetPath() const { return m_Path; }
    bool IsOpen() const { return m_File != nullptr; }

private:
    bool SeekTo(int position);

    int m_Position = 0;
    EngineString m_Path;
    FILE* m_File = nullptr;
};

// The stream opener behind every open of a File: fopen by default; tests install their own to count
// attempts (null puts fopen back).
class IFileOpener
{
public:
    virtual ~IFileOpener() = default;
    virtual FILE* Open(const char* path, const char* mode) { return std::fopen(path, mode); }
};
IFileOpener& GetIFileOpener();
void SetIFileOpener(IFileOpener* opener);

// A path starting with '/' unchanged, any other appended to the current directory.
EngineString PathToAbsolutePath(std::string_view path);
// Opens the absolute form of path with a FilePermission mode; the stream or null.
FILE* OpenFileWithMode(std::string_view path, int mode);

// Size of the file in bytes, 0 when it cannot be opened.
size_t GetFileLength(std::string_view path);
// True when the file has at least length bytes and the first length were read into buffer.
bool ReadFromFile(std::string_view path, void* buffer, size_t length);
// True when the whole file was read into *text (emptied on failure).
bool ReadStringFromFile(EngineString* text, std::string_view path);
// Writes the bytes as the whole file (created or truncated); true when the write succeeded.
bool WriteBytesToFile(const void* data, size_t length, std::string_view path);

// True when path names an existing regular file.
bool IsFileCreated(std::string_view path);
// True when path names an existing directory.
bool IsDirectoryCreated(std::string_view path);
// Creates the directory (0755): false when a file is in the way, true when it already exists.
bool CreateDirectory(std::string_view path);
// Creates the directory and any missing folders above it; false when a file is in the way.
bool CreateDirectoryRecursive(std::string_view path);
// Deletes a file, or a directory with everything below it; true on success.
bool DeleteFileOrDirectory(std::string_view path);
// True when the system rename succeeded.
bool RenameFile(std::string_view from, std::string_view to);
// Adds path/name for every entry of the directory except ".", ".." and ignored names; false when it cannot be opened.
bool GetFolderContentsAtPath(std::string_view path, FileNameSet& contents);
// True for empty names, names starting with '.', "cvs" in any case, names ending in '~' or (any case) ".tmp".
bool IsIgnoredFileName(const char* name, size_t length);
// True when the file (or any file below the directory) is locked by someone else or cannot be opened.
bool IsFileOrDirectoryInUse(std::string_view path);

// The process-wide folder relative paths are taken from (empty at start).
void SetCurrentDirectory(std::string_view path);
const EngineString& GetCurrentDirectory();
