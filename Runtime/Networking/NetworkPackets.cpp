/*
 * Dispatches the packet held in m_Packet by its message ID and carries a peer through connecting,
 * initialisation, state updates and disconnecting. An accepted connection makes a client send an
 * initialisation request, directly or through a proxy; the server answers with a player ID and
 * view ID batches, and the client takes its role from that reply. The handlers share m_Packet and
 * the read position of m_BitStream, so a caller must load and position the stream before calling
 * RegisterNewClient or ProcessStateUpdate. Relayed messages are unwrapped and then go through
 * those same two methods, with the proxied client's address in place of the packet's.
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

namespace
{
using NetworkManagerSupport::Notify;
using NetworkManagerSupport::SameAddress;

// These values travel as the first byte of a message, so both ends and the proxy must agree on
// them. ProcessPacket handles them in one switch with the kit's own IDs, so a value that equals
// one used there would be a duplicate case and fail to compile.
constexpr uint8_t kMsgStateUpdate = 127;
constexpr uint8_t kMsgInitialState = 128;
constexpr uint8_t kMsgClientInit = 129;
constexpr uint8_t kMsgRemoveRPCs = 130;
constexpr uint8_t kMsgRequestInit = 131;
constexpr uint8_t kMsgProxyClientInit = 132;
constexpr uint8_t kMsgRelay = 134;
// kMsgRelay wraps what the server sends out through the proxy, while kMsgRelayed marks what the
// proxy passes in to the server. Each is followed by the address of the client concerned.
constexpr uint8_t kMsgRelayed = 135;
constexpr uint8_t kMsgProxyInit = 136;

// Sends the message with an empty MessageData, for notices that carry no value; Notify is the
// counterpart that takes an int.
void NotifyNoArgument(const MessageIdentifier& message)
{
    MessageData data;
    SendMessageToEveryone(message, data);
}
} // namespace

// ----- the packet loop's handlers -----

// One table: a case for each message the peer can receive.
void NetworkManager::ProcessPacket(uint8_t id)
{
    const SystemAddress sender = m_Packet->systemAddress;
    // Only the lines that name the sender format it.
    auto from = [&sender] { return sender.ToString(); };
    auto unhandled = [&] { NetworkError(nullptr, "Unhandled message %d from %s", int(m_Packet->data()[0]), from().c_str()); };
    // A peer's data that would pass for one of the kit's events is a message this peer does not handle.
    if (m_Packet->carriesKitEventID)
        return unhandled();
    switch (id)
    {
    case kNetInternalPing: break;
    case kNetRPC:
        // HandleRPCPacket returns null on success and an error text otherwise. The text goes
        // through "%s" so that percent signs in it are not read as format directives.
        if (const char* error = m_Peer->HandleRPCPacket(m_Packet->data(), m_Packet->length(), sender))
            NetworkError(nullptr, "%s", error);
        break;
    case kNetConnectionRequestAccepted: OnConnectionAccepted(sender); break;
    // The failure cases here share one scene message, kOnFailedToConnect, and pass the kit's event
    // ID as its value, which is how a script tells one reason from another.
    case kNetConnectionAttemptFailed:
        ZANTH_LOG_ERROR("The connection request to %s failed. Are you sure the server can be connected to?", from().c_str());
        Notify(kOnFailedToConnect, kNetConnectionAttemptFailed);
        break;
    case kNetAlreadyConnected:
        NetworkError(nullptr, "Failed to connect to %s because this system is already connected. This can occur when the network connection is disconnected too quickly for the remote system to receive the disconnect notification, for example when using Network.Disconnect(0).", from().c_str());
        Notify(kOnFailedToConnect, kNetAlreadyConnected);
        break;
    case kNetNewIncomingConnection:
        // A connection from the tester's address is the result of the connection test, not a
        // player, so it is recognised before the server check and also accepted on a peer that is
        // not a server.
        if (m_ConnectionTester && SameAddress(sender, m_ConnectionTesterAddress))
        {
            m_ConnectionTesterStatus = 2;
            m_ConnectionTester->ReachedFromOutside();
        }
        else if (IsServer())
            NetworkLog(nullptr, "New connection established (%s)", from().c_str());
        else
        {
            // A peer that is neither under test nor a server has no use for an incoming
            // connection, so it closes it at once.
            m_Peer->CloseConnection(sender, true, 0, kNetLowPriority);
            NetworkError(nullptr, "New incoming connection but not a server.");
        }
        break;
    case kNetNoFreeIncomingConnections:
        ZANTH_LOG_ERROR("The system we attempted to connect to is not accepting new connections.");
        Notify(kOnFailedToConnect, kNetNoFreeIncomingConnections);
        break;
    case kNetDisconnectionNotification:
    case kNetConnectionLost: OnDisconnectEvent(m_Packet->data()[0], sender); break;
    case kNetRSAPublicKeyMismatch:
        ZANTH_LOG_ERROR("We preset an RSA public key which does not match what the system we connected to is using.");
        Notify(kOnFailedToConnect, kNetRSAPublicKeyMismatch);
        break;
    case kNetConnectionBanned:
        ZANTH_LOG_ERROR("We are banned from the system we attempted to connect to.");
        Notify(kOnFailedToConnect, kNetConnectionBanned);
        break;
    case kNetInvalidPassword:
        if (SameAddress(sender, m_ProxyAddress))
            ZANTH_LOG_ERROR("The proxy server is using a password and has refused our connection because we did not set it correctly.");
        else
            ZANTH_LOG_ERROR("The remote system is using a password and has refused our connection because we did not set the correct password.");
        Notify(kOnFailedToConnect, kNetInvalidPassword);
        break;
    case kNetModifiedPacket: ZANTH_LOG_ERROR("A packet has been tampered with in transit."); break;
    case kNetPong:
        LogMessage(Format("Received pong from %s", from().c_str()).c_str(), 0, __FILE__, __LINE__, kLogModeLog);
        // Only an address of the NAT target may take the pending connect.
        if (m_PendingNatConnect &&
            std::find(m_NATTargetAddresses.begin(), m_NATTargetAddresses.end(), sender) != m_NATTargetAddresses.end())
        {
            // The flag is cleared before connecting, so the first pong from one of the target's
            // addresses wins and later pongs are only logged.
            m_PendingNatConnect = false;
            // Connect receives a pointer into this local copy, so the text stays valid even if
            // m_ConnectPassword is assigned while the call runs.
            const std::string password = m_ConnectPassword;
            Connect(sender.ToString(false).c_str(), sender.port, password.c_str());
        }
        break;
    case kNetNatTargetNotConnected:
    case kNetNatConnectionToTargetLost:
    {
        NetBitStream in(m_Packet->data(), m_Packet->length());
        // Skips the message ID byte; the GUID of the target follows it.
        in.IgnoreBits(8);
        NetGUID target;
        in.Read(target.g);
        if (id == kNetNatTargetNotConnected)
            ZANTH_LOG_ERROR("NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(), from().c_str());
        else
            ZANTH_LOG_ERROR("Connection to target %s lost\n", target.ToString().c_str());
        Notify(kOnFailedToConnect, id);
        break;
    }
    case kNetNatPunchthroughFailed:
    {
        NetBitStream in(m_Packet->data(), m_Packet->length());
        in.IgnoreBits(8);
        bool initiated = false;
        in.ReadBit(initiated);
        if (initiated)
        {
            ZANTH_LOG_ERROR("Initiating NAT punchthrough attempt to target %s failed\n", m_Packet->guid.ToString().c_str());
            Notify(kOnFailedToConnect, kNetNatPunchthroughFailed);
        }
        else
            ZANTH_LOG_ERROR("Receiving NAT punchthrough attempt from target %s failed\n", m_Packet->guid.ToString().c_str());
        break;
    }
    case kNetNatPunchthroughSucceeded:
    {
        // The length is tested first because the second byte may be absent. A one-byte packet
        // counts as not initiated.
        const bool initiated = m_Packet->length() > 1 && m_Packet->data()[1] != 0;
        if (initiated)
        {
            NetworkLog(nullptr, "Successfully performed NAT punchthrough to %s\n", from().c_str());
            // Only the initiating side connects. Once the connection is accepted,
            // OnConnectionAccepted runs again, this time with the server as sender, and sends the
            // initialisation request.
            m_ServerAddress = sender;
            if (!m_Peer->Connect(sender.ToString(false).c_str(), sender.port, m_ConnectPassword.c_str(),
                                 int(m_ConnectPassword.size()), 0, kConnectAttempts, kConnectIntervalMs))
                ZANTH_LOG_ERROR("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        }
        else
            NetworkLog(nullptr, "Successfully accepted NAT punchthrough connection from %s\n", from().c_str());
        break;
    }
    case kMsgStateUpdate:
    case kMsgInitialState:
        // The stream is loaded from the first byte, without skipping the ID, because
        // ProcessStateUpdate reads the ID itself and has to see a timestamp that may come before
        // it.
        m_BitStream.SetData(m_Packet->data(), m_Packet->length());
        ProcessStateUpdate(sender);
        break;
    case kMsgClientInit: ProcessClientInit(); break;
    case kMsgRemoveRPCs: ProcessRemoveRPCs(); break;
    case kMsgRequestInit:
        m_BitStream.SetData(m_Packet->data(), m_Packet->length());
        // Only the ID is skipped, which leaves the stream at the protocol version that
        // RegisterNewClient reads next.
        m_BitStream.IgnoreBits(8);
        // The unassigned address means a direct client: RegisterNewClient then takes the address
        // from the packet.
        RegisterNewClient(kUnassignedSystemAddress);
        break;
    case kMsgRelayed: ProcessRelayedMessage(); break;
    case kMsgProxyInit: ProcessProxyReply(); break;
    default: unhandled(); break;
    }
}

// Decides by sender and role what a new connection is for. A client reaching the NAT facilitator
// starts the punchthrough, a server reaching the facilitator has nothing more to do, and a server
// reaching its proxy asks for a relay. What remains is a client that has reached its server or
// proxy and now requests initialisation. The order matters, because that last part does not check
// the sender and would send a request to a facilitator or treat it as the server.
void NetworkManager::OnConnectionAccepted(const SystemAddress& sender)
{
    const std::string from = sender.ToString();
    if (m_UseNat && SameAddress(sender, m_FacilitatorAddress) && !IsServer())
    {
        NetworkLog(nullptr, "Connected to facilitator at %s\n", from.c_str());
        NetworkLog(nullptr, "Doing NAT punch through to %s using %s\n", m_NATTargetGUID.ToString().c_str(),
                   m_FacilitatorAddress.ToString().c_str());
        // No initialisation request is sent yet, since the facilitator is not the game server. The
        // outcome arrives later as a punchthrough packet in ProcessPacket.
        m_NatPunchthrough.OpenNAT(m_NATTargetGUID, m_FacilitatorAddress);
        return;
    }
    if (SameAddress(sender, m_FacilitatorAddress) && IsServer())
    {
        NetworkLog(nullptr, "Connected to facilitator at %s\n", from.c_str());
        return;
    }
    if (SameAddress(sender, m_ProxyAddress) && IsServer())
    {
        if (!m_UseProxy)
        {
            ZANTH_LOG_ERROR("Connected to proxy server but proxy support not enabled.");
            return;
        }
        // Asks the proxy to relay for this server. The answer, with the port or zero, is handled
        // by ProcessProxyReply.
        m_BitStream.Reset();
        m_BitStream.Write(kMsgProxyInit);
        m_BitStream.Write(int32_t(1));
        if (!m_Peer->Send(m_BitStream, kNetHighPriority, kNetReliableOrdered, 0, m_ProxyAddress, false))
            ZANTH_LOG_ERROR("Failed to send server init to proxy server.");
        else
            NetworkLog(nullptr, "Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str());
        return;
    }
    m_BitStream.Reset();
    bool sent;
    if (m_UseProxy)
    {
        m_BitStream.Write(kMsgProxyClientInit);
        m_BitStream.Write(int32_t(1));
        // The proxy needs the address of the real server, because this connection ends at the
        // proxy.
        m_ServerAddress.Write(m_BitStream);
        // One bit says whether a password follows. When it is empty, neither length nor bytes are
        // written, so a reader must test the bit before reading on.
        m_BitStream.WriteBit(!m_ConnectPassword.empty());
        if (!m_ConnectPassword.empty())
        {
            m_BitStream.Write(int32_t(m_ConnectPassword.size()));
            m_BitStream.WriteBytes(m_ConnectPassword.data(), m_ConnectPassword.size());
        }
        m_BitStream.WriteBit(m_UseNat);
        m_BitStream.Write(int32_t(1));
        sent = m_Peer->Send(m_BitStream, kNetHighPriority, kNetReliableOrdered, 0, m_ProxyAddress, false);
        NetworkLog(nullptr, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        // The accepted sender becomes the server. It has to be recorded before the reply arrives,
        // because ProcessClientInit ignores an initialisation from a peer that is not the server
        // or proxy.
        m_ServerAddress = sender;
        m_BitStream.Write(kMsgRequestInit);
        m_BitStream.Write(int32_t(1));
        sent = m_Peer->Send(m_BitStream, kNetHighPriority, kNetReliableOrdered, 0, sender, false);
    }
    if (!sent)
        ZANTH_LOG_ERROR("Failed to send client init to server.");
    NetworkLog(nullptr, "Connected to %s\n", from.c_str());
}

// Sorts a lost or closed connection by who was at the other end. Service peers (old master server
// or facilitator, connection tester, current facilitator, proxy) are dealt with first and return
// early, so that their loss is not taken for a player leaving or for the server shutting down.
void NetworkManager::OnDisconnectEvent(uint8_t id, const SystemAddress& sender)
{
    const std::string from = sender.ToString();
    if (IsServer() && (SameAddress(sender, m_PreviousMasterServerAddress) || SameAddress(sender, m_PreviousFacilitatorAddress)))
        return;
    if (SameAddress(sender, m_ConnectionTesterAddress))
        return;
    if (SameAddress(sender, m_FacilitatorAddress) && IsServer())
    {
        // A server keeps its facilitator connection alive by requesting it again. A true result
        // only means that the attempt has started; success or failure comes back as another
        // packet.
        if (m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, "", 0, 0,
                            kConnectAttempts, kConnectIntervalMs))
            LogMessage("Connection lost to NAT facilitator, reconnecting.\n", 0, __FILE__, __LINE__, kLogModeLog);
        else
            ZANTH_LOG_ERROR("Failed to reconnect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        return;
    }
    if (SameAddress(sender, m_ProxyAddress))
    {
        NetworkLogFull(nullptr, "Lost connection to proxy server at %s", from.c_str());
        if (IsClient())
            Notify(kOnDisconnectedFromServer, id);
        return;
    }
    if (IsServer())
    {
        NetworkLog(nullptr, "A client has disconnected from this server. Player ID %d, IP %s", FindPlayerID(sender), from.c_str());
        ClientDisconnected(sender);
    }
    else if (IsClient())
    {
        LogMessage("The server has disconnected from the client. Most likely the server has shut down.", 0, __FILE__,
                   __LINE__, kLogModeLog);
        // The scene is notified while the peer still counts as a client and the player list is
        // intact; both are reset afterwards.
        Notify(kOnDisconnectedFromServer, id);
        m_PeerType = kNetworkDisconnected;
        m_Players.clear();
    }
}

// Gives a new client its player ID, scope index and view ID batches, stores its entry and sends
// the initialisation, then the buffered RPCs, and last notifies the scene. An assigned
// sourceAddress marks a client behind the proxy. m_BitStream must stand at the protocol version.
// Does nothing on a peer that is not a server.
void NetworkManager::RegisterNewClient(const SystemAddress& sourceAddress)
{
    if (!IsServer())
        return;
    const bool proxied = !sourceAddress.IsUnassigned();
    const SystemAddress address = proxied ? sourceAddress : m_Packet->systemAddress;
    // A second request from a registered player would give it a second entry and more batches.
    if (FindPlayer(address) != nullptr)
    {
        NetworkLog(nullptr, "Ignored a repeated initialisation request from %s", address.ToString().c_str());
        return;
    }
    // The counter only goes up here, so a player who leaves and returns gets a new ID.
    const int32_t id = ++m_HighestPlayerID;
    int32_t version = 0;
    m_BitStream.Read(version);
    NetworkLogFull(nullptr, "Network protocol version %d connected", version);
    NetBitStream reply;
    NetworkPlayerEntry entry;
    entry.playerID = id;
    entry.scopeIndex = AllocateScopeIndex();
    entry.guidText = m_Packet->guid.ToString();
    entry.address = address;
    if (proxied)
    {
        // This mark is what lets ProcessRelayedMessage accept further messages for this address.
        entry.relayed = 1;
        NetworkLog(nullptr, "Registering new proxied client %s", address.ToString().c_str());
        // For a proxied client the reply starts with a relay header and the client's address; the
        // initialisation that follows is the same as for a direct client.
        reply.Write(kMsgRelay);
        address.Write(reply);
    }
    m_Players.push_back(entry);
    const uint32_t batchSize = m_Allocator.GetBatchSize();
    // Rounds up to the number of batches that covers m_MinimumViewIDs, with at least one. With a
    // batch size of 50, a minimum of 100 gives 99 / 50 + 1 = 2 batches, 101 gives 100 / 50 + 1 =
    // 3, and 0 gives 1. The inner max avoids a division by zero.
    const uint32_t batches = uint32_t(std::max(0, m_MinimumViewIDs - 1)) / std::max(1u, batchSize) + 1;
    // ProcessClientInit reads these fields back in exactly this order: version, server's player
    // ID, client's player ID, batch size, batch count, then the batches. A change here needs the
    // same change there.
    reply.Write(kMsgClientInit);
    reply.Write(int32_t(1));
    reply.Write(m_PlayerID);
    reply.Write(id);
    reply.Write(batchSize);
    reply.Write(batches);
    for (uint32_t i = 0; i < batches; ++i)
        reply.Write(m_Allocator.AssignBatch(id));
    NetworkLogFull(nullptr, "Allocated %d batches of size %d for player %d", int(batches), int(batchSize), id);
    // The reply goes to the address the packet came from, which for a proxied client is the proxy
    // and not the client's own address.
    if (m_Peer->Send(reply, kNetHighPriority, kNetReliableOrdered, 0, m_Packet->systemAddress, false))
        NetworkLog(nullptr, "Sent initalization to player %d", id);
    else
        ZANTH_LOG_ERROR("Failed to send initialization message to new client");
    SendBufferedRPCs(m_Players.back());
    Notify(kOnPlayerConnected, id);
}

// Turns this peer into an initialised client: it takes the player ID, fills the view ID allocator
// and records the server as a player. All header fields are checked before any member other than
// the stream changes, so a malformed message leaves the peer's role and IDs as they were.
void NetworkManager::ProcessClientInit()
{
    // Only the server this client connected to initialises it.
    if (IsServer() || !SameAddress(m_Packet->systemAddress, ServerOrProxy()))
    {
        NetworkError(nullptr, "Ignored an initialisation from %s, which is not the server", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    m_BitStream.SetData(m_Packet->data(), m_Packet->length());
    m_BitStream.IgnoreBits(8);
    int32_t version = 0, serverID = 0, ownID = 0;
    uint32_t batchSize = 0, batches = 0;
    if (!m_BitStream.Read(version) || !m_BitStream.Read(serverID) || !m_BitStream.Read(ownID) ||
        !m_BitStream.Read(batchSize) || !m_BitStream.Read(batches) || batchSize == 0 ||
        size_t(batches) * 32 > m_BitStream.GetNumberOfUnreadBits())
    {
        NetworkError(nullptr, "Received a malformed initialisation from the server");
        return;
    }
    m_PlayerID = ownID;
    // The allocator is reset with the server's batch size before the batches are fed in; in the
    // other order the reset would come after the feeding.
    m_Allocator.Clear(batchSize, uint32_t(std::max(0, m_MinimumViewIDs)), serverID, ownID);
    for (uint32_t i = 0; i < batches; ++i)
    {
        uint32_t batch = 0;
        m_BitStream.Read(batch);
        m_Allocator.FeedBatch(batch);
    }
    NetworkPlayerEntry server;
    server.playerID = serverID;
    server.scopeIndex = 0;
    server.address = m_Packet->systemAddress;
    m_Players.push_back(server);
    m_PeerType = kNetworkClient;
    m_SendingEnabled = 0xFFFFFFFFu;
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Scripts are told last, when the player ID, the peer type and the server's entry are already
    // set.
    NotifyNoArgument(kOnConnectedToServer);
    NetworkLog(nullptr, "Set player ID to %d\n", ownID);
}

// Removes buffered RPCs at a client's request. The player is looked up from the packet's address,
// and a sender that is not a registered player is ignored.
void NetworkManager::ProcessRemoveRPCs()
{
    m_BitStream.SetData(m_Packet->data(), m_Packet->length());
    m_BitStream.IgnoreBits(8);
    int32_t claimed = 0;
    NetworkViewID viewID;
    uint32_t mask = 0;
    // The reads run left to right and stop at the first failure, so a short packet is dropped. The
    // claimed player is read although it is not used, because the view ID and the mask come after
    // it in the stream.
    if (!IsServer() || !m_BitStream.Read(claimed) || !viewID.Read(m_BitStream) || !m_BitStream.Read(mask))
        return;
    // A client removes only its own calls, whoever it names.
    const int32_t sender = FindPlayerID(m_Packet->systemAddress);
    if (sender < 0)
        return;
    RemoveRPCs(sender, viewID, mask);
}

// Unwraps a message the proxy passes on for a client and handles it as if it had come from that
// client. The layout is the relay ID, the client's address, then the inner message, which may
// begin with a timestamp. The position where the inner message starts is kept, because some
// handlers need it from its first byte.
void NetworkManager::ProcessRelayedMessage()
{
    // Only the proxy this server is set up to use may relay, and only for the clients it registered.
    if (!IsServer() || !m_UseProxy || !SameAddress(m_Packet->systemAddress, m_ProxyAddress))
    {
        NetworkError(nullptr, "Ignored a relayed message from %s, which is not the configured proxy",
                     m_Packet->systemAddress.ToString().c_str());
        return;
    }
    m_BitStream.SetData(m_Packet->data(), m_Packet->length());
    m_BitStream.IgnoreBits(8);
    SystemAddress source;
    uint8_t inner = 0;
    if (!source.Read(m_BitStream) || !m_BitStream.Read(inner))
        return;
    // The inner ID has just been read, so the message starts 8 bits back.
    const size_t innerStart = m_BitStream.GetReadOffset() - 8;
    if (inner == kNetTimestamp)
    {
        // Looks past the timestamp ID (8 bits) and the time (64 bits) to find the real message ID.
        // If the inner message starts at bit 56, the time covers bits 64 to 127 and the ID is read
        // at bit 128.
        m_BitStream.SetReadOffset(innerStart + 8 + 64);
        if (!m_BitStream.Read(inner))
            return;
    }
    const NetworkPlayerEntry* entry = FindPlayer(source);
    // An initialisation request is the one message allowed from an unknown client, since
    // RegisterNewClient is what creates its entry.
    if (inner != kMsgRequestInit && (entry == nullptr || !entry->relayed))
    {
        NetworkError(nullptr, "Ignored a relayed message for %s, which is not a proxied client", source.ToString().c_str());
        return;
    }
    switch (inner)
    {
    case kNetRPC:
    {
        // Converts the bit position to a byte offset, such as 56 / 8 = 7, so that the RPC handler
        // sees the inner message without the relay header.
        const size_t at = innerStart / 8;
        if (const char* error = m_Peer->HandleRPCPacket(m_Packet->data() + at, m_Packet->length() - at, source))
            NetworkError(nullptr, "Error receiving proxy RPC: %s", error);
        break;
    }
    case kNetDisconnectionNotification:
        NetworkLog(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s", FindPlayerID(source),
                   source.ToString().c_str());
        ClientDisconnected(source);
        break;
    case kMsgStateUpdate:
    case kMsgInitialState:
        NetworkLogFull(nullptr, "State update from client %s, through proxy", source.ToString().c_str());
        // Moves back to the start of the inner message, because ProcessStateUpdate reads the ID
        // and any timestamp itself.
        m_BitStream.SetReadOffset(innerStart);
        ProcessStateUpdate(source);
        break;
    case kMsgRequestInit:
    {
        int32_t proxyVersion = 0;
        // The proxy's version comes before the client's own. Reading it here leaves the stream at
        // the version that RegisterNewClient expects.
        m_BitStream.Read(proxyVersion);
        NetworkLogFull(nullptr, "Proxy version %d", proxyVersion);
        RegisterNewClient(source);
        break;
    }
    default:
        NetworkError(nullptr, "Unhandled relayed message %d from %s", int(inner), m_Packet->systemAddress.ToString().c_str());
        break;
    }
}

// Takes the proxy's answer to the request sent in OnConnectionAccepted. A port other than zero is
// stored as the relay port and reported to the scene as -2; zero means that no port was available
// and is reported as -1. Answers from other addresses are ignored.
void NetworkManager::ProcessProxyReply()
{
    if (!SameAddress(m_Packet->systemAddress, m_ProxyAddress))
        return;
    m_BitStream.SetData(m_Packet->data(), m_Packet->length());
    m_BitStream.IgnoreBits(8);
    int32_t version = 0;
    uint16_t port = 0;
    if (!m_BitStream.Read(version) || !m_BitStream.Read(port))
        return;
    NetworkLogFull(nullptr, "Proxy version %d", version);
    if (port != 0)
    {
        m_RelayPort = port;
        NetworkLogFull(nullptr, "Successfully initialized relay service from proxy server. Using port %u.", unsigned(port));
        Notify(kOnServerInitialized, -2);
    }
    else
    {
        NetworkLogFull(nullptr, "Failed to initialize relay service from proxy server. No available ports reported.");
        Notify(kOnServerInitialized, -1);
    }
}

// Reads one state update from m_BitStream, which must stand at the message ID or at the timestamp
// before it, and hands the rest to the view. The sender is passed in because for a relayed update
// it differs from the packet's address. The update is dropped if the view is unknown, its group is
// closed to this sender, or the sender may not speak for the view.
void NetworkManager::ProcessStateUpdate(const SystemAddress& sender)
{
    uint8_t id = 0;
    // Stays at -1 when the update carries no timestamp.
    double timeStamp = -1.0;
    if (!m_BitStream.Read(id))
        return;
    if (id == kNetTimestamp)
    {
        uint64_t time = 0;
        if (!m_BitStream.Read(time) || !m_BitStream.Read(id))
            return;
        // The time is sent in thousandths and kept in seconds, so 12500 becomes 12.5.
        timeStamp = double(time) / 1000.0;
    }
    NetworkViewID viewID;
    if (!viewID.Read(m_BitStream))
        return;
    const int32_t senderID = FindPlayerID(sender);
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        NetworkError(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist", viewID.ToString().c_str());
        return;
    }
    if (!MayReceive(sender, view->GetGroup()))
    {
        NetworkLog(view, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                   viewID.ToString().c_str(), int(view->GetGroup()));
        return;
    }
    if (IsClient())
    {
        // On a client, a view with an owner address set is treated as this player's own, and an
        // update from outside must not overwrite its state.
        if (view->GetOwnerAddress().binaryAddress != 0)
        {
            NetworkError(nullptr, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Clients get the state of other players' objects through the server, so any other sender
        // is refused, even for a view that exists.
        if (sender != ServerOrProxy())
        {
            NetworkError(nullptr, "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                         sender.ToString().c_str());
            return;
        }
    }
    else if (IsServer() && view->GetOwnerAddress() != sender)
    {
        // Only the owner of a view speaks for it.
        NetworkError(view, "State update for view %s from %s, which does not own it. Packet was ignored.",
                     viewID.ToString().c_str(), sender.ToString().c_str());
        return;
    }
    NetworkMessageInfo info;
    info.timeStamp = timeStamp;
    info.sender = senderID;
    info.viewID = viewID;
    // The stream now stands just after the view ID, where the view's own data begins. The message
    // ID goes along so that the view can tell an initial state from a later update.
    view->Unpack(m_BitStream, info, id);
}
