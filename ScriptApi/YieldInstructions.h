#pragma once

// What a coroutine may yield to say when it resumes, and the handles of running work.

#include "Platform/ScriptRuntime/Object.h"

namespace ZanthEngine
{
struct YieldInstruction : System::Object
{
};

// Resumes after the seconds of game time.
struct WaitForSeconds : YieldInstruction
{
    float m_Seconds;
    void Ctor(float seconds) { m_Seconds = seconds; }
    static WaitForSeconds* New(float seconds);
};

// Resumes in the next fixed step.
struct WaitForFixedUpdate : YieldInstruction
{
    static WaitForFixedUpdate* New();
};

// Resumes after the frame has rendered.
struct WaitForEndOfFrame : YieldInstruction
{
    static WaitForEndOfFrame* New();
};

// The handle of a started coroutine; yield it to wait until it ends.
struct Coroutine : YieldInstruction
{
    void* m_Ptr;
    void ReleaseCoroutine();
    // Gives the record back; an exception of the call is raised again after the base finalizer.
    void Finalize();
};

// The handle of work finishing later (level and asset loads); yield it to wait until it is done.
struct AsyncOperation : YieldInstruction
{
    void* m_Ptr;
    bool get_isDone();
    float get_progress();
    void InternalDestroy();
    // Drops the reference; an exception of the call is raised again after the base finalizer.
    void Finalize();
};

// The engine's calls of script methods by name, through reflection: a null argument calls a method
// without parameters, any other a method of one parameter.
struct SetupCoroutine : System::Object
{
    static System::Object* InvokeMember(System::Object* behaviour, System::String* name, System::Object* argument);
    static System::Object* InvokeStatic(System::Type* klass, System::String* name, System::Object* argument);
};
} // namespace ZanthEngine
