#pragma once

#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GSValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The HTTP leg of file transfer: the backend hands out a URL in a response, and the bytes travel over
// HTTP(S) between the client and that URL. A transfer is a completer of its request: it runs when the
// response arrives (outside every session lock) and adds its result to that response, so the
// request's callbacks find it there. Every transfer is bounded by FileTransfer::TimeoutMs.

namespace FileTransfer
{
// Longest time one transfer may take, in milliseconds (120000 unless changed).
int TimeoutMs();
void SetTimeoutMs(int ms);
// Largest download kept, in bytes; a larger body fails the transfer.
inline constexpr std::int64_t kMaxDownloadBytes = 512LL * 1024 * 1024;
} // namespace FileTransfer

// One file part of a form.
struct FileParameter
{
    GSBytes File;
    std::optional<std::string> FileName;
    std::optional<std::string> ContentType;
};

using FormValue = std::variant<std::string, FileParameter>;
using FormParameters = std::vector<std::pair<std::string, FormValue>>;

class GemStackFormUpload
{
public:
    struct HttpResponse
    {
        long status = 0;
        std::string body;
    };
    // Posts the parameters as a multipart form; the reply body as text, absent when the exchange
    // failed (error, HTTP error status or time-out).
    static std::optional<std::string> MultipartFormDataPost(const std::string& postUrl, const FormParameters& postParameters);
    // The body bytes (RFC 7578) for the boundary.
    static GSBytes GetMultipartFormData(const FormParameters& postParameters, const std::string& boundary);
    // Sends a body; absent when the exchange failed.
    static std::optional<HttpResponse> PostForm(const std::string& postUrl, const std::string& contentType,
                                                const GSBytes& formData);
    // A new boundary: dashes and 32 random hexadecimal digits.
    static std::string NewBoundary();
    static constexpr const char* kContentTypePrefix = "multipart/form-data; boundary=";
};

class FileDownloader
{
public:
    // The download completer: with a `url` in the response, fetches it and adds the body under
    // `bytes`; adds nothing when the transfer fails or times out.
    void GetFileBytesFromUrl(GSObject response);
    // A GET of the URL; absent when it failed.
    static std::optional<GSBytes> Fetch(const std::string& url);
};

class FileUploader
{
public:
    FileUploader(GSBytes file, std::string fileName) : m_file(std::move(file)), m_fileName(std::move(fileName)) {}
    // The upload completer: with a `url` in the response, posts the file and adds the parsed reply
    // under `uploadResult` (null when the exchange failed or the reply is not JSON).
    void Upload(GSObject response);

private:
    GSBytes m_file;
    std::string m_fileName;
};

class GSHelper
{
public:
    // A downloadable request whose response gains the file's bytes; set its short code and send it.
    static GetDownloadableRequest GetDownloadableRequestAndDownloadFile();
    // An upload-URL request whose response gains the upload's reply; send it.
    static GetUploadUrlRequest GetUploadUrlRequestAndUploadFile(GSBytes fileData, std::string fileName);
};
