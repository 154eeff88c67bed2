/*
 * Brings up the engine once for the animation tests and gives them objects, clips and a clock.
 * SetUp starts the engine if needed and resets the time; MakeObject and MakeClip record the
 * instance IDs of what they create, and TearDown destroys those objects. The engine, job scheduler
 * and time manager stay up and are shared by later tests in the process.
 */
#include "Runtime/Animation/Tests/AnimationTestEnvironment.h"

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"

void StartAnimationTests()
{
    // The modules must start only once per process, while SetUp runs for each test.
    static bool started = false;
    if (started)
        return;
    started = true;
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule, &kSpritesModule,
        &kMeshesModule,     &kPlayerModule,      &kMaterialsModule, &kTextModule,     &kLightingModule,
        &kCameraModule,     &kRenderersModule,   &kAnimationModule};
    StartEngineForTests(kModules);
    // The animators' jobs run on workers, as in the player (and under the thread sanitizer).
    if (GetJobScheduler() == nullptr)
        CreateJobScheduler(2);
    // A time manager that already exists is kept; creating one here covers a start that left none,
    // since SetUp uses it straight afterwards.
    if (GetTimeManagerPtr() == nullptr)
    {
        auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
}

void AnimationTest::SetUp()
{
    StartAnimationTests();
    // The time manager outlives a test, so the time set by an earlier RunFrameAt would otherwise
    // carry over.
    GetTimeManager().ResetTime();
}

void AnimationTest::TearDown()
{
    // Captures what destruction logs until the end of the function, so it must be declared before
    // the loop.
    LogCapture quiet;
    // IDs are kept instead of pointers because a test may have destroyed an object itself; its ID
    // then finds nothing and is skipped.
    for (InstanceID id : m_Made)
        if (Object* object = Object::IDToPointerNoLock(id))
            DestroyObjectImmediate(object);
    m_Made.clear();
}

GameObject& AnimationTest::MakeObject(const char* name)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    m_Made.push_back(gameObject.GetInstanceID());
    return gameObject;
}

AnimationClip& AnimationTest::MakeClip(const char* name)
{
    auto* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    // Awakened by hand, since a clip produced in code doesn't go through a load.
    clip->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    m_Made.push_back(clip->GetInstanceID());
    return *clip;
}

void AnimationTest::RunFrameAt(double seconds)
{
    // The time has to be set before the phase runs, as the animation reads it there. Only this one
    // phase runs, not a whole frame.
    GetTimeManager().SetTime(seconds);
    RunFramePhase(FramePhase::kLegacyAnimation);
}
