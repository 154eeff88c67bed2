#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Networking/NetworkGUID.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Platform/NetKit/NetBitStream.h"
#include "Platform/NetKit/NetPlugins.h"
#include "Platform/NetKit/NetTypes.h"

class ConnectionTester;
struct Quaternionf;
struct Vector3f;
class GameObject;
class Transform;
class NetPeer;
class NetworkView;
struct NetPacket;
struct NetRPCParameters;
struct PingTime;

enum NetworkPeerType
{
    kNetworkDisconnected = 0,
    kNetworkServer = 1,
    kNetworkClient = 2,
};

// One connected player as the manager keeps it.
struct NetworkPlayerEntry
{
    int32_t playerID = -1;
    int32_t scopeIndex = 0;
    SystemAddress address;
    uint32_t receiveGroupMask = 0xFFFFFFFFu;
    uint32_t sendGroupMask = 0xFFFFFFFFu;
    uint8_t disconnected = 0;
    uint8_t relayed = 0;
    std::string guidText;
};

// A call the server keeps for players that join later.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int32_t senderPlayerID = -1;
    uint32_t group = 0;
    NetBitStream stream;
};

// A growable set of bits (scope indexes held by players, views' scope and initial-state bits).
struct NetworkBitSet
{
    std::vector<uint32_t> words;
    uint32_t bitCount = 0;

    bool Inside(uint32_t i) const { return i < bitCount; }
    bool Test(uint32_t i) const { return i < bitCount && (words[i / 32] >> (i % 32)) & 1u; }
    void Set(uint32_t i, bool on);
    // Grows to count bits; the new bits take the value.
    void Resize(uint32_t count, bool value);
    void Free() { words.clear(), bitCount = 0; }
};

// The project's multiplayer manager (class 149, manager-context slot 13): one peer, the players, the
// views, the server's call buffer and the view-id batches. It stays dormant, and costs one packet poll
// a frame, until a connection is made.
class NetworkManager : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    static constexpr size_t kMaximumBufferedRPCs = 4096;
    static constexpr size_t kMaximumBufferedBytes = 4u << 20;
    static constexpr uint32_t kMaximumBatchesPerPlayer = 256;
    static constexpr int kConnectAttempts = 12;
    static constexpr int kConnectIntervalMs = 500;

    explicit NetworkManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~NetworkManager() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The manager-state reset of an application quit; only while the application is quitting.
    void ResetManagerState() override;
    // The frame's packet loop and the state sends (the network phase calls it).
    void ManagerUpdate() override;

    // ----- connections -----
    void Disconnect(int timeoutMs, bool resetSettings = true);
    // 0, or -2 when the proxy connect cannot start, -3 when the direct one cannot.
    int Connect(const char* host, uint16_t port, const char* password);
    // Starts a server on the port (0: any) of bindHost (null: every interface): own player id 0. With
    // useNat it stays connected to the NAT facilitator for clients punching through; with the proxy
    // setting it asks the proxy for a relay port.
    bool InitializeServer(int connections, uint16_t port, const char* bindHost = nullptr, bool useNat = false);
    // Connects through the NAT facilitator to the server of that GUID: 0, or -3 when the facilitator
    // connect cannot start.
    int ConnectThroughNAT(const NetGUID& server, const char* password);
    // Ends the connection to a player (a client: to the server, player 0); false when it is not connected.
    bool CloseConnection(int32_t playerID, bool sendNotice);
    void SetIncomingPassword(const std::string& password);
    void ChangeFacilitator(const SystemAddress& address);
    // The addresses a pending NAT-assisted connect may reach (what a pong may answer from).
    void SetNATConnectPending(const std::vector<SystemAddress>& targetAddresses);

    // ----- players -----
    int32_t FindPlayerID(const SystemAddress& address) const;
    NetworkPlayerEntry* FindPlayer(const SystemAddress& address);
    NetworkPlayerEntry* FindPlayerByID(int32_t playerID);
    bool MayReceive(const SystemAddress& address, uint32_t group) const;
    bool MaySend(const SystemAddress& address, uint32_t group) const;
    uint16_t GetPort() const;
    bool IsServer() const { return m_PeerType == kNetworkServer; }
    bool IsClient() const { return m_PeerType == kNetworkClient; }
    int GetPeerType() const { return m_PeerType; }
    int GetPlayerCount() const { return int(m_Players.size()); }
    const std::vector<NetworkPlayerEntry>& GetPlayers() const { return m_Players; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    bool GetUseNat() const { return m_UseNat; }
    int GetMaxConnections() const { return m_MaxConnections; }
    bool HasIncomingPassword() const;
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    SystemAddress GetPlayerAddress(int32_t playerID) const;
    const SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    NetPeer& GetPeer() { return *m_Peer; }
    void SetUseProxy(bool on) { m_UseProxy = on; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetProxyAddress(const SystemAddress& address) { m_ProxyAddress = address; }
    const SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    void SetMessageQueueRunning(bool on) { m_MessageQueueRunning = on; }
    bool IsMessageQueueRunning() const { return m_MessageQueueRunning; }
    uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }
    int32_t GetMinimumViewIDs() const { return m_MinimumViewIDs; }
    void SetMinimumViewIDs(int32_t count) { m_MinimumViewIDs = count; }
    uint32_t GetScopeIndexCount() const { return m_ScopeIndexes.bitCount; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_Allocator; }
    const SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetFacilitatorAddress(const SystemAddress& address) { m_FacilitatorAddress = address; }
    const SystemAddress& GetConnectionTesterAddress() const { return m_ConnectionTesterAddress; }
    void SetConnectionTesterAddress(const SystemAddress& address) { m_ConnectionTesterAddress = address; }
    SystemAddress m_PreviousMasterServerAddress{0, 0};
    SystemAddress m_PreviousFacilitatorAddress{0, 0};

    // ----- players joining and leaving -----
    int32_t AllocateScopeIndex();
    void ClientDisconnected(const SystemAddress& address);

    // ----- views -----
    void AddView(NetworkView& view, bool synchronised);
    void RemoveView(NetworkView& view);
    void AddToAllViews(NetworkView& view);
    void RemoveFromAllViews(NetworkView& view);
    // The view of that id, or null (with the lookup error).
    NetworkView* FindView(const NetworkViewID& viewID);
    NetworkViewID AllocateSceneViewID();
    NetworkViewID ValidateSceneViewID(NetworkView& view, const NetworkViewID& viewID);
    const std::vector<NetworkView*>& GetAllViews() const { return m_AllViews; }

    // ----- remote calls -----
    const std::vector<std::unique_ptr<BufferedRPC>>& GetRPCBuffer() const { return m_RPCBuffer; }
    void RelayRPC(const char* name, int mode, const NetworkViewID& viewID, uint32_t group, uint64_t timeStamp,
                  const SystemAddress& sender, const NetBitStream& stream);
    void BroadcastRPC(const char* name, const NetBitStream& stream, int priority, const SystemAddress& except,
                      const uint64_t* timeStamp, uint32_t group);
    void SendRPCToPlayer(const char* name, const NetBitStream& stream, int32_t playerID);
    void AddRPCToBuffer(const char* name, int32_t senderPlayerID, const NetworkViewID& viewID, uint32_t group,
                        const NetBitStream& stream);
    void RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask);
    void SendBufferedRPCs(const NetworkPlayerEntry& entry);
    // Sends an RPC from this peer (the calls' common door): to the server, or from the server by mode.
    bool SendRPC(const char* name, const NetBitStream& parameters, const SystemAddress& target, bool broadcast);

    // ----- the prefabs that may be made over the network -----
    std::map<NetworkGUID, PPtr<GameObject>>& GetAssetToPrefab() { return m_AssetToPrefab; }
    // Makes the instance a "__RPCNetworkInstantiate" names (fromHere: this peer's own, not checked or
    // relayed); the clone, or null.
    Object* NetworkInstantiateReceived(NetBitStream& stream, const SystemAddress& sender, uint64_t timeStamp,
                                       bool fromHere = false);
    // This peer's own instantiation: made here and sent on (buffered by the server); the clone or null.
    Object* NetworkInstantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int32_t group);
    // Destroys the view's game object here and on the other peers.
    void NetworkDestroy(const NetworkViewID& viewID);
    // A fresh id of this peer's own (a client asks the server for the next batch while few are left);
    // the all-zero id, with an error, when none is left.
    NetworkViewID AllocateViewID();
    // Whether this peer sends state for the group (0-31) at all, and per player whether it sends to and
    // accepts from it in the group.
    void SetSendingEnabled(uint32_t group, bool on);
    void SetPlayerGroupEnabled(int32_t playerID, uint32_t group, bool receiving, bool on);
    // The player id of an address, this peer's own included.
    int32_t SenderPlayerID(const SystemAddress& address) const;
    // Depth first, components then children: each view takes the next id; remaining ends at 0 when the
    // counts match.
    void AssignViewIDsInHierarchy(Transform& transform, const std::vector<NetworkViewID>& ids, size_t& next, int& remaining);
    void SendOnNetworkInstantiate(Transform& transform, const SystemAddress& sender, uint64_t timeStamp);

    // ----- the connection tester and pings -----
    ConnectionTester* GetConnectionTester() { return m_ConnectionTester.get(); }
    // Starts a test of the kind (1 NAT type, other positive: reachability) against the tester address.
    void StartConnectionTest(int testKind);
    int GetConnectionTesterStatus() const { return m_ConnectionTesterStatus; }
    // Queues an ICMP echo to the address; the record is reference-counted (one reference is the caller's).
    PingTime* QueuePing(const char* address);

    // ----- the handlers the packet loop dispatches to -----
    // Hands one received packet to the master-server client or to ProcessPacket by its id.
    void ProcessReceivedPacket(NetPacket& packet);
    void ProcessPacket(uint8_t id);
    void ProcessStateUpdate(const SystemAddress& sender);
    // The packet being handled (null outside the loop).
    NetPacket* GetCurrentPacket() { return m_Packet; }
    NetBitStream& GetWorkStream() { return m_BitStream; }

    // The view ids' batch RPCs and the engine's instantiate and destroy RPCs.
    static void RPCRequestViewIDBatch(NetRPCParameters* parameters);
    static void RPCReceiveViewIDBatch(NetRPCParameters* parameters);
    static void RPCNetworkInstantiate(NetRPCParameters* parameters);
    static void RPCNetworkDestroy(NetRPCParameters* parameters);

private:
    void RegisterNewClient(const SystemAddress& sourceAddress);
    void ProcessClientInit();
    void ProcessRemoveRPCs();
    void ProcessRelayedMessage();
    void ProcessProxyReply();
    void OnConnectionAccepted(const SystemAddress& sender);
    void OnDisconnectEvent(uint8_t id, const SystemAddress& sender);
    void SendStates();
    void UpdatePings();
    SystemAddress ServerOrProxy() const { return m_UseProxy ? m_ProxyAddress : m_ServerAddress; }

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    double m_LastSendTime = -1.0;
    int m_PeerType = kNetworkDisconnected;
    int32_t m_PlayerID = -1;
    int32_t m_HighestPlayerID = 0;
    int32_t m_MinimumViewIDs = 100;
    NetPeer* m_Peer = nullptr;
    NetPacket* m_Packet = nullptr;
    uint32_t m_LevelPrefix = 0;
    NetBitStream m_BitStream;
    SystemAddress m_ServerAddress;
    std::string m_ConnectPassword;
    NetGUID m_NATTargetGUID;
    std::vector<std::unique_ptr<BufferedRPC>> m_RPCBuffer;
    size_t m_RPCBufferBytes = 0;
    std::vector<NetworkView*> m_SyncViews;
    std::vector<NetworkView*> m_NonSyncViews;
    std::vector<NetworkView*> m_AllViews;
    std::vector<NetworkPlayerEntry> m_Players;
    int32_t m_DebugLevel = 0;
    NetworkViewIDAllocator m_Allocator;
    uint32_t m_SendingEnabled = 0;
    bool m_UseNat = false;
    NatPunchthroughClient m_NatPunchthrough;
    SystemAddress m_FacilitatorAddress{0, 50005};
    bool m_PendingNatConnect = false;
    time_t m_PendingNatConnectTime = 0;
    std::vector<SystemAddress> m_NATTargetAddresses;
    NetworkBitSet m_ScopeIndexes;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int m_ConnectionTesterStatus = -1;
    SystemAddress m_ConnectionTesterAddress{0, 10737};
    int m_MaxConnections = 0;
    struct PingWorker;
    std::unique_ptr<PingWorker> m_PingWorker;
    SystemAddress m_ProxyAddress{0, 10746};
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    std::map<NetworkGUID, PPtr<GameObject>> m_AssetToPrefab;
    std::map<int, NetworkGUID> m_PrefabToAsset;
};

// The manager of the context (slot 13), or null before the global managers exist.
NetworkManager* GetNetworkManagerPtr();

// The three log helpers gated by the manager's debug level (errors at 0, lines at 1, details at 2);
// context is the object the line is about (null: none).
void NetworkError(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkLog(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkLogFull(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The kit's clock in milliseconds (time stamps on the wire).
uint64_t GetNetworkTimeMs();
