// The master-server client, the connection tester, pings and the host's addresses, against peers on
// 127.0.0.1 that stand in for the services.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/Testing/NetworkTestWorld.h"

namespace
{
bool LoggedMessage(const std::string& entry)
{
    const auto& log = NetworkMessageLog();
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// Builds a host list reply with one row per address blob. Cell indexes follow the column order, so
// cell 9 is "IP address"; column types 0, 1 and 2 go with number, text and blob cells. Cells not
// set here, such as the comment, stay empty. The caller owns the packet and must delete it.
NetPacket* HostListReply(const std::vector<std::vector<uint8_t>>& addressBlobs)
{
    NetTable table;
    const char* names[] = {"a", "b", "c", "d", "NAT", "Game name", "Connected players", "Player limit",
                           "Password protected", "IP address", "Port", "Comment", "__GUID"};
    const int types[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
    for (int i = 0; i < 13; ++i)
        table.columns.push_back({names[i], types[i]});
    for (const auto& blob : addressBlobs)
    {
        NetTable::Row row;
        row.cells.resize(13);
        row.cells[5].Set(std::string("Maze"));
        row.cells[6].Set(2.0);
        row.cells[7].Set(9.0);
        row.cells[8].Set(1.0);
        row.cells[9].SetBlob(blob.data(), blob.size());
        row.cells[10].Set(25000.0);
        row.cells[12].Set(std::string("123"));
        table.rows.push_back(row);
    }
    NetBitStream s;
    s.Write(uint8_t(kNetDatabaseQueryReply));
    table.Serialize(s);
    auto* p = new NetPacket;
    // The bytes are copied because the stream ends with this function.
    p->bytes.assign(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
    return p;
}
} // namespace

TEST(NetworkServices, AServerRegistersWithTheMasterServerAndHostsAreListed)
{
    NetworkTestWorld world;
    RawPeer masterServer;
    LightweightDatabaseServer database;
    masterServer.peer->AttachPlugin(&database);
    world.master.SetMasterServerAddress(masterServer.Address());
    world.manager.SetIncomingPassword("maze");
    ASSERT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
    world.master.RegisterHost("corlith", "Maze", "hello");
    ASSERT_TRUE(world.RunUntil([] { return LoggedMessage("OnMasterServerEvent:3"); }, {&masterServer}));
    EXPECT_GE(world.master.GetRowID(), 1);
    const NetCell* cells = world.master.GetCells();
    // These cells start at the game name, five columns into the HostListReply layout, but at index
    // 1: the port is column 10 there and cell 6 here. The limit of 4 clients appears as 5 because
    // the host is counted too.
    EXPECT_EQ(cells[1].text, "Maze");
    EXPECT_EQ(cells[2].number, 1.0) << "no clients, plus this host";
    EXPECT_EQ(cells[3].number, 5.0);
    EXPECT_EQ(cells[4].number, 1.0);
    EXPECT_EQ(cells[6].number, double(world.manager.GetPort()));
    EXPECT_FALSE(world.master.UpdateCells()) << "nothing changed";

    // Another registration within two seconds is ignored.
    world.master.RegisterHost("corlith", "Other", "");
    EXPECT_EQ(world.master.GetCells()[1].text, "Maze");

    LogCapture quiet;
    world.master.QueryHostList("corlith");
    ASSERT_TRUE(world.RunUntil([] { return LoggedMessage("OnMasterServerEvent:4"); }, {&masterServer}));
    char addresses[10][16];
    // On a machine with no address but loopback the host is not listed at all, so the expected
    // count depends on where the test runs.
    const bool hasAddress = GetInternalIPAddresses(addresses) > 0;
    ASSERT_EQ(world.master.GetHostList().size(), hasAddress ? 1u : 0u);
    if (hasAddress)
    {
        const HostData& host = world.master.GetHostList()[0];
        EXPECT_EQ(host.gameName, "Maze");
        EXPECT_EQ(host.comment, "hello");
        EXPECT_EQ(host.port, int(world.manager.GetPort()));
        EXPECT_TRUE(host.passwordProtected);
        EXPECT_EQ(host.guid, world.manager.GetPeer().GetMyGUID().ToString());
    }
    // Locals are destroyed in reverse order, so database goes before masterServer; detaching first
    // keeps the peer from holding a dead plugin.
    masterServer.peer->DetachPlugin(&database);
}

TEST(NetworkServices, AHostListWithADamagedAddressBlobKeepsTheHostWithoutAddresses)
{
    NetworkTestWorld world;
    // Addresses sit in 16-byte slots padded with zeros. 32 bytes make two full slots; 40 leave 8
    // over, so that blob is rejected whole and its first address is not kept either.
    std::vector<uint8_t> two(32, 0), forty(40, 0);
    std::memcpy(two.data(), "10.0.0.1", 8);
    std::memcpy(two.data() + 16, "10.0.0.2", 8);
    std::memcpy(forty.data(), "10.0.0.3", 8);
    NetPacket* reply = HostListReply({two, forty});
    LogCapture quiet;
    world.master.ProcessPacket(*reply);
    delete reply;
    ASSERT_EQ(world.master.GetHostList().size(), 2u);
    EXPECT_EQ(world.master.GetHostList()[0].IP, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_TRUE(world.master.GetHostList()[1].IP.empty());
    EXPECT_EQ(quiet.CountContaining("Malformed data inside IP information packet. Size was 40"), 1u);
    EXPECT_TRUE(LoggedMessage("OnMasterServerEvent:4"));
}

TEST(NetworkServices, TheConnectionTesterReportsNatTypeAndReachability)
{
    struct Case
    {
        int kind;
        // Kind 1 reaches its status without a reply from the test; kind 2 gets there after the
        // tester's 254.
        int status;
    } cases[] = {{1, 2}, {2, 3}};
    for (const Case& c : cases)
    {
        NetworkTestWorld world;
        RawPeer tester;
        world.manager.SetConnectionTesterAddress(tester.Address());
        world.manager.StartConnectionTest(c.kind);
        bool answered = false;
        ASSERT_TRUE(world.RunUntil(
            [&] {
                // The reachability test asks with 253 and the port; this tester answers 254.
                if (tester.Has(253) && !answered)
                {
                    NetBitStream reply;
                    reply.Write(uint8_t(254));
                    // Sent as a broadcast, so no address of the connected side is needed. If the
                    // send fails, answered stays false and the next pass tries again.
                    answered = tester.peer->Send(reply, kNetHighPriority, kNetReliable, 0, kUnassignedSystemAddress, true);
                }
                return world.manager.GetConnectionTesterStatus() == c.status;
            },
            {&tester}))
            << c.kind;
        EXPECT_EQ(answered, c.kind != 1);
    }
}

TEST(NetworkServices, ATestWithoutAnswerTimesOutOnce)
{
    SystemAddress nowhere;
    nowhere.SetBinaryAddress("127.0.0.1");
    nowhere.port = 9; // nothing answers there
    ConnectionTester tester(nowhere, 2);
    // Moves the test past its time limit without waiting. The first Update logs the timeout; the
    // second returns -2 again but adds no message.
    tester.AgeTest(61);
    LogCapture quiet;
    EXPECT_EQ(tester.Update(), -2);
    EXPECT_EQ(tester.Update(), -2);
    EXPECT_EQ(quiet.CountContaining("Timeout during connection test"), 1u);
}

TEST(NetworkServices, HostAddressesSkipLoopbackAndTheChecksumFolds)
{
    // A dotted IPv4 address takes at most 15 characters, plus the terminator.
    char addresses[10][16];
    const int count = GetInternalIPAddresses(addresses);
    ASSERT_LE(count, 10);
    for (int i = 0; i < count; ++i)
        EXPECT_STRNE(addresses[i], "127.0.0.1");

    uint8_t echo[64] = {8, 0};
    std::memset(echo + 4, 'X', 55);
    // The checksum field, bytes 2 and 3, must still be zero here. Summing again with the result
    // stored in it then gives zero.
    const uint16_t sum = InternetChecksum(echo, sizeof(echo));
    std::memcpy(echo + 2, &sum, 2);
    EXPECT_EQ(InternetChecksum(echo, sizeof(echo)), 0) << "a packet with its checksum sums to zero";
    // The odd last byte is summed as if a zero followed it. On a little-endian machine 0xFFFF +
    // 0x0001 = 0x10000, the carry folds back to 0x0001, and the complement is 0xFFFE.
    const uint8_t odd[3] = {0xFF, 0xFF, 0x01};
    EXPECT_EQ(InternetChecksum(odd, 3), uint16_t(~uint16_t(0x0001)));
}

TEST(NetworkServices, APingOfLoopbackAnswers)
{
    // Opened only to learn whether the system permits ICMP datagram sockets; a refusal skips the
    // test instead of failing it.
    const int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (probe < 0)
        GTEST_SKIP() << "this process may not open an ICMP socket, so pings are not measured here";
    close(probe);
    NetworkTestWorld world;
    PingTime* ping = world.manager.QueuePing("127.0.0.1");
    ASSERT_TRUE(world.RunUntil([&] { return ping->IsDone(); }));
    // The time is read before Release, after which this pointer must not be used. Zero passes,
    // since loopback can answer in less than one unit of time.
    EXPECT_GE(ping->GetTime(), 0);
    ping->Release();
}
