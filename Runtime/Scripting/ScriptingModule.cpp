#include "Runtime/Scripting/ScriptingModule.h"

const EngineModule kScriptingModule = {"Scripting", nullptr, nullptr, nullptr, nullptr, nullptr, 0};
