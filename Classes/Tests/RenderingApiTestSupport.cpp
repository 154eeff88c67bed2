/*
 * Supplies what rendering tests draw with and check against: scene objects, cameras, materials, a
 * quad mesh and a comparison of the drawn frame with expected rectangles. SetUp wakes a script
 * manager first, because the managed wrappers used by the helpers depend on it. Native objects
 * made by the helpers are recorded by instance id through Keep, and TearDown destroys them in
 * reverse before the manager goes. A drawing test starts with StartHeadlessFrames, builds its
 * scene, renders, and then calls CountPixelsOff. That count relies on the scale and the black
 * background set by MakeMainCamera.
 */
#include "Classes/Tests/RenderingApiTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Camera/Renderer.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Platform/ScriptRuntime/Array.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace RenderingApiTesting
{
ZanthEngine::Mesh* NewWhiteQuadMesh(const ZanthEngine::Vector3 (&corners)[4])
{
    namespace ZE = ZanthEngine;
    // The mesh is not recorded for TearDown, so a caller that wants it destroyed with the test has
    // to Keep it.
    ZE::Mesh* mesh = ZE::Mesh::New();
    System::Array* vertices = Script::NewArray<ZE::Vector3>(4);
    System::Array* colors = Script::NewArray<ZE::Color32>(4);
    System::Array* uv = Script::NewArray<ZE::Vector2>(4);
    for (int i = 0; i < 4; ++i)
    {
        vertices->Elements<ZE::Vector3>()[i] = corners[i];
        colors->Elements<ZE::Color32>()[i] = ZE::Color32(255, 255, 255, 255);
        // Corners 0 to 3 get (0,0), (1,0), (1,1) and (0,1), which matches their order from the
        // bottom left.
        uv->Elements<ZE::Vector2>()[i] = ZE::Vector2(i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f);
    }
    System::Array* triangles = Script::NewArray<int32_t>(6);
    // The corners run counter-clockwise, so both triangles list them clockwise: bottom left, top
    // right, bottom right, then bottom left, top left, top right.
    const int32_t indices[] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i)
        triangles->Elements<int32_t>()[i] = indices[i];
    // Vertices go in first: colours and texture coordinates are per vertex, and the triangle
    // indices refer to them.
    mesh->set_vertices(vertices);
    mesh->set_colors32(colors);
    mesh->set_uv(uv);
    mesh->set_triangles(triangles);
    return mesh;
}

int CountPixelsOff(std::initializer_list<ExpectedRect> rects)
{
    int wrong = 0;
    for (int py = 0; py < kTestHeight; ++py)
        for (int px = 0; px < kTestWidth; ++px)
        {
            // Pixel centre to world units: px 0 gives (0.5 - 32) / 16 = -1.96875 and px 63 gives
            // 1.96875. The 32 and 16 are tied to a 64-pixel frame and a camera 4 units tall, so
            // they must change together with those.
            const float x = (float(px) + 0.5f - 32) / 16, y = (float(py) + 0.5f - 32) / 16;
            int r = 0, g = 0, b = 0;
            bool onEdge = false;
            for (const ExpectedRect& rect : rects)
            {
                // One pixel in world units.
                const float margin = 1.0f / 16;
                const bool inside = x > rect.left && x < rect.right && y > rect.bottom && y < rect.top;
                const bool near = x > rect.left - margin && x < rect.right + margin && y > rect.bottom - margin &&
                                  y < rect.top + margin;
                // With left at -1, pixels 15 and 16 (x = -1.03125 and -0.96875) fall in the band
                // and are skipped, while 14 and 17 are compared. The band counts even where a
                // later rectangle covers it, and a rectangle two pixels wide or less has no
                // compared interior.
                onEdge = onEdge || (near && !(x > rect.left + margin && x < rect.right - margin &&
                                              y > rect.bottom + margin && y < rect.top - margin));
                if (inside)
                    r = rect.r, g = rect.g, b = rect.b;
            }
            if (onEdge)
                continue;
            const Pixel p = ReadTestPixel(px, py);
            // A pixel counts once however many channels differ; a difference of up to 2 in a
            // channel passes, and alpha is not compared.
            wrong += std::abs(p.r - r) > 2 || std::abs(p.g - g) > 2 || std::abs(p.b - b) > 2;
        }
    return wrong;
}

void RenderingApiTest::SetUp()
{
    manager = static_cast<ScriptClassManager*>(
        Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
    // The assembly names have to be listed before AwakeFromLoad, which is where the manager wakes
    // with them.
    manager->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
    for (const char* assembly : extraAssemblies)
        manager->GetAssemblyNames().push_back(EngineString(assembly));
    // Captures what the wake-up logs, so that a test can examine it afterwards in wakeUpLog.
    LogCapture log;
    manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    for (const LogCapture::Entry& entry : log.Entries())
        wakeUpLog.push_back(entry.message);
}

void RenderingApiTest::TearDown()
{
    // Both cached pointers refer to objects about to be destroyed; cleared, they make
    // ColouredMaterial build its source again.
    m_SpriteSource = nullptr;
    m_White = nullptr;
    {
        LogCapture quiet;
        // Newest first, so a material goes before the shader it was made from. Looking up the id
        // skips objects that a test, or the destruction of their game object, has already removed.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointerNoLock(*it))
                DestroyObjectImmediate(object);
        Renderer::UpdatePendingRenderers();
        // The current camera may be one of those just destroyed.
        GetRenderManager().SetCurrentCamera(nullptr);
    }
    // The cameras' kept frames went back to the pool with their cameras; destroyed here, as at the end of
    // a frame, while the device that made their surfaces is still the test's.
    if (HasRenderBufferManager())
        GetRenderBufferManager().GarbageCollectTempBuffers(0);
    // The manager outlives the kept objects, whose wrappers come from its classes.
    Object::DestroyObject(manager);
    ScriptingGCCollect();
    // A flag decides this rather than the saved pointer, since the previous clock may itself be
    // null.
    if (m_ClockSwapped)
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousClock);
    m_ClockSwapped = false;
}

TimeManager* RenderingApiTest::UseTestClock()
{
    // Saved on the first call only; a second call would otherwise save the first test clock as the
    // one to restore.
    if (!m_ClockSwapped)
        m_PreviousClock = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    m_ClockSwapped = true;
    auto* clock = Make<TimeManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, clock);
    clock->ResetTime();
    return clock;
}

GameObject& RenderingApiTest::MakeGameObject(const char* name)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    Keep(&gameObject);
    return gameObject;
}

// The component is not passed to Keep, because it goes with its game object.
Component* RenderingApiTest::AddComponentOfClass(GameObject& gameObject, int classID)
{
    return AddComponent(gameObject, classID, nullptr, nullptr);
}

// Callers must check for null before drawing, as nothing has been set up in that case.
GfxDeviceGLES30* RenderingApiTest::StartHeadlessFrames()
{
    GfxDeviceGLES30* device = EnsureGLES30Device();
    if (device == nullptr)
        return nullptr;
    SetGfxDevice(device);
    device->InvalidateState();
    // With no active render texture, drawing goes to the context's own frame.
    RenderTexture::SetActive(nullptr);
    device->SetViewport(0, 0, kTestWidth, kTestHeight);
    GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
    return device;
}

Material* RenderingApiTest::SpriteMaterial()
{
    std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/Sprites-Default.shader", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // Make records the shader before the material is kept, which gives the reverse order in
    // TearDown its effect.
    Shader* shader = Make<Shader>();
    shader->SetScriptText(EngineString(text.str().c_str()));
    Material* material = Material::CreateMaterial(*shader, 0);
    Keep(material);
    return material;
}

ZanthEngine::Material* RenderingApiTest::ColouredMaterial(float r, float g, float b)
{
    namespace ZE = ZanthEngine;
    // The shader file is read and the texture built on the first call; later calls copy the same
    // source.
    if (m_SpriteSource == nullptr)
    {
        m_SpriteSource = SpriteMaterial();
        // A white texel: the colour alone decides.
        m_White = ZE::Texture2D::New(1, 1, ZE::TextureFormat::RGBA32, false);
        Keep(ScriptingObjectToObject(m_White));
        System::Array* texel = Script::NewArray<ZE::Color>(1);
        texel->Elements<ZE::Color>()[0] = ZE::Color(1, 1, 1, 1);
        m_White->SetPixels(texel);
        m_White->Apply();
    }
    ZE::Material* material = ZE::Material::New(Wrap<ZE::Material>(m_SpriteSource));
    Keep(ScriptingObjectToObject(material));
    material->SetColor(ZE::Shader::PropertyToID(Script::NewString("_Color")), ZE::Color(r, g, b, 1));
    material->set_mainTexture(m_White);
    return material;
}

GameObject& RenderingApiTest::MakeMainCamera()
{
    GameObject& eye = MakeGameObject("Main Camera");
    eye.GetTransform().SetPosition(Vector3f(0, 0, -10));
    // The tag by which Camera.main finds its camera.
    eye.SetTag(5);
    Camera* camera = static_cast<Camera*>(AddComponentOfClass(eye, ClassID(Camera)));
    camera->SetOrthographic(true);
    // The size is half the height: 2 gives 4 units over 64 pixels, hence the 16 pixels a unit in
    // CountPixelsOff.
    camera->SetOrthographicSize(2.0f);
    camera->SetClearFlags(Camera::kSolidColor);
    // CountPixelsOff expects black wherever no rectangle lies.
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    return eye;
}

System::Object* RenderingApiTest::WrapObject(Object* object)
{
    return ObjectToScriptingObject(object);
}
} // namespace RenderingApiTesting
