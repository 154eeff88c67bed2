#pragma once

// ZanthEngine.StackTraceUtility: managed call stacks and exceptions in the engine's one-line-per-frame
// format ("Namespace.Class:Method(Type, Type)"), and the clean-up of the runtime's stack-trace lines
// into the same format. The engine calls ExtractStackTrace, ExtractStringFromExceptionInternal,
// PostprocessStacktrace and SetProjectFolder by name.

#include "Platform/ScriptRuntime/Object.h"

namespace System
{
namespace Diagnostics
{
struct StackTrace;
}
} // namespace System

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct StackTraceUtility : System::Object
{
    static System::String* projectFolder; // cut from the front of file paths; empty at first

    static void SetProjectFolder(System::String* folder);
    static System::String* ExtractStackTrace();
    static System::String* ExtractFormattedStackTrace(System::Diagnostics::StackTrace* stackTrace);
    static void ExtractStringFromExceptionInternal(System::Object* exceptionObject, System::String** message,
                                                   System::String** stackTrace);
    static System::String* ExtractStringFromException(System::Object* exceptionObject);
    static System::String* PostprocessStacktrace(System::String* oldString, bool stripEngineInternalInformation);
    static bool IsSystemStacktraceType(System::Object* name);
};

// Registers ReferenceData, ZanthException and StackTraceUtility into the engine's image
// ("ZanthEngine.dll").
void RegisterScriptingClasses(Script::Image* engineImage);
} // namespace ZanthEngine
