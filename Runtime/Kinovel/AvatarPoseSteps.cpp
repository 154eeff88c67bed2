/*
 * Runs the humanoid part of an avatar's evaluation in three steps that must follow one another:
 * retarget, IK, and the carry of the human skeleton's pose into the avatar's. The retarget leaves
 * the human pose and its goals placed and a body pose in the workspace, IK adjusts that body pose,
 * and the last step twists a copy and writes it over the avatar's nodes. Each step works on
 * batches of up to eight entries, and the single-avatar functions pass a batch of one through the
 * same code. Two further functions move skeleton poses to and from value arrays.
 */
#include "Runtime/Kinovel/AvatarPoseSteps.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Kinovel/AxesLanes.h"
#include "Runtime/Kinovel/ControllerConstant.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanLanes.h"
#include "Runtime/Kinovel/HumanPoseOps.h"
#include "Runtime/Kinovel/HumanRetarget.h"
#include "Runtime/Kinovel/LaneGroups.h"
#include "Runtime/Kinovel/KinovelAllocator.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/ValueArray.h"

namespace kinovel
{
namespace
{
// Covers what the three steps share. The skeleton pose output is not part of it, so AfterIKBatch
// tests that itself.
bool HumanReady(const AvatarConstant& avatar, const AvatarOutput& output, const AvatarWorkspace& workspace)
{
    return avatar.IsHuman() && output.m_HumanPoseOutput != nullptr && output.m_HumanPoseBaseOutput != nullptr &&
           workspace.m_BodySkeletonPoseWs != nullptr && workspace.m_BodySkeletonPoseWsA != nullptr &&
           workspace.m_BodySkeletonPoseWsB != nullptr;
}

// The turn about the vertical between two rotations, 0 to pi.
float YawBetween(const float4& from, const float4& to)
{
    // The rotation left over after undoing the first one. Its x and z parts are ignored below,
    // which leaves the turn about y.
    const float4 d = QuatMul(QuatConj(from), to);
    // Taking absolute values makes q and -q, the same rotation, give the same angle. A quarter
    // turn has y = w = 0.707, so the result is 2 * atan2(0.707, 0.707) = pi / 2.
    return std::fabs(2 * std::atan2(std::fabs(d.y), std::fabs(d.w)));
}
} // namespace

// Expects a ready human and a goal the retarget has already placed. It sets both weights of the
// goal to 1 even when the foot is not stabilized, which is what makes the IK step solve for it.
void AvatarStabilizeFoot(int32_t foot, const AvatarConstant& avatar, const AvatarInput& input, const AvatarMemory& memory,
                         const AvatarWorkspace& workspace, AvatarOutput& output)
{
    const Human& human = *avatar.m_Human;
    HumanPose& pose = *output.m_HumanPoseOutput;
    HumanGoal& goal = pose.m_GoalArray[foot];
    goal.m_WeightT = 1;
    goal.m_WeightR = 1;
    // On the first evaluation no earlier IK step has stored a foot to hold on to.
    if (input.m_StabilizeFeet && !memory.m_FirstEval)
    {
        const xform& kept = foot == human::kLeftFootGoal ? memory.m_LeftFootX : memory.m_RightFootX;
        // Height is left out: a foot that moves straight up or down has a displacement of 0.
        const float dx = goal.m_X.t.x - kept.t.x, dz = goal.m_X.t.z - kept.t.z;
        const float displacement = std::sqrt(dx * dx + dz * dz);
        const float turn = YawBetween(kept.q, goal.m_X.q);
        const float movement = foot == human::kLeftFootGoal ? workspace.m_FeetMeasure.x : workspace.m_FeetMeasure.z;
        // Planted: stays where it was kept; free (a wide turn, or the clip moving it): stays at its goal;
        // in between: halfway.
        float pull = 0.5f;
        // The angles are 100 and 10 degrees in radians. The free case is tested first and wins
        // over a small displacement. A foot 0.05 away, turned by 0.1, with a movement of 0.02 gets
        // 1; at a distance of 0.3 it gets 0.5.
        if (turn > 1.7453293f || movement >= 0.1f)
            pull = 0;
        else if (displacement < 0.1f && turn < 0.17453292f)
            pull = 1;
        if (pull > 0)
        {
            goal.m_X.t = goal.m_X.t + (kept.t - goal.m_X.t) * pull;
            // Of q and -q the one nearer the goal is taken, so the blend goes the short way round.
            // The blend is linear and shortens the quaternion, hence the normalizing.
            const float4 q = Dot4(goal.m_X.q, kept.q) < 0 ? kept.q * -1.0f : kept.q;
            goal.m_X.q = QuatNormalize(goal.m_X.q + (q - goal.m_X.q) * pull);
        }
    }
    // Moves the feet apart along the body's own x axis. A spacing of 0.1 at scale 1 shifts the
    // left foot by -0.1 and the right by 0.1; the default spacing of 0 shifts neither.
    const float side = (foot == human::kLeftFootGoal ? -1.0f : 1.0f) * human.m_FeetSpacing * human.m_Scale;
    goal.m_X.t = goal.m_X.t + QuatRotate(pose.m_RootX.q, {side, 0, 0, 0});
    goal.m_X.t.w = 0;
}

// Works out once which nodes AfterIKBatch has to copy: the avatar nodes that need their rest
// xform, and the stretches of human nodes that land on consecutive avatar nodes. Returns null when
// the avatar does not suit or memory runs out; the step then falls back to whole copies. The
// result belongs to the caller and goes back through DestroyAvatarCarry with the same allocator.
AvatarCarry* CreateAvatarCarry(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    if (!avatar.IsHuman() || avatar.m_AvatarSkeleton.IsNull() || avatar.m_AvatarSkeletonPose.IsNull() || avatar.m_Human->m_Skeleton.IsNull())
        return nullptr;
    const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    const uint32_t nodes = skeleton.NodeCount(), humanNodes = avatar.m_Human->m_Skeleton->NodeCount();
    const int32_t* index = avatar.m_HumanSkeletonIndexArray.begin();
    if (humanNodes == 0 || avatar.m_HumanSkeletonIndexArray.count < humanNodes || index[0] < 0)
        return nullptr;
    // Counts the runs first so that the array can be allocated at its exact size.
    uint32_t runs = 0;
    for (uint32_t i = 0; i < humanNodes; ++i)
    {
        if (index[i] >= int32_t(nodes))
            return nullptr;
        // The test for a negative predecessor matters when -1 is followed by 0: the values are
        // consecutive, yet a new run has to start. The indices 2, 3, 4, -1, 7, 8 make two runs.
        if (index[i] >= 0 && (i == 0 || index[i] != index[i - 1] + 1 || index[i - 1] < 0))
            ++runs;
    }
    BlobArray<uint8_t> rest; // 1: the node takes its rest xform
    if (!memory::AllocateArray(rest, nodes, allocator))
        return nullptr;
    std::fill_n(rest.begin(), nodes, uint8_t(1));
    // Nodes that receive a human node are overwritten at the end and need no rest xform.
    for (uint32_t i = 0; i < humanNodes; ++i)
        if (index[i] >= 0)
            rest[uint32_t(index[i])] = 0;
    // The nodes from the human's root up to the avatar's root are marked again, even if they are
    // overwritten later, because their global xforms are computed before that. Leaving them out
    // would feed the chain stale values.
    for (int32_t j = index[0]; j != -1; j = skeleton.m_Node[uint32_t(j)].m_ParentId)
        rest[uint32_t(j)] = 1;
    // Keeps the copy inside the rest pose if that has fewer entries than the skeleton.
    const uint32_t restPose = std::min(nodes, avatar.m_AvatarSkeletonPose->m_X.count);
    const uint32_t restCount = uint32_t(std::count(rest.begin(), rest.begin() + restPose, uint8_t(1)));
    auto* carry = memory::New<AvatarCarry>(allocator);
    // Either array may be missing when this fails. DestroyAvatarCarry also accepts a null carry,
    // so one path serves each failure.
    if (carry == nullptr || !memory::AllocateArray(carry->restNodes, restCount, allocator) ||
        !memory::AllocateArray(carry->runs, runs, allocator))
    {
        memory::FreeArray(rest, allocator);
        DestroyAvatarCarry(carry, allocator);
        return nullptr;
    }
    // CarryOf compares these two fields to tell whether the plan belongs to the avatar and pose at
    // hand.
    carry->avatar = &avatar;
    carry->nodeCount = nodes;
    uint32_t taken = 0;
    for (uint32_t j = 0; j < restPose; ++j)
        if (rest[j] != 0)
            carry->restNodes[taken++] = j;
    memory::FreeArray(rest, allocator);
    uint32_t run = 0;
    for (uint32_t i = 0; i < humanNodes; ++i)
    {
        if (index[i] < 0)
            continue;
        // The exact opposite of the condition used for counting, so the number of runs written
        // equals the number allocated. Change both together. For 2, 3, 4, -1, 7, 8 the runs are
        // {0, 2, 3} and {4, 7, 2}: from, to, count.
        if (run > 0 && i > 0 && index[i - 1] >= 0 && index[i] == index[i - 1] + 1)
            ++carry->runs[run - 1].count;
        else
            carry->runs[run++] = {i, uint32_t(index[i]), 1};
    }
    return carry;
}

void DestroyAvatarCarry(AvatarCarry* carry, memory::Allocator& allocator)
{
    if (carry == nullptr)
        return;
    // The arrays go first, since the carry holds the references to them.
    memory::FreeArray(carry->restNodes, allocator);
    memory::FreeArray(carry->runs, allocator);
    memory::Delete(allocator, carry);
}

namespace
{
// Sizes the stack arrays of the batch functions, so none of them may be given more entries than
// this. InBatches does the splitting.
constexpr uint32_t kBatch = 8;

// Collects the entries that are ready, retargets them together, then stabilizes their feet.
// Entries without a controller or without the needed buffers are passed over and keep their
// outputs.
void RetargetBatch(const AvatarStepEntry* e, uint32_t n)
{
    HumanRetargetEntry retargets[kBatch]{};
    uint32_t placed[kBatch];
    uint32_t count = 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        const AvatarStepEntry& a = e[k];
        if (a.controller == nullptr || !HumanReady(*a.avatar, *a.output, *a.workspace))
            continue;
        HumanPose& first = *a.output->m_HumanPoseBaseOutput;
        HumanPose& second = *a.output->m_HumanPoseOutput;
        // Stays null unless the controller has at least two layers, the workspace has a spare
        // pose, and the layers do not affect the mass center.
        const HumanPose* muscles = nullptr;
        if (a.input->m_LayersAffectMassCenter)
            HumanPoseCopy(first, second);
        else if (a.controller->m_LayerArray.count >= 2 && a.workspace->m_HumanPoseWs != nullptr)
        {
            // The second pose becomes the placed pose: keep its muscles and goals apart first.
            *a.workspace->m_HumanPoseWs = second;
            muscles = a.workspace->m_HumanPoseWs;
        }
        retargets[count] = {a.avatar->m_Human.Get(), &first,  muscles, a.memory->m_AvatarX, &second, a.workspace->m_BodySkeletonPoseWs,
                            a.workspace->m_BodySkeletonPoseWsA, a.workspace->m_HumanLanes};
        // Remembers which entry each packed slot came from: with entries 0, 2 and 3 ready, slot 1
        // leads back to entry 2.
        placed[count++] = k;
    }
    HumanPoseToSkeletonPoseMany(retargets, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AvatarStepEntry& a = e[placed[i]];
        // Has to wait for the retarget, since stabilizing reads and then changes the goals of the
        // placed pose.
        if (a.workspace->m_IKOnFeet)
            for (int32_t foot : {human::kLeftFootGoal, human::kRightFootGoal})
                AvatarStabilizeFoot(foot, *a.avatar, *a.input, *a.memory, *a.workspace, *a.output);
    }
}

void IKBatch(const AvatarStepEntry* e, uint32_t n)
{
    HumanIKEntry solves[kBatch]{};
    bool ready[kBatch];
    uint32_t count = 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        const AvatarStepEntry& a = e[k];
        // Kept per entry, because the closing loop also visits ready humanoids that needed no
        // solve. This step never reads the input, which AvatarIKStep passes as null.
        ready[k] = a.controller != nullptr && HumanReady(*a.avatar, *a.output, *a.workspace);
        if (!ready[k])
            continue;
        const Human& human = *a.avatar->m_Human;
        HumanPose& pose = *a.output->m_HumanPoseOutput;
        // A single positive weight, for looking or for a goal, is enough to call for a solve.
        bool needed = pose.m_LookAtWeight.x > 0 || pose.m_LookAtWeight.y > 0 || pose.m_LookAtWeight.z > 0 || pose.m_LookAtWeight.w > 0;
        for (const HumanGoal& goal : pose.m_GoalArray)
            needed = needed || goal.m_WeightT > 0 || goal.m_WeightR > 0;
        SkeletonPose& local = *a.workspace->m_BodySkeletonPoseWs;
        // Done even without a solve: the next step copies this pose and needs the root in it.
        local.m_X[0] = pose.m_RootX;
        if (needed)
            solves[count++] = {&human, &pose, &local, a.workspace->m_BodySkeletonPoseWsA};
    }
    HumanSolveIKMany(solves, count);
    // Stores where the feet ended up for the next evaluation's AvatarStabilizeFoot, then clears
    // the weights. A goal or look-at therefore acts once and must be given its weight again.
    for (uint32_t k = 0; k < n; ++k)
    {
        if (!ready[k])
            continue;
        HumanPose& pose = *e[k].output->m_HumanPoseOutput;
        AvatarMemory& memory = *e[k].memory;
        memory.m_LeftFootX = pose.m_GoalArray[human::kLeftFootGoal].m_X;
        memory.m_RightFootX = pose.m_GoalArray[human::kRightFootGoal].m_X;
        pose.m_LookAtWeight = {};
        for (HumanGoal& goal : pose.m_GoalArray)
            goal.m_WeightT = goal.m_WeightR = 0;
    }
}

// The carry's two chains of one humanoid, child first: the avatar's from the human's root node r up to its
// root, the human's from the hips up to its root, node 0.
constexpr int kCarryRoom = 16;
struct CarryChains
{
    int32_t avatar[kCarryRoom], body[kCarryRoom];
    int avatarLength = 0, bodyLength = 0; // 0: longer than the room, or not ending where the lanes need
};

// Writes the node and then its parents up to the root, and returns how many there were. Node 5
// under 2 under 0 gives {5, 2, 0} and 3. Exactly 16 nodes still fit; a longer chain, or a start of
// -1, gives 0.
int CarryChain(const Skeleton& skeleton, int32_t index, int32_t* path)
{
    const SkeletonNode* nodes = skeleton.m_Node.begin();
    int n = 0;
    for (int32_t i = index; i != -1; i = nodes[i].m_ParentId)
    {
        if (n == kCarryRoom)
            return 0;
        path[n++] = i;
    }
    return n;
}

// A length of 0 matches nothing, not even another 0, so such humanoids take the path that handles
// chains one at a time.
bool SameCarry(const CarryChains& a, const CarryChains& b)
{
    return a.avatarLength > 0 && a.bodyLength > 0 && a.avatarLength == b.avatarLength && a.bodyLength == b.bodyLength &&
           std::equal(a.avatar, a.avatar + a.avatarLength, b.avatar) && std::equal(a.body, a.body + a.bodyLength, b.body);
}

// Four humanoids' carry, a humanoid a lane, with the bits of the chains and their way back one at a time:
// the avatar's chain to r placed and taken back to locals (its root keeps its xform), the human's chain to
// the hips placed and taken back under r's global xform in place of its root, and node 0 of the human
// pose given r's local xform.
void CarryInLanes(const CarryChains& c, xform* const (&out)[4], xform* const (&body)[4])
{
    using namespace lanes;
    // Slot 0 holds the deepest node and the last slot the root, so building globals runs from high
    // to low.
    XformLanes avatar[kCarryRoom], placed[kCarryRoom];
    const int n = c.avatarLength, m = c.bodyLength;
    auto gather = [](xform* const (&x)[4], int32_t i) { return GatherXform(x[0][i], x[1][i], x[2][i], x[3][i]); };
    avatar[n - 1] = gather(out, c.avatar[n - 1]);
    for (int j = n - 2; j >= 0; --j)
        avatar[j] = XformMul(avatar[j + 1], gather(out, c.avatar[j]));
    placed[m - 1] = avatar[0]; // the human's root under r's global xform
    // Starts from the body's own root and not from r's xform: the hips must keep the global place
    // the retarget gave them. For the chain {hips, 0}, the new local of the hips is the inverse of
    // r's global times body[0] * body[hips].
    XformLanes x = gather(body, c.body[m - 1]);
    for (int j = m - 2; j >= 0; --j)
    {
        x = XformMul(x, gather(body, c.body[j]));
        placed[j] = x;
    }
    // Stops short of the root, whose slot holds r's global and has no parent here to be made
    // relative to.
    for (int j = 0; j + 1 < m; ++j)
    {
        const int32_t i = c.body[j];
        ScatterXform(XformInvMul(placed[j + 1], placed[j]), body[0][i], body[1][i], body[2][i], body[3][i]);
    }
    // Going to globals and back rounds the values slightly. The single path does the same, so
    // skipping this would make the result depend on which path a humanoid took.
    for (int j = 0; j + 1 < n; ++j)
    {
        const int32_t i = c.avatar[j];
        ScatterXform(XformInvMul(avatar[j + 1], avatar[j]), out[0][i], out[1][i], out[2][i], out[3][i]);
    }
    // Needs the loop above to have written r's local already. The final copy puts body node 0 onto
    // avatar node r, so any other value here would overwrite r with a wrong xform.
    const int32_t r = c.avatar[0];
    for (int l = 0; l < 4; ++l)
        body[l][0] = out[l][r];
}

// Returns null for a missing plan, a plan made for another avatar, or one for a different node
// count; the callers then copy in full.
const AvatarCarry* CarryOf(const AvatarConstant& avatar, const AvatarWorkspace& workspace, const SkeletonPose& out)
{
    const AvatarCarry* plan = workspace.m_Carry;
    return plan != nullptr && plan->avatar == &avatar && plan->nodeCount == out.m_X.count ? plan : nullptr;
}

// First prepares the body and output poses and notes the chains, then re-roots the body under its
// avatar node, in lanes or singly, and last copies the body's nodes over the avatar's. It needs
// neither input nor controller, and skips an entry that has no skeleton pose output.
void AfterIKBatch(const AvatarStepEntry* e, uint32_t n)
{
    uint32_t placed[kBatch];
    CarryChains carry[kBatch];
    uint32_t count = 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        const AvatarStepEntry& a = e[k];
        if (!HumanReady(*a.avatar, *a.output, *a.workspace) || a.output->m_SkeletonPoseOutput == nullptr)
            continue;
        const AvatarConstant& avatar = *a.avatar;
        const Human& human = *avatar.m_Human;
        SkeletonPose& body = *a.workspace->m_BodySkeletonPoseWsA;
        // The twist changes the copy, so m_BodySkeletonPoseWs still holds the result of the IK
        // step.
        SkeletonPoseCopy(*a.workspace->m_BodySkeletonPoseWs, body);
        HumanLanes local;
        HumanTwistSolve(human, HumanLanesOf(human, a.workspace->m_HumanLanes, local), body);

        SkeletonPose& out = *a.output->m_SkeletonPoseOutput;
        const AvatarCarry* plan = CarryOf(avatar, *a.workspace, out);
        if (plan != nullptr)
        {
            // Only the nodes the human's do not overwrite, and the ones read before they do.
            const xform* rest = avatar.m_AvatarSkeletonPose->m_X.begin();
            xform* to = out.m_X.begin();
            for (uint32_t j : plan->restNodes)
                to[j] = rest[j];
        }
        else
            SkeletonPoseCopy(*avatar.m_AvatarSkeletonPose, out);
        // Must come after the rest xforms, because node 0 is among them and would replace the
        // avatar's placement.
        out.m_X[0] = a.memory->m_AvatarX;
        CarryChains& c = carry[count];
        c.avatarLength = CarryChain(*avatar.m_AvatarSkeleton, avatar.m_HumanSkeletonIndexArray[0], c.avatar);
        c.bodyLength = CarryChain(*human.m_Skeleton, human.m_HumanBoneIndex[human::kHips], c.body);
        // The lanes write r's xform into node 0, so the chain has to end there. A length of 0
        // keeps this humanoid out of them.
        if (c.bodyLength > 0 && c.body[c.bodyLength - 1] != 0)
            c.bodyLength = 0;
        placed[count++] = k;
    }
    // Four of the same chains go in lanes; the rest as chains side by side and their way back one at a time.
    const LaneGroups lanes = SortIntoLanes(count, [&](uint32_t a, uint32_t b) { return SameCarry(carry[a], carry[b]); });
    const bool* inLanes = lanes.inLanes;
    for (uint32_t g = 0; g < lanes.groupCount; ++g)
    {
        const uint32_t* group = lanes.groups[g];
        xform* out[4];
        xform* body[4];
        for (uint32_t l = 0; l < 4; ++l)
        {
            const AvatarStepEntry& a = e[placed[group[l]]];
            out[l] = a.output->m_SkeletonPoseOutput->m_X.begin();
            body[l] = a.workspace->m_BodySkeletonPoseWsA->m_X.begin();
        }
        // The first member's chains stand for the whole group, as SameCarry found them equal.
        CarryInLanes(carry[group[0]], out, body);
    }
    // Two chains for each humanoid, one in the avatar and one in the human skeleton.
    GlobalChainEntry chains[2 * kBatch]{};
    uint32_t chained = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (inLanes[i])
            continue;
        const AvatarStepEntry& a = e[placed[i]];
        const AvatarConstant& avatar = *a.avatar;
        const Human& human = *avatar.m_Human;
        // The human's root sits on its avatar node r; the hips hang below it where the retarget put them.
        const int32_t r = avatar.m_HumanSkeletonIndexArray[0];
        const int32_t hips = human.m_HumanBoneIndex[human::kHips];
        SkeletonPose& out = *a.output->m_SkeletonPoseOutput;
        SkeletonPose& body = *a.workspace->m_BodySkeletonPoseWsA;
        chains[chained++] = {avatar.m_AvatarSkeleton.Get(), &out, &out, r, -1};
        chains[chained++] = {human.m_Skeleton.Get(), &body, &body, hips, -1};
    }
    SkeletonPoseComputeGlobalChainMany(chains, chained);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AvatarStepEntry& a = e[placed[i]];
        const AvatarConstant& avatar = *a.avatar;
        const Human& human = *avatar.m_Human;
        const Skeleton& humanSkeleton = *human.m_Skeleton;
        SkeletonPose& body = *a.workspace->m_BodySkeletonPoseWsA;
        SkeletonPose& out = *a.output->m_SkeletonPoseOutput;
        if (!inLanes[i])
        {
            const int32_t r = avatar.m_HumanSkeletonIndexArray[0];
            const int32_t hips = human.m_HumanBoneIndex[human::kHips];
            // The order of these four statements matters. r is still global here and becomes the
            // body's root; the avatar's chain then turns back to locals; the body's chain does so
            // against that global root; and finally node 0 takes r's local xform for the copy
            // below.
            body.m_X[0] = out.m_X[uint32_t(r)];
            SkeletonPoseComputeLocalChain(*avatar.m_AvatarSkeleton, out, out, r, -1);
            SkeletonPoseComputeLocalChain(humanSkeleton, body, body, hips, -1);
            body.m_X[0] = out.m_X[uint32_t(r)];
        }
        // Human nodes without an avatar node appear in no run and are left out. A run of {0, 2, 3}
        // copies body nodes 0 to 2 onto avatar nodes 2 to 4.
        if (const AvatarCarry* plan = CarryOf(avatar, *a.workspace, out))
            for (const AvatarCarryRun& run : plan->runs)
                std::copy_n(body.m_X.begin() + run.from, run.count, out.m_X.begin() + run.to);
        else
            SkeletonPoseCopyByIndex(body, out, humanSkeleton.NodeCount(), avatar.m_HumanSkeletonIndexArray.begin());
        a.memory->m_SkeletonPoseOutputReady = true;
    }
}

// With 20 entries the batch function is called for 8, 8 and 4; with none it is not called.
template <void (*Batch)(const AvatarStepEntry*, uint32_t)>
void InBatches(const AvatarStepEntry* entries, uint32_t count)
{
    for (uint32_t first = 0; first < count; first += kBatch)
        Batch(entries + first, std::min(count - first, kBatch));
}
} // namespace

void AvatarRetargetSteps(const AvatarStepEntry* entries, uint32_t count) { InBatches<RetargetBatch>(entries, count); }
void AvatarIKSteps(const AvatarStepEntry* entries, uint32_t count) { InBatches<IKBatch>(entries, count); }
void AvatarAfterIKSteps(const AvatarStepEntry* entries, uint32_t count) { InBatches<AfterIKBatch>(entries, count); }

void AvatarRetargetStep(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                        AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    const AvatarStepEntry entry{&avatar, &input, &output, &memory, &workspace, controller};
    RetargetBatch(&entry, 1);
}

void AvatarIKStep(const AvatarConstant& avatar, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                  const ControllerConstant* controller)
{
    const AvatarStepEntry entry{&avatar, nullptr, &output, &memory, &workspace, controller};
    IKBatch(&entry, 1);
}

void AvatarAfterIKStep(const AvatarConstant& avatar, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace)
{
    // Input and controller are null here, so AfterIKBatch must not come to depend on either.
    const AvatarStepEntry entry{&avatar, nullptr, &output, &memory, &workspace, nullptr};
    AfterIKBatch(&entry, 1);
}

// Fills the pose from bound values, with the default pose where a binding is -1. The bindings hold
// three indices per node for position, rotation and scale, so node 4 uses entries 12 to 14. Both
// poses must cover the skeleton.
void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                            const int32_t* bindings, SkeletonPose& pose, const int32_t* reverseIndex, uint32_t firstNode)
{
    for (uint32_t node = firstNode; node < skeleton.NodeCount(); ++node)
    {
        // A node that a human node maps to is skipped, and its xform in the pose stays as it was.
        if (reverseIndex != nullptr && reverseIndex[node] != -1)
            continue;
        const int32_t* b = bindings + 3 * node;
        xform& x = pose.m_X[node];
        const xform& d = defaultPose.m_X[node];
        x.t = b[0] != -1 ? values.m_PositionValues[uint32_t(b[0])] : d.t;
        x.q = b[1] != -1 ? values.m_QuaternionValues[uint32_t(b[1])] : d.q;
        x.s = b[2] != -1 ? values.m_ScaleValues[uint32_t(b[2])] : d.s;
    }
}

// The way back, with the same layout of bindings. Parts bound to -1 are dropped, and values that
// no node is bound to keep what they held.
void ValuesFromSkeletonPose(const Skeleton& skeleton, const SkeletonPose& pose, const int32_t* bindings, ValueArray& values)
{
    for (uint32_t node = 0; node < skeleton.NodeCount(); ++node)
    {
        const int32_t* b = bindings + 3 * node;
        const xform& x = pose.m_X[node];
        if (b[0] != -1)
            values.m_PositionValues[uint32_t(b[0])] = x.t;
        if (b[1] != -1)
            values.m_QuaternionValues[uint32_t(b[1])] = x.q;
        if (b[2] != -1)
            values.m_ScaleValues[uint32_t(b[2])] = x.s;
    }
}
} // namespace kinovel
