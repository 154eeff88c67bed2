#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/NetKit/NetPeer.h"

// Loopback stand-ins of the services a real deployment reaches over the internet: NAT punch-through,
// NAT-type detection and the master server's table database. On loopback they answer as a working
// service would; anywhere else they answer with the failure events.

// Punch-through through a facilitator to a peer named by GUID.
class NatPunchthroughClient : public NetPlugin
{
public:
    void OnAttach(NetPeer& peer) override { m_Peer = &peer; }
    void OnDetach(NetPeer& peer) override;
    // Queues event 74 on both peers when the target is a live peer of this process and the facilitator
    // is on loopback; otherwise 69 (target not connected) or 73 (failed). False when not attached.
    bool OpenNAT(const NetGUID& target, const SystemAddress& facilitator);

private:
    NetPeer* m_Peer = nullptr;
};

// Asks a tester what kind of NAT this host is behind; the answer is event 108 with the type byte.
class NatTypeDetectionClient : public NetPlugin
{
public:
    void OnAttach(NetPeer& peer) override { m_Peer = &peer; }
    void OnDetach(NetPeer& peer) override;
    // On loopback the answer is type 0 (no NAT); elsewhere event 15 from the tester.
    void DetectNATType(const SystemAddress& tester);

private:
    NetPeer* m_Peer = nullptr;
};

// One cell of a database row; types 0 numeric, 1 string, 2 binary.
struct NetCell
{
    std::string columnName;
    int type = 0;
    bool isEmpty = true;
    double number = 0;
    std::string text;
    std::vector<uint8_t> blob;

    void Set(double value) { isEmpty = false, type = 0, number = value; }
    void Set(const std::string& value) { isEmpty = false, type = 1, text = value; }
    void SetBlob(const void* data, size_t size);
    bool SameValue(const NetCell& o) const;
};

// A table as the database sends it: columns with their types, rows with their ids and cells.
struct NetTable
{
    struct Column
    {
        std::string name;
        int type = 0;
    };
    struct Row
    {
        uint32_t id = 0;
        std::vector<NetCell> cells;
    };
    std::vector<Column> columns;
    std::vector<Row> rows;

    void Serialize(NetBitStream& out) const;
    // False when the stream is damaged; every count is checked against what is left.
    bool Deserialize(NetBitStream& in);
};

// The client side of the database, attached to the peer that talks to the master server.
class LightweightDatabaseClient : public NetPlugin
{
public:
    void OnAttach(NetPeer& peer) override { m_Peer = &peer; }
    void OnDetach(NetPeer& peer) override;
    bool IsAttached() const { return m_Peer != nullptr; }
    // The reply is event 78 with the table, 79 for an unknown table or 80 for a wrong password.
    void QueryTable(const uint8_t version[3], const char* table, const SystemAddress& server);
    // Adds the row (hasRowId false; the reply is 200 with the new row id) or updates the row.
    void UpdateRow(const uint8_t version[3], const char* table, int mode, bool hasRowId, uint32_t rowId,
                   const NetCell* cells, int cellCount, const SystemAddress& server);
    void RemoveRow(const char* table, uint32_t rowId, const SystemAddress& server);

private:
    NetPeer* m_Peer = nullptr;
};

// The server side: tables of rows kept in memory, each row owned by the address that added it.
class LightweightDatabaseServer : public NetPlugin
{
public:
    static constexpr size_t kMaximumTables = 64;
    static constexpr size_t kMaximumRows = 1024;

    void OnAttach(NetPeer& peer) override { m_Peer = &peer; }
    void OnDetach(NetPeer& peer) override;
    bool OnReceive(NetPeer& peer, const NetPacket& packet) override;
    // Queries must carry this password (empty: none).
    void SetPassword(const std::string& password) { m_Password = password; }
    const NetTable* FindTable(const std::string& name) const;

private:
    struct Owned
    {
        std::string name;
        NetTable table;
        std::vector<SystemAddress> owners;
    };
    // The three requests: a table's rows, the removal of a row its host owns, and a row's update (a
    // new table or row for an unknown one, within the limits).
    void AnswerQuery(NetPeer& peer, const Owned* owned, const SystemAddress& from) const;
    static void RemoveRow(NetBitStream& in, Owned* owned, const SystemAddress& from);
    void UpdateRow(NetPeer& peer, const NetPacket& packet, NetBitStream& in, const std::string& tableName, Owned* owned);
    Owned* AddTable(const std::string& name, const std::vector<NetCell>& cells);

    NetPeer* m_Peer = nullptr;
    std::string m_Password;
    std::vector<Owned> m_Tables;
    uint32_t m_NextRowId = 1;
};

// Kit-internal ids of the database requests.
enum NetDatabaseRequest : uint8_t
{
    kNetDatabaseQuery = 75,
    kNetDatabaseUpdateRow = 76,
    kNetDatabaseRemoveRow = 77,
};
// The id of the master server's reply that carries a new row's id.
constexpr uint8_t kNetDatabaseRowIdentifier = 200;
