#pragma once

// The batches the animators' update hands its jobs, and the marks they report: shared by the evaluation
// and write steps (AnimatorEvaluation.cpp) and the update of the list (AnimatorUpdate.cpp).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimatorRuntimeSet.h"

namespace animator_detail
{
// How many animators ahead the main thread's walks over the list ask for an animator's lines.
constexpr size_t kListPrefetchAhead = 8;

// What the evaluation's job reports of an animator of the list.
enum : uint8_t
{
    kEvaluated = 1,
    // Its root motion step would do nothing, as the job saw it.
    kRootMotionIdle = 2,
    // Not ready on the job, or recording or playing back: the main thread's, after the batch.
    kLeftToMain = 4
};

// The bits every mark of the list has (all bits for none).
inline uint8_t CommonBits(const std::vector<uint8_t>& marks)
{
    uint8_t common = 0xff;
    for (const uint8_t mark : marks)
        common &= mark;
    return common;
}

// What the write's job reports of a writer: its notices sent, and with them nothing left for the main
// thread's part after the write (no skeleton pose, first evaluation, animated value or recording).
enum : uint8_t
{
    kNoticesSent = 1,
    kNothingLeft = 2
};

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
} // namespace animator_detail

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

// Per animator of the list its entry's flags, its root with the root's father, and its root where its job
// may tell it (else null), each in an array of the list's length.
struct Animator::WalkBatch
{
    Animator* const* animators;
    uint8_t* flags;
    std::pair<Transform*, Transform*>* roots;
    Transform** noticeRoots;
};
