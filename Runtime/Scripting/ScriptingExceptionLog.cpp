/*
 * Turns managed exceptions and log entries into text with a managed stack trace by calling managed
 * helper methods. LogScriptingException calls ExtractExceptionInfo, which passes the raw trace on
 * to PostprocessStacktrace; the log hook extracts the current trace instead and ends in the same
 * postprocessing. Each managed call has its own exception slot, so a failure there is reported and
 * the entry goes on with the text it has.
 */
#include "Runtime/Scripting/ScriptingExceptionLog.h"

#include <cstdio>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Threads/MainThread.h"
#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// Guards the setProjectFolder call. It stays false while that method is unavailable, so a later
// trace tries again.
bool s_ProjectFolderSet = false;
}

ScriptingExceptionInfo ExtractExceptionInfo(ScriptingExceptionPtr exception)
{
    ScriptingExceptionInfo info;
    ScriptingMethodPtr extract = GetScriptingStackTraceMethods().extractStringFromExceptionInternal;
    if (extract == nullptr || exception == nullptr)
        return info;
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr trace = nullptr;
    ScriptingArguments arguments;
    arguments.AddObject(exception);
    // The managed method writes its two results through these addresses, so both locals must
    // outlive the invocation.
    arguments.AddIntPtr(&message);
    arguments.AddIntPtr(&trace);
    ScriptingExceptionPtr failure = nullptr;
    ScriptingMethodInvoke(extract, nullptr, arguments, &failure, false);
    if (failure != nullptr)
    {
        ZANTH_LOG_ERROR("Couldn't extract exception string from exception (another exception of class '%s' was "
                        "thrown while processing the stack trace)",
                        failure->klass->name);
        // Still empty here, so LogScriptingException prints its prefix alone, without text or
        // trace.
        return info;
    }
    info.message = ScriptingStringToUTF8(message);
    info.rawStackTrace = ScriptingStringToUTF8(trace);
    info.stackTrace = PostprocessStacktrace(info.rawStackTrace.c_str());
    return info;
}

EngineString PostprocessStacktrace(const char* rawTrace)
{
    const ScriptingStackTraceMethods& methods = GetScriptingStackTraceMethods();
    if (!s_ProjectFolderSet && methods.setProjectFolder != nullptr)
    {
        // Set before the call: if setProjectFolder throws, LogScriptingException comes back here
        // through ExtractExceptionInfo, and an unset flag would repeat the failing call without
        // end.
        s_ProjectFolderSet = true;
        ScriptingArguments arguments;
        arguments.AddString("TranzicTOBEIMPLEMENTED");
        ScriptingExceptionPtr exception = nullptr;
        ScriptingMethodInvoke(methods.setProjectFolder, nullptr, arguments, &exception, false);
        if (exception != nullptr)
            LogScriptingException(exception, 0, "");
    }
    // On failure the trace stays as the runtime wrote it rather than being lost.
    EngineString result(rawTrace ? rawTrace : "");
    if (methods.postprocessStacktrace == nullptr)
        return result;
    ScriptingArguments arguments;
    arguments.AddString(rawTrace);
    arguments.AddBoolean(true);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr processed = ScriptingMethodInvoke(methods.postprocessStacktrace, nullptr, arguments, &exception, false);
    if (exception != nullptr)
        PrintConsole("Failed to postprocess stacktrace\n");
    else
        result = ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(processed));
    return result;
}

void LogScriptingException(ScriptingExceptionPtr exception, int contextInstanceID, const char* prefix)
{
    if (exception == nullptr)
        return;
    ScriptingExceptionInfo info = ExtractExceptionInfo(exception);
    EngineString message;
    if (prefix != nullptr && prefix[0] != '\0')
        message = prefix;
    message += info.message;
    // The processed trace fills both trace parameters, since no hook runs on this path to supply
    // them.
    PrintLogMessage(message.c_str(), info.stackTrace.c_str(), info.stackTrace.c_str(), 0,
                    "currently not available on tranzic", -1, kScriptingExceptionLogMode, contextInstanceID, 0);
}

void ScriptingLogPreprocessHook(const char*, EngineString& processedStackTrace, EngineString& stackTrace, int,
                                EngineString& file, int& line, int mode, int)
{
    // What follows invokes managed code and fills a static without a lock, so other threads leave
    // here with their entry unchanged.
    if (!CurrentThreadIsMainThread() || !Script::IsThreadAttached() || (mode & kScriptingLogModeNoManagedTrace))
        return;
    // Found once, then kept: the hook runs for every log entry.
    static ScriptingMethodPtr s_Extract = nullptr;
    // A failed lookup leaves null, so the search is made again at the next entry until the method
    // is found.
    if (s_Extract == nullptr)
    {
        ScriptingClassPtr klass = FindScriptingClassInAssemblies("ZanthEngine.dll", "ZanthEngine", "StackTraceUtility");
        s_Extract = klass ? FindScriptingMethodWithFlags(klass, "ExtractStackTrace", 0, 0) : nullptr;
    }
    ScriptingMethodPtr extract = s_Extract;
    if (extract == nullptr)
        return;
    ScriptingArguments none;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = ScriptingMethodInvoke(extract, nullptr, none, &exception, false);
    if (exception != nullptr)
    {
        PrintConsole("Failed to extract tranzic stacktrace from Log message\n");
        return;
    }
    // From here the caller's stackTrace is replaced, even by an empty string; the returns above
    // leave both traces as they came.
    stackTrace = ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(result));
    if (stackTrace.empty())
        return;
    if (!(mode & kScriptingLogModeFromManagedLog))
    {
        char location[1024];
        snprintf(location, sizeof(location), "\n[%s line %d]", file.c_str(), line);
        stackTrace += location;
    }
    processedStackTrace = PostprocessStacktrace(stackTrace.c_str());
}
