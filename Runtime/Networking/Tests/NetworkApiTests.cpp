// The managed calls of this peer: view ids, network instantiation and destruction, connection messages
// to scripts; and the observed kinds a view carries through the other modules' doors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Networking/Testing/NetworkTestScripts.h"
#include "Runtime/Networking/Testing/NetworkTestWorld.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Platform/NetKit/NetPlugins.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/NetworkApi.h"

namespace NetworkApiTests
{
// RecordCall is handed to the kit as a plain function pointer and cannot capture anything, so the
// names it hears are collected here. CallsOf empties the list before each decoding pass.
std::vector<std::string> gCalls;
void RecordCall(NetRPCParameters* p) { gCalls.push_back(p->functionName); }

// The calls of those names a raw peer received, decoded by its own registry.
std::vector<std::string> CallsOf(RawPeer& peer, std::vector<const char*> names)
{
    // The peer's got list is never consumed, so each call decodes every packet again from the
    // start. Without this clear, a poll inside RunUntil would add the same call once more per
    // frame and a check for exactly one would fail.
    gCalls.clear();
    for (const char* name : names)
        peer.peer->RegisterRPC(name, &RecordCall);
    // HandleRPCPacket looks the name up in the raw peer's own registry and runs RecordCall for it.
    // Names registered by an earlier CallsOf on the same peer are not taken out again, so the
    // result can hold those too; callers that care count by name.
    for (const auto& bytes : peer.Of(kNetRPC))
        peer.peer->HandleRPCPacket(bytes.data(), bytes.size(), peer.target);
    return gCalls;
}

// Adds the views on this object to those of its whole subtree, depth first. ObjectCast gives null
// for a component of another kind, so the comparison adds 0 or 1: a root and a child with one view
// each give 2.
int CountViews(GameObject& root)
{
    int n = 0;
    for (int i = 0; i < root.GetComponentCount(); ++i)
        n += ObjectCast<NetworkView>(&root.GetComponentAtIndex(i)) != nullptr;
    for (int c = 0; c < root.GetTransform().GetChildCount(); ++c)
        n += CountViews(root.GetTransform().GetChild(c).GetGameObject());
    return n;
}

TEST(NetworkApi, ViewIDsComeFromThisPeersOwnBatchesAndNeverReadAsUnset)
{
    NetworkTestWorld world;
    {
        // Before a server or connection exists there is no batch to draw from, so the allocation
        // logs an error and hands back id 0, the value that reads as unset.
        LogCapture log;
        EXPECT_TRUE(ZanthEngine::Network::AllocateViewID().m_ID == 0) << "no connection yet";
        EXPECT_TRUE(log.Contains("allocate view IDs"));
    }
    ASSERT_EQ(ZanthEngine::Network::InitializeServer(4, 0), ZanthEngine::NetworkConnectionError::NoError);
    EXPECT_EQ(ZanthEngine::Network::get_peerType(), ZanthEngine::NetworkPeerType::Server);
    const ZanthEngine::NetworkViewID first = ZanthEngine::Network::AllocateViewID();
    // Batches hold 50 ids, so the server's first one covers 0 to 49. Id 0 would read as unset,
    // which is why the first id handed out is 1.
    EXPECT_EQ(first.m_ID, 1);
    EXPECT_EQ(first.m_Type, 0);
    EXPECT_TRUE(ZanthEngine::NetworkViewID(first).get_isMine());
    // Past the first batch the server takes the next for itself.
    for (int i = 2; i < 50; ++i)
        ZanthEngine::Network::AllocateViewID();
    // One call gave id 1 and the loop made 48 more, for 2 to 49, which uses up the first batch.
    // This call therefore has to come from a second batch, 50 to 99, and the next check shows that
    // player 0, the server itself, owns it.
    EXPECT_EQ(ZanthEngine::Network::AllocateViewID().m_ID, 50);
    EXPECT_EQ(world.manager.GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(50)), 0);
}

// A script sees who joined, as a NetworkPlayer.
TEST(NetworkApi, ScriptsHearConnectionMessagesWithTheirPlayer)
{
    NetworkTestWorld world;
    ASSERT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
    GameObject* object = nullptr;
    // The object is made before the client joins, because connection messages go to the scripts
    // that exist when the player arrives.
    world.MakeView(NetworkViewID::Allocated(5), kReliableDeltaCompressed, &object);
    world.AddScript(*object, "Colour");
    RawPeer client;
    ASSERT_TRUE(world.JoinAsClient(client));
    // Counting instead of searching makes a message delivered twice fail as well. The argument 1
    // is the id of the first client, since the server is player 0.
    EXPECT_TRUE(std::count(NetworkScriptLog().begin(), NetworkScriptLog().end(), "OnPlayerConnected:1") == 1);
    ASSERT_EQ(ZanthEngine::Network::get_connections()->get_Length(), 1);
    EXPECT_EQ(ZanthEngine::Network::get_connections()->At<int32_t>(0), 1);
}

System::String* S(const char* text) { return Script::NewString(text); }
// ToUTF8 returns a temporary, and its characters are copied into the std::string before that
// temporary dies. Returning the bare pointer would leave it dangling.
std::string Utf8(System::String* s) { return Script::ToUTF8(s).c_str(); }

// The proxy and facilitator settings take dotted or resolvable hosts and valid ports, and keep their
// value otherwise.
TEST(NetworkApi, ProxyAndFacilitatorSettingsKeepTheirValueOnBadInput)
{
    using ZanthEngine::Network;
    NetworkTestWorld world;
    LogCapture log;
    Network::set_proxyIP(S("127.0.0.2"));
    Network::set_proxyIP(S("no such host.invalid"));
    EXPECT_EQ(Utf8(Network::get_proxyIP()), "127.0.0.2");
    EXPECT_TRUE(log.Contains("Cannot resolve the proxy address"));
    // Only 4000 lies within 1 to 65535. 0 and 70000 fall on either side of the range, so 4000 must
    // still be there after both.
    for (int32_t port : {4000, 0, 70000})
        Network::set_proxyPort(port);
    EXPECT_EQ(Network::get_proxyPort(), 4000);
    Network::set_useProxy(true);
    EXPECT_TRUE(Network::get_useProxy());
    Network::set_proxyPassword(S("relay"));
    EXPECT_EQ(Utf8(Network::get_proxyPassword()), "relay");
    // Read before this test sets a port, so it shows the starting value.
    EXPECT_EQ(Network::get_natFacilitatorPort(), 50005);
    Network::set_natFacilitatorIP(S("127.0.0.3"));
    Network::set_natFacilitatorPort(-1);
    Network::set_natFacilitatorPort(6000);
    EXPECT_EQ(Utf8(Network::get_natFacilitatorIP()), "127.0.0.3");
    EXPECT_EQ(Network::get_natFacilitatorPort(), 6000);
    // The one-string form of Connect takes a GUID. Text that does not parse as one is turned down
    // with an error code, before any connection is tried.
    EXPECT_EQ(Network::Connect(S("not a guid"), S("")), ZanthEngine::NetworkConnectionError::IncorrectParameters);
}

// A script's NAT server keeps a connection to the facilitator; a client punches through to it by GUID.
TEST(NetworkApi, AScriptsNatServerIsReachedThroughTheFacilitator)
{
    using ZanthEngine::Network;
    NetworkTestWorld world;
    world.manager.SetDebugLevel(1);
    RawPeer facilitator;
    // The facilitator's address has to be in place before InitializeServer, since the server
    // starts connecting to it from there.
    Network::set_natFacilitatorIP(S("127.0.0.1"));
    Network::set_natFacilitatorPort(facilitator.Address().port);
    LogCapture log;
    ASSERT_EQ(Network::InitializeServer(4, 0, true), ZanthEngine::NetworkConnectionError::NoError);
    EXPECT_TRUE(world.manager.GetUseNat());
    // The facilitator is passed to RunUntil so that it is drained too; the connection is only made
    // while both ends keep running.
    ASSERT_TRUE(world.RunUntil([&] { return log.Contains("Connected to facilitator at"); }, {&facilitator}));

    RawPeer client;
    NatPunchthroughClient punch;
    // The plugin has to be on the peer before OpenNAT, which works through the peer it is attached
    // to and needs that peer connected to the facilitator first.
    client.peer->AttachPlugin(&punch);
    ASSERT_TRUE(client.peer->Connect("127.0.0.1", facilitator.Address().port, "", 0));
    ASSERT_TRUE(world.RunUntil([&] { return client.Has(kNetConnectionRequestAccepted); }, {&client, &facilitator}));
    ASSERT_TRUE(punch.OpenNAT(world.manager.GetPeer().GetMyGUID(), facilitator.Address()));
    ASSERT_TRUE(world.RunUntil([&] { return log.Contains("Successfully accepted NAT punchthrough connection"); }, {&client}));
    ASSERT_TRUE(client.Has(kNetNatPunchthroughSucceeded));
    // Has searches everything received so far, and the facilitator's kNetConnectionRequestAccepted
    // is still in the list. Clearing it keeps the join with the server from being judged on that
    // older answer.
    client.got.clear();
    ASSERT_TRUE(world.JoinAsClient(client));
    EXPECT_EQ(world.manager.GetPlayerCount(), 1);

    // The facilitator going away is answered by connecting again.
    facilitator.peer->CloseConnection(world.manager.GetPeer().GetInternalID(), true);
    ASSERT_TRUE(world.RunUntil([&] { return log.Contains("Connection lost to NAT facilitator, reconnecting."); },
                               {&facilitator, &client}));
    // punch is declared after client and so is destroyed before it. Detaching it here keeps the
    // client's peer from holding a pointer to a dead plugin while it shuts down.
    client.peer->DetachPlugin(&punch);
}

TEST(NetworkApi, AScriptConnectsByGUIDThroughTheFacilitatorToTheServer)
{
    using ZanthEngine::Network;
    NetworkTestWorld world;
    RawPeer facilitator, server;
    server.peer->SetIncomingPassword("maze", 4);
    Network::set_natFacilitatorIP(S("127.0.0.1"));
    Network::set_natFacilitatorPort(facilitator.Address().port);
    // The GUID travels as text, as a script would pass it, and Connect has to parse it back.
    const std::string guid = server.peer->GetMyGUID().ToString();
    ASSERT_EQ(Network::Connect(S(guid.c_str()), S("maze")), ZanthEngine::NetworkConnectionError::NoError);
    // 131 is the first message of the handshake, sent by a client once its connection is accepted.
    // Seeing it at the raw server proves that both the way through the facilitator and the
    // password worked.
    ASSERT_TRUE(world.RunUntil([&] { return server.Has(131); }, {&facilitator, &server}));
    EXPECT_EQ(world.manager.GetServerAddress(), server.Address());
}

// Closing one player's connection: the server forgets it at once and the player hears a notice; a
// client closing its server's connection is disconnected.
TEST(NetworkApi, CloseConnectionEndsOnePlayersConnection)
{
    using ZanthEngine::Network;
    {
        // Each world puts its managers into the engine's slots, so this block ends the first world
        // before the second one is made.
        NetworkTestWorld world;
        ASSERT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
        RawPeer first, second;
        ASSERT_TRUE(world.JoinAsClient(first));
        ASSERT_TRUE(world.JoinAsClient(second));
        Network::CloseConnection(ZanthEngine::NetworkPlayer{1}, true);
        // Checked without running a frame: the message and the player count change inside
        // CloseConnection itself. The notice to the player crosses a socket, so that check below
        // needs frames.
        EXPECT_TRUE(std::count(NetworkMessageLog().begin(), NetworkMessageLog().end(), "OnPlayerDisconnected:1") == 1);
        EXPECT_EQ(world.manager.GetPlayerCount(), 1);
        ASSERT_TRUE(world.RunUntil([&] { return first.Has(kNetDisconnectionNotification); }, {&first, &second}));
        EXPECT_FALSE(second.Has(kNetDisconnectionNotification));
        LogCapture log;
        // No player 9 ever joined. The call logs this and leaves the other connection as it is.
        Network::CloseConnection(ZanthEngine::NetworkPlayer{9}, true);
        EXPECT_TRUE(log.Contains("the player 9 is not connected"));
    }
    {
        NetworkTestWorld world;
        RawPeer server;
        ASSERT_EQ(world.manager.Connect("127.0.0.1", server.Address().port, ""), 0);
        ASSERT_TRUE(world.RunUntil([&] { return server.Has(131); }, {&server}));
        // The initialisation is the byte 129, then version 1, server id 0 and the client's id 7 as
        // int32, then the batch size 50 and the batch count as uint32. With a count of 0 no batch
        // numbers follow.
        NetBitStream init;
        init.Write(uint8_t(129));
        for (int32_t v : {1, 0, 7})
            init.Write(v);
        init.Write(uint32_t(50));
        init.Write(uint32_t(0));
        // Send takes no address and goes to target, so target has to be set first. JoinAsClient is
        // not used for a raw server, so nothing else fills it in.
        server.target = world.manager.GetPeer().GetInternalID();
        server.Send(init);
        ASSERT_TRUE(world.RunUntil([&] { return world.manager.IsClient(); }, {&server}));
        // To a client, player 0 is its server, so closing that connection ends the whole session:
        // the peer type is already disconnected when the call returns.
        Network::CloseConnection(ZanthEngine::NetworkPlayer{0}, true);
        EXPECT_EQ(world.manager.GetPeerType(), kNetworkDisconnected);
        EXPECT_TRUE(std::count(NetworkMessageLog().begin(), NetworkMessageLog().end(), "OnDisconnectedFromServer:19") == 1);
        ASSERT_TRUE(world.RunUntil([&] { return server.Has(kNetDisconnectionNotification); }, {&server}));
    }
}

// A running server with one joined client and a registered prefab. Each test makes its own, so
// view ids and batches start afresh: the server holds batch 0 and the client the ones after it.
struct PrefabServer
{
    // Declared first, so the world is built before the client and destroyed after it. The
    // destructor's body runs before either goes, so the prefab is destroyed while the engine's
    // managers are still in place.
    NetworkTestWorld world;
    RawPeer client;
    GameObject* prefab = nullptr;

    // A prefab of two views (the root's and a child's) registered for network instantiation.
    PrefabServer()
    {
        // The checks here are EXPECT because gtest's ASSERT macros return from the function and
        // cannot be used in a constructor. A failure here is recorded and the test's body still
        // runs.
        EXPECT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
        prefab = &CreateGameObjectWithHideFlags("Prefab", 1, 0, "Transform", nullptr);
        AddComponent(*prefab, ClassID(NetworkView), nullptr, nullptr);
        GameObject& child = CreateGameObjectWithHideFlags("Child", 1, 0, "Transform", nullptr);
        child.GetTransform().SetParent(&prefab->GetTransform());
        AddComponent(child, ClassID(NetworkView), nullptr, nullptr);
        NetworkGUID guid;
        // Only the first of the GUID's four words is set. A client names the prefab by writing the
        // same four words, 0xC0BE and three zeros.
        guid.data[0] = 0xC0BE;
        // The entry is added before AwakeFromLoad runs, so the manager wakes with the prefab
        // already in its map.
        world.manager.GetAssetToPrefab()[guid] = PPtr<GameObject>(prefab->GetInstanceID());
        world.manager.AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        EXPECT_TRUE(world.JoinAsClient(client));
    }
    ~PrefabServer() { DestroyObjectImmediate(prefab); }
};

TEST(NetworkApi, AServersInstantiateIsMadeHereSentOnAndBufferedThenDestroyedEverywhere)
{
    PrefabServer s;
    ZanthEngine::Object* made = ZanthEngine::Network::Instantiate(
        static_cast<ZanthEngine::Object*>(ObjectToScriptingObject(s.prefab)), ZanthEngine::Vector3{1, 2, 3},
        ZanthEngine::Quaternion{0, 0, 0, 1}, 0);
    auto* clone = static_cast<GameObject*>(ScriptingObjectToObject(made));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTransform().GetPosition(), Vector3f(1, 2, 3));
    // The root's view takes the first id the server has, which is 1. The clone brings the child
    // along, so two views are counted.
    EXPECT_EQ(clone->QueryComponent<NetworkView>()->GetViewID(), NetworkViewID::Allocated(1));
    EXPECT_EQ(CountViews(*clone), 2);
    ASSERT_EQ(s.world.manager.GetRPCBuffer().size(), 1u) << "for players that join later";
    ASSERT_TRUE(s.world.RunUntil([&] { return !CallsOf(s.client, {"__RPCNetworkInstantiate"}).empty(); }, {&s.client}));

    // The id is taken while the clone is alive. After Destroy the pointer dangles, and looking up
    // the instance id is the way to ask whether the object is gone.
    const int id = clone->GetInstanceID();
    ZanthEngine::Network::Destroy(static_cast<ZanthEngine::GameObject*>(made));
    EXPECT_EQ(Object::IDToPointerNoLock(id), nullptr);
    ASSERT_TRUE(s.world.RunUntil(
        [&] {
            const auto calls = CallsOf(s.client, {"__RPCNetworkDestroy"});
            // The same raw peer decoded __RPCNetworkInstantiate earlier and its registry still
            // knows that name, so the list can hold that call too. Counting by name picks out the
            // destruction and also catches one sent twice.
            return std::count(calls.begin(), calls.end(), "__RPCNetworkDestroy") == 1;
        },
        {&s.client}));
}

// A client's instantiation with more ids than the prefab has views assigns the first ones and says so.
TEST(NetworkApi, AnInstantiationWithMoreIDsThanViewsAssignsTheFirstAndLogsTheMismatch)
{
    PrefabServer s;
    NetBitStream data;
    // The arguments are written in the order the receiver reads them: an int32, the prefab's GUID,
    // a byte, seven floats for position and rotation (the final 1 makes the rotation an identity),
    // then the number of ids and the ids themselves.
    data.Write(int32_t(0));
    for (uint32_t word : {0xC0BEu, 0u, 0u, 0u})
        data.Write(word);
    data.Write(uint8_t(255));
    for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        data.Write(f);
    // The server owns batch 0, so the client's first batch is number 1 and starts at 1 * 50 = 50.
    // The three ids sent are 50, 51 and 52, while the prefab has two views: 50 and 51 find a view
    // and 52 is left over.
    const uint32_t own = s.world.manager.GetViewIDAllocator().GetBatchSize(); // the client's first batch
    data.Write(int32_t(3));
    for (uint32_t i = 0; i < 3; ++i)
        NetworkViewID::Allocated(own + i).Write(data);
    LogCapture log;
    const uint64_t stamp = 1;
    ASSERT_TRUE(s.client.peer->RPC("__RPCNetworkInstantiate", &data, kNetHighPriority, kNetReliableOrdered, 0,
                                   s.client.target, false, &stamp));
    ASSERT_TRUE(s.world.RunUntil([&] { return log.Contains("non-matching number of view id's"); }, {&s.client}));
    NetworkView* root = s.world.manager.FindView(NetworkViewID::Allocated(own));
    ASSERT_NE(root, nullptr);
    EXPECT_NE(s.world.manager.FindView(NetworkViewID::Allocated(own + 1)), nullptr);
    // The object was made on the server, but its view belongs to the client whose ids it carries.
    EXPECT_EQ(root->GetOwnerAddress(), s.client.Address());
    DestroyObjectImmediate(root->GetGameObjectPtr());
}

// The script cache hands a marked method to the peer once a process; a manager made later knows it too.
TEST(NetworkApi, AManagerMadeAfterTheScriptsWereReadKnowsTheirCalls)
{
    // The order is the point here: the name is registered while this test has no manager yet, so
    // the manager made next has to pick it up from the stored names.
    NetworkView::RegisterRPCName("ReadBeforeAnyManager");
    NetworkTestWorld world;
    EXPECT_TRUE(world.manager.GetPeer().IsRPCRegistered("ReadBeforeAnyManager"));
}

// ----- observed kinds through the other modules' doors -----

// The first state a server sends: packed by one view, then applied by another as a receiver would.
void SendInitialState(GameObject& from, GameObject& to)
{
    NetBitStream stream;
    std::vector<uint8_t> state;
    // ASSERT leaves only this helper. After a failure the calling test goes on, and its own
    // comparisons then fail too.
    ASSERT_TRUE(from.QueryComponent<NetworkView>()->Pack(stream, &state, nullptr, 0, 128));
    uint8_t marker = 0, id = 0;
    uint64_t time = 0;
    NetworkViewID viewID;
    // Pack writes a marker byte, a time, a message id and the view id in front of the state.
    // Unpack starts at the state itself, so these have to be read off first, in this order. The
    // view id read names the sender's view and is dropped, as the receiving view is chosen by the
    // caller.
    ASSERT_TRUE(stream.Read(marker) && stream.Read(time) && stream.Read(id) && viewID.Read(stream));
    to.QueryComponent<NetworkView>()->Unpack(stream, NetworkMessageInfo{}, 128);
}

// Makes an object whose view observes a component of type T. The object comes back through the
// reference so that the caller can destroy it; the component belongs to the object.
template<class T>
T& Observe(NetworkTestWorld& world, GameObject*& object, uint32_t id)
{
    NetworkView& view = world.MakeView(NetworkViewID::Allocated(id), kReliableDeltaCompressed, &object);
    auto& component = *static_cast<T*>(AddComponent(*object, T::kClassID, nullptr, nullptr));
    // MakeView leaves the view observing the transform, so without this the stream would carry the
    // transform and not the component under test.
    view.SetObserved(&component);
    return component;
}

TEST(NetworkObserved, ARigidBodysPoseAndVelocitiesTravelThroughAView)
{
    NetworkTestWorld world;
    auto* physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, kMemBaseObject, kCreateObjectDefault));
    physics->Reset();
    // The manager has to be in its slot before it wakes and before the first Rigidbody is added,
    // since bodies reach physics through the slot.
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
    physics->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    GameObject *source = nullptr, *target = nullptr;
    Rigidbody& sent = Observe<Rigidbody>(world, source, 5);
    Rigidbody& applied = Observe<Rigidbody>(world, target, 6);
    sent.SetPosition(Vector3f(1, 2, 3));
    sent.SetVelocity(Vector3f(4, 5, 6));
    SendInitialState(*source, *target);
    // Nothing in the test sets a pose or velocity on this body, so the values can only have come
    // through the stream.
    EXPECT_EQ(applied.GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(applied.GetVelocity(), Vector3f(4, 5, 6));
    DestroyObjectImmediate(source);
    DestroyObjectImmediate(target);
    // Taken down in reverse: the bodies went first, then the slot is emptied, and the manager is
    // destroyed last, so no lookup can return a dead manager.
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
    Object::DestroyObject(physics);
}

TEST(NetworkObserved, ALegacyAnimationsStatesTravelThroughAView)
{
    NetworkTestWorld world;
    std::vector<AnimationClip*> clips;
    for (const char* name : {"walk", "wave"})
    {
        auto* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName(name);
        clip->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        clips.push_back(clip);
    }
    GameObject *source = nullptr, *target = nullptr;
    Animation& sent = Observe<Animation>(world, source, 5);
    Animation& applied = Observe<Animation>(world, target, 6);
    for (Animation* a : {&sent, &applied})
    {
        // With automatic play off, a state is enabled only where the test does it, which the later
        // check on walk relies on.
        a->m_PlayAutomatically = false;
        for (AnimationClip* clip : clips)
            a->m_Animations.push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
        // Built after the clips are added, giving one state per clip. Both components get the
        // clips in the same order, so index 0 is walk and index 1 is wave on either side.
        a->BuildAnimationStates();
    }
    ASSERT_EQ(sent.GetStates().size(), 2u);
    AnimationState& wave = *sent.GetStates()[1];
    wave.SetEnabled(true);
    // 0.75 and 1.5 are exact in binary, so the values can be compared for equality after the trip.
    wave.SetWeight(0.75f);
    wave.SetTime(1.5f);
    SendInitialState(*source, *target);
    ASSERT_EQ(applied.GetStates().size(), 2u);
    // walk was left alone on the sender. Finding it disabled shows that wave's values were not
    // applied to the wrong state.
    EXPECT_FALSE(applied.GetStates()[0]->IsEnabled());
    EXPECT_TRUE(applied.GetStates()[1]->IsEnabled());
    EXPECT_EQ(applied.GetStates()[1]->GetWeight(), 0.75f);
    EXPECT_EQ(applied.GetStates()[1]->GetTime(), 1.5);
    DestroyObjectImmediate(source);
    DestroyObjectImmediate(target);
    // The clips go last, after both components whose lists refer to them.
    for (AnimationClip* clip : clips)
        Object::DestroyObject(clip);
}
} // namespace NetworkApiTests
