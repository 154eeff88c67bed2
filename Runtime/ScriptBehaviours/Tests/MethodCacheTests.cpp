/*
 * Checks how script classes are examined and turned into shared method tables, and how long these
 * tables live. Acquire finds or builds the cache for a class, and Release has to be called once
 * per Acquire. Script assets and behaviours hold the same caches, so tests compare the live count
 * with a value read at their start. The remaining tests cover the error kind a class gets when it
 * cannot be used, and caches requested on several threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
typedef std::vector<std::string> Texts;

// Sorts the messages, so the tests do not depend on the order in which the methods of a class are
// examined. The expected list has to be sorted the same way.
Texts Messages(const LogCapture& capture)
{
    Texts out;
    for (const LogCapture::Entry& entry : capture.Entries())
        out.push_back(entry.message);
    std::sort(out.begin(), out.end());
    return out;
}

class MethodCacheTest : public ::testing::Test
{
protected:
    ScriptWorld world;
};

TEST_F(MethodCacheTest, BadSignaturesAreReportedOncePerClassAndLeftOutOfTheTable)
{
    LogCapture capture;
    // Building the cache is what reports the bad signatures, so the capture is already in place
    // here.
    ScriptAssetCache* cache = ScriptAssetCache::Acquire(Script::ClassOf<Tests::BadSignatures>(), false, nullptr);
    Texts expected = {
        "Script error (BadSignatures): LateUpdate() can not be a coroutine.",
        "Script error (BadSignatures): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will "
        "be ignored.",
        "Script error (BadSignatures): Update() can not take parameters.",
        "Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored.",
        "Script error: OnCollisionEnter\nThis message parameter has to be of type: Collision\nThe message will be "
        "ignored.",
        "Script error: OnTriggerEnter\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Messages(capture), expected);
    for (const LogCapture::Entry& entry : capture.Entries())
        EXPECT_EQ(entry.type, kLogTypeError);

    // One table holds both kinds of entry: fixed methods sit at their own index, and engine
    // messages follow from kScriptMessageBase on, offset by their message ID. A rejected method
    // leaves null, so a caller has to test an entry before using it.
    const ScriptingMethodPtr* methods = cache->GetMethods();
    EXPECT_EQ(cache->GetScriptKind(), kScriptKindBehaviour);
    EXPECT_EQ(methods[kScriptUpdate], nullptr);
    EXPECT_EQ(methods[kScriptLateUpdate], nullptr);
    EXPECT_EQ(methods[kScriptOnRenderImage], nullptr);
    EXPECT_NE(methods[kScriptStart], nullptr);
    EXPECT_NE(methods[kScriptStartNoCoroutine], nullptr) << "a Start returning nothing fills both entries";
    EXPECT_EQ(methods[kScriptMessageBase + kOnCollisionEnter.messageID], nullptr);
    EXPECT_NE(methods[kScriptMessageBase + kOnCollisionExit.messageID], nullptr) << "System.Object takes any argument";
    EXPECT_EQ(methods[kScriptMessageBase + kOnTriggerEnter.messageID], nullptr);

    // The second user shares the cache and hears nothing again.
    ScriptAssetCache* again = ScriptAssetCache::Acquire(Script::ClassOf<Tests::BadSignatures>(), false, nullptr);
    EXPECT_EQ(again, cache);
    // The count has not moved, so the second Acquire did not examine the class again.
    EXPECT_EQ(capture.Count(), expected.size());
    ScriptAssetCache::Release(again);
    ScriptAssetCache::Release(cache);
}

TEST_F(MethodCacheTest, ACoroutineStartIsTakenOnlyWhereCoroutinesAreAllowed)
{
    ScriptAssetCache* cache = ScriptAssetCache::Acquire(Script::ClassOf<Tests::CoroutineStart>(), false, nullptr);
    // A Start that is a coroutine fills only the general entry. The other stays null, so code that
    // cannot run coroutines does not find it.
    EXPECT_NE(cache->GetMethods()[kScriptStart], nullptr);
    EXPECT_EQ(cache->GetMethods()[kScriptStartNoCoroutine], nullptr);
    EXPECT_NE(cache->GetMethods()[kScriptUpdate], nullptr);
    ScriptAssetCache::Release(cache);
}

TEST_F(MethodCacheTest, ClassesThatCannotBeScriptsGetAnErrorKind)
{
    // The class may be null, which stands for a script whose class could not be found. An empty
    // text means that the kind is not an error, as for the ScriptableObject case.
    struct Case
    {
        Script::Class* klass;
        int kind;
        const char* text;
    };
    const Case cases[] = {
        {Script::ClassOf<Tests::AbstractScript>(), kScriptKindAbstract,
         "The class named 'AbstractScript' is abstract. The script class can't be abstract!"},
        {Script::ClassOf<Tests::PlainObject>(), kScriptKindNotDerived,
         "The class named 'PlainObject' is not derived from ScriptBehaviour or ScriptableObject!"},
        {nullptr, kScriptKindClassNotFound, "The referenced script on this Behaviour is missing!"},
        {Script::ClassOf<Tests::Settings>(), kScriptKindScriptableObject, ""},
    };
    for (const Case& c : cases)
    {
        // Even a null class or an unusable one yields a cache object carrying the kind, and it is
        // released like any other.
        ScriptAssetCache* cache = ScriptAssetCache::Acquire(c.klass, false, nullptr);
        EXPECT_EQ(cache->GetScriptKind(), c.kind);
        EXPECT_EQ(ScriptKindErrorMessage(c.kind, c.klass ? ScriptingClassGetName(c.klass) : ""), c.text);
        ScriptAssetCache::Release(cache);
    }
    // With no class name to insert, the message says 'Unknown'.
    EXPECT_EQ(ScriptKindErrorMessage(kScriptKindMissing, ""), "The class named 'Unknown' does not exist!");
}

TEST_F(MethodCacheTest, ACacheLivesWhileAnyScriptAssetOrBehaviourHoldsIt)
{
    // Other caches may already be alive, so the test works with differences from this number.
    int live = ScriptAssetCache::GetLiveCount();
    ScriptAsset* script = CreateScriptAssetForClass(Script::ClassOf<Tests::Receiver>());
    ScriptAsset* twin = CreateScriptAssetForClass(Script::ClassOf<Tests::Receiver>());
    EXPECT_EQ(script->GetCache(), twin->GetCache()) << "one cache per class key";
    EXPECT_EQ(script->GetAssemblyName(), "Tests.dll");
    EXPECT_EQ(script->GetScript(), "");
    EXPECT_EQ(script->GetPropertiesHash(), 0u);
    EXPECT_EQ(script->GetScriptFullClassName(), "Tests.Receiver");
    // Two assets for one class add a single cache, not two.
    EXPECT_EQ(ScriptAssetCache::GetLiveCount(), live + 1);

    GameObject& object = world.MakeObject("holder", Script::ClassOf<Tests::Receiver>());
    EXPECT_EQ(object.QueryComponent<ScriptBehaviour>()->GetCache(), script->GetCache());
    // The assets go first while the object remains, so the unchanged count below can only be due
    // to the behaviour. Once that is destroyed as well, the count returns to its start.
    Object::DestroyObject(script);
    Object::DestroyObject(twin);
    EXPECT_EQ(ScriptAssetCache::GetLiveCount(), live + 1) << "the behaviour still holds it";
    DestroyObjectImmediate(&object);
    EXPECT_EQ(ScriptAssetCache::GetLiveCount(), live);
}

TEST_F(MethodCacheTest, AScriptAssetWhoseClassIsGoneGetsTheMissingKind)
{
    // Builds the asset by hand in steps: create it, give it an instance ID, name the class, then
    // awake it. The kind and class are read only after AwakeFromLoad.
    ScriptAsset* script = ZANTH_NEW(ScriptAsset, kMemBaseObject)(kMemBaseObject);
    Object::AllocateAndAssignInstanceID(script);
    script->Init(EngineString(), "NoSuchClass", "Tests", "Tests.dll", false);
    script->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_EQ(script->GetScriptKind(), kScriptKindClassNotFound);
    EXPECT_EQ(script->GetClass(), nullptr);
    Object::DestroyObject(script);
}

// The loading thread builds caches while the main thread does: the map is locked, and the cache that
// loses the race to be entered is destroyed instead of leaking.
TEST_F(MethodCacheTest, CachesMadeOnSeveralThreadsAtOnceEndUpOneSharedAndNoneLeaks)
{
    int live = ScriptAssetCache::GetLiveCount();
    size_t entries = world.manager->GetScriptCacheCount();
    Script::Class* classes[] = {Script::ClassOf<Tests::LifeCycle>(), Script::ClassOf<Tests::Receiver>(),
                                Script::ClassOf<Tests::Routines>()};
    // Four threads make 300 rounds of two Acquire calls, 2400 in total. Since both are released in
    // each round, caches keep being dropped and built again, which repeats the race many times.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&classes, t] {
            // A thread has to be attached to the scripting domain before it touches script
            // classes. Zero means there is nothing to detach at the end.
            uint64_t attached = AttachCurrentThreadToScripting(GetScriptingDomain());
            for (int i = 0; i < 300; ++i)
            {
                // The offset t spreads the threads over the three classes: in round 0 threads 0 to
                // 3 take classes 0, 1, 2 and 0, so threads 0 and 3 ask for the same class. While a
                // is held, b must be the same cache.
                ScriptAssetCache* a = ScriptAssetCache::Acquire(classes[(i + t) % 3], false, nullptr);
                ScriptAssetCache* b = ScriptAssetCache::Acquire(classes[(i + t) % 3], false, nullptr);
                EXPECT_EQ(a, b);
                ScriptAssetCache::Release(a);
                ScriptAssetCache::Release(b);
            }
            if (attached != 0)
                DetachCurrentThreadFromScripting();
        });
    // The counts are read only after the joins, when no thread can still hold a cache. Both the
    // live caches and the entries in the manager's map must be back at their starting numbers.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(ScriptAssetCache::GetLiveCount(), live);
    EXPECT_EQ(world.manager->GetScriptCacheCount(), entries);
}
} // namespace
