#include "Game/Corlith/CorlithClasses.h"

#include "Platform/ScriptRuntime/Registration.h"

namespace Corlith
{
void RegisterServicesClasses(Script::Image* image)
{
    (void)image;
}
} // namespace Corlith
