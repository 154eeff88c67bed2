/*
 * Lets a process act out NAT punch-through, NAT-type detection and a small table database without
 * outside services. The two NAT clients queue their result packets directly on the peers, while
 * the database works through messages: the client writes a request, the server's OnReceive parses
 * it, hands it to one of three handlers, and sends replies through the peer. Both sides share one
 * cell and table encoding, so WriteCell with ReadCell and Serialize with Deserialize must change
 * together. The client classes need OnAttach first, because without a peer their requests return
 * with nothing queued or sent. Server tables live only in memory.
 */
#include "Platform/NetKit/NetPlugins.h"

#include <cstring>

#include "Platform/NetKit/NetBitStream.h"

namespace
{
constexpr size_t kMaximumCellBytes = 4096;
constexpr size_t kMaximumColumns = 64;
constexpr size_t kMaximumText = 4096;

// Puts the id byte first and appends the extra payload by bit count, not byte count, so a payload
// of one bit gives 9 bits and a packet of two bytes. The packet comes from new, and each caller
// here passes it straight to PushPacket.
NetPacket* MakePacket(uint8_t id, const SystemAddress& from, const NetGUID& guid, const NetBitStream* extra = nullptr)
{
    auto* p = new NetPacket;
    p->systemAddress = from;
    p->guid = guid;
    NetBitStream s;
    s.Write(id);
    if (extra)
        s.WriteBits(extra->GetData(), extra->GetNumberOfBitsUsed(), false);
    p->bytes.assign(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
    return p;
}

// An empty cell costs a single bit and carries no type. ReadCell must be told the type by its
// caller, so the type sent beforehand has to agree with c.type or the reader takes the wrong
// number of bits.
void WriteCell(NetBitStream& out, const NetCell& c)
{
    out.WriteBit(c.isEmpty);
    if (c.isEmpty)
        return;
    if (c.type == 0)
        out.Write(c.number);
    else if (c.type == 1)
        out.WriteCompressedString(c.text.c_str());
    else
    {
        out.Write(uint32_t(c.blob.size()));
        if (!c.blob.empty())
            out.WriteBytes(c.blob.data(), c.blob.size());
    }
}

bool ReadCell(NetBitStream& in, NetCell& c, int type)
{
    c.type = type;
    if (!in.ReadBit(c.isEmpty))
        return false;
    if (c.isEmpty)
        return true;
    if (type == 0)
        return in.Read(c.number);
    if (type == 1)
    {
        char text[kMaximumText];
        if (!in.ReadCompressedString(text, sizeof(text)))
            return false;
        c.text = text;
        return true;
    }
    // The size comes from the sender, so it is checked before the resize: at most 4096 bytes, and
    // no more than the stream still holds. A size of 10, for example, needs 80 unread bits.
    uint32_t size = 0;
    if (!in.Read(size) || size > kMaximumCellBytes || size_t(size) * 8 > in.GetNumberOfUnreadBits())
        return false;
    c.blob.resize(size);
    return size == 0 || in.ReadBytes(c.blob.data(), size);
}

bool ReadName(NetBitStream& in, std::string& name)
{
    char text[256];
    if (!in.ReadCompressedString(text, sizeof(text)))
        return false;
    name = text;
    return true;
}
} // namespace

void NatPunchthroughClient::OnDetach(NetPeer&) { m_Peer = nullptr; }

// True means that an event was queued, not that the punch-through worked; the failure events
// return true as well.
bool NatPunchthroughClient::OpenNAT(const NetGUID& target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    NetPeer* other = NetPeer::FindPeerInProcess(target);
    if (facilitator.IsLoopback() && m_Peer->IsConnected(facilitator) && other != nullptr && other->IsActive())
    {
        // Each side gets the other's address and GUID, as if the facilitator had introduced them.
        // The trailing byte tells the roles apart: 1 for the peer that called OpenNAT, 0 for the
        // target.
        NetBitStream initiator;
        initiator.Write(uint8_t(1));
        m_Peer->PushPacket(MakePacket(kNetNatPunchthroughSucceeded, other->GetInternalID(), target, &initiator));
        NetBitStream accepted;
        accepted.Write(uint8_t(0));
        other->PushPacket(MakePacket(kNetNatPunchthroughSucceeded, m_Peer->GetInternalID(), m_Peer->GetMyGUID(), &accepted));
        return true;
    }
    NetBitStream why;
    if (facilitator.IsLoopback())
    {
        // Also reached when this peer is not connected to the loopback facilitator or the target
        // is inactive. The target's 64-bit id follows the event id.
        why.Write(target.g);
        m_Peer->PushPacket(MakePacket(kNetNatTargetNotConnected, facilitator, target, &why));
    }
    else
    {
        why.WriteBit(true);
        m_Peer->PushPacket(MakePacket(kNetNatPunchthroughFailed, facilitator, target, &why));
    }
    return true;
}

void NatTypeDetectionClient::OnDetach(NetPeer&) { m_Peer = nullptr; }

void NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return;
    if (!tester.IsLoopback())
        return m_Peer->PushPacket(MakePacket(kNetConnectionAttemptFailed, tester, NetGUID{}));
    NetBitStream type;
    type.Write(uint8_t(0));
    m_Peer->PushPacket(MakePacket(kNetNatTypeDetectionResult, tester, NetGUID{}, &type));
}

void NetCell::SetBlob(const void* data, size_t size)
{
    // The bytes are copied, so data may be released afterwards, but it must not point into this
    // cell's own blob. A size of 0 gives a cell that is present with no bytes, which differs from
    // an empty one.
    isEmpty = false;
    type = 2;
    blob.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

bool NetCell::SameValue(const NetCell& o) const
{
    // The type is compared even for empty cells, so an empty number and an empty string differ.
    // The column name plays no part, and numbers must match exactly.
    if (isEmpty != o.isEmpty || type != o.type)
        return false;
    if (isEmpty)
        return true;
    return type == 0 ? number == o.number : type == 1 ? text == o.text : blob == o.blob;
}

// Column types are written once in the header and not again for each cell, so every non-empty cell
// must have its column's type for Deserialize to read it back.
void NetTable::Serialize(NetBitStream& out) const
{
    out.Write(uint16_t(columns.size()));
    for (const Column& c : columns)
    {
        out.WriteCompressedString(c.name.c_str());
        out.Write(uint8_t(c.type));
    }
    out.Write(uint32_t(rows.size()));
    for (const Row& r : rows)
    {
        out.Write(r.id);
        for (size_t i = 0; i < columns.size(); ++i)
        {
            // A row with fewer cells than columns is padded with empty ones, since the reader
            // expects exactly one cell per column; cells beyond the columns are not sent.
            NetCell empty;
            WriteCell(out, i < r.cells.size() ? r.cells[i] : empty);
        }
    }
}

bool NetTable::Deserialize(NetBitStream& in)
{
    // The old content goes first and rows are added as they are read, so after a false return the
    // table may be partly filled and should not be used.
    columns.clear();
    rows.clear();
    uint16_t columnCount = 0;
    if (!in.Read(columnCount) || columnCount > kMaximumColumns)
        return false;
    for (uint16_t i = 0; i < columnCount; ++i)
    {
        Column c;
        uint8_t type = 0;
        if (!ReadName(in, c.name) || !in.Read(type) || type > 2)
            return false;
        c.type = type;
        columns.push_back(c);
    }
    // The product bounds the loop below by the real size of the packet. With 4 columns a row takes
    // at least 36 bits, so a claimed 10 rows need 360 unread bits or the table is refused.
    uint32_t rowCount = 0;
    // Every row takes at least its id and one bit a cell.
    if (!in.Read(rowCount) || size_t(rowCount) * (32 + columnCount) > in.GetNumberOfUnreadBits())
        return false;
    for (uint32_t r = 0; r < rowCount; ++r)
    {
        Row row;
        if (!in.Read(row.id))
            return false;
        row.cells.resize(columnCount);
        for (uint16_t i = 0; i < columnCount; ++i)
        {
            row.cells[i].columnName = columns[i].name;
            if (!ReadCell(in, row.cells[i], columns[i].type))
                return false;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

void LightweightDatabaseClient::OnDetach(NetPeer&) { m_Peer = nullptr; }

// The order on the wire is id, three version bytes, table name; OnReceive reads it back in the
// same order.
void LightweightDatabaseClient::QueryTable(const uint8_t version[3], const char* table, const SystemAddress& server)
{
    if (m_Peer == nullptr)
        return;
    NetBitStream out;
    out.Write(uint8_t(kNetDatabaseQuery));
    out.WriteBytes(version, 3);
    out.WriteCompressedString(table);
    m_Peer->Send(out, kNetHighPriority, kNetReliableOrdered, 0, server, false);
}

void LightweightDatabaseClient::UpdateRow(const uint8_t version[3], const char* table, int mode, bool hasRowId,
                                          uint32_t rowId, const NetCell* cells, int cellCount,
                                          const SystemAddress& server)
{
    // The server refuses more than 64 cells, so such a call sends nothing at all. The limit also
    // keeps the count within the single byte it is written in.
    if (m_Peer == nullptr || cellCount < 0 || size_t(cellCount) > kMaximumColumns)
        return;
    NetBitStream out;
    out.Write(uint8_t(kNetDatabaseUpdateRow));
    out.WriteBytes(version, 3);
    out.WriteCompressedString(table);
    out.Write(uint8_t(mode));
    out.WriteBit(hasRowId);
    if (hasRowId)
        out.Write(rowId);
    // Unlike a serialized table, an update has no column header, so each cell brings its own name
    // and type before its value.
    out.Write(uint8_t(cellCount));
    for (int i = 0; i < cellCount; ++i)
    {
        out.WriteCompressedString(cells[i].columnName.c_str());
        out.Write(uint8_t(cells[i].type));
        WriteCell(out, cells[i]);
    }
    m_Peer->Send(out, kNetHighPriority, kNetReliableOrdered, 0, server, false);
}

void LightweightDatabaseClient::RemoveRow(const char* table, uint32_t rowId, const SystemAddress& server)
{
    if (m_Peer == nullptr)
        return;
    NetBitStream out;
    out.Write(uint8_t(kNetDatabaseRemoveRow));
    out.WriteCompressedString(table);
    out.Write(rowId);
    m_Peer->Send(out, kNetHighPriority, kNetReliableOrdered, 0, server, false);
}

void LightweightDatabaseServer::OnDetach(NetPeer&) { m_Peer = nullptr; }

// The pointer leads into m_Tables, so adding another table can invalidate it; look the table up
// again instead of keeping it.
const NetTable* LightweightDatabaseServer::FindTable(const std::string& name) const
{
    for (const Owned& t : m_Tables)
        if (t.name == name)
            return &t.table;
    return nullptr;
}

// Returns false only for packets that are not database requests. A request that is cut short still
// returns true and is dropped without a reply.
bool LightweightDatabaseServer::OnReceive(NetPeer& peer, const NetPacket& packet)
{
    if (packet.length() == 0)
        return false;
    const uint8_t id = packet.data()[0];
    if (id != kNetDatabaseQuery && id != kNetDatabaseUpdateRow && id != kNetDatabaseRemoveRow)
        return false;
    NetBitStream in(packet.data(), packet.length());
    in.IgnoreBits(8);
    std::string tableName;
    uint8_t version[3] = {};
    // A removal has no version bytes: the client writes its table name right after the id, so
    // reading three bytes here would eat into the name.
    if (id != kNetDatabaseRemoveRow && !in.ReadBytes(version, 3))
        return true;
    if (!ReadName(in, tableName))
        return true;
    Owned* owned = nullptr;
    for (Owned& t : m_Tables)
        if (t.name == tableName)
            owned = &t;
    const SystemAddress& from = packet.systemAddress;
    if (id == kNetDatabaseQuery)
        AnswerQuery(peer, owned, from);
    else if (id == kNetDatabaseRemoveRow)
        RemoveRow(in, owned, from);
    else
        UpdateRow(peer, packet, in, tableName, owned);
    return true;
}

void LightweightDatabaseServer::AnswerQuery(NetPeer& peer, const Owned* owned, const SystemAddress& from) const
{
    NetBitStream reply;
    if (!m_Password.empty())
        reply.Write(uint8_t(kNetDatabaseIncorrectPassword));
    else if (owned == nullptr)
        reply.Write(uint8_t(kNetDatabaseUnknownTable));
    else
    {
        reply.Write(uint8_t(kNetDatabaseQueryReply));
        owned->table.Serialize(reply);
    }
    peer.Send(reply, kNetHighPriority, kNetReliableOrdered, 0, from, false);
}

void LightweightDatabaseServer::RemoveRow(NetBitStream& in, Owned* owned, const SystemAddress& from)
{
    uint32_t rowId = 0;
    if (owned == nullptr || !in.Read(rowId))
        return;
    // The row id alone is not enough: the sender's address and port must equal the owner's, or
    // nothing happens. rows and owners run in parallel, so both lose the same index, and the loop
    // stops because later indexes have shifted.
    for (size_t i = 0; i < owned->table.rows.size(); ++i)
        if (owned->table.rows[i].id == rowId && owned->owners[i] == from)
        {
            owned->table.rows.erase(owned->table.rows.begin() + long(i));
            owned->owners.erase(owned->owners.begin() + long(i));
            break;
        }
}

// The first update for a table fixes its columns; later updates fill them but add none. Returns
// null once 64 tables exist.
LightweightDatabaseServer::Owned* LightweightDatabaseServer::AddTable(const std::string& name,
                                                                      const std::vector<NetCell>& cells)
{
    if (m_Tables.size() >= kMaximumTables)
        return nullptr;
    m_Tables.push_back(Owned{name, {}, {}});
    Owned* owned = &m_Tables.back();
    // UpdateRow addresses these four by index 0 to 3 and expects __GUID last, so the sender's
    // columns must stay between them. Two sent cells make seven columns, with the sender's at 4
    // and 5.
    owned->table.columns = {{"__SYSTEM_ADDRESS", 1}, {"__SYSTEM_ID", 0}, {"__LAST_UPDATE", 0}, {"__UPDATES", 0}};
    for (const NetCell& c : cells)
        owned->table.columns.push_back({c.columnName, c.type});
    owned->table.columns.push_back({"__GUID", 1});
    return owned;
}

void LightweightDatabaseServer::UpdateRow(NetPeer& peer, const NetPacket& packet, NetBitStream& in,
                                          const std::string& tableName, Owned* owned)
{
    const SystemAddress& from = packet.systemAddress;
    uint8_t mode = 0, cellCount = 0;
    bool hasRowId = false;
    uint32_t rowId = 0;
    if (!in.Read(mode) || !in.ReadBit(hasRowId) || (hasRowId && !in.Read(rowId)) || !in.Read(cellCount) ||
        cellCount > kMaximumColumns)
        return;
    // All cells are parsed before a table or row is touched, so a damaged request changes nothing.
    std::vector<NetCell> cells(cellCount);
    for (NetCell& c : cells)
    {
        uint8_t type = 0;
        if (!ReadName(in, c.columnName) || !in.Read(type) || type > 2 || !ReadCell(in, c, type))
            return;
    }
    if (owned == nullptr && (owned = AddTable(tableName, cells)) == nullptr)
        return;
    NetTable& table = owned->table;
    NetTable::Row* row = nullptr;
    // A row found under another owner leaves row null, which the check below treats like a missing
    // one. Without a row id nothing matches and a new row is made.
    for (size_t i = 0; i < table.rows.size(); ++i)
        if (hasRowId && table.rows[i].id == rowId)
            row = owned->owners[i] == from ? &table.rows[i] : nullptr;
    if (hasRowId && row == nullptr)
        return; // another host's row, or one that is gone
    if (row == nullptr)
    {
        if (table.rows.size() >= kMaximumRows)
            return;
        // One counter numbers the rows of all tables. The owner is pushed along with the row to
        // keep both vectors in step, and row is taken only after push_back, which may move the
        // storage.
        table.rows.push_back({m_NextRowId++, std::vector<NetCell>(table.columns.size())});
        owned->owners.push_back(from);
        row = &table.rows.back();
        NetBitStream reply;
        reply.Write(kNetDatabaseRowIdentifier);
        reply.Write(row->id);
        peer.Send(reply, kNetHighPriority, kNetReliableOrdered, 0, from, false);
    }
    row->cells[0].Set(from.ToString());
    row->cells[1].Set(double(row->id));
    row->cells[2].Set(double(NetGetTimeMs()));
    // The number of a new cell is 0, so the first update stores 1 and the next one 2.
    row->cells[3].Set(row->cells[3].number + 1);
    // Only the sender's columns are searched, which keeps the system cells out of its reach. Name
    // and type must both match, which preserves the cell types Serialize relies on; other cells
    // are dropped, and of two with the same name and type the later wins.
    for (const NetCell& c : cells)
        for (size_t i = 4; i + 1 < table.columns.size(); ++i)
            if (table.columns[i].name == c.columnName && table.columns[i].type == c.type)
                row->cells[i] = c;
    row->cells[table.columns.size() - 1].Set(packet.guid.ToString());
    for (size_t i = 0; i < table.columns.size(); ++i)
        row->cells[i].columnName = table.columns[i].name;
}
