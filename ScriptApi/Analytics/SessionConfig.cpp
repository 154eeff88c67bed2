#include "ScriptApi/Analytics/SessionConfig.h"

#include <algorithm>

#include "Foundation/Logging/LogAssert.h"
#include "Game/Wire/AnalyticsTexts.h"
#include "ScriptApi/Analytics/EventStore.h"
#include "ScriptApi/Analytics/Json.h"
#include "ScriptApi/Analytics/Logger.h"
#include "ScriptApi/Analytics/PlatformWrapper.h"
#include "ScriptApi/Analytics/SessionValues.h"

namespace ZanthEngine::Analytics
{
SessionConfig::SessionConfig(std::string platformName, FileStore& store, std::string configFileName)
    : m_PlatformName(std::move(platformName)), m_FileStore(store), m_ConfigFileName(std::move(configFileName))
{
    Restore();
}

SessionConfig::SessionConfig(IApplication& application, std::string appId, SessionValues& values, FileStore& store,
                             std::string configFileName, IRest& rest, std::string userId,
                             ISessionConfigListener& listener)
    : m_PlatformName(application.get_platformName()), m_FileStore(store), m_ConfigFileName(std::move(configFileName)),
      m_Application(&application), m_AppId(std::move(appId)), m_UserId(std::move(userId)), m_SessionValues(&values),
      m_Rest(&rest), m_SessionConfigListener(&listener)
{
    SetDefaultEndpoints();
    Restore();
    UpdateFromServer();
}

void SessionConfig::SetDefaultEndpoints()
{
    if (m_Application == nullptr)
        return;
    const bool iPhone = m_Application->get_isIPhonePlayer();
    m_EventsEndPoint = m_Application->GetBundleSetting(Texts::kBundleEventsEndPointKey)
                           .value_or(iPhone ? Texts::kDefaultIPhoneEventsEndPoint : Texts::kDefaultEventsEndPoint);
    m_ConfigEndPoint = m_Application->GetBundleSetting(Texts::kBundleConfigEndPointKey)
                           .value_or(iPhone ? Texts::kDefaultIPhoneConfigEndPoint : Texts::kDefaultConfigEndPoint);
}

void SessionConfig::UpdateFromServer()
{
    if (m_Rest == nullptr)
        return;
    RestParams parameters;
    parameters.verb = RestVerb::Get;
    std::shared_ptr<bool> alive = m_Alive;
    parameters.resultCallback = [this, alive](IWWW& www) {
        if (*alive)
            RestResultCallback(www);
    };
    parameters.url = m_ConfigEndPoint + Texts::kConfigUrlSeparator + m_AppId + Texts::kConfigUrlSuffix;
    std::optional<std::string> etag;
    if (m_Application->get_isWebPlayer() || m_Application->get_isWebGLPlayer())
        parameters.acceptType.reset();
    else
    {
        parameters.SetHeader(Texts::kHeaderPlatformName, m_PlatformName);
        parameters.SetHeader(Texts::kHeaderSdkVersion, Texts::kSdkVersionText);
        parameters.SetHeader(Texts::kHeaderUserId, m_UserId);
        try
        {
            m_SessionValues->GetItemValue(Texts::kConfigEtag, etag);
        }
        catch (const SessionValuesKindError&)
        {
        }
        if (etag)
            parameters.SetHeader(Texts::kHeaderIfNoneMatch, *etag);
    }
    ZANTH_ANALYTICS_INFO("Analytics: configuration request " + parameters.url + " tag " + etag.value_or("(none)"));
    m_Rest->Execute(parameters);
}

void SessionConfig::RestResultCallback(IWWW& www)
{
    std::optional<std::string> stored;
    try
    {
        m_SessionValues->GetItemValue(Texts::kConfigEtag, stored);
    }
    catch (const SessionValuesKindError&)
    {
    }
    const std::optional<std::string> received = www.GetHeader(Texts::kHeaderEtag);
    switch (OnConfigAnswer(stored, received, www.get_error(), www.get_bytes()))
    {
    case Answer::EtagMatch:
        m_SessionConfigListener->OnDownloadConfigEtagMatch();
        return;
    case Answer::Ignored:
        return;
    case Answer::Stored:
        m_SessionConfigListener->OnDownloadConfig();
        if (received && !received->empty())
            m_SessionValues->PutItem(Texts::kConfigEtag, Value(*received), true);
        return;
    }
}

void SessionConfig::Restore()
{
    if (!m_FileStore.HasItem(m_ConfigFileName))
        return;
    try
    {
        SessionValues file(&m_FileStore, m_ConfigFileName);
        std::optional<SessionValues> analytics;
        if (file.GetItemValue(Texts::kAnalytics, analytics) && analytics)
            RestoreAnalyticsConfig(*analytics);
    }
    catch (const SessionValuesKindError& error)
    {
        ZANTH_LOG_WARNING("Analytics: stored configuration stops at %s", error.what());
    }
}

void SessionConfig::RestoreAnalyticsConfig(const SessionValues& analytics)
{
    using namespace Texts;
    analytics.GetItemValue(kEnabled, m_AnalyticsEnabled);
    std::optional<std::string> endPoint;
    if (analytics.GetItemValue(kEventsEndPoint, endPoint) && endPoint)
        m_EventsEndPoint = *endPoint;
    std::optional<ValueList> supports;
    analytics.GetItemValue(kSupports, supports);
    if (m_AnalyticsEnabled && supports && !supports->empty())
    {
        m_Supports = SessionValues::ConvertToStringArray(supports).value_or(std::vector<std::string>());
        m_AnalyticsEnabled = std::find(m_Supports.begin(), m_Supports.end(), m_PlatformName) != m_Supports.end();
        ZANTH_ANALYTICS_INFO(std::string("Analytics: ") + (m_AnalyticsEnabled ? "enabled" : "disabled") + " on " + m_PlatformName);
    }
    std::optional<SessionValues> limits;
    if (analytics.GetItemValue(kLimits, limits) && limits)
    {
        limits->GetItemValue(kMaxAppIdSize, m_MaxAppIdSize);
        limits->GetItemValue(kMaxUserIdSize, m_MaxUserIdSize);
        limits->GetItemValue(kMaxCurrencySize, m_MaxCurrencySize);
        limits->GetItemValue(kMaxProductIdSize, m_MaxProductIdSize);
        limits->GetItemValue(kMaxCustomEventNameSize, m_MaxCustomEventNameSize);
    }
    std::optional<SessionValues> session;
    if (analytics.GetItemValue(kSession, session) && session)
    {
        int64_t resume = 0;
        if (session->GetItemValue(kResumeTimeout, resume))
            m_ResumeTimeoutInMillSeconds = resume * 1000;
        std::optional<ValueList> waits;
        if (session->GetItemValue(kDispatchRetryInSec, waits))
        {
            // An empty or non-integer table would leave the dispatcher without a wait: keep the one in force.
            if (std::optional<std::vector<int64_t>> table = SessionValues::ConvertToLongArray(waits))
                m_DispatcherWaitTimeInSeconds = *table;
            else
                ZANTH_LOG_WARNING("Analytics: configuration's retry table is unusable; keeping the previous one");
        }
        std::optional<SessionValues> grouping;
        if (session->GetItemValue(kGrouping, grouping) && grouping)
        {
            grouping->GetItemValue(kMaxNumbInQueue, m_MaxNumbOfEventInQueue);
            grouping->GetItemValue(kMaxNumbInGroup, m_MaxNumbOfEventInGroup);
            grouping->GetItemValue(kMinWaitNumbInGroup, m_RequestNumbOfEvents);
            grouping->GetItemValue(kMaxTimeoutInSec, m_MaxTimeoutForGrouping);
        }
    }
    std::optional<SessionValues> events;
    if (analytics.GetItemValue(kEvents, events) && events)
    {
        std::optional<SessionValues> custom;
        if (events->GetItemValue(kCustomEvent, custom) && custom)
        {
            custom->GetItemValue(kCustomEventMaxEventPerHour, m_CustomEventMaxEventPerHour);
            custom->GetItemValue(kCustomEventMaxNumbOfItems, m_CustomEventMaxNumbOfItems);
            custom->GetItemValue(kCustomEventMaxTotalItemsSize, m_CustomEventMaxTotalItemsSize);
        }
    }
}

SessionConfig::Answer SessionConfig::OnConfigAnswer(const std::optional<std::string>& storedEtag,
                                                    const std::optional<std::string>& receivedEtag,
                                                    const std::optional<std::string>& error,
                                                    const std::optional<std::string>& bytes)
{
    if (storedEtag && receivedEtag && !storedEtag->empty() && *storedEtag == *receivedEtag)
        return Answer::EtagMatch;
    if (error || !bytes || bytes->empty())
        return Answer::Ignored;
    m_FileStore.PutItem(m_ConfigFileName, *bytes);
    Restore();
    return Answer::Stored;
}
} // namespace ZanthEngine::Analytics
