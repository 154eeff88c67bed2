/*
 * Turns humanoid poses, given as muscles, a root and goals, into the node transforms of a
 * skeleton, and offers the twist, look-at and goal rotation steps that work on the result. A
 * retarget has a fixed order: RetargetBegin places root and goals and writes muscle rotations into
 * localPose, a global pass follows, the mass centre and body orientation from that pass place the
 * hips, and RetargetEnd writes the second muscle pose and the root. HumanPoseToSkeletonPoseMany
 * runs this in batches, four retargets of one body at a time in SSE lanes and the rest singly. A
 * HumanLanes plan holds the axes, indices and twist steps both muscle and twist passes read.
 */
#include "Runtime/Kinovel/HumanRetarget.h"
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

namespace
{

float4 Position(const Human& human, const SkeletonPose& global, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node < 0)
        return {};
    float4 t = global.m_X[uint32_t(node)].t;
    // HumanComputeOrientation normalises these positions with QuatNormalize, which works on four
    // parts, so a stray w would change the length of side and up.
    t.w = 0;
    return t;
}


// The target is added to and the source zeroed, so a repeated call changes nothing more: 0.4 in
// from and 0.1 in to with factor 1 give 0 and 0.5, and then 0 and 0.5 again.
void MoveMuscle(HumanPose& pose, int from, int to, float factor)
{
    pose.m_DoFArray[to] += pose.m_DoFArray[from] * factor;
    pose.m_DoFArray[from] = 0;
}

const Axes* BoneAxes(const Human& human, int32_t node) { return NodeAxes(*human.m_Skeleton, node); }

// The direction of the bone in its node's own space: the x axis of the axes frame carried over by
// m_PostQ. Without axes the node's own x axis stands for it.
float4 BoneAxis(const Human& human, int32_t node)
{
    const Axes* axes = BoneAxes(human, node);
    return axes != nullptr ? QuatRotate(axes->m_PostQ, {1, 0, 0, 0}) : float4{1, 0, 0, 0};
}

// The local rotation at which all three axis values are zero. A node's rotation is m_PreQ, then
// the turn from the values, then the conjugate of m_PostQ; with no turn the middle factor drops
// out. Without axes it is the identity.
float4 NeutralRotation(const Human& human, int32_t node)
{
    const Axes* axes = BoneAxes(human, node);
    return axes != nullptr ? QuatMul(axes->m_PreQ, QuatConj(axes->m_PostQ)) : float4{0, 0, 0, 1};
}

// The same body and finger muscles give the same rotations: the second pass can be skipped.
bool SameMuscles(const HumanPose& a, const HumanPose& b)
{
    // The compare is bytewise, so 0.0 and -0.0 count as different; that costs a second pass but
    // gives no wrong rotation. Root and goals are left out because they do not feed the muscle
    // rotations.
    return std::memcmp(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray)) == 0 &&
           std::memcmp(a.m_LeftHandPose.m_DoFArray, b.m_LeftHandPose.m_DoFArray, sizeof(a.m_LeftHandPose.m_DoFArray)) == 0 &&
           std::memcmp(a.m_RightHandPose.m_DoFArray, b.m_RightHandPose.m_DoFArray, sizeof(a.m_RightHandPose.m_DoFArray)) == 0;
}
} // namespace

// Hands the muscles of unmapped bones to a mapped neighbour so that their motion is not lost: 6 to
// 8 go to 9 to 11, 3 to 5 go to 0 to 2, and the shoulder pairs go to the upper arm pairs at
// reduced strength. It must run on the pose before its muscles become rotations, and it alters
// that pose, so callers pass a working copy.
void HumanFixMissingMuscles(const Human& human, HumanPose& pose)
{
    if (!Has(human, kNeck))
        for (int i = 0; i < 3; ++i)
            MoveMuscle(pose, 6 + i, 9 + i, 1);
    if (!Has(human, kChest))
        for (int i = 0; i < 3; ++i)
            MoveMuscle(pose, 3 + i, 0 + i, 1);
    if (!Has(human, kLeftShoulder))
    {
        // With 1.0 in muscle 34 and 0.2 in muscle 36, muscle 36 becomes 0.2 + 1.0 * 0.15 = 0.35
        // and muscle 34 becomes 0.
        MoveMuscle(pose, 34, 36, 0.15f);
        MoveMuscle(pose, 35, 37, 0.28125f);
    }
    if (!Has(human, kRightShoulder))
    {
        MoveMuscle(pose, 43, 45, 0.15f);
        MoveMuscle(pose, 44, 46, 0.28125f);
    }
}

// The one-bone route from muscles to rotation. An unmapped bone leaves skeletonPose as it was, and
// an axis without a muscle counts as 0.
void HumanSetBoneFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& skeletonPose, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node < 0)
        return;
    const int32_t* muscles = kBoneMuscles[bone]; // Z, Y, X
    auto value = [&](int32_t muscle) { return muscle < 0 ? 0.0f : pose.m_DoFArray[muscle]; };
    // The table lists a bone's muscles as Z, Y, X while the axes values are x, y, z, hence the
    // reversed indices.
    SkeletonSetAxesValues(*human.m_Skeleton, skeletonPose, {value(muscles[2]), value(muscles[1]), value(muscles[0]), 0}, node);
}

// Works through the plan's groups of four bones and then the hands. The plan must have been built
// from this human, since its node indices and axes are used unchecked. Body bones get a new q
// alone; their t and s stay as skeletonPose had them, so the pose has to be filled beforehand.
void HumanSetSkeletonFromMuscles(const Human& human, const HumanLanes& plan, const HumanPose& pose, SkeletonPose& skeletonPose)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    auto value = [&](int32_t muscle) { return muscle < 0 ? 0.0f : pose.m_DoFArray[muscle]; };
    // The muscles and a zero after them, so each lane's value is one load whether it has a muscle or not.
    float values[kMuscleCount + 1];
    std::memcpy(values, pose.m_DoFArray, sizeof(pose.m_DoFArray));
    // Index kMuscleCount is what BuildHumanLanes stores for a lane or axis without a muscle, so
    // this slot has to be 0 and the array one longer than the muscles.
    values[kMuscleCount] = 0;
    auto gather = [&](const int32_t* m) { return _mm_setr_ps(values[m[0]], values[m[1]], values[m[2]], values[m[3]]); };
    for (uint32_t g = 0; g < plan.muscleGroups; ++g)
    {
        const HumanMuscleLanes& group = plan.muscles[g];
        const lanes::Vec4 turned =
            lanes::ValuesToRotation(group.frames, gather(group.gather[0]), gather(group.gather[1]), gather(group.gather[2]));
        // A full group has four mapped bones with usable axes, so its results go straight to the
        // nodes. Other groups go through a temporary, because some lanes were computed from idle
        // axes and must not reach the skeleton.
        if (group.full)
        {
            xform* x = skeletonPose.m_X.begin();
            lanes::Scatter(turned, x[group.node[0]].q, x[group.node[1]].q, x[group.node[2]].q, x[group.node[3]].q);
            continue;
        }
        alignas(16) float4 rotations[4];
        lanes::Scatter(turned, rotations[0], rotations[1], rotations[2], rotations[3]);
        for (int i = 0; i < 4; ++i)
        {
            const int32_t node = group.node[i];
            // Unused lanes sit at the end of the last group, so the first negative node ends it.
            if (node < 0)
                break;
            const int32_t* m = group.muscle[i];
            // A lane without usable axes, or with axes of type 3, discards its lane result and is
            // worked out by the general function from the muscles, already stored in x, y, z
            // order.
            skeletonPose.m_X[uint32_t(node)].q =
                group.lane[i] ? rotations[i] : SkeletonAxesValuesToRotation(skeleton, {value(m[0]), value(m[1]), value(m[2]), 0}, node);
        }
    }
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        HandPoseToSkeletonPose(*human.m_LeftHand, skeleton, pose.m_LeftHandPose, skeletonPose);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        HandPoseToSkeletonPose(*human.m_RightHand, skeleton, pose.m_RightHandPose, skeletonPose);
}

// Builds the whole plan, twist steps included, for a single use. Code that poses the same human
// repeatedly saves that work by keeping a plan and calling the other overload.
void HumanSetSkeletonFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& skeletonPose)
{
    HumanLanes plan;
    BuildHumanLanes(human, plan);
    HumanSetSkeletonFromMuscles(human, plan, pose, skeletonPose);
}

namespace
{
// A bone's centre from the bones' positions p (0 for a missing bone).
template <typename Positions>
[[gnu::always_inline]] inline auto BoneCenter(const Human& human, const Positions& p, int32_t bone)
{
    // The positions may be float4, Lane or Positions4, so one formula serves the single and the
    // lane paths; a new case must use just the operations all three support. The weights in a case
    // add up to 1, otherwise the centre would shift with the distance from the origin.
    constexpr float kThird = 0.33333334f;
    switch (bone)
    {
    case kHips: return (p(kLeftUpperLeg) + p(kRightUpperLeg) + p(kSpine)) * kThird;
    case kLeftUpperLeg: return Mid(p(kLeftUpperLeg), p(kLeftLowerLeg));
    case kRightUpperLeg: return Mid(p(kRightUpperLeg), p(kRightLowerLeg));
    case kLeftLowerLeg: return Mid(p(kLeftLowerLeg), p(kLeftFoot));
    case kRightLowerLeg: return Mid(p(kRightLowerLeg), p(kRightFoot));
    case kSpine:
        // Without a chest the spine stands for the whole trunk, so its centre is pulled toward the
        // arms: a spine at height 1.0 and upper arms at 1.4 give 0.1 + 2.8 * 0.45 = 1.36.
        return Has(human, kChest) ? Mid(p(kSpine), p(kChest)) : p(kSpine) * 0.1f + (p(kLeftUpperArm) + p(kRightUpperArm)) * 0.45f;
    case kChest:
        // The four-point average needs the neck and both shoulders mapped; if one is missing, the
        // upper arms take their place in a three-point average.
        if (Has(human, kNeck) && Has(human, kLeftShoulder) && Has(human, kRightShoulder))
            return (p(kNeck) + p(kChest) + p(kLeftShoulder) + p(kRightShoulder)) * 0.25f;
        return (p(kRightUpperArm) + p(kLeftUpperArm) + p(kChest)) * kThird;
    case kNeck: return Mid(p(kNeck), p(kHead));
    case kLeftShoulder: return Mid(p(kLeftShoulder), p(kLeftUpperArm));
    case kRightShoulder: return Mid(p(kRightShoulder), p(kRightUpperArm));
    case kLeftUpperArm: return Mid(p(kLeftUpperArm), p(kLeftLowerArm));
    case kRightUpperArm: return Mid(p(kRightUpperArm), p(kRightLowerArm));
    case kLeftLowerArm: return Mid(p(kLeftLowerArm), p(kLeftHand));
    case kRightLowerArm: return Mid(p(kRightLowerArm), p(kRightHand));
    default: return p(bone);
    }
}

// A position in one register: each part's sum and product is the one the float4 operators give.
struct Lane
{
    // The fourth part stays 0 through the sums, because it is masked off when a position is
    // loaded.
    __m128 v;
};
inline Lane operator+(Lane a, Lane b) { return {_mm_add_ps(a.v, b.v)}; }
inline Lane operator*(Lane a, float b) { return {_mm_mul_ps(a.v, _mm_set1_ps(b))}; }

template <int32_t... Bones>
float4 MassCenter(const Human& human, const SkeletonPose& globalPose, std::integer_sequence<int32_t, Bones...>)
{
    // Each bone's position read once; the centres then fold bone by bone with the bone known.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const xform* x = globalPose.m_X.begin();
    Lane positions[kLastBone];
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        // The whole of t is loaded and its w masked away, as Position does. The aligned load needs
        // t on a 16-byte boundary.
        positions[bone] = {node < 0 ? _mm_setzero_ps() : _mm_and_ps(_mm_load_ps(&x[node].t.x), xyz)};
    }
    auto p = [&](int32_t bone) { return positions[bone]; };
    Lane sum{_mm_setzero_ps()};
    float mass = 0;
    auto add = [&](int32_t bone) {
        // Unmapped bones add neither position nor mass, so the result is the average over the
        // mapped ones. Masses 10 and 30 at heights 1 and 2 give a sum of 70 and a mass of 40, thus
        // 70 * (1 / 40) = 1.75. The mapped bones must have some mass in total.
        if (Has(human, bone))
        {
            sum = sum + BoneCenter(human, p, bone) * human.m_HumanBoneMass[bone];
            mass += human.m_HumanBoneMass[bone];
        }
    };
    (add(Bones), ...);
    float4 out;
    _mm_store_ps(&out.x, (sum * (1 / mass)).v);
    return out;
}

// Four positions, a lane each, part by part: each lane's sums and products are the one-position ones.
struct Positions4
{
    __m128 x, y, z;
};
[[gnu::always_inline]] inline Positions4 operator+(const Positions4& a, const Positions4& b)
{
    return {_mm_add_ps(a.x, b.x), _mm_add_ps(a.y, b.y), _mm_add_ps(a.z, b.z)};
}
[[gnu::always_inline]] inline Positions4 operator*(const Positions4& a, float b)
{
    const __m128 s = _mm_set1_ps(b);
    return {_mm_mul_ps(a.x, s), _mm_mul_ps(a.y, s), _mm_mul_ps(a.z, s)};
}
[[gnu::always_inline]] inline Positions4 operator*(const Positions4& a, __m128 s) { return {_mm_mul_ps(a.x, s), _mm_mul_ps(a.y, s), _mm_mul_ps(a.z, s)}; }

// MassCenter of four poses, a pose a lane, from their global xforms kept in lanes. The humans have the
// same bones on the same nodes; each lane weighs by its own human's masses.
template <int32_t... Bones>
[[gnu::always_inline]] inline lanes::Vec4 MassCenterLanes(const Human* const* humans, const lanes::XformLanes* global, std::integer_sequence<int32_t, Bones...>)
{
    // The first human decides which bones exist and on which nodes for all four lanes, which holds
    // because the group was formed with SameBody.
    const Human& human = *humans[0];
    const __m128 zero = _mm_setzero_ps();
    Positions4 positions[kLastBone];
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        positions[bone] = node < 0 ? Positions4{zero, zero, zero} : Positions4{global[node].t.x, global[node].t.y, global[node].t.z};
    }
    auto p = [&](int32_t bone) { return positions[bone]; };
    Positions4 sum{zero, zero, zero};
    __m128 mass = zero;
    auto add = [&](int32_t bone) __attribute__((always_inline)) {
        if (Has(human, bone))
        {
            // Masses are read from each lane's own human, as they may differ while the bones and
            // nodes agree.
            const __m128 m = _mm_setr_ps(humans[0]->m_HumanBoneMass[bone], humans[1]->m_HumanBoneMass[bone],
                                         humans[2]->m_HumanBoneMass[bone], humans[3]->m_HumanBoneMass[bone]);
            sum = sum + BoneCenter(human, p, bone) * m;
            mass = _mm_add_ps(mass, m);
        }
    };
    (add(Bones), ...);
    // Multiplying by the reciprocal, not dividing, repeats the rounding of the single version, so
    // a retarget does not change with the path it takes.
    const Positions4 center = sum * _mm_div_ps(_mm_set1_ps(1.0f), mass);
    return {center.x, center.y, center.z, zero};
}
} // namespace

// Gives the same centre that the mass centre uses for this bone, but reads just the positions its
// formula needs.
float4 HumanBoneCenter(const Human& human, const SkeletonPose& globalPose, int32_t bone)
{
    return BoneCenter(human, [&](int32_t b) { return Position(human, globalPose, b); }, bone);
}

// Reads global positions, so the global pass must have run on globalPose. The bones are folded in
// index order, which fixes the rounding of the sum.
float4 HumanComputeMassCenter(const Human& human, const SkeletonPose& globalPose)
{
    return MassCenter(human, globalPose, std::make_integer_sequence<int32_t, kLastBone>{});
}

// The body's facing from four joints: side runs from left to right, summed over upper legs and
// upper arms, and up runs from the middle of the legs to the middle of the arms. Side +x and up +y
// give Z = +z and X = +x, and the last branch yields (0, 0, 0, 4), normalised to the identity.
float4 HumanComputeOrientation(const Human& human, const SkeletonPose& globalPose)
{
    auto p = [&](int32_t b) { return Position(human, globalPose, b); };
    const float4 lul = p(kLeftUpperLeg), rul = p(kRightUpperLeg), lua = p(kLeftUpperArm), rua = p(kRightUpperArm);
    const float4 side = QuatNormalize((rul - lul) + (rua - lua));
    const float4 up = QuatNormalize((lua + rua) * 0.5f - (lul + rul) * 0.5f);
    const float4 Z = Cross(side, up), X = Cross(up, Z), Y = up;
    // The matrix of columns X, Y, Z, not orthonormal when side and up are not perpendicular.
    float4 q;
    // The branch keeps the term built from the diagonal large, so that the normalisation does not
    // divide by almost nothing. For a half turn about y, X.x = -1, Y.y = 1 and Z.z = -1: the
    // second form gives (0, 4, 0, 0), while the last would give four zeros.
    if (Z.z < 0)
        q = X.x >= Y.y ? float4{1 + X.x - Y.y - Z.z, Y.x + X.y, Z.x + X.z, Y.z - Z.y}
                       : float4{Y.x + X.y, 1 - X.x + Y.y - Z.z, Z.y + Y.z, Z.x - X.z};
    else
        q = X.x + Y.y < 0 ? float4{Z.x + X.z, Z.y + Y.z, 1 - X.x - Y.y + Z.z, X.y - Y.x}
                          : float4{Y.z - Z.y, Z.x - X.z, X.y - Y.x, 1 + X.x + Y.y + Z.z};
    return QuatNormalize(q);
}

namespace
{
// The retarget up to the whole global pass: the placed root and goals, the muscles' local rotations.
void RetargetBegin(const HumanRetargetEntry& e)
{
    HumanLanes local;
    const HumanLanes& plan = HumanLanesOf(*e.human, e.lanes, local);
    const Human& human = *e.human;
    HumanPose& workPose = *e.workPose;
    const float4 scale{human.m_Scale, human.m_Scale, human.m_Scale, human.m_Scale};
    // All later changes go to workPose, so the caller's pose stays intact and RetargetEnd can
    // still compare it with musclePose.
    HumanPoseCopy(workPose, *e.pose);
    // The translation is scaled to this human before rootX is applied, so rootX itself is taken in
    // unscaled world units.
    workPose.m_RootX.t = workPose.m_RootX.t * scale;
    workPose.m_RootX = XformMul(e.rootX, workPose.m_RootX);

    // The four goals placed by rootX at once, a goal a lane, each lane the one-goal operations in their order.
    static_assert(kLastGoal == 4 && kLeftFootGoal == 0 && kRightFootGoal == 1);
    // Goals come from musclePose when there is one, whereas the root and the rotations that place
    // the hips come from pose.
    const HumanGoal* goals = (e.musclePose != nullptr ? *e.musclePose : *e.pose).m_GoalArray;
    lanes::XformLanes g = lanes::GatherXform(goals[0].m_X, goals[1].m_X, goals[2].m_X, goals[3].m_X);
    const __m128 s = _mm_set1_ps(human.m_Scale);
    g.t = {_mm_mul_ps(g.t.x, s), _mm_mul_ps(g.t.y, s), _mm_mul_ps(g.t.z, s), _mm_mul_ps(g.t.w, s)};
    auto splat = [](const float4& v) { return lanes::Vec4{_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z), _mm_set1_ps(v.w)}; };
    g = lanes::XformMul({splat(e.rootX.t), splat(e.rootX.q), splat(e.rootX.s)}, g);
    // A foot goal names the sole: back along the foot by the foot's length.
    auto length = [&](int32_t bone) {
        const int32_t foot = human.m_HumanBoneIndex[bone];
        const Axes* axes = foot >= 0 ? BoneAxes(human, foot) : nullptr;
        return axes != nullptr ? axes->m_Length : 0.0f;
    };
    const __m128 zero = _mm_setzero_ps();
    // The offset runs along the goal's negative x axis and takes on its scale: a foot length of
    // 0.2 at scale 1 gives (-0.2, 0, 0), turned by the goal's rotation afterwards. A foot that is
    // unmapped or has no axes has length 0 and keeps its place.
    const lanes::Vec4 back{_mm_mul_ps(g.s.x, lanes::Neg(_mm_setr_ps(length(kLeftFoot), length(kRightFoot), 0, 0))),
                           _mm_mul_ps(g.s.y, zero), _mm_mul_ps(g.s.z, zero), _mm_mul_ps(g.s.w, zero)};
    const lanes::Vec4 turned = lanes::QuatRotate(g.q, back);
    const __m128 feet = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    // The mask confines the change to the two foot lanes. The hand goals keep their translation
    // bit for bit, w included, while the feet get a w of 0.
    g.t = {lanes::Select(feet, _mm_add_ps(g.t.x, turned.x), g.t.x), lanes::Select(feet, _mm_add_ps(g.t.y, turned.y), g.t.y),
           lanes::Select(feet, _mm_add_ps(g.t.z, turned.z), g.t.z), lanes::Select(feet, zero, g.t.w)};
    HumanGoal* placed = workPose.m_GoalArray;
    lanes::ScatterXform(g, placed[0].m_X, placed[1].m_X, placed[2].m_X, placed[3].m_X);

    // The source comes first here, unlike in HumanPoseCopy. Starting from the human's own pose
    // gives t and s to all nodes, and a rotation to those that no muscle drives.
    SkeletonPoseCopy(*human.m_SkeletonPose, *e.localPose);
    HumanFixMissingMuscles(human, workPose);
    HumanSetSkeletonFromMuscles(human, plan, workPose, *e.localPose);
}

// After the hips are placed: the muscle pose's rotations, the root.
void RetargetEnd(const HumanRetargetEntry& e)
{
    const Human& human = *e.human;
    HumanPose& workPose = *e.workPose;
    SkeletonPose& localPose = *e.localPose;
    // The given poses are compared, not workPose, whose muscles HumanFixMissingMuscles may have
    // changed.
    if (e.musclePose != nullptr && !SameMuscles(*e.pose, *e.musclePose))
    {
        HumanLanes local;
        const HumanLanes& plan = HumanLanesOf(human, e.lanes, local);
        // Muscles alone are copied, so the root placed by RetargetBegin survives to be written
        // into node 0 below, and the placed goals stay for the caller.
        HumanPoseCopy(workPose, *e.musclePose, true);
        HumanFixMissingMuscles(human, workPose);
        HumanSetSkeletonFromMuscles(human, plan, workPose, localPose);
    }
    // Written last because the global pass and the hips placement work with the skeleton's own
    // node 0; a root set earlier would already be contained in the mass centre and orientation.
    localPose.m_X[0] = workPose.m_RootX;
}

// The rest after the global pass: the hips placed from the mass centre and body orientation, then
// RetargetEnd.
void RetargetFinish(const HumanRetargetEntry& e, const float4& center)
{
    const Human& human = *e.human;
    const SkeletonPose& globalPose = *e.globalPose;
    // The conjugate turns world directions into the body's frame, the frame that the root then
    // places in the world.
    const float4 body = QuatConj(HumanComputeOrientation(human, globalPose));
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    if (hips >= 0)
    {
        const xform h = globalPose.m_X[uint32_t(hips)];
        xform& placed = e.localPose->m_X[uint32_t(hips)];
        // The hips are stored relative to the mass centre: a centre at height 1.0 and hips at 0.9,
        // with the body upright and unturned, give (0, -0.1, 0). The root therefore moves the mass
        // centre, not the hips.
        placed.t = QuatRotate(body, h.t - center);
        placed.q = QuatNormalize(QuatMul(body, h.q));
        placed.s = h.s;
    }
    RetargetEnd(e);
}

// RetargetFinish's orientation and hips of four retargets of one body, a retarget a lane, from their
// globals and mass centres in lanes; each lane the one-retarget operations in their order.
void PlaceHipsLanes(const HumanRetargetEntry* const* e, const lanes::XformLanes* global, const lanes::Vec4& center)
{
    using namespace lanes;
    const Human& human = *e[0]->human;
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    // Without mapped hips there is nothing to place; the caller still runs RetargetEnd for the
    // four entries.
    if (hips < 0)
        return;
    const __m128 zero = _mm_setzero_ps();
    auto position = [&](int32_t bone) {
        const int32_t node = human.m_HumanBoneIndex[bone];
        return node < 0 ? Vec4{zero, zero, zero, zero} : Vec4{global[node].t.x, global[node].t.y, global[node].t.z, zero};
    };
    auto add = [](const Vec4& a, const Vec4& b) {
        return Vec4{_mm_add_ps(a.x, b.x), _mm_add_ps(a.y, b.y), _mm_add_ps(a.z, b.z), _mm_add_ps(a.w, b.w)};
    };
    auto sub = [](const Vec4& a, const Vec4& b) {
        return Vec4{_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z), _mm_sub_ps(a.w, b.w)};
    };
    // HumanComputeOrientation.
    const Vec4 lul = position(kLeftUpperLeg), rul = position(kRightUpperLeg), lua = position(kLeftUpperArm),
               rua = position(kRightUpperArm);
    const Vec4 side = Normalize(add(sub(rul, lul), sub(rua, lua)));
    const __m128 half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
    const Vec4 up = Normalize(sub(Scale(add(lua, rua), half), Scale(add(lul, rul), half)));
    const Vec4 Z = Cross(side, up), X = Cross(up, Z), Y = up;
    // a, b, c and d are the four quaternion forms of HumanComputeOrientation in the order of its
    // branches. Lanes cannot branch separately, so all four are computed and the masks below
    // choose one for each lane. A change to either function has to be made in both.
    const Vec4 a{_mm_sub_ps(_mm_sub_ps(_mm_add_ps(one, X.x), Y.y), Z.z), _mm_add_ps(Y.x, X.y), _mm_add_ps(Z.x, X.z), _mm_sub_ps(Y.z, Z.y)};
    const Vec4 b{_mm_add_ps(Y.x, X.y), _mm_sub_ps(_mm_add_ps(_mm_sub_ps(one, X.x), Y.y), Z.z), _mm_add_ps(Z.y, Y.z), _mm_sub_ps(Z.x, X.z)};
    const Vec4 c{_mm_add_ps(Z.x, X.z), _mm_add_ps(Z.y, Y.z), _mm_add_ps(_mm_sub_ps(_mm_sub_ps(one, X.x), Y.y), Z.z), _mm_sub_ps(X.y, Y.x)};
    const Vec4 d{_mm_sub_ps(Y.z, Z.y), _mm_sub_ps(Z.x, X.z), _mm_sub_ps(X.y, Y.x), _mm_add_ps(_mm_add_ps(_mm_add_ps(one, X.x), Y.y), Z.z)};
    const __m128 below = _mm_cmplt_ps(Z.z, zero), ab = _mm_cmpge_ps(X.x, Y.y), cd = _mm_cmplt_ps(_mm_add_ps(X.x, Y.y), zero);
    auto pick = [&](__m128 pa, __m128 pb, __m128 pc, __m128 pd) { return Select(below, Select(ab, pa, pb), Select(cd, pc, pd)); };
    const Vec4 body = Conj(Normalize({pick(a.x, b.x, c.x, d.x), pick(a.y, b.y, c.y, d.y), pick(a.z, b.z, c.z, d.z), pick(a.w, b.w, c.w, d.w)}));
    // The hips placed from the mass centre and the body's orientation.
    const XformLanes& h = global[hips];
    const XformLanes placed{QuatRotate(body, sub(h.t, center)), Normalize(QuatMul(body, h.q)), h.s};
    ScatterXform(placed, e[0]->localPose->m_X[uint32_t(hips)], e[1]->localPose->m_X[uint32_t(hips)], e[2]->localPose->m_X[uint32_t(hips)],
                 e[3]->localPose->m_X[uint32_t(hips)]);
}

// The largest skeleton that takes the lane path. It sizes a stack array with 192 bytes of t, q and
// s a node, so 128 nodes take 24 KB; larger skeletons go through the records instead.
constexpr uint32_t kLaneRoom = 128;


// Four retargets of one body, a retarget a lane, from their whole global pass on: the globals stay in
// lanes for the children, the mass centre, the orientation and the hips, and never go to the records.
void RetargetFinishLanes(const HumanRetargetEntry* const* e)
{
    const Human& human = *e[0]->human;
    const Human* humans[4] = {e[0]->human, e[1]->human, e[2]->human, e[3]->human};
    const Skeleton& skeleton = *human.m_Skeleton;
    // The count must lie between 1 and kLaneRoom; HumanPoseToSkeletonPoseMany tests this before it
    // forms a group.
    const uint32_t count = skeleton.NodeCount();
    const SkeletonNode* nodes = skeleton.m_Node.begin();
    const xform* in[4];
    for (int l = 0; l < 4; ++l)
        in[l] = e[l]->localPose->m_X.begin();
    lanes::XformLanes global[kLaneRoom];
    global[0] = lanes::GatherXform(in[0][0], in[1][0], in[2][0], in[3][0]);
    // A single forward pass suffices because a parent comes before its children in the node order.
    // Node 0 has no parent, so its local transform is its global one.
    for (uint32_t i = 1; i < count; ++i)
        global[i] = lanes::XformMul(global[nodes[i].m_ParentId], lanes::GatherXform(in[0][i], in[1][i], in[2][i], in[3][i]));
    PlaceHipsLanes(e, global, MassCenterLanes(humans, global, std::make_integer_sequence<int32_t, kLastBone>{}));
    // This part runs one entry at a time, since entries may differ in whether they have a
    // musclePose and which plan they carry.
    for (int l = 0; l < 4; ++l)
        RetargetEnd(*e[l]);
}
} // namespace

// Callers must not read results from globalPose: it is left unwritten for entries that go in
// lanes, and for the others it holds the globals from before the hips and the root were placed.
// Entries need workPose, localPose and globalPose of their own, because a batch is begun as a
// whole before any of it is finished. A count of 0 does nothing.
void HumanPoseToSkeletonPoseMany(const HumanRetargetEntry* entries, uint32_t count)
{
    // Bounds the arrays below and the choice for grouping: 11 entries run as a batch of 8 and one
    // of 3, and entries in different batches are not grouped together.
    constexpr uint32_t kBatch = 8;
    for (uint32_t first = 0; first < count; first += kBatch)
    {
        const uint32_t n = std::min(count - first, kBatch);
        const HumanRetargetEntry* e = entries + first;
        for (uint32_t k = 0; k < n; ++k)
            RetargetBegin(e[k]);
        // Four retargets of one body go in lanes to the end; the rest through the records.
        const LaneGroups lanes = SortIntoLanes(n, [&](uint32_t a, uint32_t b) {
            const uint32_t nodeCount = e[a].human->m_Skeleton->NodeCount();
            // An empty skeleton must stay out of the lanes, where node 0 is read unconditionally,
            // and a large one would overrun the stack array.
            return nodeCount > 0 && nodeCount <= kLaneRoom && SameBody(*e[a].human, *e[b].human);
        });
        for (uint32_t g = 0; g < lanes.groupCount; ++g)
        {
            const HumanRetargetEntry* group[4];
            for (int l = 0; l < 4; ++l)
                group[l] = &e[lanes.groups[g][l]];
            RetargetFinishLanes(group);
        }
        GlobalPassEntry passes[kBatch]{};
        const uint32_t* rest = lanes.rest;
        const uint32_t r = lanes.restCount;
        for (uint32_t i = 0; i < r; ++i)
        {
            const HumanRetargetEntry& a = e[rest[i]];
            passes[i] = {a.human->m_Skeleton.Get(), a.localPose, a.globalPose};
        }
        // The remaining entries share one call for their global pass, and their mass centres can
        // be taken once it has returned.
        SkeletonPoseComputeGlobalMany(passes, r);
        for (uint32_t i = 0; i < r; ++i)
        {
            const HumanRetargetEntry& a = e[rest[i]];
            RetargetFinish(a, HumanComputeMassCenter(*a.human, *a.globalPose));
        }
    }
}

// A batch of one, which cannot fill a group of four and so goes through the records. The entry
// carries no kept plan, so one is built on the way, and a second time if musclePose has different
// muscles.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* musclePose, const xform& rootX,
                             HumanPose& workPose, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    const HumanRetargetEntry entry{&human, &pose, musclePose, rootX, &workPose, &localPose, &globalPose};
    HumanPoseToSkeletonPoseMany(&entry, 1);
}

// Moves the twist of the end bone about the middle bone's axis into the middle bone. The product
// of the two rotations is unchanged, so with the end bone a direct child its global rotation
// stays. If either bone is unmapped, nothing changes.
void HumanTransferTwist(const Human& human, SkeletonPose& localPose, int32_t midBone, int32_t endBone)
{
    const int32_t a = human.m_HumanBoneIndex[midBone], b = human.m_HumanBoneIndex[endBone];
    if (a < 0 || b < 0)
        return;
    const float4 u = BoneAxis(human, a);
    // The end bone's departure from its neutral rotation, seen in the middle bone's space. If it
    // is purely a turn about u, the twist equals r, the middle bone takes all of it and the end
    // bone returns to neutral.
    const float4 r = QuatMul(localPose.m_X[uint32_t(b)].q, QuatConj(NeutralRotation(human, b)));
    const float along = Dot3(r, u);
    // Keeping the vector part along u together with w, then normalising, leaves the turn about u
    // and drops the swing.
    const float4 twist{u.x * along, u.y * along, u.z * along, r.w};
    // A half turn about an axis perpendicular to u leaves nothing to normalise, so both bones stay
    // as they are. Written as a negation, the test also returns on NaN.
    if (!(Dot4(twist, twist) > 0))
        return;
    const float4 t = QuatNormalize(twist);
    localPose.m_X[uint32_t(a)].q = QuatNormalize(QuatMul(localPose.m_X[uint32_t(a)].q, t));
    localPose.m_X[uint32_t(b)].q = QuatNormalize(QuatMul(QuatConj(t), localPose.m_X[uint32_t(b)].q));
}

// Scales the bone's own twist by factor and lets the child take up the difference. The bone's
// direction is restored after the scaling, so the limb keeps its shape and just the roll along it
// is shared out.
void HumanDistributeTwist(const Human& human, SkeletonPose& localPose, int32_t bone, int32_t childBone, float factor)
{
    const int32_t a = human.m_HumanBoneIndex[bone], b = human.m_HumanBoneIndex[childBone];
    if (a < 0 || b < 0)
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    float4& qa = localPose.m_X[uint32_t(a)].q;
    float4& qb = localPose.m_X[uint32_t(b)].q;
    // The child's rotation in the space of a's parent stays.
    const float4 child = QuatNormalize(QuatMul(qa, qb));
    float4 q;
    const Axes* axes = NodeAxes(skeleton, a);
    if (axes != nullptr && axes->m_Type != 3)
        q = AxesScaleTwist(*axes, qa, factor);
    else
    {
        float4 values;
        SkeletonGetAxesValues(values, skeleton, localPose, a);
        // Axes of type 3, and nodes without axes, go by way of their values, where x is the twist:
        // 0.8 with a factor of 0.5 becomes 0.4, and y and z stay.
        values.x *= factor;
        q = SkeletonAxesValuesToRotation(skeleton, values, a);
    }
    // Scaling the twist can tilt the bone, so q is turned until its bone axis points where the old
    // qa had it. This has to come before qa is overwritten.
    SkeletonAlignBoneAxis(skeleton, qa, q, a);
    qa = q;
    qb = QuatNormalize(QuatMul(QuatConj(qa), child));
}

namespace
{
// One call of HumanDistributeTwist: bone has its twist scaled by factor, and child absorbs what
// was taken away.
struct TwistStep
{
    int32_t bone, child;
    float factor;
};

// Lower limbs first, then upper: each limb's two steps in its order, the four limbs side by side.
void TwistSteps(const Human& human, TwistStep (&steps)[8])
{
    // Steps i and i + 4 belong to the same limb. BuildHumanLanes cuts the table in two on that
    // basis and HumanTwistSolve pairs the steps by it, so the order of the rows matters.
    const TwistStep all[8] = {{kLeftLowerArm, kLeftHand, human.m_ForeArmTwist},      {kRightLowerArm, kRightHand, human.m_ForeArmTwist},
                              {kLeftLowerLeg, kLeftFoot, human.m_LegTwist},          {kRightLowerLeg, kRightFoot, human.m_LegTwist},
                              {kLeftUpperArm, kLeftLowerArm, human.m_ArmTwist},      {kRightUpperArm, kRightLowerArm, human.m_ArmTwist},
                              {kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist}, {kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist}};
    std::copy_n(all, 8, steps);
}

// Fills lanes that have no usable axes, so that LoadAxes still gets four valid frames. What those
// lanes compute is thrown away.
const Axes& IdleAxes()
{
    static const Axes kIdle = [] {
        Axes axes;
        axes.m_Type = 0;
        return axes;
    }();
    return kIdle;
}

// Four steps of four different limbs at once, HumanDistributeTwist a lane; a lane whose bone has no
// axes, or axes of type 3, or is missing, takes the one-bone path.
void DistributeTwistLanes(const Human& human, SkeletonPose& localPose, const HumanTwistLanes& t)
{
    using namespace lanes;
    float4 spare[2][4];
    float4* qa[4];
    float4* qb[4];
    xform* x = localPose.m_X.begin();
    // Lanes out of use point at spare identity rotations, because their node index may be -1 and
    // their results must not reach the pose.
    if (t.full)
        for (int i = 0; i < 4; ++i)
        {
            qa[i] = &x[t.a[i]].q;
            qb[i] = &x[t.b[i]].q;
        }
    else
        for (int i = 0; i < 4; ++i)
        {
            spare[0][i] = spare[1][i] = float4{0, 0, 0, 1};
            qa[i] = t.lane[i] ? &x[t.a[i]].q : &spare[0][i];
            qb[i] = t.lane[i] ? &x[t.b[i]].q : &spare[1][i];
        }
    const AxesLanes& frames = t.frames;
    const Vec4 a = Gather(*qa[0], *qa[1], *qa[2], *qa[3]);
    const Vec4 b = Gather(*qb[0], *qb[1], *qb[2], *qb[3]);
    // All four limbs are read before any is written, which is sound as long as they share no node;
    // BuildHumanLanes checks that and records it in twistInLanes.
    const Vec4 child = Normalize(QuatMul(a, b));
    Vec4 q = ScaleTwist(frames, a, _mm_load_ps(t.factor));
    // SkeletonAlignBoneAxis with the bone's old rotation as the reference.
    q = Normalize(QuatMul(QuatFromTo(QuatRotate(q, t.boneAxis), QuatRotate(a, t.boneAxis)), q));
    Scatter(q, *qa[0], *qa[1], *qa[2], *qa[3]);
    Scatter(Normalize(QuatMul(Conj(q), child)), *qb[0], *qb[1], *qb[2], *qb[3]);
    // The lanes left out are done singly. HumanDistributeTwist returns by itself for a missing
    // bone, so they need no further test here.
    if (!t.full)
        for (int i = 0; i < 4; ++i)
            if (!t.lane[i])
                HumanDistributeTwist(human, localPose, t.bone[i], t.child[i], t.factor[i]);
}

void BuildTwistLanes(const Human& human, const TwistStep* steps, HumanTwistLanes& t)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const Axes* axes[4];
    for (int i = 0; i < 4; ++i)
    {
        const int32_t a = human.m_HumanBoneIndex[steps[i].bone], b = human.m_HumanBoneIndex[steps[i].child];
        // The axes are looked up if both bones are mapped, since a step without its child has
        // nowhere to put the remaining twist.
        const Axes* own = a >= 0 && b >= 0 ? NodeAxes(skeleton, a) : nullptr;
        t.lane[i] = own != nullptr && own->m_Type != 3;
        axes[i] = t.lane[i] ? own : &IdleAxes();
        t.bone[i] = steps[i].bone;
        t.child[i] = steps[i].child;
        t.a[i] = a;
        t.b[i] = b;
        t.factor[i] = steps[i].factor;
    }
    t.full = t.lane[0] && t.lane[1] && t.lane[2] && t.lane[3];
    t.frames = lanes::LoadAxes(*axes[0], *axes[1], *axes[2], *axes[3]);
    const __m128 zero = _mm_setzero_ps();
    // BoneAxis for the four bones at once, worked out here because it depends on the axes alone.
    t.boneAxis = lanes::QuatRotate(t.frames.post, {_mm_set1_ps(1.0f), zero, zero, zero});
}
} // namespace

// Copies the human's node indices, axes and twist factors into a form ready for lanes. The plan
// does not follow later changes to the human, so it must be built again after them.
void BuildHumanLanes(const Human& human, HumanLanes& out)
{
    out.human = &human;
    const Skeleton& skeleton = *human.m_Skeleton;
    out.muscleGroups = 0;
    // Starting at 4 makes the first mapped bone open a group. A group is closed when the next one
    // opens or after the loop, so 22 mapped bones give five groups of four and a sixth with two
    // lanes in use.
    uint32_t filled = 4;
    const Axes* axes[4];
    auto close = [&] {
        HumanMuscleLanes& group = out.muscles[out.muscleGroups - 1];
        for (uint32_t i = filled; i < 4; ++i)
        {
            group.node[i] = -1;
            group.lane[i] = false;
            group.muscle[i][0] = group.muscle[i][1] = group.muscle[i][2] = -1;
            group.gather[0][i] = group.gather[1][i] = group.gather[2][i] = kMuscleCount;
            axes[i] = &IdleAxes();
        }
        group.frames = lanes::LoadAxes(*axes[0], *axes[1], *axes[2], *axes[3]);
        group.full = group.lane[0] && group.lane[1] && group.lane[2] && group.lane[3];
    };
    // Bone 0 is left out, so this pass gives it no rotation from muscles.
    for (int32_t bone = 1; bone < kLastBone; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        if (node < 0)
            continue;
        if (filled == 4)
        {
            if (out.muscleGroups > 0)
                close();
            ++out.muscleGroups;
            filled = 0;
        }
        HumanMuscleLanes& group = out.muscles[out.muscleGroups - 1];
        const Axes* own = NodeAxes(skeleton, node);
        group.node[filled] = node;
        group.lane[filled] = own != nullptr && own->m_Type != 3;
        axes[filled] = group.lane[filled] ? own : &IdleAxes();
        const int32_t* muscles = kBoneMuscles[bone]; // Z, Y, X
        group.muscle[filled][0] = muscles[2];
        group.muscle[filled][1] = muscles[1];
        group.muscle[filled][2] = muscles[0];
        for (int axis = 0; axis < 3; ++axis)
        {
            const int32_t m = group.muscle[filled][axis];
            // Lanes that the one-bone path will redo, and axes without a muscle, point at the zero
            // slot after the muscles, so the gather needs no test.
            group.gather[axis][filled] = group.lane[filled] && m >= 0 ? m : kMuscleCount;
        }
        ++filled;
    }
    if (out.muscleGroups > 0)
        close();

    TwistStep steps[8];
    TwistSteps(human, steps);
    BuildTwistLanes(human, steps, out.twist[0]);
    BuildTwistLanes(human, steps + 4, out.twist[1]);
    // Side by side only while the limbs share no node; else one step at a time in the limbs' order.
    const int32_t limbBones[] = {kLeftUpperArm, kLeftLowerArm, kLeftHand, kRightUpperArm, kRightLowerArm, kRightHand,
                                 kLeftUpperLeg, kLeftLowerLeg, kLeftFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot};
    bool distinct = true;
    for (int i = 0; i < 12 && distinct; ++i)
    {
        const int32_t node = human.m_HumanBoneIndex[limbBones[i]];
        // Unmapped bones are skipped, as several of them share the index -1 without sharing a
        // node. If a hand and its lower arm are both mapped to node 7, the plan falls back to
        // single steps.
        for (int j = 0; j < i && distinct && node >= 0; ++j)
            distinct = human.m_HumanBoneIndex[limbBones[j]] != node;
    }
    out.twistInLanes = distinct;
}

// Returns either kept or local by reference, so local must live as long as the result is used. A
// kept plan counts only if it was built from this very human object; otherwise local is filled.
const HumanLanes& HumanLanesOf(const Human& human, const HumanLanes* kept, HumanLanes& local)
{
    if (kept != nullptr && kept->human == &human)
        return *kept;
    BuildHumanLanes(human, local);
    return local;
}

void HumanTwistSolve(const Human& human, const HumanLanes& plan, SkeletonPose& localPose)
{
    if (plan.twistInLanes)
    {
        // The lower limbs come first: their step changes the lower bone, which is the child in the
        // upper step that follows.
        DistributeTwistLanes(human, localPose, plan.twist[0]);
        DistributeTwistLanes(human, localPose, plan.twist[1]);
        return;
    }
    TwistStep steps[8];
    TwistSteps(human, steps);
    // Here a limb is finished, lower step then upper, before the next begins, so bones that share
    // a node see each other's results in a fixed order.
    for (int limb = 0; limb < 4; ++limb)
        for (const TwistStep* step : {&steps[limb], &steps[limb + 4]})
            HumanDistributeTwist(human, localPose, step->bone, step->child, step->factor);
}

void HumanTwistSolve(const Human& human, SkeletonPose& localPose)
{
    HumanLanes plan;
    BuildHumanLanes(human, plan);
    HumanTwistSolve(human, plan, localPose);
}

// Multiplying by m_PostQ strips the conjugate that ends a node's rotation, which leaves the
// rotation of its axes frame. HumanAxesToBoneRotation is the inverse; without axes both just
// normalise.
float4 HumanBoneToAxesRotation(const Human& human, int32_t node, const float4& q)
{
    const Axes* axes = BoneAxes(human, node);
    return axes != nullptr ? QuatNormalize(QuatMul(q, axes->m_PostQ)) : QuatNormalize(q);
}

float4 HumanAxesToBoneRotation(const Human& human, int32_t node, const float4& q)
{
    const Axes* axes = BoneAxes(human, node);
    return axes != nullptr ? QuatNormalize(QuatMul(q, QuatConj(axes->m_PostQ))) : QuatNormalize(q);
}

// Returns the turn about pivot that brings the line of sight to target, scaled by weight; the
// caller applies it to the bone. The eye looks along the negative of axis.
float4 HumanLookAtRotation(const float4& pivot, const float4& eye, const float4& q, const float4& axis, const float4& target,
                           float weight)
{
    const float d = Length3(target - eye);
    // The point now looked at, taken as far from the eye as the target is, so that the two
    // directions from the pivot are comparable even when the eye lies away from it.
    const float4 look = eye - QuatRotate(q, axis) * d;
    const float4 r = QuatFromTo(look - pivot, target - pivot);
    // Scaling the vector part and normalising blends toward the identity, though not evenly in
    // angle: a 90 degree turn at weight 0.5 goes from (0.707, 0.707) to (0.354, 0.707), which is
    // about 53 degrees. Weights of 0 and 1 give no turn and the full turn.
    return QuatNormalize({r.x * weight, r.y * weight, r.z * weight, r.w});
}

// Gives the goal's end bone the global rotation q, then passes its twist to the bone before it.
// The end bone must be mapped and have a parent, and globalPose must already hold that parent's
// final rotation, because q is made local against it.
void HumanSetGoalRotation(const Human& human, const float4& q, int32_t goal, SkeletonPose& localPose, const SkeletonPose& globalPose)
{
    const int32_t end = human.m_HumanBoneIndex[kGoalBones[goal][3]];
    const int32_t parent = human.m_Skeleton->m_Node[uint32_t(end)].m_ParentId;
    localPose.m_X[uint32_t(end)].q = QuatNormalize(QuatMul(QuatConj(globalPose.m_X[uint32_t(parent)].q), q));
    HumanTransferTwist(human, localPose, kGoalBones[goal][2], kGoalBones[goal][3]);
}
} // namespace kinovel
