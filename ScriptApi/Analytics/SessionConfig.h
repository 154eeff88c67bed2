#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZanthEngine::Analytics
{
class FileStore;
class IApplication;
class IRest;
class IWWW;
class SessionValues;

class ISessionConfigListener
{
public:
    virtual ~ISessionConfigListener() = default;
    virtual void OnDownloadConfigEtagMatch() = 0;
    virtual void OnDownloadConfig() = 0;
};

// The client's tuning: built-in defaults, overridden by the configuration the server last sent (kept
// in the cache folder).
class SessionConfig
{
public:
    bool m_AnalyticsEnabled = true;
    std::vector<std::string> m_Supports;
    std::string m_EventsEndPoint;
    std::string m_ConfigEndPoint;
    bool m_DebugDevice = false;
    int64_t m_RequestNumbOfEvents = 1;
    int64_t m_MaxNumbOfEventInGroup = 30;
    int64_t m_MaxTimeoutForGrouping = 300;
    int64_t m_MaxNumbOfEventInQueue = 300;
    int64_t m_ResumeTimeoutInMillSeconds = 1800000;
    std::vector<int64_t> m_DispatcherWaitTimeInSeconds = {1, 2, 2};
    int64_t m_MaxAppIdSize = 100;
    int64_t m_MaxUserIdSize = 100;
    int64_t m_MaxCurrencySize = 20;
    int64_t m_MaxProductIdSize = 100;
    int64_t m_MaxCustomEventNameSize = 100;
    int64_t m_CustomEventMaxEventPerHour = 100;
    int64_t m_CustomEventMaxNumbOfItems = 10;
    int64_t m_CustomEventMaxTotalItemsSize = 500;

    SessionConfig(std::string platformName, FileStore& store, std::string configFileName);
    // The client's: defaults, the stored configuration, then the request for a new one.
    SessionConfig(IApplication& application, std::string appId, SessionValues& values, FileStore& store,
                  std::string configFileName, IRest& rest, std::string userId, ISessionConfigListener& listener);

    // The bundle's endpoint settings, else the built-in pair of the platform.
    void SetDefaultEndpoints();
    // Asks the server for the configuration, conditional on the stored entity tag.
    void UpdateFromServer();
    void RestResultCallback(IWWW& www);
    ~SessionConfig() { *m_Alive = false; }

    // Applies the stored configuration; a value of the wrong kind ends at that step, keeping what was
    // applied before.
    void Restore();

    enum class Answer { EtagMatch, Stored, Ignored };
    // A configuration answer: a repeated entity tag leaves the file alone; an error or no bytes keep the
    // stored configuration; otherwise the bytes become the config file and are applied.
    Answer OnConfigAnswer(const std::optional<std::string>& storedEtag, const std::optional<std::string>& receivedEtag,
                          const std::optional<std::string>& error, const std::optional<std::string>& bytes);

private:
    void RestoreAnalyticsConfig(const SessionValues& analytics);

    std::string m_PlatformName;
    FileStore& m_FileStore;
    std::string m_ConfigFileName;
    IApplication* m_Application = nullptr;
    std::string m_AppId;
    std::string m_UserId;
    SessionValues* m_SessionValues = nullptr;
    IRest* m_Rest = nullptr;
    ISessionConfigListener* m_SessionConfigListener = nullptr;
    // Cleared at destruction: an answer that arrives later is dropped.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
} // namespace ZanthEngine::Analytics
