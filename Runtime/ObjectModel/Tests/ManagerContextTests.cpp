/*
 * Checks how the global managers reach their slots in the manager context: from a file listing,
 * from a load queue, or made in code when absent. A fake file source lists whatever objects a test
 * put into the fixture's vector. The fixture cuts the context down to two managers, so that only
 * those can be missing or doubled, and puts the full context back afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Tests/TestObjects.h"

namespace
{
// The objects of the fake "mainData": made in code, listed by class and instance id.
std::vector<Object*>* gFileObjects = nullptr;

// Another path, or no test running, leaves the output untouched, which reads as an empty file.
// Only class and id are handed over, so the objects have to stay alive and findable by id.
void CollectFakeFile(const char* path, FileObjectList& out)
{
    if (std::string(path) != "mainData" || gFileObjects == nullptr)
        return;
    for (Object* object : *gFileObjects)
        out.push_back({object->GetClassID(), object->GetInstanceID()});
}

int gFloorRaised = 0;
void RaiseFloor() { ++gFloorRaised; }
class FakeManagerFiles : public IManagerFiles
{
public:
    void CollectObjectsInFile(const char* path, FileObjectList& out) override { CollectFakeFile(path, out); }
    void RaiseInstanceIDFloor() override { RaiseFloor(); }
};
FakeManagerFiles gFakeManagerFiles;

// The context of a build that links only the tag and delayed-call managers: every other slot's class
// is left out, as when its name is not registered.
class ManagerContextTest : public ::testing::Test
{
protected:
    // The copy is taken after the class ids are filled in and before they are blanked. Taken
    // later, it would carry the -1 values into other tests.
    void SetUp() override
    {
        CreateTagManagerTables();
        InitializeManagerContext();
        saved = GetManagerContext();
        // A slot with class -1 is passed over: it is neither reported as missing nor created.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            if (slot != ManagerContext::kTagManager && slot != ManagerContext::kDelayedCallManager)
                GetManagerContext().m_ManagerClassIDs[slot] = -1;
        gFileObjects = &file;
        gFloorRaised = 0;
        SetIManagerFiles(&gFakeManagerFiles);
    }
    void TearDown() override
    {
        // The objects a test made go first. Destroying a manager empties its slot, so the next
        // loop meets only managers the tested code created, and nothing is destroyed twice. The
        // saved context comes back last.
        for (Object* object : created)
            Object::DestroyObject(object);
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            if (Object* left = GetManagerPtrFromContext(slot))
                Object::DestroyObject(left);
        GetManagerContext() = saved;
        SetIManagerFiles(nullptr);
        gFileObjects = nullptr;
    }
    // Everything made here is destroyed in TearDown, so a test must not destroy it itself.
    Object* Make(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        created.push_back(object);
        return object;
    }

    ManagerContext saved;
    std::vector<Object*> file;
    std::vector<Object*> created;
};
} // namespace

TEST_F(ManagerContextTest, ClassIDsComeFromTheRegisteredNames)
{
    // Runs again to replace the -1 values that SetUp wrote.
    InitializeManagerContext();
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[ManagerContext::kPlayerSettings], 129);
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[ManagerContext::kTimeManager], 5);
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[ManagerContext::kRenderSettings], 104);
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[ManagerContext::kNavMeshSettings], 196);
}

TEST_F(ManagerContextTest, MissingGlobalManagerIsCreatedFromCodeWithItsConsoleLine)
{
    Object* tags = Make(ClassID(TagManager));
    file.push_back(tags);
    file.push_back(Make(CLASS_TestObjectA)); // not a manager: never collected

    LogCapture capture;
    // Starts non-empty to show that a successful load clears it.
    EngineString error = "stale";
    PlayerLoadGlobalManagers(error, "mainData");
    EXPECT_EQ(error, "");
    // Exactly one line: the tag manager comes from the file, and the delayed-call manager is the
    // only other slot with a class.
    EXPECT_EQ(capture.Console(), "Loading manager failed, creating from code 98\n");
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kTagManager), tags);
    Object* delayed = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
    ASSERT_NE(delayed, nullptr);
    EXPECT_EQ(delayed->GetClassID(), ClassID(DelayedCallManager));
    EXPECT_STREQ(delayed->GetName(), "DelayedCallManager");
    EXPECT_EQ(gFloorRaised, 1);
    EXPECT_TRUE(HasManagerInContext(ManagerContext::kTagManager));
    EXPECT_FALSE(HasManagerInContext(ManagerContext::kTimeManager));

    // Destroying a manager empties its slot.
    Object::DestroyObject(delayed);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager), nullptr);
}

TEST_F(ManagerContextTest, ValidationReportsDuplicatesAndMissingManagers)
{
    Make(ClassID(TagManager));
    Make(ClassID(TagManager));
    EngineString error;
    ValidateGlobalManagers(error);
    // Each finding is appended with a leading space, so several fit in one string.
    EXPECT_EQ(error, " Too many instances of TagManager Missing DelayedCallManager");
    // Validation only reports and fills no slot.
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kTagManager), nullptr);

    file.push_back(created[0]);
    file.push_back(created[1]);
    LogCapture capture;
    PlayerLoadGlobalManagers(error, "mainData");
    EXPECT_EQ(error, "PlayerLoadGlobalManagers:  Too many instances of TagManager\n");
    // A failed load stops before the instance id floor is raised.
    EXPECT_EQ(gFloorRaised, 0);
}

TEST_F(ManagerContextTest, PreloadNamesTheSlotAndLoopIndexItCouldNotLoad)
{
    InitializeManagerContext(); // the five preload slots need their classes
    EngineString error;
    PreloadGlobalManagers(error, "mainData");
    // The file is empty, so the very first step fails and the message names that slot and step,
    // both 0.
    EXPECT_EQ(error, "Could not preload global game manager #0 (step 0 of the preload order): the file holds no such manager.");
}

TEST_F(ManagerContextTest, AssigningAfterALevelLoadLogsDuplicatesAndCreatesMissingManagers)
{
    Object* first = Make(ClassID(TagManager));
    Object* second = Make(ClassID(TagManager));
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*first);
    queue.Add(*second);
    LogCapture capture;
    AssignLoadedGameManagersToContext(queue);
    EXPECT_TRUE(capture.Contains("Multiple managers are loaded of type: TagManager"));
    // The object at the lower address gets the slot. Addresses do not follow creation order, so
    // the expected one is worked out here.
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kTagManager), first < second ? first : second);
    // Managers wait in bucket 0, and assigning them takes them out of the queue.
    EXPECT_TRUE(queue.GetBucket(0).empty());
    ASSERT_NE(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager), nullptr);
    EXPECT_FALSE(capture.Console().find("creating from code") != std::string::npos); // no console line here
}
