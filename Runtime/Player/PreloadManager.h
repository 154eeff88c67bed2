#pragma once

#include <atomic>

#include "Foundation/Threads/Mutex.h"
#include "Foundation/Threads/Semaphore.h"
#include "Foundation/Threads/Thread.h"
#include "Foundation/Utilities/DynamicArray.h"

class PreloadManagerOperation;

// Runs the queued asynchronous operations one at a time, highest priority first, on one background
// thread ("ZanthPreload"); the main thread integrates what the thread read within a per-frame budget
// and finishes each operation. Lock order on the thread: the perform mutex before the queue mutex.
class PreloadManager
{
public:
    PreloadManager();
    // Stops the thread, abandoning what is still queued.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference on the operation and queues it.
    void AddToQueue(PreloadManagerOperation* operation);
    // The main thread's per-frame step: waits for everything when some operation must complete in the
    // next frame, otherwise one step.
    void UpdatePreloading();
    // Runs main-thread steps until nothing is queued or running.
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoadingOrQueued();
    // True once Stop was asked for: an operation waiting on something outside gives up.
    bool IsStopping() const { return m_Thread.IsQuitSignaled(); }
    // Stops the thread; queued operations never perform (their cleanup runs, their completion does not).
    void Stop();

private:
    static int ThreadEntry(void* manager);
    int Run();
    // One main-thread step; force integrates a waiting operation even when it holds scene activation.
    void UpdatePreloadingSingleStep(bool force);
    void ProcessFinished();
    void ResetWorkSemaphore();
    void StartThreadIfNeeded();

    Thread m_Thread;
    Semaphore m_IntegrationSemaphore;
    Semaphore* m_WorkSemaphore;
    Mutex m_QueueMutex;
    Mutex m_PerformMutex;
    std::atomic<bool> m_Performing{false};
    DynamicArray<PreloadManagerOperation*> m_Queue;
    DynamicArray<PreloadManagerOperation*> m_Finished;
    PreloadManagerOperation* m_Current = nullptr;
    std::atomic<PreloadManagerOperation*> m_WaitingForIntegration{nullptr};
    void* m_ScriptDomain = nullptr; // the script runtime's domain
};

// The manager, created on first use.
PreloadManager& GetPreloadManager();
// Null until first use and after CleanupPreloadManager.
PreloadManager* GetPreloadManagerPtr();
// Stops and deletes the manager.
void CleanupPreloadManager();
