/*
 * Keeps a host advertised on a master server and fetches host lists from it, over two separate
 * connections. Registration travels through the network manager's peer with m_RegistrationClient
 * attached, while list queries use this class's own m_Peer with m_QueryClient. A request made
 * before its connection exists is parked in m_PendingRegister or m_PendingQuery, and ProcessPacket
 * replays it when the connection is accepted. ManagerUpdate drives the periodic host updates,
 * closes an idle query peer and feeds its packets to ProcessPacket. Results reach the rest of the
 * engine as messages sent by Notify, and the list itself through m_HostList.
 */
#include "Runtime/Networking/MasterServerInterface.h"

#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Platform/NetKit/NetBitStream.h"
#include "Platform/NetKit/NetPeer.h"

namespace
{
// The order is a contract: kCellTypes and the cells[0] to cells[7] of UpdateCells use the same
// indexes, and ReadHostList expects each of these cells four places later, so "Game name" is 1
// here and 5 there.
const char* const kCellNames[MasterServerInterface::kHostCells] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
// 0 is a number, 1 text and 2 a blob, matching the setters used in UpdateCells and the type checks
// in ReadHostList.
const int kCellTypes[MasterServerInterface::kHostCells] = {0, 1, 0, 0, 0, 2, 0, 1};

// With kOnMasterServerEvent the value is 0 for an empty game type, 1 for an empty game name, 2 for
// no running host, 3 for a received row identifier and 4 for a received list. The connection
// messages carry a negative code from this file or the kit's event number.
void Notify(const MessageIdentifier& message, int value)
{
    MessageData data;
    data.SetInt(value);
    SendMessageToEveryone(message, data);
}
} // namespace

void MasterServerInterface::RegisterClass() { RegisterObjectClass<MasterServerInterface>(kConcreteClass); }

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_RegistrationClient(new LightweightDatabaseClient)
{
    m_Peer = NetPeer::Create();
    // Starts the idle clock of ManagerUpdate at creation; from zero, a query peer would count as
    // idle for decades.
    m_LastQueryTime = time(nullptr);
    for (int i = 0; i < kHostCells; ++i)
    {
        m_HostCells[i].columnName = kCellNames[i];
        m_HostCells[i].type = kCellTypes[i];
    }
}

MasterServerInterface::~MasterServerInterface()
{
    // The manager's peer holds a plain pointer to the registration client, so it must let go
    // before the unique_ptr frees the client. The query client is detached from m_Peer for the
    // same reason.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->GetPeer().DetachPlugin(m_RegistrationClient.get());
    m_Peer->DetachPlugin(&m_QueryClient);
    NetPeer::Destroy(m_Peer);
}

void MasterServerInterface::ResolveMasterServerAddress()
{
    ResolveDefaultHost(m_MasterServerAddress, kDefaultMasterServerHost,
                       "Cannot resolve master server address, you must be connected to the internet before using it or set the address to something accessible to you.");
}

// Starts the query peer if needed and opens its connection. Success here means no more than that
// the attempt is under way; the outcome arrives later as a packet in ProcessPacket.
void MasterServerInterface::ConnectToMasterServer()
{
    ResolveMasterServerAddress();
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 30, 0))
        Notify(kOnFailedToConnectToMasterServer, -2);
    m_Peer->AttachPlugin(&m_QueryClient);
    if (!m_Peer->Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, "", 0, 0, 12, 500))
    {
        // A peer with no free connection slot is logged without a message to scripts; other
        // failures are also reported as -3.
        if (m_Peer->NumberOfConnections() >= m_Peer->GetMaximumNumberOfPeers() && m_Peer->IsActive())
            ZANTH_LOG_ERROR("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            ZANTH_LOG_ERROR("Internal error while attempting to connect to master server.");
            Notify(kOnFailedToConnectToMasterServer, -3);
        }
    }
}

// Returns true when the manager's peer is already connected to the master server. Otherwise it
// begins connecting and returns false, and the caller must send nothing: the row goes out once the
// connection is accepted.
bool MasterServerInterface::EnsureConnected()
{
    ResolveMasterServerAddress();
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    NetPeer& peer = manager->GetPeer();
    if (peer.IsConnected(m_MasterServerAddress) && peer.IsActive())
        return true;
    if (!peer.Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, "", 0, 0, 12, 500))
    {
        ZANTH_LOG_ERROR("Internal error while attempting to connect to master server\n");
        Notify(kOnFailedToConnectToMasterServer, -5);
    }
    NetworkLog(nullptr, "Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false).c_str(),
               int(m_MasterServerAddress.port));
    // While this is set, RegisterHost returns at once and ManagerUpdate sends no periodic update,
    // so one connection attempt is not followed by another on each frame.
    m_PendingRegister = true;
    return false;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    // Calls within two seconds of the last update are dropped without an event: after an update at
    // second 100, a call at 101 returns and one at 102 goes on.
    if (m_PendingRegister || time(nullptr) - m_LastHostUpdateTime < 2)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (gameType.empty())
    {
        ZANTH_LOG_ERROR("Empty game type given during host registration, aborting");
        return Notify(kOnMasterServerEvent, 0);
    }
    if (gameName.empty())
    {
        ZANTH_LOG_ERROR("Empty game name given during host registration, aborting");
        return Notify(kOnMasterServerEvent, 1);
    }
    // Port 0 means the manager is not listening, so there would be nothing to advertise.
    if (manager == nullptr || manager->GetPort() == 0)
    {
        ZANTH_LOG_ERROR("It's not possible to register a host until it is running.");
        return Notify(kOnMasterServerEvent, 2);
    }
    // Stored before EnsureConnected, because the replay after a delayed connection takes its
    // arguments from these members.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    manager->GetPeer().AttachPlugin(m_RegistrationClient.get());
    if (!EnsureConnected())
        return;
    // The result is ignored on purpose of this path: a registration is sent even when the cells
    // are unchanged, unlike an update in SendHostUpdate.
    UpdateCells();
    m_LastHostUpdateTime = time(nullptr);
    m_RegistrationClient->UpdateRow(m_Version, m_GameType.c_str(), 1, false, 0, m_HostCells, kHostCells, m_MasterServerAddress);
    m_Registered = true;
    NetworkLogFull(nullptr, "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
                   manager->GetUseNat() ? "" : "non-", m_GameName.c_str(), int(m_HostCells[2].number),
                   int(m_HostCells[3].number), m_HostCells[4].number != 0 ? "password protected" : "not password protected",
                   m_Comment.c_str());
}

void MasterServerInterface::SendHostUpdate()
{
    // The order matters. UpdateCells overwrites m_HostCells, so calling it without a connection
    // would record a change as known although it was never sent.
    if (!EnsureConnected() || !UpdateCells())
        return;
    // Reached when something was sent. With unchanged cells the old time stays, so ManagerUpdate
    // checks again on its next run and a change then goes out without another full interval.
    m_LastHostUpdateTime = time(nullptr);
    // Without an identifier from the server a new row is requested; with one, the same row is
    // overwritten.
    if (m_RowID == -1)
    {
        m_RegistrationClient->UpdateRow(m_Version, m_GameType.c_str(), 1, false, 0, m_HostCells, kHostCells, m_MasterServerAddress);
        NetworkLog(nullptr, "Sent new host update to master server");
    }
    else
    {
        m_RegistrationClient->UpdateRow(m_Version, m_GameType.c_str(), 1, true, uint32_t(m_RowID), m_HostCells, kHostCells,
                                        m_MasterServerAddress);
        NetworkLog(nullptr, "Sent host update to master server with identifier %d", m_RowID);
    }
    m_Registered = true;
}

// Builds the row from the manager's present state, compares it with the stored one and replaces
// that if any cell differs. Returns whether it did.
bool MasterServerInterface::UpdateCells()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    char addresses[10][16];
    const int count = GetInternalIPAddresses(addresses);
    if (count == 0)
        ZANTH_LOG_ERROR("Could not retrieve internal IP address. Host registration failed.");
    // A server that is not dedicated counts its own player too: 3 connected players of at most 8
    // are advertised as 4 of 9.
    const int extra = m_IsDedicatedServer ? 0 : 1;
    NetCell cells[kHostCells];
    cells[0].Set(double(manager && manager->GetUseNat() ? 1 : 0));
    cells[1].Set(m_GameName);
    cells[2].Set(double((manager ? manager->GetPlayerCount() : 0) + extra));
    cells[3].Set(double((manager ? manager->GetMaxConnections() : 0) + extra));
    cells[4].Set(double(manager && manager->HasIncomingPassword() ? 1 : 0));
    // Each address fills a 16-byte slot, so two addresses make 32 bytes; ReadHostList splits the
    // blob at the same stride.
    cells[5].SetBlob(addresses, size_t(count) * 16);
    cells[6].Set(double(manager ? manager->GetPort() : 0));
    cells[7].Set(m_Comment);
    bool same = true;
    for (int i = 0; i < kHostCells; ++i)
        same = same && cells[i].SameValue(m_HostCells[i]);
    if (same)
        return false;
    // The fresh cells have no column names yet, and the copy would otherwise wipe the names set by
    // the constructor.
    for (int i = 0; i < kHostCells; ++i)
    {
        cells[i].columnName = kCellNames[i];
        m_HostCells[i] = cells[i];
    }
    return true;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Stamped before the checks, so even a call that is dropped postpones the idle shutdown of the
    // query peer.
    m_LastQueryTime = time(nullptr);
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        ZANTH_LOG_ERROR("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveMasterServerAddress();
    if (m_Peer->IsActive() && m_Peer->IsConnected(m_MasterServerAddress))
    {
        m_QueryClient.QueryTable(m_Version, m_GameType.c_str(), m_MasterServerAddress);
        return;
    }
    ConnectToMasterServer();
    // The accepted event is read in a later ManagerUpdate, which then repeats this query with
    // m_GameType.
    m_PendingQuery = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        // Removing the row needs its identifier, the game type and a live connection, so it comes
        // before the members are cleared below.
        if (manager->GetPeer().IsConnected(m_MasterServerAddress) && m_RowID != -1)
            m_RegistrationClient->RemoveRow(m_GameType.c_str(), uint32_t(m_RowID), m_MasterServerAddress);
        if (manager->IsServer())
            manager->GetPeer().DetachPlugin(m_RegistrationClient.get());
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
    m_Peer->Shutdown(200);
    m_Peer->DetachPlugin(&m_QueryClient);
}

void MasterServerInterface::ManagerUpdate()
{
    if (m_Peer == nullptr)
        return;
    const time_t now = time(nullptr);
    // Runs ahead of the m_Peer activity check because updates travel through the manager's peer. A
    // rate of 0 turns them off; with a rate of 10 and an update at second 100, the next is tried
    // at 111.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastHostUpdateTime > m_UpdateRate && m_GameName.size() > 1 &&
        !m_PendingRegister)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    // The query connection is closed after more than 20 seconds without a query, unless a host is
    // registered or waiting to be: last query at 100, shutdown at 121.
    if (!m_Registered && !m_PendingRegister && now - m_LastQueryTime > 20)
        m_Peer->Shutdown(50);
    while (NetPacket* p = m_Peer->Receive())
    {
        ProcessPacket(*p);
        m_Peer->DeallocatePacket(p);
    }
}

// Turns a query reply into m_HostList. The old list is cleared first, so a reply that fails to
// deserialize leaves an empty list, not a stale one.
void MasterServerInterface::ReadHostList(NetPacket& packet)
{
    NetBitStream in(packet.data(), packet.length());
    in.IgnoreBits(8);
    NetTable table;
    m_HostList.clear();
    if (!table.Deserialize(in))
        return;
    for (const NetTable::Row& row : table.rows)
    {
        // Gives null for a missing cell, so a short row is handled by the same checks as an empty
        // cell.
        const auto cell = [&](size_t i) -> const NetCell* { return i < row.cells.size() ? &row.cells[i] : nullptr; };
        const NetCell *nat = cell(4), *name = cell(5), *players = cell(6), *limit = cell(7), *password = cell(8),
                      *ip = cell(9), *port = cell(10), *comment = cell(11), *guid = cell(12);
        // Name, addresses, a nonzero port and the GUID are required and must have the right type;
        // a row without them is skipped and the rest are still read. The other cells fall back to
        // 0 or an empty text.
        if (!name || name->isEmpty || name->type != 1 || !ip || ip->isEmpty || ip->type != 2 || ip->blob.empty() ||
            !port || port->isEmpty || port->type != 0 || port->number == 0 || !guid || guid->isEmpty || guid->type != 1)
        {
            ZANTH_LOG_ERROR("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = nat && !nat->isEmpty ? int32_t(nat->number) : 0;
        host.gameType = m_GameType;
        host.gameName = name->text;
        host.connectedPlayers = players && !players->isEmpty ? int32_t(players->number) : 0;
        host.playerLimit = limit && !limit->isEmpty ? int32_t(limit->number) : 0;
        host.passwordProtected = password && !password->isEmpty && password->number != 0;
        host.port = int32_t(port->number);
        host.comment = comment && !comment->isEmpty && comment->type == 1 ? comment->text : "";
        host.guid = guid->text;
        // A blob of 40 bytes is no whole number of slots, so the host is kept with no addresses.
        // Otherwise reading stops at the first slot that begins with a zero byte, and strnlen
        // bounds a slot that has no terminator.
        if (ip->blob.size() % 16 != 0)
            ZANTH_LOG_ERROR("Malformed data inside IP information packet. Size was %d", int(ip->blob.size()));
        else
            for (size_t at = 0; at < ip->blob.size() && ip->blob[at] != 0; at += 16)
                host.IP.emplace_back(reinterpret_cast<const char*>(&ip->blob[at]), strnlen(reinterpret_cast<const char*>(&ip->blob[at]), 16));
        m_HostList.push_back(std::move(host));
    }
}

// One table: a case for each message of the master server.
void MasterServerInterface::ProcessPacket(NetPacket& packet)
{
    // The message ID is read from byte 0 below, so an empty packet has to stop here.
    if (packet.length() == 0)
        return;
    const std::string from = packet.systemAddress.ToString();
    NetworkManager* manager = GetNetworkManagerPtr();
    const bool server = manager && manager->IsServer();
    NetBitStream in(packet.data(), packet.length());
    in.IgnoreBits(8);
    // A peer's data that would pass for one of the kit's events is an unknown message (0 is no case).
    switch (packet.carriesKitEventID ? 0 : packet.data()[0])
    {
    case kNetConnectionRequestAccepted:
        NetworkLog(nullptr, "Connected to master server at %s", from.c_str());
        if (m_PendingRegister)
        {
            // Both lines must precede the call: RegisterHost returns at once while the flag is
            // set, and the zeroed time gets it past the two-second limit. The string copies keep
            // the arguments apart from the members it assigns.
            m_PendingRegister = false;
            m_LastHostUpdateTime = 0;
            RegisterHost(std::string(m_GameType), std::string(m_GameName), std::string(m_Comment));
        }
        if (m_PendingQuery)
        {
            // Cleared first, since QueryHostList returns early while a query is pending.
            m_PendingQuery = false;
            QueryHostList(std::string(m_GameType));
        }
        break;
    case kNetConnectionAttemptFailed:
        ZANTH_LOG_ERROR("Failed to connect to master server at %s", from.c_str());
        Notify(kOnFailedToConnectToMasterServer, kNetConnectionAttemptFailed);
        m_PendingRegister = m_Registered = false;
        break;
    case kNetAlreadyConnected:
        NetworkError(nullptr, "Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection.");
        Notify(kOnFailedToConnectToMasterServer, kNetAlreadyConnected);
        m_PendingQuery = false;
        break;
    case kNetDisconnectionNotification:
        NetworkLog(nullptr, "Disconnected from master server");
        Notify(kOnDisconnectedFromMasterServer, kNetDisconnectionNotification);
        m_PendingQuery = false;
        break;
    case kNetConnectionLost:
        if (server)
        {
            NetworkLog(nullptr, "Lost connection to master server, reconnecting and resending host info");
            // SendHostUpdate finds no connection, so EnsureConnected opens one and sets the
            // pending flag again; the accepted event then registers the host anew.
            m_PendingRegister = m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            ZANTH_LOG_ERROR("Connection with master server lost");
            Notify(kOnDisconnectedFromMasterServer, kNetConnectionLost);
            m_PendingQuery = false;
        }
        break;
    case kNetConnectionBanned:
        ZANTH_LOG_ERROR("Temporarily banned from the master server");
        Notify(kOnFailedToConnectToMasterServer, kNetConnectionBanned);
        break;
    case kNetDatabaseQueryReply:
        NetworkLog(nullptr, "Incoming host list query response from master server.");
        // The list is filled before event 4 is sent, so a listener can read it right away.
        ReadHostList(packet);
        Notify(kOnMasterServerEvent, 4);
        break;
    case kNetDatabaseUnknownTable: ZANTH_LOG_ERROR("Unkown game type"); break;
    case kNetDatabaseIncorrectPassword: ZANTH_LOG_ERROR("Incorrect master server password"); break;
    case kNetDatabaseRowIdentifier:
    {
        uint32_t row = 0;
        if (!in.Read(row))
            break;
        NetworkLog(nullptr, "Received identifier %u from master server", row);
        Notify(kOnMasterServerEvent, 3);
        // From now on SendHostUpdate overwrites this row instead of asking for a new one.
        m_RowID = int32_t(row);
        break;
    }
    case 201:
    {
        SystemAddress master, facilitator;
        // Both addresses must be complete before anything changes, so a truncated redirect has no
        // effect.
        if (!master.Read(in) || !facilitator.Read(in) || manager == nullptr)
            break;
        manager->ChangeFacilitator(facilitator);
        manager->m_PreviousMasterServerAddress = m_MasterServerAddress;
        // The old address is still needed to close the server's connection after the member has
        // moved on.
        const SystemAddress old = m_MasterServerAddress;
        m_MasterServerAddress = master;
        m_PendingRegister = m_Registered = false;
        if (server)
        {
            manager->GetPeer().CloseConnection(old, true, 0, kNetLowPriority);
            NetworkLog(nullptr, "Redirecting master server host updates to %s", master.ToString().c_str());
            NetworkLog(nullptr, "Changing facilitator location to %s", facilitator.ToString().c_str());
            SendHostUpdate();
        }
        else
        {
            NetworkLog(nullptr, "Redirecting master server host list queries to %s", master.ToString().c_str());
            NetworkLog(nullptr, "Changing facilitator location to %s", facilitator.ToString().c_str());
            // With the old connection shut down, QueryHostList connects to the new address and
            // repeats the query there.
            m_Peer->Shutdown(200);
            m_Peer->DetachPlugin(&m_QueryClient);
            QueryHostList(std::string(m_GameType));
        }
        break;
    }
    case 202:
    {
        int32_t n = 0;
        // The length is checked against the bits left before it sizes the string: a length of 4
        // needs 32 unread bits. Testing n <= 0 first keeps a negative value from turning into a
        // huge size_t.
        if (!in.Read(n) || n <= 0 || size_t(n) * 8 > in.GetNumberOfUnreadBits())
            break;
        std::string text(static_cast<size_t>(n), '\0');
        in.ReadBytes(text.data(), size_t(n));
        // Going through c_str() cuts the text at its first zero byte.
        LogMessage(("Message from master server: " + std::string(text.c_str())).c_str(), 0, __FILE__, __LINE__, kLogModeLog);
        break;
    }
    default:
        NetworkError(nullptr, "Unknown message from master server (%s) %d", from.c_str(), int(packet.data()[0]));
        break;
    }
}

void MasterServerInterface::ResetManagerState()
{
    m_Peer->Shutdown(100);
    m_HostList.clear();
    m_Registered = false;
    // With the address back at 0, the next connection attempt resolves the default host again.
    m_MasterServerAddress = SystemAddress{0, 23466};
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_PendingRegister = m_PendingQuery = false;
    m_RowID = -1;
    m_LastHostUpdateTime = 0;
    m_UpdateRate = 10;
    m_IsDedicatedServer = false;
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetManagerPtrFromContext(ManagerContext::kMasterServerInterface));
}
