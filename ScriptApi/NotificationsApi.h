#pragma once

// Local and remote notifications as scripts see them: LocalNotification wraps one platform notification
// (setters only), NotificationServices schedules them and registers for remote ones.

#include <cstdint>

#include "Platform/ScriptRuntime/TextLibrary.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
enum class RemoteNotificationType : int32_t
{
    None = 0,
    Badge = 1,
    Sound = 2,
    Alert = 4,
};

struct LocalNotification : System::Object
{
    void* m_Ptr; // the platform notification; null once destroyed
    // 2001-01-01 00:00:00 UTC in ticks, the platform's reference date.
    static int64_t m_NSReferenceDateTicks;

    void Ctor() { InitWrapper(); }
    // Seconds from the reference date, the date taken to UTC first (unspecified counts as local).
    void set_fireDate(System::DateTime value);
    void set_hasAction(bool value);
    void set_applicationIconBadgeNumber(int32_t value);
    void Destroy();
    void Finalize();
    void InitWrapper();
    void SetFireDate(double seconds);
};

struct NotificationServices : System::Object
{
    // A null notification raises NullReferenceException "(null)".
    static void ScheduleLocalNotification(LocalNotification* notification);
    static void RegisterForRemoteNotificationTypes(RemoteNotificationType notificationTypes);
    // Null until the platform delivered a token.
    static System::Array* get_deviceToken();
};

void RegisterNotificationsApi(Script::Image* image);
} // namespace ZanthEngine
