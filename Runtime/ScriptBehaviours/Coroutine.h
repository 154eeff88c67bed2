#pragma once

#include <cstdint>

#include "Runtime/ObjectModel/ListNode.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Object;
class ScriptBehaviour;
class AsyncOperation;

// The native record of one running coroutine of a script behaviour: a managed enumerator stepped with
// MoveNext, its Current deciding when the next step runs. Owned jointly by whatever waits to resume it
// (a delayed call, an asynchronous operation, another coroutine) and, while a script holds its handle,
// by the managed Coroutine object. Main thread only.
class Coroutine
{
public:
    // Runs one step: MoveNext, then schedules the next step from Current.
    void Run();
    // Adds or drops a reference; the last one ends the coroutine (it leaves its behaviour's list, stops
    // waiting) and deletes the record unless a managed handle holds it.
    void Retain() { ++m_RefCount; }
    static void Release(void* record)
    {
        Coroutine* self = static_cast<Coroutine*>(record);
        if (--self->m_RefCount <= 0)
            End(self);
    }

    ScriptBehaviour* GetBehaviour() const { return m_Behaviour; }
    ScriptingObjectPtr GetEnumerator() const;
    bool IsDone() const { return m_Done; }
    bool IsInList() const { return m_Node.IsInList(); }
    int GetRefCount() const { return m_RefCount; }
    bool IsReferencedByManaged() const { return m_IsReferencedByManaged; }
    void SetReferencedByManaged(bool held) { m_IsReferencedByManaged = held; }

    // Records alive in the process (tests).
    static int GetLiveCount();

private:
    friend Coroutine* CreateCoroutine(ScriptBehaviour*, ScriptingObjectPtr, ScriptingMethodPtr);
    friend class ScriptBehaviour;
    friend void ReleaseCoroutineFromManaged(Coroutine*);
    friend void ContinueCoroutine(Object*, void*);
    friend bool StepCoroutine(Object*, void*);
    template<class T, class... A> friend T* MakeRecord(A&&...);
    Coroutine();

public:
    // Only through Release.
    ~Coroutine();

private:
    // The last reference went.
    static void End(Coroutine* self);
    // Run's body, inline in the continuations the waits call: true when the coroutine waits for the
    // next frame (for the caller to schedule). Held: the caller holds a reference all step long (a
    // delayed call until its cleanup), so the step needs no guard of its own.
    bool Step(bool held);
    // The generator (m_Generator as the step began: it stays while the step runs) is stepped without
    // the invokers; without one, the enumerator's methods are called.
    bool MoveNext(ScriptingObjectPtr generator, bool& raised);
    // Current decides the next step: true for the next frame, else it is scheduled or waited for here.
    bool ProcessCurrent(ScriptingObjectPtr generator);
    bool HandleYield(ScriptingObjectPtr value);
    // The step ended the coroutine: the coroutine waiting for it runs.
    void ResumeWaiter();
    void ScheduleContinue(float delay, int mode);
    // The next step after Update in the next frame.
    void ScheduleNextFrame();

    ListNodeOf<Coroutine> m_Node;
    ScriptingGCHandle m_EnumeratorHandle = 0; // keeps the enumerator alive; 0 once released
    ScriptingObjectPtr m_Enumerator = nullptr;  // the handle's object (the heap does not move), null once released
    // The same when it is the runtime's own coroutine enumerator, stepped without its invokers; else null.
    ScriptingObjectPtr m_Generator = nullptr;
    ScriptingMethodPtr m_Method = nullptr;
    ScriptingMethodPtr m_MoveNext = nullptr;
    ScriptingMethodPtr m_Current = nullptr;
    ScriptBehaviour* m_Behaviour = nullptr;
    int32_t m_RefCount = 1;
    bool m_IsReferencedByManaged = false;
    bool m_Done = false;
    Coroutine* m_WaitingCoroutine = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr;
};

// Starts a coroutine of the behaviour from an enumerator (method: the one that returned it, or null);
// the record, or null when it could not start or ended in its first step.
Coroutine* CreateCoroutine(ScriptBehaviour* behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method);
// The continuation that delayed calls, downloads and asynchronous operations run.
void ContinueCoroutine(Object* object, void* record);
// The step that a wait for the next frame runs (named ContinueCoroutine for the cancels): true when
// the coroutine waits for the next frame again.
bool StepCoroutine(Object* object, void* record);
// The managed handle lets go of its record.
void ReleaseCoroutineFromManaged(Coroutine* record);
