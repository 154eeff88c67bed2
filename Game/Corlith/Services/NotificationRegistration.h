#pragma once

// Registration for remote notifications, routed by the system's major version: below 8 through the
// engine's notification services, from 8 on through the shell's native registration (user
// notification settings first). MainLogic's start-up calls it once with all three types.

#include <cstdint>
#include <string_view>

#include "ScriptApi/NotificationsApi.h"

namespace Corlith
{
struct KVBNotificationServices
{
    // The text removed from the system's description before its major version is read.
    static constexpr std::string_view osNamePrefix = "Linux ";

    enum class Route
    {
        None,   // the editor, or a description without a version
        Engine,
        Native,
    };
    // The route for that description of the system; None (logged) when no major version can be read.
    static Route RouteFor(std::string_view operatingSystem, bool isEditor);
    static void RegisterForRemoteNotificationsTypes(ZanthEngine::RemoteNotificationType types);
    static void KVB_RegisterForRemoteNotifications(int32_t types);
    // The last route taken (tests).
    static inline Route lastRoute = Route::None;
};
} // namespace Corlith
