/*
 * Writes the contained files of a download to disk as the body arrives, then turns the finished
 * folder into a cache entry. The two stream classes hand consecutive windows of body data to
 * StreamCacheWriter::Feed, which holds data back until the directory can be read. After that
 * WritePiece cuts the windows into files, keeping one cursor and one open file between calls, so
 * windows must come in order and without gaps. Finish leads to Commit, which verifies the contents
 * and renames the folder into place. Failures are recorded on the stream, where Commit looks
 * first.
 */
#include "Runtime/Streaming/FileStreamDiskCache.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <unistd.h>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Format.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Strings/UUID.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/DownloadCacheFiles.h"
#include "Runtime/Streaming/StreamingPlatform.h"
#include "Runtime/Streaming/WebStreamFormat.h"

namespace
{
// Staging buffer of stored bodies and read-back buffer of the CRC check.
constexpr uint32_t kStagingSize = 0x40000;

// Contained files may not overwrite the cache's own files.
bool IsReservedName(const EngineString& name) { return name == kCacheInfoFileName || name == kCacheLockFileName; }
}

StreamCacheWriter::StreamCacheWriter(FileStream& stream, std::string_view url, int32_t version)
    : m_Stream(stream), m_URL(url), m_Version(version)
{
    GetDownloadCache();
    m_TemporaryFolder = CreateCacheTempFolder();
    if (m_TemporaryFolder.empty())
    {
        m_Stream.SetError(kErrorCacheWriteFile);
        return;
    }
    const EngineString lockPath = AppendPathName(m_TemporaryFolder, kCacheLockFileName);
    // A flock lock belongs to the open file description, so a descriptor inherited by a started
    // program would keep the lock held after this one is closed; O_CLOEXEC prevents that.
    m_LockFile = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_LockFile < 0 || flock(m_LockFile, LOCK_EX | LOCK_NB) != 0)
        m_Stream.SetError(kErrorCacheWriteFile);
}

StreamCacheWriter::~StreamCacheWriter()
{
    CloseFiles();
    // The name is empty when no folder could be made or when Commit has already moved it into
    // place.
    if (!m_TemporaryFolder.empty() && IsDirectoryCreated(m_TemporaryFolder))
        DeleteFileOrDirectory(m_TemporaryFolder);
}

// May run twice: Commit calls it before the rename and the destructor calls it again, when the
// closed file and the -1 leave nothing to do. Closing the lock descriptor also drops the lock.
void StreamCacheWriter::CloseFiles()
{
    if (m_DataFile.IsOpen())
        m_DataFile.Close();
    m_CurrentFileName.clear();
    if (m_LockFile >= 0)
    {
        ::close(m_LockFile);
        m_LockFile = -1;
    }
}

bool StreamCacheWriter::CheckSpace(uint64_t size)
{
    DownloadCacheFolder* folder = GetDownloadCache().GetCurrent();
    bool fits = size <= kMaxWebStreamDataSize && folder != nullptr;
    // The min keeps the subtraction from going below zero: with a maximum of 100 and 130 used, the
    // room is 100 - 100 = 0. Old entries are asked to make way only when the room is too small.
    if (fits && folder->GetMaximumBytes() - std::min(folder->GetUsedBytes(), folder->GetMaximumBytes()) < size)
        fits = folder->FreeSpace(size);
    if (!fits)
        m_Stream.SetError(kErrorCacheNoSpace);
    return fits;
}

bool StreamCacheWriter::TryReadDirectory(const uint8_t* data, uint32_t length, bool final)
{
    MutexLock lock(m_Stream.GetLock());
    if (m_Stream.ReadDirectory(data, length))
        return true;
    // A failure on partial data may just mean that more is needed. On the final attempt the error
    // stays and ends the download.
    if (!final)
        m_Stream.ClearError();
    return false;
}

bool StreamCacheWriter::Feed(const uint8_t* data, uint32_t at, uint32_t length, uint32_t bodySize, bool checkSpace)
{
    if (m_DirectoryRead)
        return WritePiece(data, at, length);

    const uint8_t* prefix = data;
    uint32_t prefixLength = length;
    uint32_t taken = length;
    // The very first window is tried where it lies, without a copy; later ones are appended to
    // what was gathered.
    if (!m_Gathered.empty() || at != 0)
    {
        // Gathering stops at one block. If 10 bytes are lacking and 50 arrive, 10 are taken here
        // and the other 40 are written by the last line of this method, at offset at + 10.
        taken = std::min(length, kWebStreamBlockSize - std::min<uint32_t>(uint32_t(m_Gathered.size()), kWebStreamBlockSize));
        const size_t old = m_Gathered.size();
        m_Gathered.resize_uninitialized(old + taken);
        std::memcpy(m_Gathered.data() + old, data, taken);
        prefix = m_Gathered.data();
        prefixLength = uint32_t(m_Gathered.size());
    }
    const bool final = prefixLength >= kWebStreamBlockSize || uint64_t(at) + length >= bodySize;
    if (!TryReadDirectory(prefix, prefixLength, final))
    {
        // The first window was not copied above, so it is kept now for the next call to extend.
        if (!final && m_Gathered.empty())
        {
            m_Gathered.resize_uninitialized(length);
            std::memcpy(m_Gathered.data(), data, length);
        }
        // True here means "keep feeding": nothing is written yet, but more data may complete the
        // directory.
        return !final;
    }
    // Checked only after the directory has read, so an unreadable body does not make the cache
    // free space for it.
    if (checkSpace && !CheckSpace(bodySize))
        return false;
    DirectoryRead();
    if (!WritePiece(prefix, 0, prefixLength))
        return false;
    // Freed only after the write, because prefix may point into this buffer.
    m_Gathered.clear_dealloc();
    return taken == length || WritePiece(data + taken, at + taken, length - taken);
}

void StreamCacheWriter::DirectoryRead()
{
    m_Entries = m_Stream.GetEntries();
    m_Order.clear();
    // Indices are sorted instead of the entries, since the CRC check and the entry info need the
    // directory order.
    for (uint32_t i = 0; i < m_Entries.size(); ++i)
        m_Order.push_back(i);
    // The directory was checked for overlaps, so in offset order at most one file is ever half written.
    std::stable_sort(m_Order.begin(), m_Order.end(), [this](uint32_t a, uint32_t b) {
        const FileStreamEntry& x = m_Entries[a];
        const FileStreamEntry& y = m_Entries[b];
        // On equal offsets the empty file comes first. Its turn then comes before the window has
        // moved past its offset, where size - fileOffset is 0 and cannot wrap.
        return x.begin != y.begin ? x.begin < y.begin : x.end < y.end;
    });
    m_NextEntry = 0;
    m_DirectoryRead = true;
}

// With files [0, 100) and [100, 250) and a window [0, 120), this writes 100 bytes and closes the
// first file, then writes 20 bytes of the second and leaves it open. The next window [120, 250)
// continues at fileOffset 20 with min(150 - 20, 130) = 130 bytes and completes it.
bool StreamCacheWriter::WritePiece(const uint8_t* data, uint32_t at, uint32_t length)
{
    const uint64_t windowEnd = uint64_t(at) + length;
    while (m_NextEntry < m_Order.size())
    {
        const FileStreamEntry& entry = m_Entries[m_Order[m_NextEntry]];
        const uint32_t size = entry.end - entry.begin;
        // An empty file is created as soon as a window reaches its offset, even at the window's
        // end; a file with contents waits for its first byte.
        if (size > 0 ? entry.begin >= windowEnd : entry.begin > windowEnd)
            return true;
        // A name that is still set means the file was begun by an earlier window and is open.
        if (m_CurrentFileName.empty())
        {
            const EngineString path = AppendPathName(m_TemporaryFolder, entry.name);
            const EngineString parent = DeleteLastPathNameComponent(path);
            if (!CreateDirectoryRecursive(parent) || !m_DataFile.Open(path, kWritePermission, kNormalBehavior))
            {
                m_Stream.SetError(kErrorCacheWriteFile);
                return false;
            }
            m_CurrentFileName = entry.name;
        }
        const uint32_t fileOffset = at > entry.begin ? at - entry.begin : 0;
        const uint32_t pieceOffset = entry.begin > at ? entry.begin - at : 0;
        const uint32_t count = std::min(size - fileOffset, length - pieceOffset);
        if (count > 0 && !m_DataFile.Write(int(fileOffset), data + pieceOffset, count))
        {
            m_Stream.SetError(kErrorCacheWriteFile);
            return false;
        }
        m_BytesWritten += count;
        if (fileOffset + count < size)
            return true;
        m_DataFile.Close();
        m_CurrentFileName.clear();
        ++m_NextEntry;
    }
    return true;
}

bool StreamCacheWriter::CheckWrittenCRC()
{
    const uint32_t supplied = m_Stream.GetSuppliedCRC();
    // Zero stands for "no CRC supplied", so the files are not read back.
    if (supplied == 0)
        return true;
    uint8_t* buffer = static_cast<uint8_t*>(ZANTH_MALLOC_NULL(kMemFile, kStagingSize));
    if (buffer == nullptr)
    {
        m_Stream.SetError(kErrorOutOfMemory);
        return false;
    }
    ComputeCRC32 crc;
    // One running CRC covers the contents of the files joined in directory order, read back from
    // disk, so it also covers the writing.
    for (const FileStreamEntry& entry : m_Entries)
    {
        File file;
        if (!file.Open(AppendPathName(m_TemporaryFolder, entry.name), kReadPermission, kSilentReturnOnOpenFail))
            continue;
        for (size_t read; (read = file.Read(buffer, kStagingSize)) > 0;)
            crc.Update(buffer, read);
        file.Close();
    }
    ZANTH_FREE(kMemFile, buffer);
    const uint32_t computed = crc.Final();
    if (computed == supplied)
        return true;
    m_Stream.SetError(Format("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                             supplied, computed).c_str());
    return false;
}

bool StreamCacheWriter::Commit()
{
    if (m_Stream.HasError())
        return false;
    if (!m_DirectoryRead)
    {
        m_Stream.SetError(kErrorCantReadDirectory);
        return false;
    }
    // The body ended before the last file was complete.
    if (m_NextEntry < m_Order.size())
    {
        m_Stream.SetError(kErrorCacheWriteFile);
        return false;
    }
    if (!CheckWrittenCRC())
        return false;

    DownloadCacheFolder* folder = GetDownloadCache().GetCurrent();
    folder->GetEntryPath("", true);
    CacheFileNames names(kMemFile);
    for (const FileStreamEntry& entry : m_Entries)
        names.push_back(entry.name);
    // Written into the temporary folder, so that the info moves into place together with the files
    // it lists.
    const size_t infoSize = WriteCacheEntryInfo(m_TemporaryFolder, names);
    if (infoSize == 0)
    {
        m_Stream.SetError(kErrorCacheWriteHeader);
        return false;
    }
    // The size registered below includes the info file.
    m_BytesWritten += uint32_t(infoSize);

    const EngineString destination = folder->GetEntryPath(DownloadCache::GetEntryKey(*folder, m_URL, m_Version), false);
    // The good copy is moved aside, not deleted, until the new one stands in its place.
    EngineString aside;
    if (IsDirectoryCreated(destination))
    {
        uint8_t bytes[16];
        GenerateUUID(bytes);
        aside = GetCachePath(AppendPathName(kCacheTempFolderName, UUIDToHexString(bytes)), false);
        // The order matters: the old entry is renamed only when it is not in use and there is a
        // path to move it to.
        if (IsFileOrDirectoryInUse(destination) || aside.empty() || !RenameFile(destination, aside))
        {
            m_Stream.SetError(kErrorCacheRemoveExisting);
            return false;
        }
    }

    // The lock is held up to this point and given up just before the move; its file is removed so
    // that it does not become part of the entry.
    CloseFiles();
    DeleteFileOrDirectory(AppendPathName(m_TemporaryFolder, kCacheLockFileName));
    if (!RenameFile(m_TemporaryFolder, destination))
    {
        // The old entry goes back to its place, and the destructor deletes the new folder, whose
        // name is still set.
        if (!aside.empty())
            RenameFile(aside, destination);
        m_Stream.SetError(kErrorCacheMove);
        return false;
    }
    m_TemporaryFolder.clear();
    if (!aside.empty())
        DeleteFileOrDirectory(aside);

    for (const FileStreamEntry& entry : m_Entries)
        ExcludeFromBackup(AppendPathName(destination, entry.name));
    PrintConsole("%s cached to %s\n", m_URL.c_str(), destination.c_str());
    folder->RegisterEntry(destination, m_BytesWritten);
    return true;
}

// The base class is constructed before m_Writer, whose constructor may already set an error on it.
CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(std::string_view url, int32_t version)
    : m_Writer(*this, url, version)
{
}

bool CompressedFileStreamDiskCache::AddFile(const EngineString& name, uint32_t begin, uint32_t end)
{
    if (IsReservedName(name))
        return false;
    // No data pointer is given, because the contents go to disk files and not to memory.
    AddEntry(name, begin, end, nullptr);
    return true;
}

void CompressedFileStreamDiskCache::ProcessDecompressed(uint32_t length)
{
    const uint32_t at = GetAvailableSize();
    // Space is checked once, before the first decoded piece, so Feed is told not to check again.
    if (at == 0 && !m_Writer.CheckSpace(GetExpectedSize()))
        return;
    // Output beyond the expected size is cut off.
    m_Writer.Feed(DecompressBuffer(), at, std::min(length, GetExpectedSize() - at), GetExpectedSize(), false);
}

void CompressedFileStreamDiskCache::Finish()
{
    if (CheckLzmaHeaderRead())
        m_Writer.Commit();
    ReleaseDecoder();
}

void CompressedFileStreamDiskCache::Abort() { ReleaseDecoder(); }

UncompressedFileStreamDiskCache::UncompressedFileStreamDiskCache(std::string_view url, int32_t version,
                                                                 uint32_t expectedSize)
    : UncompressedFileStream(expectedSize), m_Writer(*this, url, version)
{
}

bool UncompressedFileStreamDiskCache::AddFile(const EngineString& name, uint32_t begin, uint32_t end)
{
    if (IsReservedName(name))
        return false;
    AddEntry(name, begin, end, nullptr);
    return true;
}

void UncompressedFileStreamDiskCache::Write(const void* data, size_t length)
{
    if (HasError() || !AllocateBlockTable(1))
        return;
    uint8_t* staging = BlockTable()[0];
    // One staging block in slot 0 is allocated by the first write and reused by later ones.
    if (staging == nullptr)
    {
        staging = BlockTable()[0] = new (std::nothrow) uint8_t[kStagingSize];
        if (staging == nullptr)
        {
            SetError(kErrorOutOfMemory);
            return;
        }
    }
    const uint8_t* source = static_cast<const uint8_t*>(data);
    // The loop still runs when the body is exactly full, so that surplus is counted: with 100
    // expected and received, 50 more bytes write nothing but raise the count to 150, which ends
    // the loop.
    while (length > 0 && GetAvailableSize() <= GetExpectedSize())
    {
        const uint32_t piece = uint32_t(std::min<size_t>(length, kStagingSize));
        std::memcpy(staging, source, piece);
        const uint32_t at = GetAvailableSize();
        const uint32_t fits = std::min(piece, GetExpectedSize() - at);
        if (fits > 0 && !m_Writer.Feed(staging, at, fits, GetExpectedSize(), true))
            return;
        const uint64_t received = uint64_t(at) + piece;
        // The sum is taken in 64 bits and capped, so a huge surplus cannot wrap to a small count.
        SetReceived(received > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(received));
        source += piece;
        length -= piece;
    }
}

void UncompressedFileStreamDiskCache::Finish() { m_Writer.Commit(); }
