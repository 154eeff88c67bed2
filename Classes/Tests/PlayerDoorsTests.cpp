#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>

#include "Classes/AppController.h"
#include "Classes/Tests/PlayerEngineOnce.h"
#include "Game/Corlith/Maze/Actions/ActionResolver.h"
#include "Game/Corlith/Maze/MazeWorld.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ModuleInterfaces/PlatformInterface.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/PlatformLayer/PlatformScreenManager.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/SceneHooks.h"
#include "Runtime/ObjectModel/ScriptingObjectHooks.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/UserAuthorization.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/StreamingPlatform.h"
#include "Runtime/Text/Font.h"
#include "ScriptApi/SocialPlatforms/GameCenterService.h"

namespace
{
// A door is open when something other than its do-nothing default answers.
template<class Interface, Interface& (*Get)()>
bool IsOpenDoor()
{
    return typeid(Get()) != typeid(Interface);
}

// Every door one module offers another, and who opens it in the player: the module that installs it,
// or (no installer yet) the module whose arrival must open it. A door left shut while its installer is
// listed, or open while the table says nobody installs it, fails below: add a new door here. (The
// persistent manager, the files' door, is made when the player opens its data folder, not by a module.)
struct PlayerDoor
{
    const char* door;
    const char* installedBy;  // the module of the player's list that installs it
    const char* defaultUntil; // without an installer: the module that will install it
    bool (*isOpen)();
};

const PlayerDoor kPlayerDoors[] = {
    {"IRendering", "Camera", nullptr, &IsOpenDoor<IRendering, GetIRendering>},
    {"IBatchRendering", "Camera", nullptr, &IsOpenDoor<IBatchRendering, GetIBatchRendering>},
    {"IColorSpace", "Player", nullptr, &IsOpenDoor<IColorSpace, GetIColorSpace>},
    {"IManagerFiles", "Player", nullptr, &IsOpenDoor<IManagerFiles, GetIManagerFiles>},
    {"IDelayedCallClock", "Player", nullptr, &IsOpenDoor<IDelayedCallClock, GetIDelayedCallClock>},
    {"IApplicationKeyText", "Player", nullptr, &IsOpenDoor<IApplicationKeyText, GetIApplicationKeyText>},
    {"IGlslProgramBuilder", "GfxGLES", nullptr, &IsOpenDoor<IGpuProgramBuilder, GetIGlslProgramBuilder>},
    {"IShaders", "Materials", nullptr, &IsOpenDoor<IShaders, GetIShaders>},
    {"ITextures", "Textures", nullptr, &IsOpenDoor<ITextures, GetITextures>},
    {"IScreen", "Textures", nullptr, &IsOpenDoor<IScreen, GetIScreen>},
    {"ISprites", "Sprites", nullptr, &IsOpenDoor<ISprites, GetISprites>},
    {"IText", "Text", nullptr, &IsOpenDoor<IText, GetIText>},
    {"ITextMeshes", "Renderers", nullptr, &IsOpenDoor<ITextMeshes, GetITextMeshes>},
    {"IInput", "Input", nullptr, &IsOpenDoor<IInput, GetIInput>},
    {"ISceneScripting", "ScriptBehaviours", nullptr, &IsOpenDoor<ISceneScripting, GetISceneScripting>},
    {"IScriptingObjects", "ScriptBehaviours", nullptr, &IsOpenDoor<IScriptingObjects, GetIScriptingObjects>},
    {"IAssetBundleScripting", "ScriptBehaviours", nullptr, &IsOpenDoor<IAssetBundleScripting, GetIAssetBundleScripting>},
    {"IBuiltinResourceScripting", "ScriptBehaviours", nullptr,
     &IsOpenDoor<IBuiltinResourceScripting, GetIBuiltinResourceScripting>},
    {"IGUI", "IMGUI", nullptr, &IsOpenDoor<IGUI, GetIGUI>},
    // The authorization dialog's behaviour: the scripts' GUI.
    {"IAuthorizationDialogScripting", "ScriptIMGUI", nullptr,
     &IsOpenDoor<IAuthorizationDialogScripting, GetIAuthorizationDialogScripting>},
    // Rect transforms kept through reparenting: the canvases.
    {"ISceneCanvas", "UI", nullptr, &IsOpenDoor<ISceneCanvas, GetISceneCanvas>},
    {"ITouchInput", "PlatformLayer", nullptr, &IsOpenDoor<ITouchInput, GetITouchInput>},
    {"IPlatform", "PlatformLayer", nullptr, &IsOpenDoor<IPlatform, GetIPlatform>},
    {"IAudio", "Audio", nullptr, &IsOpenDoor<IAudio, GetIAudio>},
    // The engine API answers the 2D collisions' script objects; 3D physics joins its own collisions to it.
    {"IPhysics", "ScriptApi", nullptr, &IsOpenDoor<IPhysics, GetIPhysics>},
    {"IRaycast", nullptr, "Physics", &IsOpenDoor<IRaycast, GetIRaycast>},
    {"ITerrainManager", nullptr, "Terrain", &IsOpenDoor<ITerrainManager, GetITerrainManager>},
    {"IMetalProgramBuilder", nullptr, "GfxMetal", &IsOpenDoor<IGpuProgramBuilder, GetIMetalProgramBuilder>},
    {"IAnimation", nullptr, "Animation", &IsOpenDoor<IAnimation, GetIAnimation>},
    // The CPU skinning of skinned meshes.
    {"IGfxSkinning", nullptr, "Animation", &IsOpenDoor<IGfxSkinning, GetIGfxSkinning>},
    // The system's game service: none on this platform, the social platform's requests say "not supported".
    {"IGameCenterService", nullptr, "GameService", &IsOpenDoor<IGameCenterService, GetIGameCenterService>},
    {"IAnimationStateNetworkProvider", nullptr, "Networking",
     &IsOpenDoor<IAnimationStateNetworkProvider, GetIAnimationStateNetworkProvider>},
    {"IMazeHost", "Corlith", nullptr, &IsOpenDoor<Corlith::IMazeHost, Corlith::GetIMazeHost>},
    {"IMazeView", "Corlith", nullptr, &IsOpenDoor<Corlith::IMazeView, Corlith::GetIMazeView>},
    {"IPlayModes", "Corlith", nullptr, &IsOpenDoor<Corlith::IPlayModes, Corlith::GetIPlayModes>},
};

bool IsPlayerModuleListed(const char* name)
{
    for (int i = 0; i < GetEngineModuleCount(); ++i)
        if (std::strcmp(GetEngineModule(i)->name, name) == 0)
            return true;
    return false;
}

// The player's engine, started as the player starts it (batch mode: no device).
class PlayerDoors : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartPlayerEngineOnce(); }
};
} // namespace

TEST_F(PlayerDoors, EveryDoorIsOpenedByTheModuleTheTableNamesOrStaysShutUntilItExists)
{
    for (const PlayerDoor& door : kPlayerDoors)
    {
        if (door.installedBy != nullptr)
        {
            EXPECT_TRUE(IsPlayerModuleListed(door.installedBy)) << door.door << ": " << door.installedBy << " is not listed";
            EXPECT_TRUE(door.isOpen()) << door.door << " is left shut though " << door.installedBy << " is listed";
        }
        else
        {
            EXPECT_FALSE(IsPlayerModuleListed(door.defaultUntil))
                << door.door << ": " << door.defaultUntil << " is listed now: make it install the door and say so here";
            EXPECT_FALSE(door.isOpen()) << door.door << " is open: name its installer here";
        }
    }
}

TEST_F(PlayerDoors, TheGLESModuleOffersBothOpenGLESDevicesToTheDeviceCreation)
{
    ASSERT_TRUE(IsPlayerModuleListed("GfxGLES"));
    EXPECT_TRUE(HasGfxDeviceMaker(kGfxRendererOpenGLES30));
    EXPECT_TRUE(HasGfxDeviceMaker(kGfxRendererOpenGLES20)) << "the player's fallback where ES 3 cannot be had";
}

TEST_F(PlayerDoors, WithoutADeviceTheNullDeviceStandsAndThePlayerSeesNone)
{
    EXPECT_FALSE(HasGfxDevice());
    EXPECT_EQ(&GetGfxDevice(), &GetNullGfxDevice());
    EXPECT_FALSE((IsOpenDoor<IGfxDevice, GetIGfxDevice>())) << "the device door opens with a real device only";
}

// The shell's door is no module's: the application controller opens it for its life, so a player built
// without it (the tools, these tests) sees the default.
TEST_F(PlayerDoors, TheShellDoorIsOpenedByTheApplicationControllerForItsLife)
{
    EXPECT_FALSE((IsOpenDoor<IShell, GetIShell>()));
    {
        ZanthAppController controller{AppLaunchSettings()};
        EXPECT_EQ(&GetIShell(), &controller);
        EXPECT_EQ(ZanthSelectedRenderingAPI(), 0) << "no API before launching";
        // An address posts its notification with only the keys given.
        NotificationInfo heard;
        NotificationCenter::Default().AddObserver(&heard, kZanthOnOpenURL, [&](const Notification& n) { heard = n.userInfo; });
        EXPECT_TRUE(controller.OpenURL("corlith://maze", nullptr, nullptr));
        NotificationCenter::Default().RemoveObserver(&heard);
        EXPECT_EQ(heard, (NotificationInfo{{"url", "corlith://maze"}}));
    }
    EXPECT_FALSE((IsOpenDoor<IShell, GetIShell>()));
}

// The screen is what the shell reports: the platform layer's screen manager replaces the plain one.
TEST_F(PlayerDoors, TheScreenManagerIsThePlatformLayersOwn)
{
    EXPECT_NE(dynamic_cast<PlatformScreenManager*>(GetScreenManagerPtr()), nullptr);
}
