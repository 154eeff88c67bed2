#pragma once

// The managed engine objects scripts are written against: Object (the wrapper of an engine object),
// Component, GameObject, Transform, Behaviour, ScriptBehaviour (the base of every script behaviour),
// ScriptableObject, TextAsset, LayerMask and TrackedReference. A script class derives from
// ScriptBehaviour or ScriptableObject and registers the methods the engine should call under their
// message names:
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
// refers to in a data file, or from code with AddComponent<Spinner>() of a game object. The script
// manager must list the image's assembly name. Members without a body of their own are internal calls,
// bound by full name on their first call.

#include <cstdint>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/Vectors.h"

namespace System
{
struct Array;
struct Type;
} // namespace System

namespace ZanthEngine
{
struct Coroutine;
struct GameObject;
struct Transform;

enum HideFlags : int32_t
{
    kHideFlagsNone = 0,
    kHideInHierarchy = 1,
    kHideInInspector = 2,
    kDontSave = 4,
    kNotEditable = 8,
    kHideAndDontSave = 13,
};
enum SendMessageOptions : int32_t
{
    kRequireReceiver = 0,
    kDontRequireReceiver = 1,
};
enum Space : int32_t
{
    kSpaceWorld = 0,
    kSpaceSelf = 1,
};

struct Object : System::Object
{
    ReferenceData m_ZanthRuntimeReferenceData;

    void Ctor() {}
    bool Equals(System::Object* other);
    int32_t GetHashCode();
    int32_t GetInstanceID();
    System::String* get_name();
    void set_name(System::String* name);
    void set_hideFlags(int32_t flags);
    System::String* ToString();

    // A destroyed engine object compares equal to null.
    static bool CompareBaseObjects(Object* left, Object* right);
    static bool CompareBaseObjectsInternal(Object* left, Object* right);
    static bool op_Equality(Object* left, Object* right);
    static bool op_Inequality(Object* left, Object* right) { return !op_Equality(left, right); }
    static bool op_Implicit(Object* object);

    // A copy of the object and its game-object hierarchy, named with "(Clone)".
    static Object* Instantiate(Object* original);
    static Object* Instantiate(Object* original, Vector3 position, Quaternion rotation);
    template<class T>
    static T* Instantiate(T* original)
    {
        return Script::Cast<T>(Instantiate(static_cast<Object*>(original)));
    }
    static Object* Internal_CloneSingle(Object* data);
    static Object* Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation);
    static Object* INTERNAL_CALL_Internal_InstantiateSingle(Object* data, Vector3& position, Quaternion& rotation);
    static void CheckNullArgument(System::Object* argument, System::String* message);

    // Destroys at the next step that serves delayed destruction (after t seconds).
    static void Destroy(Object* object, float t);
    static void Destroy(Object* object) { Destroy(object, 0.0f); }
    static void DestroyImmediate(Object* object, bool allowDestroyingAssets);
    static void DestroyImmediate(Object* object) { DestroyImmediate(object, false); }
    static System::Array* FindObjectsOfType(System::Type* type);
    static Object* FindObjectOfType(System::Type* type);
    static void DontDestroyOnLoad(Object* target);
};

struct Component : Object
{
    Transform* get_transform() { return InternalGetTransform(); }
    Transform* InternalGetTransform();
    GameObject* get_gameObject() { return InternalGetGameObject(); }
    GameObject* InternalGetGameObject();
    Component* get_camera();
    Component* get_renderer();
    Component* GetComponent(System::Type* type);
    Component* GetComponentInParent(System::Type* type);
    void GetComponentsForListInternal(System::Type* searchType, System::Type* listElementType, bool recursive,
                                      bool includeInactive, System::Object* resultList);
    void GetComponents(System::Type* type, System::Object* results);
    void SendMessage(System::String* methodName, System::Object* value, int32_t options);

    template<class T>
    T* GetComponent()
    {
        return Script::As<T>(GetComponent(Script::TypeOf<T>()));
    }
    template<class T>
    T* GetComponentInParent()
    {
        return Script::Cast<T>(GetComponentInParent(Script::TypeOf<T>()));
    }
    template<class T>
    void GetComponents(System::Object* results)
    {
        GetComponentsForListInternal(Script::TypeOf<T>(), Script::TypeOf<T>(), false, true, results);
    }
    template<class T>
    void GetComponentsInChildren(bool includeInactive, System::Object* results);
    template<class T>
    void GetComponentsInChildren(System::Object* results)
    {
        GetComponentsInChildren<T>(false, results);
    }
};

struct GameObject : Object
{
    void Ctor() { Internal_CreateGameObject(this, nullptr); }
    void Ctor(System::String* name) { Internal_CreateGameObject(this, name); }
    // Adds a component of each type in array order; a null array raises after the game object exists.
    void Ctor(System::String* name, System::Array* components);
    // From C++: a new game object with a Transform.
    static GameObject* New(const char* name = nullptr);
    static void Internal_CreateGameObject(GameObject* self, System::String* name);

    Component* AddComponent(System::Type* type) { return Internal_AddComponentWithType(type); }
    Component* Internal_AddComponentWithType(System::Type* type);
    Component* GetComponent(System::Type* type);
    Component* GetComponentInParent(System::Type* type);
    System::Array* GetComponentsInternal(System::Type* type, bool isGenericTypeArray, bool recursive,
                                         bool includeInactive, bool reverse);
    void GetComponentsForListInternal(System::Type* searchType, System::Type* listElementType, bool recursive,
                                      bool includeInactive, bool reverse, System::Object* resultList);
    Transform* get_transform();
    int32_t get_layer();
    void set_layer(int32_t layer);
    void SetActive(bool active);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    void set_isStatic(bool value);
    void SendMessage(System::String* methodName, System::Object* value, int32_t options);
    static GameObject* Find(System::String* name);
    GameObject* get_gameObject() { return this; }

    template<class T>
    T* GetComponent()
    {
        return Script::As<T>(GetComponent(Script::TypeOf<T>()));
    }
    template<class T>
    T* AddComponent()
    {
        return Script::As<T>(AddComponent(Script::TypeOf<T>()));
    }
    template<class T>
    System::Array* GetComponents()
    {
        return GetComponentsInternal(Script::TypeOf<T>(), true, false, true, false);
    }
    template<class T>
    void GetComponents(System::Object* results)
    {
        GetComponentsForListInternal(Script::TypeOf<T>(), Script::TypeOf<T>(), false, true, false, results);
    }
    template<class T>
    void GetComponentsInChildren(bool includeInactive, System::Object* results)
    {
        GetComponentsForListInternal(Script::TypeOf<T>(), Script::TypeOf<T>(), true, includeInactive, false, results);
    }
    template<class T>
    void GetComponentsInParent(bool includeInactive, System::Object* results)
    {
        GetComponentsForListInternal(Script::TypeOf<T>(), Script::TypeOf<T>(), true, includeInactive, true, results);
    }
    template<class T>
    System::Array* GetComponentsInParent(bool includeInactive = false)
    {
        return GetComponentsInternal(Script::TypeOf<T>(), true, true, includeInactive, true);
    }
    // Component* from the managed class of T.
    Component* GetComponentOfClass(Script::Class* componentClass);
};

struct Transform : Component
{
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Vector3 get_forward() { return get_rotation() * Vector3(0, 0, 1); }

    void INTERNAL_get_position(Vector3& value);
    void INTERNAL_set_position(const Vector3& value);
    void INTERNAL_get_localPosition(Vector3& value);
    void INTERNAL_set_localPosition(const Vector3& value);
    void INTERNAL_get_rotation(Quaternion& value);
    void INTERNAL_set_rotation(const Quaternion& value);
    void INTERNAL_get_localRotation(Quaternion& value);
    void INTERNAL_set_localRotation(const Quaternion& value);
    void INTERNAL_get_localScale(Vector3& value);
    void INTERNAL_set_localScale(const Vector3& value);
    void INTERNAL_get_lossyScale(Vector3& value);
    void INTERNAL_get_worldToLocalMatrix(Matrix4x4& value);

    // The parts SetPositionRotationAndLocalScale writes.
    enum PosePart : int32_t
    {
        kPosePosition = 1,
        kPoseRotation = 2,
        kPoseLocalScale = 4,
        kPoseTranslation = 8, // the position given is added to the world position (as position += it)
    };
    // World position, world rotation and local scale, those whose bit is in `parts`, in one call
    // with one change notice (the three setters one after another send one each); a part that ends as
    // the value held is not told.
    void SetPositionRotationAndLocalScale(Vector3 position, Quaternion rotation, Vector3 localScale, int32_t parts);
    void INTERNAL_SetPositionRotationAndLocalScale(const Vector3& position, const Quaternion& rotation,
                                                   const Vector3& localScale, int32_t parts);

    Transform* get_parent() { return get_parentInternal(); }
    void set_parent(Transform* value);
    Transform* get_parentInternal();
    void set_parentInternal(Transform* value);
    void SetParent(Transform* parent) { SetParent(parent, true); }
    void SetParent(Transform* parent, bool worldPositionStays);

    void Translate(Vector3 translation) { Translate(translation, kSpaceSelf); }
    void Translate(Vector3 translation, int32_t relativeTo);
    void Translate(float x, float y, float z) { Translate(Vector3(x, y, z), kSpaceSelf); }
    void Translate(float x, float y, float z, int32_t relativeTo) { Translate(Vector3(x, y, z), relativeTo); }
    void Rotate(Vector3 eulerAngles) { Rotate(eulerAngles, kSpaceSelf); }
    void Rotate(Vector3 eulerAngles, int32_t relativeTo);
    void Rotate(float xAngle, float yAngle, float zAngle) { Rotate(Vector3(xAngle, yAngle, zAngle), kSpaceSelf); }
    void Rotate(float xAngle, float yAngle, float zAngle, int32_t relativeTo)
    {
        Rotate(Vector3(xAngle, yAngle, zAngle), relativeTo);
    }
    void Rotate(Vector3 axis, float angle) { Rotate(axis, angle, kSpaceSelf); }
    void Rotate(Vector3 axis, float angle, int32_t relativeTo);
    void RotateAroundInternal(Vector3 axis, float angle);
    static void INTERNAL_CALL_RotateAroundInternal(Transform* self, Vector3& axis, float angle);
    Vector3 TransformDirection(Vector3 direction);
    static Vector3 INTERNAL_CALL_TransformDirection(Transform* self, const Vector3& direction);
    Vector3 TransformPoint(Vector3 position);
    static Vector3 INTERNAL_CALL_TransformPoint(Transform* self, const Vector3& position);
    Vector3 InverseTransformPoint(Vector3 position);
    static Vector3 INTERNAL_CALL_InverseTransformPoint(Transform* self, const Vector3& position);

    int32_t get_childCount();
    Transform* GetChild(int32_t index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    Transform* Find(System::String* name);
    Transform* Find(const char* name);
    bool get_hasChanged();
    void set_hasChanged(bool value);
    System::Collections::IEnumerator* GetEnumerator();
};

// The children of a transform, one at a time; the child count is read on every step.
struct TransformEnumerator : System::Object
{
    Transform* outer;
    int32_t currentIndex;

    bool MoveNext();
    System::Object* get_Current();
    void Reset() { currentIndex = -1; }
};

struct Behaviour : Component
{
    bool get_enabled();
    void set_enabled(bool enabled);
    bool get_isActiveAndEnabled();
};

struct ScriptBehaviour : Behaviour
{
    void Ctor();
    Coroutine* StartCoroutine_Auto(System::Collections::IEnumerator* routine);
    Coroutine* StartCoroutine(System::Collections::IEnumerator* routine) { return StartCoroutine_Auto(routine); }
    void StopCoroutine(System::Collections::IEnumerator* routine) { StopCoroutineViaEnumerator_Auto(routine); }
    void StopCoroutine(Coroutine* routine) { StopCoroutine_Auto(routine); }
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
    void Ctor() { Internal_CreateScriptableObject(this); }
    static void Internal_CreateScriptableObject(ScriptableObject* self);
    static ScriptableObject* CreateInstance(System::String* className);
    static ScriptableObject* CreateInstance(System::Type* type) { return CreateInstanceFromType(type); }
    static ScriptableObject* CreateInstanceFromType(System::Type* type);
    template<class T>
    static T* CreateInstance()
    {
        return Script::Cast<T>(CreateInstance(Script::TypeOf<T>()));
    }
};

struct TextAsset : Object
{
    // The text up to its first zero byte, as a new string each time.
    System::String* get_text();
    System::Array* get_bytes();
    System::String* ToString() { return get_text(); }
};

// A 32-bit mask of layers.
struct LayerMask
{
    int32_t m_Mask;

    int32_t get_value() const { return m_Mask; }
    void set_value(int32_t value) { m_Mask = value; }
    static int32_t op_Implicit(LayerMask mask) { return mask.m_Mask; }
    static LayerMask op_Implicit(int32_t mask) { return LayerMask{mask}; }
    static System::String* LayerToName(int32_t layer);
    static int32_t NameToLayer(System::String* layerName);
    // The bits of the named layers; names of no layer add nothing.
    static int32_t GetMask(System::Array* layerNames);
};

// The base of managed views of engine records that are not engine objects.
struct TrackedReference : System::Object
{
    void* m_Ptr;

    bool Equals(System::Object* other);
    int32_t GetHashCode() { return int32_t(reinterpret_cast<intptr_t>(m_Ptr)); }
    static bool op_Equality(TrackedReference* x, TrackedReference* y);
    static bool op_Inequality(TrackedReference* x, TrackedReference* y) { return !op_Equality(x, y); }
};

template<class T>
void Component::GetComponentsInChildren(bool includeInactive, System::Object* results)
{
    GameObject* gameObject = InternalGetGameObject();
    Script::ThrowIfNull(gameObject);
    gameObject->GetComponentsInChildren<T>(includeInactive, results);
}

void RegisterEngineObjects(Script::Image* image);
} // namespace ZanthEngine
