/*
 * Carries calls from scripts on objects, components, transforms, behaviours and layer masks into
 * the native engine. A call typically turns the managed references it receives into native
 * objects, works on those and wraps the result for the script again. Lookups ending in OrThrow
 * serve where an object is required, the plain ones where null is an acceptable answer. The
 * Register functions tie the native functions to their script-side names, and
 * RegisterObjectBindings runs them all, which has to happen before a script uses one of these
 * calls. The search by type and the destruction by instance ID are also open to other native code.
 */
#include "Runtime/ScriptBehaviours/ObjectBindings.h"

#include <algorithm>

#include "Runtime/AssetFiles/CloneObject.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ComponentQueries.h"
#include "Runtime/ScriptBehaviours/Coroutine.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// A managed reference as a script passes it. It may be null or outlive its native object, so it
// goes through one of the lookup functions before native use.
typedef ScriptingObjectPtr Ref;
typedef ScriptingSystemTypeObjectPtr TypeRef;


// File and line are those of this helper, so log entries made through it all name this place. The
// text has to tell which call failed.
void LogError(const char* text)
{
    LogMessage(text, 0, __FILE__, __LINE__, kLogModeError);
}

ScriptingStringPtr NewString(const EngineString& text)
{
    // The length is passed along, so the text is not cut at an embedded zero character.
    return ScriptingStringNewLength(text.data(), int(text.size()));
}

// ----- Object ---------------------------------------------------------------------------------------

bool Object_CompareBaseObjectsInternal(Ref lhs, Ref rhs)
{
    // Compares the managed references themselves and needs no native object on either side, so
    // neither argument is looked up first.
    return Object::CompareBaseObjects(lhs, rhs);
}

Ref Object_Internal_CloneSingle(Ref data)
{
    // CloneObject takes a reference, so the lookup has to be the throwing one: with the plain one
    // a null result would be dereferenced here.
    return ObjectToScriptingObject(CloneObject(*ScriptingObjectToObjectOrThrow(data)));
}

Ref Object_Internal_InstantiateSingle(Ref data, const Vector3f& position, const Quaternionf& rotation)
{
    return ObjectToScriptingObject(InstantiateObject(*ScriptingObjectToObjectOrThrow(data), position, rotation));
}

void Object_Destroy(Ref object, float t)
{
    // Hands over the instance ID instead of a pointer. The destroy function resolves it again and
    // returns quietly when nothing is behind it.
    DestroyObjectFromScripting(ScriptingObjectGetInstanceID(object), t);
}

void Object_DestroyImmediate(Ref object, bool)
{
    // The plain lookup makes this a no-op for a reference without a native object, where the
    // property calls below raise.
    if (Object* native = ScriptingObjectToObject(object))
        DestroyObjectImmediate(native, false);
}

ScriptingArrayPtr Object_FindObjectsOfType(TypeRef type)
{
    // Mode 1 asks for the narrow search: KeptByFind then drops persistent objects and those on
    // inactive game objects.
    return ScriptingFindObjectsOfType(type, 1);
}

ScriptingStringPtr Object_get_name(Ref self)
{
    return ScriptingStringNew(ScriptingObjectToObjectOrThrow(self)->GetName());
}

void Object_set_name(Ref self, ScriptingStringPtr value)
{
    Object* object = ScriptingObjectToObjectOrThrow(self);
    // The converted string is a temporary that lives until the end of this statement, so its
    // pointer is valid for the whole call.
    object->SetName(ScriptingStringToUTF8(value).c_str());
}

void Object_DontDestroyOnLoad(Ref target)
{
    if (Object* object = ScriptingObjectToObject(target))
        DontDestroyOnLoad(object);
}

void Object_set_hideFlags(Ref self, int32_t flags)
{
    ScriptingObjectToObjectOrThrow(self)->SetHideFlags(flags);
}

ScriptingStringPtr Object_ToString(Ref self)
{
    // Uses the plain lookup, so a script can still print a reference whose native object is gone.
    // GetObjectDisplayName gets null in that case.
    return NewString(GetObjectDisplayName(ScriptingObjectToObject(self)));
}

// Calls are bound by text. The compiler checks neither the name nor that the function's parameters
// fit the script-side declaration, so a change on one side has to be made on the other too.
void RegisterObjectCalls()
{
    RegisterInternalCall("ZanthEngine.Object::CompareBaseObjectsInternal", &Object_CompareBaseObjectsInternal);
    RegisterInternalCall("ZanthEngine.Object::Internal_CloneSingle", &Object_Internal_CloneSingle);
    RegisterInternalCall("ZanthEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle", &Object_Internal_InstantiateSingle);
    RegisterInternalCall("ZanthEngine.Object::Destroy", &Object_Destroy);
    RegisterInternalCall("ZanthEngine.Object::DestroyImmediate", &Object_DestroyImmediate);
    RegisterInternalCall("ZanthEngine.Object::FindObjectsOfType", &Object_FindObjectsOfType);
    RegisterInternalCall("ZanthEngine.Object::get_name", &Object_get_name);
    RegisterInternalCall("ZanthEngine.Object::set_name", &Object_set_name);
    RegisterInternalCall("ZanthEngine.Object::DontDestroyOnLoad", &Object_DontDestroyOnLoad);
    RegisterInternalCall("ZanthEngine.Object::set_hideFlags", &Object_set_hideFlags);
    RegisterInternalCall("ZanthEngine.Object::ToString", &Object_ToString);
}

// ----- Component ------------------------------------------------------------------------------------

GameObject& GameObjectOf(Ref self)
{
    // Two different failures end here: a reference without a native component raises in the
    // lookup, and a component without a game object raises below.
    GameObject* gameObject = ScriptingObjectToComponentOrThrow(self)->GetGameObjectPtr();
    // The raise must not return, because the pointer is dereferenced right after it.
    if (gameObject == nullptr)
        RaiseZanthException("The component is not attached to any game object!");
    return *gameObject;
}

Ref Component_InternalGetTransform(Ref self)
{
    return ObjectToScriptingObject(GameObjectOf(self).GetTransformComponent());
}

Ref Component_get_camera(Ref self)
{
    // Asks for the exact class, so a component of a class derived from the camera is not found.
    // The renderer call below accepts derived classes.
    return ObjectToScriptingObject(GameObjectOf(self).FindComponentExactClassID(ClassID(Camera)));
}

Ref Component_get_renderer(Ref self)
{
    // The renderer is a base class for several component types, so the search has to take derived
    // classes.
    return ObjectToScriptingObject(GameObjectOf(self).FindComponentDerivedFrom(ClassID(Renderer)));
}

Ref Component_InternalGetGameObject(Ref self)
{
    // Does not go through GameObjectOf: a component without a game object passes null on here
    // instead of raising.
    return ObjectToScriptingObject(ScriptingObjectToComponentOrThrow(self)->GetGameObjectPtr());
}

Ref Component_GetComponent(Ref self, TypeRef type)
{
    // The owner is checked before the type, so a call with both a detached component and a null
    // type reports the component.
    GameObject& gameObject = GameObjectOf(self);
    if (type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    return GetComponentByType(gameObject, type);
}

void Component_GetComponentsForListInternal(Ref self, TypeRef searchType, TypeRef listElementType, bool recursive,
                                            bool includeInactive, Ref resultList)
{
    // Scripts have no reverse option on a component's list search, so false is filled in. The game
    // object's version passes the option through.
    GetComponentsForList(GameObjectOf(self), searchType, listElementType, recursive, includeInactive, false, resultList);
}

void RegisterComponentCalls()
{
    RegisterInternalCall("ZanthEngine.Component::InternalGetTransform", &Component_InternalGetTransform);
    RegisterInternalCall("ZanthEngine.Component::get_camera", &Component_get_camera);
    RegisterInternalCall("ZanthEngine.Component::get_renderer", &Component_get_renderer);
    RegisterInternalCall("ZanthEngine.Component::InternalGetGameObject", &Component_InternalGetGameObject);
    RegisterInternalCall("ZanthEngine.Component::GetComponent", &Component_GetComponent);
    RegisterInternalCall("ZanthEngine.Component::GetComponentsForListInternal", &Component_GetComponentsForListInternal);
}

// ----- GameObject -----------------------------------------------------------------------------------

void GameObject_Internal_CreateGameObject(Ref self, ScriptingStringPtr name)
{
    // Only a null name gets the default. An empty string from the script is used as it is.
    EngineString text = name != nullptr ? ScriptingStringToUTF8(name) : EngineString("New Game Object");
    // The component names form a list that ends at the null pointer, which must stay the last
    // argument.
    GameObject& gameObject = CreateGameObject(text.c_str(), "Transform", nullptr);
    // Runs for a managed object that already exists, so the new native object is tied to that
    // wrapper instead of getting one of its own.
    ConnectScriptingWrapperToObject(self, &gameObject);
}

Ref GameObject_Internal_AddComponentWithType(Ref self, TypeRef type)
{
    GameObject& gameObject = *ScriptingObjectToGameObjectOrThrow(self);
    ScriptingClassPtr klass = RaiseIfNull(type) != nullptr ? ScriptingClassFromTypeObject(type) : nullptr;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    EngineString error;
    Component* component = nullptr;
    // Script classes share one native class, so they are added as ScriptBehaviour with the managed
    // class alongside. The class pointers are tested first, since a common class may not have been
    // found. Types derived from the scriptable object class take this path too, and AddComponent
    // decides about them.
    if (klass != nullptr && ((common.scriptBehaviour && ScriptingClassIsSubclassOf(klass, common.scriptBehaviour)) ||
                             (common.scriptableObject && ScriptingClassIsSubclassOf(klass, common.scriptableObject))))
        component = AddComponent(gameObject, ClassID(ScriptBehaviour), klass, &error);
    else
    {
        // Engine components have a native class of their own. A negative ID means that the type
        // has none, and the error then names the type.
        int classID = GetClassIDForScriptingClass(klass);
        if (classID < 0)
            error = Format("AddComponent asking for invalid type '%s'", klass ? ScriptingClassGetName(klass) : "");
        else
            component = AddComponent(gameObject, classID, nullptr, &error);
    }
    // Failure is reported in the log and as a null result, not as an exception. A failure that
    // left no error text returns null silently.
    if (component == nullptr)
    {
        if (!error.empty())
            LogError(error.c_str());
        return nullptr;
    }
    return ObjectToScriptingObject(component);
}

Ref GameObject_GetComponent(Ref self, TypeRef type)
{
    return GetComponentByType(*ScriptingObjectToGameObjectOrThrow(self), type);
}

ScriptingArrayPtr GameObject_GetComponentsInternal(Ref self, TypeRef type, bool isGenericTypeArray, bool recursive,
                                                   bool includeInactive, bool reverse)
{
    return GetComponentsByType(*ScriptingObjectToGameObjectOrThrow(self), type, isGenericTypeArray, recursive,
                               includeInactive, reverse);
}

void GameObject_GetComponentsForListInternal(Ref self, TypeRef searchType, TypeRef listElementType, bool recursive,
                                             bool includeInactive, bool reverse, Ref resultList)
{
    GetComponentsForList(*ScriptingObjectToGameObjectOrThrow(self), searchType, listElementType, recursive,
                         includeInactive, reverse, resultList);
}

Ref GameObject_get_transform(Ref self)
{
    return ObjectToScriptingObject(ScriptingObjectToGameObjectOrThrow(self)->GetTransformComponent());
}

int32_t GameObject_get_layer(Ref self)
{
    return int32_t(ScriptingObjectToGameObjectOrThrow(self)->GetLayer());
}

void GameObject_set_layer(Ref self, int32_t layer)
{
    // The number changes from signed to unsigned without a range check at this point: -1 reaches
    // SetLayer as 4294967295.
    ScriptingObjectToGameObjectOrThrow(self)->SetLayer(uint32_t(layer));
}

void GameObject_SetActive(Ref self, bool value)
{
    ScriptingObjectToGameObjectOrThrow(self)->SetActive(value);
}

bool GameObject_get_activeInHierarchy(Ref self)
{
    // Reports the same state by which KeptByFind decides whether an object is active.
    return ScriptingObjectToGameObjectOrThrow(self)->IsActive();
}

void GameObject_set_isStatic(Ref self, bool)
{
    // The value is not stored. The lookup remains for its check, so a call on a reference without
    // a game object still raises.
    ScriptingObjectToGameObjectOrThrow(self);
}

void GameObject_SendMessage(Ref self, ScriptingStringPtr methodName, Ref value, int32_t)
{
    GameObject& gameObject = *ScriptingObjectToGameObjectOrThrow(self);
    // Both the converted name and the value are used within this call. The option argument from
    // the script is not passed on.
    SendScriptingMessage(gameObject, ScriptingStringToUTF8(methodName).c_str(), value);
}

Ref GameObject_Find(ScriptingStringPtr name)
{
    // The search yields a transform, while the script expects the game object that owns it. With
    // no match the result is null and nothing is raised.
    Transform* found = FindActiveTransformByPath(ScriptingStringToUTF8(name).c_str());
    return found != nullptr ? ObjectToScriptingObject(found->GetGameObjectPtr()) : nullptr;
}

void RegisterGameObjectCalls()
{
    RegisterInternalCall("ZanthEngine.GameObject::Internal_CreateGameObject", &GameObject_Internal_CreateGameObject);
    RegisterInternalCall("ZanthEngine.GameObject::Internal_AddComponentWithType", &GameObject_Internal_AddComponentWithType);
    RegisterInternalCall("ZanthEngine.GameObject::GetComponent", &GameObject_GetComponent);
    RegisterInternalCall("ZanthEngine.GameObject::GetComponentsInternal", &GameObject_GetComponentsInternal);
    RegisterInternalCall("ZanthEngine.GameObject::GetComponentsForListInternal", &GameObject_GetComponentsForListInternal);
    RegisterInternalCall("ZanthEngine.GameObject::get_transform", &GameObject_get_transform);
    RegisterInternalCall("ZanthEngine.GameObject::get_layer", &GameObject_get_layer);
    RegisterInternalCall("ZanthEngine.GameObject::set_layer", &GameObject_set_layer);
    RegisterInternalCall("ZanthEngine.GameObject::SetActive", &GameObject_SetActive);
    RegisterInternalCall("ZanthEngine.GameObject::get_activeInHierarchy", &GameObject_get_activeInHierarchy);
    RegisterInternalCall("ZanthEngine.GameObject::set_isStatic", &GameObject_set_isStatic);
    RegisterInternalCall("ZanthEngine.GameObject::SendMessage", &GameObject_SendMessage);
    RegisterInternalCall("ZanthEngine.GameObject::Find", &GameObject_Find);
}

// ----- Transform ------------------------------------------------------------------------------------

Transform& TransformOf(Ref self)
{
    // Raises for a reference without a native transform, so the functions below can use the result
    // without a test of their own.
    return *ScriptingObjectToTransformOrThrow(self);
}

// Vectors, rotations and matrices come back through a reference to the caller's storage. When the
// lookup raises, that storage is left untouched.
void Transform_get_position(Ref self, Vector3f& out) { out = TransformOf(self).GetPosition(); }
void Transform_set_position(Ref self, const Vector3f& value) { TransformOf(self).SetPosition(value); }
void Transform_get_localPosition(Ref self, Vector3f& out) { out = TransformOf(self).GetLocalPosition(); }
void Transform_set_localPosition(Ref self, const Vector3f& value) { TransformOf(self).SetLocalPosition(value); }
void Transform_get_rotation(Ref self, Quaternionf& out) { out = TransformOf(self).GetRotation(); }
void Transform_set_rotation(Ref self, const Quaternionf& value) { TransformOf(self).SetRotation(value); }
void Transform_get_localRotation(Ref self, Quaternionf& out) { out = TransformOf(self).GetLocalRotation(); }
void Transform_set_localRotation(Ref self, const Quaternionf& value) { TransformOf(self).SetLocalRotation(value); }
void Transform_get_localScale(Ref self, Vector3f& out) { out = TransformOf(self).GetLocalScale(); }
void Transform_set_localScale(Ref self, const Vector3f& value) { TransformOf(self).SetLocalScale(value); }
void Transform_get_lossyScale(Ref self, Vector3f& out) { out = TransformOf(self).GetWorldScaleLossy(); }
void Transform_get_worldToLocalMatrix(Ref self, Matrix4x4f& out) { out = TransformOf(self).GetWorldToLocalMatrix(); }

// Sets several parts in one call, chosen by bits: 1 position, 2 rotation, 4 local scale, 8 move by
// position. With parts 10, position (1, 0, 0) and a current world position of (5, 2, 0), the
// transform goes to (6, 2, 0), takes the rotation and keeps its scale.
void Transform_SetPositionRotationAndLocalScale(Ref self, const Vector3f& position, const Quaternionf& rotation,
                                                const Vector3f& localScale, int32_t parts)
{
    Transform& transform = TransformOf(self);
    // A translation reads the world position here rather than in a crossing of its own.
    Vector3f moved;
    const Vector3f* at = (parts & 1) != 0 ? &position : nullptr;
    // Tested after bit 1 and overrides it: with both bits set, position counts as an offset and
    // not as a target.
    if ((parts & 8) != 0)
    {
        const Vector3f now = transform.GetPosition();
        moved = Vector3f(now.x + position.x, now.y + position.y, now.z + position.z);
        at = &moved;
    }
    // A null pointer stands for a part that the caller did not select.
    transform.SetPositionRotationAndLocalScale(at, (parts & 2) != 0 ? &rotation : nullptr,
                                               (parts & 4) != 0 ? &localScale : nullptr);
}

Ref Transform_get_parentInternal(Ref self)
{
    return ObjectToScriptingObject(TransformOf(self).GetParent());
}

void Transform_set_parentInternal(Ref self, Ref parent)
{
    // The parent uses the plain lookup, so a script may pass null. Assigning the property takes
    // the mode that keeps the world position; SetParent below lets the script choose.
    TransformOf(self).SetParent(ScriptingObjectToTransform(parent), Transform::kWorldPositionStays);
}

void Transform_SetParent(Ref self, Ref parent, bool worldPositionStays)
{
    Transform& transform = TransformOf(self);
    transform.SetParent(ScriptingObjectToTransform(parent),
                        worldPositionStays ? Transform::kWorldPositionStays : Transform::kLocalPositionStays);
}

void Transform_RotateAroundInternal(Ref self, const Vector3f& axis, float angle)
{
    TransformOf(self).RotateAround(axis, angle);
}

Vector3f Transform_TransformDirection(Ref self, const Vector3f& direction)
{
    return TransformOf(self).TransformDirection(direction);
}

Vector3f Transform_TransformPoint(Ref self, const Vector3f& position)
{
    return TransformOf(self).TransformPoint(position);
}

Vector3f Transform_InverseTransformPoint(Ref self, const Vector3f& position)
{
    return TransformOf(self).InverseTransformPoint(position);
}

int32_t Transform_get_childCount(Ref self)
{
    return TransformOf(self).GetChildCount();
}

Ref Transform_GetChild(Ref self, int32_t index)
{
    Transform& transform = TransformOf(self);
    // Valid indices run from 0 to the count minus one: with three children, 3 and -1 both raise.
    // The check comes first because GetChildPtr is given the index as it is.
    if (index < 0 || index >= transform.GetChildCount())
        RaiseZanthException("Transform child out of bounds");
    return ObjectToScriptingObject(transform.GetChildPtr(index));
}

void Transform_SetAsFirstSibling(Ref self) { TransformOf(self).SetAsFirstSibling(); }
void Transform_SetAsLastSibling(Ref self) { TransformOf(self).SetAsLastSibling(); }

Ref Transform_Find(Ref self, ScriptingStringPtr name)
{
    // Looked up before the name is converted, so a bad transform raises first.
    Transform& transform = TransformOf(self);
    return ObjectToScriptingObject(transform.FindDescendantByPath(ScriptingStringToUTF8(name).c_str()));
}

bool Transform_get_hasChanged(Ref self) { return TransformOf(self).GetHasChanged(); }
void Transform_set_hasChanged(Ref self, bool value) { TransformOf(self).SetHasChanged(value); }

// The names with INTERNAL_ belong to calls that pass vectors, rotations or matrices by reference.
// The others pass only object references and simple values.
void RegisterTransformCalls()
{
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_get_position", &Transform_get_position);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_set_position", &Transform_set_position);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_get_localPosition", &Transform_get_localPosition);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_set_localPosition", &Transform_set_localPosition);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_get_rotation", &Transform_get_rotation);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_set_rotation", &Transform_set_rotation);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_get_localRotation", &Transform_get_localRotation);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_set_localRotation", &Transform_set_localRotation);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_get_localScale", &Transform_get_localScale);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_set_localScale", &Transform_set_localScale);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_get_lossyScale", &Transform_get_lossyScale);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_get_worldToLocalMatrix", &Transform_get_worldToLocalMatrix);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_SetPositionRotationAndLocalScale",
                         &Transform_SetPositionRotationAndLocalScale);
    RegisterInternalCall("ZanthEngine.Transform::get_parentInternal", &Transform_get_parentInternal);
    RegisterInternalCall("ZanthEngine.Transform::set_parentInternal", &Transform_set_parentInternal);
    RegisterInternalCall("ZanthEngine.Transform::SetParent", &Transform_SetParent);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_CALL_RotateAroundInternal", &Transform_RotateAroundInternal);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_CALL_TransformDirection", &Transform_TransformDirection);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_CALL_TransformPoint", &Transform_TransformPoint);
    RegisterInternalCall("ZanthEngine.Transform::INTERNAL_CALL_InverseTransformPoint", &Transform_InverseTransformPoint);
    RegisterInternalCall("ZanthEngine.Transform::get_childCount", &Transform_get_childCount);
    RegisterInternalCall("ZanthEngine.Transform::GetChild", &Transform_GetChild);
    RegisterInternalCall("ZanthEngine.Transform::SetAsFirstSibling", &Transform_SetAsFirstSibling);
    RegisterInternalCall("ZanthEngine.Transform::SetAsLastSibling", &Transform_SetAsLastSibling);
    RegisterInternalCall("ZanthEngine.Transform::Find", &Transform_Find);
    RegisterInternalCall("ZanthEngine.Transform::get_hasChanged", &Transform_get_hasChanged);
    RegisterInternalCall("ZanthEngine.Transform::set_hasChanged", &Transform_set_hasChanged);
}

// ----- Behaviour, ScriptBehaviour, LayerMask -----------------------------------------------------------

bool Behaviour_get_enabled(Ref self) { return ScriptingObjectToBehaviourOrThrow(self)->GetEnabled(); }
void Behaviour_set_enabled(Ref self, bool value) { ScriptingObjectToBehaviourOrThrow(self)->SetEnabled(value); }
// Asks whether the behaviour is really registered with its manager instead of combining the
// enabled flag with the game object's state.
bool Behaviour_get_isActiveAndEnabled(Ref self) { return ScriptingObjectToBehaviourOrThrow(self)->IsAddedToManager(); }

void RegisterBehaviourCalls()
{
    RegisterInternalCall("ZanthEngine.Behaviour::get_enabled", &Behaviour_get_enabled);
    RegisterInternalCall("ZanthEngine.Behaviour::set_enabled", &Behaviour_set_enabled);
    RegisterInternalCall("ZanthEngine.Behaviour::get_isActiveAndEnabled", &Behaviour_get_isActiveAndEnabled);
}

// Gives the script-side constructor a function to call. No native object is made at this point;
// for a component that happens in AddComponent.
void ScriptBehaviour_Ctor(Ref) {}

void ScriptBehaviour_InvokeRepeating(Ref self, ScriptingStringPtr methodName, float time, float repeatRate)
{
    ScriptBehaviour& behaviour = *ScriptingObjectToScriptBehaviourOrThrow(self);
    behaviour.InvokeRepeating(ScriptingStringToUTF8(methodName).c_str(), time, repeatRate);
}

// Checks that the object can own coroutines and raises with the caller's message otherwise. The
// base class lookup comes first, so the class test and the cast work on an existing object.
ScriptBehaviour& CoroutineOwner(Ref self, const char* message)
{
    Object* object = ScriptingObjectToObjectOrThrow(self);
    if (object->GetInstanceID() == 0 || !object->IsDerivedFrom<ScriptBehaviour>())
        RaiseArgumentException("%s", message);
    return *static_cast<ScriptBehaviour*>(object);
}

Ref ScriptBehaviour_StartCoroutine_Auto(Ref self, Ref routine)
{
    // The order of the checks decides which error a script sees: first a missing behaviour, then a
    // null routine, then an object that cannot own coroutines.
    ScriptBehaviour& behaviour = *ScriptingObjectToScriptBehaviourOrThrow(self);
    RaiseIfNull(routine);
    CoroutineOwner(self, "Coroutines can only be started from a ScriptBehaviour");
    return behaviour.StartCoroutineManaged(routine);
}

void ScriptBehaviour_StopCoroutineViaEnumerator_Auto(Ref self, Ref routine)
{
    ScriptBehaviour& behaviour = *ScriptingObjectToScriptBehaviourOrThrow(self);
    RaiseIfNull(routine);
    CoroutineOwner(self, "Coroutines can only be stopped on a ScriptBehaviour");
    // The enumerator itself is the key here, the one that was given to the start call, and not the
    // handle which that call returned.
    behaviour.StopCoroutineViaEnumerator(routine);
}

void ScriptBehaviour_StopCoroutine_Auto(Ref self, Ref routine)
{
    ScriptBehaviour& behaviour = *ScriptingObjectToScriptBehaviourOrThrow(self);
    // Where the managed Coroutine object keeps the pointer to its native record. A negative offset
    // means the field is not known, and the pointer is then not read.
    int offset = GetCommonScriptingClasses().coroutinePtr;
    void* record = routine != nullptr && offset >= 0 ? *reinterpret_cast<void**>(reinterpret_cast<char*>(routine) + offset)
                                                     : nullptr;
    // Covers a null routine, an unknown offset and a handle whose record pointer is null: they all
    // arrive here as null and raise alike.
    RaiseIfNull(record);
    CoroutineOwner(self, "Coroutines can only be stopped on a ScriptBehaviour");
    // The record can still be examined after its coroutine has ended, because one held by a
    // managed handle is not deleted with its last reference.
    behaviour.StopCoroutine(static_cast<Coroutine*>(record));
}

void RegisterScriptBehaviourCalls()
{
    RegisterInternalCall("ZanthEngine.ScriptBehaviour::.ctor", &ScriptBehaviour_Ctor);
    RegisterInternalCall("ZanthEngine.ScriptBehaviour::InvokeRepeating", &ScriptBehaviour_InvokeRepeating);
    RegisterInternalCall("ZanthEngine.ScriptBehaviour::StartCoroutine_Auto", &ScriptBehaviour_StartCoroutine_Auto);
    RegisterInternalCall("ZanthEngine.ScriptBehaviour::StopCoroutineViaEnumerator_Auto",
                         &ScriptBehaviour_StopCoroutineViaEnumerator_Auto);
    RegisterInternalCall("ZanthEngine.ScriptBehaviour::StopCoroutine_Auto", &ScriptBehaviour_StopCoroutine_Auto);
}

ScriptingStringPtr LayerMask_LayerToName(int32_t layer)
{
    return NewString(LayerToName(layer));
}

int32_t LayerMask_NameToLayer(ScriptingStringPtr layerName)
{
    return NameToLayer(ScriptingStringToUTF8(layerName));
}

void RegisterLayerMaskCalls()
{
    RegisterInternalCall("ZanthEngine.LayerMask::LayerToName", &LayerMask_LayerToName);
    RegisterInternalCall("ZanthEngine.LayerMask::NameToLayer", &LayerMask_NameToLayer);
}

// Decides whether a search by type reports an object. The hide flag test applies in all modes; the
// remaining tests apply to mode 1 only.
bool KeptByFind(Object& object, int mode)
{
    if (object.GetHideFlags() & 4)
        return false;
    if (mode != 1)
        return true;
    // Comes before the activity tests, so a persistent game object is dropped whatever its active
    // state.
    if (object.IsPersistent())
        return false;
    if (GameObject* gameObject = ObjectCast<GameObject>(&object))
        return gameObject->IsActive();
    if (Component* component = ObjectCast<Component>(&object))
    {
        // A scriptable object is stored as a ScriptBehaviour and therefore counts as a component,
        // but it needs no game object. Without this exception the test below would drop it.
        if (ScriptBehaviour* behaviour = ObjectCast<ScriptBehaviour>(&object))
            if (behaviour->GetScriptKind() == kScriptKindScriptableObject)
                return true;
        GameObject* gameObject = component->GetGameObjectPtr();
        // A component is as active as its game object. Its own enabled flag plays no part, so
        // disabled behaviours are found too.
        return gameObject != nullptr && gameObject->IsActive();
    }
    // Objects that are neither game objects nor components have no active state to test.
    return true;
}

// Gathers up to kStackCount wrappers on the stack, more in a temporary array: one pointer per id.
constexpr size_t kStackBufferBytes = 2000;
} // namespace

ScriptingArrayPtr ScriptingFindObjectsOfType(ScriptingSystemTypeObjectPtr type, int mode)
{
    // A null type and a type without a class take the same way out: a log entry and a null array,
    // not an exception.
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromTypeObject(type) : nullptr;
    if (klass == nullptr)
    {
        LogError("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    int classID = GetClassIDForScriptingClass(klass);
    // The upper limit and the registration are checked as well as the sign, so the search below
    // runs only for a class the object system knows.
    if (classID < 0 || classID >= kClassIDLimit || !Object::IsClassRegistered(classID))
    {
        // The formatted text is a temporary that lives until the end of the statement, long enough
        // for the log call.
        LogError(Format("FindAllObjectsOfType: The type has to be derived from ZanthEngine.Object. Type is %s.",
                        ScriptingClassGetName(klass))
                     .c_str());
        return nullptr;
    }
    // Collects IDs first and resolves them one at a time later, so an object that disappears in
    // between shows up as null and not as a stale pointer.
    DynamicArray<InstanceID, alignof(InstanceID)> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(classID, &ids, true);

    // With 8-byte pointers, 248 IDs give 248 * 8 + 16 = 2000 bytes and still use the stack, which
    // has room for 250. With 249 the sum is 2008 and the temporary array is used.
    size_t bytes = ids.size() * sizeof(ScriptingObjectPtr) + 16;
    ScriptingObjectPtr stackBuffer[kStackBufferBytes / sizeof(ScriptingObjectPtr)];
    DynamicArray<ScriptingObjectPtr> heapBuffer(kMemTempAlloc);
    ScriptingObjectPtr* buffer = stackBuffer;
    if (bytes > kStackBufferBytes)
    {
        // The wrappers stay reachable through their objects' handles while they sit here.
        heapBuffer.resize(ids.size());
        buffer = heapBuffer.data();
    }
    int count = 0;
    for (InstanceID id : ids)
    {
        Object* object = PPtr<Object>(id);
        if (object == nullptr || !KeptByFind(*object, mode))
            continue;
        ScriptingObjectPtr wrapper = ObjectToScriptingObject(object);
        // The native class is only a coarse filter, since script classes share one. The managed
        // class of the wrapper decides whether the object really is of the requested type.
        if (wrapper == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            continue;
        buffer[count++] = wrapper;
    }
    // Only the first count entries were filled. The array gets the requested class as its element
    // type, also when it is empty.
    return ScriptingArrayFromObjects(buffer, count, klass);
}

// Zero stands for no object and is not looked up. An ID whose object is already gone ends the call
// in the same quiet way, so destroying twice does no harm.
void DestroyObjectFromScripting(int instanceID, float t)
{
    Object* object = instanceID != 0 ? static_cast<Object*>(PPtr<Object>(instanceID)) : nullptr;
    if (object == nullptr)
        return;
    // Without a delay, behaviours are switched off at once, before the destruction is handed on.
    // With a positive t they keep running until the object goes.
    if (t <= 0)
    {
        auto disableBehaviours = [](GameObject& gameObject) {
            // The count is read again on each pass, so the index stays within the list if
            // disabling a behaviour changes its length.
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                if (Behaviour* behaviour = ObjectCast<Behaviour>(gameObject.GetComponentPtrAtIndex(i)))
                    behaviour->SetEnabled(false);
        };
        // For a single behaviour only that one is disabled; its neighbours on the same game object
        // keep their state.
        if (Behaviour* behaviour = ObjectCast<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (GameObject* gameObject = ObjectCast<GameObject>(object))
        {
            disableBehaviours(*gameObject);
            // Goes one level down: the direct children's behaviours are disabled here, while those
            // of grandchildren are left to the destruction itself.
            if (Transform* transform = gameObject->GetTransformComponent())
                for (int i = 0; i < transform->GetChildCount(); ++i)
                    if (Transform* child = transform->GetChildPtr(i))
                        if (GameObject* childObject = child->GetGameObjectPtr())
                            disableBehaviours(*childObject);
        }
    }
    // Reached for any t, so the object is handed over for destruction here even when there is no
    // delay.
    DestroyObjectDelayed(object, t);
}

// Registers one group of calls per script class. The groups do not depend on each other, and a new
// group has to be added here to take effect.
void RegisterObjectBindings()
{
    RegisterBehaviourCalls();
    RegisterComponentCalls();
    RegisterGameObjectCalls();
    RegisterLayerMaskCalls();
    RegisterScriptBehaviourCalls();
    RegisterObjectCalls();
    RegisterTransformCalls();
}
