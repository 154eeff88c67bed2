#pragma once

// The animator's per-instance records of its controller, shared by the sources that step and query them.

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorHuman.h"
#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/ObjectModel/Transform.h"

// The animator's per-instance records of its controller, all from its allocator.
struct alignas(64) Animator::RuntimeSet
{
    // The pointers and marks the main thread reads of every animator each update come first, in the
    // set's first line; the jobs' own pointers follow in the next.
    kinovel::ControllerMemory* memory = nullptr;
    kinovel::ControllerClipBindings* bindings = nullptr; // the controller's
    AnimatorAvatarRecords* records = nullptr;             // an avatar with root motion's records
    AnimatorAvatarRecords* human = nullptr;               // the same for a human avatar
    const kinovel::AvatarConstant* avatar = nullptr;      // null without an avatar
    // Without transforms of its own the skeleton is posed here (global after a write).
    kinovel::SkeletonPose* pose = nullptr;
    bool firstEval = true;
    bool poseReady = false;
    // A human's pass and write still to run this update (a generic animator writes once, in the last batch).
    bool ikNeeded = false, writeNeeded = false;
    bool rectTransformBound = false; // transforms are then written through their setters' thresholds
    kinovel::ControllerWorkspace* workspace = nullptr;
    kinovel::ValueArray* output = nullptr;
    kinovel::ValueArray* defaults = nullptr;
    // The step's delta, stored by the evaluation's job every update: off the first line, which the main
    // thread reads of every animator, so that line is not taken from the job's core each frame.
    float deltaTime = 0;
    // Every record below made from here lies in a few blocks side by side, not scattered over the heap:
    // an update walks them all, and the blocks go with the set.
    kinovel::memory::ChainedAllocator arena{kRecordBlockSize};
    static constexpr size_t kRecordBlockSize = 8192;
    std::vector<kinovel::ClipMemory*> clipMemories;
    std::vector<kinovel::GotoStateInfo> requests;
    // Per transform binding its transform (null when unbound), per float and object-reference binding its
    // target; shared with a write-back under way, which a script may outlast the set.
    std::shared_ptr<AnimatedTargets> bound = std::make_shared<AnimatedTargets>();
    // The bindings that write a position, each with its position value's index, in binding order: they
    // touch nothing the others read, so a write without thresholds does them first, in a loop of their own.
    std::vector<std::pair<uint32_t, uint32_t>> positionWrites;
    std::vector<uint32_t> otherWrites; // the rest of the bindings, in order
    // Per transform binding what the write reads, in one array: the output value's index times 4 plus
    // its kind (animator_detail::kWritePosition, kWriteRotation, kWriteScale; 0 writes nothing).
    std::vector<uint32_t> transformWrites;
    std::vector<int32_t> rootMotionBindings; // per root-motion skeleton node three value indices, -1 for none
    kinovel::xform avatarX;                  // where the game object's transform is
    // Without transforms of its own: per transform binding its skeleton node (-1 for none) and the
    // transforms that were kept, with their nodes.
    std::vector<int32_t> nodes;
    std::vector<std::pair<Transform*, int32_t>> exposed;

    // Whether the write-back has float or object-reference targets. The counts sit in the controller's
    // bindings, one line for all its animators; most have neither.
    bool HasAnimatedValues() const
    {
        return (bindings->m_FloatBindingCount != 0 || bindings->m_PPtrBindingCount != 0) &&
               (!bound->floats.empty() || !bound->references.empty());
    }
};

namespace animator_detail
{
constexpr uint32_t kWritePosition = 1, kWriteRotation = 2, kWriteScale = 3;

inline kinovel::xform WorldPlacement(const Transform& transform)
{
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    const Vector3f scale = transform.GetWorldScaleLossy();
    return {{position.x, position.y, position.z, 0}, {rotation.x, rotation.y, rotation.z, rotation.w}, {scale.x, scale.y, scale.z, 1}};
}

// A rotation normalised, or the identity when it has (almost) no length.
inline kinovel::float4 NormalizedRotation(const kinovel::float4& q)
{
    const float length = std::sqrt(kinovel::Dot4(q, q));
    if (!(length >= 1e-5f))
        return {0, 0, 0, 1};
    return q * (1 / length);
}
} // namespace animator_detail
