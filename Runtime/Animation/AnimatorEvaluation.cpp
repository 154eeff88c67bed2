// The animator's steps: evaluation and the write-back of one animator, and the job ranges of both (the
// update of the list is in AnimatorUpdate.cpp).

#include "Runtime/Animation/AnimatorBatches.h"
#include "Runtime/Animation/AnimatorRuntimeSet.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorHuman.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/ClipMuscleConstant.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/ObjectModel/AnimatorRootMotion.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace animator_detail;
using animator_detail::NormalizedRotation;
using animator_detail::WorldPlacement;

namespace
{
// How many transform bindings ahead the write asks for a transform's values.
const uint32_t kPrefetchAhead = 4;

// Whether all three components are +0.
inline bool IsZeroBits(const Vector3f& v)
{
    return std::bit_cast<uint32_t>(v.x) == 0 && std::bit_cast<uint32_t>(v.y) == 0 && std::bit_cast<uint32_t>(v.z) == 0;
}

// The output's transform values through plain pointers, read once for the whole write.
struct TransformValues
{
    const kinovel::float4* positions;
    const kinovel::float4* rotations;
    const kinovel::float4* scales;
};

// One transform's bound value (a transform write: index and kind); a careful write (rect transforms
// bound) goes through the setter that compares, the others skip an equal value and leave the change
// pending.
inline void WriteTransformValue(Transform& target, uint32_t write, const TransformValues& output, bool careful)
{
    const uint32_t index = write / 4;
    switch (write % 4)
    {
    case animator_detail::kWritePosition:
    {
        const kinovel::float4& p = output.positions[index];
        const Vector3f position(p.x, p.y, p.z);
        if (careful)
            target.SetLocalPositionIfChanged(position);
        else if (position != target.GetLocalPosition())
            target.SetLocalPositionPending(position);
        break;
    }
    case animator_detail::kWriteRotation:
    {
        const kinovel::float4 q = NormalizedRotation(output.rotations[index]);
        const Quaternionf rotation(q.x, q.y, q.z, q.w);
        if (careful)
            target.SetLocalRotationIfChanged(rotation);
        else if (rotation != target.GetLocalRotation())
            target.SetLocalRotationPending(rotation);
        break;
    }
    case animator_detail::kWriteScale:
    {
        const kinovel::float4& s = output.scales[index];
        const Vector3f scale(s.x, s.y, s.z);
        if (careful)
            target.SetLocalScaleIfChanged(scale);
        else if (scale != target.GetLocalScale())
            target.SetLocalScalePending(scale);
        break;
    }
    default: break;
    }
}
}









void Animator::EvaluateStep(float deltaTime)
{
    RuntimeSet& runtime = *m_Set;
    const kinovel::ControllerConstant& constant = *m_Controller->GetAsset();
    const kinovel::AnimationSet& set = *runtime.bindings->m_AnimationSet;
    const kinovel::ControllerInput input{deltaTime, runtime.requests.data()};
    kinovel::EvaluateControllerStateMachines(constant, set, input, *runtime.memory, *runtime.workspace);
    const kinovel::AvatarEvaluation avatar = runtime.records != nullptr ? runtime.records->Evaluation(*runtime.avatar) : kinovel::AvatarEvaluation();
    if (runtime.records != nullptr)
        runtime.records->memory->m_AvatarX = runtime.avatarX;
    const int32_t* chain = runtime.rootMotionBindings.empty() ? nullptr : runtime.rootMotionBindings.data();
    kinovel::EvaluateController({&constant, &set, runtime.defaults, chain}, input, *runtime.memory, *runtime.workspace,
                                runtime.clipMemories.data(), *runtime.output, runtime.records != nullptr ? &avatar : nullptr);
    if (runtime.records == nullptr)
    {
        // Stored only when it was not zero already: the main thread reads the lines around it each frame.
        if (!IsZeroBits(m_DeltaPosition))
            m_DeltaPosition = Vector3f(0, 0, 0);
        return;
    }
    m_DeltaPosition = Vector3f(0, 0, 0);
    // Into the world through the root placement, which then moves by it.
    kinovel::MotionOutput& motion = *runtime.records->output->m_MotionOutput;
    if (runtime.human != nullptr)
        motion.m_TargetX.t = motion.m_TargetX.t * runtime.avatar->m_Human->m_Scale;
    const kinovel::float4 delta = kinovel::RootMotionDeltaPosition(*runtime.avatar, motion, runtime.avatarX);
    m_DeltaPosition = Vector3f(delta.x, delta.y, delta.z);
    kinovel::FinishRootMotion(*runtime.avatar, *runtime.records->output, *runtime.records->memory);
    runtime.avatarX = runtime.records->memory->m_AvatarX;
}

void Animator::EvaluateOne(const EvaluationBatch& batch, int i)
{
    // An animator neither recording nor playing back takes its delta here, on the thread that holds its
    // records; the others had theirs set on the main thread.
    const float delta = m_RecorderMode == kRecorderNormal
                            ? (m_UpdateMode == kUpdateUnscaledTime ? batch.unscaledDeltaTime : batch.deltaTime) * m_Speed
                            : m_Set->deltaTime;
    // Kept for a recording that a handler starts later this frame.
    m_Set->deltaTime = delta;
    EvaluateStep(delta);
    batch.marks[i] = kEvaluated | (RootMotionIdle() ? kRootMotionIdle : 0);
    batch.eventControllers[i] = m_FireEvents ? m_Controller.GetInstanceID() : 0;
}

void Animator::EvaluateRange(void* context, int begin, int end)
{
    EvaluationBatch& batch = *static_cast<EvaluationBatch*>(context);
    for (int i = begin; i < end; ++i)
    {
        Animator& self = *batch.animators[i];
        // Making the records, or a recording's seek, is the main thread's; the job only looks.
        const RuntimeSet* set = self.m_Set;
        if (set == nullptr || set->memory == nullptr || self.m_RecorderMode != kRecorderNormal)
        {
            batch.marks[i] = kLeftToMain;
            continue;
        }
        self.EvaluateOne(batch, i);
    }
}

// Whether ApplyRootMotion would do nothing: no avatar, no recording or playback, and no component of a
// class that takes the move message. Read on the animator's job, so its game object's lines are read
// there rather than by the main thread; a reference not yet resolved counts as not idle.
bool Animator::RootMotionIdle() const
{
    if (m_Set->avatar != nullptr || m_RecorderMode != kRecorderNormal || m_GameObject.IsMarked() || m_GameObject.IsNull())
        return false;
    const GameObject& gameObject = *m_GameObject.Get();
    const MessageHandler& handler = GetMessageHandler();
    for (int i = 0, count = gameObject.GetComponentCount(); i < count; ++i)
        if (handler.HasMessageCallback(gameObject.GetComponentClassIDAtIndex(i), kOnAnimatorMove.messageID))
            return false;
    return true;
}

// Poses the skeleton from its rest pose, its root where the game object is.
void Animator::PoseSkeleton(RuntimeSet& runtime)
{
    const kinovel::ControllerClipBindings& bindings = *runtime.bindings;
    const kinovel::ValueArrayConstant& values = *bindings.m_AnimationSet->m_AnimatedValues;
    const kinovel::ValueArray& output = *runtime.output;
    const uint32_t first = bindings.m_FloatBindingCount + bindings.m_PPtrBindingCount;
    const kinovel::AvatarConstant& avatar = *runtime.avatar;
    kinovel::SkeletonPose& pose = *runtime.pose;
    pose.m_X[0] = kinovel::xform();
    if (!avatar.m_DefaultPose.IsNull())
        kinovel::SkeletonPoseCopy(*avatar.m_DefaultPose, pose);
    for (uint32_t i = 0; i < bindings.m_TransformBindingCount; ++i)
    {
        const int32_t node = runtime.nodes[i];
        if (node < 0)
            continue;
        const kinovel::ValueConstant& value = values.m_ValueArray[first + i];
        kinovel::xform& x = pose.m_X[uint32_t(node)];
        switch (bindings.m_TransformBindings[i].attribute)
        {
        case kinovel::CurveBinding::kPosition: x.t = output.m_PositionValues[value.m_Index]; x.t.w = 0; break;
        case kinovel::CurveBinding::kRotation: x.q = NormalizedRotation(output.m_QuaternionValues[value.m_Index]); break;
        case kinovel::CurveBinding::kScale: x.s = output.m_ScaleValues[value.m_Index]; x.s.w = 1; break;
        default: break;
        }
    }
    pose.m_X[0] = runtime.avatarX;
    kinovel::SkeletonPoseComputeGlobal(*avatar.m_AvatarSkeleton, pose, pose);
    runtime.poseReady = true;
}

// A value equal to the transform's own is not written: a constant curve or a pose at rest leaves the
// transform unflagged, so nothing below it is told of a change.
void Animator::WriteBoundTransforms(RuntimeSet& runtime, bool sendAlone)
{
    const kinovel::ValueArray& output = *runtime.output;
    const bool careful = runtime.rectTransformBound;
    Transform* const* targets = runtime.bound->transforms.data();
    const uint32_t* writes = runtime.transformWrites.data();
    const TransformValues from{output.m_PositionValues.begin(), output.m_QuaternionValues.begin(), output.m_ScaleValues.begin()};
    const uint32_t count = runtime.bindings->m_TransformBindingCount;
    if (careful)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (Transform* target = targets[i])
                WriteTransformValue(*target, writes[i], from, true);
        return;
    }
    // The transforms lie apart in memory and the evaluation has pushed them out of the cache: ask for a
    // later one while comparing this one. Where this job tells the hierarchy of its changes (sendAlone),
    // a written transform without children or listeners is told at once, while its line is at hand; the
    // walk after the write then passes it by.
    const std::pair<uint32_t, uint32_t>* positions = runtime.positionWrites.data();
    const uint32_t positionCount = uint32_t(runtime.positionWrites.size());
    for (uint32_t k = 0; k < positionCount; ++k)
    {
        if (k + kPrefetchAhead < positionCount)
            if (Transform* later = targets[positions[k + kPrefetchAhead].first])
                later->PrefetchForLocalWrite();
        Transform* target = targets[positions[k].first];
        if (target == nullptr)
            continue;
        const kinovel::float4& p = from.positions[positions[k].second];
        const Vector3f position(p.x, p.y, p.z);
        if (position != target->GetLocalPosition())
        {
            target->SetLocalPositionPending(position);
            if (sendAlone)
                target->SendPendingChangesAlone();
        }
    }
    const uint32_t* others = runtime.otherWrites.data();
    const uint32_t otherCount = uint32_t(runtime.otherWrites.size());
    for (uint32_t k = 0; k < otherCount; ++k)
    {
        if (k + kPrefetchAhead < otherCount)
            if (Transform* later = targets[others[k + kPrefetchAhead]])
                later->PrefetchForLocalWrite();
        if (Transform* target = targets[others[k]])
        {
            WriteTransformValue(*target, writes[others[k]], from, false);
            if (sendAlone)
                target->SendPendingChangesAlone();
        }
    }
}

void Animator::WriteStep(bool sendAlone)
{
    RuntimeSet& runtime = *m_Set;
    if (runtime.human != nullptr)
    {
        // A human writes after each of its passes, once each.
        if (!runtime.writeNeeded)
            return;
        runtime.writeNeeded = false;
        if (runtime.pose != nullptr)
        {
            // Without transforms of its own the skeleton takes the avatar pose, global.
            kinovel::SkeletonPoseCopy(*runtime.human->output->m_SkeletonPoseOutput, *runtime.pose);
            kinovel::SkeletonPoseComputeGlobal(*runtime.avatar->m_AvatarSkeleton, *runtime.pose, *runtime.pose);
            runtime.poseReady = true;
            return;
        }
        runtime.human->WriteTransforms();
    }
    if (runtime.pose != nullptr)
        PoseSkeleton(runtime);
    else
        WriteBoundTransforms(runtime, sendAlone);
}

WalkEntry Animator::ReadForWrite() const
{
    const WalkEntry left{nullptr, nullptr, 0};
    const RuntimeSet* set = m_Set;
    if (set == nullptr || set->memory == nullptr)
        return left;
    if (!m_Visible)
        return {nullptr, nullptr, kWalkRead};
    const bool human = set->human != nullptr;
    WalkEntry entry{nullptr, nullptr, uint8_t(kWalkRead | kWalkVisible | (human ? kWalkHuman : 0))};
    GameObject* gameObject = nullptr;
    if (!m_GameObject.PeekResolved(gameObject))
        return left;
    if (gameObject == nullptr)
        return entry;
    if (!gameObject->PeekTransformComponent(entry.root) || (entry.root != nullptr && !entry.root->PeekParent(entry.parent)))
        return left;
    if (!human && set->pose == nullptr)
    {
        bool active = false;
        if (!gameObject->PeekActive(active))
            return left;
        if (active)
            entry.flags |= kWalkNoticeRoot;
    }
    return entry;
}

void Animator::ReadForWriteRange(void* context, int begin, int end)
{
    WalkBatch& batch = *static_cast<WalkBatch*>(context);
    for (int i = begin; i < end; ++i)
    {
        // The last batch pushed the animators out of the cache: ask for a later one's set and game object.
        if (i + int(kListPrefetchAhead / 2) < end)
        {
            const Animator& later = *batch.animators[i + kListPrefetchAhead / 2];
            if (const RuntimeSet* set = later.m_Set)
                __builtin_prefetch(set);
            if (!later.m_GameObject.IsMarked() && !later.m_GameObject.IsNull())
                __builtin_prefetch(later.m_GameObject.Get());
        }
        const WalkEntry entry = batch.animators[i]->ReadForWrite();
        const bool plain = (entry.flags & ~kWalkNoticeRoot) == (kWalkRead | kWalkVisible) && entry.root != nullptr;
        batch.flags[i] = uint8_t(entry.flags | (plain ? kWalkPlain : 0));
        batch.roots[i] = {entry.root, entry.parent};
        batch.noticeRoots[i] = (entry.flags & kWalkNoticeRoot) != 0 ? entry.root : nullptr;
    }
}

namespace
{
// Whether notifying a transform and everything below it sends nothing to any object and resolves no
// reference: then it touches those transforms alone.
bool NoticesStayInside(Transform& transform)
{
    if (transform.GetWantsChangedMessage() || (transform.GetPendingChanges() & ~Transform::kPositionRotationScale) != 0)
        return false;
    if (transform.GetChildrenInternal().empty())
        return true;
    for (const LazyPtr<Transform>& child : transform.GetChildrenInternal())
    {
        if (child.IsMarked())
            return false;
        if (Transform* t = child.Get(); t != nullptr && !NoticesStayInside(*t))
            return false;
    }
    return true;
}

// Sends a hierarchy's pending changes as SendPendingChanges does, in its order (each changed transform
// with what lies below it; the animator's own root, which hears of its changes, is unchanged unless it
// is animated or moved by root motion), up to the first whose notices would leave the transforms: that
// one and the rest are the main thread's. True when none is left. Checked and sent in one walk, each
// changed part while its lines are at hand.
bool SendPendingNoticesThatStayInside(Transform& transform)
{
    // A changed transform is sent as SendPendingChanges sends it.
    if (transform.GetPendingChanges() != 0)
    {
        if (!NoticesStayInside(transform))
            return false;
        transform.SendTransformChanged(0);
        return true;
    }
    for (const LazyPtr<Transform>& child : transform.GetChildrenInternal())
    {
        if (child.IsMarked())
            return false;
        Transform* t = child.Get();
        if (t == nullptr)
            continue;
        if (!t->GetChildrenInternal().empty())
        {
            if (!SendPendingNoticesThatStayInside(*t))
                return false;
            continue;
        }
        // Most animated transforms are leaves: their own flags say it all.
        const int pending = t->GetPendingChanges();
        if (pending == 0)
            continue;
        if (t->GetWantsChangedMessage() || (pending & ~Transform::kPositionRotationScale) != 0)
            return false;
        t->SendTransformChanged(0);
    }
    return true;
}
}

int Animator::WriteJob(void* animator)
{
    static_cast<Animator*>(animator)->WriteStep(false);
    return 0;
}

void Animator::WriteRange(void* context, int begin, int end)
{
    WriteBatch& batch = *static_cast<WriteBatch*>(context);
    for (int i = begin; i < end; ++i)
    {
        Transform* root = batch.noticeRoots[i];
        Animator& self = *batch.animators[i];
        self.WriteStep(root != nullptr);
        // Right after the write, on the thread that holds the transforms' lines.
        if (root != nullptr && SendPendingNoticesThatStayInside(*root))
        {
            // A root is given only to an animator without a skeleton pose of its own.
            const RuntimeSet& set = *self.m_Set;
            const bool nothingLeft = !set.firstEval && !set.HasAnimatedValues() && self.m_RecorderMode != kRecorderRecording;
            batch.noticesSent[i] = nothingLeft ? kNothingLeft : kNoticesSent;
        }
    }
}

namespace
{
// The human steps go a few animators at a time, from records on the stack: `take` fills an animator's
// entry where it has the step to do, `run` steps the batch.
constexpr int kHumanBatch = 8;

template <class Take>
void StepHumanBatches(void* animators, int begin, int end, Take take,
                      void (*run)(const kinovel::AvatarStepEntry*, uint32_t))
{
    Animator* const* list = static_cast<Animator* const*>(animators);
    kinovel::AvatarStepEntry entries[kHumanBatch];
    for (int first = begin; first < end; first += kHumanBatch)
    {
        uint32_t count = 0;
        for (int i = first; i < end && i < first + kHumanBatch; ++i)
            if (take(*list[i], entries[count]))
                ++count;
        run(entries, count);
    }
}
} // namespace

void Animator::RetargetRange(void* animators, int begin, int end)
{
    StepHumanBatches(
        animators, begin, end,
        [](Animator& self, kinovel::AvatarStepEntry& entry) {
            AnimatorAvatarRecords& human = *self.m_Set->human;
            human.memory->m_AvatarX = self.m_Set->avatarX;
            entry = human.Steps(*self.m_Set->avatar, *self.m_Controller->GetAsset());
            return true;
        },
        &AnimatorAvatarRecords::RetargetMany);
}

void Animator::IKRange(void* animators, int begin, int end)
{
    StepHumanBatches(
        animators, begin, end,
        [](Animator& self, kinovel::AvatarStepEntry& entry) {
            if (!self.m_Set->ikNeeded)
                return false;
            self.m_Set->ikNeeded = false;
            entry = self.m_Set->human->Steps(*self.m_Set->avatar, *self.m_Controller->GetAsset());
            return true;
        },
        &AnimatorAvatarRecords::SolveIKMany);
}
