/*
 * Drives the log functions and checks what each receiver gets: the type and channel chosen from
 * the mode bits, the console text, the callback and the listeners. The tests that log hold a
 * LogCapture, which records entries and console text; where the channel matters, a recording
 * console is installed instead and the previous one is put back afterwards. These receivers are
 * set through free functions rather than passed to the log calls, so an installed one also sees
 * later messages until it is replaced.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Testing/LogCapture.h"

namespace
{
// One mode value with the results of both lookups. The two are decided separately: 0x1000 is a
// warning on the error channel, while 0x401 is an error on the log channel.
struct TypeAndChannelCase
{
    int mode;
    LogType type;
    ConsoleChannel channel;
};

TEST(LogMessage, ModeDecidesTypeAndChannel)
{
    // The combined values fix which bit wins. 0x8000 alone has the log type, but 0x8011 has the
    // error type, and both stay on the error channel.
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
        // Printed in hex so that a failure shows the mode as it is written in the table.
        EXPECT_EQ(LogTypeForMode(c.mode), c.type) << std::hex << c.mode;
        EXPECT_EQ(ConsoleChannelForMode(c.mode), c.channel) << std::hex << c.mode;
    }
}

int g_LastChannel = -1;
std::string g_ConsoleText;
// Formats what it is given, remembers the last channel and appends the text. The text piles up
// over calls, so a test clears it before each output it compares.
struct RecordingConsole : IConsolePrint
{
    bool Print(int channel, const char* format, va_list args) override
    {
        char buffer[4096];
        vsnprintf(buffer, sizeof(buffer), format, args);
        g_LastChannel = channel;
        g_ConsoleText += buffer;
        // False keeps the text from also going to the standard output.
        return false;
    }
} g_RecordingConsole;

TEST(LogMessage, PrintsTheLineFeedFormOnItsChannel)
{
    LogCapture capture(false);
    IConsolePrint& previous = GetIConsolePrint();
    SetIConsolePrint(&g_RecordingConsole);
    g_ConsoleText.clear();

    LogMessage("Foo", 0, "bar", 12, kLogModeError);
    EXPECT_EQ(g_LastChannel, kConsoleError);
    EXPECT_EQ(g_ConsoleText, "Foo\n \n(Filename: bar Line: 12)\n\n");

    g_ConsoleText.clear();
    // A nonzero error number puts "Error: 7" before the file name; the zero in the first call
    // leaves that part out.
    LogMessage("Baz", 7, "f", 3, kLogModeLog);
    EXPECT_EQ(g_LastChannel, kConsoleLog);
    EXPECT_EQ(g_ConsoleText, "Baz\n \n(Error: 7 Filename: f Line: 3)\n\n");

    g_ConsoleText.clear();
    PrintLogMessage("One line", "", nullptr, 0, "x", 1, kLogModeError, 0, 0);
    EXPECT_EQ(g_ConsoleText, "One line\n \n(Filename: x Line: 1)\n\n");

    SetIConsolePrint(&previous);
    // Three entries, so the direct call of PrintLogMessage reaches the capture just as the two
    // LogMessage calls do.
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entries()[0].message, "Foo");
    EXPECT_EQ(capture.Entries()[0].type, kLogTypeError);
}

int g_CallbackCalls = 0;
void ReenteringCallback(const char*, const char*, LogType)
{
    ++g_CallbackCalls;
    // Logs from inside the callback. If this entry were not dropped, it would call this function
    // again without end.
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
    // The join comes before the check, so the worker's message is finished and the plain int
    // counter can be read without a lock.
    std::thread([] { LogMessage("from a worker", 0, "", 1, kLogModeLog); }).join();
    EXPECT_EQ(g_UnthreadedCalls, 0);
    EXPECT_NE(quiet.Console().find("from a worker"), std::string::npos); // the console still prints
    LogMessage("from main", 0, "", 1, kLogModeLog);
    EXPECT_EQ(g_UnthreadedCalls, 1);
}

// Overwrites the traces and the place through its reference parameters. The two traces differ so
// that the test can tell which one the console prints.
struct ScriptPlacePreprocess : ILogPreprocess
{
    void Preprocess(const char*, EngineString& callbackTrace, EngineString& consoleTrace, int, EngineString& file,
                    int& line, int, int) override
    {
        callbackTrace = "trace";
        consoleTrace = "at Script.cs:5\n";
        file = "Script.cs";
        line = 5;
    }
} g_ScriptPlacePreprocess;

TEST(LogMessage, PreprocessFillsTracesAndPlace)
{
    LogCapture capture;
    SetILogPreprocess(&g_ScriptPlacePreprocess);
    LogMessage("boom", 0, "", 1, kLogModeError);
    SetILogPreprocess(nullptr);
    EXPECT_EQ(capture.Console(), "boom\nat Script.cs:5\n \n(Filename: Script.cs Line: 5)\n\n");
}

TEST(LogMessage, ConsoleHookReturningZeroSuppressesOutput)
{
    LogCapture capture; // its hook returns 0 and records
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
    // Appended rather than added up: GCC 12 reports a false array-bounds finding on the temporaries.
    std::string expected;
    // A printed line holds at most 1023 characters, so 3000 come out as 1023 + 1023 + 954, each
    // piece with its own line feed.
    expected.append(1023, 'a').append("\n").append(1023, 'a').append("\n").append(954, 'a').append("\n");
    EXPECT_EQ(capture.Console(), expected);

    capture.Clear();
    // With a limit of 4, "first" becomes "firs" and "t". Runs of line breaks give no empty lines,
    // and "third" gets a closing line feed although the input has none.
    PrintConsoleLines("\r\n\nfirst\r\n\r\nsecond\nthird", 4);
    EXPECT_EQ(capture.Console(), "firs\nt\nseco\nnd\nthir\nd\n");
}

std::string g_ListenerText;
void CountingLogListener(LogType, const char* format, va_list args)
{
    char buffer[256];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_ListenerText += buffer;
}

TEST(LogMessage, ListenersGetTheShortForms)
{
    LogCapture quiet;
    AddLogListener(&CountingLogListener);
    g_ListenerText.clear();
    LogMessage("a", 0, "", 1, kLogModeLog);
    LogMessage("b", 9, "", 1, kLogModeLog);
    CleanupLogListeners();
    // Listeners get neither file nor line, and the error number appears only when it is not zero.
    EXPECT_EQ(g_ListenerText, "a\n\nb (Error: 9)\n\n");
}
}

namespace
{
std::string g_EntryModule;
// The module has to be read during the callback: it is set while the entry is being logged and is
// empty again afterwards, as the test below checks.
void RecordModule(const char*, const char*, LogType) { g_EntryModule = GetLoggingModule(); }

TEST(LogMacros, RecordTheRealFileLineAndModule)
{
    LogCapture capture(false);
    IConsolePrint& previous = GetIConsolePrint();
    SetIConsolePrint(&g_RecordingConsole);
    g_ConsoleText.clear();
    // Both statements must stay on one source line, or __LINE__ would differ from the line the
    // macro records.
    ZANTH_LOG_ERROR("Missing %s", "level0"); const int line = __LINE__;
    EXPECT_EQ(g_ConsoleText, "Missing level0\n \n(Filename: Foundation/Tests/LogMessageTests.cpp Line: " +
                                 std::to_string(line) + ")\n\n");
    EXPECT_EQ(g_LastChannel, kConsoleError);
    g_ConsoleText.clear();
    ZANTH_LOG_WARNING("Look");
    EXPECT_EQ(g_LastChannel, kConsoleWarning);
    ZANTH_LOG_INFO("Note");
    EXPECT_EQ(g_LastChannel, kConsoleLog);
    SetIConsolePrint(&previous);

    LogCallback saved = GetLogCallback();
    SetLogCallback(&RecordModule, true);
    ZANTH_LOG_INFO("from the foundation");
    // Puts the earlier callback back, so RecordModule sees just the one message.
    SetLogCallback(saved, true);
    EXPECT_EQ(g_EntryModule, "foundation");
    EXPECT_STREQ(GetLoggingModule(), "");

    // A message code prints where a line would, with no file, as before.
    g_ConsoleText.clear();
    SetIConsolePrint(&g_RecordingConsole);
    LogErrorAt(1391, "Coded");
    SetIConsolePrint(&previous);
    EXPECT_EQ(g_ConsoleText, "Coded\n \n(Filename:  Line: 1391)\n\n");
}

TEST(LogMacros, OnceOnlyFormLogsOncePerCallSite)
{
    LogCapture capture;
    for (int frame = 0; frame < 3; ++frame)
    {
        // The text changes with each frame, yet only frame 0 is logged: the place of the call
        // decides what counts as a repeat, not the message.
        ZANTH_LOG_WARNING_ONCE("Frame %d skipped", frame);
        ZANTH_LOG_ERROR_ONCE("Frame %d failed", frame);
    }
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entries()[0].message, "Frame 0 skipped");
    EXPECT_EQ(capture.Entries()[1].message, "Frame 0 failed");
}

TEST(LogMacros, AFailedAssertLogsTheConditionAndAborts)
{
    int evaluated = 0;
    ZANTH_ASSERT(++evaluated == 1);
    // With assertions on, the condition runs exactly once and gives 1. With them off it is not
    // evaluated and the value stays 0, so a condition must not do work the program needs.
    EXPECT_EQ(evaluated, ZANTH_ASSERTIONS ? 1 : 0);
#if ZANTH_ASSERTIONS
    // EXPECT_DEATH runs the statement in a child process, so the abort does not end the test run,
    // and matches the text against the child's error output.
    EXPECT_DEATH(ZANTH_ASSERT(evaluated == 2), "Assertion failed: evaluated == 2");
    EXPECT_DEATH(ZANTH_ASSERT_MSG(evaluated < 0, "slot %d", 7), "Assertion failed: evaluated < 0: slot 7");
#endif
}
} // namespace
