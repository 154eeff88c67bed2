#pragma once

#include <cstdarg>

#include "Foundation/Strings/EngineString.h"

// Mode bits of a log entry; they decide its type and console channel.
enum LogMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10,
    kLogModeAssetError = 0x40,
    kLogModeAssetWarning = 0x80,
    kLogModeScriptError = 0x100,
    kLogModeScriptWarning = 0x200,
    kLogModeScriptLog = 0x400,
    kLogModeScriptCompileError = 0x800,
    kLogModeScriptCompileWarning = 0x1000,
    kLogModeStickyError = 0x2000,
    kLogModeNoStackTrace = 0x8000,
    kLogModeScriptException = 0x20000,
    kLogModeGraphCompileError = 0x100000,

    // Combinations the engine uses.
    kLogModeFatalError = kLogModeError | kLogModeFatal,
    kLogModeFatalErrorNoStackTrace = kLogModeFatalError | kLogModeNoStackTrace,
    // Modes whose entries are errors, warnings, console logs and console warnings.
    kLogModeAnyError = kLogModeError | kLogModeFatal | kLogModeAssetError | kLogModeScriptError |
                       kLogModeScriptCompileError | kLogModeStickyError | kLogModeGraphCompileError,
    kLogModeAnyWarning = kLogModeAssetWarning | kLogModeScriptWarning | kLogModeScriptCompileWarning,
    kLogModeAnyLog = kLogModeLog | kLogModeScriptLog,
    kLogModeConsoleWarning = kLogModeAssetWarning | kLogModeScriptWarning,
};

// The type handed to log callbacks.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// Console channels, the first argument of every console print.
enum ConsoleChannel
{
    kConsoleError = 0,
    kConsoleAssert = 1,
    kConsoleWarning = 2,
    kConsoleLog = 3,
    kConsolePrint = 5,
};

typedef void (*LogCallback)(const char* message, const char* stackTrace, LogType type);

// The log's two doors, read for every entry on any thread.
// Fills an entry's stack traces (and may correct its file and line) before it is printed; the default
// leaves the traces empty and the place as given. The script class manager installs the managed stack.
class ILogPreprocess
{
public:
    virtual ~ILogPreprocess() = default;
    virtual void Preprocess(const char* message, EngineString& callbackStackTrace, EngineString& consoleStackTrace,
                            int errorNumber, EngineString& file, int& line, int mode, int instanceID);
};
ILogPreprocess& GetILogPreprocess();
void SetILogPreprocess(ILogPreprocess* preprocess);

// Sees every console print first and answers whether the standard output prints it too (the default:
// yes). The player mirrors the console to standard error; tests record it.
class IConsolePrint
{
public:
    virtual ~IConsolePrint() = default;
    virtual bool Print(int channel, const char* format, va_list args);
    // A log entry's console text, as Print's, with the entry's own message apart from the stack trace and
    // the source place the text adds to it. The default prints it as any other text.
    virtual bool PrintEntry(int channel, const char* message, const char* format, va_list args);
};
IConsolePrint& GetIConsolePrint();
void SetIConsolePrint(IConsolePrint* print);
typedef void (*LogListener)(LogType type, const char* format, va_list args);

// The single log and error entry of the engine.
void LogMessage(const char* message, int errorNumber, const char* file, int line, int mode, int instanceID = 0,
                int identifier = 0);
// Second half of LogMessage; also used directly for script exceptions.
void PrintLogMessage(const char* message, const char* callbackStackTrace, const char* consoleStackTrace,
                     int errorNumber, const char* file, int line, int mode, int instanceID, int identifier);

LogType LogTypeForMode(int mode);
ConsoleChannel ConsoleChannelForMode(int mode);

void SetLogCallback(LogCallback callback, bool threaded);
LogCallback GetLogCallback(bool* threaded = nullptr);

void PrintConsoleV(int channel, const char* format, va_list args);
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleAssert(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints a long text line by line, cutting lines at width characters (-1 means 1023).
void PrintConsoleLines(const char* text, int width);

void AddLogListener(LogListener listener);
void NotifyLogListeners(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CleanupLogListeners();

// Shorthands for the engine's own messages: an empty file name and a fixed message code, which the
// output prints where a line would stand ("Line: 1391") and which tools and players match on. The code
// is part of the message, not the place of the call: for that use the macros of LogAssert.h.
void LogErrorAt(int messageCode, const char* message, int instanceID = 0);
void LogWarningAt(int messageCode, const char* message, int instanceID = 0);
void LogInfoAt(int messageCode, const char* message, int instanceID = 0);
void LogErrorFormatAt(int messageCode, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogWarningFormatAt(int messageCode, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogInfoFormatAt(int messageCode, const char* format, ...) __attribute__((format(printf, 2, 3)));
