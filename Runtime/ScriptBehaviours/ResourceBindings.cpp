#include "Runtime/ScriptBehaviours/ResourceBindings.h"

#include <cstring>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/TextAsset.h"
#include "Runtime/Player/AssetBundleCreateOperation.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/PreloadOperations.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ComponentQueries.h"
#include "Runtime/ScriptBehaviours/Coroutine.h"
#include "Runtime/ScriptBehaviours/ScriptableObjects.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Streaming/AssetBundle.h"

namespace
{
typedef ScriptingObjectPtr Ref;
typedef ScriptingSystemTypeObjectPtr TypeRef;


// The m_Ptr field of an operation or coroutine handle; no class test (the engine made the handle).
void*& HandlePointer(Ref handle, int offset)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(handle) + offset);
}

// The offset of the handle's m_Ptr from its own class: finalizers also run while no script manager is
// loaded.
int HandleOffset(Ref handle)
{
    for (ScriptingClassPtr klass = handle != nullptr ? ScriptingObjectGetClass(handle) : nullptr; klass != nullptr;
         klass = ScriptingClassGetParent(klass))
        if (ScriptingFieldPtr field = ScriptingClassGetField(klass, "m_Ptr"))
            return ScriptingFieldGetOffset(field);
    return -1;
}

bool WrapperIsOfType(Ref wrapper, TypeRef type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromTypeObject(type) : nullptr;
    return wrapper != nullptr && klass != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass);
}

// A managed handle of class klass owning the operation's creation reference; the reference is given
// back when no handle can be made.
Ref WrapOperation(ScriptingClassPtr klass, AsyncOperation* operation)
{
    int offset = GetCommonScriptingClasses().asyncOperationPtr;
    Ref handle = klass != nullptr && offset >= 0 ? ScriptingObjectNew(klass) : nullptr;
    if (handle == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    HandlePointer(handle, offset) = operation;
    return handle;
}

ScriptingStringPtr TextAsset_get_text(Ref self)
{
    const EngineString& bytes = ScriptingObjectToTextAssetOrThrow(self)->GetScript();
    return ScriptingStringNewLength(bytes.c_str(), int(std::strlen(bytes.c_str())));
}

void RegisterTextAssetCalls()
{
    RegisterInternalCall("ZanthEngine.TextAsset::get_text", &TextAsset_get_text);
}

void AsyncOperation_InternalDestroy(Ref self)
{
    int offset = HandleOffset(self);
    void* operation = self != nullptr && offset >= 0 ? HandlePointer(self, offset) : nullptr;
    if (operation == nullptr)
        RaiseNullReferenceException("GetRef");
    // Once only: a second call finds the pointer gone.
    HandlePointer(self, offset) = nullptr;
    static_cast<AsyncOperation*>(operation)->Release();
}

void RegisterAsyncOperationCalls()
{
    RegisterInternalCall("ZanthEngine.AsyncOperation::InternalDestroy", &AsyncOperation_InternalDestroy);
}

void Coroutine_ReleaseCoroutine(Ref self)
{
    int offset = HandleOffset(self);
    if (self == nullptr || offset < 0)
        return;
    void* record = HandlePointer(self, offset);
    HandlePointer(self, offset) = nullptr;
    ReleaseCoroutineFromManaged(static_cast<Coroutine*>(record));
}

void RegisterCoroutineCalls()
{
    RegisterInternalCall("ZanthEngine.Coroutine::ReleaseCoroutine", &Coroutine_ReleaseCoroutine);
}

AssetBundleCreateOperation& CreateOperationOf(Ref self)
{
    // A request made with new by a script has no operation.
    int offset = HandleOffset(self);
    void* pointer = self != nullptr && offset >= 0 ? HandlePointer(self, offset) : nullptr;
    AsyncOperation* operation = static_cast<AsyncOperation*>(RaiseIfNull(pointer));
    return *static_cast<AssetBundleCreateOperation*>(RaiseIfNull(dynamic_cast<AssetBundleCreateOperation*>(operation)));
}

Ref AssetBundleCreateRequest_get_assetBundle(Ref self)
{
    return ObjectToScriptingObject(CreateOperationOf(self).GetAssetBundle());
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(Ref self)
{
    CreateOperationOf(self).SetCompatibilityChecks(false);
}

void RegisterAssetBundleCreateRequestCalls()
{
    RegisterInternalCall("ZanthEngine.AssetBundleCreateRequest::get_assetBundle", &AssetBundleCreateRequest_get_assetBundle);
    RegisterInternalCall("ZanthEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",
                         &AssetBundleCreateRequest_DisableCompatibilityChecks);
}

Ref AssetBundle_Load(Ref self, ScriptingStringPtr name, TypeRef type)
{
    RaiseIfNull(type);
    AssetBundle& bundle = *ScriptingObjectToAssetBundleOrThrow(self);
    return AssetBundle::LoadScriptObject(bundle, ScriptingStringToUTF8(name).c_str(), reinterpret_cast<Ref>(type));
}

void RegisterAssetBundleCalls()
{
    RegisterInternalCall("ZanthEngine.AssetBundle::Load", &AssetBundle_Load);
}

void ScriptableObject_Internal_CreateScriptableObject(Ref self)
{
    CreateNativeScriptableObject(self);
}

Ref ScriptableObject_CreateInstance(ScriptingStringPtr className)
{
    return CreateScriptableObjectByName(ScriptingStringToUTF8(className).c_str());
}

Ref ScriptableObject_CreateInstanceFromType(TypeRef type)
{
    return CreateScriptableObjectFromType(type);
}

void RegisterScriptableObjectCalls()
{
    RegisterInternalCall("ZanthEngine.ScriptableObject::Internal_CreateScriptableObject",
                         &ScriptableObject_Internal_CreateScriptableObject);
    RegisterInternalCall("ZanthEngine.ScriptableObject::CreateInstance", &ScriptableObject_CreateInstance);
    RegisterInternalCall("ZanthEngine.ScriptableObject::CreateInstanceFromType", &ScriptableObject_CreateInstanceFromType);
}

Ref Resources_Load(ScriptingStringPtr path, TypeRef systemTypeInstance)
{
    RaiseIfNull(systemTypeInstance);
    ScriptingClassPtr klass = ScriptingClassFromTypeObject(systemTypeInstance);
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr || klass == nullptr)
        return nullptr;
    ResourceManager::Range range = manager->GetPathRange(ScriptingStringToUTF8(path));
    for (ResourceManager::Container::const_iterator entry = range.first; entry != range.second; ++entry)
    {
        Object* object = entry->second;
        if (object == nullptr)
            continue;
        manager->PreloadDependencies(object->GetInstanceID());
        Ref wrapper = ObjectToScriptingObject(object);
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            return wrapper;
        if (GameObject* gameObject = ObjectCast<GameObject>(object))
            if (Ref component = GetComponentByType(*gameObject, systemTypeInstance))
                return component;
    }
    return nullptr;
}

Ref Resources_GetBuiltinResource(TypeRef type, ScriptingStringPtr path)
{
    RaiseIfNull(type);
    return static_cast<Ref>(GetBuiltinResourceOfType(type, ScriptingStringToUTF8(path)));
}

Ref Resources_UnloadUnusedAssets()
{
    return WrapOperation(GetCommonScriptingClasses().asyncOperation, UnloadUnusedAssetsOperation::UnloadUnusedAssets());
}

void RegisterResourcesCalls()
{
    RegisterInternalCall("ZanthEngine.Resources::Load", &Resources_Load);
    RegisterInternalCall("ZanthEngine.Resources::GetBuiltinResource", &Resources_GetBuiltinResource);
    RegisterInternalCall("ZanthEngine.Resources::UnloadUnusedAssets", &Resources_UnloadUnusedAssets);
}

// The hooks of the asset bundles and built-in resources.
bool IsInstanceOfType(Ref wrapper, Ref type)
{
    return WrapperIsOfType(wrapper, reinterpret_cast<TypeRef>(type));
}

InstanceID ComponentOfType(GameObject& gameObject, Ref type)
{
    Ref component = GetComponentByType(gameObject, reinterpret_cast<TypeRef>(type));
    return ScriptingObjectGetInstanceID(component);
}

int ClassIDForScriptType(void* type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromTypeObject(static_cast<TypeRef>(type)) : nullptr;
    return GetClassIDForScriptingClass(klass);
}

void* WrapperOf(Object* object)
{
    return ObjectToScriptingObject(object);
}

bool BuiltinWrapperIsOfType(void* wrapper, void* type)
{
    return WrapperIsOfType(static_cast<Ref>(wrapper), static_cast<TypeRef>(type));
}

void RaiseArgument(const char* message)
{
    RaiseArgumentException("%s", message);
}
} // namespace

ScriptingObjectPtr CreateAssetBundleCreateRequest(WebStreamLoader& loader)
{
    return WrapOperation(GetCommonScriptingClasses().assetBundleCreateRequest, AssetBundleCreateOperation::Create(loader));
}

namespace
{
// The bundles' and the built-in resources' doors to the script side.
class BehaviourBundleScripting : public IAssetBundleScripting
{
public:
    ScriptingObjectPtr ObjectToScriptingObject(Object* object) override { return ::ObjectToScriptingObject(object); }
    bool IsInstanceOfType(ScriptingObjectPtr wrapper, ScriptingObjectPtr type) override
    {
        return ::IsInstanceOfType(wrapper, type);
    }
    InstanceID GetComponentOfType(GameObject& gameObject, ScriptingObjectPtr type) override
    {
        return ComponentOfType(gameObject, type);
    }
};
BehaviourBundleScripting gBehaviourBundleScripting;

class BehaviourResourceScripting : public IBuiltinResourceScripting
{
public:
    int ClassIDForScriptType(void* scriptType) override { return ::ClassIDForScriptType(scriptType); }
    void* ObjectToScriptingObject(Object* object) override { return WrapperOf(object); }
    bool WrapperIsOfType(void* wrapper, void* scriptType) override { return BuiltinWrapperIsOfType(wrapper, scriptType); }
    void RaiseArgumentException(const char* message) override { RaiseArgument(message); }
};
BehaviourResourceScripting gBehaviourResourceScripting;
} // namespace

void InstallResourceScriptHooks()
{
    SetIAssetBundleScripting(&gBehaviourBundleScripting);
    SetIBuiltinResourceScripting(&gBehaviourResourceScripting);
}

void ResetResourceScriptHooks()
{
    if (&GetIAssetBundleScripting() == &gBehaviourBundleScripting)
        SetIAssetBundleScripting(nullptr);
    if (&GetIBuiltinResourceScripting() == &gBehaviourResourceScripting)
        SetIBuiltinResourceScripting(nullptr);
}

void RegisterResourceBindings()
{
    RegisterAssetBundleCalls();
    RegisterAssetBundleCreateRequestCalls();
    RegisterAsyncOperationCalls();
    RegisterCoroutineCalls();
    RegisterResourcesCalls();
    RegisterScriptableObjectCalls();
    RegisterTextAssetCalls();
}
