/*
 * Builds generic clips in memory for tests, without an asset file. Both FillMoveClip forms turn
 * paths into position curves and end in FillCurveClip, which makes the muscle record by a write
 * and read of the clip and then fills in samples, timing and bindings.
 */
#include "Runtime/Animation/Testing/AnimatorTestAssets.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace kinovel;

namespace AnimatorTesting
{
void FillMoveClip(AnimationClip& clip, const char* path, float from, float to)
{
    FillMoveClip(clip, std::vector<std::string>{path}, from, to);
}

void FillMoveClip(AnimationClip& clip, const std::vector<std::string>& paths, float from, float to)
{
    std::vector<Curve> curves;
    // Only x differs between the two frames; y and z stay 0. A path contributes three floats per
    // frame.
    for (const std::string& path : paths)
        curves.push_back({GenericBinding{Crc32(path), 1, PPtr<Object>(), 4, 0, 0}, {from, 0, 0}, {to, 0, 0}});
    FillCurveClip(clip, curves);
}

void FillCurveClip(AnimationClip& clip, const std::vector<Curve>& curves, const std::vector<PPtr<Object>>& mapping)
{
    clip.m_AnimationType = AnimationClip::kGeneric;
    clip.m_MuscleClipSize = 64;
    // A read gives the clip its muscle record.
    const std::vector<uint8_t> bytes = WriteObjectBytes(clip);
    // GetMuscleClip is used without a null check below, so this read has to come first.
    ReadObjectBytes(clip, bytes.data(), bytes.size());
    ClipMuscleConstant* muscle = clip.GetMuscleClip();
    DenseClip& dense = muscle->m_Clip->m_DenseClip;
    std::vector<float> first, second, constants;
    // An animated curve needs as many `to` values as `from` values, because the curve count is
    // taken from the first frame alone.
    for (const Curve& curve : curves)
        if (!curve.constant)
        {
            first.insert(first.end(), curve.from.begin(), curve.from.end());
            second.insert(second.end(), curve.to.begin(), curve.to.end());
        }
    for (const Curve& curve : curves)
        if (curve.constant)
            constants.insert(constants.end(), curve.from.begin(), curve.from.end());
    // Counted before the second frame is appended. Two paths give 6 curves here and 12 samples
    // after the next line.
    dense.m_CurveCount = uint32_t(first.size());
    first.insert(first.end(), second.begin(), second.end());
    fixtures::Builder b{clip.GetAllocator()};
    b.Array(dense.m_SampleArray, first);
    b.Array(muscle->m_Clip->m_ConstantClip.data, constants);
    // Two frames at one sample per second lie at 0 s and 1 s, which matches the start and stop
    // times below.
    dense.m_FrameCount = 2;
    dense.m_SampleRate = 1;
    muscle->m_StartTime = 0;
    muscle->m_StopTime = 1;
    muscle->m_LoopTime = true;
    // Bindings follow the order of the values, animated curves first and constant ones after; a
    // single pass in list order would pair bindings with the wrong values when the kinds are
    // mixed. They are appended to what the clip already holds.
    for (bool constant : {false, true})
        for (const Curve& curve : curves)
            if (curve.constant == constant)
                clip.m_ClipBindingConstant.genericBindings.push_back(curve.binding);
    for (const PPtr<Object>& reference : mapping)
        clip.m_ClipBindingConstant.pptrCurveMapping.push_back(reference);
}

} // namespace AnimatorTesting
