#include "Classes/Tests/RenderingApiTestSupport.h"

#include <fstream>
#include <sstream>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Textures/RenderTexture.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Camera/Renderer.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace RenderingApiTesting
{
void RenderingApiTest::SetUp()
{
    manager = static_cast<ScriptClassManager*>(
        Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
    manager->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
    for (const char* assembly : extraAssemblies)
        manager->GetAssemblyNames().push_back(EngineString(assembly));
    LogCapture log;
    manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    for (const LogCapture::Entry& entry : log.Entries())
        wakeUpLog.push_back(entry.message);
}

void RenderingApiTest::TearDown()
{
    {
        LogCapture quiet;
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointerNoLock(*it))
                DestroyObjectImmediate(object);
        Renderer::UpdatePendingRenderers();
        GetRenderManager().SetCurrentCamera(nullptr);
    }
    Object::DestroyObject(manager);
    ScriptingGCCollect();
}

GameObject& RenderingApiTest::MakeGameObject(const char* name)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    Keep(&gameObject);
    return gameObject;
}

Component* RenderingApiTest::AddComponentOfClass(GameObject& gameObject, int classID)
{
    return AddComponent(gameObject, classID, nullptr, nullptr);
}

GfxDeviceGLES30* RenderingApiTest::StartHeadlessFrames()
{
    GfxDeviceGLES30* device = EnsureGLES30Device();
    if (device == nullptr)
        return nullptr;
    SetGfxDevice(device);
    device->InvalidateState();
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
    Shader* shader = Make<Shader>();
    shader->SetScriptText(EngineString(text.str().c_str()));
    Material* material = Material::CreateMaterial(*shader, 0);
    Keep(material);
    return material;
}

GameObject& RenderingApiTest::MakeMainCamera()
{
    GameObject& eye = MakeGameObject("Main Camera");
    eye.GetTransform().SetPosition(Vector3f(0, 0, -10));
    eye.SetTag(5);
    Camera* camera = static_cast<Camera*>(AddComponentOfClass(eye, ClassID(Camera)));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(2.0f);
    camera->SetClearFlags(Camera::kSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    return eye;
}

System::Object* RenderingApiTest::WrapObject(Object* object)
{
    return ObjectToScriptingObject(object);
}
} // namespace RenderingApiTesting
