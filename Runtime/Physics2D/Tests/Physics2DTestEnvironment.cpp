/*
 * Gives the physics tests a running engine, fresh settings and time managers, and helpers that
 * build and step scenes. A recorder component takes in collision and trigger messages through
 * handlers registered for its class and adds them to one process-wide log, which the tests read.
 * SetUp and TearDown replace the managers and remove all objects made, and some tests call them in
 * the middle of a run, so the two must work in repeated pairs.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestEnvironment.h"

#include "Runtime/Camera/CameraModule.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Colliders2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Textures/TexturesModule.h"

// Created on first use and shared by all recorders, so entries from different objects keep the
// order in which they arrived. Callers get the log itself and may clear it.
std::vector<std::string>& ContactLog()
{
    static std::vector<std::string> log;
    return log;
}

void ContactRecorder2D::RegisterClass() { RegisterObjectClass<ContactRecorder2D>(kConcreteClass); }

// The entry is stored before react runs, so a reaction can tell from the log's size how many
// messages came before it.
void ContactRecorder2D::Receive(const char* message)
{
    ContactLog().push_back(label + ":" + message);
    if (react)
        react(message);
}

namespace
{
// The message is a template argument because handlers are registered as plain function pointers;
// every instance then knows its own name without any extra data.
template<const MessageIdentifier& Message>
void RecordCollision(Object* receiver, int, MessageData& data)
{
    auto* recorder = static_cast<ContactRecorder2D*>(receiver);
    // The message carries one report for the contact, and the view shows it from the receiver's
    // side. It is kept so that a test can look at it after the step.
    recorder->lastCollision = GetCollision2DView(*reinterpret_cast<Collision2DReport*>(data.GetObject()));
    recorder->Receive(Message.messageName);
}

// Trigger messages carry an Object directly and not a report, so there is no view to build.
template<const MessageIdentifier& Message>
void RecordTrigger(Object* receiver, int, MessageData& data)
{
    auto* recorder = static_cast<ContactRecorder2D*>(receiver);
    recorder->lastOther = data.GetObject();
    recorder->Receive(Message.messageName);
}

// The last argument states the type that a message carries and must match how the handler reads
// it: a report for collisions, a Collider2D for triggers.
void InitializeRecorder()
{
    const int id = CLASS_ContactRecorder2D;
    GameObject::RegisterMessageHandler(id, kOnCollisionEnter2D, &RecordCollision<kOnCollisionEnter2D>, kMessageParamCollision2D);
    GameObject::RegisterMessageHandler(id, kOnCollisionStay2D, &RecordCollision<kOnCollisionStay2D>, kMessageParamCollision2D);
    GameObject::RegisterMessageHandler(id, kOnCollisionExit2D, &RecordCollision<kOnCollisionExit2D>, kMessageParamCollision2D);
    GameObject::RegisterMessageHandler(id, kOnTriggerEnter2D, &RecordTrigger<kOnTriggerEnter2D>, ClassID(Collider2D));
    GameObject::RegisterMessageHandler(id, kOnTriggerStay2D, &RecordTrigger<kOnTriggerStay2D>, ClassID(Collider2D));
    GameObject::RegisterMessageHandler(id, kOnTriggerExit2D, &RecordTrigger<kOnTriggerExit2D>, ClassID(Collider2D));
}

// The handlers are passed along as a callback, so they are installed as part of the class
// registration.
void RegisterTestClasses() { RegisterModuleClass<ContactRecorder2D>(&InitializeRecorder); }

const EngineModule kPhysics2DTestModule = {.name = "Physics2DTests", .registerClasses = &RegisterTestClasses};
} // namespace

void StartPhysics2DTests()
{
    // The test module comes last, after the physics module whose messages its recorder handles.
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule,   &kSpritesModule,
        &kMeshesModule,     &kPlayerModule,      &kMaterialsModule, &kLightingModule,   &kCameraModule,
        &kRenderersModule,  &kPhysics2DModule,   &kPhysics2DTestModule};
    StartEngineForTests(kModules);
}

// Settings and time are new objects for each test, so values changed by one test do not reach the
// next.
void Physics2DTest::SetUp()
{
    StartPhysics2DTests();
    settings = static_cast<Physics2DSettings*>(Object::Produce(ClassID(Physics2DSettings), 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    // The settings go into the context before they are awakened, so code that looks them up there
    // during that call finds the new ones.
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
    settings->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    ContactLog().clear();
}

void Physics2DTest::TearDown()
{
    {
        // Holds back whatever is logged while the scene is being destroyed.
        LogCapture quiet;
        // Ids are kept instead of pointers because a test may already have destroyed an object;
        // such an id gives null and is skipped.
        for (int id : m_Made)
            if (GameObject* gameObject = ObjectCast<GameObject>(Object::IDToPointerNoLock(id)))
                DestroyObjectImmediate(gameObject);
    }
    m_Made.clear();
    // The contacts of the destroyed objects are reported (and dropped) by one more step.
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->FixedUpdate();
    // Comes after the final step, which still runs with both managers in place.
    Object::DestroyObject(settings);
    Object::DestroyObject(time);
    // The final step can send messages to recorders, so the log is emptied once more.
    ContactLog().clear();
}

GameObject& Physics2DTest::MakeObject(const char* name, const Vector3f& position, GameObject* parent)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    if (parent != nullptr)
        gameObject.GetTransform().SetParent(&parent->GetTransform());
    // Set after the parent, so attaching the object cannot move it away from the requested
    // position.
    gameObject.GetTransform().SetPosition(position);
    // Only roots are remembered, because destroying a root takes its children with it.
    if (parent == nullptr)
        m_Made.push_back(gameObject.GetInstanceID());
    return gameObject;
}

Component* Physics2DTest::AddByClass(GameObject& gameObject, int classID)
{
    return AddComponent(gameObject, classID, nullptr, nullptr);
}

Rigidbody2D& Physics2DTest::AddBody(GameObject& gameObject) { return Add<Rigidbody2D>(gameObject); }

BoxCollider2D& Physics2DTest::AddBox(GameObject& gameObject, const Vector2f& size)
{
    BoxCollider2D& box = Add<BoxCollider2D>(gameObject);
    // A new box here already measures 1 by 1, so the setter is called only for other sizes.
    if (size != Vector2f(1, 1))
        box.SetSize(size);
    return box;
}

CircleCollider2D& Physics2DTest::AddCircle(GameObject& gameObject, float radius)
{
    CircleCollider2D& circle = Add<CircleCollider2D>(gameObject);
    if (radius != 0.5f)
        circle.SetRadius(radius);
    return circle;
}

ContactRecorder2D& Physics2DTest::AddRecorder(GameObject& gameObject, const char* label)
{
    auto* recorder = static_cast<ContactRecorder2D*>(AddByClass(gameObject, CLASS_ContactRecorder2D));
    // The label starts every log entry, so it has to be set before the first step can deliver a
    // message.
    recorder->label = label;
    return *recorder;
}

// One fixed update both steps the world and sends the messages. The time manager's clock is not
// moved, so tests that depend on frame time set it themselves.
void Physics2DTest::Step(int count)
{
    for (int i = 0; i < count; ++i)
        GetPhysics2DManager()->FixedUpdate();
}
