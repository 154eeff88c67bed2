// The engine's network manager against a raw peer of the kit over real sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/Networking/Testing/NetworkTestWorld.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

namespace
{
// Matches the whole entry, so a message without an argument has to be given with its colon, as in
// "OnConnectedToServer:". It tells whether the entry occurred, not how often.
bool Logged(const std::string& entry)
{
    const auto& log = NetworkMessageLog();
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// A raw server that answers 131 with an initialisation of its own.
void AnswerInitialisation(RawPeer& server, const SystemAddress& client)
{
    NetBitStream init;
    init.Write(uint8_t(129));
    init.Write(int32_t(1));
    init.Write(int32_t(0)); // server id
    init.Write(int32_t(7)); // the client's id
    // The client gets one batch of 50 ids, number 3. It covers 3 * 50 = 150 up to 199, which is
    // why a test can look for the owner of id 150.
    init.Write(uint32_t(50));
    init.Write(uint32_t(1));
    init.Write(uint32_t(3));
    // Send goes to target, so the address has to be stored first.
    server.target = client;
    server.Send(init);
}
} // namespace

TEST(NetworkManagerHandshake, DormantManagersLoadRunFramesAndResetOnQuit)
{
    NetworkTestWorld world;
    world.manager.SetDebugLevel(2);
    world.manager.SetSendRate(30);
    NetworkGUID guid;
    // The first and the last word are set to different values, so a GUID read back short or in the
    // wrong order does not compare equal.
    guid.data[0] = 1, guid.data[3] = 4;
    world.manager.GetAssetToPrefab()[guid] = PPtr<GameObject>(InstanceID(42));
    const std::vector<uint8_t> bytes = WriteObjectBytes(world.manager);
    // 36 bytes in all: 12 for the level, the rate and the entry count, then 24 for the single
    // entry.
    ASSERT_EQ(bytes.size(), 4u + 4 + 4 + 16 + 8); // level, rate, count, GUID, PPtr

    NetworkManager& loaded =
        *static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, kMemBaseObject, kCreateObjectDefault));
    // Having read exactly as many bytes as were written shows that reading and writing agree on
    // the layout, which comparing the fields alone would not.
    EXPECT_EQ(ReadObjectBytes(loaded, bytes.data(), bytes.size()), bytes.size());
    EXPECT_EQ(loaded.GetDebugLevel(), 2);
    EXPECT_EQ(loaded.GetSendRate(), 30.0f);
    ASSERT_EQ(loaded.GetAssetToPrefab().size(), 1u);
    EXPECT_EQ(loaded.GetAssetToPrefab().begin()->first, guid);
    Object::DestroyObject(&loaded);

    // Frames without a peer do nothing and send nothing.
    for (int i = 0; i < 3; ++i)
        world.Frame();
    EXPECT_FALSE(world.manager.GetPeer().IsActive());
    EXPECT_TRUE(NetworkMessageLog().empty());

    world.manager.SetMinimumViewIDs(7);
    world.manager.ResetManagerState(); // not quitting: nothing happens
    EXPECT_EQ(world.manager.GetMinimumViewIDs(), 7);
    // The quit flag belongs to the process, not to this world, so it is cleared again right after
    // the two resets. Left set, it would change what ResetManagerState does in later tests.
    SetInputQuitFlag(true);
    world.manager.ResetManagerState();
    world.master.ResetManagerState();
    SetInputQuitFlag(false);
    // 7 has been replaced by the default of 100, which with 50 ids to a batch is also why a
    // joining client normally gets two batches.
    EXPECT_EQ(world.manager.GetMinimumViewIDs(), 100);
    EXPECT_EQ(world.master.GetMasterServerAddress().port, 23466);
}

TEST(NetworkManagerHandshake, AServerRegistersAClientWithTwoBatchesOnce)
{
    NetworkTestWorld world;
    ASSERT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
    RawPeer client;
    ASSERT_TRUE(world.JoinAsClient(client));
    const auto init = client.Of(129).front();
    NetBitStream in(init.data(), init.size());
    // Skips the message id, one byte. The fields after it are read in the order they were written;
    // a read in another order would still succeed and give wrong numbers.
    in.IgnoreBits(8);
    int32_t version = 0, server = -1, own = 0;
    uint32_t batchSize = 0, batches = 0, first = 0, second = 0;
    ASSERT_TRUE(in.Read(version) && in.Read(server) && in.Read(own) && in.Read(batchSize) && in.Read(batches));
    EXPECT_EQ(server, 0);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(batchSize, 50u);
    ASSERT_EQ(batches, 2u);
    ASSERT_TRUE(in.Read(first) && in.Read(second));
    EXPECT_EQ(second, first + 1);
    // A batch number times the batch size is its first id. The server holds batch 0, so the
    // client's are 1 and 2 and the id looked up here is 50.
    EXPECT_EQ(world.manager.GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(first * 50)), 1);
    EXPECT_TRUE(Logged("OnPlayerConnected:1"));
    EXPECT_EQ(world.manager.GetPlayerCount(), 1);

    // A second request changes nothing.
    NetBitStream again;
    again.Write(uint8_t(131));
    again.Write(int32_t(1));
    client.Send(again);
    LogCapture quiet;
    // Nothing announces a message that is ignored, so there is no condition to wait for. Fifty
    // frames, each with a sleep of a millisecond, give the repeated request time to arrive and be
    // handled.
    for (int i = 0; i < 50; ++i)
        world.Frame(), NetSleep(1);
    EXPECT_EQ(world.manager.GetPlayerCount(), 1);
    // One batch for the server and two for the client. A second registration would have raised
    // this to 5.
    EXPECT_EQ(world.manager.GetViewIDAllocator().GetAssignedBatchCount(), 3u);

    client.peer->CloseConnection(world.manager.GetPeer().GetInternalID(), true);
    ASSERT_TRUE(world.RunUntil([] { return Logged("OnPlayerDisconnected:1"); }, {&client}));
    EXPECT_EQ(world.manager.GetPlayerCount(), 0);
}

// A client's messages the manager does not handle are reported by id and sender, the kit's own ids
// among them (which never pass for an event: the client that sends "connection lost" stays).
TEST(NetworkManagerHandshake, AClientsUnhandledMessagesAreReportedWhateverTheirId)
{
    NetworkTestWorld world;
    ASSERT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
    RawPeer client;
    ASSERT_TRUE(world.JoinAsClient(client));
    const std::string from = client.Address().ToString();
    // Each entry is sent as it stands, with its first byte as the message id. In the last one a
    // time stamp of eight bytes stands between the kNetTimestamp id and the id it wraps.
    const std::vector<std::vector<uint8_t>> sent = {
        {0}, {2}, {70}, {72}, {kNetConnectionLost}, {kNetDisconnectionNotification, 1}, {kNetConnectionRequestAccepted},
        {132}, {200},
        // behind a time stamp the report names the first byte
        {kNetTimestamp, 0, 0, 0, 0, 0, 0, 4, 210, kNetConnectionLost}};
    LogCapture log;
    for (const auto& bytes : sent)
        ASSERT_TRUE(client.peer->Send(bytes.data(), bytes.size(), kNetHighPriority, kNetReliableOrdered, 0, client.target, false));
    // Waits for as many reports as messages were sent. The checks for exactly one per id then rule
    // out one message reported twice while another is missed.
    ASSERT_TRUE(world.RunUntil([&] { return log.CountContaining("Unhandled message") == sent.size(); }, {&client}));
    // 20, 19 and 14 are the values of kNetConnectionLost, kNetDisconnectionNotification and
    // kNetConnectionRequestAccepted. The " from " behind the number keeps a search for 2 from also
    // matching 20 or 200.
    for (int id : {0, 2, 70, 72, 20, 19, 14, 132, 200})
        EXPECT_EQ(log.CountContaining("Unhandled message " + std::to_string(id) + " from " + from), 1u) << id;
    EXPECT_EQ(log.CountContaining("Unhandled message 27 from " + from), 1u);
    EXPECT_EQ(world.manager.GetPlayerCount(), 1);
    EXPECT_FALSE(Logged("OnPlayerDisconnected:1"));
}

TEST(NetworkManagerHandshake, MinimumViewIDsSetTheBatchCount)
{
    // The count is the minimum divided by the batch size of 50, rounded up: 101 needs 3 batches,
    // because two hold only 100 ids, and 1 still needs a whole one.
    for (auto [minimum, expected] : {std::pair{101, 3u}, std::pair{1, 1u}})
    {
        NetworkTestWorld world;
        // Set before the server starts and the client joins, since the batches are handed out
        // during the handshake.
        world.manager.SetMinimumViewIDs(minimum);
        ASSERT_TRUE(world.manager.InitializeServer(2, 0, "127.0.0.1"));
        RawPeer client;
        ASSERT_TRUE(world.JoinAsClient(client));
        const auto init = client.Of(129).front();
        NetBitStream in(init.data(), init.size());
        // Jumps over the id byte and four 32-bit fields (version, server id, client id, batch
        // size), 136 bits in all, and lands on the batch count.
        in.IgnoreBits(8 + 4 * 32);
        uint32_t batches = 0;
        ASSERT_TRUE(in.Read(batches));
        EXPECT_EQ(batches, expected) << minimum;
    }
}

TEST(NetworkManagerHandshake, AClientIsInitialisedAndHearsTheServerLeave)
{
    NetworkTestWorld world;
    RawPeer server;
    server.peer->SetIncomingPassword("maze", 4);
    // A result of 0 only says that the attempt has started. Whether the password is accepted shows
    // in later frames.
    ASSERT_EQ(world.manager.Connect("127.0.0.1", server.Address().port, "maze"), 0);
    ASSERT_TRUE(world.RunUntil([&] { return server.Has(131); }, {&server}));
    AnswerInitialisation(server, world.manager.GetPeer().GetInternalID());
    ASSERT_TRUE(world.RunUntil([] { return Logged("OnConnectedToServer:"); }, {&server}));
    EXPECT_TRUE(world.manager.IsClient());
    EXPECT_EQ(world.manager.GetPlayerID(), 7);
    // The raw server gave batch number 3, so its first id is 150 and belongs to this client,
    // player 7.
    EXPECT_EQ(world.manager.GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(150)), 7);

    server.peer->CloseConnection(world.manager.GetPeer().GetInternalID(), true);
    LogCapture quiet;
    // The argument is the id of the packet that ended the session: 19 is the kit's disconnection
    // notification, sent because the server closed on purpose.
    ASSERT_TRUE(world.RunUntil([] { return Logged("OnDisconnectedFromServer:19"); }, {&server}));
    EXPECT_EQ(world.manager.GetPeerType(), kNetworkDisconnected);
    EXPECT_EQ(world.manager.GetPlayerCount(), 0);
    // A disconnect while disconnected says nothing more.
    NetworkMessageLog().clear();
    world.manager.Disconnect(0);
    EXPECT_TRUE(NetworkMessageLog().empty());
}

TEST(NetworkManagerHandshake, AWrongPasswordIsRefused)
{
    NetworkTestWorld world;
    RawPeer server;
    server.peer->SetIncomingPassword("maze", 4);
    LogCapture quiet;
    ASSERT_EQ(world.manager.Connect("127.0.0.1", server.Address().port, "wrong"), 0);
    ASSERT_TRUE(world.RunUntil([] { return Logged("OnFailedToConnect:23"); }, {&server}));
    // A client sends 131 only after its connection is accepted, so a refused one never gets that
    // far.
    EXPECT_FALSE(server.Has(131));
    EXPECT_EQ(quiet.CountContaining("did not set the correct password"), 1u);
}

// A client that expects the server's key hears 21 from a server presenting another, and sends it nothing.
TEST(NetworkManagerHandshake, AServerPresentingAnotherKeyFailsTheConnectWith21)
{
    NetworkTestWorld world;
    RawPeer server;
    ASSERT_TRUE(server.peer->InitializeSecurity());
    // This peer never connects to anything. It exists to supply a valid key that differs from the
    // server's, and InitializeSecurity has to run before there is a key to read.
    RawPeer expected;
    ASSERT_TRUE(expected.peer->InitializeSecurity());
    // The key is given before Connect because the comparison takes place while the connection is
    // being made.
    world.manager.GetPeer().SetRemotePublicKey(expected.peer->GetPublicKey().data());
    LogCapture quiet;
    ASSERT_EQ(world.manager.Connect("127.0.0.1", server.Address().port, ""), 0);
    ASSERT_TRUE(world.RunUntil([] { return Logged("OnFailedToConnect:21"); }, {&server}));
    EXPECT_EQ(quiet.CountContaining("We preset an RSA public key which does not match"), 1u);
    // The server has not even seen a new connection: the client gave up before completing its
    // side.
    EXPECT_FALSE(server.Has(kNetNewIncomingConnection));
    EXPECT_EQ(world.manager.GetPeerType(), kNetworkDisconnected);

    // The key it expects lets it in.
    world.manager.Disconnect(0);
    RawPeer trusted;
    ASSERT_TRUE(trusted.peer->InitializeSecurity());
    world.manager.GetPeer().SetRemotePublicKey(trusted.peer->GetPublicKey().data());
    ASSERT_EQ(world.manager.Connect("127.0.0.1", trusted.Address().port, ""), 0);
    ASSERT_TRUE(world.RunUntil([&] { return trusted.Has(131); }, {&trusted}));
}

TEST(NetworkManagerHandshake, OnlyTheServerInitialisesAClient)
{
    NetworkTestWorld world;
    RawPeer server;
    ASSERT_EQ(world.manager.Connect("127.0.0.1", server.Address().port, ""), 0);
    ASSERT_TRUE(world.RunUntil([&] { return server.Has(131); }, {&server}));
    // A server peer that forges a relayed message is not trusted without the proxy setting.
    NetBitStream relayed;
    // A relayed message is the byte 135, the address it claims to come from, and then the inner
    // message. Here that is a handshake request, which would add a player if it were taken.
    relayed.Write(uint8_t(135));
    SystemAddress forged;
    forged.SetBinaryAddress("10.0.0.9");
    forged.port = 1;
    forged.Write(relayed);
    relayed.Write(uint8_t(131));
    relayed.Write(int32_t(1));
    relayed.Write(int32_t(1));
    server.target = world.manager.GetPeer().GetInternalID();
    server.Send(relayed);
    LogCapture quiet;
    ASSERT_TRUE(world.RunUntil([&] { return quiet.CountContaining("not the configured proxy") > 0; }, {&server}));
    EXPECT_EQ(world.manager.GetPlayerCount(), 0);
}

TEST(NetworkManagerHandshake, BatchRequestsAreCappedPerPlayer)
{
    NetworkTestWorld world;
    ASSERT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
    RawPeer client;
    ASSERT_TRUE(world.JoinAsClient(client));
    LogCapture quiet;
    NetBitStream none;
    // The client already holds two batches, so all but two of these requests bring it up to the
    // limit. The stream is ordered, so the last two are the ones refused.
    for (uint32_t i = 0; i < NetworkManager::kMaximumBatchesPerPlayer; ++i)
        client.peer->RPC("__RPCRequestViewIDBatch", &none, kNetHighPriority, kNetReliableOrdered, 0, client.target, false, nullptr);
    ASSERT_TRUE(world.RunUntil([&] { return quiet.CountContaining("the batch limit is reached") == 2; }, {&client}));
    // Two came with the initialisation; the rest up to the cap were granted.
    EXPECT_EQ(world.manager.GetViewIDAllocator().GetAssignedBatchCount(), 1u + NetworkManager::kMaximumBatchesPerPlayer);
}

TEST(NetworkManagerHandshake, APendingNatConnectTakesOnlyTheTargetsAddresses)
{
    NetworkTestWorld world;
    // The peer is started directly, without a server or a connect, so that packets can be handed
    // to the manager by hand and nothing else opens a connection.
    ASSERT_TRUE(world.manager.GetPeer().Startup(2, 0, 0, "127.0.0.1"));
    SystemAddress target, stranger;
    target.SetBinaryAddress("127.0.0.1"), target.port = 40001;
    // The two addresses differ only in their port, so a comparison of the host alone would let the
    // stranger through.
    stranger.SetBinaryAddress("127.0.0.1"), stranger.port = 40002;
    world.manager.SetNATConnectPending({target});
    LogCapture quiet;
    // The stranger's pong goes in first, while the connect is still pending. After the target's
    // pong a refusal could just as well mean that nothing was awaited any more.
    for (const SystemAddress& from : {stranger, target})
    {
        NetPacket pong;
        pong.systemAddress = from;
        pong.bytes = {kNetPong, 0, 0, 0, 0, 0, 0, 0, 0};
        world.manager.ProcessReceivedPacket(pong);
    }
    EXPECT_FALSE(world.manager.GetPeer().IsConnected(stranger, true));
    // No peer of this test listens on the target's port, so the connection cannot be complete.
    // Passing true makes an attempt that is still under way count.
    EXPECT_TRUE(world.manager.GetPeer().IsConnected(target, true));
}

TEST(NetworkManagerHandshake, TheConfiguredProxyRegistersRelayedClientsAndReportsItsRelayPort)
{
    NetworkTestWorld world;
    RawPeer proxy;
    // The proxy's password matches the one given to the manager below, so the 136 request can only
    // arrive if the manager connects with it.
    proxy.peer->SetIncomingPassword("relay", 5);
    // All three proxy settings come before InitializeServer, which starts the connection to the
    // proxy.
    world.manager.SetUseProxy(true);
    world.manager.SetProxyAddress(proxy.Address());
    world.manager.SetProxyPassword("relay");
    // The server connects to its proxy and asks it for a relay port.
    ASSERT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
    // Nobody joins through JoinAsClient here, so the proxy's target is set by hand before its
    // first Send.
    proxy.target = world.manager.GetPeer().GetInternalID();
    ASSERT_TRUE(world.RunUntil([&] { return proxy.Has(136); }, {&proxy}));
    {
        const auto request = proxy.Of(136).front();
        NetBitStream in(request.data(), request.size());
        int32_t one = 0;
        in.IgnoreBits(8);
        ASSERT_TRUE(in.Read(one));
        EXPECT_EQ(one, 1);
    }

    // No peer sits at this address. It only names the client to the server, and the answer has to
    // go back to the proxy, wrapped in 134 with this address in front.
    SystemAddress source;
    source.SetBinaryAddress("10.1.2.3");
    source.port = 5000;
    NetBitStream relayed;
    relayed.Write(uint8_t(135));
    source.Write(relayed);
    relayed.Write(uint8_t(131));
    relayed.Write(int32_t(2)); // proxy version
    relayed.Write(int32_t(1)); // protocol version
    proxy.Send(relayed);
    ASSERT_TRUE(world.RunUntil([&] { return proxy.Has(134); }, {&proxy}));
    const auto reply = proxy.Of(134).front();
    NetBitStream in(reply.data(), reply.size());
    in.IgnoreBits(8);
    SystemAddress to;
    uint8_t inner = 0;
    ASSERT_TRUE(to.Read(in) && in.Read(inner));
    EXPECT_EQ(to, source);
    // Behind the address stands an ordinary 129, so a relayed client goes through the same
    // handshake as a direct one.
    EXPECT_EQ(inner, 129);
    ASSERT_NE(world.manager.FindPlayer(source), nullptr);
    EXPECT_EQ(world.manager.FindPlayer(source)->relayed, 1);

    // A relayed message for an address the proxy never registered is not taken.
    SystemAddress stranger = source;
    // Same host, next port: players are told apart by the full address, so this one is unknown
    // although its host has a registered client.
    stranger.port = 5001;
    NetBitStream forged;
    forged.Write(uint8_t(135));
    stranger.Write(forged);
    // 19 is the id of a disconnection notification.
    forged.Write(uint8_t(19));
    proxy.Send(forged);
    LogCapture quiet;
    ASSERT_TRUE(world.RunUntil([&] { return quiet.CountContaining("which is not a proxied client") == 1; }, {&proxy}));

    // Both answers to the 136 request share one layout: the id, an int32 and a 16-bit port. They
    // are sent in order, so 0 is handled before 777 and the relay port kept at the end is 777.
    for (uint16_t port : {uint16_t(0), uint16_t(777)})
    {
        NetBitStream init;
        init.Write(uint8_t(136));
        init.Write(int32_t(3));
        init.Write(port);
        proxy.Send(init);
    }
    ASSERT_TRUE(world.RunUntil([] { return Logged("OnServerInitialized:-2"); }, {&proxy}));
    EXPECT_TRUE(Logged("OnServerInitialized:-1"));
    EXPECT_EQ(world.manager.GetRelayPort(), 777);
}
