#pragma once

#include "Game/Backend/GSTypedRequest.h"

#include <optional>

// The typed requests that the client core itself sends: ending a session and the two requests that
// hand out file-transfer addresses.

class EndSessionResponse : public GSTypedResponse
{
public:
    using GSTypedResponse::GSTypedResponse;
};

class EndSessionRequest : public GSTypedRequest<EndSessionRequest, EndSessionResponse>
{
public:
    EndSessionRequest();
};

class GetDownloadableResponse : public GSTypedResponse
{
public:
    using GSTypedResponse::GSTypedResponse;
    const std::string* Url() const;
    const std::string* ShortCode() const;
    std::optional<GSDateTime> LastModified() const;
};

class GetDownloadableRequest : public GSTypedRequest<GetDownloadableRequest, GetDownloadableResponse>
{
public:
    GetDownloadableRequest();
    GetDownloadableRequest& SetShortCode(std::string shortCode);
};

class GetUploadUrlResponse : public GSTypedResponse
{
public:
    using GSTypedResponse::GSTypedResponse;
    const std::string* Url() const;
};

class GetUploadUrlRequest : public GSTypedRequest<GetUploadUrlRequest, GetUploadUrlResponse>
{
public:
    GetUploadUrlRequest();
    GetUploadUrlRequest& SetUploadData(const GSRequestData& uploadData);
};
