/*
 * Finds out through a remote tester how this host can be reached, and adds helpers for pings,
 * checksums, local IPv4 addresses and default hosts. The constructor only begins connecting;
 * repeated calls to Update drain the peer's packets, start the test once connected and turn the
 * answer into a status. A finished test has m_TestKind 0, after which Update just returns the
 * stored status. Pings run separately: PingThread runs PingTime::Run on its own thread, and the
 * record's mutex guards the result and the reference count shared with other threads.
 */
#include "Runtime/Networking/ConnectionTester.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Platform/NetKit/NetBitStream.h"
#include "Platform/NetKit/NetPeer.h"

namespace
{
// Turns the detector's code into the status Update returns, for example 2 into 8. Anything outside
// 0 to 4 gives -2, the same status as a failed test.
int MapNatType(int type)
{
    switch (type)
    {
    case 0: return 2;
    case 1: return 7;
    case 2: return 8;
    case 3: return 5;
    case 4: return 6;
    default: return -2;
    }
}
} // namespace

ConnectionTester::ConnectionTester(const SystemAddress& testerAddress, int testKind)
    : m_TestKind(testKind), m_TesterAddress(testerAddress), m_StartTime(time(nullptr))
{
    m_Peer = NetPeer::Create();
    m_Peer->AttachPlugin(&m_NatPunchthrough);
    m_Peer->AttachPlugin(&m_NatTypeDetection);
    // Success here means only that the attempt has begun; its outcome arrives later as a packet in
    // Update.
    if (m_Peer->Startup(1, 30, 0) &&
        m_Peer->Connect(testerAddress.ToString(false).c_str(), testerAddress.port, "", 0))
        return;
    m_Status = -2;
    m_TestKind = 0;
}

ConnectionTester::~ConnectionTester()
{
    // The plugins are members of this object, so the peer must let go of them before either side
    // is destroyed.
    m_Peer->DetachPlugin(&m_NatTypeDetection);
    m_Peer->DetachPlugin(&m_NatPunchthrough);
    NetPeer::Destroy(m_Peer);
}

void ConnectionTester::Fail()
{
    m_Status = -2;
    m_TestKind = 0;
    m_Peer->Shutdown(200);
}

// Ends the test as Fail does, but with status 2, which MapNatType also gives for code 0.
void ConnectionTester::ReachedFromOutside()
{
    m_Status = 2;
    m_TestKind = 0;
    m_Peer->Shutdown(200);
}

int ConnectionTester::Update()
{
    // Counted from construction, so time spent connecting is included. The clock has whole
    // seconds: a difference of 60 still passes and 61 ends the test.
    if (m_TestKind != 0 && time(nullptr) - m_StartTime > 60)
    {
        LogMessage("Timeout during connection test", 0, __FILE__, __LINE__, kLogModeLog);
        m_TestKind = 0;
        m_Status = -2;
        return -2;
    }
    if (!m_Peer->IsActive() || m_TestKind == 0)
        return m_Status;
    while (NetPacket* p = m_Peer->Receive())
    {
        const std::string from = p->systemAddress.ToString();
        // A peer's data that would pass for one of the kit's events is an invalid message (0 is no case).
        switch (p->carriesKitEventID ? 0 : p->data()[0])
        {
        case kNetConnectionRequestAccepted: StartTest(); break;
        case kNetAlreadyConnected:
            NetworkLog(nullptr, "Already connected to connection tester, attempting to trigger new test.");
            StartTest();
            break;
        case kNetConnectionAttemptFailed:
            NetworkLog(nullptr, "Failed to connect to connection tester at %s", from.c_str());
            Fail();
            break;
        case kNetNoFreeIncomingConnections:
            NetworkError(nullptr, "The connection tester is not accepting new connections, test finished.");
            Fail();
            break;
        case kNetDisconnectionNotification:
            NetworkLog(nullptr, "Disconnected from connection tester.");
            Fail();
            break;
        case kNetConnectionLost:
            NetworkError(nullptr, "Lost connection to connection tester.");
            Fail();
            break;
        case kNetConnectionBanned:
            NetworkLog(nullptr, "The connection tester has banned this connection.");
            Fail();
            break;
        case kNetNatTypeDetectionResult:
            // The length is checked before the second byte is read; a packet without one passes
            // -1, which maps to -2.
            m_Status = MapNatType(p->length() > 1 ? p->data()[1] : -1);
            if (m_Status == -2)
                NetworkError(nullptr, "Connection Tester returned invalid NAT type.");
            m_TestKind = 0;
            m_Peer->Shutdown(200);
            break;
        case 254:
            // MapNatType never gives 3, so callers can tell this outcome from a NAT type.
            m_Status = 3;
            m_TestKind = 0;
            m_Peer->Shutdown(200);
            break;
        default:
            NetworkLog(nullptr, "Received invalid message type %d from connection tester at %s", int(p->data()[0]), from.c_str());
            break;
        }
        // The breaks above leave only the switch, so every received packet gets here and is freed.
        m_Peer->DeallocatePacket(p);
    }
    return m_Status;
}

// Kind 1 runs NAT detection through the plugin; any other kind sends the tester our port, or 0
// when there is no network manager. Both answers come back through Update.
void ConnectionTester::StartTest()
{
    if (m_TestKind == 1)
    {
        NetworkLog(nullptr, "Starting NAT connection test.");
        m_NatTypeDetection.DetectNATType(m_TesterAddress);
        return;
    }
    const NetworkManager* manager = GetNetworkManagerPtr();
    const int32_t port = manager ? manager->GetPort() : 0;
    NetBitStream out;
    out.Write(uint8_t(253));
    out.Write(port);
    m_Peer->Send(out, kNetHighPriority, kNetReliable, 0, m_TesterAddress, false);
    NetworkLog(nullptr, "Connection Tester requesting test on external IP and port %d", port);
}

void PingTime::Retain()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_References;
}

void PingTime::Release()
{
    // The count is judged under the lock, but the delete waits until the guard has unlocked,
    // because the mutex is part of the record being deleted.
    bool last;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        last = --m_References == 0;
    }
    if (last)
        delete this;
}

int PingTime::GetTime()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Time;
}

// Turns true once recv has returned data or an error, so a finished ping can still have a time of
// -1.
bool PingTime::IsDone()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Done;
}

// Uses up one reference on every path out, so the caller must hold one for it and must not count
// on the record afterwards.
void PingTime::Run(PingTime* record)
{
    std::string address;
    {
        std::lock_guard<std::mutex> lock(record->m_Mutex);
        record->m_Time = -1;
        record->m_Done = false;
        // Copied so that the blocking network calls run without the lock and GetTime and IsDone
        // need not wait for them.
        address = record->m_Address;
    }
    if (address.empty())
    {
        ZANTH_LOG_ERROR("No IP present in PingTime structure.");
        record->Release();
        return;
    }
    // A datagram ICMP socket needs no raw-socket right where the system allows unprivileged pings.
    const int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (s < 0)
    {
        perror("Ping: Error creating socket");
        record->Release();
        return;
    }
    // Limits recv to one second; a lost reply then ends as an error with time -1 instead of
    // blocking the thread for good.
    timeval timeout{1, 0};
    sockaddr_in target{};
    target.sin_family = AF_INET;
    // Each step runs only if the one before it worked; a failure falls through to the close and
    // Release at the end.
    if (setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
        perror("Ping: Error setting socket options");
    else if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1 ||
             connect(s, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0)
        perror("Ping: Error during connect");
    else
    {
        uint8_t packet[64] = {};
        // Type 8 with code 0 is an ICMP echo request. The checksum is taken while its own field,
        // bytes 2 and 3, is still zero, as ICMP requires.
        packet[0] = 8;
        std::memset(packet + 4, 'X', 55);
        const uint16_t sum = InternetChecksum(packet, sizeof(packet));
        std::memcpy(packet + 2, &sum, 2);
        const uint64_t start = NetGetTimeMs();
        if (send(s, packet, sizeof(packet), 0) != ssize_t(sizeof(packet)))
            perror("Ping: Error sending ICMP packet");
        else
        {
            uint8_t reply[64];
            const ssize_t got = recv(s, reply, sizeof(reply), 0);
            if (got == 0)
                std::printf("Ping: Nothing to receive\n");
            else
            {
                int result = -1;
                if (got < 0)
                    perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
                else
                    result = int(NetGetTimeMs() - start);
                if (close(s) != 0)
                    perror("Ping: Error closing socket");
                {
                    // Time and flag change under one lock, so a reader that sees the flag set then
                    // gets the final time.
                    std::lock_guard<std::mutex> lock(record->m_Mutex);
                    record->m_Time = result;
                    record->m_Done = true;
                }
                record->Release();
                // Leaves here because the socket is closed and the reference given up already;
                // falling through would do both twice.
                return;
            }
        }
    }
    close(s);
    record->Release();
}

// The thread uses this object, so it must stay alive and in place until the thread ends.
// Destroying a std::thread that is still joinable terminates the program, so Join comes first.
PingThread::PingThread(PingTime* record)
    : m_Thread([this, record] {
          PingTime::Run(record);
          // Run may have freed the record by now, so only this object's own flag is touched.
          m_Running = false;
      })
{
}

void PingThread::Join()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

// Adds the words in host byte order and stores the result the same way, which leaves the right
// bytes in the packet without swapping. On a little-endian host, bytes 08 00 read as 0x0008 and
// give 0xFFF7, stored as F7 FF.
uint16_t InternetChecksum(const uint8_t* bytes, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        uint16_t word;
        std::memcpy(&word, bytes + i, 2);
        sum += word;
    }
    if (i < length)
        sum += bytes[i];
    // Folding can carry again, hence the loop: 0x1FFFF becomes 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

// Fills up to ten rows of 16 bytes, enough for the longest dotted IPv4 address and its terminator,
// and returns how many are used. Unused rows stay empty strings.
int GetInternalIPAddresses(char buffer[10][16])
{
    std::memset(buffer, 0, 160);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        perror("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* i = list; i != nullptr && count < 10; i = i->ifa_next)
    {
        // The null test must come first, since getifaddrs may list an interface without an
        // address.
        if (i->ifa_addr == nullptr || !(i->ifa_flags & IFF_UP) || i->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (inet_ntop(AF_INET, &a->sin_addr, buffer[count], 16) == nullptr)
        {
            std::printf("%s: inet_ntop failed!\n", i->ifa_name);
            continue;
        }
        if (std::strcmp(buffer[count], "127.0.0.1") == 0)
        {
            // The row is wiped because count does not advance: the next address reuses it, or it
            // stays empty if none follows.
            std::memset(buffer[count], 0, 16);
            continue;
        }
        ++count;
    }
    freeifaddrs(list);
    return count;
}

// Fills in only a missing IP and leaves the port alone. If the lookup fails, the address stays 0
// and the caller's message is logged.
void ResolveDefaultHost(SystemAddress& address, const char* hostName, const char* errorMessage)
{
    if (address.binaryAddress != 0)
        return;
    SystemAddress resolved;
    if (NetResolveHost(hostName, resolved))
        address.binaryAddress = resolved.binaryAddress;
    else
        ZANTH_LOG_ERROR("%s", errorMessage);
}
