/*
 * Checks how an instance id leads to an object and what happens once that object is gone. A
 * look-up goes through the table of loaded objects first, and a positive id that is missing there
 * is passed to the installed persistent provider. Fakes for the provider and for the script bridge
 * count their calls, which lets a test tell a table hit from a fallback. Both are installed
 * process-wide through scope objects, so each fake has to outlive its scope. Other tests cover the
 * id hash map itself and the wrappers that scripts hold.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/PersistentObjectProvider.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/ScriptingObjectHooks.h"
#include "Runtime/ObjectModel/Tests/TestObjects.h"

namespace
{
// Records what the object model asks; holds one "file object" at a positive id.
class FakePersistentManager : public IPersistentObjectProvider
{
public:
    // Misses are counted as well as hits, so the counter tells how often a look-up fell through to
    // the provider.
    Object* LoadObject(InstanceID id) override
    {
        ++loads;
        return id == fileObjectID ? fileObject : nullptr;
    }
    Object* ReadObjectThreaded(InstanceID id) override
    {
        ++threadedReads;
        return id == fileObjectID ? fileObject : nullptr;
    }
    bool IsObjectAvailable(InstanceID id) override { return id == fileObjectID; }
    // Packs both arguments into one number that a test can compare: id -12 with mode 1 gives -119.
    void MakeObjectUnpersistent(InstanceID id, int mode) override { unpersisted = id * 10 + mode; }
    LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(InstanceID) override { return {}; }
    InstanceID FileAndPathIDToInstanceID(int32_t, int32_t) override { return 0; }

    int loads = 0;
    int threadedReads = 0;
    int unpersisted = 0;
    InstanceID fileObjectID = 0;
    Object* fileObject = nullptr;
};

// Installs a provider for the life of the scope. The destructor sets null and does not restore an
// earlier provider, so these scopes do not nest. Declare it after the fake, so that it is
// destroyed first.
struct ProviderScope
{
    explicit ProviderScope(IPersistentObjectProvider* provider) { SetIPersistentObjectProvider(provider); }
    ~ProviderScope() { SetIPersistentObjectProvider(nullptr); }
};

// Passing id 0 asks for a fresh run-time id. The caller owns the object and has to destroy it.
TestObjectA* MakeA() { return static_cast<TestObjectA*>(Object::Produce(CLASS_TestObjectA, 0, kMemBaseObject, kCreateObjectDefault)); }
} // namespace

// Runs in a fresh process so that nothing else has taken a run-time id yet.
TEST(InstanceIDDeathTest, RunTimeIdsStartAtMinus12AndJumpAfterTheGlobalManagers)
{
    // In this style the test binary is started again for the child, so ids taken by earlier tests
    // do not shift the exact values expected here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Ids go down in steps of two: -12, -14, then after the lowering -10002 and -10004. The child
    // reports its result through the exit code, 0 meaning that all four matched, and the objects
    // simply end with the process.
    EXPECT_EXIT(
        {
            Object* first = MakeA();
            Object* second = MakeA();
            Object::LowerInstanceIDCounter();
            Object* third = MakeA();
            Object::LowerInstanceIDCounter(); // already below: unchanged
            Object* fourth = MakeA();
            bool ok = first->GetInstanceID() == -12 && second->GetInstanceID() == -14 &&
                      third->GetInstanceID() == -10002 && fourth->GetInstanceID() == -10004;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PPtr, NullAndDestroyedIdsDereferenceToNullWithoutLoading)
{
    FakePersistentManager manager;
    ProviderScope scope(&manager);
    PPtr<Object> none;
    EXPECT_EQ(static_cast<Object*>(none), nullptr);
    EXPECT_TRUE(none.IsNull());

    TestObjectA* object = MakeA();
    PPtr<TestObjectA> pointer(object);
    EXPECT_EQ(pointer.GetInstanceID(), object->GetInstanceID());
    EXPECT_EQ(static_cast<TestObjectA*>(pointer), object);
    pointer->value = 5;
    EXPECT_EQ(object->value, 5);
    Object::DestroyObject(object);
    // The pointer still holds the old id, and it is the look-up that now fails. No dangling
    // address is ever kept in it.
    EXPECT_EQ(static_cast<TestObjectA*>(pointer), nullptr);
    // The destroyed object had a negative run-time id, and missing such an id must not bother the
    // provider.
    EXPECT_EQ(manager.loads, 0);
}

// Ids 8192 apart share a slot of the table of recent look-ups: each still finds its own object, and a
// destroyed one stays gone while its neighbour is found again and again.
TEST(PPtr, IdsSharingARecentSlotEachFindTheirOwnObject)
{
    FakePersistentManager manager;
    ProviderScope scope(&manager);
    // The ids are -40000, -48192 and -56384, given explicitly so that the collision does not
    // depend on the counter.
    const InstanceID ids[3] = {-40000, -40000 - 8192, -40000 - 2 * 8192};
    TestObjectA* objects[3];
    for (int i = 0; i < 3; ++i)
        objects[i] = static_cast<TestObjectA*>(Object::Produce(CLASS_TestObjectA, ids[i], kMemBaseObject, kCreateObjectDefault));
    // Going round in turn makes every look-up follow one for a colliding id. A slot that did not
    // compare the full id would hand back the neighbour's object.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(static_cast<TestObjectA*>(PPtr<TestObjectA>(ids[i])), objects[i]);
            EXPECT_EQ(Object::IDToPointerLocked(ids[i]), objects[i]);
        }
    // Destroying the middle one tests that no remembered entry outlives its object, since a stale
    // one would give a freed address.
    Object::DestroyObject(objects[1]);
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(static_cast<Object*>(PPtr<Object>(ids[1])), nullptr);
        EXPECT_EQ(static_cast<TestObjectA*>(PPtr<TestObjectA>(ids[0])), objects[0]);
        EXPECT_EQ(static_cast<TestObjectA*>(PPtr<TestObjectA>(ids[2])), objects[2]);
    }
    // A new id for a found object: the old id finds nothing, the new one the object.
    Object::AllocateAndAssignInstanceID(objects[2]);
    // The object is alive, but the old id must no longer lead to it, even though the rounds above
    // had just looked it up.
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(ids[2])), nullptr);
    EXPECT_EQ(static_cast<TestObjectA*>(PPtr<TestObjectA>(objects[2]->GetInstanceID())), objects[2]);
    EXPECT_EQ(manager.loads, 0);
    Object::DestroyObject(objects[0]);
    Object::DestroyObject(objects[2]);
}

TEST(PPtr, MissingPositiveIdLoadsThroughThePersistentManager)
{
    FakePersistentManager manager;
    // This creation mode leaves the object out of the table of loaded objects, which is why the
    // look-up below has to go to the provider.
    TestObjectA* loaded = static_cast<TestObjectA*>(Object::Produce(CLASS_TestObjectA, 5000, kMemBaseObject, kCreateObjectFromNonMainThread));
    manager.fileObjectID = 5000;
    manager.fileObject = loaded;
    {
        // The inner block removes the provider before the last checks, which need the same object
        // without one.
        ProviderScope scope(&manager);
        EXPECT_EQ(static_cast<Object*>(PPtr<Object>(5000)), loaded);
        EXPECT_EQ(manager.loads, 1);
        // A miss is passed on too, so the count rises to 2 although nothing is found.
        EXPECT_EQ(static_cast<Object*>(PPtr<Object>(5002)), nullptr);
        EXPECT_EQ(manager.loads, 2);
        EXPECT_TRUE(Object::IsObjectAvailable(5000));
        EXPECT_FALSE(Object::IsObjectAvailable(5002));
        // Off the main thread: a locked look-up, then a threaded read.
        Object* fromThread = nullptr;
        // The join comes before the result is read, so the two threads never touch it at once. One
        // threaded read shows that the earlier load did not enter the object in the table.
        std::thread([&] { fromThread = Object::IDToPointerThreadSafe(5000); }).join();
        EXPECT_EQ(fromThread, loaded);
        EXPECT_EQ(manager.threadedReads, 1);
    }
    // Without a persistent manager nothing is persistent.
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(5000)), nullptr);
    EXPECT_FALSE(Object::IsObjectAvailable(5000));
    // The object was never in the table, so it is deleted directly and not through DestroyObject
    // like the others.
    Object::DeleteObject(loaded);
}

TEST(PPtr, TypedPointerToAnObjectOfAnotherClassIsNull)
{
    Object* plain = Object::Produce(18, 0, kMemBaseObject, kCreateObjectDefault);
    TestObjectA* a = MakeA();
    // The id resolves, but the object is no TestObjectA, so the typed pointer gives null.
    EXPECT_EQ(static_cast<TestObjectA*>(PPtr<TestObjectA>(plain->GetInstanceID())), nullptr);
    // A base class is accepted: the check asks for derivation, not for the exact class.
    EXPECT_EQ(static_cast<EditorExtension*>(PPtr<EditorExtension>(a->GetInstanceID())), a);
    EXPECT_STREQ(PPtr<TestObjectA>::GetTypeString(), "PPtr<TestObjectA>");
    EXPECT_STREQ(PPtr<Object>::GetTypeString(), "PPtr<Object>");
    Object::DestroyObject(plain);
    Object::DestroyObject(a);
}

TEST(InstanceIDs, RemoveLoadedInstanceIDsZeroesOnlyLiveIds)
{
    TestObjectA* live = MakeA();
    InstanceID ids[3] = {5, live->GetInstanceID(), 7};
    // The lock is held around the call so that no object can be created while the ids are compared
    // with the loaded ones.
    LockObjectCreation();
    Object::RemoveLoadedInstanceIDs(ids, 3);
    UnlockObjectCreation();
    EXPECT_EQ(ids[0], 5);
    // The live id is overwritten with 0 in place. The array is not compacted, so the positions of
    // 5 and 7 stay the same.
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[2], 7);
    Object::DestroyObject(live);
}

TEST(InstanceIDs, ANewIdForAnEnteredObjectLeavesNoEntryBehind)
{
    TestObjectA* object = MakeA();
    const InstanceID first = object->GetInstanceID();
    // With no output list the call only counts. The count is compared with itself later, so
    // objects left by other tests do no harm.
    const int before = Object::FindObjectsOfType(CLASS_TestObjectA, nullptr, false);
    Object::AllocateAndAssignInstanceID(object);
    EXPECT_NE(object->GetInstanceID(), first);
    EXPECT_EQ(Object::IDToPointerNoLock(first), nullptr);
    EXPECT_EQ(Object::IDToPointerNoLock(object->GetInstanceID()), object);
    // If the old entry had stayed, the object would be reachable under two ids and counted twice.
    EXPECT_EQ(Object::FindObjectsOfType(CLASS_TestObjectA, nullptr, false), before) << "listed once";
    Object::DestroyObject(object);
    EXPECT_EQ(Object::FindObjectsOfType(CLASS_TestObjectA, nullptr, false), before - 1);
}

TEST(InstanceIDs, DestroyingAPersistentObjectTellsThePersistentManager)
{
    FakePersistentManager manager;
    ProviderScope scope(&manager);
    TestObjectA* object = MakeA();
    // Read now, because the object cannot be asked after its destruction.
    InstanceID id = object->GetInstanceID();
    object->SetIsPersistent(true);
    Object::DestroyObject(object);
    // The last digit is the mode: an id of -14 must arrive with mode 1 as -139.
    EXPECT_EQ(manager.unpersisted, id * 10 + 1);
}

TEST(InstanceIDMap, GrowsPastHalfShrinksAfterErasesAndRefusesSentinels)
{
    // The map grows when more than half its buckets are used: 16 entries still fit in 32, and the
    // 17th doubles the table.
    InstanceIDMap map(32, kMemBaseObject);
    EXPECT_EQ(map.bucket_count(), 32u);
    // The map only stores the pointer and never follows it, so a made-up address will do.
    Object* fake = reinterpret_cast<Object*>(uintptr_t(0x1000));
    for (int i = 1; i <= 16; ++i)
        EXPECT_TRUE(map.Insert(i * 2, fake));
    EXPECT_EQ(map.bucket_count(), 32u);
    EXPECT_TRUE(map.Insert(100, fake)); // the 17th entry passes half
    EXPECT_EQ(map.bucket_count(), 64u);
    EXPECT_FALSE(map.Insert(100, nullptr)); // an existing entry stays
    EXPECT_EQ(map.Find(100), fake);
    // These two keys mark empty and erased buckets. Storing one as a real key would make its
    // bucket look free.
    EXPECT_FALSE(map.Insert(InstanceIDMap::kEmptyKey, fake));
    EXPECT_FALSE(map.Insert(InstanceIDMap::kDeletedKey, fake));
    EXPECT_EQ(map.Find(-1), nullptr);

    for (int i = 1; i <= 16; ++i)
        EXPECT_TRUE(map.Erase(i * 2));
    // Key 2 went in the loop above, so a second erase finds nothing and says so.
    EXPECT_FALSE(map.Erase(2));
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.bucket_count(), 64u); // shrinking waits for the next insertion
    // Only keys 100 and 102 are now held, far too few for 64 buckets, so this insertion rebuilds
    // the table at 32. Both must survive the move, and the erased keys must not return.
    EXPECT_TRUE(map.Insert(102, fake));
    EXPECT_EQ(map.bucket_count(), 32u);
    EXPECT_EQ(map.Find(100), fake);
    EXPECT_EQ(map.Find(102), fake);
    EXPECT_EQ(map.Find(4), nullptr);

    InstanceIDMap large(131072, kMemBaseObject);
    EXPECT_EQ(large.bucket_count(), 131072u);
}

namespace
{
// A script-side wrapper as the fake bridge sees it.
struct FakeWrapper
{
    // Becomes null when the native object goes, while the id stays behind and can still be looked
    // up.
    Object* cached = nullptr;
    InstanceID id = 0;
};
// The object model never looks inside a wrapper, so any record can stand for one.
ScriptingObjectPtr W(FakeWrapper* wrapper) { return reinterpret_cast<ScriptingObjectPtr>(wrapper); }
// Counts handles taken and not yet freed. It is shared by all tests here, so a test that checks it
// resets it first.
int gHandlesLive = 0;
// The fake bridge: counted handles, wrappers that hold their pointer and id.
class FakeScriptingObjects : public IScriptingObjects
{
public:
    // The new count serves as the handle value, so the first handle is 1 and not 0.
    uint32_t GCHandleNew(ScriptingObjectPtr) override { return uint32_t(++gHandlesLive); }
    void GCHandleFree(uint32_t) override { --gHandlesLive; }
    // The wrapper must not be null here. Only GetInstanceID below accepts null, and answers 0.
    Object* GetCachedPtr(ScriptingObjectPtr object) override { return reinterpret_cast<FakeWrapper*>(object)->cached; }
    void SetCachedPtr(ScriptingObjectPtr object, Object* native) override
    {
        reinterpret_cast<FakeWrapper*>(object)->cached = native;
    }
    InstanceID GetInstanceID(ScriptingObjectPtr object) override
    {
        return object ? reinterpret_cast<FakeWrapper*>(object)->id : 0;
    }
};
FakeScriptingObjects gFakeScriptingObjects;

// Reports the script behaviour class while deriving from Object alone, which is enough for code
// that decides by class id.
class FakeScriptBehaviour : public Object
{
public:
    FakeScriptBehaviour() : Object(kMemBaseObject) {}
    int GetClassID() const override { return CLASS_ScriptBehaviour; }
};

// Works like ProviderScope for the script bridge: it installs on entry and sets null on exit.
struct HooksScope
{
    HooksScope() { SetIScriptingObjects(&gFakeScriptingObjects); }
    ~HooksScope() { SetIScriptingObjects(nullptr); }
};
} // namespace

TEST(ScriptReferences, CachedWrapperHoldsAHandleUntilItsObjectGoes)
{
    HooksScope hooks;
    gHandlesLive = 0;
    TestObjectA* object = MakeA();
    FakeWrapper wrapper{object, object->GetInstanceID()};
    // Storing the wrapper takes one handle, and destroying the object must give it back.
    object->SetCachedScriptingObject(W(&wrapper));
    EXPECT_EQ(gHandlesLive, 1);
    EXPECT_EQ(object->GetCachedScriptingObject(), W(&wrapper));
    Object::DestroyObject(object);
    EXPECT_EQ(gHandlesLive, 0);
    EXPECT_EQ(wrapper.cached, nullptr); // the wrapper lets go of the native side
}

TEST(ScriptReferences, EqualityTreatsDestroyedObjectsAsNull)
{
    HooksScope hooks;
    TestObjectA* a = MakeA();
    TestObjectA* b = MakeA();
    FakeWrapper liveA{a, a->GetInstanceID()};
    FakeWrapper otherA{nullptr, a->GetInstanceID()}; // pointer cleared, id still resolves
    FakeWrapper liveB{b, b->GetInstanceID()};
    FakeWrapper deadOne{nullptr, -999998};
    FakeWrapper deadTwo{nullptr, -999996};

    EXPECT_TRUE(Object::CompareBaseObjects(W(&liveA), W(&otherA)));
    EXPECT_FALSE(Object::CompareBaseObjects(W(&liveA), W(&liveB)));
    // The two ids differ, but neither leads to an object, so both count as null and are equal.
    EXPECT_TRUE(Object::CompareBaseObjects(W(&deadOne), W(&deadTwo)));
    EXPECT_TRUE(Object::CompareBaseObjects(W(&deadOne), nullptr));
    EXPECT_FALSE(Object::CompareBaseObjects(W(&liveA), nullptr));
    EXPECT_FALSE(Object::IsScriptObjectAlive(nullptr));

    FakeScriptBehaviour* behaviour = ZANTH_NEW(FakeScriptBehaviour, kMemBaseObject)();
    // The object was built directly and not through Produce, so it needs an id before a wrapper
    // can refer to it.
    Object::AllocateAndAssignInstanceID(behaviour);
    FakeWrapper clearedBehaviour{nullptr, behaviour->GetInstanceID()};
    // The id still resolves, yet a script behaviour whose wrapper has lost its pointer counts as
    // dead. For other classes, as with otherA above, the id is enough.
    EXPECT_FALSE(Object::IsScriptObjectAlive(W(&clearedBehaviour)));
    Object::DestroyObject(behaviour);
    Object::DestroyObject(a);
    Object::DestroyObject(b);
}
