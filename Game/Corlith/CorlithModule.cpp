#include "Game/Corlith/CorlithModule.h"

#include "Game/Corlith/CorlithClasses.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/ScriptApiModule.h"

namespace Corlith
{
namespace
{
void RegisterCorlithClasses()
{
    static bool registered = false;
    if (registered || GetScriptApiImage() == nullptr)
        return;
    registered = true;
    Script::Image* image = Script::CreateImage(kImageName);
    RegisterServicesClasses(image);
}
} // namespace
} // namespace Corlith

const EngineModule kCorlithModule = {.name = "Corlith", .startup = &Corlith::RegisterCorlithClasses};
