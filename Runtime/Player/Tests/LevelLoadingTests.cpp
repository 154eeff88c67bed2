/*
 * Tests level changes, asset unloading, cancelled quits and pausing on a data folder that is
 * really written to disk. The fixture builds objects in memory, writes them with the engine's
 * writer, destroys them, and then starts the persistent manager, the global managers and level 0
 * from the files. Tests request a load, drive it with PlayerLoop frames, and look objects up by
 * name to see what survived. Scripts' messages arrive through the global FrameTrace, while the
 * manager context, current directory and loaded-level state are global too and are put back in
 * TearDown.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Foundation/Files/File.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Threads/Thread.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/PreloadOperations.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/Tests/PlayerLoopTestSetup.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Player/UnloadUnusedAssets.h"

namespace
{
// The cast is unchecked: T must be the class that its own kClassID names.
template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Compares names exactly, case included, and returns the first match in the order the search lists
// them. Null means that no live object has the name, which the tests use as proof that something
// was unloaded.
Object* FindNamed(int classID, const char* name)
{
    DynamicArray<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(classID, &objects, false);
    for (Object* object : objects)
        if (std::strcmp(object->GetName(), name) == 0)
            return object;
    return nullptr;
}

GameObject* FindGameObject(const char* name) { return static_cast<GameObject*>(FindNamed(ClassID(GameObject), name)); }
// PreloadData serves as the asset type here, so an asset is in memory exactly when a PreloadData
// with its name is found. The preload list in the shared file is never named and so is not
// confused with them.
Object* FindAsset(const char* name) { return FindNamed(ClassID(PreloadData), name); }

// The messages the recorders heard (their updates left out).
std::vector<std::string> Messages()
{
    std::vector<std::string> messages;
    // The filter works on a substring, so a phase label such as "audio-update" is dropped as well.
    for (const std::string& entry : FrameTrace())
        if (entry.find("update") == std::string::npos)
            messages.push_back(entry);
    return messages;
}

// Writes a game object with its transform (and, when given, a component) at consecutive local ids.
GameObject& AddGameObject(SerializedFileWriter& writer, int32_t& localID, const char* name,
                          std::initializer_list<Component*> extras = {}, GameObject* parent = nullptr)
{
    // The caller's counter is advanced past everything written. With five managers at 1 to 5 in
    // mainData, "Keeper" takes 6, its transform 7 and its two components 8 and 9, and "Plain" then
    // starts at 10.
    GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
    if (parent != nullptr)
        gameObject.GetTransform().SetParent(&parent->GetTransform());
    writer.AddObject(localID++, gameObject);
    writer.AddObject(localID++, gameObject.GetTransform());
    for (Component* extra : extras)
    {
        // The component is attached before it is handed to the writer, so that it already belongs
        // to its game object.
        gameObject.AddComponentInternal(extra);
        writer.AddObject(localID++, *extra);
    }
    return gameObject;
}

// A data folder written by the engine's writer: "mainData" (managers and level 0: a keeper with a
// recorder and an asset, a plain object with another asset), "level0" (level 1, a maze root with a
// child) and both shared-assets files. The first level is loaded as at start-up.
class LevelLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartPlayerLoopTestClasses();
        // Saved before InitializeManagerContext changes the global context, so that TearDown can
        // restore what was there.
        saved = GetManagerContext();
        WriteData();
        InitPersistentManager();
        // The loads below use bare names such as "mainData", which resolve against the current
        // directory.
        SetCurrentDirectory(folder.Path(""));
        // The slots of the classes this player builds.
        InitializeManagerContext();
        // A slot whose class has no record, or a record of size 0, is set to -1, so the manager
        // load does not expect an object for a class that this test program cannot create.
        for (int32_t& classID : GetManagerContext().m_ManagerClassIDs)
        {
            const ClassRecord* record = classID >= 0 ? Object::FindClassRecord(classID) : nullptr;
            if (record == nullptr || record->size == 0)
                classID = -1;
        }
        EngineString error;
        {
            LogCapture quiet;
            PlayerLoadGlobalManagers(error, "mainData");
            PlayerLoadFirstLevel();
        }
        ASSERT_TRUE(error.empty()) << error;
        // Start-up may already have left entries; clearing them lets a test compare the whole
        // trace with what it caused itself.
        FrameTrace().clear();
    }
    void TearDown() override
    {
        // The order matters: loading is shut down before the objects it could still touch, and the
        // persistent manager goes only after the objects are destroyed and counted.
        LogCapture quiet;
        CleanupPreloadManager();
        DestroyAllObjects();
        // With a null list the search is used just for its count, here over every class.
        EXPECT_EQ(Object::FindObjectsOfType(ClassID(Object), nullptr, false), 0) << "shut-down leaves nothing alive";
        CleanupPersistentManager();
        SetCurrentDirectory("");
        GetManagerContext() = saved;
        // The level state, the quit flag and the trace are global and would otherwise leak into
        // the next test.
        ResetLoadedLevelState(-1);
        SetInputQuitFlag(false);
        FrameTrace().clear();
    }

    void WriteData()
    {
        RegisterDefaultTagsAndLayers();
        SerializedFileWriter shared0, mainData, shared1, level1;
        PreloadData* kept = Make<PreloadData>();
        kept->SetName("KeptAsset");
        PreloadData* plain = Make<PreloadData>();
        plain->SetName("PlainAsset");
        PreloadData* preload = Make<PreloadData>();
        // The preload list takes local id 1 of the shared file and the two assets take 2 and 3;
        // the mapping for mainData further down relies on these numbers.
        preload->m_Assets = {PPtr<Object>(kept), PPtr<Object>(plain)};
        shared0.AddObject(1, *preload);
        shared0.AddObject(2, *kept);
        shared0.AddObject(3, *plain);

        // BuildSettings has to stay at index 1, because the next statement casts managers[1] to
        // it.
        std::vector<Object*> managers = {Make<PlayerSettings>(), Make<BuildSettings>(), Make<TimeManager>(),
                                         Make<QualitySettings>(), Make<DelayedCallManager>()};
        // The position in this list is the level index: 0 is Menu, stored in mainData, and 1 is
        // Maze, stored in the file "level0".
        static_cast<BuildSettings*>(managers[1])->levels = {"Assets/Menu.scene", "Assets/Maze.scene"};
        int32_t localID = 1;
        for (Object* manager : managers)
            mainData.AddObject(localID++, *manager);
        int32_t sharedFile = mainData.AddExternalReference("sharedassets0.assets");
        // Tells mainData's writer that these two objects live in the shared file, so the holders'
        // references are written as links to ids 2 and 3 there. The ids must match the AddObject
        // calls on shared0.
        mainData.MapInstanceID(kept->GetInstanceID(), sharedFile, 2);
        mainData.MapInstanceID(plain->GetInstanceID(), sharedFile, 3);
        AssetHolder* keptHolder = Make<AssetHolder>();
        keptHolder->m_Asset = PPtr<Object>(kept);
        AssetHolder* plainHolder = Make<AssetHolder>();
        plainHolder->m_Asset = PPtr<Object>(plain);
        // The keeper gets the only recorder, so messages are heard after a level change only if
        // the keeper survives it.
        GameObject& keeper = AddGameObject(mainData, localID, "Keeper", {keptHolder, Make<FrameRecorder>()});
        GameObject& plainObject = AddGameObject(mainData, localID, "Plain", {plainHolder});

        // Level 1 brings no assets of its own, so an asset found after changing to it must have
        // been kept from level 0.
        PreloadData* emptyPreload = Make<PreloadData>();
        shared1.AddObject(1, *emptyPreload);
        // Local ids count per file, so level 1 starts again at 1: MazeRoot takes 1 and 2, Hero
        // takes 3 and 4.
        localID = 1;
        GameObject& maze = AddGameObject(level1, localID, "MazeRoot");
        AddGameObject(level1, localID, "Hero", {}, &maze);

        ASSERT_TRUE(shared0.WriteToFile(folder.Path("sharedassets0.assets").c_str()));
        ASSERT_TRUE(shared1.WriteToFile(folder.Path("sharedassets1.assets").c_str()));
        ASSERT_TRUE(mainData.WriteToFile(folder.Path("mainData").c_str()));
        ASSERT_TRUE(level1.WriteToFile(folder.Path("level0").c_str()));

        LogCapture quiet;
        // The source objects must go once the files are written; otherwise the name lookups could
        // find them instead of the loaded copies.
        DestroyObjectImmediate(&maze);
        DestroyObjectImmediate(&keeper);
        DestroyObjectImmediate(&plainObject);
        DestroyAllObjects();
    }

    // Frames until the operation is done (at most about 5 s).
    static bool RunUntilDone(AsyncOperation& operation)
    {
        // The completion callback runs in a step after the loading thread hands the finished operation back,
        // which may be a few steps after it is done.
        for (int frame = 0; frame < 500 && (!operation.IsDone() || operation.HasCompletionCallback()); ++frame)
        {
            PlayerLoop(true, true);
            // The pause gives the loading thread time to work between frames.
            Thread::Sleep(0.01);
        }
        // One more frame runs even after a time-out; the result then tells a finished operation
        // from one that was given up on.
        PlayerLoop(true, true);
        return operation.IsDone();
    }

    // Lives as long as the fixture, so a test can rewrite or shorten the level files between
    // loads.
    TemporaryFolder folder;
    ManagerContext saved;
};
} // namespace

TEST_F(LevelLoadingTest, TheFirstLevelComesFromMainDataWithItsSharedAssets)
{
    EXPECT_EQ(GetLoadedLevel(), 0);
    // The level name is the scene path without folder and extension: "Assets/Menu.scene" gives
    // "Menu".
    EXPECT_EQ(GetLoadedLevelName(), "Menu");
    EXPECT_EQ(GetLevelCount(), 2);
    ASSERT_NE(FindGameObject("Keeper"), nullptr);
    ASSERT_NE(FindGameObject("Plain"), nullptr);
    EXPECT_NE(FindAsset("KeptAsset"), nullptr);
    EXPECT_NE(FindAsset("PlainAsset"), nullptr);
    EXPECT_TRUE(FindGameObject("Keeper")->IsActive());
}

// Clean-up detaches the loaded global managers from the persistent manager before it takes the object
// lock: the persistent manager's lock ranks first everywhere (taking it under the object lock asserts).
TEST_F(LevelLoadingTest, CleanUpDetachesTheManagersBeforeTheObjectLock)
{
    // The ids are noted while the managers are alive, since the pointers are useless after the
    // clean-up.
    std::vector<InstanceID> managers;
    for (int slot = 1; slot < ManagerContext::kManagerCount; ++slot)
        if (Object* manager = GetManagerPtrFromContext(slot))
            if (manager->IsPersistent())
                managers.push_back(manager->GetInstanceID());
    // Guards against an empty list, with which the loop at the end would pass without checking
    // anything.
    ASSERT_GE(managers.size(), 4u);
    {
        LogCapture quiet;
        // TearDown calls this a second time, so it must also cope with there being nothing left to
        // destroy.
        DestroyAllObjects();
    }
    EXPECT_FALSE(IsObjectCreationLockedOnThisThread());
    for (InstanceID id : managers)
    {
        SerializedObjectIdentifier identifier;
        // False means that the persistent manager no longer links the id to a place in a file.
        EXPECT_FALSE(GetPersistentManager().InstanceIDToSerializedObjectIdentifier(id, identifier)) << id;
        EXPECT_EQ(Object::IDToPointerNoLock(id), nullptr) << id;
    }
}

TEST_F(LevelLoadingTest, ALevelChangeKeepsTheSurvivorAndItsAssetAndUnloadsTheRest)
{
    GameObject* keeper = FindGameObject("Keeper");
    DontDestroyOnLoad(keeper);
    LogCapture log;
    // An index of -1 asks for a lookup by name, which ignores case, so "maze" finds "Maze". The
    // two flags ask for a load that replaces the scene and that must complete at once.
    PreloadLevelOperation* operation = LoadLevelAsync("maze", -1, false, true);
    ASSERT_NE(operation, nullptr);
    PlayerLoop(true, true); // a load that must complete is waited for in the next frame
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    // The test holds a reference of its own, which keeps the operation readable after it is done;
    // it is given back after the last check.
    operation->Release();

    // The same pointer shows that the keeper itself survived and was not loaded anew.
    EXPECT_EQ(FindGameObject("Keeper"), keeper);
    EXPECT_EQ(FindGameObject("Plain"), nullptr);
    ASSERT_NE(FindGameObject("MazeRoot"), nullptr);
    ASSERT_NE(FindGameObject("Hero"), nullptr);
    EXPECT_EQ(FindGameObject("Hero")->GetTransform().GetParent(), &FindGameObject("MazeRoot")->GetTransform());
    Object* kept = FindAsset("KeptAsset");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetHideFlags() & 4, 0) << "the flag is taken off again after the load";
    EXPECT_EQ(keeper->GetHideFlags() & 4, 0);
    EXPECT_EQ(FindAsset("PlainAsset"), nullptr) << "only the destroyed object used it";
    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_EQ(GetLoadedLevelName(), "Maze");
    // The keeper's recorder hears the message once, with the index of the new level.
    EXPECT_EQ(Messages(), std::vector<std::string>{"level-loaded:1"});
    EXPECT_NE(log.Console().find("UnloadTime: "), std::string::npos);
    EXPECT_NE(log.Console().find("unused Assets to reduce memory usage. Loaded Objects now: "), std::string::npos);
}

// A damaged level: the root lists the hero as its child while the hero names no father (and, second, the
// same file cut short by 4 bytes). The links are made to agree on load, so nothing walks a freed child
// when the level is changed or the player shuts down.
TEST_F(LevelLoadingTest, ALevelWhoseLinksDisagreeIsRepairedOnLoad)
{
    for (bool truncated : {false, true})
    {
        {
            LogCapture quiet;
            SerializedFileWriter level;
            int32_t localID = 1;
            GameObject& maze = AddGameObject(level, localID, "MazeRoot");
            GameObject& hero = AddGameObject(level, localID, "Hero");
            // Only this side of the link is made; the hero's parent stays unset. Both objects are
            // already with the writer, but the link still reaches the file because it is made
            // before WriteToFile.
            maze.GetTransform().GetChildrenInternal().push_back(LazyPtr<Transform>(&hero.GetTransform()));
            const std::string path = folder.Path("level0");
            ASSERT_TRUE(level.WriteToFile(path.c_str()));
            // The one-sided link is removed before destruction, so destroying the root does not
            // reach the hero, which has its own call.
            maze.GetTransform().GetChildrenInternal().clear();
            DestroyObjectImmediate(&maze);
            DestroyObjectImmediate(&hero);
            if (truncated)
                std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4);
        }
        LogCapture log;
        PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, true);
        ASSERT_NE(operation, nullptr);
        PlayerLoop(true, true);
        operation->Release();
        GameObject* maze = FindGameObject("MazeRoot");
        GameObject* hero = FindGameObject("Hero");
        // A shortened file may yield either object or neither, so the checks apply to what was
        // found; any child that is listed must name this root as its parent.
        if (maze != nullptr)
        {
            for (int i = 0; i < maze->GetTransform().GetChildCount(); ++i)
                EXPECT_EQ(maze->GetTransform().GetChild(i).GetParent(), &maze->GetTransform()) << truncated;
        }
        // Only the complete file has a definite outcome: the hero keeps its missing parent, the
        // root drops the child, and the mismatch is reported once.
        if (hero != nullptr && !truncated)
        {
            EXPECT_EQ(hero->GetTransform().GetParent(), nullptr);
            EXPECT_EQ(log.CountContaining("CheckConsistency: Transform child has another parent"), 1u);
        }
        // Back to the first level: the repaired hierarchy is destroyed without touching a freed child.
        PreloadLevelOperation* back = LoadLevelAsync("", 0, false, true);
        ASSERT_NE(back, nullptr);
        PlayerLoop(true, true);
        back->Release();
    }
}

TEST_F(LevelLoadingTest, ALevelFileThatCannotBeReadIsNamedOnceAndTheLoadGoesOn)
{
    // Ten bytes are too few for a readable file, so the load finds it present but unusable.
    std::filesystem::resize_file(folder.Path("level0"), 10);
    LogCapture log;
    PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, true);
    ASSERT_NE(operation, nullptr);
    PlayerLoop(true, true);
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    // The level counts as loaded although its file gave no objects.
    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_EQ(log.CountContaining("level0 could not be read"), 1u) << log.Console();
}

TEST_F(LevelLoadingTest, AKeptObjectDestroyedBeforeTheLoadLeavesTheListQuietly)
{
    GameObject* keeper = FindGameObject("Keeper");
    DontDestroyOnLoad(keeper);
    // The kept list now refers to a dead object, which the load has to drop without complaint.
    DestroyObjectImmediate(keeper);
    LogCapture log;
    PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, true);
    ASSERT_NE(operation, nullptr);
    PlayerLoop(true, true);
    operation->Release();
    EXPECT_TRUE(GetLoadedLevelState().keptObjects.empty());
    // Leaving out the first letter matches both "Error" and "error".
    EXPECT_EQ(log.CountContaining("rror"), 0u);
    // Its only user was the keeper, so the asset is unloaded with the old level.
    EXPECT_EQ(FindAsset("KeptAsset"), nullptr);
}

TEST_F(LevelLoadingTest, AnAdditiveLoadKeepsTheSceneSendsNothingAndKeepsTheLevelIndex)
{
    // The third argument makes the load additive: the new objects join the scene, nothing is
    // unloaded, the index stays 0 and no level message is sent.
    PreloadLevelOperation* operation = LoadLevelAsync("Maze", -1, true, true);
    ASSERT_NE(operation, nullptr);
    PlayerLoop(true, true);
    operation->Release();
    EXPECT_NE(FindGameObject("Keeper"), nullptr);
    EXPECT_NE(FindGameObject("Plain"), nullptr);
    EXPECT_NE(FindGameObject("MazeRoot"), nullptr);
    EXPECT_NE(FindAsset("PlainAsset"), nullptr);
    EXPECT_EQ(GetLoadedLevel(), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(LevelLoadingTest, ABackgroundLoadHoldsAtNineTenthsUntilActivationIsAllowedThenCompletes)
{
    PreloadLevelOperation* operation = LoadLevelAsync("Maze", -1, false, false);
    ASSERT_NE(operation, nullptr);
    // The callback is a plain function pointer and cannot capture, so the counter is static; it is
    // reset because a static keeps its value if the test is repeated.
    static int completions = 0;
    completions = 0;
    operation->SetCompletionCallback([](Object*, void*) { ++completions; }, FindGameObject("Keeper"), nullptr, nullptr);
    // The keeper was registered with the callback and has to outlive the old scene, which is
    // destroyed before the callback runs.
    DontDestroyOnLoad(FindGameObject("Keeper"));
    // Has to be set before the first frame, or the load could activate as soon as it is ready.
    operation->SetAllowSceneActivation(false);
    for (int frame = 0; frame < 500 && operation->GetProgress() < 0.9f; ++frame)
    {
        PlayerLoop(true, true);
        Thread::Sleep(0.01);
    }
    ASSERT_FLOAT_EQ(operation->GetProgress(), 0.9f);
    // Further frames must change nothing while activation is withheld.
    for (int frame = 0; frame < 5; ++frame)
        PlayerLoop(true, true);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
    EXPECT_NE(FindGameObject("Plain"), nullptr) << "the old scene stays until activation";

    operation->SetAllowSceneActivation(true);
    {
        LogCapture quiet;
        // Also waits for the completion callback, so the count below is final.
        EXPECT_TRUE(RunUntilDone(*operation));
    }
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(FindGameObject("Plain"), nullptr);
    EXPECT_EQ(GetLoadedLevel(), 1);
    operation->Release();
}

TEST_F(LevelLoadingTest, ASynchronousLoadBehindAHeldBackgroundLoadDoesNotDeadlockTheFrame)
{
    PreloadLevelOperation* held = LoadLevelAsync("Maze", -1, true, false);
    // This load can never activate by permission, and the synchronous one is queued behind it. If
    // the frame waited for permission it would hang, since only this thread could grant it; the
    // held load is therefore completed as well.
    held->SetAllowSceneActivation(false);
    PreloadLevelOperation* synchronous = LoadLevelAsync("Maze", -1, false, true);
    {
        LogCapture quiet;
        PlayerLoop(true, true);
    }
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(synchronous->IsDone());
    // The index comes from the second, replacing load; an additive one leaves it alone.
    EXPECT_EQ(GetLoadedLevel(), 1);
    held->Release();
    synchronous->Release();
}

TEST_F(LevelLoadingTest, ALevelOutsideTheBuildLogsAndGivesNoOperation)
{
    LogCapture log;
    EXPECT_EQ(LoadLevelAsync("Nowhere", -1, false, true), nullptr);
    EXPECT_EQ(log.CountContaining("Level 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings."), 1u);
    // Index 7 is beyond the two levels of the build. The message names the index, and null leaves
    // nothing to release.
    EXPECT_EQ(LoadLevelAsync("", 7, false, true), nullptr);
    EXPECT_EQ(log.CountContaining("(7) couldn't be loaded"), 1u);
}

TEST_F(LevelLoadingTest, TheLevelFileNamesFollowTheBuildOrder)
{
    EngineString path, assetPath;
    int index = -1;
    // The scene file's number is one below the level index, while the shared file uses the index
    // itself: level 1 gives "level0" and "sharedassets1.assets". Level 0 is the exception and
    // lives in mainData. The index found by name is written back.
    ASSERT_TRUE(GetLevelPathAndAssetPath("MAZE", -1, path, assetPath, index));
    EXPECT_EQ(path, "level0");
    EXPECT_EQ(assetPath, "sharedassets1.assets");
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(GetLevelPathAndAssetPath("", 0, path, assetPath, index));
    EXPECT_EQ(path, "mainData");
    EXPECT_EQ(assetPath, "sharedassets0.assets");
}

TEST_F(LevelLoadingTest, UnusedAssetsGoWhileUsedOnesAndThoseWithHideFlag4Stay)
{
    // Removes the only user of PlainAsset, making it collectable.
    DestroyObjectImmediate(FindGameObject("Plain"));
    PreloadData* runtimeKept = Make<PreloadData>();
    runtimeKept->SetName("RuntimeKept");
    // Nothing refers to either runtime asset, so this flag is the only difference between the one
    // that stays and the one that goes.
    runtimeKept->SetHideFlags(4);
    PreloadData* runtimeLoose = Make<PreloadData>();
    runtimeLoose->SetName("RuntimeLoose");
    GameObject& bare = CreateGameObjectWithName("Bare");

    LogCapture log;
    UnloadUnusedAssetsOperation* operation = UnloadUnusedAssetsOperation::UnloadUnusedAssets();
    EXPECT_TRUE(RunUntilDone(*operation));
    operation->Release();
    EXPECT_EQ(FindAsset("PlainAsset"), nullptr);
    EXPECT_EQ(FindAsset("RuntimeLoose"), nullptr);
    EXPECT_NE(FindAsset("KeptAsset"), nullptr) << "used by the keeper's holder";
    EXPECT_EQ(FindAsset("RuntimeKept"), runtimeKept);
    EXPECT_EQ(FindGameObject("Bare"), &bare) << "scene objects are never collected";

    // Nothing left to free: the line says 0.
    GarbageCollectSharedAssets(true);
    EXPECT_NE(log.Console().find("Unloading 0 unused Assets"), std::string::npos);
}

TEST_F(LevelLoadingTest, AScriptThatCancelsTheQuitKeepsThePlayerRunning)
{
    FrameRecorder* recorder = FindGameObject("Keeper")->QueryComponent<FrameRecorder>();
    ASSERT_NE(recorder, nullptr);
    // Makes the recorder clear the input quit flag while it handles the quit message; the clean-up
    // then stops and returns false.
    recorder->cancelQuit = true;
    EXPECT_FALSE(PlayerCleanup(true, false));
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    // No frame has run since SetUp, so the unfiltered trace holds the quit message alone.
    EXPECT_EQ(FrameTrace(), std::vector<std::string>{"quit-message"});
    EXPECT_NE(FindGameObject("Keeper"), nullptr);
    EXPECT_TRUE(PlayerLoop(true, true));
}

TEST_F(LevelLoadingTest, PausingTwiceTellsScriptsOnce)
{
    SetPlayerPause(kPlayerPaused);
    // Setting the state it already has sends no message.
    SetPlayerPause(kPlayerPaused);
    SetPlayerPause(kPlayerRunning);
    EXPECT_EQ(FrameTrace(), (std::vector<std::string>{"pause:1", "pause:0"}));
}

// Runs without the fixture, as it needs a folder with no data and no persistent manager in place.
TEST(PlayerStartup, AFolderWithoutMainDataFailsBeforeAnyManagerExists)
{
    StartPlayerLoopTestClasses();
    TemporaryFolder folder;
    LogCapture log;
    EXPECT_FALSE(PlayerInitEngineNoGraphics(folder.Path("").c_str(), folder.Path("").c_str()));
    EXPECT_EQ(log.Console(), "No mainData file was found, quitting player!\nThe data folder looked in: " +
                                 std::string(folder.Path("").c_str()) + "\n");
    // The missing file is noticed before the persistent manager is created, so a failed start
    // leaves none behind.
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
}
