/*
 * Implements the part of a download that does not depend on the transfer: reference counting,
 * error text, and the switch from plain bytes to a stream container. FeedStreamContainer inspects
 * the received bytes until it can decide; once a loader exists, IsDone and IsCached answer from it
 * instead of the transfer. CallWhenDone polls IsDone through a delayed call whose record holds a
 * reference to the download.
 */
#include "Runtime/PlatformLayer/WWW.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Threads/SystemTime.h"
#include "Runtime/PlatformLayer/WWWConnection.h"
#include "Runtime/Streaming/WebStreamFormat.h"
#include "Runtime/Streaming/WebStreamLoader.h"

namespace
{
// Compares only as many bytes as have arrived, so a short prefix such as "Zan", or no bytes at
// all, still passes and the decision waits for more.
bool CouldBeWebStream(const uint8_t* data, size_t size)
{
    for (const char* magic : {"ZanthWeb", "ZanthRaw"})
        if (std::memcmp(data, magic, std::min<size_t>(size, 9)) == 0) // the magic with its terminator
            return true;
    return false;
}
} // namespace

WWW* WWW::Create(const char* url, const void* postData, int postLength, const Headers& headers, bool cached,
                 int version, uint32_t crc)
{
    Headers copy = headers;
    // The match is case-sensitive and covers https as well. The header goes into a copy, leaving
    // the caller's map unchanged.
    if (url != nullptr && std::string(url).compare(0, 4, "http") == 0)
        copy["X-Zanth-Version"] = kZanthVersionText;
    return new CurlWWW(url != nullptr ? url : "", postData, postLength, copy, cached, version, crc);
}

WWW::~WWW()
{
    if (m_StreamContainer != nullptr)
        m_StreamContainer->Release();
}

void WWW::Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }

void WWW::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

const char* WWW::GetError()
{
    if (!m_Error.empty())
        return m_Error.c_str();
    if (m_StreamContainer != nullptr && m_StreamContainer->HasError())
    {
        // The combined text is stored in m_Error because the caller gets a bare pointer, which
        // must stay valid after the return.
        m_Error = std::string(m_StreamContainer->GetError().c_str()) + " URL: " + GetUrl();
        return m_Error.c_str();
    }
    return nullptr;
}

void WWW::UpdateStreamContainer()
{
    if (m_StreamContainer != nullptr)
        m_StreamContainer->Update();
}

bool WWW::IsCached() { return m_StreamContainer != nullptr ? m_StreamContainer->IsCached() : m_Cached; }

void WWW::SetThreadPriority(int priority)
{
    m_ThreadPriority = priority;
    if (m_StreamContainer != nullptr)
        m_StreamContainer->SetThreadPriority(priority);
}

bool WWW::IsDone() { return m_StreamContainer != nullptr ? m_StreamContainer->IsDone() : IsDownloadDone(); }

void WWW::FeedStreamContainer(bool isLastChunk)
{
    if (!m_StreamDecided)
    {
        LockStreamData();
        const uint8_t* data = GetStreamData();
        const size_t size = GetStreamDataSize();
        WebStreamHeader header;
        // Decided as soon as the magic can be read: bytes without a terminator (text, media) would
        // otherwise be scanned whole again with every chunk.
        const int result = data == nullptr                  ? kWebStreamNeedMoreData
                           : !CouldBeWebStream(data, size) ? kWebStreamNotAContainer
                                                            : ParseWebStreamHeader(header, data, data + size);
        UnlockStreamData();
        if (result == kWebStreamNotAContainer)
            m_StreamDecided = true;
        else if (result == kWebStreamParsed)
        {
            // An uncached download passes no URL and version 0 to the loader; the checksum goes
            // along either way.
            m_StreamContainer = m_Cached ? WebStreamLoader::Create(GetUrl(), m_Version, m_Crc)
                                         : WebStreamLoader::Create(nullptr, 0, m_Crc);
            m_StreamContainer->SetThreadPriority(m_ThreadPriority);
            // Given back in the destructor.
            m_StreamContainer->Retain();
            m_StreamDecided = true;
        }
    }
    if (m_StreamContainer != nullptr)
    {
        LockStreamData();
        const uint8_t* data = GetStreamData();
        const size_t size = GetStreamDataSize();
        // Marks where the unfed bytes start. If the size grows from 100 to 250, the next feed
        // passes 150 bytes from offset 100; the first feed starts at 0, container header included.
        // The last chunk is fed even when it adds nothing, so the loader learns of the end.
        const size_t fed = m_BytesFed;
        m_BytesFed = size;
        UnlockStreamData();
        // The loader may wait for its thread: fed outside the data lock, from a stable buffer (the
        // transport appends only on this thread).
        if (size > fed || isLastChunk)
            m_StreamContainer->Feed(data + fed, size - fed, isLastChunk);
    }
}

namespace
{
struct WhenDoneRecord
{
    WWW* download;
    DelayedCall* done;
    Object* object;
    void* userData;
    CleanupUserData* cleanup;
};

void WhenDoneStep(Object* object, void* userData)
{
    WhenDoneRecord* record = static_cast<WhenDoneRecord*>(userData);
    // A null download counts as done, so the callback runs on the first step.
    if (record->download != nullptr && !record->download->IsDone())
        return;
    record->done(object, record->userData);
    // Matching on the record ends this wait only, leaving others on the same object running. The
    // record belongs to the delayed call and must not be used after this.
    GetDelayedCallManager().CancelDelayedCalls(
        PPtr<Object>(object), &WhenDoneStep, [](void* data, void* cancel) { return data == cancel; }, record);
}

void WhenDoneCleanup(void* userData)
{
    WhenDoneRecord* record = static_cast<WhenDoneRecord*>(userData);
    if (record->download != nullptr)
        record->download->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    delete record;
}
} // namespace

void WWW::CallWhenDone(WWW* download, DelayedCall* done, Object* object, void* userData, CleanupUserData* cleanup)
{
    WhenDoneRecord* record = new WhenDoneRecord{download, done, object, userData, cleanup};
    // Keeps the download alive while waiting, even if its creator releases it; WhenDoneCleanup
    // gives the reference back.
    if (download != nullptr)
        download->Retain();
    AddDelayedCall(&WhenDoneStep, PPtr<Object>(object), 0.0f, record, -1.0f, &WhenDoneCleanup,
                   kRunDynamicFrameRate | kWaitForNextFrame);
}

double EstimateDownloadTimeLeft(size_t received, size_t expected, double startTime)
{
    // The floor of 0.1 seconds avoids dividing by zero and wild rates at the start. With 200 of
    // 1000 bytes after 4 seconds, the rate is 50 and the result 16 seconds.
    const double elapsed = std::max(0.1, GetTimeSinceStartup() - startTime);
    const double rate = double(received) / elapsed;
    const double remaining = expected > received ? double(expected - received) : 0.0;
    return rate > 0 ? remaining / rate : 0.0;
}
