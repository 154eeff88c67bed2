#include "Game/Corlith/CorlithModule.h"

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/ScriptApiModule.h"

namespace Corlith
{
// The image the game's classes live in; the game data's script manager lists it.
constexpr const char* kImageName = "Corlith.dll";

namespace
{
void RegisterCorlithClasses()
{
    static bool registered = false;
    if (registered || GetScriptApiImage() == nullptr)
        return;
    registered = true;
    Script::CreateImage(kImageName);
}
} // namespace
} // namespace Corlith

const EngineModule kCorlithModule = {.name = "Corlith", .startup = &Corlith::RegisterCorlithClasses};
