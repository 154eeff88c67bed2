#include "ScriptApi/ScriptApiModule.h"

#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Scripting/StackTraceUtility.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/MathValueTypes.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/YieldInstructions.h"

namespace
{
Script::Image* s_Image = nullptr;

using Script::ClassBuilder;
using namespace ZanthEngine;

void RegisterObjects(Script::Image* image)
{
    Script::RegisterClass<Object>(image, [](ClassBuilder<Object>& c) {
        c.Name("ZanthEngine", "Object").Serializable();
        c.Field("m_ZanthRuntimeReferenceData", &Object::m_ZanthRuntimeReferenceData, Script::kFieldPrivate);
        ZANTH_METHOD(GetInstanceID);
        ZANTH_METHOD(get_name);
        ZANTH_METHOD(set_name);
        ZANTH_METHOD(op_Equality);
        ZANTH_METHOD(op_Inequality);
        ZANTH_METHOD(op_Implicit);
        ZANTH_METHOD(Destroy);
        ZANTH_METHOD(DestroyImmediate);
    });
    Script::RegisterClass<Component>(image, [](ClassBuilder<Component>& c) {
        c.Name("ZanthEngine", "Component").Parent<Object>();
    });
    Script::RegisterClass<GameObject>(image, [](ClassBuilder<GameObject>& c) {
        c.Name("ZanthEngine", "GameObject").Parent<Object>().Sealed();
        c.Method<static_cast<Component* (GameObject::*)(System::Type*)>(&GameObject::GetComponent)>("GetComponent");
        ZANTH_METHOD(GetComponentsInternal);
        ZANTH_METHOD(GetComponentsForListInternal);
        ZANTH_METHOD(SendMessage);
        ZANTH_METHOD(SetActive);
        ZANTH_METHOD(get_activeSelf);
        ZANTH_METHOD(get_activeInHierarchy);
    });
    {
        // Component and GameObject name each other: Component's methods follow GameObject.
        ClassBuilder<Component> c(Script::ClassOf<Component>());
        ZANTH_METHOD(get_gameObject);
        c.Method<static_cast<Component* (Component::*)(System::Type*)>(&Component::GetComponent)>("GetComponent");
        ZANTH_METHOD(GetComponentsForListInternal);
        ZANTH_METHOD(SendMessage);
    }
    Script::RegisterClass<Behaviour>(image, [](ClassBuilder<Behaviour>& c) {
        c.Name("ZanthEngine", "Behaviour").Parent<Component>();
        ZANTH_METHOD(get_enabled);
        ZANTH_METHOD(set_enabled);
    });
    Script::RegisterClass<ScriptBehaviour>(image, [](ClassBuilder<ScriptBehaviour>& c) {
        c.Name("ZanthEngine", "ScriptBehaviour").Parent<Behaviour>();
        ZANTH_METHOD(StartCoroutine_Auto);
        ZANTH_METHOD(StartCoroutine);
        ZANTH_METHOD(StopCoroutine_Auto);
        ZANTH_METHOD(StopCoroutineViaEnumerator_Auto);
        ZANTH_METHOD(StopAllCoroutines);
        ZANTH_METHOD(Invoke);
        c.Method<static_cast<void (ScriptBehaviour::*)(System::String*, float, float)>(&ScriptBehaviour::InvokeRepeating)>(
            "InvokeRepeating");
        ZANTH_METHOD(CancelInvoke);
        ZANTH_METHOD(get_useGUILayout);
        ZANTH_METHOD(set_useGUILayout);
    });
    Script::RegisterClass<ScriptableObject>(image, [](ClassBuilder<ScriptableObject>& c) {
        c.Name("ZanthEngine", "ScriptableObject").Parent<Object>();
        ZANTH_METHOD_AS(".ctor", &ScriptableObject::Ctor);
        ZANTH_METHOD(CreateInstance);
        ZANTH_METHOD(CreateInstanceFromType);
    });
    Script::RegisterClass<TextAsset>(image, [](ClassBuilder<TextAsset>& c) {
        c.Name("ZanthEngine", "TextAsset").Parent<Object>();
        ZANTH_METHOD(get_text);
        ZANTH_METHOD(get_bytes);
    });
}

void RegisterYieldInstructions(Script::Image* image)
{
    Script::RegisterClass<YieldInstruction>(image, [](ClassBuilder<YieldInstruction>& c) {
        c.Name("ZanthEngine", "YieldInstruction");
    });
    Script::RegisterClass<WaitForSeconds>(image, [](ClassBuilder<WaitForSeconds>& c) {
        c.Name("ZanthEngine", "WaitForSeconds").Parent<YieldInstruction>().Sealed();
        c.Field("m_Seconds", &WaitForSeconds::m_Seconds, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &WaitForSeconds::Ctor);
    });
    Script::RegisterClass<WaitForFixedUpdate>(image, [](ClassBuilder<WaitForFixedUpdate>& c) {
        c.Name("ZanthEngine", "WaitForFixedUpdate").Parent<YieldInstruction>().Sealed();
    });
    Script::RegisterClass<WaitForEndOfFrame>(image, [](ClassBuilder<WaitForEndOfFrame>& c) {
        c.Name("ZanthEngine", "WaitForEndOfFrame").Parent<YieldInstruction>().Sealed();
    });
    Script::RegisterClass<Coroutine>(image, [](ClassBuilder<Coroutine>& c) {
        c.Name("ZanthEngine", "Coroutine").Parent<YieldInstruction>().Sealed();
        c.Field("m_Ptr", &Coroutine::m_Ptr, Script::kFieldPrivate);
        c.Finalizer<&Coroutine::Finalize>();
    });
    Script::RegisterClass<AsyncOperation>(image, [](ClassBuilder<AsyncOperation>& c) {
        c.Name("ZanthEngine", "AsyncOperation").Parent<YieldInstruction>();
        c.Field("m_Ptr", &AsyncOperation::m_Ptr, Script::kFieldPrivate);
        ZANTH_METHOD(get_isDone);
        ZANTH_METHOD(get_progress);
        ZANTH_METHOD(InternalDestroy);
        c.Finalizer<&AsyncOperation::Finalize>();
    });
    Script::RegisterClass<SetupCoroutine>(image, [](ClassBuilder<SetupCoroutine>& c) {
        c.Name("ZanthEngine", "SetupCoroutine").Sealed();
        ZANTH_METHOD(InvokeMember);
        ZANTH_METHOD(InvokeStatic);
    });
}

void Startup()
{
    if (s_Image != nullptr)
        return;
    s_Image = Script::CreateImage("ZanthEngine.dll");
    ZanthEngine::RegisterScriptingClasses(s_Image);
    ZanthEngine::RegisterMathValueTypes(s_Image);
    // The handles first: behaviours return coroutines.
    RegisterYieldInstructions(s_Image);
    RegisterObjects(s_Image);
    ZanthEngine::RegisterMeshBindings(s_Image);
    ZanthEngine::RegisterApplicationServices(s_Image);
}
} // namespace

Script::Image* GetScriptApiImage()
{
    return s_Image;
}

const EngineModule kScriptApiModule = {
    "ScriptApi", nullptr, nullptr, &Startup, nullptr, nullptr, 0,
};
