#pragma once

// Script behaviours with field values in the data files the builder writes. The script manager must
// be awake with the script class's assembly in its list: the fields are written with the same field
// rules and engine value classes the player reads them with, and the player finds the class there.

#include <cstdint>
#include <functional>

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;
class ScriptAsset;
class ScriptBehaviour;
class SerializedFileWriter;

// A script asset naming the class, entered in the script manager's set of scripts and added to the
// writer at the local id. Null, with an error logged, when the manager does not know the class's
// assembly. The caller destroys it after the files are written.
ScriptAsset* AddScriptAsset(SerializedFileWriter& writer, int32_t localID, ScriptingClassPtr klass);

// A behaviour of the script on the game object, added to the writer at the local id. setFields gets
// the new script instance after its constructor ran and sets the values the file stores; the writer
// writes them when the file is written. Null, with an error logged, when the script has no class.
// The behaviour is destroyed with its game object.
ScriptBehaviour* AddScriptBehaviour(SerializedFileWriter& writer, int32_t localID, GameObject& gameObject,
                                    ScriptAsset& script,
                                    const std::function<void(ScriptingObjectPtr instance)>& setFields = {});

// A scriptable object of the script (no game object), named, added to the writer at the local id;
// setFields as above. Null, with an error logged, when the script has no class. The caller destroys it.
ScriptBehaviour* AddScriptableObject(SerializedFileWriter& writer, int32_t localID, ScriptAsset& script, const char* name,
                                     const std::function<void(ScriptingObjectPtr instance)>& setFields = {});
