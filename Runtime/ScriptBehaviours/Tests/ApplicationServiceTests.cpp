/*
 * Tests the time, logging and application services through their managed entry points, inside a
 * ScriptWorld that stands in for the player. The log tests register a managed delegate whose
 * static method files what it receives in a mutex-guarded global list, which the test body then
 * takes and empties. Because the log callback is process-wide, those tests save it first and put
 * it back at the end. The level tests place a BuildSettings object in the manager context by hand
 * and take it out again before destroying it.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogMessage.h"

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/TimeManager.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/ApplicationServices.h"

using ZanthEngine::Time;

TEST(TimeFromScripts, ClocksOverFramesOfThePlayerLoop)
{
    ScriptWorld world;
    // One frame runs first so that t1 is read from a running clock; the checks below are relative
    // to it.
    world.Frame();
    float t1 = Time::get_time();
    world.Frame();
    EXPECT_FLOAT_EQ(0.02f, Time::get_deltaTime());
    EXPECT_FLOAT_EQ(t1 + 0.02f, Time::get_time());

    Time::set_timeScale(0.5f);
    EXPECT_EQ(0.5f, Time::get_timeScale());
    world.Frame();
    EXPECT_FLOAT_EQ(0.01f, Time::get_deltaTime());
    // The scale applies from the next frame on: 0.02 s at full speed plus 0.02 * 0.5 = 0.01 s
    // gives t1 + 0.03.
    EXPECT_FLOAT_EQ(t1 + 0.03f, Time::get_time());

    {
        LogCapture log;
        // A value outside 0 to 100 is refused with a message and the old scale stays, so 0.5 is
        // still read below. The lower bound itself, 0, is accepted.
        Time::set_timeScale(150.0f);
        EXPECT_TRUE(log.Contains("Time.timeScale is out of range. Needs to be between 0 and 100."));
    }
    EXPECT_EQ(0.5f, Time::get_timeScale());
    Time::set_timeScale(0.0f);
    EXPECT_EQ(0.0f, Time::get_timeScale());
    // Back to full speed, or the frames below would not advance the clock.
    Time::set_timeScale(1.0f);

    // The level clock restarts at a level load whatever the absolute time.
    for (int i = 0; i < 5; ++i)
        world.Frame();
    world.time->DidLoadLevel();
    world.Frame();
    EXPECT_GT(Time::get_time(), 0.1f);
    // Absolute time is at t1 + 0.15 s by now, while the level clock has seen at most the one frame
    // of 0.02 s since the load; the tolerance of 0.021 covers just that frame.
    EXPECT_NEAR(0.0f, Time::get_timeSinceLevelLoad(), 0.021f);
    EXPECT_GE(Time::get_unscaledTime(), 0.0f);
}

namespace
{
struct Received
{
    std::string message;
    std::string stackTrace;
    ZanthEngine::LogType type;
    // Whether the thread was attached to the script runtime while the handler ran, not when the
    // test looks at it.
    bool attached;
};
// Guards gReceived, since a threaded handler runs on whichever thread logs.
std::mutex gReceivedMutex;
std::vector<Received> gReceived;

struct LogHandler
{
    static void Handle(System::String* message, System::String* stackTrace, ZanthEngine::LogType type)
    {
        std::lock_guard<std::mutex> lock(gReceivedMutex);
        // The managed strings are copied to native ones during the call, so the list holds no
        // managed references.
        gReceived.push_back({Script::ToUTF8(message).c_str(), Script::ToUTF8(stackTrace).c_str(), type,
                             Script::IsThreadAttached()});
    }
};

// A new delegate on the named static method of LogHandler, found by its three parameters. The
// class is registered once, on the first call, because the static local is initialised a single
// time; the null target goes with a static method.
ZanthEngine::Application::LogCallback* Handler(const char* name = "Handle")
{
    static Script::Class* klass = [] {
        Script::Image* image = Script::CreateImage("ApplicationServiceTests.dll");
        return Script::RegisterClass<LogHandler>(image, [](Script::ClassBuilder<LogHandler>& c) {
            c.Name("Tests", "LogHandler");
            ZANTH_METHOD(Handle);
        });
    }();
    return static_cast<ZanthEngine::Application::LogCallback*>(Script::CreateDelegate(
        Script::ClassOf<ZanthEngine::Application::LogCallback>(), nullptr, Script::FindMethod(klass, name, 3)));
}

std::vector<Received> TakeReceived()
{
    std::lock_guard<std::mutex> lock(gReceivedMutex);
    std::vector<Received> out;
    // Swapping hands the entries over and leaves the global list empty, so two calls in a row
    // never return the same entry. Tests also call this just to discard leftovers.
    out.swap(gReceived);
    return out;
}

System::String* S(const char* text) { return Script::NewString(text); }

// The log's own callback is put back afterwards (the test runner's capture may hold it).
struct SavedLogCallback
{
    // Reads the callback together with its threaded flag, as both are needed to restore it. The
    // false initialiser of the flag runs before this body and so does not overwrite the value read
    // here.
    SavedLogCallback() { previous = GetLogCallback(&threaded); }
    ~SavedLogCallback() { SetLogCallback(previous, threaded); }
    LogCallback previous;
    bool threaded = false;
};
} // namespace

TEST(LogCallbackFromScripts, ReceivesMessageStackTraceAndTypeUntilUnregistered)
{
    using namespace ZanthEngine;
    ScriptWorld world;
    // Declared after the world, so it is destroyed first and the callback is restored while the
    // world still exists.
    SavedLogCallback saved;
    TakeReceived();
    Application::RegisterLogCallback(Handler());
    Debug::Log(S("x"));
    std::vector<Received> got = TakeReceived();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("x", got[0].message);
    EXPECT_EQ(ZanthEngine::LogType::Log, got[0].type);

    // Levels map to log types; any level above 1 is an error. A null message logs a fixed text.
    Debug::Internal_Log(5, S("five"), nullptr);
    Debug::LogWarning(S("warn"));
    Debug::Log(nullptr);
    got = TakeReceived();
    // One entry for each of the three calls, in call order: level 5 as an error, the warning, then
    // the fixed text for null.
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(ZanthEngine::LogType::Error, got[0].type);
    EXPECT_EQ(ZanthEngine::LogType::Warning, got[1].type);
    EXPECT_EQ("warn", got[1].message);
    EXPECT_FALSE(got[2].message.empty());
    // Unlike Log, these two raise on a null argument. Managed exceptions are thrown as pointers,
    // hence the pointer type.
    EXPECT_THROW(Debug::LogWarning(nullptr), System::Exception*);
    EXPECT_THROW(Debug::LogError(nullptr, nullptr), System::Exception*);

    // A message logged on another thread does not reach a handler that is not threaded.
    std::thread([] { LogInfoAt(1, "from a thread"); }).join();
    EXPECT_TRUE(TakeReceived().empty());

    Application::RegisterLogCallback(nullptr);
    // Registering null also clears the native callback, not just the managed delegate.
    EXPECT_EQ(nullptr, GetLogCallback());
    Debug::Log(S("y"));
    EXPECT_TRUE(TakeReceived().empty());
}

TEST(LogCallbackFromScripts, ThreadedHandlerRunsOnAnAttachedThread)
{
    using namespace ZanthEngine;
    ScriptWorld world;
    SavedLogCallback saved;
    TakeReceived();
    Application::RegisterLogCallbackThreaded(Handler());
    // Starts as true so that the false expected below must have been written by the thread itself.
    bool attachedAfter = true;
    std::thread([&] {
        LogInfoAt(1, "from a thread");
        attachedAfter = Script::IsThreadAttached();
    }).join();
    std::vector<Received> got = TakeReceived();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("from a thread", got[0].message);
    EXPECT_TRUE(got[0].attached);
    EXPECT_FALSE(attachedAfter); // detached again after the call
    Application::RegisterLogCallback(nullptr);
}

TEST(ApplicationFromScripts, PlatformFactsAndALevelOutsideTheBuild)
{
    using namespace ZanthEngine;
    ScriptWorld world;
    EXPECT_EQ(RuntimePlatform::IPhonePlayer, Application::get_platform());
    EXPECT_FALSE(Application::get_isWebPlayer());
    EXPECT_TRUE(Application::get_isPlaying());
    EXPECT_FALSE(Application::get_isEditor());
    EXPECT_FALSE(Script::ToUTF8(Application::get_zanthVersion()).empty());
    EXPECT_EQ(0, Application::GetUserAuthorizationRequestMode_Internal());
    LogCapture log;
    // A level missing from the build gives a null operation and a logged message rather than an
    // exception.
    EXPECT_EQ(nullptr, Application::LoadLevelAsync(S("NoSuchLevel"), -1, false, true));
    EXPECT_TRUE(log.Contains("couldn't be loaded because it has not been added to the build settings"));
    Application::LoadLevel(S("NoSuchLevel")); // nothing happens
    EXPECT_EQ(nullptr, Application::LoadLevelAsync(nullptr, 99, false, false));
}

TEST(ApplicationFromScripts, LevelsOfTheBuildSettings)
{
    using namespace ZanthEngine;
    ScriptWorld world;
    BuildSettings* build =
        static_cast<BuildSettings*>(::Object::Produce(ClassID(BuildSettings), 0, kMemBaseObject, kCreateObjectDefault));
    build->levels.push_back(EngineString("Assets/Scenes/Title.scene"));
    build->levels.push_back(EngineString("Assets/Scenes/Maze One.scene"));
    build->isDebugBuild = false;
    SetManagerPtrInContext(ManagerContext::kBuildSettings, build);
    EXPECT_EQ(2, Application::get_levelCount());
    EXPECT_FALSE(Debug::get_isDebugBuild());
    ResetLoadedLevelState(1);
    EXPECT_EQ(1, Application::get_loadedLevel());
    // The name is the scene path without folder and extension: index 1, "Assets/Scenes/Maze
    // One.scene", reads as "Maze One".
    EXPECT_EQ("Maze One", std::string(Script::ToUTF8(Application::get_loadedLevelName()).c_str()));
    ResetLoadedLevelState(5); // out of the list: no name
    EXPECT_EQ("", std::string(Script::ToUTF8(Application::get_loadedLevelName()).c_str()));
    // The loaded level is process-wide state, so the index is put back to -1 for later tests.
    ResetLoadedLevelState(-1);
    // Cleared before the object is destroyed, or the context would keep a pointer to freed memory.
    // Without build settings the level count is 0.
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
    ::Object::DestroyObject(build);
    EXPECT_EQ(0, Application::get_levelCount());
}
