/*
 * Spreads full path searches over several updates with one shared query. RequestPath takes a free
 * slot, UpdatePathQueue advances the slot at queueHead, and GetPathResult hands over the path and
 * releases the slot. Handle 0 marks a free slot and status 0 a request whose search hasn't begun.
 * Results not collected expire after a few visits.
 */
#include <cstring>
#include <new>

#include "Runtime/NavMesh/PathCorridor.h"

// Either every slot gets its path buffer or everything is freed again and false is returned.
// Handles restart at 1, so older ones must not be kept across a second call.
bool InitPathQueue(dtPathQueue& queue, int maxPath, int maxSearchNodes, const dtNavMesh* mesh)
{
    FreePathQueue(queue);
    queue.query = CreateNavMeshQuery(mesh, maxSearchNodes);
    if (!queue.query)
        return false;
    for (dtPathQueueSlot& slot : queue.slots)
    {
        slot = dtPathQueueSlot{};
        slot.path = static_cast<dtPolyRef*>(NavAlloc(sizeof(dtPolyRef) * size_t(maxPath)));
        if (!slot.path)
        {
            FreePathQueue(queue);
            return false;
        }
    }
    queue.maxPathSize = maxPath;
    queue.nextHandle = 1;
    queue.queueHead = 0;
    return true;
}

void FreePathQueue(dtPathQueue& queue)
{
    for (dtPathQueueSlot& slot : queue.slots)
    {
        NavFree(slot.path);
        FreePathDebugRecord(slot.debugRecord);
        slot = dtPathQueueSlot{};
    }
    DestroyNavMeshQuery(queue.query);
    queue.query = nullptr;
    queue.maxPathSize = 0;
}

uint32_t RequestPath(dtPathQueue& queue, dtPolyRef startRef, dtPolyRef endRef, const Vector3f& startPos,
                     const Vector3f& endPos, const dtQueryFilter& filter, bool debug)
{
    for (dtPathQueueSlot& slot : queue.slots)
    {
        // The path test makes a queue without buffers refuse requests.
        if (slot.handle != 0 || !slot.path)
            continue;
        slot.handle = queue.nextHandle++;
        // Handles skip zero when the counter wraps.
        if (queue.nextHandle == 0)
            queue.nextHandle = 1;
        slot.startRef = startRef;
        slot.endRef = endRef;
        slot.startPos = startPos;
        slot.endPos = endPos;
        slot.filter = filter;
        slot.debug = debug ? 1 : 0;
        slot.npath = 0;
        slot.status = 0;
        slot.keepAlive = 0;
        slot.snapshot = 0;
        slot.invalidated = false;
        FreePathDebugRecord(slot.debugRecord);
        return slot.handle;
    }
    return 0;
}

void UpdatePathQueue(dtPathQueue& queue, int iterationBudget)
{
    int budget = iterationBudget;
    for (int i = 0; i < kPathQueueSlots; ++i)
    {
        dtPathQueueSlot& slot = queue.slots[queue.queueHead % kPathQueueSlots];
        if (slot.handle == 0)
        {
            ++queue.queueHead;
            continue;
        }
        if (NavSucceeded(slot.status) || NavFailed(slot.status))
        {
            // Each call visits a slot at most once. Two visits keep the result and the third frees
            // it, so callers must collect it before then.
            if (++slot.keepAlive > kPathQueueKeepAlive)
            {
                slot.handle = 0;
                slot.status = 0;
                FreePathDebugRecord(slot.debugRecord);
            }
            ++queue.queueHead;
            continue;
        }
        dtNavMeshQuery& query = *queue.query;
        if (slot.status == 0)
        {
            slot.status = query.BeginPathSearch(slot.startRef, slot.endRef, slot.startPos, slot.endPos, slot.filter);
            // Taken as the search begins, so a mesh change while it runs leaves the snapshot
            // behind the counter. Zero makes a path invalidated while waiting read as stale.
            slot.snapshot = slot.invalidated ? 0 : query.mesh->changeCounter;
        }
        if (NavInProgress(slot.status))
        {
            int done = 0;
            slot.status = query.StepPathSearch(budget, &done);
            budget -= done;
        }
        if (NavSucceeded(slot.status))
        {
            slot.status = query.EndPathSearch(slot.path, &slot.npath, queue.maxPathSize);
            if (slot.debug && !NavFailed(slot.status))
            {
                // When memory runs out the record is skipped and the path result still stands.
                if (!slot.debugRecord)
                    if (void* memory = NavAlloc(sizeof(PathDebugRecord)))
                        slot.debugRecord = new (memory) PathDebugRecord();
                if (slot.debugRecord)
                {
                    slot.debugRecord->startRef = slot.startRef;
                    slot.debugRecord->endRef = slot.endRef;
                    slot.debugRecord->startPos = slot.startPos;
                    slot.debugRecord->endPos = slot.endPos;
                    // Must run before another slot begins its search, as it reads the nodes from
                    // the shared query.
                    FillPathDebugRecord(*slot.debugRecord, query);
                }
            }
        }
        // queueHead stays put so the next call resumes this slot; the single query can't hold a
        // second search meanwhile.
        if (budget <= 0)
            break;
        ++queue.queueHead;
    }
}

// An unknown or expired handle reads as failure, and a waiting request returns 0.
dtStatus PathRequestStatus(const dtPathQueue& queue, uint32_t handle)
{
    for (const dtPathQueueSlot& slot : queue.slots)
        if (handle != 0 && slot.handle == handle)
            return slot.status;
    return kNavFailure;
}

void InvalidatePathRequest(dtPathQueue& queue, uint32_t handle)
{
    for (dtPathQueueSlot& slot : queue.slots)
        if (handle != 0 && slot.handle == handle && (slot.status == 0 || NavInProgress(slot.status)))
        {
            // Zeroing the snapshot covers a search under way; the flag covers one not yet begun,
            // which would otherwise overwrite the zero. Finished results are left as they are.
            slot.snapshot = 0;
            slot.invalidated = true;
        }
}

// Call it once PathRequestStatus shows the search has ended, since the slot is released whatever
// its state. A path longer than maxPath loses its far end.
dtStatus GetPathResult(dtPathQueue& queue, uint32_t handle, dtPolyRef* path, int* count, uint32_t* snapshot,
                       PathDebugRecord** debugRecord, int maxPath)
{
    for (dtPathQueueSlot& slot : queue.slots)
    {
        if (handle == 0 || slot.handle != handle)
            continue;
        // Saved before the status is cleared, so details such as a partial result reach the
        // caller.
        const dtStatus details = slot.status & kNavDetailMask;
        slot.handle = 0;
        slot.status = 0;
        const int n = std::min(slot.npath, maxPath);
        if (n > 0)
            std::memcpy(path, slot.path, sizeof(dtPolyRef) * size_t(n));
        *count = n > 0 ? n : 0;
        if (snapshot)
            *snapshot = slot.snapshot;
        if (debugRecord)
        {
            *debugRecord = slot.debugRecord;
            // The caller now owns the record and releases it with FreePathDebugRecord. If it
            // passes no pointer, the slot keeps the record until it is reused or the queue is
            // freed.
            slot.debugRecord = nullptr;
        }
        return kNavSuccess | details;
    }
    return kNavFailure;
}
