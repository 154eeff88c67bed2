#pragma once

// The engine's download object: one HTTP request, its received bytes, progress, error text and response
// headers. Bytes that begin with a web stream container header go to a stream loader as they arrive.
// Reference counted (atomic); the creator holds the first reference. Main thread, except the stream data
// (read by the audio kit's threads between LockStreamData and UnlockStreamData).

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/ModuleInterfaces/AudioDownload.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"

class WebStreamLoader;

// The engine's version as downloads send it in "X-Zanth-Version" (and the statistics report).
inline constexpr const char* kZanthVersionText = "1.0.0f1";

class WWW : public AudioDownload
{
public:
    // Header names compare byte for byte.
    typedef std::map<std::string, std::string> Headers;

    // Starts a request: POST when there is post data of length 1 or more, else GET. URLs beginning
    // "http" get "X-Zanth-Version" (replacing the caller's).
    static WWW* Create(const char* url, const void* postData, int postLength, const Headers& headers, bool cached = false,
                       int version = 0, uint32_t crc = 0);

    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    void Retain() override;
    void Release() override;

    // The received bytes (null before the first) and their count.
    virtual const uint8_t* GetData() = 0;
    virtual size_t GetDataSize() = 0;
    virtual const uint8_t* GetStreamData() { return GetData(); }
    virtual size_t GetStreamDataSize() { return GetDataSize(); }
    virtual void LockStreamData() {}
    virtual void UnlockStreamData() {}
    virtual double GetTimeLeft() = 0;
    // Asks the transfer to stop at its next chunk; a cancelled download does not become done.
    virtual void Cancel() = 0;
    // 1 once done; 0 while no length was announced; else received / announced (not clamped).
    virtual float GetDownloadProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // The error text, null when there is none.
    virtual const char* GetError();
    virtual void SetError(const std::string& error) { m_Error = error; }
    virtual const char* GetUrl() = 0;
    // One "Name: value\n" line a header of the final response.
    virtual std::string GetResponseHeaders() { return m_ResponseHeaders; }
    virtual bool IsDataComplete() = 0;
    virtual void UpdateStreamContainer();
    virtual bool IsAccessAllowed() { return true; }
    // 1 a plain download, 2 a cached one.
    virtual int GetKind() = 0;
    WebStreamLoader* GetStreamContainer() { return m_StreamContainer; }
    bool IsCached();
    void SetThreadPriority(int priority);
    virtual bool IsDownloadDone() = 0;

    // Done: the stream container's own test when there is one, else the transfer's.
    bool IsDone();
    // Calls done(object, userData) on the main thread once the download is done, through a delayed call of
    // the object (mode: after Update and LateUpdate, not before the next frame); holds a reference until
    // then. cleanup(userData) runs when the call goes for any reason.
    static void CallWhenDone(WWW* download, DelayedCall* done, Object* object, void* userData, CleanupUserData* cleanup);
    // Hands the bytes received so far to the stream container, deciding first whether there is one.
    void FeedStreamContainer(bool isLastChunk);

    // AudioDownload: the clips that stream from a download.
    void LockPartialData() override { LockStreamData(); }
    void UnlockPartialData() override { UnlockStreamData(); }
    const unsigned char* GetPartialData() const override { return const_cast<WWW*>(this)->GetStreamData(); }
    size_t GetPartialSize() const override { return const_cast<WWW*>(this)->GetStreamDataSize(); }
    float GetProgress() const override { return const_cast<WWW*>(this)->GetDownloadProgress(); }
    bool IsDone() const override { return const_cast<WWW*>(this)->IsDone(); }
    const char* GetUrl() const override { return const_cast<WWW*>(this)->GetUrl(); }
    void SetAudioClip(Object* clip) override { m_AudioClip = clip; }

    int GetReferenceCount() const { return m_RefCount.load(); }

protected:
    WWW(bool cached, int version, uint32_t crc) : m_Cached(cached), m_Version(version), m_Crc(crc) {}
    virtual ~WWW();

    std::string m_Error;
    std::string m_ResponseHeaders;

private:
    WebStreamLoader* m_StreamContainer = nullptr;
    bool m_StreamDecided = false;
    size_t m_BytesFed = 0;
    bool m_Cached = false;
    int m_Version = 0;
    uint32_t m_Crc = 0;
    int m_ThreadPriority = 2;
    Object* m_AudioClip = nullptr;
    std::atomic<int> m_RefCount{1};
};

// Seconds left at the rate so far; 0 without an announced length.
double EstimateDownloadTimeLeft(size_t received, size_t expected, double startTime);
