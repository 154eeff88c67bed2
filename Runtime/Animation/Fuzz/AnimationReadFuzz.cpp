// Reading an animation clip or a legacy animation component from its file form, then using it: the clip's
// range, a state list built from the read clip, a few updates with sampling. Input: one byte choosing
// the class, then the serialized bytes.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/LogCapture.h"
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
// Makes a blank clip that has not been awakened, so the serialized bytes can be read into it
// first. The caller owns it and must destroy it.
AnimationClip* NewClip()
{
    return static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
}

// Takes a clip whose fields are already filled and plays it on a throwaway hierarchy. The child is
// named "a" because the seed clip's curves carry that path, so inputs derived from the seed have a
// matching object to drive. The clip itself is left alive for the caller to destroy.
void Exercise(AnimationClip& clip)
{
    // The awake follows the read, so it works on the fields as loaded; the consistency check and
    // the range query then run on the awakened clip.
    clip.AwakeFromLoad(kAwakeFromLoadQueue);
    clip.CheckConsistency();
    clip.GetRange();
    GameObject& root = CreateGameObjectWithHideFlags("root", 1, 0, "Transform", nullptr);
    GameObject& child = CreateGameObjectWithHideFlags("a", 1, 0, "Transform", nullptr);
    child.GetTransform().SetParent(&root.GetTransform());
    auto* animation = static_cast<Animation*>(AddComponent(root, ClassID(Animation), nullptr, nullptr));
    // The clip goes into both the list and the single clip field before the component awakes, so
    // the awake finds both references set.
    animation->m_Animations.push_back(PPtr<AnimationClip>(&clip));
    animation->m_Animation = PPtr<AnimationClip>(&clip);
    animation->AwakeFromLoad(kAwakeFromLoadQueue);
    for (int frame = 1; frame <= 3; ++frame)
    {
        // The frames fall at 0.4, 0.8 and 1.2 seconds. The last lies past the seed clip's final
        // key at 1, so the wrap mode comes into play as well as plain sampling.
        GetTimeManager().SetTime(frame * 0.4);
        animation->UpdateAnimation(GetTimeManager().GetCurTime());
    }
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
    // The time manager is made and registered by hand because the updates set and read their clock
    // through GetTimeManager. This has to happen before the first input runs.
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
}

// Writes three starting inputs: a plain clip, the same clip flagged as compressed, and a
// component. Each gets its class byte put in front, matching the parity test in ZanthFuzzOneInput.
void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    AnimationClip* clip = NewClip();
    clip->SetName("seed");
    Vector3Curve position;
    position.path = "a";
    position.curve.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)));
    position.curve.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(1, 0, 0)));
    clip->m_PositionCurves.push_back(position);
    QuaternionCurve rotation;
    rotation.path = "a";
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    // A quarter turn about Y: the half angle is 45 degrees, whose sine and cosine are both about
    // 0.7071.
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0, 0.7071f, 0, 0.7071f)));
    clip->m_RotationCurves.push_back(rotation);
    FloatCurve active;
    active.path = "a";
    active.classID = 1;
    active.attribute = "m_IsActive";
    active.curve.AddKey(Keyframe(0, 1));
    active.curve.AddKey(Keyframe(1, 0));
    clip->m_FloatCurves.push_back(active);
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Step";
    clip->m_Events.push_back(event);
    clip->m_WrapMode = kWrapPingPong;
    std::vector<uint8_t> bytes = WriteObjectBytes(*clip);
    bytes.insert(bytes.begin(), uint8_t(0));
    seeds.Add("clip", bytes.data(), bytes.size());
    // Only the flag differs from the first seed, so the two inputs hold the same curves written in
    // two modes.
    clip->m_Compressed = true;
    bytes = WriteObjectBytes(*clip);
    bytes.insert(bytes.begin(), uint8_t(0));
    seeds.Add("compressed", bytes.data(), bytes.size());

    GameObject& holder = CreateGameObjectWithHideFlags("seed", 1, 0, "Transform", nullptr);
    auto* animation = static_cast<Animation*>(AddComponent(holder, ClassID(Animation), nullptr, nullptr));
    // The component refers to the clip, so the clip is kept until the component has been written
    // and its holder destroyed.
    animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
    animation->m_CullingType = 1;
    bytes = WriteObjectBytes(*animation);
    bytes.insert(bytes.begin(), uint8_t(1));
    seeds.Add("component", bytes.data(), bytes.size());
    DestroyObjectImmediate(&holder);
    DestroyObjectImmediate(clip);
}

// An even first byte (0, 2, 254) reads the rest as a clip, an odd one as a component. Objects are
// made afresh for each input and destroyed before returning. A lone class byte is still a valid
// input, with an empty body.
int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    LogCapture quiet;
    if (data[0] % 2 == 0)
    {
        AnimationClip* clip = NewClip();
        ReadObjectBytes(*clip, data + 1, size - 1);
        Exercise(*clip);
        DestroyObjectImmediate(clip);
        return 0;
    }
    GameObject& holder = CreateGameObjectWithHideFlags("fuzz", 1, 0, "Transform", nullptr);
    auto* animation = static_cast<Animation*>(AddComponent(holder, ClassID(Animation), nullptr, nullptr));
    ReadObjectBytes(*animation, data + 1, size - 1);
    // The link to the holder is set again after the read, so the awake and the update work on the
    // object made here, whatever the bytes put in the component.
    animation->SetGameObjectInternal(&holder);
    animation->AwakeFromLoad(kAwakeFromLoadQueue);
    GetTimeManager().SetTime(0.5);
    animation->UpdateAnimation(0.5);
    DestroyObjectImmediate(&holder);
    return 0;
}
