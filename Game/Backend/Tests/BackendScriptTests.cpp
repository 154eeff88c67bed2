// The binding and console behaviours in a running engine: the script runtime, the engine API, the
// backend module from its descriptor, and a local backend server on loopback.

#include "Game/Backend/BackendModule.h"
#include "Game/Backend/GS.h"
#include "Game/Backend/GSTypedResponse.h"
#include "Game/Backend/GemStackConsole.h"
#include "Game/Backend/GemStackCredentialStore.h"
#include "Game/Backend/GemStackPlatform.h"
#include "Game/Backend/GemStackSettings.h"
#include "Game/Backend/GemStackTestUI.h"
#include "Game/Backend/GemStackZanth.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/TextAsset.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptableObjects.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/ScriptApiModule.h"
#include "Tools/BackendServer/BackendServer.h"
#include "Game/Backend/GemStackConsoleGui.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/IMGUI/GUIClipDrawing.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "ScriptApi/IMGUI/GUILayoutApi.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/IMGUI/GameSkin.h"
#include "ScriptApi/IMGUI/ScriptIMGUIModule.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The collector scans thread stacks: locals must stay on the real stack.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
#endif

namespace
{
namespace fs = std::filesystem;

// The process id keeps runs that share the temporary folder apart, and the static gives each
// caller the same path for the life of the process.
fs::path TestRoot()
{
    static const fs::path root = fs::temp_directory_path() / ("backend-scripts-" + std::to_string(::getpid()));
    return root;
}

// The initialiser of the static runs once per process, so the first test starts the engine and
// later ones reuse it. The result is kept too: if the script runtime fails to start, each later
// test fails here without a second attempt.
void StartEngineOnce()
{
    static const bool started = [] {
        EnsureEngineMemoryInitialized();
        // The device identifier, preferences and credentials stay inside the test's folder.
        fs::remove_all(TestRoot());
        fs::create_directories(TestRoot());
        // Gone with the process: every test run is a process of its own.
        std::atexit([] {
            // The error_code overload reports a failed removal instead of throwing; an exception
            // leaving an exit handler would terminate the process.
            std::error_code ignored;
            fs::remove_all(TestRoot(), ignored);
        });
        SetApplicationFolderRoot(TestRoot().string());
        static const char* arguments[] = {"player", "-batchmode"};
        if (!InitializeScriptingRuntime("", "", 2, arguments))
            return false;
        // With the immediate-mode GUI and its script side, which the console draws through.
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kStreamingModule, &kScriptingModule, &kGfxDeviceModule,
            &kTexturesModule,   &kMeshesModule,      &kPlayerModule,      &kInputModule,     &kMaterialsModule,
            &kTextModule,       &kScriptBehavioursModule, &kScriptApiModule, &kIMGUIModule,
            &kScriptIMGUIModule, &kBackendModule};
        StartEngineForTests(kModules);
        RegisterEngineModuleInternalCalls();
        InitializeManagerContext();
        return true;
    }();
    ASSERT_TRUE(started);
}

#define PRODUCE(T) static_cast<T*>(Object::Produce(ClassID(T), 0, kMemBaseObject, kCreateObjectDefault))

// Joins the raw bytes of all regular files below the folder into one string, so that a test can
// search everything on disk for a token. A folder that does not exist gives an empty string.
std::string ReadAll(const fs::path& folder)
{
    std::string all;
    if (!fs::exists(folder))
        return all;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
        {
            std::ifstream f(entry.path(), std::ios::binary);
            std::stringstream s;
            s << f.rdbuf();
            all += s.str();
        }
    return all;
}

// Records what the console draws as "kind:text" entries and plays the user: a test puts a caption
// in press, and the next button drawn with that caption reports a click.
struct ScriptTestsRecordingGui : IConsoleGui
{
    std::vector<std::string> drawn;
    std::string press;
    void Label(const std::string& t, int, int) override { drawn.push_back("label:" + t); }
    bool Button(const std::string& c, int, int) override
    {
        drawn.push_back("button:" + c);
        // The caption is cleared on a match so that one press gives one click. With press set to
        // "Device authentication", the first such button returns true and the same button in the
        // next frame returns false; otherwise each frame would send another request.
        bool pressed = c == press;
        if (pressed)
            press.clear();
        return pressed;
    }
    // Handing the text back unchanged means that the user typed nothing.
    std::string TextField(const std::string& t, int, int) override { return t; }
    void BeginHorizontal() override {}
    void EndHorizontal() override {}
    void TextArea(int, int, int, int, const std::string& t) override { drawn.push_back("area:" + t); }
};

// The engine as a scene with the backend's behaviours sees it: managers in the context, the game's
// image in the script manager, a resource table, and frames of the player loop.
class BackendScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartEngineOnce();
        // Frames run the GUI: the console draws nothing unless a test gives it a GUI.
        SetIConsoleGui(nullptr);
        // Starts from an empty context, so that the managers a test finds are the ones set below
        // and not pointers left from the test before.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        time = PRODUCE(TimeManager);
        delayed = PRODUCE(DelayedCallManager);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
        time->ResetTime();
        time->SetCaptureFrameRate(50);
        manager = PRODUCE(ScriptClassManager);
        manager->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
        manager->GetAssemblyNames().push_back(EngineString(GemStackBinding::kImageName));
        {
            // The capture covers just the loading of the script images; its scope ends before the
            // test body, which makes captures of its own.
            LogCapture quiet;
            manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        }
        resources = PRODUCE(ResourceManager);
        SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
        // One folder per test name, so a token stored by one test is not read back as an old login
        // by another.
        credentials = TestRoot() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        GemStackBinding::SetCredentialFolder(credentials.string());
        GemStackSettings::Reset();
        ZanthEngine::PlayerPrefs::DeleteAll();
    }

    void TearDown() override
    {
        // Comes first because tests register a GUI that lives on their own stack; by now it is
        // destroyed, and nothing may draw through it.
        SetIConsoleGui(nullptr);
        // Tests may already have destroyed some of these objects themselves, such as the binding's
        // GameObject. That is why instance ids are kept instead of pointers: an id that no longer
        // resolves is skipped rather than destroyed twice.
        for (int id : objects)
            if (Object* object = Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
        // The session ends after the behaviours that use it and before the managers go. The server
        // is a fixture member, so it is still there at this point and is destroyed after TearDown.
        GS::ShutDown();
        GSMessageHandler::_AllMessages = nullptr;
        // Reverse order of their creation in SetUp. The context slots are emptied right after, so
        // that no slot keeps a pointer to a destroyed manager.
        for (Object* o : std::initializer_list<Object*>{resources, manager, delayed, time})
            Object::DestroyObject(o);
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        GemStackSettings::Reset();
    }

    void StartServer()
    {
        Zanth::BackendServer::Options options;
        // Must equal the apiSecret that AddSettings writes into the asset, since client and server
        // take the secret from these two places.
        options.secret = "deployment-secret";
        options.log = [](const std::string&) {};
        options.record = true;
        server = std::make_unique<Zanth::BackendServer>(std::move(options));
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }

    // A settings asset in the resources, the way a build places it.
    GemStackSettingsObject* AddSettings(const std::string& urlTemplate)
    {
        // Builds the asset with the key "K3Y" and registers it as a resource, so call it before
        // the first frame that should find it. The template's "{key}" is replaced by the key:
        // server->Url() + "{key}" becomes a service URL ending in "K3Y".
        auto* settings = static_cast<GemStackSettingsObject*>(
            CreateScriptableObjectFromClass(Script::ClassOf<GemStackSettingsObject>()));
        EXPECT_TRUE(settings->previewBuild) << "a new asset chooses the preview service";
        settings->apiKey = Script::NewString("K3Y");
        settings->apiSecret = Script::NewString("deployment-secret");
        settings->previewServiceUrlTemplate = Script::NewString(urlTemplate.c_str());
        AddResource(GemStackSettings::gemstackSettingsAssetName, ScriptingObjectToObject(settings));
        return settings;
    }

    // Adds the object under its lower-cased name and notes its id, which hands its destruction to
    // TearDown. A name in mixed case is therefore found in the table in lower case.
    void AddResource(const char* name, Object* object)
    {
        objects.push_back(object->GetInstanceID());
        std::string key = name;
        // The cast to unsigned char matters: tolower is undefined for the negative values that a
        // plain char can hold.
        for (char& ch : key)
            ch = char(std::tolower((unsigned char)ch));
        resources->m_Container.insert(std::make_pair(EngineString(key.c_str()), PPtr<Object>(object)));
    }

    // Creates a GameObject with a Transform, adds the script class T as a component and returns
    // the script instance, not the native component; NativeOf leads back to that one. Noting the
    // GameObject's id is enough for the clean-up, as the component goes with it.
    template<class T>
    T* MakeScript(const char* name)
    {
        GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
        objects.push_back(gameObject.GetInstanceID());
        EngineString error;
        Component* component = AddComponent(gameObject, ClassID(ScriptBehaviour), Script::ClassOf<T>(), &error);
        EXPECT_NE(component, nullptr) << error.c_str();
        return reinterpret_cast<T*>(static_cast<ScriptBehaviour*>(component)->GetInstance());
    }

    // The reverse of MakeScript. It dereferences the result, so the script's native component must
    // still exist.
    ScriptBehaviour& NativeOf(System::Object* script)
    {
        return *ObjectCast<ScriptBehaviour>(ScriptingObjectToObject(script));
    }

    void Frame() { PlayerLoop(true, true); }

    // Frames until the condition holds; the session's threads work meanwhile.
    bool FramesUntil(const std::function<bool()>& condition)
    {
        // A frame runs before the first check, so even a condition that already holds costs one
        // frame. The 4000 rounds sleep 5 ms each, which gives the session's threads at least 20
        // seconds before the wait counts as failed.
        for (int i = 0; i < 4000; ++i)
        {
            Frame();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    TimeManager* time = nullptr;
    DelayedCallManager* delayed = nullptr;
    ScriptClassManager* manager = nullptr;
    ResourceManager* resources = nullptr;
    std::vector<int> objects;
    fs::path credentials;
    std::unique_ptr<Zanth::BackendServer> server;
};

// A token that cannot be stored (a plain file where the store's folder should be, as a full disk would
// refuse it) is kept for the run and logged with the reason; the login goes on without an exception.
TEST_F(BackendScriptTest, ATokenThatCannotBeStoredIsLoggedAndKeptForTheRun)
{
    // Puts a plain file exactly where the store expects its folder. The parent must exist for the
    // file to be created, and whatever has the name already must go first. The temporary stream
    // closes at the end of its statement, so the file is complete before the engine looks at it.
    fs::create_directories(credentials.parent_path());
    fs::remove_all(credentials);
    std::ofstream(credentials) << "a file where the folder should be";
    StartServer();
    AddSettings(server->Url() + "{key}");
    GemStackZanth* binding = MakeScript<GemStackZanth>("Backend");
    GemStackTestUI* console = MakeScript<GemStackTestUI>("Console");
    ScriptTestsRecordingGui gui;
    SetIConsoleGui(&gui);
    LogCapture log;
    Frame();
    GemStackPlatform* platform = binding->NativePlatform();
    ASSERT_NE(platform, nullptr);
    ASSERT_TRUE(FramesUntil([] { return GS::Available(); }));
    // The press is set before the console is drawn, so this one DoGUI call both draws the button
    // and clicks it. The answer arrives later, and "UserId: " in the console's list shows that it
    // has been handled.
    gui.press = "Device authentication";
    NativeOf(console).DoGUI(0, 0);
    GemStackConsole* native = console->NativeConsole();
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return native->Log().find("UserId: ") != std::string::npos; })) << native->Log();
    EXPECT_FALSE(platform->get_AuthToken().empty()) << "kept for the run";
    // Flushed before the log is searched, so that the attempt to store the token has been made and
    // its failure logged.
    GemStackBinding::FlushCredentials();
    EXPECT_TRUE(log.Contains("A credential is kept for this run only: the credential store's folder " +
                             credentials.string() + " cannot be made"));
    EXPECT_FALSE(log.Contains("InvalidOperationException"));
    // A plain file is removed here so that its name is free again for a folder.
    fs::remove(credentials);
}

TEST_F(BackendScriptTest, TheSceneStartsASessionFromTheSettingsAssetAndTheConsoleListsItsAnswersMasked)
{
    StartServer();
    AddSettings(server->Url() + "{key}");
    // An earlier version left a token in the plain preferences.
    ZanthEngine::PlayerPrefs::SetString(Script::NewString(GemStackPlatform::PLAYER_PREF_KEY), Script::NewString("old-token"));
    GemStackZanth* binding = MakeScript<GemStackZanth>("Backend");
    GemStackTestUI* console = MakeScript<GemStackTestUI>("Console");
    ScriptTestsRecordingGui gui;
    SetIConsoleGui(&gui);

    // The asset and the old preference must be in place before this frame, because the checks
    // below expect it to have created the platform, read the settings and taken over the old
    // token.
    Frame();
    GemStackPlatform* platform = binding->NativePlatform();
    ASSERT_NE(platform, nullptr);
    ASSERT_EQ(GS::GSPlatform().get(), platform);
    EXPECT_EQ(platform->get_ServiceUrl(), server->Url() + "K3Y");
    EXPECT_EQ(platform->get_RequestTimeoutSeconds(), 20);
    EXPECT_FALSE(platform->get_Platform().empty());
    EXPECT_FALSE(platform->get_DeviceType().empty());
    EXPECT_FALSE(platform->get_DeviceId().empty());
    // The old token moved into the protected store and out of the preferences.
    GemStackBinding::FlushCredentials();
    EXPECT_EQ(GemStackCredentialStore(credentials.string()).Read(GemStackPlatform::PLAYER_PREF_KEY), "old-token");
    EXPECT_EQ(Script::ToUTF8(ZanthEngine::PlayerPrefs::GetString(Script::NewString(GemStackPlatform::PLAYER_PREF_KEY))),
              EngineString(""));

    ASSERT_TRUE(FramesUntil([] { return GS::Available(); }));
    auto connections = server->Connections();
    ASSERT_FALSE(connections.empty());
    // rfind with position 0 looks at the start alone, so this checks a prefix: the target may go
    // on after "/K3Y".
    EXPECT_EQ(connections[0].target.rfind("/K3Y", 0), 0u) << connections[0].target;

    // The console's device authentication: the answer's token is listed masked and kept protected.
    ScriptBehaviour& consoleBehaviour = NativeOf(console);
    gui.press = "Device authentication";
    consoleBehaviour.DoGUI(0, 0);
    GemStackConsole* native = console->NativeConsole();
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return native->Log().find("UserId: ") != std::string::npos; })) << native->Log();
    // Taken from the platform so that the exact value can be searched for. It must be non-empty
    // and differ from "old-token"; otherwise the searches below would prove nothing about the
    // token that the server has just issued.
    std::string token = platform->get_AuthToken();
    ASSERT_FALSE(token.empty());
    ASSERT_NE(token, "old-token");
    std::string listed = native->Log();
    EXPECT_NE(listed.find("\"authToken\""), std::string::npos) << listed;
    EXPECT_EQ(listed.find(token), std::string::npos) << "the token is masked";
    EXPECT_NE(listed.find("Errors: False"), std::string::npos);
    GemStackBinding::FlushCredentials();
    // Read through a second store object on the same folder, so the value comes from disk and not
    // from the platform's memory. The raw files are then searched for the same token to show that
    // it is not stored as plain text.
    EXPECT_EQ(GemStackCredentialStore(credentials.string()).Read(GemStackPlatform::PLAYER_PREF_KEY), token);
    EXPECT_EQ(ReadAll(credentials).find(token), std::string::npos) << "no token in the clear on disk";
    EXPECT_EQ(ReadAll(TestRoot() / "Library").find(token), std::string::npos);

    // A pushed message reaches the console's list on the main thread.
    ASSERT_GT(server->Push(R"({"type":".ScriptMessage","data":{"x":1}})"), 0u);
    ASSERT_TRUE(FramesUntil([&] { return native->Log().find("Message: ") != std::string::npos; }));
    EXPECT_NE(native->Log().find(".ScriptMessage"), std::string::npos);

    // Destroying the binding ends the session it started.
    DestroyObjectImmediate(NativeOf(binding).GetGameObjectPtr());
    EXPECT_EQ(GS::Instance(), nullptr);
    // Destroying the GameObject ends the native side, while the script object stays reachable
    // through this local and can still be asked for its platform.
    EXPECT_EQ(binding->NativePlatform(), nullptr);
    // The session forgot the deleted platform: a later reconnect (the console's, say) starts nothing on it.
    EXPECT_EQ(GS::GSPlatform(), nullptr);
    GS::Reconnect();
    EXPECT_EQ(GS::Instance(), nullptr);
}

TEST_F(BackendScriptTest, WithoutTheSettingsAssetItReportsAndDoesNotConnect)
{
    // Nothing under the name, and a resource of another kind under it.
    for (bool otherKind : {false, true})
    {
        // The empty case has to run first: a resource added in the second round stays in the table
        // until the test ends.
        SCOPED_TRACE(otherKind ? "another kind" : "none");
        // Forgets the settings found in the previous round, so that the resource table is
        // consulted again.
        GemStackSettings::Reset();
        if (otherKind)
            AddResource(GemStackSettings::gemstackSettingsAssetName, PRODUCE(TextAsset));
        LogCapture log;
        GemStackZanth* binding = MakeScript<GemStackZanth>("Backend");
        Frame();
        EXPECT_EQ(GS::Instance(), nullptr);
        ASSERT_NE(binding->NativePlatform(), nullptr);
        EXPECT_EQ(binding->NativePlatform()->get_ServiceUrl(), "");
        EXPECT_TRUE(log.Contains("the backend is not connected"));
        // Each round makes its own binding, so the first one goes before the next is created and
        // cannot answer for it.
        DestroyObjectImmediate(NativeOf(binding).GetGameObjectPtr());
    }
}

TEST_F(BackendScriptTest, PostedActionsRunOnTheMainThreadInOrderAndAFailingOneDoesNotDropTheRest)
{
    StartServer();
    AddSettings(server->Url() + "{key}");
    GemStackZanth* binding = MakeScript<GemStackZanth>("Backend");
    Frame();
    GemStackPlatform* platform = binding->NativePlatform();
    ASSERT_NE(platform, nullptr);
    Frame(); // whatever the session posted at its start

    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> ran;
    bool allOnMain = true;
    // Returns an action that notes the thread it runs on and appends v. The inner lambda copies v
    // because the parameter is gone once record returns, while ran and allOnMain are locals of the
    // test and outlive the posted actions.
    auto record = [&](int v) {
        return [&, v] {
            allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            ran.push_back(v);
        };
    };
    // Posts 54 actions in a fixed order: 0 to 49, a managed exception, a native exception, 50, and
    // one that appends 51 and posts a further action. The two exceptions differ in kind because
    // both must be caught and logged without ending the batch.
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i)
            platform->ExecuteOnMainThread(record(i));
        platform->ExecuteOnMainThread([] { Script::ThrowNew<System::InvalidOperationException>("managed failure"); });
        platform->ExecuteOnMainThread([] { throw std::runtime_error("native failure"); });
        platform->ExecuteOnMainThread(record(50));
        platform->ExecuteOnMainThread([&] {
            ran.push_back(51);
            platform->ExecuteOnMainThread(record(52));
        });
    });
    // Joining before the frame ensures that the whole batch is queued, and it orders the poster's
    // work before the reads of ran, which has no lock.
    poster.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs before the frame";
    {
        LogCapture log;
        Frame();
        EXPECT_TRUE(log.Contains("managed failure"));
        EXPECT_TRUE(log.Contains("native failure"));
    }
    // 50 values from the loop plus 50 and 51 make 52. The two failing actions append nothing, and
    // 52 was posted while the batch was running, so it must still be waiting.
    ASSERT_EQ(ran.size(), 52u);
    for (int i = 0; i < 52; ++i)
        EXPECT_EQ(ran[i], i);
    EXPECT_TRUE(allOnMain);
    Frame();
    ASSERT_EQ(ran.size(), 53u) << "an action posted by the batch runs in the next frame";
    EXPECT_EQ(ran.back(), 52);
}

TEST_F(BackendScriptTest, TheConsoleTakesEngineLogLinesFromAnyThreadMaskedUntilItIsDestroyed)
{
    LogCallback previous;
    bool previousThreaded = false;
    // The console installs a log callback of its own, so the current one is saved together with
    // its threading flag and put back at the end.
    previous = GetLogCallback(&previousThreaded);
    GemStackTestUI* console = MakeScript<GemStackTestUI>("Console");
    GemStackConsole* native = console->NativeConsole();
    ASSERT_NE(native, nullptr);
    EXPECT_NE(ZanthEngine::Application::s_LogCallback, nullptr);

    // Logged from a second thread, with no frame run before the list is read: the line has to
    // reach the console directly from the thread that wrote it, with both secret values already
    // masked.
    std::thread writer([] { ZANTH_LOG_INFO(R"(received {"authToken":"tok-123","password":"pw-9"})"); });
    writer.join();
    std::string listed = native->Log();
    EXPECT_NE(listed.find("received"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("tok-123"), std::string::npos);
    EXPECT_EQ(listed.find("pw-9"), std::string::npos);

    ScriptTestsRecordingGui gui;
    SetIConsoleGui(&gui);
    NativeOf(console).DoGUI(0, 0);
    // No server or settings asset exists in this test, so there is no session and the console has
    // to offer "Reconnect" in place of "Disconnect".
    EXPECT_NE(std::find(gui.drawn.begin(), gui.drawn.end(), "button:Reconnect"), gui.drawn.end());
    EXPECT_EQ(std::find(gui.drawn.begin(), gui.drawn.end(), "button:Disconnect"), gui.drawn.end());

    DestroyObjectImmediate(NativeOf(console).GetGameObjectPtr());
    EXPECT_EQ(ZanthEngine::Application::s_LogCallback, nullptr);
    // Neither a log line nor a pushed message reaches the console once it is gone.
    ZANTH_LOG_INFO("after");
    // The handler is still set after the console's destruction. Calling it by hand shows that it
    // copes with the console being gone instead of reaching into a destroyed object.
    ASSERT_TRUE(GSMessageHandler::_AllMessages);
    GSMessageHandler::_AllMessages(GSMessage(GSObject::FromJson(R"({"type":"XMessage"})")));
    SetLogCallback(previous, previousThreaded);
}
} // namespace

TEST_F(BackendScriptTest, TheConsoleDrawsThroughTheGUIAndAClickSendsItsRequest)
{
    StartServer();
    AddSettings(server->Url() + "{key}");
    MakeScript<GemStackZanth>("Backend");
    GemStackTestUI* console = MakeScript<GemStackTestUI>("Console");
    ASSERT_TRUE(FramesUntil([] { return GS::Available(); }));

    // The built-in skin is not loaded here: a default skin made in code stands in for it.
    auto* skin = reinterpret_cast<ZanthEngine::GUISkin*>(
        CreateScriptableObjectFromClass(Script::ClassOf<ZanthEngine::GUISkin>()));
    // The lookup returns 0 for each name it is asked for, so the skin is filled without any loaded
    // resource behind it.
    ZanthEngine::FillGameSkin(skin, [](const char*) { return 0; }, nullptr);
    Object* skinObject = ScriptingObjectToObject(skin);
    objects.push_back(skinObject->GetInstanceID());
    SetDefaultSkinObject(skinObject->GetInstanceID());
    SetIConsoleGui(&GetLayoutConsoleGui());

    ScriptBehaviour& behaviour = NativeOf(console);
    // The repaint lays the console out and fills the layout cache, which is stored under the
    // behaviour's instance id. The button's position is read from there instead of being written
    // into the test.
    GUIManager::Instance()->Repaint();
    ZanthEngine::GUILayoutUtility::LayoutCache* cache = nullptr;
    ZanthEngine::GUILayoutUtility::storedLayouts->TryGetValue(behaviour.GetInstanceID(), &cache);
    ASSERT_NE(cache, nullptr);
    // Two labels, "Clear log", "Reset", "Disconnect", then "Device authentication": 200 by 30 each.
    ASSERT_GT(cache->topLevel->entries->get_Count(), 5);
    // Entries count from 0 in drawing order: labels 0 and 1, "Clear log" 2, "Reset" 3,
    // "Disconnect" 4, so "Device authentication" is 5. A control added or moved ahead of it in the
    // console shifts this index.
    const ZanthEngine::Rect button = cache->topLevel->entries->get_Item(5)->rect;
    EXPECT_EQ(button.get_width(), 200);
    EXPECT_EQ(button.get_height(), 30);
    EXPECT_GT(button.get_y(), cache->topLevel->entries->get_Item(4)->rect.get_y());

    // Asks the server what it has received, so a true result shows that the request crossed the
    // connection and not merely that the button reacted.
    auto sentAuthentication = [this] {
        for (const auto& frame : server->Received())
            if (frame.type.find("DeviceAuthenticationRequest") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_FALSE(sentAuthentication());
    // A click takes both events, in this order and at the same point; the centre of the button
    // keeps clear of its edges.
    for (int type : {kEventMouseDown, kEventMouseUp})
    {
        InputEvent event;
        event.type = type;
        event.mousePosition[0] = button.get_center().x;
        event.mousePosition[1] = button.get_center().y;
        GetGUIManager().QueueEvent(event);
    }
    // Handles both events before the frames begin. The request then travels through the session's
    // threads, hence the wait.
    GUIManager::Instance()->ProcessQueuedEvents();
    EXPECT_TRUE(FramesUntil(sentAuthentication));
    // The layout GUI and the default skin are withdrawn before TearDown destroys the skin object,
    // so that nothing draws with a skin that is gone.
    SetIConsoleGui(nullptr);
    SetDefaultSkinObject(0);
}
