#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Platform/NetKit/NetTypes.h"

class Component;
class NetBitStream;

enum StateSynchronizationMode
{
    kStateSyncOff = 0,
    kReliableDeltaCompressed = 1,
    kUnreliable = 2,
};

// When state or a call arrived and from whom.
struct NetworkMessageInfo
{
    double timeStamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};

// Packs values into a state message and reads them back: in delta mode an unchanged value is one 0 bit,
// compared with the previous state; in plain mode every value goes out. A failed read clears ok.
class DeltaStatePacker
{
public:
    // Writing or reading; newState null gives plain mode.
    DeltaStatePacker(bool reading, NetBitStream& stream, std::vector<uint8_t>* newState,
                     const uint8_t* previous = nullptr, size_t previousSize = 0);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasWritten() const { return m_Written; }
    bool IsOK() const { return m_OK; }
    NetBitStream& GetStream() { return m_Stream; }

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float maxDelta = 0.0f);
    void Serialize(NetworkViewID& value);
    void Serialize(Vector3f& value, float maxDelta = 0.0f);
    void Serialize(Quaternionf& value, float maxDelta = 0.0f);
    // Plain mode only: the bytes as they are.
    void Serialize(uint8_t* bytes, size_t length);
    // count floats in a row, as Serialize(float) does each.
    void SerializeFloats(float* values, size_t count, float maxDelta = 0.0f);

private:
    template<class T>
    T Previous();
    template<class T>
    void Record(const T& value);

    NetBitStream& m_Stream;
    int32_t m_ReadPosition = 0;
    const uint8_t* m_Previous;
    size_t m_PreviousSize;
    std::vector<uint8_t>* m_NewState;
    bool m_Written = false;
    bool m_Reading;
    bool m_OK = true;
};

// Synchronises one observed component of its game object over the network (class 148).
class NetworkView : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit NetworkView(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~NetworkView() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& viewID);
    // Sets the id without the owner bookkeeping (scene ids loaded from disk).
    void SetViewIDRaw(const NetworkViewID& viewID) { m_ViewID = viewID; }
    Component* GetObserved() const;
    void SetObserved(Component* component);
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode);
    uint32_t GetGroup() const { return m_Group; }
    void SetGroup(uint32_t group) { m_Group = group; }
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    void SetOwnerAddress(const SystemAddress& address) { m_OwnerAddress = address; }

    void SetScope(uint32_t scopeIndex, bool inScope);
    bool IsInScope(uint32_t scopeIndex);
    void SetInitialStateSent(uint32_t scopeIndex, bool sent);
    bool WasInitialStateSent(uint32_t scopeIndex) const { return m_InitialStateSent.Test(scopeIndex); }
    void ClearStateOnDisconnect();

    void SendState(const SystemAddress& address, bool broadcast);
    void SendToAllButOwner() { SendState(m_OwnerAddress, true); }
    bool Pack(NetBitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous, size_t previousSize,
              uint8_t id);
    void Unpack(NetBitStream& stream, const NetworkMessageInfo& info, uint8_t id);

    // Calls the method on the scripts of this view's game object on the peers the mode names (RPCMode;
    // here too for "all", and for "server" on the server), the arguments packed as the call's parameters.
    // False when it could not go out.
    bool SendRPC(const char* name, int mode, const NetBitStream& arguments);
    // The same to one player (here, when it is this peer).
    bool SendRPCToPlayer(const char* name, int32_t player, const NetBitStream& arguments);

    // Registers a script method name with the peer's RPC registry (the script bridge's RPC hook).
    static void RegisterRPCName(const char* name);
    static void RPCReceived(NetRPCParameters* parameters);

private:
    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    SystemAddress m_OwnerAddress{0, 0};
    uint32_t m_Group = 0;
    int32_t m_StateSynchronization = kReliableDeltaCompressed;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_NextSentState;
    std::vector<uint8_t> m_LastReceivedState;
    NetworkBitSet m_InitialStateSent;
    NetworkBitSet m_Scope;
    bool m_InitialStateReceived = false;
    bool m_InManagerList = false;
    bool m_InAllViews = false;
};

// Every script method name marked as a remote call so far (each manager's peer registers them).
std::set<std::string>& ScriptRPCNames();

// The serializers of the observed kinds; each returns the packer's written flag.
bool SerializeTransformState(Component& transform, DeltaStatePacker& packer);
bool DeserializeTransformState(Component& transform, DeltaStatePacker& packer);
bool SerializeRigidbodyState(Component& body, DeltaStatePacker& packer);
bool SerializeAnimationState(Component& animation, DeltaStatePacker& packer);
// A script packs its own state in its OnSerializeNetworkView (BitStream, NetworkMessageInfo).
bool SerializeScriptState(Component& script, DeltaStatePacker& packer, const NetworkMessageInfo& info);
