#include "Game/Corlith/CorlithModule.h"

#include "Game/Corlith/CorlithClasses.h"
#include "Game/Corlith/Maze/Actions/ScenePlayModes.h"
#include "Game/Corlith/Maze/Effects/BonusCreatures.h"
#include "Game/Corlith/Maze/Effects/Explosion.h"
#include "Game/Corlith/Maze/MazeScene.h"
#include "Game/Corlith/PlayModes/PlayScreenModes.h"
#include "Game/Corlith/PlayModes/BuildLogic.h"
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
    RegisterMazeClasses(image);
    RegisterPlayModesClasses(image);
    RegisterScreensClasses(image);
    RegisterActionClasses(image);
    RegisterEffectClasses(image);
    RegisterBonusClasses(image);
    RegisterBuildClasses(image);
    // The maze world reaches the scene through these while the game runs.
    SetIMazeHost(&GetSceneMazeHost());
    SetIMazeView(&GetSceneMazeView());
    SetIPlayModes(&GetPlayScreenModes());
}

void ShutdownCorlith()
{
    SetIPlayModes(nullptr);
    SetIMazeView(nullptr);
    SetIMazeHost(nullptr);
}
} // namespace
} // namespace Corlith

const EngineModule kCorlithModule = {
    .name = "Corlith", .startup = &Corlith::RegisterCorlithClasses, .shutdown = &Corlith::ShutdownCorlith};
