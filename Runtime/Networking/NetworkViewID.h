#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Strings/EngineString.h"

class NetBitStream;

// The name of a network view on the wire: a scene id (type 1, with the level it belongs to) or an id
// allocated from the server's batches (type 0). The all-zero id is the unset one.
struct NetworkViewID
{
    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = 0;

    static constexpr uint32_t kSceneType = 1;
    static constexpr uint32_t kAllocatedType = 0;

    static NetworkViewID Scene(uint32_t id, uint32_t levelPrefix = 0) { return {levelPrefix, id, kSceneType}; }
    static NetworkViewID Allocated(uint32_t id) { return {0, id, kAllocatedType}; }
    bool operator==(const NetworkViewID& o) const = default;
    bool IsUnset() const { return m_LevelPrefix == 0 && m_ID == 0 && m_Type == 0; }
    bool IsSceneID() const { return m_Type == kSceneType; }

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    EngineString ToString() const;
    // The compact 16- or 32-bit form; false, with nothing written, for an id that fits no form.
    bool Write(NetBitStream& stream) const;
    // False, with the id all zero, when the stream is too short for the form its leading bits name.
    bool Read(NetBitStream& stream);

    static const char* GetTypeString() { return "NetworkViewID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }
};

// Batches of allocated ids: the server hands them out and records their owners; a client keeps the
// batches it was given.
class NetworkViewIDAllocator
{
public:
    struct FreeRange
    {
        uint32_t first;
        uint32_t count;
    };

    void Clear(uint32_t batchSize, uint32_t minimumFree, int32_t serverPlayerID, int32_t ownPlayerID);
    // Server: records the player as the owner of the next batch and returns its index.
    uint32_t AssignBatch(int32_t playerID);
    // Client: takes a batch the server sent.
    void FeedBatch(uint32_t batchIndex);
    // The player that owns the id, -1 when none.
    int32_t FindOwner(const NetworkViewID& viewID) const;
    // Ids this peer may hand out (a server's own batches, a client's fed ones); the all-zero id is never one.
    void AddFreeRange(uint32_t first, uint32_t count);
    // The next free id, or the all-zero id when none is left.
    NetworkViewID AllocateViewID();
    uint32_t GetFreeCount() const;
    void RequestedBatch() { ++m_OutstandingRequests; }

    uint32_t GetBatchSize() const { return m_BatchSize; }
    uint32_t GetMinimumFree() const { return m_MinimumFree; }
    int32_t GetOutstandingRequests() const { return m_OutstandingRequests; }
    void ReceivedBatch() { --m_OutstandingRequests; }
    const std::vector<uint32_t>& GetOwnBatches() const { return m_OwnBatches; }
    size_t GetAssignedBatchCount() const { return m_BatchOwners.size(); }

private:
    std::vector<int32_t> m_BatchOwners;
    std::vector<uint32_t> m_OwnBatches;
    std::vector<FreeRange> m_FreeRanges;
    uint32_t m_BatchSize = 50;
    uint32_t m_MinimumFree = 100;
    int32_t m_OutstandingRequests = 0;
    int32_t m_OwnPlayerID = -1;
    int32_t m_ServerPlayerID = 0;
};
