#pragma once

// The game's door to usage analytics: ZanthEngine.Cloud.Analytics.ZanthAnalytics. The client is made on
// the first call and lives until the engine's modules shut down.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Analytics/Logger.h"
#include "ScriptApi/Analytics/ReportingLimits.h"
#include "ScriptApi/Analytics/Value.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine::Analytics
{
class BasePlatformWrapper;
class IApplication;
class IGameObserverListener;
class SessionImpl;
class ZanthCoroutineManager;

enum class Gender
{
    Male,
    Female,
    Unknown,
};

// The hidden component that relays the application's life-cycle and clicks to the session core.
struct GameObserver : ScriptBehaviour
{
    IGameObserverListener* m_GameObserverListener;
    bool m_IsWebPlayerOrEditor;

    // A hidden object that survives scene loads, with the observer on it; a collector handle of it.
    static uint32_t CreateComponent(IApplication& application, IGameObserverListener& listener);

    void Update();
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();
    void OnLevelWasLoaded(int32_t level);
    void OnDestroy();

    ZANTH_MANAGED_CLASS(GameObserver);
};

// One whole client over a platform wrapper: coroutine host, session core and observer.
class AnalyticsClient
{
public:
    explicit AnalyticsClient(std::unique_ptr<BasePlatformWrapper> wrapper);
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    SessionImpl& Session() { return *m_Session; }
    BasePlatformWrapper& Wrapper() { return *m_Wrapper; }
    GameObserver* Observer();

private:
    std::unique_ptr<BasePlatformWrapper> m_Wrapper;
    std::unique_ptr<ZanthCoroutineManager> m_CoroutineManager;
    std::unique_ptr<SessionImpl> m_Session;
    uint32_t m_Observer = 0;
};

class ZanthAnalytics
{
public:
    static AnalyticsResult StartSDK(const std::optional<std::string>& appId);
    static void SetLogLevel(LogLevel logLevel, bool enableLogging);
    static AnalyticsResult SetUserId(const std::optional<std::string>& userId);
    static AnalyticsResult SetUserGender(Gender gender);
    static AnalyticsResult SetUserBirthYear(int32_t birthYear);
    static AnalyticsResult Transaction(const std::string& productId, double amount, const std::string& currency);
    static AnalyticsResult Transaction(const std::string& productId, double amount, const std::string& currency,
                                       const std::optional<std::string>& receiptPurchaseData,
                                       const std::optional<std::string>& signature);
    static AnalyticsResult CustomEvent(const std::optional<std::string>& customEventName,
                                       const std::optional<ValueDictionary>& eventData);

    static SessionImpl& GetSingleton();
    // Ends the client (the engine's shut-down).
    static void Shutdown();

private:
    static std::unique_ptr<AnalyticsClient> s_Implementation;
};
} // namespace ZanthEngine::Analytics
