/*
 * Adds, creates, removes, destroys and finds components and game objects. Adding has two steps:
 * CollectComponentsToAdd checks the rules and writes a plan with requirements first, then
 * AddComponent produces the planned entries in that order. Destroying a game object deactivates
 * it, marks the hierarchy, gathers the objects children first and deletes them at the end.
 * Everything about script classes is asked through the scripting hooks, and refusals go to an
 * optional error string or to the log. The flag gDisableImmediateDestruction makes immediate
 * destruction of game objects and attached components refuse.
 */
#include "Runtime/ObjectModel/GameObjectUtility.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/PersistentObjectProvider.h"
#include "Runtime/ObjectModel/SceneLogging.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
constexpr const char kEnginePrefix[] = "ZanthEngine.";
// The eleven letters and the dot, without the terminating null. It must change together with the
// string, as both the comparison and the skip in AddComponentByName use it.
constexpr size_t kEnginePrefixLength = 12;
constexpr int kMainCameraTag = 5;

// A plain flag, not a count. With nested users, an inner call that sets it to false also ends the
// outer ban, unless it puts back the value read beforehand with GetDisableImmediateDestruction.
bool gDisableImmediateDestruction = false;

// Replaces the text held so far. A null error means the caller does not want the reason.
void SetError(EngineString* error, const EngineString& text)
{
    if (error != nullptr)
        *error = text;
}

const char* ClassName(int classID) { return Object::ClassIDToString(classID); }

ISceneScripting& Scripts() { return GetISceneScripting(); }

// The script class an entry of the visiting list stands for.
ScriptingClassPtr EntryScriptClass(const ComponentPlanEntry& entry)
{
    // Planned engine components carry no script class, so theirs is looked up by class id. The
    // result can be null, which the caller tests.
    return entry.scriptClass != nullptr ? entry.scriptClass : Scripts().GetClassForClassID(entry.classID);
}

bool ComponentIsOfScriptClass(Component& component, ScriptingClassPtr klass)
{
    // Makes the same choice for a component that exists: a script behaviour is asked for its own
    // class, an engine component is mapped by its class id.
    ScriptingClassPtr own = component.IsScriptBehaviour() ? Scripts().GetBehaviourScriptClass(&component)
                                                          : Scripts().GetClassForClassID(component.GetClassIDBits());
    return own != nullptr && Scripts().IsSubclassOf(own, klass);
}

// The script part of the planning, in three stages: the state of the script asset, the rule
// against multiples, and the required classes. Called by CollectComponentsToAdd after the script's
// own entry is in visiting, and adds the script to addList only at the end.
bool CheckScriptBehaviour(GameObject& gameObject, ScriptingClassPtr scriptClass, ComponentPlanList& addList, ComponentPlanList& visiting,
                          EngineString* error)
{
    ISceneScripting& hooks = Scripts();
    if (Object* asset = hooks.FindScriptAssetForClass(scriptClass))
    {
        int state = hooks.GetScriptAssetState(asset);
        // State 0 passes, as does a class without an asset. The order of the tests picks the
        // message: an editor script in state -5 gets the editor text, but in state -3 the file
        // name text.
        if (state != 0)
        {
            const char* name = asset->GetName();
            const char* format;
            if (state == -3)
                format = "Can't add script behaviour %s. The scripts file name does not match the name of the class "
                         "defined in the script!";
            else if (hooks.IsEditorScript(asset))
                format = "Can't add script behaviour %s because it is an editor script. To attach a script it needs "
                         "to be outside the 'Editor' folder.";
            else if (state == -5)
                format = "Can't add script behaviour %s. The script can't be an interface!";
            else if (state == -4)
                format = "Can't add script behaviour %s. The script class can't be abstract!";
            else if (state == -1)
                format = "Script %s has not finished compilation yet. Please wait until compilation of the script "
                         "has finished and try again.";
            else if (state == -6)
                format = "Can't add script behaviour %s. Generic ScriptBehaviours are not supported!";
            else
                format = "Can't add script behaviour %s. The script needs to derive from ScriptBehaviour!";
            SetError(error, Format(format, name));
            return false;
        }
    }

    // The hook names the class that the limit is tied to, and a behaviour of that class or derived
    // from it blocks the new one. If the ancestor is A, and B and C derive from A, then C is
    // refused on an object holding B.
    if (ScriptingClassPtr ancestor = hooks.GetDisallowMultipleParent(scriptClass))
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component == nullptr || !component->IsScriptBehaviour())
                continue;
            ScriptingClassPtr found = hooks.GetBehaviourScriptClass(component);
            if (found == nullptr || !hooks.IsSubclassOf(found, ancestor))
                continue;
            // The longer text names the ancestor too, which would only repeat the found class when
            // they are the same.
            if (found == ancestor)
                SetError(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                       hooks.GetClassName(scriptClass), gameObject.GetName(), hooks.GetClassName(found)));
            else
                SetError(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!\n"
                                       "A GameObject can only contain one '%s' component",
                                       hooks.GetClassName(scriptClass), gameObject.GetName(), hooks.GetClassName(found),
                                       hooks.GetClassName(ancestor)));
            return false;
        }
    }

    ScriptingClassPtr required[32];
    // The cap keeps the loop inside the array should the hook return a larger number than it was
    // given room for. Requirements after the 32nd are not planned.
    int count = std::min(hooks.GetRequiredClasses(scriptClass, required, 32), 32);
    for (int r = 0; r < count; ++r)
    {
        ScriptingClassPtr requiredClass = required[r];
        if (requiredClass == nullptr)
            continue;
        bool satisfied = false;
        // Planned entries count as present. The script itself is among them, so two scripts that
        // require each other do not recurse without end.
        for (const ComponentPlanEntry& entry : visiting)
        {
            ScriptingClassPtr klass = EntryScriptClass(entry);
            satisfied = satisfied || (klass != nullptr && hooks.IsSubclassOf(klass, requiredClass));
        }
        for (int i = 0; i < gameObject.GetComponentCount() && !satisfied; ++i)
            if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                satisfied = ComponentIsOfScriptClass(*component, requiredClass);
        if (satisfied)
            continue;
        int classID = -1;
        ScriptingClassPtr requiredScript = nullptr;
        int engineID = Object::StringToClassID(hooks.GetClassName(requiredClass));
        // A required class counts as an engine class only when its namespace matches, its name is
        // a known class and that class derives from Component. Otherwise it is looked for among
        // the script assets.
        if (strcasecmp(hooks.GetClassNamespace(requiredClass), "ZanthEngine") == 0 && engineID >= 0 &&
            Object::IsDerivedFrom(engineID, ClassID(Component)))
            classID = engineID;
        else
        {
            Object* asset = hooks.FindScriptAssetForClass(requiredClass);
            // With neither an engine class nor a script asset there is nothing to add, so the
            // requirement is passed over and planning goes on.
            if (asset == nullptr)
                continue;
            classID = ClassID(ScriptBehaviour);
            requiredScript = hooks.GetScriptAssetClass(asset);
        }
        // The recursion puts the required class, and whatever that one needs, into addList ahead
        // of this script. On failure the error has already been set below.
        if (!CheckRequiredClassIsConcrete(gameObject, classID, error) ||
            !CollectComponentsToAdd(gameObject, classID, requiredScript, addList, visiting, error))
            return false;
    }
    addList.push_back(ComponentPlanEntry{ClassID(ScriptBehaviour), scriptClass});
    return true;
}
} // namespace

// ----- adding -----

bool CanAddComponentClass(GameObject& gameObject, int classID)
{
    // Derived classes count as well. The first component of a kind passes this line whatever the
    // multiples rule says.
    if (gameObject.CountDerivedComponents(classID) > 0 && !IsClassAllowedMultiple(classID))
        return false;
    return gameObject.FindConflictingComponent(classID) == nullptr;
}

// An abstract requirement cannot be produced, so the caller is told which concrete classes would
// do, for example "'A' or 'B'". A class without a record passes here.
bool CheckRequiredClassIsConcrete(GameObject& gameObject, int classID, EngineString* error)
{
    const ClassRecord* record = Object::FindClassRecord(classID);
    if (record == nullptr || !record->isAbstract)
        return true;
    DynamicArray<int> concrete(kMemTempAlloc);
    Object::FindAllDerivedClasses(classID, concrete, true);
    EngineString list;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i != 0)
            list += " or ";
        list += "'";
        list += ClassName(concrete[i]);
        list += "'";
    }
    SetError(error, Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                           list.c_str(), gameObject.GetName()));
    return false;
}

// Checks one class against the object and the plan so far, then plans its requirements and finally
// itself. The object gets no component here. After false, both lists may hold part of a plan and
// must not be used.
bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, ComponentPlanList& addList,
                            ComponentPlanList& visiting, EngineString* error)
{
    if (!Object::IsDerivedFrom(classID, ClassID(Component)))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", ClassName(classID)));
        return false;
    }
    if (Component* conflicting = gameObject.FindConflictingComponent(classID))
    {
        SetError(error, Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived "
                               "component!",
                               ClassName(classID), gameObject.GetName(), conflicting->GetClassName()));
        return false;
    }
    const ComponentClassSet& conflicts = FindConflictingComponents(classID);
    // FindConflictingComponent above looks only at what is attached; this looks at what is about
    // to be attached along with it.
    if (!visiting.empty() && !conflicts.empty())
        for (const ComponentPlanEntry& entry : visiting)
            for (int c : conflicts)
                if (Object::IsDerivedFrom(entry.classID, c))
                {
                    SetError(error, Format("Can't add component '%s' to %s because it conflicts with the '%s' derived "
                                           "component!",
                                           ClassName(classID), gameObject.GetName(), ClassName(c)));
                    return false;
                }
    // Conflicts with attached components have already returned above, so a refusal here comes from
    // the rule on multiples and the message fits.
    if (!CanAddComponentClass(gameObject, classID))
    {
        SetError(error, Format("Can't add component '%s' to %s because such a component is already added to the game "
                               "object!",
                               ClassName(classID), gameObject.GetName()));
        return false;
    }
    // Both conditions are needed: a persistent object without this flag, or a flagged one that is
    // not persistent, can still take components.
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & 8))
    {
        SetError(error, Format("Can't add component '%s' to %s because the game object is a generated prefab and can "
                               "only be modified through an AssetPostprocessor.",
                               ClassName(classID), gameObject.GetName()));
        return false;
    }
    const ClassRecord* record = Object::FindClassRecord(classID);
    if (record != nullptr && record->isAbstract)
    {
        SetError(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that "
                               "is derived from '%s' instead.",
                               ClassName(classID), ClassName(classID)));
        return false;
    }
    // Entered before the requirements are walked, which ends cycles: if A requires B and B
    // requires A, planning B finds A here and does not plan it again.
    visiting.push_back(ComponentPlanEntry{classID, scriptClass});

    // Sets are sorted: requirements are planned in increasing id order. Copied, since planning may
    // build the tables' storage anew.
    ComponentClassSet required(FindRequiredComponents(classID));
    required.set_label(kMemTempAlloc);
    for (int r : required)
    {
        // An attached component of a derived class satisfies the requirement too, and so does a
        // planned one below.
        if (gameObject.FindComponentDerivedFrom(r) != nullptr)
            continue;
        bool planned = false;
        for (const ComponentPlanEntry& entry : visiting)
            planned = planned || Object::IsDerivedFrom(entry.classID, r);
        if (planned)
            continue;
        if (!CheckRequiredClassIsConcrete(gameObject, r, error) || !CollectComponentsToAdd(gameObject, r, nullptr, addList, visiting, error))
            return false;
    }
    // A script behaviour is not listed yet: its script class can bring further requirements, which
    // have to go in front of it.
    if (classID != ClassID(ScriptBehaviour))
    {
        addList.push_back(ComponentPlanEntry{classID, scriptClass});
        return true;
    }
    return CheckScriptBehaviour(gameObject, scriptClass, addList, visiting, error);
}

// Returns the component asked for, since it stands last in the plan: X requiring Y gives [Y, X].
// If an entry cannot be produced, the others are still added and nothing already added is taken
// back, so a null result does not mean the object is unchanged.
Component* AddComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, EngineString* error)
{
    ComponentPlanList addList(kMemTempAlloc);
    ComponentPlanList visiting(kMemTempAlloc);
    if (!CollectComponentsToAdd(gameObject, classID, scriptClass, addList, visiting, error))
        return nullptr;
    Component* last = nullptr;
    for (const ComponentPlanEntry& entry : addList)
    {
        // Each entry gets its own string, because SetError overwrites; the texts are then joined
        // in the caller's.
        EngineString local;
        last = AddComponentUnchecked(gameObject, entry.classID, entry.scriptClass, &local);
        if (!local.empty() && error != nullptr)
            *error += local;
    }
    return last;
}

// Skips the planning: requirements, conflicts and multiples are not looked at, so the caller must
// have settled them.
Component* AddComponentUnchecked(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, EngineString* error)
{
    Object* asset = scriptClass != nullptr ? Scripts().FindScriptAssetForClass(scriptClass) : nullptr;
    return ProduceAndAttachComponent(gameObject, classID, scriptClass, asset, error);
}

Component* ProduceAndAttachComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, Object* scriptAsset, EngineString* error)
{
    // Refuses only a second plain Transform. A RectTransform may join a Transform here, as
    // EnsureSingleTransform reduces them to one further down.
    if (classID == ClassID(Transform) && gameObject.FindComponentExactClassID(ClassID(Transform)) != nullptr)
    {
        SetError(error, Format("Can't add a %s component because one is already added.", "Transform"));
        return nullptr;
    }
    Component* component =
        static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (component == nullptr)
    {
        SetError(error, Format("Can't add component because the component '%s' can't be produced.", ClassName(classID)));
        return nullptr;
    }
    // Comes before attaching because AddComponentInternal wakes the component when the object is
    // active, and it should not wake with values that were never reset.
    component->Reset();
    gameObject.AddComponentInternal(component);
    if (classID == ClassID(ScriptBehaviour))
    {
        InstanceID id = component->GetInstanceID();
        // The script is named either by its asset or, when there is none, by its class; the two
        // are not passed together.
        Scripts().BindScript(component, scriptAsset, scriptAsset != nullptr ? nullptr : scriptClass);
        // The script's own awakening may have destroyed it.
        if (Object::IDToPointerNoLock(id) != component)
            return nullptr;
    }
    component->Reset();
    component->SmartReset();
    // The kind just added wins over the other kind: a new RectTransform takes the place, children
    // and local values of the old Transform, which is destroyed. Force is set so that this also
    // holds on persistent objects.
    if (classID == ClassID(Transform) || classID == ClassID(RectTransform))
        gameObject.EnsureSingleTransform(classID == ClassID(Transform), true);
    // Comes after the resets and the transform merge, so the component awakes with its final
    // values and links.
    component->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return component;
}

// Engine classes go before scripts of the same name. The prefix is cut off first, so
// "ZanthEngine.Camera" and "Camera" ask for the same class, and the script lookup also gets the
// short name.
Component* AddComponentByName(GameObject& gameObject, const char* name, EngineString* error)
{
    if (std::strncmp(name, kEnginePrefix, kEnginePrefixLength) == 0)
        name += kEnginePrefixLength;
    int classID = Object::StringToClassID(name);
    if (classID >= 0 && Object::IsDerivedFrom(classID, ClassID(Component)))
        return AddComponent(gameObject, classID, nullptr, error);
    if (Object* asset = Scripts().FindScriptAssetByName(name))
        return AddComponent(gameObject, ClassID(ScriptBehaviour), Scripts().GetScriptAssetClass(asset), error);
    // A name that is a known class but no component gets a different text from one that is not
    // known at all.
    if (classID < 0)
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", name));
    else
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

void AddComponentsByNameV(GameObject& gameObject, const char* firstName, va_list names)
{
    // The list ends at the first null pointer, and a caller that leaves it out makes va_arg read
    // past its arguments. A null firstName adds nothing.
    for (const char* name = firstName; name != nullptr; name = va_arg(names, const char*))
    {
        EngineString error;
        // One failure does not stop the names after it. Null with an empty text is possible and
        // not logged: a script may have destroyed itself while it was being bound.
        if (AddComponentByName(gameObject, name, &error) == nullptr && !error.empty())
            ZANTH_SCENE_ERROR(error.c_str(), &gameObject);
    }
}

void AddComponentsByName(GameObject& gameObject, const char* firstName, ...)
{
    va_list names;
    va_start(names, firstName);
    AddComponentsByNameV(gameObject, firstName, names);
    va_end(names);
}

namespace
{
// Shared body of the creating functions. The instance id is assigned before anything else is done
// with the object, and the components come last, when name, hide flags and activity are set.
GameObject& CreateGameObjectV(const char* name, bool activate, int hideFlags, bool setHideFlags,
                              const char* firstComponent, va_list names)
{
    GameObject* gameObject = ZANTH_NEW(GameObject, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(gameObject);
    if (setHideFlags)
        gameObject->SetHideFlags(hideFlags);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // Activation goes before the components, so each one is added to an active object and woken as
    // it is attached.
    if (activate)
        gameObject->Activate();
    AddComponentsByNameV(*gameObject, firstComponent, names);
    return *gameObject;
}
} // namespace

// The component names must end with a null pointer, also when there are none. The object is active
// on return, unless a component changed that while it was added.
GameObject& CreateGameObject(const char* name, const char* firstComponent, ...)
{
    va_list names;
    va_start(names, firstComponent);
    GameObject& gameObject = CreateGameObjectV(name, true, 0, false, firstComponent, names);
    va_end(names);
    return gameObject;
}

GameObject& CreateGameObjectWithHideFlags(const char* name, int activate, int hideFlags, const char* firstComponent, ...)
{
    va_list names;
    va_start(names, firstComponent);
    // Only the value 1 activates; other nonzero values leave the object inactive.
    GameObject& gameObject = CreateGameObjectV(name, activate == 1, hideFlags, true, firstComponent, names);
    va_end(names);
    return gameObject;
}

GameObject& CreateGameObjectWithName(const char* name)
{
    // A null name gets the default, while an empty string is used as given. The last argument ends
    // the list of component names.
    return CreateGameObject(name != nullptr ? name : "New Game Object", "Transform", nullptr);
}

// ----- removing and destroying -----

void SetDisableImmediateDestruction(bool disable) { gDisableImmediateDestruction = disable; }
bool GetDisableImmediateDestruction() { return gDisableImmediateDestruction; }

// False can come without a text, when the component has no game object or is not in its list, so
// callers must test the error for being empty before they log it.
bool CanRemoveComponent(Component& component, EngineString* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    // Tests the exact class: a RectTransform gets past this point and is refused by
    // DestroyComponentImmediate instead.
    if (component.GetClassIDBits() == ClassID(Transform))
    {
        SetError(error, Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                               "please call 'Destroy' on the game object instead. Destroying the transform component "
                               "is not allowed.",
                               gameObject->GetName()));
        return false;
    }
    int exact = component.GetClassIDBits();
    ScriptingClassPtr scriptClass = component.IsScriptBehaviour() ? Scripts().GetBehaviourScriptClass(&component) : nullptr;
    EngineString dependents;
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* b = gameObject->GetComponentPtrAtIndex(i);
        if (b == nullptr)
            continue;
        const ComponentClassSet& required = FindRequiredComponents(b->GetClassIDBits());
        // The binary search relies on the required sets being sorted. It looks for the component's
        // exact class id.
        if (std::binary_search(required.begin(), required.end(), exact))
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += b->GetClassName();
        }
        // The component counts itself, so 1 means it is the last of its kind. For scripts the
        // class id says too little, as all of them share it, and the script class has to match as
        // well.
        if (exact == ClassID(ScriptBehaviour))
            sameKind += b->GetClassIDBits() == exact && scriptClass != nullptr &&
                        Scripts().GetBehaviourScriptClass(b) == scriptClass;
        else
            sameKind += b->GetClassIDBits() == exact;
    }
    // Dependents block only the removal of the last one: with two X and a Y requiring X, the first
    // X may go and the second may not.
    if (!dependents.empty() && sameKind < 2)
    {
        SetError(error, Format("Can't remove %s because %s depends on it", GetComponentDisplayName(component).c_str(),
                               dependents.c_str()));
        return false;
    }
    // Clears text left from an earlier call, so that after true the string is empty.
    if (error != nullptr)
        error->clear();
    return true;
}

namespace
{
const char kMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectActivating[] = "Cannot destroy GameObject while it is being activated or deactivated.";

// A transform destroyed on its own (with force) must not leave its father's child list or its
// children's father references pointing at freed memory: the children become roots keeping their world
// pose, and the transform leaves its father.
void DetachTransformFromHierarchy(Transform& transform)
{
    // Goes from the end of the list. Every turn must shorten it or the loop would not end: a
    // successful SetParent takes the child out, and for an empty slot or a refusal the entry is
    // popped by hand.
    while (transform.GetChildCount() > 0)
    {
        Transform* child = transform.GetChildPtr(transform.GetChildCount() - 1);
        if (child == nullptr || !child->SetParent(nullptr, Transform::kWorldPositionStays))
        {
            if (child != nullptr)
                child->SetParentInternal(nullptr);
            transform.GetChildrenInternal().pop_back();
        }
    }
    transform.RemoveFromParent(true);
    transform.SetParentInternal(nullptr);
}

// A row of refusals followed by the removal itself. Force skips CanRemoveComponent only; the flag,
// the destroying and activating states and the RectTransform rule hold for forced calls too.
void DestroyComponentImmediate(Component& component, bool force)
{
    if (component.IsScriptBehaviour() && Scripts().IsBeingDestroyed(&component))
    {
        ZANTH_SCENE_ERROR(kMultipleTimes, static_cast<const Object*>(nullptr));
        return;
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    // Without a game object there is no list to leave and nothing to deactivate, so the component
    // goes at once, even while immediate destruction is disabled.
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        Object::DestroyObject(&component);
        return;
    }
    if (gDisableImmediateDestruction)
    {
        ZANTH_SCENE_ERROR("Destroying components immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          &component);
        return;
    }
    if (gameObject->IsDestroying())
    {
        ZANTH_SCENE_ERROR(kMultipleTimes, static_cast<const Object*>(nullptr));
        return;
    }
    if (gameObject->IsActivating())
    {
        ZANTH_SCENE_ERROR("Cannot destroy Component while GameObject is being activated or deactivated.", &component);
        return;
    }
    if (!force)
    {
        EngineString error;
        if (!CanRemoveComponent(component, &error))
        {
            if (!error.empty())
                ZANTH_SCENE_ERROR(error.c_str(), &component);
            return;
        }
    }
    // Stands outside the force test, so a RectTransform is refused even then, while a forced call
    // may destroy a plain Transform.
    if (component.GetClassIDBits() == ClassID(RectTransform))
    {
        EngineString text = Format("Can't destroy RectTransform component of '%s'. If you want to destroy the game "
                                   "object, please call 'Destroy' on the game object instead. Destroying the "
                                   "RectTransform component is not allowed.",
                                   gameObject->GetName());
        ZANTH_SCENE_ERROR(text.c_str(), &component);
        return;
    }
    InstanceID id = component.GetInstanceID();
    // Script code below may destroy the component itself: the id tells.
    if (gameObject->IsActive())
    {
        component.Deactivate(2);
        if (Object::IDToPointerNoLock(id) != &component)
            return;
    }
    component.WillDestroyComponent();
    if (Object::IDToPointerNoLock(id) != &component)
        return;
    // Only a forced call arrives here with a Transform, since CanRemoveComponent refuses it.
    if (component.GetClassIDBits() == ClassID(Transform))
        DetachTransformFromHierarchy(static_cast<Transform&>(component));
    // Looked up only now, because the callbacks above may have changed the list and an earlier
    // index could point at another component.
    int index = gameObject->GetComponentIndex(&component);
    if (index < 0)
        ZANTH_SCENE_ERROR("Component Removing internal failure", &component);
    else
        gameObject->RemoveComponentAtIndex(index);
    Object::DestroyObject(&component);
}

// The marking pass, parents before children. An object that is activating is left unmarked
// together with its subtree, and CollectForDestruction makes the same cut.
void MarkForDestruction(GameObject& gameObject, size_t& count)
{
    if (gameObject.IsActivating())
    {
        ZANTH_SCENE_ERROR(kGameObjectActivating, &gameObject);
        return;
    }
    gameObject.WillDestroyGameObject();
    // One for each component and one for the game object: a root with 3 components and two
    // children with 1 each gives 4 + 2 + 2 = 8. It is used only to reserve the list.
    count += size_t(gameObject.GetComponentCount()) + 1;
    if (Transform* transform = gameObject.GetTransformComponent())
        for (int i = 0; i < transform->GetChildCount(); ++i)
            if (Transform* child = transform->GetChildPtr(i))
                if (GameObject* childObject = child->GetGameObjectPtr())
                    MarkForDestruction(*childObject, count);
}

// A null comes from an entry whose component does not resolve, and is left out. A persistent
// object is released by the provider and loses its flag before it is listed, so the list holds no
// persistent objects.
void AppendObjectForDestruction(Object* object, DynamicArray<Object*>& list)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        GetIPersistentObjectProvider().MakeObjectUnpersistent(object->GetInstanceID(), 0);
        object->SetIsPersistent(false);
    }
    list.push_back(object);
}

// Gathers from the leaves up: for a root R with a child C the list reads C's components, C, R's
// components, R. A game object therefore always comes after its own components.
void CollectForDestruction(GameObject& gameObject, DynamicArray<Object*>& list)
{
    Transform* transform = gameObject.GetTransformComponent();
    if (gameObject.IsActivating())
    {
        // Left unmarked by the marking pass: it and its subtree survive as a root of their own.
        if (transform != nullptr)
            transform->RemoveFromParent(true);
        ZANTH_SCENE_ERROR(kGameObjectActivating, &gameObject);
        return;
    }
    if (transform != nullptr)
    {
        // A child found activating leaves this child list: walk a copy.
        DynamicArray<GameObject*> children(kMemTempAlloc);
        for (int i = 0; i < transform->GetChildCount(); ++i)
            if (Transform* child = transform->GetChildPtr(i))
                if (GameObject* childObject = child->GetGameObjectPtr())
                    children.push_back(childObject);
        for (GameObject* childObject : children)
            CollectForDestruction(*childObject, list);
    }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        AppendObjectForDestruction(gameObject.GetComponentPtrAtIndex(i), list);
    AppendObjectForDestruction(&gameObject, list);
}
} // namespace

// The order matters. Deactivation runs while the whole hierarchy still exists, marking tells the
// components before links are cut, and the root leaves its father so that no child entry there
// points at a deleted transform. Deletion waits until the list is complete, as the collecting walk
// reads the transforms it lists.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(3);
    size_t count = 0;
    MarkForDestruction(gameObject, count);
    if (Transform* transform = gameObject.GetTransformComponent())
        transform->RemoveFromParent(true);
    DynamicArray<Object*> list(kMemTempAlloc);
    list.reserve(count);
    CollectForDestruction(gameObject, list);
    // Object creation stays locked until the last object of the list is gone. Each object is
    // unregistered before it is deleted.
    LockObjectCreation();
    for (Object* object : list)
        if (object != nullptr)
        {
            Object::UnregisterObject(object);
            Object::DeleteObject(object);
        }
    UnlockObjectCreation();
}

// Sorts by kind: components and game objects have their own paths, asset bundles are refused and
// the rest is destroyed directly. Force has a meaning for components only.
void DestroyObjectImmediate(Object* object, bool force)
{
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom<Component>())
    {
        DestroyComponentImmediate(*static_cast<Component*>(object), force);
        return;
    }
    if (object->IsDerivedFrom<GameObject>())
    {
        GameObject& g = *static_cast<GameObject*>(object);
        if (gDisableImmediateDestruction)
        {
            ZANTH_SCENE_ERROR("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                              "animation event callbacks or OnValidate. You must use Destroy instead.",
                              &g);
            return;
        }
        if (g.IsDestroying())
        {
            ZANTH_SCENE_ERROR(kMultipleTimes, static_cast<const Object*>(nullptr));
            return;
        }
        Transform* transform = g.GetTransformComponent();
        Transform* father = transform != nullptr ? transform->GetParent() : nullptr;
        GameObject* fatherObject = father != nullptr ? father->GetGameObjectPtr() : nullptr;
        // The father is asked too, because destroying this object takes an entry out of the
        // father's child list.
        if (g.IsActivating() || (fatherObject != nullptr && fatherObject->IsActivating()))
        {
            ZANTH_SCENE_ERROR(kGameObjectActivating, &g);
            return;
        }
        DestroyGameObjectHierarchy(g);
        return;
    }
    if (Object::IsDerivedFrom(object->GetClassIDBits(), ClassID(AssetBundle)))
    {
        ZANTH_SCENE_ERROR("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy "
                          "an asset bundle.",
                          object);
        return;
    }
    Object::DestroyObject(object);
}

// Sends from a snapshot of ids, not pointers, because a handler may destroy or deactivate objects
// that are still to come. Each id is resolved and tested again just before its turn. Objects
// created or activated meanwhile do not get the message.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data)
{
    DynamicArray<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID(GameObject), &objects, false);
    DynamicArray<InstanceID> ids(kMemTempAlloc);
    for (Object* object : objects)
        if (static_cast<GameObject*>(object)->IsActive())
            ids.push_back(object->GetInstanceID());
    // Fixes the order of delivery to increasing instance id, whatever order the search returned.
    std::sort(ids.begin(), ids.end());
    for (InstanceID id : ids)
    {
        GameObject* gameObject = ObjectCast<GameObject>(Object::IDToPointerNoLock(id));
        if (gameObject != nullptr && gameObject->IsActive())
            gameObject->SendMessageAny(message, data);
    }
}

// ----- finding -----

void FindGameObjectsWithTag(int tag, DynamicArray<GameObject*>& out)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return;
    // The list is a ring whose head carries no data, so the walk ends on coming back to the head.
    // Only active objects with a nonzero tag are linked here, so asking for tag 0 finds nothing.
    // Matches are appended to whatever out already holds.
    for (GameObjectListNode* node = lists->tagged.next; node != &lists->tagged; node = node->next)
        if (node->data->GetTag() == tag)
            out.push_back(node->data);
}

Component* FindMainCamera()
{
    DynamicArray<GameObject*> cameras(kMemTempAlloc);
    FindGameObjectsWithTag(kMainCameraTag, cameras);
    for (GameObject* gameObject : cameras)
    {
        Component* camera = gameObject->FindComponentExactClassID(ClassID(Camera));
        Behaviour* behaviour = ObjectCast<Behaviour>(camera);
        // A disabled camera is passed over and the search goes on with the next tagged object. A
        // camera that is no Behaviour has no enabled state and is accepted.
        if (camera != nullptr && (behaviour == nullptr || behaviour->GetEnabled()))
            return camera;
    }
    return nullptr;
}

// For script behaviours the class id alone would match every script, so the asset decides, and
// without one the answer is null. The first match in list order wins, derived script classes
// included.
Component* FindComponent(GameObject& gameObject, int classID, Object* scriptAsset)
{
    if (classID != ClassID(ScriptBehaviour))
        return gameObject.FindComponentDerivedFrom(classID);
    if (scriptAsset == nullptr)
        return nullptr;
    ScriptingClassPtr klass = Scripts().GetScriptAssetClass(scriptAsset);
    if (klass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsScriptBehaviour())
            continue;
        ScriptingClassPtr own = Scripts().GetBehaviourScriptClass(component);
        if (own != nullptr && Scripts().IsSubclassOf(own, klass))
            return component;
    }
    return nullptr;
}

// Begins with the object itself and climbs until a father is missing. The class must match
// exactly, unlike the derived match in FindComponent.
Component* FindComponentInParents(GameObject& gameObject, int classID)
{
    for (GameObject* walk = &gameObject; walk != nullptr;)
    {
        if (Component* component = walk->FindComponentExactClassID(classID))
            return component;
        Transform* transform = walk->GetTransformComponent();
        Transform* father = transform != nullptr ? transform->GetParent() : nullptr;
        walk = father != nullptr ? father->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID, DynamicArray<Component*>& out)
{
    // Matches on the class id stored in the entry, so only matching components are resolved. An
    // object's own components come before those of its children.
    if (includeInactive || gameObject.IsActive())
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            if (Object::IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), classID))
                out.push_back(gameObject.GetComponentPtrAtIndex(i));
    // The walk goes down even from an inactive object, but without includeInactive that yields
    // nothing, as a child is active only under an active father.
    if (Transform* transform = gameObject.GetTransformComponent())
        for (int i = 0; i < transform->GetChildCount(); ++i)
            if (Transform* child = transform->GetChildPtr(i))
                if (GameObject* childObject = child->GetGameObjectPtr())
                    CollectComponentsInChildren(*childObject, includeInactive, classID, out);
}

// Takes inactive objects as well, and leaves out derived classes.
void CollectComponentsOfExactClassInChildren(GameObject& gameObject, int classID, DynamicArray<Component*>& out)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == classID)
            out.push_back(gameObject.GetComponentPtrAtIndex(i));
    if (Transform* transform = gameObject.GetTransformComponent())
        for (int i = 0; i < transform->GetChildCount(); ++i)
            if (Transform* child = transform->GetChildPtr(i))
                if (GameObject* childObject = child->GetGameObjectPtr())
                    CollectComponentsOfExactClassInChildren(*childObject, classID, out);
}

// An engine object named Main of class Camera gives "Main (ZanthEngine.Camera)". Scripts use their
// full class name, without the engine prefix.
EngineString GetObjectDisplayName(Object* object)
{
    if (object == nullptr)
        return EngineString("null");
    EngineString typeName;
    if (object->IsScriptBehaviour())
        typeName = Scripts().GetClassFullName(Scripts().GetBehaviourScriptClass(object));
    else
    {
        typeName = kEnginePrefix;
        typeName += object->GetClassName();
    }
    return Format("%s (%s)", object->GetName(), typeName.c_str());
}

// The short form, without the object's name, as used in the refusal text of CanRemoveComponent: a
// script class Mover gives "Mover (Script)".
EngineString GetComponentDisplayName(Component& component)
{
    if (component.IsScriptBehaviour())
    {
        EngineString name(Scripts().GetClassName(Scripts().GetBehaviourScriptClass(&component)));
        name += " (Script)";
        return name;
    }
    return EngineString(component.GetClassName());
}

Object* CastToScriptBehaviour(Object* object)
{
    return object != nullptr && Object::IsDerivedFrom(object->GetClassIDBits(), ClassID(ScriptBehaviour)) ? object
                                                                                                          : nullptr;
}
