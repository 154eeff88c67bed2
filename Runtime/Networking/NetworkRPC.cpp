/*
 * Carries script calls between peers: arguments are packed into bit streams, sent, relayed or
 * buffered, then unpacked to fit the parameters of the script method that runs. An outgoing call
 * starts in NetworkView, which puts a header with the view id, the mode and, for a single player,
 * relay data before the arguments. The receiver reads that header, checks the view and its group,
 * lets the server pass the call on and then searches the scripts on the view's game object. Making
 * and destroying networked objects travels the same way under reserved call names. The streams
 * carry no field names, so a writer and its reader have to change together.
 */
#include "Runtime/Networking/NetworkRPC.h"

#include <cstring>
#include <set>
#include <string>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/AssetFiles/CloneObject.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Platform/NetKit/NetBitStream.h"
#include "Platform/NetKit/NetPeer.h"

namespace
{
// Size in bytes of the buffer that one compressed string is decoded into, which bounds the length
// of a received string.
constexpr size_t kRPCStringBuffer = 4096;
// First byte of the message a client sends from RemoveRPCs; the player, the view id and the group
// mask follow it.
constexpr uint8_t kMsgRemoveRPCs = 130;
// Handed to RPCThroughProxy whenever a player is reached by way of m_ProxyAddress.
constexpr uint8_t kMsgRelay = 134;
} // namespace

// Takes one value off the stream, its type given by the receiving method's declaration, since the
// stream itself has no type tags. A false result means the read position can no longer be relied
// on, so the caller has to drop the whole call. elementSize matters for kRPCArray alone.
bool ReadRPCArgument(NetBitStream& s, RPCParameterKind kind, int elementSize, RPCArgument& out)
{
    out.kind = kind;
    switch (kind)
    {
    case kRPCBool: return s.ReadBit(out.boolean);
    case kRPCByte:
    {
        // Read through an 8-bit variable so that exactly one byte is consumed; reading straight
        // into out.integer would take the width of that field and shift the arguments after it.
        uint8_t b = 0;
        const bool ok = s.Read(b);
        out.integer = b;
        return ok;
    }
    case kRPCInt:
    case kRPCNetworkPlayer: return s.Read(out.integer);
    case kRPCFloat: return s.Read(out.number);
    case kRPCString:
    {
        std::vector<char> buffer(kRPCStringBuffer);
        out.textValid = s.ReadCompressedString(buffer.data(), buffer.size());
        out.text = out.textValid ? buffer.data() : "";
        return true; // a string that does not decode arrives as null
    }
    case kRPCViewID: return out.viewID.Read(s);
    case kRPCVector3: return s.Read(out.vector.x) && s.Read(out.vector.y) && s.Read(out.vector.z);
    case kRPCQuaternion:
        return s.Read(out.rotation.x) && s.Read(out.rotation.y) && s.Read(out.rotation.z) && s.Read(out.rotation.w);
    // Consumes no bits: the sender transmits nothing for this parameter, and InvokeRPCMethod fills
    // it from the sender, view and timestamp of the call.
    case kRPCMessageInfo: return true;
    case kRPCArray:
    {
        int32_t count = 0;
        // An element size of zero would let a huge count pass the length test below, and a
        // negative count would turn enormous once cast to unsigned. For example, 10 elements of 4
        // bytes need 320 unread bits; with 312 left the argument is refused.
        if (elementSize <= 0 || !s.Read(count) || count < 0)
            return false;
        // The count comes from the wire: it must fit in what is left before anything is allocated.
        if (uint64_t(count) * uint64_t(elementSize) * 8 > s.GetNumberOfUnreadBits())
            return false;
        out.arrayCount = uint32_t(count);
        out.arrayBytes.resize(size_t(count) * size_t(elementSize));
        // An empty array is valid and ends here, without asking the stream for zero bytes through
        // a pointer that may be null.
        return out.arrayBytes.empty() || s.ReadBytes(out.arrayBytes.data(), out.arrayBytes.size());
    }
    case kRPCStringArray:
    {
        int32_t count = 0;
        // The shortest string is its 16-bit length and one bit.
        if (!s.Read(count) || count < 0 || uint64_t(count) * 17 > s.GetNumberOfUnreadBits())
            return false;
        out.arrayCount = uint32_t(count);
        // With the count bounded by the bits left, this allocation is limited by the size of the
        // message: 100 strings need at least 1700 unread bits to get this far.
        out.texts.assign(size_t(count), std::string());
        std::vector<char> buffer(kRPCStringBuffer);
        for (std::string& text : out.texts)
        {
            // Unlike a single string, one element that fails to decode fails the whole argument,
            // so no array with gaps reaches a script.
            if (!s.ReadCompressedString(buffer.data(), buffer.size()))
                return false;
            text = buffer.data();
        }
        return true;
    }
    default: return false;
    }
}

// Mirror of ReadRPCArgument: each case has to emit the same fields in the same order and width as
// the reader takes. A kRPCMessageInfo falls to the default and writes nothing, which agrees with
// the reader.
void WriteRPCArgument(NetBitStream& s, const RPCArgument& a, int elementSize)
{
    switch (a.kind)
    {
    case kRPCBool: s.WriteBit(a.boolean); break;
    case kRPCByte: s.Write(uint8_t(a.integer)); break;
    case kRPCInt:
    case kRPCNetworkPlayer: s.Write(a.integer); break;
    case kRPCFloat: s.Write(a.number); break;
    case kRPCString: s.WriteCompressedString(a.text.c_str()); break;
    case kRPCViewID: a.viewID.Write(s); break;
    case kRPCVector3: s.Write(a.vector.x), s.Write(a.vector.y), s.Write(a.vector.z); break;
    case kRPCQuaternion: s.Write(a.rotation.x), s.Write(a.rotation.y), s.Write(a.rotation.z), s.Write(a.rotation.w); break;
    case kRPCArray:
        // The count is worked out from the bytes and not taken from arrayCount, so elementSize
        // must be the size the bytes were packed with: 12 bytes with size 4 are sent as 3
        // elements.
        s.Write(int32_t(elementSize > 0 ? a.arrayBytes.size() / size_t(elementSize) : 0));
        if (!a.arrayBytes.empty())
            s.WriteBytes(a.arrayBytes.data(), a.arrayBytes.size());
        break;
    case kRPCStringArray:
        s.Write(int32_t(a.texts.size()));
        for (const std::string& text : a.texts)
            s.WriteCompressedString(text.c_str());
        break;
    default: break;
    }
}

// ----- finding and invoking script methods -----

namespace
{
// The native twins of the managed value types the calls carry.
struct ManagedViewID
{
    // AddStruct is given the address of this struct, so the order and width of the fields have to
    // agree with the managed type.
    uint32_t levelPrefix, id, type;
};
struct ManagedMessageInfo
{
    // In seconds, while the network timestamps in this code are in milliseconds; InvokeRPCMethod
    // converts.
    double timeStamp;
    int32_t sender;
    ManagedViewID viewID;
};

// Sorts a type into a transmissible kind, first by its type code and then by comparing its class
// with the known networking and math classes. elementSize leaves here as 0, because a size is
// needed for arrays alone and KindOfParameter sets it.
RPCParameterKind KindOfClass(ScriptingClassPtr klass, int typeCode, int& elementSize)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    elementSize = 0;
    switch (typeCode)
    {
    case 2: return kRPCBool;
    case 5: return kRPCByte;
    case 8: return kRPCInt;
    case 12: return kRPCFloat;
    case 14: return kRPCString;
    default: break;
    }
    // Without this test a null class would compare equal to any common class that is itself null,
    // and be taken for that kind.
    if (klass == nullptr)
        return kRPCUnsupported;
    if (klass == common.networkPlayer)
        return kRPCNetworkPlayer;
    if (klass == common.networkViewID)
        return kRPCViewID;
    if (klass == common.vector3)
        return kRPCVector3;
    if (klass == common.quaternion)
        return kRPCQuaternion;
    if (klass == common.networkMessageInfo)
        return kRPCMessageInfo;
    return kRPCUnsupported;
}

// Adds arrays to what KindOfClass knows. For an array it also returns the element class and size,
// which InvokeRPCMethod needs to create the managed array; for other types elementClass stays
// null.
RPCParameterKind KindOfParameter(ScriptingTypePtr type, int& elementSize, ScriptingClassPtr& elementClass)
{
    const int code = ScriptingTypeGetType(type);
    ScriptingClassPtr klass = ScriptingClassFromType(type);
    elementClass = nullptr;
    if (code == 29)
    {
        elementClass = ScriptingTypeGetClassOrElementClass(type);
        // Elements go through the same classification as plain parameters. An array of arrays has
        // element code 29, which KindOfClass does not list, so it comes out as unsupported.
        const int elementCode = elementClass ? ScriptingTypeGetType(ScriptingClassGetType(elementClass)) : 0;
        int unused = 0;
        const RPCParameterKind element = KindOfClass(elementClass, elementCode, unused);
        // String elements are references and cannot be copied as raw bytes, so they get a kind of
        // their own in which each string is encoded separately.
        if (element == kRPCString)
            return kRPCStringArray;
        // Message info has no form in the stream, so an array of it cannot be received either.
        if (element == kRPCMessageInfo || element == kRPCUnsupported)
            return kRPCUnsupported;
        elementSize = ScriptingClassArrayElementSize(elementClass);
        return kRPCArray;
    }
    return KindOfClass(klass, code, elementSize);
}

// 0 not found, 1 found with the method, -1 stop the search.
int FindRPCMethod(Component& component, const char* name, ScriptingMethodPtr& method)
{
    ScriptBehaviour* behaviour = ObjectCast<ScriptBehaviour>(&component);
    if (behaviour == nullptr)
    {
        ZANTH_LOG_ERROR("RPC call failed because the observed object is not a script.");
        return -1;
    }
    method = behaviour->FindMethod(name);
    if (method != nullptr)
    {
        if (ScriptingMethodHasAttribute(method, GetCommonScriptingClasses().rpc))
            return 1;
        ZANTH_LOG_ERROR("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to add the RPC attribute in front of the function declaration",
                        name, behaviour->GetScriptClassName().c_str());
        return -1;
    }
    // With a live instance the name is simply absent from this script and the search may go on.
    // Without one the script never loaded, so whether it has the method cannot be known.
    if (behaviour->GetInstance() != nullptr)
        return 0;
    ZANTH_LOG_ERROR("RPC call failed because the script couldn't be loaded. The function was '%s'.", name);
    return -1;
}
} // namespace

// Decodes the arguments in declaration order and calls the method on this one script. The stream
// must stand at the first argument. False covers both a mismatch with the declaration and an
// exception thrown by the script, and InvokeRPCOnScripts then moves on to the next component.
bool InvokeRPCMethod(ScriptBehaviour& behaviour, ScriptingMethodPtr method, NetBitStream& stream,
                     const SystemAddress& sender, const NetworkViewID& viewID, uint64_t timeStamp)
{
    ScriptingInvocation invocation(method);
    invocation.object = behaviour.GetInstance();
    invocation.logContext = behaviour.GetInstanceID();
    const int count = ScriptingMethodGetParameterCount(method);
    // On the stack: a call is at most kMaxArguments values, and the frame's calls allocate nothing for them.
    RPCArgument values[ScriptingArguments::kMaxArguments];
    // AddStruct receives pointers into these arrays and into values, so they are declared outside
    // the loop and stay alive until Invoke has run.
    ManagedViewID ids[ScriptingArguments::kMaxArguments];
    ManagedMessageInfo infos[ScriptingArguments::kMaxArguments];
    // A method with more parameters than the arrays hold fails here, before the loop could index
    // past their end.
    bool ok = count <= ScriptingArguments::kMaxArguments;
    const NetworkManager* manager = GetNetworkManagerPtr();
    for (int i = 0; ok && i < count; ++i)
    {
        int elementSize = 0;
        ScriptingClassPtr elementClass = nullptr;
        const RPCParameterKind kind = KindOfParameter(ScriptingMethodGetParameterType(method, i), elementSize, elementClass);
        RPCArgument& a = values[size_t(i)];
        if (kind == kRPCUnsupported || !ReadRPCArgument(stream, kind, elementSize, a))
        {
            ok = false;
            break;
        }
        switch (kind)
        {
        case kRPCBool: invocation.arguments.AddBoolean(a.boolean); break;
        case kRPCByte:
        case kRPCInt:
        // Bytes, ints and player ids all travel to the script as an int argument.
        case kRPCNetworkPlayer: invocation.arguments.AddInt(a.integer); break;
        case kRPCFloat: invocation.arguments.AddFloat(a.number); break;
        case kRPCString:
            // Keeps apart a string that was empty and one that could not be decoded: the first
            // arrives as an empty string, the second as null.
            if (a.textValid)
                invocation.arguments.AddString(a.text.c_str());
            else
                invocation.arguments.AddObject(nullptr);
            break;
        case kRPCViewID:
            ids[size_t(i)] = {a.viewID.m_LevelPrefix, a.viewID.m_ID, a.viewID.m_Type};
            invocation.arguments.AddStruct(&ids[size_t(i)]);
            break;
        case kRPCVector3: invocation.arguments.AddStruct(&a.vector); break;
        case kRPCQuaternion: invocation.arguments.AddStruct(&a.rotation); break;
        case kRPCMessageInfo:
            // Timestamps come in milliseconds and the script sees seconds, so 1500 becomes 1.5.
            // Without a manager the sender is given as -1.
            infos[size_t(i)] = {double(timeStamp) / 1000.0, manager ? manager->SenderPlayerID(sender) : -1,
                                {viewID.m_LevelPrefix, viewID.m_ID, viewID.m_Type}};
            invocation.arguments.AddStruct(&infos[size_t(i)]);
            break;
        case kRPCArray:
        {
            ScriptingArrayPtr array = ScriptingArrayNew(elementClass, elementSize, int(a.arrayCount));
            // The sizes agree because ReadRPCArgument made arrayBytes exactly arrayCount times
            // elementSize long. For an empty array there is no element 0 whose address could be
            // taken.
            if (a.arrayCount > 0)
                std::memcpy(ScriptingArrayElementAddress(array, 0, elementSize), a.arrayBytes.data(), a.arrayBytes.size());
            invocation.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
            break;
        }
        case kRPCStringArray:
        {
            ScriptingArrayPtr array =
                ScriptingArrayNew(GetCommonScriptingClasses().systemString, int(sizeof(void*)), int(a.texts.size()));
            // Each slot holds a reference to a new managed string, which is why the array above
            // was created with the size of a pointer per element.
            for (size_t k = 0; k < a.texts.size(); ++k)
                ScriptingArraySetElement(array, int(k), reinterpret_cast<uintptr_t>(ScriptingStringNew(a.texts[k].c_str())));
            invocation.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
            break;
        }
        default: ok = false; break;
        }
    }
    // Reached for too many parameters, an unsupported type or a stream that ran short. The method
    // has not been called at this point, so no script runs with half of its arguments.
    if (!ok)
    {
        LogAtSiteForObject(ZANTH_LOG_SITE, 0x1, behaviour.GetInstanceID(),
                           "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of '%s'.",
                           ScriptingMethodGetName(method), behaviour.GetScriptClassName().c_str());
        return false;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception != nullptr)
        return false;
    // A returned object is passed on to be run as a coroutine, which lets a remote call spread its
    // work over time.
    if (result != nullptr)
        behaviour.StartCoroutineFromMethod(method, result);
    return true;
}

// Tries the scripts of one game object in component order and stops at the first that runs the
// call successfully. The children of the object are not searched.
void InvokeRPCOnScripts(GameObject& gameObject, const char* name, NetBitStream& stream, const SystemAddress& sender,
                        const NetworkViewID& viewID, uint64_t timeStamp, NetworkView& view)
{
    // Position of the first argument, after any header the caller has read. A failed attempt may
    // have consumed part of the arguments, so each attempt starts again from here.
    const size_t start = stream.GetReadOffset();
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (component.GetClassID() != ClassID(ScriptBehaviour))
            continue;
        ScriptingMethodPtr method = nullptr;
        const int result = FindRPCMethod(component, name, method);
        if (result == 0)
            continue;
        // FindRPCMethod has already logged the reason, so the function leaves without the message
        // about a missing function below.
        if (result != 1)
            return;
        found = true;
        stream.SetReadOffset(start);
        if (InvokeRPCMethod(static_cast<ScriptBehaviour&>(component), method, stream, sender, viewID, timeStamp))
            return;
    }
    // Logged when no script had the method; if one had it but failed to run it, found is true and
    // this message would mislead.
    if (!found)
        LogAtSiteForObject(ZANTH_LOG_SITE, 0x1, view.GetInstanceID(),
                           "RPC call failed because the function '%s' does not exist in any script attached to'%s'", name,
                           gameObject.GetName());
}

// ----- receiving a script call -----

std::set<std::string>& ScriptRPCNames()
{
    // Built on the first call, so a name may be registered before other static objects of the
    // program exist. Being a set, it ignores a name registered twice.
    static std::set<std::string> names;
    return names;
}

void NetworkView::RegisterRPCName(const char* name)
{
    // A script class is read once a process; a manager made later registers the names it brings.
    ScriptRPCNames().insert(name);
    // Every script call name is bound to the same handler, which tells the calls apart by
    // functionName.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->GetPeer().RegisterRPC(name, &NetworkView::RPCReceived);
}

// Entry point for script calls from other peers. The steps are ordered: read the header, find the
// view, test the group, handle a call for one player, relay, and last run the call here. A call
// that fails an earlier step is neither relayed nor run.
void NetworkView::RPCReceived(NetRPCParameters* p)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    NetBitStream stream;
    stream.SetDataBits(p->input, p->numberOfBitsOfData);
    NetworkViewID viewID;
    uint32_t mode = 0;
    // The mode takes three bits. Its low two select the target, and kRPCBuffered is tested
    // separately in RelayRPC.
    if (!viewID.Read(stream) || !stream.ReadField(mode, 3))
    {
        NetworkError(nullptr, "Received a malformed RPC '%s'", p->functionName);
        return;
    }
    if (manager->GetDebugLevel() >= 2)
        NetworkLogFull(nullptr, "Received RPC '%s'- mode %d - sender %s", p->functionName, int(mode & 3),
                       p->sender.ToString().c_str());
    // The view and its group are checked before anything is relayed.
    NetworkView* view = manager->FindView(viewID);
    if (view == nullptr)
    {
        NetworkError(nullptr, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", p->functionName,
                     viewID.ToString().c_str());
        return;
    }
    if (!manager->MayReceive(p->sender, view->GetGroup()))
    {
        NetworkLog(nullptr, "RPC %s is ignored since the group of the network view is disabled.", p->functionName);
        return;
    }
    if ((mode & 3) == kRPCPlayer)
    {
        // The relay bit is present only when the target is kRPCPlayer, as WriteRPCHeader writes
        // it; reading it for other modes would eat the first bit of the arguments.
        bool relay = false;
        if (!stream.ReadBit(relay))
            return;
        if (relay)
        {
            int32_t target = 0;
            // Only the server forwards to another player; a client that gets a call with the relay
            // bit set drops it.
            if (!manager->IsServer() || !stream.Read(target))
                return;
            NetworkLogFull(nullptr, "Relay RPC to specifc target - player ID %d", target);
            NetBitStream out;
            viewID.Write(out);
            out.WriteField(mode, 3);
            // The copy says that no relaying is needed and leaves out the target id, so the final
            // player goes straight on to the arguments. A call from player 2 to player 3 thus
            // arrives at 3 as a direct one.
            out.WriteBit(false);
            // What is still unread at this point is exactly the arguments, since the header, the
            // relay bit and the target have been consumed.
            out.WriteUnreadBitsOf(stream);
            manager->SendRPCToPlayer(p->functionName, out, target);
            return;
        }
    }
    // Relaying sends the whole call as received; the read position does not matter to it.
    manager->RelayRPC(p->functionName, int(mode), viewID, view->GetGroup(), p->remoteTimestamp, p->sender, stream);
    // The stream now stands behind the header, at the first argument. A server runs the call too
    // after relaying it, being itself one of the receivers of a client's call to the others or to
    // all.
    if (GameObject* gameObject = view->GetGameObjectPtr())
        InvokeRPCOnScripts(*gameObject, p->functionName, stream, p->sender, viewID, p->remoteTimestamp, *view);
}

// ----- relaying, buffering and removing -----

void NetworkManager::RelayRPC(const char* name, int mode, const NetworkViewID& viewID, uint32_t group, uint64_t timeStamp,
                              const SystemAddress& sender, const NetBitStream& stream)
{
    if (m_DebugLevel >= 2)
        NetworkLogFull(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    // Clients reach this from the same receive path, but passing calls on and buffering them is
    // the server's work.
    if (!IsServer())
        return;
    // The sender is left out because it has already run a kRPCAll call itself, and kRPCOthers is
    // not meant for it. Zero stands for no timestamp and becomes a null pointer.
    if ((mode & 3) == kRPCOthers || (mode & 3) == kRPCAll)
        BroadcastRPC(name, stream, kNetHighPriority, sender, timeStamp ? &timeStamp : nullptr, group);
    // Buffering does not depend on the target test above. The sender's player ID is stored with
    // the call so that RemoveRPCs can later pick out the calls of one player.
    if (mode & kRPCBuffered)
        AddRPCToBuffer(name, FindPlayerID(sender), viewID, group, stream);
}

// Sends to each listed player except one, skipping those that are disconnected or may not be sent
// this group. A failed send is logged and the loop continues, so one bad connection does not cost
// the others the call. Callers with nobody to leave out pass a default SystemAddress.
void NetworkManager::BroadcastRPC(const char* name, const NetBitStream& stream, int priority, const SystemAddress& except,
                                  const uint64_t* timeStamp, uint32_t group)
{
    // Walks a copy, so a change to m_Players while sending cannot invalidate the iteration.
    for (const NetworkPlayerEntry& e : std::vector<NetworkPlayerEntry>(m_Players))
    {
        if (e.address == except || e.disconnected || !MaySend(e.address, group))
            continue;
        if (e.relayed)
        {
            if (!m_Peer->RPCThroughProxy(name, &stream, NetPriority(priority), kNetReliableOrdered, 0, m_ProxyAddress,
                                         timeStamp, kMsgRelay, e.address))
                NetworkError(nullptr, "Couldn't send RPC function '%s' through proxy\n", name);
        }
        else if (!m_Peer->RPC(name, &stream, NetPriority(priority), kNetReliableOrdered, 0, e.address, false, timeStamp))
            NetworkError(nullptr, "Couldn't send RPC function '%s'\n", name);
    }
}

// Sends a finished stream, header included, to one player. An unknown player or a failed send is
// only logged, since there is no result for the caller to test.
void NetworkManager::SendRPCToPlayer(const char* name, const NetBitStream& stream, int32_t playerID)
{
    const NetworkPlayerEntry* e = FindPlayerByID(playerID);
    if (e == nullptr)
    {
        NetworkError(nullptr, "Couldn't relay RPC call '%s' because the player %d is not connected", name, playerID);
        return;
    }
    const uint64_t now = GetNetworkTimeMs();
    bool sent;
    if (e->relayed)
    {
        NetworkLogFull(nullptr, "Server sending proxied relay specific target RPC '%s' to %s", name, e->address.ToString().c_str());
        sent = m_Peer->RPCThroughProxy(name, &stream, kNetHighPriority, kNetReliableOrdered, 0, m_ProxyAddress, &now,
                                       kMsgRelay, e->address);
    }
    else
        sent = m_Peer->RPC(name, &stream, kNetHighPriority, kNetReliableOrdered, 0, e->address, false, &now);
    if (!sent)
        NetworkError(nullptr, "Couldn't relay RPC call '%s'", name);
}

void NetworkManager::AddRPCToBuffer(const char* name, int32_t senderPlayerID, const NetworkViewID& viewID, uint32_t group,
                                    const NetBitStream& stream)
{
    // Clients fill the buffer, so it is bounded in calls and in bytes.
    if (m_RPCBuffer.size() >= kMaximumBufferedRPCs ||
        m_RPCBufferBytes + stream.GetNumberOfBytesUsed() > kMaximumBufferedBytes)
    {
        NetworkError(nullptr, "The RPC buffer is full (%d calls, %d bytes at most); '%s' was not buffered",
                     int(kMaximumBufferedRPCs), int(kMaximumBufferedBytes), name);
        return;
    }
    // Calls are appended, so the buffer keeps the order in which they arrived. SendBufferedRPCs
    // depends on that: an object's instantiation has to come before the calls made on its views.
    auto rpc = std::make_unique<BufferedRPC>();
    rpc->name = name;
    rpc->viewID = viewID;
    rpc->senderPlayerID = senderPlayerID;
    rpc->group = group;
    // The buffer keeps its own stream with the complete call, header included, so it can be sent
    // later exactly as it stands.
    rpc->stream.SetDataBits(stream.GetData(), stream.GetNumberOfBitsUsed());
    // RemoveRPCs subtracts this same figure when the call goes; the two must match or the byte
    // limit drifts.
    m_RPCBufferBytes += rpc->stream.GetNumberOfBytesUsed();
    m_RPCBuffer.push_back(std::move(rpc));
    NetworkLog(nullptr, "Added RPC '%s' to buffer.", name);
}

// Removes buffered calls that meet all three filters: player, view and group. A player of -1 and
// an unset view ID each match anything. A client has no say over the buffer itself and asks the
// server instead.
void NetworkManager::RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        // m_BitStream is a member that is reused, so what an earlier message left in it has to go
        // first.
        m_BitStream.Reset();
        m_BitStream.Write(kMsgRemoveRPCs);
        m_BitStream.Write(playerID);
        if (viewID.Write(m_BitStream))
        {
            m_BitStream.Write(groupMask);
            if (m_Peer->Send(m_BitStream, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress, false))
            {
                NetworkLog(nullptr, "Sent remove RPCs player command to server");
                return;
            }
        }
        NetworkError(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    // The index moves on only when nothing was erased, because erasing shifts the next call into
    // slot i. Erasing in place also keeps the remaining calls in order.
    for (size_t i = 0; i < m_RPCBuffer.size();)
    {
        const BufferedRPC& rpc = *m_RPCBuffer[i];
        const uint32_t group = rpc.group & 0xFF;
        // One bit for each group: group 3 is covered by mask 8, since 8 >> 3 is 1. The range test
        // comes first because shifting a 32-bit value by 32 or more is undefined, so groups from
        // 32 up match no mask.
        const bool inMask = group < 32 && ((groupMask >> group) & 1u);
        if (inMask && (viewID.IsUnset() || rpc.viewID == viewID) && (playerID == -1 || rpc.senderPlayerID == playerID))
        {
            NetworkLog(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", rpc.name.c_str(),
                       rpc.viewID.ToString().c_str(), rpc.senderPlayerID, int(rpc.group));
            // Done before the erase, which destroys the call that rpc refers to.
            m_RPCBufferBytes -= rpc.stream.GetNumberOfBytesUsed();
            m_RPCBuffer.erase(m_RPCBuffer.begin() + long(i));
            ++removed;
        }
        else
            ++i;
    }
    NetworkLog(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}

// Replays the buffer to one player, oldest call first on one reliable ordered channel, so that the
// player builds up the state in the order it came about. The calls stay in the buffer for the next
// player.
void NetworkManager::SendBufferedRPCs(const NetworkPlayerEntry& entry)
{
    for (const auto& rpc : m_RPCBuffer)
    {
        // Buffered calls carry the time of the replay and not that of the original call, which is
        // not stored.
        const uint64_t now = GetNetworkTimeMs();
        if (entry.relayed)
        {
            if (!m_Peer->RPCThroughProxy(rpc->name.c_str(), &rpc->stream, kNetHighPriority, kNetReliableOrdered, 0,
                                         m_ProxyAddress, &now, kMsgRelay, entry.address))
                ZANTH_LOG_ERROR("Couldn't send buffered RPCs to proxied client");
        }
        else if (!m_Peer->RPC(rpc->name.c_str(), &rpc->stream, kNetHighPriority, kNetReliableOrdered, 0, entry.address,
                              false, &now))
            ZANTH_LOG_ERROR("Couldn't send buffered RPCs to client");
    }
}

bool NetworkManager::SendRPC(const char* name, const NetBitStream& parameters, const SystemAddress& target, bool broadcast)
{
    const uint64_t now = GetNetworkTimeMs();
    return m_Peer->RPC(name, &parameters, kNetHighPriority, kNetReliableOrdered, 0, target, broadcast, &now);
}

// ----- instantiation and destruction -----

void NetworkManager::RPCNetworkInstantiate(NetRPCParameters* p)
{
    NetworkManager* m = GetNetworkManagerPtr();
    if (m == nullptr)
        return;
    NetBitStream stream;
    stream.SetDataBits(p->input, p->numberOfBitsOfData);
    int32_t group = 0;
    if (!stream.Read(group))
        return;
    // The group is the first field of the message, so a disabled group is turned away before
    // anything else is decoded.
    if (!m->MayReceive(p->sender, uint32_t(group)))
    {
        NetworkLog(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // NetworkInstantiateReceived reads the message from its start, including the group already
    // taken here.
    stream.ResetReadPointer();
    m->NetworkInstantiateReceived(stream, p->sender, p->remoteTimestamp);
}

// Builds the object described by an instantiate message, both for messages from other peers and,
// with fromHere set, for the local copy made by NetworkInstantiate. Everything is read and checked
// before the clone is made, so a refused message leaves nothing in the scene. Returns the clone,
// or null on failure.
Object* NetworkManager::NetworkInstantiateReceived(NetBitStream& stream, const SystemAddress& sender, uint64_t timeStamp,
                                                   bool fromHere)
{
    int32_t group = 0;
    NetworkGUID guid;
    uint8_t componentIndex = 0;
    Vector3f position;
    Quaternionf rotation;
    int32_t n = 0;
    // Once ok is false the short circuit stops further reads, so the fields can be read in one
    // chain and tested once. The order is that in which NetworkInstantiate writes them.
    bool ok = stream.Read(group);
    for (uint32_t& word : guid.data)
        ok = ok && stream.Read(word);
    ok = ok && stream.Read(componentIndex) && stream.Read(position.x) && stream.Read(position.y) &&
         stream.Read(position.z) && stream.Read(rotation.x) && stream.Read(rotation.y) && stream.Read(rotation.z) &&
         stream.Read(rotation.w) && stream.Read(n);
    // Each id takes at least 16 bits: a count beyond that is damaged.
    if (!ok || n < 0 || uint64_t(n) * 16 > stream.GetNumberOfUnreadBits())
    {
        NetworkError(nullptr, "Received a malformed Network.Instantiate");
        return nullptr;
    }
    std::vector<NetworkViewID> ids(static_cast<size_t>(n));
    for (NetworkViewID& id : ids)
        if (!id.Read(stream))
        {
            NetworkError(nullptr, "Received a malformed Network.Instantiate");
            return nullptr;
        }
    // Views are made only with ids the sender owns (the server's own, on a client).
    const int32_t senderID = FindPlayerID(sender);
    // On the server a scene id is refused, and the allocator must name the sender as owner of the
    // id. On a client the message has to come from ServerOrProxy(). A sender without a player ID
    // is refused in both roles, and ids allocated by this peer skip the test.
    for (const NetworkViewID& id : ids)
        if (fromHere)
            break;
        else if (senderID < 0 || (IsServer() && (id.IsSceneID() || m_Allocator.FindOwner(id) != senderID)) ||
            (IsClient() && sender != ServerOrProxy()))
        {
            NetworkError(nullptr, "Network.Instantiate from %s with view ID %s, which it does not own, was ignored",
                         sender.ToString().c_str(), id.ToString().c_str());
            return nullptr;
        }
    auto found = m_AssetToPrefab.find(guid);
    if (found == m_AssetToPrefab.end())
    {
        NetworkError(nullptr, "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = found->second;
    if (prefab == nullptr)
    {
        NetworkError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    // 255 means the game object itself; any other value is an index into the prefab's components
    // and must lie within them.
    if (componentIndex != 255 && componentIndex >= prefab->GetComponentCount())
    {
        NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
        return nullptr;
    }
    Object& source = componentIndex == 255 ? static_cast<Object&>(*prefab)
                                           : static_cast<Object&>(prefab->GetComponentAtIndex(componentIndex));
    TempRemapTable table;
    Object* clone = InstantiateObject(source, position, rotation, table);
    GameObject* root = ObjectCast<GameObject>(clone);
    // Cloning a component yields a component, so the game object that carries it is looked up to
    // serve as the root of the steps below.
    if (root == nullptr)
        if (Component* component = ObjectCast<Component>(clone))
            root = component->GetGameObjectPtr();
    if (root == nullptr)
        return nullptr;
    int remaining = n;
    size_t next = 0;
    // View ids are set before AwakeClonedObjects, so that scripts woken there already find their
    // views under the network ids.
    AssignViewIDsInHierarchy(root->GetTransform(), ids, next, remaining);
    // Zero means views and ids matched. A positive rest means the clone has fewer views than ids,
    // and -1 that it has more.
    if (remaining != 0)
        NetworkError(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    AwakeClonedObjects(table);
    SendOnNetworkInstantiate(root->GetTransform(), sender, timeStamp);
    // A locally made object is sent by NetworkInstantiate itself; relaying it here as well would
    // send and buffer it twice.
    if (!fromHere)
    {
        NetBitStream relay;
        relay.SetDataBits(stream.GetData(), stream.GetNumberOfBitsUsed());
        // Relayed under an unset view ID, as the message concerns no existing view. RemoveRPCs for
        // one particular view therefore leaves it in the buffer, while a removal by player or
        // group can match it.
        RelayRPC("__RPCNetworkInstantiate", kRPCOthers | kRPCBuffered, NetworkViewID{}, uint32_t(group), timeStamp, sender,
                 relay);
    }
    return clone;
}

// Hands out the ids depth first, an object's own components before its children. Each peer walks
// its clone in this same order, which is what gives the same view the same id everywhere. next and
// remaining are shared through the whole recursion.
void NetworkManager::AssignViewIDsInHierarchy(Transform& transform, const std::vector<NetworkViewID>& ids, size_t& next,
                                              int& remaining)
{
    GameObject& gameObject = transform.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (NetworkView* view = ObjectCast<NetworkView>(&gameObject.GetComponentAtIndex(i)))
        {
            if (remaining == 0)
            {
                // More views than ids: -1 marks this and also ends the child loops of the callers.
                // With 2 ids and 3 views, remaining runs 2, 1, 0, -1 and the third view is given
                // no id.
                remaining = -1;
                return;
            }
            view->SetViewID(ids[next++]);
            --remaining;
        }
    for (int c = 0; c < transform.GetChildCount() && remaining >= 0; ++c)
        AssignViewIDsInHierarchy(transform.GetChild(c), ids, next, remaining);
}

// Calls OnNetworkInstantiate on the scripts of the object and then of its children. The method is
// looked up directly and not through FindRPCMethod, so it needs no RPC attribute.
void NetworkManager::SendOnNetworkInstantiate(Transform& transform, const SystemAddress& sender, uint64_t timeStamp)
{
    GameObject& gameObject = transform.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        ScriptBehaviour* behaviour = ObjectCast<ScriptBehaviour>(&gameObject.GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        if (behaviour->GetInstance() == nullptr)
        {
            NetworkError(&gameObject, "Network instantiated object, %s, has a missing script component attached", gameObject.GetName());
            continue;
        }
        if (ScriptingMethodPtr method = behaviour->FindMethod("OnNetworkInstantiate"))
        {
            // There are no arguments to send. A method that takes a message info still works, as
            // that parameter reads nothing, whereas an int parameter fails to read and the call is
            // reported as a mismatch.
            NetBitStream empty;
            InvokeRPCMethod(*behaviour, method, empty, sender, NetworkViewID{}, timeStamp);
        }
    }
    for (int c = 0; c < transform.GetChildCount(); ++c)
        SendOnNetworkInstantiate(transform.GetChild(c), sender, timeStamp);
}

// Carries out another peer's request to destroy an object. The sender's right to do so is tested
// before the object is touched, and the server passes the request on only after it has accepted
// it.
void NetworkManager::RPCNetworkDestroy(NetRPCParameters* p)
{
    NetworkManager* m = GetNetworkManagerPtr();
    if (m == nullptr)
        return;
    NetBitStream stream;
    stream.SetDataBits(p->input, p->numberOfBitsOfData);
    NetworkViewID viewID;
    if (!viewID.Read(stream))
        return;
    NetworkLogFull(nullptr, "Network destroying view ID '%s'", viewID.ToString().c_str());
    NetworkView* view = m->FindView(viewID);
    if (view == nullptr)
    {
        NetworkError(nullptr, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                     viewID.ToString().c_str());
        return;
    }
    // Only the view's owner (or, towards a client, the server) destroys it.
    const int32_t sender = m->FindPlayerID(p->sender);
    const bool allowed = m->IsServer() ? (sender >= 0 && m->m_Allocator.FindOwner(viewID) == sender)
                                       : (m->IsClient() && p->sender == m->ServerOrProxy());
    if (!allowed)
    {
        NetworkError(view, "Network.Destroy of view %s from %s, which does not own it, was ignored", viewID.ToString().c_str(),
                     p->sender.ToString().c_str());
        return;
    }
    // Read now because the view may go with its game object, and the broadcast below still needs
    // the group.
    const uint32_t group = view->GetGroup();
    if (GameObject* gameObject = view->GetGameObjectPtr())
        DestroyObjectImmediate(gameObject);
    if (m->IsServer())
    {
        stream.ResetReadPointer();
        // The peer that asked is left out: NetworkDestroy removes the object there without waiting
        // for an answer.
        m->BroadcastRPC("__RPCNetworkDestroy", stream, kNetHighPriority, p->sender, nullptr, group);
    }
}

// ----- calls made by this peer's scripts -----

namespace
{
// The call's data: the view id, the mode and, for one player, whether the server must relay it.
bool WriteRPCHeader(NetBitStream& out, const NetworkViewID& viewID, uint32_t mode, bool relay, int32_t target)
{
    // The view id can fail to encode, and the caller must then give up the call, because
    // RPCReceived expects the id first.
    if (!viewID.Write(out))
        return false;
    out.WriteField(mode, 3);
    if ((mode & 3) == kRPCPlayer)
    {
        // Written for kRPCPlayer alone, matching the condition under which RPCReceived reads it;
        // the target id follows only if the bit is set.
        out.WriteBit(relay);
        if (relay)
            out.Write(target);
    }
    return true;
}

// Runs a call on this peer without the network. The stream holds bare arguments with no header,
// and the sender is reported as this peer's own internal id.
void InvokeHere(NetworkView& view, const char* name, const NetBitStream& arguments)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    GameObject* gameObject = view.GetGameObjectPtr();
    if (manager == nullptr || gameObject == nullptr)
        return;
    // A separate stream is read, as arguments is const and reading moves a position.
    NetBitStream stream;
    stream.SetDataBits(arguments.GetData(), arguments.GetNumberOfBitsUsed());
    InvokeRPCOnScripts(*gameObject, name, stream, manager->GetPeer().GetInternalID(), view.GetViewID(), GetNetworkTimeMs(),
                       view);
}
} // namespace

// Sends a script's call by mode and, where the mode includes this peer, runs it here too. A client
// sends one copy to the server, which does the distribution; the server broadcasts and buffers
// directly. The result reports a failed send from a client, while failures during a server's
// broadcast are only logged.
bool NetworkView::SendRPC(const char* name, int mode, const NetBitStream& arguments)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || name == nullptr)
        return false;
    const int target = mode & 3;
    if (target == kRPCPlayer)
    {
        NetworkError(this, "RPC '%s' to one player needs the player", name);
        return false;
    }
    bool sent = true;
    if (manager->GetPeerType() == kNetworkDisconnected)
    {
        // Without a connection kRPCAll still makes sense, as this peer is then the only receiver;
        // the call skips the network and runs below.
        if (target != kRPCAll)
        {
            NetworkError(this, "Can't send RPC function since no connection was started.");
            return false;
        }
    }
    else if (!(target == kRPCServer && manager->IsServer()))
    {
        NetBitStream data;
        if (!WriteRPCHeader(data, m_ViewID, uint32_t(mode & 7), false, 0))
        {
            NetworkError(this, "RPC '%s' cannot be sent: the view ID %s fits no encoding", name, m_ViewID.ToString().c_str());
            return false;
        }
        data.WriteBits(arguments.GetData(), arguments.GetNumberOfBitsUsed(), false);
        const uint64_t now = GetNetworkTimeMs();
        if (manager->IsServer())
        {
            manager->BroadcastRPC(name, data, kNetHighPriority, SystemAddress{}, &now, m_Group);
            // The buffered data is the same as the broadcast one, with this server's own player ID
            // as the sender.
            if (mode & kRPCBuffered)
                manager->AddRPCToBuffer(name, manager->GetPlayerID(), m_ViewID, m_Group, data);
        }
        else
        {
            sent = manager->SendRPC(name, data, manager->GetUseProxy() ? manager->GetProxyAddress() : manager->GetServerAddress(),
                                    false);
            if (!sent)
                NetworkError(this, "Couldn't send RPC function '%s'\n", name);
        }
    }
    // The local run happens here and not through an echo: when relaying a kRPCAll call the server
    // leaves out the sender, so it runs once on this peer.
    if (target == kRPCAll || (target == kRPCServer && manager->IsServer()))
        InvokeHere(*this, name, arguments);
    return sent;
}

// Calls one player. If the player is this peer it runs at once, even without a connection; the
// test for a non-negative id keeps a player ID of -1 from counting as a match with oneself.
bool NetworkView::SendRPCToPlayer(const char* name, int32_t player, const NetBitStream& arguments)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || name == nullptr)
        return false;
    if (player == manager->GetPlayerID() && player >= 0)
    {
        InvokeHere(*this, name, arguments);
        return true;
    }
    if (manager->GetPeerType() == kNetworkDisconnected)
    {
        NetworkError(this, "Can't send RPC function since no connection was started.");
        return false;
    }
    // A client reaches the server directly and any other player through it.
    const bool relay = manager->IsClient() && player != 0;
    NetBitStream data;
    // On client 2, a call to player 3 carries relay set and target 3, and the server passes it on.
    // A call to player 0 has relay clear, and the server runs it itself.
    if (!WriteRPCHeader(data, m_ViewID, kRPCPlayer, relay, player))
    {
        NetworkError(this, "RPC '%s' cannot be sent: the view ID %s fits no encoding", name, m_ViewID.ToString().c_str());
        return false;
    }
    data.WriteBits(arguments.GetData(), arguments.GetNumberOfBitsUsed(), false);
    if (manager->IsServer())
    {
        if (manager->FindPlayerByID(player) == nullptr)
        {
            NetworkError(this, "Couldn't send RPC '%s' because the player %d is not connected", name, int(player));
            return false;
        }
        // True after this means the player was known; if the send itself fails, the callee logs
        // it.
        manager->SendRPCToPlayer(name, data, player);
        return true;
    }
    const bool sent =
        manager->SendRPC(name, data, manager->GetUseProxy() ? manager->GetProxyAddress() : manager->GetServerAddress(), false);
    if (!sent)
        NetworkError(this, "Couldn't send RPC function '%s'\n", name);
    return sent;
}

// Hands out one id from this peer's stock and tops the stock up. The server takes a new batch for
// itself on the spot when it has run out, while a client has to ask for one over the network. An
// unset ID is returned when there is none, so callers have to test for it.
NetworkViewID NetworkManager::AllocateViewID()
{
    if (m_PeerType == kNetworkDisconnected)
    {
        NetworkError(nullptr, "You may not allocate view IDs before a server is running or this client is connected");
        return NetworkViewID{};
    }
    if (IsServer() && m_Allocator.GetFreeCount() == 0)
    {
        // Last id of the batch that would come next. With 2 batches assigned and a batch size of
        // 100 it is 3 * 100 - 1 = 299. Computed in 64 bits and compared with the limit before the
        // batch is taken, so no batch reaches beyond it.
        const uint64_t next = uint64_t(m_Allocator.GetAssignedBatchCount() + 1) * m_Allocator.GetBatchSize() - 1;
        if (next <= 536870911u)
            m_Allocator.AddFreeRange(m_Allocator.AssignBatch(m_PlayerID) * m_Allocator.GetBatchSize(), m_Allocator.GetBatchSize());
    }
    // A client asks for the next batch while it still has some left.
    if (IsClient() && m_Allocator.GetFreeCount() <= m_Allocator.GetMinimumFree() && m_Allocator.GetOutstandingRequests() == 0)
    {
        NetBitStream none;
        // Counted as outstanding only once it was sent, so a failed request is tried again at the
        // next allocation. While one is outstanding no second is sent.
        if (SendRPC("__RPCRequestViewIDBatch", none, m_ServerAddress, false))
            m_Allocator.RequestedBatch();
    }
    const NetworkViewID id = m_Allocator.AllocateViewID();
    if (id.IsUnset())
        NetworkError(nullptr, "No view IDs are left to allocate; more are on their way from the server");
    return id;
}

namespace
{
// Gathers the views of a hierarchy in the same order as AssignViewIDsInHierarchy visits them,
// which makes its count the number of ids a clone needs.
void CollectViews(Transform& transform, std::vector<NetworkView*>& views)
{
    GameObject& gameObject = transform.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (NetworkView* view = ObjectCast<NetworkView>(&gameObject.GetComponentAtIndex(i)))
            views.push_back(view);
    for (int c = 0; c < transform.GetChildCount(); ++c)
        CollectViews(transform.GetChild(c), views);
}
} // namespace

// Makes a prefab here and on the other peers. One message is built, read back locally to create
// this peer's copy and then sent, so both sides go through the same code and use the same view
// ids.
Object* NetworkManager::NetworkInstantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation,
                                           int32_t group)
{
    if (m_PeerType == kNetworkDisconnected)
    {
        NetworkError(nullptr, "Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    GameObject* prefabObject = ObjectCast<GameObject>(&prefab);
    uint8_t componentIndex = 255;
    if (prefabObject == nullptr)
        if (Component* component = ObjectCast<Component>(&prefab))
        {
            prefabObject = component->GetGameObjectPtr();
            // The search stops below 255, as that value is reserved for the game object itself. A
            // component not found by then keeps index 255 and is refused by the test that follows.
            for (int i = 0; prefabObject != nullptr && i < prefabObject->GetComponentCount() && i < 255; ++i)
                if (&prefabObject->GetComponentAtIndex(i) == component)
                    componentIndex = uint8_t(i);
        }
    const auto asset = m_PrefabToAsset.find(prefabObject != nullptr ? prefabObject->GetInstanceID() : 0);
    if (prefabObject == nullptr || asset == m_PrefabToAsset.end() || (componentIndex == 255 && &prefab != prefabObject))
    {
        NetworkError(&prefab, "Network.Instantiate of '%s' failed: it is not one of the prefabs the network manager may make",
                     prefab.GetName());
        return nullptr;
    }
    std::vector<NetworkView*> views;
    // Counted on the prefab, before any clone exists, because the ids have to be in the message
    // that the clone is made from.
    CollectViews(prefabObject->GetTransform(), views);
    NetBitStream data;
    data.Write(group);
    for (uint32_t word : asset->second.data)
        data.Write(word);
    data.Write(componentIndex);
    data.Write(position.x), data.Write(position.y), data.Write(position.z);
    data.Write(rotation.x), data.Write(rotation.y), data.Write(rotation.z), data.Write(rotation.w);
    data.Write(int32_t(views.size()));
    for (size_t i = 0; i < views.size(); ++i)
    {
        const NetworkViewID id = AllocateViewID();
        // Running out of ids ends the attempt before anything has been cloned or sent.
        if (id.IsUnset() || !id.Write(data))
            return nullptr;
    }
    const uint64_t now = GetNetworkTimeMs();
    // The local copy reads from its own stream, while data remains whole for sending.
    NetBitStream here;
    here.SetDataBits(data.GetData(), data.GetNumberOfBitsUsed());
    Object* made = NetworkInstantiateReceived(here, m_Peer->GetInternalID(), now, true);
    if (IsServer())
    {
        BroadcastRPC("__RPCNetworkInstantiate", data, kNetHighPriority, SystemAddress{}, &now, uint32_t(group));
        // Kept for players who join later, with this server's player ID as the sender, which is
        // what RemoveRPCs compares.
        AddRPCToBuffer("__RPCNetworkInstantiate", m_PlayerID, NetworkViewID{}, uint32_t(group), data);
    }
    else if (!SendRPC("__RPCNetworkInstantiate", data, ServerOrProxy(), false))
        NetworkError(nullptr, "Couldn't send Network.Instantiate to the server");
    return made;
}

// Destroys a networked object here and tells the others. When disconnected, or when the id cannot
// be encoded, it is still destroyed locally. An id without a view is ignored.
void NetworkManager::NetworkDestroy(const NetworkViewID& viewID)
{
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
        return;
    if (m_PeerType != kNetworkDisconnected)
    {
        NetBitStream data;
        if (viewID.Write(data))
        {
            // Sent before the local destruction, because the group and the error message are taken
            // from the view.
            if (IsServer())
                BroadcastRPC("__RPCNetworkDestroy", data, kNetHighPriority, SystemAddress{}, nullptr, view->GetGroup());
            else if (!SendRPC("__RPCNetworkDestroy", data, ServerOrProxy(), false))
                NetworkError(view, "Couldn't send Network.Destroy to the server");
        }
    }
    if (GameObject* gameObject = view->GetGameObjectPtr())
        DestroyObjectImmediate(gameObject);
}
