// One frame of 100 legacy-animated hierarchies of 30 transforms each (a position and a rotation curve
// per transform), against a plain loop evaluating the same curves into the same transforms.
// Goal: the engine's frame within 2x of the plain loop.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Animation/Animation.h"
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
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// The 30 bones are all children of a root that no curve animates, so each hierarchy really holds
// 31 transforms, of which 30 move.
constexpr int kHierarchies = 100;
constexpr int kBones = 30;

// The bones of all hierarchies lie in one flat list: bone b of hierarchy h is at h * kBones + b,
// so bone 5 of hierarchy 2 is entry 65.
struct Crowd
{
    AnimationClip* clip = nullptr;
    std::vector<Transform*> bones; // kBones per hierarchy, in the clip's curve order
};

// Built on the first call and kept, so the engine starts once and both benchmarks work on the same
// clip and transforms. Each benchmark calls it ahead of its timed loop, which keeps the building
// out of the measurement.
Crowd& TheCrowd()
{
    static Crowd crowd = [] {
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule, &kSpritesModule,
            &kMeshesModule,     &kPlayerModule,      &kMaterialsModule, &kTextModule,     &kLightingModule,
            &kCameraModule,     &kRenderersModule,   &kAnimationModule};
        StartEngineForTests(kModules);
        auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);

        Crowd made;
        made.clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
        made.clip->SetName("walk");
        for (int b = 0; b < kBones; ++b)
        {
            const std::string path = "bone" + std::to_string(b);
            Vector3Curve position;
            position.path = path;
            QuaternionCurve rotation;
            rotation.path = path;
            // Five keys at 0, 0.25, 0.5, 0.75 and 1 make the clip one second long, which the plain
            // loop relies on when it wraps its time. The y position alternates 0, 1, 0, 1, 0.
            for (int k = 0; k <= 4; ++k)
            {
                const float t = float(k) * 0.25f;
                position.curve.AddKey(KeyframeTpl<Vector3f>(t, Vector3f(std::sin(t + float(b)), float(k % 2), 0)));
                // A quaternion takes half the angle, so each bone swings about Y by at most 0.6
                // radians either way. The phase b sets the bones apart, and 6.28 is nearly a full
                // turn, so the first and last keys almost agree when the clip loops.
                const float half = 0.3f * std::sin(t * 6.28f + float(b));
                rotation.curve.AddKey(KeyframeTpl<Quaternionf>(t, Quaternionf(0, std::sin(half), 0, std::cos(half))));
            }
            // Both curve lists grow in bone order, because the plain loop finds a bone's curves by
            // its index b and not by path.
            made.clip->m_PositionCurves.push_back(position);
            made.clip->m_RotationCurves.push_back(rotation);
        }
        made.clip->m_WrapMode = kWrapLoop;
        made.clip->AwakeFromLoad(kAwakeFromLoadQueue);

        for (int h = 0; h < kHierarchies; ++h)
        {
            GameObject& root = CreateGameObjectWithHideFlags("walker", 1, 0, "Transform", nullptr);
            for (int b = 0; b < kBones; ++b)
            {
                // The name repeats the path of curve b, and the bone sits directly under the root,
                // so the path needs no parent part.
                GameObject& bone = CreateGameObjectWithHideFlags(("bone" + std::to_string(b)).c_str(), 1, 0, "Transform", nullptr);
                bone.GetTransform().SetParent(&root.GetTransform());
                made.bones.push_back(&bone.GetTransform());
            }
            auto* animation = static_cast<Animation*>(AddComponent(root, ClassID(Animation), nullptr, nullptr));
            animation->m_Animations.push_back(PPtr<AnimationClip>(made.clip));
            animation->m_Animation = PPtr<AnimationClip>(made.clip);
            animation->m_PlayAutomatically = true;
            animation->AwakeFromLoad(kAwakeFromLoadQueue);
        }
        return made;
    }();
    return crowd;
}

// The clock starts again from zero on each call, and the library may call this several times while
// it settles the iteration count.
void LegacyAnimationFrame(benchmark::State& state)
{
    TheCrowd();
    double now = 0;
    for (auto _ : state)
    {
        now += 1.0 / 60.0;
        GetTimeManager().SetTime(now);
        UpdateLegacyAnimations();
    }
    // An item is one bone, 3000 per iteration, counted the same way in both benchmarks so that
    // their rates compare directly.
    state.SetItemsProcessed(state.iterations() * kHierarchies * kBones);
}
BENCHMARK(LegacyAnimationFrame);

void PlainCurveLoopFrame(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    const AnimationClip& clip = *crowd.clip;
    double now = 0;
    for (auto _ : state)
    {
        now += 1.0 / 60.0;
        // EvaluateClamp holds the end values outside the keys, so the looping is done here: 1.25 s
        // becomes 0.25 s.
        const float t = float(std::fmod(now, 1.0));
        for (int h = 0; h < kHierarchies; ++h)
            for (int b = 0; b < kBones; ++b)
            {
                Transform& bone = *crowd.bones[size_t(h * kBones + b)];
                bone.SetLocalPosition(clip.m_PositionCurves[size_t(b)].curve.EvaluateClamp(t));
                // Interpolating the four components separately does not keep unit length, so the
                // result is normalized before it is used as a rotation.
                bone.SetLocalRotation(Normalize(clip.m_RotationCurves[size_t(b)].curve.EvaluateClamp(t)));
            }
    }
    state.SetItemsProcessed(state.iterations() * kHierarchies * kBones);
}
BENCHMARK(PlainCurveLoopFrame);
} // namespace
