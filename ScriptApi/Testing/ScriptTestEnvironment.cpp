/*
 * Starts the engine once per process for script tests, then gives each test its own set of
 * managers and takes them down again. The start-up order is fixed: script runtime, modules,
 * internal calls, manager context, test classes. ScriptWorld relies on that start, replaces the
 * manager slots, loads the script images and then drives frames through the player loop. The log
 * and the manager slots are shared by the whole process, so two worlds must not be alive at once.
 */
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/PlatformLayer/PlatformLayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "ScriptApi/Testing/TestScripts.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptApi/ScriptApiModule.h"

#if defined(__SANITIZE_ADDRESS__)
// The collector scans thread stacks: locals must stay on the real stack.
extern "C" const char* __asan_default_options()
{
    // With the option on, a local could live in a separately allocated frame that the scan misses,
    // and an object held only by that local could be collected.
    return "detect_stack_use_after_return=0";
}
#endif

std::vector<std::string>& ScriptLog()
{
    static std::vector<std::string> log;
    return log;
}

// Frame markers are kept whatever the prefix, so the result still shows in which frame an entry
// fell. For "frame 1", "A:Start", "B:Start", "frame 2" the prefix "A:" gives "frame 1", "A:Start",
// "frame 2". Include the colon, or "A" also matches "AB:Start".
std::vector<std::string> ScriptLogOf(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& entry : ScriptLog())
        if (entry.compare(0, prefix.size(), prefix) == 0 || entry.compare(0, 6, "frame ") == 0)
            out.push_back(entry);
    return out;
}

void StartScriptEngineForTests(const EngineModule* extraModule, const EngineModule* secondModule)
{
    // Null entries are fine here, as the span version skips them.
    const EngineModule* const extras[] = {extraModule, secondModule};
    StartScriptEngineForTests(std::span<const EngineModule* const>(extras));
}

void StartScriptEngineForTests(std::span<const EngineModule* const> extraModules)
{
    // The initialiser of a static runs once, so later calls ignore their modules. A failed start
    // is remembered too: later calls fail the assertion without another attempt.
    static const bool started = [extraModules] {
        // The script runtime runs before the modules start: the engine API's start-up fills its image.
        EnsureEngineMemoryInitialized();
        static const char* arguments[] = {"player", "-batchmode"};
        if (!InitializeScriptingRuntime("", "", 2, arguments))
            return false;
        static const EngineModule* modules[] = {&kFoundationModule, &kObjectModelModule, &kStreamingModule, &kScriptingModule,
                                                &kPlayerModule, &kPlatformLayerModule, &kScriptBehavioursModule,
                                                &kScriptApiModule, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        // Must equal the number of fixed modules at the head of the table. The table has 32
        // places, which leaves 24 for extras; a ninth fixed module with this still at 8 would be
        // overwritten by the first extra.
        int count = 8;
        for (const EngineModule* extra : extraModules)
            if (extra != nullptr && count < int(sizeof(modules) / sizeof(modules[0])))
                modules[count++] = extra;
        StartEngineForTests(modules, count);
        // The runtime started first: the modules' calls join its table now.
        RegisterEngineModuleInternalCalls();
        InitializeManagerContext();
        // Comes after the modules, since the test classes name engine API classes as their
        // parents.
        Tests::RegisterTestScripts();
        return true;
    }();
    ASSERT_TRUE(started);
}

ScriptWorld::ScriptWorld()
{
    StartScriptEngineForTests();
    // Empties every slot, so no manager from an earlier world or from the engine start is picked
    // up by this test.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    delayed = static_cast<DelayedCallManager*>(
        Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
    time->ResetTime();
    // Fixes the step at 1 / 50 = 0.02 s a frame, whatever the real time between frames.
    time->SetCaptureFrameRate(50);
    manager = static_cast<ScriptClassManager*>(
        Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
    // Both names must be in the list before AwakeFromLoad, which works from it; the second must
    // match the name given to CreateImage for the test classes.
    manager->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
    manager->GetAssemblyNames().push_back(EngineString("Tests.dll"));
    {
        // Classes of engine modules not built yet are reported missing.
        LogCapture quiet;
        manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    }
    ScriptLog().clear();
}

ScriptWorld::~ScriptWorld()
{
    // IDs are kept instead of pointers because a test or script may have destroyed an object
    // already; such an ID finds nothing and is skipped. Objects go before the managers, as their
    // scripts can still run code while being destroyed.
    for (int id : m_Objects)
        if (Object* object = Object::IDToPointerNoLock(id))
            DestroyObjectImmediate(object);
    Object::DestroyObject(delayed);
    Object::DestroyObject(manager);
    Object::DestroyObject(time);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    // Cleared only now, because the destruction above can add entries.
    ScriptLog().clear();
    // Coroutine handles the test dropped give their records back when finalized.
    ScriptingGCCollect();
}

void ScriptWorld::Frame()
{
    ScriptLog().push_back("frame " + std::to_string(++frame));
    PlayerLoop(true, true);
}

ScriptBehaviour* ScriptWorld::AddScript(GameObject& gameObject, Script::Class* scriptClass)
{
    EngineString error;
    Component* component = AddComponent(gameObject, ClassID(ScriptBehaviour), scriptClass, &error);
    return static_cast<ScriptBehaviour*>(component);
}

GameObject& ScriptWorld::MakeObject(const char* name, Script::Class* scriptClass, bool active)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, active ? 1 : 0, 0, "Transform", nullptr);
    // Recorded before the script is added, so the object is cleaned up even when adding the script
    // fails.
    m_Objects.push_back(gameObject.GetInstanceID());
    if (scriptClass != nullptr)
        AddScript(gameObject, scriptClass);
    return gameObject;
}
