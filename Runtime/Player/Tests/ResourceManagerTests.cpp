/*
 * Tests how assets are found by path, by dependency record and by built-in resource name. Fakes
 * take the place of the persistent side: PersistentFake answers and counts loads by instance ID,
 * and FakeResourceFiles turns a path and local ID into a predictable instance ID. The load counts
 * show what was fetched and how often, and captured log lines show which failures are reported.
 * Tests that install a global interface put it back or clear it at the end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/Tests/PersistentFake.h"
#include "Runtime/Player/Tests/PlayerTestEnvironment.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
// Builds a record from bare instance IDs; the objects need not exist, as nothing here dereferences
// the pointers.
ResourceManager::Dependency Depends(InstanceID object, std::initializer_list<InstanceID> dependencies)
{
    ResourceManager::Dependency record;
    record.m_Object = PPtr<Object>(object);
    for (InstanceID id : dependencies)
        record.m_Dependencies.push_back(PPtr<Object>(id));
    return record;
}
} // namespace

TEST(ResourceManager, PathLookUpLowersThePathAndKeepsStoredOrderThroughARoundTrip)
{
    ResourceManager* resources = MakeObject<ResourceManager>();
    // 501 is inserted before 499 under the same key, so the later check can tell stored order from
    // order by ID.
    resources->m_Container.insert({"textures/wall", PPtr<Object>(501)});
    resources->m_Container.insert({"sounds/step", PPtr<Object>(502)});
    resources->m_Container.insert({"textures/wall", PPtr<Object>(499)});
    resources->m_Container.insert({"Textures/Floor", PPtr<Object>(503)}); // upper case: never found
    // Written with 900 ahead of 100, to show that reading sorts the records by object.
    resources->m_DependentAssets = {Depends(900, {901}), Depends(100, {101, 102})};
    std::vector<uint8_t> bytes = WriteObjectBytes(*resources);

    ResourceManager* copy = MakeObject<ResourceManager>();
    // An entry that must vanish: after two reads the size is 4, not 5 with the stale one kept or 8
    // with the passes added up.
    copy->m_Container.insert({"stale", PPtr<Object>(1)});
    for (int pass = 0; pass < 2; ++pass) // reading twice replaces the container
        ReadObjectBytes(*copy, bytes);
    EXPECT_EQ(copy->m_Container.size(), 4u);
    ResourceManager::Range range = copy->GetPathRange("TEXTURES/Wall");
    ASSERT_EQ(std::distance(range.first, range.second), 2);
    EXPECT_EQ(range.first->second.GetInstanceID(), 501);
    EXPECT_EQ(std::next(range.first)->second.GetInstanceID(), 499);
    // A path that is not found gives an empty range, with both ends equal.
    EXPECT_EQ(copy->GetPathRange("textures/floor").first, copy->GetPathRange("textures/floor").second);
    EXPECT_EQ(copy->GetPathRange("nothing").first, copy->GetPathRange("nothing").second);
    ASSERT_EQ(copy->m_DependentAssets.size(), 2u);
    EXPECT_EQ(copy->m_DependentAssets[0].m_Object.GetInstanceID(), 100); // sorted after reading
    EXPECT_EQ(copy->m_DependentAssets[0].m_Dependencies.size(), 2u);

    TypeTree tree;
    // The type names are checked as well, because they describe the layout of the serialized data.
    GenerateTypeTree(*copy, tree, 0);
    const TypeTree* key = FindTypeTreeByPath(tree, "m_Container.Array.data.first");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->m_Type, "string");
    const TypeTree* dependency = FindTypeTreeByPath(tree, "m_DependentAssets.Array.data.m_Dependencies.Array.data");
    ASSERT_NE(dependency, nullptr);
    EXPECT_EQ(dependency->m_Type, "PPtr<Object>");
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_DependentAssets.Array.data")->m_Type, "ResourceManager_Dependency");
    Object::DestroyObject(resources);
    Object::DestroyObject(copy);
}

TEST(ResourceManager, DependencyCycleLoadsEachObjectOnceAndEnds)
{
    // Every id loads except 40, whose own dependencies are still visited.
    std::vector<Object*> loaded;
    // Called for each load the manager asks for. An object is created under the requested ID; its
    // class does not matter to the walk.
    PersistentFake files([&](InstanceID id) -> Object* {
        if (id == 40)
            return nullptr;
        loaded.push_back(Object::Produce(ClassID(DelayedCallManager), id, kMemBaseObject, kCreateObjectDefault));
        return loaded.back();
    });
    ResourceManager* resources = MakeObject<ResourceManager>();
    // From 10 the walk reaches 20 and 30, from 20 it reaches 40, and from 40 it reaches 50. The
    // links back to 10 and 20 close the cycles and must not load anything again. 50 is reachable
    // through 40 alone, so its load proves that a failed load does not end the walk.
    resources->m_DependentAssets = {Depends(10, {20, 30}), Depends(20, {10, 40}), Depends(40, {20, 50})};
    resources->PreloadDependencies(10);
    EXPECT_EQ(files.loads, (std::map<InstanceID, int>{{10, 1}, {20, 1}, {30, 1}, {40, 1}, {50, 1}}));
    files.loads.clear();
    resources->PreloadDependencies(77); // no record: nothing
    EXPECT_TRUE(files.loads.empty());
    // The created objects belong to the test. The null returned for 40 never entered this list.
    for (Object* object : loaded)
        Object::DestroyObject(object);
    Object::DestroyObject(resources);
}

namespace
{
InstanceID FakeInstanceID(const char* path, int64_t localID)
{
    // Local ID 5 becomes 100000 + 5 * 2 = 100010; any other path gives 0, so a wrong resource path
    // would show up in the row checks.
    return std::strcmp(path, "Library/zanth default resources") == 0 ? InstanceID(100000 + localID * 2) : 0;
}
class FakeResourceFiles : public IManagerFiles
{
public:
    InstanceID InstanceIDFromPathAndLocalID(const char* path, int64_t localID) override
    {
        return FakeInstanceID(path, localID);
    }
};
FakeResourceFiles gFakeResourceFiles;
} // namespace

TEST(BuiltinResources, RowsAreFoundByNameAndExactClassOnly)
{
    // The installed interface is remembered by address and must be put back before the test ends,
    // as later tests share it.
    IManagerFiles* saved = &GetIManagerFiles();
    SetIManagerFiles(&gFakeResourceFiles);
    BuiltinResourceTable table;
    EXPECT_EQ(table.GetResource(ClassID(Shader), "Internal-ErrorShader.shader"), nullptr); // not filled yet
    table.RegisterResources();
    EXPECT_EQ(table.GetResources().size(), 72u);
    EXPECT_EQ(table.GetResourcePath(), "Library/zanth default resources");
    // Rows are ordered by name in strcmp order, then by class ID. The comparison is strict, so a
    // repeated pair of name and class fails too.
    for (size_t i = 1; i < table.GetResources().size(); ++i)
    {
        const BuiltinResource& a = table.GetResources()[i - 1];
        const BuiltinResource& b = table.GetResources()[i];
        EXPECT_TRUE(std::strcmp(a.name, b.name) < 0 || (std::strcmp(a.name, b.name) == 0 && a.classID < b.classID));
    }
    int arialRows = 0;
    for (const BuiltinResource& row : table.GetResources())
        if (std::strcmp(row.name, "Arial.ttf") == 0)
        {
            ++arialRows;
            EXPECT_EQ(row.instanceID, 100000 + row.fileID * 2);
        }
    // One name may stand in several rows that differ by class, which is why a look-up needs both.
    EXPECT_EQ(arialRows, 3);

    // A clock registered under a test row loads through the persistent side.
    table.RegisterResource(5, "Clock", "TimeManager");
    TimeManager* clock = nullptr;
    // Answers for the clock's ID alone, so every other row behaves like a resource the file cannot
    // deliver.
    PersistentFake files([&](InstanceID id) -> Object* {
        if (id != 100010)
            return nullptr;
        clock = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), id, kMemBaseObject, kCreateObjectDefault));
        return clock;
    });
    LogCapture capture;
    // The first request loads the clock and the second must return the same object, which leaves
    // the load count at 1.
    EXPECT_NE(table.GetResource(ClassID(TimeManager), "Clock"), nullptr);
    EXPECT_EQ(table.GetResource(ClassID(TimeManager), "Clock"), clock);
    EXPECT_EQ(files.loads[100010], 1);
    EXPECT_EQ(table.GetResource(ClassID(GlobalGameManager), "Clock"), nullptr); // the class is part of the key
    EXPECT_EQ(table.GetResource(ClassID(Texture), "Soft.psd"), nullptr);
    EXPECT_EQ(table.GetResource(ClassID(Font), "arial.ttf"), nullptr);       // names are case-sensitive
    // Look-ups that match no row return null without a message; the failures logged further down
    // concern a row that exists.
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(table.GetResource(ClassID(Font), "Arial.ttf"), nullptr);       // the file does not load it
    EXPECT_TRUE(capture.Contains("The resource Arial.ttf could not be loaded from the resource file!"));
    // The Font row has file ID 10102, so the load is counted under 100000 + 20204 = 120204.
    EXPECT_EQ(files.loads[100000 + 10102 * 2], 1);
    EXPECT_EQ(table.GetResource(ClassID(Font), "Arial.ttf"), nullptr);
    EXPECT_EQ(capture.CountContaining("The resource Arial.ttf could not be loaded"), 1u) << "said once a resource";

    Object::DestroyObject(clock);
    SetIManagerFiles(saved);
}

namespace
{
// Holds the pointer, not a copy, so the message has to stay alive until the test compares it.
const char* gRaised = nullptr;
// A script side that only raises, remembering the message.
class RaisingResourceScripting : public IBuiltinResourceScripting
{
public:
    // Returns normally where a real script side would raise, so the look-up carries on afterwards
    // and has to return null by itself.
    void RaiseArgumentException(const char* message) override { gRaised = message; }
};
RaisingResourceScripting gRaisingResourceScripting;
} // namespace

TEST(BuiltinResources, ScriptLookUpRefusesAnEmptyPath)
{
    SetIBuiltinResourceScripting(&gRaisingResourceScripting);
    EXPECT_EQ(GetBuiltinResourceOfType(nullptr, ""), nullptr);
    EXPECT_STREQ(gRaised, "Invalid path");
    // With a valid path but no type the result is null as well.
    EXPECT_EQ(GetBuiltinResourceOfType(nullptr, "Arial.ttf"), nullptr);
    SetIBuiltinResourceScripting(nullptr);
}
