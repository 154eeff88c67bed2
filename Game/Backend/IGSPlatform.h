#pragma once

#include <functional>
#include <string>

// What the backend session needs of the platform it runs on. DebugMsg and ExecuteOnMainThread are
// called from any thread; the rest is read by the session's threads after GS::Initialise and must
// not change meanwhile (the token is the exception: it is only written on the main thread).
class IGSPlatform
{
public:
    virtual ~IGSPlatform() = default;

    virtual std::string get_DeviceId() const = 0;
    virtual std::string get_DeviceOS() const = 0;
    virtual std::string get_Platform() const = 0;
    virtual std::string get_SDK() const = 0;
    virtual std::string get_DeviceType() const = 0;
    virtual bool get_ExtraDebug() const = 0;
    // Base socket address (ws:// or wss://).
    virtual std::string get_ServiceUrl() const = 0;
    // Key of the handshake's HMAC. Never logged.
    virtual std::string get_GemStackSecret() const = 0;
    // The stored token; Corlith::BackendProtocol::kUnsetToken means none.
    virtual std::string get_AuthToken() const = 0;
    virtual void set_AuthToken(const std::string& value) = 0;
    virtual int get_RequestTimeoutSeconds() const = 0;
    virtual void set_RequestTimeoutSeconds(int value) = 0;
    // Trace output; the platform decides whether to print.
    virtual void DebugMsg(const std::string& message) = 0;
    // Queues an action for the main thread, run in queue order.
    virtual void ExecuteOnMainThread(std::function<void()> action) = 0;
    // The engine's frame begins (main thread). A platform that runs its actions in its own update
    // takes here the ones posted so far, so an answer never runs in the frame that asked for it.
    virtual void BeginFrame() {}
};
