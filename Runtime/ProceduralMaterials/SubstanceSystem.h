#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Threads/Mutex.h"
#include "Foundation/Threads/Semaphore.h"
#include "Foundation/Threads/Thread.h"
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

class ProceduralTexture;
class SubstanceArchive;

// One generation job: the input changes to apply, then the outputs generated for it.
struct SubstanceRequest
{
    ProceduralMaterial* material = nullptr;
    std::map<EngineString, SubstanceValue> inputs;
    SubstanceOutputs outputs;
};


// Drives procedural generation: one worker ("ZanthSubstanceThread") links and generates, the main
// thread queues work and integrates finished pixels once a frame.
//
// Lock order: animated → inputs (GetSubstanceInputMutex) → link → link queue or pending inputs →
// generation queue → current. A linking batch holds the input and link mutexes, so no input changes
// while a graph is linked. Input changes of linked materials wait in requests until a generation takes
// them (they are never dropped), and the worker applies them.
class SubstanceSystem
{
public:
    static constexpr int kStepsPerWake = 40;
    static constexpr int kIntegrationsPerUpdate = 40; // one call integrates this many plus one

    SubstanceSystem();
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    void QueueGeneration(ProceduralMaterial* material);
    void QueueLinking(ProceduralMaterial* material);
    void QueueInput(ProceduralMaterial* material, const EngineString& name, const SubstanceValue& value);
    void AddAnimatedMaterial(ProceduralMaterial* material);
    // Forgets a material being destroyed; waits while the worker generates a material of its link.
    void RemoveMaterial(ProceduralMaterial* material);
    void RemoveTextureMaterial(ProceduralTexture* texture);
    void RemoveArchive(SubstanceArchive* archive);

    // The main thread's step: wakes the worker, animates, integrates finished requests; clear drops the
    // queued generations.
    void Update(bool clear);
    // Posts one wake-up to the worker when there is work and none is outstanding.
    void WakeWorker();
    bool IsIdle() const;
    bool IsLoadGroupDone();
    void WaitForLoadGroup(LoadProgress* progress);

    // Worker side.
    void ApplyCurrentMemoryBudget();
    void SetMemoryBudget(ProceduralMaterial* material, bool useLevel, bool raise);
    void SetCurrentOutputs(SubstanceOutputs& outputs);
    ProceduralMaterial* GetCurrentMaterial();
    bool IsWorkerThread() const { return m_Thread.IsCurrentThread(); }
    // Runs a relink of one material under the link mutex (the worker, or a test on the main thread).
    void Relink(ProceduralMaterial* material);

    // Kit callbacks.
    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* pointer);
    static void OnInputImage(SubstanceHandle* handle, void* user, unsigned inputIndex, unsigned type,
                             const SubstanceTextureRequest* request);
    static void* OnEmptyCallback(void* value);
    static void OnOutOfMemory(SubstanceHandle* handle, void* user);
    static void OnOutputCompleted(SubstanceHandle* handle, unsigned outputIndex, void* user);

    SubstanceContext* m_Context = nullptr;
    std::map<uint32_t, ProceduralTexture*> m_OutputTextures; // worker only
    std::atomic<int32_t> m_LoadGroup{0};
    int m_ProcessorUsage = 1;

    // Seams for the tests: the processor count the budget's core table is made for (0: the machine's).
    static int s_ProcessorCountOverride;
    // The last resources record set, for the tests.
    uint8_t m_LastResources[kSubstanceResourcesSize] = {};

    // Counts for the tests.
    size_t GetGenerationQueueSize();
    size_t GetFinishedCount();
    size_t GetPendingInputCount();
    size_t GetLinkQueueSize();
    bool IsAnimated(ProceduralMaterial* material);
    int GetWakeCount() const { return m_WakeCount.load(); }

private:
    typedef std::list<SubstanceRequest*> RequestList;
    static int ThreadMain(void* user);
    void ProcessNext();
    void LinkWaitingMaterials();
    static RequestList::iterator FindRequest(RequestList& list, ProceduralMaterial* material);
    static void DeleteRequest(SubstanceRequest* request, bool freeOutputs);

    RequestList m_PendingInputs;
    RequestList m_GenerationQueue;
    RequestList m_FinishedRequests;
    std::vector<ProceduralMaterial*> m_LinkQueue;
    Thread m_Thread;
    Mutex m_GenerationQueueMutex;
    Mutex m_FinishedMutex;
    Mutex m_CurrentMutex;
    Mutex m_LinkQueueMutex;
    Mutex m_PendingInputsMutex;
    std::atomic<SubstanceRequest*> m_Current{nullptr};
    ProceduralMaterial* m_BudgetMaterial = nullptr;
    Mutex m_BudgetMutex;
    std::vector<ProceduralMaterial*> m_AnimatedMaterials;
    Mutex m_LinkMutex;
    Mutex m_AnimatedMutex;
    std::atomic<bool> m_IsWaiting{false};
    Semaphore m_WakeSemaphore;
    std::atomic<int32_t> m_WakePending{0};
    std::atomic<int> m_WakeCount{0};
};

// The system, or null outside the archive class's life.
SubstanceSystem* GetSubstanceSystem();
void SetSubstanceSystem(SubstanceSystem* system);
