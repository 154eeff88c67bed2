/*
 * Builds the start scene: a screen canvas, whose pointer is not kept, and an InitController object
 * carrying InitLogic.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Screens/InitLogic.h"
#include "Game/Corlith/Services/UIParts.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

void BuildInitScene()
{
    NewScreenCanvas();
    ZE::GameObject::New("InitController")->AddComponent<InitLogic>();
}
} // namespace Content
} // namespace Corlith
