#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <typeinfo>

#include "Classes/AppController.h"
#include "Classes/Tests/PlayerEngineOnce.h"
#include "Game/Corlith/Maze/Actions/ActionResolver.h"
#include "Game/Backend/GS.h"
#include "Game/Backend/GemStackConsole.h"
#include "Game/Backend/GemStackSettings.h"
#include "Game/Backend/GemStackTestUI.h"
#include "Game/Corlith/Maze/MazeWorld.h"
#include "Game/Corlith/Services/SceneLoading.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/TextLibrary.h"
#include "Foundation/Files/File.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/PlatformServices.h"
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
#include "Runtime/Camera/Camera.h"
#include "Runtime/Lighting/LightDecorations.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/PlatformLayer/DeferredScriptEvents.h"
#include "Runtime/PlatformLayer/PlatformScreenManager.h"
#include "Runtime/PlatformLayer/URLOpening.h"
#include "Runtime/Text/SystemFontTable.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/PersistentObjectProvider.h"
#include "Runtime/ObjectModel/SceneHooks.h"
#include "Runtime/ObjectModel/ScriptingObjectHooks.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/UserAuthorization.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/StreamingPlatform.h"
#include "Runtime/Text/Font.h"
#include "ScriptApi/Analytics/UploadCredential.h"
#include "ScriptApi/SocialPlatforms/GameCenterService.h"

namespace
{
// A door is open when something other than its do-nothing default answers.
template<class Interface, Interface& (*Get)()>
bool IsOpenDoor()
{
    return typeid(Get()) != typeid(Interface);
}

// Every door one module offers another, and who opens it in the player:
// - kInstalled: the module of the player's list that installs it (it is listed and the door is open);
// - kNotYet: the module that will install it, not listed yet (or "Module/Class": the class of a listed
//   module that will, not built yet), so the door is shut;
// - kOwnDefault: the door's default is the owning module's own answer (a kit's, without a module) and
//   only tests install another.
// A door left shut while its installer is listed, or open while the table says nobody installs it,
// fails below: add a new door here. (The persistent manager, the files' door, is made when the player
// opens its data folder, not by a module.) scripts/check-doors fails on a door slot with neither a row
// here nor an entry in kDoorsTestedElsewhere.
enum class Opener
{
    kInstalled,
    kNotYet,
    kOwnDefault,
};
struct PlayerDoor
{
    const char* door;
    Opener opener;
    const char* module;
    bool (*isOpen)();
};

const PlayerDoor kPlayerDoors[] = {
    {"IRendering", Opener::kInstalled, "Camera", &IsOpenDoor<IRendering, GetIRendering>},
    // The rendering paths' loop and a skybox camera's sky; tests swap in other loops.
    {"ICameraRenderLoop", Opener::kInstalled, "Camera", &IsOpenDoor<ICameraRenderLoop, GetICameraRenderLoop>},
    {"ICameraSkybox", Opener::kInstalled, "Camera", &IsOpenDoor<ICameraSkybox, GetICameraSkybox>},
    {"IBatchRendering", Opener::kInstalled, "Camera", &IsOpenDoor<IBatchRendering, GetIBatchRendering>},
    // Lights' halos and flares are drawn by the cameras.
    {"ILightDecorations", Opener::kInstalled, "Camera", &IsOpenDoor<ILightDecorations, GetILightDecorations>},
    // The GUI layer's elements are drawn over each camera.
    {"ICameraOverlay", Opener::kInstalled, "GUILayer", &IsOpenDoor<ICameraOverlay, GetICameraOverlay>},
    {"IColorSpace", Opener::kInstalled, "Player", &IsOpenDoor<IColorSpace, GetIColorSpace>},
    {"IManagerFiles", Opener::kInstalled, "Player", &IsOpenDoor<IManagerFiles, GetIManagerFiles>},
    {"IDelayedCallClock", Opener::kInstalled, "Player", &IsOpenDoor<IDelayedCallClock, GetIDelayedCallClock>},
    {"IApplicationKeyText", Opener::kInstalled, "Player", &IsOpenDoor<IApplicationKeyText, GetIApplicationKeyText>},
    {"IGlslProgramBuilder", Opener::kInstalled, "GfxDevice.opengles", &IsOpenDoor<IGpuProgramBuilder, GetIGlslProgramBuilder>},
    {"IShaders", Opener::kInstalled, "Materials", &IsOpenDoor<IShaders, GetIShaders>},
    {"ITextures", Opener::kInstalled, "Textures", &IsOpenDoor<ITextures, GetITextures>},
    {"IScreen", Opener::kInstalled, "Textures", &IsOpenDoor<IScreen, GetIScreen>},
    {"ISprites", Opener::kInstalled, "Sprites", &IsOpenDoor<ISprites, GetISprites>},
    {"IProceduralMaterials", Opener::kInstalled, "ProceduralMaterials", &IsOpenDoor<IProceduralMaterials, GetIProceduralMaterials>},
    {"IText", Opener::kInstalled, "Text", &IsOpenDoor<IText, GetIText>},
    // A rebuilt font texture is told to the managed Font class by the text module's own default.
    {"IFontTextureListener", Opener::kOwnDefault, "Text", &IsOpenDoor<IFontTextureListener, GetIFontTextureListener>},
    // fontconfig's folders and the extra fallback family; tests give fixture folders.
    {"IFontPlatform", Opener::kOwnDefault, "Text", &IsOpenDoor<IFontPlatform, GetIFontPlatform>},
    {"ITextMeshes", Opener::kInstalled, "Renderers", &IsOpenDoor<ITextMeshes, GetITextMeshes>},
    {"IInput", Opener::kInstalled, "Input", &IsOpenDoor<IInput, GetIInput>},
    {"ISceneScripting", Opener::kInstalled, "ScriptBehaviours", &IsOpenDoor<ISceneScripting, GetISceneScripting>},
    {"IScriptingObjects", Opener::kInstalled, "ScriptBehaviours", &IsOpenDoor<IScriptingObjects, GetIScriptingObjects>},
    {"IAssetBundleScripting", Opener::kInstalled, "ScriptBehaviours",
     &IsOpenDoor<IAssetBundleScripting, GetIAssetBundleScripting>},
    {"IBuiltinResourceScripting", Opener::kInstalled, "ScriptBehaviours",
     &IsOpenDoor<IBuiltinResourceScripting, GetIBuiltinResourceScripting>},
    {"IGUI", Opener::kInstalled, "IMGUI", &IsOpenDoor<IGUI, GetIGUI>},
    // The authorization dialog's behaviour: the scripts' GUI.
    {"IAuthorizationDialogScripting", Opener::kInstalled, "ScriptApi.IMGUI",
     &IsOpenDoor<IAuthorizationDialogScripting, GetIAuthorizationDialogScripting>},
    // Rect transforms kept through reparenting: the canvases.
    {"ISceneCanvas", Opener::kInstalled, "UI", &IsOpenDoor<ISceneCanvas, GetISceneCanvas>},
    {"ITouchInput", Opener::kInstalled, "PlatformLayer", &IsOpenDoor<ITouchInput, GetITouchInput>},
    {"IPlatform", Opener::kInstalled, "PlatformLayer", &IsOpenDoor<IPlatform, GetIPlatform>},
    // The desktop's program opens addresses; the scripts hear the deferred events.
    {"IURLOpener", Opener::kOwnDefault, "PlatformLayer", &IsOpenDoor<IURLOpener, GetIURLOpener>},
    {"IDeferredScriptEventSink", Opener::kOwnDefault, "PlatformLayer",
     &IsOpenDoor<IDeferredScriptEventSink, GetIDeferredScriptEventSink>},
    {"IAudio", Opener::kInstalled, "Audio", &IsOpenDoor<IAudio, GetIAudio>},
    // The engine API holds the managed collision classes and answers the collisions' script objects.
    {"ICollisionScripting", Opener::kInstalled, "ScriptApi", &IsOpenDoor<ICollisionScripting, GetICollisionScripting>},
    {"ICollision2DScripting", Opener::kInstalled, "ScriptApi", &IsOpenDoor<ICollision2DScripting, GetICollision2DScripting>},
    {"IPhysics", Opener::kInstalled, "Physics", &IsOpenDoor<IPhysics, GetIPhysics>},
    {"IRaycast", Opener::kInstalled, "Physics", &IsOpenDoor<IRaycast, GetIRaycast>},
    {"ITerrainManager", Opener::kInstalled, "Terrain", &IsOpenDoor<ITerrainManager, GetITerrainManager>},
    {"IMetalProgramBuilder", Opener::kInstalled, "GfxDevice.metal", &IsOpenDoor<IGpuProgramBuilder, GetIMetalProgramBuilder>},
    // The skeleton services of skinned meshes: the animator's module.
    {"IAnimation", Opener::kInstalled, "Animation", &IsOpenDoor<IAnimation, GetIAnimation>},
    // The CPU skinning of skinned meshes: the renderers, with their skinned mesh renderer.
    {"IGfxSkinning", Opener::kInstalled, "Renderers", &IsOpenDoor<IGfxSkinning, GetIGfxSkinning>},
    // The system's game service: none on this platform, the social platform's requests say "not supported".
    {"IGameCenterService", Opener::kNotYet, "GameService", &IsOpenDoor<IGameCenterService, GetIGameCenterService>},
    // The legacy animation's states for the networking.
    {"IAnimationStateNetworkProvider", Opener::kInstalled, "Animation",
     &IsOpenDoor<IAnimationStateNetworkProvider, GetIAnimationStateNetworkProvider>},
    // Script methods marked as remote calls reach the network peer's registry.
    {"IRPCMethodObserver", Opener::kInstalled, "Networking", &IsOpenDoor<IRPCMethodObserver, GetIRPCMethodObserver>},
    // The foundation's preferences in memory; the shell (and tests) install a store over a file.
    {"IPreferenceStore", Opener::kOwnDefault, "Foundation", &IsOpenDoor<IPreferenceStore, GetIPreferenceStore>},
    // A file's streams come from fopen; the file tests install openers that count attempts.
    {"IFileOpener", Opener::kOwnDefault, "Foundation", &IsOpenDoor<IFileOpener, GetIFileOpener>},
    // Exceptions nobody can catch: the script runtime kit logs them until the scripting layer, started
    // with the runtime, logs them as script exceptions.
    {"IUnhandledExceptionHandler", Opener::kInstalled, "Scripting",
     &IsOpenDoor<Script::IUnhandledExceptionHandler, Script::GetIUnhandledExceptionHandler>},
    // The script runtime kit's system clock; tests and the play session install fixed ones.
    {"IWallClock", Opener::kOwnDefault, nullptr, &IsOpenDoor<System::IWallClock, System::GetIWallClock>},
    // The backend's console draws through the immediate-mode GUI's layout.
    {"IConsoleGui", Opener::kInstalled, "Backend", &IsOpenDoor<IConsoleGui, GetIConsoleGui>},
    // The backend's settings asset is read from the game's resources by its engine binding.
    {"IGemStackSettingsLoader", Opener::kInstalled, "Backend",
     &IsOpenDoor<IGemStackSettingsLoader, GetIGemStackSettingsLoader>},
    // Nobody in the player hears the backend's availability; the session tests do.
    {"IGemStackAvailability", Opener::kOwnDefault, "Backend",
     &IsOpenDoor<IGemStackAvailability, GetIGemStackAvailability>},
    {"IMazeHost", Opener::kInstalled, "Corlith", &IsOpenDoor<Corlith::IMazeHost, Corlith::GetIMazeHost>},
    {"IMazeView", Opener::kInstalled, "Corlith", &IsOpenDoor<Corlith::IMazeView, Corlith::GetIMazeView>},
    {"IPlayModes", Opener::kInstalled, "Corlith", &IsOpenDoor<Corlith::IPlayModes, Corlith::GetIPlayModes>},
    // The engine's level loading; the game's tests record the scenes asked for.
    {"ISceneLoading", Opener::kOwnDefault, "Corlith", &IsOpenDoor<Corlith::ISceneLoading, Corlith::GetISceneLoading>},
    // The usage analytics go under the game's logged-in player.
    {"IUploadCredential", Opener::kInstalled, "Corlith",
     &IsOpenDoor<ZanthEngine::Analytics::IUploadCredential, ZanthEngine::Analytics::GetIUploadCredential>},
    // The item actions' resolver stands as the default; benchmarks and fuzzing put it back explicitly.
    {"IActionResolver", Opener::kOwnDefault, "Corlith",
     &IsOpenDoor<Corlith::IActionResolver, Corlith::GetIActionResolver>},
};

// Doors whose opener is no module of the list, tested by the named test instead of a row.
const char* const kDoorsTestedElsewhere[] = {
    "IGfxDevice",           // WithoutADeviceTheNullDeviceStandsAndThePlayerSeesNone: the shell makes the device
    "IShell",               // TheShellDoorIsOpenedByTheApplicationControllerForItsLife
    "IWindowStateListener", // the application controller while it runs a window (AppControllerTests)
    "IPresentHook",         // the application controller while its surface exists (TourTests: the frames it keeps)
    "IConsolePrint",        // the shell's console mirror (InstallConsoleMirror); LogMessage tests record it
    "ILogPreprocess",       // the loaded script class manager's (ScriptManagerLogStack)
    // the access layer's images and wrapper classes: the script class manager once it is loaded (the
    // scripting tests' manager, ScriptingTestMain)
    "IScriptingManagerAccess",
    // the persistent manager, made when the player opens its data folder (InstanceIDTests, TransferStreamTests)
    "IPersistentObjectProvider",
};

// Whether the table's "Module" or "Module/Class" has arrived: the module is listed (and the class built).
bool HasArrived(const std::string& module);

bool IsPlayerModuleListed(const char* name)
{
    for (int i = 0; i < GetEngineModuleCount(); ++i)
        if (std::strcmp(GetEngineModule(i)->name, name) == 0)
            return true;
    return false;
}

bool HasArrived(const std::string& module)
{
    const size_t slash = module.find('/');
    if (slash == std::string::npos)
        return IsPlayerModuleListed(module.c_str());
    if (!IsPlayerModuleListed(module.substr(0, slash).c_str()))
        return false;
    const ClassRecord* record = Object::FindClassRecord(Object::StringToClassID(module.c_str() + slash + 1));
    return record != nullptr && record->size != 0;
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
        switch (door.opener)
        {
        case Opener::kInstalled:
            EXPECT_TRUE(IsPlayerModuleListed(door.module)) << door.door << ": " << door.module << " is not listed";
            EXPECT_TRUE(door.isOpen()) << door.door << " is left shut though " << door.module << " is listed";
            break;
        case Opener::kNotYet:
            EXPECT_FALSE(HasArrived(door.module))
                << door.door << ": " << door.module << " is listed now: make it install the door and say so here";
            EXPECT_FALSE(door.isOpen()) << door.door << " is open: name its installer here";
            break;
        case Opener::kOwnDefault:
            if (door.module != nullptr)
            {
                EXPECT_TRUE(IsPlayerModuleListed(door.module)) << door.door << ": " << door.module << " is not listed";
            }
            break;
        }
    }
}

// Each door has one row, and none is both in the table and tested elsewhere.
TEST_F(PlayerDoors, EveryDoorHasOneRow)
{
    std::set<std::string> names;
    for (const PlayerDoor& door : kPlayerDoors)
        EXPECT_TRUE(names.insert(door.door).second) << door.door << " has two rows";
    for (const char* door : kDoorsTestedElsewhere)
        EXPECT_TRUE(names.insert(door).second) << door << " has a row and is said to be tested elsewhere";
}

TEST_F(PlayerDoors, TheGLESModuleOffersBothOpenGLESDevicesToTheDeviceCreation)
{
    ASSERT_TRUE(IsPlayerModuleListed("GfxDevice.opengles"));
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
