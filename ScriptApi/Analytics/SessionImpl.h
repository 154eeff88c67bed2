/*
 * Declares the object that takes in the game's lifecycle and input callbacks, the configuration's
 * download callbacks and the script's report calls. The parts it builds are owned through
 * unique_ptr and are handed out as raw pointers, so callers borrow them and must expect null. The
 * platform wrapper and the coroutine manager are borrowed references that the session does not
 * own. Session state, timestamps and input counters are plain members that start at zero and
 * Stopped. A click or a key press only raises its counter, while pausing, resuming and level loads
 * have handlers of their own.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ScriptApi/Analytics/ReportingLimits.h"
#include "ScriptApi/Analytics/SessionConfig.h"
#include "ScriptApi/Analytics/Value.h"

namespace ZanthEngine::Analytics
{
class AnalyticsEvent;
class ArchiveManager;
class BasePlatformWrapper;
class DataDispatcher;
class EventManager;
class FileStore;
class ICoroutineManager;
class Rest;
class SessionValues;

// An implementer must supply all five callbacks, since none has a default body. The virtual
// destructor lets an observer be deleted through this interface.
class IGameObserverListener
{
public:
    virtual ~IGameObserverListener() = default;
    virtual void OnAppPause() = 0;
    virtual void OnAppResume() = 0;
    virtual void OnClick() = 0;
    virtual void OnKey() = 0;
    virtual void OnLevelWasLoaded(int32_t level) = 0;
};

// The analytics client's core: builds the cache folder, values, configuration, event store and
// dispatcher, decides when a session starts, continues or ends, and turns the game's reports into
// events within their limits.
class SessionImpl : public IGameObserverListener, public ISessionConfigListener
{
public:
    enum class State
    {
        Stopped = 0,
        Running = 1,
        Paused = 2,
    };

    // Both arguments are kept as references, so they must outlive the session.
    SessionImpl(BasePlatformWrapper& wrapper, ICoroutineManager& coroutines);
    // Defined out of line because deleting through unique_ptr needs complete types, and most of
    // the owned classes are only forward-declared here.
    ~SessionImpl() override;

    void OnAppPause() override;
    void OnAppResume() override;
    void OnClick() override { ++m_ClickCount; }
    void OnKey() override { ++m_KeyStrokes; }
    void OnLevelWasLoaded(int32_t level) override;
    // An unchanged configuration takes the same path as a new one, so whatever follows a
    // configuration answer runs in both cases.
    void OnDownloadConfigEtagMatch() override { OnDownloadConfig(); }
    void OnDownloadConfig() override;

    AnalyticsResult StartWithAppId(const std::optional<std::string>& appId);
    AnalyticsResult SetUserId(const std::optional<std::string>& userId);
    AnalyticsResult SetUserGender(const std::string& gender);
    AnalyticsResult SetUserBirthYear(int32_t year);
    AnalyticsResult Transaction(const std::string& productId, double amount, const std::string& currency,
                                const std::optional<std::string>& receiptPurchaseData,
                                const std::optional<std::string>& signature);
    AnalyticsResult CustomEvent(const std::optional<std::string>& name, const std::optional<ValueDictionary>& data);

    // The current value of a platform key (the texts of OSVer, AppVer, ...); absent for other keys.
    std::optional<Value> GetPlatformInfo(const std::string& key);

    State get_State() const { return m_State; }
    // Returns a reference to the member, so it shows later changes and dies with the session; copy
    // it to keep a text.
    const std::string& get_UserId() const { return m_UserId; }
    std::string GetCachePath() const;
    // Null before the first successful build.
    SessionConfig* get_SessionConfig() { return m_SessionConfig.get(); }
    // The session keeps ownership of this and the next two objects; each pointer is null until its
    // object is built.
    EventManager* get_EventManager() { return m_EventManager.get(); }
    DataDispatcher* get_DataDispatcher() { return m_DataDispatcher.get(); }
    SessionValues* get_SessionValues() { return m_SessionValues.get(); }
    int64_t get_ClickCount() const { return m_ClickCount; }

private:
    AnalyticsResult Initialize();
    // Not the same as get_UserId: this one may have no answer and is not const, while get_UserId
    // just returns m_UserId.
    std::optional<std::string> GetUserId();
    bool IsDebugDevice();
    void StartSession(bool newSession);
    bool SessionElapsedSincePause();
    void PauseSession();
    void HandleSessionPause();
    void QueueAppRunningEvent(int64_t seconds);
    void QueueEvent(const AnalyticsEvent& event);
    void ResetSessionValues();
    void SaveSessionValues();
    void RestoreSessionValues();
    void LookForVersionChange();
    // The null test comes first, so this can be called before a configuration exists and then
    // answers false.
    bool AnalyticsOn() const { return m_SessionConfig && m_SessionConfig->m_AnalyticsEnabled; }
    int64_t Now() const;
    int64_t StoredInteger(const char* key, int64_t fallback) const;
    std::optional<std::string> StoredText(const char* key) const;
    AnalyticsResult ReportUserText(const char* key, const std::string& value);

    BasePlatformWrapper& m_PlatformWrapper;
    ICoroutineManager& m_CoroutineManager;
    // Built by Initialize, in this order; torn down in reverse.
    std::unique_ptr<FileStore> m_FileStore;
    std::unique_ptr<SessionValues> m_SessionValues;
    std::unique_ptr<Rest> m_Rest;
    std::unique_ptr<SessionConfig> m_SessionConfig;
    std::unique_ptr<ArchiveManager> m_ArchiveManager;
    std::unique_ptr<EventManager> m_EventManager;
    // The dispatcher reads a configuration object that lives outside it, so it has to be destroyed
    // before m_SessionConfig. Declaring it after the other parts ensures that, because members are
    // destroyed in reverse order of declaration.
    std::unique_ptr<DataDispatcher> m_DataDispatcher;

    std::string m_AppId;
    std::string m_UserId;
    int64_t m_SessionStartTime = 0;
    int64_t m_SessionPauseTime = 0;
    int64_t m_AppRunningSentTime = 0;
    int64_t m_AppSessionDuration = 0;
    int64_t m_KeyStrokes = 0;
    int64_t m_ClickCount = 0;
    State m_State = State::Stopped;
};

inline constexpr int64_t k_MaxUserIdSize = 100;
} // namespace ZanthEngine::Analytics
