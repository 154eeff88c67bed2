/*
 * Converts between engine objects and their managed wrappers in both directions. The engine object
 * caches its wrapper, and the wrapper holds the native pointer and the instance id;
 * ConnectScriptingWrapperToObject sets up all three under the object creation lock. The way back
 * reads the cached pointer first and falls back to the id, with class-checked and throwing forms
 * built on top. Further helpers find the engine class for a managed class, fill managed arrays,
 * keep one wrapper per handle slot and offer the wrapper operations to the object model through an
 * interface.
 */
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/ScriptingObjectHooks.h"
#include "Runtime/ObjectModel/TextAsset.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Streaming/AssetBundle.h"

ScriptingObjectPtr ObjectToScriptingObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr cached = object->GetCachedScriptingObject())
        return cached;
    // The managed side of a script behaviour is an instance of its own script class, so without a
    // cached one there is nothing a wrapper chosen by class id could stand for.
    if (object->IsScriptBehaviour())
        return nullptr;
    ScriptingObjectPtr wrapper = InstantiateScriptingWrapperForClassID(object->GetClassID());
    // The connected result is returned, not the local wrapper, because another thread may have
    // bound its own first.
    return wrapper != nullptr ? ConnectScriptingWrapperToObject(wrapper, object) : nullptr;
}

ScriptingObjectPtr InstanceIDToScriptingObject(int instanceID)
{
    return instanceID != 0 ? ObjectToScriptingObject(PPtr<Object>(instanceID)) : nullptr;
}

// Both arguments must be non-null. Callers must go on with the returned wrapper, which may differ
// from the one passed in; the one that lost stays unbound.
ScriptingObjectPtr ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object)
{
    // A loading thread may bind the same object at the same time: the first wrapper wins.
    LockObjectCreation();
    // Looked up again under the lock, since the check in ObjectToScriptingObject runs without it.
    if (ScriptingObjectPtr cached = object->GetCachedScriptingObject())
    {
        UnlockObjectCreation();
        return cached;
    }
    // The wrapper gets its pointer and id before the object publishes it, because other threads
    // may read the cached wrapper without taking the lock.
    ScriptingObjectSetCachedPtr(wrapper, object);
    ScriptingObjectSetInstanceID(wrapper, object->GetInstanceID());
    object->SetCachedScriptingObject(wrapper);
    UnlockObjectCreation();
    return wrapper;
}

namespace
{
// A wrapper without a cached pointer: its object by instance id.
__attribute__((noinline)) Object* ScriptingObjectToObjectByID(ScriptingObjectPtr wrapper)
{
    int id = ScriptingObjectGetInstanceID(wrapper);
    if (id == 0)
        return nullptr;
    // The object found is not written back into the wrapper, so each later call without a cached
    // pointer repeats this lookup.
    Object* object = PPtr<Object>(id);
    // A script behaviour whose wrapper was let go is not this wrapper's object any more.
    return object != nullptr && !object->IsScriptBehaviour() ? object : nullptr;
}

// Every call into the engine with an engine object passes here: the cached pointer is read inline.
inline Object* WrapperToObject(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    if (void* cached = ScriptingObjectGetCachedPtr(wrapper))
        return static_cast<Object*>(cached);
    return ScriptingObjectToObjectByID(wrapper);
}
} // namespace

Object* ScriptingObjectToObject(ScriptingObjectPtr wrapper) { return WrapperToObject(wrapper); }

// Null stands for three cases alike: a null wrapper, an object that is gone and an object of
// another class. A GameObject wrapper asked for as a Transform gives null.
Object* ScriptingObjectToObjectOfClass(ScriptingObjectPtr wrapper, int classID)
{
    Object* object = WrapperToObject(wrapper);
    // One bit test, also on the cached path: a wrong-class wrapper must never be used as another class.
    return object != nullptr && Object::IsDerivedFrom(object->GetClassIDBits(), classID) ? object : nullptr;
}

Object* ScriptingObjectToObjectOfClassOrThrow(ScriptingObjectPtr wrapper, int classID)
{
    Object* object = ScriptingObjectToObjectOfClass(wrapper, classID);
    // An object of the wrong class raises the same exception as a missing one, since the class
    // check has already turned it into null.
    if (object == nullptr)
        RaiseNullExceptionObject(wrapper);
    return object;
}

Object* ScriptingObjectToObjectOrThrow(ScriptingObjectPtr wrapper)
{
    Object* object = ScriptingObjectToObject(wrapper);
    if (object == nullptr)
        RaiseNullExceptionObject(wrapper);
    return object;
}

GameObject* ScriptingObjectToGameObject(ScriptingObjectPtr wrapper) { return ScriptingObjectTo<GameObject>(wrapper); }
Transform* ScriptingObjectToTransform(ScriptingObjectPtr wrapper) { return ScriptingObjectTo<Transform>(wrapper); }
Component* ScriptingObjectToComponentOrThrow(ScriptingObjectPtr wrapper) { return ScriptingObjectToOrThrow<Component>(wrapper); }
GameObject* ScriptingObjectToGameObjectOrThrow(ScriptingObjectPtr wrapper) { return ScriptingObjectToOrThrow<GameObject>(wrapper); }
Transform* ScriptingObjectToTransformOrThrow(ScriptingObjectPtr wrapper) { return ScriptingObjectToOrThrow<Transform>(wrapper); }
Behaviour* ScriptingObjectToBehaviourOrThrow(ScriptingObjectPtr wrapper) { return ScriptingObjectToOrThrow<Behaviour>(wrapper); }
ScriptBehaviour* ScriptingObjectToScriptBehaviourOrThrow(ScriptingObjectPtr wrapper)
{
    return ScriptingObjectToOrThrow<ScriptBehaviour>(wrapper);
}
TextAsset* ScriptingObjectToTextAssetOrThrow(ScriptingObjectPtr wrapper) { return ScriptingObjectToOrThrow<TextAsset>(wrapper); }
AssetBundle* ScriptingObjectToAssetBundleOrThrow(ScriptingObjectPtr wrapper) { return ScriptingObjectToOrThrow<AssetBundle>(wrapper); }

// Walks from the class up through its parents to the nearest one whose name is that of a
// registered engine class on the same side, script or native. Gives -1 for null, for classes
// outside the engine object hierarchy and when no parent fits.
int GetClassIDForScriptingClass(ScriptingClassPtr klass)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (klass == nullptr || common.engineObject == nullptr || !ScriptingClassIsSubclassOf(klass, common.engineObject))
        return -1;
    // A common class that was not found is null and counts as no base, so the test is simply false
    // for it.
    auto derives = [](ScriptingClassPtr c, ScriptingClassPtr base) {
        return base != nullptr && ScriptingClassIsSubclassOf(c, base);
    };
    for (ScriptingClassPtr walk = klass; walk != nullptr; walk = ScriptingClassGetParent(walk))
    {
        // Engine objects behind scriptable objects are ScriptBehaviours, so that managed class is
        // looked up under this name. A class Item derived from it has no engine class of its own
        // name and ends up here one step later.
        const char* name = walk == common.scriptableObject ? "ScriptBehaviour" : ScriptingClassGetName(walk);
        int id = Object::StringToClassIDCStr(name);
        if (id < 0 || !Object::IsClassRegistered(id))
            continue;
        // Names alone can mislead: a user script called Transform would match the engine's
        // Transform. It is on the script side while that id does not derive from ScriptBehaviour,
        // so the two differ and the walk goes on to the parent.
        bool scriptSide = derives(walk, common.scriptBehaviour) || derives(walk, common.scriptableObject);
        if (scriptSide == Object::IsDerivedFrom(id, ClassID(ScriptBehaviour)))
            return id;
    }
    return -1;
}

// The references must hold count entries; a null entry becomes a null element. Their classes are
// not checked against klass here.
ScriptingArrayPtr ScriptingArrayFromObjects(const ScriptingObjectPtr* references, int count, ScriptingClassPtr klass)
{
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(ScriptingObjectPtr), count);
    for (int i = 0; i < count; ++i)
        ScriptingArraySetElement(array, i, reinterpret_cast<uintptr_t>(references[i]));
    return array;
}

// A slot of 0 means no handle. While the wrapper in the slot is alive it is returned whatever
// klass and owner are passed, so one slot must serve a single class and owner.
ScriptingObjectPtr GetOrCreateTrackedReferenceWrapper(ScriptingGCHandle* slot, ScriptingClassPtr klass, void* owner)
{
    if (*slot != 0)
    {
        if (ScriptingObjectPtr target = ScriptingGCHandleGetTarget(*slot))
            return target;
        // The target is gone, so its handle is released and the slot cleared before a new wrapper
        // is tried; if that fails below, the slot holds 0 and not a freed handle.
        ScriptingGCHandleFree(*slot);
        *slot = 0;
    }
    ScriptingObjectPtr wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    ScriptingFieldPtr field = klass != nullptr ? ScriptingClassGetField(klass, "m_Ptr") : nullptr;
    // The slot is filled only after both the wrapper and its m_Ptr field are there. The field then
    // receives owner as a plain address, which does not keep the owner alive.
    if (wrapper == nullptr || field == nullptr)
        return nullptr;
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + ScriptingFieldGetOffset(field)) = owner;
    *slot = ScriptingGCHandleNew(wrapper);
    return wrapper;
}

namespace
{
// The object model's door to the script wrappers of engine objects.
class BehaviourScriptingObjects : public IScriptingObjects
{
public:
    // The casts in this class lead from the object model's own pointer type to the System::Object
    // pointer that the scripting calls take.
    uint32_t GCHandleNew(::ScriptingObjectPtr object) override
    {
        return ScriptingGCHandleNew(static_cast<System::Object*>(object));
    }
    void GCHandleFree(uint32_t handle) override { ScriptingGCHandleFree(handle); }
    Object* GetCachedPtr(::ScriptingObjectPtr object) override
    {
        return static_cast<Object*>(ScriptingObjectGetCachedPtr(static_cast<System::Object*>(object)));
    }
    void SetCachedPtr(::ScriptingObjectPtr object, Object* native) override
    {
        ScriptingObjectSetCachedPtr(static_cast<System::Object*>(object), native);
    }
    InstanceID GetInstanceID(::ScriptingObjectPtr object) override
    {
        return ScriptingObjectGetInstanceID(static_cast<System::Object*>(object));
    }
};
// The class has no fields, so this one instance can serve all callers.
BehaviourScriptingObjects gBehaviourScriptingObjects;
} // namespace

IScriptingObjects& GetBehaviourScriptingObjects() { return gBehaviourScriptingObjects; }
