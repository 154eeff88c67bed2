/*
 * Gives managed scripts their access to networking: the functions here are the native ends of
 * internal calls. They convert the managed arguments, check ranges and object references, and pass
 * the work to NetworkManager, MasterServerInterface, NetworkView, PingTime or the packer behind a
 * BitStream. The file keeps no state of its own. Failures surface in three ways: connection calls
 * return an error code, a null or dead object raises a managed exception, and other problems are
 * logged with NetworkError or answered with a neutral value. RegisterNetworkingBindings binds the
 * functions to their managed names and is the one entry point visible outside.
 */
#include "Runtime/Networking/NetworkBindings.h"

#include <cstring>
#include <string>

#include "Platform/NetKit/NetBitStream.h"
#include "Platform/NetKit/NetPeer.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
using Script::RegisterInternalCall;

// Codes of NetworkConnectionError the calls answer with.
constexpr int32_t kNoError = 0;
constexpr int32_t kCreateSocketOrThreadFailure = -2;
// Also the answer when there is no manager, or when a GUID text can't be parsed.
constexpr int32_t kIncorrectParameters = -3;
constexpr int32_t kEmptyConnectTarget = -4;
// Returned whenever the peer is not disconnected, so a running server gets it too.
constexpr int32_t kAlreadyConnectedToAnotherServer = -1;

// Without global managers (a script run outside a player) every call answers neutrally.
NetworkManager* Manager() { return GetNetworkManagerPtr(); }

// Returns an owned copy, because the converted string is a temporary that ends with this
// statement.
std::string Text(ScriptingStringPtr s) { return ScriptingStringToUTF8(s).c_str(); }

// ----- Network -----

int32_t Network_InitializeServer(int32_t connections, int32_t listenPort, bool useNat)
{
    NetworkManager* m = Manager();
    // The range is checked before the cast to uint16_t, which would turn 65536 into 0. Port 0
    // passes here, while Network_Connect refuses it.
    if (m == nullptr || connections < 0 || listenPort < 0 || listenPort > 65535)
        return kIncorrectParameters;
    // A session has to be ended before another starts; the manager is not asked to replace a
    // running one.
    if (m->GetPeerType() != kNetworkDisconnected)
        return kAlreadyConnectedToAnotherServer;
    return m->InitializeServer(connections, uint16_t(listenPort), nullptr, useNat) ? kNoError : kCreateSocketOrThreadFailure;
}

// Connects to a host known by its GUID instead of an address. An empty text and an unreadable one
// give different codes, and both are reported before the peer's state is looked at.
int32_t Network_ConnectToGUID(ScriptingStringPtr guid, ScriptingStringPtr password)
{
    NetworkManager* m = Manager();
    const std::string text = Text(guid);
    NetGUID target;
    if (m == nullptr)
        return kIncorrectParameters;
    if (text.empty())
        return kEmptyConnectTarget;
    if (!target.FromString(text.c_str()))
    {
        NetworkError(nullptr, "'%s' is not a GUID to connect to", text.c_str());
        return kIncorrectParameters;
    }
    if (m->GetPeerType() != kNetworkDisconnected)
        return kAlreadyConnectedToAnotherServer;
    return m->ConnectThroughNAT(target, Text(password).c_str());
}

void Network_CloseConnection(int32_t player, bool sendNotice)
{
    if (NetworkManager* m = Manager())
        m->CloseConnection(player, sendNotice);
}

int32_t Network_Connect(ScriptingStringPtr host, int32_t port, ScriptingStringPtr password)
{
    NetworkManager* m = Manager();
    const std::string address = Text(host);
    // Unlike a listening port, a port to connect to can't be 0, so the accepted range is 1 to
    // 65535.
    if (m == nullptr || port <= 0 || port > 65535)
        return kIncorrectParameters;
    if (address.empty())
        return kEmptyConnectTarget;
    if (m->GetPeerType() != kNetworkDisconnected)
        return kAlreadyConnectedToAnotherServer;
    return m->Connect(address.c_str(), uint16_t(port), Text(password).c_str());
}

void Network_Disconnect(int32_t timeoutMs)
{
    // A negative timeout counts as 0.
    if (NetworkManager* m = Manager())
        m->Disconnect(timeoutMs < 0 ? 0 : timeoutMs, false);
}

// A server lists the IDs of its registered players. A client lists a single 0, which stands for
// the server, once it has a player ID of its own. In all other cases the array is empty.
ScriptingArrayPtr Network_get_connections()
{
    NetworkManager* m = Manager();
    std::vector<int32_t> ids;
    if (m != nullptr && m->IsServer())
        for (const NetworkPlayerEntry& e : m->GetPlayers())
            ids.push_back(e.playerID);
    else if (m != nullptr && m->IsClient() && m->GetPlayerID() >= 0)
        ids.push_back(0);
    // The managed NetworkPlayer is treated as one 32-bit ID, hence the element size of 4 and the
    // plain copy of the IDs. Changing that struct's layout would break this copy.
    ScriptingArrayPtr array = ScriptingArrayNew(GetCommonScriptingClasses().networkPlayer, 4, int(ids.size()));
    // An empty array has no element 0 whose address could be taken.
    if (!ids.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, 4), ids.data(), ids.size() * 4);
    return array;
}

// -1 stands for no player, the same value the calls below use for no owner.
int32_t Network_get_player()
{
    NetworkManager* m = Manager();
    return m != nullptr ? m->GetPlayerID() : -1;
}
int32_t Network_get_peerType()
{
    NetworkManager* m = Manager();
    return m != nullptr ? m->GetPeerType() : kNetworkDisconnected;
}
// Both flags derive from the peer type, so they can't disagree with it and are both false when
// there is no manager.
bool Network_get_isServer() { return Network_get_peerType() == kNetworkServer; }
bool Network_get_isClient() { return Network_get_peerType() == kNetworkClient; }

ScriptingStringPtr Network_get_incomingPassword()
{
    NetworkManager* m = Manager();
    return ScriptingStringNew(m != nullptr ? m->GetPeer().GetIncomingPassword().c_str() : "");
}
void Network_set_incomingPassword(ScriptingStringPtr value)
{
    if (NetworkManager* m = Manager())
        m->SetIncomingPassword(Text(value));
}

float Network_get_sendRate()
{
    NetworkManager* m = Manager();
    return m != nullptr ? m->GetSendRate() : 0.0f;
}
void Network_set_sendRate(float value)
{
    // A rate of 0 or less would divide the send interval by zero.
    if (NetworkManager* m = Manager(); m != nullptr && value > 0.0f)
        m->SetSendRate(value);
}

int32_t Network_get_logLevel()
{
    NetworkManager* m = Manager();
    return m != nullptr ? m->GetDebugLevel() : 0;
}
void Network_set_logLevel(int32_t value)
{
    if (NetworkManager* m = Manager())
        m->SetDebugLevel(value);
}

bool Network_get_isMessageQueueRunning()
{
    NetworkManager* m = Manager();
    return m != nullptr && m->IsMessageQueueRunning();
}
void Network_set_isMessageQueueRunning(bool value)
{
    if (NetworkManager* m = Manager())
        m->SetMessageQueueRunning(value);
}

// The clock counts milliseconds and scripts get seconds: 12345 becomes 12.345. The division is
// done in double, so the fraction is kept.
double Network_get_time() { return double(GetNetworkTimeMs()) / 1000.0; }

int32_t Network_get_minimumAllocatableViewIDs()
{
    NetworkManager* m = Manager();
    return m != nullptr ? m->GetMinimumViewIDs() : 0;
}
void Network_set_minimumAllocatableViewIDs(int32_t value)
{
    // A negative minimum is ignored and the former value stays.
    if (NetworkManager* m = Manager(); m != nullptr && value >= 0)
        m->SetMinimumViewIDs(value);
}

NetworkViewID Network_AllocateViewID()
{
    NetworkManager* m = Manager();
    // Without a manager the script receives a default-constructed ID, not an exception.
    return m != nullptr ? m->AllocateViewID() : NetworkViewID{};
}

ScriptingObjectPtr Network_Instantiate(ScriptingObjectPtr prefab, Vector3f position, Quaternionf rotation,
                                       int32_t group)
{
    Object* object = ScriptingObjectToObject(prefab);
    // Checked before the manager is looked up, so a null prefab raises even when there is no
    // manager. The code below dereferences the object and relies on the raise leaving this
    // function.
    if (object == nullptr)
        RaiseNullExceptionObject(prefab);
    NetworkManager* m = Manager();
    return m != nullptr ? ObjectToScriptingObject(m->NetworkInstantiate(*object, position, rotation, group)) : nullptr;
}

void Network_Destroy(NetworkViewID viewID)
{
    if (NetworkManager* m = Manager())
        m->NetworkDestroy(viewID);
}

// Destroys an object through the first network view among its components. The view ID is what the
// manager needs, so an object without a view can't be destroyed this way and is reported instead.
void Network_DestroyGameObject(ScriptingObjectPtr gameObject)
{
    GameObject* go = ScriptingObjectToGameObject(gameObject);
    if (go == nullptr)
        RaiseNullExceptionObject(gameObject);
    NetworkManager* m = Manager();
    if (m == nullptr)
        return;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        if (NetworkView* view = ObjectCast<NetworkView>(&go->GetComponentAtIndex(i)))
        {
            m->NetworkDestroy(view->GetViewID());
            // Stops at the first view: the loop must not go on through the components of an object
            // whose destruction has been requested.
            return;
        }
    NetworkError(go, "Couldn't destroy the game object '%s' over the network: it has no network view", go->GetName());
}

void Network_RemoveRPCs(int32_t player, NetworkViewID viewID, uint32_t groupMask)
{
    if (NetworkManager* m = Manager())
        m->RemoveRPCs(player, viewID, groupMask);
}

void Network_SetLevelPrefix(int32_t prefix)
{
    if (NetworkManager* m = Manager())
        m->SetLevelPrefix(uint32_t(prefix));
}

void Network_SetSendingEnabled(int32_t group, bool enabled)
{
    if (NetworkManager* m = Manager())
        m->SetSendingEnabled(uint32_t(group), enabled);
}

void Network_SetPlayerGroupEnabled(int32_t player, int32_t group, bool receiving, bool enabled)
{
    // One call serves both directions; the receiving flag tells the manager which one is switched
    // for this player and group.
    if (NetworkManager* m = Manager())
        m->SetPlayerGroupEnabled(player, uint32_t(group), receiving, enabled);
}

int32_t Network_GetAveragePing(int32_t player)
{
    NetworkManager* m = Manager();
    if (m == nullptr)
        return -1;
    // To a client, player 0 is the server, whose address is kept apart from the player list; other
    // IDs are looked up as players.
    const SystemAddress address = m->IsClient() && player == 0 ? m->GetServerAddress() : m->GetPlayerAddress(player);
    return m->GetPeer().GetAveragePing(address);
}

// Meant to be called repeatedly. The first call, or a forced one, starts a test, and later calls
// just return its current status, -1 while it is undetermined.
int32_t Network_TestConnection(bool forceTest, bool natType)
{
    NetworkManager* m = Manager();
    if (m == nullptr)
        return -2;
    // natType counts only when a test is started; with a tester already present and no force, the
    // running kind is kept.
    if (forceTest || m->GetConnectionTester() == nullptr)
        m->StartConnectionTest(natType ? 1 : 2);
    return m->GetConnectionTesterStatus();
}

// A host setting: the dotted address (resolved from a name) and the port of an address kept by the manager.
ScriptingStringPtr HostText(const SystemAddress& address) { return ScriptingStringNew(address.ToString(false).c_str()); }
// Resolves into the caller's copy of an address and logs a failure under the given setting's name.
// The setters store the copy only after true, so a failed lookup leaves the manager's setting
// untouched.
bool ResolveHostSetting(ScriptingStringPtr value, SystemAddress& address, const char* what)
{
    if (NetResolveHost(Text(value).c_str(), address))
        return true;
    NetworkError(nullptr, "Cannot resolve the %s address '%s'", what, Text(value).c_str());
    return false;
}
// A setting must name a real port and fit the uint16_t it is cast to; the setters ignore other
// values without an error.
bool ValidPort(int32_t port) { return port > 0 && port <= 65535; }

ScriptingStringPtr Network_get_connectionTesterIP()
{
    NetworkManager* m = Manager();
    return ScriptingStringNew(m != nullptr ? m->GetConnectionTesterAddress().ToString(false).c_str() : "");
}
void Network_set_connectionTesterIP(ScriptingStringPtr value)
{
    NetworkManager* m = Manager();
    if (m == nullptr)
        return;
    // The manager is given whole addresses, so the setters read the current one, change their part
    // and write it back.
    SystemAddress address = m->GetConnectionTesterAddress();
    if (ResolveHostSetting(value, address, "connection tester"))
        m->SetConnectionTesterAddress(address);
}
int32_t Network_get_connectionTesterPort()
{
    NetworkManager* m = Manager();
    return m != nullptr ? m->GetConnectionTesterAddress().port : 0;
}
void Network_set_connectionTesterPort(int32_t port)
{
    NetworkManager* m = Manager();
    if (m == nullptr || !ValidPort(port))
        return;
    SystemAddress address = m->GetConnectionTesterAddress();
    // Only the port changes; the host part of the copy goes back as it was.
    address.port = uint16_t(port);
    m->SetConnectionTesterAddress(address);
}


ScriptingStringPtr Network_get_proxyIP()
{
    NetworkManager* m = Manager();
    return m != nullptr ? HostText(m->GetProxyAddress()) : ScriptingStringNew("");
}
void Network_set_proxyIP(ScriptingStringPtr value)
{
    NetworkManager* m = Manager();
    // Without a manager this is a placeholder, and the && below then skips the lookup and the
    // store.
    SystemAddress address = m != nullptr ? m->GetProxyAddress() : SystemAddress{};
    if (m != nullptr && ResolveHostSetting(value, address, "proxy"))
        m->SetProxyAddress(address);
}
int32_t Network_get_proxyPort()
{
    NetworkManager* m = Manager();
    return m != nullptr ? m->GetProxyAddress().port : 0;
}
void Network_set_proxyPort(int32_t port)
{
    NetworkManager* m = Manager();
    if (m == nullptr || !ValidPort(port))
        return;
    SystemAddress address = m->GetProxyAddress();
    address.port = uint16_t(port);
    m->SetProxyAddress(address);
}
bool Network_get_useProxy()
{
    NetworkManager* m = Manager();
    return m != nullptr && m->GetUseProxy();
}
void Network_set_useProxy(bool value)
{
    if (NetworkManager* m = Manager())
        m->SetUseProxy(value);
}
ScriptingStringPtr Network_get_proxyPassword()
{
    NetworkManager* m = Manager();
    return ScriptingStringNew(m != nullptr ? m->GetProxyPassword().c_str() : "");
}
void Network_set_proxyPassword(ScriptingStringPtr value)
{
    if (NetworkManager* m = Manager())
        m->SetProxyPassword(Text(value));
}
ScriptingStringPtr Network_get_natFacilitatorIP()
{
    NetworkManager* m = Manager();
    return m != nullptr ? HostText(m->GetFacilitatorAddress()) : ScriptingStringNew("");
}
void Network_set_natFacilitatorIP(ScriptingStringPtr value)
{
    NetworkManager* m = Manager();
    SystemAddress address = m != nullptr ? m->GetFacilitatorAddress() : SystemAddress{};
    // The manager test comes first so that no name lookup is made when there is nowhere to store
    // its result.
    if (m != nullptr && ResolveHostSetting(value, address, "NAT facilitator"))
        m->SetFacilitatorAddress(address);
}
int32_t Network_get_natFacilitatorPort()
{
    NetworkManager* m = Manager();
    return m != nullptr ? m->GetFacilitatorAddress().port : 0;
}
void Network_set_natFacilitatorPort(int32_t port)
{
    NetworkManager* m = Manager();
    if (m == nullptr || !ValidPort(port))
        return;
    SystemAddress address = m->GetFacilitatorAddress();
    address.port = uint16_t(port);
    m->SetFacilitatorAddress(address);
}

// ----- NetworkPlayer -----

SystemAddress AddressOfPlayer(int32_t player)
{
    // Maps a player ID to an address in three steps: this peer's own ID gives its internal
    // address, 0 on a client gives the server, and anything else is looked up among the players.
    NetworkManager* m = Manager();
    if (m == nullptr)
        return SystemAddress{};
    // The peer type is part of the test, so a disconnected peer doesn't present its internal
    // address as that of a player.
    if (player == m->GetPlayerID() && m->GetPeerType() != kNetworkDisconnected)
        return m->GetPeer().GetInternalID();
    if (m->IsClient() && player == 0)
        return m->GetServerAddress();
    return m->GetPlayerAddress(player);
}

ScriptingStringPtr NetworkPlayer_Internal_GetIPAddress(int32_t player)
{
    const SystemAddress address = AddressOfPlayer(player);
    // 0xFFFFFFFF marks an address that is not assigned. Scripts see an empty text for it, and
    // Internal_GetPort answers 0, instead of a meaningless dotted address.
    return ScriptingStringNew(address.binaryAddress == 0xFFFFFFFFu ? "" : address.ToString(false).c_str());
}
int32_t NetworkPlayer_Internal_GetPort(int32_t player)
{
    const SystemAddress address = AddressOfPlayer(player);
    return address.binaryAddress == 0xFFFFFFFFu ? 0 : address.port;
}
ScriptingStringPtr NetworkPlayer_Internal_GetGUID(int32_t player)
{
    NetworkManager* m = Manager();
    if (m == nullptr)
        return ScriptingStringNew("");
    // The own GUID comes straight from the peer; for other players it has to be found by way of
    // their address.
    if (player == m->GetPlayerID())
        return ScriptingStringNew(m->GetPeer().GetMyGUID().ToString().c_str());
    const NetGUID guid = m->GetPeer().GetGuidFromSystemAddress(AddressOfPlayer(player));
    // A player without a known GUID gives an empty text.
    return ScriptingStringNew(guid.IsUnassigned() ? "" : guid.ToString().c_str());
}

// ----- NetworkViewID -----

bool NetworkViewID_Internal_IsMine(NetworkViewID viewID)
{
    // An unset ID and a disconnected peer answer false before owners are compared, so a matching
    // "no player" value can't make an ID count as owned.
    NetworkManager* m = Manager();
    return m != nullptr && m->GetPeerType() != kNetworkDisconnected && !viewID.IsUnset() &&
           m->GetViewIDAllocator().FindOwner(viewID) == m->GetPlayerID();
}
int32_t NetworkViewID_Internal_GetOwner(NetworkViewID viewID)
{
    NetworkManager* m = Manager();
    // Without a manager there is no allocator to ask, so the answer is -1.
    return m != nullptr ? m->GetViewIDAllocator().FindOwner(viewID) : -1;
}
ScriptingStringPtr NetworkViewID_Internal_GetString(NetworkViewID viewID)
{
    return ScriptingStringNew(viewID.ToString().c_str());
}

// ----- NetworkView -----

NetworkView& ViewOf(ScriptingObjectPtr self)
{
    // Turns a managed view into a reference, so callers need no null check of their own: a null or
    // destroyed object raises here and the caller's remaining code is not run.
    NetworkView* view = ScriptingObjectTo<NetworkView>(self);
    if (view == nullptr)
        RaiseNullExceptionObject(self);
    return *view;
}

// Packs the boxed arguments of a call the way the receiver reads them; false, with an error, for a
// value no call can carry.
bool PackRPCArguments(ScriptingArrayPtr args, const char* name, NetBitStream& out)
{
    // Arguments are written one after another with no type marks, so the receiver must read them
    // with the same types in the same order. After a false result the stream may already hold the
    // earlier arguments; both callers then drop it unsent.
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const int count = ScriptingArrayLength(args);
    for (int i = 0; i < count; ++i)
    {
        // The array holds object references: a string or array directly, a plain value in its box.
        ScriptingObjectPtr value = reinterpret_cast<ScriptingObjectPtr>(ScriptingArrayGetElement(args, i));
        ScriptingClassPtr klass = value != nullptr ? ScriptingObjectGetClass(value) : nullptr;
        // A null has no class, so there is no way to tell what type to write for it.
        if (klass == nullptr)
        {
            NetworkError(nullptr, "Can't send RPC function '%s': argument %d is null", name, i);
            return false;
        }
        // Strings are references, not boxed values, so they have to be dealt with before the
        // unboxing further down.
        if (klass == common.systemString)
        {
            out.WriteCompressedString(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(value)).c_str());
            continue;
        }
        // For an array this is the class of its elements; for other types it is the class itself,
        // which is how the test below tells arrays from single values.
        ScriptingClassPtr elementClass = ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(klass));
        // Needs its own branch ahead of the general array case, since the elements are references
        // and their bytes would be pointers of this process.
        if (elementClass != nullptr && elementClass == common.systemString)
        {
            // Arrays of strings travel as a count and the strings one by one.
            auto* array = reinterpret_cast<ScriptingArrayPtr>(value);
            const int n = ScriptingArrayLength(array);
            out.Write(int32_t(n));
            for (int k = 0; k < n; ++k)
            {
                auto* text = reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetElement(array, k));
                // Found when the count and the earlier strings are already written, which is
                // harmless because the false result discards the stream.
                if (text == nullptr)
                {
                    NetworkError(nullptr, "Can't send RPC function '%s': argument %d holds a null string", name, i);
                    return false;
                }
                out.WriteCompressedString(ScriptingStringToUTF8(text).c_str());
            }
            continue;
        }
        if (elementClass != nullptr && elementClass != klass)
        {
            // One-dimensional arrays of plain values travel as a count and their bytes.
            auto* array = reinterpret_cast<ScriptingArrayPtr>(value);
            // The list admits element types that are plain data with no references inside, so the
            // raw bytes mean the same to the receiver. A type added here must have that property
            // too.
            const bool plain = elementClass == common.systemBoolean || elementClass == common.systemByte ||
                               elementClass == common.systemInt32 || elementClass == common.systemSingle ||
                               elementClass == common.networkPlayer || elementClass == common.networkViewID ||
                               elementClass == common.vector3 || elementClass == common.quaternion;
            if (!plain)
            {
                NetworkError(nullptr, "Can't send RPC function '%s': argument %d is an array of %s", name, i,
                             ScriptingClassGetName(elementClass));
                return false;
            }
            // Five Int32 values, for example, travel as a 4-byte count and 5 * 4 = 20 bytes. A
            // boolean takes a whole element in an array, but a single bit when sent on its own.
            const int size = ScriptingClassArrayElementSize(elementClass);
            const int n = ScriptingArrayLength(array);
            out.Write(int32_t(n));
            // For an empty array the count of 0 is all that is sent, and no element address is
            // asked for.
            if (n > 0)
                out.WriteBytes(static_cast<const uint8_t*>(ScriptingArrayElementAddress(array, 0, size)), size_t(n) * size_t(size));
            continue;
        }
        // Only single values get here: strings and arrays have already continued with the next
        // argument.
        const void* bytes = ScriptingObjectUnbox(value);
        if (klass == common.systemBoolean)
            out.WriteBit(*static_cast<const bool*>(bytes));
        else if (klass == common.systemInt32 || klass == common.networkPlayer)
            out.Write(*static_cast<const int32_t*>(bytes));
        else if (klass == common.systemSingle)
            out.Write(*static_cast<const float*>(bytes));
        else if (klass == common.systemByte)
            out.Write(*static_cast<const uint8_t*>(bytes));
        else if (klass == common.networkViewID)
        {
            // A single ID is copied out of its box and written in its own encoding, which can fail
            // for IDs that it can't represent. In an array the IDs go as raw bytes instead.
            NetworkViewID id;
            std::memcpy(&id, bytes, sizeof id);
            if (!id.Write(out))
            {
                NetworkError(nullptr, "Can't send RPC function '%s': the view ID %s fits no encoding", name, id.ToString().c_str());
                return false;
            }
        }
        else if (klass == common.vector3 || klass == common.quaternion)
        {
            // Both types are read as consecutive floats: three for a vector, four for a
            // quaternion.
            const float* f = static_cast<const float*>(bytes);
            for (int k = 0; k < (klass == common.vector3 ? 3 : 4); ++k)
                out.Write(f[k]);
        }
        else
        {
            NetworkError(nullptr, "Can't send RPC function '%s': argument %d of type %s can't be sent", name, i,
                         ScriptingClassGetName(klass));
            return false;
        }
    }
    return true;
}

void NetworkView_Internal_RPC(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t mode, ScriptingArrayPtr args)
{
    // The view is resolved first, so a dead view raises before any argument is packed.
    NetworkView& view = ViewOf(self);
    const std::string method = Text(name);
    NetBitStream packed;
    // All or nothing: one argument that can't be packed cancels the whole call, and the error has
    // been logged by then.
    if (PackRPCArguments(args, method.c_str(), packed))
        view.SendRPC(method.c_str(), mode, packed);
}

void NetworkView_Internal_RPCToPlayer(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t player, ScriptingArrayPtr args)
{
    // Packs exactly as Internal_RPC does, so a method reads the same arguments either way; the
    // difference is that one player is addressed instead of a mode.
    NetworkView& view = ViewOf(self);
    const std::string method = Text(name);
    NetBitStream packed;
    if (PackRPCArguments(args, method.c_str(), packed))
        view.SendRPCToPlayer(method.c_str(), player, packed);
}

ScriptingObjectPtr NetworkView_get_observed(ScriptingObjectPtr self)
{
    return ObjectToScriptingObject(ViewOf(self).GetObserved());
}
void NetworkView_set_observed(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    ViewOf(self).SetObserved(ScriptingObjectTo<Component>(value));
}
int32_t NetworkView_get_stateSynchronization(ScriptingObjectPtr self) { return ViewOf(self).GetStateSynchronization(); }
void NetworkView_set_stateSynchronization(ScriptingObjectPtr self, int32_t value)
{
    // The value comes from a managed enum, which can hold any integer, so it is checked against
    // the known range. A bad one raises instead of being stored.
    if (value < kStateSyncOff || value > kUnreliable)
        RaiseArgumentException("%d is not a state synchronization mode", int(value));
    ViewOf(self).SetStateSynchronization(value);
}
NetworkViewID NetworkView_get_viewID(ScriptingObjectPtr self) { return ViewOf(self).GetViewID(); }
void NetworkView_set_viewID(ScriptingObjectPtr self, NetworkViewID value) { ViewOf(self).SetViewID(value); }
int32_t NetworkView_get_group(ScriptingObjectPtr self) { return int32_t(ViewOf(self).GetGroup()); }
void NetworkView_set_group(ScriptingObjectPtr self, int32_t value) { ViewOf(self).SetGroup(uint32_t(value)); }

// Sets whether the view is relevant to a player and returns the former setting. False is also the
// answer for an unknown player, in which case an error is logged and nothing changes.
bool NetworkView_Internal_SetScope(ScriptingObjectPtr self, int32_t player, bool relevant)
{
    NetworkView& view = ViewOf(self);
    NetworkManager* m = Manager();
    const NetworkPlayerEntry* e = m != nullptr ? m->FindPlayerByID(player) : nullptr;
    if (e == nullptr)
    {
        NetworkError(&view, "SetScope: player %d is not connected", int(player));
        return false;
    }
    // Scope is kept by the player's scopeIndex, not by its ID, and the old value has to be read
    // before SetScope replaces it.
    const bool was = view.IsInScope(uint32_t(e->scopeIndex));
    view.SetScope(uint32_t(e->scopeIndex), relevant);
    return was;
}

ScriptingObjectPtr NetworkView_Find(NetworkViewID viewID)
{
    NetworkManager* m = Manager();
    return m != nullptr ? ObjectToScriptingObject(m->FindView(viewID)) : nullptr;
}

// ----- BitStream -----

// The managed stream's packer; a stream kept past its OnSerializeNetworkView raises.
DeltaStatePacker& PackerOf(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceException("(null)");
    // The managed object stores the native pointer in its m_Ptr field, found by name. Renaming
    // that field on the managed side would make every use of a stream raise the exception below.
    ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(self), "m_Ptr");
    DeltaStatePacker* packer =
        field != nullptr ? *reinterpret_cast<DeltaStatePacker**>(reinterpret_cast<char*>(self) + ScriptingFieldGetOffset(field))
                         : nullptr;
    // A null pointer means the stream is not in use by a callback; the raise spares callers from
    // checking the returned reference.
    if (packer == nullptr)
        RaiseNullReferenceException("The BitStream is only valid inside OnSerializeNetworkView");
    return *packer;
}

// A read that fails leaves the script's value as it was.
template<class T, class... Extra>
void SerializeValue(ScriptingObjectPtr self, T& value, Extra... extra)
{
    DeltaStatePacker& packer = PackerOf(self);
    // The packer works on a copy, so whatever a failed read leaves in it never reaches the
    // script's variable. With 5 in the variable and a stream that has run out, the variable still
    // holds 5.
    T copy = value;
    packer.Serialize(copy, extra...);
    // When writing, the copy goes back without asking for the stream's state; when reading, only
    // if the stream is still good.
    if (packer.IsWriting() || packer.IsOK())
        value = copy;
}

// Each value type has its own entry, and all share SerializeValue. The value arrives by reference,
// so one script call sends it or receives it, depending on the packer's direction.
void BitStream_Serializeb(ScriptingObjectPtr self, bool& value) { SerializeValue(self, value); }
void BitStream_Serializec(ScriptingObjectPtr self, uint8_t& value) { SerializeValue(self, value); }
void BitStream_Serializei(ScriptingObjectPtr self, int32_t& value) { SerializeValue(self, value); }
// maxDelta is handed through to the packer; the float, vector and quaternion entries take it, the
// others have no such argument.
void BitStream_Serializef(ScriptingObjectPtr self, float& value, float maxDelta) { SerializeValue(self, value, maxDelta); }
void BitStream_Serializev(ScriptingObjectPtr self, Vector3f& value, float maxDelta) { SerializeValue(self, value, maxDelta); }
void BitStream_Serializeq(ScriptingObjectPtr self, Quaternionf& value, float maxDelta) { SerializeValue(self, value, maxDelta); }
void BitStream_Serializen(ScriptingObjectPtr self, NetworkViewID& value) { SerializeValue(self, value); }
bool BitStream_get_isReading(ScriptingObjectPtr self) { return PackerOf(self).IsReading(); }
bool BitStream_get_isWriting(ScriptingObjectPtr self) { return PackerOf(self).IsWriting(); }

// ----- MasterServer -----

MasterServerInterface* Master() { return GetMasterServerInterfacePtr(); }

ScriptingStringPtr MasterServer_get_ipAddress()
{
    MasterServerInterface* m = Master();
    return ScriptingStringNew(m != nullptr ? m->GetMasterServerAddress().ToString(false).c_str() : "");
}
// Changes the address for later connection attempts; an existing connection is not closed here. If
// the name can't be resolved, the former address stays.
void MasterServer_set_ipAddress(ScriptingStringPtr value)
{
    MasterServerInterface* m = Master();
    if (m == nullptr)
        return;
    SystemAddress address = m->GetMasterServerAddress();
    if (!NetResolveHost(Text(value).c_str(), address))
    {
        NetworkError(nullptr, "Cannot resolve the master server's address '%s'", Text(value).c_str());
        return;
    }
    m->SetMasterServerAddress(address);
}
int32_t MasterServer_get_port()
{
    MasterServerInterface* m = Master();
    return m != nullptr ? m->GetMasterServerAddress().port : 0;
}
void MasterServer_set_port(int32_t port)
{
    MasterServerInterface* m = Master();
    // Refuses the same values as ValidPort, silently, before the cast to uint16_t.
    if (m == nullptr || port <= 0 || port > 65535)
        return;
    SystemAddress address = m->GetMasterServerAddress();
    address.port = uint16_t(port);
    m->SetMasterServerAddress(address);
}
int32_t MasterServer_get_updateRate()
{
    MasterServerInterface* m = Master();
    return m != nullptr ? m->GetUpdateRate() : 0;
}
void MasterServer_set_updateRate(int32_t seconds)
{
    // 0 is accepted and has a meaning: ManagerUpdate sends periodic updates only for a rate above
    // 0. Negative values are ignored.
    if (MasterServerInterface* m = Master(); m != nullptr && seconds >= 0)
        m->SetUpdateRate(seconds);
}
bool MasterServer_get_dedicatedServer()
{
    MasterServerInterface* m = Master();
    return m != nullptr && m->GetDedicatedServer();
}
void MasterServer_set_dedicatedServer(bool value)
{
    // Takes effect when the row is next built, where it decides whether the host's own player is
    // counted.
    if (MasterServerInterface* m = Master())
        m->SetDedicatedServer(value);
}
// Returns nothing to the script: refusals and the assigned row are announced by master-server
// events, and the registration may wait for a connection.
void MasterServer_RegisterHost(ScriptingStringPtr gameType, ScriptingStringPtr gameName, ScriptingStringPtr comment)
{
    if (MasterServerInterface* m = Master())
        m->RegisterHost(Text(gameType), Text(gameName), Text(comment));
}
void MasterServer_UnregisterHost()
{
    if (MasterServerInterface* m = Master())
        m->UnregisterHost();
}
// Starts a request and returns at once. The hosts can be fetched with PollHostList after the event
// for a received list.
void MasterServer_RequestHostList(ScriptingStringPtr gameType)
{
    if (MasterServerInterface* m = Master())
        m->QueryHostList(Text(gameType));
}
void MasterServer_ClearHostList()
{
    if (MasterServerInterface* m = Master())
        m->ClearHostList();
}

// Writes a value straight into a managed object at the field's offset. T must have exactly the
// size of the managed field, or neighbouring fields are overwritten. A name that isn't found is
// skipped without an error.
template<class T>
void SetField(ScriptingObjectPtr object, const char* name, T value)
{
    if (ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(object), name))
        *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field)) = value;
}

// Builds new managed objects from the current list at each call, so scripts hold a snapshot that
// later replies don't alter. The native list is left in place until it is cleared or replaced.
ScriptingArrayPtr MasterServer_PollHostList()
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    MasterServerInterface* m = Master();
    // Gives the reference below something to bind to without a manager; the result is then an
    // empty array.
    const std::vector<HostData> none;
    const std::vector<HostData>& hosts = m != nullptr ? m->GetHostList() : none;
    ScriptingArrayPtr array = ScriptingArrayNew(common.hostData, sizeof(void*), int(hosts.size()));
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        const HostData& h = hosts[i];
        ScriptingObjectPtr managed = ScriptingObjectNew(common.hostData);
        // The element of a host that couldn't be created is left unset, and the others keep their
        // index.
        if (managed == nullptr)
            continue;
        // A host can have several internal addresses, so they form a string array of their own,
        // which may be empty.
        ScriptingArrayPtr ips = ScriptingArrayNew(common.systemString, sizeof(void*), int(h.IP.size()));
        for (size_t k = 0; k < h.IP.size(); ++k)
            ScriptingArraySetElement(ips, int(k), reinterpret_cast<uintptr_t>(ScriptingStringNew(h.IP[k].c_str())));
        // The names must match the fields of the managed HostData. The explicit types fix the
        // number of bytes written, one for a bool and four for an int32_t.
        SetField<bool>(managed, "m_Nat", h.useNat != 0);
        SetField(managed, "m_GameType", ScriptingStringNew(h.gameType.c_str()));
        SetField(managed, "m_GameName", ScriptingStringNew(h.gameName.c_str()));
        SetField<int32_t>(managed, "m_ConnectedPlayers", h.connectedPlayers);
        SetField<int32_t>(managed, "m_PlayerLimit", h.playerLimit);
        SetField(managed, "m_IP", ips);
        SetField<int32_t>(managed, "m_Port", h.port);
        SetField<bool>(managed, "m_PasswordProtected", h.passwordProtected);
        SetField(managed, "m_Comment", ScriptingStringNew(h.comment.c_str()));
        SetField(managed, "m_GUID", ScriptingStringNew(h.guid.c_str()));
        ScriptingArraySetElement(array, int(i), reinterpret_cast<uintptr_t>(managed));
    }
    return array;
}

// ----- Ping -----

void* Ping_Internal_Create(ScriptingStringPtr address)
{
    // Accepts a dotted IPv4 address and looks up no names. On success the script gets a pointer to
    // a PingTime record as an opaque handle; on failure it gets null, which the other Ping calls
    // accept.
    NetworkManager* m = Manager();
    const std::string text = Text(address);
    SystemAddress parsed;
    if (m == nullptr || !parsed.SetBinaryAddress(text.c_str()))
    {
        NetworkError(nullptr, "Ping needs a dotted IPv4 address, not '%s'", text.c_str());
        return nullptr;
    }
    return m->QueuePing(text.c_str());
}
// For a null handle the answer stays false, so a script that waits for the end of a failed ping
// needs a time limit of its own.
bool Ping_Internal_IsDone(void* ping) { return ping != nullptr && static_cast<PingTime*>(ping)->IsDone(); }
// -1 is also the record's initial time, so it means no result in both cases.
int32_t Ping_Internal_GetTime(void* ping) { return ping != nullptr ? static_cast<PingTime*>(ping)->GetTime() : -1; }
// Gives back the script's reference. The handle must not be used afterwards, because the record is
// deleted if this was the last one.
void Ping_Internal_Release(void* ping)
{
    if (ping != nullptr)
        static_cast<PingTime*>(ping)->Release();
}
} // namespace

// Binds each function to the managed method of the given name. The text has to match the managed
// declaration, and the parameters must agree in order and size, since the runtime calls through
// the bare pointer. Has to run before scripts make the first of these calls.
void RegisterNetworkingBindings()
{
    RegisterInternalCall("ZanthEngine.Network::Internal_InitializeServer", &Network_InitializeServer);
    RegisterInternalCall("ZanthEngine.Network::Internal_Connect", &Network_Connect);
    RegisterInternalCall("ZanthEngine.Network::Internal_ConnectToGUID", &Network_ConnectToGUID);
    RegisterInternalCall("ZanthEngine.Network::Internal_CloseConnection", &Network_CloseConnection);
    RegisterInternalCall("ZanthEngine.Network::Internal_Disconnect", &Network_Disconnect);
    RegisterInternalCall("ZanthEngine.Network::get_connections", &Network_get_connections);
    RegisterInternalCall("ZanthEngine.Network::Internal_GetPlayer", &Network_get_player);
    RegisterInternalCall("ZanthEngine.Network::Internal_GetPeerType", &Network_get_peerType);
    RegisterInternalCall("ZanthEngine.Network::get_isServer", &Network_get_isServer);
    RegisterInternalCall("ZanthEngine.Network::get_isClient", &Network_get_isClient);
    RegisterInternalCall("ZanthEngine.Network::get_incomingPassword", &Network_get_incomingPassword);
    RegisterInternalCall("ZanthEngine.Network::set_incomingPassword", &Network_set_incomingPassword);
    RegisterInternalCall("ZanthEngine.Network::get_sendRate", &Network_get_sendRate);
    RegisterInternalCall("ZanthEngine.Network::set_sendRate", &Network_set_sendRate);
    RegisterInternalCall("ZanthEngine.Network::Internal_GetLogLevel", &Network_get_logLevel);
    RegisterInternalCall("ZanthEngine.Network::Internal_SetLogLevel", &Network_set_logLevel);
    RegisterInternalCall("ZanthEngine.Network::get_isMessageQueueRunning", &Network_get_isMessageQueueRunning);
    RegisterInternalCall("ZanthEngine.Network::set_isMessageQueueRunning", &Network_set_isMessageQueueRunning);
    RegisterInternalCall("ZanthEngine.Network::get_time", &Network_get_time);
    RegisterInternalCall("ZanthEngine.Network::get_minimumAllocatableViewIDs", &Network_get_minimumAllocatableViewIDs);
    RegisterInternalCall("ZanthEngine.Network::set_minimumAllocatableViewIDs", &Network_set_minimumAllocatableViewIDs);
    RegisterInternalCall("ZanthEngine.Network::AllocateViewID", &Network_AllocateViewID);
    RegisterInternalCall("ZanthEngine.Network::Instantiate", &Network_Instantiate);
    RegisterInternalCall("ZanthEngine.Network::Internal_Destroy", &Network_Destroy);
    RegisterInternalCall("ZanthEngine.Network::Internal_DestroyGameObject", &Network_DestroyGameObject);
    RegisterInternalCall("ZanthEngine.Network::Internal_RemoveRPCs", &Network_RemoveRPCs);
    RegisterInternalCall("ZanthEngine.Network::SetLevelPrefix", &Network_SetLevelPrefix);
    RegisterInternalCall("ZanthEngine.Network::Internal_SetSendingEnabled", &Network_SetSendingEnabled);
    RegisterInternalCall("ZanthEngine.Network::Internal_SetPlayerGroupEnabled", &Network_SetPlayerGroupEnabled);
    RegisterInternalCall("ZanthEngine.Network::Internal_GetAveragePing", &Network_GetAveragePing);
    RegisterInternalCall("ZanthEngine.Network::Internal_TestConnection", &Network_TestConnection);
    RegisterInternalCall("ZanthEngine.Network::get_connectionTesterIP", &Network_get_connectionTesterIP);
    RegisterInternalCall("ZanthEngine.Network::set_connectionTesterIP", &Network_set_connectionTesterIP);
    RegisterInternalCall("ZanthEngine.Network::get_connectionTesterPort", &Network_get_connectionTesterPort);
    RegisterInternalCall("ZanthEngine.Network::set_connectionTesterPort", &Network_set_connectionTesterPort);
    RegisterInternalCall("ZanthEngine.Network::get_proxyIP", &Network_get_proxyIP);
    RegisterInternalCall("ZanthEngine.Network::set_proxyIP", &Network_set_proxyIP);
    RegisterInternalCall("ZanthEngine.Network::get_proxyPort", &Network_get_proxyPort);
    RegisterInternalCall("ZanthEngine.Network::set_proxyPort", &Network_set_proxyPort);
    RegisterInternalCall("ZanthEngine.Network::get_useProxy", &Network_get_useProxy);
    RegisterInternalCall("ZanthEngine.Network::set_useProxy", &Network_set_useProxy);
    RegisterInternalCall("ZanthEngine.Network::get_proxyPassword", &Network_get_proxyPassword);
    RegisterInternalCall("ZanthEngine.Network::set_proxyPassword", &Network_set_proxyPassword);
    RegisterInternalCall("ZanthEngine.Network::get_natFacilitatorIP", &Network_get_natFacilitatorIP);
    RegisterInternalCall("ZanthEngine.Network::set_natFacilitatorIP", &Network_set_natFacilitatorIP);
    RegisterInternalCall("ZanthEngine.Network::get_natFacilitatorPort", &Network_get_natFacilitatorPort);
    RegisterInternalCall("ZanthEngine.Network::set_natFacilitatorPort", &Network_set_natFacilitatorPort);

    // The managed player passes its ID as an int32_t, so these take a number and not an object.
    RegisterInternalCall("ZanthEngine.NetworkPlayer::Internal_GetIPAddress", &NetworkPlayer_Internal_GetIPAddress);
    RegisterInternalCall("ZanthEngine.NetworkPlayer::Internal_GetPort", &NetworkPlayer_Internal_GetPort);
    RegisterInternalCall("ZanthEngine.NetworkPlayer::Internal_GetGUID", &NetworkPlayer_Internal_GetGUID);

    // View IDs cross by value, so the managed struct and the native NetworkViewID must keep the
    // same layout.
    RegisterInternalCall("ZanthEngine.NetworkViewID::Internal_IsMine", &NetworkViewID_Internal_IsMine);
    RegisterInternalCall("ZanthEngine.NetworkViewID::Internal_GetOwner", &NetworkViewID_Internal_GetOwner);
    RegisterInternalCall("ZanthEngine.NetworkViewID::Internal_GetString", &NetworkViewID_Internal_GetString);

    RegisterInternalCall("ZanthEngine.NetworkView::Internal_RPC", &NetworkView_Internal_RPC);
    RegisterInternalCall("ZanthEngine.NetworkView::Internal_RPCToPlayer", &NetworkView_Internal_RPCToPlayer);
    RegisterInternalCall("ZanthEngine.NetworkView::get_observed", &NetworkView_get_observed);
    RegisterInternalCall("ZanthEngine.NetworkView::set_observed", &NetworkView_set_observed);
    RegisterInternalCall("ZanthEngine.NetworkView::Internal_GetStateSynchronization", &NetworkView_get_stateSynchronization);
    RegisterInternalCall("ZanthEngine.NetworkView::Internal_SetStateSynchronization", &NetworkView_set_stateSynchronization);
    RegisterInternalCall("ZanthEngine.NetworkView::get_viewID", &NetworkView_get_viewID);
    RegisterInternalCall("ZanthEngine.NetworkView::set_viewID", &NetworkView_set_viewID);
    RegisterInternalCall("ZanthEngine.NetworkView::get_group", &NetworkView_get_group);
    RegisterInternalCall("ZanthEngine.NetworkView::set_group", &NetworkView_set_group);
    RegisterInternalCall("ZanthEngine.NetworkView::Internal_SetScope", &NetworkView_Internal_SetScope);
    RegisterInternalCall("ZanthEngine.NetworkView::Find", &NetworkView_Find);

    // The value parameters are references on the native side and must be by-reference parameters
    // on the managed side.
    RegisterInternalCall("ZanthEngine.BitStream::Serializeb", &BitStream_Serializeb);
    RegisterInternalCall("ZanthEngine.BitStream::Serializec", &BitStream_Serializec);
    RegisterInternalCall("ZanthEngine.BitStream::Serializei", &BitStream_Serializei);
    RegisterInternalCall("ZanthEngine.BitStream::Serializef", &BitStream_Serializef);
    RegisterInternalCall("ZanthEngine.BitStream::Serializev", &BitStream_Serializev);
    RegisterInternalCall("ZanthEngine.BitStream::Serializeq", &BitStream_Serializeq);
    RegisterInternalCall("ZanthEngine.BitStream::Serializen", &BitStream_Serializen);
    RegisterInternalCall("ZanthEngine.BitStream::get_isReading", &BitStream_get_isReading);
    RegisterInternalCall("ZanthEngine.BitStream::get_isWriting", &BitStream_get_isWriting);

    RegisterInternalCall("ZanthEngine.MasterServer::get_ipAddress", &MasterServer_get_ipAddress);
    RegisterInternalCall("ZanthEngine.MasterServer::set_ipAddress", &MasterServer_set_ipAddress);
    RegisterInternalCall("ZanthEngine.MasterServer::get_port", &MasterServer_get_port);
    RegisterInternalCall("ZanthEngine.MasterServer::set_port", &MasterServer_set_port);
    RegisterInternalCall("ZanthEngine.MasterServer::get_updateRate", &MasterServer_get_updateRate);
    RegisterInternalCall("ZanthEngine.MasterServer::set_updateRate", &MasterServer_set_updateRate);
    RegisterInternalCall("ZanthEngine.MasterServer::get_dedicatedServer", &MasterServer_get_dedicatedServer);
    RegisterInternalCall("ZanthEngine.MasterServer::set_dedicatedServer", &MasterServer_set_dedicatedServer);
    RegisterInternalCall("ZanthEngine.MasterServer::RegisterHost", &MasterServer_RegisterHost);
    RegisterInternalCall("ZanthEngine.MasterServer::UnregisterHost", &MasterServer_UnregisterHost);
    RegisterInternalCall("ZanthEngine.MasterServer::RequestHostList", &MasterServer_RequestHostList);
    RegisterInternalCall("ZanthEngine.MasterServer::ClearHostList", &MasterServer_ClearHostList);
    RegisterInternalCall("ZanthEngine.MasterServer::PollHostList", &MasterServer_PollHostList);

    // The handle is a native pointer kept by the managed Ping, which must release it once.
    RegisterInternalCall("ZanthEngine.Ping::Internal_Create", &Ping_Internal_Create);
    RegisterInternalCall("ZanthEngine.Ping::Internal_IsDone", &Ping_Internal_IsDone);
    RegisterInternalCall("ZanthEngine.Ping::Internal_GetTime", &Ping_Internal_GetTime);
    RegisterInternalCall("ZanthEngine.Ping::Internal_Release", &Ping_Internal_Release);
}
