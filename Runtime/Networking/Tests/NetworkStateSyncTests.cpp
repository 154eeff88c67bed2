// State synchronisation of a transform between the engine and a raw peer on 127.0.0.1.
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Networking/Testing/NetworkTestWorld.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// A state message as a server sends it: plain values (mode 2), or deltas against zeros (an initial state of mode 1).
NetBitStream StateMessage(uint8_t id, const NetworkViewID& view, const Vector3f& position, bool deltaAgainstZero)
{
    // The message starts with a 12-byte header when the view id takes 16 bits: one byte for the
    // timestamp marker, eight for the time, one for the message id and two for the view.
    NetBitStream s;
    s.Write(uint8_t(kNetTimestamp));
    s.Write(uint64_t(5000));
    s.Write(id);
    view.Write(s);
    // Position, then an identity rotation (0, 0, 0, 1), then a scale of one. The same ten floats
    // in the same order serve both forms.
    const float values[10] = {position.x, position.y, position.z, 0, 0, 0, 1, 1, 1, 1};
    for (float v : values)
    {
        // In the delta form a bit before each value tells whether a float follows. Position (2, 0,
        // 3) gives ten bits and six floats, 202 bits: two for the position, one for the rotation's
        // last component and three for the scale.
        if (deltaAgainstZero)
            s.WriteBit(v != 0);
        if (!deltaAgainstZero || v != 0)
            s.Write(v);
    }
    return s;
}

// The states of that id the client has received.
size_t CountStates(const RawPeer& peer, uint8_t id) { return peer.Of(id).size(); }

struct ServerWithClient
{
    // The world is declared first, so it is built before the client and destroyed after it.
    NetworkTestWorld world;
    RawPeer client;
    GameObject* object = nullptr;
    NetworkView* view = nullptr;

    explicit ServerWithClient(int mode)
    {
        // These checks are EXPECT because the ASSERT macros return from the function they stand
        // in, which a constructor does not allow. A failed step is therefore recorded and the next
        // one still runs.
        EXPECT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
        view = &world.MakeView(NetworkViewID::Allocated(5), mode, &object);
        EXPECT_TRUE(world.JoinAsClient(client));
        world.AllowStateSend();
    }
    void Frames(int n)
    {
        // Runs a fixed number of frames instead of waiting for a condition. Tests use it to show
        // that nothing further arrives, since a condition that must stay false cannot be waited
        // for.
        for (int i = 0; i < n; ++i)
        {
            world.Frame();
            NetSleep(1);
            client.Drain();
        }
    }
};
} // namespace

TEST(NetworkStateSync, AServerSendsTheInitialStateOnceThenOnlyChanges)
{
    ServerWithClient s(kReliableDeltaCompressed);
    ASSERT_TRUE(s.world.RunUntil([&] { return CountStates(s.client, 128) == 1; }, {&s.client}));
    s.Frames(20);
    EXPECT_EQ(CountStates(s.client, 128), 1u);
    EXPECT_EQ(CountStates(s.client, 127), 0u) << "nothing changed, nothing is sent";

    s.object->GetTransform().SetLocalTRS(Quaternionf(0, 0, 0, 1), Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    ASSERT_TRUE(s.world.RunUntil([&] { return CountStates(s.client, 127) == 1; }, {&s.client}));
    // One changed float and nine unchanged bits after the header (1 + 8 + 1 bytes, a 16-bit id).
    EXPECT_EQ(s.client.Of(127)[0].size(), size_t((8 * 10 + 16 + 33 + 9 + 7) / 8));
    // A move below the tolerance sends nothing.
    s.object->GetTransform().SetLocalTRS(Quaternionf(0, 0, 0, 1), Vector3f(1.000001f, 0, 0), Vector3f(1, 1, 1));
    s.Frames(20);
    // The one update counted here is still the move to x = 1.
    EXPECT_EQ(CountStates(s.client, 127), 1u);
}

TEST(NetworkStateSync, UnreliableModeSendsEveryValueEveryTime)
{
    ServerWithClient s(kUnreliable);
    // The object never moves in this test, so three updates can only come from sending unchanged
    // values again.
    ASSERT_TRUE(s.world.RunUntil([&] { return CountStates(s.client, 127) >= 3; }, {&s.client}));
    ASSERT_EQ(CountStates(s.client, 128), 1u);
    // Each update is 52 bytes. This mode has no flag bits, so the size does not depend on which
    // values changed.
    for (const auto& update : s.client.Of(127))
        EXPECT_EQ(update.size(), size_t(1 + 8 + 1 + 2 + 40)) << "ten floats each time";
}

TEST(NetworkStateSync, AServerIgnoresStateFromAPlayerThatDoesNotOwnTheView)
{
    ServerWithClient s(kReliableDeltaCompressed);
    // The message is well formed and names the view the server made, which leaves ownership as the
    // ground for refusing it. The object starts at the origin, so an applied (9, 9, 9) would show
    // in the last check.
    s.client.Send(StateMessage(128, NetworkViewID::Allocated(5), Vector3f(9, 9, 9), true));
    LogCapture quiet;
    ASSERT_TRUE(s.world.RunUntil([&] { return quiet.CountContaining("which does not own it") > 0; }, {&s.client}));
    EXPECT_EQ(s.object->GetTransform().GetLocalPosition(), Vector3f(0, 0, 0));
}

TEST(NetworkStateSync, AClientAppliesTheServersStatesAndConvergesThroughLoss)
{
    NetworkTestWorld world;
    RawPeer server;
    ASSERT_EQ(world.manager.Connect("127.0.0.1", server.Address().port, ""), 0);
    ASSERT_TRUE(world.RunUntil([&] { return server.Has(131); }, {&server}));
    // The raw peer plays the server here, and its target has to be set before its first Send.
    server.target = world.manager.GetPeer().GetInternalID();
    NetBitStream init;
    init.Write(uint8_t(129));
    // The type of the loop variable and the casts below fix the width of each field: three signed
    // and three unsigned 32-bit values after the one-byte id, 25 bytes in all.
    for (int32_t v : {1, 0, 1})
        init.Write(v);
    init.Write(uint32_t(50)), init.Write(uint32_t(1)), init.Write(uint32_t(1));
    server.Send(init);
    ASSERT_TRUE(world.RunUntil([&] { return world.manager.IsClient(); }, {&server}));

    GameObject* reliableObject = nullptr;
    GameObject* lossyObject = nullptr;
    // One view for each mode: the first shows the need for an initial state, the second shows
    // recovery from loss. Separate objects keep the two positions apart.
    world.MakeView(NetworkViewID::Scene(1), kReliableDeltaCompressed, &reliableObject);
    world.MakeView(NetworkViewID::Scene(2), kUnreliable, &lossyObject);
    LogCapture quiet;

    // Mode 1 drops updates until the initial state arrives.
    server.Send(StateMessage(127, NetworkViewID::Scene(1), Vector3f(4, 0, 0), true));
    ASSERT_TRUE(world.RunUntil([&] { return quiet.CountContaining("no initial state has ever been sent") == 1; }, {&server}));
    server.Send(StateMessage(128, NetworkViewID::Scene(1), Vector3f(2, 0, 3), true));
    // The refused update carried x = 4, so reaching (2, 0, 3) shows that the position comes from
    // the initial state.
    ASSERT_TRUE(world.RunUntil([&] { return reliableObject->GetTransform().GetLocalPosition() == Vector3f(2, 0, 3); }, {&server}));

    // A tenth of the datagrams that reach the client are dropped; the last position still arrives.
    world.manager.GetPeer().SetIncomingLoss(0.1f, 7);
    for (int step = 1; step <= 60; ++step)
    {
        server.Send(StateMessage(127, NetworkViewID::Scene(2), Vector3f(float(step), 0, 0), false), kNetUnreliableSequenced);
        world.Frame();
    }
    ASSERT_TRUE(world.RunUntil(
        [&] {
            // The condition sends the last position again on every evaluation. An unreliable
            // message that is dropped is not repeated, and step 60 of the loop above may be among
            // the lost ones.
            server.Send(StateMessage(127, NetworkViewID::Scene(2), Vector3f(60, 0, 0), false), kNetUnreliableSequenced);
            return lossyObject->GetTransform().GetLocalPosition() == Vector3f(60, 0, 0);
        },
        {&server}));

    // A damaged update applies nothing.
    NetBitStream damaged = StateMessage(127, NetworkViewID::Scene(2), Vector3f(99, 0, 0), false);
    NetBitStream cut;
    // A plain message has 52 bytes, so 32 remain: the header and five floats. The whole position
    // is still readable, so x = 99 would show if values were applied before the rest had been
    // read.
    cut.SetData(damaged.GetData(), damaged.GetNumberOfBytesUsed() - 20);
    // Loss is turned off first because the cut message is sent only once, and the wait below
    // depends on its arrival.
    world.manager.GetPeer().SetIncomingLoss(0, 0);
    server.Send(cut);
    ASSERT_TRUE(world.RunUntil([&] { return quiet.CountContaining("it was not applied") > 0; }, {&server}));
    EXPECT_EQ(lossyObject->GetTransform().GetLocalPosition(), Vector3f(60, 0, 0));
}

TEST(NetworkStateSync, AViewIDThatFitsNoEncodingSendsNothing)
{
    NetworkTestWorld world;
    ASSERT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
    // 536870912 is 2^29, one past the largest allocated id that the 32-bit form can hold.
    world.MakeView(NetworkViewID::Allocated(536870912), kUnreliable);
    RawPeer client;
    ASSERT_TRUE(world.JoinAsClient(client));
    world.AllowStateSend();
    LogCapture quiet;
    ASSERT_TRUE(world.RunUntil([&] { return quiet.CountContaining("cannot be sent") >= 2; }, {&client}));
    // The extra frames give a stray state message time to reach the client before the checks that
    // none did.
    for (int i = 0; i < 20; ++i)
        world.Frame(), NetSleep(1), client.Drain();
    EXPECT_FALSE(client.Has(127));
    EXPECT_FALSE(client.Has(128));
}

// The same synchronisation between this engine (the server) and a second engine in its own process.
TEST(NetworkStateSync, TwoEnginesInTwoProcessesConvergeThroughLoss)
{
    NetworkTestWorld world;
    ASSERT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
    GameObject* object = nullptr;
    world.MakeView(NetworkViewID::Allocated(5), kReliableDeltaCompressed, &object);
    world.AllowStateSend();
    // The 30 passed to the child, the last step of the loop below and the position expected at the
    // end belong together; change them as one.
    const std::string command =
        std::string(ZANTH_NETWORK_PEER_PROGRAM) + " " + std::to_string(world.manager.GetPort()) + " 30";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    // The moves start only once the child is connected, so that it is present while the position
    // changes.
    ASSERT_TRUE(world.RunUntil([&] { return world.manager.GetPlayerCount() == 1; }));
    for (int step = 1; step <= 30; ++step)
    {
        object->GetTransform().SetLocalTRS(Quaternionf(0, 0, 0, 1), Vector3f(float(step), 2, 0), Vector3f(1, 1, 1));
        world.Frame();
        NetSleep(1);
    }
    // The client stops once it holds the last position; its connection going ends this side's frames.
    ASSERT_TRUE(world.RunUntil([&] { return world.manager.GetPlayerCount() == 0; }));
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof(line), child), nullptr);
    // pclose waits for the child and returns its exit status. It also closes the pipe, so the line
    // has to be read before it.
    EXPECT_EQ(pclose(child), 0) << line;
    // rfind with position 0 tests for a prefix, so text after the position, such as the newline
    // fgets keeps, does not matter.
    EXPECT_EQ(std::string(line).rfind("position 30 2 0", 0), 0u) << line;
}
