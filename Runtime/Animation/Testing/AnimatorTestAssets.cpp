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
    FillMoveClip(clip, std::vector<std::string>{path}, from, to);
}

void FillMoveClip(AnimationClip& clip, const std::vector<std::string>& paths, float from, float to)
{
    clip.m_AnimationType = AnimationClip::kGeneric;
    clip.m_MuscleClipSize = 64;
    // A read gives the clip its muscle record.
    const std::vector<uint8_t> bytes = WriteObjectBytes(clip);
    ReadObjectBytes(clip, bytes.data(), bytes.size());
    ClipMuscleConstant* muscle = clip.GetMuscleClip();
    DenseClip& dense = muscle->m_Clip->m_DenseClip;
    const uint32_t curves = uint32_t(paths.size()) * 3;
    std::vector<float> samples(curves * 2, 0.0f);
    for (size_t p = 0; p < paths.size(); ++p)
    {
        samples[p * 3] = from;
        samples[curves + p * 3] = to;
    }
    fixtures::Builder b{clip.GetAllocator()};
    b.Array(dense.m_SampleArray, samples);
    dense.m_CurveCount = curves;
    dense.m_FrameCount = 2;
    dense.m_SampleRate = 1;
    muscle->m_StartTime = 0;
    muscle->m_StopTime = 1;
    muscle->m_LoopTime = true;
    for (const std::string& path : paths)
        clip.m_ClipBindingConstant.genericBindings.push_back(GenericBinding{Crc32(path), 1, PPtr<Object>(), 4, 0, 0});
}

void FillHumanClip(AnimationClip& clip, const std::vector<std::pair<int, std::vector<float>>>& channels)
{
    clip.m_AnimationType = AnimationClip::kHumanoid;
    clip.m_MuscleClipSize = 64;
    const std::vector<uint8_t> bytes = WriteObjectBytes(clip);
    ReadObjectBytes(clip, bytes.data(), bytes.size());
    ClipMuscleConstant* muscle = clip.GetMuscleClip();
    DenseClip& dense = muscle->m_Clip->m_DenseClip;
    fixtures::Builder b{clip.GetAllocator()};
    std::vector<float> samples;
    std::vector<ValueDelta> deltas;
    for (int frame = 0; frame < 2; ++frame)
        for (const auto& channel : channels)
            samples.push_back(channel.second[size_t(frame)]);
    for (uint32_t c = 0; c < channels.size(); ++c)
    {
        muscle->m_IndexArray[channels[c].first] = int32_t(c);
        deltas.push_back({channels[c].second[0], channels[c].second[1]});
    }
    b.Array(dense.m_SampleArray, samples);
    b.Array(muscle->m_ValueArrayDelta, deltas);
    dense.m_CurveCount = uint32_t(channels.size());
    dense.m_FrameCount = 2;
    dense.m_SampleRate = 1;
    muscle->m_StartTime = 0;
    muscle->m_StopTime = 1;
    muscle->m_LoopTime = true;
    muscle->m_KeepOriginalPositionY = true;
    muscle->m_KeepOriginalPositionXZ = true;
    muscle->m_KeepOriginalOrientation = true;
    // The body at the start, from its channels' first values.
    float* start = &muscle->m_StartX.t.x;
    for (const auto& channel : channels)
        if (channel.first >= 7 && channel.first < 10)
            start[channel.first - 7] = channel.second[0];
        else if (channel.first >= 10 && channel.first < 14)
            (&muscle->m_StartX.q.x)[channel.first - 10] = channel.second[0];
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
    layer->m_BodyMask = {0xFFFFFFFFu, (1u << 27) - 1}; // a human avatar's whole body
    builder.Records(constant->m_LayerArray, {layer});
    controller.SetController(constant, 0);
    controller.m_AnimationClips = {PPtr<AnimationClip>(&a), PPtr<AnimationClip>(&b)};
    controller.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}
} // namespace AnimatorTesting
