// The animator's update: evaluation, the write-back, root motion, events and the hand-over to jobs.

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

using animator_detail::NormalizedRotation;
using animator_detail::WorldPlacement;

namespace
{
// How many transform bindings ahead the write asks for a transform's values.
const uint32_t kPrefetchAhead = 4;
// How many animators ahead the main thread's walks over the list ask for an animator's lines.
const size_t kListPrefetchAhead = 8;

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

// What the evaluation's job reports of an animator of the list.
enum : uint8_t
{
    kEvaluated = 1,
    // Its root motion step would do nothing, as the job saw it.
    kRootMotionIdle = 2,
    // Not ready on the job, or recording or playing back: the main thread's, after the batch.
    kLeftToMain = 4
};

// A frame's evaluation batch over the whole list: each animator's delta follows from these and its own
// speed and mode. The per-animator reports lie side by side, so the main thread's walks after the batch
// read a few lines instead of every animator's. The jobs of this batch and the walk's and write's below
// write nothing shared but their own items' marks: a count added to by each range would move the batch's
// line between the threads at every range, and a line passed between cores costs hundreds of cycles.
struct Animator::EvaluationBatch
{
    Animator* const* animators;
    float deltaTime;
    float unscaledDeltaTime;
    uint8_t* marks;
    // Per animator its controller's instance id when it fires events, else 0, as the job saw it.
    int32_t* eventControllers;
};

namespace
{
// The bits every mark of the list has (all bits for none).
uint8_t CommonBits(const std::vector<uint8_t>& marks)
{
    uint8_t common = 0xff;
    for (const uint8_t mark : marks)
        common &= mark;
    return common;
}
} // namespace

// What the write's job reports of a writer: its notices sent, and with them nothing left for the main
// thread's part after the write (no skeleton pose, first evaluation, animated value or recording).
enum : uint8_t
{
    kNoticesSent = 1,
    kNothingLeft = 2
};

// A frame's write batch, its per-animator marks side by side: the main thread sets the roots whose
// notices the write's job may send and reads back which it sent, a few lines for the whole batch.
struct Animator::WriteBatch
{
    Animator* const* animators;
    Transform* const* noticeRoots;
    uint8_t* noticesSent;
};

// What the walk before the write needs of an animator, read on a job that neither makes records nor
// resolves a reference nor works out an activity: an animator that would need one of them (flags 0)
// and every animator after it are the main thread's, as a script may run from there on.
struct animator_detail::WalkEntry
{
    Transform* root;   // its game object's transform, null without one
    Transform* parent; // the root's father
    uint8_t flags;
};
using animator_detail::WalkEntry;

enum : uint8_t
{
    kWalkRead = 1, // read on the job, and ready
    kWalkVisible = 2,
    kWalkHuman = 4,
    // Its job may tell its root of the write (active and without a skeleton pose).
    kWalkNoticeRoot = 8,
    // Read, visible, not human and with a root: when all are, the lists are the list itself and the
    // roots' arrays are taken as they lie.
    kWalkPlain = 16
};

// Per animator of the list its entry's flags, its root with the root's father, and its root where its job
// may tell it (else null), each in an array of the list's length.
struct Animator::WalkBatch
{
    Animator* const* animators;
    uint8_t* flags;
    std::pair<Transform*, Transform*>* roots;
    Transform** noticeRoots;
};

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

void Animator::WriteStep(bool sendAlone)
{
    RuntimeSet& runtime = *m_Set;
    const kinovel::ControllerClipBindings& bindings = *runtime.bindings;
    const kinovel::ValueArrayConstant& values = *bindings.m_AnimationSet->m_AnimatedValues;
    const kinovel::ValueArray& output = *runtime.output;
    const uint32_t first = bindings.m_FloatBindingCount + bindings.m_PPtrBindingCount;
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
    {
        // Pose the skeleton from its rest pose, its root where the game object is.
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
        return;
    }
    // A value equal to the transform's own is not written: a constant curve or a pose at rest leaves the
    // transform unflagged, so nothing below it is told of a change.
    const bool careful = runtime.rectTransformBound;
    Transform* const* targets = runtime.bound->transforms.data();
    const uint32_t* writes = runtime.transformWrites.data();
    const TransformValues from{output.m_PositionValues.begin(), output.m_QuaternionValues.begin(), output.m_ScaleValues.begin()};
    const uint32_t count = bindings.m_TransformBindingCount;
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

namespace
{
// A batch of generic animators is shared only from these counts on, enough to pay for handing it over: a
// generic animator's evaluation or write is a fraction of a microsecond, a humanoid's retarget or IK
// several. Each animator is still stepped by exactly one job, which touches only its own records.
const int kEvaluationsToShare = 8;
const int kWritesToShare = 16;
const int kHumanStepsPerJob = 1;

// The least range of a shared batch of generic animators. The range batch sizes its ranges for the
// threads and shrinks the last ones down to this, so a shared batch ends on single animators: a take is
// one compare-and-swap on the batch's line, about one animator's work, while last ranges of four or eight
// left one thread idle for a microsecond or two at the end of each batch. A batch too small to share is
// one range, run at once.
int LeastRange(size_t count, int toShare)
{
    return count < size_t(toShare) ? std::max(int(count), 1) : 1;
}

struct AnimatorRange
{
    Animator* const* animators;
    int (*step)(void*);
};

void StepAnimatorRange(void* context, int begin, int end)
{
    const AnimatorRange& range = *static_cast<const AnimatorRange*>(context);
    for (int i = begin; i < end; ++i)
        range.step(range.animators[i]);
}

// The human animators' step in a few jobs of one group, waited for; inline when there are no workers.
void RunJobGroup(std::vector<Animator*>& animators, int (*job)(void*), int leastPerJob)
{
    AnimatorRange range{animators.data(), job};
    RunJobRanges(GetJobScheduler(), int(animators.size()), leastPerJob, &StepAnimatorRange, &range);
}

// The human animators' step, each job a range of them taken together.
void RunHumanRanges(std::vector<Animator*>& humans, JobRangeFunction step)
{
    RunJobRanges(GetJobScheduler(), int(humans.size()), kHumanStepsPerJob, step, humans.data());
}
} // namespace

// The main thread's part after the writes: transforms tell their listeners, or the kept transforms of a
// skeleton without its own take their nodes' places.
void Animator::FinishWrite(bool noticesSent)
{
    RuntimeSet& runtime = *m_Set;
    if (runtime.pose == nullptr)
    {
        if (!noticesSent)
            GetGameObjectPtr()->GetTransform().SendPendingChanges();
        return;
    }
    if (!runtime.poseReady)
        return;
    for (const auto& [transform, node] : runtime.exposed)
    {
        const kinovel::xform& x = runtime.pose->m_X[uint32_t(node)];
        const kinovel::float4 q = NormalizedRotation(x.q);
        transform->SetPositionAndRotation(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(q.x, q.y, q.z, q.w));
    }
}

// Fields, handlers and references on the main thread: scripts may run (enabled flags, activity, awake
// notices) and even clear the runtime set, so the targets and values are held for the whole write.
void Animator::WriteAnimatedValues()
{
    if (!m_Set->HasAnimatedValues())
        return;
    const std::shared_ptr<AnimatedTargets> bound = m_Set->bound;
    const kinovel::ValueArray& output = *m_Set->output;
    const uint32_t floatCount = std::min(uint32_t(bound->floats.size()), output.m_FloatValues.count);
    const uint32_t idCount = std::min(uint32_t(bound->references.size()), output.m_IntValues.count);
    const std::vector<float> floats(output.m_FloatValues.begin(), output.m_FloatValues.begin() + floatCount);
    const std::vector<int32_t> ids(output.m_IntValues.begin(), output.m_IntValues.begin() + idCount);
    WriteFloatValues(bound->floats.data(), floatCount, floats.data());
    WriteObjectReferenceValues(bound->references.data(), idCount, ids.data());
}

namespace
{
// Clears the writers' roots (noticeRoots) that another root given (roots, every visible animator's, each
// with its father) duplicates, lies in or holds, so no two jobs walk the same transforms.
void KeepOnlyOwnHierarchies(std::vector<std::pair<Transform*, Transform*>>& roots, std::vector<Transform*>& noticeRoots)
{
    const auto byRoot = [](const std::pair<Transform*, Transform*>& a, const std::pair<Transform*, Transform*>& b) {
        return a.first < b.first;
    };
    // The roots mostly come in address order already (the list's order follows their creation).
    if (!std::is_sorted(roots.begin(), roots.end(), byRoot))
        std::sort(roots.begin(), roots.end(), byRoot);
    auto isRoot = [&roots, &byRoot](Transform* t) {
        return std::binary_search(roots.begin(), roots.end(), std::pair<Transform*, Transform*>(t, nullptr), byRoot);
    };
    auto clear = [&noticeRoots](const Transform* root) {
        for (Transform*& own : noticeRoots)
            if (own == root)
                own = nullptr;
    };
    for (size_t i = 1; i < roots.size(); ++i)
        if (roots[i].first == roots[i - 1].first)
            clear(roots[i].first);
    // Every root is looked at, marked or not: one left unmarked (a duplicate, an inactive one) is still
    // written by its own job.
    for (const auto& [own, father] : roots)
        for (Transform* above = father; above != nullptr; above = above->GetParent())
            if (isRoot(above))
            {
                clear(above);
                clear(own);
                break;
            }
}

// A writer's root, which its job may tell of the hierarchy's change: none without a game object, when a
// pose drives the writer (posed) or when its game object is inactive.
Transform* OwnNoticeRoot(GameObject* gameObject, bool posed)
{
    return gameObject != nullptr && !posed && gameObject->IsActive() ? &gameObject->GetTransform() : nullptr;
}

// The lists of an update, kept from one update to the next so that a frame allocates none.
struct UpdateLists
{
    // Marks the lists taken for the life of an update.
    struct Use
    {
        explicit Use(UpdateLists& lists) : kept(lists) { kept.inUse = true; }
        ~Use() { kept.inUse = false; }
        UpdateLists& kept;
    };
    template <class T>
    static std::vector<T>& Cleared(std::vector<T>& list)
    {
        list.clear();
        return list;
    }

    bool inUse = false;
    std::vector<Animator*> listed, ready, visible, humans, writers;
    std::vector<size_t> readyIndex;
    std::vector<uint8_t> marks;
    std::vector<int32_t> eventControllers;
    std::vector<Transform*> noticeRoots;
    std::vector<std::pair<Transform*, Transform*>> roots; // with their fathers
    std::vector<uint8_t> walk;
};
} // namespace

void Animator::UpdateAnimators(std::vector<Animator*>& animators, float deltaTime, float unscaledDeltaTime, bool phaseA,
                               bool phaseB)
{
    // An update started from inside this one (an animator seen again while scripts run) takes lists of
    // its own; the outermost keeps its lists from one update to the next.
    static UpdateLists kept;
    UpdateLists own;
    UpdateLists& lists = kept.inUse ? own : kept;
    const UpdateLists::Use use(lists);
    // Scripts may change the list itself: the update walks the animators as they were at its start.
    std::vector<Animator*>& listed = lists.listed;
    listed.assign(animators.begin(), animators.end());
    if (phaseA)
    {
        // The jobs evaluate every animator whose records are made and that neither records nor plays
        // back, each touching only its own records and the shared constants; the main thread then makes
        // the missing records and steps the recordings and playbacks (which may seek) itself.
        std::vector<uint8_t>& marks = lists.marks;
        marks.assign(listed.size(), 0);
        std::vector<int32_t>& eventControllers = lists.eventControllers;
        eventControllers.assign(listed.size(), 0);
        EvaluationBatch batch{listed.data(), deltaTime, unscaledDeltaTime, marks.data(), eventControllers.data()};
        RunJobRanges(GetJobScheduler(), int(listed.size()), LeastRange(listed.size(), kEvaluationsToShare), &EvaluateRange, &batch);
        std::vector<Animator*>& ready = lists.Cleared(lists.ready);
        std::vector<size_t>& readyIndex = lists.Cleared(lists.readyIndex);
        // Every animator evaluated on the jobs: the ready ones are the whole list, in place.
        const uint8_t common = CommonBits(marks);
        const bool allOnJobs = (common & kEvaluated) != 0;
        bool made = false;
        for (size_t i = 0; i < listed.size() && !allOnJobs; ++i)
        {
            if (marks[i] == kLeftToMain)
            {
                Animator& animator = *listed[i];
                marks[i] = 0;
                const bool making = animator.m_Set == nullptr || animator.m_Set->memory == nullptr;
                if (!animator.IsInitialized())
                    continue;
                made = made || making;
                if (animator.m_RecorderMode != kRecorderNormal)
                    animator.PrepareDeltaTime(animator.m_UpdateMode == kUpdateUnscaledTime ? unscaledDeltaTime : deltaTime);
                animator.EvaluateOne(batch, int(i));
            }
            ready.push_back(listed[i]);
            readyIndex.push_back(i);
        }
        // Scripts may run from here on: each animator is looked at afresh. Until the first handler may
        // have run, what the jobs saw still holds: an animator without events, or of a controller found
        // without them, and an idle root motion step are passed by. Records made here may have changed
        // what the jobs saw of others.
        bool handlersRan = made;
        int32_t quietController = 0;
        Animator* const* readyList = allOnJobs ? listed.data() : ready.data();
        const size_t readyCount = allOnJobs ? listed.size() : ready.size();
        const auto indexOf = [&](size_t k) { return allOnJobs ? k : readyIndex[k]; };
        for (size_t k = 0; k < readyCount; ++k)
        {
            const int32_t controller = eventControllers[indexOf(k)];
            if (!handlersRan && (controller == 0 || controller == quietController))
                continue;
            if (readyList[k]->m_Set != nullptr && readyList[k]->FireEvents(quietController))
                handlersRan = true;
        }
        // With no handler run yet and every step idle, the walk would pass every animator by.
        const bool allIdle = !handlersRan && allOnJobs && (common & kRootMotionIdle) != 0;
        for (size_t k = 0; k < readyCount && !allIdle; ++k)
            if ((handlersRan || (marks[indexOf(k)] & kRootMotionIdle) == 0) && readyList[k]->m_Set != nullptr)
            {
                readyList[k]->ApplyRootMotion();
                handlersRan = true;
            }
    }
    if (phaseB)
    {
        // One walk gives the ready animators, the visible ones (culled ones keep their time but write
        // nothing), the human ones (they write in their own passes) and the writers, and with them what
        // the hierarchies' marks need of each: its root and father, and whether its job may tell it. The
        // jobs read it, each animator on the thread that last had it; from the first animator a job could
        // not read (records to make, a reference to resolve, an activity to work out) the main thread
        // walks on, asking for each animator, its set, its game object and the game object's component
        // list ahead, each once the line that leads to it is at hand.
        std::vector<Animator*>& ready = lists.Cleared(lists.ready);
        std::vector<Animator*>& visible = lists.Cleared(lists.visible);
        std::vector<Animator*>& humans = lists.Cleared(lists.humans);
        std::vector<Animator*>& writers = lists.Cleared(lists.writers);
        std::vector<std::pair<Transform*, Transform*>>& roots = lists.Cleared(lists.roots);
        std::vector<Transform*>& noticeRoots = lists.Cleared(lists.noticeRoots);
        std::vector<uint8_t>& walk = lists.walk;
        walk.resize(listed.size());
        roots.resize(listed.size());
        noticeRoots.resize(listed.size());
        WalkBatch read{listed.data(), walk.data(), roots.data(), noticeRoots.data()};
        RunJobRanges(GetJobScheduler(), int(listed.size()), LeastRange(listed.size(), kWritesToShare), &ReadForWriteRange, &read);
        size_t i = 0;
        if ((CommonBits(walk) & kWalkPlain) != 0)
        {
            // Every animator ready, visible, generic and rooted: each list is the whole list.
            ready.assign(listed.begin(), listed.end());
            visible.assign(listed.begin(), listed.end());
            writers.assign(listed.begin(), listed.end());
            i = listed.size();
        }
        else
        {
            // The roots kept in place, in the order of the list (never ahead of the entry read).
            size_t rootCount = 0, noticeCount = 0;
            for (; i < listed.size() && walk[i] != 0; ++i)
            {
                const uint8_t flags = walk[i];
                Animator* animator = listed[i];
                ready.push_back(animator);
                if ((flags & kWalkVisible) == 0)
                    continue;
                visible.push_back(animator);
                const bool human = (flags & kWalkHuman) != 0;
                if (human)
                {
                    animator->m_Set->ikNeeded = animator->m_Set->writeNeeded = true;
                    humans.push_back(animator);
                }
                else
                    writers.push_back(animator);
                if (roots[i].first != nullptr)
                    roots[rootCount++] = roots[i];
                if (!human)
                    noticeRoots[noticeCount++] = noticeRoots[i];
            }
            roots.resize(rootCount);
            noticeRoots.resize(noticeCount);
        }
        for (; i < listed.size(); ++i)
        {
            if (i + kListPrefetchAhead < listed.size())
                __builtin_prefetch(&listed[i + kListPrefetchAhead]->m_Set);
            if (i + kListPrefetchAhead / 2 < listed.size())
            {
                const Animator& later = *listed[i + kListPrefetchAhead / 2];
                if (const RuntimeSet* set = later.m_Set)
                    __builtin_prefetch(set);
                if (!later.m_GameObject.IsMarked() && !later.m_GameObject.IsNull())
                    __builtin_prefetch(later.m_GameObject.Get());
            }
            if (i + kListPrefetchAhead / 4 < listed.size())
                if (const LazyPtr<GameObject>& later = listed[i + kListPrefetchAhead / 4]->m_GameObject; !later.IsMarked() && !later.IsNull())
                    __builtin_prefetch(later.Get()->GetComponentContainerInternal().data());
            Animator* animator = listed[i];
            if (!animator->IsInitialized())
                continue;
            ready.push_back(animator);
            if (animator->m_Set == nullptr || !animator->m_Visible)
                continue;
            visible.push_back(animator);
            RuntimeSet& set = *animator->m_Set;
            const bool human = set.human != nullptr;
            if (human)
            {
                set.ikNeeded = set.writeNeeded = true;
                humans.push_back(animator);
            }
            else
                writers.push_back(animator);
            GameObject* gameObject = animator->GetGameObjectPtr();
            Transform* root = gameObject != nullptr ? &gameObject->GetTransform() : nullptr;
            if (root != nullptr)
                roots.emplace_back(root, root->GetParent());
            if (!human)
                noticeRoots.push_back(OwnNoticeRoot(gameObject, set.pose != nullptr));
        }
        if (!humans.empty())
        {
            RunHumanRanges(humans, &RetargetRange);
            RunHumanRanges(humans, &IKRange);
            RunJobGroup(humans, &WriteJob, kHumanStepsPerJob);
            RunIKLayers(humans, visible);
            // Scripts ran: the writers are those still visible and not human, and their hierarchies are
            // looked at afresh.
            writers.clear();
            for (Animator* animator : visible)
                if (animator->m_Set->human == nullptr)
                    writers.push_back(animator);
            MarkOwnHierarchies(visible, writers, noticeRoots);
        }
        else
            KeepOnlyOwnHierarchies(roots, noticeRoots);
        std::vector<uint8_t>& noticesSent = lists.marks;
        noticesSent.assign(writers.size(), 0);
        WriteBatch batch{writers.data(), noticeRoots.data(), noticesSent.data()};
        RunJobRanges(GetJobScheduler(), int(writers.size()), LeastRange(writers.size(), kWritesToShare), &WriteRange, &batch);
        // Every animator ready, visible, and a writer its job left nothing to: nothing is left here.
        const bool nothingLeft = (CommonBits(noticesSent) & kNothingLeft) != 0 && ready.size() == writers.size();
        if (!nothingLeft)
        {
            // Scripts may run from the first writer the main thread finishes; up to it what the jobs saw
            // holds, and a writer its job left nothing to is passed by, here and for the recording.
            bool scriptsMayRun = false;
            size_t next = 0; // the next writer, in the order of visible
            for (Animator* animator : visible)
            {
                const uint8_t mark = next < writers.size() && writers[next] == animator ? noticesSent[next++] : 0;
                if (mark == kNothingLeft && !scriptsMayRun)
                    continue;
                if (animator->m_Set != nullptr && animator->GetGameObjectPtr() != nullptr && animator->GetGameObjectPtr()->IsActive())
                {
                    scriptsMayRun = true;
                    animator->FinishWrite(mark != 0);
                    if (deltaTime != 0 && animator->m_Set->firstEval)
                        animator->m_Set->firstEval = false;
                    animator->WriteAnimatedValues();
                }
            }
            next = 0;
            for (Animator* animator : ready)
            {
                const uint8_t mark = next < writers.size() && writers[next] == animator ? noticesSent[next++] : 0;
                if (mark == kNothingLeft && !scriptsMayRun)
                    continue;
                if (animator->m_Set != nullptr && animator->m_RecorderMode == kRecorderRecording && animator->m_Speed >= 0)
                    animator->m_Recorder.Record(animator->m_Set->deltaTime, animator->MemoryView());
            }
        }
    }
}

// Which generic animators may tell their transforms of the write on the write's job (per writer its
// root, or null): active ones whose hierarchy holds no other writing animator's, nor lies in one, so no
// two jobs walk the same transforms.
void Animator::MarkOwnHierarchies(const std::vector<Animator*>& visible, const std::vector<Animator*>& writers,
                                  std::vector<Transform*>& noticeRoots)
{
    std::vector<std::pair<Transform*, Transform*>> roots;
    roots.reserve(visible.size());
    noticeRoots.assign(writers.size(), nullptr);
    // One walk: the writers come in the order of visible, and each game object is looked at once.
    size_t next = 0;
    for (size_t i = 0; i < visible.size(); ++i)
    {
        // Each game object, then its component list, is asked for a few animators ahead.
        if (i + kListPrefetchAhead < visible.size())
            if (const LazyPtr<GameObject>& later = visible[i + kListPrefetchAhead]->m_GameObject; !later.IsMarked() && !later.IsNull())
                __builtin_prefetch(later.Get());
        if (i + kListPrefetchAhead / 2 < visible.size())
            if (const LazyPtr<GameObject>& later = visible[i + kListPrefetchAhead / 2]->m_GameObject; !later.IsMarked() && !later.IsNull())
                __builtin_prefetch(later.Get()->GetComponentContainerInternal().data());
        Animator* animator = visible[i];
        const bool writer = next < writers.size() && writers[next] == animator;
        GameObject* gameObject = animator->GetGameObjectPtr();
        if (gameObject != nullptr)
        {
            Transform& root = gameObject->GetTransform();
            roots.emplace_back(&root, root.GetParent());
            if (writer)
                noticeRoots[next] = OwnNoticeRoot(gameObject, animator->m_Set->pose != nullptr);
        }
        if (writer)
            ++next;
    }
    KeepOnlyOwnHierarchies(roots, noticeRoots);
}

// The step's delta; played back, only what the last seek left (a recording run backwards seeks first).
void Animator::PrepareDeltaTime(float deltaTime)
{
    m_Set->deltaTime = deltaTime * m_Speed;
    const bool backwards = m_RecorderMode == kRecorderRecording && m_Speed < 0;
    if (backwards)
        SetPlaybackTime(m_Recorder.CursorTime() + deltaTime * m_Speed);
    if ((m_RecorderMode == kRecorderPlayback || backwards) && m_Set != nullptr)
    {
        m_Set->deltaTime = m_PlaybackDelta;
        m_PlaybackDelta = 0;
    }
}

void Animator::RunIKLayers(std::vector<Animator*>& humans, std::vector<Animator*>& visible)
{
    uint32_t layers = 0;
    for (Animator* animator : visible)
        layers = std::max(layers, uint32_t(animator->m_Controller->GetAsset()->m_LayerArray.count));
    for (uint32_t i = 0; i < layers; ++i)
    {
        // Scripts run here: each animator is looked at afresh, and one left without its records sits out.
        std::vector<Animator*> passing;
        for (Animator* animator : humans)
        {
            if (animator->m_Set == nullptr || animator->m_Set->human == nullptr)
                continue;
            const kinovel::ControllerConstant& controller = *animator->m_Controller->GetAsset();
            if (i >= controller.m_LayerArray.count || !controller.m_LayerArray[i]->m_IKPass)
                continue;
            GameObject& gameObject = animator->GetGameObject();
            if (gameObject.WillHandleMessage(kOnAnimatorIK))
            {
                MessageData data;
                data.SetInt(int(i));
                gameObject.SendMessageAny(kOnAnimatorIK, data);
            }
            if (animator->m_Set != nullptr && animator->m_Set->human != nullptr)
            {
                animator->m_Set->ikNeeded = animator->m_Set->writeNeeded = true;
                passing.push_back(animator);
            }
        }
        RunHumanRanges(passing, &IKRange);
        RunJobGroup(passing, &WriteJob, kHumanStepsPerJob);
    }
    // The ones a script cleared meanwhile drop out of the write that follows.
    visible.erase(std::remove_if(visible.begin(), visible.end(), [](Animator* a) { return a->m_Set == nullptr; }), visible.end());
}

bool Animator::FireEvents(int32_t& quietController)
{
    // A controller none of whose clips has events is known as such for the rest of the frame's events
    // (until a handler runs), so its animators' clip infos, written on the jobs, are not read here.
    if (!m_FireEvents || (quietController != 0 && m_Controller.GetInstanceID() == quietController))
        return false;
    RuntimeAnimatorController* controller = m_Controller;
    if (controller == nullptr)
        return false;
    const std::vector<PPtr<AnimationClip>>* kept = controller->GetKeptAnimationClips();
    if (kept != nullptr && std::none_of(kept->begin(), kept->end(), [](const PPtr<AnimationClip>& c) {
            const AnimationClip* clip = c;
            return clip != nullptr && clip->HasEvents();
        }))
    {
        quietController = m_Controller.GetInstanceID();
        return false;
    }
    if (m_Set->workspace->m_ClipInfoCount == 0)
        return false;
    // Most clips carry no events: look first in the controller's own list (or the animator's copy of
    // one worked out), and copy it, since a handler may change the controller or step this animator
    // again, only when one will fire.
    if (kept == nullptr)
    {
        controller->GetAnimationClips(m_EventClipLookup);
        kept = &m_EventClipLookup;
    }
    const std::vector<PPtr<AnimationClip>>& lookup = *kept;
    bool any = false;
    for (uint32_t i = 0; i < m_Set->workspace->m_ClipInfoCount && !any; ++i)
    {
        const int32_t index = m_Set->workspace->m_ClipInfos[i].m_ClipIndex;
        AnimationClip* clip = index >= 0 && size_t(index) < lookup.size() ? static_cast<AnimationClip*>(lookup[size_t(index)]) : nullptr;
        any = clip != nullptr && clip->HasEvents();
    }
    if (!any)
        return false;
    quietController = 0; // handlers may change any clip's events
    const std::vector<PPtr<AnimationClip>> clips = lookup;
    for (uint32_t i = 0; m_Set != nullptr && i < m_Set->workspace->m_ClipInfoCount; ++i)
    {
        // A handler may clear the runtime set (and with it this list).
        const kinovel::ClipInfo info = m_Set->workspace->m_ClipInfos[i];
        if (info.m_ClipIndex < 0 || size_t(info.m_ClipIndex) >= clips.size())
            continue;
        AnimationClip* clip = clips[size_t(info.m_ClipIndex)];
        if (clip == nullptr || !clip->HasEvents())
            continue;
        if (info.m_Reverse)
            clip->FireAnimationEvents(info.m_Time, info.m_PreviousTime, *this);
        else
            clip->FireAnimationEvents(info.m_PreviousTime, info.m_Time, *this);
    }
    return true;
}

void Animator::ApplyRootMotion()
{
    GameObject& gameObject = GetGameObject();
    const kinovel::AvatarConstant* avatar = m_Set->avatar;
    const bool possible = avatar != nullptr && (avatar->IsHuman() || avatar->m_RootMotionBoneIndex != -1);
    if (gameObject.WillHandleMessage(kOnAnimatorMove))
    {
        MessageData data;
        gameObject.SendMessageAny(kOnAnimatorMove, data);
    }
    else if (possible && m_ApplyRootMotion)
    {
        const kinovel::float4 q = NormalizedRotation(m_Set->avatarX.q);
        const kinovel::MotionOutput* motion = m_Set->records != nullptr ? m_Set->records->output->m_MotionOutput : nullptr;
        AnimatorRootMotion record{m_DeltaPosition, Quaternionf(q.x, q.y, q.z, q.w), motion != nullptr ? motion->m_GravityWeight : 0.0f, 0};
        MessageData data;
        data.SetObject(reinterpret_cast<Object*>(&record), kMessageParamInternal2);
        gameObject.SendMessageAny(kOnAnimatorMoveBuiltin, data);
        if (!record.handled && m_Set != nullptr)
        {
            const kinovel::float4& t = m_Set->avatarX.t;
            gameObject.GetTransform().SetPositionAndRotation(Vector3f(t.x, t.y, t.z), record.rotation);
        }
    }
    // The root placement follows wherever the transform went. Without an avatar only a recording keeps
    // it (a new avatar makes the runtime set afresh).
    if (m_Set != nullptr && (m_Set->avatar != nullptr || m_RecorderMode != kRecorderNormal))
    {
        const kinovel::xform world = WorldPlacement(gameObject.GetTransform());
        m_Set->avatarX.t = world.t;
        m_Set->avatarX.q = world.q;
    }
}
