// Reading an animator controller, an animator component or an override controller from its file form,
// then using it: the controller's awake (its clip bindings), an animator playing it on a small hierarchy
// for a few frames. Input: one byte choosing the class (0 controller, 1 animator, 2 override controller
// of a test controller, 3 a clip the test controller plays, whose curve bindings name class ids, custom
// types and fields of the hierarchy's components), then the serialized bytes.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/AnimationBindingHandlers.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Testing/AnimatorTestAssets.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// Makes a blank controller. Its data, from bytes or from the test fixture, is put in by the
// caller, who also destroys it.
AnimatorController* NewController()
{
    return static_cast<AnimatorController*>(Object::Produce(ClassID(AnimatorController), 0, kMemBaseObject, kCreateObjectDefault));
}

// Unlike the controller and override makers, this awakes the clip as one created from code, so the
// seed can be filled straight away. A clip read from input bytes is awakened a second time after
// the read.
AnimationClip* NewClip()
{
    auto* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
    clip->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return clip;
}

AnimatorOverrideController* NewOverride()
{
    return static_cast<AnimatorOverrideController*>(
        Object::Produce(ClassID(AnimatorOverrideController), 0, kMemBaseObject, kCreateObjectDefault));
}

// The controller data is built through the controller's own allocator and handed back to the same
// object. The seven clip slots start out empty; the clip case of ZanthFuzzOneInput points all of
// them at the clip it read.
AnimatorController* TestController()
{
    AnimatorController* controller = NewController();
    controller->SetController(kinovel::fixtures::BuildTestController(controller->GetAllocator()), 4096);
    controller->m_AnimationClips.resize(7);
    return controller;
}

// Plays the controller on a root with one child (with a light and a renderer) for three frames.
void Play(RuntimeAnimatorController* controller, const uint8_t* animatorBytes, size_t animatorSize)
{
    GameObject& root = CreateGameObjectWithHideFlags("root", 1, 0, "Transform", nullptr);
    GameObject& child = CreateGameObjectWithHideFlags("child", 1, 0, "Transform", nullptr);
    child.GetTransform().SetParent(&root.GetTransform());
    AddComponent(child, ClassID(Light), nullptr, nullptr);
    // Two material slots give the material bindings of a clip something to address on this
    // renderer.
    static_cast<Renderer*>(AddComponent(child, ClassID(MeshRenderer), nullptr, nullptr))->SetMaterialCount(2);
    auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
    // Bytes are passed only when the animator itself is the class under test; the other cases pass
    // null and play on a default animator. After the read the animator is tied to the root again,
    // so it runs on this hierarchy whatever was read.
    if (animatorBytes != nullptr)
    {
        ReadObjectBytes(*animator, animatorBytes, animatorSize);
        animator->SetGameObjectInternal(&root);
    }
    // With no controller given, the animator keeps the reference its own bytes produced. The
    // assignment comes before the awake, so the awake already sees the controller.
    if (controller != nullptr)
        animator->m_Controller = PPtr<RuntimeAnimatorController>(controller);
    animator->AwakeFromLoad(kAwakeFromLoadQueue);
    // Set before the first frame, so a transition waiting on this trigger can start within the
    // three frames.
    animator->SetTrigger(kinovel::fixtures::kGoID);
    for (int frame = 1; frame <= 3; ++frame)
    {
        // The clock moves to 0.3, 0.6 and 0.9 seconds. Evaluation is driven through the frame
        // phases, the first pass before the second, and not by calling the animator directly.
        GetTimeManager().SetTime(frame * 0.3);
        RunFramePhase(FramePhase::kAnimatorsFirstPass);
        RunFramePhase(FramePhase::kAnimatorsSecondPass);
    }
    // Only the hierarchy is torn down here. The controller belongs to the caller, which destroys
    // it after Play returns.
    DestroyObjectImmediate(&root);
}
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule, &kSpritesModule,
        &kMeshesModule,     &kPlayerModule,      &kMaterialsModule, &kTextModule,     &kLightingModule,
        &kCameraModule,     &kRenderersModule,   &kAnimationModule};
    StartEngineForTests(kModules);
    // Play moves the clock through GetTimeManager, so a manager must be registered before any
    // input runs.
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
}

// Writes one seed for each of the four classes, with class bytes 0 to 3 in front. The test
// controller is a seed itself, the override's source and the object the clip refers to, so it is
// destroyed last.
void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    AnimatorController* controller = TestController();
    std::vector<uint8_t> bytes = WriteObjectBytes(*controller);
    bytes.insert(bytes.begin(), uint8_t(0));
    seeds.Add("controller", bytes.data(), bytes.size());

    GameObject& holder = CreateGameObjectWithHideFlags("seed", 1, 0, "Transform", nullptr);
    auto* animator = static_cast<Animator*>(AddComponent(holder, ClassID(Animator), nullptr, nullptr));
    animator->m_UpdateMode = Animator::kUpdateUnscaledTime;
    animator->m_CullingMode = 1;
    // The update and culling modes are changed first, so those two fields are set explicitly in
    // this seed.
    bytes = WriteObjectBytes(*animator);
    bytes.insert(bytes.begin(), uint8_t(1));
    seeds.Add("animator", bytes.data(), bytes.size());
    DestroyObjectImmediate(&holder);

    AnimatorOverrideController* override = NewOverride();
    override->m_Controller = PPtr<RuntimeAnimatorController>(controller);
    // Two entries are enough to put list elements in the bytes; their clips are left unset.
    override->m_Clips.resize(2);
    bytes = WriteObjectBytes(*override);
    bytes.insert(bytes.begin(), uint8_t(2));
    seeds.Add("override", bytes.data(), bytes.size());
    DestroyObjectImmediate(override);

    // A clip of every kind of target the bindings reach.
    AnimationClip* clip = NewClip();
    // Bindings hold hashes, not text: the path is the CRC-32 of "child", the name Play gives its
    // child object, and the attribute is the CRC-32 of the field name. A mismatch in the name
    // would leave these curves without a target.
    const auto binding = [](uint16_t classID, const char* attribute, uint8_t customType = 0, uint8_t pptr = 0) {
        return kinovel::GenericBinding{kinovel::Crc32("child"), kinovel::Crc32(attribute), PPtr<Object>(), classID, customType, pptr};
    };
    // Each row pairs a binding with two sets of values, three numbers wide for the first row and
    // one for the others. The closing list supplies the object references and holds just the
    // controller.
    AnimatorTesting::FillCurveClip(*clip,
                                   {{binding(4, "", 0), {0, 0, 0}, {1, 1, 1}},
                                    {binding(108, "m_Intensity"), {0}, {2}},
                                    {binding(108, "m_Color.g"), {0}, {1}},
                                    {binding(1, "m_IsActive"), {1}, {1}},
                                    {binding(25, "", kMaterialSlotBinding, 1), {0}, {1}},
                                    {binding(25, "", kMaterialPropertyBinding), {0}, {1}},
                                    {binding(212, "", kSpriteBinding, 1), {0}, {0}}},
                                   {PPtr<Object>(controller)});
    // Puts a plain number in place of the name hash for the first binding, after the fill and
    // before the clip is written.
    clip->m_ClipBindingConstant.genericBindings[0].attribute = 1;
    bytes = WriteObjectBytes(*clip);
    bytes.insert(bytes.begin(), uint8_t(3));
    seeds.Add("clip", bytes.data(), bytes.size());
    DestroyObjectImmediate(clip);
    DestroyObjectImmediate(controller);
}

// The first byte modulo 4 picks the class: 7 gives a clip, 6 an override controller, 4 a
// controller and 5 an animator. The remaining bytes are the object's body and may be empty.
int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    LogCapture quiet;
    if (data[0] % 4 == 3)
    {
        AnimationClip* clip = NewClip();
        ReadObjectBytes(*clip, data + 1, size - 1);
        // The clip awakes before the controller, since the controller's awake works out its
        // bindings from the clips.
        clip->AwakeFromLoad(kAwakeFromLoadQueue);
        AnimatorController* controller = TestController();
        // Every slot gets the same clip, so whichever of them a state plays, the clip that was
        // read is the one sampled. The slots must be filled before the controller awakes.
        for (PPtr<AnimationClip>& slot : controller->m_AnimationClips)
            slot = PPtr<AnimationClip>(clip);
        controller->AwakeFromLoad(kAwakeFromLoadQueue);
        Play(controller, nullptr, 0);
        // The controller goes first because its slots still refer to the clip.
        DestroyObjectImmediate(controller);
        DestroyObjectImmediate(clip);
        return 0;
    }
    if (data[0] % 4 == 2)
    {
        // Its references point nowhere in this process but at the source made here.
        AnimatorController* source = TestController();
        AnimatorOverrideController* override = NewOverride();
        ReadObjectBytes(*override, data + 1, size - 1);
        // Replaces whatever source the bytes named, and does so before the awake, so the override
        // awakes on a controller that exists.
        override->m_Controller = PPtr<RuntimeAnimatorController>(source);
        override->AwakeFromLoad(kAwakeFromLoadQueue);
        Play(override, nullptr, 0);
        DestroyObjectImmediate(override);
        DestroyObjectImmediate(source);
        return 0;
    }
    if (data[0] % 4 == 0)
    {
        AnimatorController* controller = NewController();
        // Here the whole controller comes from the input; no fixture data is laid over it before
        // the awake.
        ReadObjectBytes(*controller, data + 1, size - 1);
        controller->AwakeFromLoad(kAwakeFromLoadQueue);
        Play(controller, nullptr, 0);
        DestroyObjectImmediate(controller);
        return 0;
    }
    // The remaining case is the animator. No controller is passed, and the bytes are read inside
    // Play once the component sits on its root.
    Play(nullptr, data + 1, size - 1);
    return 0;
}
