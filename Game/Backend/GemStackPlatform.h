#pragma once

#include "Game/Backend/IGSPlatform.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct GemStackSettings;

// What the binding needs of the engine and the device, as plain hooks so it runs without an engine
// in tests. The engine's binding (GemStackZanth) fills them from the engine.
struct GemStackPlatformServices
{
    std::string deviceType;
    std::string deviceUniqueIdentifier;
    std::string platformName;
    // One ordinary log line of the engine.
    std::function<void(const std::string&)> log;
    // Player preferences (plain text, readable by anyone with the device).
    std::function<std::string(const std::string& key)> prefsGetString;
    std::function<void(const std::string& key, const std::string& value)> prefsSetString;
    // The protected credential store.
    std::function<std::optional<std::string>(const std::string& key)> credentialRead;
    std::function<void(const std::string& key, const std::string& value)> credentialWrite;
    // Reports a posted action that threw, called inside the handler (the exception is current);
    // without it the failure is written to the log.
    std::function<void()> actionFailed;
};

// The platform of the backend session: device data, the token kept across runs, trace lines to the
// engine log (credentials masked, only with the settings' debug switch on) and the queue of work
// posted for the main thread, drained once per frame.
class GemStackPlatform : public IGSPlatform
{
public:
    static constexpr const char* deviceOSText = "Linux";
    static constexpr const char* debugPrefix = "GS: ";
    static constexpr const char* truncationMark = " [...]";
    static constexpr const char* PLAYER_PREF_KEY = "GemStackAuthToken";
    static constexpr std::size_t kMaxTraceUnits = 1500;

    explicit GemStackPlatform(GemStackPlatformServices services);
    // The session holds this platform without owning it: it forgets it here.
    ~GemStackPlatform() override;

    // The start-up road: device data, the stored token, the settings, then the session. Without a
    // settings asset it reports and does not connect (false).
    bool Start();
    // Runs the actions taken at the start of the frame, in order; one that throws is reported and
    // the rest of the batch still runs. Actions posted later wait for the next frame, whatever the
    // speed of the thread that posts them, so a frame's answers do not depend on the server's speed.
    void Update();
    void BeginFrame() override;
    void OnApplicationPause(bool paused);
    void OnDestroy();

    std::string get_DeviceId() const override { return DeviceId; }
    std::string get_DeviceOS() const override { return deviceOSText; }
    std::string get_Platform() const override { return Platform; }
    std::string get_SDK() const override { return SDK; }
    std::string get_DeviceType() const override { return DeviceType; }
    bool get_ExtraDebug() const override { return ExtraDebug; }
    std::string get_ServiceUrl() const override { return ServiceUrl; }
    std::string get_GemStackSecret() const override { return GemStackSecret; }
    std::string get_AuthToken() const override;
    void set_AuthToken(const std::string& value) override;
    int get_RequestTimeoutSeconds() const override { return RequestTimeoutSeconds; }
    void set_RequestTimeoutSeconds(int value) override { RequestTimeoutSeconds = value; }
    void DebugMsg(const std::string& message) override;
    void ExecuteOnMainThread(std::function<void()> action) override;

    // The trace line DebugMsg writes for a text (masked, cut to kMaxTraceUnits UTF-16 units).
    static std::string TraceLine(const std::string& message);

    std::string DeviceType;
    std::string DeviceId;
    std::string Platform;
    bool ExtraDebug = false;
    std::string ServiceUrl;
    std::string GemStackSecret;
    int RequestTimeoutSeconds = 0;
    std::string SDK;

private:
    void ReportActionFailure();

    GemStackPlatformServices m_services;
    mutable std::mutex m_tokenLock;
    std::string m_authToken;
    // m_authToken is what the protected store holds: setting it again writes nothing.
    bool m_tokenStored = false;
    std::mutex m_actionsLock;
    std::vector<std::function<void()>> m_actions;
    // Main thread only.
    std::vector<std::function<void()>> m_arrived;
};
