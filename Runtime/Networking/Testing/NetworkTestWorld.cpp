/*
 * Test fixture that runs a real network manager and master server client in the test process, with
 * raw peers to talk to them. StartNetworkEngineForTests brings the engine up once; each
 * NetworkTestWorld then makes its own managers, puts them in the manager context and takes them
 * out again when it ends. A listener object records connection messages in NetworkMessageLog,
 * while test scripts write to their own log. Nothing moves by itself: Frame advances the managers,
 * and RunUntil repeats it while emptying the raw peers' queues.
 */
#include "Runtime/Networking/Testing/NetworkTestWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Networking/Testing/NetworkTestScripts.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "ScriptApi/ScriptApiModule.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Networking/NetworkingModule.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Streaming/StreamingModule.h"

std::vector<std::string>& NetworkMessageLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace
{
// A test-only class id, free in the class table: it records the connection messages of its game object.
constexpr int CLASS_NetworkMessageRecorder = 16;

class NetworkMessageRecorder : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(NetworkMessageRecorder, Behaviour)
public:
    explicit NetworkMessageRecorder(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}
    // The recorder does no per-frame work; it exists only to receive messages, so it joins no
    // manager list.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
void NetworkMessageRecorder::RegisterClass() { RegisterObjectClass<NetworkMessageRecorder>(kConcreteClass); }

// The message is a template argument, so each one gets its own handler function that knows its
// name without extra data. An int parameter of 1 logs as the name, a colon and 1; without an int
// nothing follows the colon.
template<const MessageIdentifier& Message>
void RecordMessage(Object*, int, MessageData& data)
{
    NetworkMessageLog().push_back(std::string(Message.messageName) + ":" +
                                  (data.type == kMessageParamInt ? std::to_string(data.GetInt()) : std::string()));
}

void InitializeRecorder()
{
    const int id = CLASS_NetworkMessageRecorder;
    GameObject::RegisterMessageHandler(id, kOnServerInitialized, &RecordMessage<kOnServerInitialized>, kMessageParamInt);
    GameObject::RegisterMessageHandler(id, kOnPlayerConnected, &RecordMessage<kOnPlayerConnected>, kMessageParamInt);
    // The only message here registered without a parameter, so its log line ends at the colon.
    GameObject::RegisterMessageHandler(id, kOnConnectedToServer, &RecordMessage<kOnConnectedToServer>, 0);
    GameObject::RegisterMessageHandler(id, kOnPlayerDisconnected, &RecordMessage<kOnPlayerDisconnected>, kMessageParamInt);
    GameObject::RegisterMessageHandler(id, kOnDisconnectedFromServer, &RecordMessage<kOnDisconnectedFromServer>, kMessageParamInt);
    GameObject::RegisterMessageHandler(id, kOnFailedToConnect, &RecordMessage<kOnFailedToConnect>, kMessageParamInt);
    GameObject::RegisterMessageHandler(id, kOnFailedToConnectToMasterServer, &RecordMessage<kOnFailedToConnectToMasterServer>,
                                       kMessageParamInt);
    GameObject::RegisterMessageHandler(id, kOnDisconnectedFromMasterServer, &RecordMessage<kOnDisconnectedFromMasterServer>,
                                       kMessageParamInt);
    GameObject::RegisterMessageHandler(id, kOnMasterServerEvent, &RecordMessage<kOnMasterServerEvent>, kMessageParamInt);
}

void RegisterNetworkTestClasses() { RegisterModuleClass<NetworkMessageRecorder>(&InitializeRecorder); }
const EngineModule kNetworkTestModule = {.name = "NetworkingTests", .registerClasses = &RegisterNetworkTestClasses};
} // namespace

void StartNetworkEngineForTests()
{
    // The static initializer runs once per process, on the first call, so later worlds share the
    // same engine. A failure is remembered too and not retried.
    static const bool started = [] {
        // The script runtime runs before the modules start: the engine API's start-up fills its image.
        EnsureEngineMemoryInitialized();
        static const char* arguments[] = {"player", "-batchmode"};
        if (!InitializeScriptingRuntime("", "", 2, arguments))
            return false;
        static const EngineModule* const kModules[] = {
            &kFoundationModule,  &kObjectModelModule, &kStreamingModule,  &kScriptingModule,  &kGfxDeviceModule,
            &kTexturesModule,    &kSpritesModule,     &kMeshesModule,     &kPlayerModule,     &kMaterialsModule,
            &kLightingModule,    &kCameraModule,      &kRenderersModule,  &kScriptBehavioursModule,
            &kPhysicsModule,     &kAnimationModule,   &kNetworkingModule, &kScriptApiModule,  &kNetworkTestModule};
        // The modules come first, because they register the classes and internal calls that the
        // following steps build on. The test scripts come last, since they name engine API classes
        // as their parent and parameter types.
        StartEngineForTests(kModules);
        RegisterEngineModuleInternalCalls();
        InitializeManagerContext();
        RegisterNetworkTestScripts();
        return true;
    }();
    if (!started)
    {
        // No test can run without the script runtime, so the whole process stops here.
        std::fprintf(stderr, "the script runtime did not start\n");
        std::abort();
    }
}

RawPeer::RawPeer(unsigned connections) { EXPECT_TRUE(peer->Startup(connections, 0, 0, "127.0.0.1")); }
RawPeer::~RawPeer() { NetPeer::Destroy(peer); }

// Copies each packet's bytes before handing the packet back to the peer, which owns it. Everything
// received stays in got, so later checks also see older packets.
void RawPeer::Drain()
{
    while (NetPacket* p = peer->Receive())
    {
        got.push_back(p->bytes);
        peer->DeallocatePacket(p);
    }
}

// Finds messages by id, with or without a timestamp in front. A timestamped packet has the marker
// at index 0, eight more bytes, then the id at index 9, hence the size check. Matches are returned
// whole, so a reader must skip those nine bytes itself.
std::vector<std::vector<uint8_t>> RawPeer::Of(uint8_t id) const
{
    std::vector<std::vector<uint8_t>> out;
    for (const auto& b : got)
        if (!b.empty() && (b[0] == id || (b[0] == kNetTimestamp && b.size() > 9 && b[9] == id)))
            out.push_back(b);
    return out;
}

// Goes to target, which JoinAsClient fills in. A refused send is recorded as a test failure, but
// the test carries on.
void RawPeer::Send(const NetBitStream& s, NetReliability reliability)
{
    EXPECT_TRUE(peer->Send(s, kNetHighPriority, reliability, 0, target, false));
}

// The comma expression starts the engine before the first object is produced. This relies on
// manager being initialized ahead of master.
NetworkTestWorld::NetworkTestWorld()
    : manager(*static_cast<NetworkManager*>(
          (StartNetworkEngineForTests(), Object::Produce(ClassID(NetworkManager), 0, kMemBaseObject, kCreateObjectDefault)))),
      master(*static_cast<MasterServerInterface*>(
          Object::Produce(ClassID(MasterServerInterface), 0, kMemBaseObject, kCreateObjectDefault)))
{
    time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    // The context is filled before any manager wakes, so code that looks a manager up during
    // AwakeFromLoad finds this world's.
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, &manager);
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, &master);
    manager.AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    scripts = static_cast<ScriptClassManager*>(
        Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
    // The names have to be in place before AwakeFromLoad below, which looks up the classes in
    // these assemblies.
    scripts->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
    scripts->GetAssemblyNames().push_back(EngineString("NetworkTests.dll"));
    {
        // Classes of engine modules these tests do not start are reported missing.
        LogCapture quiet;
        scripts->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    }
    NetworkScriptLog().clear();
    GameObject& listener = CreateGameObjectWithHideFlags("Listener", 1, 0, "Transform", nullptr);
    AddComponent(listener, CLASS_NetworkMessageRecorder, nullptr, nullptr);
    // Instance ids are kept and not pointers, so a test may destroy an object itself and the
    // destructor simply finds nothing for that id.
    m_Made.push_back(listener.GetInstanceID());
    // Cleared last, so a test starts with an empty log whatever the setup caused.
    NetworkMessageLog().clear();
}

NetworkTestWorld::~NetworkTestWorld()
{
    LogCapture quiet;
    // Game objects go before the managers, because their components, network views among them,
    // still deregister from a manager while being destroyed.
    for (int id : m_Made)
        if (GameObject* gameObject = ObjectCast<GameObject>(Object::IDToPointerNoLock(id)))
            DestroyObjectImmediate(gameObject);
    Object::DestroyObject(&master);
    Object::DestroyObject(&manager);
    Object::DestroyObject(scripts);
    Object::DestroyObject(time);
    // Every slot is emptied, not just the three set here, so no later world can reach a destroyed
    // manager.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    NetworkMessageLog().clear();
    NetworkScriptLog().clear();
    // Collects the script objects left over from the destroyed behaviours, so they do not carry
    // over into the next test.
    ScriptingGCCollect();
}

// The name is resolved by NetworkTestScriptClass, so an unknown one adds an Unmarked script. When
// adding fails, the engine's own error text appears in the test output.
ScriptBehaviour& NetworkTestWorld::AddScript(GameObject& gameObject, const char* scriptClass)
{
    EngineString error;
    auto* behaviour = static_cast<ScriptBehaviour*>(
        AddComponent(gameObject, ClassID(ScriptBehaviour), NetworkTestScriptClass(scriptClass), &error));
    EXPECT_NE(behaviour, nullptr) << error.c_str();
    return *behaviour;
}

// Runs just the two phases the networking module registers, the network manager first; the rest of
// the engine stands still.
void NetworkTestWorld::Frame()
{
    RunFramePhase(FramePhase::kNetworkManager);
    RunFramePhase(FramePhase::kMasterServer);
}

// Advances until done holds, giving up with false after 20000 rounds. At least one frame always
// runs, even if done would hold from the start.
bool NetworkTestWorld::RunUntil(const std::function<bool()>& done, std::vector<RawPeer*> peers)
{
    for (int i = 0; i < 20000; ++i)
    {
        Frame();
        // Drained before done is asked, so the condition sees packets that arrived during this
        // very round.
        for (RawPeer* p : peers)
            p->Drain();
        if (done())
            return true;
        // Gives the peers time to move packets between rounds; a tight loop could use up its
        // rounds before anything arrived.
        NetSleep(1);
    }
    return false;
}

// With a rate this high the wait between two state updates is practically nothing, so tests need
// not let time pass for one.
void NetworkTestWorld::AllowStateSend() { manager.SetSendRate(1e9f); }

// Builds a game object whose view observes its own transform. The object is destroyed with the
// world; made, when not null, receives it so that a test can move it or add scripts.
NetworkView& NetworkTestWorld::MakeView(const NetworkViewID& id, int mode, GameObject** made)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags("Networked", 1, 0, "Transform", nullptr);
    m_Made.push_back(gameObject.GetInstanceID());
    NetworkView& view = *static_cast<NetworkView*>(AddComponent(gameObject, ClassID(NetworkView), nullptr, nullptr));
    view.SetObserved(&gameObject.GetTransform());
    view.SetStateSynchronization(mode);
    // SetViewID and not SetViewIDRaw, so the owner bookkeeping takes place as it would in a game.
    view.SetViewID(id);
    if (made)
        *made = &gameObject;
    return view;
}

// Takes a raw peer through the whole join, and is false as soon as one step fails or times out.
// The manager's peer must already be running, since its port is read here.
bool NetworkTestWorld::JoinAsClient(RawPeer& client)
{
    client.target = manager.GetPeer().GetInternalID();
    if (!client.peer->Connect("127.0.0.1", client.target.port, "", 0))
        return false;
    // Nothing can be sent to the manager until the connection is accepted, so the greeting waits
    // for that.
    if (!RunUntil([&] { return client.Has(kNetConnectionRequestAccepted); }, {&client}))
        return false;
    NetBitStream hello;
    hello.Write(uint8_t(131));
    hello.Write(int32_t(1));
    client.Send(hello);
    // The join counts as complete only when message 129 has come back in reply.
    return RunUntil([&] { return client.Has(129); }, {&client});
}
