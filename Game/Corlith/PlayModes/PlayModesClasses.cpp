/*
 * Registers the script classes of the solve, replay and result screens, in that order, with the
 * caller's image.
 */
#include "Game/Corlith/CorlithClasses.h"
#include "Game/Corlith/PlayModes/ReplayLogic.h"
#include "Game/Corlith/PlayModes/ResultLogic.h"
#include "Game/Corlith/PlayModes/SolveLogic.h"

namespace Corlith
{
void RegisterPlayModesClasses(Script::Image* image)
{
    RegisterSolveClasses(image);
    RegisterReplayClasses(image);
    RegisterResultClasses(image);
}
} // namespace Corlith
