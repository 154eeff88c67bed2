#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/NetKit/NetPlugins.h"
#include "Platform/NetKit/NetTypes.h"

class NetPeer;

// The default hosts of the proxy, the NAT facilitator and the master server: settings, resolved only
// when no address is set.
inline constexpr const char* kDefaultProxyHost = "proxy.corlith.invalid";
inline constexpr const char* kDefaultFacilitatorHost = "facilitator.corlith.invalid";
inline constexpr const char* kDefaultMasterServerHost = "master.corlith.invalid";

// Asks a connection-tester server whether this host is reachable from outside and what NAT it is behind.
// Status: -2 error, -1 undetermined, 2 reachable, 3 tester reply 254, 5..8 by NAT type.
class ConnectionTester
{
public:
    ConnectionTester(const SystemAddress& testerAddress, int testKind);
    ~ConnectionTester();

    // Polls the tester peer; returns the status.
    int Update();
    // The tester's connection was accepted: ask for the test.
    void StartTest();
    // The tester connected to this host from outside.
    void ReachedFromOutside();
    int GetStatus() const { return m_Status; }
    int GetTestKind() const { return m_TestKind; }
    // Test seam: moves the start of the test back (seconds).
    void AgeTest(int seconds) { m_StartTime -= seconds; }

private:
    void Fail();

    int m_Status = -1;
    int m_TestKind = 0;
    NetPeer* m_Peer = nullptr;
    NatPunchthroughClient m_NatPunchthrough;
    NatTypeDetectionClient m_NatTypeDetection;
    SystemAddress m_TesterAddress;
    time_t m_StartTime = 0;
};

// One ICMP echo measurement, reference-counted, guarded by its own mutex.
struct PingTime
{
    explicit PingTime(const std::string& address) : m_Address(address) {}

    void Retain();
    // Drops a reference; the last one deletes the record.
    void Release();
    int GetTime();
    bool IsDone();
    // The worker thread's entry: sends the echo and waits for the reply up to 1 s.
    static void Run(PingTime* record);

private:
    ~PingTime() = default;
    std::mutex m_Mutex;
    int m_Time = -1;
    bool m_Done = false;
    std::string m_Address;
    int m_References = 1;
};

// The manager's ping worker: runs one record and ends.
class PingThread
{
public:
    explicit PingThread(PingTime* record);
    ~PingThread() { Join(); }
    bool IsRunning() const { return m_Running.load(); }
    void Join();

private:
    std::atomic<bool> m_Running{true};
    std::thread m_Thread;
};

// Writes the host's IPv4 addresses that are up and not 127.0.0.1 into 16-byte slots; the count.
int GetInternalIPAddresses(char buffer[10][16]);
// The one's-complement sum of 16-bit words.
uint16_t InternetChecksum(const uint8_t* bytes, size_t length);
// When the address is still 0, resolves the host name into it (the port is kept), or logs the message.
void ResolveDefaultHost(SystemAddress& address, const char* hostName, const char* errorMessage);
