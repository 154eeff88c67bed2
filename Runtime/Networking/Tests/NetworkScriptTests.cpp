// The managed networking classes: script RPCs and script state through a view, between this engine and a
// raw peer or a second engine in its own process, all on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Networking/Testing/NetworkTestScripts.h"
#include "Runtime/Networking/Testing/NetworkTestWorld.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/NetworkApi.h"

namespace NetworkScriptTests
{
using ZanthEngine::RPCMode;

bool Logged(const std::string& line)
{
    const auto& log = NetworkScriptLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

ZanthEngine::NetworkView* Managed(NetworkView& view)
{
    return static_cast<ZanthEngine::NetworkView*>(ObjectToScriptingObject(&view));
}

// A server with a view of allocated id 5 whose game object carries the scripts named, and a raw client.
struct ScriptServer
{
    NetworkTestWorld world;
    RawPeer client;
    GameObject* object = nullptr;
    NetworkView* view = nullptr;

    explicit ScriptServer(std::vector<const char*> scripts)
    {
        EXPECT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
        view = &world.MakeView(NetworkViewID::Allocated(5), kReliableDeltaCompressed, &object);
        for (const char* script : scripts)
            world.AddScript(*object, script);
        EXPECT_TRUE(world.JoinAsClient(client));
        NetworkScriptLog().clear();
    }
    void Call(const char* name, const NetBitStream& arguments)
    {
        NetBitStream data;
        view->GetViewID().Write(data);
        data.WriteField(uint32_t(kRPCServer), 3);
        data.WriteBits(arguments.GetData(), arguments.GetNumberOfBitsUsed(), false);
        const uint64_t stamp = 2500;
        ASSERT_TRUE(client.peer->RPC(name, &data, kNetHighPriority, kNetReliableOrdered, 0, client.target, false, &stamp));
    }
};

// Every parameter kind a script method may declare, written as the sending side packs them.
TEST(NetworkScripts, AClientsCallReachesTheMarkedScriptMethodWithEveryParameterKind)
{
    ScriptServer s({"Colour"});
    NetBitStream args;
    args.WriteBit(true);
    args.Write(2.5f);
    args.WriteCompressedString("blue");
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        args.Write(f);
    NetworkViewID::Scene(7, 2).Write(args);
    args.Write(int32_t(1));
    args.Write(int32_t(3));
    for (int32_t n : {4, 5, 6})
        args.WriteBytes(reinterpret_cast<const uint8_t*>(&n), 4);
    s.Call("Values", args);
    ASSERT_TRUE(s.world.RunUntil([] { return !NetworkScriptLog().empty(); }, {&s.client}));
    EXPECT_EQ(NetworkScriptLog()[0], "Values:1:2.5:blue:1,2,3:0,0,0,1:2/7/1:1:4,5,6");

    // The message info names the calling player.
    NetBitStream colour;
    colour.Write(int32_t(3));
    s.Call("SetColour", colour);
    ASSERT_TRUE(s.world.RunUntil([] { return NetworkScriptLog().size() == 2; }, {&s.client}));
    EXPECT_EQ(NetworkScriptLog()[1], "SetColour:3:1");
}

TEST(NetworkScripts, ACallWhoseDataDoesNotMatchTheParametersInvokesNothing)
{
    ScriptServer s({"Colour"});
    LogCapture log;
    NetBitStream shortData;
    shortData.WriteBit(true); // Values wants eight arguments
    s.Call("Values", shortData);
    ASSERT_TRUE(s.world.RunUntil([&] { return log.Contains("parameters didn't match the function declaration"); }, {&s.client}));
    EXPECT_TRUE(NetworkScriptLog().empty());
}

// Arrays of strings go string by string; a count the data cannot hold invokes nothing.
TEST(NetworkScripts, ArraysOfStringsTravelAndADamagedCountInvokesNothing)
{
    ScriptServer s({"Colour"});
    s.client.peer->RegisterRPC("Names", [](NetRPCParameters*) {});
    System::Array* names = Script::NewArray(Script::ClassOf<System::String>(), 3);
    names->At<System::String*>(0) = Script::NewString("red");
    names->At<System::String*>(1) = Script::NewString("");
    names->At<System::String*>(2) = Script::NewString("gr\xc3\xbcn");
    Managed(*s.view)->RPC("Names", RPCMode::All, names);
    EXPECT_TRUE(Logged("Names:red,,gr\xc3\xbcn"));
    ASSERT_TRUE(s.world.RunUntil([&] { return s.client.Has(kNetRPC); }, {&s.client}));

    NetBitStream sent;
    sent.Write(int32_t(2));
    sent.WriteCompressedString("north");
    sent.WriteCompressedString("south");
    s.Call("Names", sent);
    ASSERT_TRUE(s.world.RunUntil([] { return Logged("Names:north,south"); }, {&s.client}));

    LogCapture log;
    NetBitStream damaged;
    damaged.Write(int32_t(1 << 30));
    damaged.WriteCompressedString("x");
    s.Call("Names", damaged);
    ASSERT_TRUE(s.world.RunUntil([&] { return log.Contains("parameters didn't match the function declaration"); }, {&s.client}));
    // A null element cannot be sent.
    names->At<System::String*>(1) = nullptr;
    NetworkScriptLog().clear();
    Managed(*s.view)->RPC("Names", RPCMode::All, names);
    EXPECT_TRUE(log.Contains("holds a null string"));
    EXPECT_TRUE(NetworkScriptLog().empty());
}

// A script before the receiver whose method of that name lacks the attribute stops the search.
TEST(NetworkScripts, AMethodWithoutTheAttributeIsNeverCalledAndStopsTheSearch)
{
    ScriptServer s({"Unmarked", "Colour"});
    LogCapture log;
    NetBitStream colour;
    colour.Write(int32_t(3));
    s.Call("SetColour", colour);
    ASSERT_TRUE(s.world.RunUntil([&] { return log.Contains("does not have the RPC attribute"); }, {&s.client}));
    EXPECT_TRUE(NetworkScriptLog().empty());
}

// A script's call to all reaches the client (through the managed view) and runs here too.
TEST(NetworkScripts, AScriptsCallToAllIsSentAndRunsHereToo)
{
    ScriptServer s({"Colour"});
    s.client.peer->RegisterRPC("SetColour", [](NetRPCParameters*) {});
    Managed(*s.view)->RPC("SetColour", RPCMode::AllBuffered, 9);
    EXPECT_TRUE(Logged("SetColour:9:0"));
    ASSERT_TRUE(s.world.RunUntil([&] { return s.client.Has(kNetRPC); }, {&s.client}));
    ASSERT_EQ(s.world.manager.GetRPCBuffer().size(), 1u);
    EXPECT_EQ(s.world.manager.GetRPCBuffer()[0]->name, "SetColour");
    // A value no call can carry sends nothing.
    LogCapture log;
    Managed(*s.view)->RPC("SetColour", RPCMode::Others, 1.0);
    EXPECT_TRUE(log.Contains("can't be sent"));
    EXPECT_EQ(s.world.manager.GetRPCBuffer().size(), 1u);
}

// Two engines: the server's script calls the client's script, which answers with a call of its own; a
// script observed by the view packs its state through the managed BitStream.
TEST(NetworkScripts, TwoEnginesCallEachOthersScriptsAndSynchroniseScriptState)
{
    NetworkTestWorld world;
    ASSERT_TRUE(world.manager.InitializeServer(4, 0, "127.0.0.1"));
    GameObject* object = nullptr;
    NetworkView& view = world.MakeView(NetworkViewID::Allocated(5), kReliableDeltaCompressed, &object);
    ScriptBehaviour& packer = world.AddScript(*object, "Packer");
    view.SetObserved(&packer);
    world.AddScript(*object, "Colour");
    world.AllowStateSend();
    const std::string command = std::string(ZANTH_NETWORK_PEER_PROGRAM) + " " + std::to_string(world.manager.GetPort()) + " scripts";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(world.RunUntil([&] { return world.manager.GetPlayerCount() == 1; }));
    struct PackerFields : ZanthEngine::ScriptBehaviour
    {
        float m_Value;
        int32_t m_Count;
    };
    auto* fields = static_cast<PackerFields*>(packer.GetInstance());
    fields->m_Value = 42, fields->m_Count = 7;
    ZanthEngine::NetworkView* managed = Managed(view);
    managed->RPC("SetColour", RPCMode::Others, 3);
    int32_t numbers[] = {4, 5, 6};
    System::Array* array = Script::NewArray<int32_t>(3);
    for (int32_t i = 0; i < 3; ++i)
        array->At<int32_t>(i) = numbers[i];
    managed->RPC("Values", RPCMode::Others, true, 2.5f, "blue", ZanthEngine::Vector3{1, 2, 3},
                 ZanthEngine::Quaternion{0, 0, 0, 1}, managed->get_viewID(), ZanthEngine::NetworkPlayer{1}, array);
    // The client stops once it has all; its connection going ends this side's frames.
    ASSERT_TRUE(world.RunUntil([&] { return world.manager.GetPlayerCount() == 0; }));
    std::string out;
    char line[512];
    while (fgets(line, sizeof line, child) != nullptr)
        out += line;
    EXPECT_EQ(pclose(child), 0) << out;
    EXPECT_NE(out.find("SetColour:3:0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Values:1:2.5:blue:1,2,3:0,0,0,1:0/5/0:1:4,5,6\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Read:42:7\n"), std::string::npos) << out;
    EXPECT_TRUE(Logged("Ack:6")) << out;
}
} // namespace NetworkScriptTests

