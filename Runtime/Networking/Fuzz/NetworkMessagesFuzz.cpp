// Every message a peer can send the network manager: kit events, the engine's messages 127 to 136,
// remote calls by every registered name, and the master server's replies. Input: one byte choosing who
// receives it (a server with a registered player, a client of a server, or the master-server client),
// then the packet's bytes.

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Networking/Testing/NetworkTestWorld.h"

namespace
{
// One world serves every input of the process, so whatever a packet changes is still there for the
// next one; role 1 tears the session down and builds it again.
NetworkTestWorld* gWorld = nullptr;
SystemAddress gSender;

// Puts the role byte in front, which ZanthFuzzOneInput strips again, so a seed has the same layout
// as a generated input.
void Seed(FuzzSeeds& seeds, const char* name, uint8_t role, const NetBitStream& s)
{
    std::vector<uint8_t> bytes{role};
    bytes.insert(bytes.end(), s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
    seeds.Add(name, bytes.data(), bytes.size());
}
} // namespace

void ZanthFuzzInitialize()
{
    // Static, so the capture outlives this function and lasts through the run.
    static LogCapture quiet;
    gWorld = new NetworkTestWorld;
    gWorld->manager.InitializeServer(2, 0, "127.0.0.1");
    // The state and RPC seeds address view 5, so it has to exist before the first input.
    gWorld->MakeView(NetworkViewID::Allocated(5));
    NetworkView::RegisterRPCName("Move");
    gSender.SetBinaryAddress("127.0.0.1");
    gSender.port = 40000;
    // A registered player at the sender's address.
    NetPacket hello;
    hello.systemAddress = gSender;
    NetBitStream s;
    s.Write(uint8_t(131));
    s.Write(int32_t(1));
    hello.bytes.assign(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
    gWorld->manager.ProcessReceivedPacket(hello);
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    for (int id : {1, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 69, 71, 73, 74, 129, 131, 136})
    {
        NetBitStream s;
        s.Write(uint8_t(id));
        s.Write(uint64_t(0x0102030405060708ull));
        Seed(seeds, "event", 0, s);
    }
    NetBitStream state;
    // The timestamp ID and its 64-bit time come first; the message proper starts at 128.
    state.Write(uint8_t(kNetTimestamp));
    state.Write(uint64_t(1));
    state.Write(uint8_t(128));
    NetworkViewID::Allocated(5).Write(state);
    // A lone bit before each float keeps the floats from staying byte-aligned.
    for (int i = 0; i < 10; ++i)
        state.WriteBit(true), state.Write(1.0f);
    Seed(seeds, "state", 0, state);

    NetBitStream remove;
    remove.Write(uint8_t(130));
    // The widest removal: player -1, an unset view ID and all 32 group bits.
    remove.Write(int32_t(-1));
    NetworkViewID{}.Write(remove);
    remove.Write(uint32_t(0xFFFFFFFF));
    Seed(seeds, "remove", 0, remove);

    NetBitStream relayed;
    // Message 135 wraps another one: the sender's address, then a complete 131 message.
    relayed.Write(uint8_t(135));
    gSender.Write(relayed);
    relayed.Write(uint8_t(131));
    relayed.Write(int32_t(1));
    Seed(seeds, "relayed", 0, relayed);

    NetBitStream args;
    NetworkViewID::Allocated(5).Write(args);
    args.WriteField(kRPCAll | kRPCBuffered, 3);
    args.Write(int32_t(3));
    for (const char* name : {"Move", "__RPCNetworkDestroy", "__RPCRequestViewIDBatch", "__RPCReceiveViewIDBatch",
                             "__RPCNetworkInstantiate"})
    {
        NetBitStream rpc;
        NetPeer::BuildRPCMessage(rpc, name, &args, nullptr);
        Seed(seeds, "rpc", 0, rpc);
    }

    NetBitStream init;
    init.Write(uint8_t(129));
    for (int32_t v : {1, 0, 2})
        init.Write(v);
    init.Write(uint32_t(50)), init.Write(uint32_t(2)), init.Write(uint32_t(1)), init.Write(uint32_t(2));
    Seed(seeds, "init", 1, init);

    NetTable table;
    table.columns = {{"a", 1}, {"Game name", 1}};
    // ReadHostList looks at cells 4 to 12, so a row of two cells leads to its malformed-row
    // branch.
    table.rows.push_back({1, std::vector<NetCell>(2)});
    NetBitStream list;
    list.Write(uint8_t(kNetDatabaseQueryReply));
    table.Serialize(list);
    Seed(seeds, "hosts", 2, list);
    for (int id : {200, 201, 202})
    {
        NetBitStream m;
        m.Write(uint8_t(id));
        // For 202 this is a text length that fits exactly: 4 bytes announced, 32 bits left.
        m.Write(int32_t(4));
        m.WriteBytes("abcd", 4);
        Seed(seeds, "master", 2, m);
    }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // One byte for the role and at least one for the packet.
    if (size < 2)
        return 0;
    NetPacket packet;
    packet.systemAddress = gSender;
    packet.bytes.assign(data + 1, data + size);
    // The remainder lets every byte value choose a role: 200 % 3 = 2 goes to the master-server
    // client.
    switch (data[0] % 3)
    {
    case 0: gWorld->manager.ProcessReceivedPacket(packet); break;
    case 1:
    {
        // The same bytes as they reach a client of the sender.
        NetworkManager& m = gWorld->manager;
        // The manager must be disconnected before it can become a client, and a server with its
        // player again afterwards, or the next role 0 input would meet a different setup.
        m.Disconnect(0, false);
        m.Connect("127.0.0.1", gSender.port, "");
        m.ProcessReceivedPacket(packet);
        m.Disconnect(0, false);
        m.InitializeServer(2, 0, "127.0.0.1");
        NetPacket hello;
        hello.systemAddress = gSender;
        hello.bytes = {131, 0, 0, 0, 1};
        m.ProcessReceivedPacket(hello);
        break;
    }
    default: gWorld->master.ProcessPacket(packet); break;
    }
    return 0;
}
