#include "ScriptApi/EngineObjects.h"

#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/ComponentQueries.h"
#include "Runtime/ScriptBehaviours/Coroutine.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptableObjects.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/ObjectModel/TextAsset.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptApi/YieldInstructions.h"

namespace ZanthEngine
{
namespace
{
// The engine object behind this, or NullReferenceException (empty message) when it is gone.
template<class T>
T& Native(Object* self)
{
    T* native = ObjectCast<T>(ScriptingObjectToObject(self));
    if (native == nullptr)
        RaiseNullExceptionObject(self);
    return *native;
}

template<class T>
T* WrapperOf(::Object* object)
{
    return reinterpret_cast<T*>(ObjectToScriptingObject(object));
}

void DestroyLater(::Object* object, void*)
{
    DestroyObjectImmediate(object);
}
} // namespace

int32_t Object::GetInstanceID()
{
    return m_ZanthRuntimeReferenceData.instanceID;
}

System::String* Object::get_name()
{
    return Script::NewString(Native<::Object>(this).GetName());
}

void Object::set_name(System::String* name)
{
    Native<::Object>(this).SetName(Script::ToUTF8(name).c_str());
}

bool Object::op_Equality(Object* left, Object* right)
{
    return ::Object::CompareBaseObjects(left, right);
}

bool Object::op_Implicit(Object* object)
{
    return ::Object::IsScriptObjectAlive(object);
}

void Object::Destroy(Object* object, float t)
{
    ::Object* native = ScriptingObjectToObject(object);
    if (native == nullptr)
        return;
    if (t <= 0)
    {
        // Switched off at once; the destruction itself waits for the delayed call.
        if (::Behaviour* behaviour = ObjectCast<::Behaviour>(native))
            behaviour->SetEnabled(false);
        else if (::GameObject* gameObject = ObjectCast<::GameObject>(native))
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                if (::Behaviour* own = ObjectCast<::Behaviour>(gameObject->GetComponentPtrAtIndex(i)))
                    own->SetEnabled(false);
    }
    AddDelayedCall(&DestroyLater, PPtr<::Object>(native), t, nullptr, 0.0f, nullptr,
                   kRunFixedFrameRate | kRunDynamicFrameRate);
}

void Object::DestroyImmediate(Object* object)
{
    if (::Object* native = ScriptingObjectToObject(object))
        DestroyObjectImmediate(native);
}

// ----- Component, GameObject, Behaviour ------------------------------------------------------------

GameObject* Component::get_gameObject()
{
    return WrapperOf<GameObject>(Native<::Component>(this).GetGameObjectPtr());
}

Component* Component::GetComponent(System::Type* type)
{
    ::GameObject* gameObject = Native<::Component>(this).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseNullExceptionObject(this);
    return reinterpret_cast<Component*>(GetComponentByType(*gameObject, type));
}

void Component::GetComponentsForListInternal(System::Type* searchType, System::Type* listElementType, bool recursive,
                                             bool includeInactive, System::Object* resultList)
{
    ::GameObject* gameObject = Native<::Component>(this).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseNullExceptionObject(this);
    GetComponentsForList(*gameObject, searchType, listElementType, recursive, includeInactive, false, resultList);
}

void Component::SendMessage(System::String* methodName, System::Object* value, int32_t)
{
    if (::GameObject* gameObject = Native<::Component>(this).GetGameObjectPtr())
        SendScriptingMessage(*gameObject, Script::ToUTF8(methodName).c_str(), value);
}

Component* GameObject::GetComponent(System::Type* type)
{
    return reinterpret_cast<Component*>(GetComponentByType(Native<::GameObject>(this), type));
}

Component* GameObject::GetComponentOfClass(Script::Class* klass)
{
    return reinterpret_cast<Component*>(GetComponentByClass(Native<::GameObject>(this), klass));
}

System::Array* GameObject::GetComponentsInternal(System::Type* type, bool isGenericTypeArray, bool recursive,
                                                 bool includeInactive, bool reverse)
{
    return GetComponentsByType(Native<::GameObject>(this), type, isGenericTypeArray, recursive, includeInactive, reverse);
}

void GameObject::GetComponentsForListInternal(System::Type* searchType, System::Type* listElementType, bool recursive,
                                              bool includeInactive, bool reverse, System::Object* resultList)
{
    GetComponentsForList(Native<::GameObject>(this), searchType, listElementType, recursive, includeInactive, reverse,
                         resultList);
}

void GameObject::SendMessage(System::String* methodName, System::Object* value, int32_t)
{
    SendScriptingMessage(Native<::GameObject>(this), Script::ToUTF8(methodName).c_str(), value);
}

void GameObject::SetActive(bool active)
{
    Native<::GameObject>(this).SetActive(active);
}

bool GameObject::get_activeSelf()
{
    return Native<::GameObject>(this).IsSelfActive();
}

bool GameObject::get_activeInHierarchy()
{
    return Native<::GameObject>(this).IsActive();
}

bool Behaviour::get_enabled()
{
    return Native<::Behaviour>(this).GetEnabled();
}

void Behaviour::set_enabled(bool enabled)
{
    Native<::Behaviour>(this).SetEnabled(enabled);
}

// ----- ScriptBehaviour -----------------------------------------------------------------------------

Coroutine* ScriptBehaviour::StartCoroutine_Auto(System::Collections::IEnumerator* routine)
{
    ::ScriptBehaviour& self = Native<::ScriptBehaviour>(this);
    RaiseIfNull(routine);
    return reinterpret_cast<Coroutine*>(self.StartCoroutineManaged(routine));
}

void ScriptBehaviour::StopCoroutine_Auto(Coroutine* routine)
{
    ::ScriptBehaviour& self = Native<::ScriptBehaviour>(this);
    RaiseIfNull(routine);
    self.StopCoroutine(static_cast<::Coroutine*>(RaiseIfNull(routine->m_Ptr)));
}

void ScriptBehaviour::StopCoroutineViaEnumerator_Auto(System::Collections::IEnumerator* routine)
{
    Native<::ScriptBehaviour>(this).StopCoroutineViaEnumerator(routine);
}

void ScriptBehaviour::StopAllCoroutines()
{
    Native<::ScriptBehaviour>(this).StopAllCoroutines();
}

void ScriptBehaviour::Invoke(System::String* methodName, float time)
{
    Native<::ScriptBehaviour>(this).InvokeRepeating(Script::ToUTF8(methodName).c_str(), time, 0.0f);
}

void ScriptBehaviour::InvokeRepeating(System::String* methodName, float time, float repeatRate)
{
    Native<::ScriptBehaviour>(this).InvokeRepeating(Script::ToUTF8(methodName).c_str(), time, repeatRate);
}

void ScriptBehaviour::InvokeRepeating(const char* methodName, float time, float repeatRate)
{
    Native<::ScriptBehaviour>(this).InvokeRepeating(methodName, time, repeatRate);
}

void ScriptBehaviour::CancelInvoke()
{
    CancelInvokeOfBehaviour(Native<::ScriptBehaviour>(this));
}

bool ScriptBehaviour::get_useGUILayout()
{
    return Native<::ScriptBehaviour>(this).GetUseGUILayout();
}

void ScriptBehaviour::set_useGUILayout(bool use)
{
    Native<::ScriptBehaviour>(this).SetUseGUILayout(use);
}

// ----- ScriptableObject, TextAsset -----------------------------------------------------------------

void ScriptableObject::Ctor()
{
    CreateNativeScriptableObject(this);
}

ScriptableObject* ScriptableObject::CreateInstance(System::String* className)
{
    return reinterpret_cast<ScriptableObject*>(CreateScriptableObjectByName(Script::ToUTF8(className).c_str()));
}

ScriptableObject* ScriptableObject::CreateInstanceFromType(System::Type* type)
{
    return reinterpret_cast<ScriptableObject*>(CreateScriptableObjectFromType(type));
}

System::String* TextAsset::get_text()
{
    const EngineString& bytes = Native<::TextAsset>(this).GetScript();
    return Script::NewString(bytes.c_str(), int32_t(std::strlen(bytes.c_str())));
}

System::Array* TextAsset::get_bytes()
{
    const EngineString& bytes = Native<::TextAsset>(this).GetScript();
    System::Array* array = Script::NewArray(Script::ClassOf<uint8_t>(), int32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array->Elements<uint8_t>(), bytes.data(), bytes.size());
    return array;
}
} // namespace ZanthEngine
