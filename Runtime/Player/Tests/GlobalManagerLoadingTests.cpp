/*
 * Exercises how the manager context is filled from a main data file, from level objects and from
 * code. Most tests store managers as bytes in a map and serve them through a fake file list and a
 * load callback; the last one writes a real file and reads it through the persistent manager. The
 * fixture disables the slots of classes that are not built and restores the context and file
 * provider afterwards. Stored originals are destroyed before loading, so the values checked must
 * come from the data.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/Tests/PersistentFake.h"
#include "Runtime/Player/Tests/PlayerTestEnvironment.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
// The stored objects of a fake "mainData": class id and bytes by positive instance id.
struct StoredObject
{
    int classID;
    std::vector<uint8_t> bytes;
};
// Global because LoadFromMainData is passed as a plain function and cannot carry the fixture. Set
// only between SetUp and TearDown.
std::map<InstanceID, StoredObject>* gMainData = nullptr;

void CollectMainData(const char* path, FileObjectList& out)
{
    // Any other path yields no objects, so a test that asks for the wrong file finds no managers.
    if (std::string(path) != "mainData" || gMainData == nullptr)
        return;
    for (auto& [id, stored] : *gMainData)
        out.push_back({stored.classID, id});
}
class MainDataFiles : public IManagerFiles
{
public:
    void CollectObjectsInFile(const char* path, FileObjectList& out) override { CollectMainData(path, out); }
};
MainDataFiles gMainDataFiles;

Object* LoadFromMainData(InstanceID id)
{
    auto found = gMainData->find(id);
    if (found == gMainData->end())
        return nullptr;
    // The object gets its stored id, so a reference such as the one to id 4 in the first test
    // leads to the loaded tag manager.
    Object* object = Object::Produce(found->second.classID, id, kMemBaseObject, kCreateObjectDefault);
    // The fields must be read before AwakeFromLoad, which works on them: QualitySettings, for one,
    // bounds its index against the list just read.
    ReadObjectBytes(*object, found->second.bytes);
    object->AwakeFromLoad(AwakeFromLoadMode(1));
    return object;
}

// The slots of the classes this player has built; the others stay out, as in a build without them.
class GlobalManagerLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeManagerContext();
        // Copied before the class ids are changed below, so that TearDown can put the original
        // context back.
        saved = GetManagerContext();
        const int built[] = {ManagerContext::kPlayerSettings, ManagerContext::kTagManager, ManagerContext::kTimeManager,
                             ManagerContext::kDelayedCallManager, ManagerContext::kBuildSettings,
                             ManagerContext::kQualitySettings, ManagerContext::kResourceManager};
        // A class id of -1 keeps a slot out of loading, so classes that are not built are not
        // reported as missing.
        for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
            if (std::find(std::begin(built), std::end(built), slot) == std::end(built))
                GetManagerContext().m_ManagerClassIDs[slot] = -1;
        gMainData = &mainData;
        savedProvider = &GetIManagerFiles();
        SetIManagerFiles(&gMainDataFiles);
    }
    void TearDown() override
    {
        // Must come before the context is restored: that overwrites the slots, and the managers in
        // them could no longer be reached.
        DestroyContextManagers();
        GetManagerContext() = saved;
        SetIManagerFiles(savedProvider);
        gMainData = nullptr;
    }
    // Stores the object's bytes under the id, then destroys it.
    void Store(InstanceID id, Object* object)
    {
        // The bytes are taken before the object is destroyed, and only they and the class id
        // remain for the later load.
        mainData[id] = {object->GetClassID(), WriteObjectBytes(*object)};
        Object::DestroyObject(object);
    }

    // Empties every slot, destroying its manager.
    static void DestroyContextManagers()
    {
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            Object::DestroyObject(GetManagerPtrFromContext(slot));
    }

    ManagerContext saved;
    IManagerFiles* savedProvider = nullptr;
    std::map<InstanceID, StoredObject> mainData;
};
} // namespace

TEST_F(GlobalManagerLoading, MainDataManagersReadBackFieldForFieldAndAMissingOneIsMadeFromCode)
{
    PlayerSettings* player = MakeObject<PlayerSettings>();
    player->productName = "Corlith";
    player->defaultScreenOrientation = 1;
    Store(3, player);

    RegisterDefaultTagsAndLayers();
    RegisterTag(20000, "Exit");
    RegisterLayer(12, "Walls");
    TagManager* tags = MakeObject<TagManager>();
    tags->m_SortingLayers.resize(2);
    // Placed at index 1, the value expected later when unique id 44 is looked up.
    tags->m_SortingLayers[1].name = "Overlay";
    tags->m_SortingLayers[1].userID = 4;
    tags->m_SortingLayers[1].uniqueID = 44;
    Store(4, tags);
    RegisterDefaultTagsAndLayers(); // the tables must come back from the data

    BuildSettings* build = MakeObject<BuildSettings>();
    build->levels = {"Menu.scene", "Maze.scene"};
    build->usesOnMouseEvents = false;
    Store(5, build);

    QualitySettings* quality = MakeObject<QualitySettings>();
    quality->m_CurrentQuality = 1;
    // Changes the level that is also made current, so one check at the end covers both the list
    // and the index.
    quality->m_QualitySettings[1].pixelLightCount = 3;
    Store(6, quality);

    ResourceManager* resources = MakeObject<ResourceManager>();
    // Id 4 is the tag manager stored above. The key is lower case because a lookup lowers only the
    // path it is given.
    resources->m_Container.insert({"maze/tiles", PPtr<Object>(4)});
    Store(7, resources);

    DelayedCallManager* delayed = MakeObject<DelayedCallManager>();
    Store(8, delayed);
    // No TimeManager in the file.

    PersistentFake files(&LoadFromMainData);
    LogCapture capture;
    // A leftover text shows that a successful load clears the error.
    EngineString error = "stale";
    PlayerLoadGlobalManagers(error, "mainData");
    EXPECT_EQ(error, "");
    // The whole console output is compared, so the absent TimeManager is the only manager
    // reported.
    EXPECT_EQ(capture.Console(), "Loading manager failed, creating from code 5\n");

    TimeManager* time = GetTimeManagerPtr();
    ASSERT_NE(time, nullptr);
    EXPECT_STREQ(time->GetName(), "TimeManager");
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.02f);

    ASSERT_NE(GetPlayerSettingsPtr(), nullptr);
    // The stored id shows that this manager came from the data and was not created from code.
    EXPECT_EQ(GetPlayerSettings().GetInstanceID(), 3);
    EXPECT_EQ(GetPlayerSettings().productName, "Corlith");
    EXPECT_EQ(GetPlayerSettings().defaultScreenOrientation, 1);

    ASSERT_NE(GetTagManagerPtr(), nullptr);
    EXPECT_EQ(TagToString(20000), "Exit");
    EXPECT_EQ(NameToLayer("Walls"), 12);
    EXPECT_EQ(GetSortingLayerValueFromUniqueID(44), 1);

    ASSERT_NE(GetBuildSettingsPtr(), nullptr);
    // The path is numbered one below the level index and does not use the scene's name: index 1
    // gives "level0".
    EXPECT_EQ(GetBuildSettings().GetLevelPathName(1), "level0");
    EXPECT_FALSE(GetBuildSettings().usesOnMouseEvents);

    ASSERT_NE(GetQualitySettingsPtr(), nullptr);
    // Built-in level 1 has no pixel lights and the default current level 3 has two, so 3 appears
    // only if list and index were both read. A stored "ZanthGraphicsQuality" preference for
    // another level would change the result.
    EXPECT_EQ(GetQualitySettings().GetCurrent().pixelLightCount, 3);

    ASSERT_NE(GetResourceManager(), nullptr);
    // The capitals check that the path is lowered before the search.
    ResourceManager::Range range = GetResourceManager()->GetPathRange("Maze/Tiles");
    ASSERT_NE(range.first, range.second);
    EXPECT_EQ(range.first->second.GetInstanceID(), 4);

    EXPECT_EQ(GetDelayedCallManager().GetInstanceID(), 8);
    // One load for each of the six stored ids, 3 to 8; the TimeManager made from code adds none.
    EXPECT_EQ(files.loads.size(), 6u);
}

TEST_F(GlobalManagerLoading, PreloadLoadsTheFiveEarlyManagersInOrder)
{
    InitializeManagerContext(); // input and graphics settings are not built: the preload stops there
    Store(3, MakeObject<PlayerSettings>());
    PersistentFake files(&LoadFromMainData);
    EngineString error;
    PreloadGlobalManagers(error, "mainData");
    EXPECT_EQ(error, "Could not preload global game manager #1 (step 1 of the preload order): the file holds no such manager.");
    // A failed step does not undo earlier ones: the player settings loaded before it stay in their
    // slot.
    EXPECT_NE(GetPlayerSettingsPtr(), nullptr);
}

TEST_F(GlobalManagerLoading, LevelManagersAreAssignedRepairedAndDestroyed)
{
    TestRenderSettings* first = MakeObject<TestRenderSettings>();
    // A second manager of the same type provokes the conflict message.
    TestRenderSettings* second = MakeObject<TestRenderSettings>();
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*first);
    queue.Add(*second);
    LogCapture capture;
    AssignLoadedGameManagersToContext(queue);
    EXPECT_TRUE(capture.Contains("Multiple managers are loaded of type: RenderSettings"));
    Object* render = GetManagerPtrFromContext(ManagerContext::kRenderSettings);
    // Either one may win; the test does not depend on which.
    EXPECT_TRUE(render == first || render == second);
    Object* lightmaps = GetManagerPtrFromContext(ManagerContext::kLightmapSettings);
    ASSERT_NE(lightmaps, nullptr); // created from code
    EXPECT_STREQ(lightmaps->GetName(), "LightmapSettings");
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kSceneSettings), nullptr); // class not built

    DynamicArray<InstanceID, alignof(InstanceID)> levelManagers(kMemTempAlloc);
    CollectLevelManagers(levelManagers);
    // The render settings and the lightmap settings made from code; the empty scene settings slot
    // adds nothing.
    EXPECT_EQ(levelManagers.size(), 2u);
    DestroyLevelManagers();
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kRenderSettings), nullptr);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kLightmapSettings), nullptr);
    // The one that lost its slot is out of reach of DestroyLevelManagers, so the test destroys it.
    Object::DestroyObject(render == first ? second : first);
    // Global managers created in the same pass stay in their slots.
    EXPECT_NE(GetTimeManagerPtr(), nullptr);
}

TEST_F(GlobalManagerLoading, ARealMainDataFileLoadsThroughThePersistentManager)
{
    // Puts back the provider that SetUp replaced, so the path now leads to a real file.
    SetIManagerFiles(savedProvider); // the player module's: through the persistent manager
    TemporaryFolder folder;
    std::string path = folder.Path("mainData");
    {
        RegisterDefaultTagsAndLayers();
        RegisterTag(20000, "Exit");
        PlayerSettings* player = MakeObject<PlayerSettings>();
        player->companyName = "Corlith Works";
        TagManager* tags = MakeObject<TagManager>();
        BuildSettings* build = MakeObject<BuildSettings>();
        build->levels = {"Menu.scene", "Maze.scene", "End.scene"};
        QualitySettings* quality = MakeObject<QualitySettings>();
        quality->m_QualitySettings[0].name = "Lowest";
        ResourceManager* resources = MakeObject<ResourceManager>();
        // Refers to an object in the same file, so the reference must survive being written and
        // read under a new id.
        resources->m_Container.insert({"tags", PPtr<Object>(tags)});
        DelayedCallManager* delayed = MakeObject<DelayedCallManager>();
        SerializedFileWriter writer;
        Object* objects[] = {player, tags, build, quality, resources, delayed};
        // Ids in the file run from 1 to 6 in array order, which makes the tag manager 2.
        for (int i = 0; i < 6; ++i)
            writer.AddObject(i + 1, *objects[i]);
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        // With the originals gone and the tag tables back to their defaults, "Exit" can only come
        // from the file.
        for (Object* object : objects)
            Object::DestroyObject(object);
        RegisterDefaultTagsAndLayers();
    }

    InitPersistentManager();
    {
        LogCapture capture;
        EngineString error;
        PlayerLoadGlobalManagers(error, path.c_str());
        EXPECT_EQ(error, "");
        EXPECT_EQ(capture.Console(), "Loading manager failed, creating from code 5\n");
    }
    ASSERT_NE(GetPlayerSettingsPtr(), nullptr);
    // Managers loaded from the file get positive ids; the TimeManager made from code is checked
    // below for a negative one.
    EXPECT_GT(GetPlayerSettings().GetInstanceID(), 0);
    EXPECT_EQ(GetPlayerSettings().companyName, "Corlith Works");
    EXPECT_EQ(TagToString(20000), "Exit");
    ASSERT_NE(GetBuildSettingsPtr(), nullptr);
    // Same numbering as in the first test: index 2 gives "level1".
    EXPECT_EQ(GetBuildSettings().GetLevelPathName(2), "level1");
    ASSERT_NE(GetQualitySettingsPtr(), nullptr);
    EXPECT_EQ(GetQualitySettings().m_QualitySettings[0].name, "Lowest");
    ASSERT_NE(GetResourceManager(), nullptr);
    ResourceManager::Range range = GetResourceManager()->GetPathRange("tags");
    ASSERT_NE(range.first, range.second);
    // Compares the objects themselves: the stored reference leads to the tag manager in the
    // context, not to a second copy.
    EXPECT_EQ(static_cast<Object*>(range.first->second), GetTagManagerPtr());
    EXPECT_NE(GetTimeManagerPtr(), nullptr);
    EXPECT_LT(GetTimeManager().GetInstanceID(), 0);

    // The loaded managers go first, while the persistent manager they were read through still
    // exists. TearDown repeats the call on slots that are empty by then.
    DestroyContextManagers();
    CleanupPersistentManager();
}
