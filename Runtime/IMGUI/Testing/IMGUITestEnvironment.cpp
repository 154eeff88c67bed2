/*
 * Starts a full engine for GUI tests and gives each test a fresh world of managers and script
 * behaviours. The engine starts once per process, while GUIWorld replaces the managers and the GUI
 * manager for each test. A behaviour's OnGUI looks up its tag in a shared map and runs the
 * function a test stored there. For pixel tests, StartGUIPixels adds an OpenGL ES device with the
 * clip shaders and clears the target.
 */
#include "Runtime/IMGUI/Testing/IMGUITestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <iterator>
#include <sstream>
#include <vector>

#include "Platform/ScriptRuntime/Registration.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/IMGUI/GUIClipDrawing.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "ScriptApi/ScriptApiModule.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer looks this function up by name at startup, hence the C linkage. With the option
// off, locals stay on the real thread stack and are not moved to separately allocated fake frames.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
#endif

namespace
{
std::map<int, std::function<void()>>& GUIBodies()
{
    static std::map<int, std::function<void()>> bodies;
    return bodies;
}
// Tags start at 1 and are not reset between worlds, so 0 never names a body and a behaviour left
// from an earlier test cannot match a new one.
int gNextGUITag = 1;

void RegisterGUITestScripts()
{
    Script::Image* image = Script::CreateImage("IMGUITests.dll");
    Script::RegisterClass<GUITests::GUIBehaviour>(image, [](Script::ClassBuilder<GUITests::GUIBehaviour>& c) {
        c.Name("GUITests", "GUIBehaviour").Parent<ZanthEngine::ScriptBehaviour>();
        c.Field("m_Tag", &GUITests::GUIBehaviour::m_Tag);
        ZANTH_METHOD(OnGUI);
    });
}

// A file that cannot be opened gives a shader with empty text, not null, so a wrong directory
// shows up only when the shader is used.
Shader* ShaderFromSource(const char* fileName)
{
    std::ifstream file(std::string(ZANTH_IMGUI_SHADERS_DIR) + "/" + fileName, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetScriptText(EngineString(text.str().c_str()));
    return shader;
}
} // namespace

// An unknown tag or an empty function does nothing. A body may add behaviours or retag its own
// while it runs, because inserting into a std::map leaves existing entries in place.
void GUITests::GUIBehaviour::OnGUI()
{
    auto found = GUIBodies().find(m_Tag);
    if (found != GUIBodies().end() && found->second)
        found->second();
}

// Modules must be added before the first StartIMGUITests call, which copies this list once; later
// additions have no effect.
std::vector<const EngineModule*>& IMGUITestExtraModules()
{
    static std::vector<const EngineModule*> modules;
    return modules;
}

void StartIMGUITests()
{
    // The static runs the startup once and keeps its result, so after a failed scripting runtime
    // each later call fails the assertion again without another attempt.
    static const bool started = [] {
        EnsureEngineMemoryInitialized();
        static const char* arguments[] = {"player", "-batchmode"};
        if (!InitializeScriptingRuntime("", "", 2, arguments))
            return false;
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kStreamingModule, &kScriptingModule, &kGfxDeviceModule,
            &kTexturesModule,   &kGfxOpenGLESModule,     &kMeshesModule,    &kPlayerModule,    &kInputModule,
            &kMaterialsModule,  &kTextModule,        &kScriptBehavioursModule, &kScriptApiModule, &kIMGUIModule};
        std::vector<const EngineModule*> modules(std::begin(kModules), std::end(kModules));
        modules.insert(modules.end(), IMGUITestExtraModules().begin(), IMGUITestExtraModules().end());
        StartEngineForTests(modules.data(), int(modules.size()));
        RegisterEngineModuleInternalCalls();
        InitializeManagerContext();
        RegisterGUITestScripts();
        return true;
    }();
    ASSERT_TRUE(started);
}

GUIWorld::GUIWorld()
{
    StartIMGUITests();
    // Emptying the slots first keeps managers left by other tests in this process from being found
    // here.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    m_Delayed = static_cast<DelayedCallManager*>(
        Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
    input = static_cast<InputManager*>(Object::Produce(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Delayed);
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    m_Scripts = static_cast<ScriptClassManager*>(
        Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
    // The assembly names go in before AwakeFromLoad, and the second must match the image name in
    // RegisterGUITestScripts.
    m_Scripts->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
    m_Scripts->GetAssemblyNames().push_back(EngineString("IMGUITests.dll"));
    {
        LogCapture quiet;
        m_Scripts->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    }
    // A clean GUI for each test.
    GUIManager::CleanupGUIManager();
    GUIManager::InitGUIManager();
    GetGUIControlState() = GUIControlState();
}

GUIWorld::~GUIWorld()
{
    // Objects are kept by instance id, not pointer, so one the test has already destroyed is
    // looked up as null and skipped.
    for (int id : m_Objects)
        if (Object* object = Object::IDToPointerNoLock(id))
            DestroyObjectImmediate(object);
    GUIBodies().clear();
    for (Object* object : {static_cast<Object*>(m_Scripts), static_cast<Object*>(input), static_cast<Object*>(m_Delayed),
                           static_cast<Object*>(m_Time)})
        Object::DestroyObject(object);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    GUIManager::CleanupGUIManager();
    // A manager is left in place after the test, since code such as Queue and Repaint uses it
    // without checking that it exists.
    GUIManager::InitGUIManager();
    ScriptingGCCollect();
}

ScriptBehaviour& GUIWorld::AddGUIBehaviour(const char* name, std::function<void()> body, bool useLayout)
{
    const int tag = gNextGUITag++;
    GUIBodies()[tag] = std::move(body);
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 0, 0, "Transform", nullptr);
    m_Objects.push_back(gameObject.GetInstanceID());
    EngineString error;
    ScriptBehaviour* behaviour = static_cast<ScriptBehaviour*>(
        AddComponent(gameObject, ClassID(ScriptBehaviour), Script::ClassOf<GUITests::GUIBehaviour>(), &error));
    EXPECT_NE(behaviour, nullptr) << error.c_str();
    // The script class is a C++ class, so its instance can be cast and written directly. The tag
    // is set before Activate, so the body is in place by the time OnGUI can run.
    reinterpret_cast<GUITests::GUIBehaviour*>(behaviour->GetInstance())->m_Tag = tag;
    behaviour->SetUseGUILayout(useLayout);
    gameObject.Activate();
    return *behaviour;
}

// Swaps the body by giving the behaviour a new tag; the old function and what it captured stay in
// the map until the world is destroyed.
void GUIWorld::Tag(ScriptBehaviour& behaviour, std::function<void()> body)
{
    const int tag = gNextGUITag++;
    GUIBodies()[tag] = std::move(body);
    reinterpret_cast<GUITests::GUIBehaviour*>(behaviour.GetInstance())->m_Tag = tag;
}

void GUIWorld::Queue(const InputEvent& event) { GetGUIManager().QueueEvent(event); }
// Processing leaves the queue for a separate clear, as in the frame's phases; keepQueue lets a
// test look at the events in between.
void GUIWorld::ProcessEvents(bool keepQueue)
{
    GUIManager::Instance()->ProcessQueuedEvents();
    if (!keepQueue)
        GetGUIManager().Clear();
}
void GUIWorld::Repaint() { GUIManager::Instance()->Repaint(); }

InputEvent GUIWorld::Event(int type, float x, float y)
{
    InputEvent event;
    event.type = type;
    event.mousePosition[0] = x;
    event.mousePosition[1] = y;
    return event;
}

GfxDevice* StartGUIPixels()
{
    StartIMGUITests();
    // Created once, and a failure is remembered as null too, so a test should check the result and
    // skip its pixel work when there is no GL context.
    static GfxDevice* gles = []() -> GfxDevice* {
        if (!EnsureTestGLContext())
            return nullptr;
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        LogCapture quiet;
        if (!InitializeGfxDevice())
            return nullptr;
        SetGUIClipShaders(ShaderFromSource("Internal-GUITextureClip.shader"),
                          ShaderFromSource("Internal-GUITextureClipText.shader"));
        return &GetGfxDevice();
    }();
    if (gles != nullptr)
    {
        // Repeated on each call, because another test may have selected a different device or
        // changed GL state. The test then starts from an opaque black target with depth 1.
        SetGfxDevice(gles);
        gles->InvalidateState();
        gles->SetViewport(0, 0, kTestWidth, kTestHeight);
        const float black[4] = {0, 0, 0, 1};
        gles->Clear(kGfxClearAll, black, 1.0f, 0);
    }
    return gles;
}
