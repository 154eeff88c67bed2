#pragma once

#include <string_view>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"

// The process's command line. Switches are "-name"; a switch's values are the arguments after it up to
// the next argument beginning with '-'. Names compare without regard to ASCII case.

// Keeps the argument vector (referenced, not copied) and computes the batch-mode and automated flags.
void SetupArgv(int argc, const char* const* argv);
// True when some argument (the program path included) is "-" + name.
bool HasArgument(std::string_view name);
// The values of the switch's first occurrence; empty when it is absent.
DynamicArray<EngineString> GetValuesForArgument(std::string_view name);
// The switch's first value, or an empty string.
EngineString GetFirstValueForArgument(std::string_view name);
// True when neither "-batchmode" nor "-automated" was given.
bool IsInteractiveSession();
// True when "-batchmode" was given.
bool IsBatchMode();
// True when "-automated" was given.
bool IsAutomated();
