#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Threads/Mutex.h"
#include "Foundation/Utilities/DynamicArray.h"

// Error texts of the streams (the loader copies them into its own error).
inline constexpr const char* kErrorCantReadDirectory = "Invalid Zanth Web File (Can't read Directory).";
inline constexpr const char* kErrorDecompressionFailure = "Invalid Zanth Web File (Decompression Failure).";
inline constexpr const char* kErrorOutOfMemory = "Not enough memory to hold the web stream.";

// Kinds answered by FileStream::GetKind.
enum FileStreamKind
{
    kFileStreamCompressedMemory = 0,
    kFileStreamCompressedDiskCache = 1,
    kFileStreamUncompressedMemory = 2,
    kFileStreamUncompressedDiskCache = 3,
};

// One contained file: its bytes are [begin, end) of the body data.
struct FileStreamEntry
{
    EngineString name;              // normalised relative path
    uint32_t end = 0;
    uint8_t* const* blocks = nullptr; // the stream's block table; null in disk-cache streams
    uint32_t begin = 0;
};

// Receives the body of one container (the bytes after its header) on the loader thread, keeps the
// decoded body data and the directory of contained files. The main thread may read the directory and
// the available size while data still arrives; the lock guards the entries and the error text.
class FileStream
{
public:
    FileStream();
    virtual ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Called by ReadDirectory once per directory entry; false refuses the directory.
    virtual bool AddFile(const EngineString& name, uint32_t begin, uint32_t end) = 0;
    // All bytes were written: read the directory for good and check the CRC, or commit the cache entry.
    virtual void Finish() = 0;
    // The download failed or stops.
    virtual void Abort() = 0;
    // The next body bytes.
    virtual void Write(const void* data, size_t length) = 0;
    virtual int GetKind() const = 0;
    // Size of the body data in bytes.
    virtual uint32_t GetExpectedSize() const = 0;
    // Body data bytes available so far.
    virtual uint32_t GetAvailableSize() const = 0;
    // The table of kWebStreamBlockSize blocks holding the body data; null when there is none (yet).
    virtual uint8_t* const* GetBlocks() const { return nullptr; }

    // Reads the directory from the first length bytes of the body data and adds its entries (after
    // dropping the old ones). Sets the directory error and returns false for a cut-off or hostile
    // directory: escaping, absolute, empty or repeated names, ranges past the body or overlapping.
    bool ReadDirectory(const uint8_t* data, size_t length);
    // Memory streams: reads the directory from the first block (up to min(available, block size)).
    // With clearNewError a directory error that was not there before is cleared again (data may
    // still arrive). True without a block table.
    bool ReadDirectoryFromBlocks(bool clearNewError);
    // Compares the supplied CRC (0: none) with the CRC of the directory files held in blocks; false and
    // the mismatch error when they differ.
    bool CheckCRC();

    void SetSuppliedCRC(uint32_t crc) { m_SuppliedCRC = crc; }
    uint32_t GetSuppliedCRC() const { return m_SuppliedCRC; }

    // Copy of the error text; empty while there is none.
    EngineString GetError() const;
    bool HasError() const;
    void SetError(const char* text);
    void ClearError();

    // Copy of the directory entries.
    DynamicArray<FileStreamEntry> GetEntries() const;
    Mutex& GetLock() { return m_Lock; }

protected:
    // Appends an entry under the lock.
    void AddEntry(const EngineString& name, uint32_t begin, uint32_t end, uint8_t* const* blocks);
    // Accessible under the lock only.
    const DynamicArray<FileStreamEntry>& Entries() const { return m_Entries; }

private:
    DynamicArray<FileStreamEntry> m_Entries{kMemFile};
    mutable Mutex m_Lock;
    EngineString m_Error;
    std::atomic<bool> m_HasError{false};
    uint32_t m_SuppliedCRC = 0;
};

// The name a contained file is stored under: normalised relative to the container ("/x//y/./z" is
// "x/y/z", "a/../b" is "b"), or empty when the name is refused (empty, climbing above the container,
// naming a folder).
EngineString NormalizeContainedFileName(const EngineString& name);
