/*
 * Forwards the notification calls of scripts to the platform and registers the classes that carry
 * them. Nearly every method is a thin stub that makes an internal call, found by its full managed
 * signature as text, so that text has to match the name the platform side uses. Only the fire date
 * is worked on here: it is turned from a DateTime into seconds before it is sent. A
 * LocalNotification gets its platform object when it is constructed and gives it up through
 * Destroy, which the finalizer also calls.
 */
#include "ScriptApi/NotificationsApi.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace ZanthEngine
{
// 978307200 is the number of seconds from 1970-01-01 to 2001-01-01: 11323 days of 86400 seconds.
// The 64-bit cast matters because the product with the ticks per second is far beyond 32 bits.
int64_t LocalNotification::m_NSReferenceDateTicks =
    System::DateTime::kUnixEpochTicks + int64_t(978307200) * System::DateTime::kTicksPerSecond;

void LocalNotification::set_fireDate(System::DateTime value)
{
    // The subtraction is done on integers, since a present-day tick count is too large for a
    // double to hold exactly.
    const int64_t ticks = value.ToUniversalTime().get_Ticks() - m_NSReferenceDateTicks;
    // A tick is 100 nanoseconds, so 2001-01-01 00:00:01.5 UTC leaves 15000000 ticks and sends 1.5.
    // Dates before 2001 give negative seconds.
    SetFireDate(double(ticks) / 10000000.0);
}

void LocalNotification::SetFireDate(double seconds)
{
    ZANTH_INTERNAL_CALL(void (*)(LocalNotification*, double), "ZanthEngine.LocalNotification::SetFireDate(System.Double)", this,
                        seconds);
}

void LocalNotification::set_hasAction(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(LocalNotification*, bool), "ZanthEngine.LocalNotification::set_hasAction(System.Boolean)", this,
                        value);
}

void LocalNotification::set_applicationIconBadgeNumber(int32_t value)
{
    ZANTH_INTERNAL_CALL(void (*)(LocalNotification*, int32_t),
                        "ZanthEngine.LocalNotification::set_applicationIconBadgeNumber(System.Int32)", this, value);
}

void LocalNotification::Destroy()
{
    ZANTH_INTERNAL_CALL(void (*)(LocalNotification*), "ZanthEngine.LocalNotification::Destroy()", this);
}

void LocalNotification::InitWrapper()
{
    ZANTH_INTERNAL_CALL(void (*)(LocalNotification*), "ZanthEngine.LocalNotification::InitWrapper()", this);
}

void LocalNotification::Finalize()
{
    // The exception is kept and thrown again outside the catch block, so a failing Destroy still
    // reaches the runtime. Only System::Exception pointers are held back this way.
    System::Exception* failure = nullptr;
    try
    {
        Destroy();
    }
    catch (System::Exception* exception)
    {
        failure = exception;
    }
    // The base finalizer does nothing; the failure goes on after it.
    if (failure != nullptr)
        Script::Throw(failure);
}

void NotificationServices::ScheduleLocalNotification(LocalNotification* notification)
{
    ZANTH_INTERNAL_CALL(void (*)(LocalNotification*),
                        "ZanthEngine.NotificationServices::ScheduleLocalNotification(ZanthEngine.LocalNotification)", notification);
}

void NotificationServices::RegisterForRemoteNotificationTypes(RemoteNotificationType notificationTypes)
{
    ZANTH_INTERNAL_CALL(void (*)(RemoteNotificationType),
                        "ZanthEngine.NotificationServices::RegisterForRemoteNotificationTypes(ZanthEngine.RemoteNotificationType)",
                        notificationTypes);
}

System::Array* NotificationServices::get_deviceToken()
{
    // There is no return statement because the macro itself hands back the call's result.
    ZANTH_INTERNAL_CALL(System::Array* (*)(), "ZanthEngine.NotificationServices::get_deviceToken()");
}

void RegisterNotificationsApi(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<RemoteNotificationType>(image, [](ClassBuilder<RemoteNotificationType>& c) {
        c.Name("ZanthEngine", "RemoteNotificationType");
    });
    Script::RegisterClass<LocalNotification>(image, [](ClassBuilder<LocalNotification>& c) {
        c.Name("ZanthEngine", "LocalNotification").Sealed();
        c.Field("m_Ptr", &LocalNotification::m_Ptr, Script::kFieldPrivate);
        c.StaticField("m_NSReferenceDateTicks", &LocalNotification::m_NSReferenceDateTicks, Script::kFieldPrivate);
        // Construction from a script runs Ctor and so InitWrapper, which is not registered under
        // its own name.
        ZANTH_METHOD_AS(".ctor", &LocalNotification::Ctor);
        ZANTH_METHOD(set_fireDate);
        ZANTH_METHOD(set_hasAction);
        ZANTH_METHOD(set_applicationIconBadgeNumber);
        ZANTH_METHOD(Destroy);
        c.Finalizer<&LocalNotification::Finalize>();
    });
    Script::RegisterClass<NotificationServices>(image, [](ClassBuilder<NotificationServices>& c) {
        c.Name("ZanthEngine", "NotificationServices").Sealed();
        ZANTH_METHOD(ScheduleLocalNotification);
        ZANTH_METHOD(RegisterForRemoteNotificationTypes);
        ZANTH_METHOD(get_deviceToken);
    });
}
} // namespace ZanthEngine
