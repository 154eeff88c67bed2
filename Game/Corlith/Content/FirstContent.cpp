/*
 * The "First" scene is a single controller object with FirstLogic, and builds no canvas here.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Screens/FirstLogic.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

void BuildFirstScene() { ZE::GameObject::New("FirstController")->AddComponent<FirstLogic>(); }
} // namespace Content
} // namespace Corlith
