#pragma once

#include "Game/Backend/GSData.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

// Base of every typed response: a view over the received data. A response over null data (the
// blocking send that got nothing) answers every getter with its absent result.
class GSTypedResponse
{
public:
    explicit GSTypedResponse(GSData data) : response(std::move(data)) {}
    GSTypedResponse(const GSTypedResponse&) = default;
    GSTypedResponse(GSTypedResponse&&) noexcept = default;
    GSTypedResponse& operator=(const GSTypedResponse&) = default;
    GSTypedResponse& operator=(GSTypedResponse&&) noexcept = default;
    virtual ~GSTypedResponse() = default;

    const GSData& BaseData() const { return response; }
    // The data written by the writer (not the text that came in).
    std::string JSONString() const { return response.JSON(); }
    // The live dictionary.
    const std::shared_ptr<GSDict>& JSONData() const { return response.BaseData(); }
    GSData ScriptData() const;
    bool HasErrors() const;
    // The error object; null also when the error is not an object.
    GSData Errors() const;
    const std::string* RequestId() const;

protected:
    GSData response;
};

class CustomResponse : public GSTypedResponse
{
public:
    using GSTypedResponse::GSTypedResponse;
};

// Base of the pushed-message kinds, with the registry through which a message finds its kind.
class GSMessage : public GSTypedResponse
{
public:
    using Handler = std::function<void(const GSData&)>;

    explicit GSMessage(GSData message) : GSTypedResponse(std::move(message)) {}
    const std::string* MessageId() const;

    // Message type name (or type, separator and extCode) to the kind's creation function. Main
    // thread only.
    static std::map<std::string, Handler, std::less<>>& handlers();
    // Hands one received message to the handler of its kind; a kind with no handler is dropped.
    static void NotifyHandlers(const GSObject& message);
};

class GSMessageHandler
{
public:
    // Hears every pushed message first (main thread); empty by default.
    static std::function<void(const GSMessage&)> _AllMessages;
    static void HandleMessage(const GSObject& message);
};
