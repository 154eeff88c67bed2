/*
 * Starts the engine once for the terrain tests and supplies the fixture that builds and removes
 * their objects. SetUp makes sure the engine and two managers exist, then the Make helpers create
 * objects and note them in m_Made or m_Terrains. TearDown works from those two lists, removing
 * terrain instances before the game objects and data they point to. A recorder component can be
 * attached to a game object to collect the change flags sent to it, and two free functions produce
 * height samples and shader source.
 */
#include "Runtime/Terrain/Tests/TerrainTestEnvironment.h"

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "ScriptApi/ScriptApiModule.h"

#if defined(__SANITIZE_ADDRESS__)
// The script collector scans thread stacks: locals must stay on the real stack.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
#endif

namespace
{
// The cast relies on the handler being registered for the recorder's class alone. Flags are stored
// before react runs, so a callback already finds the current change at the end of the list.
void HandleTerrainChanged(Object* receiver, int, MessageData& data)
{
    auto* recorder = static_cast<TerrainChangeRecorder*>(receiver);
    recorder->flags.push_back(data.GetInt());
    if (recorder->react)
        recorder->react(data.GetInt());
}

void RegisterTerrainTestClasses() { RegisterModuleClass<TerrainChangeRecorder>(&TerrainChangeRecorder::InitializeClass); }

const EngineModule kTerrainTestModule = {.name = "TerrainTests", .registerClasses = &RegisterTerrainTestClasses};
} // namespace

void TerrainChangeRecorder::RegisterClass() { RegisterObjectClass<TerrainChangeRecorder>(kConcreteClass); }

// The handler is declared with an int parameter because it reads the message through GetInt; the
// two have to agree.
void TerrainChangeRecorder::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTerrainChanged, &HandleTerrainChanged, kMessageParamInt);
}

// Can be called before each test. The engine start sits in a static initializer and runs once per
// process, and its result is kept, so a failed start fails later calls too and is not retried.
void StartTerrainTests()
{
    static const bool started = [] {
        // The script runtime runs before the modules start: the engine API's start-up fills its image.
        EnsureEngineMemoryInitialized();
        // Static, so the argument array stays valid for as long as the runtime may refer to it.
        static const char* arguments[] = {"player", "-batchmode"};
        if (!InitializeScriptingRuntime("", "", 2, arguments))
            return false;
        // The test module comes last, after the modules that bring the classes its recorder builds
        // on.
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule,      &kStreamingModule, &kScriptingModule,   &kGfxDeviceModule,
            &kTexturesModule,   &kGfxOpenGLESModule,          &kSpritesModule,   &kMeshesModule,      &kPlayerModule,
            &kMaterialsModule,  &kTextModule,             &kLightingModule,  &kCameraModule,      &kRenderersModule,
            &kScriptBehavioursModule, &kTerrainModule,    &kScriptApiModule, &kTerrainTestModule};
        StartEngineForTests(kModules);
        RegisterEngineModuleInternalCalls();
        InitializeManagerContext();
        return true;
    }();
    ASSERT_TRUE(started);
    // The managers are checked on each call, outside the one-time start, and are produced only
    // when their slot in the context is empty, so existing ones are kept.
    if (GetManagerPtrFromContext(ManagerContext::kTimeManager) == nullptr)
    {
        auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
    if (GetManagerPtrFromContext(ManagerContext::kScriptMapper) == nullptr)
    {
        Object* mapper = Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault);
        // The mapper is given an instance ID before it goes into the context; the time manager
        // above is stored without this step.
        Object::AllocateAndAssignInstanceID(mapper);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    }
}

// Calls height for each sample of a square grid. The result is narrowed to int16_t, so it must lie
// between -32768 and 32767.
void FillHeights(TerrainData& data, int size, const Vector3f& scale, const std::function<int(int x, int y)>& height)
{
    std::vector<int16_t> samples(size_t(size) * size_t(size));
    // x picks the row of the buffer: with size 33, sample (0, 1) lands at index 1 and sample (1,
    // 0) at index 33. Swapping the two would transpose uneven terrain.
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            samples[size_t(x) * size_t(size) + size_t(y)] = int16_t(height(x, y));
    data.GetHeightmap().SetHeights(size, samples.data(), scale);
}

// Builds a one-pass shader that paints a single colour. The color text becomes the arguments of
// vec4, so "1,0,0,1" gives opaque red. The other pieces are pasted in unchanged: root lands after
// the closed SubShader, still inside the Shader block.
std::string FlatShaderText(const char* name, const char* color, const char* properties, const char* tags, const char* root)
{
    // Both stages share this text, and the VERTEX and FRAGMENT defines select one. The version
    // directive is put in front of it below, because GLSL ES accepts it only ahead of the other
    // directives.
    std::string program = std::string("#ifdef VERTEX\n") +
                          "in highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
                          "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                          "#ifdef FRAGMENT\nout lowp vec4 _glesFragColor;\nvoid main() { _glesFragColor = vec4(" +
                          color + "); }\n#endif\n";
    return std::string("Shader \"") + name + "\" {\nProperties {\n" + properties + "\n}\nSubShader {\nTags { " + tags +
           " }\nPass {\nProgram \"vp\" {\nSubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n" + program +
           "\"\n}\n}\n}\n}\n" + root + "\nFallback Off\n}\n";
}

void TerrainTest::SetUp()
{
    StartTerrainTests();
    // A camera left current by earlier code would otherwise carry over into this test.
    GetRenderManager().SetCurrentCamera(nullptr);
}

void TerrainTest::TearDown()
{
    // Terrain instances go first because they point to game objects and data destroyed further
    // down. Each leaves the manager and its data's user list before being freed, so neither keeps
    // a dangling pointer.
    for (TerrainInstance* terrain : m_Terrains)
    {
        GetTerrainManager()->RemoveTerrain(terrain);
        terrain->UnregisterUser();
        ZANTH_DELETE(terrain, kMemTerrain);
    }
    m_Terrains.clear();
    {
        LogCapture quiet;
        // Objects go in reverse order of creation. They are looked up by ID because a test may
        // have destroyed some itself; those come back null and are skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointerNoLock(*it))
                DestroyObjectImmediate(object);
    }
    m_Made.clear();
    GetRenderManager().SetCurrentCamera(nullptr);
    // Work still queued for the destroyed renderers is carried out now, so that it does not spill
    // into the next test.
    Renderer::UpdatePendingRenderers();
    GetScene().ApplyPendingRemovals();
}

TerrainData& TerrainTest::MakeTerrainData() { return Make<TerrainData>(); }

GameObject& TerrainTest::MakeObject(const char* name, const Vector3f& position)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    gameObject.GetTransform().SetPosition(position);
    // Records the ID, not the pointer, which would dangle if the test destroyed the object itself.
    m_Made.push_back(gameObject.GetInstanceID());
    return gameObject;
}

// The recorder needs no tracking of its own, as it is destroyed along with its game object.
TerrainChangeRecorder& TerrainTest::AddRecorder(GameObject& gameObject)
{
    return *static_cast<TerrainChangeRecorder*>(AddComponent(gameObject, CLASS_TerrainChangeRecorder, nullptr, nullptr));
}

// Builds a native terrain without a script component. The fixture owns the instance and frees it
// in TearDown, so a test must not delete it.
TerrainInstance& TerrainTest::MakeTerrain(TerrainData& data, const Vector3f& position)
{
    GameObject& gameObject = MakeObject("terrain", position);
    auto* terrain = ZANTH_NEW(TerrainInstance, kMemTerrain)(&gameObject);
    // The data must be set before RegisterUser, which has nothing to register with until then.
    // Joining the manager comes last and also makes this the active terrain, replacing an earlier
    // one.
    terrain->SetTerrainData(&data);
    terrain->RegisterUser();
    GetTerrainManager()->AddTerrainAndSetActive(terrain);
    m_Terrains.push_back(terrain);
    return *terrain;
}

Camera& TerrainTest::MakeCamera(const Vector3f& position, const Vector3f& eulerDegrees)
{
    GameObject& gameObject = MakeObject("camera", position);
    gameObject.GetTransform().SetLocalEulerAngles(eulerDegrees);
    auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
    // Clearing to opaque black gives rendering tests a known background, so pixels of another
    // colour come from what was drawn.
    camera->SetClearFlags(Camera::kSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    return *camera;
}

// With a null mapperName the shader is not added to the mapper. Otherwise it is listed under that
// name, which may differ from the one inside the text; the mapper itself comes from
// StartTerrainTests.
Shader& TerrainTest::MakeShader(const std::string& text, const char* mapperName)
{
    Shader& shader = Make<Shader>();
    shader.SetScriptText(EngineString(text.c_str()));
    if (mapperName != nullptr)
        static_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper))
            ->AddShader(shader, EngineString(mapperName));
    return shader;
}
