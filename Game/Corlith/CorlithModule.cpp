/*
 * Ties the game to the engine's module life: start-up registers the classes and plugs the game's
 * own objects into the maze, play mode and analytics doors, and shutdown empties those doors
 * again.
 */
#include "Game/Corlith/CorlithModule.h"

#include "Game/Corlith/CorlithClasses.h"
#include "Game/Corlith/Maze/Actions/ScenePlayModes.h"
#include "Game/Corlith/Maze/MazeScene.h"
#include "Game/Corlith/PlayModes/PlayScreenModes.h"
#include "Game/Corlith/Services/Usage.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Analytics/UploadCredential.h"
#include "ScriptApi/ScriptApiModule.h"

namespace Corlith
{
namespace
{
void StartCorlith()
{
    static bool registered = false;
    // The flag is set only past this check, so a start-up that finds no engine image leaves it
    // false and a later call can still register.
    if (registered || GetScriptApiImage() == nullptr)
        return;
    registered = true;
    Script::Image* image = Script::CreateImage(kImageName);
    RegisterCorlithClasses(image);
    // The maze world reaches the scene through these while the game runs.
    SetIMazeHost(&GetSceneMazeHost());
    SetIMazeView(&GetSceneMazeView());
    SetIPlayModes(&GetPlayScreenModes());
    // The usage analytics go under the logged-in player.
    ZanthEngine::Analytics::SetIUploadCredential(&GetUsageAccount());
}

void ShutdownCorlith()
{
    // Emptied in the reverse of the order StartCorlith filled them.
    ZanthEngine::Analytics::SetIUploadCredential(nullptr);
    SetIPlayModes(nullptr);
    SetIMazeView(nullptr);
    SetIMazeHost(nullptr);
}
} // namespace
} // namespace Corlith

const EngineModule kCorlithModule = {
    .name = "Corlith", .startup = &Corlith::StartCorlith, .shutdown = &Corlith::ShutdownCorlith};
