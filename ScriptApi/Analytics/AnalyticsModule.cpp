#include "ScriptApi/Analytics/AnalyticsModule.h"

#include "ScriptApi/Analytics/Transport.h"
#include "ScriptApi/Analytics/ZanthAnalytics.h"
#include "ScriptApi/ScriptApiModule.h"

namespace
{
void StartupAnalytics()
{
    static bool registered = false;
    Script::Image* image = GetScriptApiImage();
    if (registered || image == nullptr)
        return;
    registered = true;
    Script::RegisterClass<ZanthEngine::Analytics::GameObserver>(image);
    ZanthEngine::Analytics::RegisterAnalyticsCoroutineHost(image);
}

void ShutdownAnalytics() { ZanthEngine::Analytics::ZanthAnalytics::Shutdown(); }
} // namespace

const EngineModule kAnalyticsModule = {.name = "ScriptApi.Analytics", .startup = &StartupAnalytics, .shutdown = &ShutdownAnalytics};
