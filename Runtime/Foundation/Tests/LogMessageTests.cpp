/*
 * Checks how a logged message is classified, formatted and delivered to the console hook, the log
 * callback, the preprocess callback and the listeners. Each test installs small recording
 * functions, logs a few messages and compares what reached them through globals or a LogCapture.
 * Hooks and callbacks are process-wide, so a test that installs one has to keep it from reaching
 * the tests that follow.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Testing/LogCapture.h"

namespace
{
struct TypeAndChannelCase
{
    int mode;
    LogType type;
    ConsoleChannel channel;
};

TEST(LogMessage, ModeDecidesTypeAndChannel)
{
    // Type and channel are decided separately: 0x1000 is a warning on the error channel, and 0x401
    // is an error on the plain log channel. Rows with several bits also fix precedence, as in
    // 0x20001, where the exception type wins over the error bit 0x1.
    const TypeAndChannelCase cases[] = {
        {0x1, kLogTypeError, kConsoleError},
        {0x2, kLogTypeAssert, kConsoleAssert},
        {0x4, kLogTypeLog, kConsoleLog},
        {0x80, kLogTypeWarning, kConsoleWarning},
        {0x200, kLogTypeWarning, kConsoleWarning},
        {0x1000, kLogTypeWarning, kConsoleError},
        {0x401, kLogTypeError, kConsoleLog},
        {0x20001, kLogTypeException, kConsoleError},
        {0x8011, kLogTypeError, kConsoleError},
        {0x100000, kLogTypeError, kConsoleError},
        {0x8000, kLogTypeLog, kConsoleError},
    };
    for (const TypeAndChannelCase& c : cases)
    {
        EXPECT_EQ(LogTypeForMode(c.mode), c.type) << std::hex << c.mode;
        EXPECT_EQ(ConsoleChannelForMode(c.mode), c.channel) << std::hex << c.mode;
    }
}

int g_LastChannel = -1;
std::string g_ConsoleText;
// Text is appended over calls while only the last channel is kept, so a test clears the text
// before each message it checks. Returning 0 keeps the text from being printed as well.
int RecordingHook(int channel, const char* format, va_list args)
{
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_LastChannel = channel;
    g_ConsoleText += buffer;
    return 0;
}

TEST(LogMessage, PrintsTheLineFeedFormOnItsChannel)
{
    LogCapture capture(false);
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&RecordingHook);
    g_ConsoleText.clear();

    LogMessage("Foo", 0, "bar", 12, kLogModeError);
    EXPECT_EQ(g_LastChannel, kConsoleError);
    EXPECT_EQ(g_ConsoleText, "Foo\n \n(Filename: bar Line: 12)\n\n");

    g_ConsoleText.clear();
    // A nonzero error number adds "Error: 7 " before the file name; the message above, with 0, has
    // no such part.
    LogMessage("Baz", 7, "f", 3, kLogModeLog);
    EXPECT_EQ(g_LastChannel, kConsoleLog);
    EXPECT_EQ(g_ConsoleText, "Baz\n \n(Error: 7 Filename: f Line: 3)\n\n");

    g_ConsoleText.clear();
    PrintLogMessage("One line", "", nullptr, 0, "x", 1, kLogModeError, 0, 0);
    EXPECT_EQ(g_ConsoleText, "One line\n \n(Filename: x Line: 1)\n\n");

    // The old hook goes back before the ASSERT below, which leaves the test at once when it fails.
    SetConsolePrintHook(previous);
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entries()[0].message, "Foo");
    EXPECT_EQ(capture.Entries()[0].type, kLogTypeError);
}

int g_CallbackCalls = 0;
// Logs from inside the callback that a log call is running. If the inner message were delivered
// too, the callback would call itself without end; the counter shows that it ran once.
void ReenteringCallback(const char*, const char*, LogType)
{
    ++g_CallbackCalls;
    LogMessage("inner", 0, "", 1, kLogModeError);
}

TEST(LogMessage, EntryFromInsideTheCallbackIsDropped)
{
    LogCapture quiet;
    SetLogCallback(&ReenteringCallback, false);
    g_CallbackCalls = 0;
    LogMessage("outer", 0, "", 1, kLogModeError);
    EXPECT_EQ(g_CallbackCalls, 1);
    EXPECT_EQ(quiet.Console().find("inner"), std::string::npos);
    EXPECT_NE(quiet.Console().find("outer"), std::string::npos);
}

int g_UnthreadedCalls = 0;
void CountingCallback(const char*, const char*, LogType) { ++g_UnthreadedCalls; }

TEST(LogMessage, UnthreadedCallbackOnlyOnTheMainThread)
{
    LogCapture quiet;
    SetLogCallback(&CountingCallback, false);
    g_UnthreadedCalls = 0;
    // Joining before the check makes sure the worker's message has been handled, and keeps the
    // plain int counter from being read while another thread could write it.
    std::thread([] { LogMessage("from a worker", 0, "", 1, kLogModeLog); }).join();
    EXPECT_EQ(g_UnthreadedCalls, 0);
    EXPECT_NE(quiet.Console().find("from a worker"), std::string::npos); // the console still prints
    LogMessage("from main", 0, "", 1, kLogModeLog);
    EXPECT_EQ(g_UnthreadedCalls, 1);
}

// Fills both traces with different text, so the test can tell which one is printed: the console
// shows "at Script.cs:5" and not "trace". The file and line passed to LogMessage are replaced
// through the references.
void Preprocess(const char*, EngineString& callbackTrace, EngineString& consoleTrace, int, EngineString& file, int& line, int, int)
{
    callbackTrace = "trace";
    consoleTrace = "at Script.cs:5\n";
    file = "Script.cs";
    line = 5;
}

TEST(LogMessage, PreprocessFillsTracesAndPlace)
{
    LogCapture capture;
    SetLogPreprocessCallback(&Preprocess);
    LogMessage("boom", 0, "", 1, kLogModeError);
    // Removed before the comparison, so messages of later tests keep their own file and line.
    SetLogPreprocessCallback(nullptr);
    EXPECT_EQ(capture.Console(), "boom\nat Script.cs:5\n \n(Filename: Script.cs Line: 5)\n\n");
}

TEST(LogMessage, ConsoleHookReturningZeroSuppressesOutput)
{
    LogCapture capture; // its hook returns 0 and records
    // Standard output is captured beside the hook's record, to show that the text reached the hook
    // and went no further.
    testing::internal::CaptureStdout();
    PrintConsole("hidden %d\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(capture.Console(), "hidden 1\n");
}

TEST(LogMessage, PrintConsoleLinesCutsAndSkipsBreaks)
{
    LogCapture capture;
    std::string longLine(3000, 'a');
    PrintConsoleLines(longLine.c_str(), -1);
    // A line is cut after 1023 characters: 3000 = 1023 + 1023 + 954, each piece ending in its own
    // line feed.
    EXPECT_EQ(capture.Console(), std::string(1023, 'a') + "\n" + std::string(1023, 'a') + "\n" + std::string(954, 'a') + "\n");

    capture.Clear();
    // With a limit of 4, "first" becomes "firs" and "t". Leading breaks and runs of breaks give no
    // empty lines, and "third" gets a line feed although the input ends without one.
    PrintConsoleLines("\r\n\nfirst\r\n\r\nsecond\nthird", 4);
    EXPECT_EQ(capture.Console(), "firs\nt\nseco\nnd\nthir\nd\n");
}

std::string g_ListenerText;
void Listener(LogType, const char* format, va_list args)
{
    char buffer[256];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_ListenerText += buffer;
}

TEST(LogMessage, ListenersGetTheShortForms)
{
    LogCapture quiet;
    AddLogListener(&Listener);
    g_ListenerText.clear();
    LogMessage("a", 0, "", 1, kLogModeLog);
    LogMessage("b", 9, "", 1, kLogModeLog);
    CleanupLogListeners();
    // Listeners get the message and a nonzero error number in parentheses, but no file or line.
    EXPECT_EQ(g_ListenerText, "a\n\nb (Error: 9)\n\n");
}
}
