#include "Runtime/Streaming/WebStreamLoader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Streaming/CompressedFileStream.h"
#include "Runtime/Streaming/FileStreamDiskCache.h"
#include "Runtime/Streaming/UncompressedFileStream.h"

namespace
{
// Polling interval of the loader thread and of a feeder waiting for a chunk buffer (seconds).
constexpr double kPollInterval = 0.05;

// Guards the loader list, every loader's reference count and the creation and deletion of streams.
Mutex& GlobalLock()
{
    static Mutex lock;
    return lock;
}

WebStreamLoader* gFirstLoader = nullptr;

struct ChunkPoolState
{
    Mutex lock;
    int freeCount = 0;
    uint8_t* free[kWebStreamPooledChunks] = {};
};

ChunkPoolState& ChunkPool()
{
    static ChunkPoolState pool;
    return pool;
}
} // namespace

// ----- the chunk pool -----

uint8_t* WebStreamChunkPool::Acquire(WebStreamLoader& loader)
{
    // The count is raised first, so two racing acquires can never both pass the limit.
    while (loader.m_ChunksHeld.fetch_add(1) + 1 >= kWebStreamMaxChunksHeld)
    {
        loader.m_ChunksHeld.fetch_sub(1);
        // A loader whose thread has stopped never gives a chunk back.
        if (loader.m_Error.load() || loader.m_Quit.load() || loader.m_Finished.load())
            return nullptr;
        Thread::Sleep(kPollInterval);
    }
    {
        ChunkPoolState& pool = ChunkPool();
        MutexLock lock(pool.lock);
        if (pool.freeCount > 0)
            return pool.free[--pool.freeCount];
    }
    void* buffer = AllocateWithLabel(kWebStreamChunkSize, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory,
                                     __FILE__, __LINE__);
    if (buffer == nullptr)
    {
        loader.m_ChunksHeld.fetch_sub(1);
        loader.Fail(EngineString(kErrorOutOfMemory));
        loader.m_Quit = true;
    }
    return static_cast<uint8_t*>(buffer);
}

void WebStreamChunkPool::ReleaseChunk(WebStreamLoader& loader, uint8_t* buffer)
{
    loader.m_ChunksHeld.fetch_sub(1);
    ChunkPoolState& pool = ChunkPool();
    {
        MutexLock lock(pool.lock);
        if (pool.freeCount < kWebStreamPooledChunks)
        {
            pool.free[pool.freeCount++] = buffer;
            return;
        }
    }
    FreeWithLabel(buffer, kMemFile);
}

void WebStreamChunkPool::Clear()
{
    ChunkPoolState& pool = ChunkPool();
    MutexLock lock(pool.lock);
    while (pool.freeCount > 0)
        FreeWithLabel(pool.free[--pool.freeCount], kMemFile);
}

int WebStreamChunkPool::GetPooledCount()
{
    ChunkPoolState& pool = ChunkPool();
    MutexLock lock(pool.lock);
    return pool.freeCount;
}

// ----- construction and references -----

WebStreamLoader* WebStreamLoader::Create(const char* cacheKey, int32_t version, uint32_t crc)
{
    return ZANTH_NEW(WebStreamLoader, kMemFile)(cacheKey, version, crc);
}

WebStreamLoader::WebStreamLoader(const char* cacheKey, int32_t version, uint32_t crc)
    : m_CacheKey(cacheKey ? cacheKey : ""), m_Version(cacheKey ? version : 0), m_SuppliedCRC(crc)
{
    m_Thread.Run(&WebStreamLoader::ThreadMain, this, 0, -1);
    MutexLock lock(GlobalLock());
    m_Next = gFirstLoader;
    if (gFirstLoader != nullptr)
        gFirstLoader->m_Previous = this;
    gFirstLoader = this;
}

WebStreamLoader::~WebStreamLoader()
{
    // The tear-down takes the global lock and then the persistent manager's: never under the object lock,
    // which ranks after both (a thread publishing files takes them in that order).
    ZANTH_ASSERT(!IsObjectCreationLockedOnThisThread());
    m_Quit = true;
    m_Thread.WaitForExit(true);
    Unlink();
    // The published files read straight out of the stream's blocks: they go first.
    UnpublishFiles();
    DeleteStream();
    for (const Chunk& chunk : m_Chunks)
        WebStreamChunkPool::ReleaseChunk(*this, chunk.buffer);
    m_Chunks.clear();
    if (m_OwnerDownload != nullptr)
        m_OwnerDownload->Release();
}

void WebStreamLoader::Retain()
{
    MutexLock lock(GlobalLock());
    ++m_ReferenceCount;
}

int WebStreamLoader::GetReferenceCount() const
{
    MutexLock lock(GlobalLock());
    return m_ReferenceCount;
}

void WebStreamLoader::Release()
{
    bool destroy;
    {
        MutexLock lock(GlobalLock());
        destroy = m_ReferenceCount <= 1;
        --m_ReferenceCount;
    }
    if (destroy)
    {
        WebStreamLoader* self = this;
        self->~WebStreamLoader();
        FreeWithLabel(self, kMemFile);
    }
}

void WebStreamLoader::Unlink()
{
    MutexLock lock(GlobalLock());
    if (m_Previous == nullptr && gFirstLoader != this)
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        gFirstLoader = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Previous = nullptr;
    m_Next = nullptr;
}

// ----- feeding -----

void WebStreamLoader::Feed(const void* data, size_t length, bool done)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (length > 0)
    {
        uint8_t* buffer = nullptr;
        uint32_t fill = 0;
        m_Lock.Lock();
        if (m_Chunks.empty() || m_Chunks.back().fill == kWebStreamChunkSize)
        {
            m_Lock.Unlock();
            buffer = WebStreamChunkPool::Acquire(*this);
            if (buffer == nullptr)
                break;
        }
        else
        {
            // The partial last chunk is taken out while it is filled, so the loader thread never sees
            // it half-written.
            buffer = m_Chunks.back().buffer;
            fill = m_Chunks.back().fill;
            m_Chunks.pop_back();
            m_Lock.Unlock();
        }
        const uint32_t piece = uint32_t(std::min<size_t>(kWebStreamChunkSize - fill, length));
        std::memcpy(buffer + fill, bytes, piece);
        bytes += piece;
        length -= piece;
        MutexLock lock(m_Lock);
        m_Chunks.push_back(Chunk{fill + piece, buffer});
    }
    if (done)
        m_DownloadComplete = true;
}

// ----- the loader thread -----

int WebStreamLoader::ThreadMain(void* loader)
{
    static_cast<WebStreamLoader*>(loader)->Run();
    return 0;
}

void WebStreamLoader::Run()
{
    while (!m_Quit)
    {
        const bool complete = m_DownloadComplete.load();
        while (!m_Quit)
        {
            m_Lock.Lock();
            if (m_Chunks.empty())
            {
                m_Lock.Unlock();
                if (complete)
                {
                    if (FinishDownload())
                        FinishStream();
                    return;
                }
                Thread::Sleep(kPollInterval);
                break;
            }
            // Partial chunks are only taken once the download is complete, so the decoder works on
            // large pieces.
            if (m_Chunks.front().fill < kWebStreamChunkSize && !complete)
            {
                m_Lock.Unlock();
                Thread::Sleep(kPollInterval);
                break;
            }
            const Chunk chunk = m_Chunks.front();
            m_Chunks.pop_front();
            m_Lock.Unlock();
            const bool processed = ProcessChunk(chunk.buffer, chunk.fill);
            WebStreamChunkPool::ReleaseChunk(*this, chunk.buffer);
            if (!processed)
                return;
        }
    }
    if (m_Stream != nullptr)
        m_Stream->Abort();
}

bool WebStreamLoader::ParseHeaderFromChunk(const uint8_t*& data, uint32_t& length)
{
    if (ParseWebStreamHeader(m_Header, data, data + length) != kWebStreamParsed)
    {
        Fail(EngineString(kErrorCantParseHeader));
        m_Quit = true;
        return false;
    }
    // The parse succeeds only with the whole header size at hand.
    data += m_Header.headerSize;
    length -= m_Header.headerSize;
    m_HeaderRead = true;
    return true;
}

bool WebStreamLoader::ProcessChunk(const uint8_t* data, uint32_t length)
{
    if (!m_HeaderRead && !ParseHeaderFromChunk(data, length))
        return false;
    bool createdNow = false;
    if (m_Stream == nullptr)
    {
        CreateStream();
        createdNow = true;
    }
    if (length > 0)
        m_Stream->Write(data, length);
    if (m_Stream->HasError() && createdNow && IsCached())
    {
        // The cache cannot take this download (no space, not writable): it goes on in memory.
        m_Stream->Abort();
        DeleteStream();
        {
            MutexLock lock(GlobalLock());
            m_CacheKey.clear();
        }
        CreateStream();
        if (length > 0)
            m_Stream->Write(data, length);
    }
    if (m_Stream->HasError())
    {
        Fail(m_Stream->GetError());
        m_Stream->Abort();
        return false;
    }
    m_BytesWritten += length;
    return true;
}

void WebStreamLoader::CreateStream()
{
    MutexLock lock(GlobalLock());
    FileStream* stream;
    if (m_Header.compressed)
    {
        if (m_CacheKey.empty())
            stream = ZANTH_NEW(CompressedFileStreamMemory, kMemFile)();
        else
            stream = ZANTH_NEW(CompressedFileStreamDiskCache, kMemFile)(m_CacheKey, m_Version);
    }
    else
    {
        // A complete file size below the header size cannot be a stored body's: nothing fits, and the
        // download ends with the length error.
        const uint32_t expected =
            m_Header.completeFileSize >= m_Header.headerSize ? m_Header.completeFileSize - m_Header.headerSize : 0;
        if (m_CacheKey.empty())
            stream = ZANTH_NEW(UncompressedFileStream, kMemFile)(expected);
        else
            stream = ZANTH_NEW(UncompressedFileStreamDiskCache, kMemFile)(m_CacheKey, m_Version, expected);
    }
    stream->SetSuppliedCRC(m_SuppliedCRC);
    m_Stream = stream;
}

void WebStreamLoader::DeleteStream()
{
    MutexLock lock(GlobalLock());
    ZANTH_DELETE(m_Stream, kMemFile);
    m_Stream = nullptr;
}

bool WebStreamLoader::FinishDownload()
{
    if (m_Error.load())
        return true;
    if (m_Stream != nullptr && m_Stream->GetAvailableSize() == m_Stream->GetExpectedSize())
        return true;
    // Also a download that ended before its first byte: there is no stream to finish.
    Fail(EngineString(kErrorBadFileLength));
    m_Finished = true;
    if (m_Stream != nullptr)
        m_Stream->Abort();
    return false;
}

void WebStreamLoader::FinishStream()
{
    // A loader in error commits nothing.
    if (m_Stream != nullptr && !m_Error.load())
    {
        m_Stream->Finish();
        if (m_Stream->HasError())
            Fail(m_Stream->GetError());
    }
    m_Finished = true;
}

void WebStreamLoader::Fail(const EngineString& text)
{
    {
        MutexLock lock(m_Lock);
        if (m_ErrorText.empty())
            m_ErrorText = text;
    }
    m_Error = true;
}

EngineString WebStreamLoader::GetError() const
{
    MutexLock lock(m_Lock);
    return m_ErrorText;
}

bool WebStreamLoader::IsCached() const
{
    MutexLock lock(GlobalLock());
    return !m_CacheKey.empty();
}

FileStream* WebStreamLoader::GetStream() const
{
    MutexLock lock(GlobalLock());
    return m_Stream;
}

// ----- the main thread -----

bool WebStreamLoader::IsDone() const
{
    if (m_Error.load())
        return true;
    if (m_SuppliedCRC != 0 && !m_Finished.load())
        return false;
    return m_Ready.load();
}

void WebStreamLoader::CompleteSynchronously()
{
    // The loader thread ends by itself once the complete download is processed or has failed.
    m_Thread.WaitForExit(true);
    Update();
}

void WebStreamLoader::UpdateAll()
{
    MutexLock lock(GlobalLock());
    for (WebStreamLoader* loader = gFirstLoader; loader != nullptr;)
    {
        WebStreamLoader* next = loader->m_Next; // Update may unlink the loader
        loader->Update();
        loader = next;
    }
}

void WebStreamLoader::Update()
{
    MutexLock lock(GlobalLock());
    if (m_Error.load())
    {
        // The container failed after some of its files were published: none of it is served.
        UnpublishFiles();
        return;
    }
    if (m_Stream == nullptr)
        return;

    const int levelCount = int(m_Header.levels.size());
    const bool finished = m_Finished.load();
    int levels = m_LevelsAvailable;
    if (finished)
        levels = levelCount; // the whole body is processed, whatever the level table says
    else
    {
        const uint32_t available = m_Stream->GetAvailableSize();
        while (levels < levelCount && m_Header.levels[levels].second <= available)
            ++levels;
    }
    // Without a new level nothing changes, except that a finished container becomes ready even when
    // its table has no level.
    if (levels == m_LevelsAvailable && !(finished && !m_Ready.load()))
        return;

    switch (m_Stream->GetKind())
    {
    case kFileStreamCompressedMemory:
    case kFileStreamUncompressedMemory:
        if (!m_Stream->ReadDirectoryFromBlocks(true))
            return;
        if (m_PublishFiles && !PublishFilesLocked())
            return;
        m_LevelsAvailable = levels;
        break;
    case kFileStreamCompressedDiskCache:
    case kFileStreamUncompressedDiskCache:
        if (!finished)
            return;
        m_LevelsAvailable = levels;
        break;
    default:
        break;
    }
    m_Ready = m_LevelsAvailable >= int(m_Header.levelsBeforeReady);
    if (m_LevelsAvailable >= levelCount)
        Unlink();
}

bool WebStreamLoader::PublishFiles()
{
    MutexLock lock(GlobalLock());
    if (m_Stream == nullptr || m_Error.load())
        return false;
    const int kind = m_Stream->GetKind();
    if (kind != kFileStreamCompressedMemory && kind != kFileStreamUncompressedMemory)
        return false;
    if (!m_Stream->ReadDirectoryFromBlocks(true))
        return false;
    m_PublishFiles = true;
    return PublishFilesLocked();
}

bool WebStreamLoader::PublishFilesLocked()
{
    // With a CRC the files are made known only once the whole container is checked.
    if (m_SuppliedCRC != 0 && !m_Finished.load())
        return false;
    if (m_Error.load())
        return false;
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return false;
    manager->Lock();
    {
        MutexLock streamLock(m_Stream->GetLock());
        for (const FileStreamEntry& entry : m_Stream->GetEntries())
        {
            // Downloaded names live in their own namespace: they never name local files.
            EngineString path = EngineString(kArchiveFilePrefix) + entry.name;
            if (entry.blocks == nullptr || manager->IsStreamLoaded(path.c_str()))
                continue;
            if (manager->LoadStreamFromMemory(path.c_str(), entry.blocks, entry.begin, entry.end))
                m_Published.push_back(path);
        }
    }
    manager->Unlock();
    return true;
}

void WebStreamLoader::UnpublishFiles()
{
    if (m_Published.empty())
        return;
    if (PersistentManager* manager = GetPersistentManagerPtr())
    {
        manager->Lock();
        for (const EngineString& path : m_Published)
            manager->UnloadStream(path.c_str());
        manager->Unlock();
    }
    m_Published.clear();
}

DynamicArray<EngineString> WebStreamLoader::GetPublishedPaths() const
{
    MutexLock lock(GlobalLock());
    return m_Published;
}

// ----- start-up and shut-down -----

void WebStreamLoader::StaticInitialize()
{
    GlobalLock();
    ChunkPool();
}

void WebStreamLoader::StaticDestroy()
{
    // Joined outside the global lock: a loader thread may be waiting for it to create its stream.
    DynamicArray<WebStreamLoader*> stopped(kMemTempAlloc);
    {
        MutexLock lock(GlobalLock());
        while (WebStreamLoader* loader = gFirstLoader)
        {
            loader->m_Quit = true;
            loader->Unlink();
            stopped.push_back(loader);
        }
    }
    for (WebStreamLoader* loader : stopped)
        loader->m_Thread.WaitForExit(true);
    WebStreamChunkPool::Clear();
}
