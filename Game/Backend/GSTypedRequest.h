#pragma once

#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/GSRequest.h"
#include "Game/Backend/GSTypedResponse.h"

#include <functional>
#include <memory>

// GS::RequestTimeoutSeconds, without the session header.
int GSTypedRequestTimeoutSeconds();

// Generic base of the typed requests: `request` carries the data and is sent; the response kind is
// built over the received object. Callbacks run on the main thread.
template <typename TRequest, typename TResponse>
class GSTypedRequest
{
public:
    explicit GSTypedRequest(std::string_view requestType) : request(GSRequest::Create(requestType)) {}
    explicit GSTypedRequest(const GSDict& data) : request(GSRequest::Create(data)) {}
    virtual ~GSTypedRequest() = default;

    // The request data as JSON text, and its live dictionary.
    std::string JSONString() const { return request->JSON(); }
    const std::shared_ptr<GSDict>& JSONData() const { return request->BaseData(); }

    // Turns the received object (possibly null) into the typed response.
    virtual TResponse BuildResponse(const GSObject& response) { return TResponse(response); }

    // Runs on the completing thread, before the callbacks are posted.
    TRequest& AddCompleter(GSCallback completer)
    {
        request->SetCompleter(std::move(completer));
        return Self();
    }

    // Blocking send: the typed response (over null data when nothing came).
    TResponse Send() { return BuildResponse(request->Send()); }

    // Callbacks run on the main thread. With one callback it hears failures too (HasErrors); with two,
    // a failure goes only to the error callback, and a null one drops it. A null callback still sends.
    void Send(std::function<void(TResponse)> callback) { Send(std::move(callback), GSTypedRequestTimeoutSeconds()); }
    // timeoutSeconds bounds the wait for a usable connection; a request still unsent then completes
    // with the client's time-out answer.
    void Send(std::function<void(TResponse)> callback, int timeoutSeconds)
    {
        request->Send(Wrap(std::move(callback)), timeoutSeconds);
    }
    void Send(std::function<void(TResponse)> successCallback, std::function<void(TResponse)> errorCallback)
    {
        Send(std::move(successCallback), std::move(errorCallback), GSTypedRequestTimeoutSeconds());
    }
    void Send(std::function<void(TResponse)> successCallback, std::function<void(TResponse)> errorCallback,
              int timeoutSeconds)
    {
        // Both answer functions are always set, so that the core routes a failure to the error one
        // even when its callback is null.
        request->Send(Wrap(std::move(successCallback)), Wrap(std::move(errorCallback)), timeoutSeconds);
    }

    // Replaces an earlier script data object.
    TRequest& SetScriptData(const GSRequestData& data)
    {
        request->AddObject(Corlith::BackendProtocol::kScriptData, data);
        return Self();
    }

    std::shared_ptr<GSRequest> request;

protected:
    TRequest& Self() { return static_cast<TRequest&>(*this); }

private:
    // The answer function of one send: builds the typed response when there is a callback to hear it.
    // It builds TResponse itself rather than through BuildResponse: the typed request is often a
    // temporary gone long before the answer (every BuildResponse builds exactly its TResponse).
    static GSCallback Wrap(std::function<void(TResponse)> callback)
    {
        return [callback = std::move(callback)](GSObject response) {
            if (callback)
                callback(TResponse(response));
        };
    }
};

// A request whose type the caller names at run time.
class CustomRequest : public GSTypedRequest<CustomRequest, CustomResponse>
{
public:
    explicit CustomRequest(std::string_view requestType) : GSTypedRequest(requestType) {}
    explicit CustomRequest(const GSDict& data) : GSTypedRequest(data) {}
    CustomResponse BuildResponse(const GSObject& response) override { return CustomResponse(response); }

    CustomRequest& AddString(std::string_view key, std::string value)
    {
        request->AddString(key, std::move(value));
        return *this;
    }
    CustomRequest& AddNumber(std::string_view key, std::int64_t value)
    {
        request->AddNumber(key, value);
        return *this;
    }
    CustomRequest& AddObject(std::string_view key, const GSRequestData& value)
    {
        request->AddObject(key, value);
        return *this;
    }
};
