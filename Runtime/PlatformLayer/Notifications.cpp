#include "Runtime/PlatformLayer/Notifications.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// Seconds from 1 January 1970 to 1 January 2001.
const double kReferenceDateOffset = 978307200.0;

int32_t IntValue(const PayloadValue& value)
{
    if (const double* number = std::get_if<double>(&value.value))
        return std::isfinite(*number) ? int32_t(std::fmax(std::fmin(*number, 2147483647.0), -2147483648.0)) : 0;
    if (const bool* flag = std::get_if<bool>(&value.value))
        return *flag ? 1 : 0;
    if (const std::string* text = std::get_if<std::string>(&value.value))
        return int32_t(std::strtol(text->c_str(), nullptr, 10));
    return 0;
}

bool BoolValue(const PayloadValue& value)
{
    if (const std::string* text = std::get_if<std::string>(&value.value))
    {
        // As a platform string's boolValue: a leading Y, y, T, t or a non-zero digit is true.
        const char* c = text->c_str();
        while (*c == ' ')
            ++c;
        return *c == 'Y' || *c == 'y' || *c == 'T' || *c == 't' || (*c >= '1' && *c <= '9');
    }
    return IntValue(value) != 0;
}
} // namespace

RemoteNotificationRecord ParseRemoteNotification(const PayloadDictionary& payload)
{
    RemoteNotificationRecord record;
    for (const auto& [key, value] : payload)
    {
        if (key == "aps")
        {
            auto aps = std::get_if<std::shared_ptr<PayloadDictionary>>(&value.value);
            if (aps == nullptr || *aps == nullptr)
                continue;
            const PayloadDictionary& dictionary = **aps;
            auto alert = dictionary.find("alert");
            if (alert != dictionary.end())
            {
                if (auto alertDictionary = std::get_if<std::shared_ptr<PayloadDictionary>>(&alert->second.value))
                {
                    auto body = (*alertDictionary)->find("body");
                    if (body != (*alertDictionary)->end())
                        if (auto text = std::get_if<std::string>(&body->second.value))
                            record.alertBody = *text;
                    auto showView = (*alertDictionary)->find("show-view");
                    if (showView != (*alertDictionary)->end())
                        record.showView = BoolValue(showView->second);
                }
                else if (auto text = std::get_if<std::string>(&alert->second.value))
                    record.alertBody = *text;
            }
            auto badge = dictionary.find("badge");
            if (badge != dictionary.end())
                record.badgeNumber = IntValue(badge->second);
            auto sound = dictionary.find("sound");
            if (sound != dictionary.end())
                if (auto text = std::get_if<std::string>(&sound->second.value))
                    record.soundName = *text;
            continue;
        }
        if (record.userInfo == nullptr)
            record.userInfo = std::make_unique<PayloadDictionary>();
        (*record.userInfo)[key] = value;
    }
    return record;
}

void NotificationCenterModel::FireDue(double nowSince2001)
{
    for (size_t i = 0; i < m_Scheduled.size();)
    {
        if (m_Scheduled[i].fireDate <= nowSince2001)
        {
            m_ReceivedLocal.push_back(m_Scheduled[i]);
            m_Scheduled.erase(m_Scheduled.begin() + long(i));
        }
        else
            ++i;
    }
}

void NotificationCenterModel::QueueRemoteNotification(const PayloadDictionary& payload)
{
    m_ReceivedRemote.push_back(ParseRemoteNotification(payload));
}

void NotificationCenterModel::RegisterForRemoteNotifications(int types)
{
    m_Error.clear();
    m_HasToken = false;
    m_Token.clear();
    m_Types = types;
    if (!m_TestToken.empty())
        SetDeviceToken(m_TestToken);
    else
        SetRegistrationError("not available");
}

void NotificationCenterModel::SetDeviceToken(const std::vector<uint8_t>& token)
{
    m_Token = token;
    m_HasToken = true;
}

void NotificationCenterModel::SetRegistrationError(const char* description)
{
    m_Error = description != nullptr && *description != 0 ? description : "unknown error";
}

NotificationCenterModel& GetNotifications()
{
    static NotificationCenterModel notifications;
    return notifications;
}

double SecondsSinceReferenceDate()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - kReferenceDateOffset;
}

void FireDueLocalNotifications()
{
    if (!GetNotifications().GetScheduled().empty())
        GetNotifications().FireDue(SecondsSinceReferenceDate());
}

// ----- bindings ---------------------------------------------------------------------------------------

namespace
{
// The managed LocalNotification's hidden field, right after the object header: its holder.
LocalNotificationRecord*& NotificationHandle(ScriptingObjectPtr self)
{
    return *reinterpret_cast<LocalNotificationRecord**>(reinterpret_cast<char*>(self) + sizeof(void*));
}

LocalNotificationRecord* NotificationOf(ScriptingObjectPtr self) { return self != nullptr ? NotificationHandle(self) : nullptr; }

void LocalNotification_SetFireDate(ScriptingObjectPtr self, double seconds)
{
    if (LocalNotificationRecord* notification = NotificationOf(self))
        notification->fireDate = seconds;
}

void LocalNotification_SetHasAction(ScriptingObjectPtr self, bool hasAction)
{
    if (LocalNotificationRecord* notification = NotificationOf(self))
        notification->hasAction = hasAction;
}

void LocalNotification_SetBadge(ScriptingObjectPtr self, int32_t badge)
{
    if (LocalNotificationRecord* notification = NotificationOf(self))
        notification->badgeNumber = badge;
}

void LocalNotification_Destroy(ScriptingObjectPtr self)
{
    if (LocalNotificationRecord* notification = NotificationOf(self))
    {
        delete notification;
        NotificationHandle(self) = nullptr;
    }
}

void LocalNotification_InitWrapper(ScriptingObjectPtr self)
{
    RaiseIfNull(self);
    delete NotificationHandle(self);
    NotificationHandle(self) = new LocalNotificationRecord;
}

void NotificationServices_Schedule(ScriptingObjectPtr notification)
{
    RaiseIfNull(notification);
    if (LocalNotificationRecord* record = NotificationOf(notification))
        GetNotifications().Schedule(*record);
}

void NotificationServices_Register(int32_t types) { GetNotifications().RegisterForRemoteNotifications(types); }

ScriptingArrayPtr NotificationServices_GetDeviceToken()
{
    const std::vector<uint8_t>* token = GetNotifications().GetDeviceToken();
    if (token == nullptr)
        return nullptr;
    ScriptingArrayPtr array =
        ScriptingArrayNew(ScriptingClassFromName(GetCorlibImage(), "System", "Byte"), 1, int(token->size()));
    if (array != nullptr && !token->empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, 1), token->data(), token->size());
    return array;
}
} // namespace

void RegisterNotificationBindings()
{
    RegisterInternalCall("ZanthEngine.LocalNotification::SetFireDate", &LocalNotification_SetFireDate);
    RegisterInternalCall("ZanthEngine.LocalNotification::set_hasAction", &LocalNotification_SetHasAction);
    RegisterInternalCall("ZanthEngine.LocalNotification::set_applicationIconBadgeNumber", &LocalNotification_SetBadge);
    RegisterInternalCall("ZanthEngine.LocalNotification::Destroy", &LocalNotification_Destroy);
    RegisterInternalCall("ZanthEngine.LocalNotification::InitWrapper", &LocalNotification_InitWrapper);
    RegisterInternalCall("ZanthEngine.NotificationServices::ScheduleLocalNotification", &NotificationServices_Schedule);
    RegisterInternalCall("ZanthEngine.NotificationServices::RegisterForRemoteNotificationTypes",
                         &NotificationServices_Register);
    RegisterInternalCall("ZanthEngine.NotificationServices::get_deviceToken", &NotificationServices_GetDeviceToken);
}
