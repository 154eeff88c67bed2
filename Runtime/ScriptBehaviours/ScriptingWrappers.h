#pragma once

// The conversions between managed wrappers and engine objects that every internal call uses: a wrapper
// holds its engine object's instance id and a cached pointer (null once the object is gone), the object
// holds its wrapper through a strong handle. Converting a managed value gives null for a null, unbound
// or destroyed wrapper; the OrThrow forms raise System.NullReferenceException (empty message) instead.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class Object;
class IScriptingObjects;
class GameObject;
class Component;
class Transform;
class Behaviour;
class ScriptBehaviour;
class TextAsset;
class AssetBundle;

// The object's cached wrapper, made on first use for the nearest managed class of its class id; null
// for null or when no managed class wraps it. A script behaviour's wrapper is its script instance.
ScriptingObjectPtr ObjectToScriptingObject(Object* object);
ScriptingObjectPtr InstanceIDToScriptingObject(int instanceID);
// Ties the wrapper to the object both ways, under the object-creation lock. When the object already
// has a wrapper that one is returned and the new one stays unbound.
ScriptingObjectPtr ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object);
// The engine object of a wrapper: its cached pointer, else its instance id when it still resolves;
// null for null or a destroyed object.
Object* ScriptingObjectToObject(ScriptingObjectPtr wrapper);
// The same, null also when the object is not of the class id (or derived from it).
Object* ScriptingObjectToObjectOfClass(ScriptingObjectPtr wrapper, int classID);
// The same, raising where the result would be null.
Object* ScriptingObjectToObjectOfClassOrThrow(ScriptingObjectPtr wrapper, int classID);

template<class T>
inline T* ScriptingObjectTo(ScriptingObjectPtr wrapper)
{
    return static_cast<T*>(ScriptingObjectToObjectOfClass(wrapper, T::kClassID));
}
template<class T>
inline T* ScriptingObjectToOrThrow(ScriptingObjectPtr wrapper)
{
    return static_cast<T*>(ScriptingObjectToObjectOfClassOrThrow(wrapper, T::kClassID));
}

Object* ScriptingObjectToObjectOrThrow(ScriptingObjectPtr wrapper);
GameObject* ScriptingObjectToGameObject(ScriptingObjectPtr wrapper);
Transform* ScriptingObjectToTransform(ScriptingObjectPtr wrapper);
Component* ScriptingObjectToComponentOrThrow(ScriptingObjectPtr wrapper);
GameObject* ScriptingObjectToGameObjectOrThrow(ScriptingObjectPtr wrapper);
Transform* ScriptingObjectToTransformOrThrow(ScriptingObjectPtr wrapper);
Behaviour* ScriptingObjectToBehaviourOrThrow(ScriptingObjectPtr wrapper);
ScriptBehaviour* ScriptingObjectToScriptBehaviourOrThrow(ScriptingObjectPtr wrapper);
TextAsset* ScriptingObjectToTextAssetOrThrow(ScriptingObjectPtr wrapper);
AssetBundle* ScriptingObjectToAssetBundleOrThrow(ScriptingObjectPtr wrapper);

// The native class id a managed engine class stands for, by name up its bases ("ScriptableObject"
// counts as "ScriptBehaviour"); a name counts only when both sides agree on being a script behaviour.
// -1 when none does or the class does not derive from ZanthEngine.Object.
int GetClassIDForScriptingClass(ScriptingClassPtr klass);

// A new managed array of the class holding the references in order.
ScriptingArrayPtr ScriptingArrayFromObjects(const ScriptingObjectPtr* references, int count, ScriptingClassPtr klass);

// The wrapper of an engine record that keeps it in a garbage-collector handle slot: the live target of
// the slot, else a new uninitialised object of the class whose m_Ptr is the owner, held by a new handle.
ScriptingObjectPtr GetOrCreateTrackedReferenceWrapper(ScriptingGCHandle* slot, ScriptingClassPtr klass, void* owner);

// Installs the object model's wrapper hooks (handles, cached pointers, instance ids).
// The object model's door to the script wrappers (the module installs it as IScriptingObjects).
IScriptingObjects& GetBehaviourScriptingObjects();
