#pragma once

// Script instances without a game object: script behaviour engine objects whose script is of the
// scriptable-object kind, made from a type, by script name, or by the managed constructor.

#include "Runtime/Scripting/ScriptingTypes.h"

// The new object's script instance; null for a null type.
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingSystemTypeObjectPtr type);
ScriptingObjectPtr CreateScriptableObjectFromClass(ScriptingClassPtr klass);
// By the class name of a script asset of the script manager; null (and an error) when refused.
ScriptingObjectPtr CreateScriptableObjectByName(const char* className);
// The native side of the managed constructor: an object constructed with new gets a warning and an
// engine object all the same; one the engine is constructing (it has an id) is left alone.
void CreateNativeScriptableObject(ScriptingObjectPtr self);
