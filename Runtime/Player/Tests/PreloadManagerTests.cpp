/*
 * Queues recording operations in a PreloadManager and checks the order of their perform,
 * completion, cleanup and deletion events. The events come from the loading thread and the main
 * thread and meet in one list guarded by a mutex. Queue() ties each operation to the fixture's
 * anchor object, whose lifetime decides whether the completion callback is called.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/PreloadOperations.h"
#include "Runtime/Player/Tests/PlayerLoopTestSetup.h"

namespace
{
std::vector<std::string> gEvents;
// Operations perform on the loading thread while the main thread completes others.
std::mutex gEventsMutex;
void Record(std::string event)
{
    std::lock_guard lock(gEventsMutex);
    gEvents.push_back(std::move(event));
}

// Records when it performs; nothing to integrate on the main thread.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(const char* name, int priority) : m_Name(name) { SetPriority(priority); }
    // Recorded when the last reference goes, which lets a test see how long the queue kept the
    // operation alive.
    ~RecordingOperation() override { Record("deleted:" + m_Name); }
    void Perform() override
    {
        Record("perform:" + m_Name);
        // Marks the operation finished on its own, as there is no main-thread integration to do it
        // later.
        SetProgressAndDone(1.0f);
    }
    void IntegrateMainThread() override {}
    bool HasIntegrateMainThread() override { return false; }
    bool MustCompleteNextFrame() override { return false; }

private:
    std::string m_Name;
};

void Completed(Object*, void* name) { Record(std::string("completed:") + static_cast<const char*>(name)); }
void CleanedUp(void* name) { Record(std::string("cleanup:") + static_cast<const char*>(name)); }

class PreloadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartPlayerLoopTestClasses();
        gEvents.clear();
        // The object handed to SetCompletionCallback; a test that destroys it early expects the
        // completion callback to be left out.
        anchor = static_cast<Object*>(Object::Produce(CLASS_AssetHolder, 0, kMemBaseObject, kCreateObjectDefault));
    }
    void TearDown() override
    {
        Object::DestroyObject(anchor);
        gEvents.clear();
    }
    // The returned pointer carries a reference that the caller must give up with Release(). The
    // name is passed on as a raw pointer, so it has to outlive the callbacks; string literals do.
    RecordingOperation* Queue(PreloadManager& manager, const char* name, int priority)
    {
        RecordingOperation* operation = new RecordingOperation(name, priority);
        operation->SetCompletionCallback(&Completed, anchor, const_cast<char*>(name), &CleanedUp);
        manager.AddToQueue(operation);
        return operation;
    }
    Object* anchor = nullptr;
};
} // namespace

TEST_F(PreloadManagerTest, HigherPriorityPerformsFirstAndEqualPrioritiesKeepTheirQueueOrder)
{
    PreloadManager manager;
    // A braced list is evaluated from left to right, so the queue order is low, high, low2 and the
    // expected perform order is high, low, low2.
    RecordingOperation* operations[] = {Queue(manager, "low", 0), Queue(manager, "high", 5), Queue(manager, "low2", 0)};
    for (RecordingOperation* operation : operations)
        operation->Release(); // the handles go before completion; the queue keeps them alive
    manager.WaitForAllAsyncOperationsToComplete();
    std::vector<std::string> performs;
    // Just the performs are compared, because events from the main thread can fall between them at
    // different places from run to run.
    for (const std::string& event : gEvents)
        if (event.rfind("perform:", 0) == 0)
            performs.push_back(event);
    EXPECT_EQ(performs, (std::vector<std::string>{"perform:high", "perform:low", "perform:low2"}));
    for (const char* name : {"high", "low", "low2"})
    {
        auto completed = std::find(gEvents.begin(), gEvents.end(), std::string("completed:") + name);
        auto cleanup = std::find(gEvents.begin(), gEvents.end(), std::string("cleanup:") + name);
        auto deleted = std::find(gEvents.begin(), gEvents.end(), std::string("deleted:") + name);
        ASSERT_NE(completed, gEvents.end()) << name;
        // Cleanup must follow completion, since both get the same user data, and deletion comes
        // last, when the queue drops its reference.
        EXPECT_LT(completed, cleanup) << name;
        EXPECT_LT(cleanup, deleted) << name;
    }
}

TEST_F(PreloadManagerTest, StoppingWithQueuedOperationsRunsOnlyTheirCleanupOnce)
{
    // Declared outside the block so that the checks run after the manager's destructor, which must
    // neither repeat a cleanup nor delete the operations.
    std::vector<RecordingOperation*> operations;
    {
        PreloadManager manager;
        operations = {Queue(manager, "a", 0), Queue(manager, "b", 0)};
        manager.Stop(); // the thread never started: nothing performs
        EXPECT_FALSE(manager.IsLoadingOrQueued());
    }
    EXPECT_EQ(gEvents, (std::vector<std::string>{"cleanup:a", "cleanup:b"}));
    for (RecordingOperation* operation : operations)
    {
        EXPECT_FALSE(operation->IsDone());
        // The queue's reference is gone and the test's own is left, so the Release() below is the
        // one that deletes.
        EXPECT_EQ(operation->GetRetainCount(), 1);
        operation->Release();
    }
}

TEST_F(PreloadManagerTest, AnOperationWhoseObjectWasDestroyedGetsOnlyItsCleanup)
{
    PreloadManager manager;
    RecordingOperation* operation = Queue(manager, "orphan", 0);
    // Destroyed while the operation is still waiting. The pointer is then nulled so that TearDown
    // does not use a dead object.
    Object::DestroyObject(anchor);
    anchor = nullptr;
    manager.WaitForAllAsyncOperationsToComplete();
    // The operation itself still performs; losing its object takes away the completion callback
    // and nothing else.
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "completed:orphan"), 0);
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "cleanup:orphan"), 1);
    operation->Release();
}
