/*
 * Loads and saves an animation clip, works out its time range and fires its events. Transfer moves
 * curves, events and muscle data to or from a stream, CheckConsistency replaces an unknown type,
 * and AwakeFromLoad drops the cached range and tells users and linked states about the new
 * content. The muscle clip lives in m_Allocator, so ClearMuscleClip drops its pointer, size and
 * bindings together with that memory. GetRange fills m_Range on demand, while FireAnimationEvents
 * picks the events of a time window and passes them to FireAnimationEvent.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <cmath>
#include <new>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Kinovel/ClipEvaluation.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
constexpr TransferMetaFlags kCurveVectorFlags = 1;
constexpr TransferMetaFlags kHideInInspector = 0x10;
// The stored muscle size pre-sizes the first block only up to this; larger blobs take further blocks.
constexpr uint32_t kMaxMuscleClipPresize = 16u << 20;
} // namespace

void AnimationClip::RegisterClass() { RegisterObjectClass<AnimationClip>(kConcreteClass); }

void AnimationClip::InitializeClass()
{
    // Data stored under m_UseCompression is read into m_Compressed, the name Transfer asks for.
    RegisterNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterNameConversion("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode) : Motion(label, mode)
{
    m_StateList.MakeHead();
    m_Bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

AnimationClip::~AnimationClip()
{
    // The states are told while they are still linked; the loop at the end then unlinks those that
    // remain, because the list head dies with the clip.
    AnimationState::OnClipChanged(nullptr, m_StateList);
    ClearMuscleClip();
    NotifyUsers(kOnDidModifyMotion);
    while (!m_StateList.IsEmptyHead())
        m_StateList.next->RemoveFromList();
}

void AnimationClip::ClearMuscleClip()
{
    // The muscle clip was built by placement new inside m_Allocator, so it is not deleted; the
    // pointer must not outlive the reset that takes its storage away.
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_Allocator.Reset();
    m_ClipBindingConstant.genericBindings.clear_dealloc();
    m_ClipBindingConstant.pptrCurveMapping.clear_dealloc();
}

kinovel::ClipMuscleConstant* AnimationClip::EnsureMuscleClip()
{
    // Transfer has moved m_MuscleClipSize by now, so it can size the first block: a stored size of
    // 100 MiB asks for 16 MiB here. A clip of size 0 gets an object too, though GetMuscleClip
    // still answers null for it. The result is null when the allocation fails.
    if (m_MuscleClip == nullptr)
    {
        m_Allocator.AddBlock(std::min(m_MuscleClipSize, kMaxMuscleClipPresize));
        if (void* memory = m_Allocator.Allocate(sizeof(kinovel::ClipMuscleConstant), 16))
            m_MuscleClip = new (memory) kinovel::ClipMuscleConstant();
    }
    return m_MuscleClip;
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AnimationType, "m_AnimationType");
    transfer.Transfer(m_Compressed, "m_Compressed", kHideInInspector);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kHideInInspector);
    // This padding belongs to the stored layout, as does the order of the calls around it; readers
    // and writers share both.
    transfer.Align();

    if constexpr (TransferFunction::kIsReading)
    {
        std::vector<QuaternionCurve> rotations;
        std::vector<CompressedAnimationCurve> compressed;
        // Both arrays are in the stream whichever one is in use, so both are read and
        // m_Compressed, read earlier, decides which becomes m_RotationCurves.
        transfer.Transfer(rotations, "m_RotationCurves", kCurveVectorFlags);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kCurveVectorFlags);
        if (m_Compressed)
            DecompressRotationCurves(compressed);
        else
            m_RotationCurves.swap(rotations);
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        std::vector<QuaternionCurve> noRotations;
        std::vector<CompressedAnimationCurve> compressed;
        if (m_Compressed)
            CompressRotationCurves(compressed);
        // A compressed clip writes an empty plain array, so its rotations are stored once and the
        // field order stays the same.
        transfer.Transfer(m_Compressed ? noRotations : m_RotationCurves, "m_RotationCurves", kCurveVectorFlags);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kCurveVectorFlags);
    }
    else
    {
        std::vector<CompressedAnimationCurve> compressed;
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kCurveVectorFlags);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kCurveVectorFlags);
    }
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kCurveVectorFlags);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kCurveVectorFlags);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kCurveVectorFlags);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kCurveVectorFlags);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    if constexpr (TransferFunction::kIsTypeTreeTransfer)
    {
        // Describing the layout needs only an object of the right type, so the clip gets no muscle
        // clip of its own here.
        kinovel::ClipMuscleConstant prototype;
        TransferMuscleClip(transfer, prototype, m_Allocator);
    }
    else if constexpr (TransferFunction::kIsReading || TransferFunction::kIsWriting)
    {
        kinovel::ClipMuscleConstant fallback; // only when the allocator is out of memory
        kinovel::ClipMuscleConstant* muscle = EnsureMuscleClip();
        // The fallback takes the data when there is no memory, which keeps the stream in step for
        // the bindings and events that follow.
        TransferMuscleClip(transfer, muscle != nullptr ? *muscle : fallback, m_Allocator);
    }
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", kCurveVectorFlags);

    if constexpr (TransferFunction::kIsReading)
    {
        // The animator samples the curves unchecked on worker threads: a damaged muscle clip goes now.
        std::string error;
        // This waits until the bindings are read, because ClearMuscleClip empties them too; done
        // earlier, the bindings of a dropped muscle clip would be filled in again.
        if (m_MuscleClip != nullptr && m_MuscleClipSize != 0 && !kinovel::ValidateClipMuscleConstant(*m_MuscleClip, error))
        {
            ZANTH_LOG_ERROR_FOR(GetInstanceID(), "The animation clip '%s' has damaged muscle data (%s); it is dropped.",
                                GetName(), error.c_str());
            ClearMuscleClip();
        }
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(AnimationClip)

void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& out)
{
    out.resize(m_RotationCurves.size());
    bool logged = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        out[i].CompressQuatCurve(curve);
        // Only the first key is looked at, which relies on keys in time order. A first key at -0.5
        // warns, one at -0.000001 passes as rounding; the curve is compressed either way, and one
        // message covers the whole clip.
        if (!logged && curve.curve.GetKeyCount() > 0 && curve.curve.GetKey(0).time < -0.00001f)
        {
            logged = true;
            LogMessage(Format("Animation Clip %s contains negative time keys. This may cause your animation to look "
                              "wrong, as negative time keys are not supported in compressed animation clips!",
                              GetName())
                           .c_str(),
                       0, "", 0, kLogModeLog, GetInstanceID());
        }
    }
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& in)
{
    // Clearing before the resize makes every element new, so no old path or cached hash survives
    // in a reused curve.
    m_RotationCurves.clear();
    m_RotationCurves.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        in[i].DecompressQuatCurve(m_RotationCurves[i]);
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NotifyUsers(kOnDidModifyMotion);
    // The inverted infinite pair marks the cache as empty. It is set before the states are told,
    // so a state that asks for the range gets one computed from the new curves.
    m_Range = {HUGE_VALF, -HUGE_VALF};
    AnimationState::OnClipChanged(this, m_StateList);
}

void AnimationClip::CheckConsistency()
{
    Super::CheckConsistency();
    // m_AnimationType is a plain integer taken from the stream, so a value such as 7 can arrive
    // and has to be caught here.
    if (m_AnimationType == kLegacy || m_AnimationType == kGeneric || m_AnimationType == kHumanoid)
        return;
    ClearMuscleClip();
    m_AnimationType = kLegacy;
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (!(m_Range.first == HUGE_VALF && m_Range.second == -HUGE_VALF))
        return m_Range;
    float start = HUGE_VALF, stop = -HUGE_VALF;
    auto merge = [&](std::pair<float, float> range) {
        start = std::min(start, range.first);
        stop = std::max(stop, range.second);
    };
    for (const auto& c : m_RotationCurves)
        merge(c.curve.GetRange());
    for (const auto& c : m_PositionCurves)
        merge(c.curve.GetRange());
    for (const auto& c : m_ScaleCurves)
        merge(c.curve.GetRange());
    for (const auto& c : m_FloatCurves)
        merge(c.curve.GetRange());
    // Keys must be in time order, since only the first and last are read. The last object is shown
    // for one more frame: a last key at 2.0 with 60 samples per second ends the curve at about
    // 2.017.
    for (const auto& c : m_PPtrCurves)
        if (!c.curve.empty())
            merge({c.curve.front().time, c.curve.back().time + 1.0f / m_SampleRate});
    if (!m_Events.empty())
        merge({m_Events.front().time, m_Events.back().time});
    // Nothing was merged, so the clip gets a length of one second; storing that also keeps later
    // calls from searching again.
    if (start == HUGE_VALF && stop == -HUGE_VALF)
        start = 0, stop = 1;
    m_Range = {start, stop};
    return m_Range;
}

void AnimationClip::FireAnimationEvents(float from, float to, Component& component)
{
    if (from == to || m_Events.empty())
        return;
    // a handler may change the list: index it afresh each time
    if (from < to)
    {
        // The window excludes its start, so an event at time 0 would be missed when playback
        // begins there; the first event is checked separately.
        if (from == 0 && m_Events[0].time == 0)
            FireAnimationEvent(m_Events[0], nullptr, component);
        // A window from 0.5 to 1.0 skips an event at 0.5 and fires one at 1.0; the next window
        // starts at 1.0 and does not repeat it.
        for (size_t i = 0; i < m_Events.size(); ++i)
            if (m_Events[i].time > from && m_Events[i].time <= to)
                FireAnimationEvent(m_Events[i], nullptr, component);
        return;
    }
    // Playback wrapped: going from 0.9 to 0.2 first fires an event at 0.95, then one at 0.1.
    for (size_t i = 0; i < m_Events.size(); ++i)
        if (m_Events[i].time > from)
            FireAnimationEvent(m_Events[i], nullptr, component);
    for (size_t i = 0; i < m_Events.size(); ++i)
        if (m_Events[i].time < to)
            FireAnimationEvent(m_Events[i], nullptr, component);
}
