/*
 * Implements the script-visible engine objects and publishes them to a script image. Most members
 * hold no logic: they pass their arguments to a native routine found by its full managed name. A
 * few reach the engine object directly through Native, and a few, such as the parent search, the
 * rotations, the child enumerator and the layer mask, work out their result here from other
 * members. RegisterEngineObjects then lists what scripts can reach, so a new script-visible member
 * needs both a body and a line in that table. The wrappers live in ZanthEngine, while engine types
 * of the same names are written with a leading ::.
 */
#include "ScriptApi/EngineObjects.h"

#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/TextAsset.h"
#include "Runtime/ScriptBehaviours/ComponentQueries.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/YieldInstructions.h"

namespace ZanthEngine
{
namespace
{
// Degrees to radians, pi / 180: scripts pass angles in degrees, while the quaternion and rotation
// routines called below take radians. For example, 90 degrees becomes about 1.5708.
constexpr float kDegToRad = 0.0174532924f;

// The engine object behind this, or NullReferenceException (empty message) when it is gone.
template<class T>
T& Native(Object* self)
{
    // The dereference relies on the call throwing rather than returning null, so callers can use
    // the reference at once without a check of their own.
    return *ScriptingObjectToOrThrow<T>(self);
}
} // namespace

// ----- Object ----------------------------------------------------------------------------------------

bool Object::Equals(System::Object* other)
{
    // The engine decides equality, not the managed pointers, so Equals, CompareBaseObjects and
    // op_Equality all give the same answer for the same pair.
    return CompareBaseObjectsInternal(this, Script::As<Object>(other));
}

int32_t Object::GetHashCode()
{
    // Read from the managed object itself with no engine lookup, so unlike the members that go
    // through Native this one cannot raise NullReferenceException for an engine object that is
    // gone.
    return m_ZanthRuntimeReferenceData.instanceID;
}

// Same number as GetHashCode, so code that keys on either one sees the same identity.
int32_t Object::GetInstanceID()
{
    return m_ZanthRuntimeReferenceData.instanceID;
}

System::String* Object::get_name()
{
    // The pattern of the forwarders below: the native's C++ signature, its managed name with
    // parameter types, then the arguments in order. The macro also supplies the return, which is
    // why no return statement follows even where a value is due. When a parameter changes, the
    // pointer type, the name and the arguments have to change together, since the string is not
    // checked against the C++ types.
    ZANTH_INTERNAL_CALL(System::String* (*)(Object*), "ZanthEngine.Object::get_name()", this);
}

void Object::set_name(System::String* name)
{
    ZANTH_INTERNAL_CALL(void (*)(Object*, System::String*), "ZanthEngine.Object::set_name(System.String)", this, name);
}

void Object::set_hideFlags(int32_t flags)
{
    // An enum crosses as its int32_t value, but the name string still spells the managed enum
    // type.
    ZANTH_INTERNAL_CALL(void (*)(Object*, int32_t), "ZanthEngine.Object::set_hideFlags(ZanthEngine.HideFlags)", this,
                        flags);
}

System::String* Object::ToString()
{
    ZANTH_INTERNAL_CALL(System::String* (*)(Object*), "ZanthEngine.Object::ToString()", this);
}

bool Object::CompareBaseObjects(Object* left, Object* right)
{
    return CompareBaseObjectsInternal(left, right);
}

bool Object::CompareBaseObjectsInternal(Object* left, Object* right)
{
    // A static native: both objects are ordinary parameters, so they appear in the name string as
    // well as in the pointer type.
    ZANTH_INTERNAL_CALL(bool (*)(Object*, Object*),
                        "ZanthEngine.Object::CompareBaseObjectsInternal(ZanthEngine.Object,ZanthEngine.Object)", left,
                        right);
}

bool Object::op_Equality(Object* left, Object* right)
{
    // Either side may be null here: op_Implicit below relies on the same native accepting null on
    // the right.
    return CompareBaseObjectsInternal(left, right);
}

bool Object::op_Implicit(Object* object)
{
    // An object counts as true when the engine says it differs from null. This is not a plain
    // pointer test, so native code that needs the script meaning of "exists" should call this
    // instead of comparing with nullptr.
    return !CompareBaseObjectsInternal(object, nullptr);
}

Object* Object::Instantiate(Object* original)
{
    // The check has to come first, so that a null argument raises ArgumentException with this text
    // and never reaches the clone call.
    CheckNullArgument(original, Script::NewString("The thing you want to instantiate is null."));
    return Internal_CloneSingle(original);
}

Object* Object::Instantiate(Object* original, Vector3 position, Quaternion rotation)
{
    // Same check as the one-argument overload but with its own wording, so the message tells the
    // caller which overload was given null.
    CheckNullArgument(original, Script::NewString("The prefab you want to instantiate is null."));
    return Internal_InstantiateSingle(original, position, rotation);
}

Object* Object::Internal_CloneSingle(Object* data)
{
    ZANTH_INTERNAL_CALL(Object* (*)(Object*), "ZanthEngine.Object::Internal_CloneSingle(ZanthEngine.Object)", data);
}

Object* Object::Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation)
{
    // Position and rotation arrive by value, so these parameters are local copies that can be
    // bound to the non-const references of the next step.
    return INTERNAL_CALL_Internal_InstantiateSingle(data, position, rotation);
}

Object* Object::INTERNAL_CALL_Internal_InstantiateSingle(Object* data, Vector3& position, Quaternion& rotation)
{
    // The & after Vector3 and Quaternion in the name marks by-reference parameters, matching the
    // references in the pointer type. Dropping it on one side only would make the name and the C++
    // signature disagree.
    ZANTH_INTERNAL_CALL(Object* (*)(Object*, const Vector3&, const Quaternion&),
                        "ZanthEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(ZanthEngine.Object,"
                        "ZanthEngine.Vector3&,ZanthEngine.Quaternion&)",
                        data, position, rotation);
}

void Object::CheckNullArgument(System::Object* argument, System::String* message)
{
    // Only a null pointer is caught here. The engine comparison used by op_Implicit plays no part,
    // so a non-null wrapper passes whatever state its engine object is in. The message comes in as
    // a managed string and is turned back into UTF-8 to build the exception.
    if (argument == nullptr)
        Script::Throw(Script::NewException<System::ArgumentException>(Script::ToUTF8(message).c_str()));
}

void Object::Destroy(Object* object, float t)
{
    // The delay t is handed on unchanged. The name string describes this two-argument form, and
    // the shorter Destroy overload is published separately in the table below.
    ZANTH_INTERNAL_CALL(void (*)(Object*, float), "ZanthEngine.Object::Destroy(ZanthEngine.Object,System.Single)",
                        object, t);
}

void Object::DestroyImmediate(Object* object, bool allowDestroyingAssets)
{
    ZANTH_INTERNAL_CALL(void (*)(Object*, bool), "ZanthEngine.Object::DestroyImmediate(ZanthEngine.Object,System.Boolean)",
                        object, allowDestroyingAssets);
}

System::Array* Object::FindObjectsOfType(System::Type* type)
{
    ZANTH_INTERNAL_CALL(System::Array* (*)(System::Type*), "ZanthEngine.Object::FindObjectsOfType(System.Type)", type);
}

Object* Object::FindObjectOfType(System::Type* type)
{
    // The whole array is built even though one element is wanted, so a call costs as much as
    // FindObjectsOfType. The first element is returned in whatever order the engine delivered it,
    // and a null or empty array gives null.
    System::Array* found = FindObjectsOfType(type);
    return found != nullptr && found->get_Length() > 0 ? found->Elements<Object*>()[0] : nullptr;
}

void Object::DontDestroyOnLoad(Object* target)
{
    ZANTH_INTERNAL_CALL(void (*)(Object*), "ZanthEngine.Object::DontDestroyOnLoad(ZanthEngine.Object)", target);
}

// ----- Component ------------------------------------------------------------------------------------

Transform* Component::InternalGetTransform()
{
    ZANTH_INTERNAL_CALL(Transform* (*)(Component*), "ZanthEngine.Component::InternalGetTransform()", this);
}

GameObject* Component::InternalGetGameObject()
{
    ZANTH_INTERNAL_CALL(GameObject* (*)(Component*), "ZanthEngine.Component::InternalGetGameObject()", this);
}

Component* Component::get_camera()
{
    ZANTH_INTERNAL_CALL(Component* (*)(Component*), "ZanthEngine.Component::get_camera()", this);
}

Component* Component::get_renderer()
{
    ZANTH_INTERNAL_CALL(Component* (*)(Component*), "ZanthEngine.Component::get_renderer()", this);
}

Component* Component::GetComponent(System::Type* type)
{
    // For instance members the object itself leads the pointer type and the arguments, but it is
    // left out of the parameter list in the name string, which shows System.Type alone.
    ZANTH_INTERNAL_CALL(Component* (*)(Component*, System::Type*), "ZanthEngine.Component::GetComponent(System.Type)",
                        this, type);
}

Component* Component::GetComponentInParent(System::Type* type)
{
    // A component has no search of its own: it starts from its game object, so the component's own
    // object is searched before the parents. The null check turns a component without a game
    // object into a script exception instead of a native null access.
    GameObject* gameObject = InternalGetGameObject();
    Script::ThrowIfNull(gameObject);
    return gameObject->GetComponentInParent(type);
}

void Component::GetComponentsForListInternal(System::Type* searchType, System::Type* listElementType, bool recursive,
                                             bool includeInactive, System::Object* resultList)
{
    // The result list is passed in and filled by the engine, so nothing is returned. This form has
    // no reverse flag, unlike the GameObject version, and the two name strings differ by that one
    // Boolean.
    ZANTH_INTERNAL_CALL(void (*)(Component*, System::Type*, System::Type*, bool, bool, System::Object*),
                        "ZanthEngine.Component::GetComponentsForListInternal(System.Type,System.Type,System.Boolean,"
                        "System.Boolean,System.Object)",
                        this, searchType, listElementType, recursive, includeInactive, resultList);
}

void Component::GetComponents(System::Type* type, System::Object* results)
{
    // Searches this object only (recursive is false) and includes inactive components
    // (includeInactive is true). The element type is given as Component whatever type is searched
    // for, so the list passed in should be one that holds Component.
    GetComponentsForListInternal(type, Script::TypeOf<Component>(), false, true, results);
}

void Component::SendMessage(System::String* methodName, System::Object* value, int32_t)
{
    // ::GameObject and ::Component are the engine's own types, not the script wrappers of the same
    // name in this namespace. A component that belongs to no game object sends nothing and raises
    // nothing. The temporary UTF-8 string lives until the call returns, so its c_str() must not be
    // kept beyond it.
    if (::GameObject* gameObject = Native<::Component>(this).GetGameObjectPtr())
        SendScriptingMessage(*gameObject, Script::ToUTF8(methodName).c_str(), value);
}

// ----- GameObject -----------------------------------------------------------------------------------

void GameObject::Ctor(System::String* name, System::Array* components)
{
    // The engine object has to exist before any component can be added to it. As the null check
    // follows, a null component array raises its exception after the game object has already been
    // created.
    Internal_CreateGameObject(this, name);
    Script::ThrowIfNull(components);
    // Components are added in array order, so one that depends on another should come later in the
    // array. The results are dropped, and an empty array simply gives an object with no extra
    // components.
    for (int32_t i = 0; i < components->get_Length(); ++i)
        Internal_AddComponentWithType(components->Elements<System::Type*>()[i]);
}

GameObject* GameObject::New(const char* name)
{
    // Does for native callers what a script's new expression does: allocate the managed object
    // first, then run a constructor on it. Without the constructor the wrapper would have no
    // engine object behind it.
    GameObject* gameObject = Script::New<GameObject>();
    // A null name is passed on as a null managed string rather than being given to NewString.
    gameObject->Ctor(name != nullptr ? Script::NewString(name) : nullptr);
    return gameObject;
}

void GameObject::Internal_CreateGameObject(GameObject* self, System::String* name)
{
    // Static, with the new wrapper as an ordinary parameter, because the engine ties its object to
    // a wrapper that already exists.
    ZANTH_INTERNAL_CALL(void (*)(GameObject*, System::String*),
                        "ZanthEngine.GameObject::Internal_CreateGameObject(ZanthEngine.GameObject,System.String)", self,
                        name);
}

Component* GameObject::Internal_AddComponentWithType(System::Type* type)
{
    ZANTH_INTERNAL_CALL(Component* (*)(GameObject*, System::Type*),
                        "ZanthEngine.GameObject::Internal_AddComponentWithType(System.Type)", this, type);
}

Component* GameObject::GetComponent(System::Type* type)
{
    ZANTH_INTERNAL_CALL(Component* (*)(GameObject*, System::Type*), "ZanthEngine.GameObject::GetComponent(System.Type)",
                        this, type);
}

Component* GameObject::GetComponentInParent(System::Type* type)
{
    // The object's own components count only while it is active in the hierarchy. If it is
    // inactive, the search goes straight to the parents.
    if (get_activeInHierarchy())
    {
        Component* own = GetComponent(type);
        // The engine comparison decides whether something was found, not the pointer, so a
        // non-null wrapper that the engine treats as null does not end the search.
        if (op_Implicit(own))
            return own;
    }
    // Walks up one parent at a time until there is none, so the nearest match wins. With a child
    // below A below B, where both A and B have the component, A's is returned.
    for (Transform* parent = get_transform()->get_parent(); op_Implicit(parent); parent = parent->get_parent())
    {
        GameObject* gameObject = parent->get_gameObject();
        // An inactive ancestor is passed over, not treated as the end: the loop still goes on to
        // its parent.
        if (!gameObject->get_activeInHierarchy())
            continue;
        Component* found = gameObject->GetComponent(type);
        if (op_Implicit(found))
            return found;
    }
    // Reached when neither the object nor any active ancestor has the component, or when there is
    // no parent at all.
    return nullptr;
}

Component* GameObject::GetComponentOfClass(Script::Class* componentClass)
{
    // Takes the runtime class directly, so native callers need no System.Type object. The cast is
    // only right as long as the requested class derives from Component, because nothing here
    // checks it.
    return reinterpret_cast<Component*>(GetComponentByClass(Native<::GameObject>(this), componentClass));
}

System::Array* GameObject::GetComponentsInternal(System::Type* type, bool isGenericTypeArray, bool recursive,
                                                 bool includeInactive, bool reverse)
{
    // The four Boolean parameters follow one another with the same type, so swapping two would
    // still build. Keep the order isGenericTypeArray, recursive, includeInactive, reverse in the
    // pointer type, the arguments and the callers alike.
    ZANTH_INTERNAL_CALL(System::Array* (*)(GameObject*, System::Type*, bool, bool, bool, bool),
                        "ZanthEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
                        "System.Boolean,System.Boolean)",
                        this, type, isGenericTypeArray, recursive, includeInactive, reverse);
}

void GameObject::GetComponentsForListInternal(System::Type* searchType, System::Type* listElementType, bool recursive,
                                              bool includeInactive, bool reverse, System::Object* resultList)
{
    ZANTH_INTERNAL_CALL(void (*)(GameObject*, System::Type*, System::Type*, bool, bool, bool, System::Object*),
                        "ZanthEngine.GameObject::GetComponentsForListInternal(System.Type,System.Type,System.Boolean,"
                        "System.Boolean,System.Boolean,System.Object)",
                        this, searchType, listElementType, recursive, includeInactive, reverse, resultList);
}

Transform* GameObject::get_transform()
{
    ZANTH_INTERNAL_CALL(Transform* (*)(GameObject*), "ZanthEngine.GameObject::get_transform()", this);
}

int32_t GameObject::get_layer()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(GameObject*), "ZanthEngine.GameObject::get_layer()", this);
}

void GameObject::set_layer(int32_t layer)
{
    ZANTH_INTERNAL_CALL(void (*)(GameObject*, int32_t), "ZanthEngine.GameObject::set_layer(System.Int32)", this, layer);
}

void GameObject::SetActive(bool active)
{
    ZANTH_INTERNAL_CALL(void (*)(GameObject*, bool), "ZanthEngine.GameObject::SetActive(System.Boolean)", this, active);
}

bool GameObject::get_activeSelf()
{
    // Asks the engine object directly, so an object that is gone raises NullReferenceException
    // here. This is the object's own flag, while get_activeInHierarchy is the one the parent
    // search uses.
    return Native<::GameObject>(this).IsSelfActive();
}

bool GameObject::get_activeInHierarchy()
{
    ZANTH_INTERNAL_CALL(bool (*)(GameObject*), "ZanthEngine.GameObject::get_activeInHierarchy()", this);
}

void GameObject::set_isStatic(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(GameObject*, bool), "ZanthEngine.GameObject::set_isStatic(System.Boolean)", this, value);
}

void GameObject::SendMessage(System::String* methodName, System::Object* value, int32_t options)
{
    // The options enum travels as int32_t, as the hide flags do. The value object is optional data
    // for the receiver and is passed on as it is.
    ZANTH_INTERNAL_CALL(void (*)(GameObject*, System::String*, System::Object*, int32_t),
                        "ZanthEngine.GameObject::SendMessage(System.String,System.Object,ZanthEngine.SendMessageOptions)",
                        this, methodName, value, options);
}

GameObject* GameObject::Find(System::String* name)
{
    ZANTH_INTERNAL_CALL(GameObject* (*)(System::String*), "ZanthEngine.GameObject::Find(System.String)", name);
}

// ----- Transform ------------------------------------------------------------------------------------

ZANTH_MANAGED_CLASS_NAME(Transform, "ZanthEngine.Transform");
// Getters take a plain reference that the engine writes through, setters a const reference that it
// only reads. The accessors below wrap these pairs so that scripts can work with plain values.
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_get_position, (Vector3&));
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_set_position, (const Vector3&));
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_get_localPosition, (Vector3&));
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_set_localPosition, (const Vector3&));
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_get_rotation, (Quaternion&));
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_set_rotation, (const Quaternion&));
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_get_localRotation, (Quaternion&));
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_set_localRotation, (const Quaternion&));
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_get_localScale, (Vector3&));
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_set_localScale, (const Vector3&));
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_get_lossyScale, (Vector3&));
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_get_worldToLocalMatrix, (Matrix4x4&));
// One call carries position, rotation and local scale together, and the last number is passed on
// untouched.
ZANTH_NATIVE_BY_NAME(Transform, INTERNAL_SetPositionRotationAndLocalScale,
                     (const Vector3&, const Quaternion&, const Vector3&, int32_t));

// Value types never travel by value into the engine: a local copy goes by address.
Vector3 Transform::get_position() { Vector3 v; INTERNAL_get_position(v); return v; }
// The parameter is already a private copy, so its address can be given to the engine without
// exposing the caller's variable.
void Transform::set_position(Vector3 value) { INTERNAL_set_position(value); }
Vector3 Transform::get_localPosition() { Vector3 v; INTERNAL_get_localPosition(v); return v; }
void Transform::set_localPosition(Vector3 value) { INTERNAL_set_localPosition(value); }
Quaternion Transform::get_rotation() { Quaternion q; INTERNAL_get_rotation(q); return q; }
void Transform::set_rotation(Quaternion value) { INTERNAL_set_rotation(value); }
Quaternion Transform::get_localRotation() { Quaternion q; INTERNAL_get_localRotation(q); return q; }
void Transform::set_localRotation(Quaternion value) { INTERNAL_set_localRotation(value); }
Vector3 Transform::get_localScale() { Vector3 v; INTERNAL_get_localScale(v); return v; }
void Transform::set_localScale(Vector3 value) { INTERNAL_set_localScale(value); }
Vector3 Transform::get_lossyScale() { Vector3 v; INTERNAL_get_lossyScale(v); return v; }
Matrix4x4 Transform::get_worldToLocalMatrix() { Matrix4x4 m; INTERNAL_get_worldToLocalMatrix(m); return m; }
// Note the mix of spaces: position and rotation go with a local scale, not with the lossy scale
// that get_lossyScale returns.
void Transform::SetPositionRotationAndLocalScale(Vector3 position, Quaternion rotation, Vector3 localScale,
                                                 int32_t parts)
{
    INTERNAL_SetPositionRotationAndLocalScale(position, rotation, localScale, parts);
}

void Transform::set_parent(Transform* value)
{
    // The class pointers are compared first, so a plain Transform, the common case, never pays for
    // the string compare. The name is matched exactly, which means a class derived from
    // RectTransform under another name gives no warning.
    if (Script::ClassOf<Transform>() != klass && std::strcmp(klass->name, "RectTransform") == 0)
        ZANTH_LOG_WARNING("Parent of RectTransform is being set with parent property. Consider using the SetParent "
                          "method instead, with the worldPositionStays argument set to false. This will retain local "
                          "orientation and scale rather than world orientation and scale, which can prevent common UI "
                          "scaling issues.");
    // The parent is set even after the warning, which only advises and changes nothing.
    set_parentInternal(value);
}

Transform* Transform::get_parentInternal()
{
    ZANTH_INTERNAL_CALL(Transform* (*)(Transform*), "ZanthEngine.Transform::get_parentInternal()", this);
}

void Transform::set_parentInternal(Transform* value)
{
    ZANTH_INTERNAL_CALL(void (*)(Transform*, Transform*),
                        "ZanthEngine.Transform::set_parentInternal(ZanthEngine.Transform)", this, value);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    ZANTH_INTERNAL_CALL(void (*)(Transform*, Transform*, bool),
                        "ZanthEngine.Transform::SetParent(ZanthEngine.Transform,System.Boolean)", this, parent,
                        worldPositionStays);
}

void Transform::Translate(Vector3 translation, int32_t relativeTo)
{
    // In world space the vector is added as given: from (1, 0, 0), a translation of (0, 0, 2)
    // leads to (1, 0, 2) whatever the rotation. Any value other than kSpaceWorld takes the other
    // branch, where the vector is first turned from the object's own axes into world axes, because
    // set_position expects world coordinates.
    if (relativeTo == kSpaceWorld)
        set_position(get_position() + translation);
    else
        set_position(get_position() + TransformDirection(translation));
}

void Transform::Rotate(Vector3 eulerAngles, int32_t relativeTo)
{
    // The whole vector is scaled to radians before the quaternion is built, so (0, 90, 0) is
    // handed over as about (0, 1.5708, 0).
    Quaternion q = Quaternion::Internal_FromEulerRad(eulerAngles * kDegToRad);
    // With q on the right, the turn happens about the object's own axes, on top of its present
    // local rotation. Quaternion products do not commute, so swapping the factors would turn it
    // about the parent's axes instead.
    if (relativeTo == kSpaceSelf)
        set_localRotation(get_localRotation() * q);
    else
    {
        // The rotation is read once and used three times, which keeps the inverse and both
        // products on the same value.
        Quaternion r = get_rotation();
        // Inverse(r) * q * r expresses the world-axis turn q in the object's own axes, and
        // multiplying by r in front applies it. For a unit quaternion the product reduces to q *
        // r, a turn about the world axes. If r is the identity, the result is just q.
        set_rotation(r * (Quaternion::Inverse(r) * q * r));
    }
}

void Transform::Rotate(Vector3 axis, float angle, int32_t relativeTo)
{
    // RotateAroundInternal wants a world-space axis and an angle in radians, so a self-space axis
    // is converted first. Any value other than kSpaceSelf counts as world space here, whereas
    // Translate treats unknown values as self space.
    if (relativeTo == kSpaceSelf)
        RotateAroundInternal(TransformDirection(axis), angle * kDegToRad);
    else
        RotateAroundInternal(axis, angle * kDegToRad);
}

void Transform::RotateAroundInternal(Vector3 axis, float angle)
{
    // The by-value axis is a local variable, which is what allows it to be bound to the non-const
    // reference.
    INTERNAL_CALL_RotateAroundInternal(this, axis, angle);
}

void Transform::INTERNAL_CALL_RotateAroundInternal(Transform* self, Vector3& axis, float angle)
{
    ZANTH_INTERNAL_CALL(void (*)(Transform*, const Vector3&, float),
                        "ZanthEngine.Transform::INTERNAL_CALL_RotateAroundInternal(ZanthEngine.Transform,"
                        "ZanthEngine.Vector3&,System.Single)",
                        self, axis, angle);
}

// Each of these three hands its own by-value copy to a static native that takes the transform as
// first argument. Translate and the axis form of Rotate depend on the direction version.
Vector3 Transform::TransformDirection(Vector3 value) { return INTERNAL_CALL_TransformDirection(this, value); }
Vector3 Transform::TransformPoint(Vector3 value) { return INTERNAL_CALL_TransformPoint(this, value); }
Vector3 Transform::InverseTransformPoint(Vector3 value) { return INTERNAL_CALL_InverseTransformPoint(this, value); }
ZANTH_STATIC_NATIVE_BY_NAME(Transform, INTERNAL_CALL_TransformDirection, (Transform*, const Vector3&));
ZANTH_STATIC_NATIVE_BY_NAME(Transform, INTERNAL_CALL_TransformPoint, (Transform*, const Vector3&));
ZANTH_STATIC_NATIVE_BY_NAME(Transform, INTERNAL_CALL_InverseTransformPoint, (Transform*, const Vector3&));

int32_t Transform::get_childCount()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(Transform*), "ZanthEngine.Transform::get_childCount()", this);
}

// The index is passed on unchecked. Callers in this code stay below get_childCount, as the
// enumerator's MoveNext does.
Transform* Transform::GetChild(int32_t index)
{
    ZANTH_INTERNAL_CALL(Transform* (*)(Transform*, int32_t), "ZanthEngine.Transform::GetChild(System.Int32)", this,
                        index);
}

void Transform::SetAsFirstSibling()
{
    ZANTH_INTERNAL_CALL(void (*)(Transform*), "ZanthEngine.Transform::SetAsFirstSibling()", this);
}

void Transform::SetAsLastSibling()
{
    ZANTH_INTERNAL_CALL(void (*)(Transform*), "ZanthEngine.Transform::SetAsLastSibling()", this);
}

Transform* Transform::Find(System::String* name)
{
    ZANTH_INTERNAL_CALL(Transform* (*)(Transform*, System::String*), "ZanthEngine.Transform::Find(System.String)", this,
                        name);
}

Transform* Transform::Find(const char* name)
{
    // A convenience for native callers: a managed string is created on each call, so code that
    // looks up the same name often does better to keep the transform it found.
    return Find(Script::NewString(name));
}

bool Transform::get_hasChanged()
{
    ZANTH_INTERNAL_CALL(bool (*)(Transform*), "ZanthEngine.Transform::get_hasChanged()", this);
}

// The flag is stored by the engine and can be set either way, so a reader that uses it to detect
// changes has to clear it by passing false after handling them.
void Transform::set_hasChanged(bool value)
{
    ZANTH_INTERNAL_CALL(void (*)(Transform*, bool), "ZanthEngine.Transform::set_hasChanged(System.Boolean)", this, value);
}

System::Collections::IEnumerator* Transform::GetEnumerator()
{
    TransformEnumerator* enumerator = Script::New<TransformEnumerator>();
    enumerator->outer = this;
    // Starts one before the first child, because MoveNext advances before it tests. Starting at 0
    // would skip the first child.
    enumerator->currentIndex = -1;
    // The cast stands on the registration below, where Transform/Enumerator is declared to
    // implement IEnumerator. Without that declaration the returned object could not be used
    // through the interface.
    return reinterpret_cast<System::Collections::IEnumerator*>(enumerator);
}

bool TransformEnumerator::MoveNext()
{
    // With three children the index becomes 0, 1 and 2 with true, then 3 with false. The count is
    // read again on every step, so adding, removing or reordering children during a loop can
    // lengthen it, cut it short or skip a child. Loops that reparent children should collect them
    // first.
    return ++currentIndex < outer->get_childCount();
}

System::Object* TransformEnumerator::get_Current()
{
    // Meaningful only after MoveNext has returned true: before the first step the index is still
    // -1, and after the last it equals the child count.
    return outer->GetChild(currentIndex);
}

// ----- Behaviour, ScriptBehaviour ---------------------------------------------------------------------

bool Behaviour::get_enabled()
{
    ZANTH_INTERNAL_CALL(bool (*)(Behaviour*), "ZanthEngine.Behaviour::get_enabled()", this);
}

void Behaviour::set_enabled(bool enabled)
{
    ZANTH_INTERNAL_CALL(void (*)(Behaviour*, bool), "ZanthEngine.Behaviour::set_enabled(System.Boolean)", this, enabled);
}

bool Behaviour::get_isActiveAndEnabled()
{
    ZANTH_INTERNAL_CALL(bool (*)(Behaviour*), "ZanthEngine.Behaviour::get_isActiveAndEnabled()", this);
}

void ScriptBehaviour::Ctor()
{
    // The engine-side setup of a new behaviour runs through a native registered under the
    // constructor's own managed name, .ctor, with the object as its only argument.
    ZANTH_INTERNAL_CALL(void (*)(ScriptBehaviour*), "ZanthEngine.ScriptBehaviour::.ctor()", this);
}

Coroutine* ScriptBehaviour::StartCoroutine_Auto(System::Collections::IEnumerator* routine)
{
    // Starts from an enumerator and returns the Coroutine that StopCoroutine_Auto takes. A caller
    // that keeps only the enumerator can stop it through StopCoroutineViaEnumerator_Auto instead.
    ZANTH_INTERNAL_CALL(Coroutine* (*)(ScriptBehaviour*, System::Collections::IEnumerator*),
                        "ZanthEngine.ScriptBehaviour::StartCoroutine_Auto(System.Collections.IEnumerator)", this,
                        routine);
}

void ScriptBehaviour::StopCoroutine_Auto(Coroutine* routine)
{
    ZANTH_INTERNAL_CALL(void (*)(ScriptBehaviour*, Coroutine*),
                        "ZanthEngine.ScriptBehaviour::StopCoroutine_Auto(ZanthEngine.Coroutine)", this, routine);
}

void ScriptBehaviour::StopCoroutineViaEnumerator_Auto(System::Collections::IEnumerator* routine)
{
    ZANTH_INTERNAL_CALL(void (*)(ScriptBehaviour*, System::Collections::IEnumerator*),
                        "ZanthEngine.ScriptBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)",
                        this, routine);
}

void ScriptBehaviour::StopAllCoroutines()
{
    // Goes straight to the engine's own ScriptBehaviour, so no internal-call name is involved and
    // a behaviour that is gone raises NullReferenceException.
    Native<::ScriptBehaviour>(this).StopAllCoroutines();
}

void ScriptBehaviour::Invoke(System::String* methodName, float time)
{
    // Uses the engine's repeating entry with a repeat rate of 0, so the single and the repeating
    // call share one native path. The rate must stay zero for this method to keep its meaning.
    Native<::ScriptBehaviour>(this).InvokeRepeating(Script::ToUTF8(methodName).c_str(), time, 0.0f);
}

void ScriptBehaviour::InvokeRepeating(System::String* methodName, float time, float repeatRate)
{
    // Time comes before repeatRate, and both are floats, so exchanged arguments would go
    // unnoticed.
    ZANTH_INTERNAL_CALL(void (*)(ScriptBehaviour*, System::String*, float, float),
                        "ZanthEngine.ScriptBehaviour::InvokeRepeating(System.String,System.Single,System.Single)", this,
                        methodName, time, repeatRate);
}

void ScriptBehaviour::InvokeRepeating(const char* methodName, float time, float repeatRate)
{
    // Converts the name and calls the managed-string overload. Only that other overload is
    // published to scripts.
    InvokeRepeating(Script::NewString(methodName), time, repeatRate);
}

void ScriptBehaviour::CancelInvoke()
{
    // A free function of the engine does the work for the whole behaviour, so there is no method
    // name to pass.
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

// ----- ScriptableObject, TextAsset --------------------------------------------------------------------

void ScriptableObject::Internal_CreateScriptableObject(ScriptableObject* self)
{
    // Like the creation of a game object, this takes an allocated wrapper and lets the engine
    // attach its object to it.
    ZANTH_INTERNAL_CALL(void (*)(ScriptableObject*),
                        "ZanthEngine.ScriptableObject::Internal_CreateScriptableObject(ZanthEngine.ScriptableObject)",
                        self);
}

ScriptableObject* ScriptableObject::CreateInstance(System::String* className)
{
    ZANTH_INTERNAL_CALL(ScriptableObject* (*)(System::String*),
                        "ZanthEngine.ScriptableObject::CreateInstance(System.String)", className);
}

ScriptableObject* ScriptableObject::CreateInstanceFromType(System::Type* type)
{
    // Carries its own name instead of CreateInstance, which keeps the type form apart from the
    // string form above. Both the string and the type overload of CreateInstance are published in
    // the table.
    ZANTH_INTERNAL_CALL(ScriptableObject* (*)(System::Type*),
                        "ZanthEngine.ScriptableObject::CreateInstanceFromType(System.Type)", type);
}

System::String* TextAsset::get_text()
{
    ZANTH_INTERNAL_CALL(System::String* (*)(TextAsset*), "ZanthEngine.TextAsset::get_text()", this);
}

System::Array* TextAsset::get_bytes()
{
    // Held by reference, so the asset's text is not copied an extra time on its way into the
    // array.
    const EngineString& bytes = Native<::TextAsset>(this).GetScript();
    // The script gets a new array on each call and may change it without touching the asset.
    // Repeated calls in a loop therefore allocate and copy the whole content every time.
    System::Array* array = Script::NewArray(Script::ClassOf<uint8_t>(), int32_t(bytes.size()));
    // Empty text gives an array of length 0, not null, and the copy is skipped because there is
    // nothing to read.
    if (!bytes.empty())
        std::memcpy(array->Elements<uint8_t>(), bytes.data(), bytes.size());
    return array;
}

// ----- LayerMask, TrackedReference ------------------------------------------------------------------

System::String* LayerMask::LayerToName(int32_t layer)
{
    ZANTH_INTERNAL_CALL(System::String* (*)(int32_t), "ZanthEngine.LayerMask::LayerToName(System.Int32)", layer);
}

int32_t LayerMask::NameToLayer(System::String* layerName)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(System::String*), "ZanthEngine.LayerMask::NameToLayer(System.String)", layerName);
}

// Turns layer names into a bit mask by setting bit n for layer n. Names that resolve to layers 0
// and 8 give 1 + 256 = 257, the same name given twice changes nothing because bits are combined
// with OR, and an empty array gives 0. A null array raises an exception.
int32_t LayerMask::GetMask(System::Array* layerNames)
{
    Script::ThrowIfNull(layerNames);
    int32_t mask = 0;
    for (int32_t i = 0; i < layerNames->get_Length(); ++i)
    {
        // Layer 0 has a bit of its own; an unknown name (-1) adds none.
        int32_t layer = NameToLayer(layerNames->Elements<System::String*>()[i]);
        // Keeps the shift within the 32 bits of the mask, since a negative or larger count would
        // be undefined. The shift is done on an unsigned 1 so that layer 31 can use the top bit,
        // which makes the resulting int32_t negative.
        if (layer >= 0 && layer < 32)
            mask |= int32_t(1u << layer);
    }
    return mask;
}

bool TrackedReference::Equals(System::Object* other)
{
    // The argument order does not matter, as op_Equality gives the same answer both ways round.
    return op_Equality(Script::As<TrackedReference>(other), this);
}

bool TrackedReference::op_Equality(TrackedReference* x, TrackedReference* y)
{
    // A reference whose m_Ptr is null counts as equal to null, so scripts can test a wrapper for
    // null after its native object has been let go. Two wrappers are equal when they hold the same
    // native pointer, even if they are different managed objects. The null cases must be settled
    // first, because the last line reads both sides.
    if (x == nullptr && y == nullptr)
        return true;
    if (x == nullptr)
        return y->m_Ptr == nullptr;
    if (y == nullptr)
        return x->m_Ptr == nullptr;
    return x->m_Ptr == y->m_Ptr;
}
} // namespace ZanthEngine

// ----- registration -----------------------------------------------------------------------------------

namespace ZanthEngine
{
using Script::ClassBuilder;

// One table: each engine object class of the image and its members, in registration order.
void RegisterEngineObjects(Script::Image* image)
{
    // The order of the registrations matters: every class named in a Parent<> call stands earlier
    // in the table than the class that names it. Put a new class after its parent, and after the
    // classes its members mention.
    Script::RegisterClass<LayerMask>(image, [](ClassBuilder<LayerMask>& c) {
        c.Name("ZanthEngine", "LayerMask");
        c.Field("m_Mask", &LayerMask::m_Mask, Script::kFieldPrivate);
        ZANTH_METHOD(get_value);
        ZANTH_METHOD(set_value);
        // Two conversions share one managed name and differ in parameter and return type, so each
        // cast selects the overload to bind.
        ZANTH_METHOD_AS("op_Implicit", static_cast<int32_t (*)(LayerMask)>(&LayerMask::op_Implicit));
        ZANTH_METHOD_AS("op_Implicit", static_cast<LayerMask (*)(int32_t)>(&LayerMask::op_Implicit));
        ZANTH_METHOD(LayerToName);
        ZANTH_METHOD(NameToLayer);
        ZANTH_METHOD(GetMask);
    });
    Script::RegisterClass<TrackedReference>(image, [](ClassBuilder<TrackedReference>& c) {
        c.Name("ZanthEngine", "TrackedReference");
        c.Field("m_Ptr", &TrackedReference::m_Ptr, Script::kFieldPrivate);
        ZANTH_VIRTUAL(Equals);
        ZANTH_VIRTUAL(GetHashCode);
        ZANTH_METHOD(op_Equality);
        ZANTH_METHOD(op_Inequality);
    });

    Script::RegisterClass<Object>(image, [](ClassBuilder<Object>& c) {
        c.Name("ZanthEngine", "Object").Serializable();
        // Holds the instance ID that GetHashCode and GetInstanceID read directly.
        c.Field("m_ZanthRuntimeReferenceData", &Object::m_ZanthRuntimeReferenceData, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &Object::Ctor);
        ZANTH_VIRTUAL(Equals);
        ZANTH_VIRTUAL(GetHashCode);
        ZANTH_VIRTUAL(ToString);
        ZANTH_METHOD(GetInstanceID);
        ZANTH_METHOD(get_name);
        ZANTH_METHOD(set_name);
        ZANTH_METHOD(set_hideFlags);
        ZANTH_METHOD(CompareBaseObjects);
        ZANTH_METHOD(CompareBaseObjectsInternal);
        ZANTH_METHOD(op_Equality);
        ZANTH_METHOD(op_Inequality);
        ZANTH_METHOD(op_Implicit);
        // Overloaded members need a cast to say which one is meant, while members with a single
        // form can use the plain macro. Each overload gets its own line, and one without a line
        // stays reachable from native code only.
        ZANTH_METHOD_AS("Instantiate", static_cast<Object* (*)(Object*)>(&Object::Instantiate));
        ZANTH_METHOD_AS("Instantiate", static_cast<Object* (*)(Object*, Vector3, Quaternion)>(&Object::Instantiate));
        ZANTH_METHOD(Internal_CloneSingle);
        ZANTH_METHOD(Internal_InstantiateSingle);
        ZANTH_METHOD(CheckNullArgument);
        ZANTH_METHOD_AS("Destroy", static_cast<void (*)(Object*, float)>(&Object::Destroy));
        ZANTH_METHOD_AS("Destroy", static_cast<void (*)(Object*)>(&Object::Destroy));
        ZANTH_METHOD_AS("DestroyImmediate", static_cast<void (*)(Object*, bool)>(&Object::DestroyImmediate));
        ZANTH_METHOD_AS("DestroyImmediate", static_cast<void (*)(Object*)>(&Object::DestroyImmediate));
        ZANTH_METHOD(FindObjectsOfType);
        ZANTH_METHOD(FindObjectOfType);
        ZANTH_METHOD(DontDestroyOnLoad);
    });
    // Only the name and the parent are set at this point, so that Transform and GameObject can
    // refer to the class. Its methods are added further down.
    Script::RegisterClass<Component>(image, [](ClassBuilder<Component>& c) {
        c.Name("ZanthEngine", "Component").Parent<Object>();
    });
    Script::RegisterClass<Transform>(image, [](ClassBuilder<Transform>& c) {
        // IEnumerable is what lets scripts loop over a transform's children, and GetEnumerator,
        // published later, provides the body for it.
        c.Name("ZanthEngine", "Transform").Parent<Component>().Implements<System::Collections::IEnumerable>();
    });
    Script::RegisterClass<GameObject>(image, [](ClassBuilder<GameObject>& c) {
        // Sealed, so scripts cannot derive from it. Native helpers such as New and
        // GetComponentOfClass have no line here and are not visible to scripts.
        c.Name("ZanthEngine", "GameObject").Parent<Object>().Sealed();
        ZANTH_METHOD_AS(".ctor", static_cast<void (GameObject::*)()>(&GameObject::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (GameObject::*)(System::String*)>(&GameObject::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (GameObject::*)(System::String*, System::Array*)>(&GameObject::Ctor));
        ZANTH_METHOD(Internal_CreateGameObject);
        c.Method<static_cast<Component* (GameObject::*)(System::Type*)>(&GameObject::AddComponent)>("AddComponent");
        ZANTH_METHOD(Internal_AddComponentWithType);
        c.Method<static_cast<Component* (GameObject::*)(System::Type*)>(&GameObject::GetComponent)>("GetComponent");
        ZANTH_METHOD(GetComponentInParent);
        ZANTH_METHOD(GetComponentsInternal);
        ZANTH_METHOD(GetComponentsForListInternal);
        ZANTH_METHOD(get_transform);
        ZANTH_METHOD(get_layer);
        ZANTH_METHOD(set_layer);
        ZANTH_METHOD(SetActive);
        ZANTH_METHOD(get_activeSelf);
        ZANTH_METHOD(get_activeInHierarchy);
        ZANTH_METHOD(set_isStatic);
        ZANTH_METHOD(SendMessage);
        ZANTH_METHOD(Find);
        ZANTH_METHOD(get_gameObject);
    });
    {
        // Component and GameObject name each other: Component's methods follow GameObject.
        ClassBuilder<Component> c(Script::ClassOf<Component>());
        // This builder is made from the class registered earlier, so the lines add to that class
        // and do not register a second one.
        ZANTH_METHOD(get_transform);
        ZANTH_METHOD(InternalGetTransform);
        ZANTH_METHOD(get_gameObject);
        ZANTH_METHOD(InternalGetGameObject);
        ZANTH_METHOD(get_camera);
        ZANTH_METHOD(get_renderer);
        c.Method<static_cast<Component* (Component::*)(System::Type*)>(&Component::GetComponent)>("GetComponent");
        c.Method<static_cast<Component* (Component::*)(System::Type*)>(&Component::GetComponentInParent)>(
            "GetComponentInParent");
        ZANTH_METHOD(GetComponentsForListInternal);
        c.Method<static_cast<void (Component::*)(System::Type*, System::Object*)>(&Component::GetComponents)>(
            "GetComponents");
        ZANTH_METHOD(SendMessage);
    }
    Script::RegisterClass<TransformEnumerator>(image, [](ClassBuilder<TransformEnumerator>& c) {
        // The slash marks the enumerator as nested in Transform. It is registered before
        // Transform's members because GetEnumerator creates an instance of it.
        c.Name("ZanthEngine", "Transform/Enumerator").Sealed().Implements<System::Collections::IEnumerator>();
        c.Field("outer", &TransformEnumerator::outer, Script::kFieldPrivate);
        c.Field("currentIndex", &TransformEnumerator::currentIndex, Script::kFieldPrivate);
        ZANTH_VIRTUAL(get_Current);
        ZANTH_VIRTUAL(MoveNext);
        ZANTH_VIRTUAL(Reset);
    });
    {
        // Picks up the Transform registered above with only its name, parent and interface, now
        // that GameObject and the enumerator are known.
        ClassBuilder<Transform> c(Script::ClassOf<Transform>());
        ZANTH_METHOD(get_position);
        ZANTH_METHOD(set_position);
        ZANTH_METHOD(get_localPosition);
        ZANTH_METHOD(set_localPosition);
        ZANTH_METHOD(get_rotation);
        ZANTH_METHOD(set_rotation);
        ZANTH_METHOD(get_localRotation);
        ZANTH_METHOD(set_localRotation);
        ZANTH_METHOD(get_localScale);
        ZANTH_METHOD(set_localScale);
        ZANTH_METHOD(get_lossyScale);
        ZANTH_METHOD(get_worldToLocalMatrix);
        ZANTH_METHOD(get_forward);
        ZANTH_METHOD(SetPositionRotationAndLocalScale);
        // The accessors declared by name with the ZANTH_NATIVE_BY_NAME macros have no line of
        // their own in this table. INTERNAL_CALL_RotateAroundInternal, whose body is written out
        // by hand, is listed separately below.
        ZANTH_NATIVE_METHODS();
        ZANTH_METHOD(get_parent);
        ZANTH_METHOD(set_parent);
        ZANTH_METHOD(get_parentInternal);
        ZANTH_METHOD(set_parentInternal);
        ZANTH_METHOD_AS("SetParent", static_cast<void (Transform::*)(Transform*)>(&Transform::SetParent));
        ZANTH_METHOD_AS("SetParent", static_cast<void (Transform::*)(Transform*, bool)>(&Transform::SetParent));
        ZANTH_METHOD_AS("Translate", static_cast<void (Transform::*)(Vector3)>(&Transform::Translate));
        ZANTH_METHOD_AS("Translate", static_cast<void (Transform::*)(Vector3, int32_t)>(&Transform::Translate));
        ZANTH_METHOD_AS("Translate", static_cast<void (Transform::*)(float, float, float)>(&Transform::Translate));
        ZANTH_METHOD_AS("Translate", static_cast<void (Transform::*)(float, float, float, int32_t)>(&Transform::Translate));
        ZANTH_METHOD_AS("Rotate", static_cast<void (Transform::*)(Vector3)>(&Transform::Rotate));
        ZANTH_METHOD_AS("Rotate", static_cast<void (Transform::*)(Vector3, int32_t)>(&Transform::Rotate));
        ZANTH_METHOD_AS("Rotate", static_cast<void (Transform::*)(float, float, float)>(&Transform::Rotate));
        ZANTH_METHOD_AS("Rotate", static_cast<void (Transform::*)(float, float, float, int32_t)>(&Transform::Rotate));
        ZANTH_METHOD_AS("Rotate", static_cast<void (Transform::*)(Vector3, float)>(&Transform::Rotate));
        ZANTH_METHOD_AS("Rotate", static_cast<void (Transform::*)(Vector3, float, int32_t)>(&Transform::Rotate));
        ZANTH_METHOD(RotateAroundInternal);
        ZANTH_METHOD(INTERNAL_CALL_RotateAroundInternal);
        ZANTH_METHOD(TransformDirection);
        ZANTH_METHOD(TransformPoint);
        ZANTH_METHOD(InverseTransformPoint);
        ZANTH_METHOD(get_childCount);
        ZANTH_METHOD(GetChild);
        ZANTH_METHOD(SetAsFirstSibling);
        ZANTH_METHOD(SetAsLastSibling);
        // The cast chooses the managed-string overload. The const char* one is for native callers
        // and is not published.
        ZANTH_METHOD_AS("Find", static_cast<Transform* (Transform::*)(System::String*)>(&Transform::Find));
        ZANTH_METHOD(get_hasChanged);
        ZANTH_METHOD(set_hasChanged);
        ZANTH_VIRTUAL(GetEnumerator);
    }
    Script::RegisterClass<Behaviour>(image, [](ClassBuilder<Behaviour>& c) {
        c.Name("ZanthEngine", "Behaviour").Parent<Component>();
        ZANTH_METHOD(get_enabled);
        ZANTH_METHOD(set_enabled);
        ZANTH_METHOD(get_isActiveAndEnabled);
    });
    Script::RegisterClass<ScriptBehaviour>(image, [](ClassBuilder<ScriptBehaviour>& c) {
        c.Name("ZanthEngine", "ScriptBehaviour").Parent<Behaviour>();
        ZANTH_METHOD_AS(".ctor", &ScriptBehaviour::Ctor);
        ZANTH_METHOD(StartCoroutine_Auto);
        ZANTH_METHOD(StartCoroutine);
        // One managed name covers both ways to stop a coroutine, by enumerator and by Coroutine,
        // told apart by parameter type.
        ZANTH_METHOD_AS("StopCoroutine", static_cast<void (ScriptBehaviour::*)(System::Collections::IEnumerator*)>(
                                             &ScriptBehaviour::StopCoroutine));
        ZANTH_METHOD_AS("StopCoroutine", static_cast<void (ScriptBehaviour::*)(Coroutine*)>(&ScriptBehaviour::StopCoroutine));
        ZANTH_METHOD(StopCoroutine_Auto);
        ZANTH_METHOD(StopCoroutineViaEnumerator_Auto);
        ZANTH_METHOD(StopAllCoroutines);
        ZANTH_METHOD(Invoke);
        // Selects the managed-string overload, as for Find, so the const char* form stays native
        // only.
        c.Method<static_cast<void (ScriptBehaviour::*)(System::String*, float, float)>(&ScriptBehaviour::InvokeRepeating)>(
            "InvokeRepeating");
        ZANTH_METHOD(CancelInvoke);
        ZANTH_METHOD(get_useGUILayout);
        ZANTH_METHOD(set_useGUILayout);
    });
    Script::RegisterClass<ScriptableObject>(image, [](ClassBuilder<ScriptableObject>& c) {
        c.Name("ZanthEngine", "ScriptableObject").Parent<Object>();
        ZANTH_METHOD_AS(".ctor", &ScriptableObject::Ctor);
        ZANTH_METHOD(Internal_CreateScriptableObject);
        ZANTH_METHOD_AS("CreateInstance", static_cast<ScriptableObject* (*)(System::String*)>(&ScriptableObject::CreateInstance));
        ZANTH_METHOD_AS("CreateInstance", static_cast<ScriptableObject* (*)(System::Type*)>(&ScriptableObject::CreateInstance));
        ZANTH_METHOD(CreateInstanceFromType);
    });
    Script::RegisterClass<TextAsset>(image, [](ClassBuilder<TextAsset>& c) {
        c.Name("ZanthEngine", "TextAsset").Parent<Object>();
        ZANTH_METHOD(get_text);
        ZANTH_METHOD(get_bytes);
        // Published as a virtual, so it takes the place of the ToString inherited from Object when
        // a script prints the asset.
        ZANTH_VIRTUAL(ToString);
    });
}
} // namespace ZanthEngine
