/*
 * Sets up the engine state a particle test runs in and takes it down again. SetUp installs the
 * fixture's own graphics device and a fresh time manager; the factories note each game object's
 * instance ID in `made`, and TearDown destroys those objects before it removes the manager and the
 * device. Frames run on a clock the test drives, since the fixture passes the time manager a
 * running total. A test-only module registers CollisionRecorder and its message handler next to
 * the engine's own modules.
 */
#include "Runtime/Particles/Tests/ParticlesTestEnvironment.h"

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Textures/TexturesModule.h"

void CollisionRecorder::RegisterClass() { RegisterObjectClass<CollisionRecorder>(kConcreteClass); }

namespace
{
void RecordCollision(Object* receiver, int, MessageData& data)
{
    // The unchecked cast relies on InitializeRecorder registering this handler for
    // CLASS_CollisionRecorder.
    auto* recorder = static_cast<CollisionRecorder*>(receiver);
    // A message without an object is stored as 0, so `senders` still gains one entry per message.
    recorder->senders.push_back(data.GetObject() != nullptr ? data.GetObject()->GetInstanceID() : 0);
    // Runs after the push, so the reaction already finds this message in `senders`.
    if (recorder->react)
        recorder->react();
}

void InitializeRecorder()
{
    GameObject::RegisterMessageHandler(CLASS_CollisionRecorder, kOnParticleCollision, &RecordCollision,
                                       ClassID(GameObject));
}

void RegisterTestClasses() { RegisterModuleClass<CollisionRecorder>(&InitializeRecorder); }

const EngineModule kParticlesTestModule = {.name = "ParticlesTests", .registerClasses = &RegisterTestClasses};
} // namespace

void StartParticlesTests()
{
    // The GLES back end too, so the pixel tests can make a real device.
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kGfxOpenGLESModule, &kTexturesModule,
        &kMeshesModule,     &kPlayerModule,      &kMaterialsModule, &kLightingModule,  &kCameraModule,
        &kParticlesModule,  &kParticlesTestModule};
    StartEngineForTests(kModules);
}

void ParticlesTest::SetUp()
{
    StartParticlesTests();
    SetGfxDevice(&device);
    time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(time);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    frameTime = 0.0;
    Renderer::UpdatePendingRenderers();
}

void ParticlesTest::TearDown()
{
    // Must come first: jobs still running could be using the systems destroyed below.
    ParticleSystem::SyncAllJobs();
    {
        LogCapture quiet;
        // Looking up by ID lets an object the test already destroyed come back null and be
        // skipped.
        for (InstanceID id : made)
            if (Object* object = Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    made.clear();
    GetRenderManager().SetCurrentCamera(nullptr);
    Renderer::UpdatePendingRenderers();
    GetScene().ApplyPendingRemovals();
    // Cleared before the manager is destroyed, so the context never holds a dangling pointer.
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroyObjectImmediate(time);
    // The device is a fixture member and dies with it, so the global pointer must not outlive this
    // call.
    SetGfxDevice(nullptr);
}

GameObject& ParticlesTest::MakeObject(const char* name, const Vector3f& position)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    gameObject.GetTransform().SetPosition(position);
    made.push_back(gameObject.GetInstanceID());
    return gameObject;
}

ParticleSystem& ParticlesTest::MakeSystem(const char* name, uint32_t seed, const Vector3f& position, bool withRenderer)
{
    GameObject& gameObject = MakeObject(name, position);
    auto* system = static_cast<ParticleSystem*>(AddComponent(gameObject, ClassID(ParticleSystem), nullptr, nullptr));
    // Adding a system brings a renderer along.
    if (!withRenderer)
        DestroyObjectImmediate(RendererOf(*system));
    // Set before the awake call below, so that awake runs with the test's seed.
    system->GetSettings().randomSeed = seed;
    system->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return *system;
}

ParticleSystemRenderer* ParticlesTest::RendererOf(ParticleSystem& system)
{
    return system.GetGameObject().QueryComponent<ParticleSystemRenderer>();
}

void ParticlesTest::AdvanceFrame(float dt)
{
    // SetTime gets the total, not the step: two calls with 0.1 pass about 0.1, then 0.2. Summing
    // in double keeps tiny steps such as 0.00005 from being rounded away.
    frameTime += double(dt);
    time->SetTime(frameTime);
}

void ParticlesTest::RunParticleFrame(float dt)
{
    // The clock moves before the batch begins, and the final sync lets a test read particles as
    // soon as this returns.
    AdvanceFrame(dt);
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
    ParticleSystem::SyncAllJobs();
}
