#pragma once

// The managed multiplayer layer: the static Network and MasterServer, the NetworkView component, the
// value types NetworkPlayer, NetworkViewID and NetworkMessageInfo, the BitStream a script packs its
// view state through in OnSerializeNetworkView, HostData, Ping, the RPC attribute and the enumerations.
// The natives are the networking module's, reached by name.
//
// A script method another peer may call is marked at registration:
//     ZANTH_METHOD(SetColour).Attribute(Script::New<ZanthEngine::RPC>());
// and called through a view:
//     networkView->RPC("SetColour", RPCMode::All, 3);

#include <cstdint>
#include <type_traits>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/Vectors.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
// Bits 0 and 1 the target, bit 2 buffered for players that join later.
enum class RPCMode : int32_t
{
    Server = 0,
    Others = 1,
    All = 2,
    OthersBuffered = 5,
    AllBuffered = 6,
};
enum class NetworkPeerType : int32_t
{
    Disconnected = 0,
    Server = 1,
    Client = 2,
};
enum class NetworkConnectionError : int32_t
{
    NoError = 0,
    AlreadyConnectedToAnotherServer = -1,
    CreateSocketOrThreadFailure = -2,
    IncorrectParameters = -3,
    EmptyConnectTarget = -4,
    InternalDirectConnectFailed = -5,
    ConnectionFailed = 15,
    AlreadyConnectedToServer = 16,
    TooManyConnectedPlayers = 18,
    RSAPublicKeyMismatch = 21,
    ConnectionBanned = 22,
    InvalidPassword = 23,
    NATTargetNotConnected = 69,
    NATTargetConnectionLost = 71,
    NATPunchthroughFailed = 73,
};
enum class NetworkDisconnection : int32_t
{
    Disconnected = 19,
    LostConnection = 20,
};
enum class NetworkStateSynchronization : int32_t
{
    Off = 0,
    ReliableDeltaCompressed = 1,
    Unreliable = 2,
};
// Errors only, informational lines too, every detail.
enum class NetworkLogLevel : int32_t
{
    Off = 0,
    Informational = 1,
    Full = 2,
};
enum class MasterServerEvent : int32_t
{
    RegistrationFailedGameName = 0,
    RegistrationFailedGameType = 1,
    RegistrationFailedNoServer = 2,
    RegistrationSucceeded = 3,
    HostListReceived = 4,
};
enum class ConnectionTesterStatus : int32_t
{
    Error = -2,
    Undetermined = -1,
    PublicIPIsConnectable = 2,
    PublicIPPortBlocked = 3,
    LimitedNATPunchthroughPortRestricted = 5,
    LimitedNATPunchthroughSymmetric = 6,
    NATpunchthroughFullCone = 7,
    NATpunchthroughAddressRestrictedCone = 8,
};

// Marks a script method that other peers may call by name.
struct RPC : System::Attribute
{
};

// A connected player, by its id (0 is the server, -1 nobody).
struct NetworkPlayer
{
    int32_t m_Index;

    System::String* get_ipAddress() { return Internal_GetIPAddress(m_Index); }
    int32_t get_port() { return Internal_GetPort(m_Index); }
    System::String* get_guid() { return Internal_GetGUID(m_Index); }
    System::String* ToString();
    static bool op_Equality(NetworkPlayer a, NetworkPlayer b) { return a.m_Index == b.m_Index; }
    static bool op_Inequality(NetworkPlayer a, NetworkPlayer b) { return a.m_Index != b.m_Index; }

    static System::String* Internal_GetIPAddress(int32_t index);
    static int32_t Internal_GetPort(int32_t index);
    static System::String* Internal_GetGUID(int32_t index);
};

// The network name of a view.
struct NetworkViewID
{
    int32_t m_LevelPrefix;
    int32_t m_ID;
    int32_t m_Type;

    static NetworkViewID get_unassigned() { return NetworkViewID{0, 0, 0}; }
    bool get_isMine() { return Internal_IsMine(*this); }
    NetworkPlayer get_owner() { return Internal_GetOwner(*this); }
    System::String* ToString() { return Internal_GetString(*this); }
    static bool op_Equality(NetworkViewID a, NetworkViewID b)
    {
        return a.m_LevelPrefix == b.m_LevelPrefix && a.m_ID == b.m_ID && a.m_Type == b.m_Type;
    }
    static bool op_Inequality(NetworkViewID a, NetworkViewID b) { return !op_Equality(a, b); }

    static bool Internal_IsMine(NetworkViewID value);
    static NetworkPlayer Internal_GetOwner(NetworkViewID value);
    static System::String* Internal_GetString(NetworkViewID value);
};

struct NetworkView;

// When a call or a state arrived and from whom.
struct NetworkMessageInfo
{
    double m_TimeStamp;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;

    double get_timestamp() { return m_TimeStamp; }
    NetworkPlayer get_sender() { return m_Sender; }
    NetworkView* get_networkView();
};

// The state of a view as its OnSerializeNetworkView packs and reads it; valid only inside that call.
struct BitStream : System::Object
{
    void* m_Ptr;

    void Serialize(bool& value) { Serializeb(value); }
    void Serialize(uint8_t& value) { Serializec(value); }
    void Serialize(int32_t& value) { Serializei(value); }
    void Serialize(float& value, float maxDelta = 0.00001f) { Serializef(value, maxDelta); }
    void Serialize(Vector3& value, float maxDelta = 0.00001f) { Serializev(value, maxDelta); }
    void Serialize(Quaternion& value, float maxDelta = 0.00001f) { Serializeq(value, maxDelta); }
    void Serialize(NetworkPlayer& value) { Serializei(value.m_Index); }
    void Serialize(NetworkViewID& value) { Serializen(value); }
    bool get_isReading();
    bool get_isWriting();

    void Serializeb(bool& value);
    void Serializec(uint8_t& value);
    void Serializei(int32_t& value);
    void Serializef(float& value, float maxDelta);
    void Serializev(Vector3& value, float maxDelta);
    void Serializeq(Quaternion& value, float maxDelta);
    void Serializen(NetworkViewID& value);
};

// The arguments of a call boxed into object[] (numbers, bool, strings, players, view ids, vectors and
// quaternions, and arrays of the plain ones).
inline System::Object* BoxRPCArgument(const char* value) { return Script::NewString(value); }
template<class T>
System::Object* BoxRPCArgument(const T& value)
{
    if constexpr (std::is_pointer_v<T>)
        return value; // strings and arrays as they are
    else
        return Script::Box(value);
}
template<class... A>
System::Array* RPCArguments(const A&... args)
{
    System::Object* values[] = {BoxRPCArgument(args)..., nullptr};
    System::Array* array = Script::NewArray<System::Object*>(int32_t(sizeof...(A)));
    for (int32_t i = 0; i < int32_t(sizeof...(A)); ++i)
        array->At<System::Object*>(i) = values[i];
    return array;
}

struct NetworkView : Behaviour
{
    // Calls the method named on the scripts of this view's game object on the peers the mode names.
    void RPC(System::String* name, RPCMode mode, System::Array* args) { Internal_RPC(name, mode, args); }
    void RPC(System::String* name, NetworkPlayer target, System::Array* args) { Internal_RPCToPlayer(name, target, args); }
    template<class... A>
    void RPC(const char* name, RPCMode mode, const A&... args)
    {
        Internal_RPC(Script::NewString(name), mode, RPCArguments(args...));
    }
    template<class... A>
    void RPC(const char* name, NetworkPlayer target, const A&... args)
    {
        Internal_RPCToPlayer(Script::NewString(name), target, RPCArguments(args...));
    }

    Component* get_observed();
    void set_observed(Component* value);
    NetworkStateSynchronization get_stateSynchronization() { return Internal_GetStateSynchronization(); }
    void set_stateSynchronization(NetworkStateSynchronization value) { Internal_SetStateSynchronization(value); }
    NetworkViewID get_viewID();
    void set_viewID(NetworkViewID value);
    int32_t get_group();
    void set_group(int32_t value);
    bool get_isMine() { return get_viewID().get_isMine(); }
    NetworkPlayer get_owner() { return get_viewID().get_owner(); }
    // Whether the player receives this view's state; returns whether it did.
    bool SetScope(NetworkPlayer player, bool relevant) { return Internal_SetScope(player, relevant); }
    static NetworkView* Find(NetworkViewID viewID);

    void Internal_RPC(System::String* name, RPCMode mode, System::Array* args);
    void Internal_RPCToPlayer(System::String* name, NetworkPlayer target, System::Array* args);
    NetworkStateSynchronization Internal_GetStateSynchronization();
    void Internal_SetStateSynchronization(NetworkStateSynchronization value);
    bool Internal_SetScope(NetworkPlayer player, bool relevant);
};

struct Network : System::Object
{
    // A server for up to connections players on the port (0: any free one).
    static NetworkConnectionError InitializeServer(int32_t connections, int32_t listenPort)
    {
        return NetworkConnectionError(Internal_InitializeServer(connections, listenPort, false));
    }
    // With useNat the server stays reachable through the NAT facilitator (natFacilitatorIP and Port).
    static NetworkConnectionError InitializeServer(int32_t connections, int32_t listenPort, bool useNat)
    {
        return NetworkConnectionError(Internal_InitializeServer(connections, listenPort, useNat));
    }
    static NetworkConnectionError Connect(System::String* ip, int32_t remotePort, System::String* password)
    {
        return NetworkConnectionError(Internal_Connect(ip, remotePort, password));
    }
    static NetworkConnectionError Connect(System::String* ip, int32_t remotePort)
    {
        return Connect(ip, remotePort, Script::EmptyString());
    }
    // To a server behind NAT, by the GUID its host data gives, through the NAT facilitator.
    static NetworkConnectionError Connect(System::String* guid, System::String* password)
    {
        return NetworkConnectionError(Internal_ConnectToGUID(guid, password));
    }
    // Ends the connection to one player (a client's only player is the server).
    static void CloseConnection(NetworkPlayer target, bool sendDisconnectionNotification)
    {
        Internal_CloseConnection(target.m_Index, sendDisconnectionNotification);
    }
    static void Disconnect(int32_t timeout) { Internal_Disconnect(timeout); }
    static void Disconnect() { Internal_Disconnect(200); }
    static System::Array* get_connections();
    static NetworkPlayer get_player() { return NetworkPlayer{Internal_GetPlayer()}; }
    static NetworkPeerType get_peerType() { return NetworkPeerType(Internal_GetPeerType()); }
    static bool get_isServer();
    static bool get_isClient();
    static System::String* get_incomingPassword();
    static void set_incomingPassword(System::String* value);
    static float get_sendRate();
    static void set_sendRate(float value);
    static NetworkLogLevel get_logLevel() { return NetworkLogLevel(Internal_GetLogLevel()); }
    static void set_logLevel(NetworkLogLevel value) { Internal_SetLogLevel(int32_t(value)); }
    static bool get_isMessageQueueRunning();
    static void set_isMessageQueueRunning(bool value);
    // Seconds on the clock the peers' time stamps use.
    static double get_time();
    static int32_t get_minimumAllocatableViewIDs();
    static void set_minimumAllocatableViewIDs(int32_t value);
    static NetworkViewID AllocateViewID();
    // Makes one of the network manager's prefabs here and on every peer (buffered for later ones).
    static ZanthEngine::Object* Instantiate(ZanthEngine::Object* prefab, Vector3 position, Quaternion rotation, int32_t group);
    static void Destroy(NetworkViewID viewID) { Internal_Destroy(viewID); }
    static void Destroy(GameObject* gameObject) { Internal_DestroyGameObject(gameObject); }
    static void RemoveRPCs(NetworkPlayer player) { Internal_RemoveRPCs(player.m_Index, NetworkViewID::get_unassigned(), 0xFFFFFFFFu); }
    static void RemoveRPCs(NetworkPlayer player, int32_t group)
    {
        Internal_RemoveRPCs(player.m_Index, NetworkViewID::get_unassigned(), group >= 0 && group < 32 ? 1u << group : 0u);
    }
    static void RemoveRPCs(NetworkViewID viewID) { Internal_RemoveRPCs(-1, viewID, 0xFFFFFFFFu); }
    static void RemoveRPCsInGroup(int32_t group)
    {
        Internal_RemoveRPCs(-1, NetworkViewID::get_unassigned(), group >= 0 && group < 32 ? 1u << group : 0u);
    }
    static void SetLevelPrefix(int32_t prefix);
    static void SetSendingEnabled(int32_t group, bool enabled) { Internal_SetSendingEnabled(group, enabled); }
    static void SetSendingEnabled(NetworkPlayer player, int32_t group, bool enabled)
    {
        Internal_SetPlayerGroupEnabled(player.m_Index, group, false, enabled);
    }
    static void SetReceivingEnabled(NetworkPlayer player, int32_t group, bool enabled)
    {
        Internal_SetPlayerGroupEnabled(player.m_Index, group, true, enabled);
    }
    // Milliseconds, -1 when not connected to the player.
    static int32_t GetAveragePing(NetworkPlayer player) { return Internal_GetAveragePing(player.m_Index); }
    static ConnectionTesterStatus TestConnection(bool forceTest = false)
    {
        return ConnectionTesterStatus(Internal_TestConnection(forceTest, false));
    }
    static ConnectionTesterStatus TestConnectionNAT(bool forceTest = false)
    {
        return ConnectionTesterStatus(Internal_TestConnection(forceTest, true));
    }
    static System::String* get_connectionTesterIP();
    static void set_connectionTesterIP(System::String* value);
    static int32_t get_connectionTesterPort();
    static void set_connectionTesterPort(int32_t value);

    // The proxy a server is reached through and a client connects through while useProxy is on.
    static System::String* get_proxyIP();
    static void set_proxyIP(System::String* value);
    static int32_t get_proxyPort();
    static void set_proxyPort(int32_t value);
    static bool get_useProxy();
    static void set_useProxy(bool value);
    static System::String* get_proxyPassword();
    static void set_proxyPassword(System::String* value);
    static System::String* get_natFacilitatorIP();
    static void set_natFacilitatorIP(System::String* value);
    static int32_t get_natFacilitatorPort();
    static void set_natFacilitatorPort(int32_t value);

    static int32_t Internal_InitializeServer(int32_t connections, int32_t listenPort, bool useNat);
    static int32_t Internal_Connect(System::String* ip, int32_t remotePort, System::String* password);
    static int32_t Internal_ConnectToGUID(System::String* guid, System::String* password);
    static void Internal_CloseConnection(int32_t player, bool sendNotice);
    static void Internal_Disconnect(int32_t timeout);
    static int32_t Internal_GetPlayer();
    static int32_t Internal_GetPeerType();
    static int32_t Internal_GetLogLevel();
    static void Internal_SetLogLevel(int32_t value);
    static void Internal_Destroy(NetworkViewID viewID);
    static void Internal_DestroyGameObject(GameObject* gameObject);
    static void Internal_RemoveRPCs(int32_t player, NetworkViewID viewID, uint32_t groupMask);
    static void Internal_SetSendingEnabled(int32_t group, bool enabled);
    static void Internal_SetPlayerGroupEnabled(int32_t player, int32_t group, bool receiving, bool enabled);
    static int32_t Internal_GetAveragePing(int32_t player);
    static int32_t Internal_TestConnection(bool forceTest, bool natType);
};

// One host of the master server's list.
struct HostData : System::Object
{
    bool m_Nat;
    System::String* m_GameType;
    System::String* m_GameName;
    int32_t m_ConnectedPlayers;
    int32_t m_PlayerLimit;
    System::Array* m_IP; // string[]
    int32_t m_Port;
    bool m_PasswordProtected;
    System::String* m_Comment;
    System::String* m_GUID;

    bool get_useNat() { return m_Nat; }
    System::String* get_gameType() { return m_GameType; }
    System::String* get_gameName() { return m_GameName; }
    int32_t get_connectedPlayers() { return m_ConnectedPlayers; }
    int32_t get_playerLimit() { return m_PlayerLimit; }
    System::Array* get_ip() { return m_IP; }
    int32_t get_port() { return m_Port; }
    bool get_passwordProtected() { return m_PasswordProtected; }
    System::String* get_comment() { return m_Comment; }
    System::String* get_guid() { return m_GUID; }
};

struct MasterServer : System::Object
{
    static System::String* get_ipAddress();
    static void set_ipAddress(System::String* value);
    static int32_t get_port();
    static void set_port(int32_t value);
    // Seconds between the host's updates.
    static int32_t get_updateRate();
    static void set_updateRate(int32_t value);
    static bool get_dedicatedServer();
    static void set_dedicatedServer(bool value);
    static void RegisterHost(System::String* gameTypeName, System::String* gameName, System::String* comment);
    static void RegisterHost(System::String* gameTypeName, System::String* gameName)
    {
        RegisterHost(gameTypeName, gameName, Script::EmptyString());
    }
    static void UnregisterHost();
    static void RequestHostList(System::String* gameTypeName);
    // The hosts of the last list received (HostData[]).
    static System::Array* PollHostList();
    static void ClearHostList();
};

// An ICMP echo to a dotted IPv4 address, measured on the network manager's worker.
struct Ping : System::Object
{
    void* m_Ptr;
    System::String* m_IP;

    void Ctor(System::String* address);
    bool get_isDone() { return Internal_IsDone(m_Ptr); }
    // Milliseconds; -1 until done or after a failure.
    int32_t get_time() { return Internal_GetTime(m_Ptr); }
    System::String* get_ip() { return m_IP; }
    void DestroyPing();
    void Finalize() { DestroyPing(); }

    static void* Internal_Create(System::String* address);
    static bool Internal_IsDone(void* ping);
    static int32_t Internal_GetTime(void* ping);
    static void Internal_Release(void* ping);
};

void RegisterNetworkApi(Script::Image* image);
} // namespace ZanthEngine
