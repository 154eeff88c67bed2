#pragma once

// The least of the conversions between managed wrappers and engine objects that behaviours and their
// queries need: a wrapper holds its engine object's instance id and a cached pointer (null once the
// object is gone), the object holds its wrapper through a strong handle.

#include "Runtime/Scripting/ScriptingTypes.h"

class Object;

// The object's cached wrapper, made on first use for the nearest managed class of its class id; null
// for null or when no managed class wraps it. A script behaviour's wrapper is its script instance.
ScriptingObjectPtr ObjectToScriptingObject(Object* object);
ScriptingObjectPtr InstanceIDToScriptingObject(int instanceID);
// Ties the wrapper to the object both ways.
void ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object);
// The engine object of a wrapper: its cached pointer, else its instance id when it still resolves;
// null for null or a destroyed object.
Object* ScriptingObjectToObject(ScriptingObjectPtr wrapper);
// The native class id of the nearest managed class (itself or a base) that stands for an engine
// class; -1 when none does.
int GetClassIDForScriptingClass(ScriptingClassPtr klass);
// Installs the object model's wrapper hooks (handles, cached pointers, instance ids).
void InstallScriptingObjectHooks();
