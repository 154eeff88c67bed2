#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Threads/Mutex.h"
#include "Foundation/Threads/Thread.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Streaming/WebStreamFormat.h"

class FileStream;

// Bytes are handed to the loader thread in chunks of this size.
inline constexpr uint32_t kWebStreamChunkSize = 0x20000;
// A loader holds fewer chunk buffers than this at any time (queued or in use).
inline constexpr int kWebStreamMaxChunksHeld = 10;
// The chunk pool keeps fewer free buffers than this for reuse.
inline constexpr int kWebStreamPooledChunks = 4;

inline constexpr const char* kErrorCantParseHeader = "Invalid Zanth Web File (Can't parse header).";
inline constexpr const char* kErrorBadFileLength = "Bad file length.";

// The download that feeds a loader, as the loader holds it: one counted reference, given back when the
// loader is destroyed.
class WebStreamDownloadReference
{
public:
    virtual void Release() = 0;

protected:
    ~WebStreamDownloadReference() = default;
};

// Reads one downloading web stream container on its own thread. The download feeds the received bytes
// (any pieces, from its own thread); they are cut into chunks of kWebStreamChunkSize, the loader
// thread parses the container header from the first chunk, creates the stream that holds the body (in
// memory or in the download cache) and writes the body into it. Once per frame UpdateAll counts the
// levels that have arrived, reads the directory of the memory streams and, with publish files set,
// makes their complete files known to the persistent manager below kArchiveFilePrefix.
//
// Locks: the global loader lock (list, reference counts, stream creation and deletion), then the
// persistent manager's lock, then a stream's lock. The loader lock guards only the chunk queue.
class WebStreamLoader
{
public:
    // A new loader (label "File"): starts its thread and lists it. cacheKey: the download's URL when
    // the body goes to the download cache, else null or empty; crc: 0 for none. The reference count
    // starts at 0; the download's Retain makes it 1.
    static WebStreamLoader* Create(const char* cacheKey, int32_t version, uint32_t crc);
    WebStreamLoader(const WebStreamLoader&) = delete;
    WebStreamLoader& operator=(const WebStreamLoader&) = delete;

    // Queues bytes (feeding thread); done marks the download complete. Waits while the loader holds
    // its limit of chunks, and stops feeding when the loader fails meanwhile.
    void Feed(const void* data, size_t length, bool done);
    // True when in error; with a CRC only once the whole container is processed; else once ready.
    bool IsDone() const;
    // Waits for the loader thread to end (the download must be complete), then updates once.
    void CompleteSynchronously();

    // Reference count under the global lock; Release destroys the loader with its last reference.
    void Retain();
    void Release();

    // Main thread, once per frame: updates every listed loader.
    static void UpdateAll();
    // Main thread: counts the arrived levels, reads the directory and publishes files (see above).
    void Update();

    // Makes the complete files of a memory stream known to the persistent manager now, and from then
    // on with every update. False without a memory stream or while the directory does not read.
    bool PublishFiles();
    void SetPublishFiles(bool publish) { m_PublishFiles = publish; }
    // The persistent-manager paths of the files this loader published, in directory order.
    DynamicArray<EngineString> GetPublishedPaths() const;

    // Takes over one reference of the download; released at destruction.
    void SetOwnerDownload(WebStreamDownloadReference* download) { m_OwnerDownload = download; }
    // Priority of the loader thread (Thread::Priority).
    void SetThreadPriority(int priority) { m_Thread.SetPriority(priority); }

    // The header's complete file size in bytes once the header is read, 0 before.
    uint32_t GetCompleteFileSize() const { return m_HeaderRead.load() ? m_Header.completeFileSize : 0; }
    // Whether the body goes to the download cache.
    bool IsCached() const;
    // Body bytes handed to the stream so far (progress of the download's processing).
    uint32_t GetBytesWritten() const { return m_BytesWritten.load(); }
    // Chunk buffers this loader holds, queued or in use.
    int GetChunksHeld() const { return m_ChunksHeld.load(); }
    int GetLevelsAvailable() const { return m_LevelsAvailable; }
    bool IsReady() const { return m_Ready.load(); }
    bool IsFinished() const { return m_Finished.load(); }
    // True once the loader thread has ended: finished, failed or stopped; nothing changes after.
    bool HasStopped() const { return !m_Thread.IsRunning(); }
    // True once the download said it is complete (no byte comes after).
    bool IsDownloadComplete() const { return m_DownloadComplete.load(); }
    int GetReferenceCount() const;
    bool HasError() const { return m_Error.load(); }
    // Copy of the error text; empty while there is none.
    EngineString GetError() const;
    // The parsed header; valid once HasHeader.
    bool HasHeader() const { return m_HeaderRead.load(); }
    const WebStreamHeader& GetHeader() const { return m_Header; }
    // The stream holding the body; null until the header is read. Read it on the main thread.
    FileStream* GetStream() const;

    // Start-up and shut-down of the module: the loader list and the chunk pool. Shut-down stops every
    // listed loader's thread and frees the pooled chunk buffers.
    static void StaticInitialize();
    static void StaticDestroy();

private:
    friend class WebStreamChunkPool;
    struct Chunk
    {
        uint32_t fill;
        uint8_t* buffer;
    };

    WebStreamLoader(const char* cacheKey, int32_t version, uint32_t crc);
    ~WebStreamLoader();

    static int ThreadMain(void* loader);
    void Run();
    bool ProcessChunk(const uint8_t* data, uint32_t length);
    bool ParseHeaderFromChunk(const uint8_t*& data, uint32_t& length);
    void CreateStream();
    void DeleteStream();
    // False (error set, stream aborted) when the body's length is not the expected one.
    bool FinishDownload();
    void FinishStream();
    void Fail(const EngineString& text);
    bool PublishFilesLocked();
    void UnpublishFiles();
    void Unlink();

    WebStreamLoader* m_Previous = nullptr;
    WebStreamLoader* m_Next = nullptr;
    std::atomic<int> m_ChunksHeld{0};
    EngineString m_CacheKey;
    int32_t m_Version;
    int m_LevelsAvailable = 0;
    int m_ReferenceCount = 0;
    std::atomic<uint32_t> m_BytesWritten{0};
    uint32_t m_SuppliedCRC;
    bool m_PublishFiles = false;
    std::atomic<bool> m_Ready{false};
    std::atomic<bool> m_HeaderRead{false};
    std::atomic<bool> m_Quit{false};
    std::atomic<bool> m_DownloadComplete{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Error{false};
    EngineString m_ErrorText; // under m_Lock
    WebStreamHeader m_Header;
    Thread m_Thread;
    FileStream* m_Stream = nullptr; // created and deleted under the global lock
    std::list<Chunk> m_Chunks;
    mutable Mutex m_Lock;
    WebStreamDownloadReference* m_OwnerDownload = nullptr;
    DynamicArray<EngineString> m_Published{kMemFile}; // main thread
};

// The chunk buffers shared by every loader: a loader waits while it holds its limit, and up to
// kWebStreamPooledChunks free buffers are kept for reuse.
class WebStreamChunkPool
{
public:
    // A buffer of kWebStreamChunkSize bytes, counted as held by the loader; null when the loader has
    // failed or ended (then no buffer is held), or no memory is left.
    static uint8_t* Acquire(WebStreamLoader& loader);
    // Gives a buffer back: the loader holds one less; the buffer is kept or freed.
    static void ReleaseChunk(WebStreamLoader& loader, uint8_t* buffer);
    // Frees every pooled buffer.
    static void Clear();
    static int GetPooledCount();
};
