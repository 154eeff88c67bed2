// The animator's recording and playback, and its queries of the avatar and placement.

#include "Runtime/Animation/AnimatorRuntimeSet.h"

#include "Runtime/Animation/Avatar.h"
#include "Runtime/ObjectModel/GameObject.h"

using animator_detail::WorldPlacement;

const kinovel::AvatarConstant* Animator::GetAvatarConstant() const { return m_Set != nullptr ? m_Set->avatar : nullptr; }

// Null for an animator that writes to transforms of its own, and until a write has filled the
// pose.
const kinovel::SkeletonPose* Animator::GetSkeletonPose() const
{
    return m_Set != nullptr && m_Set->pose != nullptr && m_Set->poseReady ? m_Set->pose : nullptr;
}

Avatar* Animator::GetAvatar() const { return m_Avatar; }

void Animator::OnTransformChanged(int mask)
{
    if (m_Set == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const kinovel::xform world = WorldPlacement(GetGameObjectPtr()->GetTransform());
    // Copies only the parts named in the mask, so a move leaves the rotation and scale in avatarX
    // as they were.
    if (mask & Transform::kPositionChanged)
        m_Set->avatarX.t = world.t;
    if (mask & Transform::kRotationChanged)
        m_Set->avatarX.q = world.q;
    if (mask & Transform::kScaleChanged)
        m_Set->avatarX.s = world.s;
}

// Needs a runtime set, and the view points into it, so it must not outlive the set.
AvatarMemoryView Animator::MemoryView()
{
    return {m_Set->memory, &m_Set->avatarX, &m_Set->firstEval, &m_Set->poseReady};
}

// Recording at a negative speed counts as playback, because PrepareDeltaTime then seeks back
// through the recorded frames.
bool Animator::InPlayback() const { return m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecording && m_Speed < 0); }

void Animator::StartRecording(int32_t frameCount)
{
    m_Recorder.SetFrameCapacity(frameCount > 0 ? frameCount : 0);
    m_RecorderMode = kRecorderRecording;
    // Without an avatar the placement is kept only while recording: from here on.
    if (m_Set != nullptr && m_Set->avatar == nullptr && GetGameObjectPtr() != nullptr)
        m_Set->avatarX = WorldPlacement(GetGameObjectPtr()->GetTransform());
}

void Animator::StopRecording()
{
    if (m_RecorderMode == kRecorderRecording)
        m_RecorderMode = kRecorderNormal;
}

void Animator::StartPlayback()
{
    m_RecorderMode = kRecorderPlayback;
    // Until a seek sets a remainder, steps in playback advance by nothing.
    m_PlaybackDelta = 0;
}

void Animator::StopPlayback()
{
    if (m_RecorderMode == kRecorderPlayback)
        m_RecorderMode = kRecorderNormal;
}

void Animator::SetPlaybackTime(float time)
{
    float frameTime = 0;
    const AvatarPlayback::Frame* frame = m_Recorder.FrameAt(time, frameTime);
    // MemoryView reads m_Set, so IsInitialized must come before it.
    if (frame == nullptr || frame->memory == nullptr || !IsInitialized() ||
        !RestoreAvatarMemory(frame->memory, frame->size, MemoryView()))
    {
        m_PlaybackDelta = m_PlaybackTime = 0;
        return;
    }
    m_PlaybackTime = time;
    // The next step plays what lies between the frame and the time asked for: a seek to 1.25 that
    // finds a frame at 1.0 leaves 0.25, which PrepareDeltaTime spends once.
    m_PlaybackDelta = time - frameTime;
}
