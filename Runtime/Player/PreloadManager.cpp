/*
 * Moves asynchronous operations from a queue through a background thread to a list of finished
 * ones. Run takes one operation, performs it and, when it has main-thread work, publishes it in
 * m_WaitingForIntegration and sleeps. UpdatePreloadingSingleStep starts the thread on demand,
 * integrates the published operation, wakes the thread and completes what has reached m_Finished.
 * The main thread therefore has to keep stepping, or an operation with main-thread work never
 * ends. m_QueueMutex guards both lists and m_Current.
 */
#include "Runtime/Player/PreloadManager.h"

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/Player/PlayerScripting.h"
#include "Foundation/Utilities/FrameCosts.h"

namespace
{
PreloadManager* gPreloadManager = nullptr;

constexpr size_t kPreloadThreadStackSize = 512 * 1024;
constexpr size_t kPreloadTempAllocatorSize = 256 * 1024;

// Integration budget per frame, in seconds, by the thread's priority.
float IntegrationBudget(int priority)
{
    switch (priority)
    {
    case Thread::kLowPriority: return 0.002f;
    // StartThreadIfNeeded sets this priority, so a frame gets 4 ms unless the priority is changed.
    case Thread::kBelowNormalPriority: return 0.004f;
    case Thread::kNormalPriority: return 0.010f;
    case Thread::kHighPriority: return 0.050f;
    default: return 0.004f;
    }
}
} // namespace

PreloadManager::PreloadManager()
    : m_WorkSemaphore(ZANTH_NEW(Semaphore, kMemManager)()), m_Queue(kMemManager), m_Finished(kMemManager)
{
    m_Thread.SetName("ZanthPreload");
}

PreloadManager::~PreloadManager()
{
    Stop();
    ZANTH_DELETE(m_WorkSemaphore, kMemManager);
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    MutexLock lock(m_QueueMutex);
    operation->Retain();
    m_Queue.push_back(operation);
    // Signalled under the lock, because the preload thread replaces the semaphore while holding
    // the same lock.
    m_WorkSemaphore->Signal();
}

// Call with m_QueueMutex held and the queue empty; otherwise the signal of an operation still to
// be taken would be lost.
void PreloadManager::ResetWorkSemaphore()
{
    // The count goes back to 0: signals for operations already taken must not wake the thread again.
    ZANTH_DELETE(m_WorkSemaphore, kMemManager);
    m_WorkSemaphore = ZANTH_NEW(Semaphore, kMemManager)();
}

int PreloadManager::ThreadEntry(void* manager) { return static_cast<PreloadManager*>(manager)->Run(); }

int PreloadManager::Run()
{
    // The thread's wrapper set up its memory; the loader needs a larger temporary stack.
    GetMemoryManager().SetTempAllocatorSize(kPreloadTempAllocatorSize);
    uint64_t attached = AttachPlayerThreadToScripting(m_ScriptDomain);
    m_ScriptDomain = nullptr;

    while (!m_Thread.IsQuitSignaled())
    {
        m_QueueMutex.Lock();
        if (m_Queue.empty())
        {
            ResetWorkSemaphore();
            // The copy stays valid during the wait, since only this thread replaces the semaphore.
            // An operation queued right after the unlock signals this same one, so its wake-up is
            // not missed.
            Semaphore* work = m_WorkSemaphore;
            m_QueueMutex.Unlock();
            work->WaitForSignal();
            continue;
        }
        // The strict comparison keeps the entry nearest the front on a tie: priorities 0, 2, 2
        // pick index 1.
        size_t best = 0;
        for (size_t i = 1; i < m_Queue.size(); ++i)
            if (m_Queue[i]->GetPriority() > m_Queue[best]->GetPriority())
                best = i;
        PreloadManagerOperation* operation = m_Queue[best];
        m_Queue.erase(m_Queue.begin() + best);
        // Set under the lock that removed the operation from the queue, so IsLoadingOrQueued
        // cannot find it in neither place. The move to m_Finished below is one locked step for the
        // same reason.
        m_Current = operation;
        m_QueueMutex.Unlock();

        m_PerformMutex.Lock();
        m_Performing.store(true);
        operation->Perform();
        if (operation->HasIntegrateMainThread())
        {
            m_WaitingForIntegration.store(operation, std::memory_order_release);
            m_PerformMutex.Unlock();
            // Signalled once the main thread has integrated the operation; until then no other
            // operation is taken from the queue.
            m_IntegrationSemaphore.WaitForSignal();
            m_PerformMutex.Lock();
        }
        m_QueueMutex.Lock();
        m_Finished.push_back(operation);
        m_Current = nullptr;
        m_Performing.store(false);
        m_QueueMutex.Unlock();
        m_PerformMutex.Unlock();
    }

    if (attached != 0)
        DetachPlayerThreadFromScripting();
    return 0;
}

void PreloadManager::StartThreadIfNeeded()
{
    // After a quit signal the thread is not started again, so operations queued later stay in the
    // queue until Stop abandons them.
    if (m_Thread.IsRunning() || m_Thread.IsQuitSignaled())
        return;
    {
        MutexLock lock(m_QueueMutex);
        if (m_Queue.empty())
            return;
    }
    // A thread that ended earlier is joined before the next start.
    m_Thread.WaitForExit(false);
    // Stored before the thread starts, because Run attaches to this domain first and then clears
    // the field.
    m_ScriptDomain = GetPlayerScriptingDomain();
    m_Thread.Run(&ThreadEntry, this, kPreloadThreadStackSize, 1);
    m_Thread.SetPriority(Thread::kBelowNormalPriority);
}

void PreloadManager::UpdatePreloadingSingleStep(bool force)
{
    StartThreadIfNeeded();
    ITextures& textures = GetITextures();
    textures.UploadPreparedTextures();
    IProceduralMaterials& procedural = GetIProceduralMaterials();
    if (!procedural.IsLoadGroupDone())
        procedural.Update(false);

    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->IntegrateThreadedObjects(IntegrationBudget(m_Thread.GetPriority()));

    PreloadManagerOperation* waiting = m_WaitingForIntegration.load(std::memory_order_acquire);
    // An operation that holds its scene activation stays published when not forced. The thread
    // sleeps with it, so everything queued behind it waits too.
    if (waiting != nullptr && (force || waiting->GetAllowSceneActivation()))
    {
        // Cleared before the signal: once awake, the thread may publish its next operation, and a
        // later store of null would erase it.
        m_WaitingForIntegration.store(nullptr, std::memory_order_release);
        waiting->IntegrateMainThread();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_IntegrationSemaphore.Signal();
    }
    // The thread may not yet have moved the operation just integrated to m_Finished; a later step
    // then completes it.
    ProcessFinished();
}

// Swaps the list out so that callbacks run without the lock: a callback that queues another
// operation needs the same mutex in AddToQueue. Release drops the reference AddToQueue took.
void PreloadManager::ProcessFinished()
{
    // Same label as the list it is swapped with: the preload thread appends to that list later.
    DynamicArray<PreloadManagerOperation*> finished(kMemManager);
    {
        MutexLock lock(m_QueueMutex);
        finished.swap(m_Finished);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCompletionCallback();
        operation->Release();
    }
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        MutexLock lock(m_QueueMutex);
        // One such operation, queued or running, makes this frame wait for the whole queue,
        // including operations that could have taken longer.
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        if (m_Current != nullptr)
            mustComplete = mustComplete || m_Current->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        FrameCostScope cost(FrameCost::kLevelLoad);
        WaitForAllAsyncOperationsToComplete();
    }
    else
        UpdatePreloadingSingleStep(false);
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    // Forced: an operation holding its scene activation would otherwise block the wait for ever.
    while (IsLoadingOrQueued())
    {
        UpdatePreloadingSingleStep(true);
        PersistentManager* persistent = GetPersistentManagerPtr();
        // The frame waits for the load: a short nap lets the loading thread's next step in soon.
        if (persistent == nullptr || !persistent->HasThreadedObjectsToIntegrate())
            Thread::Sleep(0.001);
    }
    ProcessFinished();
}

bool PreloadManager::IsLoadingOrQueued()
{
    // Finished operations count as loading too, so a wait also covers their completion callbacks
    // and not just their reading.
    if (m_Performing.load())
        return true;
    MutexLock lock(m_QueueMutex);
    return m_Current != nullptr || !m_Queue.empty() || !m_Finished.empty();
}

// The thread checks for quit only between operations, so the current one still runs to its end. It
// may be asleep for integration or for work: the forced step frees the first wait, the signal the
// second. Operations left in the queue are released after the join, when the thread can no longer
// touch them.
void PreloadManager::Stop()
{
    m_Thread.SignalQuit();
    while (m_Thread.IsRunning())
    {
        if (!GetIProceduralMaterials().IsLoadGroupDone())
            GetIProceduralMaterials().Update(true);
        UpdatePreloadingSingleStep(true);
        {
            MutexLock lock(m_QueueMutex);
            m_WorkSemaphore->Signal();
        }
        Thread::Sleep(0.01);
    }
    m_Thread.WaitForExit(false);
    ProcessFinished();
    DynamicArray<PreloadManagerOperation*> abandoned(kMemManager);
    {
        MutexLock lock(m_QueueMutex);
        abandoned.swap(m_Queue);
        m_Finished.clear();
    }
    for (PreloadManagerOperation* operation : abandoned)
    {
        // Cleared before the release, so the callback cannot run for an operation that never
        // performed.
        operation->ClearCompletionCallback();
        operation->Release();
    }
    m_ScriptDomain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (gPreloadManager == nullptr)
        gPreloadManager = ZANTH_NEW(PreloadManager, kMemManager)();
    return *gPreloadManager;
}

PreloadManager* GetPreloadManagerPtr() { return gPreloadManager; }

void CleanupPreloadManager()
{
    // The global stays set during the destructor, whose Stop still runs main-thread steps; a call
    // to GetPreloadManager from there gets this manager and does not create a second one.
    ZANTH_DELETE(gPreloadManager, kMemManager);
    gPreloadManager = nullptr;
}
