/*
 * Turns every log call into one entry and delivers it to the log callback, the listeners and the
 * console, in that order. The shorthands and the site macros format their text first and then meet
 * in LogMessage, which lets the installed preprocess hook add stack traces before PrintLogMessage
 * does the delivery. Plain console prints skip all that and go through PrintConsoleV, where the
 * console hook can keep text from the standard output. Callback and hooks are shared by all
 * threads, listeners sit behind a mutex, and the nesting flag and current module are kept for each
 * thread.
 */
#include "Foundation/Logging/LogMessage.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Threads/MainThread.h"
#include "Foundation/Utilities/DoorSlot.h"

namespace
{
std::atomic<LogCallback> g_LogCallback{nullptr};
std::atomic<bool> g_LogCallbackThreaded{false};
// Constant initialization makes both slots usable by code that logs while other static objects are
// still being constructed.
constinit DoorSlot<ILogPreprocess> g_Preprocess;
constinit DoorSlot<IConsolePrint> g_ConsolePrint;

// Set while this thread prints an entry: an entry logged from inside is dropped.
thread_local bool t_InsideLog = false;

std::mutex g_ListenerMutex;
// Guarded by g_ListenerMutex; null until the first listener is added and again after cleanup.
std::vector<LogListener>* g_Listeners = nullptr;

// Text beyond 10239 bytes is cut off, the last byte of the buffer being kept for the closing zero.
void FormatV(EngineString& out, const char* format, va_list args)
{
    char buffer[10240];
    vsnprintf(buffer, sizeof(buffer), format, args);
    out = buffer;
}

// A log entry's console text: the console door sees its message apart from what the text adds.
void PrintEntryChannel(int channel, const char* message, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool goOn = true;
    if (g_ConsolePrint.IsInstalled())
    {
        // The hook reads through a copy, because a va_list that has been walked once cannot be
        // used again and vfprintf below still needs it.
        va_list copy;
        va_copy(copy, args);
        goOn = g_ConsolePrint.Get().PrintEntry(channel, message, format, copy);
        va_end(copy);
    }
    if (goOn)
    {
        vfprintf(stdout, format, args);
        fflush(stdout);
    }
    va_end(args);
}
}

// The first match wins, so the order ranks mixed modes: an entry with both the error and the
// assert bit (0x3) is an error here. Bits that match nothing, such as kLogModeNoStackTrace alone,
// give a plain log.
LogType LogTypeForMode(int mode)
{
    if (mode & kLogModeScriptException)
        return kLogTypeException;
    if (mode & kLogModeAnyError)
        return kLogTypeError;
    if (mode & kLogModeAssert)
        return kLogTypeAssert;
    if (mode & kLogModeAnyWarning)
        return kLogTypeWarning;
    return kLogTypeLog;
}

// Ranks the bits differently from LogTypeForMode: log bits come first, and 0x3 goes to the assert
// channel although its type is error. Whatever matches no test goes to the error channel, script
// exceptions and script compile warnings among them.
ConsoleChannel ConsoleChannelForMode(int mode)
{
    if (mode & kLogModeAnyLog)
        return kConsoleLog;
    if (mode & kLogModeConsoleWarning)
        return kConsoleWarning;
    if (mode & kLogModeAssert)
        return kConsoleAssert;
    return kConsoleError;
}

void LogMessage(const char* message, int errorNumber, const char* file, int line, int mode, int instanceID, int identifier)
{
    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";
    if (!g_Preprocess.IsInstalled())
    {
        PrintLogMessage(message, "", "", errorNumber, file, line, mode, instanceID, identifier);
        return;
    }
    // The hook may rewrite file and line, so the file is copied to a string it can change and line
    // is passed by reference. These locals must live until PrintLogMessage returns, as it gets
    // pointers into them.
    EngineString callbackTrace, consoleTrace, fileText(file);
    g_Preprocess.Get().Preprocess(message, callbackTrace, consoleTrace, errorNumber, fileText, line, mode, instanceID);
    PrintLogMessage(message, callbackTrace.c_str(), consoleTrace.c_str(), errorNumber, fileText.c_str(), line, mode,
                    instanceID, identifier);
}

void PrintLogMessage(const char* message, const char* callbackStackTrace, const char* consoleStackTrace,
                     int errorNumber, const char* file, int line, int mode, int, int)
{
    LogType type = LogTypeForMode(mode);
    // Callbacks, listeners and console hooks run below with the flag set, so one that logs does
    // not start an endless recursion. The flag belongs to the thread; entries from other threads
    // still pass.
    if (t_InsideLog)
        return;
    t_InsideLog = true;

    LogCallback callback = g_LogCallback.load();
    // A callback not registered as threaded misses entries logged off the main thread; listeners
    // and console still get them.
    if (callback && (g_LogCallbackThreaded.load() || CurrentThreadIsMainThread()))
        callback(message, callbackStackTrace ? callbackStackTrace : "", type);

    EngineString text(message);
    text += '\n';
    if (consoleStackTrace)
        text += consoleStackTrace;

    if (errorNumber != 0)
        NotifyLogListeners(type, "%s (Error: %d)\n\n", message, errorNumber);
    else
        NotifyLogListeners(type, "%s\n\n", message);

    // Message and trace travel as arguments of a fixed "%s" format, so a percent sign in them is
    // printed as it is.
    ConsoleChannel channel = ConsoleChannelForMode(mode);
    bool multiLine = text.find('\n') != EngineString::npos;
    const char* f = file ? file : "";
    if (errorNumber != 0)
        PrintEntryChannel(channel, message,
                          multiLine ? "%s \n(Error: %li Filename: %s Line: %li)\n\n" : "%s (Error: %li Filename: %s Line: %li)\n",
                          text.c_str(), long(errorNumber), f, long(line));
    else
        PrintEntryChannel(channel, message, multiLine ? "%s \n(Filename: %s Line: %li)\n\n" : "%s (Filename: %s Line: %li)\n",
                          text.c_str(), f, long(line));

    t_InsideLog = false;
}

void SetLogCallback(LogCallback callback, bool threaded)
{
    // The flag is stored before the pointer, while PrintLogMessage loads the pointer first. A
    // thread that sees the new callback therefore sees its flag as well.
    g_LogCallbackThreaded = threaded;
    g_LogCallback = callback;
}

LogCallback GetLogCallback(bool* threaded)
{
    if (threaded)
        *threaded = g_LogCallbackThreaded.load();
    return g_LogCallback.load();
}

void ILogPreprocess::Preprocess(const char*, EngineString&, EngineString&, int, EngineString&, int&, int, int) {}
ILogPreprocess& GetILogPreprocess() { return g_Preprocess.Get(); }
void SetILogPreprocess(ILogPreprocess* preprocess) { g_Preprocess.Set(preprocess); }

bool IConsolePrint::Print(int, const char*, va_list) { return true; }
// Drops the separate message and forwards the full text, so a hook that overrides only Print
// receives log entries too.
bool IConsolePrint::PrintEntry(int channel, const char*, const char* format, va_list args)
{
    return Print(channel, format, args);
}
IConsolePrint& GetIConsolePrint() { return g_ConsolePrint.Get(); }
void SetIConsolePrint(IConsolePrint* print) { g_ConsolePrint.Set(print); }

void PrintConsoleV(int channel, const char* format, va_list args)
{
    if (g_ConsolePrint.IsInstalled())
    {
        va_list copy;
        va_copy(copy, args);
        bool goOn = g_ConsolePrint.Get().Print(channel, format, copy);
        va_end(copy);
        // A hook that answers false has taken the text over, and nothing reaches the standard
        // output.
        if (!goOn)
            return;
    }
    vfprintf(stdout, format, args);
    fflush(stdout);
}

#define ZANTH_DEFINE_CONSOLE_PRINT(name, channel) \
    void name(const char* format, ...)           \
    {                                            \
        va_list args;                            \
        va_start(args, format);                  \
        PrintConsoleV(channel, format, args);    \
        va_end(args);                            \
    }

ZANTH_DEFINE_CONSOLE_PRINT(PrintConsole, kConsolePrint)
ZANTH_DEFINE_CONSOLE_PRINT(PrintConsoleError, kConsoleError)
ZANTH_DEFINE_CONSOLE_PRINT(PrintConsoleAssert, kConsoleAssert)
ZANTH_DEFINE_CONSOLE_PRINT(PrintConsoleWarning, kConsoleWarning)
ZANTH_DEFINE_CONSOLE_PRINT(PrintConsoleLog, kConsoleLog)

void PrintConsoleLines(const char* text, int width)
{
    if (text == nullptr)
        return;
    if (width == -1)
        width = 1023;
    // A width of zero would never move p forward in the loop below, and a negative one would turn
    // into a huge size_t.
    if (width <= 0)
        return;
    EngineString line;
    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    while (*p)
    {
        const char* end = p;
        while (*end && *end != '\n' && *end != '\r')
            ++end;
        size_t length = size_t(end - p);
        // An overlong line is cut and its rest goes through the loop again: at width 4,
        // "abcdefghij\n\nkl" prints as "abcd", "efgh", "ij" and "kl". Runs of line breaks count as
        // one, so blank lines vanish.
        if (length > size_t(width))
        {
            line.assign(p, size_t(width));
            PrintConsole("%s\n", line.c_str());
            p += width;
            continue;
        }
        line.assign(p, length);
        PrintConsole("%s\n", line.c_str());
        p = end;
        while (*p == '\r' || *p == '\n')
            ++p;
    }
}

void AddLogListener(LogListener listener)
{
    std::lock_guard<std::mutex> lock(g_ListenerMutex);
    if (g_Listeners == nullptr)
        g_Listeners = new std::vector<LogListener>();
    // Duplicates are not filtered; a listener added twice is called twice for each entry.
    g_Listeners->push_back(listener);
}

void NotifyLogListeners(LogType type, const char* format, ...)
{
    // The lock is held while listeners run, so a listener must not add listeners, clean them up or
    // notify them itself: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(g_ListenerMutex);
    if (g_Listeners == nullptr)
        return;
    for (LogListener listener : *g_Listeners)
    {
        va_list args;
        // Restarted for each listener, since the one before has used up the argument list.
        va_start(args, format);
        listener(type, format, args);
        va_end(args);
    }
}

void CleanupLogListeners()
{
    std::lock_guard<std::mutex> lock(g_ListenerMutex);
    delete g_Listeners;
    g_Listeners = nullptr;
}

void LogErrorAt(int messageCode, const char* message, int instanceID)
{
    // The message code takes the place of the line and the error number stays 0, so the console
    // text carries "Line: 1391" and no "Error:" part.
    LogMessage(message, 0, "", messageCode, kLogModeError, instanceID);
}
void LogWarningAt(int messageCode, const char* message, int instanceID)
{
    LogMessage(message, 0, "", messageCode, kLogModeScriptWarning, instanceID);
}
void LogInfoAt(int messageCode, const char* message, int instanceID)
{
    LogMessage(message, 0, "", messageCode, kLogModeLog, instanceID);
}

#define ZANTH_DEFINE_LOG_FORMAT(name, mode)                  \
    void name(int messageCode, const char* format, ...)      \
    {                                                        \
        EngineString text;                                   \
        va_list args;                                        \
        va_start(args, format);                              \
        FormatV(text, format, args);                         \
        va_end(args);                                        \
        LogMessage(text.c_str(), 0, "", messageCode, mode);  \
    }

ZANTH_DEFINE_LOG_FORMAT(LogErrorFormatAt, kLogModeError)
ZANTH_DEFINE_LOG_FORMAT(LogWarningFormatAt, kLogModeScriptWarning)
ZANTH_DEFINE_LOG_FORMAT(LogInfoFormatAt, kLogModeLog)

// ----- the macros of LogAssert.h -----

namespace
{
thread_local const char* t_LoggingModule = nullptr;

void LogAtSiteV(const LogSite& site, int mode, int instanceID, const char* format, va_list args)
{
    EngineString text;
    FormatV(text, format, args);
    // The outer module is put back afterwards, so a callback that logs through the macros still
    // finds its own entry's module when that inner call returns.
    const char* previous = t_LoggingModule;
    t_LoggingModule = site.module;
    LogMessage(text.c_str(), 0, site.file, site.line, mode, instanceID);
    t_LoggingModule = previous;
}
} // namespace

bool IsDebugLogging()
{
    // The environment is read at the first call only; later changes have no effect. An unset or
    // empty variable and "0" mean off, while any other text, even "false", means on.
    static const bool enabled = [] {
        const char* value = std::getenv("ZANTH_LOG_DEBUG");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return enabled;
}

void LogAtSite(const LogSite& site, int mode, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogAtSiteV(site, mode, 0, format, args);
    va_end(args);
}

void LogAtSiteForObject(const LogSite& site, int mode, int instanceID, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogAtSiteV(site, mode, instanceID, format, args);
    va_end(args);
}

void AssertionFailedAtSite(const LogSite& site, const char* condition, const char* format, ...)
{
    EngineString detail;
    if (format != nullptr)
    {
        va_list args;
        va_start(args, format);
        FormatV(detail, format, args);
        va_end(args);
    }
    // With the condition "index < count" and the detail "3 of 2" this reads "Assertion failed:
    // index < count: 3 of 2". If the assert fails inside a log callback, this entry is dropped as
    // nested and only the print below reports it.
    LogAtSite(site, kLogModeAssert, "Assertion failed: %s%s%s", condition, detail.empty() ? "" : ": ", detail.c_str());
    // Also straight to the standard error, which no console hook or log capture can swallow.
    std::fprintf(stderr, "Assertion failed: %s%s%s (%s:%d, module %s)\n", condition, detail.empty() ? "" : ": ",
                 detail.c_str(), site.file, site.line, site.module);
    std::fflush(stderr);
    std::abort();
}

const char* GetLoggingModule() { return t_LoggingModule ? t_LoggingModule : ""; }
