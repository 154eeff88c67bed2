/*
 * Starts the engine once per process for the UI tests and gives them a world to build objects in
 * and an off-screen target to read pixels from. Constructing a UIWorld or a UIPixels runs
 * StartUITests, and later calls find the work done. UIWorld records the instance IDs of root
 * objects and materials and destroys them when it ends, while children go with their parents.
 * UIPixels makes its render target current and sizes the window to it; a test then draws, calls
 * Read, and looks at single pixels with At.
 */
#include "Runtime/UI/Tests/UITestEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "Platform/EGL/GLFunctions.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GUILayer/GUILayerModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIModule.h"
#include "ScriptApi/ScriptApiModule.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer looks this function up by its exact C name at start-up and reads options from
// the string. With this option at 0, local variables stay on the real stack instead of moving to a
// separately allocated fake one.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
#endif

namespace
{
// Set once in StartUITests and kept for the life of the process; no world destroys it.
ScriptClassManager* gUIScripts = nullptr;

// Builds a shader from a source file in the directory fixed at build time. The caller keeps the
// result, because no world records it. The ID is assigned before the text is set, so the shader is
// already a registered object by then.
Shader* UIShaderFromSource(const char* fileName)
{
    std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + fileName, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(shader);
    shader->SetScriptText(EngineString(text.str().c_str()));
    return shader;
}
} // namespace

// One log shared by the listeners, created on first use. It lasts for the whole process, so
// entries remain until a caller clears them.
std::vector<int>& UITests::DimensionLog()
{
    static std::vector<int> log;
    return log;
}

int32_t UITests::EventCounters::willRender = 0;
int32_t UITests::EventCounters::reapplied = 0;

// Appends the tag of the listener that was told, so the log shows both who was notified and in
// what order.
void UITests::DimensionListener::OnRectTransformDimensionsChange() { DimensionLog().push_back(m_Tag); }

// The static initialiser runs the lambda on the first call and keeps its result, so a failed start
// is reported again on later calls and not retried. ASSERT_TRUE needs a function returning void
// and leaves just this one; a constructor that called it carries on.
void StartUITests()
{
    static const bool started = [] {
        EnsureEngineMemoryInitialized();
        static const char* arguments[] = {"player", "-batchmode"};
        if (!InitializeScriptingRuntime("", "", 2, arguments))
            return false;
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kStreamingModule, &kScriptingModule, &kGfxDeviceModule,
            &kTexturesModule,   &kGfxOpenGLESModule,     &kSpritesModule,   &kMeshesModule,    &kPlayerModule,
            &kMaterialsModule,  &kTextModule,        &kLightingModule,  &kCameraModule,    &kRenderersModule,
            &kGUILayerModule,   &kScriptBehavioursModule, &kScriptApiModule, &kUIModule};
        StartEngineForTests(kModules);
        RegisterEngineModuleInternalCalls();
        InitializeManagerContext();
        gUIScripts = static_cast<ScriptClassManager*>(
            Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
        Script::Image* image = Script::CreateImage("UITests.dll");
        // The class is registered with its managed parent and its field and method, so that
        // AddDimensionListener can attach it as a script component.
        Script::RegisterClass<UITests::DimensionListener>(image, [](Script::ClassBuilder<UITests::DimensionListener>& c) {
            c.Name("UITests", "DimensionListener").Parent<ZanthEngine::ScriptBehaviour>();
            c.Field("m_Tag", &UITests::DimensionListener::m_Tag);
            ZANTH_METHOD(OnRectTransformDimensionsChange);
        });
        Script::RegisterClass<UITests::EventCounters>(image, [](Script::ClassBuilder<UITests::EventCounters>& c) {
            c.Name("UITests", "EventCounters").Sealed();
            ZANTH_METHOD(OnWillRenderCanvases);
            ZANTH_METHOD(OnReapplyDrivenProperties);
        });
        // Both names must be in the list before AwakeFromLoad below. ZanthEngine.dll comes first,
        // as it holds the parent class of the listener in UITests.dll.
        gUIScripts->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
        gUIScripts->GetAssemblyNames().push_back(EngineString("UITests.dll"));
        LogCapture quiet;
        gUIScripts->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        return true;
    }();
    ASSERT_TRUE(started);
}

UIWorld::UIWorld() { StartUITests(); }

// Goes through the records backwards, so what was made last goes first: a material made after a
// canvas is destroyed before it. IDs are stored and not pointers, so an object that a test has
// already destroyed resolves to null and is skipped.
UIWorld::~UIWorld()
{
    LogCapture quiet;
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* object = Object::IDToPointerNoLock(*it))
        {
            // A game object takes its children and components with it, which is why MakeObject
            // does not record children.
            if (auto* gameObject = ObjectCast<GameObject>(object))
                DestroyGameObjectHierarchy(*gameObject);
            else
                DestroyObjectImmediate(object);
        }
}

GameObject& UIWorld::MakeObject(const char* name, GameObject* parent)
{
    // The object is created with a RectTransform as its transform, which the cast in Rect relies
    // on. The null ends the list of component names.
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "RectTransform", nullptr);
    if (parent != nullptr)
        gameObject.GetTransform().SetParent(&parent->GetTransform(), 0);
    else
        m_Objects.push_back(gameObject.GetInstanceID());
    return gameObject;
}

// The tag is written straight into the managed instance after the component has been added, so a
// notification raised during AddComponent would not carry it yet.
ScriptBehaviour& UIWorld::AddDimensionListener(GameObject& gameObject, int tag)
{
    EngineString error;
    auto* behaviour = static_cast<ScriptBehaviour*>(AddComponent(gameObject, ClassID(ScriptBehaviour),
                                                                 Script::ClassOf<UITests::DimensionListener>(), &error));
    EXPECT_NE(behaviour, nullptr) << error.c_str();
    reinterpret_cast<UITests::DimensionListener*>(behaviour->GetInstance())->m_Tag = tag;
    return *behaviour;
}

// A static cast without a check: it holds for objects from MakeObject, but not for one with a
// plain transform.
RectTransform& UIWorld::Rect(GameObject& gameObject) { return static_cast<RectTransform&>(gameObject.GetTransform()); }

template<class T>
T& UIWorld::Add(GameObject& gameObject)
{
    EngineString error;
    auto* component = static_cast<T*>(AddComponent(gameObject, T::kClassID, nullptr, &error));
    EXPECT_NE(component, nullptr) << error.c_str();
    return *component;
}

// Add is defined in this source file, so other files can link just to the component types
// instantiated here. A test that needs another type must add a line.
template Canvas& UIWorld::Add<Canvas>(GameObject&);
template CanvasRenderer& UIWorld::Add<CanvasRenderer>(GameObject&);
template CanvasGroup& UIWorld::Add<CanvasGroup>(GameObject&);
template Camera& UIWorld::Add<Camera>(GameObject&);

Canvas& UIWorld::MakeCanvas(const char* name, int mode, GameObject* parent)
{
    GameObject& gameObject = MakeObject(name, parent);
    Canvas& canvas = Add<Canvas>(gameObject);
    // The mode is set before the rect is updated, so that the update works from the new mode.
    canvas.SetRenderMode(mode);
    canvas.UpdateCanvasRectTransform(true);
    return canvas;
}

// Corners run lower left, upper left, upper right, lower right, with uv0 in the same order. For x
// = 10, y = 20, w = 30, h = 40 they are (10, 20), (10, 60), (40, 60), (40, 20). Changing one
// array's order without the other would turn the picture on the quad.
std::vector<UIVertex> MakeQuadVertices(float x, float y, float w, float h, const ColorRGBA32& color)
{
    std::vector<UIVertex> vertices(4);
    const Vector3f corners[4] = {Vector3f(x, y, 0), Vector3f(x, y + h, 0), Vector3f(x + w, y + h, 0), Vector3f(x + w, y, 0)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    for (int i = 0; i < 4; ++i)
    {
        vertices[size_t(i)].position = corners[i];
        vertices[size_t(i)].normal = Vector3f(0, 0, -1);
        vertices[size_t(i)].color = color;
        vertices[size_t(i)].uv0 = uvs[i];
        vertices[size_t(i)].uv1 = Vector2f(0, 0);
        vertices[size_t(i)].tangent = Vector4f(1, 0, 0, -1);
    }
    return vertices;
}

CanvasRenderer& UIWorld::MakeQuad(const char* name, GameObject& parent, float x, float y, float w, float h,
                                  const ColorRGBA32& color, Material* material)
{
    GameObject& gameObject = MakeObject(name, &parent);
    RectTransform& rect = Rect(gameObject);
    // Anchored at the canvas's lower-left corner, so vertex positions are canvas positions minus the pivot.
    rect.SetAnchorMin(Vector2f(0, 0));
    rect.SetAnchorMax(Vector2f(0, 0));
    rect.SetPivot(Vector2f(0, 0));
    rect.SetAnchoredPosition(Vector2f(0, 0));
    CanvasRenderer& renderer = Add<CanvasRenderer>(gameObject);
    const std::vector<UIVertex> vertices = MakeQuadVertices(x, y, w, h, color);
    renderer.SetVertices(vertices.data(), int(vertices.size()));
    // Elements without a picture of their own draw with a white texture.
    static int white = 0;
    if (Object::IDToPointerNoLock(white) == nullptr)
        white = WhiteTexture()->GetInstanceID();
    renderer.SetMaterial(material, static_cast<Texture*>(Object::IDToPointerNoLock(white)));
    return renderer;
}

// The shader is read from disk on the first call and shared by later ones; it is not recorded, so
// it survives the world. The material is new on every call and is destroyed with the world.
Material* UIWorld::UIMaterial(const char* name)
{
    static Shader* shader = UIShaderFromSource("UI-Default.shader");
    Material* material = Material::CreateMaterial(*shader, 0);
    material->SetName(name);
    m_Objects.push_back(material->GetInstanceID());
    return material;
}

// Not recorded in m_Objects, so the texture outlives the world that asked for it and MakeQuad can
// share it between worlds.
Texture2D* UIWorld::WhiteTexture()
{
    auto* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(texture);
    texture->InitTexture(4, 4, RGBA32, 0, 1);
    // The 16 texels are the 4 by 4 size given to InitTexture; the sizes and the count passed to
    // SetPixels have to change together.
    std::vector<ColorRGBAf> texels(16, ColorRGBAf(1, 1, 1, 1));
    texture->SetPixels(0, 0, 4, 4, 16, texels.data());
    texture->Apply(false, false);
    return texture;
}

// ----- pixels -----

UIPixels::UIPixels(int width, int height) : m_Width(width), m_Height(height)
{
    StartUITests();
    // The device is made once per process and shared. A failure is remembered as null as well, and
    // the constructor then returns without setting m_Ready, which lets a test tell that it cannot
    // draw.
    static GfxDevice* device = []() -> GfxDevice* {
        if (!EnsureTestGLContext())
            return nullptr;
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        // The threaded copies of the pixel tests draw through a render thread.
        const bool threaded = std::getenv("ZANTH_TEST_THREADED_RENDERING") != nullptr;
        // The flag has to be set before InitializeGfxDevice, which creates the device.
        if (threaded)
            SetGfxDeviceCreationFlags(kGfxCreateThreaded);
        LogCapture quiet;
        // A threaded copy that got no render thread would test nothing new.
        if (!InitializeGfxDevice() || threaded != (GetGfxThreadingMode() == kGfxThreadingThreaded))
            return nullptr;
        // The render thread stops before the process's own objects go at exit.
        static GfxDevice* made = &GetGfxDevice();
        // atexit takes a plain function pointer, so the lambda cannot capture; it reaches the
        // device because made is static.
        if (threaded)
            std::atexit([] { delete made; });
        return made;
    }();
    if (device == nullptr)
        return;
    // The destructor sets the current device to null, so it is set again for each target. The
    // cached state is dropped because it may no longer match what the context holds.
    SetGfxDevice(device);
    device->InvalidateState();
    m_Target = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemTexture, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(m_Target);
    m_Target->SetWidth(width);
    m_Target->SetHeight(height);
    m_Target->SetDepthFormat(2); // depth and stencil, as the screen has
    m_Target->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // On failure m_Ready stays unset, but m_Target is not null, so the destructor still cleans up.
    if (!m_Target->Create() || !RenderTexture::SetActive(m_Target))
        return;
    device->SetViewport(0, 0, width, height);
    // A scissor left over from earlier drawing would limit the clear below to its rectangle.
    device->DisableScissor();
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    // Overlay canvases take their size from the window rect, so it has to match the target for
    // canvas units to equal pixels.
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(width), float(height)));
    m_Ready = true;
}

UIPixels::~UIPixels()
{
    // A null target means there was no device, so nothing was changed that needs undoing.
    if (m_Target == nullptr)
        return;
    // The target stops being active before it is destroyed, and the device is cleared last, so it
    // is still current while the target goes.
    RenderTexture::SetActive(nullptr);
    DestroyObjectImmediate(m_Target);
    SetGfxDevice(nullptr);
}

void UIPixels::Read()
{
    // Four bytes per pixel. RGBA rows are always a multiple of four bytes long, so GL's default
    // row alignment adds no padding and At can index the buffer directly.
    m_Pixels.assign(size_t(m_Width * m_Height * 4), 0);
    // glReadPixels goes straight to GL and not through the device, so the scope is held until the
    // read is done.
    GfxDeviceOwnershipScope ownership;
    gGL.glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, m_Pixels.data());
}

// Needs a Read first, and x and y inside the target. Rows start at the bottom, as GL returns them,
// so y = 0 is the lowest row. With a width of 64, pixel (3, 2) starts at byte (2 * 64 + 3) * 4 =
// 524.
Pixel UIPixels::At(int x, int y) const
{
    const uint8_t* p = &m_Pixels[size_t((y * m_Width + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}
