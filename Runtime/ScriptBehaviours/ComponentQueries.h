#pragma once

// Components of a game object by script type: an engine class (searched by native class id) or a
// script class (searched among the script behaviours by managed class). Main thread only.

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;

// The first match on the object itself (inactive objects included) as its wrapper; null when none.
// A null type raises ArgumentException "Type cannot be null.".
ScriptingObjectPtr GetComponentByType(GameObject& gameObject, ScriptingSystemTypeObjectPtr type);
ScriptingObjectPtr GetComponentByClass(GameObject& gameObject, ScriptingClassPtr klass);
// Every match on the object, its children (recursive) or its parents (recursive and reverse) as a
// managed array of the searched class (isGenericTypeArray) or of Component.
ScriptingArrayPtr GetComponentsByType(GameObject& gameObject, ScriptingSystemTypeObjectPtr type, bool isGenericTypeArray,
                                      bool recursive, bool includeInactive, bool reverse);
// The same into a managed List of listElementType; a null list raises ArgumentException.
void GetComponentsForList(GameObject& gameObject, ScriptingSystemTypeObjectPtr searchType,
                          ScriptingSystemTypeObjectPtr listElementType, bool recursive, bool includeInactive,
                          bool reverse, ScriptingObjectPtr resultList);

// The animation binding of a script behaviour's enabled flag (slots of the animation module's binding
// interface): the value, setting it, and which attribute it binds.
class Behaviour;
float ScriptBehaviourBindingGetValue(Behaviour& behaviour);
void ScriptBehaviourBindingSetValue(Behaviour& behaviour, float value);
bool ScriptBehaviourBindingGenerate(const char* attribute, bool isObjectCurve);
constexpr int kScriptBehaviourBindingValueKind = 100001;
