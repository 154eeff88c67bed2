/*
 * Makes a scene of one bare object and leaves all further work to its SpriteProcessor component.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Screens/SpriteProcessor.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

void BuildSpriteToolScene()
{
    ZE::GameObject::New("SpriteProcessor")->AddComponent<SpriteProcessor>();
}
} // namespace Content
} // namespace Corlith
