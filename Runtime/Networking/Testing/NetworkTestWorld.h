#pragma once

// Test and fuzz support: the engine started with the script runtime, the engine API, 3D physics, the
// animation and networking modules; per world a fresh network manager and master-server interface in
// their slots, a time manager and a script manager that has loaded the engine API and the test
// scripts (NetworkTestScripts.h); and a raw kit peer that speaks the wire protocol to the manager over
// loopback.

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Platform/NetKit/NetBitStream.h"
#include "Platform/NetKit/NetPeer.h"

class GameObject;
class ScriptBehaviour;
class ScriptClassManager;
class TimeManager;

// Starts the engine once per process.
void StartNetworkEngineForTests();

// The connection messages every game object received, as "Message:argument".
std::vector<std::string>& NetworkMessageLog();

// A raw peer on 127.0.0.1 and what it received.
struct RawPeer
{
    NetPeer* peer = NetPeer::Create();
    std::vector<std::vector<uint8_t>> got;

    explicit RawPeer(unsigned connections = 4);
    ~RawPeer();
    SystemAddress Address() const { return peer->GetInternalID(); }
    void Drain();
    // The messages of that id (the first byte, or the one after a time stamp).
    std::vector<std::vector<uint8_t>> Of(uint8_t id) const;
    bool Has(uint8_t id) const { return !Of(id).empty(); }
    void Send(const NetBitStream& s, NetReliability reliability = kNetReliableOrdered);
    SystemAddress target;
};

class NetworkTestWorld
{
public:
    NetworkTestWorld();
    ~NetworkTestWorld();

    NetworkManager& manager;
    MasterServerInterface& master;
    TimeManager* time = nullptr;
    ScriptClassManager* scripts = nullptr;

    // One frame of the two managers (their phases) and every raw peer drained.
    void Frame();
    // Frames until the condition holds; false after a bounded number (a broken peer fails, not hangs).
    bool RunUntil(const std::function<bool()>& done, std::vector<RawPeer*> peers = {});
    // Lets every state send of the next frame go (the send rate's clock is real time).
    void AllowStateSend();

    // A game object with a transform and a view observing it.
    NetworkView& MakeView(const NetworkViewID& id, int mode = kReliableDeltaCompressed, GameObject** made = nullptr);

    // A script behaviour of a test script class (NetworkTestScriptClass) on the game object.
    ScriptBehaviour& AddScript(GameObject& gameObject, const char* scriptClass);

    // Connects the raw peer to the manager's server and completes the handshake (131 -> 129).
    bool JoinAsClient(RawPeer& client);

private:
    std::vector<int> m_Made;
    std::vector<RawPeer*> m_Peers;
};
