// Two peers in this process over real sockets on 127.0.0.1, on ports the system picks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/NetKit/NetBitStream.h"
#include "Platform/NetKit/NetPeer.h"
#include "Platform/NetKit/NetPlugins.h"

namespace
{
// A server and a client with the messages each has received. A test starts something on one peer,
// then calls PumpUntil with a condition on these lists; the peers make progress through the
// Receive calls in Drain. Messages stay in the lists until a test clears them, so indexes such as
// serverGot[1] count from the start of the connection.
struct PeerPair
{
    NetPeer* server = NetPeer::Create();
    NetPeer* client = NetPeer::Create();
    std::vector<std::vector<uint8_t>> serverGot, clientGot;
    // Beside serverGot: which carried a kit event's id from the peer.
    std::vector<bool> serverGotMarked;

    PeerPair()
    {
        // EXPECT is used because an ASSERT macro returns from the function, which GoogleTest does
        // not support in a constructor.
        EXPECT_TRUE(server->Startup(4, 0, 0, "127.0.0.1"));
        EXPECT_TRUE(client->Startup(1, 0, 0, "127.0.0.1"));
    }
    ~PeerPair()
    {
        NetPeer::Destroy(client);
        NetPeer::Destroy(server);
    }
    // The port really bound, read back because the system chose it.
    uint16_t Port() const { return server->GetInternalID().port; }
    void Drain(NetPeer* peer, std::vector<std::vector<uint8_t>>& got)
    {
        // Takes packets until Receive returns null, so one call empties the peer's queue.
        while (NetPacket* p = peer->Receive())
        {
            // The bytes are copied before the packet is handed back below; nothing may refer to
            // the packet after that.
            got.push_back(p->bytes);
            // Keeps serverGotMarked the same length as serverGot, so index i speaks of the same
            // message in both. The client's messages have no such list.
            if (peer == server)
                serverGotMarked.push_back(p->carriesKitEventID);
            peer->DeallocatePacket(p);
        }
    }
    // Pumps both peers until the condition holds (bounded, so a broken peer fails instead of hanging).
    bool PumpUntil(const std::function<bool()>& done)
    {
        // At most 20000 rounds with a sleep of 1 ms after each, so a failure takes 20 seconds or
        // more to show. Both peers are drained before the condition is tested, so even a condition
        // that is true at once gives each peer one turn.
        for (int i = 0; i < 20000; ++i)
        {
            Drain(server, serverGot);
            Drain(client, clientGot);
            if (done())
                return true;
            NetSleep(1);
        }
        return false;
    }
    // Looks at the first byte alone. A message behind a time stamp is therefore found under
    // kNetTimestamp, not under the id that follows the stamp.
    static bool Has(const std::vector<std::vector<uint8_t>>& got, uint8_t id)
    {
        for (const auto& b : got)
            if (!b.empty() && b[0] == id)
                return true;
        return false;
    }
    // True means that the attempt has begun, not that it succeeded: it is returned for a wrong
    // password too. The outcome arrives later as the first message in clientGot.
    bool Connect(const char* password)
    {
        return client->Connect("127.0.0.1", Port(), password, int(std::strlen(password)));
    }
};

// These are globals because an RPC handler is a plain function pointer and has no test object to
// write to. A test must clear the list before it counts calls.
std::vector<std::string> gRpcNamesSeen;
uint32_t gRpcValue = 0;
// Wraps the argument bits in a stream of its own and reads one uint32_t, so it suits calls whose
// argument is exactly that.
void RecordRpc(NetRPCParameters* p)
{
    gRpcNamesSeen.push_back(p->functionName);
    NetBitStream s;
    s.SetDataBits(p->input, p->numberOfBitsOfData);
    s.Read(gRpcValue);
}
} // namespace

TEST(NetPeer, TheHandshakeChecksThePasswordWithoutSendingIt)
{
    // The server lets a client in only when both passwords are equal, and two empty ones count as
    // equal. An empty password sent to a server that has one is refused in the same way as a wrong
    // one.
    struct Case
    {
        const char* serverPassword;
        const char* clientPassword;
        uint8_t clientEvent;
    } cases[] = {{"", "", kNetConnectionRequestAccepted},
                 {"secret", "secret", kNetConnectionRequestAccepted},
                 {"secret", "wrong", kNetInvalidPassword},
                 {"secret", "", kNetInvalidPassword}};
    for (const Case& c : cases)
    {
        PeerPair pair;
        pair.server->SetIncomingPassword(c.serverPassword, int(std::strlen(c.serverPassword)));
        ASSERT_TRUE(pair.Connect(c.clientPassword));
        ASSERT_TRUE(pair.PumpUntil([&] { return !pair.clientGot.empty(); })) << c.clientPassword;
        EXPECT_EQ(pair.clientGot[0][0], c.clientEvent) << c.serverPassword << "/" << c.clientPassword;
        const bool accepted = c.clientEvent == kNetConnectionRequestAccepted;
        if (accepted)
        {
            // Each side learns of the connection through its own message, and the client's may
            // come first. The server's is awaited before its view of the client is checked.
            ASSERT_TRUE(pair.PumpUntil([&] { return PeerPair::Has(pair.serverGot, kNetNewIncomingConnection); }));
            EXPECT_EQ(pair.server->GetGuidFromSystemAddress(pair.client->GetInternalID()), pair.client->GetMyGUID());
        }
        EXPECT_EQ(pair.server->NumberOfConnections(), accepted ? 1u : 0u);
    }
}

// A client that expects a server's key gives up with 21 on any other (or none), before it answers.
TEST(NetPeer, AServerPresentingAnotherKeyEndsTheConnectWith21)
{
    uint8_t privateKey[NetPeer::kKeyBytes];
    // A fixed pattern of 1, 8, 15 and so on, cut to a byte, so that each run uses the same key.
    for (size_t i = 0; i < sizeof privateKey; ++i)
        privateKey[i] = uint8_t(i * 7 + 1);
    NetPeer* keyHolder = NetPeer::Create();
    ASSERT_TRUE(keyHolder->InitializeSecurity(privateKey));
    // The vector is the test's own, so it outlives keyHolder and serves as the expected key in the
    // cases below.
    const std::vector<uint8_t> known = keyHolder->GetPublicKey();
    ASSERT_EQ(known.size(), NetPeer::kKeyBytes);
    ASSERT_TRUE(keyHolder->InitializeSecurity(privateKey));
    EXPECT_EQ(keyHolder->GetPublicKey(), known) << "a stored key gives the same identity";
    NetPeer::Destroy(keyHolder);

    // kNone leaves the server without a key, kKnown gives it the one the client may expect, and
    // kFresh passes null to InitializeSecurity, after which the server presents some other key.
    enum ServerKey { kNone, kKnown, kFresh };
    struct Case
    {
        ServerKey serverKey;
        // A client that expects nothing accepts a server with or without a key. One that expects
        // the known key accepts that key alone.
        bool clientExpects;
        uint8_t clientEvent;
    } cases[] = {{kKnown, true, kNetConnectionRequestAccepted},
                 {kKnown, false, kNetConnectionRequestAccepted},
                 {kFresh, true, kNetRSAPublicKeyMismatch},
                 {kNone, true, kNetRSAPublicKeyMismatch},
                 {kNone, false, kNetConnectionRequestAccepted}};
    for (const Case& c : cases)
    {
        PeerPair pair;
        if (c.serverKey != kNone)
        {
            ASSERT_TRUE(pair.server->InitializeSecurity(c.serverKey == kKnown ? privateKey : nullptr));
        }
        // Set before the connect, so that the handshake has something to compare with.
        if (c.clientExpects)
            pair.client->SetRemotePublicKey(known.data());
        // The password is right in each case, which leaves the key as the one reason for a
        // refusal.
        pair.server->SetIncomingPassword("secret", 6);
        ASSERT_TRUE(pair.Connect("secret"));
        ASSERT_TRUE(pair.PumpUntil([&] { return !pair.clientGot.empty(); }));
        EXPECT_EQ(pair.clientGot[0][0], c.clientEvent) << int(c.serverKey) << "/" << c.clientExpects;
        const bool accepted = c.clientEvent == kNetConnectionRequestAccepted;
        // That something does not happen cannot be awaited, so both peers run for 50 more rounds
        // with 2 ms between them, about 100 ms, to let a late message show itself.
        if (!accepted)
        {
            // The refused server never counts the connection, and the client keeps none.
            for (int i = 0; i < 50; ++i)
                pair.PumpUntil([] { return true; }), NetSleep(2);
            EXPECT_FALSE(PeerPair::Has(pair.serverGot, kNetNewIncomingConnection));
            EXPECT_EQ(pair.client->NumberOfConnections(), 0u);
        }
        // The outcome is reported once: a mismatch is not followed by a second event such as a
        // failed attempt or a lost connection.
        EXPECT_EQ(pair.clientGot.size(), 1u);
    }
}

TEST(NetPeer, BannedAndFullServersRefuseAndAFailedConnectIsReported)
{
    {
        PeerPair pair;
        pair.server->AddToBanList("127.0.0.1");
        // The connect still starts for a banned address. The refusal is the server's answer and
        // arrives as a message.
        ASSERT_TRUE(pair.Connect(""));
        ASSERT_TRUE(pair.PumpUntil([&] { return !pair.clientGot.empty(); }));
        EXPECT_EQ(pair.clientGot[0][0], kNetConnectionBanned);
    }
    {
        PeerPair pair;
        pair.server->SetMaximumIncomingConnections(0);
        ASSERT_TRUE(pair.Connect(""));
        ASSERT_TRUE(pair.PumpUntil([&] { return !pair.clientGot.empty(); }));
        EXPECT_EQ(pair.clientGot[0][0], kNetNoFreeIncomingConnections);
    }
    {
        // Nobody listens on the port of a peer that was shut down.
        PeerPair pair;
        // Noted while the server is still running, since the connect below needs it after the
        // shutdown.
        const uint16_t port = pair.Port();
        pair.server->Shutdown(0);
        // The last two arguments, 2 and 100, limit the attempt to about 200 ms, so the failure is
        // reported soon.
        ASSERT_TRUE(pair.client->Connect("127.0.0.1", port, "", 0, 0, 2, 100));
        ASSERT_TRUE(pair.PumpUntil([&] { return !pair.clientGot.empty(); }));
        EXPECT_EQ(pair.clientGot[0][0], kNetConnectionAttemptFailed);
    }
}

// The connect's short give-up time is for the handshake alone: a server that stalls for several times
// that once connected (a long frame) finds its client still there.
TEST(NetPeer, AConnectionOutlivesAStallLongerThanItsConnectAttempts)
{
    PeerPair pair;
    ASSERT_TRUE(pair.client->Connect("127.0.0.1", pair.Port(), "", 0, 0, 2, 100));
    ASSERT_TRUE(pair.PumpUntil([&] { return PeerPair::Has(pair.clientGot, kNetConnectionRequestAccepted); }));
    ASSERT_TRUE(pair.PumpUntil([&] { return PeerPair::Has(pair.serverGot, kNetNewIncomingConnection); }));
    // Sent while the server is idle, so it has to wait out the stall and still arrive.
    const uint8_t message[] = {130, 1};
    ASSERT_TRUE(pair.client->Send(message, sizeof message, kNetHighPriority, kNetReliableOrdered, 0,
                                  pair.server->GetInternalID(), false));
    // Only the client runs for 1.5 s, seven times the 200 ms its connect would wait.
    for (int i = 0; i < 150; ++i)
    {
        // Draining one peer only leaves the server without a turn, while the client keeps running
        // and has every chance to notice the silence.
        pair.Drain(pair.client, pair.clientGot);
        NetSleep(10);
    }
    // The notice of the new connection is the first entry and the message the second.
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.serverGot.size() >= 2; }));
    EXPECT_EQ(pair.serverGot.back()[0], 130);
    EXPECT_FALSE(PeerPair::Has(pair.clientGot, kNetConnectionLost));
    EXPECT_EQ(pair.client->NumberOfConnections(), 1u);
}

TEST(NetPeer, MessagesRpcsAndPingsTravelAndACloseWithNoticeGives19)
{
    PeerPair pair;
    ASSERT_TRUE(pair.Connect(""));
    ASSERT_TRUE(pair.PumpUntil([&] { return PeerPair::Has(pair.serverGot, kNetNewIncomingConnection); }));
    const SystemAddress clientAddress = pair.client->GetInternalID();
    const SystemAddress serverAddress = pair.server->GetInternalID();

    NetBitStream message;
    message.Write(uint8_t(130));
    message.Write(uint32_t(42));
    // The same message goes out at two priorities, so the two copies can be compared without
    // caring which came first.
    for (NetPriority p : {kNetSystemPriority, kNetLowPriority})
        EXPECT_TRUE(pair.client->Send(message, p, kNetReliableOrdered, 0, serverAddress, false));
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.serverGot.size() >= 3; }));
    EXPECT_EQ(pair.serverGot[1], pair.serverGot[2]);
    // One byte of id and four of the number.
    EXPECT_EQ(pair.serverGot[1].size(), 5u);

    pair.server->RegisterRPC("Hello", &RecordRpc);
    NetBitStream args;
    args.Write(uint32_t(7));
    const uint64_t stamp = 1234;
    // The call carries a time stamp, yet the received message still begins with kNetRPC, as
    // checked below, and not with kNetTimestamp.
    ASSERT_TRUE(pair.client->RPC("Hello", &args, kNetHighPriority, kNetReliableOrdered, 0, serverAddress, false, &stamp));
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.serverGot.size() >= 4; }));
    EXPECT_EQ(pair.serverGot[3][0], kNetRPC);
    gRpcNamesSeen.clear();
    // A received call is an ordinary message until it is passed to HandleRPCPacket, which runs the
    // handler before it returns. Null means success; anything else is the reason for the refusal.
    EXPECT_EQ(pair.server->HandleRPCPacket(pair.serverGot[3].data(), pair.serverGot[3].size(), clientAddress), nullptr);
    ASSERT_EQ(gRpcNamesSeen.size(), 1u);
    EXPECT_EQ(gRpcValue, 7u);
    // An unregistered name and a damaged message are refused with a reason.
    pair.server->UnregisterRPC("Hello");
    EXPECT_NE(pair.server->HandleRPCPacket(pair.serverGot[3].data(), pair.serverGot[3].size(), clientAddress), nullptr);
    EXPECT_NE(pair.server->HandleRPCPacket(pair.serverGot[3].data(), 3, clientAddress), nullptr);

    ASSERT_TRUE(pair.client->Ping(serverAddress));
    ASSERT_TRUE(pair.PumpUntil([&] { return PeerPair::Has(pair.clientGot, kNetPong); }));

    // With true the other side is told. The side that closes gets no notification of its own,
    // which the check on clientGot confirms.
    pair.client->CloseConnection(serverAddress, true);
    ASSERT_TRUE(pair.PumpUntil([&] { return PeerPair::Has(pair.serverGot, kNetDisconnectionNotification); }));
    EXPECT_FALSE(PeerPair::Has(pair.clientGot, kNetDisconnectionNotification));
    EXPECT_EQ(pair.server->NumberOfConnections(), 0u);
}

// A peer's data never passes for an event of the connection: a client that sends the ids of a failed
// connect or of its own departure stays connected, and the server gets each marked as carrying a kit
// event's id (for its receiver to report), in order among the peer's other data.
TEST(NetPeer, DataFromAPeerCarryingTheKitsEventIdsIsMarkedAndNeverAnEvent)
{
    PeerPair pair;
    ASSERT_TRUE(pair.Connect(""));
    ASSERT_TRUE(pair.PumpUntil([&] { return PeerPair::Has(pair.serverGot, kNetNewIncomingConnection); }));
    const SystemAddress serverAddress = pair.server->GetInternalID();
    // Both lists are cleared together so that they stay in step and index 0 is the first message
    // sent below.
    pair.serverGot.clear();
    pair.serverGotMarked.clear();

    // Created before the sends, so that the count at the end covers whatever they cause to be
    // logged.
    LogCapture log;
    std::vector<std::vector<uint8_t>> sent;
    // Runs parallel to sent: each message pushed there needs its expected mark pushed here.
    std::vector<bool> marked;
    for (uint8_t id : {0, 1, 2, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 28, 69, 70, 71, 72, 73, 74, 108, 126})
        sent.push_back({id}), marked.push_back(true);
    // More bytes behind the id do not change the verdict. In the stamped message below, the time's
    // last bytes 4 and 210 make 4 * 256 + 210 = 1234, and the id looked at is the one after the
    // time.
    sent.push_back({kNetDisconnectionNotification, 1, 2, 3}), marked.push_back(true);
    // behind a time stamp: byte 27, a 64-bit time, then the id
    sent.push_back({kNetTimestamp, 0, 0, 0, 0, 0, 0, 4, 210, kNetConnectionLost}), marked.push_back(true);
    // What a peer does send below 127: remote calls, the table database's requests, stamped engine data.
    for (const std::vector<uint8_t>& bytes : std::vector<std::vector<uint8_t>>{
             {kNetRPC, 0}, {kNetDatabaseQuery}, {kNetTimestamp, 0, 0, 0, 0, 0, 0, 4, 210, 127}, {130, 0, 0, 0, 42}})
        sent.push_back(bytes), marked.push_back(false);
    // Reliable ordered sends on a single channel, which is what allows the whole lists to be
    // compared by position.
    for (const auto& bytes : sent)
        ASSERT_TRUE(pair.client->Send(bytes.data(), bytes.size(), kNetHighPriority, kNetReliableOrdered, 0,
                                      serverAddress, false));
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.serverGot.size() >= sent.size(); }));
    EXPECT_EQ(pair.serverGot, sent) << "in order, each once";
    EXPECT_EQ(pair.serverGotMarked, marked);

    EXPECT_EQ(pair.server->NumberOfConnections(), 1u);
    // The messages included the ids of a departure and of a lost connection, and the server still
    // counts the client as connected.
    EXPECT_TRUE(pair.server->IsConnected(pair.client->GetInternalID()));
    EXPECT_EQ(log.Count(), 0u) << "the receiver reports them";
}

TEST(NetPeer, TheDatabaseStandInKeepsRowsPerOwnerAndAnswersQueries)
{
    PeerPair pair;
    LightweightDatabaseServer database;
    LightweightDatabaseClient client;
    pair.server->AttachPlugin(&database);
    pair.client->AttachPlugin(&client);
    ASSERT_TRUE(pair.Connect(""));
    ASSERT_TRUE(pair.PumpUntil([&] { return PeerPair::Has(pair.clientGot, kNetConnectionRequestAccepted); }));
    const uint8_t version[3] = {2, 0, 0};
    const SystemAddress server = pair.server->GetInternalID();
    // No row has been stored yet, so the table does not exist and the query is answered with an
    // unknown-table message. The first UpdateRow below brings the table into being.
    client.QueryTable(version, "Maze", server);
    ASSERT_TRUE(pair.PumpUntil([&] { return PeerPair::Has(pair.clientGot, kNetDatabaseUnknownTable); }));

    NetCell cells[2];
    cells[0].columnName = "Game name";
    cells[0].Set(std::string("first"));
    cells[1].columnName = "Port";
    cells[1].Set(25000.0);
    client.UpdateRow(version, "Maze", 1, false, 0, cells, 2, server);
    // The row's identifier is the server's answer to the update, so waiting for it makes sure the
    // row is stored before the next query.
    ASSERT_TRUE(pair.PumpUntil([&] { return PeerPair::Has(pair.clientGot, kNetDatabaseRowIdentifier); }));
    client.QueryTable(version, "Maze", server);
    ASSERT_TRUE(pair.PumpUntil([&] { return PeerPair::Has(pair.clientGot, kNetDatabaseQueryReply); }));
    // A reference into clientGot: pumping again while it is in use could grow the list and leave
    // it dangling.
    const auto& reply = pair.clientGot.back();
    NetBitStream in(reply.data(), reply.size());
    // Skips the message id, so that the table's own data comes next.
    in.IgnoreBits(8);
    NetTable table;
    ASSERT_TRUE(table.Deserialize(in));
    ASSERT_EQ(table.rows.size(), 1u);
    // The two columns sent are surrounded by the database's own: four before them, so the sent
    // cells are at 4 and 5, and one after them, at 6, with the GUID of the peer that owns the row.
    ASSERT_EQ(table.columns.size(), 7u);
    EXPECT_EQ(table.rows[0].cells[4].text, "first");
    EXPECT_EQ(table.rows[0].cells[5].number, 25000.0);
    EXPECT_EQ(table.rows[0].cells[6].text, pair.client->GetMyGUID().ToString());
    // The plugins were declared after the pair and are destroyed before it, so they are detached
    // while both they and the peers still exist.
    pair.client->DetachPlugin(&client);
    pair.server->DetachPlugin(&database);
}
