// The kit's readers of received bytes: remote procedure calls, tables from the database, compact
// strings and addresses. Input: one byte choosing the reader, then the message.
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Platform/NetKit/NetBitStream.h"
#include "Platform/NetKit/NetPeer.h"
#include "Platform/NetKit/NetPlugins.h"

namespace
{
// Never started: HandleRPCPacket needs only the registered names, not a socket. It is shared by
// all inputs.
NetPeer* gPeer = nullptr;
void IgnoreRpc(NetRPCParameters*) {}
} // namespace

void ZanthFuzzInitialize()
{
    gPeer = NetPeer::Create();
    gPeer->RegisterRPC("Move", &IgnoreRpc);
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    NetBitStream args;
    args.Write(uint32_t(3));
    NetBitStream rpc;
    // The leading byte picks the reader: 0 for remote calls here, 1 for the table below.
    rpc.Write(uint8_t(0));
    const uint64_t stamp = 99;
    NetPeer::BuildRPCMessage(rpc, "Move", &args, &stamp);
    seeds.Add("rpc", rpc.GetData(), rpc.GetNumberOfBytesUsed());

    NetTable table;
    table.columns = {{"Game name", 1}, {"Port", 0}, {"IP address", 2}};
    NetTable::Row row;
    row.cells.resize(3);
    row.cells[0].Set(std::string("maze"));
    row.cells[1].Set(25000.0);
    // Nine characters, six written zeros and the literal's own terminator make the 16 bytes.
    row.cells[2].SetBlob("127.0.0.1\0\0\0\0\0\0", 16);
    table.rows.push_back(row);
    NetBitStream t;
    t.Write(uint8_t(1));
    table.Serialize(t);
    seeds.Add("table", t.GetData(), t.GetNumberOfBytesUsed());
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The remainder gives every byte value a reader, so no input is wasted.
    const uint8_t kind = data[0] % 3;
    SystemAddress sender;
    sender.SetBinaryAddress("127.0.0.1");
    // A one-byte input hands the reader an empty message.
    if (kind == 0)
        gPeer->HandleRPCPacket(data + 1, size - 1, sender);
    else if (kind == 1)
    {
        NetBitStream in(data + 1, size - 1);
        NetTable table;
        table.Deserialize(in);
    }
    else
    {
        NetBitStream in(data + 1, size - 1);
        // Small enough that longer strings take the refusal path.
        char text[64];
        in.ReadCompressedString(text, sizeof(text));
        SystemAddress a;
        a.Read(in);
        uint32_t field = 0;
        // Splits into pieces of 8, 8, 8 and 5 bits, so the partial last byte is covered.
        in.ReadField(field, 29);
    }
    return 0;
}
