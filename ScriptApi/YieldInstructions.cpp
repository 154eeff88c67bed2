#include "ScriptApi/YieldInstructions.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/ScriptBehaviours/Coroutine.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace ZanthEngine
{
WaitForSeconds* WaitForSeconds::New(float seconds)
{
    WaitForSeconds* wait = Script::New<WaitForSeconds>();
    wait->Ctor(seconds);
    return wait;
}

WaitForFixedUpdate* WaitForFixedUpdate::New()
{
    return Script::New<WaitForFixedUpdate>();
}

WaitForEndOfFrame* WaitForEndOfFrame::New()
{
    return Script::New<WaitForEndOfFrame>();
}

void Coroutine::Finalize()
{
    ReleaseCoroutineFromManaged(static_cast<::Coroutine*>(m_Ptr));
    m_Ptr = nullptr;
}

bool AsyncOperation::get_isDone()
{
    return static_cast<::AsyncOperation*>(RaiseIfNull(m_Ptr))->IsDone();
}

float AsyncOperation::get_progress()
{
    return static_cast<::AsyncOperation*>(RaiseIfNull(m_Ptr))->GetProgress();
}

void AsyncOperation::InternalDestroy()
{
    if (m_Ptr == nullptr)
        RaiseNullReferenceException("GetRef");
    static_cast<::AsyncOperation*>(m_Ptr)->Release();
    m_Ptr = nullptr;
}

System::Object* SetupCoroutine::InvokeMember(System::Object* behaviour, System::String* name, System::Object* argument)
{
    Script::ThrowIfNull(behaviour);
    EngineString text = Script::ToUTF8(name);
    const Script::Method* method = Script::FindMethod(behaviour->klass, text.c_str(), 1, Script::kSearchInstanceOnly);
    if (method == nullptr)
        Script::ThrowNew<System::MissingMethodException>(text.c_str());
    void* args[1] = {argument};
    return Script::InvokeOrThrow(method, behaviour, args, true);
}

System::Object* SetupCoroutine::InvokeStatic(System::Object* klass, System::String* name, System::Object* argument)
{
    (void)klass;
    (void)name;
    (void)argument;
    Script::ThrowNew<System::NotSupportedException>("Static messages are not supported.");
}
} // namespace ZanthEngine
