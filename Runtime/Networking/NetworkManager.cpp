/*
 * Runs one network peer for the engine: it starts servers and client connections, drains received
 * packets, sends view states on a timer and keeps the tables of players, views and view-id
 * batches. ManagerUpdate drives the frame, passing each packet through ProcessReceivedPacket to
 * the master-server client or to ProcessPacket. Remote calls registered on the peer arrive in
 * static handlers, which find the manager again through GetNetworkManagerPtr. The peer type
 * decides which paths apply, and Disconnect puts the shared session state back to its dormant
 * values. A player is looked up by address or id, and its scope index selects its bit in the
 * views' bit sets.
 */
#include "Runtime/Networking/NetworkManager.h"

#include <algorithm>
#include <cstdarg>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManagerSupport.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Platform/NetKit/NetPeer.h"

namespace NetworkManagerSupport
{
void Notify(const MessageIdentifier& message, int value)
{
    MessageData data;
    data.SetInt(value);
    SendMessageToEveryone(message, data);
}

// Two unassigned addresses compare equal, so the extra test keeps an address that was never set
// from matching a sender that has none.
bool SameAddress(const SystemAddress& a, const SystemAddress& b) { return a == b && !a.IsUnassigned(); }
} // namespace NetworkManagerSupport

namespace
{
using NetworkManagerSupport::Notify;
using NetworkManagerSupport::SameAddress;

// The shared end of the three log helpers: a line is dropped when its level is above the manager's
// debug level. At debug level 1, errors (0) and lines (1) appear and details (2) do not. Without a
// manager the level counts as 0, so errors still come out.
void LogLevelLine(int level, const Object* context, const char* format, va_list args)
{
    // The manager may not exist yet, or no longer, when something logs, so the pointer is tested
    // before its level is read.
    const NetworkManager* manager = GetNetworkManagerPtr();
    if ((manager ? manager->GetDebugLevel() : 0) < level)
        return;
    const EngineString text = VFormat(format, args);
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, level == 0 ? kLogModeError : kLogModeLog,
               context ? context->GetInstanceID() : 0);
}

// The kit's events and the engine's messages whose first byte is the time-stamp marker carry their id
// after the 8-byte time.
uint8_t PacketID(const NetPacket& packet)
{
    // An empty packet has no first byte to read; it yields id 0.
    if (packet.length() == 0)
        return 0;
    const uint8_t first = packet.data()[0];
    // A stamped packet is laid out as marker at byte 0, time at bytes 1 to 8 and id at byte 9, so
    // it needs at least 10 bytes. A shorter one keeps the marker itself as its id instead of
    // reading past the end.
    if (first == kNetTimestamp)
        return packet.length() > 9 ? packet.data()[9] : uint8_t(kNetTimestamp);
    return first;
}
} // namespace

void NetworkError(const Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogLevelLine(0, context, format, args);
    va_end(args);
}

void NetworkLog(const Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogLevelLine(1, context, format, args);
    va_end(args);
}

void NetworkLogFull(const Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogLevelLine(2, context, format, args);
    va_end(args);
}

uint64_t GetNetworkTimeMs() { return NetGetTimeMs(); }

// Bit i lives in word i / 32 at position i % 32: bit 37 is bit 5 of word 1. An index at or beyond
// bitCount is ignored and does not grow the set; Resize must come first.
void NetworkBitSet::Set(uint32_t i, bool on)
{
    if (i >= bitCount)
        return;
    if (on)
        words[i / 32] |= 1u << (i % 32);
    else
        words[i / 32] &= ~(1u << (i % 32));
}

void NetworkBitSet::Resize(uint32_t count, bool value)
{
    const uint32_t old = bitCount;
    // Rounds up to whole words: 32 bits take one word, 33 take two.
    words.resize((count + 31) / 32, 0);
    // The count must change before the loop, because Set ignores indexes at or beyond bitCount.
    // When the set shrinks the loop does not run, and bits regained by a later growth are
    // overwritten with that call's value.
    bitCount = count;
    for (uint32_t i = old; i < count; ++i)
        Set(i, value);
}

// ----- the ping worker: one record at a time on a thread of its own -----

struct NetworkManager::PingWorker
{
    // Records waiting for their turn. Each pointer here carries the reference QueuePing took for
    // the worker, so whoever drops a record from the queue without running it must release that
    // reference.
    std::deque<PingTime*> queue;
    std::unique_ptr<PingThread> thread;
};

void NetworkManager::RegisterClass() { RegisterObjectClass<NetworkManager>(kConcreteClass); }

// The peer is created and its remote calls are registered before any connection can exist. The
// closing Disconnect then sets the session fields through the same code a real disconnect uses;
// since the peer type is still disconnected, it sends no disconnect notification.
NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_PingWorker(new PingWorker)
{
    m_Peer = NetPeer::Create();
    m_Peer->RegisterRPC("__RPCNetworkInstantiate", &NetworkManager::RPCNetworkInstantiate);
    m_Peer->RegisterRPC("__RPCReceiveViewIDBatch", &NetworkManager::RPCReceiveViewIDBatch);
    m_Peer->RegisterRPC("__RPCRequestViewIDBatch", &NetworkManager::RPCRequestViewIDBatch);
    m_Peer->RegisterRPC("__RPCNetworkDestroy", &NetworkManager::RPCNetworkDestroy);
    // Script calls share a single handler whatever their name, while the four built-in calls above
    // each have their own.
    for (const std::string& name : ScriptRPCNames())
        m_Peer->RegisterRPC(name.c_str(), &NetworkView::RPCReceived);
    m_Peer->SetOccasionalPing(true);
    Disconnect(0, true);
}

// The teardown order matters: the ping thread is joined first, the tester and the plugin go while
// the peer still exists, the views drop their connection state, and the peer is destroyed last.
NetworkManager::~NetworkManager()
{
    if (m_PingWorker->thread)
        m_PingWorker->thread->Join();
    // Pings still queued never reached a thread, so the worker's reference to each is given back
    // here.
    for (PingTime* ping : m_PingWorker->queue)
        ping->Release();
    m_ConnectionTester.reset();
    if (m_UseNat)
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    // Walks a copy of the list, so the loop stays valid even if the list of views changes while
    // they are being cleared.
    for (NetworkView* view : std::vector<NetworkView*>(m_AllViews))
        view->ClearStateOnDisconnect();
    NetPeer::Destroy(m_Peer);
}

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", 1);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(NetworkManager)

void NetworkManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Rebuilds the reverse lookup from the loaded map, as only the forward one is serialized.
    // emplace keeps an existing entry, so if two GUIDs name the same prefab, the one that sorts
    // first is kept.
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset.emplace(prefab.GetInstanceID(), guid);
}

// Ends the session and returns its state to the dormant values. The settings for proxy,
// facilitator and tester stay as they are; ResetManagerState handles those.
void NetworkManager::Disconnect(int timeoutMs, bool resetSettings)
{
    // The host is unregistered before the peer shuts down, while there is still a peer to send
    // through.
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->UnregisterHost();
    // The clamp comes before the conversion to unsigned: a timeout of -1 would otherwise become a
    // wait of over four billion milliseconds.
    m_Peer->Shutdown(unsigned(std::max(0, timeoutMs)), 0, kNetLowPriority);
    // Sent before the tables below are cleared, so handlers still see the old peer type and player
    // list. A manager that was neither server nor client sends nothing.
    if (m_PeerType == kNetworkServer || m_PeerType == kNetworkClient)
        Notify(kOnDisconnectedFromServer, kNetDisconnectionNotification);
    // The handshake's keyed hash stays on: only the password is cleared.
    if (resetSettings)
        m_Peer->SetIncomingPassword("", 0);
    m_Players.clear();
    m_PeerType = kNetworkDisconnected;
    // A queue paused during the old session would otherwise keep ManagerUpdate from receiving
    // anything in the next one.
    m_MessageQueueRunning = true;
    m_SendingEnabled = 0;
    m_LevelPrefix = 0;
    m_RPCBuffer.clear();
    // The byte total describes the buffer's contents, so the two are reset together.
    m_RPCBufferBytes = 0;
    m_ServerAddress = kUnassignedSystemAddress;
    m_ConnectPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_LastSendTime = -1.0;
    m_PendingNatConnect = false;
    m_NATTargetAddresses.clear();
    // The indexes belonged to the players just removed. The views then drop their own state, so a
    // later player who gets index 0 does not inherit bits from the old session.
    m_ScopeIndexes.Free();
    for (NetworkView* view : m_AllViews)
        view->ClearStateOnDisconnect();
}

// Goes further than Disconnect by restoring the connection settings too, but only once the quit
// flag is set; at other times it does nothing.
void NetworkManager::ResetManagerState()
{
    if (!GetInputQuitFlag())
        return;
    Disconnect(100, true);
    m_MinimumViewIDs = 100;
    // The flag records whether the plugin is attached, so it is tested before the detach and
    // cleared along with it.
    if (m_UseNat)
    {
        m_UseNat = false;
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    }
    m_FacilitatorAddress = SystemAddress{0, 50005};
    m_ConnectionTesterAddress = SystemAddress{0, 10737};
    m_ConnectionTester.reset();
    m_MaxConnections = 0;
    m_ConnectionTesterStatus = -1;
    if (m_PingWorker->thread)
    {
        m_PingWorker->thread->Join();
        m_PingWorker->thread.reset();
    }
    m_ProxyAddress = SystemAddress{0, 10746};
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// Starts at most one ping per call, and only when the previous thread has finished. With three
// pings queued, the second waits until a later frame finds the first one done.
void NetworkManager::UpdatePings()
{
    PingWorker& worker = *m_PingWorker;
    if (worker.queue.empty() || (worker.thread && worker.thread->IsRunning()))
        return;
    // A finished thread is still joined before its object is replaced.
    if (worker.thread)
        worker.thread->Join();
    worker.thread = std::make_unique<PingThread>(worker.queue.front());
    worker.queue.pop_front();
}

// The record comes back at once, before any echo is sent; ManagerUpdate starts it later through
// UpdatePings. A null address becomes an empty string.
PingTime* NetworkManager::QueuePing(const char* address)
{
    PingTime* ping = new PingTime(address ? address : "");
    ping->Retain(); // the worker's reference
    m_PingWorker->queue.push_back(ping);
    return ping;
}

// Replacing the tester discards a test still in progress. The status stays at -1 until
// ManagerUpdate stores the new tester's first result.
void NetworkManager::StartConnectionTest(int testKind)
{
    m_ConnectionTester = std::make_unique<ConnectionTester>(m_ConnectionTesterAddress, testKind);
    m_ConnectionTesterStatus = -1;
}

// One frame of networking: receive and handle packets, advance the timers and helpers, then send
// states and flush. Pausing the message queue stops only the receiving; the tester, the pings and
// the state sends carry on.
void NetworkManager::ManagerUpdate()
{
    m_Packet = nullptr;
    if (m_MessageQueueRunning)
        m_Packet = m_Peer->Receive();
    // The clock counts whole seconds, so the attempt is given up when the difference reaches 6.
    // The pending flag is cleared before the notification, so the failure is reported once and not
    // again each frame.
    if (m_PendingNatConnect && time(nullptr) - m_PendingNatConnectTime > 5)
    {
        m_PendingNatConnect = false;
        NetworkError(nullptr, "Unable to connect internally to NAT target(s), no response.");
        Notify(kOnFailedToConnect, -5);
    }
    if (m_ConnectionTester)
        m_ConnectionTesterStatus = m_ConnectionTester->Update();
    UpdatePings();
    while (m_Packet != nullptr)
    {
        ProcessReceivedPacket(*m_Packet);
        // The packet goes back to the peer that allocated it. ProcessReceivedPacket has restored
        // m_Packet by now, so this is still the packet that was received.
        m_Peer->DeallocatePacket(m_Packet);
        m_Packet = nullptr;
        // A handler may pause the queue, so the flag is read again after each packet; the
        // remaining packets stay with the peer until the queue runs again.
        if (!m_MessageQueueRunning)
            break;
        m_Packet = m_Peer->Receive();
    }
    m_Packet = nullptr;
    // Checked after the loop because a handler may have shut the peer down. A dormant manager
    // stops here each frame.
    if (!m_Peer->IsActive())
        return;
    SendStates();
    // What this frame's handlers and views sent leaves now, not with the next frame's receive.
    m_Peer->Flush();
    NetSleep(0);
}

void NetworkManager::ProcessReceivedPacket(NetPacket& packet)
{
    // The current packet is saved and put back, so a packet handed in from outside the loop, or
    // during the handling of another, does not disturb the caller's. Handlers read the packet
    // through m_Packet.
    NetPacket* previous = m_Packet;
    m_Packet = &packet;
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    if (packet.length() == 0)
        NetworkError(nullptr, "Received an empty packet from %s", packet.systemAddress.ToString().c_str());
    else if (master != nullptr && SameAddress(packet.systemAddress, master->GetMasterServerAddress()))
        master->ProcessPacket(packet);
    else
        ProcessPacket(PacketID(packet));
    m_Packet = previous;
}

// Sends the state of the synchronised views, at most m_Sendrate times a second: at 15, a new round
// waits until more than about 67 ms have passed. A rate of zero or less turns state sending off,
// and so does an empty player table.
void NetworkManager::SendStates()
{
    const double now = GetRealtimeSinceStartup();
    if (m_Sendrate <= 0 || now <= m_LastSendTime + 1.0 / m_Sendrate || m_Players.empty())
        return;
    const SystemAddress own = m_Peer->GetInternalID();
    // One time is taken for the whole round, so the views sent together share a stamp; it goes
    // back to 0 afterwards.
    m_StateTimeStamp = GetNetworkTimeMs();
    for (NetworkView* view : std::vector<NetworkView*>(m_SyncViews))
    {
        // Only the low 8 bits name the group. Groups 32 to 255 have no bit in the mask and are
        // skipped, which also keeps the shift below the mask's 32 bits.
        const uint32_t group = view->GetGroup() & 0xFF;
        if (group >= 32 || !((m_SendingEnabled >> group) & 1u))
            continue;
        // A client sends only the views it owns, and only to the server. The server sends each
        // view to the other players, leaving out the owner, where the state came from.
        if (IsClient())
        {
            if (view->GetOwnerAddress() == own)
                view->SendState(m_ServerAddress, false);
        }
        else if (IsServer())
            view->SendToAllButOwner();
    }
    m_StateTimeStamp = 0;
    m_LastSendTime = now;
}

// Refuses to start over an active peer. Once the listening peer is up the call succeeds: trouble
// reaching the facilitator or the proxy is logged, but the server keeps running.
bool NetworkManager::InitializeServer(int connections, uint16_t port, const char* bindHost, bool useNat)
{
    if (m_Peer->IsActive() || connections < 0)
        return false;
    // Beyond the players: the facilitator, the proxy and a spare for a pending close.
    if (!m_Peer->Startup(unsigned(connections) + 3, 0, port, bindHost))
    {
        ZANTH_LOG_ERROR("Failed to initialize network interface. Is the listen port already in use?");
        return false;
    }
    // The extra slots are not open to players: with 32 connections the peer has 35 slots but
    // accepts 32 incoming ones.
    m_Peer->SetMaximumIncomingConnections(unsigned(connections));
    m_MaxConnections = connections;
    m_PeerType = kNetworkServer;
    m_PlayerID = 0;
    m_SendingEnabled = 0xFFFFFFFFu;
    // The allocator is emptied before the first batch is taken, so batch numbering starts afresh
    // for this server and the batch is recorded as player 0's.
    m_Allocator.Clear(m_Allocator.GetBatchSize(), uint32_t(m_MinimumViewIDs), 0, 0);
    // The server's own ids: the first batch, id 0 left out.
    m_Allocator.AddFreeRange(m_Allocator.AssignBatch(0) * m_Allocator.GetBatchSize(), m_Allocator.GetBatchSize());
    NetworkLog(nullptr, "Running as server. Player ID is 0.");
    if (useNat)
    {
        m_UseNat = true;
        m_Peer->AttachPlugin(&m_NatPunchthrough);
        ResolveDefaultHost(m_FacilitatorAddress, kDefaultFacilitatorHost,
                           "Cannot resolve facilitator address, make sure you are connected to the internet before starting a server.");
        if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, "", 0, 0,
                             kConnectAttempts, kConnectIntervalMs))
            ZANTH_LOG_ERROR("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
    }
    if (m_UseProxy)
    {
        ResolveDefaultHost(m_ProxyAddress, kDefaultProxyHost,
                           "Cannot resolve proxy address, make sure you are connected to the internet before starting a server.");
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                             int(m_ProxyPassword.size()), 0, kConnectAttempts, kConnectIntervalMs))
            ZANTH_LOG_ERROR("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
    }
    Notify(kOnServerInitialized, 0);
    return true;
}

int NetworkManager::ConnectThroughNAT(const NetGUID& server, const char* password)
{
    if (!m_Peer->IsActive() && !m_Peer->Startup(2, 0, 0))
        return -3;
    ResolveDefaultHost(m_FacilitatorAddress, kDefaultFacilitatorHost,
                       "Cannot resolve facilitator address, make sure you are connected to the internet before connecting to a server.");
    // Connect can also fail because a connection to the facilitator already exists or is under
    // way, so this is an error only if IsConnected denies that too.
    if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, "", 0, 0,
                         kConnectAttempts, kConnectIntervalMs) &&
        !m_Peer->IsConnected(m_FacilitatorAddress, true))
    {
        ZANTH_LOG_ERROR("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        return -3;
    }
    // Attaches the plugin only if it is not attached yet, for example when an earlier attempt left
    // NAT use switched on.
    if (!m_UseNat)
        m_Peer->AttachPlugin(&m_NatPunchthrough);
    m_UseNat = true;
    m_NATTargetGUID = server;
    m_ConnectPassword = password ? password : "";
    // Already connected to the facilitator: punch through at once.
    if (m_Peer->IsConnected(m_FacilitatorAddress))
        m_NatPunchthrough.OpenNAT(m_NATTargetGUID, m_FacilitatorAddress);
    NetworkLog(nullptr, "Running as client. No player ID set yet.");
    return 0;
}

// A client can close only its link to the server, named as player 0. A server closes any listed
// player, and the player then leaves through ClientDisconnected as if it had dropped out by
// itself.
bool NetworkManager::CloseConnection(int32_t playerID, bool sendNotice)
{
    if (IsClient() && playerID == 0)
    {
        m_Peer->CloseConnection(ServerOrProxy(), sendNotice, 0, kNetLowPriority);
        Notify(kOnDisconnectedFromServer, kNetDisconnectionNotification);
        m_PeerType = kNetworkDisconnected;
        m_Players.clear();
        return true;
    }
    const NetworkPlayerEntry* entry = IsServer() ? FindPlayerByID(playerID) : nullptr;
    if (entry == nullptr)
    {
        NetworkError(nullptr, "Couldn't close the connection because the player %d is not connected", int(playerID));
        return false;
    }
    // Copied, not referenced: ClientDisconnected erases the entry that this address comes from.
    const SystemAddress address = entry->address;
    // A relayed player's connection is the proxy's, shared with others: only the entry goes.
    if (!entry->relayed)
        m_Peer->CloseConnection(address, sendNotice, 0, kNetLowPriority);
    NetworkLog(nullptr, "Closed the connection to player %d, IP %s", int(playerID), address.ToString().c_str());
    ClientDisconnected(address);
    return true;
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_Peer->SetIncomingPassword(password.c_str(), int(password.size()));
}

bool NetworkManager::HasIncomingPassword() const { return !m_Peer->GetIncomingPassword().empty(); }

// Starts the timeout that ManagerUpdate checks; calling it again replaces the targets and restarts
// the wait.
void NetworkManager::SetNATConnectPending(const std::vector<SystemAddress>& targetAddresses)
{
    m_NATTargetAddresses = targetAddresses;
    m_PendingNatConnect = true;
    m_PendingNatConnectTime = time(nullptr);
}

// Returning 0 means the attempt has started, not that it succeeded; the outcome arrives later as
// packets. A direct connect drops the NAT plugin first, since it does not go through the
// facilitator.
int NetworkManager::Connect(const char* host, uint16_t port, const char* password)
{
    if (m_UseNat)
    {
        m_UseNat = false;
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    }
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 0, 0))
        return -3;
    const std::string pass = password ? password : "";
    if (m_UseProxy)
    {
        if (m_ProxyAddress.binaryAddress == 0)
            ResolveDefaultHost(m_ProxyAddress, kDefaultProxyHost,
                               "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
        const std::string proxyHost = m_ProxyAddress.ToString(false);
        if (!m_Peer->Connect(proxyHost.c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                             int(m_ProxyPassword.size()), 0, kConnectAttempts, kConnectIntervalMs))
        {
            ZANTH_LOG_ERROR("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return -2;
        }
        NetworkLog(nullptr, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // Through the proxy the peer connects to the proxy alone, so the real server's address is
        // kept here for later use.
        NetResolveHost(host, m_ServerAddress);
        m_ServerAddress.port = port;
        if (!pass.empty())
            m_ConnectPassword = pass;
    }
    else
    {
        if (!m_Peer->Connect(host, port, pass.c_str(), int(pass.size()), 0, kConnectAttempts, kConnectIntervalMs))
        {
            ZANTH_LOG_ERROR("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
            return -3;
        }
        m_ConnectPassword = pass;
    }
    NetworkLog(nullptr, "Running as client. No player ID set yet.");
    return 0;
}

void NetworkManager::ChangeFacilitator(const SystemAddress& address)
{
    // Read before the close below, which would change the answer. The new facilitator is contacted
    // only if the old one was connected; otherwise just the address changes.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress);
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, kNetLowPriority);
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (wasConnected &&
        !m_Peer->Connect(address.ToString(false).c_str(), address.port, "", 0, 0, kConnectAttempts, kConnectIntervalMs))
        ZANTH_LOG_ERROR("Internal problem connecting to new facilitator address");
}

// ----- players -----

int32_t NetworkManager::FindPlayerID(const SystemAddress& address) const
{
    for (const NetworkPlayerEntry& e : m_Players)
        if (e.address == address)
            return e.playerID;
    return -1;
}

NetworkPlayerEntry* NetworkManager::FindPlayer(const SystemAddress& address)
{
    for (NetworkPlayerEntry& e : m_Players)
        if (e.address == address)
            return &e;
    return nullptr;
}

NetworkPlayerEntry* NetworkManager::FindPlayerByID(int32_t playerID)
{
    for (NetworkPlayerEntry& e : m_Players)
        if (e.playerID == playerID)
            return &e;
    return nullptr;
}

// An unknown address may receive nothing. The group is cut to its low 8 bits, so 0x105 tests group
// 5, while group 40 is refused because the mask covers 0 to 31.
bool NetworkManager::MayReceive(const SystemAddress& address, uint32_t group) const
{
    group &= 0xFF;
    for (const NetworkPlayerEntry& e : m_Players)
        if (e.address == address)
            return group < 32 && ((e.receiveGroupMask >> group) & 1u);
    return false;
}

// The same test against the send mask, except that an unknown address is also logged.
bool NetworkManager::MaySend(const SystemAddress& address, uint32_t group) const
{
    group &= 0xFF;
    for (const NetworkPlayerEntry& e : m_Players)
        if (e.address == address)
            return group < 32 && ((e.sendGroupMask >> group) & 1u);
    NetworkLog(nullptr, "NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str());
    return false;
}

uint16_t NetworkManager::GetPort() const { return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0; }

SystemAddress NetworkManager::GetPlayerAddress(int32_t playerID) const
{
    for (const NetworkPlayerEntry& e : m_Players)
        if (e.playerID == playerID)
            return e.address;
    return kUnassignedSystemAddress;
}

// Gives a joining player the lowest free index. With bits 1, 0, 1 it returns 1; with three bits
// all taken, the set grows to four and it returns 3.
int32_t NetworkManager::AllocateScopeIndex()
{
    for (uint32_t i = 0; i < m_ScopeIndexes.bitCount; ++i)
        if (!m_ScopeIndexes.Test(i))
        {
            m_ScopeIndexes.Set(i, true);
            for (NetworkView* view : m_AllViews)
            {
                // A reused index may still carry the previous player's bits: the initial state has
                // to count as unsent for the newcomer, and the view has to be in scope again.
                view->SetInitialStateSent(i, false);
                view->SetScope(i, true);
            }
            return int32_t(i);
        }
    const uint32_t index = m_ScopeIndexes.bitCount;
    m_ScopeIndexes.Resize(index + 1, false);
    m_ScopeIndexes.Set(index, true);
    for (NetworkView* view : m_AllViews)
        view->SetScope(index, true);
    return int32_t(index);
}

void NetworkManager::ClientDisconnected(const SystemAddress& address)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
        if (m_Players[i].address == address)
        {
            // The entry is marked before the notification, so handlers can still find the player
            // but see that it is leaving.
            m_Players[i].disconnected = 1;
            // The id and scope index are copied because the entry may move or vanish during the
            // notification; the search afterwards goes by id for the same reason.
            const int32_t id = m_Players[i].playerID;
            const uint32_t scope = uint32_t(m_Players[i].scopeIndex);
            Notify(kOnPlayerDisconnected, id);
            // The notification may have changed the table.
            for (size_t j = 0; j < m_Players.size(); ++j)
                if (m_Players[j].playerID == id)
                {
                    // The index is released only together with the entry, so no one joining during
                    // the notification can be given the index of a player still in the table.
                    m_ScopeIndexes.Set(scope, false);
                    m_Players.erase(m_Players.begin() + long(j));
                    break;
                }
            return;
        }
    ZANTH_LOG_ERROR("A client which was not in the connected player list disconnected. ???");
}

// ----- views -----

void NetworkManager::AddView(NetworkView& view, bool synchronised)
{
    (synchronised ? m_SyncViews : m_NonSyncViews).push_back(&view);
}

void NetworkManager::RemoveView(NetworkView& view)
{
    // Both lists are searched, so the caller need not know which one holds the view; a view in
    // neither is no error.
    for (auto* list : {&m_SyncViews, &m_NonSyncViews})
        list->erase(std::remove(list->begin(), list->end(), &view), list->end());
}

void NetworkManager::AddToAllViews(NetworkView& view) { m_AllViews.push_back(&view); }

void NetworkManager::RemoveFromAllViews(NetworkView& view)
{
    m_AllViews.erase(std::remove(m_AllViews.begin(), m_AllViews.end(), &view), m_AllViews.end());
}

// Searches only the views added through AddView; one known just to the list of all views is not
// found. Callers must handle null.
NetworkView* NetworkManager::FindView(const NetworkViewID& viewID)
{
    for (auto* list : {&m_SyncViews, &m_NonSyncViews})
        for (NetworkView* view : *list)
            if (view->GetViewID() == viewID)
                return view;
    ZANTH_LOG_ERROR("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str());
    return nullptr;
}

NetworkViewID NetworkManager::AllocateSceneViewID()
{
    // Starting from 0 makes the first id 1, which keeps 0 free as the invalid value
    // ValidateSceneViewID rejects. Gaps are not reused: with ids 1 and 5 in place, the next is 6.
    uint32_t highest = 0;
    for (NetworkView* view : m_AllViews)
        if (view->GetViewID().IsSceneID())
            highest = std::max(highest, view->GetViewID().m_ID);
    return NetworkViewID::Scene(highest + 1);
}

NetworkViewID NetworkManager::ValidateSceneViewID(NetworkView& view, const NetworkViewID& viewID)
{
    bool valid = viewID.IsSceneID() && viewID.m_ID != 0;
    // The view itself is skipped in the comparison, so a view already listed under this id does
    // not clash with itself.
    for (auto* list : {&m_SyncViews, &m_NonSyncViews})
        for (NetworkView* other : *list)
            valid = valid && (other == &view || other->GetViewID() != viewID);
    if (valid)
        return viewID;
    LogMessage(Format("Fixing invalid scene view ID %s", viewID.ToString().c_str()).c_str(), 0, __FILE__, __LINE__,
               kLogModeLog);
    return AllocateSceneViewID();
}

// ----- the view-id batches -----

void NetworkManager::RPCRequestViewIDBatch(NetRPCParameters* p)
{
    NetworkManager* m = GetNetworkManagerPtr();
    if (m == nullptr || !m->IsServer())
        return;
    // The sender must be a registered player, because the batch is recorded under its player id.
    const int32_t player = m->FindPlayerID(p->sender);
    if (player == -1)
    {
        NetworkError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // Every id must keep fitting the wire encoding, and one player cannot take them all.
    const NetworkViewIDAllocator& a = m->m_Allocator;
    uint32_t owned = 0;
    // Batches are consecutive, so batch b begins at id b times the batch size, and asking for the
    // owner of that first id gives the owner of the batch. Each match adds 1.
    for (size_t b = 0; b < a.GetAssignedBatchCount(); ++b)
        owned += a.FindOwner(NetworkViewID::Allocated(uint32_t(b) * a.GetBatchSize())) == player;
    // The last id of the batch about to be handed out. With 2 batches assigned and a size of 50,
    // the next one covers 100 to 149, so this is 149. The 64-bit arithmetic keeps the product from
    // wrapping before it is compared with the limit, 2^29 - 1.
    const uint64_t lastID = (uint64_t(a.GetAssignedBatchCount()) + 1) * a.GetBatchSize() - 1;
    if (owned >= kMaximumBatchesPerPlayer || lastID > 536870911u)
    {
        NetworkError(nullptr, "Refused a view ID batch to player %d: the batch limit is reached", player);
        return;
    }
    const uint32_t batch = m->m_Allocator.AssignBatch(player);
    NetBitStream out;
    // Only the batch index travels; the receiver's allocator turns it into a range of ids.
    out.Write(batch);
    if (m->m_Peer->RPC("__RPCReceiveViewIDBatch", &out, kNetHighPriority, kNetReliableOrdered, 0, p->sender, false, nullptr))
        NetworkLogFull(nullptr, "Sent batch %d of size %d to %d\n", int(batch), int(a.GetBatchSize()), player);
    else
        NetworkError(nullptr, "Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(NetRPCParameters* p)
{
    NetworkManager* m = GetNetworkManagerPtr();
    if (m == nullptr)
        return;
    NetBitStream in;
    in.SetDataBits(p->input, p->numberOfBitsOfData);
    uint32_t batch = 0;
    // A batch counts only if it was read completely and came from the server this client is
    // connected to; another peer could otherwise hand out ids that clash.
    if (!in.Read(batch) || p->sender != m->m_ServerAddress)
    {
        NetworkError(nullptr, "Failed receiving RPC batch index");
        return;
    }
    // The ids are added first, and then the allocator is told that the request has been answered.
    m->m_Allocator.FeedBatch(batch);
    m->m_Allocator.ReceivedBatch();
}

// Changes one group's bit in the mask SendStates tests. A group above 31 is ignored, since
// shifting by 32 or more is undefined.
void NetworkManager::SetSendingEnabled(uint32_t group, bool on)
{
    if (group < 32)
        m_SendingEnabled = on ? (m_SendingEnabled | (1u << group)) : (m_SendingEnabled & ~(1u << group));
}

void NetworkManager::SetPlayerGroupEnabled(int32_t playerID, uint32_t group, bool receiving, bool on)
{
    NetworkPlayerEntry* e = FindPlayerByID(playerID);
    if (e == nullptr || group >= 32)
    {
        NetworkError(nullptr, "Player %d is not connected, or group %u is not one of 0 to 31", int(playerID), group);
        return;
    }
    // A reference to the chosen mask, so the line below changes the player's entry itself. Turning
    // group 3 off clears the value 8 and leaves the other groups alone.
    uint32_t& mask = receiving ? e->receiveGroupMask : e->sendGroupMask;
    mask = on ? (mask | (1u << group)) : (mask & ~(1u << group));
}

int32_t NetworkManager::SenderPlayerID(const SystemAddress& address) const
{
    // This peer's own address is answered from m_PlayerID without a table search. While
    // disconnected the table is asked instead, and an unlisted address gives -1.
    if (m_PeerType != kNetworkDisconnected && address == m_Peer->GetInternalID())
        return m_PlayerID;
    return FindPlayerID(address);
}

NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetManagerPtrFromContext(ManagerContext::kNetworkManager));
}
