/*
 * Implements the shared lifetime and the one-shot completion callback of asynchronous operations.
 * Whichever of InvokeCompletionCallback and ClearCompletionCallback comes first takes the callback
 * and runs the cleanup; the other then finds nothing to do.
 */
#include "Runtime/Player/AsyncOperation.h"

#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/PPtr.h"

void* AsyncOperation::operator new(size_t size) { return ZANTH_MALLOC(kMemManager, size); }
void AsyncOperation::operator delete(void* pointer) { ZANTH_FREE(kMemManager, pointer); }

void AsyncOperation::Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }

void AsyncOperation::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::SetCompletionCallback(CompletionCallback* callback, Object* object, void* userData,
                                           CleanupCallback* cleanup)
{
    m_CompletionCallback = callback;
    m_CleanupCallback = cleanup;
    m_UserData = userData;
    // Keeping the id instead of the pointer lets the object be destroyed before the operation
    // finishes.
    m_Object = object != nullptr ? object->GetInstanceID() : 0;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    CompletionCallback* callback = m_CompletionCallback;
    // Cleared before the call, so a callback that gets back here cannot start itself again.
    m_CompletionCallback = nullptr;
    if (Object* object = InstanceIDToObject(m_Object))
        callback(object, m_UserData);
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
}

void AsyncOperation::ClearCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    m_CompletionCallback = nullptr;
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
}
