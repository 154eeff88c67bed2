#pragma once

#include <cstdarg>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/SceneHooks.h"

class Object;
class Component;
class GameObject;
struct MessageIdentifier;
struct MessageData;

// ----- adding components and creating game objects -----

// One planned component: an engine class, or a script behaviour (114) with its script class.
struct ComponentPlanEntry
{
    int classID;
    ScriptingClassPtr scriptClass;
};
typedef DynamicArray<ComponentPlanEntry> ComponentPlanList;

// Checks the whole request against the component rules and the script attributes, then creates every
// missing requirement before the requested component. Returns the requested component, or null with
// the first refusal in error (when given).
Component* AddComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, EngineString* error);
// By class name (an optional "ZanthEngine." prefix is skipped), else by script class name.
Component* AddComponentByName(GameObject& gameObject, const char* name, EngineString* error);
// AddComponentByName for each name until a null; failures are logged as errors and skipped.
void AddComponentsByName(GameObject& gameObject, const char* firstName, ...);
void AddComponentsByNameV(GameObject& gameObject, const char* firstName, va_list names);
// A new active game object with the named components (names end with a null).
GameObject& CreateGameObject(const char* name, const char* firstComponent, ...);
// The same with hide flags set before Reset, activated only when activate is 1.
GameObject& CreateGameObjectWithHideFlags(const char* name, int activate, int hideFlags, const char* firstComponent, ...);
// A game object named name (or "New Game Object" for null) with a Transform as its only component.
GameObject& CreateGameObjectWithName(const char* name);

// The plan of AddComponent: appends to the add list in creation order (requirements first).
bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                            ComponentPlanList& addList, ComponentPlanList& visiting, EngineString* error);
// An abstract required class fails with the list of its concrete classes.
bool CheckRequiredClassIsConcrete(GameObject& gameObject, int classID, EngineString* error);
// ProduceAndAttachComponent with the script asset registered for the script class.
Component* AddComponentUnchecked(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, EngineString* error);
// Creates and attaches one component without rule checks.
Component* ProduceAndAttachComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                     Object* scriptAsset, EngineString* error);
// False when a component of the class exists and the class is not allowed multiple, or one conflicts.
bool CanAddComponentClass(GameObject& gameObject, int classID);

// ----- removing components, destroying objects -----

// Set by physics and animation callbacks into scripts: immediate destruction is refused meanwhile.
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();
// Destroys an object now, or refuses with a logged error; null is ignored.
void DestroyObjectImmediate(Object* object, bool force = false);
// Whether the component may be removed; error holds the refusal.
bool CanRemoveComponent(Component& component, EngineString* error);
// Destroys a game object, its components and all descendants: children's subtrees first, then each
// game object's components in list order, then the game object.
void DestroyGameObjectHierarchy(GameObject& gameObject);
// The message to every active game object, in ascending instance-id order.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data);

// ----- finding -----

// The active game objects of the tagged list whose tag equals the value, in list order.
void FindGameObjectsWithTag(int tag, DynamicArray<GameObject*>& out);
// The enabled Camera of the first game object tagged "MainCamera" (tag 5) that has one, else null.
Component* FindMainCamera();
// The first component derived from the class; for script behaviours the first of the asset's class.
Component* FindComponent(GameObject& gameObject, int classID, Object* scriptAsset);
// The component of exactly the class on the game object or the nearest ancestor's.
Component* FindComponentInParents(GameObject& gameObject, int classID);
// Components derived from the class, depth first in child order (inactive ones only when asked).
void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                                 DynamicArray<Component*>& out);
void CollectComponentsOfExactClassInChildren(GameObject& gameObject, int classID, DynamicArray<Component*>& out);

// "null", or "name (ZanthEngine.ClassName)" (a script behaviour shows its script class's full name).
EngineString GetObjectDisplayName(Object* object);
// The class name; for a script behaviour its script class name and " (Script)".
EngineString GetComponentDisplayName(Component& component);
// The object when its class derives from ScriptBehaviour, else null.
Object* CastToScriptBehaviour(Object* object);
