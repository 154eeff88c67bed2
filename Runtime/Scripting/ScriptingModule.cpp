/*
 * Only the name is set; the descriptor's other fields keep their defaults.
 */
#include "Runtime/Scripting/ScriptingModule.h"

const EngineModule kScriptingModule = {.name = "Scripting"};
