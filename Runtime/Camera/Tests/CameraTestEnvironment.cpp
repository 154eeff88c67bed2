/*
 * Provides the shared ground for the camera tests: engine start-up, two test-only component
 * classes and the CameraTest fixture. Messages sent to a recorder pass through a registered
 * handler to Receive, which appends them to one global log and then runs the test's reaction. The
 * fixture remembers the game objects it makes and, after each test, destroys them and flushes the
 * scene's pending work, so the next test starts empty.
 */
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"

#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Camera/Scene.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Textures/TexturesModule.h"

std::vector<std::string>& MessageLog()
{
    static std::vector<std::string> log;
    return log;
}

void MessageRecorder::RegisterClass() { RegisterObjectClass<MessageRecorder>(kConcreteClass); }
void TestRenderer::RegisterClass() { RegisterObjectClass<TestRenderer>(kConcreteClass); }

void MessageRecorder::Receive(const char* message)
{
    // Logged before the reaction runs, so messages that the reaction itself triggers come later in
    // the log, in the order they happened.
    MessageLog().push_back(label + ":" + message);
    if (react)
        react(message);
}

namespace
{
// The handler receives no message name, so the message is a template argument and each one gets
// its own function. The cast holds because these handlers are registered for the recorder's class
// alone.
template<const MessageIdentifier& Message>
void Record(Object* receiver, int, MessageData&)
{
    static_cast<MessageRecorder*>(receiver)->Receive(Message.messageName);
}

void InitializeRecorder()
{
    GameObject::RegisterMessageHandler(CLASS_MessageRecorder, kOnBecameVisible, &Record<kOnBecameVisible>, 0);
    GameObject::RegisterMessageHandler(CLASS_MessageRecorder, kOnBecameInvisible, &Record<kOnBecameInvisible>, 0);
    GameObject::RegisterMessageHandler(CLASS_MessageRecorder, kOnWillRenderObject, &Record<kOnWillRenderObject>, 0);
    GameObject::RegisterMessageHandler(CLASS_MessageRecorder, kOnPreCull, &Record<kOnPreCull>, 0);
    GameObject::RegisterMessageHandler(CLASS_MessageRecorder, kOnPreRender, &Record<kOnPreRender>, 0);
    GameObject::RegisterMessageHandler(CLASS_MessageRecorder, kOnPostRender, &Record<kOnPostRender>, 0);
}

void RegisterTestClasses()
{
    // The recorder passes an initialiser that hooks up its message handlers; a message missing
    // from that function would never reach the log.
    RegisterModuleClass<MessageRecorder>(&InitializeRecorder);
    RegisterModuleClass<TestRenderer>();
}

const EngineModule kCameraTestModule = {.name = "CameraTests", .registerClasses = &RegisterTestClasses};
} // namespace

// Runs before each test, so StartEngineForTests is called repeatedly, each time with the same
// static list. The test module comes last, after the modules it builds on.
void StartCameraTests()
{
    // The GLES back end too, so the pixel tests can make a real device.
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kGfxOpenGLESModule, &kTexturesModule,  &kMeshesModule,
        &kPlayerModule,     &kMaterialsModule,   &kLightingModule,  &kCameraModule,  &kCameraTestModule};
    StartEngineForTests(kModules);
}

void CameraTest::SetUp()
{
    StartCameraTests();
    // Pending renderers are flushed before the log is cleared, so anything this step records does
    // not leak into the test.
    Renderer::UpdatePendingRenderers();
    MessageLog().clear();
}

void CameraTest::TearDown()
{
    {
        // Captures log output while the objects are destroyed; the inner block ends the capture
        // before the scene is flushed.
        LogCapture quiet;
        // IDs are kept instead of pointers, so an object the test has already destroyed resolves
        // to null and is skipped.
        for (InstanceID id : m_Made)
            if (GameObject* gameObject = ObjectCast<GameObject>(Object::IDToPointerNoLock(id)))
                DestroyObjectImmediate(gameObject);
    }
    m_Made.clear();
    Renderer::UpdatePendingRenderers();
    GetScene().ApplyPendingRemovals();
    GetScene().NotifyVisibilityChanges();
    GetScene().NotifyVisibilityChanges();
    // Cleared last, after the calls above have had their chance to record messages.
    MessageLog().clear();
}

GameObject& CameraTest::MakeObject(const char* name, const Vector3f& position)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    // The position is set before further components are added, so a renderer or light starts out
    // in its final place.
    gameObject.GetTransform().SetPosition(position);
    m_Made.push_back(gameObject.GetInstanceID());
    return gameObject;
}

MessageRecorder& CameraTest::AddRecorder(GameObject& gameObject, const char* label)
{
    auto* recorder = static_cast<MessageRecorder*>(AddComponent(gameObject, CLASS_MessageRecorder, nullptr, nullptr));
    recorder->label = label;
    return *recorder;
}

TestRenderer& CameraTest::MakeRenderer(const char* label, const Vector3f& position)
{
    GameObject& gameObject = MakeObject(label, position);
    // The recorder goes on before the renderer, so it is already present when the renderer joins
    // the scene.
    AddRecorder(gameObject, label);
    auto* renderer = static_cast<TestRenderer*>(AddComponent(gameObject, CLASS_TestRenderer, nullptr, nullptr));
    // Moves the new renderer out of the pending list, so a cull straight after this call can see
    // it.
    Renderer::UpdatePendingRenderers();
    return *renderer;
}
