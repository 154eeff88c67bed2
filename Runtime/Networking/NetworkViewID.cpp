/*
 * Writes view ids to and from a bit stream, and hands out allocated ids in batches. Write picks
 * the smallest form that fits and puts its choice in the leading bits, from which Read learns the
 * field widths. The allocator keeps a table of batch owners, filled by AssignBatch, and a list of
 * batches this peer was given, filled by FeedBatch. AllocateViewID takes ids from the free ranges,
 * and FindOwner divides an id by the batch size to get back to its batch, so both ends must use
 * the same size.
 */
#include "Runtime/Networking/NetworkViewID.h"

#include <algorithm>

#include "Foundation/Strings/Format.h"
#include "Platform/NetKit/NetBitStream.h"

EngineString NetworkViewID::ToString() const
{
    if (m_Type == kSceneType)
        return Format("SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix);
    return Format("AllocatedID: %u", m_ID);
}

bool NetworkViewID::Write(NetBitStream& s) const
{
    // The first bit tells long from short, and the last leading bit tells allocated from scene. A
    // short scene id is 2 + 4 + 10 = 16 bits, so id 1023 with prefix 15 still fits, while id 1024
    // moves on to the 3 + 15 + 14 = 32 bit form.
    if (m_Type == kSceneType)
    {
        if (m_ID < 1024 && m_LevelPrefix <= 15)
        {
            s.WriteBit(false), s.WriteBit(false);
            s.WriteField(m_LevelPrefix, 4);
            s.WriteField(m_ID, 10);
            return true;
        }
        if (m_ID <= 16383 && m_LevelPrefix <= 32767)
        {
            s.WriteBit(true), s.WriteBit(false), s.WriteBit(false);
            s.WriteField(m_LevelPrefix, 15);
            s.WriteField(m_ID, 14);
            return true;
        }
        return false;
    }
    // An allocated id carries no level prefix, so its field is wider: 14 bits in the short form,
    // 29 in the long one.
    if (m_ID <= 16383)
    {
        s.WriteBit(false), s.WriteBit(true);
        s.WriteField(m_ID, 14);
        return true;
    }
    if (m_ID <= 536870911)
    {
        s.WriteBit(true), s.WriteBit(false), s.WriteBit(true);
        s.WriteField(m_ID, 29);
        return true;
    }
    return false;
}

bool NetworkViewID::Read(NetBitStream& s)
{
    *this = NetworkViewID{};
    if (s.GetNumberOfUnreadBits() < 16)
        return false;
    int size = 16;
    bool a = false;
    s.ReadBit(a);
    if (a)
    {
        bool b = false;
        s.ReadBit(b);
        // Two bits of the form are already consumed here, hence 30 for a 32-bit form and 62 for a
        // 64-bit one.
        if (s.GetNumberOfUnreadBits() < (b ? 62u : 30u))
            return false;
        size = b ? 64 : 32;
    }
    bool allocated = false;
    s.ReadBit(allocated);
    m_Type = allocated ? kAllocatedType : kSceneType;
    if (size == 64)
        return true;
    if (allocated)
        s.ReadField(m_ID, size == 32 ? 29 : 14);
    else
    {
        s.ReadField(m_LevelPrefix, size == 32 ? 15 : 4);
        s.ReadField(m_ID, size == 32 ? 14 : 10);
    }
    return true;
}

// Forgets every batch and range, so batch indices start again at 0 and ids given out earlier can
// come up again.
void NetworkViewIDAllocator::Clear(uint32_t batchSize, uint32_t minimumFree, int32_t serverPlayerID, int32_t ownPlayerID)
{
    m_BatchSize = batchSize;
    m_MinimumFree = minimumFree;
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_OutstandingRequests = 0;
}

uint32_t NetworkViewIDAllocator::AssignBatch(int32_t playerID)
{
    // The index is the position in the table, so entries must never be removed or reordered.
    m_BatchOwners.push_back(playerID);
    return uint32_t(m_BatchOwners.size() - 1);
}

void NetworkViewIDAllocator::FeedBatch(uint32_t batchIndex)
{
    m_OwnBatches.push_back(batchIndex);
    // With 50 ids to a batch, batch 3 covers ids 150 to 199. Batch 0 yields only 49 ids, as
    // AddFreeRange skips id 0.
    AddFreeRange(batchIndex * m_BatchSize, m_BatchSize);
}

void NetworkViewIDAllocator::AddFreeRange(uint32_t first, uint32_t count)
{
    // Allocated id 0 would read as the unset id.
    if (first == 0 && count > 0)
        ++first, --count;
    if (count > 0)
        m_FreeRanges.push_back({first, count});
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    // Ranges are used up in the order they were added, and an exhausted one is dropped only on the
    // next call.
    while (!m_FreeRanges.empty() && m_FreeRanges.front().count == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    if (m_FreeRanges.empty())
        return NetworkViewID{};
    FreeRange& range = m_FreeRanges.front();
    const NetworkViewID id = NetworkViewID::Allocated(range.first);
    ++range.first, --range.count;
    return id;
}

uint32_t NetworkViewIDAllocator::GetFreeCount() const
{
    uint32_t free = 0;
    for (const FreeRange& range : m_FreeRanges)
        free += range.count;
    return free;
}

int32_t NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.IsSceneID())
        return m_ServerPlayerID;
    if (m_BatchSize == 0)
        return -1;
    const uint32_t batch = viewID.m_ID / m_BatchSize;
    // Without fed batches the owner table decides, and a batch beyond its end has no owner. With
    // fed batches this peer knows only its own, so every other id is put down to the server. Id
    // 120 with 50 to a batch is in batch 2.
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end() ? m_OwnPlayerID
                                                                                           : m_ServerPlayerID;
}
