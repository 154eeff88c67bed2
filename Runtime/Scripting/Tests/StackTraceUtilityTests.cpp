/*
 * Checks how managed stack traces and exceptions are turned into text: captured frames, chains of
 * inner exceptions, the rewriting of raw runtime lines and the cutting of the project folder. Most
 * tests call StackTraceUtility directly, with small helpers converting between C strings and
 * managed ones. The project folder is state shared by all calls, so the fixture resets it after
 * each test.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/StringBuilder.h"
#include "Runtime/Scripting/StackTraceUtility.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"
#include "Runtime/Scripting/ZanthException.h"

using ZanthEngine::StackTraceUtility;

namespace
{
System::String* S(const char* text)
{
    return Script::NewString(text);
}

EngineString Postprocess(const char* text, bool strip)
{
    return Script::ToUTF8(StackTraceUtility::PostprocessStacktrace(S(text), strip));
}

// Writes the trace straight into the exception without throwing it, so the expected text is exact.
// A null trace stands for an exception without a stack. Since inner is a parameter, chains are
// built from the innermost outwards.
System::Exception* Make(const Script::Class* klass, const char* message, const char* trace, System::Exception* inner)
{
    System::Exception* e = Script::NewException(klass, message, inner);
    e->m_StackTrace = trace ? S(trace) : nullptr;
    return e;
}

struct StackTraceTest : testing::Test
{
    // Without this, a folder set by one test would be cut from the paths in the next.
    void TearDown() override { StackTraceUtility::SetProjectFolder(Script::EmptyString()); }
};
} // namespace

TEST_F(StackTraceTest, FramesWithAndWithoutNamespaceAndParameters)
{
    // Outer (no namespace, no parameters) calls Tests.Behaviour:Nested, which captures the stack.
    Script::InvokeRaw(Script::FindMethod(Script::ClassOf<ScriptingTests::Outer>(), "Call", 0), nullptr, nullptr, nullptr);
    // The innermost frame comes first and each line ends in a newline. A class without a namespace
    // has no leading dot, and an empty parameter list still prints its parentheses.
    EXPECT_EQ(Script::ToUTF8(ScriptingTests::g_CapturedStack), "Tests.Behaviour:Nested()\nOuter:Call()\n");
}

TEST_F(StackTraceTest, ExceptionChainsGiveTheInnermostMessageAndEveryStack)
{
    const Script::Class* ex = Script::ClassOf<System::InvalidOperationException>();
    System::Exception* e2 = Make(Script::ClassOf<System::ArgumentException>(), "inner", "S2\n", nullptr);
    System::Exception* e1 = Make(ex, "middle", "S1\n", e2);
    // The message is only blanks and there is no stack, so this exception adds just "Rethrow as
    // Exception", with no colon or text after it.
    System::Exception* e0 = Make(Script::ClassOf<System::Exception>(), "   ", nullptr, e1);
    System::String* message = nullptr;
    System::String* trace = nullptr;
    StackTraceUtility::ExtractStringFromExceptionInternal(e0, &message, &trace);
    EXPECT_EQ(Script::ToUTF8(message), "ArgumentException: inner");
    // Stacks run from the innermost out: S2 of e2, then the heading and S1 of e1, then the bare
    // heading of e0. The message comes from e2 alone.
    EXPECT_EQ(Script::ToUTF8(trace), "S2\n\nRethrow as InvalidOperationException: middle\nS1\n\nRethrow as Exception\n\n");
    EXPECT_EQ(Script::ToUTF8(StackTraceUtility::ExtractStringFromException(e2)), "ArgumentException: inner\nS2\n\n");

    // Managed exceptions are thrown as pointers, so they are caught as System::Exception* here and
    // below.
    EXPECT_THROW(StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, &message, &trace), System::Exception*);
    try
    {
        StackTraceUtility::ExtractStringFromExceptionInternal(S("not an exception"), &message, &trace);
        // Reached only when nothing was thrown; without it the test would pass silently in that
        // case.
        FAIL();
    }
    catch (System::Exception* e)
    {
        EXPECT_EQ(e->klass, Script::ClassOf<System::ArgumentException>());
    }
}

TEST_F(StackTraceTest, PostprocessingRewritesRuntimeLines)
{
    // One raw trace, the strip switch and the expected text. In both modes the leading "at " goes
    // and each kept line ends in a newline. With strip on, the end marker cuts off everything from
    // there on, so "a", marker, "b" leaves "a"; with it off, all those lines stay.
    struct Case
    {
        const char* in;
        bool strip;
        const char* out;
    } cases[] = {
        {nullptr, true, ""},
        {"at Game.Player:Update()\n\n  at Game.Player:Start(Int32)  \n", true, "Game.Player:Update()\nGame.Player:Start(Int32)\n"},
        {"at Game.Map:Load() in: C:\\maps\\Map.cs:12", true, "Game.Map:Load() (at C:/maps/Map.cs:12)\n"},
        {"at Game.Map:Load() <+0x1f> <0x0>\nat <native> call\nZanthEngine.StackTraceUtility:ExtractStackTrace()", true,
         "Game.Map:Load()\n"},
        {"a\n--- end of script stack ---\nb\n<runtime invoke>", true, "a\n"},
        {"a\n--- end of script stack ---\nb\n<runtime invoke>", false, "a\n--- end of script stack ---\nb\n<runtime invoke>\n"},
        // Of two system frames in a row the first goes; a system frame before a script frame loses its offset.
        {"at System.A:B()\nat System.C:D() [0x0001] x\nat Game.E:F()", true, "System.C:D()\nGame.E:F()\n"},
        {"at System.A:B()\nat System.C:D() [0x0001] x\nat Game.E:F()", false,
         "System.A:B()\nSystem.C:D() [0x0001] x\nGame.E:F()\n"},
    };
    for (const Case& c : cases)
    {
        // A null input needs a label of its own, since it cannot be printed as a C string.
        SCOPED_TRACE(c.in ? c.in : "(null)");
        EXPECT_EQ(Script::ToUTF8(StackTraceUtility::PostprocessStacktrace(c.in ? S(c.in) : nullptr, c.strip)), c.out);
    }
}

TEST_F(StackTraceTest, TheProjectFolderIsCutAndAnEmptyFolderCutsNothing)
{
    // With no folder set the full path stays; once "/proj/" is set, "/proj/Assets/A.cs:3" shortens
    // to "Assets/A.cs:3".
    EXPECT_EQ(Postprocess("at A:B() in: /proj/Assets/A.cs:3", true), "A:B() (at /proj/Assets/A.cs:3)\n");
    StackTraceUtility::SetProjectFolder(S("/proj/"));
    EXPECT_EQ(Postprocess("at A:B() in: /proj/Assets/A.cs:3", true), "A:B() (at Assets/A.cs:3)\n");
    // Null is accepted as a folder, and later calls still work.
    StackTraceUtility::SetProjectFolder(nullptr);
    EXPECT_EQ(Postprocess("at A:B()", true), "A:B()\n");
}

TEST_F(StackTraceTest, SystemLineTestNeedsAString)
{
    // The line is tested in its raw form, with the "at " still in front.
    EXPECT_TRUE(StackTraceUtility::IsSystemStacktraceType(S("at System.String:Concat()")));
    EXPECT_FALSE(StackTraceUtility::IsSystemStacktraceType(S("at Game.Player:Update()")));
    try
    {
        // The parameter accepts any object, so a wrong type shows up only at run time, as a cast
        // exception.
        StackTraceUtility::IsSystemStacktraceType(Script::New<System::Text::StringBuilder>());
        FAIL();
    }
    catch (System::Exception* e)
    {
        EXPECT_EQ(e->klass, Script::ClassOf<System::InvalidCastException>());
    }
}

TEST_F(StackTraceTest, ZanthExceptionCarriesItsResultCode)
{
    auto* e = Script::New<ZanthEngine::ZanthException>();
    e->Ctor();
    // The top bit is set, so as an int32_t the code is negative: -2147467261. The cast keeps both
    // sides signed.
    EXPECT_EQ(e->m_HResult, int32_t(0x80004003));
    EXPECT_FALSE(Script::ToUTF8(e->m_Message).empty());
    auto* inner = Script::New<ZanthEngine::ZanthException>();
    inner->Ctor(S("why"), e);
    EXPECT_EQ(inner->m_InnerException, e);
    // The constructor with a message and an inner exception must set the same code as the one
    // without arguments.
    EXPECT_EQ(inner->m_HResult, ZanthEngine::ZanthException::Result);
    EXPECT_NE(Script::FindMethod(Script::ClassOf<ZanthEngine::ZanthException>(), ".ctor", 2), nullptr);
}
