/*
 * Binds the multiplayer classes to the script runtime in two steps. The macros at the top tie C++
 * declarations to managed class names and native signatures, so calls to them reach the networking
 * module by name. RegisterNetworkApi then describes the classes to an image: names, parents,
 * private fields and methods. A script call typically enters a registered wrapper from the header,
 * which unpacks structs or converts enums and passes plain values to an Internal_ native. The few
 * bodies defined here are the ones the header leaves out of line, among them the ones that create
 * and release a ping's native handle.
 */
#include "ScriptApi/NetworkApi.h"

#include <string>

#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "ScriptApi/InternalCallValues.h"

namespace ZanthEngine
{
// The string is namespace, dot, class, and matches the two parts given to c.Name for the same type
// in RegisterNetworkApi. Renaming a class means changing both places.
ZANTH_MANAGED_CLASS_NAME(NetworkPlayer, "ZanthEngine.NetworkPlayer");
// The player natives take the bare index, not the struct. The getters in the header pass m_Index,
// so a NetworkPlayer needs no other state to be looked up.
ZANTH_STATIC_NATIVE_BY_NAME(NetworkPlayer, Internal_GetIPAddress, (int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(NetworkPlayer, Internal_GetPort, (int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(NetworkPlayer, Internal_GetGUID, (int32_t));

ZANTH_MANAGED_CLASS_NAME(NetworkViewID, "ZanthEngine.NetworkViewID");
// These take the whole id by value, because level prefix, id and type together make up its
// identity.
ZANTH_STATIC_NATIVE_BY_NAME(NetworkViewID, Internal_IsMine, (NetworkViewID));
ZANTH_STATIC_NATIVE_BY_NAME(NetworkViewID, Internal_GetOwner, (NetworkViewID));
ZANTH_STATIC_NATIVE_BY_NAME(NetworkViewID, Internal_GetString, (NetworkViewID));

ZANTH_MANAGED_CLASS_NAME(BitStream, "ZanthEngine.BitStream");
// The type is spelled in the suffix, so a native name stands for a single signature and the
// Serialize overloads in the header choose among them. Values go by reference because the same
// call either packs the variable or overwrites it, depending on the direction get_isReading and
// get_isWriting report.
ZANTH_NATIVE_BY_NAME(BitStream, Serializeb, (bool&));
ZANTH_NATIVE_BY_NAME(BitStream, Serializec, (uint8_t&));
// Also carries NetworkPlayer: that Serialize overload passes m_Index here, so a player travels as
// a plain int32_t and has no native of its own.
ZANTH_NATIVE_BY_NAME(BitStream, Serializei, (int32_t&));
ZANTH_NATIVE_BY_NAME(BitStream, Serializef, (float&, float));
ZANTH_NATIVE_BY_NAME(BitStream, Serializev, (Vector3&, float));
ZANTH_NATIVE_BY_NAME(BitStream, Serializeq, (Quaternion&, float));
ZANTH_NATIVE_BY_NAME(BitStream, Serializen, (NetworkViewID&));
ZANTH_NATIVE_BY_NAME(BitStream, get_isReading, ());
ZANTH_NATIVE_BY_NAME(BitStream, get_isWriting, ());

ZANTH_MANAGED_CLASS_NAME(NetworkView, "ZanthEngine.NetworkView");
// The last argument is an object[] of boxed values. C++ callers can use the variadic RPC
// templates, which build it through RPCArguments: RPC("SetColour", RPCMode::All, 3) arrives with a
// one-element array holding a boxed 3.
ZANTH_NATIVE_BY_NAME(NetworkView, Internal_RPC, (System::String*, RPCMode, System::Array*));
ZANTH_NATIVE_BY_NAME(NetworkView, Internal_RPCToPlayer, (System::String*, NetworkPlayer, System::Array*));
ZANTH_NATIVE_BY_NAME(NetworkView, get_observed, ());
ZANTH_NATIVE_BY_NAME(NetworkView, set_observed, (Component*));
ZANTH_NATIVE_BY_NAME(NetworkView, Internal_GetStateSynchronization, ());
ZANTH_NATIVE_BY_NAME(NetworkView, Internal_SetStateSynchronization, (NetworkStateSynchronization));
ZANTH_NATIVE_BY_NAME(NetworkView, get_viewID, ());
ZANTH_NATIVE_BY_NAME(NetworkView, set_viewID, (NetworkViewID));
ZANTH_NATIVE_BY_NAME(NetworkView, get_group, ());
ZANTH_NATIVE_BY_NAME(NetworkView, set_group, (int32_t));
ZANTH_NATIVE_BY_NAME(NetworkView, Internal_SetScope, (NetworkPlayer, bool));
ZANTH_STATIC_NATIVE_BY_NAME(NetworkView, Find, (NetworkViewID));

ZANTH_MANAGED_CLASS_NAME(Network, "ZanthEngine.Network");
// Returns a plain int32_t that InitializeServer casts to NetworkConnectionError, as the Connect
// overloads do with their natives. The cast checks nothing, so the enum's numbers have to agree
// with the codes the native returns.
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_InitializeServer, (int32_t, int32_t, bool));
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_Connect, (System::String*, int32_t, System::String*));
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_ConnectToGUID, (System::String*, System::String*));
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_CloseConnection, (int32_t, bool));
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_Disconnect, (int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_connections, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_GetPlayer, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_GetPeerType, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_isServer, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_isClient, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_incomingPassword, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, set_incomingPassword, (System::String*));
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_sendRate, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, set_sendRate, (float));
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_GetLogLevel, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_SetLogLevel, (int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_isMessageQueueRunning, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, set_isMessageQueueRunning, (bool));
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_time, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_minimumAllocatableViewIDs, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, set_minimumAllocatableViewIDs, (int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Network, AllocateViewID, ());
// Object is qualified because Network derives from System::Object, and inside the class the bare
// name would mean that base instead of the engine's Object.
ZANTH_STATIC_NATIVE_BY_NAME(Network, Instantiate, (ZanthEngine::Object*, Vector3, Quaternion, int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_Destroy, (NetworkViewID));
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_DestroyGameObject, (GameObject*));
// One native serves four public calls through player, view and group mask. A player of -1 or an
// unassigned view id fills the argument a call does not use, and 0xFFFFFFFF selects all 32 groups.
// For a single group the mask is 1u << group, so group 3 gives 8. A group outside 0 to 31 gives
// mask 0, which avoids an out-of-range shift.
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_RemoveRPCs, (int32_t, NetworkViewID, uint32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Network, SetLevelPrefix, (int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_SetSendingEnabled, (int32_t, bool));
// The two flags are receiving, then enabled. SetSendingEnabled for a player passes false first and
// SetReceivingEnabled passes true. Swapping them would still compile, and would change the
// direction instead of the state.
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_SetPlayerGroupEnabled, (int32_t, int32_t, bool, bool));
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_GetAveragePing, (int32_t));
// The second flag is what separates TestConnection (false) from TestConnectionNAT (true); the
// first is the caller's forceTest.
ZANTH_STATIC_NATIVE_BY_NAME(Network, Internal_TestConnection, (bool, bool));
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_connectionTesterIP, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, set_connectionTesterIP, (System::String*));
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_connectionTesterPort, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, set_connectionTesterPort, (int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_proxyIP, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, set_proxyIP, (System::String*));
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_proxyPort, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, set_proxyPort, (int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_useProxy, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, set_useProxy, (bool));
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_proxyPassword, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, set_proxyPassword, (System::String*));
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_natFacilitatorIP, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, set_natFacilitatorIP, (System::String*));
ZANTH_STATIC_NATIVE_BY_NAME(Network, get_natFacilitatorPort, ());
ZANTH_STATIC_NATIVE_BY_NAME(Network, set_natFacilitatorPort, (int32_t));

ZANTH_MANAGED_CLASS_NAME(MasterServer, "ZanthEngine.MasterServer");
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, get_ipAddress, ());
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, set_ipAddress, (System::String*));
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, get_port, ());
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, set_port, (int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, get_updateRate, ());
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, set_updateRate, (int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, get_dedicatedServer, ());
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, set_dedicatedServer, (bool));
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, RegisterHost, (System::String*, System::String*, System::String*));
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, UnregisterHost, ());
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, RequestHostList, (System::String*));
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, PollHostList, ());
ZANTH_STATIC_NATIVE_BY_NAME(MasterServer, ClearHostList, ());

ZANTH_MANAGED_CLASS_NAME(Ping, "ZanthEngine.Ping");
// Returns an opaque handle that the other three natives take back. Ping keeps it in m_Ptr from
// Ctor until DestroyPing.
ZANTH_STATIC_NATIVE_BY_NAME(Ping, Internal_Create, (System::String*));
ZANTH_STATIC_NATIVE_BY_NAME(Ping, Internal_IsDone, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Ping, Internal_GetTime, (void*));
ZANTH_STATIC_NATIVE_BY_NAME(Ping, Internal_Release, (void*));

// Gives the index in decimal, so the server prints as "0" and nobody as "-1". The temporary
// std::string lives until the end of the full expression, so the pointer from c_str stays valid
// while NewString runs.
System::String* NetworkPlayer::ToString() { return Script::NewString(std::to_string(m_Index).c_str()); }

// Defined here because NetworkView is only forward-declared where the header declares this struct.
// The message stores the view's id, not a pointer, so the view is looked up again on every call
// and the result is whatever Find gives at that moment.
NetworkView* NetworkMessageInfo::get_networkView() { return NetworkView::Find(m_ViewID); }

// Runs as the managed constructor, registered below as ".ctor". The address is kept as well as
// passed on, because get_ip answers from m_IP without asking the native side.
void Ping::Ctor(System::String* address)
{
    m_IP = address;
    m_Ptr = Internal_Create(address);
}

void Ping::DestroyPing()
{
    // The handle is taken out and the field cleared before the release. Finalize also ends up
    // here, so after an explicit DestroyPing the finalizer's call passes null instead of handing
    // the same handle over twice.
    void* ping = m_Ptr;
    m_Ptr = nullptr;
    Internal_Release(ping);
}

// ----- registration -------------------------------------------------------------------------------------

#define ZANTH_NETWORK_ENUM(E)                                                                  \
    Script::RegisterClass<E>(image, [](Script::ClassBuilder<E>& c) { c.Name("ZanthEngine", #E); })

// One table: the networking classes and their members, in registration order.
void RegisterNetworkApi(Script::Image* image)
{
    using Script::ClassBuilder;
    // The macro turns its argument into the managed name, so renaming a C++ enum also renames it
    // for scripts. Only the name is supplied here; the numeric values stay in the header.
    ZANTH_NETWORK_ENUM(RPCMode);
    ZANTH_NETWORK_ENUM(NetworkPeerType);
    ZANTH_NETWORK_ENUM(NetworkConnectionError);
    ZANTH_NETWORK_ENUM(NetworkDisconnection);
    ZANTH_NETWORK_ENUM(NetworkStateSynchronization);
    ZANTH_NETWORK_ENUM(NetworkLogLevel);
    ZANTH_NETWORK_ENUM(MasterServerEvent);
    ZANTH_NETWORK_ENUM(ConnectionTesterStatus);
    // An empty marker class: it carries no data, and its presence on a method is the whole
    // message. It derives from System::Attribute so that it can be attached with Attribute at
    // registration.
    Script::RegisterClass<RPC>(image, [](ClassBuilder<RPC>& c) {
        c.Name("ZanthEngine", "RPC").Parent<System::Attribute>().Sealed();
    });
    // The plain structs, meaning this one, NetworkViewID and NetworkMessageInfo, set neither a
    // parent nor Sealed, unlike the object classes registered here.
    Script::RegisterClass<NetworkPlayer>(image, [](ClassBuilder<NetworkPlayer>& c) {
        c.Name("ZanthEngine", "NetworkPlayer");
        ZANTH_PRIVATE_FIELD(m_Index);
        ZANTH_METHOD(get_ipAddress);
        ZANTH_METHOD(get_port);
        ZANTH_METHOD(get_guid);
        ZANTH_METHOD(ToString);
        ZANTH_METHOD(op_Equality);
        ZANTH_METHOD(op_Inequality);
        // Stands for the natives bound by name at the top, which is why they are not repeated one
        // by one. NetworkMessageInfo and HostData have no such bindings and leave this line out.
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<NetworkViewID>(image, [](ClassBuilder<NetworkViewID>& c) {
        c.Name("ZanthEngine", "NetworkViewID");
        // All three fields count in op_Equality: two ids with the same m_ID but different
        // m_LevelPrefix are different views. The unassigned id is zero in all three.
        ZANTH_PRIVATE_FIELD(m_LevelPrefix);
        ZANTH_PRIVATE_FIELD(m_ID);
        ZANTH_PRIVATE_FIELD(m_Type);
        ZANTH_METHOD(get_unassigned);
        ZANTH_METHOD(get_isMine);
        ZANTH_METHOD(get_owner);
        ZANTH_METHOD(ToString);
        ZANTH_METHOD(op_Equality);
        ZANTH_METHOD(op_Inequality);
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<BitStream>(image, [](ClassBuilder<BitStream>& c) {
        c.Name("ZanthEngine", "BitStream").Sealed();
        ZANTH_PRIVATE_FIELD(m_Ptr);
        // Serialize is overloaded, so its address alone is ambiguous as a template argument; the
        // cast picks one overload. All eight go under one managed name and are told apart by
        // parameter types. A new overload needs its own line here to be registered.
        c.Method<static_cast<void (BitStream::*)(bool&)>(&BitStream::Serialize)>("Serialize");
        c.Method<static_cast<void (BitStream::*)(uint8_t&)>(&BitStream::Serialize)>("Serialize");
        c.Method<static_cast<void (BitStream::*)(int32_t&)>(&BitStream::Serialize)>("Serialize");
        // Default arguments are not part of a function pointer type, so the 0.00001f default for
        // maxDelta serves C++ callers and is not carried over by this registration.
        c.Method<static_cast<void (BitStream::*)(float&, float)>(&BitStream::Serialize)>("Serialize");
        c.Method<static_cast<void (BitStream::*)(Vector3&, float)>(&BitStream::Serialize)>("Serialize");
        c.Method<static_cast<void (BitStream::*)(Quaternion&, float)>(&BitStream::Serialize)>("Serialize");
        c.Method<static_cast<void (BitStream::*)(NetworkPlayer&)>(&BitStream::Serialize)>("Serialize");
        c.Method<static_cast<void (BitStream::*)(NetworkViewID&)>(&BitStream::Serialize)>("Serialize");
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<NetworkView>(image, [](ClassBuilder<NetworkView>& c) {
        c.Name("ZanthEngine", "NetworkView").Parent<Behaviour>().Sealed();
        // The casts name the two non-template overloads that take a ready object[]. The variadic
        // templates take a const char* name and are for C++ callers.
        c.Method<static_cast<void (NetworkView::*)(System::String*, RPCMode, System::Array*)>(&NetworkView::RPC)>("RPC");
        c.Method<static_cast<void (NetworkView::*)(System::String*, NetworkPlayer, System::Array*)>(&NetworkView::RPC)>(
            "RPC");
        ZANTH_METHOD(get_stateSynchronization);
        ZANTH_METHOD(set_stateSynchronization);
        // Ownership is not stored on the view. This and get_owner fetch the current view id and
        // ask it, so assigning a new id through set_viewID can change both answers.
        ZANTH_METHOD(get_isMine);
        ZANTH_METHOD(get_owner);
        ZANTH_METHOD(SetScope);
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<NetworkMessageInfo>(image, [](ClassBuilder<NetworkMessageInfo>& c) {
        c.Name("ZanthEngine", "NetworkMessageInfo");
        ZANTH_PRIVATE_FIELD(m_TimeStamp);
        ZANTH_PRIVATE_FIELD(m_Sender);
        // Held as an id that get_networkView resolves on demand, so the message keeps no reference
        // to the component.
        ZANTH_PRIVATE_FIELD(m_ViewID);
        ZANTH_METHOD(get_timestamp);
        ZANTH_METHOD(get_sender);
        ZANTH_METHOD(get_networkView);
    });
    Script::RegisterClass<Network>(image, [](ClassBuilder<Network>& c) {
        c.Name("ZanthEngine", "Network").Sealed();
        c.Method<static_cast<NetworkConnectionError (*)(int32_t, int32_t)>(&Network::InitializeServer)>("InitializeServer");
        c.Method<static_cast<NetworkConnectionError (*)(int32_t, int32_t, bool)>(&Network::InitializeServer)>(
            "InitializeServer");
        // The Connect overloads differ by parameter types alone. Two strings mean GUID and
        // password, whereas an IP address needs a port as its second argument.
        c.Method<static_cast<NetworkConnectionError (*)(System::String*, int32_t, System::String*)>(&Network::Connect)>(
            "Connect");
        c.Method<static_cast<NetworkConnectionError (*)(System::String*, System::String*)>(&Network::Connect)>("Connect");
        ZANTH_METHOD(CloseConnection);
        c.Method<static_cast<NetworkConnectionError (*)(System::String*, int32_t)>(&Network::Connect)>("Connect");
        c.Method<static_cast<void (*)(int32_t)>(&Network::Disconnect)>("Disconnect");
        // Forwards a timeout of 200 and is registered as an overload of its own, since a default
        // argument would not survive in the function pointer.
        c.Method<static_cast<void (*)()>(&Network::Disconnect)>("Disconnect");
        ZANTH_METHOD(get_player);
        ZANTH_METHOD(get_peerType);
        ZANTH_METHOD(get_logLevel);
        ZANTH_METHOD(set_logLevel);
        c.Method<static_cast<void (*)(NetworkViewID)>(&Network::Destroy)>("Destroy");
        c.Method<static_cast<void (*)(GameObject*)>(&Network::Destroy)>("Destroy");
        c.Method<static_cast<void (*)(NetworkPlayer)>(&Network::RemoveRPCs)>("RemoveRPCs");
        c.Method<static_cast<void (*)(NetworkPlayer, int32_t)>(&Network::RemoveRPCs)>("RemoveRPCs");
        c.Method<static_cast<void (*)(NetworkViewID)>(&Network::RemoveRPCs)>("RemoveRPCs");
        // Passes player -1, an unassigned view and a one-bit mask, so group 5 becomes 32. It has
        // its own name where the RemoveRPCs overloads start from a player or a view.
        ZANTH_METHOD(RemoveRPCsInGroup);
        c.Method<static_cast<void (*)(int32_t, bool)>(&Network::SetSendingEnabled)>("SetSendingEnabled");
        c.Method<static_cast<void (*)(NetworkPlayer, int32_t, bool)>(&Network::SetSendingEnabled)>("SetSendingEnabled");
        ZANTH_METHOD(SetReceivingEnabled);
        ZANTH_METHOD(GetAveragePing);
        ZANTH_METHOD(TestConnection);
        ZANTH_METHOD(TestConnectionNAT);
        ZANTH_NATIVE_METHODS();
    });
    // A plain record: the getters return the fields directly and no setters are registered. m_IP
    // is a string[], not a single string, so one host can list several addresses.
    Script::RegisterClass<HostData>(image, [](ClassBuilder<HostData>& c) {
        c.Name("ZanthEngine", "HostData").Sealed();
        ZANTH_PRIVATE_FIELD(m_Nat);
        ZANTH_PRIVATE_FIELD(m_GameType);
        ZANTH_PRIVATE_FIELD(m_GameName);
        ZANTH_PRIVATE_FIELD(m_ConnectedPlayers);
        ZANTH_PRIVATE_FIELD(m_PlayerLimit);
        ZANTH_PRIVATE_FIELD(m_IP);
        ZANTH_PRIVATE_FIELD(m_Port);
        ZANTH_PRIVATE_FIELD(m_PasswordProtected);
        ZANTH_PRIVATE_FIELD(m_Comment);
        ZANTH_PRIVATE_FIELD(m_GUID);
        ZANTH_METHOD(get_useNat);
        ZANTH_METHOD(get_gameType);
        ZANTH_METHOD(get_gameName);
        ZANTH_METHOD(get_connectedPlayers);
        ZANTH_METHOD(get_playerLimit);
        ZANTH_METHOD(get_ip);
        ZANTH_METHOD(get_port);
        ZANTH_METHOD(get_passwordProtected);
        ZANTH_METHOD(get_comment);
        ZANTH_METHOD(get_guid);
    });
    Script::RegisterClass<MasterServer>(image, [](ClassBuilder<MasterServer>& c) {
        c.Name("ZanthEngine", "MasterServer").Sealed();
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<Ping>(image, [](ClassBuilder<Ping>& c) {
        c.Name("ZanthEngine", "Ping").Sealed();
        ZANTH_PRIVATE_FIELD(m_Ptr);
        ZANTH_PRIVATE_FIELD(m_IP);
        // A C++ constructor has no address to register, so the ordinary method Ctor is bound under
        // the runtime's constructor name.
        ZANTH_METHOD_AS(".ctor", &Ping::Ctor);
        ZANTH_METHOD(get_isDone);
        ZANTH_METHOD(get_time);
        ZANTH_METHOD(get_ip);
        ZANTH_METHOD(DestroyPing);
        // Releases the native handle when a script drops a Ping without calling DestroyPing. The
        // handle is a bare void*, so collecting the managed object would not free it by itself.
        c.Finalizer<&Ping::Finalize>();
        ZANTH_NATIVE_METHODS();
    });
}
} // namespace ZanthEngine
