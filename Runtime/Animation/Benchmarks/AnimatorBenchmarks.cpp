// One frame of 200 animators on hierarchies of 30 transforms playing a two-state controller (a position
// curve per transform), through both animator phases (state machines, clip evaluation, events, root
// motion, the transform writes and their change notices) with no job worker (the jobs run on the calling
// thread), one and two, against a plain loop sampling the same dense curves into the same transforms and
// sending their changes, serially. The ratio of the no-worker frame to the plain loop is what the
// animator's own work costs; the worker counts show what handing it to the workers gains.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/Threads/JobScheduler.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Testing/AnimatorTestAssets.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Kinovel/ClipMuscleConstant.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
constexpr int kAnimators = 200;
constexpr int kTransforms = 30; // the root and 29 animated children

struct Herd
{
    AnimationClip* walk = nullptr;
    std::vector<GameObject*> roots;
    std::vector<Transform*> bones; // kTransforms - 1 per root, in the clip's curve order
    std::vector<Animator*> animators;
    double time = 0;
};

Herd& TheHerd()
{
    static Herd herd = [] {
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule, &kSpritesModule,
            &kMeshesModule,     &kPlayerModule,      &kMaterialsModule, &kTextModule,     &kLightingModule,
            &kCameraModule,     &kRenderersModule,   &kAnimationModule};
        StartEngineForTests(kModules);
        auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);

        Herd made;
        std::vector<std::string> paths;
        for (int b = 1; b < kTransforms; ++b)
            paths.push_back("bone" + std::to_string(b));
        auto clip = [&paths](float from, float to) {
            auto* c = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
            c->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
            AnimatorTesting::FillMoveClip(*c, paths, from, to);
            return c;
        };
        made.walk = clip(0, 1);
        auto* controller = static_cast<AnimatorController*>(
            Object::Produce(ClassID(AnimatorController), 0, kMemBaseObject, kCreateObjectDefault));
        AnimatorTesting::FillTwoStateController(*controller, *made.walk, *clip(2, 3));
        for (int a = 0; a < kAnimators; ++a)
        {
            GameObject& root = CreateGameObjectWithHideFlags("walker", 1, 0, "Transform", nullptr);
            made.roots.push_back(&root);
            for (const std::string& path : paths)
            {
                GameObject& bone = CreateGameObjectWithHideFlags(path.c_str(), 1, 0, "Transform", nullptr);
                bone.GetTransform().SetParent(&root.GetTransform());
                made.bones.push_back(&bone.GetTransform());
            }
            auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
            animator->m_Controller = PPtr<RuntimeAnimatorController>(controller);
            animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
            made.animators.push_back(animator);
        }
        return made;
    }();
    // The herd lives to the exit; its animators' runtime sets are freed before, while the memory manager
    // runs (the sets hold their arrays by offsets, which the leak checker cannot follow).
    static const bool freedAtExit = [] {
        std::atexit([] {
            for (Animator* animator : herd.animators)
                animator->ClearBindings();
        });
        return true;
    }();
    (void)freedAtExit;
    return herd;
}

void AnimatorFrames(benchmark::State& state, int workers)
{
    Herd& herd = TheHerd();
    DestroyJobScheduler();
    CreateJobScheduler(workers);
    for (auto _ : state)
    {
        herd.time += 1.0 / 60;
        GetTimeManager().SetTime(herd.time);
        RunFramePhase(FramePhase::kAnimatorsFirstPass);
        RunFramePhase(FramePhase::kAnimatorsSecondPass);
    }
    state.counters["workers"] = GetJobScheduler() != nullptr ? GetJobScheduler()->GetWorkerCount() : 0;
    DestroyJobScheduler();
    CreateJobScheduler();
}

void BM_TwoHundredAnimatorsOneFrameOnTwoWorkers(benchmark::State& state) { AnimatorFrames(state, 2); }
void BM_TwoHundredAnimatorsOneFrameOnOneWorker(benchmark::State& state) { AnimatorFrames(state, 1); }
// Without workers the jobs run on the calling thread: the work alone, without handing it over.
void BM_TwoHundredAnimatorsOneFrameInline(benchmark::State& state) { AnimatorFrames(state, 0); }

// The same curves sampled by hand (a looping two-frame dense clip) into the same transforms.
void BM_TwoHundredAnimatorsPlainLoop(benchmark::State& state)
{
    Herd& herd = TheHerd();
    const kinovel::DenseClip& dense = herd.walk->GetMuscleClip()->m_Clip->m_DenseClip;
    const float* samples = dense.m_SampleArray.begin();
    const uint32_t curves = dense.m_CurveCount;
    for (auto _ : state)
    {
        herd.time += 1.0 / 60;
        const float t = float(herd.time - double(int64_t(herd.time)));
        size_t bone = 0;
        for (GameObject* root : herd.roots)
        {
            for (uint32_t c = 0; c < curves; c += 3, ++bone)
            {
                const float x = samples[c] + (samples[curves + c] - samples[c]) * t;
                const float y = samples[c + 1] + (samples[curves + c + 1] - samples[c + 1]) * t;
                const float z = samples[c + 2] + (samples[curves + c + 2] - samples[c + 2]) * t;
                herd.bones[bone]->SetLocalPositionIfChanged(Vector3f(x, y, z));
            }
            root->GetTransform().SendPendingChanges();
        }
    }
}
} // namespace

BENCHMARK(BM_TwoHundredAnimatorsOneFrameOnTwoWorkers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoHundredAnimatorsOneFrameOnOneWorker)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoHundredAnimatorsOneFrameInline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoHundredAnimatorsPlainLoop)->Unit(benchmark::kMicrosecond);
