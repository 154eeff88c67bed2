#pragma once

// The download transport: every download is one transfer of a libcurl multi handle that the main
// thread pumps (once a frame, and wherever it waits for downloads). Redirects are followed and only
// the final response's headers are kept; TLS peers are verified. A user and password in the URL are
// taken out of it (the rest, query included, is kept) and answer the URL's own host's challenge once.

#include <mutex>
#include <vector>

#include "Runtime/PlatformLayer/WWW.h"

typedef void CURL;
struct curl_slist;

class CurlWWW : public WWW
{
public:
    CurlWWW(const std::string& url, const void* postData, int postLength, const Headers& headers, bool cached,
            int version, uint32_t crc);

    const uint8_t* GetData() override { return m_Data.empty() ? nullptr : m_Data.data(); }
    size_t GetDataSize() override { return m_Data.size(); }
    void LockStreamData() override { m_DataLock.lock(); }
    void UnlockStreamData() override { m_DataLock.unlock(); }
    double GetTimeLeft() override { return m_Done ? 0.0 : m_TimeLeft; }
    void Cancel() override;
    float GetDownloadProgress() override;
    float GetUploadProgress() override { return m_ResponseReceived ? 1.0f : float(m_UploadProgress); }
    const char* GetError() override { return m_Error.empty() ? nullptr : m_Error.c_str(); }
    const char* GetUrl() override { return m_Url.c_str(); }
    std::string GetResponseHeaders() override { return m_ResponseHeaders; }
    bool IsDataComplete() override { return m_Done; }
    int GetKind() override { return 1; }
    bool IsDownloadDone() override { return m_Done; }
    // The announced length, else the stream container's size once known, else 0.
    uint32_t GetExpectedSize();
    int GetStatus() const { return m_Status; }

    // The multi handle's step: moves every transfer on without waiting.
    static void PumpAll();
    // Waits up to the time for any transfer to have something to do, then pumps. False without transfers.
    static bool WaitAndPump(int timeoutMs);
    static int GetRunningCount();
    // At shut-down: every transfer still running ends with an error and lets its handle go, so no
    // thread of the transport outlives the engine; the download objects stay until released.
    static void StopAll();

protected:
    ~CurlWWW() override;

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnData(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow);
    void OnResponse();
    void OnFinished(int result);
    void Detach();

    CURL* m_Easy = nullptr;
    curl_slist* m_HeaderList = nullptr;
    bool m_Attached = false;
    std::string m_Url;
    std::string m_PendingHeaders;
    std::vector<uint8_t> m_Data;
    std::mutex m_DataLock;
    double m_StartTime = 0;
    double m_TimeLeft = 0;
    double m_UploadProgress = 0;
    uint32_t m_ExpectedLength = 0;
    int m_Status = 0;
    bool m_Done = false;
    bool m_ResponseReceived = false;
    bool m_ShouldAbort = false;
    char m_ErrorBuffer[256] = {};
};

// One received header line into the header text: "Name: value\n"; a status line starts the text over
// (only the final response's headers are kept); a line without a name is dropped.
void AppendResponseHeaderLine(std::string& headers, const char* data, size_t size);

// A server with a certificate of its own (self-signed): downloads trust exactly that certificate (a PEM
// file, the only authority) instead of the system's authorities, host name still checked. Empty:
// the system's authorities (the default).
void SetWWWPinnedCertificate(const std::string& pemPath);

// The standard words for an HTTP status ("Not Found" for 404); empty for an unknown status.
const char* HttpStatusText(int status);
