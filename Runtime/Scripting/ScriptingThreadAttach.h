#pragma once

// Attaches a thread other than the main thread to the script runtime for one script call (the kit's
// mixer thread, platform completion handlers) and detaches it when the scope ends. On the main thread,
// or when every attachment slot is taken, it attaches nothing; CanCallScripts says whether a call may go.

#include "Runtime/Scripting/ScriptingRuntime.h"

class ScriptingAttachThreadIfNeeded
{
public:
    explicit ScriptingAttachThreadIfNeeded(ScriptingDomainPtr domain);
    ~ScriptingAttachThreadIfNeeded();
    ScriptingAttachThreadIfNeeded(const ScriptingAttachThreadIfNeeded&) = delete;
    ScriptingAttachThreadIfNeeded& operator=(const ScriptingAttachThreadIfNeeded&) = delete;
    bool CanCallScripts() const { return m_CanCall; }

private:
    bool m_Attached = false;
    bool m_CanCall = true;
};
