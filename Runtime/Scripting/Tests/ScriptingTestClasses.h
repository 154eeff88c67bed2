#pragma once

// Managed classes and a script manager stand-in for the access layer's tests.

#include <cstdint>

#include "Platform/ScriptRuntime/Object.h"
#include "Foundation/Strings/EngineString.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/ScriptingTypes.h"

namespace ZanthEngine
{
// The root of managed engine objects, as the engine API declares it.
struct Object : System::Object
{
    ReferenceData m_ZanthRuntimeReferenceData;
};
} // namespace ZanthEngine

namespace ScriptingTests
{
enum class Mode : int64_t
{
    A = 1,
};

// A behaviour-like script class.
struct Behaviour : ZanthEngine::Object
{
    int32_t m_Updates;
    Mode m_Mode;

    void Ctor() { m_Updates = 100; }
    void Update() { ++m_Updates; }
    void Fail();
    bool Answer(bool value) { return value; }
    int32_t Sum(int32_t a, int32_t b, int32_t c) { return a + b + c; }
    int32_t Half(int32_t a) { return a / 2; }
    static void Nested();
    // Calls the log hook from inside managed code, keeping what it wrote.
    static void LogFromScript(int32_t mode);
};

struct ThrowingConstructor : ZanthEngine::Object
{
    void Ctor();
};

// Managed classes without a namespace, for the frame format.
struct Outer : System::Object
{
    static void Call();
};

// The manager stand-in: two images and native class ids 0 <- 2 <- 7, 0 <- 8 where only 2 has a class.
struct TestManager : IScriptingManagerAccess
{
    int GetAssemblyImageCount() const override;
    ScriptingImagePtr GetAssemblyImage(int index) const override;
    ScriptingClassPtr GetClassForClassID(int classID) const override;
    int GetBaseClassID(int classID) const override;
};

void RegisterTestClasses();
extern EngineString g_HookTrace;
extern EngineString g_HookProcessedTrace;
extern System::String* g_CapturedStack;
} // namespace ScriptingTests
