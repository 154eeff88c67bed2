/*
 * Provides the shared ground for the physics tests: it starts the engine once per process, gives
 * each test fresh managers, and supplies script classes and a native recorder that turn physics
 * messages into log lines. A message reaches a recorder through the handlers set up in
 * InitializeRecorder, or a script through the methods listed in Register, and both end in
 * PhysicsLog, which Count searches. CollisionReader also copies the collision's contents into
 * ReadCollisions. SetUp has to run before the helpers that add components, and TearDown destroys
 * the objects before the managers they depend on.
 */
#include "Runtime/Physics/Tests/PhysicsTestEnvironment.h"

#include <algorithm>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/PhysicsQueries.h"
#include "ScriptApi/ScriptApiModule.h"

// One log for the whole process, built on first use, with entries of the form "name:Message".
// SetUp and TearDown both empty it, so counts start from zero in each test.
std::vector<std::string>& PhysicsLog()
{
    static std::vector<std::string> log;
    return log;
}

void PhysicsRecorder::RegisterClass() { RegisterObjectClass<PhysicsRecorder>(kConcreteClass); }

// The reaction runs last, so it finds the entry and the argument already in place. Collision
// messages pass null here, which overwrites the argument left by an earlier trigger message.
void PhysicsRecorder::Receive(const char* message, Object* argument)
{
    PhysicsLog().push_back(label + ":" + message);
    lastArgument = argument;
    if (react)
        react();
}

// Keyed by the object's name, so two readers on objects of the same name would share one entry and
// the later enter would win.
std::map<std::string, ReadCollision>& ReadCollisions()
{
    static std::map<std::string, ReadCollision> read;
    return read;
}

namespace PhysicsTestScripts
{
// Goes from the script object to its native component to find the game object's name.
// ::ScriptBehaviour is the native class, ZanthEngine::ScriptBehaviour the script-side one.
void Log(ZanthEngine::ScriptBehaviour* self, const char* message)
{
    ::ScriptBehaviour* native = static_cast<::ScriptBehaviour*>(ScriptingObjectToObject(self));
    PhysicsLog().push_back(std::string(native->GetGameObject().GetName()) + ":" + message);
}

struct EnterExit : ZanthEngine::ScriptBehaviour
{
    void OnCollisionEnter() { Log(this, "OnCollisionEnter"); }
    void OnCollisionExit() { Log(this, "OnCollisionExit"); }
};

struct EnterStayExit : ZanthEngine::ScriptBehaviour
{
    void OnCollisionEnter() { Log(this, "OnCollisionEnter"); }
    void OnCollisionStay() { Log(this, "OnCollisionStay"); }
    void OnCollisionExit() { Log(this, "OnCollisionExit"); }
};

Vector3f Native(const ZanthEngine::Vector3& v) { return Vector3f(v.x, v.y, v.z); }
// Passes a null wrapper through as null. The cast is unchecked, so T has to match the object
// behind the wrapper.
template<class T>
T* NativeOf(System::Object* wrapper)
{
    return wrapper != nullptr ? static_cast<T*>(ScriptingObjectToObject(wrapper)) : nullptr;
}

// Copies the collision into native values during the callback, so that a test can examine them
// after the step has finished.
struct CollisionReader : ZanthEngine::ScriptBehaviour
{
    void OnCollisionEnter(ZanthEngine::Collision* collision)
    {
        Log(this, "OnCollisionEnter");
        ::ScriptBehaviour* native = static_cast<::ScriptBehaviour*>(ScriptingObjectToObject(this));
        ReadCollision& read = ReadCollisions()[native->GetGameObject().GetName()];
        // Starts from an empty record, so contacts of an earlier enter do not pile up and a null
        // collision leaves given at false.
        read = ReadCollision{};
        if (collision == nullptr)
            return;
        read.given = true;
        read.collider = NativeOf<::Collider>(collision->get_collider());
        read.rigidbody = NativeOf<::Rigidbody>(collision->get_rigidbody());
        read.relativeVelocity = Native(collision->get_relativeVelocity());
        // Read inside the callback, so it belongs to the same moment as the relative velocity. A
        // receiver without a body, such as the floor, keeps the default value.
        if (::Rigidbody* own = native->GetGameObject().QueryComponent<::Rigidbody>())
            read.receiverVelocity = own->GetVelocity();
        System::Array* contacts = collision->get_contacts();
        for (int32_t i = 0; contacts != nullptr && i < contacts->get_Length(); ++i)
        {
            const ZanthEngine::ContactPoint& c = contacts->Elements<ZanthEngine::ContactPoint>()[i];
            read.contacts.push_back({Native(c.get_point()), Native(c.get_normal()), NativeOf<::Collider>(c.get_thisCollider()),
                                     NativeOf<::Collider>(c.get_otherCollider())});
        }
    }
};

struct TriggerWatcher : ZanthEngine::ScriptBehaviour
{
    void OnTriggerEnter(ZanthEngine::Collider* other)
    {
        Log(this, ZanthEngine::Object::op_Inequality(other, nullptr) ? "OnTriggerEnter" : "OnTriggerEnter(null)");
    }
};

struct JointBreakWatcher : ZanthEngine::ScriptBehaviour
{
    void OnJointBreak(float force) { Log(this, force > 0 ? "OnJointBreak" : "OnJointBreak(0)"); }
};

struct ControllerHitWatcher : ZanthEngine::ScriptBehaviour
{
    void OnControllerColliderHit(ZanthEngine::ControllerColliderHit* hit)
    {
        // The null test on the hit comes first because the getters after it are called on that
        // object. A missing hit, collider or controller all end in the "(null)" entry.
        const bool named = hit != nullptr && ZanthEngine::Object::op_Inequality(hit->get_collider(), nullptr) &&
                           ZanthEngine::Object::op_Inequality(hit->get_controller(), nullptr);
        Log(this, named ? "OnControllerColliderHit" : "OnControllerColliderHit(null)");
    }
};

// C++ offers the runtime no way to find methods by name, so a callback has to be listed here as
// well as declared in its struct. The image's name has to match the assembly name that SetUp gives
// the ScriptClassManager.
void Register()
{
    using Script::ClassBuilder;
    Script::Image* image = Script::CreateImage("PhysicsTests.dll");
    Script::RegisterClass<EnterExit>(image, [](ClassBuilder<EnterExit>& c) {
        c.Name("PhysicsTests", "EnterExit").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(OnCollisionEnter);
        ZANTH_METHOD(OnCollisionExit);
    });
    Script::RegisterClass<EnterStayExit>(image, [](ClassBuilder<EnterStayExit>& c) {
        c.Name("PhysicsTests", "EnterStayExit").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(OnCollisionEnter);
        ZANTH_METHOD(OnCollisionStay);
        ZANTH_METHOD(OnCollisionExit);
    });
    Script::RegisterClass<CollisionReader>(image, [](ClassBuilder<CollisionReader>& c) {
        c.Name("PhysicsTests", "CollisionReader").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(OnCollisionEnter);
    });
    Script::RegisterClass<TriggerWatcher>(image, [](ClassBuilder<TriggerWatcher>& c) {
        c.Name("PhysicsTests", "TriggerWatcher").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(OnTriggerEnter);
    });
    Script::RegisterClass<ControllerHitWatcher>(image, [](ClassBuilder<ControllerHitWatcher>& c) {
        c.Name("PhysicsTests", "ControllerHitWatcher").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(OnControllerColliderHit);
    });
    Script::RegisterClass<JointBreakWatcher>(image, [](ClassBuilder<JointBreakWatcher>& c) {
        c.Name("PhysicsTests", "JointBreakWatcher").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(OnJointBreak);
    });
}
} // namespace PhysicsTestScripts

// Compares as std::string, since == on two char pointers would compare addresses. A name that
// matches no branch gets TriggerWatcher, so a new script class needs a branch of its own.
Script::Class* PhysicsScriptClass(const char* name)
{
    const std::string n = name;
    if (n == "EnterExit")
        return Script::ClassOf<PhysicsTestScripts::EnterExit>();
    if (n == "EnterStayExit")
        return Script::ClassOf<PhysicsTestScripts::EnterStayExit>();
    if (n == "ControllerHitWatcher")
        return Script::ClassOf<PhysicsTestScripts::ControllerHitWatcher>();
    if (n == "JointBreakWatcher")
        return Script::ClassOf<PhysicsTestScripts::JointBreakWatcher>();
    if (n == "CollisionReader")
        return Script::ClassOf<PhysicsTestScripts::CollisionReader>();
    return Script::ClassOf<PhysicsTestScripts::TriggerWatcher>();
}

namespace
{
// The message is a template argument, so each instantiation is a separate plain function that
// knows its own message name and can be registered as a handler.
template<const MessageIdentifier& Message>
void RecordCollider(Object* receiver, int, MessageData& data)
{
    static_cast<PhysicsRecorder*>(receiver)->Receive(Message.messageName, data.GetObject());
}

template<const MessageIdentifier& Message>
void RecordCollision(Object* receiver, int, MessageData& data)
{
    auto* recorder = static_cast<PhysicsRecorder*>(receiver);
    // GetObject is typed as Object*, but for collision messages the payload is a CollisionRecord,
    // hence the reinterpret_cast. The record serves both sides: unflipped, the receiver owns
    // colliders[0] and the other side is colliders[1]; flipped, it is the reverse. The collider is
    // stored before Receive because Receive may run a reaction that reads it.
    auto* record = reinterpret_cast<CollisionRecord*>(data.GetObject());
    recorder->lastCollisionCollider = record->colliders[record->flipped ? 0 : 1];
    recorder->Receive(Message.messageName, nullptr);
}

void InitializeRecorder()
{
    const int id = CLASS_PhysicsRecorder;
    GameObject::RegisterMessageHandler(id, kOnTriggerEnter, &RecordCollider<kOnTriggerEnter>, ClassID(Collider));
    GameObject::RegisterMessageHandler(id, kOnTriggerStay, &RecordCollider<kOnTriggerStay>, ClassID(Collider));
    GameObject::RegisterMessageHandler(id, kOnTriggerExit, &RecordCollider<kOnTriggerExit>, ClassID(Collider));
    // Collisions have handlers for enter and exit but not for stay, so a resting body does not
    // fill the log through its recorder.
    GameObject::RegisterMessageHandler(id, kOnCollisionEnter, &RecordCollision<kOnCollisionEnter>, kMessageParamCollision);
    GameObject::RegisterMessageHandler(id, kOnCollisionExit, &RecordCollision<kOnCollisionExit>, kMessageParamCollision);
}

void RegisterTestClasses() { RegisterModuleClass<PhysicsRecorder>(&InitializeRecorder); }

const EngineModule kPhysicsTestModule = {.name = "PhysicsTests", .registerClasses = &RegisterTestClasses};
} // namespace

void StartPhysicsTests()
{
    // The initialiser of a function-local static runs once, so the first test pays for the engine
    // start and later calls just check the stored result.
    static const bool started = [] {
        EnsureEngineMemoryInitialized();
        static const char* arguments[] = {"player", "-batchmode"};
        if (!InitializeScriptingRuntime("", "", 2, arguments))
            return false;
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kStreamingModule, &kScriptingModule,        &kGfxDeviceModule,
            &kTexturesModule,   &kSpritesModule,     &kMeshesModule,    &kPlayerModule,           &kMaterialsModule,
            &kLightingModule,   &kCameraModule,      &kRenderersModule, &kScriptBehavioursModule, &kPhysicsModule,
            &kTerrainModule,    &kScriptApiModule,   &kPhysicsTestModule};
        StartEngineForTests(kModules);
        RegisterEngineModuleInternalCalls();
        InitializeManagerContext();
        // Follows the engine start because these classes name ZanthEngine::ScriptBehaviour as
        // their parent.
        PhysicsTestScripts::Register();
        return true;
    }();
    ASSERT_TRUE(started);
}

void PhysicsTest::SetUp()
{
    StartPhysicsTests();
    // Drops manager pointers from earlier use before the new managers go in.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->ResetTime();
    scripts = static_cast<ScriptClassManager*>(
        Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
    // Both names go in before AwakeFromLoad, so the manager has them when it wakes: the engine's
    // script API and the image made in Register.
    scripts->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
    scripts->GetAssemblyNames().push_back(EngineString("PhysicsTests.dll"));
    scripts->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    manager = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    // Placed in the context before it wakes, so code reached from AwakeFromLoad can already find
    // it there.
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    PhysicsLog().clear();
    ReadCollisions().clear();
}

void PhysicsTest::TearDown()
{
    {
        LogCapture quiet;
        // IDs are kept rather than pointers because a test may have destroyed an object itself;
        // its lookup then gives null and is skipped.
        for (int id : m_Made)
            if (GameObject* gameObject = ObjectCast<GameObject>(Object::IDToPointerNoLock(id)))
                DestroyObjectImmediate(gameObject);
        m_Made.clear();
        // One more step with the objects gone but the manager still alive. Whatever it logs is
        // cleared below.
        manager->FixedUpdate();
    }
    Object::DestroyObject(manager);
    Object::DestroyObject(scripts);
    Object::DestroyObject(time);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    PhysicsLog().clear();
    ScriptingGCCollect();
}

GameObject& PhysicsTest::MakeObject(const char* name, const Vector3f& position, GameObject* parent)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    if (parent != nullptr)
        gameObject.GetTransform().SetParent(&parent->GetTransform());
    // Set after parenting, so the requested position is the one that holds in the end.
    gameObject.GetTransform().SetPosition(position);
    // Children go with their parent, so just the roots are remembered for TearDown.
    if (parent == nullptr)
        m_Made.push_back(gameObject.GetInstanceID());
    return gameObject;
}

Component* PhysicsTest::AddByClass(GameObject& gameObject, int classID)
{
    return AddComponent(gameObject, classID, nullptr, nullptr);
}

Rigidbody& PhysicsTest::AddBody(GameObject& gameObject) { return Add<Rigidbody>(gameObject); }

BoxCollider& PhysicsTest::AddBox(GameObject& gameObject, const Vector3f& size)
{
    BoxCollider& box = Add<BoxCollider>(gameObject);
    box.SetSize(size);
    return box;
}

PhysicsRecorder& PhysicsTest::AddRecorder(GameObject& gameObject, const char* label)
{
    auto* recorder = static_cast<PhysicsRecorder*>(AddByClass(gameObject, CLASS_PhysicsRecorder));
    // The label is independent of the object's name, so several recorders can share one and be
    // counted together.
    recorder->label = label;
    return *recorder;
}

ScriptBehaviour& PhysicsTest::AddScript(GameObject& gameObject, const char* scriptClass)
{
    EngineString error;
    auto* behaviour = static_cast<ScriptBehaviour*>(
        AddComponent(gameObject, ClassID(ScriptBehaviour), PhysicsScriptClass(scriptClass), &error));
    // EXPECT rather than ASSERT, because the fatal form returns no value and would not compile in
    // a function that returns a reference.
    EXPECT_NE(behaviour, nullptr) << error.c_str();
    return *behaviour;
}

// The top face lies at -0.5 + 1 / 2 = 0, so an object's y reads directly as its height above the
// floor. It reaches 10 units from the origin along x and z, and it has no body, so it stays put.
GameObject& PhysicsTest::MakeFloor(const char* name)
{
    GameObject& floor = MakeObject(name, Vector3f(0, -0.5f, 0));
    AddBox(floor, Vector3f(20, 1, 20));
    return floor;
}

// Calls FixedUpdate directly, so the number of steps does not depend on the time the test takes to
// run.
void PhysicsTest::Step(int count)
{
    for (int i = 0; i < count; ++i)
        manager->FixedUpdate();
}

// Matches whole entries: "wall:OnTriggerEnter" does not count "wall:OnTriggerEnter(null)".
int PhysicsTest::Count(const std::string& entry) const
{
    return int(std::count(PhysicsLog().begin(), PhysicsLog().end(), entry));
}
