#include "Game/Backend/FileTransfer.h"

#include "Game/Backend/GS.h"
#include "Game/Backend/GSJson.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/IGSPlatform.h"

#include <curl/curl.h>
#include <openssl/rand.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace BP = Corlith::BackendProtocol;

namespace
{
std::atomic<int> g_timeoutMs{120000};

constexpr const char* kDefaultFileContentType = "application/octet-stream";
constexpr const char* kPartSeparator = "\r\n";
constexpr const char* kClosingDelimiterPrefix = "\r\n--";
constexpr const char* kClosingDelimiterSuffix = "--\r\n";

void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void Report(const std::string& text)
{
    if (auto p = GS::GSPlatform())
        p->DebugMsg(text);
}

struct Easy
{
    CURL* h = nullptr;
    curl_slist* headers = nullptr;
    Easy()
    {
        InitCurl();
        h = curl_easy_init();
    }
    ~Easy()
    {
        if (headers)
            curl_slist_free_all(headers);
        if (h)
            curl_easy_cleanup(h);
    }
};

struct Sink
{
    std::string body;
    bool tooLarge = false;
};

size_t Write(char* data, size_t size, size_t count, void* user)
{
    Sink* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    if (std::int64_t(sink->body.size() + n) > FileTransfer::kMaxDownloadBytes)
    {
        sink->tooLarge = true;
        return 0; // fails the transfer
    }
    sink->body.append(data, n);
    return n;
}

// Common settings: HTTP(S) only (the URL comes from the network), no redirects to other schemes,
// certificates verified, the whole exchange bounded in time.
bool Configure(Easy& e, const std::string& url, Sink& sink)
{
    if (!e.h)
        return false;
    curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e.h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e.h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e.h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e.h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e.h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e.h, CURLOPT_TIMEOUT_MS, long(FileTransfer::TimeoutMs()));
    curl_easy_setopt(e.h, CURLOPT_CONNECTTIMEOUT_MS, long(FileTransfer::TimeoutMs()));
    curl_easy_setopt(e.h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(FileTransfer::kMaxDownloadBytes));
    curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &sink);
    return true;
}

std::optional<long> Perform(Easy& e, const std::string& what)
{
    CURLcode rc = curl_easy_perform(e.h);
    if (rc != CURLE_OK)
    {
        Report("GS: " + what + " failed: " + curl_easy_strerror(rc));
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(e.h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300)
    {
        Report("GS: " + what + " failed with HTTP status " + std::to_string(status));
        return std::nullopt;
    }
    return status;
}

// A name inside a quoted header parameter: quotation marks and line breaks percent-encoded (RFC 7578).
std::string QuoteSafe(const std::string& s)
{
    std::string out;
    for (char c : s)
    {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

void Append(GSBytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}
} // namespace

namespace FileTransfer
{
int TimeoutMs()
{
    return g_timeoutMs;
}
void SetTimeoutMs(int ms)
{
    g_timeoutMs = ms;
}
} // namespace FileTransfer

std::string GemStackFormUpload::NewBoundary()
{
    unsigned char r[16] = {};
    RAND_bytes(r, sizeof r);
    std::string out = "----------";
    char buf[3];
    for (unsigned char c : r)
    {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

GSBytes GemStackFormUpload::GetMultipartFormData(const FormParameters& postParameters, const std::string& boundary)
{
    GSBytes out;
    bool first = true;
    for (const auto& [key, value] : postParameters)
    {
        if (!first)
            Append(out, kPartSeparator);
        first = false;
        if (const FileParameter* file = std::get_if<FileParameter>(&value))
        {
            Append(out, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + QuoteSafe(key) +
                            "\"; filename=\"" + QuoteSafe(file->FileName.value_or(key)) +
                            "\"\r\nContent-Type: " + file->ContentType.value_or(kDefaultFileContentType) + "\r\n\r\n");
            out.insert(out.end(), file->File.begin(), file->File.end());
        }
        else
            Append(out, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + QuoteSafe(key) + "\"\r\n\r\n" +
                            std::get<std::string>(value));
    }
    Append(out, kClosingDelimiterPrefix + boundary + kClosingDelimiterSuffix);
    return out;
}

std::optional<GemStackFormUpload::HttpResponse> GemStackFormUpload::PostForm(const std::string& postUrl,
                                                                             const std::string& contentType,
                                                                             const GSBytes& formData)
{
    Easy e;
    Sink sink;
    if (!Configure(e, postUrl, sink))
        return std::nullopt;
    e.headers = curl_slist_append(e.headers, ("Content-Type: " + contentType).c_str());
    e.headers = curl_slist_append(e.headers, "Expect:");
    curl_easy_setopt(e.h, CURLOPT_HTTPHEADER, e.headers);
    curl_easy_setopt(e.h, CURLOPT_POST, 1L);
    curl_easy_setopt(e.h, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(formData.data()));
    curl_easy_setopt(e.h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(formData.size()));
    std::optional<long> status = Perform(e, "upload");
    if (!status)
        return std::nullopt;
    return HttpResponse{*status, std::move(sink.body)};
}

std::optional<std::string> GemStackFormUpload::MultipartFormDataPost(const std::string& postUrl,
                                                                     const FormParameters& postParameters)
{
    std::string boundary = NewBoundary();
    std::optional<HttpResponse> r =
        PostForm(postUrl, kContentTypePrefix + boundary, GetMultipartFormData(postParameters, boundary));
    if (!r)
        return std::nullopt;
    // A UTF-8 byte-order mark is not part of the text.
    if (r->body.rfind("\xEF\xBB\xBF", 0) == 0)
        r->body.erase(0, 3);
    return std::move(r->body);
}

std::optional<GSBytes> FileDownloader::Fetch(const std::string& url)
{
    Easy e;
    Sink sink;
    if (!Configure(e, url, sink))
        return std::nullopt;
    if (!Perform(e, "download"))
        return std::nullopt;
    return GSBytes(sink.body.begin(), sink.body.end());
}

void FileDownloader::GetFileBytesFromUrl(GSObject response)
{
    const std::string* url = response.GetString(BP::kUrl);
    if (!url)
        return;
    if (std::optional<GSBytes> bytes = Fetch(*url))
        response.Add(BP::kBytes, GSValue(std::make_shared<GSBytes>(std::move(*bytes))));
}

void FileUploader::Upload(GSObject response)
{
    FormParameters parameters;
    parameters.emplace_back(BP::kFileFieldName, FileParameter{m_file, m_fileName, std::nullopt});
    const std::string* url = response.GetString(BP::kUrl);
    if (!url)
        return;
    std::optional<std::string> reply = GemStackFormUpload::MultipartFormDataPost(*url, parameters);
    GSValue result;
    if (reply && !reply->empty())
    {
        try
        {
            result = GSJson::From(*reply);
        }
        catch (const GSJsonError& e)
        {
            Report(std::string("GS: upload reply is not JSON: ") + e.what());
        }
    }
    response.Add(BP::kUploadResult, result);
}

GetDownloadableRequest GSHelper::GetDownloadableRequestAndDownloadFile()
{
    GetDownloadableRequest request;
    auto downloader = std::make_shared<FileDownloader>();
    request.AddCompleter([downloader](GSObject response) { downloader->GetFileBytesFromUrl(response); });
    return request;
}

GetUploadUrlRequest GSHelper::GetUploadUrlRequestAndUploadFile(GSBytes fileData, std::string fileName)
{
    GetUploadUrlRequest request;
    auto uploader = std::make_shared<FileUploader>(std::move(fileData), std::move(fileName));
    request.AddCompleter([uploader](GSObject response) { uploader->Upload(response); });
    return request;
}
