/*
 * Links procedural materials, generates their textures on a worker thread and hands the pixels to
 * the main thread. A material waits in m_LinkQueue for its handle; its request then passes through
 * m_GenerationQueue and m_Current to m_FinishedRequests, where Update uploads and deletes it. Work
 * is added to the next stage before it leaves the last one, so a check that walks the stages in
 * that order does not miss it. The static kit callbacks find their target through gSubstanceSystem
 * and m_Current. The worker sleeps between signals, so Update or WakeWorker must keep being
 * called.
 */
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Threads/MainThread.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

namespace
{
// Not owned here: SetSubstanceSystem only stores the pointer. The static kit callbacks reach the
// instance through it, so it has to be set before the worker generates anything.
SubstanceSystem* gSubstanceSystem = nullptr;

// Decides whether a freshly linked material goes straight on to generation. Outside play mode each
// one does. In play mode an on-demand material is linked but left ungenerated, unless
// QueueGeneration set kFlagGenerateRequested on it while it had no handle.
bool GeneratesWhenLinked(ProceduralMaterial* material)
{
    const int32_t behavior = material->GetLoadingBehavior();
    return material->HasFlag(ProceduralMaterial::kFlagGenerateRequested) || !IsPlaying() ||
           (behavior != ProceduralMaterial::kLoadOnDemand && behavior != ProceduralMaterial::kLoadOnDemandCached);
}

// Frees the pixel buffers but keeps the map entries. Each pointer is nulled afterwards, so a
// second pass over the same outputs finds nothing to free.
void FreeOutputBuffers(SubstanceOutputs& outputs)
{
    for (auto& [texture, output] : outputs)
    {
        if (output.buffer)
            SubstanceSystem::OnFree(output.buffer);
        output.buffer = nullptr;
    }
}
} // namespace

int SubstanceSystem::s_ProcessorCountOverride = 0;

SubstanceSystem* GetSubstanceSystem() { return gSubstanceSystem; }
void SetSubstanceSystem(SubstanceSystem* system) { gSubstanceSystem = system; }

// The callbacks are registered before the thread starts, so they are in place for the first
// generation. If the context cannot be made, m_Context stays null and the worker still runs.
SubstanceSystem::SubstanceSystem()
{
    if (substanceContextInit(&m_Context, this, 0x10003, 0) == 0)
    {
        substanceContextSetCallback(m_Context, kSubstanceCallbackMalloc, reinterpret_cast<void*>(&OnMalloc));
        substanceContextSetCallback(m_Context, kSubstanceCallbackFree, reinterpret_cast<void*>(&OnFree));
        substanceContextSetCallback(m_Context, kSubstanceCallbackInputImage, reinterpret_cast<void*>(&OnInputImage));
        substanceContextSetCallback(m_Context, kSubstanceCallbackEmpty, reinterpret_cast<void*>(&OnEmptyCallback));
        substanceContextSetCallback(m_Context, kSubstanceCallbackOutOfMemory, reinterpret_cast<void*>(&OnOutOfMemory));
        substanceContextSetCallback(m_Context, kSubstanceCallbackOutputCompleted, reinterpret_cast<void*>(&OnOutputCompleted));
    }
    else
        m_Context = nullptr;
    m_Thread.SetName("ZanthSubstanceThread");
    m_Thread.Run(&ThreadMain, this, 0, -1);
    m_ProcessorUsage = 1;
    m_Thread.SetPriority(0);
}

SubstanceSystem::~SubstanceSystem()
{
    // The quit flag must be up before the semaphore is signalled: a worker blocked in
    // WaitForSignal then wakes, sees the flag and leaves. The lists and the context are touched
    // only after the thread has ended, because ProcessNext works on both until then.
    m_Thread.SignalQuit();
    m_WakeSemaphore.Signal();
    m_Thread.WaitForExit(true);
    for (RequestList* list : {&m_PendingInputs, &m_GenerationQueue, &m_FinishedRequests})
    {
        // Requests and their buffers belong to the system; the materials they point to do not and
        // are left alone.
        for (SubstanceRequest* request : *list)
            DeleteRequest(request, true);
        list->clear();
    }
    if (m_Context)
        substanceContextRelease(m_Context);
    m_Context = nullptr;
}

// Each signal buys up to kStepsPerWake steps, and a step generates at most one request. With 100
// queued generations the worker therefore needs at least three wake-ups (40, 40, 20). Quit is
// tested between steps, so shutdown waits for the running step but not for the rest of the queue.
int SubstanceSystem::ThreadMain(void* user)
{
    auto* system = static_cast<SubstanceSystem*>(user);
    if (system->m_Thread.IsQuitSignaled())
        return 0;
    do
    {
        system->m_WakeSemaphore.WaitForSignal();
        for (int i = 0; i < kStepsPerWake && !system->m_Thread.IsQuitSignaled(); ++i)
            system->ProcessNext();
        // Cleared only after the steps, so calls to WakeWorker during the cycle do not pile up
        // signals. Work that arrives too late for this cycle stays in its list until the next
        // WakeWorker call.
        system->m_WakePending.store(0, std::memory_order_seq_cst);
    } while (!system->m_Thread.IsQuitSignaled());
    return 0;
}

// Returns list.end() when the material has no request there. The caller must hold the mutex of
// that list, and keep it for as long as it uses the iterator.
SubstanceSystem::RequestList::iterator SubstanceSystem::FindRequest(RequestList& list, ProceduralMaterial* material)
{
    return std::find_if(list.begin(), list.end(), [material](SubstanceRequest* r) { return r->material == material; });
}

// With freeOutputs false the buffers would outlive the request, and the caller would have to own
// them.
void SubstanceSystem::DeleteRequest(SubstanceRequest* request, bool freeOutputs)
{
    if (freeOutputs)
        FreeOutputBuffers(request->outputs);
    delete request;
}

// One worker step: links whatever waits, then takes the oldest request, applies its inputs,
// generates and passes the result on. The generation itself runs without any of the list mutexes,
// so other threads can go on queueing meanwhile.
void SubstanceSystem::ProcessNext()
{
    LinkWaitingMaterials();
    SubstanceRequest* request = nullptr;
    {
        MutexLock queue(m_GenerationQueueMutex);
        if (m_GenerationQueue.empty())
            return;
        request = m_GenerationQueue.front();
        {
            // The request becomes current while the generation queue is still locked and before it
            // is popped. IsIdle, IsLoadGroupDone and RemoveMaterial look at the queue first and
            // then at m_Current, so they cannot fall into a gap between the two.
            MutexLock current(m_CurrentMutex);
            m_Current.store(request);
        }
        m_GenerationQueue.pop_front();
    }
    ProceduralMaterial* material = request->material;
    // Inputs that were held back while the material was linked reach it here, on the worker, just
    // before the generation that uses them.
    for (auto& [name, value] : request->inputs)
    {
        SubstanceValue v = value;
        material->ApplyInputValue(name.c_str(), v);
    }
    // Emptied for each request, so that OnOutputCompleted cannot match an output uid to a texture
    // left over from the previous material.
    m_OutputTextures.clear();
    const int result = material->Generate(request->outputs);
    // LinkWaitingMaterials marks the last material of its batch. Once that one has been generated,
    // its handle drops to the idle budget and its texture inputs are freed; the flag is cleared so
    // that later generations skip this.
    if (material->HasFlag(ProceduralMaterial::kFlagLastOfLinkBatch))
    {
        SetMemoryBudget(material, false, false);
        material->FreeTextureInputs();
        material->ClearFlag(ProceduralMaterial::kFlagLastOfLinkBatch);
    }
    // Outputs restored from the cache count as produced even when nothing was left to compute: dropping
    // them would lose their pixels and their buffers.
    if (result == 1 || !request->outputs.empty())
    {
        MutexLock finished(m_FinishedMutex);
        m_FinishedRequests.push_back(request);
    }
    else
        DeleteRequest(request, true);
    // Cleared only after the request has reached the finished list. Done the other way round, a
    // waiting thread could see neither a current nor a finished request and take the material for
    // done.
    MutexLock current(m_CurrentMutex);
    m_Current.store(nullptr);
}

// Links everything that waits as one batch. The first look takes just the queue mutex, so a step
// with nothing to link does not wait for the input and link mutexes.
void SubstanceSystem::LinkWaitingMaterials()
{
    {
        MutexLock queue(m_LinkQueueMutex);
        if (m_LinkQueue.empty())
            return;
    }
    MutexLock inputs(GetSubstanceInputMutex());
    MutexLock link(m_LinkMutex);
    std::vector<ProceduralMaterial*> batch;
    {
        MutexLock queue(m_LinkQueueMutex);
        // The batch is a copy, and the materials stay in m_LinkQueue while they are linked. IsIdle
        // and IsLoadGroupDone thus still count them, and a repeated QueueLinking finds them listed
        // and adds no duplicate.
        batch = m_LinkQueue;
    }
    PackSubstances(batch);
    for (ProceduralMaterial* material : batch)
    {
        // Generation is queued before the material leaves the link queue, so it is visible in one
        // of the two lists throughout.
        if (!material->HasFlag(ProceduralMaterial::kFlagInvalid) && GeneratesWhenLinked(material))
            QueueGeneration(material);
        MutexLock queue(m_LinkQueueMutex);
        // Looked up by value rather than by position: QueueLinking needs only the queue mutex and
        // may have appended materials since the copy was made.
        auto it = std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material);
        if (it != m_LinkQueue.end())
            m_LinkQueue.erase(it);
    }
    if (!batch.empty())
        batch.back()->SetFlag(ProceduralMaterial::kFlagLastOfLinkBatch);
}

// Drops the present link and packs the material again as a batch of one. It takes the same two
// mutexes as a normal batch, so QueueInput cannot change a value in between. No generation is
// queued here; the caller has to ask for one.
void SubstanceSystem::Relink(ProceduralMaterial* material)
{
    MutexLock inputs(GetSubstanceInputMutex());
    MutexLock link(m_LinkMutex);
    material->ReleaseLink();
    std::vector<ProceduralMaterial*> one{material};
    PackSubstances(one);
}

namespace
{
// A removed material takes no new work: its textures may be gone.
bool TakesNoWork(const ProceduralMaterial* material)
{
    return material->HasFlag(ProceduralMaterial::kFlagInvalid) || material->HasFlag(ProceduralMaterial::kFlagRemoved);
}
} // namespace

// Makes sure the material has exactly one queued generation. Without a handle it is sent to
// linking first, and GeneratesWhenLinked decides later whether it continues.
void SubstanceSystem::QueueGeneration(ProceduralMaterial* material)
{
    if (TakesNoWork(material))
        return;
    if (material->GetSubstanceHandle() == nullptr)
    {
        const int32_t behavior = material->GetLoadingBehavior();
        // In play mode linking alone would not generate an on-demand material, so the wish is
        // recorded as a flag. Other loading behaviors generate after linking anyway and need no
        // flag.
        if (IsPlaying() && (behavior == ProceduralMaterial::kLoadOnDemand || behavior == ProceduralMaterial::kLoadOnDemandCached))
            material->SetFlag(ProceduralMaterial::kFlagGenerateRequested);
        QueueLinking(material);
        return;
    }
    // Both lists are held, so a request is found or made exactly once.
    MutexLock pending(m_PendingInputsMutex);
    MutexLock queue(m_GenerationQueueMutex);
    // A request already in the queue will do: QueueInput adds later values to that same request
    // until the worker takes it.
    if (FindRequest(m_GenerationQueue, material) != m_GenerationQueue.end())
        return;
    auto it = FindRequest(m_PendingInputs, material);
    if (it != m_PendingInputs.end())
    {
        // The whole request moves over, so the values collected since the last generation travel
        // with it and are applied by ProcessNext.
        m_GenerationQueue.push_back(*it);
        m_PendingInputs.erase(it);
        return;
    }
    auto* request = new SubstanceRequest;
    request->material = material;
    m_GenerationQueue.push_back(request);
}

// Puts an unlinked material into the link queue once. A material that is invalid, removed or
// already linked is left out.
void SubstanceSystem::QueueLinking(ProceduralMaterial* material)
{
    if (TakesNoWork(material) || material->GetSubstanceHandle() != nullptr)
        return;
    {
        MutexLock inputs(GetSubstanceInputMutex());
        MutexLock pending(m_PendingInputsMutex);
        // Values may have been collected while the material still had a handle. Now that it has
        // none, they are written into the material itself, so the coming link sees them, and the
        // request is no longer needed.
        auto it = FindRequest(m_PendingInputs, material);
        if (it != m_PendingInputs.end())
        {
            for (auto& [name, value] : (*it)->inputs)
            {
                SubstanceValue v = value;
                material->ApplyInputValue(name.c_str(), v);
            }
            DeleteRequest(*it, true);
            m_PendingInputs.erase(it);
        }
    }
    MutexLock queue(m_LinkQueueMutex);
    if (std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) == m_LinkQueue.end())
        m_LinkQueue.push_back(material);
}

// Stores one input value where the next link or generation will find it: in the material itself
// while it is unlinked or waiting to be linked, otherwise in a request. It starts no generation;
// that takes a call to QueueGeneration.
void SubstanceSystem::QueueInput(ProceduralMaterial* material, const EngineString& name, const SubstanceValue& value)
{
    if (TakesNoWork(material))
        return;
    MutexLock inputs(GetSubstanceInputMutex());
    if (material->GetSubstanceHandle() == nullptr)
    {
        // Not linked (perhaps waiting in a batch): the value goes into the record once no batch reads it.
        MutexLock link(m_LinkMutex);
        // The handle is tested again under the link mutex. If the material has been linked by
        // then, the value takes the route for linked materials below.
        if (material->GetSubstanceHandle() == nullptr)
        {
            SubstanceValue v = value;
            material->ApplyInputValue(name.c_str(), v);
            return;
        }
    }
    {
        MutexLock link(m_LinkMutex);
        MutexLock queue(m_LinkQueueMutex);
        // A material can have a handle and still be listed for linking. Its value is then written
        // directly, like that of an unlinked one.
        if (std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) != m_LinkQueue.end())
        {
            SubstanceValue v = value;
            material->ApplyInputValue(name.c_str(), v);
            return;
        }
    }
    MutexLock pending(m_PendingInputsMutex);
    {
        MutexLock queue(m_GenerationQueueMutex);
        auto it = FindRequest(m_GenerationQueue, material);
        // A generation that has not started yet takes the new value along. The map keeps one value
        // per name, so setting "contrast" to 1 and then to 2 generates once, with 2.
        if (it != m_GenerationQueue.end())
        {
            (*it)->inputs[name] = value;
            return;
        }
    }
    auto it = FindRequest(m_PendingInputs, material);
    if (it != m_PendingInputs.end())
    {
        (*it)->inputs[name] = value;
        return;
    }
    // This request waits in m_PendingInputs, where it does not count as work, until
    // QueueGeneration moves it.
    auto* request = new SubstanceRequest;
    request->material = material;
    request->inputs[name] = value;
    m_PendingInputs.push_back(request);
}

// Materials without kFlagAnimated are ignored, and one already listed is not added again, so
// Update animates it once per call.
void SubstanceSystem::AddAnimatedMaterial(ProceduralMaterial* material)
{
    if (!material->HasFlag(ProceduralMaterial::kFlagAnimated))
        return;
    MutexLock animated(m_AnimatedMutex);
    if (std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), material) == m_AnimatedMaterials.end())
        m_AnimatedMaterials.push_back(material);
}

bool SubstanceSystem::IsAnimated(ProceduralMaterial* material)
{
    MutexLock animated(m_AnimatedMutex);
    return std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), material) != m_AnimatedMaterials.end();
}

// Checks the stages in the order in which work passes through them. Finished requests count as
// work too, so the system is idle only once Update has integrated them.
bool SubstanceSystem::IsIdle() const
{
    // Pending inputs are no work for the worker: they wait for a generation.
    auto* self = const_cast<SubstanceSystem*>(this);
    {
        MutexLock queue(self->m_LinkQueueMutex);
        if (!m_LinkQueue.empty())
            return false;
    }
    {
        MutexLock queue(self->m_GenerationQueueMutex);
        if (!m_GenerationQueue.empty())
            return false;
    }
    if (m_Current.load() != nullptr)
        return false;
    MutexLock finished(self->m_FinishedMutex);
    return m_FinishedRequests.empty();
}

void SubstanceSystem::WakeWorker()
{
    int32_t expected = 0;
    // The exchange succeeds only when no wake-up is outstanding. If it fails nothing is lost,
    // because the work stays in its list and a later call tries again.
    if (!IsIdle() && m_WakePending.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
    {
        m_WakeCount.fetch_add(1);
        m_WakeSemaphore.Signal();
    }
}

void SubstanceSystem::Update(bool clear)
{
    WakeWorker();

    // Animation pauses while WaitForLoadGroup runs, since that loop calls Update repeatedly and
    // each animation step could queue further work.
    if (!m_IsWaiting.load() && !clear)
    {
        const float time = GetTimeManagerPtr() ? float(GetTimeManager().GetCurTime()) : 0.0f;
        MutexLock animated(m_AnimatedMutex);
        for (size_t i = 0; i < m_AnimatedMaterials.size(); ++i)
            m_AnimatedMaterials[i]->UpdateAnimation(time);
    }

    for (int counter = kIntegrationsPerUpdate;; --counter)
    {
        SubstanceRequest* request = nullptr;
        {
            // The lock covers only the removal from the list. Uploads run without it, so the
            // worker can deliver further results in the meantime.
            MutexLock finished(m_FinishedMutex);
            if (m_FinishedRequests.empty())
                break;
            request = m_FinishedRequests.front();
            m_FinishedRequests.pop_front();
        }
        // An entry without a buffer is skipped; OnOutputCompleted leaves one behind when the
        // pixels could not be fetched.
        for (auto& [texture, output] : request->outputs)
            if (texture && output.buffer)
                texture->UploadSubstanceTexture(output);
        DeleteRequest(request, true);
        // Tested after the work, so the counter runs from 40 down to 0 and one call handles up to
        // 41 requests. The rest wait for the next call.
        if (counter == 0)
            break;
    }

    if (clear)
    {
        // Only requests that have not started go. The current one, the pending inputs and the link
        // queue are left as they are.
        MutexLock queue(m_GenerationQueueMutex);
        for (SubstanceRequest* request : m_GenerationQueue)
            DeleteRequest(request, true);
        m_GenerationQueue.clear();
    }
}

// Follows the path of the work: link queue, generation queue, current, finished. A material that
// moves on during the check is met again at a later stage. Pending inputs do not hold a group
// back.
bool SubstanceSystem::IsLoadGroupDone()
{
    const int32_t group = m_LoadGroup.load();
    auto inGroup = [group](ProceduralMaterial* material) { return material->GetLoadGroup() == group; };
    {
        MutexLock queue(m_LinkQueueMutex);
        if (std::any_of(m_LinkQueue.begin(), m_LinkQueue.end(), inGroup))
            return false;
    }
    {
        MutexLock queue(m_GenerationQueueMutex);
        for (SubstanceRequest* request : m_GenerationQueue)
            if (inGroup(request->material))
                return false;
    }
    {
        MutexLock current(m_CurrentMutex);
        if (SubstanceRequest* request = m_Current.load(); request && inGroup(request->material))
            return false;
    }
    MutexLock finished(m_FinishedMutex);
    for (SubstanceRequest* request : m_FinishedRequests)
        if (inGroup(request->material))
            return false;
    return true;
}

// Blocks until no material of the current load group is left in any stage. Called off the main
// thread, it relies on the main thread to keep calling Update, because finished requests count as
// unfinished loading until they are integrated.
void SubstanceSystem::WaitForLoadGroup(LoadProgress* progress)
{
    m_IsWaiting.store(true);
    auto linkQueueSize = [this] {
        MutexLock queue(m_LinkQueueMutex);
        return int(m_LinkQueue.size());
    };
    int count = linkQueueSize();
    if (progress)
        progress->total += count;
    const bool mainThread = CurrentThreadIsMainThread();
    while (!IsLoadGroupDone())
    {
        if (mainThread)
            Update(false);
        else
            WakeWorker(); // off the main thread the worker still needs its wake-ups
        if (progress)
        {
            const int size = linkQueueSize();
            // Progress is the shrinkage of the link queue since the last pass. With total 10, done
            // 5 and a queue that went from 5 to 3, done becomes 7 and a scale of 1 reports 0.7.
            // The cap keeps done from passing total.
            progress->done = std::min(progress->done + (count - size), progress->total);
            if (progress->progress)
                *progress->progress = progress->total == 0 ? 1.0f : float(progress->done) * progress->scale / float(progress->total);
            count = size;
        }
        Thread::Sleep(0.001);
    }
    m_IsWaiting.store(false);
}

// Clears the stages from first to last, so a request that moves on during the removal is caught
// further along. It may block for the length of a generation, and a second call for the same
// material returns at once.
void SubstanceSystem::RemoveMaterial(ProceduralMaterial* material)
{
    if (material->HasFlag(ProceduralMaterial::kFlagRemoved))
        return;
    {
        MutexLock animated(m_AnimatedMutex);
        auto it = std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), material);
        if (it != m_AnimatedMaterials.end())
            m_AnimatedMaterials.erase(it);
        // A linking batch that holds the material finishes first.
        MutexLock link(m_LinkMutex);
        MutexLock queue(m_LinkQueueMutex);
        auto queued = std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material);
        if (queued != m_LinkQueue.end())
            m_LinkQueue.erase(queued);
    }
    {
        MutexLock pending(m_PendingInputsMutex);
        MutexLock queue(m_GenerationQueueMutex);
        for (RequestList* list : {&m_GenerationQueue, &m_PendingInputs})
            for (auto it = FindRequest(*list, material); it != list->end(); it = FindRequest(*list, material))
            {
                DeleteRequest(*it, true);
                list->erase(it);
            }
    }
    {
        MutexLock current(m_CurrentMutex);
        for (;;)
        {
            SubstanceRequest* request = m_Current.load();
            if (request == nullptr)
                break;
            ProceduralMaterial* generating = request->material;
            // Materials that share a link are waited for as well, as the generation running on
            // that link may not be this material's own. With no link, only its own generation
            // matters.
            if (generating != material && (material->GetLink() == nullptr || generating->GetLink() != material->GetLink()))
                break;
            // The mutex is released around the sleep because the worker needs it to clear
            // m_Current; holding it would keep this loop waiting forever.
            m_CurrentMutex.Unlock();
            Thread::Sleep(0.001);
            m_CurrentMutex.Lock();
        }
    }
    {
        // Every finished request of the material goes: one left would reach a destroyed texture.
        MutexLock finished(m_FinishedMutex);
        // Several finished requests of one material can be waiting, so the search starts afresh
        // after each erase, which also avoids using the erased iterator.
        for (auto it = FindRequest(m_FinishedRequests, material); it != m_FinishedRequests.end();
             it = FindRequest(m_FinishedRequests, material))
        {
            DeleteRequest(*it, true);
            m_FinishedRequests.erase(it);
        }
    }
    {
        MutexLock budget(m_BudgetMutex);
        // ApplyCurrentMemoryBudget reads the handle of the remembered material the next time it
        // runs, so the pointer must not outlive the material.
        if (m_BudgetMaterial == material)
            m_BudgetMaterial = nullptr;
    }
    material->SetFlag(ProceduralMaterial::kFlagRemoved);
}

// Removes the whole material, so work for its other textures goes as well. A texture without a
// live material changes nothing.
void SubstanceSystem::RemoveTextureMaterial(ProceduralTexture* texture)
{
    if (ProceduralMaterial* material = texture->FindLiveMaterial())
        RemoveMaterial(material);
}

// Does for each material of one archive what RemoveMaterial does for a single one, in the same
// order of stages.
void SubstanceSystem::RemoveArchive(SubstanceArchive* archive)
{
    auto ofArchive = [archive](ProceduralMaterial* material) { return material->GetPackage() == archive; };
    auto requestOf = [&](SubstanceRequest* request) { return ofArchive(request->material); };
    {
        MutexLock animated(m_AnimatedMutex);
        std::erase_if(m_AnimatedMaterials, ofArchive);
        MutexLock link(m_LinkMutex);
        MutexLock queue(m_LinkQueueMutex);
        std::erase_if(m_LinkQueue, ofArchive);
    }
    auto dropFrom = [&](RequestList& list) {
        for (auto it = list.begin(); it != list.end();)
            if (requestOf(*it))
            {
                DeleteRequest(*it, true);
                it = list.erase(it);
            }
            else
                ++it;
    };
    {
        MutexLock pending(m_PendingInputsMutex);
        MutexLock queue(m_GenerationQueueMutex);
        dropFrom(m_GenerationQueue);
        dropFrom(m_PendingInputs);
    }
    {
        MutexLock current(m_CurrentMutex);
        while (SubstanceRequest* request = m_Current.load())
        {
            if (!requestOf(request))
                break;
            m_CurrentMutex.Unlock();
            Thread::Sleep(0.001);
            m_CurrentMutex.Lock();
        }
    }
    {
        MutexLock finished(m_FinishedMutex);
        dropFrom(m_FinishedRequests);
    }
    MutexLock budget(m_BudgetMutex);
    if (m_BudgetMaterial && ofArchive(m_BudgetMaterial))
        m_BudgetMaterial = nullptr;
}

ProceduralMaterial* SubstanceSystem::GetCurrentMaterial()
{
    SubstanceRequest* request = m_Current.load();
    return request ? request->material : nullptr;
}

// Takes over the buffers for the current request. The caller's map is emptied, because two owners
// would free the same memory twice. With no current request the buffers are freed here, as nobody
// would collect them.
void SubstanceSystem::SetCurrentOutputs(SubstanceOutputs& outputs)
{
    SubstanceRequest* request = m_Current.load();
    if (request == nullptr)
    {
        FreeOutputBuffers(outputs);
        return;
    }
    FreeOutputBuffers(request->outputs);
    request->outputs = outputs;
    outputs.clear();
}

// Builds a resources record with a core table and a memory budget and sets it on the material's
// handle. useLevel picks the material's working level instead of its idle level; raise moves the
// working level up by one first. An unlinked material is skipped.
void SubstanceSystem::SetMemoryBudget(ProceduralMaterial* material, bool useLevel, bool raise)
{
    SubstanceHandle* handle = material->GetSubstanceHandle();
    if (handle == nullptr)
        return;
    uint8_t resources[kSubstanceResourcesSize] = {};
    const int processors = s_ProcessorCountOverride > 0 ? s_ProcessorCountOverride : int(std::thread::hardware_concurrency());
    // At least one core remains, even if the processor count is reported as 0 or 1.
    const int cores = std::max(1, processors / 2);
    for (int j = 0; j < 32; ++j)
    {
        // Usage 2 keeps the first half of the processors: with 8 of them, entries 0 to 3 get 9 and
        // entries 4 to 31 get 1. Usage 1 keeps only entry 0, and any other value keeps all 32.
        const bool idle = (m_ProcessorUsage == 2 && j >= cores) || (m_ProcessorUsage == 1 && j > 0);
        resources[kSubstanceResourcesCoresOffset + size_t(j)] = idle ? 1 : 9;
    }
    if (raise)
        material->SetBudgetLevel(material->GetBudgetLevel() + 1);
    uint32_t budget = 0;
    if (useLevel)
    {
        budget = GetMemoryBudgetForLevel(uint32_t(material->GetBudgetLevel()));
        // A level whose budget comes back as 1 is not used as such; the budget of level 0 takes
        // its place.
        if (budget == 1)
            budget = GetMemoryBudgetForLevel(0);
    }
    else
        budget = GetMemoryBudgetForLevel(uint32_t(material->GetIdleBudgetLevel()));
    std::memcpy(resources + kSubstanceResourcesBudgetOffset, &budget, 4);
    std::memcpy(m_LastResources, resources, sizeof(resources));
    if (substanceHandleSetResources(handle, 0, resources, 0, 0) != 0)
        ZANTH_LOG_ERROR_FOR(material->GetInstanceID(), "Failed to set substance memory budget");
    // A raise comes from OnOutOfMemory, inside a kit callback, and only sets the record; the
    // separate apply step is left to ordinary changes.
    if (!raise && substanceHandleApplyResources(handle, 0) != 0)
        ZANTH_LOG_ERROR_FOR(material->GetInstanceID(), "Failed to update substance memory budget");
}

void SubstanceSystem::ApplyCurrentMemoryBudget()
{
    ProceduralMaterial* current = GetCurrentMaterial();
    if (current == nullptr)
        return;
    MutexLock budget(m_BudgetMutex);
    // The material served before falls back to its idle budget, so only one handle has a working
    // budget. If both share a handle this is skipped, since the budget set below replaces it
    // anyway.
    if (m_BudgetMaterial && m_BudgetMaterial->GetSubstanceHandle() != current->GetSubstanceHandle())
        SetMemoryBudget(m_BudgetMaterial, false, false);
    m_BudgetMaterial = current;
    SetMemoryBudget(current, true, false);
}

// Alignment is raised to at least 16: a request for 4 gets 16, one for 64 keeps 64. Failure is
// logged and passed to the kit as null.
void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    void* p = AllocateWithLabel(size, alignment < 16 ? 16 : alignment, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory,
                                __FILE__, __LINE__);
    if (p == nullptr)
        ZANTH_LOG_ERROR("Could not allocate memory in OnMalloc (SubstanceSystem)");
    return p;
}

// Output buffers are released through here too, so they must come from OnMalloc's memory label.
void SubstanceSystem::OnFree(void* pointer)
{
    if (pointer)
        ZANTH_FREE(kMemSubstance, pointer);
}

// Answers a request for an input image from the material being generated now. Without a current
// material the request is left unfilled.
void SubstanceSystem::OnInputImage(SubstanceHandle*, void*, unsigned inputIndex, unsigned, const SubstanceTextureRequest* request)
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr || request == nullptr)
        return;
    if (ProceduralMaterial* material = system->GetCurrentMaterial())
        material->ApplyTextureInput(inputIndex, *request);
}

void* SubstanceSystem::OnEmptyCallback(void* value) { return value; }

void SubstanceSystem::OnOutOfMemory(SubstanceHandle*, void*)
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr)
        return;
    ProceduralMaterial* material = system->GetCurrentMaterial();
    // Each call moves the budget up one level until it reaches 3. Starting at level 0, three calls
    // raise it and a fourth changes nothing.
    if (material && material->GetBudgetLevel() != 3)
        system->SetMemoryBudget(material, true, true);
}

// Fetches the pixels of one finished output into the current request. The output's uid leads to
// its texture through m_OutputTextures; a uid not in the map is ignored.
void SubstanceSystem::OnOutputCompleted(SubstanceHandle* handle, unsigned outputIndex, void*)
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr)
        return;
    SubstanceOutputDesc desc;
    if (substanceHandleGetOutputDesc(handle, outputIndex, &desc) != 0)
        return;
    auto it = system->m_OutputTextures.find(desc.uid);
    if (it == system->m_OutputTextures.end())
        return;
    ProceduralTexture* texture = it->second;
    if (texture->GetLinkedUID() != desc.uid)
    {
        ZANTH_LOG_WARNING("Received Substance output %08x with no associated texture", desc.uid);
        return;
    }
    SubstanceRequest* request = system->m_Current.load();
    if (request == nullptr)
        return;
    SubstanceOutput& entry = request->outputs[texture];
    // The same texture may already have pixels in this request. They are freed first, because the
    // reset below would lose the only pointer to them.
    if (entry.buffer)
        OnFree(entry.buffer);
    entry = SubstanceOutput{};
    if (substanceHandleGetOutputs(request->material->GetSubstanceHandle(), 2, desc.uid, 1, &entry) != 0)
    {
        // The entry stays in the map without a buffer, so the request can still count as finished
        // while Update has nothing to upload for this texture.
        entry = SubstanceOutput{};
        ZANTH_LOG_ERROR_FOR(request->material->GetInstanceID(), "Failed to retrieve substance texture data");
    }
}

size_t SubstanceSystem::GetGenerationQueueSize()
{
    MutexLock queue(m_GenerationQueueMutex);
    return m_GenerationQueue.size();
}

size_t SubstanceSystem::GetFinishedCount()
{
    MutexLock finished(m_FinishedMutex);
    return m_FinishedRequests.size();
}

// Counts requests, not values: three changed inputs of one material count as one.
size_t SubstanceSystem::GetPendingInputCount()
{
    MutexLock pending(m_PendingInputsMutex);
    return m_PendingInputs.size();
}

size_t SubstanceSystem::GetLinkQueueSize()
{
    MutexLock queue(m_LinkQueueMutex);
    return m_LinkQueue.size();
}
