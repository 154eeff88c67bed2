#pragma once

// How a caught managed exception becomes one log entry with its managed stack trace, and the log
// hook that gives engine log entries written from scripts their managed stack trace.

#include "Foundation/Strings/EngineString.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct ScriptingExceptionInfo
{
    EngineString message;
    EngineString stackTrace;    // processed into the engine's format
    EngineString rawStackTrace; // as the runtime wrote it
};

// Logs one entry: prefix and the exception text, its stack trace and the context object (mode 0x20104,
// straight to the log printer, not through the log hook).
void LogScriptingException(ScriptingExceptionPtr exception, int contextInstanceID, const char* prefix);
// The exception's text and traces through StackTraceUtility; all empty when that fails.
ScriptingExceptionInfo ExtractExceptionInfo(ScriptingExceptionPtr exception);
// The raw trace rewritten by StackTraceUtility (the first call hands it the project folder).
EngineString PostprocessStacktrace(const char* rawTrace);
// The log preprocess hook the script manager installs.
void ScriptingLogPreprocessHook(const char* message, EngineString& processedStackTrace, EngineString& stackTrace,
                                int errorNumber, EngineString& file, int& line, int mode, int instanceID);

// Mode bits the hook looks at.
constexpr int kScriptingLogModeFromManagedLog = 0x4000; // the managed log call wrote it: no file and line appended
constexpr int kScriptingLogModeNoManagedTrace = 0x40000;
constexpr int kScriptingExceptionLogMode = 0x20104;
