#pragma once

// The managed engine objects scripts are written against: Object (the wrapper of an engine object),
// Component, GameObject, Behaviour, ScriptBehaviour (the base of every script behaviour),
// ScriptableObject and TextAsset. A script class derives from ScriptBehaviour or ScriptableObject and
// registers the methods the engine should call under their message names:
//
//     struct Spinner : ZanthEngine::ScriptBehaviour
//     {
//         float m_Speed;
//         void Update() { ... }
//         Script::Generator Start() { co_yield ZanthEngine::WaitForSeconds::New(1.0f); ... }
//     };
//     Script::RegisterClass<Spinner>(gameImage, [](Script::ClassBuilder<Spinner>& c) {
//         c.Name("Game", "Spinner").Parent<ZanthEngine::ScriptBehaviour>();
//         ZANTH_FIELD(m_Speed);
//         ZANTH_METHOD(Update);
//         ZANTH_METHOD(Start);
//     });
//
// It is attached by a script asset naming {assembly, namespace, class} that a behaviour's m_Script
// refers to in a data file, or from code with AddComponent(gameObject, ClassID(ScriptBehaviour),
// Script::ClassOf<Spinner>(), &error). The script manager must list the image's assembly name.

#include <cstdint>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Runtime/Scripting/ScriptingTypes.h"

namespace System
{
struct Array;
struct Type;
} // namespace System

namespace ZanthEngine
{
struct Coroutine;
struct GameObject;

struct Object : System::Object
{
    ReferenceData m_ZanthRuntimeReferenceData;

    int32_t GetInstanceID();
    System::String* get_name();
    void set_name(System::String* name);
    // A destroyed engine object compares equal to null.
    static bool op_Equality(Object* left, Object* right);
    static bool op_Inequality(Object* left, Object* right) { return !op_Equality(left, right); }
    static bool op_Implicit(Object* object);
    // Destroys at the next step that serves delayed destruction (after t seconds).
    static void Destroy(Object* object, float t);
    static void DestroyImmediate(Object* object);
};

struct Component : Object
{
    GameObject* get_gameObject();
    Component* GetComponent(System::Type* type);
    void GetComponentsForListInternal(System::Type* searchType, System::Type* listElementType, bool recursive,
                                      bool includeInactive, System::Object* resultList);
    void SendMessage(System::String* methodName, System::Object* value, int32_t options);

    // From C++: the first component of T on this component's game object (inactive ones included).
    template<class T>
    T* GetComponent();
};

struct GameObject : Object
{
    Component* GetComponent(System::Type* type);
    System::Array* GetComponentsInternal(System::Type* type, bool isGenericTypeArray, bool recursive,
                                         bool includeInactive, bool reverse);
    void GetComponentsForListInternal(System::Type* searchType, System::Type* listElementType, bool recursive,
                                      bool includeInactive, bool reverse, System::Object* resultList);
    void SendMessage(System::String* methodName, System::Object* value, int32_t options);
    void SetActive(bool active);
    bool get_activeSelf();
    bool get_activeInHierarchy();

    template<class T>
    T* GetComponent();
    // Component* from the managed class of T.
    Component* GetComponentOfClass(Script::Class* klass);
};

struct Behaviour : Component
{
    bool get_enabled();
    void set_enabled(bool enabled);
};

struct ScriptBehaviour : Behaviour
{
    Coroutine* StartCoroutine_Auto(System::Collections::IEnumerator* routine);
    Coroutine* StartCoroutine(System::Collections::IEnumerator* routine) { return StartCoroutine_Auto(routine); }
    void StopCoroutine_Auto(Coroutine* routine);
    void StopCoroutineViaEnumerator_Auto(System::Collections::IEnumerator* routine);
    void StopAllCoroutines();
    void Invoke(System::String* methodName, float time);
    void InvokeRepeating(System::String* methodName, float time, float repeatRate);
    void CancelInvoke();
    bool get_useGUILayout();
    void set_useGUILayout(bool use);

    // From C++ with a UTF-8 name.
    void InvokeRepeating(const char* methodName, float time, float repeatRate);
};

struct ScriptableObject : Object
{
    // The managed constructor: objects made with new get an engine object (and a warning).
    void Ctor();
    static ScriptableObject* CreateInstance(System::String* className);
    static ScriptableObject* CreateInstanceFromType(System::Type* type);
};

struct TextAsset : Object
{
    // The text up to its first zero byte, as a new string each time.
    System::String* get_text();
    System::Array* get_bytes();
};

template<class T>
T* GameObject::GetComponent()
{
    return reinterpret_cast<T*>(GetComponentOfClass(Script::ClassOf<T>()));
}

template<class T>
T* Component::GetComponent()
{
    GameObject* gameObject = get_gameObject();
    return gameObject != nullptr ? gameObject->GetComponent<T>() : nullptr;
}
} // namespace ZanthEngine
