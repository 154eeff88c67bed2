#include "ScriptApi/Analytics/SessionImpl.h"

#include <filesystem>

#include "Game/Wire/AnalyticsTexts.h"
#include "ScriptApi/Analytics/DataDispatcher.h"
#include "ScriptApi/Analytics/EventManager.h"
#include "ScriptApi/Analytics/EventStore.h"
#include "ScriptApi/Analytics/Events.h"
#include "ScriptApi/Analytics/Logger.h"
#include "ScriptApi/Analytics/PlatformWrapper.h"
#include "ScriptApi/Analytics/SessionValues.h"
#include "ScriptApi/Analytics/Transport.h"

namespace ZanthEngine::Analytics
{
namespace
{
const char* StateName(SessionImpl::State state)
{
    switch (state)
    {
    case SessionImpl::State::Stopped:
        return "Stopped";
    case SessionImpl::State::Running:
        return "Running";
    case SessionImpl::State::Paused:
        return "Paused";
    }
    return "?";
}
} // namespace

SessionImpl::SessionImpl(BasePlatformWrapper& wrapper, ICoroutineManager& coroutines)
    : m_PlatformWrapper(wrapper), m_CoroutineManager(coroutines)
{
}

SessionImpl::~SessionImpl()
{
    // The dispatcher and the configuration request call into what was built before them.
    m_DataDispatcher.reset();
    m_EventManager.reset();
    m_ArchiveManager.reset();
    m_SessionConfig.reset();
}

int64_t SessionImpl::Now() const { return EpochTime::CreateFromNow().UnixMilliseconds; }

int64_t SessionImpl::StoredInteger(const char* key, int64_t fallback) const
{
    const Value* value = m_SessionValues->GetItem(key);
    return value != nullptr && value->AsInteger() != nullptr ? *value->AsInteger() : fallback;
}

std::optional<std::string> SessionImpl::StoredText(const char* key) const
{
    const Value* value = m_SessionValues->GetItem(key);
    return value != nullptr && value->AsString() != nullptr ? std::optional<std::string>(*value->AsString()) : std::nullopt;
}

std::string SessionImpl::GetCachePath() const
{
    return (std::filesystem::path(m_PlatformWrapper.get_persistentDataPath()) / Texts::kCacheFolderPrefix /
            (std::filesystem::path(m_AppId) / Texts::kCacheFolderPostfix))
        .string();
}

// ----- start-up -------------------------------------------------------------------------------------------

AnalyticsResult SessionImpl::StartWithAppId(const std::optional<std::string>& appId)
{
    ZANTH_ANALYTICS_INFO("Analytics: start with application id " + appId.value_or("(none)"));
    if (!appId || appId->empty())
        return AnalyticsResult::InvalidData;
    if (m_State == State::Running)
        return AnalyticsResult::Ok;
    m_AppId = *appId;
    if (AnalyticsResult result = Initialize(); result != AnalyticsResult::Ok)
        return result;
    if (int64_t(Utf16Length(m_AppId)) > m_SessionConfig->m_MaxAppIdSize)
        return AnalyticsResult::SizeLimitReached;
    m_State = State::Running;
    if (!AnalyticsOn())
        return AnalyticsResult::AnalyticsDisabled;
    m_SessionPauseTime = StoredInteger(Texts::kSessionPauseTime, 0);
    const bool newSession = m_SessionPauseTime == 0 || SessionElapsedSincePause();
    StartSession(newSession);
    OnLevelWasLoaded(m_PlatformWrapper.get_loadedLevel());
    return AnalyticsResult::Ok;
}

AnalyticsResult SessionImpl::Initialize()
{
    // A new build replaces one of an earlier start, newest parts first.
    m_DataDispatcher.reset();
    m_EventManager.reset();
    m_ArchiveManager.reset();
    m_SessionConfig.reset();
    m_FileStore = std::make_unique<FileStore>(GetCachePath());
    m_SessionValues = std::make_unique<SessionValues>(m_FileStore.get(), Texts::kValuesFileName);
    std::optional<std::string> userId = GetUserId();
    if (!userId)
        return AnalyticsResult::InvalidData;
    m_UserId = *userId;
    m_Rest = std::make_unique<Rest>(m_CoroutineManager, m_PlatformWrapper);
    m_SessionConfig = std::make_unique<SessionConfig>(m_PlatformWrapper, m_AppId, *m_SessionValues, *m_FileStore,
                                                      Texts::kConfigFileName, *m_Rest, m_UserId, *this);
    m_SessionConfig->m_DebugDevice = IsDebugDevice();
    m_ArchiveManager = std::make_unique<ArchiveManager>(*m_FileStore);
    m_EventManager = std::make_unique<EventManager>(m_PlatformWrapper, *m_SessionConfig, *m_ArchiveManager);
    const Value* downloaded = m_SessionValues->GetItem(Texts::kHasDownloadedConfig);
    const bool allow = downloaded != nullptr && downloaded->AsBoolean() != nullptr && *downloaded->AsBoolean();
    m_DataDispatcher = std::make_unique<DataDispatcher>(m_PlatformWrapper, m_PlatformWrapper, m_CoroutineManager,
                                                        *m_SessionConfig, *m_EventManager, *m_Rest, allow);
    return AnalyticsResult::Ok;
}

std::optional<std::string> SessionImpl::GetUserId()
{
    if (std::optional<std::string> stored = StoredText(Texts::kValuesUserId))
        return stored;
    std::string generated = m_PlatformWrapper.NewGuid();
    if (generated.empty() || int64_t(Utf16Length(generated)) > k_MaxUserIdSize)
        return std::nullopt;
    m_SessionValues->PutItem(Texts::kValuesUserId, Value(generated), true);
    return generated;
}

bool SessionImpl::IsDebugDevice() { return m_PlatformWrapper.get_isEditor() || m_PlatformWrapper.get_isDebugBuild(); }

// ----- sessions -------------------------------------------------------------------------------------------

void SessionImpl::StartSession(bool newSession)
{
    ZANTH_ANALYTICS_INFO(std::string("Analytics: ") + (newSession ? "new" : "continued") + " session");
    if (newSession)
    {
        ResetSessionValues();
        SaveSessionValues();
        if (m_EventManager->IsReady())
            m_DataDispatcher->Resume();
        else
            m_DataDispatcher->Start();
        m_EventManager->Start(m_AppId, m_UserId, m_PlatformWrapper.GetLongRandom());
        m_SessionValues->PutItem(Texts::kSessionId, Value(m_EventManager->GetActiveSessionId()), true);
        QueueEvent(AppStartEvent());
    }
    else if (m_EventManager->IsReady())
    {
        m_DataDispatcher->Resume();
        m_EventManager->Resume();
    }
    else
    {
        RestoreSessionValues();
        int64_t sessionId = StoredInteger(Texts::kSessionId, 0);
        ZANTH_ANALYTICS_INFO("Analytics: continuing stored session " + std::to_string(sessionId));
        m_DataDispatcher->Start();
        if (sessionId == 0)
            sessionId = m_PlatformWrapper.GetLongRandom();
        m_EventManager->Start(m_AppId, m_UserId, sessionId);
    }
    LookForVersionChange();
    const int64_t now = Now();
    m_SessionStartTime = m_SessionPauseTime = now;
    ValueDictionary marks;
    marks.Set(Texts::kSessionPauseTime, Value(now));
    marks.Set(Texts::kSessionId, Value(m_EventManager->GetActiveSessionId()));
    m_SessionValues->PutItems(marks, true);
}

bool SessionImpl::SessionElapsedSincePause()
{
    const int64_t elapsed = Now() - m_SessionPauseTime;
    ZANTH_ANALYTICS_INFO("Analytics: " + std::to_string(elapsed) + " ms since the pause, time-out " +
                         std::to_string(m_SessionConfig->m_ResumeTimeoutInMillSeconds));
    return elapsed > m_SessionConfig->m_ResumeTimeoutInMillSeconds;
}

void SessionImpl::OnAppPause()
{
    ZANTH_ANALYTICS_INFO(std::string("Analytics: pause in state ") + StateName(m_State));
    if (m_State != State::Running)
        return;
    m_State = State::Paused;
    PauseSession();
}

void SessionImpl::PauseSession()
{
    ZANTH_ANALYTICS_INFO("Analytics: pausing the session");
    if (AnalyticsOn())
    {
        HandleSessionPause();
        m_EventManager->Pause();
        m_DataDispatcher->Pause();
    }
    ZANTH_ANALYTICS_INFO("Analytics: session paused");
}

void SessionImpl::HandleSessionPause()
{
    const int64_t now = Now();
    const int64_t since = m_AppRunningSentTime > 0 ? m_AppRunningSentTime : m_SessionPauseTime;
    const int64_t seconds = (now - since) / 1000;
    if (seconds > 0)
        QueueAppRunningEvent(seconds);
    m_SessionPauseTime = now;
    m_SessionValues->PutItem(Texts::kSessionPauseTime, Value(now), true);
    SaveSessionValues();
}

void SessionImpl::OnAppResume()
{
    ZANTH_ANALYTICS_INFO(std::string("Analytics: resume in state ") + StateName(m_State));
    if (m_State != State::Paused || !AnalyticsOn())
        return;
    m_AppRunningSentTime = 0;
    m_State = State::Running;
    StartSession(SessionElapsedSincePause());
}

void SessionImpl::QueueAppRunningEvent(int64_t seconds)
{
    m_AppSessionDuration += seconds;
    SaveSessionValues();
    QueueEvent(AppRunningEvent(m_AppSessionDuration, m_KeyStrokes, m_ClickCount));
    m_AppRunningSentTime = Now();
}

void SessionImpl::QueueEvent(const AnalyticsEvent& event)
{
    m_EventManager->QueueEvent(event);
    if (event.get_HighPriority())
        m_DataDispatcher->DispatchNow();
}

void SessionImpl::ResetSessionValues() { m_AppSessionDuration = m_KeyStrokes = m_ClickCount = 0; }

void SessionImpl::SaveSessionValues()
{
    ValueDictionary counters;
    counters.Set(Texts::kClicks, Value(m_ClickCount));
    counters.Set(Texts::kKeyPresses, Value(m_KeyStrokes));
    counters.Set(Texts::kDuration, Value(m_AppSessionDuration));
    m_SessionValues->PutItems(counters, true);
}

void SessionImpl::RestoreSessionValues()
{
    m_ClickCount = StoredInteger(Texts::kClicks, 0);
    m_KeyStrokes = StoredInteger(Texts::kKeyPresses, 0);
    m_AppSessionDuration = StoredInteger(Texts::kDuration, 0);
}

void SessionImpl::OnLevelWasLoaded(int32_t level)
{
    ZANTH_ANALYTICS_INFO("Analytics: level " + std::to_string(level) + " loaded");
    if (m_State == State::Stopped || !AnalyticsOn())
        return;
    if (m_SessionPauseTime > 0)
    {
        const int64_t since = m_AppRunningSentTime > 0 ? m_AppRunningSentTime : m_SessionPauseTime;
        const int64_t seconds = (Now() - since) / 1000;
        if (seconds > 0)
            QueueAppRunningEvent(seconds);
    }
    ::ZanthEngine::Analytics::CustomEvent scene(Texts::kEventSceneLoad);
    ValueDictionary data;
    data.Set(Texts::kSceneLevelNumber, Value(int64_t(level)));
    data.Set(Texts::kSceneTotalLevels, Value(int64_t(m_PlatformWrapper.get_levelCount())));
    data.Set(Texts::kSceneLevelName, Value(m_PlatformWrapper.get_loadedLevelName()));
    scene.SetEventData(data);
    QueueEvent(scene);
    m_DataDispatcher->DispatchNow();
}

void SessionImpl::OnDownloadConfig()
{
    m_SessionValues->PutItem(Texts::kHasDownloadedConfig, Value(true), true);
    if (AnalyticsOn())
    {
        m_DataDispatcher->AllowDispatch();
        m_DataDispatcher->DispatchNow();
    }
}

// ----- reports --------------------------------------------------------------------------------------------

AnalyticsResult SessionImpl::ReportUserText(const char* key, const std::string& value)
{
    UserInfoEvent event;
    if (std::string(key) == Texts::kCustomUserId)
        event.SetCustomUserId(value);
    else
        event.SetUserGender(value);
    if (StoredText(key).value_or(std::string()) == value)
        return AnalyticsResult::Ok;
    m_SessionValues->PutItem(key, Value(value), true);
    QueueEvent(event);
    return AnalyticsResult::Ok;
}

AnalyticsResult SessionImpl::SetUserId(const std::optional<std::string>& userId)
{
    if (m_State != State::Running)
        return AnalyticsResult::NotInitialized;
    if (AnalyticsResult result = CheckUserId(*m_SessionConfig, userId); result != AnalyticsResult::Ok)
        return result;
    return ReportUserText(Texts::kCustomUserId, *userId);
}

AnalyticsResult SessionImpl::SetUserGender(const std::string& gender)
{
    if (m_State != State::Running)
        return AnalyticsResult::NotInitialized;
    if (!AnalyticsOn())
        return AnalyticsResult::AnalyticsDisabled;
    return ReportUserText(Texts::kGender, gender);
}

AnalyticsResult SessionImpl::SetUserBirthYear(int32_t year)
{
    if (m_State != State::Running)
        return AnalyticsResult::NotInitialized;
    if (!AnalyticsOn())
        return AnalyticsResult::AnalyticsDisabled;
    UserInfoEvent event;
    event.SetUserBirthYear(year);
    if (StoredInteger(Texts::kBirthYear, -1) == year)
        return AnalyticsResult::Ok;
    m_SessionValues->PutItem(Texts::kBirthYear, Value(int64_t(year)), true);
    QueueEvent(event);
    return AnalyticsResult::Ok;
}

AnalyticsResult SessionImpl::Transaction(const std::string& productId, double amount, const std::string& currency,
                                         const std::optional<std::string>& receiptPurchaseData,
                                         const std::optional<std::string>& signature)
{
    if (m_State != State::Running)
        return AnalyticsResult::NotInitialized;
    if (AnalyticsResult result = CheckTransaction(*m_SessionConfig, productId, currency); result != AnalyticsResult::Ok)
        return result;
    const int64_t transactionId = StoredInteger(Texts::kTransactionId, 0) + 1;
    m_SessionValues->PutItem(Texts::kTransactionId, Value(transactionId), true);
    QueueEvent(TransactionEvent(productId, amount, currency, receiptPurchaseData, signature, transactionId));
    return AnalyticsResult::Ok;
}

AnalyticsResult SessionImpl::CustomEvent(const std::optional<std::string>& name,
                                         const std::optional<ValueDictionary>& data)
{
    if (m_State != State::Running)
        return AnalyticsResult::NotInitialized;
    if (AnalyticsResult result = CheckCustomEvent(*m_SessionConfig, name, data); result != AnalyticsResult::Ok)
        return result;
    if (!HandleCustomEventCount(*m_SessionValues, Now(), m_SessionConfig->m_CustomEventMaxEventPerHour))
    {
        ZANTH_ANALYTICS_INFO("Analytics: more than " + std::to_string(m_SessionConfig->m_CustomEventMaxEventPerHour) +
                             " custom events this hour");
        return AnalyticsResult::TooManyRequests;
    }
    ::ZanthEngine::Analytics::CustomEvent event(*name);
    event.SetEventData(data);
    QueueEvent(event);
    return AnalyticsResult::Ok;
}

// ----- device report --------------------------------------------------------------------------------------

std::optional<Value> SessionImpl::GetPlatformInfo(const std::string& key)
{
    if (key == Texts::kSdkVersion)
        return Value(Texts::kSdkVersionText);
    if (key == Texts::kTimezone)
        return Value(EpochTime::get_TimeZoneStringInGMT());
    if (key == Texts::kOSVer)
        return Value(m_PlatformWrapper.get_operatingSystem());
    auto text = [](const std::optional<std::string>& value) {
        return value ? std::optional<Value>(Value(*value)) : std::nullopt;
    };
    if (key == Texts::kAppVer)
        return text(m_PlatformWrapper.get_appVersion());
    if (key == Texts::kAppName)
        return text(m_PlatformWrapper.get_appBundleIdentifier());
    if (key == Texts::kAppInstallMode)
        return text(m_PlatformWrapper.get_appInstallMode());
    if (key == Texts::kRootedJailbroken)
        return Value(m_PlatformWrapper.get_isRootedOrJailbroken());
    return std::nullopt;
}

void SessionImpl::LookForVersionChange()
{
    auto currentText = [&](const char* key) -> std::optional<std::string> {
        std::optional<Value> value = GetPlatformInfo(key);
        return value && value->AsString() != nullptr ? std::optional<std::string>(*value->AsString()) : std::nullopt;
    };
    auto changed = [&](const char* key) {
        std::optional<std::string> current = currentText(key);
        std::optional<std::string> stored = StoredText(key);
        return current && (!stored || *stored != *current);
    };
    const bool rooted = m_PlatformWrapper.get_isRootedOrJailbroken();
    const Value* storedRooted = m_SessionValues->GetItem(Texts::kRootedJailbroken);
    const bool wasRooted = storedRooted != nullptr && storedRooted->AsBoolean() != nullptr && *storedRooted->AsBoolean();
    std::vector<std::string> keys;
    for (const char* key : {Texts::kAppVer, Texts::kOSVer, Texts::kTimezone, Texts::kSdkVersion})
        if (changed(key))
            keys.emplace_back(key);
    if (rooted != wasRooted)
        keys.emplace_back(Texts::kRootedJailbroken);
    if (keys.empty())
        return;
    const std::optional<std::string> appVersion = currentText(Texts::kAppVer);
    const std::string os = currentText(Texts::kOSVer).value_or(std::string());
    const std::string timezone = currentText(Texts::kTimezone).value_or(std::string());
    DeviceInfoEvent event;
    event.SetDeviceMake(m_PlatformWrapper.get_deviceMake());
    event.SetDeviceModel(m_PlatformWrapper.get_deviceModel());
    event.SetProcessorType(m_PlatformWrapper.get_processorType());
    event.SetSystemMemorySize(m_PlatformWrapper.get_systemMemorySize());
    event.SetGameEngineVersion(m_PlatformWrapper.get_zanthVersion());
    event.SetAppName(currentText(Texts::kAppName));
    event.SetAppInstallMode(currentText(Texts::kAppInstallMode));
    event.SetIsRootedOrJailbroken(rooted);
    event.SetOSVersion(os);
    event.SetTimezone(timezone);
    event.SetDeviceId(m_PlatformWrapper.get_deviceUniqueIdentifier());
    if (appVersion)
        event.SetAppVersion(appVersion);
    event.SetChanged(keys);
    ValueDictionary reported;
    reported.Set(Texts::kSdkVersion, Value(Texts::kSdkVersionText));
    reported.Set(Texts::kOSVer, Value(os));
    reported.Set(Texts::kTimezone, Value(timezone));
    reported.Set(Texts::kRootedJailbroken, Value(rooted));
    if (appVersion)
        reported.Set(Texts::kAppVer, Value(*appVersion));
    m_SessionValues->PutItems(reported, true);
    QueueEvent(event);
}
} // namespace ZanthEngine::Analytics
