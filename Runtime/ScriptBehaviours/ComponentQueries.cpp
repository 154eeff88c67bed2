/*
 * Looks up the components of a game object by managed type and hands them to script code as a
 * single wrapper, a new array or the refilled contents of an existing list. A class first becomes
 * a search key, which is an engine class id or, failing that, the managed class itself. The array
 * and list queries collect native pointers in temporary storage and make wrappers once the count
 * is known; the single-component queries return at the first match and use no collector. The three
 * functions at the end are separate from this and translate a behaviour's enabled flag to and from
 * an animated float.
 */
#include "Runtime/ScriptBehaviours/ComponentQueries.h"

#include <cstring>

#include "Platform/ScriptRuntime/Object.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// classID picks the test: from 0 up, components are compared by engine class id and klass is not
// read; at -1 klass is compared with the script class of each behaviour.
struct SearchKey
{
    int classID = -1;                  // engine class, or -1
    ScriptingClassPtr klass = nullptr; // script class when classID is -1
};

// The look-up is exact, so a script class does not take the id of an engine class it derives from.
// A null class gives a key that matches nothing; without a manager the key falls back to the
// script class test.
SearchKey KeyFor(ScriptingClassPtr klass)
{
    SearchKey key;
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    key.classID = manager != nullptr && klass != nullptr ? manager->GetClassIDForScriptingClassExact(klass) : -1;
    key.klass = klass;
    return key;
}

// classID must be the id of this same component, since the cast below relies on it.
bool Matches(const SearchKey& key, int classID, Component* component)
{
    if (key.classID >= 0)
    {
        // These two match on the exact id only. For other engine classes a component of a derived
        // class matches as well, so a query for a base class finds its subclasses.
        if (key.classID == ClassID(Camera) || key.classID == ClassID(Animation))
            return classID == key.classID;
        return Object::IsDerivedFrom(classID, key.classID);
    }
    // This check is what makes the downcast below valid: a component with another id must not
    // reach it.
    if (classID != ClassID(ScriptBehaviour) || key.klass == nullptr)
        return false;
    ScriptingClassPtr own = static_cast<ScriptBehaviour*>(component)->GetScriptClass();
    return own != nullptr && ScriptingClassIsSubclassOf(own, key.klass);
}

typedef DynamicArray<Component*> Collector;

// Appends the matches of one object (all of them, or the first only); false when it stopped early.
bool SearchObject(GameObject& gameObject, const SearchKey& key, bool includeInactive, bool firstOnly, Collector& out)
{
    // An inactive object adds nothing but still returns true, because false is kept for a search
    // that stopped at its first match.
    if (!includeInactive && !gameObject.IsActive())
        return true;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && Matches(key, gameObject.GetComponentClassIDAtIndex(i), component))
        {
            out.push_back(component);
            if (firstOnly)
                return false;
        }
    }
    return true;
}

// Results come in depth-first order: the object's own components, then each child's whole subtree
// in child order. An inactive object is skipped by SearchObject, but the walk still goes on to its
// children, which are tested for themselves.
void SearchChildren(GameObject& gameObject, const SearchKey& key, bool includeInactive, Collector& out)
{
    SearchObject(gameObject, key, includeInactive, false, out);
    Transform* transform = gameObject.GetTransformComponent();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildCount(); ++i)
        if (Transform* child = transform->GetChildPtr(i))
            if (GameObject* childObject = child->GetGameObjectPtr())
                SearchChildren(*childObject, key, includeInactive, out);
}

// Begins with the object itself and goes upwards, so the nearest matches come first. An inactive
// object on the way does not end the walk.
void SearchParents(GameObject& gameObject, const SearchKey& key, bool includeInactive, Collector& out)
{
    for (GameObject* walk = &gameObject; walk != nullptr;)
    {
        SearchObject(*walk, key, includeInactive, false, out);
        Transform* transform = walk->GetTransformComponent();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        walk = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
}

// Collects the matches into out and returns the element class for a result array. reverse counts
// only together with recursive; alone it leaves the search on the single object.
ScriptingClassPtr FindComponentsForType(GameObject& gameObject, ScriptingClassPtr klass, bool isGenericTypeArray,
                                        bool recursive, bool includeInactive, bool reverse, Collector& out)
{
    SearchKey key = KeyFor(klass);
    if (recursive && reverse)
        SearchParents(gameObject, key, includeInactive, out);
    else if (recursive)
        SearchChildren(gameObject, key, includeInactive, out);
    else
        SearchObject(gameObject, key, includeInactive, false, out);
    if (isGenericTypeArray)
        return klass;
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    return manager != nullptr ? manager->GetClassForClassID(ClassID(Component)) : nullptr;
}

// Gives direct access to a managed field at its offset from the object's start. T must have the
// field's real type and size, since nothing checks it, and field must not be null.
template<class T>
T& FieldOf(ScriptingObjectPtr object, ScriptingFieldPtr field)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

// The first match of an engine class on the object.
__attribute__((noinline)) ScriptingObjectPtr FirstComponentOfEngineClass(GameObject& gameObject, const SearchKey& key)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && Matches(key, gameObject.GetComponentClassIDAtIndex(i), component))
            return ObjectToScriptingObject(component);
    }
    return nullptr;
}

// A behaviour whose script class derives from the one asked for.
__attribute__((noinline)) bool DerivesFrom(ScriptBehaviour* behaviour, ScriptingClassPtr klass)
{
    ScriptingClassPtr own = behaviour->GetScriptClass();
    // The equality test spares the common case a walk up the parent classes, and the null test
    // covers a behaviour that has no script class.
    return own == klass || (own != nullptr && ScriptingClassIsSubclassOf(own, klass));
}

// The first match on the object; inline in both entries, a query by type being one call less.
inline ScriptingObjectPtr FirstComponentOfClass(GameObject& gameObject, ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    // Most queries name the class of the object's first script behaviour: its instance is the answer
    // without the class-id look-up. An instance is of a script class (ScriptBehaviour or below), which
    // no engine component before it can match.
    for (int i = 0, count = gameObject.GetComponentCount(); i < count; ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID(ScriptBehaviour))
            continue;
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        ScriptingObjectPtr instance = component != nullptr ? static_cast<ScriptBehaviour*>(component)->GetInstance() : nullptr;
        if (instance != nullptr && instance->klass == klass)
            return instance;
        // Only the first script behaviour is tried here. Going on could put a later exact match
        // ahead of an earlier derived one: with components Derived, Base and a query for Base, the
        // answer has to be Derived, which the ordered search below finds.
        break;
    }
    SearchKey key = KeyFor(klass);
    // An id of 0 or more means an engine class; the loop below is for script classes alone.
    if (key.classID >= 0)
        return FirstComponentOfEngineClass(gameObject, key);
    // A script class: only script behaviours can match, and most queries name the component's own
    // class, which needs no walk up its parents.
    for (int i = 0, count = gameObject.GetComponentCount(); i < count; ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID(ScriptBehaviour))
            continue;
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        ScriptBehaviour* behaviour = static_cast<ScriptBehaviour*>(component);
        // The behaviour's instance is its wrapper: of exactly the class asked for, it is the answer.
        ScriptingObjectPtr instance = behaviour->GetInstance();
        if (instance != nullptr && instance->klass == klass)
            return instance;
        // Also reached by a behaviour that has no instance yet, so it is judged by its script
        // class and its wrapper is obtained afterwards.
        if (DerivesFrom(behaviour, klass))
            return ObjectToScriptingObject(component);
    }
    return nullptr;
}
} // namespace

// Unlike the query by type object, a null class raises nothing here and gives null.
ScriptingObjectPtr GetComponentByClass(GameObject& gameObject, ScriptingClassPtr klass)
{
    return FirstComponentOfClass(gameObject, klass);
}

ScriptingObjectPtr GetComponentByType(GameObject& gameObject, ScriptingSystemTypeObjectPtr type)
{
    if (type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    return FirstComponentOfClass(gameObject, ScriptingClassFromTypeObject(type));
}

ScriptingArrayPtr GetComponentsByType(GameObject& gameObject, ScriptingSystemTypeObjectPtr type, bool isGenericTypeArray,
                                      bool recursive, bool includeInactive, bool reverse)
{
    Collector found(kMemTempAlloc);
    // Up to ten matches fit without the collector growing.
    found.reserve(10);
    ScriptingClassPtr element = FindComponentsForType(gameObject, ScriptingClassFromTypeObject(type), isGenericTypeArray,
                                                      recursive, includeInactive, reverse, found);
    // The array has exactly the number of matches, so a search that finds nothing returns an empty
    // array and not null.
    ScriptingArrayPtr array = ScriptingArrayNew(element, sizeof(void*), int(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArraySetElement(array, int(i), reinterpret_cast<uintptr_t>(ObjectToScriptingObject(found[i])));
    return array;
}

// Writes straight into the list's private fields instead of calling its Add method, so the steps
// below have to keep the array, size and version consistent themselves.
void GetComponentsForList(GameObject& gameObject, ScriptingSystemTypeObjectPtr searchType,
                          ScriptingSystemTypeObjectPtr listElementType, bool recursive, bool includeInactive,
                          bool reverse, ScriptingObjectPtr resultList)
{
    if (resultList == nullptr)
        RaiseArgumentException("The results list cannot be null");
    Collector found(kMemTempAlloc);
    found.reserve(10);
    // The returned element class is not needed, as the list brings its own element type; passing
    // true merely skips the look-up of the Component class.
    FindComponentsForType(gameObject, ScriptingClassFromTypeObject(searchType), true, recursive, includeInactive, reverse,
                          found);
    // The same list class comes again and again (the UI asks this of every graphic it rebuilds): its
    // fields are looked up by name once.
    struct ListFields
    {
        ScriptingClassPtr klass = nullptr;
        ScriptingFieldPtr items = nullptr, size = nullptr, version = nullptr;
    };
    // One entry per thread, replaced when the list class changes. Lists of classes A, A, B, A cost
    // three look-ups: the second A reuses the entry and the last A has to fill it again.
    static thread_local ListFields s_Last;
    ScriptingClassPtr listClass = ScriptingObjectGetClass(resultList);
    if (s_Last.klass != listClass)
        s_Last = {listClass, GetGenericListItemsField(listClass), ScriptingClassGetField(listClass, "_size"),
                  ScriptingClassGetField(listClass, "_version")};
    ScriptingFieldPtr itemsField = s_Last.items;
    ScriptingFieldPtr sizeField = s_Last.size;
    ScriptingFieldPtr versionField = s_Last.version;
    if (itemsField == nullptr || sizeField == nullptr || versionField == nullptr)
        RaiseArgumentException("The results list cannot be null");
    // A reference into the managed object, so assigning to it below replaces the list's own array.
    ScriptingArrayPtr& items = FieldOf<ScriptingArrayPtr>(resultList, itemsField);
    int count = int(found.size());
    // The array grows but never shrinks: with 6 matches a capacity of 4 is replaced by one of
    // exactly 6, while a capacity of 16 is kept.
    if (ScriptingArrayLength(items) < count)
        items = ScriptingArrayNew(ScriptingClassFromTypeObject(listElementType), sizeof(void*), count);
    int length = ScriptingArrayLength(items);
    // Runs over the whole capacity, not just the matches. With a capacity of 8 and 3 matches,
    // slots 3 to 7 are cleared, so that entries from an earlier fill do not keep their objects
    // reachable.
    for (int i = 0; i < length; ++i)
        ScriptingArraySetElement(items, i, i < count ? reinterpret_cast<uintptr_t>(ObjectToScriptingObject(found[i])) : 0);
    FieldOf<int32_t>(resultList, sizeField) = count;
    // List enumerators compare this number, so one that was started before the refill notices that
    // the contents changed.
    FieldOf<int32_t>(resultList, versionField) += 1;
}

float ScriptBehaviourBindingGetValue(Behaviour& behaviour)
{
    return behaviour.GetEnabled() ? 1.0f : 0.0f;
}

void ScriptBehaviourBindingSetValue(Behaviour& behaviour, float value)
{
    // Values from -0.001 to 0.001 count as off, which absorbs rounding in an animated curve; 0.5
    // and -1 both switch the behaviour on.
    behaviour.SetEnabled(value > 0.001f || value < -0.001f);
}

bool ScriptBehaviourBindingGenerate(const char* attribute, bool isObjectCurve)
{
    // Accepts only a float curve on exactly this attribute name; object curves and a null name are
    // refused.
    return !isObjectCurve && attribute != nullptr && std::strcmp(attribute, "m_Enabled") == 0;
}
