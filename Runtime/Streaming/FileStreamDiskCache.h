#pragma once

#include "Foundation/Files/File.h"
#include "Runtime/Streaming/CompressedFileStream.h"
#include "Runtime/Streaming/UncompressedFileStream.h"

// Error texts of the streams that write into the download cache.
inline constexpr const char* kErrorCacheNoSpace = "Not enough space in cache to write file.";
inline constexpr const char* kErrorCacheWriteFile = "Couldn't write to cache file!";
inline constexpr const char* kErrorCacheWriteHeader = "Couldn't write cache header file.";
inline constexpr const char* kErrorCacheRemoveExisting = "Couldn't remove existing cached file.";
inline constexpr const char* kErrorCacheMove = "Couldn't move cache data into place.";

class FileStream;

// Writes the contained files of one download into a fresh folder below the cache's "Temp" folder while
// the body data arrives, and commits that folder as the cache entry of the URL and version. An older
// entry of the same key is replaced only once the new one is complete and moved into place.
class StreamCacheWriter
{
public:
    StreamCacheWriter(FileStream& stream, std::string_view url, int32_t version);
    // Deletes the temporary folder when it was not committed.
    ~StreamCacheWriter();
    StreamCacheWriter(const StreamCacheWriter&) = delete;
    StreamCacheWriter& operator=(const StreamCacheWriter&) = delete;

    // False (error set) when the cache cannot take size bytes of body data.
    bool CheckSpace(uint64_t size);
    // Takes body data [at, at + length) of a body of bodySize bytes. Until the directory reads, the data
    // is gathered (at most one block, where the directory must end) and the directory retried; then the
    // space for bodySize is checked when asked, and the data is written into the contained files.
    bool Feed(const uint8_t* data, uint32_t at, uint32_t length, uint32_t bodySize, bool checkSpace);
    // Checks the CRC over the written files and moves the folder into place.
    bool Commit();

    const EngineString& GetTemporaryFolder() const { return m_TemporaryFolder; }
    uint32_t GetBytesWritten() const { return m_BytesWritten; }

private:
    // ReadDirectory that leaves no error while more data may still complete the directory.
    bool TryReadDirectory(const uint8_t* data, uint32_t length, bool final);
    void DirectoryRead();
    bool WritePiece(const uint8_t* data, uint32_t at, uint32_t length);
    bool CheckWrittenCRC();
    void CloseFiles();

    FileStream& m_Stream;
    File m_DataFile;
    int m_LockFile = -1; // "__lock", held open and locked so that the temp cleaner leaves the folder alone
    EngineString m_CurrentFileName;
    EngineString m_TemporaryFolder;
    EngineString m_URL;
    int32_t m_Version;
    uint32_t m_BytesWritten = 0;
    bool m_DirectoryRead = false;
    DynamicArray<FileStreamEntry> m_Entries{kMemFile}; // directory order
    DynamicArray<uint32_t> m_Order{kMemFile};          // entry indices by offset
    size_t m_NextEntry = 0;                            // first entry of m_Order not yet complete
    DynamicArray<uint8_t> m_Gathered{kMemFile};       // body data held while the directory is incomplete
};

// Decodes an LZMA body straight into the download cache; the directory comes from the first decoded
// piece.
class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(std::string_view url, int32_t version);

    bool AddFile(const EngineString& name, uint32_t begin, uint32_t end) override;
    // Commits the entry (when there is no error) and frees the decoder.
    void Finish() override;
    // Frees the decoder; a cached copy of the same key is kept.
    void Abort() override;
    int GetKind() const override { return kFileStreamCompressedDiskCache; }
    const EngineString& GetTemporaryFolder() const { return m_Writer.GetTemporaryFolder(); }

protected:
    void ProcessDecompressed(uint32_t length) override;

private:
    StreamCacheWriter m_Writer;
};

// Passes a stored body through one staging buffer into the download cache; the directory comes from
// the first staged piece.
class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    // expectedSize: the container's complete file size minus its header size.
    UncompressedFileStreamDiskCache(std::string_view url, int32_t version, uint32_t expectedSize);

    bool AddFile(const EngineString& name, uint32_t begin, uint32_t end) override;
    void Finish() override;
    // A cached copy of the same key is kept.
    void Abort() override {}
    void Write(const void* data, size_t length) override;
    int GetKind() const override { return kFileStreamUncompressedDiskCache; }
    uint8_t* const* GetBlocks() const override { return nullptr; }
    const EngineString& GetTemporaryFolder() const { return m_Writer.GetTemporaryFolder(); }

private:
    StreamCacheWriter m_Writer;
};
