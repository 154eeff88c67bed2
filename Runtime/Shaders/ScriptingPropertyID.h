#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

// The shader property id of a script string's text; -1 for a null string.
int ScriptingPropertyToID(ScriptingStringPtr name);
