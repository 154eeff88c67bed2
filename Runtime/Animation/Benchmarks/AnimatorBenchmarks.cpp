// One frame of 200 animators on hierarchies of 30 transforms playing a two-state controller (a position
// curve per transform), through both animator phases (state machines, clip evaluation, events, root
// motion, the transform writes and their change notices) with no job worker (the jobs run on the calling
// thread), one and two, against a plain loop sampling the same dense curves into plain arrays and
// composing each bone's world matrix, serially. The ratio of the no-worker frame to the plain loop is what the
// animator's own work costs; the worker counts show what handing it to the workers gains.

#include <benchmark/benchmark.h>

#include <cmath>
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

// The least the same frame can cost: each animator's curves (the looping two-frame dense clip) sampled
// into plain arrays and each bone's world matrix composed from its root's. The clip moves the bones
// alone, so a bone's world rotation and scale (its root's times its own) are composed once and each
// frame writes its world position. No engine call inside the loop.
struct PlainHerd
{
    std::vector<float> samples;  // the clip's two frames, curves each
    std::vector<float> roots;    // a root's local-to-world, 3 x 4 by columns
    std::vector<float> world;    // a bone's local-to-world, 3 x 4 by columns
    uint32_t curves = 0;
};

PlainHerd ReadPlainHerd(Herd& herd)
{
    PlainHerd p;
    const kinovel::DenseClip& dense = herd.walk->GetMuscleClip()->m_Clip->m_DenseClip;
    p.curves = dense.m_CurveCount;
    p.samples.assign(dense.m_SampleArray.begin(), dense.m_SampleArray.begin() + 2 * p.curves);
    for (GameObject* root : herd.roots)
    {
        const Matrix4x4f m = root->GetTransform().GetLocalToWorldMatrix();
        for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14})
            p.roots.push_back(m[k]);
    }
    const size_t bonesEach = p.curves / 3;
    p.world.resize(herd.bones.size() * 12);
    for (size_t bone = 0; bone < herd.bones.size(); ++bone)
    {
        Matrix4x4f L;
        L.SetTRS(Vector3f(0, 0, 0), herd.bones[bone]->GetLocalRotation(), herd.bones[bone]->GetLocalScale());
        const float* R = &p.roots[bone / bonesEach * 12];
        float* W = &p.world[bone * 12];
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                W[col * 3 + row] = R[row] * L[col * 4] + R[3 + row] * L[col * 4 + 1] + R[6 + row] * L[col * 4 + 2];
    }
    return p;
}

void PlainFrame(PlainHerd& p, size_t animators, float t)
{
    const uint32_t curves = p.curves;
    const float* __restrict a = p.samples.data();
    const float* __restrict b = a + curves;
    const size_t bonesEach = curves / 3;
    float* __restrict W = p.world.data();
    for (size_t r = 0; r < animators; ++r)
    {
        float R[12];
        for (int k = 0; k < 12; ++k)
            R[k] = p.roots[r * 12 + size_t(k)];
        for (size_t k = 0; k < bonesEach; ++k, W += 12)
        {
            const size_t c = k * 3;
            const float x = a[c] + (b[c] - a[c]) * t;
            const float y = a[c + 1] + (b[c + 1] - a[c + 1]) * t;
            const float z = a[c + 2] + (b[c + 2] - a[c + 2]) * t;
            for (int row = 0; row < 3; ++row)
                W[9 + row] = R[row] * x + R[3 + row] * y + R[6 + row] * z + R[9 + row];
        }
    }
}

void BM_TwoHundredAnimatorsPlainLoop(benchmark::State& state)
{
    Herd& herd = TheHerd();
    PlainHerd p = ReadPlainHerd(herd);
    // The same frame through the engine first: every bone's world matrix must agree.
    herd.time += 1.0 / 60;
    GetTimeManager().SetTime(herd.time);
    RunFramePhase(FramePhase::kAnimatorsFirstPass);
    RunFramePhase(FramePhase::kAnimatorsSecondPass);
    // The clip time the engine's states reached (summed in floats, it drifts from the frames' clock): its
    // first bone's curve runs from the first sample to the second.
    const float first = herd.bones[0]->GetLocalPosition().x;
    PlainFrame(p, herd.roots.size(), (first - p.samples[0]) / (p.samples[p.curves] - p.samples[0]));
    for (size_t bone = 0; bone < herd.bones.size(); ++bone)
    {
        const Matrix4x4f m = herd.bones[bone]->GetLocalToWorldMatrix();
        int k = 0;
        for (int index : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14})
            if (std::fabs(m[index] - p.world[bone * 12 + size_t(k++)]) > 1e-4f)
            {
                state.SkipWithError("the plain frame's world matrices differ from the engine's");
                return;
            }
    }
    for (auto _ : state)
    {
        herd.time += 1.0 / 60;
        PlainFrame(p, herd.roots.size(), float(herd.time - double(int64_t(herd.time))));
        benchmark::DoNotOptimize(p.world.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_TwoHundredAnimatorsOneFrameOnTwoWorkers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoHundredAnimatorsOneFrameOnOneWorker)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoHundredAnimatorsOneFrameInline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoHundredAnimatorsPlainLoop)->Unit(benchmark::kMicrosecond);
