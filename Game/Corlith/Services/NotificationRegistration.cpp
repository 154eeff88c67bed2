/*
 * Picks the way a device registers for remote notifications from the operating system's
 * description. The register call reads that description, has RouteFor turn it into a route, keeps
 * the route in lastRoute and acts on it; None registers nothing.
 */
#include "Game/Corlith/Services/NotificationRegistration.h"

#include <cctype>
#include <string>

#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"

namespace Corlith
{
KVBNotificationServices::Route KVBNotificationServices::RouteFor(std::string_view operatingSystem, bool isEditor)
{
    // Answered before any parsing, so a description without a version logs no error in the editor.
    if (isEditor)
        return Route::None;
    std::string rest(operatingSystem);
    for (std::size_t at = rest.find(osNamePrefix); at != std::string::npos; at = rest.find(osNamePrefix))
        rest.erase(at, osNamePrefix.size());
    // Without a dot, find gives npos and the whole remainder is taken: "Linux 10.2" and "Linux 10"
    // both leave "10", which routes to Native.
    const std::string first = rest.substr(0, rest.find('.'));
    std::size_t digits = 0;
    while (digits < first.size() && std::isdigit(static_cast<unsigned char>(first[digits])))
        ++digits;
    // The part before the dot must be digits throughout, so "8 beta" is refused; nine digits at
    // most keep std::stoi within int.
    if (digits == 0 || digits != first.size() || digits > 9)
    {
        ZANTH_LOG_ERROR("The system's version cannot be read from \"%s\".", std::string(operatingSystem).c_str());
        return Route::None;
    }
    return std::stoi(first) < 8 ? Route::Engine : Route::Native;
}

void KVBNotificationServices::RegisterForRemoteNotificationsTypes(ZanthEngine::RemoteNotificationType types)
{
    const std::string os = Script::ToUTF8(ZanthEngine::SystemInfo::get_operatingSystem()).c_str();
    lastRoute = RouteFor(os, ZanthEngine::Application::get_isEditor());
    if (lastRoute == Route::Engine)
        ZanthEngine::NotificationServices::RegisterForRemoteNotificationTypes(types);
    else if (lastRoute == Route::Native)
        KVB_RegisterForRemoteNotifications(int32_t(types));
}

void KVBNotificationServices::KVB_RegisterForRemoteNotifications(int32_t types)
{
    // This shell keeps no per-type notification settings: the registration itself is the engine's.
    ZanthEngine::NotificationServices::RegisterForRemoteNotificationTypes(ZanthEngine::RemoteNotificationType(types));
}
} // namespace Corlith
