/*
 * Builds the find friends scene from the list layout it shares with the friend detail scene, then
 * adds the controller that drives the list.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/GameUIPrefabs.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/FindFriendsLogic.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

void BuildFindFriendsScene()
{
    Table* table = FriendsListScene();
    // The table is assigned after AddComponent returns, so the field isn't set while AddComponent
    // runs.
    ZE::GameObject::New("FindFriendsController")->AddComponent<FindFriendsLogic>()->table = table;
}
} // namespace Content
} // namespace Corlith
