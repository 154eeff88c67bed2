/*
 * Registers the script classes of the services, and of several screens, by calling each module's
 * own function with the same image. The order of the calls is the only logic here, and a new
 * module has to be placed by the types its fields use.
 */
#include "Game/Corlith/CorlithClasses.h"

#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Screens/MainMenuLogic.h"
#include "Game/Corlith/Screens/ReplaySelectLogic.h"
#include "Game/Corlith/Screens/SelectMazeLogic.h"
#include "Game/Corlith/Screens/SpriteProcessor.h"
#include "Game/Corlith/Services/ActivityView.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/ScreenShake.h"
#include "Game/Corlith/Services/SagePopover.h"
#include "Game/Corlith/Services/ShopAndMissions.h"
#include "Game/Corlith/Services/SmallBehaviours.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Game/Corlith/Services/UIExplosion.h"
#include "Game/Corlith/Services/Useful.h"

namespace Corlith
{
// A class goes after the classes its members use: a member's type is resolved as it is added.
void RegisterServicesClasses(Script::Image* image)
{
    RegisterSpriteClasses(image);
    RegisterTouchClasses(image);
    RegisterAudioClasses(image);
    // The shaker's fields are numbers, a vector and a pointer to its own class, so it needs none
    // of the other classes here.
    RegisterShakeClasses(image);
    RegisterRectTransformDynamicsClasses(image);
    RegisterDialogClasses(image);
    RegisterMainLogicClasses(image); // its busy dialog is a DialogActivity
    // The delegate, the two overlays and the manager are ordered inside this call.
    RegisterSceneManagerClasses(image);
    RegisterActivityViewClasses(image);
    RegisterUsefulClasses(image);
    RegisterSmallBehaviourClasses(image);
    // Shop, like SagePopover below, keeps a DialogHandler as its completion, so both come after
    // the dialog classes.
    RegisterShopAndMissionsClasses(image);
    RegisterSagePopoverClasses(image);
    RegisterTableClasses(image);
    RegisterNotificationCentralClasses(image);
    RegisterUIExplosionClasses(image);
    RegisterSpriteProcessorClasses(image);
    RegisterMainMenuClasses(image);
    RegisterReplaySelectClasses(image);
    RegisterSelectMazeClasses(image);
}
} // namespace Corlith
