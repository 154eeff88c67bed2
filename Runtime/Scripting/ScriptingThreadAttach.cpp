/*
 * Pairs one counted attach with one detach in the destructor, so scopes may nest on a thread; the
 * main thread returns early with m_CanCall still true.
 */
#include "Runtime/Scripting/ScriptingThreadAttach.h"

#include "Foundation/Threads/MainThread.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

ScriptingAttachThreadIfNeeded::ScriptingAttachThreadIfNeeded(ScriptingDomainPtr domain)
{
    if (CurrentThreadIsMainThread())
        return;
    m_Attached = AttachCurrentThreadToScripting(domain != nullptr ? domain : GetScriptingDomain()) != 0;
    m_CanCall = m_Attached;
}

ScriptingAttachThreadIfNeeded::~ScriptingAttachThreadIfNeeded()
{
    if (m_Attached)
        DetachCurrentThreadFromScripting();
}
