#include "Classes/Tests/RenderingApiTestSupport.h"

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

System::Object* RenderingApiTest::WrapObject(Object* object)
{
    return ObjectToScriptingObject(object);
}
} // namespace RenderingApiTesting
