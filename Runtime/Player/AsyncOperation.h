#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/ObjectModel/Object.h"

// A reference-counted handle on work that finishes later: scripts poll it (done, progress, priority,
// scene activation) and it calls a completion callback on the main thread when it finishes.
class AsyncOperation
{
public:
    typedef void CompletionCallback(Object* object, void* userData);
    typedef void CleanupCallback(void* userData);

    AsyncOperation() = default;
    virtual ~AsyncOperation() = default;
    // Operations live under the "Manager" label.
    static void* operator new(size_t size);
    static void operator delete(void* pointer);
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    // 0 to 1.
    virtual float GetProgress() = 0;
    // Higher runs first.
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    // A level operation holds at 0.9 until activation is allowed.
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }

    // Atomic reference count, 1 at creation; the last Release deletes the operation.
    void Retain();
    void Release();
    int GetRetainCount() const { return m_RefCount.load(); }

    // Stores the callback, the cleanup, the user data and the object's instance id (0 for none).
    void SetCompletionCallback(CompletionCallback* callback, Object* object, void* userData, CleanupCallback* cleanup);
    // When a callback is set: calls it with the object when the object still resolves, then the
    // cleanup; the callback never runs twice.
    void InvokeCompletionCallback();
    // When a callback is set: runs only the cleanup and forgets the callback.
    void ClearCompletionCallback();
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }

private:
    std::atomic<int32_t> m_RefCount{1};
    CompletionCallback* m_CompletionCallback = nullptr;
    CleanupCallback* m_CleanupCallback = nullptr;
    void* m_UserData = nullptr;
    InstanceID m_Object = 0;
};

// An operation run by the preload manager: performed on its thread, optionally finished on the main
// thread while the thread waits.
class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int GetPriority() override { return m_Priority.load(); }
    void SetPriority(int priority) override { m_Priority.store(priority); }

    // On the preload thread.
    virtual void Perform() = 0;
    // On the main thread, while the preload thread waits (when HasIntegrateMainThread).
    virtual void IntegrateMainThread() = 0;
    virtual bool HasIntegrateMainThread() = 0;
    // True for the synchronous loads: the next frame waits until the manager is idle.
    virtual bool MustCompleteNextFrame() = 0;

protected:
    // Publishes the final progress before done.
    void SetProgressAndDone(float progress)
    {
        m_Progress.store(progress, std::memory_order_release);
        m_Done.store(true, std::memory_order_release);
    }

    std::atomic<int> m_Priority{0};
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
};
