/*
 * Hooks the canvas update registry's script registration into engine startup.
 */
#include "ScriptApi/UI/UIGraphicsModule.h"

#include "ScriptApi/ScriptApiModule.h"
#include "ScriptApi/UI/CanvasUpdateRegistry.h"

namespace
{
void StartupUIGraphics()
{
    static bool registered = false;
    Script::Image* image = GetScriptApiImage();
    if (registered || image == nullptr)
        return;
    // Set only once an image exists, so a start without one can be tried again.
    registered = true;
    ZanthEngine::UI::RegisterCanvasUpdateRegistry(image);
}
} // namespace

const EngineModule kUIGraphicsModule = {.name = "UIGraphics", .startup = &StartupUIGraphics};
