/*
 * Connects the game's analytics calls and the application's events to one session object. The
 * static facade makes the client on first use and forwards each report to its session. The client
 * owns the platform wrapper, the coroutine manager and the session, and puts an observer component
 * on a hidden object. That component polls clicks and receives pause, quit and level callbacks,
 * which it passes to the session through a raw listener pointer, so the client has to clear that
 * pointer before the session goes away.
 */
#include "ScriptApi/Analytics/ZanthAnalytics.h"

#include "Game/Wire/AnalyticsTexts.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/Analytics/PlatformWrapper.h"
#include "ScriptApi/Analytics/SessionImpl.h"
#include "ScriptApi/Analytics/Transport.h"
#include "ScriptApi/InputApi.h"

namespace ZanthEngine::Analytics
{
bool Logger::EnableLogging = false;
LogLevel Logger::s_LogLevel = LogLevel::None;
std::unique_ptr<ILogger> Logger::s_Logger;

void ZanthLogger::Log(LogLevel level, const std::string& message)
{
    switch (level)
    {
    case LogLevel::Error:
        // The message goes in as an argument, never as the format, so a percent sign inside it
        // prints as it stands.
        ZANTH_LOG_ERROR("%s", message.c_str());
        break;
    case LogLevel::Warning:
        ZANTH_LOG_WARNING("%s", message.c_str());
        break;
    case LogLevel::Info:
        ZANTH_LOG_INFO("%s", message.c_str());
        break;
    case LogLevel::None:
        break;
    }
}

// ----- observer -------------------------------------------------------------------------------------------

namespace
{
constexpr int32_t kHideAndDontSave = 13;
constexpr int32_t kHideInHierarchyAndInspector = 3;
} // namespace

uint32_t GameObserver::CreateComponent(IApplication& application, IGameObserverListener& listener)
{
    GameObject* gameObject = GameObject::New(Texts::kObserverObjectName);
    gameObject->set_hideFlags(kHideAndDontSave);
    GameObserver* observer = gameObject->AddComponent<GameObserver>();
    Object::DontDestroyOnLoad(gameObject);
    // A result of 0 stands for no observer.
    if (observer == nullptr)
        return 0;
    observer->m_IsWebPlayerOrEditor = application.get_isWebPlayer() || application.get_isEditor();
    observer->set_hideFlags(kHideInHierarchyAndInspector);
    // Not owned: the session must stay alive until ~AnalyticsClient sets this back to null.
    observer->m_GameObserverListener = &listener;
    // The caller owns the handle and has to free it, as ~AnalyticsClient does.
    return Script::NewHandle(observer);
}

void GameObserver::Update()
{
    // Null until CreateComponent has set it, and again once the client has begun to shut down.
    if (m_GameObserverListener == nullptr)
        return;
    bool click = false;
    // The web player and the editor are read through the mouse, other platforms through touches.
    // With no touch at all, GetTouch(0) is not reached.
    if (m_IsWebPlayerOrEditor)
        click = Input::GetMouseButtonDown(0);
    else if (Input::get_touchCount() > 0)
        click = Input::GetTouch(0).get_phase() == TouchPhase::Began; // only the first finger counts
    if (click)
        m_GameObserverListener->OnClick();
}

void GameObserver::OnApplicationPause(bool paused)
{
    ZANTH_ANALYTICS_INFO(std::string("Analytics: application ") + (paused ? "paused" : "resumed"));
    if (m_GameObserverListener == nullptr)
        return;
    if (paused)
        m_GameObserverListener->OnAppPause();
    else
        m_GameObserverListener->OnAppResume();
}

void GameObserver::OnApplicationQuit()
{
    ZANTH_ANALYTICS_INFO("Analytics: application quits");
    // Quitting is handed on as a pause, so the listener needs no separate quit path.
    if (m_GameObserverListener != nullptr)
        m_GameObserverListener->OnAppPause();
}

void GameObserver::OnLevelWasLoaded(int32_t level)
{
    if (m_GameObserverListener != nullptr)
        m_GameObserverListener->OnLevelWasLoaded(level);
}

void GameObserver::OnDestroy() { ZANTH_ANALYTICS_INFO("Analytics: observer destroyed"); }

ZANTH_REGISTER(GameObserver)
{
    c.Name("ZanthEngine.Cloud.Analytics", "GameObserver").template Parent<ScriptBehaviour>();
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnApplicationPause);
    ZANTH_METHOD(OnApplicationQuit);
    ZANTH_METHOD(OnLevelWasLoaded);
    ZANTH_METHOD(OnDestroy);
}

// ----- client ---------------------------------------------------------------------------------------------

AnalyticsClient::AnalyticsClient(std::unique_ptr<BasePlatformWrapper> wrapper)
    : m_Wrapper(std::move(wrapper)), m_CoroutineManager(std::make_unique<ZanthCoroutineManager>()),
      m_Session(std::make_unique<SessionImpl>(*m_Wrapper, *m_CoroutineManager))
{
    // Comes last because the observer gets references to the wrapper and the session, which must
    // both exist by then.
    m_Observer = GameObserver::CreateComponent(*m_Wrapper, *m_Session);
}

AnalyticsClient::~AnalyticsClient()
{
    if (GameObserver* observer = Observer())
    {
        // Cleared before the object is destroyed, so a callback that arrives during the
        // destruction finds no listener.
        observer->m_GameObserverListener = nullptr;
        GameObject* gameObject = observer->get_gameObject();
        if (Object::op_Implicit(gameObject))
            Object::DestroyImmediate(gameObject);
    }
    Script::FreeHandle(m_Observer);
    // The session was built on the coroutine manager, so it goes first. The wrapper, which the
    // session also uses, is freed after this body as an ordinary member.
    m_Session.reset();
    m_CoroutineManager.reset();
}

GameObserver* AnalyticsClient::Observer()
{
    auto* observer = static_cast<GameObserver*>(Script::GetHandleTarget(m_Observer));
    // A target that fails the engine's own existence test is reported as null, so callers need a
    // single null check.
    return Object::op_Implicit(observer) ? observer : nullptr;
}

// ----- facade ---------------------------------------------------------------------------------------------

std::unique_ptr<AnalyticsClient> ZanthAnalytics::s_Implementation;

SessionImpl& ZanthAnalytics::GetSingleton()
{
    if (!s_Implementation)
    {
        // Installed ahead of the client, so the logger is already in place while the client's
        // parts are being built.
        Logger::SetInstance(std::make_unique<ZanthLogger>());
        s_Implementation = std::make_unique<AnalyticsClient>(NativePlatformWrapper::get_platform());
    }
    return s_Implementation->Session();
}

// Runs ~AnalyticsClient. As this merely empties the pointer, a later facade call that needs the
// session would build a new client.
void ZanthAnalytics::Shutdown() { s_Implementation.reset(); }

AnalyticsResult ZanthAnalytics::StartSDK(const std::optional<std::string>& appId)
{
    return GetSingleton().StartWithAppId(appId);
}

void ZanthAnalytics::SetLogLevel(LogLevel logLevel, bool enableLogging)
{
    // Goes past GetSingleton, so logging can be set up before the first report without creating
    // the client.
    Logger::EnableLogging = enableLogging;
    Logger::SetLogLevel(logLevel);
}

AnalyticsResult ZanthAnalytics::SetUserId(const std::optional<std::string>& userId)
{
    return GetSingleton().SetUserId(userId);
}

AnalyticsResult ZanthAnalytics::SetUserGender(Gender gender)
{
    // A value outside the enum, such as Gender(7), also ends up as the unknown text.
    const char* text = gender == Gender::Male     ? Texts::kGenderMale
                       : gender == Gender::Female ? Texts::kGenderFemale
                                                  : Texts::kGenderUnknown;
    return GetSingleton().SetUserGender(text);
}

AnalyticsResult ZanthAnalytics::SetUserBirthYear(int32_t birthYear) { return GetSingleton().SetUserBirthYear(birthYear); }

AnalyticsResult ZanthAnalytics::Transaction(const std::string& productId, double amount, const std::string& currency)
{
    return Transaction(productId, amount, currency, std::nullopt, std::nullopt);
}

AnalyticsResult ZanthAnalytics::Transaction(const std::string& productId, double amount, const std::string& currency,
                                            const std::optional<std::string>& receiptPurchaseData,
                                            const std::optional<std::string>& signature)
{
    return GetSingleton().Transaction(productId, amount, currency, receiptPurchaseData, signature);
}

AnalyticsResult ZanthAnalytics::CustomEvent(const std::optional<std::string>& customEventName,
                                            const std::optional<ValueDictionary>& eventData)
{
    return GetSingleton().CustomEvent(customEventName, eventData);
}
} // namespace ZanthEngine::Analytics
