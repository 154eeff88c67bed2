#pragma once

// The engine's internal calls: native functions bound by full managed name to the managed methods of
// the engine API ("ZanthEngine.Canvas::get_renderMode"; constructors as ".ctor"). The engine registers
// every name without a parameter list, so all overloads of one managed method share one function.

#include "Platform/ScriptRuntime/InternalCalls.h"

// Enters one name with its function's type into the runtime's table (a name registered again takes the
// later function): RegisterInternalCall("ZanthEngine.Mathf::NextPowerOfTwo", &Mathf_NextPowerOfTwo);
using Script::RegisterInternalCall;
// The registration driver: every internal call of the engine, grouped by managed class in
// case-insensitive alphabetical order of the class names, then the calls of every started engine
// module (its descriptor's registerInternalCalls, in list order). Runs first in InitializeScriptingRuntime.
void RegisterAllInternalCalls();
