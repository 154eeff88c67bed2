// Remote calls between the engine's server and raw clients on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Networking/Testing/NetworkTestWorld.h"
#include "Runtime/ObjectModel/GameObject.h"

namespace
{
// The handler is passed only the call's parameters, so it leaves its result in this global for
// CallsReceived to collect.
std::vector<std::string> gCallsSeen;
void RecordCall(NetRPCParameters* p) { gCallsSeen.push_back(p->functionName); }

// Packs view ID, three bits of mode, a relay target for kRPCPlayer only, then the argument. With
// kRPCPlayer, argument 1 and relayTarget 2, a set bit, the int 2 and the int 1 follow the mode;
// with the default of -1 the bit is clear and no target is written.
NetBitStream CallData(const NetworkViewID& view, uint32_t mode, int32_t argument, int32_t relayTarget = -1)
{
    NetBitStream s;
    view.Write(s);
    s.WriteField(mode, 3);
    if ((mode & 3) == kRPCPlayer)
    {
        s.WriteBit(relayTarget >= 0);
        if (relayTarget >= 0)
            s.Write(relayTarget);
    }
    s.Write(argument);
    return s;
}

// Sends are reliable and ordered, so the server handles one peer's calls in the order they are
// made. A failed ASSERT_TRUE returns from this helper only; the test body carries on.
void Call(RawPeer& from, const char* name, const NetBitStream& data)
{
    const uint64_t stamp = 1000;
    ASSERT_TRUE(from.peer->RPC(name, &data, kNetHighPriority, kNetReliableOrdered, 0, from.target, false, &stamp));
}

// The names of the calls a raw peer received, decoded by its own registry.
std::vector<std::string> CallsReceived(RawPeer& peer)
{
    gCallsSeen.clear();
    for (const char* name : {"Move", "Jump", "__RPCNetworkDestroy"})
        peer.peer->RegisterRPC(name, &RecordCall);
    for (const auto& m : peer.Of(kNetRPC))
        peer.peer->HandleRPCPacket(m.data(), m.size(), peer.target);
    return gCallsSeen;
}

// A server with one view, id 5, and one joined client, player 1. The second peer becomes player 2
// once a test joins it. The view's object has no script, so a call the server invokes ends in a
// "does not exist in any script" message, which the tests count as a sign of invocation.
struct RPCServer
{
    NetworkTestWorld world;
    RawPeer first, second;
    GameObject* object = nullptr;

    RPCServer()
    {
        world.manager.SetDebugLevel(1);
        EXPECT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
        world.MakeView(NetworkViewID::Allocated(5), kStateSyncOff, &object);
        NetworkView::RegisterRPCName("Move");
        NetworkView::RegisterRPCName("Jump");
        EXPECT_TRUE(world.JoinAsClient(first));
    }
};
} // namespace

TEST(NetworkRPC, BufferedCallsReachALateJoinerInOrderAndRemoveRPCsEmptiesTheBuffer)
{
    RPCServer s;
    LogCapture quiet;
    Call(s.first, "Move", CallData(NetworkViewID::Allocated(5), kRPCAll | kRPCBuffered, 1));
    Call(s.first, "Jump", CallData(NetworkViewID::Allocated(5), kRPCOthers | kRPCBuffered, 2));
    Call(s.first, "Move", CallData(NetworkViewID::Allocated(5), kRPCAll, 3)); // not buffered
    // All three calls run on the server, the kRPCOthers one too because the server is not its
    // sender, hence three messages. After them the buffer size is final.
    ASSERT_TRUE(s.world.RunUntil([&] { return quiet.CountContaining("does not exist in any script") == 3; }, {&s.first}));
    ASSERT_EQ(s.world.manager.GetRPCBuffer().size(), 2u);

    ASSERT_TRUE(s.world.JoinAsClient(s.second));
    ASSERT_TRUE(s.world.RunUntil([&] { return s.second.Of(kNetRPC).size() >= 2; }, {&s.second}));
    EXPECT_EQ(CallsReceived(s.second), (std::vector<std::string>{"Move", "Jump"}));
    EXPECT_TRUE(CallsReceived(s.first).empty()) << "the sender is not sent its own call";

    // A client that names another player removes only its own calls.
    NetBitStream forged;
    // Names player 1, who made both buffered calls, but is sent by player 2, who made none, so
    // both calls stay.
    forged.Write(uint8_t(130));
    forged.Write(int32_t(1));
    NetworkViewID{}.Write(forged);
    forged.Write(uint32_t(0xFFFFFFFF));
    s.second.Send(forged);
    ASSERT_TRUE(s.world.RunUntil([&] { return quiet.CountContaining("0 RPC function were removed") == 1; }, {&s.second}));
    EXPECT_EQ(s.world.manager.GetRPCBuffer().size(), 2u);

    s.world.manager.RemoveRPCs(-1, NetworkViewID{}, 0xFFFFFFFFu);
    EXPECT_TRUE(s.world.manager.GetRPCBuffer().empty());
    EXPECT_EQ(quiet.CountContaining("2 RPC function were removed with RemoveRPC"), 1u);
}

TEST(NetworkRPC, TheBufferIsBounded)
{
    NetworkTestWorld world;
    ASSERT_TRUE(world.manager.InitializeServer(1, 0, "127.0.0.1"));
    NetBitStream data;
    data.Write(uint32_t(1));
    LogCapture quiet;
    // The <= runs one pass beyond the limit, so the last call finds the buffer full: the size
    // stays at the limit and one message is logged.
    for (size_t i = 0; i <= NetworkManager::kMaximumBufferedRPCs; ++i)
        world.manager.AddRPCToBuffer("Move", 1, NetworkViewID::Allocated(5), 0, data);
    EXPECT_EQ(world.manager.GetRPCBuffer().size(), NetworkManager::kMaximumBufferedRPCs);
    EXPECT_EQ(quiet.CountContaining("The RPC buffer is full"), 1u);
}

TEST(NetworkRPC, ACallForOnePlayerIsRelayedOnlyAfterTheViewIsChecked)
{
    RPCServer s;
    ASSERT_TRUE(s.world.JoinAsClient(s.second));
    LogCapture quiet;
    Call(s.first, "Move", CallData(NetworkViewID::Allocated(9), kRPCPlayer, 1, 2)); // no such view
    Call(s.first, "Jump", CallData(NetworkViewID::Allocated(5), kRPCPlayer, 2, 2));
    // Both calls come from one sender in order, so once Jump reaches the second peer the server
    // has already dealt with Move.
    ASSERT_TRUE(s.world.RunUntil([&] { return s.second.Has(kNetRPC); }, {&s.first, &s.second}));
    s.world.RunUntil([&] { return quiet.CountContaining("doesn't exist") > 0; }, {&s.first, &s.second});
    EXPECT_EQ(CallsReceived(s.second), std::vector<std::string>{"Jump"});
    EXPECT_EQ(quiet.CountContaining("does not exist in any script"), 0u) << "the server does not invoke a relayed call";
}

TEST(NetworkRPC, OnlyTheOwnerDestroysAView)
{
    RPCServer s;
    const auto& alloc = s.world.manager.GetViewIDAllocator();
    uint32_t ownedByFirst = 0;
    // IDs are owned in batches, so one ID from each is enough to try: 0, then one batch size, then
    // two. The loop ends only because the first client has joined and owns a batch.
    while (alloc.FindOwner(NetworkViewID::Allocated(ownedByFirst)) != 1)
        ownedByFirst += alloc.GetBatchSize();
    GameObject* clientsObject = nullptr;
    s.world.MakeView(NetworkViewID::Allocated(ownedByFirst), kStateSyncOff, &clientsObject);
    // Instance IDs are kept instead of pointers because they can still be looked up after the
    // object is destroyed; the lookup then gives null.
    const int serverObjectID = s.object->GetInstanceID();
    const int clientObjectID = clientsObject->GetInstanceID();

    LogCapture quiet;
    NetBitStream forged;
    NetworkViewID::Allocated(5).Write(forged);
    Call(s.first, "__RPCNetworkDestroy", forged);
    // Finding the object alive proves nothing until the server has handled the call, so the
    // refusal is awaited first.
    ASSERT_TRUE(s.world.RunUntil([&] { return quiet.CountContaining("which does not own it, was ignored") == 1; }, {&s.first}));
    EXPECT_NE(Object::IDToPointerNoLock(serverObjectID), nullptr);

    NetBitStream own;
    NetworkViewID::Allocated(ownedByFirst).Write(own);
    Call(s.first, "__RPCNetworkDestroy", own);
    ASSERT_TRUE(s.world.RunUntil([&] { return Object::IDToPointerNoLock(clientObjectID) == nullptr; }, {&s.first}));
}

TEST(NetworkRPC, ParameterTypesTravelThroughTheBitStream)
{
    RPCArgument b, i, f, str, player, id, v, q, arr;
    b.kind = kRPCBool, b.boolean = true;
    i.kind = kRPCInt, i.integer = -77;
    f.kind = kRPCFloat, f.number = 2.5f;
    str.kind = kRPCString, str.text = "corlith";
    player.kind = kRPCNetworkPlayer, player.integer = 3;
    id.kind = kRPCViewID, id.viewID = NetworkViewID::Scene(12, 1);
    v.kind = kRPCVector3, v.vector = Vector3f(1, 2, 3);
    q.kind = kRPCQuaternion, q.rotation = Quaternionf(0, 0, 1, 0);
    arr.kind = kRPCArray, arr.arrayBytes = {1, 0, 0, 0, 2, 0, 0, 0};
    const RPCArgument all[] = {b, i, f, str, player, id, v, q, arr};
    NetBitStream s;
    for (const RPCArgument& a : all)
        WriteRPCArgument(s, a, 4);
    // The reader is told each kind, so reads must follow the order of the writes. A fresh argument
    // on each pass leaves unrelated fields at their defaults, which lets the kinds share one set
    // of comparisons.
    for (const RPCArgument& a : all)
    {
        RPCArgument back;
        ASSERT_TRUE(ReadRPCArgument(s, a.kind, 4, back)) << a.kind;
        EXPECT_EQ(back.boolean, a.boolean);
        EXPECT_EQ(back.integer, a.integer);
        EXPECT_EQ(back.number, a.number);
        EXPECT_EQ(back.text, a.text);
        EXPECT_EQ(back.viewID, a.viewID);
        EXPECT_EQ(back.vector, a.vector);
        EXPECT_EQ(back.arrayBytes, a.arrayBytes);
    }
    RPCArgument out;
    EXPECT_FALSE(ReadRPCArgument(s, kRPCInt, 0, out)) << "past the end";

    // An array count from the wire is checked against what is left before anything is allocated.
    NetBitStream huge;
    // Claims 2147483647 elements with only four bytes behind the count, so the read must fail.
    huge.Write(int32_t(0x7FFFFFFF));
    huge.Write(uint32_t(0));
    EXPECT_FALSE(ReadRPCArgument(huge, kRPCArray, 12, out));
    EXPECT_TRUE(out.arrayBytes.empty());
}
