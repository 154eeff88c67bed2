/*
 * Provides the script classes, images and class id table that the scripting tests run against.
 * RegisterTestClasses fills the two images, which TestManager then hands out by index, and binds
 * the stack trace methods. Methods that observe the runtime from inside a managed call leave their
 * findings in globals, which the tests read after the call returns.
 */
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/StackTrace.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Scripting/StackTraceUtility.h"

namespace ScriptingTests
{
EngineString g_HookTrace;
EngineString g_HookProcessedTrace;
// Null until Nested has run; each run replaces the string.
System::String* g_CapturedStack = nullptr;

namespace
{
// Both images stay null until RegisterTestClasses creates them, and the manager returns null for
// them until then.
Script::Image* s_EngineImage = nullptr;
Script::Image* s_TestImage = nullptr;
} // namespace

void Behaviour::Fail()
{
    Script::ThrowNew<System::InvalidOperationException>("the behaviour failed");
}

void Behaviour::Nested()
{
    // New only allocates, so the constructor is called by hand. Skipping 0 frames keeps Nested
    // itself as the first line of the trace.
    System::Diagnostics::StackTrace* trace = Script::New<System::Diagnostics::StackTrace>();
    trace->Ctor(0, true);
    g_CapturedStack = ZanthEngine::StackTraceUtility::ExtractFormattedStackTrace(trace);
}

void Behaviour::LogFromScript(int32_t mode)
{
    EngineString file("Assets/Player.cs");
    int line = 12;
    g_HookTrace.clear();
    g_HookProcessedTrace.clear();
    ScriptingLogPreprocessHook("message", g_HookProcessedTrace, g_HookTrace, 0, file, line, mode, 0);
}

void ThrowingConstructor::Ctor()
{
    Script::ThrowNew<System::ArgumentException>("constructor failed");
}

void Outer::Call()
{
    // Looked up once and kept, so the first call must come after the classes are registered. Going
    // through the runtime rather than calling Nested directly makes it a managed call of its own,
    // and the test expects a line for each of the two.
    static const Script::Method* nested = Script::FindMethod(Script::ClassOf<Behaviour>(), "Nested", 0);
    Script::InvokeRaw(nested, nullptr, nullptr, nullptr);
}

int TestManager::GetAssemblyImageCount() const
{
    return 3;
}

ScriptingImagePtr TestManager::GetAssemblyImage(int index) const
{
    // Index 1 is a gap: it is counted but gives null, as does an index out of range.
    return index == 0 ? s_EngineImage : index == 2 ? s_TestImage : nullptr;
}

ScriptingClassPtr TestManager::GetClassForClassID(int classID) const
{
    return classID == 2 ? Script::ClassOf<Behaviour>() : nullptr;
}

int TestManager::GetBaseClassID(int classID) const
{
    // Walking up from 7 gives 2, then 0, then -1, which ends the chain. Ids not named here, such
    // as 8, go straight to 0.
    return classID == 7 ? 2 : classID == 0 ? -1 : 0;
}

// Order matters: an image exists before classes are added to it, Object is registered before the
// classes that name it as parent, and the utility class is in its image before it is looked up
// below.
void RegisterTestClasses()
{
    using Script::ClassBuilder;
    s_EngineImage = Script::CreateImage("ZanthEngine.dll");
    ZanthEngine::RegisterScriptingClasses(s_EngineImage);
    Script::RegisterClass<ZanthEngine::Object>(s_EngineImage, [](ClassBuilder<ZanthEngine::Object>& c) {
        c.Name("ZanthEngine", "Object").Serializable();
        c.Field("m_ZanthRuntimeReferenceData", &ZanthEngine::Object::m_ZanthRuntimeReferenceData, Script::kFieldPrivate);
    });

    s_TestImage = Script::CreateImage("ScriptingTests.dll");
    Script::RegisterClass<Mode>(s_TestImage, [](ClassBuilder<Mode>& c) { c.Name("Tests", "Mode"); });
    Script::RegisterClass<Behaviour>(s_TestImage, [](ClassBuilder<Behaviour>& c) {
        c.Name("Tests", "Behaviour").Parent<ZanthEngine::Object>();
        ZANTH_FIELD(m_Updates);
        ZANTH_FIELD(m_Mode);
        // The runtime's constructor name is no C++ identifier, so it is given separately from the
        // member.
        ZANTH_METHOD_AS(".ctor", &Behaviour::Ctor);
        ZANTH_METHOD(Update);
        ZANTH_METHOD(Fail);
        ZANTH_METHOD(Answer);
        ZANTH_METHOD(Sum);
        ZANTH_METHOD(Half);
        ZANTH_METHOD(Nested);
        ZANTH_METHOD(LogFromScript);
    });
    Script::RegisterClass<ThrowingConstructor>(s_TestImage, [](ClassBuilder<ThrowingConstructor>& c) {
        c.Name("Tests", "ThrowingConstructor").Parent<ZanthEngine::Object>();
        ZANTH_METHOD_AS(".ctor", &ThrowingConstructor::Ctor);
    });
    Script::RegisterClass<Outer>(s_TestImage, [](ClassBuilder<Outer>& c) {
        c.Name("", "Outer");
        ZANTH_METHOD(Call);
    });

    // What the script manager binds at start-up.
    ScriptingClassPtr utility = FindScriptingClassInAssemblies("ZanthEngine.dll", "ZanthEngine", "StackTraceUtility");
    ScriptingStackTraceMethods methods;
    // -1 takes the place of a parameter count; the methods bound here differ in how many they
    // take.
    methods.extractStackTrace = FindScriptingMethod(utility, "ExtractStackTrace", -1);
    methods.extractStringFromExceptionInternal = FindScriptingMethod(utility, "ExtractStringFromExceptionInternal", -1);
    methods.postprocessStacktrace = FindScriptingMethod(utility, "PostprocessStacktrace", -1);
    methods.setProjectFolder = FindScriptingMethod(utility, "SetProjectFolder", -1);
    SetScriptingStackTraceMethods(methods);
}
} // namespace ScriptingTests
