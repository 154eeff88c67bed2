#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/Tests/TestClasses.h"
#include "Foundation/Testing/LogCapture.h"

using namespace Script;
using Tests::Tracked;

namespace
{
// Garbage is made in its own frames so no stale copy of a reference stays on the test's stack.
__attribute__((noinline)) void MakeTrackedGarbage(int count)
{
    for (int i = 0; i < count; ++i)
    {
        Tracked* t = New<Tracked>();
        t->m_Id = i;
        t->m_Next = NewString("garbage");
    }
}

// Made on a thread of its own that has ended before the collection: a conservative collector scans the
// main thread's stack, where dead slots of earlier frames could still hold the garbage and keep it.
void MakeThrowingGarbage()
{
    std::thread maker([] {
        Thread* thread = AttachThread();
        for (int i = 0; i < 4; ++i)
            New<Tests::ThrowingFinalizer>();
        DetachThread(thread);
    });
    maker.join();
}

Tracked* WithId(int id)
{
    Tracked* t = New<Tracked>();
    t->m_Id = id;
    return t;
}
// The id of kept object k (1..99) of the running test, and a new object with it.
int KeptId(int k)
{
    return Tracked::s_KeptBase - k;
}
Tracked* Kept(int k)
{
    return WithId(KeptId(k));
}

struct CollectorTest : testing::Test
{
    void SetUp() override
    {
        Collect();
        Tracked::NextKeptRange();
    }
};
} // namespace

TEST_F(CollectorTest, KeepsWhatLocalsStaticsFieldsAndHandlesReachAndFreesTheRest)
{
    Tracked* local = Kept(1);
    local->m_Next = Kept(2); // reached through a managed field
    Tests::Base::s_Root = New<Tests::Base>();
    Tests::Base::s_Root->m_Name = NewString("kept by a static");
    uint32_t handle = NewHandle(Kept(3));
    auto* list = New<System::Collections::Generic::List<System::Object*>>();
    list->Add(Kept(4)); // reached through an array

    MakeTrackedGarbage(2000);
    Collect();
    MakeTrackedGarbage(2000); // reuses freed memory: anything wrongly freed would be overwritten
    Collect();

    EXPECT_EQ(Tracked::s_KeptFinalized, 0);
    EXPECT_GE(Tracked::s_Finalized, 3800); // the collector is conservative: allow a few stale words
    EXPECT_EQ(local->m_Id, KeptId(1));
    EXPECT_EQ(static_cast<Tracked*>(local->m_Next)->m_Id, KeptId(2));
    EXPECT_EQ(ToUTF8(Tests::Base::s_Root->m_Name), "kept by a static");
    EXPECT_EQ(static_cast<Tracked*>(GetHandleTarget(handle))->m_Id, KeptId(3));
    EXPECT_EQ(static_cast<Tracked*>(list->get_Item(0))->m_Id, KeptId(4));
    FreeHandle(handle);
    Tests::Base::s_Root = nullptr;
}

TEST_F(CollectorTest, FinalizerExceptionsAreLoggedNotPropagated)
{
    LogCapture log;
    MakeThrowingGarbage();
    EXPECT_NO_THROW(Collect());
    EXPECT_GE(log.CountContaining("finalizer failed"), 3u);
    EXPECT_TRUE(log.Contains("System.InvalidOperationException"));
}

TEST_F(CollectorTest, HandlesKeepTheirTargetUntilFreed)
{
    uint32_t a = NewHandle(NewString("a"));
    uint32_t b = NewHandle(nullptr);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(ToUTF8(static_cast<System::String*>(GetHandleTarget(a))), "a");
    EXPECT_EQ(GetHandleTarget(b), nullptr);
    FreeHandle(a);
    EXPECT_EQ(GetHandleTarget(a), nullptr);
    FreeHandle(a); // twice: ignored
    FreeHandle(0);
    FreeHandle(0xffffffffu);
    EXPECT_EQ(GetHandleTarget(0), nullptr);
    EXPECT_EQ(GetHandleTarget(0x7fffffffu), nullptr);
    FreeHandle(b);
}

namespace
{
struct Found
{
    std::set<System::Object*> objects;
    std::vector<int> batches;
};
void Collect(System::Object** objects, int count, void* userData)
{
    Found* found = static_cast<Found*>(userData);
    found->batches.push_back(count);
    for (int i = 0; i < count; ++i)
        found->objects.insert(objects[i]);
}
} // namespace

TEST_F(CollectorTest, LivenessWalkFindsExactlyTheFilteredReachableObjects)
{
    Tests::Derived* root = New<Tests::Derived>();
    auto* list = New<System::Collections::Generic::List<System::Object*>>();
    Tracked* t1 = WithId(1);
    Tracked* t2 = WithId(2);
    Tracked* t3 = WithId(3);
    Tracked* unreachable = WithId(4);
    root->m_Child = list;
    list->Add(t1);
    list->Add(t2);
    list->Add(NewString("not tracked"));
    list->Add(t1); // twice: reported once
    t1->m_Next = t3;
    t3->m_Next = root; // a cycle back to the root

    Found found;
    LivenessWalk* walk = BeginLivenessWalk(ClassOf<Tracked>(), 2, &Collect, &found);
    WalkFromRoot(walk, root);
    EndLivenessWalk(walk);
    EXPECT_EQ(found.objects, (std::set<System::Object*>{t1, t2, t3}));
    EXPECT_EQ(found.batches, (std::vector<int>{2, 1}));
    (void)unreachable;

    Found all;
    walk = BeginLivenessWalk(nullptr, -1, &Collect, &all);
    WalkFromRoot(walk, root);
    WalkFromRoot(walk, root); // already seen in this walk
    EndLivenessWalk(walk);
    EXPECT_EQ(all.objects.size(), 7u); // root, list, its array, t1, t2, t3, the string
    EXPECT_EQ(all.batches, (std::vector<int>{7}));

    Tests::Base::s_Root = New<Tests::Base>();
    Tests::Base::s_Root->m_Name = NewString("static");
    Found strings;
    walk = BeginLivenessWalk(ClassOf<System::String>(), -1, &Collect, &strings);
    WalkFromStatics(walk);
    EndLivenessWalk(walk);
    EXPECT_EQ(strings.objects, (std::set<System::Object*>{Tests::Base::s_Root->m_Name}));
    Tests::Base::s_Root = nullptr;
}

TEST_F(CollectorTest, AttachedThreadsAllocateCollectAndDetach)
{
    std::atomic<int> stage{0};
    uint32_t handle = 0;
    std::atomic<bool> localSurvived{false};
    std::thread worker([&] {
        Thread* thread = AttachThread();
        EXPECT_NE(thread, nullptr);
        EXPECT_TRUE(IsThreadAttached());
        Tracked* onWorkerStack = Kept(5);
        handle = NewHandle(Kept(6));
        stage = 1;
        while (stage != 2)
            std::this_thread::yield();
        MakeTrackedGarbage(500);
        Script::Collect(); // a collection started on this thread stops the main thread too
        localSurvived = onWorkerStack->m_Id == KeptId(5);
        DetachThread(thread);
        EXPECT_FALSE(IsThreadAttached());
    });
    while (stage != 1)
        std::this_thread::yield();
    MakeTrackedGarbage(500);
    Collect(); // the worker's stack is scanned while it waits
    stage = 2;
    worker.join();
    RunPendingFinalizers();
    EXPECT_TRUE(localSurvived);
    EXPECT_EQ(static_cast<Tracked*>(GetHandleTarget(handle))->m_Id, KeptId(6));
    EXPECT_EQ(Tracked::s_KeptFinalized, 0);
    FreeHandle(handle);
    EXPECT_TRUE(IsThreadAttached()); // the main thread stays known
}

namespace
{
__attribute__((noinline)) void AllocateGarbageBytes(size_t bytes)
{
    for (size_t made = 0; made < bytes; made += 64)
        NewString("garbage that is dropped at once, to fill the heap");
}

TEST_F(CollectorTest, CollectsBetweenFramesOnlyWhenACollectionIsNearlyDue)
{
    // 8 MB live, so that the collector's own collections come megabytes apart.
    System::Array* live = NewArray<System::Object*>(1 << 20);
    Script::Collect();
    EXPECT_FALSE(CollectIfDue()) << "nothing allocated since the last collection";
    int steps = 0;
    while (!CollectIfDue() && steps < 1024)
    {
        AllocateGarbageBytes(64 << 10);
        ++steps;
    }
    EXPECT_LT(steps, 1024) << "due within 64 MB of garbage";
    EXPECT_GT(steps, 1) << "not due after a few kilobytes";
    EXPECT_FALSE(CollectIfDue()) << "collected just now";
    EXPECT_NE(live, nullptr);
}
} // namespace
