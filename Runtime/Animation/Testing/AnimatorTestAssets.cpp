#include "Runtime/Animation/Testing/AnimatorTestAssets.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/Tests/KinovelTestSupport.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

using namespace kinovel;

namespace AnimatorTesting
{
void FillMoveClip(AnimationClip& clip, const char* path, float from, float to)
{
    clip.m_AnimationType = AnimationClip::kGeneric;
    clip.m_MuscleClipSize = 64;
    // A read gives the clip its muscle record.
    const std::vector<uint8_t> bytes = WriteObjectBytes(clip);
    ReadObjectBytes(clip, bytes.data(), bytes.size());
    ClipMuscleConstant* muscle = clip.GetMuscleClip();
    DenseClip& dense = muscle->m_Clip->m_DenseClip;
    fixtures::Builder b{clip.GetAllocator()};
    b.Array(dense.m_SampleArray, {from, 0.0f, 0.0f, to, 0.0f, 0.0f});
    dense.m_CurveCount = 3;
    dense.m_FrameCount = 2;
    dense.m_SampleRate = 1;
    muscle->m_StartTime = 0;
    muscle->m_StopTime = 1;
    muscle->m_LoopTime = true;
    clip.m_ClipBindingConstant.genericBindings.push_back(GenericBinding{Crc32(path), 1, PPtr<Object>(), 4, 0, 0});
}

void FillTwoStateController(AnimatorController& controller, AnimationClip& a, AnimationClip& b)
{
    fixtures::Builder builder{controller.GetAllocator()};
    auto* constant = builder.New<ControllerConstant>();
    ValueArrayConstant* parameters = builder.Parameters({{Crc32("Go"), 0, kTriggerType, 0}, {Crc32("Speed"), 0, kFloatType, 0}});
    constant->m_Values.Set(parameters);
    constant->m_DefaultValues.Set(builder.Defaults(*parameters));
    StateConstant* stateA = builder.State(Crc32("A"), builder.Tree({builder.Leaf(1, 0)}), 0);
    StateConstant* stateB = builder.State(Crc32("B"), builder.Tree({builder.Leaf(2, 1)}), 1);
    StateMachineConstant* machine = builder.StateMachine({stateA, stateB}, {builder.Transition(1, 0.2f, {{1, Crc32("Go"), 0, 0}})});
    builder.Records(constant->m_StateMachineArray, {machine});
    auto* layer = builder.New<LayerConstant>();
    layer->m_DefaultWeight = 1;
    builder.Records(constant->m_LayerArray, {layer});
    controller.SetController(constant, 0);
    controller.m_AnimationClips = {PPtr<AnimationClip>(&a), PPtr<AnimationClip>(&b)};
    controller.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}
} // namespace AnimatorTesting
