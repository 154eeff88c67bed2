/*
 * Drives local and remote notifications through the script-facing classes and reads the outcome
 * back from the native store behind GetNotifications(). Every test opens a ScriptWorld and then
 * resets that store, because it is shared and would carry records or a device token from one test
 * into the next. A managed notification gets its properties set, ScheduleLocalNotification passes
 * it on, and the test inspects the record that arrived on the native side.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/TextLibrary.h"
#include "Runtime/PlatformLayer/Notifications.h"
#include "ScriptApi/NotificationsApi.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

using System::DateTime;
using System::DateTimeKind;
using ZanthEngine::LocalNotification;
using ZanthEngine::NotificationServices;

namespace
{
// Allocation and construction are separate steps here, so Ctor() has to run before the
// notification is used.
LocalNotification* NewNotification()
{
    LocalNotification* notification = Script::New<LocalNotification>();
    notification->Ctor();
    return notification;
}

// Schedules a null notification and turns the outcome into text. The two bracketed results keep a
// wrong exception type apart from no exception, so a failing comparison shows which one happened.
std::string NullNotificationMessage()
{
    try
    {
        NotificationServices::ScheduleLocalNotification(nullptr);
    }
    catch (System::Exception* exception)
    {
        Script::ReleaseThrownException(exception);
        if (!Script::IsInstance(exception, Script::ClassOf<System::NullReferenceException>()))
            return "(another exception)";
        return std::string(Script::ToUTF8(exception->m_Message).c_str());
    }
    return "(none)";
}
} // namespace

// A fire date reaches the native record as seconds from 2001-01-01 00:00 UTC. One day gives 24 *
// 3600 = 86400, and one second before the reference stays negative at -1 instead of being clamped
// to 0.
TEST(NotificationsFromScripts, FireDatesCountSecondsFromTheReferenceDate)
{
    ScriptWorld world;
    GetNotifications().Reset();
    const DateTime reference = DateTime::FromDate(2001, 1, 1, 0, 0, 0, DateTimeKind::Utc);
    const struct
    {
        const char* name;
        DateTime date;
        double seconds;
    } rows[] = {
        {"the reference date", reference, 0.0},
        {"a day later", DateTime::FromDate(2001, 1, 2, 0, 0, 0, DateTimeKind::Utc), 86400.0},
        {"earlier", DateTime::FromDate(2000, 12, 31, 23, 59, 59, DateTimeKind::Utc), -1.0},
        {"a local date is taken to UTC first", reference.AddSeconds(60.5).ToLocalTime(), 60.5},
    };
    for (const auto& row : rows)
    {
        LocalNotification* notification = NewNotification();
        notification->set_fireDate(row.date);
        notification->set_applicationIconBadgeNumber(3);
        notification->set_hasAction(false);
        NotificationServices::ScheduleLocalNotification(notification);
        // Stops the test before back() is called on an empty list, which would be undefined.
        ASSERT_FALSE(GetNotifications().GetScheduled().empty()) << row.name;
        // The store is not reset between rows, so the record of this row is the last one.
        const LocalNotificationRecord& scheduled = GetNotifications().GetScheduled().back();
        EXPECT_DOUBLE_EQ(row.seconds, scheduled.fireDate) << row.name;
        EXPECT_EQ(3, scheduled.badgeNumber) << row.name;
        EXPECT_FALSE(scheduled.hasAction) << row.name;
        notification->Destroy();
    }
    GetNotifications().Reset();
}

// A second Destroy() and setters on a destroyed notification must do nothing, and scheduling one
// adds no record. A null notification raises instead, with the message "(null)".
TEST(NotificationsFromScripts, DestroyedAndNullNotifications)
{
    ScriptWorld world;
    GetNotifications().Reset();
    LocalNotification* notification = NewNotification();
    notification->Destroy();
    notification->Destroy();
    notification->set_fireDate(DateTime::get_UtcNow());
    notification->set_hasAction(true);
    notification->set_applicationIconBadgeNumber(9);
    NotificationServices::ScheduleLocalNotification(notification);
    EXPECT_TRUE(GetNotifications().GetScheduled().empty());
    EXPECT_EQ("(null)", NullNotificationMessage());
}

// Registering alone yields no token: get_deviceToken() stays null until the service has one to
// give. The requested types are recorded as passed, here 7.
TEST(NotificationsFromScripts, DeviceTokenOnlyOnceTheServiceDeliveredOne)
{
    ScriptWorld world;
    GetNotifications().Reset();
    EXPECT_EQ(nullptr, NotificationServices::get_deviceToken());
    NotificationServices::RegisterForRemoteNotificationTypes(ZanthEngine::RemoteNotificationType(7));
    EXPECT_EQ(nullptr, NotificationServices::get_deviceToken());
    EXPECT_EQ(7, GetNotifications().GetRegisteredTypes());

    GetNotifications().SetTestDeviceToken({0xde, 0xad, 0x01});
    NotificationServices::RegisterForRemoteNotificationTypes(ZanthEngine::RemoteNotificationType(7));
    System::Array* token = NotificationServices::get_deviceToken();
    ASSERT_NE(nullptr, token);
    // The managed array has one element per token byte, so three bytes give length 3.
    ASSERT_EQ(3, token->get_Length());
    EXPECT_EQ(0xde, token->Elements<uint8_t>()[0]);
    EXPECT_EQ(0x01, token->Elements<uint8_t>()[2]);
    GetNotifications().Reset();
}
