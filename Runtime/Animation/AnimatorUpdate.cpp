// The animators' update of a list: the hand-over to jobs, the walks of the main thread, events and root
// motion, and the hierarchies each write may tell.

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
} // namespace

// The lists of an update, kept from one to the next.
struct Animator::UpdateLists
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

// The jobs evaluate every animator whose records are made and that neither records nor plays back, each
// touching only its own records and the shared constants; the main thread then makes the missing records
// and steps the recordings and playbacks (which may seek) itself. The bits all marks share, and whether
// records were made here.
void Animator::EvaluateListed(UpdateLists& lists, float deltaTime, float unscaledDeltaTime, uint8_t& common, bool& made)
{
    std::vector<Animator*>& listed = lists.listed;
    std::vector<uint8_t>& marks = lists.marks;
    marks.assign(listed.size(), 0);
    std::vector<int32_t>& eventControllers = lists.eventControllers;
    eventControllers.assign(listed.size(), 0);
    EvaluationBatch batch{listed.data(), deltaTime, unscaledDeltaTime, marks.data(), eventControllers.data()};
    RunJobRanges(GetJobScheduler(), int(listed.size()), LeastRange(listed.size(), kEvaluationsToShare), &EvaluateRange, &batch);
    std::vector<Animator*>& ready = lists.Cleared(lists.ready);
    std::vector<size_t>& readyIndex = lists.Cleared(lists.readyIndex);
    // Every animator evaluated on the jobs: the ready ones are the whole list, in place.
    common = CommonBits(marks);
    const bool allOnJobs = (common & kEvaluated) != 0;
    made = false;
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
}

// Scripts may run from here on: each animator is looked at afresh. Until the first handler may have run,
// what the jobs saw still holds: an animator without events, or of a controller found without them, and
// an idle root motion step are passed by. Records made in the evaluation may have changed what the jobs
// saw of others.
void Animator::FireEventsAndMoveRoots(UpdateLists& lists, uint8_t common, bool made)
{
    const std::vector<Animator*>& listed = lists.listed;
    const std::vector<uint8_t>& marks = lists.marks;
    const bool allOnJobs = (common & kEvaluated) != 0;
    bool handlersRan = made;
    int32_t quietController = 0;
    Animator* const* readyList = allOnJobs ? listed.data() : lists.ready.data();
    const size_t readyCount = allOnJobs ? listed.size() : lists.ready.size();
    const auto indexOf = [&](size_t k) { return allOnJobs ? k : lists.readyIndex[k]; };
    for (size_t k = 0; k < readyCount; ++k)
    {
        const int32_t controller = lists.eventControllers[indexOf(k)];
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

// One walk gives the ready animators, the visible ones (culled ones keep their time but write nothing),
// the human ones (they write in their own passes) and the writers, and with them what the hierarchies'
// marks need of each: its root and father, and whether its job may tell it. The jobs read it, each
// animator on the thread that last had it; from the first animator a job could not read (records to
// make, a reference to resolve, an activity to work out) the main thread walks on (WalkOnMain).
void Animator::SortForWrite(UpdateLists& lists)
{
    std::vector<Animator*>& listed = lists.listed;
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
    if ((CommonBits(walk) & kWalkPlain) != 0)
    {
        // Every animator ready, visible, generic and rooted: each list is the whole list.
        ready.assign(listed.begin(), listed.end());
        visible.assign(listed.begin(), listed.end());
        writers.assign(listed.begin(), listed.end());
        return;
    }
    // The roots kept in place, in the order of the list (never ahead of the entry read).
    size_t i = 0, rootCount = 0, noticeCount = 0;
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
    WalkOnMain(lists, i);
}

// The walk on from the animator at `from`, asking for each animator, its set, its game object and the game
// object's component list ahead, each once the line that leads to it is at hand.
void Animator::WalkOnMain(UpdateLists& lists, size_t from)
{
    std::vector<Animator*>& listed = lists.listed;
    for (size_t i = from; i < listed.size(); ++i)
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
        lists.ready.push_back(animator);
        if (animator->m_Set == nullptr || !animator->m_Visible)
            continue;
        lists.visible.push_back(animator);
        RuntimeSet& set = *animator->m_Set;
        const bool human = set.human != nullptr;
        if (human)
        {
            set.ikNeeded = set.writeNeeded = true;
            lists.humans.push_back(animator);
        }
        else
            lists.writers.push_back(animator);
        GameObject* gameObject = animator->GetGameObjectPtr();
        Transform* root = gameObject != nullptr ? &gameObject->GetTransform() : nullptr;
        if (root != nullptr)
            lists.roots.emplace_back(root, root->GetParent());
        if (!human)
            lists.noticeRoots.push_back(OwnNoticeRoot(gameObject, set.pose != nullptr));
    }
}

// The human animators' steps and IK passes; then (scripts ran) the writers are those still visible and
// not human, and their hierarchies are looked at afresh. Without humans, the hierarchies the walk found.
void Animator::StepHumans(UpdateLists& lists)
{
    std::vector<Animator*>& humans = lists.humans;
    if (humans.empty())
    {
        KeepOnlyOwnHierarchies(lists.roots, lists.noticeRoots);
        return;
    }
    RunHumanRanges(humans, &RetargetRange);
    RunHumanRanges(humans, &IKRange);
    RunJobGroup(humans, &WriteJob, kHumanStepsPerJob);
    RunIKLayers(humans, lists.visible);
    lists.writers.clear();
    for (Animator* animator : lists.visible)
        if (animator->m_Set->human == nullptr)
            lists.writers.push_back(animator);
    MarkOwnHierarchies(lists.visible, lists.writers, lists.noticeRoots);
}

// The writers' values on the jobs, then on the main thread what the jobs left: the writes' ends and the
// recordings.
void Animator::WriteAndRecord(UpdateLists& lists, float deltaTime)
{
    std::vector<Animator*>& writers = lists.writers;
    std::vector<uint8_t>& noticesSent = lists.marks;
    noticesSent.assign(writers.size(), 0);
    WriteBatch batch{writers.data(), lists.noticeRoots.data(), noticesSent.data()};
    RunJobRanges(GetJobScheduler(), int(writers.size()), LeastRange(writers.size(), kWritesToShare), &WriteRange, &batch);
    // Every animator ready, visible, and a writer its job left nothing to: nothing is left here.
    const bool nothingLeft = (CommonBits(noticesSent) & kNothingLeft) != 0 && lists.ready.size() == writers.size();
    if (nothingLeft)
        return;
    // Scripts may run from the first writer the main thread finishes; up to it what the jobs saw holds, and
    // a writer its job left nothing to is passed by, here and for the recording.
    bool scriptsMayRun = false;
    size_t next = 0; // the next writer, in the order of visible
    for (Animator* animator : lists.visible)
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
    for (Animator* animator : lists.ready)
    {
        const uint8_t mark = next < writers.size() && writers[next] == animator ? noticesSent[next++] : 0;
        if (mark == kNothingLeft && !scriptsMayRun)
            continue;
        if (animator->m_Set != nullptr && animator->m_RecorderMode == kRecorderRecording && animator->m_Speed >= 0)
            animator->m_Recorder.Record(animator->m_Set->deltaTime, animator->MemoryView());
    }
}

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
    lists.listed.assign(animators.begin(), animators.end());
    if (phaseA)
    {
        uint8_t common = 0;
        bool made = false;
        EvaluateListed(lists, deltaTime, unscaledDeltaTime, common, made);
        FireEventsAndMoveRoots(lists, common, made);
    }
    if (phaseB)
    {
        SortForWrite(lists);
        StepHumans(lists);
        WriteAndRecord(lists, deltaTime);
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
