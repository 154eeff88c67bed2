/*
 * Declares the master-server client and the record it produces for each listed host. Callers
 * register or query, then read the outcome from GetHostList and the messages sent to objects,
 * since the work finishes in later ManagerUpdate calls. The setters store their value and send
 * nothing themselves; a new address or rate counts from the next connection check or update.
 */
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameManager.h"
#include "Platform/NetKit/NetPlugins.h"
#include "Platform/NetKit/NetTypes.h"

class NetPeer;
struct NetPacket;

// One host of a master-server list.
struct HostData
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    // One entry for each filled address slot of the row; empty when the address blob had a bad
    // size.
    std::vector<std::string> IP;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// Advertises a running server on a master server and asks it for the hosts of a game type (class 155,
// manager-context slot 14).
class MasterServerInterface : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
public:
    // The columns this host sends; a row of a list reply has more.
    static constexpr int kHostCells = 8;

    explicit MasterServerInterface(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MasterServerInterface() override;

    void ResetManagerState() override;
    void ManagerUpdate() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    bool UpdateCells();
    void QueryHostList(const std::string& gameType);
    void UnregisterHost();
    void ProcessPacket(NetPacket& packet);

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    const SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const SystemAddress& address) { m_MasterServerAddress = address; }
    bool GetDedicatedServer() const { return m_IsDedicatedServer; }
    void SetDedicatedServer(bool on) { m_IsDedicatedServer = on; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    int32_t GetRowID() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    const NetCell* GetCells() const { return m_HostCells; }
    NetPeer& GetQueryPeer() { return *m_Peer; }
    // Test seam: moves the last update and query back (seconds).
    void AgeTimers(int seconds) { m_LastHostUpdateTime -= seconds, m_LastQueryTime -= seconds; }

private:
    void ConnectToMasterServer();
    bool EnsureConnected();
    void ResolveMasterServerAddress();
    void ReadHostList(NetPacket& packet);

    // Owned: created in the constructor and destroyed in the destructor. It carries queries, not
    // registrations.
    NetPeer* m_Peer = nullptr;
    LightweightDatabaseClient m_QueryClient;
    // Attached to the network manager's peer, not to m_Peer, and must be detached there before it
    // is freed.
    std::unique_ptr<LightweightDatabaseClient> m_RegistrationClient;
    bool m_PendingRegister = false;
    bool m_PendingQuery = false;
    // Written by RegisterHost and QueryHostList alike, and copied into each host read from a
    // reply.
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    // -1 until the master server has assigned a row.
    int32_t m_RowID = -1;
    bool m_Registered = false;
    time_t m_LastHostUpdateTime = 0;
    SystemAddress m_MasterServerAddress{0, 23466};
    uint8_t m_Version[3] = {2, 0, 0};
    int m_UpdateRate = 10;
    // The row as last built, against which UpdateCells detects a change.
    NetCell m_HostCells[kHostCells];
    bool m_IsDedicatedServer = false;
    time_t m_LastQueryTime = 0;
};

// The interface of the context (slot 14), or null.
MasterServerInterface* GetMasterServerInterfacePtr();
