#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Runtime/AssetFiles/Tests/LoadTestObjects.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Threads/Thread.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"

namespace
{
class BackgroundLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartLoadTests();
        InitPersistentManager();
        GetPersistentManager().RaiseInstanceIDFloor();
        m_Level = m_Folder.Path("level0");
    }
    void TearDown() override
    {
        LoadTestAsset::ReadHook() = nullptr;
        if (m_Loader.joinable())
            m_Loader.join();
        DestroyTestObjects();
        CleanupPersistentManager();
    }
    PersistentManager& Manager() { return GetPersistentManager(); }

    // A level-like file in mixed order: components, assets and a manager, each pointing at the next.
    // Local id i holds value 100 + i.
    void WriteLevel(std::initializer_list<std::pair<int32_t, int>> objects)
    {
        SerializedFileWriter writer;
        LoadTestAsset* previous = nullptr;
        for (const auto& [localID, classID] : objects)
        {
            LoadTestAsset* object = MakeTestAsset(classID, 100 + localID);
            if (previous)
                object->m_Ref = PPtr<Object>(previous);
            writer.AddObject(localID, *object);
            previous = object;
        }
        ASSERT_TRUE(writer.WriteToFile(m_Level.c_str()));
        DestroyTestObjects();
    }
    void WriteStandardLevel()
    {
        WriteLevel({{1, CLASS_LoadTestComponent}, {2, CLASS_LoadTestAsset}, {3, CLASS_LoadTestManager},
                    {4, CLASS_LoadTestComponent}, {6, CLASS_LoadTestAsset}});
    }
    // Runs the loader on another thread, as the preload thread does.
    template<class Function>
    void StartLoader(Function function)
    {
        // The thread publishes its own id before its work: the thread object is assigned only after the
        // thread may already be running, so its id cannot be read from there without a race.
        m_Loader = std::thread([this, function] {
            m_LoaderID.store(std::this_thread::get_id());
            function();
            m_LoaderDone = true;
        });
    }
    bool OnLoaderThread() const { return std::this_thread::get_id() == m_LoaderID.load(); }
    // Polls until the condition holds, at most about 20 s: a test that misses its event fails instead of
    // waiting forever.
    template<class Condition>
    static bool WaitUntil(Condition condition)
    {
        for (int i = 0; i < 40000; ++i)
        {
            if (condition())
                return true;
            Thread::Sleep(0.0005);
        }
        return condition();
    }

    TemporaryFolder m_Folder;
    std::string m_Level;
    std::thread m_Loader;
    std::atomic<bool> m_LoaderDone{false};
    std::atomic<std::thread::id> m_LoaderID{};
};

// The whole file is read on the loading thread with a reserved block of ids, then integrated on the
// main thread one object per call (budget 0) in reading order, each awakened with mode 3.
TEST_F(BackgroundLoadingTest, LevelLoadedInTheBackgroundIntegratesWithinItsBudget)
{
    WriteStandardLevel();
    float progressValue = 0;
    LoadProgress progress;
    progress.progress = &progressValue;
    progress.scale = 0.5f;
    std::atomic<bool> read{false};
    StartLoader([&] {
        EXPECT_FALSE(Manager().LoadFileCompletelyThreaded(m_Level.c_str(), nullptr, nullptr, -1, true, &progress));
        read = true;
        Manager().WaitForIntegration();
    });
    ASSERT_TRUE(WaitUntil([&] { return bool(read); }));
    EXPECT_FLOAT_EQ(progressValue, 0.5f);
    EXPECT_EQ(progress.total, 5);

    // Not in the id map before integration.
    const InstanceID lowest = 10002;
    EXPECT_EQ(Object::IDToPointerNoLock(lowest + 2), nullptr);
    Object* waiting = Manager().FindThreadedObject(lowest + 2);
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(static_cast<LoadTestAsset*>(waiting)->m_ThreadedAwake);
    EXPECT_TRUE(Manager().IsBeingLoadedThreaded(lowest + 12));

    int calls = 0;
    while (!m_LoaderDone && calls < 100000)
    {
        Manager().IntegrateThreadedObjects(0.0f);
        ++calls;
        Thread::Sleep(0.0005);
    }
    m_Loader.join();
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());

    // Ids step by 2 from the block's lowest id by local id; objects are not persistent; pointers between
    // them resolve to the computed ids.
    for (int32_t localID : {1, 2, 3, 4, 6})
    {
        Object* object = Object::IDToPointerNoLock(lowest + 2 * localID);
        ASSERT_NE(object, nullptr) << localID;
        EXPECT_EQ(static_cast<LoadTestAsset*>(object)->m_Value, 100 + localID);
        EXPECT_FALSE(object->IsPersistent());
    }
    EXPECT_EQ(static_cast<LoadTestAsset*>(Object::IDToPointerNoLock(lowest + 12))->m_Ref.GetInstanceID(), lowest + 8);
    // The block is gone after the file: a new identifier gets a fresh id above it.
    EXPECT_EQ(Manager().InstanceIDFromPathAndLocalID(m_Folder.Path("next").c_str(), 1), lowest + 14);
}

TEST_F(BackgroundLoadingTest, PerFrameIntegrationTakesOneReadyObjectPerZeroBudgetInReadingOrder)
{
    WriteStandardLevel();
    ASSERT_FALSE(Manager().LoadFileCompletelyThreaded(m_Level.c_str(), nullptr, nullptr, -1, true, nullptr));
    // Nothing happens until the loading thread waits for integration.
    Manager().IntegrateThreadedObjects(10.0f);
    EXPECT_TRUE(LoadTestAsset::TakeAwakeLog().empty());

    std::atomic<bool> waiting{false};
    StartLoader([&] {
        waiting = true;
        Manager().WaitForIntegration();
    });
    ASSERT_TRUE(WaitUntil([&] { return bool(waiting); }));
    std::vector<AwakeRecord> order;
    while (!m_LoaderDone)
    {
        Manager().IntegrateThreadedObjects(0.0f);
        std::vector<AwakeRecord> step = LoadTestAsset::TakeAwakeLog();
        ASSERT_LE(step.size(), 1u);
        order.insert(order.end(), step.begin(), step.end());
        Thread::Sleep(0.0005);
    }
    ASSERT_EQ(order.size(), 5u);
    const int32_t expected[] = {101, 102, 103, 104, 106};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(order[i].value, expected[i]);
        EXPECT_EQ(order[i].mode, 3);
    }
}

// Integrating everything at once wakes managers, then assets, then components, each by instance id.
TEST_F(BackgroundLoadingTest, IntegratingAllAtOnceWakesInClassOrder)
{
    WriteStandardLevel();
    ASSERT_FALSE(Manager().LoadFileCompletelyThreaded(m_Level.c_str(), nullptr, nullptr, -1, false, nullptr));
    Manager().IntegrateAllThreadedObjects();
    std::vector<AwakeRecord> order = LoadTestAsset::TakeAwakeLog();
    ASSERT_EQ(order.size(), 5u);
    const int32_t expected[] = {103, 102, 106, 101, 104};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(order[i].value, expected[i]) << i;
    // Without reserved ids they come from the remapper and stay persistent.
    Object* manager = Object::IDToPointerNoLock(Manager().InstanceIDFromPathAndLocalID(m_Level.c_str(), 3));
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsPersistent());
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());
}

// The main thread asks for an object whose background read is still running: it waits for that read
// and takes the same object, instead of reading a second object with the same instance id.
TEST_F(BackgroundLoadingTest, MainThreadLoadWaitsForARunningBackgroundRead)
{
    WriteStandardLevel();
    InstanceID id = Manager().InstanceIDFromPathAndLocalID(m_Level.c_str(), 2);
    std::atomic<bool> reading{false};
    std::atomic<LoadTestAsset*> readInBackground{nullptr};
    LoadTestAsset::ReadHook() = [&](LoadTestAsset& asset) {
        if (OnLoaderThread())
        {
            readInBackground = &asset;
            reading = true;
            Thread::Sleep(0.05);
        }
    };
    StartLoader([&] { Manager().LoadObjectsThreaded(&id, 1, nullptr); });
    ASSERT_TRUE(WaitUntil([&] { return bool(reading); }));

    LogCapture log;
    Object* loaded = PPtr<Object>(id);
    EXPECT_EQ(loaded, readInBackground.load());
    EXPECT_EQ(Object::IDToPointerNoLock(id), loaded);
    EXPECT_FALSE(log.Contains("Internal thread activation error"));
    m_Loader.join();
    EXPECT_EQ(Manager().FindThreadedObject(id), nullptr);
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());
    DynamicArray<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(CLASS_LoadTestAsset, &all, false);
    EXPECT_EQ(all.size(), 1u);
}

// A pointer followed on the loading thread to an object the load has not read yet (a terrain reading its
// layer textures in its threaded awake) reads that object the way the load does: once, awoken on the main
// thread when it is integrated, the same object the pointer gave.
TEST_F(BackgroundLoadingTest, AnObjectFollowedFromTheLoadingThreadIsReadOnceAndAwokenOnTheMainThread)
{
    {
        SerializedFileWriter writer;
        LoadTestAsset* first = MakeTestAsset(CLASS_LoadTestAsset, 101);
        LoadTestAsset* second = MakeTestAsset(CLASS_LoadTestAsset, 102);
        first->m_Ref = PPtr<Object>(second);
        writer.AddObject(1, *first);
        writer.AddObject(2, *second);
        ASSERT_TRUE(writer.WriteToFile(m_Level.c_str()));
        DestroyTestObjects();
    }
    LoadTestAsset::TakeAwakeLog();
    const InstanceID secondID = Manager().InstanceIDFromPathAndLocalID(m_Level.c_str(), 2);
    std::atomic<Object*> followed{nullptr};
    std::atomic<bool> awokenOffMain{false};
    LoadTestAsset::ReadHook() = [&](LoadTestAsset& asset) {
        if (OnLoaderThread() && asset.m_Value == 101)
        {
            followed = static_cast<Object*>(asset.m_Ref);
            awokenOffMain = !LoadTestAsset::TakeAwakeLog().empty();
        }
    };
    std::atomic<bool> read{false};
    StartLoader([&] {
        EXPECT_FALSE(Manager().LoadFileCompletelyThreaded(m_Level.c_str(), nullptr, nullptr, -1, false, nullptr));
        read = true;
        Manager().WaitForIntegration();
    });
    ASSERT_TRUE(WaitUntil([&] { return bool(read); }));
    ASSERT_NE(followed.load(), nullptr);
    EXPECT_FALSE(awokenOffMain) << "awoken on the loading thread";
    for (int calls = 0; !m_LoaderDone && calls < 100000; ++calls)
    {
        Manager().IntegrateThreadedObjects(0.0f);
        Thread::Sleep(0.0005);
    }
    m_Loader.join();
    EXPECT_EQ(Object::IDToPointerNoLock(secondID), followed.load());
    DynamicArray<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(CLASS_LoadTestAsset, &all, false);
    EXPECT_EQ(all.size(), 2u);
    int secondAwakes = 0;
    for (const AwakeRecord& record : LoadTestAsset::TakeAwakeLog())
        secondAwakes += record.value == 102;
    EXPECT_EQ(secondAwakes, 1);
}

// Integrating everything while a read still runs waits for it instead of losing or half-waking it.
TEST_F(BackgroundLoadingTest, IntegratingAllWaitsForARunningBackgroundRead)
{
    WriteStandardLevel();
    InstanceID id = Manager().InstanceIDFromPathAndLocalID(m_Level.c_str(), 2);
    std::atomic<bool> reading{false};
    LoadTestAsset::ReadHook() = [&](LoadTestAsset&) {
        if (OnLoaderThread())
        {
            reading = true;
            Thread::Sleep(0.05);
        }
    };
    StartLoader([&] { Manager().LoadObjectsThreaded(&id, 1, nullptr); });
    ASSERT_TRUE(WaitUntil([&] { return bool(reading); }));
    Manager().IntegrateAllThreadedObjects();
    LoadTestAsset* object = static_cast<LoadTestAsset*>(Object::IDToPointerNoLock(id));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->m_ThreadedAwake);
    std::vector<AwakeRecord> awakes = LoadTestAsset::TakeAwakeLog();
    ASSERT_EQ(awakes.size(), 1u);
    EXPECT_EQ(awakes[0].instanceID, id);
    EXPECT_EQ(awakes[0].value, 102);
}

// Asking for an object in the middle of its own background read finds an unfinished record: the
// activation error is logged, nothing is read twice and the record stays.
TEST_F(BackgroundLoadingTest, ActivatingAnUnfinishedObjectIsAnError)
{
    WriteStandardLevel();
    InstanceID id = Manager().InstanceIDFromPathAndLocalID(m_Level.c_str(), 2);
    Object* inside = reinterpret_cast<Object*>(1);
    bool once = false;
    LoadTestAsset::ReadHook() = [&](LoadTestAsset&) {
        if (once)
            return;
        once = true;
        inside = Manager().LoadObject(id);
    };
    LogCapture log;
    Object* read = Manager().ReadObject(id);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(inside, nullptr);
    EXPECT_TRUE(log.Contains("Internal thread activation error. Activating object that has not been fully thread loaded."));
    EXPECT_EQ(Manager().FindThreadedObject(id), read);
    EXPECT_EQ(Manager().ReadObject(id), read);
    // Finished now: the main thread takes it early.
    EXPECT_EQ(Manager().LoadObject(id), read);
    EXPECT_EQ(Object::IDToPointerNoLock(id), read);
}

// A record whose read has not finished stops the per-frame integration with the stalling message until
// the read completes.
TEST_F(BackgroundLoadingTest, UnfinishedReadStallsIntegration)
{
    WriteStandardLevel();
    InstanceID ids[2] = {Manager().InstanceIDFromPathAndLocalID(m_Level.c_str(), 1),
                         Manager().InstanceIDFromPathAndLocalID(m_Level.c_str(), 2)};
    std::atomic<bool> reading{false};
    std::atomic<bool> release{false};
    LoadTestAsset::ReadHook() = [&](LoadTestAsset&) {
        reading = true;
        while (!release)
            Thread::Sleep(0.0005);
    };
    std::atomic<bool> waiterDone{false};
    std::thread waiter;
    StartLoader([&] { Manager().LoadObjectsThreaded(ids, 2, nullptr); });
    ASSERT_TRUE(WaitUntil([&] { return bool(reading); }));
    waiter = std::thread([&] {
        Manager().WaitForIntegration();
        waiterDone = true;
    });
    LogCapture log;
    while (!log.Contains("Stalling Integration because ThreadAwake for object is not completed"))
    {
        Manager().IntegrateThreadedObjects(1.0f);
        Thread::Sleep(0.0005);
    }
    EXPECT_TRUE(LoadTestAsset::TakeAwakeLog().empty());
    release = true;
    while (!waiterDone)
    {
        Manager().IntegrateThreadedObjects(1.0f);
        Thread::Sleep(0.0005);
    }
    waiter.join();
    EXPECT_EQ(LoadTestAsset::TakeAwakeLog().size(), 2u);
    EXPECT_NE(Object::IDToPointerNoLock(ids[1]), nullptr);
}

// Local ids too large for one block of 32-bit ids: the file's objects get ids one by one.
TEST_F(BackgroundLoadingTest, ReservingIdsForHugeLocalIdsFallsBackToSingleIds)
{
    WriteLevel({{1, CLASS_LoadTestAsset}, {0x40000000, CLASS_LoadTestAsset}});
    InstanceID ids[2] = {0, 0};
    const int32_t locals[2] = {1, 0x40000000};
    ASSERT_FALSE(Manager().LoadFileCompletelyThreaded(m_Level.c_str(), locals, ids, 2, true, nullptr));
    Manager().IntegrateAllThreadedObjects();
    EXPECT_EQ(ids[0], 10002);
    EXPECT_EQ(ids[1], 10004);
    for (InstanceID id : ids)
    {
        Object* object = Object::IDToPointerNoLock(id);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsPersistent());
    }
    EXPECT_EQ(Manager().InstanceIDFromPathAndLocalID(m_Level.c_str(), 0x40000000), ids[1]);
}

// Loaded or waiting objects are skipped by batches and by files loaded without reserved ids; every
// entry counts towards the progress.
TEST_F(BackgroundLoadingTest, LoadersSkipLoadedAndWaitingObjects)
{
    WriteStandardLevel();
    PersistentManager& manager = Manager();
    InstanceID loaded = manager.InstanceIDFromPathAndLocalID(m_Level.c_str(), 1);
    InstanceID waiting = manager.InstanceIDFromPathAndLocalID(m_Level.c_str(), 2);
    Object* loadedObject = PPtr<Object>(loaded);
    ASSERT_NE(loadedObject, nullptr);
    Object* waitingObject = manager.ReadObject(waiting);
    ASSERT_NE(waitingObject, nullptr);

    float value = 0;
    LoadProgress progress{&value, 0.9f, 10, 0};
    InstanceID missing = manager.InstanceIDFromPathAndLocalID(m_Folder.Path("missing").c_str(), 1);
    InstanceID batch[4] = {loaded, waiting, manager.InstanceIDFromPathAndLocalID(m_Level.c_str(), 3), missing};
    manager.LoadObjectsThreaded(batch, 4, &progress);
    EXPECT_FLOAT_EQ(value, 0.36f);
    EXPECT_NE(manager.FindThreadedObject(batch[2]), nullptr);
    EXPECT_EQ(manager.FindThreadedObject(batch[1]), waitingObject);

    ASSERT_FALSE(manager.LoadFileCompletelyThreaded(m_Level.c_str(), nullptr, nullptr, -1, false, nullptr));
    AwakeFromLoadQueue queue(kMemTempAlloc);
    manager.CopyThreadedObjectsToQueue(queue);
    size_t queued = 0;
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
        queued += queue.GetBucket(bucket).size();
    // Local ids 2 and 3 from before, 4 and 6 from the file; 1 was already loaded.
    EXPECT_EQ(queued, 4u);
    EXPECT_FALSE(queue.IsInQueue(*loadedObject));
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
    queue.RegisterObjects();
    queue.Clear();

    EXPECT_TRUE(manager.LoadFileCompletelyThreaded(m_Folder.Path("missing").c_str(), nullptr, nullptr, -1, false, nullptr));
}
} // namespace
