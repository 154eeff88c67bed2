#include "Game/Backend/BackendRequests.h"

#include "Game/Backend/GS.h"
#include "Game/Backend/GSProtocol.h"

int GSTypedRequestTimeoutSeconds()
{
    return GS::RequestTimeoutSeconds();
}

EndSessionRequest::EndSessionRequest() : GSTypedRequest(GSProtocol::kEndSessionType) {}

GetDownloadableRequest::GetDownloadableRequest() : GSTypedRequest("GetDownloadableRequest") {}

GetDownloadableRequest& GetDownloadableRequest::SetShortCode(std::string shortCode)
{
    request->AddString("shortCode", std::move(shortCode));
    return *this;
}

const std::string* GetDownloadableResponse::Url() const
{
    return response.GetString(GSProtocol::kUrl);
}

const std::string* GetDownloadableResponse::ShortCode() const
{
    return response.GetString("shortCode");
}

std::optional<GSDateTime> GetDownloadableResponse::LastModified() const
{
    return response.GetDate("lastModified");
}

GetUploadUrlRequest::GetUploadUrlRequest() : GSTypedRequest("GetUploadUrlRequest") {}

GetUploadUrlRequest& GetUploadUrlRequest::SetUploadData(const GSRequestData& uploadData)
{
    request->AddObject("uploadData", uploadData);
    return *this;
}

const std::string* GetUploadUrlResponse::Url() const
{
    return response.GetString(GSProtocol::kUrl);
}
