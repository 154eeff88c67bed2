/*
 * Exercises calls into script methods through invocation objects: logging of exceptions, argument
 * checks and trimming, boolean results, copies of argument lists, and the managed trace the log
 * hook produces. A test picks a method by name, sets the target object, adds arguments in
 * parameter order and then runs one of the call functions, whose outcome comes back as the result
 * and the invocation's exception. The fixture gives each test its own Behaviour. The hook test
 * needs no object and reads its results from globals that Behaviour::LogFromScript refills on each
 * call.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"

namespace
{
ScriptingClassPtr BehaviourClass()
{
    return Script::ClassOf<ScriptingTests::Behaviour>();
}

struct InvocationTest : testing::Test
{
    // The object is allocated without running Ctor, which would set m_Updates to 100. The first
    // test depends on this: it expects exactly 1 after a single Update.
    ScriptingTests::Behaviour* behaviour = static_cast<ScriptingTests::Behaviour*>(ScriptingObjectNew(BehaviourClass()));
};
} // namespace

TEST_F(InvocationTest, AThrowingMethodLogsOneEntryWithItsTraceAndTheFrameGoesOn)
{
    LogCapture log;
    ScriptingInvocationNoArgs invocation(FindScriptingMethod(BehaviourClass(), "Fail", 0));
    invocation.object = behaviour;
    invocation.logContext = 1234;
    EXPECT_EQ(CallScriptingInvocation(invocation), nullptr);
    // Fatal on failure, because the next line dereferences the exception.
    ASSERT_NE(invocation.exception, nullptr);
    EXPECT_EQ(invocation.exception->klass, Script::ClassOf<System::InvalidOperationException>());
    std::vector<LogCapture::Entry> entries = log.Entries();
    // The size check must also be fatal, since entries[0] is read right after it.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "InvalidOperationException: the behaviour failed");
    EXPECT_EQ(entries[0].type, kLogTypeException);
    // The console shows the text, the managed trace in the engine's format and the fixed location.
    EXPECT_NE(log.Console().find("InvalidOperationException: the behaviour failed\nTests.Behaviour:Fail()\n"),
              std::string::npos)
        << log.Console();
    EXPECT_NE(log.Console().find("currently not available on tranzic"), std::string::npos);

    // The next call of the frame works as usual.
    ScriptingInvocationNoArgs update(FindScriptingMethod(BehaviourClass(), "Update", 0));
    update.object = behaviour;
    CallScriptingInvocation(update);
    EXPECT_EQ(behaviour->m_Updates, 1);
    EXPECT_EQ(update.exception, nullptr);
}

TEST_F(InvocationTest, WithoutLoggingTheExceptionStaysInTheOutSlot)
{
    LogCapture log;
    // This form looks the method up by class and name, without a parameter count.
    ScriptingInvocation invocation(BehaviourClass(), "Fail");
    invocation.object = behaviour;
    // With logging off, the out slot and invocation.exception are the places left to learn of the
    // failure; both must hold the same exception object.
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(invocation.exception, exception);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(InvocationTest, ArgumentsResultsAndChecks)
{
    // Looks the method up from the image name down, so it also covers the path through the
    // manager's images.
    ScriptingInvocation sum("ScriptingTests.dll", "Tests", "Behaviour", "Sum");
    ASSERT_NE(sum.method, nullptr);
    sum.object = behaviour;
    sum.arguments.AddInt(1);
    sum.arguments.AddInt(2);
    EXPECT_FALSE(sum.Check());
    EXPECT_EQ(CallScriptingInvocationChecked(sum), nullptr); // refused: two arguments for three parameters
    // The refused call leaves the list as it was, so the same invocation can be completed: 1 + 2 +
    // 39 = 42.
    sum.arguments.AddInt(39);
    ScriptingObjectPtr result = CallScriptingInvocationChecked(sum);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Script::Unbox<int32_t>(result), 42);

    // Too few arguments without the check: a managed exception, not a read past the list.
    LogCapture log;
    ScriptingInvocation tooFew(BehaviourClass(), "Sum");
    tooFew.object = behaviour;
    tooFew.arguments.AddInt(1);
    EXPECT_EQ(CallScriptingInvocation(tooFew), nullptr);
    // logException keeps its default here, so the exception shows up in the log exactly once.
    EXPECT_EQ(log.CountContaining("TargetParameterCountException"), 1u);

    ScriptingInvocation half(BehaviourClass(), "Half");
    half.object = behaviour;
    half.arguments.AddInt(10);
    half.arguments.AddFloat(2.5f);
    half.arguments.AddString("surplus");
    EXPECT_EQ(half.arguments.count, 3);
    EXPECT_EQ(half.arguments.types[2], ScriptingArguments::kString);
    // Drops arguments from the end until the count fits the method: Half takes one parameter, so 3
    // becomes 1, the float and the string go, and 10 / 2 gives 5.
    AdjustArgumentsToMethod(half);
    EXPECT_EQ(half.arguments.count, 1);
    EXPECT_EQ(Script::Unbox<int32_t>(CallScriptingInvocationChecked(half)), 5);

    // A lookup that finds no class, or is handed a null one, leaves method null; callers test that
    // before they call.
    ScriptingInvocation missing("", "Tests", "NoClass", "Update");
    EXPECT_EQ(missing.method, nullptr);
    EXPECT_EQ(ScriptingInvocation(nullptr, "Update").method, nullptr);
}

TEST_F(InvocationTest, ReturningBool)
{
    LogCapture log;
    // Builds a new invocation for each value, so that the second call starts with an empty
    // argument list and does not append to the first one's.
    auto answer = [&](bool value) {
        ScriptingInvocation invocation(BehaviourClass(), "Answer");
        invocation.object = behaviour;
        invocation.arguments.AddBoolean(value);
        return CallScriptingInvocationReturningBool(invocation);
    };
    EXPECT_TRUE(answer(true));
    EXPECT_FALSE(answer(false));
    // A throwing method also reads as false, so the caller cannot tell it from a real false by the
    // return value alone.
    ScriptingInvocation throws(BehaviourClass(), "Fail");
    throws.object = behaviour;
    EXPECT_FALSE(CallScriptingInvocationReturningBool(throws));
    // Half(2) returns a non-zero integer, which must still not count as true.
    ScriptingInvocation notBool(BehaviourClass(), "Half");
    notBool.object = behaviour;
    notBool.arguments.AddInt(2);
    EXPECT_FALSE(CallScriptingInvocationReturningBool(notBool)); // a boxed 1, not a boolean
}

TEST_F(InvocationTest, ArgumentListsCopyTheirValueSlots)
{
    ScriptingArguments a;
    a.AddInt(7);
    a.AddObject(behaviour);
    ScriptingArguments b = a;
    a.values[0] = 8;
    // An int argument is a pointer to a value slot. The copy has to point at its own slots: had it
    // kept the pointers of a, it would read 8 here.
    EXPECT_EQ(*static_cast<int32_t*>(b.arguments[0]), 7);
    // An object argument is the object pointer itself, so the copy holds the same one.
    EXPECT_EQ(b.arguments[1], behaviour);
    // Two slots are already taken, so these twelve additions run past the limit, and the count
    // must stop there.
    for (int i = 0; i < 12; ++i)
        a.AddInt(i); // a full list takes nothing more
    EXPECT_EQ(a.count, ScriptingArguments::kMaxArguments);
}

namespace
{
// Runs the hook from inside a managed frame with the given log mode. The method is static, so no
// object is set.
void LogFromScript(int mode)
{
    ScriptingInvocation invocation(Script::ClassOf<ScriptingTests::Behaviour>(), "LogFromScript");
    invocation.arguments.AddInt(mode);
    CallScriptingInvocation(invocation);
}
} // namespace

TEST(ScriptingLogHook, GivesScriptLogEntriesTheirManagedTrace)
{
    // A plain log gets the script location added: after a blank line in the raw trace, directly
    // below the frames in the processed one.
    LogFromScript(kLogModeLog);
    EXPECT_EQ(ScriptingTests::g_HookTrace, "Tests.Behaviour:LogFromScript(Int32)\n\n[Assets/Player.cs line 12]");
    EXPECT_EQ(ScriptingTests::g_HookProcessedTrace, "Tests.Behaviour:LogFromScript(Int32)\n[Assets/Player.cs line 12]\n");

    // With this flag the raw trace holds the frames alone, without the file and line.
    LogFromScript(kLogModeLog | kScriptingLogModeFromManagedLog);
    EXPECT_EQ(ScriptingTests::g_HookTrace, "Tests.Behaviour:LogFromScript(Int32)\n");

    // The globals are cleared before the hook runs, so empty strings show that it wrote nothing,
    // not that an earlier result was missed.
    LogFromScript(kLogModeLog | kScriptingLogModeNoManagedTrace);
    EXPECT_EQ(ScriptingTests::g_HookTrace, "");
    EXPECT_EQ(ScriptingTests::g_HookProcessedTrace, "");

    // Outside managed code there is no trace; on another thread the hook does nothing.
    EngineString processed, trace, file("f");
    int line = 1;
    ScriptingLogPreprocessHook("m", processed, trace, 0, file, line, kLogModeLog, 0);
    EXPECT_EQ(trace, "");
    std::thread other([&] { ScriptingLogPreprocessHook("m", processed, trace, 0, file, line, kLogModeLog, 0); });
    // The lambda holds trace and the other locals by reference, so the thread must have ended
    // before they are read or destroyed.
    other.join();
    EXPECT_EQ(trace, "");
}
