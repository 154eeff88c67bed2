/*
 * Takes the player process from its first step to its last. PlayerInitializeProcess starts memory,
 * scripting and modules; PlayerInitEngineNoGraphics opens the data folder and preloads the
 * managers; PlayerInitEngineGraphics completes the parts that need a device, and
 * PlayerLoadFirstLevel loads the level. Pause, focus and quit requests are turned into messages to
 * all game objects in between. PlayerCleanup asks the scripts whether to quit and then tears the
 * engine down, and PlayerShutdownProcess stops the modules, at the latest from the exit handler.
 * Flags at the top record which steps have run.
 */
#include "Runtime/Player/PlayerStartup.h"

#include <cstdlib>

#include "Runtime/AssetFiles/DataFileFault.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFile.h"
#include "Runtime/AssetFiles/SerializedFileFormat.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Strings/StringUtility.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Foundation/Threads/MainThread.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/GlobalCallbacks.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ModuleInterfaces/PlatformInterface.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerScripting.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/PreloadOperations.h"
#include "Runtime/Player/Screenshots.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
constexpr int kHideFlagDontUnload = 4;
// Data built by releases up to this one get no focus messages.
constexpr const char* kFirstReleaseWithFocusMessages = "0.9.0f1";

bool gProcessInitialized = false;
bool gEngineGraphicsInitialized = false;
int gPauseState = kPlayerRunning;
// Afterwards 1 when focus messages are sent and 0 when they are not.
int gFocusGate = -1; // -1 until the first focus change

void ExitHandler() { PlayerShutdownProcess(); }

void SendToEveryone(const MessageIdentifier& message, MessageData& data)
{
    // Without active game object lists there is nobody to receive the message, so it is dropped.
    if (GetActiveGameObjectLists() != nullptr)
        SendMessageToEveryone(message, data);
}

// One pass over a snapshot of every live object; each id is looked up again when visited.
template<class Visit>
void ForEachLiveObject(Visit visit)
{
    // The visitors destroy objects, and destroying one can take others with it. Working from
    // copied ids keeps the iteration valid, and an id whose object has gone meanwhile resolves to
    // null and is skipped.
    DynamicArray<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(ClassID(Object), &ids, false);
    for (InstanceID id : ids)
        if (Object* object = Object::IDToPointerNoLock(id))
            visit(*object);
}

bool IsGameObject(const Object& object) { return Object::IsDerivedFrom(object.GetClassIDBits(), ClassID(GameObject)); }
bool IsGameManager(const Object& object) { return Object::IsDerivedFrom(object.GetClassIDBits(), ClassID(GameManager)); }
bool CarriesDontUnload(const Object& object) { return (object.GetHideFlags() & kHideFlagDontUnload) != 0; }

void DeleteNow(Object& object)
{
    // Unregistering comes first, so the id no longer leads to the object while it is being
    // deleted.
    Object::UnregisterObject(&object);
    Object::DeleteObject(&object);
}
} // namespace

const char* GetEngineVersionText()
{
    static const EngineString text = EngineString(kEngineVersionString) + " (7c41a2e0d9b3)";
    return text.c_str();
}

bool PlayerInitializeProcess(const EngineModule* const* modules, int count)
{
    if (gProcessInitialized)
        return true;
    InitializeMainThreadID();
    gProcessInitialized = true;
    ThreadInitializeMemory();
    // The runtime runs before the modules start; their internal calls join its table once they are listed.
    const bool scripting = StartPlayerScriptingRuntime();
    StartEngineModules(modules, count);
    if (scripting)
        RegisterEngineModuleInternalCalls();
    // Kept apart from gProcessInitialized, which shut-down clears: a process that is initialised a
    // second time must not register the handler twice.
    static bool exitHandlerRegistered = false;
    if (!exitHandlerRegistered)
    {
        exitHandlerRegistered = true;
        std::atexit(&ExitHandler);
    }
    // False tells that the script runtime did not start; the modules have been started all the
    // same, so shut-down is still due.
    return scripting;
}

void PlayerShutdownProcess()
{
    if (!gProcessInitialized)
        return;
    // Cleared before the work, so that the exit handler returns at once after an explicit
    // shut-down.
    gProcessInitialized = false;
    ShutdownEngineModules();
    SetCurrentDirectory("");
    GetMemoryManager().FrameMaintenance(true);
    // Comes last because the module shut-down and the memory maintenance above still run on this
    // thread's memory.
    ThreadCleanupMemory();
}

namespace
{
// Said once at start-up, naming the file: without it every missing built-in resource would be all the
// user hears of it.
void ReportUnreadableBuiltinResources(const EngineString& path)
{
    // A missing file and an unreadable one are reported as different faults. Neither stops the
    // start; the caller goes on without the resources.
    if (!IsFileCreated(path))
    {
        ZANTH_LOG_ERROR("The built-in resources file %s is missing: built-in shaders, fonts and meshes will be missing.",
                        path.c_str());
        ReportDataFileFault(path.c_str(), kDataFileMissing);
        return;
    }
    // Opened only to find out whether it can be read; the local object goes away at the end of the
    // function.
    SerializedFile file;
    if (!file.InitializeRead(path.c_str(), ResourceImageGroup(), SerializedFile::kFileCacheBlockSize, 2, 0))
    {
        ZANTH_LOG_ERROR("The built-in resources file %s cannot be read: built-in shaders, fonts and meshes will be "
                        "missing.",
                        path.c_str());
        ReportDataFileFault(path.c_str(), kDataFileDamaged);
    }
}
} // namespace

bool PlayerInitEngineNoGraphics(const EngineString& dataFolder, const EngineString& applicationFolder)
{
    ResetDataFileFaults();
    // Tested before the persistent manager exists, so this early return leaves nothing behind to
    // take down.
    if (!IsFileCreated(AppendPathName(dataFolder, "mainData")))
    {
        PrintConsoleError("No mainData file was found, quitting player!\n");
        PrintConsoleError("The data folder looked in: %s\n", dataFolder.c_str());
        return false;
    }
    InitPersistentManager();
    // From here on relative paths such as "mainData" are resolved in the data folder.
    SetCurrentDirectory(dataFolder);
    PersistentManager& persistent = GetPersistentManager();
    const EngineString builtinResources = AppendPathName(applicationFolder, "Data/zanth default resources");
    persistent.SetPathRemap("library/zanth default resources", builtinResources.c_str());
    ReportUnreadableBuiltinResources(builtinResources);
    // The key is the lower-case form, "resources/zanth_builtin_extra", while the target keeps the
    // capital R of the folder, which matters on file systems that distinguish case.
    persistent.SetPathRemap(ToLower(EngineString("Resources/zanth_builtin_extra")).c_str(), "Resources/zanth_builtin_extra");

    if (!InitializeEngineNoGraphics())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // The loader reports failure through this string; it stays empty on success.
    EngineString error;
    PreloadGlobalManagers(error, "mainData");
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        ReportDataFileFault(AppendPathName(dataFolder, "mainData").c_str(), kDataFileDamaged);
        return false;
    }
    return true;
}

bool InitializeEngineNoGraphics()
{
    InitializeMainThreadID();
    // Registration must precede the initialisation of the classes, and the manager context below
    // is checked against the finished class table.
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GameObject::InitializeMessageIdentifiers();
    InitializeManagerContext();
    // Slots of manager classes not built in this player stay empty.
    ManagerContext& context = GetManagerContext();
    for (int32_t& classID : context.m_ManagerClassIDs)
    {
        // A negative id is an empty slot already and is not looked up. A class without a record,
        // or with a record of size 0, cannot be created here, so its slot becomes -1 as well.
        const ClassRecord* record = classID >= 0 ? Object::FindClassRecord(classID) : nullptr;
        if (record == nullptr || record->size == 0)
            classID = -1;
    }
    GetITextures().CreateRenderBufferManager();
    GetIScreen().CreateScreenManager();
    GetIGUI().CreateGUIManager();
    // Runs after the context and the screen and GUI managers exist, so class callbacks may rely on
    // them.
    Object::CallInitializeCallbacks();
    return true;
}

bool InitializeEngineGraphics()
{
    if (gEngineGraphicsInitialized)
        return true;
    PrintConsole("Initialize engine version: %s\n", GetEngineVersionText());
    CreateJobScheduler();
    GetIShaders().CreateShaderGlobalState();
    Object::CallPostInitializeCallbacks();
    GameObject::InitializeMessageHandlers();
    InitializeBuiltinResources();
    GetIShaders().LoadErrorShader();
    // Set before the callbacks are invoked, so a listener that calls this function again gets true
    // at once instead of a second initialisation.
    gEngineGraphicsInitialized = true;
    GlobalCallbacks::Get().graphicsInitialized.Invoke();
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // Null and an empty text both mean that the GPU is supported.
    const char* reason = GetIGfxDevice().GetGpuNotSupportedReason();
    if (reason != nullptr && reason[0] != '\0')
    {
        PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", reason);
        return false;
    }
    GetIPlatform().StartHardwareStatistics();
    EngineString error;
    PlayerLoadGlobalManagers(error, "mainData");
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    GetIText().LoadDefaultFont();
    return true;
}

void PlayerLoadFirstLevel()
{
    {
        // The inner block ends the queue's life, and with it its use of temporary memory, before
        // the level load begins.
        AwakeFromLoadQueue empty(kMemTempAlloc);
        AssignLoadedGameManagersToContext(empty);
    }
    ResetLoadedLevelState(0);
    PreloadLevelOperation* operation =
        PreloadLevelOperation::LoadLevel("mainData", "sharedassets0.assets", 0, kLoadMainData, true);
    // Blocks until the load has finished, so the level is there when this function returns. The
    // operation is released only after the wait.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
    if (TimeManager* time = GetTimeManagerPtr())
    {
        time->ResetTime();
        time->ResetTime();
    }
}

void SetPlayerPause(int state)
{
    // Without build settings the request is dropped and the state is not recorded, so repeating it
    // later still takes effect.
    if (state == gPauseState || GetBuildSettingsPtr() == nullptr)
        return;
    // Audio pauses in every state except running, whereas the cursor release and the true value in
    // the message belong to kPlayerPaused alone.
    GetIAudio().SetPause(state != kPlayerRunning);
    if (TimeManager* time = GetTimeManagerPtr())
        time->RequestNominalStep();
    if (state == kPlayerPaused)
    {
        GetIScreen().SetCursorInsideWindow(false);
        GetIScreen().ReleaseCursorLock();
    }
    // Stored before the message goes out, so a handler that asks GetPlayerPause sees the new
    // state.
    gPauseState = state;
    MessageData data;
    data.SetBool(state == kPlayerPaused);
    SendToEveryone(kOnApplicationPause, data);
}

int GetPlayerPause() { return gPauseState; }

void SetPlayerFocus(bool focused)
{
    BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr)
        return;
    // Decided once, at the first focus change with build settings present, and then kept. The
    // comparison is strict: data built by 0.9.0f1 itself gives 0, data of a later version gives 1.
    if (gFocusGate < 0)
        gFocusGate = uint32_t(build->GetNumericVersion()) > GetNumericVersion(kFirstReleaseWithFocusMessages) ? 1 : 0;
    if (gFocusGate == 1)
    {
        MessageData data;
        data.SetBool(focused);
        SendToEveryone(kOnApplicationFocus, data);
    }
}

bool PlayerQuit(bool forceQuit)
{
    // Without player settings no project is loaded that could object, so quitting is granted at
    // once.
    if (!HasManagerInContext(ManagerContext::kPlayerSettings))
        return true;
    // The flag is raised before the message, and a script cancels by clearing it in its handler.
    // Raising it afterwards would overwrite that answer. With forceQuit the message is still sent,
    // but the flag is not consulted.
    SetInputQuitFlag(true);
    MessageData data;
    SendToEveryone(kOnApplicationQuit, data);
    if (!forceQuit && !GetInputQuitFlag())
        return false;
    GetIAudio().StopVideoTextures();
    for (int slot : {int(ManagerContext::kNetworkManager), int(ManagerContext::kMasterServerInterface)})
        if (Object* manager = GetGameManagerIfExists(slot))
            static_cast<GameManager*>(manager)->ResetManagerState();
    IScreen& screen = GetIScreen();
    screen.ShowCursor(true);
    screen.SetCursorInsideWindow(false);
    screen.ReleaseCursorLock();
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->Stop();
    return true;
}

bool PlayerCleanup(bool cleanupEverything, bool forceQuit)
{
    // Written directly rather than through SetPlayerPause, so no pause message is sent, yet quit
    // handlers already see the paused state. A cancelled quit sets it back to running.
    gPauseState = kPlayerPaused;
    if (!PlayerQuit(forceQuit))
    {
        gPauseState = kPlayerRunning;
        return false;
    }
    // Preloading ends before the objects and the persistent manager that loads work with are taken
    // down.
    CleanupPreloadManager();
    PlayerPrefs::Sync();
    GetIInput().ShutdownTouchInput();
    if (cleanupEverything)
        CleanupEngine();
    // Has to follow CleanupEngine, because DestroyAllObjects still detaches the managers from the
    // persistent manager.
    CleanupPersistentManager();
    GetIPlatform().ReleaseHardwareStatistics();
    return true;
}

void CleanupEngine()
{
    // Submitted rendering is waited for first, so that it cannot use resources destroyed below.
    GetIGfxDevice().FinishRendering();
    GetIText().ClearTextLayoutCache();
    DestroyAllObjects();
    CleanupMessageIdentifierList();
    // The class cleanup callbacks run once the objects of those classes are gone.
    Object::CallCleanupCallbacks();
    GetIShaders().CleanupShaders();
    GetITextures().ReleaseRenderBufferManager();
    GetIGUI().ReleaseGUIManager();
    DestroyJobScheduler();
    GetIScreen().ReleaseScreenManager();
    CleanupLogListeners();
}

void DestroyAllObjects()
{
    // Game objects go first, by the regular destruction path, while their managers still exist.
    // This pass spares those with the don't-unload flag; the next takes them too, so flagged
    // objects outlive the ordinary ones that may use them. Persistent game objects are left to the
    // sweeps further down.
    ForEachLiveObject([](Object& object) {
        if (IsGameObject(object) && !object.IsPersistent() && !CarriesDontUnload(object))
            DestroyObjectImmediate(&object, false);
    });
    ForEachLiveObject([](Object& object) {
        if (IsGameObject(object) && !object.IsPersistent())
            DestroyObjectImmediate(&object, false);
    });

    // The managers leave the persistent manager before the object lock is taken: its lock ranks first.
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
            if (Object* manager = GetManagerPtrFromContext(slot))
                persistent->MakeObjectUnpersistent(manager->GetInstanceID(), 0);

    // From here to the unlock at the end object creation is locked, so deleting objects cannot add
    // new ones behind the sweeps.
    LockObjectCreation();
    GetIText().ClearTextLayoutCache();
    GetITextures().CleanupRenderBuffers();
    GetIRendering().ClearGrabPassTextures();
    // Whatever remains is deleted in the same order, unflagged before flagged. Game managers are
    // left out of both sweeps so that the other objects can still reach them while being deleted.
    ForEachLiveObject([](Object& object) {
        if (!IsGameManager(object) && !CarriesDontUnload(object))
            DeleteNow(object);
    });
    ForEachLiveObject([](Object& object) {
        if (!IsGameManager(object))
            DeleteNow(object);
    });
    // Managers go from the highest slot down to 1, and each slot is emptied as soon as its manager
    // is deleted, so later lookups find null. Slot 0 is not visited.
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr)
            continue;
        DeleteNow(*manager);
        SetManagerPtrInContext(slot, nullptr);
    }
    // Takes what no earlier pass covered, such as game managers that are not entered in slots 1
    // and up.
    ForEachLiveObject([](Object& object) { DeleteNow(object); });
    WaitForScreenshotStore();
    UnlockObjectCreation();
}
