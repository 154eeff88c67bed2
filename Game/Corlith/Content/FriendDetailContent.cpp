/*
 * Builds the friend detail scene: the same list layout as find friends, driven by a
 * FriendDetailLogic instead.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/GameUIPrefabs.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/FriendDetailLogic.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

void BuildFriendDetailScene()
{
    Table* table = FriendsListScene();
    // The logic gets the table directly, so it needn't search the scene for it; the layout must
    // therefore be built first.
    ZE::GameObject::New("FriendDetailController")->AddComponent<FriendDetailLogic>()->table = table;
}
} // namespace Content
} // namespace Corlith
