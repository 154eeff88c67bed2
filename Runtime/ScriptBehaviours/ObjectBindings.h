#pragma once

// The native side of the internal calls of the core object classes: ZanthEngine.Object, Component,
// GameObject, Transform, Behaviour, ScriptBehaviour and LayerMask. Registered by this module's
// descriptor when the script runtime starts.

#include "Runtime/Scripting/ScriptingTypes.h"

void RegisterObjectBindings();

// The live objects of the type as a managed array of the type, ascending by instance id; mode 1 leaves
// out objects flagged DontSave, persistent objects, inactive game objects and components whose game
// object is missing or inactive (scriptable objects are always kept). Null, with an error, for a null
// type or one that stands for no engine class.
ScriptingArrayPtr ScriptingFindObjectsOfType(ScriptingSystemTypeObjectPtr type, int mode);
// Destroys the object of the instance id after t seconds; for t <= 0 its behaviours (on a game object:
// those on it and on its direct children) are disabled now.
void DestroyObjectFromScripting(int instanceID, float t);
