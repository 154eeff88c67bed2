/*
 * Runs downloads as libcurl transfers on one shared multi handle. The constructor prepares an easy
 * handle and attaches it; after that nothing moves until PumpAll or WaitAndPump steps the multi
 * handle, which calls OnHeader, OnData and OnProgress and finally hands the result to OnFinished.
 * OnResponse runs once, at the first body chunk or at the end of an empty answer, and settles
 * status, length and headers. The attached count and list are plain globals without a lock, so
 * construction, pumping, release and StopAll belong on one thread; only the received bytes have a
 * mutex.
 */
#include "Runtime/PlatformLayer/WWWConnection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <curl/curl.h>

#include "Foundation/Threads/SystemTime.h"
#include "Runtime/Streaming/WebStreamLoader.h"

namespace
{
// A bogus announced length must not reserve unbounded memory up front.
const size_t kMaxReserve = 64u << 20;

CURLM* Multi()
{
    static CURLM* multi = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return curl_multi_init();
    }();
    return multi;
}

// Equals the size of Attached(): the constructor raises it when a transfer joins the multi handle
// and Detach lowers it. At 0 the pump functions return at once.
int gRunning = 0;
// The transfers on the multi handle, for StopAll. Never destroyed: the engine's shut-down may run
// from an exit handler, after the static destructors.
std::vector<CurlWWW*>& Attached()
{
    static std::vector<CurlWWW*>& attached = *new std::vector<CurlWWW*>();
    return attached;
}
// Read once per download, in the constructor, so a change affects only downloads created later.
std::string gPinnedCertificate;

bool EqualsNoCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The URL without its user information; the user and password it carried.
std::string StripUserInfo(const std::string& url, std::string& user, std::string& password)
{
    // With "u:p%40q@host" in the URL, user becomes "u", password "p@q" (percent-decoded) and the
    // result names just the host. A URL that does not parse, or carries no user information, comes
    // back unchanged rather than rewritten by libcurl.
    CURLU* handle = curl_url();
    if (handle == nullptr || curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    {
        curl_url_cleanup(handle);
        return url;
    }
    char* part = nullptr;
    if (curl_url_get(handle, CURLUPART_USER, &part, CURLU_URLDECODE) == CURLUE_OK && part != nullptr)
        user = part;
    curl_free(part);
    part = nullptr;
    if (curl_url_get(handle, CURLUPART_PASSWORD, &part, CURLU_URLDECODE) == CURLUE_OK && part != nullptr)
        password = part;
    curl_free(part);
    part = nullptr;
    if (user.empty() && password.empty())
    {
        curl_url_cleanup(handle);
        return url;
    }
    curl_url_set(handle, CURLUPART_USER, nullptr, 0);
    curl_url_set(handle, CURLUPART_PASSWORD, nullptr, 0);
    std::string stripped = url;
    if (curl_url_get(handle, CURLUPART_URL, &part, 0) == CURLUE_OK && part != nullptr)
        stripped = part;
    curl_free(part);
    curl_url_cleanup(handle);
    return stripped;
}
} // namespace

CurlWWW::CurlWWW(const std::string& url, const void* postData, int postLength, const Headers& headers, bool cached,
                 int version, uint32_t crc)
    : WWW(cached, version, crc)
{
    m_StartTime = GetTimeSinceStartup();
    std::string user, password;
    m_Url = StripUserInfo(url, user, password);
    m_Easy = curl_easy_init();
    if (m_Easy == nullptr)
    {
        // The object is still usable: done, with an error and never attached, so no pump will
        // touch it.
        m_Error = "The download could not be started.";
        m_Done = true;
        return;
    }
    curl_easy_setopt(m_Easy, CURLOPT_URL, m_Url.c_str());
    // PumpAll gets from a finished easy handle back to its object through this pointer.
    curl_easy_setopt(m_Easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(m_Easy, CURLOPT_ERRORBUFFER, m_ErrorBuffer);
    curl_easy_setopt(m_Easy, CURLOPT_HEADERFUNCTION, &CurlWWW::OnHeader);
    curl_easy_setopt(m_Easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_Easy, CURLOPT_WRITEFUNCTION, &CurlWWW::OnData);
    curl_easy_setopt(m_Easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_Easy, CURLOPT_XFERINFOFUNCTION, &CurlWWW::OnProgress);
    curl_easy_setopt(m_Easy, CURLOPT_XFERINFODATA, this);
    // libcurl calls the progress function only when this option is off.
    curl_easy_setopt(m_Easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_Easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_Easy, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(m_Easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A file URL may be asked for directly, but a server's redirect cannot lead to one.
    curl_easy_setopt(m_Easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_Easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_Easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!gPinnedCertificate.empty())
    {
        // Still verified, host name included: against that one certificate as the only authority.
        curl_easy_setopt(m_Easy, CURLOPT_CAINFO, gPinnedCertificate.c_str());
        // Without this, certificates in libcurl's default directory would be accepted beside the
        // pinned one.
        curl_easy_setopt(m_Easy, CURLOPT_CAPATH, nullptr);
    }
    // Keeps libcurl from using signals for its timeouts, which do not go well with a program of
    // several threads.
    curl_easy_setopt(m_Easy, CURLOPT_NOSIGNAL, 1L);
    // The platform's request default: a peer silent for 60 seconds fails the download.
    curl_easy_setopt(m_Easy, CURLOPT_CONNECTTIMEOUT, 60L);
    // Less than 1 byte a second for 60 seconds ends the transfer. The connect timeout covers only
    // the time before the connection stands.
    curl_easy_setopt(m_Easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_Easy, CURLOPT_LOW_SPEED_TIME, 60L);
    // Credentials only when both are given; answered to the URL's own host's challenge, never sent on
    // to the host of a redirect.
    if (!user.empty() && !password.empty())
    {
        curl_easy_setopt(m_Easy, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(m_Easy, CURLOPT_PASSWORD, password.c_str());
        curl_easy_setopt(m_Easy, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
        curl_easy_setopt(m_Easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }
    // A null body or a length below 1 makes this a plain GET.
    const bool post = postData != nullptr && postLength >= 1;
    for (const auto& [name, value] : headers)
    {
        // The transport sets the body's length itself (a GET's stray length would make the server wait
        // for a body).
        if (EqualsNoCase(name, "Content-Length"))
            continue;
        m_HeaderList = curl_slist_append(m_HeaderList, (name + ": " + value).c_str());
    }
    if (post)
    {
        // An empty "Expect:" stops libcurl from announcing larger bodies with "Expect:
        // 100-continue" and waiting for the server's go-ahead.
        m_HeaderList = curl_slist_append(m_HeaderList, "Expect:");
        // The size must be set before the copy: COPYPOSTFIELDS copies that many bytes, and without
        // a size it would stop at the first zero byte. After the copy the caller's buffer is no
        // longer needed.
        curl_easy_setopt(m_Easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postLength));
        curl_easy_setopt(m_Easy, CURLOPT_COPYPOSTFIELDS, postData);
    }
    curl_easy_setopt(m_Easy, CURLOPT_HTTPHEADER, m_HeaderList);
    if (curl_multi_add_handle(Multi(), m_Easy) == CURLM_OK)
    {
        m_Attached = true;
        ++gRunning;
        Attached().push_back(this);
    }
    else
    {
        m_Error = "The download could not be started.";
        m_Done = true;
    }
}

CurlWWW::~CurlWWW()
{
    // The order matters: the easy handle leaves the multi handle before it is cleaned up, and the
    // header list, which libcurl uses without copying, is freed last.
    Detach();
    if (m_Easy != nullptr)
        curl_easy_cleanup(m_Easy);
    curl_slist_free_all(m_HeaderList);
}

// Harmless to repeat: m_Attached lets the count and the list change once per transfer, whether
// OnFinished, StopAll or the destructor comes first.
void CurlWWW::Detach()
{
    if (!m_Attached)
        return;
    curl_multi_remove_handle(Multi(), m_Easy);
    m_Attached = false;
    --gRunning;
    std::vector<CurlWWW*>& attached = Attached();
    attached.erase(std::remove(attached.begin(), attached.end(), this), attached.end());
}

void CurlWWW::StopAll()
{
    // Each handle released ends its name look-up thread with it (one still running is let go).
    const std::vector<CurlWWW*> attached = Attached();
    // The loop runs over a copy because Detach erases from the list itself. Clearing m_Easy
    // afterwards keeps the destructor from cleaning the handle up a second time.
    for (CurlWWW* download : attached)
    {
        download->Detach();
        curl_easy_cleanup(download->m_Easy);
        download->m_Easy = nullptr;
        if (!download->m_Done)
            download->m_Error = "The download was stopped.";
        download->m_Done = true;
    }
}

void CurlWWW::Cancel()
{
    // Only sets a flag; the transfer ends when OnData next receives bytes and returns 0.
    if (!m_Done)
        m_ShouldAbort = true;
}

float CurlWWW::GetDownloadProgress()
{
    if (m_Done)
        return 1.0f;
    // Without an announced length this stays 0 until the download is done, then jumps to 1. With
    // one, 25 of 100 bytes give 0.25.
    if (m_ExpectedLength == 0)
        return 0.0f;
    return float(m_Data.size()) / float(m_ExpectedLength);
}

uint32_t CurlWWW::GetExpectedSize()
{
    if (m_ExpectedLength != 0)
        return m_ExpectedLength;
    if (WebStreamLoader* container = GetStreamContainer())
        return container->GetCompleteFileSize();
    return 0;
}

void AppendResponseHeaderLine(std::string& headers, const char* data, size_t size)
{
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        // A new response (after a redirect, an authentication round or an interim answer): only the
        // final one's headers count.
        headers.clear();
        return;
    }
    // "Content-Type:   text/html" is stored as "Content-Type: text/html". The blank line that ends
    // a header block has no colon and is dropped here.
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
        return;
    size_t value = colon + 1;
    while (value < line.size() && (line[value] == ' ' || line[value] == '\t'))
        ++value;
    headers += line.substr(0, colon) + ": " + line.substr(value) + "\n";
}

size_t CurlWWW::OnHeader(char* data, size_t size, size_t count, void* user)
{
    AppendResponseHeaderLine(static_cast<CurlWWW*>(user)->m_PendingHeaders, data, size * count);
    // Any other count would make libcurl fail the transfer, so dropped lines are reported as
    // consumed too.
    return size * count;
}

void CurlWWW::OnResponse()
{
    m_ResponseReceived = true;
    // A file transfer has no HTTP status; it keeps 200 and so passes the range check below.
    long status = 200;
    char* scheme = nullptr;
    curl_easy_getinfo(m_Easy, CURLINFO_SCHEME, &scheme);
    const bool http = scheme != nullptr && (EqualsNoCase(scheme, "http") || EqualsNoCase(scheme, "https"));
    if (http)
        curl_easy_getinfo(m_Easy, CURLINFO_RESPONSE_CODE, &status);
    m_Status = int(status);
    curl_off_t length = -1;
    curl_easy_getinfo(m_Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    m_ExpectedLength = length > 0 ? uint32_t(uint64_t(length) & 0xFFFFFFFFu) : 0;
    if (http)
        m_ResponseHeaders = m_PendingHeaders;
    // Only 200 to 299 pass. The unsigned difference covers both ends in one test: 300 gives 100,
    // and 199 wraps round to a huge number. A 404 ends with the error "404: Not Found".
    if (unsigned(m_Status - 200) >= 100)
    {
        char number[12];
        std::snprintf(number, sizeof(number), "%d", m_Status);
        m_Error = std::string(number) + ": " + HttpStatusText(m_Status);
        m_Done = true;
        return;
    }
    // A 10 MB announcement is reserved whole, a 100 MB one only up to 64 MB; the vector grows past
    // that as bytes arrive.
    m_Data.reserve(m_ExpectedLength != 0 ? std::min<size_t>(m_ExpectedLength, kMaxReserve) : 1024);
}

size_t CurlWWW::OnData(char* data, size_t size, size_t count, void* user)
{
    CurlWWW* self = static_cast<CurlWWW*>(user);
    const size_t bytes = size * count;
    if (!self->m_ResponseReceived)
        self->OnResponse();
    // Refused for its status, or cancelled: the transfer stops here.
    if (self->m_Done || self->m_ShouldAbort)
        return 0;
    {
        // The insert may move the buffer, so it must not happen while a reader holds
        // LockStreamData. The size is read below without the lock because this function is the
        // only writer.
        std::lock_guard<std::mutex> lock(self->m_DataLock);
        self->m_Data.insert(self->m_Data.end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + bytes);
    }
    self->m_TimeLeft = EstimateDownloadTimeLeft(self->m_Data.size(), self->m_ExpectedLength, self->m_StartTime);
    self->FeedStreamContainer(false);
    return bytes;
}

int CurlWWW::OnProgress(void* user, int64_t, int64_t, int64_t ulTotal, int64_t ulNow)
{
    CurlWWW* self = static_cast<CurlWWW*>(user);
    // The total is 0 when there is nothing to upload or its size is not yet known; skipping it
    // avoids a division by zero. Returning 0 lets the transfer go on.
    if (ulTotal > 0)
        self->m_UploadProgress = double(float(ulNow) / float(ulTotal));
    return 0;
}

void CurlWWW::OnFinished(int result)
{
    Detach();
    // When OnData refused a status, libcurl reports a write error here; returning keeps the status
    // text from being replaced by it.
    if (m_Done)
        return; // refused for its status: no last chunk
    if (result == CURLE_OK)
    {
        // An answer without a body never reached OnData, so its status and headers are settled
        // now, and a bad status can still refuse it.
        if (!m_ResponseReceived)
            OnResponse();
        if (m_Done)
            return;
        m_Done = true;
        FeedStreamContainer(true);
        return;
    }
    if (m_ShouldAbort)
        return; // cancelled: stops receiving, does not become done
    // The buffer holds the more detailed text when libcurl wrote one; otherwise the general words
    // for the code serve.
    m_Error = m_ErrorBuffer[0] != 0 ? m_ErrorBuffer : curl_easy_strerror(CURLcode(result));
    m_Done = true;
    FeedStreamContainer(true);
}

void CurlWWW::PumpAll()
{
    if (gRunning == 0)
        return;
    int running = 0;
    curl_multi_perform(Multi(), &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(), &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        CurlWWW* download = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &download);
        // Copied out first: the message does not survive curl_multi_remove_handle, which
        // OnFinished calls through Detach.
        const int result = message->data.result;
        if (download != nullptr)
            download->OnFinished(result);
    }
}

bool CurlWWW::WaitAndPump(int timeoutMs)
{
    if (gRunning == 0)
        return false;
    // Sleeps until a transfer has activity or the time is up, so a caller's wait loop does not
    // spin. The false above tells such a loop that nothing is left to wait for.
    curl_multi_poll(Multi(), nullptr, 0, timeoutMs, nullptr);
    PumpAll();
    return true;
}

int CurlWWW::GetRunningCount() { return gRunning; }

void SetWWWPinnedCertificate(const std::string& pemPath) { gPinnedCertificate = pemPath; }

const char* HttpStatusText(int status)
{
    switch (status)
    {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    // OnResponse then leaves the number alone with its colon: 418 becomes "418: ".
    default: return "";
    }
}
