// The humans' IK: the look-at and the limbs' goals, four humans of one body in lanes and the rest one stage
// at a time.

#include "Runtime/Kinovel/HumanRetarget.h"
#include "Runtime/Kinovel/HumanIKLanes.h"
#include "Runtime/Kinovel/HumanRetargetShared.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "Runtime/Kinovel/Axes.h"
#include "Runtime/Kinovel/AxesLanes.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanLanes.h"
#include "Runtime/Kinovel/HumanPoseOps.h"
#include "Runtime/Kinovel/LaneGroups.h"
#include "Runtime/Kinovel/LimbIK.h"
#include "Runtime/Kinovel/SkeletonPose.h"

namespace kinovel
{
using namespace human;
using namespace retarget;
using namespace iklanes;

namespace
{
constexpr uint32_t kIKNeededRoom = 4 + 1 + 3 * kLastGoal;

// What the nodes the partial pass places depend on besides the human: whether the look-at's bones are
// placed, which goals have a position weight, and whether any goal has a weight.
uint32_t IKGlobalsKey(const HumanPose& pose, bool lookAtBones)
{
    const float4& look = pose.m_LookAtWeight;
    uint32_t key = lookAtBones && (look.x > 0 || look.y > 0 || look.z > 0 || look.w > 0) ? 1u : 0u;
    bool goals = false;
    for (int32_t k = 0; k < kLastGoal; ++k)
    {
        const HumanGoal& goal = pose.m_GoalArray[k];
        goals = goals || goal.m_WeightT > 0 || goal.m_WeightR > 0;
        key |= goal.m_WeightT > 0 ? 2u << k : 0u;
    }
    return key | (goals ? 2u << kLastGoal : 0u);
}

// The nodes HumanComputeIKGlobals places with their parents; without lookAtBones, the look-at's bones
// are left to the caller.
uint32_t IKGlobalsNeeded(const Human& human, const HumanPose& pose, bool lookAtBones, int32_t (&needed)[kIKNeededRoom])
{
    const Skeleton& skeleton = *human.m_Skeleton;
    auto node = [&](int32_t bone) { return human.m_HumanBoneIndex[bone]; };
    uint32_t count = 0;
    auto need = [&](int32_t n) {
        if (n >= 0)
            needed[count++] = n;
    };
    const float4& look = pose.m_LookAtWeight;
    if (lookAtBones && (look.x > 0 || look.y > 0 || look.z > 0 || look.w > 0))
        for (int32_t bone : {kHead, kSpine, kChest, kNeck})
            need(node(bone));
    const int32_t hips = node(kHips);
    bool goals = false;
    for (int32_t k = 0; k < kLastGoal; ++k)
    {
        const HumanGoal& goal = pose.m_GoalArray[k];
        goals = goals || goal.m_WeightT > 0 || goal.m_WeightR > 0;
        const int32_t top = node(kGoalBones[k][1]), mid = node(kGoalBones[k][2]), end = node(kGoalBones[k][3]);
        if (!(goal.m_WeightT > 0) || top < 0 || mid < 0 || end < 0)
            continue;
        // The limb's chain is placed up to the hips before the limb reads its bones; one off that chain
        // is read as it stands.
        bool topOn = false, midOn = false;
        for (int32_t i = end;; i = skeleton.m_Node[uint32_t(i)].m_ParentId)
        {
            topOn = topOn || i == top;
            midOn = midOn || i == mid;
            if (i == hips || skeleton.m_Node[uint32_t(i)].m_ParentId == -1)
                break;
        }
        if (!topOn)
            need(top);
        if (!midOn)
            need(mid);
    }
    if (goals)
        need(hips >= 0 ? skeleton.m_Node[uint32_t(hips)].m_ParentId : -1);
    return count;
}

void ComputeIKGlobals(const Human& human, const HumanPose& pose, const SkeletonPose& localPose, SkeletonPose& globalPose,
                      bool lookAtBones)
{
    int32_t needed[kIKNeededRoom];
    const uint32_t count = IKGlobalsNeeded(human, pose, lookAtBones, needed);
    SkeletonPoseComputeGlobalOf(*human.m_Skeleton, localPose, globalPose, needed, count);
}
} // namespace

void HumanComputeIKGlobals(const Human& human, const HumanPose& pose, const SkeletonPose& localPose, SkeletonPose& globalPose)
{
    ComputeIKGlobals(human, pose, localPose, globalPose, true);
}

namespace
{
// One look-at turn: node turns (weighted) so the look along -axis of frame's axes rotation, from eye,
// points at target about the node's position; then the node's local rotation follows.
struct LookAtTurn
{
    const Human* human;
    SkeletonPose* local;
    SkeletonPose* global;
    int32_t node, frame;
    float4 eye, target;
    float weight;
};

void LookAtTurnOne(const LookAtTurn& a, const float4& axis)
{
    const float4 q = HumanBoneToAxesRotation(*a.human, a.frame, a.global->m_X[uint32_t(a.frame)].q);
    xform& x = a.global->m_X[uint32_t(a.node)];
    const float4 r = HumanLookAtRotation({x.t.x, x.t.y, x.t.z, 0}, a.eye, q, axis, a.target, a.weight);
    x.q = QuatMul(r, x.q);
    SkeletonPoseComputeLocalChainQ(*a.human->m_Skeleton, *a.global, *a.local, a.node, a.node);
}

// Four turns in lanes, each lane LookAtTurnOne's operations in its order; every frame has axes and every
// node a parent.
void LookAtTurnLanes(const LookAtTurn* const* a, const float4& axis)
{
    using namespace lanes;
    float4* q[4];
    xform* x[4];
    const float4* parent[4];
    const float4* post[4];
    float4 pivot[4];
    alignas(16) float weight[4];
    for (int l = 0; l < 4; ++l)
    {
        q[l] = &a[l]->global->m_X[uint32_t(a[l]->frame)].q;
        x[l] = &a[l]->global->m_X[uint32_t(a[l]->node)];
        parent[l] = &a[l]->global->m_X[uint32_t(a[l]->human->m_Skeleton->m_Node[uint32_t(a[l]->node)].m_ParentId)].q;
        post[l] = &NodeAxes(*a[l]->human->m_Skeleton, a[l]->frame)->m_PostQ;
        pivot[l] = {x[l]->t.x, x[l]->t.y, x[l]->t.z, 0};
        weight[l] = a[l]->weight;
    }
    const Turned turned = TurnInLanes(Gather(*q[0], *q[1], *q[2], *q[3]), Gather(*post[0], *post[1], *post[2], *post[3]),
                                      Gather(pivot[0], pivot[1], pivot[2], pivot[3]), Gather(a[0]->eye, a[1]->eye, a[2]->eye, a[3]->eye),
                                      Gather(a[0]->target, a[1]->target, a[2]->target, a[3]->target), _mm_load_ps(weight),
                                      Gather(x[0]->q, x[1]->q, x[2]->q, x[3]->q), Gather(*parent[0], *parent[1], *parent[2], *parent[3]), axis);
    Scatter(turned.global, x[0]->q, x[1]->q, x[2]->q, x[3]->q);
    Scatter(turned.local, a[0]->local->m_X[uint32_t(a[0]->node)].q, a[1]->local->m_X[uint32_t(a[1]->node)].q,
            a[2]->local->m_X[uint32_t(a[2]->node)].q, a[3]->local->m_X[uint32_t(a[3]->node)].q);
}

// The humans' turns (one a human), four at a time in lanes where they can go, the rest one by one.
void LookAtTurns(const LookAtTurn* turns, uint32_t count, const float4& axis)
{
    const LookAtTurn* group[4];
    int n = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        const LookAtTurn& a = turns[k];
        const Skeleton& skeleton = *a.human->m_Skeleton;
        if (NodeAxes(skeleton, a.frame) == nullptr || skeleton.m_Node[uint32_t(a.node)].m_ParentId == -1)
        {
            LookAtTurnOne(a, axis);
            continue;
        }
        group[n++] = &a;
        if (n == 4)
        {
            LookAtTurnLanes(group, axis);
            n = 0;
        }
    }
    for (int i = 0; i < n; ++i)
        LookAtTurnOne(*group[i], axis);
}
} // namespace

namespace
{
// The IK of up to kIKBatch humans, stage by stage: a stage runs for every human before the next starts,
// and each human's stages keep their order, so its bits are those of running it alone while the
// humans' dependent chains run side by side.
constexpr uint32_t kIKBatch = 8;

// Whether the human's whole look-at can go in lanes with three others of its body: every stage turns
// (all weights set, checked apart) and its body has every bone of them present with a parent and every
// frame the turns read has axes.
bool BodyLooksInLanes(const Human& human)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    if (skeleton.NodeCount() > uint32_t(kLookRoom))
        return false;
    for (int32_t bone : {kSpine, kChest, kNeck, kHead, kLeftEye, kRightEye})
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        if (node < 0 || skeleton.m_Node[uint32_t(node)].m_ParentId == -1)
            return false;
    }
    for (int32_t bone : {kHead, kLeftEye, kRightEye})
        if (NodeAxes(skeleton, human.m_HumanBoneIndex[bone]) == nullptr)
            return false;
    // The bones the look-at reads first hang on the head's chain from the root, which the lanes place.
    int above = 0;
    for (int32_t i = skeleton.m_Node[uint32_t(human.m_HumanBoneIndex[kHead])].m_ParentId; i >= 0; i = skeleton.m_Node[uint32_t(i)].m_ParentId)
        above += i == human.m_HumanBoneIndex[kSpine] || i == human.m_HumanBoneIndex[kChest] || i == human.m_HumanBoneIndex[kNeck];
    return above == 3;
}

[[gnu::noinline]] void PlaceHeadsInLanes(IKLanes* groups, int count)
{
    for (int g = 0; g < count; ++g)
        groups[g].PlaceHead();
}

// The groups' look-at, stage by stage across the groups.
[[gnu::noinline]] void LookAtInLanes(IKLanes* groups, int count)
{
    auto each = [&](auto stage) {
        for (int g = 0; g < count; ++g)
            stage(groups[g]);
    };
    each([](IKLanes& l) { l.TakeTargets(); });
    each([](IKLanes& l) { l.TurnSpine(); });
    each([](IKLanes& l) { l.ChainSpine(); });
    each([](IKLanes& l) { l.TurnChest(); });
    each([](IKLanes& l) { l.ChainChest(); });
    each([](IKLanes& l) { l.TurnNeck(); });
    for (int i = 0; i < 3; ++i)
    {
        each([](IKLanes& l) { l.TurnHead(); });
        each([](IKLanes& l) { l.ChainHead(); });
    }
    for (int side = 0; side < 2; ++side)
    {
        each([&](IKLanes& l) { l.ChainEye(side); });
        each([&](IKLanes& l) { l.TurnEye(side); });
    }
}

// Then the limbs the groups take, goal by goal and stage by stage across the groups, and the write back.
[[gnu::noinline]] void LimbsInLanes(IKLanes* groups, int count)
{
    auto each = [&](auto stage) {
        for (int g = 0; g < count; ++g)
            stage(groups[g]);
    };
    for (int32_t goal = 0; goal < kLastGoal; ++goal)
    {
        bool any = false;
        for (int g = 0; g < count; ++g)
            any = groups[g].TakeLimb(goal) || any;
        if (!any)
            continue;
        auto taking = [&](auto stage) {
            each([&](IKLanes& l) {
                if (l.TookLimb(goal))
                    stage(l);
            });
        };
        taking([&](IKLanes& l) { l.ChainLimb(goal); });
        // The chain from the top after the stretch is left out: the top and what lies between it and
        // the middle joint stand as the chain from the stop placed them (the stretch moves the middle
        // joint and the end alone), and the solve places the rest again before it reads them.
        taking([&](IKLanes& l) { l.StretchLimb(goal); });
        taking([&](IKLanes& l) { l.SolveLimb(goal); });
    }
    each([](IKLanes& l) { l.WriteBack(); });
}

// The IK of one batch: each human's look state, the groups of four that take their look-at (and the limbs
// they can) in lanes, and for the rest each stage across the batch, the chains and turns of a stage
// gathered and run together.
class IKBatch
{
public:
    IKBatch(const HumanIKEntry* e, uint32_t n) : m_E(e), m_N(n)
    {
        for (uint32_t k = 0; k < n; ++k)
        {
            const HumanPose& pose = *e[k].pose;
            m_St[k] = {Clamp01(pose.m_LookAtWeight.x), Clamp01(pose.m_LookAtWeight.y), Clamp01(pose.m_LookAtWeight.z),
                       Clamp01(pose.m_LookAtWeight.w), {pose.m_LookAtPosition.x, pose.m_LookAtPosition.y, pose.m_LookAtPosition.z, 0},
                       EyeFrameOf(*e[k].human)};
        }
    }

    void Solve()
    {
        GroupIntoLanes();
        PlaceGlobals();
        PlaceHeadsInLanes(m_Groups, m_GroupCount);
        ClampTargetsOutsideLanes();
        LookAtInLanes(m_Groups, m_GroupCount);
        LimbsInLanes(m_Groups, m_GroupCount);
        // The look-at one stage at a time for the entries outside the lanes, when there are any.
        if (std::find(m_InLanes, m_InLanes + m_N, false) != m_InLanes + m_N)
        {
            TurnBodiesOutsideLanes();
            TurnHeadsOutsideLanes();
            for (int32_t bone : {kLeftEye, kRightEye})
                TurnEyesOutsideLanes(bone);
        }
        ReachGoalPositions();
        TurnToGoalRotations();
    }

private:
    int32_t Node(uint32_t k, int32_t bone) const { return m_E[k].human->m_HumanBoneIndex[bone]; }
    void Chain(uint32_t k, int32_t index, int32_t stop)
    {
        m_Chains[m_ChainCount++] = {m_E[k].human->m_Skeleton.Get(), m_E[k].local, m_E[k].global, index, stop};
    }
    void RunChains()
    {
        SkeletonPoseComputeGlobalChainMany(m_Chains, m_ChainCount);
        m_ChainCount = 0;
    }
    void Turn(uint32_t k, int32_t bone, int32_t frame, const float4& eye, float weight)
    {
        m_Turns[m_TurnCount++] = {m_E[k].human, m_E[k].local, m_E[k].global, Node(k, bone), frame, eye, m_St[k].target, weight};
    }
    void RunTurns(const float4& axis)
    {
        LookAtTurns(m_Turns, m_TurnCount, axis);
        m_TurnCount = 0;
    }
    float4 EyeCenterOf(uint32_t k) const { return EyeCenter(m_St[k].eyeFrame, m_E[k].global->m_X[uint32_t(Node(k, kHead))]); }
    float4 HeadPosition(uint32_t k) const
    {
        const float4& t = m_E[k].global->m_X[uint32_t(Node(k, kHead))].t;
        return float4{t.x, t.y, t.z, 0};
    }
    bool BodyTurnsAlone(uint32_t k) const { return !m_InLanes[k] && m_St[k].body > 0 && Node(k, kHead) >= 0; }
    bool HeadTurnsAlone(uint32_t k) const { return !m_InLanes[k] && m_St[k].head > 0 && Node(k, kHead) >= 0; }

    // Four humans of one body whose whole look-at can go in lanes take it there, from placing the head's
    // chain on; the rest stage by stage from what the partial global pass places. The body's part is found
    // once for each run of entries of one human: a batch's animators mostly share theirs.
    void GroupIntoLanes()
    {
        const HumanIKEntry* e = m_E;
        bool looks[kIKBatch];
        const Human* known = nullptr;
        bool knownLooks = false;
        for (uint32_t k = 0; k < m_N; ++k)
        {
            looks[k] = m_St[k].body > 0 && m_St[k].head > 0 && m_St[k].eyes > 0;
            if (looks[k] && e[k].human != known)
            {
                known = e[k].human;
                knownLooks = BodyLooksInLanes(*known);
            }
            looks[k] = looks[k] && knownLooks;
        }
        const LaneGroups lanes = SortIntoLanes(
            m_N, [&](uint32_t a, uint32_t b) { return looks[a] && looks[b] && SameBody(*e[a].human, *e[b].human); });
        for (uint32_t g = 0; g < lanes.groupCount; ++g)
        {
            const HumanIKEntry* group[4];
            const LookState* states[4];
            for (int l = 0; l < 4; ++l)
            {
                const uint32_t j = lanes.groups[g][l];
                group[l] = &e[j];
                states[l] = &m_St[j];
                m_InLanes[j] = true;
                m_GroupOf[j] = m_GroupCount;
            }
            m_Groups[m_GroupCount++].Take(group, states);
        }
    }

    // The partial global pass: the nodes to place found once for each run of entries of one human whose
    // weights agree.
    void PlaceGlobals()
    {
        int32_t needed[kIKNeededRoom];
        uint32_t count = 0, key = 0;
        const Human* placed = nullptr;
        for (uint32_t k = 0; k < m_N; ++k)
        {
            const HumanIKEntry& e = m_E[k];
            const uint32_t kk = IKGlobalsKey(*e.pose, !m_InLanes[k]);
            if (e.human != placed || kk != key)
            {
                placed = e.human;
                key = kk;
                count = IKGlobalsNeeded(*placed, *e.pose, !m_InLanes[k], needed);
            }
            SkeletonPoseComputeGlobalOf(*placed->m_Skeleton, *e.local, *e.global, needed, count);
        }
    }

    void ClampTargetsOutsideLanes()
    {
        for (uint32_t k = 0; k < m_N; ++k)
        {
            const int32_t head = Node(k, kHead);
            LookState& st = m_St[k];
            if (!m_InLanes[k] && st.clamp > 0 && head >= 0)
                st.target = ClampLookTarget(*m_E[k].human, st.eyeFrame, *m_E[k].global, head, st.target, st.clamp);
        }
    }

    // The body: the spine, then the chest, each followed by the chain up to the head.
    void TurnBodiesOutsideLanes()
    {
        const float4 up{0, 1, 0, 0};
        for (uint32_t k = 0; k < m_N; ++k)
            if (BodyTurnsAlone(k) && Node(k, kSpine) >= 0)
            {
                Turn(k, kSpine, Node(k, kHead), HeadPosition(k), Node(k, kChest) >= 0 ? m_St[k].body * 0.5f : m_St[k].body);
                Chain(k, Node(k, kHead), Node(k, kSpine));
            }
        RunTurns(up);
        RunChains();
        for (uint32_t k = 0; k < m_N; ++k)
            if (BodyTurnsAlone(k) && Node(k, kChest) >= 0)
            {
                // The spine's stage has just placed the spine from the same xforms: from the chest down is left.
                Turn(k, kChest, Node(k, kHead), HeadPosition(k), m_St[k].body);
                Chain(k, Node(k, kHead), Node(k, kSpine) >= 0 ? Node(k, kChest) : Node(k, kSpine));
            }
        RunTurns(up);
        RunChains();
    }

    // The head: the neck once, then the head three times.
    void TurnHeadsOutsideLanes()
    {
        const float4 up{0, 1, 0, 0};
        for (uint32_t k = 0; k < m_N; ++k)
            if (HeadTurnsAlone(k) && Node(k, kNeck) >= 0)
                Turn(k, kNeck, Node(k, kHead), EyeCenterOf(k), m_St[k].head * 0.5f);
        RunTurns(up);
        for (int i = 0; i < 3; ++i)
        {
            for (uint32_t k = 0; k < m_N; ++k)
                if (HeadTurnsAlone(k))
                {
                    Turn(k, kHead, Node(k, kHead), EyeCenterOf(k), m_St[k].head * m_St[k].head);
                    Chain(k, Node(k, kHead), Node(k, kHead));
                }
            RunTurns(up);
            RunChains();
        }
    }

    // An eye: placed, then turned about itself.
    void TurnEyesOutsideLanes(int32_t bone)
    {
        for (uint32_t k = 0; k < m_N; ++k)
        {
            const int32_t eye = Node(k, bone);
            if (m_InLanes[k] || !(m_St[k].eyes > 0) || eye < 0)
                continue;
            // The right eye's ancestors are the left eye's, just placed from the same local xforms: only
            // the eye itself is left to place.
            const Skeleton& skeleton = *m_E[k].human->m_Skeleton;
            const int32_t parent = skeleton.m_Node[uint32_t(eye)].m_ParentId;
            const int32_t left = Node(k, kLeftEye);
            const bool placed = bone == kRightEye && left >= 0 && left != Node(k, kSpine) && parent != -1 &&
                                skeleton.m_Node[uint32_t(left)].m_ParentId == parent;
            // Above the neck every node stands as the body's chains placed it; the neck and the head turned.
            const int32_t neck = Node(k, kNeck);
            Chain(k, eye, placed ? eye : neck >= 0 ? neck : Node(k, kSpine));
        }
        RunChains();
        for (uint32_t k = 0; k < m_N; ++k)
        {
            const int32_t eye = Node(k, bone);
            if (m_InLanes[k] || !(m_St[k].eyes > 0) || eye < 0)
                continue;
            const float4& at = m_E[k].global->m_X[uint32_t(eye)].t;
            Turn(k, bone, eye, {at.x, at.y, at.z, 0}, m_St[k].eyes);
        }
        RunTurns({-1, 0, 0, 0});
    }

    // Each limb stretched towards, then solved to, its goal's position by the goal's position weight.
    void ReachGoalPositions()
    {
        const HumanIKEntry* e = m_E;
        for (int32_t g = 0; g < kLastGoal; ++g)
        {
            bool active[kIKBatch];
            bool any = false;
            for (uint32_t k = 0; k < m_N; ++k)
            {
                const int32_t top = Node(k, kGoalBones[g][1]), mid = Node(k, kGoalBones[g][2]), end = Node(k, kGoalBones[g][3]);
                active[k] = Clamp01(e[k].pose->m_GoalArray[g].m_WeightT) > 0 && top >= 0 && mid >= 0 && end >= 0 &&
                            !(m_InLanes[k] && m_Groups[m_GroupOf[k]].TookLimb(g));
                if (active[k])
                    Chain(k, end, LimbChainStop(*e[k].human, e[k].pose->m_LookAtWeight, end));
                any = any || active[k];
            }
            if (!any)
                continue;
            RunChains();
            for (uint32_t k = 0; k < m_N; ++k)
            {
                if (!active[k])
                    continue;
                const Human& human = *e[k].human;
                const HumanGoal& goal = e[k].pose->m_GoalArray[g];
                const float w = Clamp01(goal.m_WeightT);
                const int32_t top = Node(k, kGoalBones[g][1]), mid = Node(k, kGoalBones[g][2]), end = Node(k, kGoalBones[g][3]);
                const float4& endPosition = e[k].global->m_X[uint32_t(end)].t;
                const float4 goalPosition{goal.m_X.t.x, goal.m_X.t.y, goal.m_X.t.z, 0};
                float4 stretchTarget = endPosition + (goalPosition - endPosition) * w;
                stretchTarget.w = 0;
                const float stretch = g < kLeftHandGoal ? human.m_LegStretch : human.m_ArmStretch;
                LimbSoftStretch(*human.m_Skeleton, top, mid, end, stretchTarget, stretch * w, *e[k].local, *e[k].global);
                Chain(k, end, top);
            }
            RunChains();
            for (uint32_t k = 0; k < m_N; ++k)
            {
                if (!active[k])
                    continue;
                const HumanGoal& goal = e[k].pose->m_GoalArray[g];
                const int32_t top = Node(k, kGoalBones[g][1]), mid = Node(k, kGoalBones[g][2]), end = Node(k, kGoalBones[g][3]);
                const float4 goalPosition{goal.m_X.t.x, goal.m_X.t.y, goal.m_X.t.z, 0};
                LimbSolveIK(*e[k].human->m_Skeleton, top, mid, end, goalPosition, Clamp01(goal.m_WeightT), *e[k].local, *e[k].global);
            }
        }
    }

    // Each limb's end turned towards its goal's rotation by the goal's rotation weight.
    void TurnToGoalRotations()
    {
        const HumanIKEntry* e = m_E;
        for (int32_t g = 0; g < kLastGoal; ++g)
        {
            bool active[kIKBatch];
            bool any = false;
            for (uint32_t k = 0; k < m_N; ++k)
            {
                const int32_t mid = Node(k, kGoalBones[g][2]), end = Node(k, kGoalBones[g][3]);
                active[k] = Clamp01(e[k].pose->m_GoalArray[g].m_WeightR) > 0 && mid >= 0 && end >= 0;
                if (active[k])
                    Chain(k, end, Node(k, kHips));
                any = any || active[k];
            }
            if (!any)
                continue;
            RunChains();
            for (uint32_t k = 0; k < m_N; ++k)
            {
                if (!active[k])
                    continue;
                const Human& human = *e[k].human;
                const HumanGoal& goal = e[k].pose->m_GoalArray[g];
                const float w = Clamp01(goal.m_WeightR);
                const int32_t end = Node(k, kGoalBones[g][3]);
                const float4 qe = HumanBoneToAxesRotation(human, end, e[k].global->m_X[uint32_t(end)].q);
                const float4 q0 = Dot4(qe, goal.m_X.q) < 0 ? goal.m_X.q * -1.0f : goal.m_X.q;
                const float4 q = HumanAxesToBoneRotation(human, end, QuatNormalize(qe + (q0 - qe) * w));
                HumanSetGoalRotation(human, q, g, *e[k].local, *e[k].global);
            }
        }
    }

    const HumanIKEntry* m_E;
    uint32_t m_N;
    LookState m_St[kIKBatch];
    GlobalChainEntry m_Chains[kIKBatch]{};
    uint32_t m_ChainCount = 0;
    LookAtTurn m_Turns[kIKBatch];
    uint32_t m_TurnCount = 0;
    bool m_InLanes[kIKBatch] = {};
    int m_GroupOf[kIKBatch];
    IKLanes m_Groups[kIKBatch / 4];
    int m_GroupCount = 0;
};

void SolveIKBatch(const HumanIKEntry* e, uint32_t n)
{
    IKBatch batch(e, n);
    batch.Solve();
}
} // namespace

void HumanSolveIKMany(const HumanIKEntry* entries, uint32_t count)
{
    for (uint32_t first = 0; first < count; first += kIKBatch)
        SolveIKBatch(entries + first, std::min(count - first, kIKBatch));
}

void HumanSolveIK(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    const HumanIKEntry entry{&human, &pose, &localPose, &globalPose};
    HumanSolveIKMany(&entry, 1);
}
} // namespace kinovel
