/*
 * Runs managed enumerators as coroutines of a script behaviour. A step calls MoveNext, reads the
 * yielded value and, if the coroutine goes on, registers its continuation with the delayed-call
 * manager, another coroutine, a download or an asynchronous operation. A registered continuation
 * holds a reference on the record, and these references decide how long the record lives. Managed
 * code may stop a coroutine in the middle of its own step, so the count and the behaviour pointer
 * are checked again after MoveNext. Stopping cancels the delayed calls, unlinks the record from
 * its behaviour's list and undoes its waits.
 */
#include "Runtime/ScriptBehaviours/Coroutine.h"

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ModuleInterfaces/PlatformInterface.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvocationInline.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// Counts records in existence, not running coroutines: one that has ended but is still referenced
// by a managed handle is included.
int s_LiveCoroutines = 0;

void LogCoroutineError(const char* text, int mode, const Object* context)
{
    LogMessage(text, 0, __FILE__, __LINE__, mode, context != nullptr ? context->GetInstanceID() : 0);
}

// offset must be a bound one; callers rule out the -1 of an unbound field first.
template<class T>
T& FieldAt(ScriptingObjectPtr object, int offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

// Narrows a cancellation to the calls of one record, so the behaviour's other coroutines keep
// theirs.
bool IsContinueCall(void* userData, void* record)
{
    return userData == record;
}

} // namespace

// The node carries a pointer back to its record, which is how a walk over the behaviour's list
// gets from node to coroutine.
Coroutine::Coroutine() : m_Node(this)
{
    ++s_LiveCoroutines;
}

Coroutine::~Coroutine()
{
    --s_LiveCoroutines;
}

int Coroutine::GetLiveCount()
{
    return s_LiveCoroutines;
}

ScriptingObjectPtr Coroutine::GetEnumerator() const
{
    return m_Enumerator;
}

// The per-frame step (MoveNext, Current, the next wait) is kept in one function; the rarer branches are
// calls out of it.
__attribute__((always_inline)) inline bool Coroutine::MoveNext(ScriptingObjectPtr generator, bool& raised)
{
    bool more = false;
    // An exception is logged for the behaviour the step began with.
    const ScriptBehaviour* behaviour = m_Behaviour;
    // Works on the local copy because stopping the coroutine from inside MoveNext sets m_Behaviour
    // to null.
    auto logContext = [behaviour] { return behaviour != nullptr ? behaviour->GetInstanceID() : 0; };
    if (generator != nullptr) [[likely]]
        raised = !CallScriptingGeneratorMoveNextInline(m_MoveNext, generator, logContext, &more);
    else
        raised = !CallScriptingMethodNoArgsIntoInline(m_MoveNext, GetEnumerator(), logContext(), &more);
    // After an exception the value of more does not count, so the result is false and raised tells
    // this case from a normal end.
    return !raised && more;
}

void Coroutine::ScheduleContinue(float delay, int mode)
{
    // This reference belongs to the delayed call, which gives it back through the Release function
    // passed along.
    Retain();
    AddDelayedCall(&ContinueCoroutine, PPtr<Object>(m_Behaviour), delay, this, 0.0f, &Coroutine::Release, mode);
}

void Coroutine::ScheduleNextFrame()
{
    Retain();
    AddDelayedStep(&StepCoroutine, &ContinueCoroutine, PPtr<Object>(m_Behaviour), this, &Coroutine::Release);
}

// Returns true when the coroutine should simply go on next frame, as after a null yield. False
// means that HandleYield has dealt with the continuation or that reading Current raised an
// exception, after which nothing is scheduled.
__attribute__((always_inline)) inline bool Coroutine::ProcessCurrent(ScriptingObjectPtr generator)
{
    ScriptingObjectPtr value = nullptr;
    if (generator != nullptr) [[likely]]
        value = ScriptingGeneratorCurrent(generator);
    else if (!CallScriptingMethodNoArgsIntoInline(m_Current, GetEnumerator(), m_Behaviour->GetInstanceID(), &value))
        return false;
    return value == nullptr || HandleYield(value);
}

void Coroutine::Run()
{
    if (Step(false))
        ScheduleNextFrame();
}

// Advances the coroutine by one yield. True asks the caller to arrange the next frame; false means
// it ended, was stopped, raised an exception or was handled by HandleYield. Pass held as true only
// if the caller keeps a reference for the whole step.
__attribute__((always_inline)) inline bool Coroutine::Step(bool held)
{
    // Without this reference, a stop called from inside MoveNext could free the record while its
    // step is still running.
    if (!held)
        Retain();
    ScriptingObjectPtr generator = m_Generator;
    bool raised = false;
    bool more = MoveNext(generator, raised);
    if (!held)
    {
        // The count has to be read before Release, which may free the record. A count of 2 means
        // somebody else still holds it and the step may go on; at 1 the record must not be touched
        // again.
        int count = m_RefCount;
        Release(this);
        // Stopped during the step (only this step's reference was left): the record is in the hands
        // of its last holder.
        if (count == 1) [[unlikely]]
            return false;
    }
    // Ended by an exception: the record is in the hands of its last holder.
    if (raised) [[unlikely]]
        return false;
    if (!more) [[unlikely]]
    {
        // Only a normal end gets here. After an exception, the coroutine waiting for this one is
        // not run.
        ResumeWaiter();
        return false;
    }
    // A stopped coroutine can still be alive through another holder, but its behaviour is null by
    // then, and ProcessCurrent needs one.
    return m_Behaviour != nullptr && ProcessCurrent(generator);
}

void Coroutine::ResumeWaiter()
{
    if (Coroutine* waiting = m_WaitingCoroutine)
    {
        // Both links are cleared before the waiter runs, because its next yield may set up a new
        // wait and the old link must not be mixed up with it.
        waiting->m_WaitingFor = nullptr;
        m_WaitingCoroutine = nullptr;
        if (waiting->m_Behaviour != nullptr)
            waiting->Run();
        // Gives back the reference HandleYield took when the wait began, whether or not the waiter
        // was run.
        Release(waiting);
    }
}

// Chooses the continuation from the class of the yielded object. True means to resume next frame;
// false means the caller must schedule nothing more.
bool Coroutine::HandleYield(ScriptingObjectPtr value)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    // An entry that was not bound matches nothing, so its yield instruction falls through to the
    // later tests.
    auto is = [klass](ScriptingClassPtr candidate) {
        return candidate != nullptr && ScriptingClassIsSubclassOf(klass, candidate);
    };
    if (is(common.waitForSeconds) && common.waitForSecondsSeconds >= 0)
    {
        ScheduleContinue(FieldAt<float>(value, common.waitForSecondsSeconds), kRunDynamicFrameRate | kWaitForNextFrame);
        return false;
    }
    if (is(common.waitForFixedUpdate))
    {
        ScheduleContinue(0.0f, kRunFixedFrameRate);
        return false;
    }
    if (is(common.waitForEndOfFrame))
    {
        ScheduleContinue(-1.0f, kEndOfFrame);
        return false;
    }
    if (is(common.coroutine) && common.coroutinePtr >= 0)
    {
        Coroutine* other = FieldAt<Coroutine*>(value, common.coroutinePtr);
        // There is nothing to wait for, so the coroutine goes on at once, within this call. The
        // nested step arranges its own continuation, and returning true as well would schedule the
        // coroutine twice.
        if (other == nullptr || other->m_Done)
        {
            ContinueCoroutine(m_Behaviour, this);
            return false;
        }
        // A coroutine has room for one waiter. The second one is logged and gets neither a
        // reference nor a continuation, so it does not resume from this yield.
        if (other->m_WaitingCoroutine != nullptr)
        {
            LogCoroutineError("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                              "can wait for another coroutine!",
                              kLogModeLog, m_Behaviour);
            return false;
        }
        // The link owns this reference. ResumeWaiter, End or CleanupCoroutine gives it back,
        // depending on how the wait finishes.
        Retain();
        other->m_WaitingCoroutine = this;
        m_WaitingFor = other;
        return false;
    }
    if (is(common.www))
    {
        // The managed download's hidden field (right after the object header) holds the native one.
        void* download = *reinterpret_cast<void**>(reinterpret_cast<char*>(value) + sizeof(void*));
        // Taken before the call so that the reference already exists if the platform accepts the
        // callback. If it refuses, the reference is dropped again and the remaining tests decide.
        Retain();
        if (GetIPlatform().CallWhenDownloadDone(download, &ContinueCoroutine, m_Behaviour, this, &Coroutine::Release))
            return false;
        Release(this);
    }
    if (is(common.asyncOperation) && common.asyncOperationPtr >= 0)
    {
        if (AsyncOperation* operation = FieldAt<AsyncOperation*>(value, common.asyncOperationPtr))
        {
            // A finished operation needs no callback; the coroutine resumes next frame.
            if (operation->IsDone())
                return true;
            if (!operation->HasCompletionCallback())
            {
                Retain();
                operation->SetCompletionCallback(&ContinueCoroutine, m_Behaviour, this, &Coroutine::Release);
                // The two now hold each other: the operation has a reference on the record for its
                // callback, and the record keeps the operation alive so that the callback can
                // still be cleared later.
                m_AsyncOperation = operation;
                operation->Retain();
                return false;
            }
            LogCoroutineError("This asynchronous operation is already being yielded from another coroutine. An "
                              "asynchronous operation can only be yielded once.",
                              kLogModeError, m_Behaviour);
            // The refused coroutine does not wait for the operation but carries on next frame.
            return true;
        }
    }
    // A yielded object of another class, such as a boxed number, waits one frame just like null.
    return true;
}

// Takes a record out of use: undoes its links, frees its hold on the enumerator and deletes it
// unless a managed handle still points to it.
void Coroutine::End(Coroutine* self)
{
    self->m_Done = true;
    // ResumeWaiter clears this link on a normal end, so a waiter found here belongs to a coroutine
    // that was stopped or failed. It loses its reference without being run.
    if (Coroutine* waiting = self->m_WaitingCoroutine)
    {
        self->m_WaitingCoroutine = nullptr;
        waiting->m_WaitingFor = nullptr;
        Release(waiting);
    }
    if (Coroutine* waitedFor = self->m_WaitingFor)
    {
        waitedFor->m_WaitingCoroutine = nullptr;
        self->m_WaitingFor = nullptr;
    }
    self->m_Node.RemoveFromList();
    if (AsyncOperation* operation = self->m_AsyncOperation)
    {
        self->m_AsyncOperation = nullptr;
        operation->ClearCompletionCallback();
        operation->Release();
    }
    // The handle keeps the enumerator from being collected, so the plain pointers to it are valid
    // only as long as the handle and are cleared with it.
    if (self->m_EnumeratorHandle != 0)
    {
        ScriptingGCHandleFree(self->m_EnumeratorHandle);
        self->m_EnumeratorHandle = 0;
        self->m_Enumerator = nullptr;
        self->m_Generator = nullptr;
    }
    // A record kept for its handle stays marked as done, so yielding that handle later continues
    // at once; ReleaseCoroutineFromManaged deletes it in the end.
    if (!self->m_IsReferencedByManaged)
        ZANTH_DELETE(self, kMemScriptManager);
}

// Runs the enumerator up to its first yield before returning. The result is null when the
// coroutine could not start and also when nothing holds it after that first step.
Coroutine* CreateCoroutine(ScriptBehaviour* behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method)
{
    // Every wait is a delayed call: without the manager the first yield would have nowhere to go.
    if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) == nullptr)
    {
        const char* reason = "couldn't be started: there is no delayed-call manager.";
        LogCoroutineError(method != nullptr ? Format("Coroutine '%s' %s", ScriptingMethodGetName(method), reason).c_str()
                                            : Format("Coroutine %s", reason).c_str(),
                          kLogModeError, behaviour);
        return nullptr;
    }
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingMethodPtr moveNext =
        common.moveNext != nullptr && enumerator != nullptr ? ScriptingObjectGetVirtualMethod(enumerator, common.moveNext) : nullptr;
    ScriptingMethodPtr current = common.getCurrent != nullptr && enumerator != nullptr
                                     ? ScriptingObjectGetVirtualMethod(enumerator, common.getCurrent)
                                     : nullptr;
    // Getting the interface's own method back means that the look-up found no implementation on
    // the object, so there is nothing to call.
    if (moveNext == nullptr || current == nullptr || moveNext == common.moveNext || current == common.getCurrent)
    {
        if (method != nullptr)
            LogCoroutineError(Format("Coroutine '%s' couldn't be started!", ScriptingMethodGetName(method)).c_str(),
                              kLogModeLog, behaviour);
        else
            LogCoroutineError("Coroutine couldn't be started!", kLogModeLog, behaviour);
        return nullptr;
    }
    Coroutine* record = ZANTH_NEW(Coroutine, kMemScriptManager)();
    record->m_EnumeratorHandle = ScriptingGCHandleNew(enumerator);
    record->m_Enumerator = enumerator;
    record->m_Method = method;
    record->m_MoveNext = moveNext;
    record->m_Current = current;
    // The faster generator path requires both methods to qualify; otherwise m_Generator stays
    // unset and the steps use the general calls.
    if (ScriptingMethodsAreGeneratorSteps(moveNext, current))
        record->m_Generator = enumerator;
    record->m_Behaviour = behaviour;
    // Must come before Run, so that a StopAllCoroutines called during the first step finds this
    // coroutine.
    record->m_Node.InsertAtEnd(behaviour->GetCoroutines());
    record->Run();
    // Read before Release, which may free the record. An enumerator that ends without yielding
    // leaves only the creator's reference, so the count is 1 and the result null; after a null
    // yield the delayed call holds another, so the count is 2 and the record is returned.
    int count = record->m_RefCount;
    Coroutine::Release(record);
    return count < 2 ? nullptr : record;
}

// Steps the record only if the object is still its behaviour. A null object or a stopped record is
// logged and left alone.
void ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* record = static_cast<Coroutine*>(userData);
    if (object != nullptr && object == record->GetBehaviour()) [[likely]]
    {
        if (record->Step(false))
            record->ScheduleNextFrame();
    }
    else
        LogMessage("Coroutine continue failure", 0, __FILE__, __LINE__, kLogModeError);
}

bool StepCoroutine(Object* object, void* userData)
{
    // The delayed call gives a live object and holds its reference until it has run.
    Coroutine* record = static_cast<Coroutine*>(userData);
    if (object == record->GetBehaviour()) [[likely]]
        return record->Step(true);
    LogMessage("Coroutine continue failure", 0, __FILE__, __LINE__, kLogModeError);
    return false;
}

// Gives up the managed side's claim on the record. While references remain, only the flag is
// cleared and End deletes the record later; with none left, the record was being kept for the
// handle alone and is deleted here.
void ReleaseCoroutineFromManaged(Coroutine* record)
{
    if (record == nullptr || !record->m_IsReferencedByManaged)
        return;
    if (record->m_RefCount != 0)
    {
        record->m_IsReferencedByManaged = false;
        return;
    }
    // End has normally unlinked the record by now. If not, it is unlinked here, as the behaviour's
    // list would otherwise point into freed memory.
    if (record->m_Node.IsInList())
    {
        LogMessage("coroutine->IsInList()", 0, __FILE__, __LINE__, kLogModeError);
        record->m_Node.RemoveFromList();
    }
    ZANTH_DELETE(record, kMemScriptManager);
}

// ----- the behaviour's side ------------------------------------------------------------------------

ScriptingObjectPtr ScriptBehaviour::StartCoroutineManaged(ScriptingObjectPtr enumerator)
{
    if (!IsActive())
    {
        LogCoroutineError(
            Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()).c_str(),
            kLogModeError, this);
        return nullptr;
    }
    ScriptingClassPtr handleClass = GetCommonScriptingClasses().coroutine;
    int offset = GetCommonScriptingClasses().coroutinePtr;
    Coroutine* record = CreateCoroutine(this, enumerator, nullptr);
    // Null does not prove that nothing runs: if only the handle class or its offset is missing,
    // the coroutine has already taken its first step and may go on without a handle.
    if (record == nullptr || handleClass == nullptr || offset < 0)
        return nullptr;
    ScriptingObjectPtr handle = ScriptingObjectNew(handleClass);
    if (handle == nullptr)
        return nullptr;
    // From here on End leaves the record in memory, so the pointer stored in the handle stays
    // valid after the coroutine has finished.
    record->SetReferencedByManaged(true);
    FieldAt<Coroutine*>(handle, offset) = record;
    return handle;
}

Coroutine* ScriptBehaviour::StartCoroutineFromMethod(ScriptingMethodPtr method, ScriptingObjectPtr returned)
{
    ScriptingClassPtr iEnumerator = GetCommonScriptingClasses().iEnumerator;
    ScriptingTypePtr type = ScriptingMethodGetReturnType(method);
    // The declared return type must be exactly this interface. For other methods the result is
    // null and nothing is logged, as they are not coroutines.
    if (iEnumerator == nullptr || type == nullptr || ScriptingClassFromType(type) != iEnumerator)
        return nullptr;
    return CreateCoroutine(this, returned, method);
}

// Detaches the record from its behaviour and from what it waits for. The caller must hold a
// reference, because the waits undone here may give up the others.
void ScriptBehaviour::CleanupCoroutine(Coroutine* record)
{
    record->m_Node.RemoveFromList();
    // A null behaviour is the sign of a stopped coroutine that Step and ResumeWaiter test for.
    record->m_Behaviour = nullptr;
    if (Coroutine* waitedFor = record->m_WaitingFor)
    {
        waitedFor->m_WaitingCoroutine = nullptr;
        record->m_WaitingFor = nullptr;
        Coroutine::Release(record);
    }
    else if (AsyncOperation* operation = record->m_AsyncOperation)
        // Its cleanup drops the operation's reference on the record.
        operation->ClearCompletionCallback();
}

namespace
{
// Stops one coroutine; a guard reference keeps the record while its waits are undone.
void StopOne(ScriptBehaviour& behaviour, Coroutine* record)
{
    record->Retain();
    if (HasManagerInContext(ManagerContext::kDelayedCallManager))
        GetDelayedCallManager().CancelDelayedCalls(PPtr<Object>(&behaviour), &ContinueCoroutine, &IsContinueCall, record);
    behaviour.CleanupCoroutine(record);
    Coroutine::Release(record);
}
} // namespace

void ScriptBehaviour::StopCoroutineViaEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    for (CoroutineListNode* node = m_Coroutines.next; node != &m_Coroutines; node = node->next)
        if (node->data->GetEnumerator() == enumerator)
        {
            // The walk has to end here, since stopping may free the record together with the node
            // it stands on.
            StopOne(*this, node->data);
            return;
        }
}

void ScriptBehaviour::StopCoroutine(Coroutine* record)
{
    if (record == nullptr)
        return;
    StopOne(*this, record);
}

void ScriptBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.IsEmptyHead())
        return;
    // One cancellation without a filter covers the continuations of all this behaviour's
    // coroutines, where StopOne would search the delayed calls once per record.
    if (HasManagerInContext(ManagerContext::kDelayedCallManager))
        GetDelayedCallManager().CancelDelayedCalls(PPtr<Object>(this), &ContinueCoroutine);
    while (!m_Coroutines.IsEmptyHead())
    {
        // Takes the head afresh each time. CleanupCoroutine unlinks it, so the loop moves forward,
        // and no pointer to a neighbour is kept that a release could make stale.
        Coroutine* record = m_Coroutines.next->data;
        record->Retain();
        CleanupCoroutine(record);
        Coroutine::Release(record);
    }
}
