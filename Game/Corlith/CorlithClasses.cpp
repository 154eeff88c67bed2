/*
 * Adds the game's script classes to one image by calling each group's register function in turn.
 * Nothing is computed, sorted or checked here, so the order of the calls is the whole content: a
 * member can only name a type whose group stands higher up. StartCorlith makes the image and calls
 * in once, before it puts any of the game's doors in place. A new group needs its include above
 * and its call below the groups its fields name.
 */
#include "Game/Corlith/CorlithClasses.h"

#include "Game/Corlith/Maze/Actions/ScenePlayModes.h"
#include "Game/Corlith/Maze/Effects/BonusCreatures.h"
#include "Game/Corlith/Maze/Effects/Explosion.h"
#include "Game/Corlith/Maze/MazeScene.h"
#include "Game/Corlith/PlayModes/BuildLogic.h"
#include "Game/Corlith/PlayModes/ReplayLogic.h"
#include "Game/Corlith/PlayModes/ResultLogic.h"
#include "Game/Corlith/PlayModes/SolveLogic.h"
#include "Game/Corlith/Screens/CharacterSelectLogic.h"
#include "Game/Corlith/Screens/FindFriendsLogic.h"
#include "Game/Corlith/Screens/FirstLogic.h"
#include "Game/Corlith/Screens/FriendDetailLogic.h"
#include "Game/Corlith/Screens/InitLogic.h"
#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Screens/MainMenuLogic.h"
#include "Game/Corlith/Screens/ReplaySelectLogic.h"
#include "Game/Corlith/Screens/SelectMazeLogic.h"
#include "Game/Corlith/Screens/SpriteProcessor.h"
#include "Game/Corlith/Screens/ViewPrizesLogic.h"
#include "Game/Corlith/Screens/WelcomeLogic.h"
#include "Game/Corlith/Services/ActivityView.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SagePopover.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/ScreenShake.h"
#include "Game/Corlith/Services/ShopAndMissions.h"
#include "Game/Corlith/Services/SmallBehaviours.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/TopBar.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Game/Corlith/Services/UIExplosion.h"
#include "Game/Corlith/Services/Useful.h"

namespace Corlith
{
// The one list of the game's classes. A class goes after the classes its members use: a member's type
// is resolved as it is added, so the services come before the screens and play modes whose fields hold
// them.
void RegisterCorlithClasses(Script::Image* image)
{
    // With no group of the game above it, this one can only rely on classes from outside this
    // list.
    RegisterSpriteClasses(image);
    RegisterTouchClasses(image);
    RegisterAudioClasses(image);
    RegisterShakeClasses(image);
    RegisterRectTransformDynamicsClasses(image);
    RegisterDialogClasses(image);
    RegisterPlayerRecordClasses(image);
    RegisterMainLogicClasses(image); // its busy dialog is a DialogActivity
    // From here down the groups can have fields of the dialog, player record and main logic types
    // registered above.
    RegisterSceneManagerClasses(image);
    RegisterActivityViewClasses(image);
    RegisterUsefulClasses(image);
    RegisterSmallBehaviourClasses(image);
    RegisterShopAndMissionsClasses(image);
    RegisterSagePopoverClasses(image);
    RegisterTableClasses(image);
    RegisterNotificationCentralClasses(image);
    RegisterUIExplosionClasses(image);
    RegisterSpriteProcessorClasses(image);
    RegisterMainMenuClasses(image);
    RegisterReplaySelectClasses(image);
    RegisterSelectMazeClasses(image);
    // The maze's own classes come ahead of the solve, replay and result groups, and of the
    // actions, effects and build groups further down, so those can hold mazes and items as
    // members.
    RegisterMazeClasses(image);
    RegisterSolveClasses(image);
    RegisterReplayClasses(image);
    RegisterResultClasses(image);
    RegisterTopBarClasses(image);
    RegisterFirstClasses(image);
    RegisterInitClasses(image);
    RegisterWelcomeClasses(image);
    RegisterCharacterSelectClasses(image);
    RegisterViewPrizesClasses(image);
    RegisterFindFriendsClasses(image);
    RegisterFriendDetailClasses(image);
    RegisterActionClasses(image);
    RegisterEffectClasses(image);
    RegisterBonusClasses(image);
    // Last in the list, so by the rule above no other group may have a member of a build type. A
    // group that comes to need one has to move below this call.
    RegisterBuildClasses(image);
}
} // namespace Corlith
