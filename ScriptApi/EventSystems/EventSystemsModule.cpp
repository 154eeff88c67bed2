/*
 * Registers the event system's script classes into the script API's image, once per process,
 * through a start-up function that the exported module record hands to the engine.
 */
#include "ScriptApi/EventSystems/EventSystemsModule.h"

#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/EventSystems/InputModules.h"
#include "ScriptApi/EventSystems/Raycasters.h"
#include "ScriptApi/ScriptApiModule.h"

namespace
{
void StartupEventSystems()
{
    static bool registered = false;
    Script::Image* image = GetScriptApiImage();
    // With no image yet the flag stays false, so a later start-up call can still do the
    // registration; a repeated call after that does nothing.
    if (registered || image == nullptr)
        return;
    registered = true;
    ZanthEngine::EventSystems::RegisterEventSystemClasses(image);
    ZanthEngine::EventSystems::RegisterExecuteEventsClasses(image);
    ZanthEngine::EventSystems::RegisterInputModuleClasses(image);
    ZanthEngine::EventSystems::RegisterRaycasterClasses(image);
}
} // namespace

const EngineModule kEventSystemsModule = {.name = "ScriptApi.EventSystems", .startup = &StartupEventSystems};
