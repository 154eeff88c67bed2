#include "Runtime/Scripting/StackTraceUtility.h"

#include <cstring>
#include <string>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/StackTrace.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Scripting/ZanthException.h"

namespace ZanthEngine
{
namespace
{
// The fixed texts of the engine's frame format and of the runtime's trace lines
// ("at Namespace.Class:Method(Type, Type)", optionally followed by " in: file:line").
const char kNamespaceSeparator[] = ".";
const char kMemberSeparator[] = ":";
const char kParameterOpener[] = "(";
const char kParameterSeparator[] = ", ";
const char kCloser[] = ")";
const char kLocationPrefix[] = " (at ";
const char kLineEnd[] = "\n";
const char kMessageSeparator[] = ": ";
const char kRethrowPrefix[] = "Rethrow as ";
const char kSilentClassName[] = "Debug";
const char kSilentClassNamespace[] = "ZanthEngine";
const char* const kSystemPrefixes[6] = {"at System.", "at ZanthEngineInternal.", "at ZanthEngine.Internal.",
                                        "System.",    "ZanthEngineInternal.",    "ZanthEngine.Internal."};
const char kSkipPrefix[] = "at <native>";
const char kStopPrefix[] = "--- end of script stack ---";
const char kSystemCutMarker[] = " [0x";
const char* const kSkipContents[3] = {"ZanthEngine.StackTraceUtility:", "ZanthEngine.DebugLogHandler:",
                                      "ZanthEngine.Logger:"};
const char kWrapperStart[] = "<runtime ";
const char kWrapperEnd[] = ">"; // one character
const char kRuntimePrefix[] = "at ";  // three characters
const char kOffsetMarker[] = " <+";
const char kAddressText[] = " <0x0>";
const char kRuntimeLocationMarker[] = " in: "; // five characters
const char kDefaultZanthExceptionMessage[] = "A Zanth engine exception occurred.";

bool StartsWith(const EngineString& s, const char* prefix)
{
    return s.compare(0, strlen(prefix), prefix) == 0;
}

bool EndsWith(const EngineString& s, const char* suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

EngineString Trim(const EngineString& s)
{
    const char* blanks = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(blanks);
    if (b == EngineString::npos)
        return EngineString();
    size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

void RemoveAll(EngineString& s, const EngineString& text)
{
    if (text.empty())
        return;
    for (size_t at = s.find(text); at != EngineString::npos; at = s.find(text, at))
        s.erase(at, text.size());
}

bool IsSystemLine(const EngineString& line)
{
    for (const char* prefix : kSystemPrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}

// The number of innermost frames to skip so the capture starts below the named method of this class.
int SelfFrames(const char* methodName)
{
    const Script::Method* top = nullptr;
    if (Script::CaptureFrames(&top, 1, 0) == 1 && top->klass == Script::ClassOf<StackTraceUtility>() &&
        strcmp(top->name, methodName) == 0)
        return 1;
    return 0;
}

System::String* CurrentStack(const char* callerName)
{
    System::Diagnostics::StackTrace* trace = Script::New<System::Diagnostics::StackTrace>();
    trace->Ctor(SelfFrames(callerName), true);
    return StackTraceUtility::ExtractFormattedStackTrace(trace);
}
} // namespace

System::String* StackTraceUtility::projectFolder = nullptr;

void StackTraceUtility::SetProjectFolder(System::String* folder)
{
    projectFolder = folder;
}

System::String* StackTraceUtility::ExtractStackTrace()
{
    return CurrentStack("ExtractStackTrace");
}

System::String* StackTraceUtility::ExtractFormattedStackTrace(System::Diagnostics::StackTrace* stackTrace)
{
    Script::ThrowIfNull(stackTrace);
    EngineString text;
    text.reserve(255);
    EngineString folder = Script::ToUTF8(projectFolder);
    for (int32_t i = 0; i < stackTrace->get_FrameCount(); ++i)
    {
        const Script::Method* method = stackTrace->GetFrameMethod(i);
        if (method == nullptr || method->klass == nullptr)
            continue;
        const Script::Class* type = method->klass;
        if (type->nameSpace[0] != '\0')
        {
            text += type->nameSpace;
            text += kNamespaceSeparator;
        }
        text += type->name;
        text += kMemberSeparator;
        text += method->name;
        text += kParameterOpener;
        for (size_t p = 0; p < method->parameters.size(); ++p)
        {
            if (p > 0)
                text += kParameterSeparator;
            text += method->parameters[p] ? method->parameters[p]->name : "";
        }
        text += kCloser;
        if (System::String* file = stackTrace->GetFrameFileName(i))
        {
            if (strcmp(type->name, kSilentClassName) == 0 && strcmp(type->nameSpace, kSilentClassNamespace) == 0)
            {
                text += kLineEnd;
                continue;
            }
            EngineString path = Script::ToUTF8(file);
            if (!folder.empty() && StartsWith(path, folder.c_str()))
                path.erase(0, folder.size());
            text += kLocationPrefix;
            text += path;
            text += kMemberSeparator;
            text += std::to_string(stackTrace->GetFrameLineNumber(i)).c_str();
            text += kCloser;
        }
        text += kLineEnd;
    }
    return Script::NewString(text.c_str(), int32_t(text.size()));
}

void StackTraceUtility::ExtractStringFromExceptionInternal(System::Object* exceptionObject, System::String** message,
                                                           System::String** stackTrace)
{
    if (exceptionObject == nullptr)
        Script::ThrowNew<System::ArgumentException>("ExtractStringFromExceptionInternal called with null exception");
    System::Exception* outermost = Script::As<System::Exception>(exceptionObject);
    if (outermost == nullptr)
        Script::ThrowNew<System::ArgumentException>(
            "ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

    EngineString text;
    text.reserve(outermost->m_StackTrace ? size_t(outermost->m_StackTrace->length) * 2 : 512);
    EngineString messageText;
    EngineString trace;
    for (System::Exception* e = outermost; e != nullptr; e = e->m_InnerException)
    {
        EngineString own = Script::ToUTF8(e->m_StackTrace);
        trace = trace.empty() ? own : own + kLineEnd + trace;
        EngineString line = e->klass->name;
        EngineString eventMessage = Script::ToUTF8(e->m_Message);
        if (!Trim(eventMessage).empty())
        {
            line += kMessageSeparator;
            line += eventMessage;
        }
        messageText = line;
        if (e->m_InnerException != nullptr)
            trace = kRethrowPrefix + line + kLineEnd + trace;
    }
    text += trace;
    text += kLineEnd;
    text += Script::ToUTF8(CurrentStack("ExtractStringFromExceptionInternal"));
    if (message != nullptr)
        *message = Script::NewString(messageText.c_str(), int32_t(messageText.size()));
    if (stackTrace != nullptr)
        *stackTrace = Script::NewString(text.c_str(), int32_t(text.size()));
}

System::String* StackTraceUtility::ExtractStringFromException(System::Object* exceptionObject)
{
    System::String* message = nullptr;
    System::String* stackTrace = nullptr;
    ExtractStringFromExceptionInternal(exceptionObject, &message, &stackTrace);
    return System::String::Concat(System::String::Concat(message, Script::NewString(kLineEnd)), stackTrace);
}

System::String* StackTraceUtility::PostprocessStacktrace(System::String* oldString, bool strip)
{
    if (oldString == nullptr)
        return Script::EmptyString();
    EngineString old = Script::ToUTF8(oldString);
    DynamicArray<EngineString> lines(kMemTempAlloc);
    for (size_t start = 0;;)
    {
        size_t end = old.find('\n', start);
        lines.push_back(Trim(old.substr(start, end == EngineString::npos ? EngineString::npos : end - start)));
        if (end == EngineString::npos)
            break;
        start = end + 1;
    }
    // An empty folder removes nothing (a search for empty text would fail every clean-up).
    EngineString folder = Script::ToUTF8(projectFolder);
    EngineString text;
    text.reserve(old.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EngineString line = lines[i];
        if (line.empty() || StartsWith(line, kSkipPrefix))
            continue;
        if (strip && StartsWith(line, kStopPrefix))
            break;
        if (strip && i + 1 < lines.size() && IsSystemLine(line))
        {
            if (IsSystemLine(lines[i + 1]))
                continue;
            size_t cut = line.find(kSystemCutMarker);
            if (cut != EngineString::npos)
                line.resize(cut);
        }
        bool skip = false;
        for (const char* content : kSkipContents)
            skip = skip || line.find(content) != EngineString::npos;
        if (skip)
            continue;
        if (strip && StartsWith(line, kWrapperStart) && EndsWith(line, kWrapperEnd))
            continue;
        if (StartsWith(line, kRuntimePrefix))
            line.erase(0, 3);
        size_t offset = line.find(kOffsetMarker);
        if (offset != EngineString::npos)
        {
            size_t close = line.find(kWrapperEnd[0], offset);
            if (close != EngineString::npos)
                line.erase(offset, close - offset + 1);
        }
        RemoveAll(line, kAddressText);
        RemoveAll(line, folder);
        for (char& c : line)
            if (c == '\\')
                c = '/';
        size_t location = line.rfind(kRuntimeLocationMarker);
        if (location != EngineString::npos)
        {
            line.replace(location, 5, kLocationPrefix);
            line += kCloser;
        }
        text += line;
        text += kLineEnd;
    }
    return Script::NewString(text.c_str(), int32_t(text.size()));
}

bool StackTraceUtility::IsSystemStacktraceType(System::Object* name)
{
    System::String* text = Script::Cast<System::String>(name);
    return text != nullptr && IsSystemLine(Script::ToUTF8(text));
}

void ZanthException::Ctor()
{
    Ctor(Script::NewString(kDefaultZanthExceptionMessage));
}

void ZanthException::Ctor(System::String* message)
{
    m_Message = message;
    m_HResult = Result;
}

void ZanthException::Ctor(System::String* message, System::Exception* innerException)
{
    m_Message = message;
    m_InnerException = innerException;
    m_HResult = Result;
}

void RegisterScriptingClasses(Script::Image* engineImage)
{
    using Script::ClassBuilder;
    Script::RegisterClass<ReferenceData>(engineImage, [](ClassBuilder<ReferenceData>& c) {
        c.Name("ZanthEngine", "ReferenceData");
        ZANTH_FIELD(instanceID);
        ZANTH_FIELD(cachedPtr);
    });
    Script::RegisterClass<ZanthException>(engineImage, [](ClassBuilder<ZanthException>& c) {
        c.Name("ZanthEngine", "ZanthException").Parent<System::Exception>().Serializable();
        c.Field("zanthStackTrace", &ZanthException::zanthStackTrace, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", static_cast<void (ZanthException::*)()>(&ZanthException::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (ZanthException::*)(System::String*)>(&ZanthException::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (ZanthException::*)(System::String*, System::Exception*)>(&ZanthException::Ctor));
    });
    StackTraceUtility::projectFolder = Script::EmptyString();
    Script::RegisterClass<StackTraceUtility>(engineImage, [](ClassBuilder<StackTraceUtility>& c) {
        c.Name("ZanthEngine", "StackTraceUtility").Sealed();
        c.StaticField("projectFolder", &StackTraceUtility::projectFolder, Script::kFieldPrivate);
        ZANTH_METHOD(SetProjectFolder);
        ZANTH_METHOD(ExtractStackTrace);
        ZANTH_METHOD(ExtractFormattedStackTrace);
        ZANTH_METHOD(ExtractStringFromExceptionInternal);
        ZANTH_METHOD(ExtractStringFromException);
        ZANTH_METHOD(PostprocessStacktrace);
        ZANTH_METHOD(IsSystemStacktraceType);
    });
}
} // namespace ZanthEngine
