#include "Runtime/Kinovel/HumanRetarget.h"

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

namespace
{
bool Has(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone] >= 0; }

float4 Position(const Human& human, const SkeletonPose& global, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node < 0)
        return {};
    float4 t = global.m_X[uint32_t(node)].t;
    t.w = 0;
    return t;
}

template <typename V>
V Mid(const V& a, const V& b)
{
    return (a + b) * 0.5f;
}

void MoveMuscle(HumanPose& pose, int from, int to, float factor)
{
    pose.m_DoFArray[to] += pose.m_DoFArray[from] * factor;
    pose.m_DoFArray[from] = 0;
}

const Axes* BoneAxes(const Human& human, int32_t node) { return NodeAxes(*human.m_Skeleton, node); }

float4 BoneAxis(const Human& human, int32_t node)
{
    const Axes* axes = BoneAxes(human, node);
    return axes != nullptr ? QuatRotate(axes->m_PostQ, {1, 0, 0, 0}) : float4{1, 0, 0, 0};
}

float4 NeutralRotation(const Human& human, int32_t node)
{
    const Axes* axes = BoneAxes(human, node);
    return axes != nullptr ? QuatMul(axes->m_PreQ, QuatConj(axes->m_PostQ)) : float4{0, 0, 0, 1};
}

// Where the eyes sit on the head: the midpoint of their rest positions, if the human has both.
struct EyeFrame
{
    bool both = false;
    float4 mid;
};

EyeFrame EyeFrameOf(const Human& human)
{
    EyeFrame frame;
    frame.both = Has(human, kLeftEye) && Has(human, kRightEye);
    if (frame.both)
    {
        const SkeletonPose& rest = *human.m_SkeletonPose;
        const float4 mid =
            Mid(rest.m_X[uint32_t(human.m_HumanBoneIndex[kLeftEye])].t, rest.m_X[uint32_t(human.m_HumanBoneIndex[kRightEye])].t);
        frame.mid = {mid.x, mid.y, mid.z, 0};
    }
    return frame;
}

// The eye centre placed by the head's global xform, or the head's position without both eyes.
float4 EyeCenter(const EyeFrame& frame, const xform& head)
{
    if (!frame.both)
        return {head.t.x, head.t.y, head.t.z, 0};
    float4 eye = head.t + QuatRotate(head.q, head.s * frame.mid);
    eye.w = 0;
    return eye;
}

// The same body and finger muscles give the same rotations: the second pass can be skipped.
bool SameMuscles(const HumanPose& a, const HumanPose& b)
{
    return std::memcmp(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray)) == 0 &&
           std::memcmp(a.m_LeftHandPose.m_DoFArray, b.m_LeftHandPose.m_DoFArray, sizeof(a.m_LeftHandPose.m_DoFArray)) == 0 &&
           std::memcmp(a.m_RightHandPose.m_DoFArray, b.m_RightHandPose.m_DoFArray, sizeof(a.m_RightHandPose.m_DoFArray)) == 0;
}
} // namespace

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
        MoveMuscle(pose, 34, 36, 0.15f);
        MoveMuscle(pose, 35, 37, 0.28125f);
    }
    if (!Has(human, kRightShoulder))
    {
        MoveMuscle(pose, 43, 45, 0.15f);
        MoveMuscle(pose, 44, 46, 0.28125f);
    }
}

void HumanSetBoneFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& skeletonPose, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node < 0)
        return;
    const int32_t* muscles = kBoneMuscles[bone]; // Z, Y, X
    auto value = [&](int32_t muscle) { return muscle < 0 ? 0.0f : pose.m_DoFArray[muscle]; };
    SkeletonSetAxesValues(*human.m_Skeleton, skeletonPose, {value(muscles[2]), value(muscles[1]), value(muscles[0]), 0}, node);
}

void HumanSetSkeletonFromMuscles(const Human& human, const HumanLanes& plan, const HumanPose& pose, SkeletonPose& skeletonPose)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    auto value = [&](int32_t muscle) { return muscle < 0 ? 0.0f : pose.m_DoFArray[muscle]; };
    // The muscles and a zero after them, so each lane's value is one load whether it has a muscle or not.
    float values[kMuscleCount + 1];
    std::memcpy(values, pose.m_DoFArray, sizeof(pose.m_DoFArray));
    values[kMuscleCount] = 0;
    auto gather = [&](const int32_t* m) { return _mm_setr_ps(values[m[0]], values[m[1]], values[m[2]], values[m[3]]); };
    for (uint32_t g = 0; g < plan.muscleGroups; ++g)
    {
        const HumanMuscleLanes& group = plan.muscles[g];
        const lanes::Vec4 turned =
            lanes::ValuesToRotation(group.frames, gather(group.gather[0]), gather(group.gather[1]), gather(group.gather[2]));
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
            if (node < 0)
                break;
            const int32_t* m = group.muscle[i];
            skeletonPose.m_X[uint32_t(node)].q =
                group.lane[i] ? rotations[i] : SkeletonAxesValuesToRotation(skeleton, {value(m[0]), value(m[1]), value(m[2]), 0}, node);
        }
    }
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        HandPoseToSkeletonPose(*human.m_LeftHand, skeleton, pose.m_LeftHandPose, skeletonPose);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        HandPoseToSkeletonPose(*human.m_RightHand, skeleton, pose.m_RightHandPose, skeletonPose);
}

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
    constexpr float kThird = 0.33333334f;
    switch (bone)
    {
    case kHips: return (p(kLeftUpperLeg) + p(kRightUpperLeg) + p(kSpine)) * kThird;
    case kLeftUpperLeg: return Mid(p(kLeftUpperLeg), p(kLeftLowerLeg));
    case kRightUpperLeg: return Mid(p(kRightUpperLeg), p(kRightLowerLeg));
    case kLeftLowerLeg: return Mid(p(kLeftLowerLeg), p(kLeftFoot));
    case kRightLowerLeg: return Mid(p(kRightLowerLeg), p(kRightFoot));
    case kSpine:
        return Has(human, kChest) ? Mid(p(kSpine), p(kChest)) : p(kSpine) * 0.1f + (p(kLeftUpperArm) + p(kRightUpperArm)) * 0.45f;
    case kChest:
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
        positions[bone] = {node < 0 ? _mm_setzero_ps() : _mm_and_ps(_mm_load_ps(&x[node].t.x), xyz)};
    }
    auto p = [&](int32_t bone) { return positions[bone]; };
    Lane sum{_mm_setzero_ps()};
    float mass = 0;
    auto add = [&](int32_t bone) {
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
            const __m128 m = _mm_setr_ps(humans[0]->m_HumanBoneMass[bone], humans[1]->m_HumanBoneMass[bone],
                                         humans[2]->m_HumanBoneMass[bone], humans[3]->m_HumanBoneMass[bone]);
            sum = sum + BoneCenter(human, p, bone) * m;
            mass = _mm_add_ps(mass, m);
        }
    };
    (add(Bones), ...);
    const Positions4 center = sum * _mm_div_ps(_mm_set1_ps(1.0f), mass);
    return {center.x, center.y, center.z, zero};
}
} // namespace

float4 HumanBoneCenter(const Human& human, const SkeletonPose& globalPose, int32_t bone)
{
    return BoneCenter(human, [&](int32_t b) { return Position(human, globalPose, b); }, bone);
}

float4 HumanComputeMassCenter(const Human& human, const SkeletonPose& globalPose)
{
    return MassCenter(human, globalPose, std::make_integer_sequence<int32_t, kLastBone>{});
}

float4 HumanComputeOrientation(const Human& human, const SkeletonPose& globalPose)
{
    auto p = [&](int32_t b) { return Position(human, globalPose, b); };
    const float4 lul = p(kLeftUpperLeg), rul = p(kRightUpperLeg), lua = p(kLeftUpperArm), rua = p(kRightUpperArm);
    const float4 side = QuatNormalize((rul - lul) + (rua - lua));
    const float4 up = QuatNormalize((lua + rua) * 0.5f - (lul + rul) * 0.5f);
    const float4 Z = Cross(side, up), X = Cross(up, Z), Y = up;
    // The matrix of columns X, Y, Z, not orthonormal when side and up are not perpendicular.
    float4 q;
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
    HumanPoseCopy(workPose, *e.pose);
    workPose.m_RootX.t = workPose.m_RootX.t * scale;
    workPose.m_RootX = XformMul(e.rootX, workPose.m_RootX);

    // The four goals placed by rootX at once, a goal a lane, each lane the one-goal operations in their order.
    static_assert(kLastGoal == 4 && kLeftFootGoal == 0 && kRightFootGoal == 1);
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
    const lanes::Vec4 back{_mm_mul_ps(g.s.x, lanes::Neg(_mm_setr_ps(length(kLeftFoot), length(kRightFoot), 0, 0))),
                           _mm_mul_ps(g.s.y, zero), _mm_mul_ps(g.s.z, zero), _mm_mul_ps(g.s.w, zero)};
    const lanes::Vec4 turned = lanes::QuatRotate(g.q, back);
    const __m128 feet = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    g.t = {lanes::Select(feet, _mm_add_ps(g.t.x, turned.x), g.t.x), lanes::Select(feet, _mm_add_ps(g.t.y, turned.y), g.t.y),
           lanes::Select(feet, _mm_add_ps(g.t.z, turned.z), g.t.z), lanes::Select(feet, zero, g.t.w)};
    HumanGoal* placed = workPose.m_GoalArray;
    lanes::ScatterXform(g, placed[0].m_X, placed[1].m_X, placed[2].m_X, placed[3].m_X);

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
    if (e.musclePose != nullptr && !SameMuscles(*e.pose, *e.musclePose))
    {
        HumanLanes local;
        const HumanLanes& plan = HumanLanesOf(human, e.lanes, local);
        HumanPoseCopy(workPose, *e.musclePose, true);
        HumanFixMissingMuscles(human, workPose);
        HumanSetSkeletonFromMuscles(human, plan, workPose, localPose);
    }
    localPose.m_X[0] = workPose.m_RootX;
}

// The rest after the global pass: the hips placed from the mass centre and body orientation, then
// RetargetEnd.
void RetargetFinish(const HumanRetargetEntry& e, const float4& center)
{
    const Human& human = *e.human;
    const SkeletonPose& globalPose = *e.globalPose;
    const float4 body = QuatConj(HumanComputeOrientation(human, globalPose));
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    if (hips >= 0)
    {
        const xform h = globalPose.m_X[uint32_t(hips)];
        xform& placed = e.localPose->m_X[uint32_t(hips)];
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

constexpr uint32_t kLaneRoom = 128;

// Humans whose retargets can share lanes: the same parents and the same bones on the same nodes. The
// nodes compare whole (their axes too), one comparison of memory instead of a loop over the parents.
bool SameBody(const Human& a, const Human& b)
{
    if (&a == &b)
        return true;
    const Skeleton& x = *a.m_Skeleton;
    const Skeleton& y = *b.m_Skeleton;
    const uint32_t n = x.NodeCount();
    return y.NodeCount() == n && std::memcmp(a.m_HumanBoneIndex, b.m_HumanBoneIndex, sizeof(int32_t) * kLastBone) == 0 &&
           std::memcmp(x.m_Node.begin(), y.m_Node.begin(), sizeof(SkeletonNode) * n) == 0;
}

// Four retargets of one body, a retarget a lane, from their whole global pass on: the globals stay in
// lanes for the children, the mass centre, the orientation and the hips, and never go to the records.
void RetargetFinishLanes(const HumanRetargetEntry* const* e)
{
    const Human& human = *e[0]->human;
    const Human* humans[4] = {e[0]->human, e[1]->human, e[2]->human, e[3]->human};
    const Skeleton& skeleton = *human.m_Skeleton;
    const uint32_t count = skeleton.NodeCount();
    const SkeletonNode* nodes = skeleton.m_Node.begin();
    const xform* in[4];
    for (int l = 0; l < 4; ++l)
        in[l] = e[l]->localPose->m_X.begin();
    lanes::XformLanes global[kLaneRoom];
    global[0] = lanes::GatherXform(in[0][0], in[1][0], in[2][0], in[3][0]);
    for (uint32_t i = 1; i < count; ++i)
        global[i] = lanes::XformMul(global[nodes[i].m_ParentId], lanes::GatherXform(in[0][i], in[1][i], in[2][i], in[3][i]));
    PlaceHipsLanes(e, global, MassCenterLanes(humans, global, std::make_integer_sequence<int32_t, kLastBone>{}));
    for (int l = 0; l < 4; ++l)
        RetargetEnd(*e[l]);
}
} // namespace

void HumanPoseToSkeletonPoseMany(const HumanRetargetEntry* entries, uint32_t count)
{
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
        SkeletonPoseComputeGlobalMany(passes, r);
        for (uint32_t i = 0; i < r; ++i)
        {
            const HumanRetargetEntry& a = e[rest[i]];
            RetargetFinish(a, HumanComputeMassCenter(*a.human, *a.globalPose));
        }
    }
}

void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* musclePose, const xform& rootX,
                             HumanPose& workPose, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    const HumanRetargetEntry entry{&human, &pose, musclePose, rootX, &workPose, &localPose, &globalPose};
    HumanPoseToSkeletonPoseMany(&entry, 1);
}

void HumanTransferTwist(const Human& human, SkeletonPose& localPose, int32_t midBone, int32_t endBone)
{
    const int32_t a = human.m_HumanBoneIndex[midBone], b = human.m_HumanBoneIndex[endBone];
    if (a < 0 || b < 0)
        return;
    const float4 u = BoneAxis(human, a);
    const float4 r = QuatMul(localPose.m_X[uint32_t(b)].q, QuatConj(NeutralRotation(human, b)));
    const float along = Dot3(r, u);
    const float4 twist{u.x * along, u.y * along, u.z * along, r.w};
    if (!(Dot4(twist, twist) > 0))
        return;
    const float4 t = QuatNormalize(twist);
    localPose.m_X[uint32_t(a)].q = QuatNormalize(QuatMul(localPose.m_X[uint32_t(a)].q, t));
    localPose.m_X[uint32_t(b)].q = QuatNormalize(QuatMul(QuatConj(t), localPose.m_X[uint32_t(b)].q));
}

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
        values.x *= factor;
        q = SkeletonAxesValuesToRotation(skeleton, values, a);
    }
    SkeletonAlignBoneAxis(skeleton, qa, q, a);
    qa = q;
    qb = QuatNormalize(QuatMul(QuatConj(qa), child));
}

namespace
{
struct TwistStep
{
    int32_t bone, child;
    float factor;
};

// Lower limbs first, then upper: each limb's two steps in its order, the four limbs side by side.
void TwistSteps(const Human& human, TwistStep (&steps)[8])
{
    const TwistStep all[8] = {{kLeftLowerArm, kLeftHand, human.m_ForeArmTwist},      {kRightLowerArm, kRightHand, human.m_ForeArmTwist},
                              {kLeftLowerLeg, kLeftFoot, human.m_LegTwist},          {kRightLowerLeg, kRightFoot, human.m_LegTwist},
                              {kLeftUpperArm, kLeftLowerArm, human.m_ArmTwist},      {kRightUpperArm, kRightLowerArm, human.m_ArmTwist},
                              {kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist}, {kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist}};
    std::copy_n(all, 8, steps);
}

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
    const Vec4 child = Normalize(QuatMul(a, b));
    Vec4 q = ScaleTwist(frames, a, _mm_load_ps(t.factor));
    // SkeletonAlignBoneAxis with the bone's old rotation as the reference.
    q = Normalize(QuatMul(QuatFromTo(QuatRotate(q, t.boneAxis), QuatRotate(a, t.boneAxis)), q));
    Scatter(q, *qa[0], *qa[1], *qa[2], *qa[3]);
    Scatter(Normalize(QuatMul(Conj(q), child)), *qb[0], *qb[1], *qb[2], *qb[3]);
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
    t.boneAxis = lanes::QuatRotate(t.frames.post, {_mm_set1_ps(1.0f), zero, zero, zero});
}
} // namespace

void BuildHumanLanes(const Human& human, HumanLanes& out)
{
    out.human = &human;
    const Skeleton& skeleton = *human.m_Skeleton;
    out.muscleGroups = 0;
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
        for (int j = 0; j < i && distinct && node >= 0; ++j)
            distinct = human.m_HumanBoneIndex[limbBones[j]] != node;
    }
    out.twistInLanes = distinct;
}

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
        DistributeTwistLanes(human, localPose, plan.twist[0]);
        DistributeTwistLanes(human, localPose, plan.twist[1]);
        return;
    }
    TwistStep steps[8];
    TwistSteps(human, steps);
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

float4 HumanLookAtRotation(const float4& pivot, const float4& eye, const float4& q, const float4& axis, const float4& target,
                           float weight)
{
    const float d = Length3(target - eye);
    const float4 look = eye - QuatRotate(q, axis) * d;
    const float4 r = QuatFromTo(look - pivot, target - pivot);
    return QuatNormalize({r.x * weight, r.y * weight, r.z * weight, r.w});
}

void HumanSetGoalRotation(const Human& human, const float4& q, int32_t goal, SkeletonPose& localPose, const SkeletonPose& globalPose)
{
    const int32_t end = human.m_HumanBoneIndex[kGoalBones[goal][3]];
    const int32_t parent = human.m_Skeleton->m_Node[uint32_t(end)].m_ParentId;
    localPose.m_X[uint32_t(end)].q = QuatNormalize(QuatMul(QuatConj(globalPose.m_X[uint32_t(parent)].q), q));
    HumanTransferTwist(human, localPose, kGoalBones[goal][2], kGoalBones[goal][3]);
}

namespace
{
float Clamp01(float w) { return std::clamp(w, 0.0f, 1.0f); }

// The look target pulled in to (1 - clamp) of a half turn from where the head faces.
float4 ClampLookTarget(const Human& human, const EyeFrame& eyes, const SkeletonPose& globalPose, int32_t head, float4 target,
                       float clampWeight)
{
    const float4 qh = HumanBoneToAxesRotation(human, head, globalPose.m_X[uint32_t(head)].q);
    const float4 eye = EyeCenter(eyes, globalPose.m_X[uint32_t(head)]);
    const float4 v = target - eye;
    const float4 f = QuatRotate(qh, {0, -Length3(v), 0, 0});
    float4 r = QuatFromTo(f, v);
    if (r.w < 0)
        r = r * -1.0f;
    const float c = std::cos((1 - clampWeight) * 180 * 0.017453292f * 0.5f);
    if (c > r.w)
    {
        const float t = (c - r.w) / c;
        r = {r.x * (1 - t), r.y * (1 - t), r.z * (1 - t), c + (1 - c) * t};
    }
    const float4 axis{r.x, r.y, r.z, 0};
    target = eye + (f * (r.w * r.w) + axis * Dot3(axis, f) + Cross(axis, f) * r.w) * 2.0f - f;
    target.w = 0;
    return target;
}

} // namespace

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

// A turned node's global and local rotation, a lane each.
struct Turned
{
    lanes::Vec4 global, local;
};

// LookAtTurnOne in lanes from its inputs: the frame's global rotation and its post rotation, the node's
// position (w 0), global rotation and parent's global rotation, the eye, target and weight.
[[gnu::always_inline]] inline Turned TurnInLanes(const lanes::Vec4& frameQ, const lanes::Vec4& post, const lanes::Vec4& at,
                                                 const lanes::Vec4& eye, const lanes::Vec4& target, __m128 w, const lanes::Vec4& nodeQ,
                                                 const lanes::Vec4& parentQ, const float4& axis)
{
    using namespace lanes;
    // HumanBoneToAxesRotation, then HumanLookAtRotation.
    const Vec4 frame = Normalize(QuatMul(frameQ, post));
    auto minus = [](const Vec4& u, const Vec4& v) {
        return Vec4{_mm_sub_ps(u.x, v.x), _mm_sub_ps(u.y, v.y), _mm_sub_ps(u.z, v.z), _mm_sub_ps(u.w, v.w)};
    };
    const Vec4 toTarget = minus(target, eye);
    const __m128 d = SafeSqrt(Dot3(toTarget, toTarget));
    const Vec4 along = QuatRotate(frame, {_mm_set1_ps(axis.x), _mm_set1_ps(axis.y), _mm_set1_ps(axis.z), _mm_set1_ps(axis.w)});
    const Vec4 look = minus(eye, Scale(along, d));
    const Vec4 r = QuatFromTo(minus(look, at), minus(target, at));
    const Vec4 turn = Normalize({_mm_mul_ps(r.x, w), _mm_mul_ps(r.y, w), _mm_mul_ps(r.z, w), r.w});
    const Vec4 turned = QuatMul(turn, nodeQ);
    // SkeletonPoseComputeLocalChainQ of the node alone.
    return {turned, Normalize(QuatMul(Conj(parentQ), turned))};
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

// Where a limb's chain from end has to start. With a look-at, the spine and chest stand as the whole
// pass placed them (a turn of either is followed by its chain): an arm's chain starts below the chest
// or spine it hangs from. Otherwise, and for the legs, at the hips.
int32_t LimbChainStop(const Human& human, const float4& lookWeight, int32_t end)
{
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    if (!(lookWeight.x > 0 || lookWeight.y > 0 || lookWeight.z > 0 || lookWeight.w > 0))
        return hips;
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t spine = human.m_HumanBoneIndex[kSpine], chest = human.m_HumanBoneIndex[kChest];
    for (int32_t i = end;;)
    {
        const int32_t parent = skeleton.m_Node[uint32_t(i)].m_ParentId;
        if (i == hips || parent == -1)
            return hips;
        if ((parent == chest || parent == spine) && parent >= 0)
            return i;
        i = parent;
    }
}

// A human's clamped look-at weights, its (clamped) target and where its eyes sit.
struct LookState
{
    float clamp, body, head, eyes;
    float4 target;
    EyeFrame eyeFrame;
};

constexpr int32_t kLookRoom = 128;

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

// The look-at stages of four humans of one body, a human a lane, from the first turn to the last, then
// the limbs all four solve: the global and local xforms they read and write stay in lanes from stage to
// stage, read from the records when first needed and written back once at the end. Each lane does the
// stages' operations in their order, so the records end as the stages one by one leave them.
class IKLanes
{
public:
    IKLanes(const HumanIKEntry* const* e, const LookState* const* st)
    {
        std::copy_n(e, 4, m_E);
        std::copy_n(st, 4, m_St);
        const Human& human = *e[0]->human;
        const Skeleton& skeleton = *human.m_Skeleton;
        m_Nodes = skeleton.m_Node.begin();
        m_Count = skeleton.NodeCount();
        std::fill_n(m_Has, m_Count, uint8_t(0));
        m_Head = human.m_HumanBoneIndex[kHead];
        m_Spine = human.m_HumanBoneIndex[kSpine];
        m_Chest = human.m_HumanBoneIndex[kChest];
        m_Neck = human.m_HumanBoneIndex[kNeck];
        m_Eyes[0] = human.m_HumanBoneIndex[kLeftEye];
        m_Eyes[1] = human.m_HumanBoneIndex[kRightEye];
        m_HeadPost = Post(m_Head);
    }

    // The stages in their order; the caller runs each for every group before the next, so that the
    // groups' dependent chains run side by side.
    // The head's chain from the root, as the whole pass places it.
    void PlaceHead() { Chain(m_Head, -1); }
    // The targets, each clamped as ClampLookTarget does when its clamp weight is set.
    void TakeTargets()
    {
        using namespace lanes;
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        const Vec4 target = Gather(m_St[0]->target, m_St[1]->target, m_St[2]->target, m_St[3]->target);
        const __m128 clamp = Weights([](const LookState& s) { return s.clamp; });
        const Vec4 qh = Normalize(QuatMul(Global(m_Head).q, m_HeadPost));
        const Vec4 eye = EyeCenter(m_Head);
        const Vec4 v = Minus(target, eye);
        const Vec4 f = QuatRotate(qh, {zero, Neg(SafeSqrt(Dot3(v, v))), zero, zero});
        Vec4 r = QuatFromTo(f, v);
        r = Pick(_mm_cmplt_ps(r.w, zero), Scale(r, _mm_set1_ps(-1.0f)), r);
        const __m128 angle = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, clamp), _mm_set1_ps(180.0f)), _mm_set1_ps(0.017453292f)),
                                        _mm_set1_ps(0.5f));
        const __m128 c = EachLane(angle, [](float a) { return std::cos(a); });
        const __m128 t = _mm_div_ps(_mm_sub_ps(c, r.w), c), rest = _mm_sub_ps(one, t);
        const Vec4 pulled{_mm_mul_ps(r.x, rest), _mm_mul_ps(r.y, rest), _mm_mul_ps(r.z, rest), _mm_add_ps(c, _mm_mul_ps(_mm_sub_ps(one, c), t))};
        r = Pick(_mm_cmpgt_ps(c, r.w), pulled, r);
        const Vec4 axis{r.x, r.y, r.z, zero};
        const __m128 along = Dot3(axis, f), ww = _mm_mul_ps(r.w, r.w), two = _mm_set1_ps(2.0f);
        const Vec4 across = Cross(axis, f);
        auto part = [&](__m128 e, __m128 fp, __m128 ap, __m128 cp) {
            const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(fp, ww), _mm_mul_ps(ap, along)), _mm_mul_ps(cp, r.w));
            return _mm_sub_ps(_mm_add_ps(e, _mm_mul_ps(sum, two)), fp);
        };
        const Vec4 clamped{part(eye.x, f.x, axis.x, across.x), part(eye.y, f.y, axis.y, across.y), part(eye.z, f.z, axis.z, across.z), zero};
        m_Target = Pick(_mm_cmpgt_ps(clamp, zero), clamped, target);
    }
    // The body: the spine, then the chest, each followed by the chain up to the head.
    void TurnSpine() { Turn(m_Spine, m_Head, m_HeadPost, Position(m_Head), Weights([](const LookState& s) { return s.body * 0.5f; }), kUp); }
    void ChainSpine() { Chain(m_Head, m_Spine); }
    void TurnChest() { Turn(m_Chest, m_Head, m_HeadPost, Position(m_Head), Weights([](const LookState& s) { return s.body; }), kUp); }
    void ChainChest() { Chain(m_Head, m_Chest); }
    // The head: the neck once, then the head three times, each followed by its own link.
    void TurnNeck() { Turn(m_Neck, m_Head, m_HeadPost, EyeCenter(m_Head), Weights([](const LookState& s) { return s.head * 0.5f; }), kUp); }
    void TurnHead()
    {
        Turn(m_Head, m_Head, m_HeadPost, EyeCenter(m_Head), Weights([](const LookState& s) { return s.head * s.head; }), kUp);
    }
    void ChainHead() { Chain(m_Head, m_Head); }
    // Each eye placed (the right one alone when the left one's chain placed its parent), then turned about itself.
    void ChainEye(int side)
    {
        const int32_t eye = m_Eyes[side], left = m_Eyes[0];
        const bool placed = side == 1 && left != m_Spine && m_Nodes[left].m_ParentId == m_Nodes[eye].m_ParentId;
        Chain(eye, placed ? eye : m_Neck);
    }
    void TurnEye(int side)
    {
        const int32_t eye = m_Eyes[side];
        Turn(eye, eye, Post(eye), Position(eye), Weights([](const LookState& s) { return s.eyes; }), {-1, 0, 0, 0});
    }
    // A goal's limb goes in lanes when all four solve it (LimbSoftStretch, then LimbSolveIK) and its
    // middle joint's axes convert in lanes; the rest of the goals are the caller's, after the write back.
    bool TakeLimb(int32_t g)
    {
        for (const HumanIKEntry* e : m_E)
            if (!(Clamp01(e->pose->m_GoalArray[g].m_WeightT) > 0))
                return false;
        const Human& human = *m_E[0]->human;
        const int32_t top = human.m_HumanBoneIndex[kGoalBones[g][1]], mid = human.m_HumanBoneIndex[kGoalBones[g][2]];
        const int32_t end = human.m_HumanBoneIndex[kGoalBones[g][3]];
        if (top < 0 || mid < 0 || end < 0 || m_Nodes[top].m_ParentId == -1 || m_Nodes[mid].m_ParentId == -1)
            return false;
        for (const HumanIKEntry* e : m_E)
        {
            const Axes* axes = NodeAxes(*e->human->m_Skeleton, mid);
            if (axes == nullptr || axes->m_Type > 2)
                return false;
        }
        // The limb hangs from its chain's stop, top above mid above end: the chain from the top after the
        // stretch can be left out (see LimbsInLanes).
        const int32_t stop = LimbChainStop(human, m_E[0]->pose->m_LookAtWeight, end);
        int32_t i = end;
        while (i != mid && i != stop && m_Nodes[i].m_ParentId != -1)
            i = m_Nodes[i].m_ParentId;
        const bool midAbove = i == mid && mid != end;
        while (midAbove && i != top && i != stop && m_Nodes[i].m_ParentId != -1)
            i = m_Nodes[i].m_ParentId;
        if (!midAbove || i != top || top == mid)
            return false;
        m_Limb[g] = {top, mid, end, stop};
        m_Limbs |= 1u << g;
        return true;
    }
    bool TookLimb(int32_t g) const { return (m_Limbs >> g) & 1u; }
    void ChainLimb(int32_t g) { Chain(m_Limb[g].end, m_Limb[g].stop); }
    // The stretch target, the goal's position weighted from the end's, then LimbSoftStretch.
    void StretchLimb(int32_t g)
    {
        using namespace lanes;
        const Limb& limb = m_Limb[g];
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        const __m128 w = LimbWeights(g);
        const Vec4 goal = Goal(g), at = Position(limb.end);
        const Vec4 target{_mm_add_ps(at.x, _mm_mul_ps(_mm_sub_ps(goal.x, at.x), w)), _mm_add_ps(at.y, _mm_mul_ps(_mm_sub_ps(goal.y, at.y), w)),
                          _mm_add_ps(at.z, _mm_mul_ps(_mm_sub_ps(goal.z, at.z), w)), zero};
        auto stretchOf = [&](int l) {
            const Human& human = *m_E[l]->human;
            return g < kLeftHandGoal ? human.m_LegStretch : human.m_ArmStretch;
        };
        const __m128 stretch = _mm_mul_ps(_mm_setr_ps(stretchOf(0), stretchOf(1), stretchOf(2), stretchOf(3)), w);
        const Vec4 pTop = Position(limb.top), pMid = Position(limb.mid), pEnd = Position(limb.end);
        auto square = [](const Vec4& v) { return Dot4(v, v); };
        const __m128 length = _mm_add_ps(SafeSqrt(square(Minus(pMid, pTop))), SafeSqrt(square(Minus(pEnd, pMid))));
        const __m128 ratio = _mm_div_ps(SafeSqrt(square(Minus(target, pTop))), length);
        const __m128 least = _mm_sub_ps(one, stretch);
        const __m128 s = Clamp(_mm_div_ps(_mm_sub_ps(ratio, least), _mm_mul_ps(_mm_set1_ps(2.0f), stretch)), zero, one);
        const __m128 f = _mm_add_ps(one, _mm_mul_ps(_mm_mul_ps(stretch, s), s));
        const __m128 on = _mm_and_ps(_mm_cmpgt_ps(stretch, zero), _mm_and_ps(_mm_cmpgt_ps(length, zero), _mm_cmpnle_ps(ratio, least)));
        for (int32_t n : {limb.mid, limb.end})
        {
            Vec4& t = Local(n).t;
            t = Pick(on, Scale(t, f), t);
            m_Has[n] |= kLocalXOut;
        }
    }
    // LimbSolveIK.
    void SolveLimb(int32_t g)
    {
        using namespace lanes;
        const Limb& limb = m_Limb[g];
        const int32_t top = limb.top, mid = limb.mid, end = limb.end;
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        const Vec4 topRotation0 = Local(top).q, midRotation0 = Local(mid).q;
        auto axesOf = [&](int l) -> const Axes& { return *NodeAxes(*m_E[l]->human->m_Skeleton, mid); };
        const AxesLanes axes = LoadAxes(axesOf(0), axesOf(1), axesOf(2), axesOf(3));
        const __m128 w = LimbWeights(g);

        // The middle joint keeps its twist, loses its side turn and a tenth of its bend.
        const Vec4 values = RotationToValuesXZ(axes, midRotation0);
        Local(mid).q = ValuesToRotation(axes, values.x, zero, _mm_mul_ps(_mm_set1_ps(0.9f), values.z));
        m_Has[mid] |= kLocalXOut;
        Chain(end, mid);

        const Vec4 goal = Goal(g);
        Vec4 pTop = Position(top), pMid = Position(mid), pEnd = Position(end);
        auto length = [](const Vec4& v) { return SafeSqrt(Dot3(v, v)); };
        const __m128 a = length(Minus(pEnd, pMid)), b = length(Minus(pMid, pTop));
        const __m128 tiny = _mm_set1_ps(1e-6f);
        const __m128 sides = _mm_and_ps(_mm_cmpgt_ps(a, tiny), _mm_cmpgt_ps(b, tiny));
        const Vec4 toEnd = Minus(pEnd, pTop), toGoal = Minus(goal, pTop);
        const __m128 c2 = Dot3(toEnd, toEnd), d2 = Dot3(toGoal, toGoal);
        const __m128 aabb = _mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b)), ab2 = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), a), b);
        const __m128 minusOne = _mm_set1_ps(-1.0f);
        const __m128 now = EachLane(Clamp(_mm_div_ps(_mm_sub_ps(aabb, c2), ab2), minusOne, one), [](float v) { return std::acos(v); });
        const __m128 wanted = EachLane(Clamp(_mm_div_ps(_mm_sub_ps(aabb, d2), ab2), minusOne, one), [](float v) { return std::acos(v); });
        Vec4 axis = Cross(Minus(pMid, pTop), Minus(pEnd, pMid));
        const __m128 straight =
            _mm_cmple_ps(Dot3(axis, axis), _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(1e-12f), a), a), b), b));
        // The axis a straight limb bends about: the middle joint's Z axis, in the space the top node sits in.
        const Vec4 jointZ = QuatRotate(Global(top).q, QuatRotate(axes.pre, {zero, zero, one, zero}));
        axis = Pick(straight, jointZ, axis);
        const __m128 axisLength = length(axis);
        const __m128 h = _mm_mul_ps(_mm_sub_ps(now, wanted), _mm_set1_ps(0.5f));
        alignas(16) float hs[4], sines[4], cosines[4];
        _mm_store_ps(hs, h);
        for (int l = 0; l < 4; ++l)
        {
            sines[l] = std::sin(hs[l]);
            cosines[l] = std::cos(hs[l]);
        }
        const __m128 s = _mm_div_ps(_mm_load_ps(sines), axisLength);
        XformLanes turned = Global(mid);
        turned.q = Normalize(QuatMul({_mm_mul_ps(axis.x, s), _mm_mul_ps(axis.y, s), _mm_mul_ps(axis.z, s), _mm_load_ps(cosines)}, turned.q));
        XformLanes& midLocal = Local(mid);
        midLocal = Pick(_mm_and_ps(sides, _mm_cmpgt_ps(axisLength, zero)), XformInvMul(Global(m_Nodes[mid].m_ParentId), turned), midLocal);
        midLocal.q = LerpToward(midRotation0, midLocal.q, w);
        Chain(end, mid);

        // Swing the top so the end points at the goal.
        pTop = Position(top);
        pEnd = Position(end);
        XformLanes& topGlobal = Global(top);
        topGlobal.q = Normalize(QuatMul(QuatFromTo(Minus(pEnd, pTop), Minus(goal, pTop)), topGlobal.q));
        m_Has[top] |= kGlobalOut;
        XformLanes& topLocal = Local(top);
        topLocal = XformInvMul(Global(m_Nodes[top].m_ParentId), topGlobal);
        m_Has[top] |= kLocalXOut;
        const __m128 rest = _mm_mul_ps(_mm_sub_ps(one, w), _mm_sub_ps(one, w));
        topLocal.q = LerpToward(topLocal.q, topRotation0, _mm_mul_ps(rest, rest));
    }
    void WriteBack()
    {
        for (uint32_t n = 0; n < m_Count; ++n)
        {
            if (m_Has[n] & kGlobalOut)
                lanes::ScatterXform(m_Global[n], m_E[0]->global->m_X[n], m_E[1]->global->m_X[n], m_E[2]->global->m_X[n],
                                    m_E[3]->global->m_X[n]);
            if (m_Has[n] & kLocalXOut)
                lanes::ScatterXform(m_Local[n], m_E[0]->local->m_X[n], m_E[1]->local->m_X[n], m_E[2]->local->m_X[n],
                                    m_E[3]->local->m_X[n]);
            else if (m_Has[n] & kLocalOut)
                lanes::Scatter(m_Local[n].q, m_E[0]->local->m_X[n].q, m_E[1]->local->m_X[n].q, m_E[2]->local->m_X[n].q,
                               m_E[3]->local->m_X[n].q);
        }
    }

private:
    enum : uint8_t
    {
        kGlobalIn = 1,
        kLocalIn = 2,
        kGlobalOut = 4,
        kLocalOut = 8,  // the rotation
        kLocalXOut = 16, // the whole xform
    };
    struct Limb
    {
        int32_t top, mid, end, stop;
    };

    static lanes::Vec4 Minus(const lanes::Vec4& u, const lanes::Vec4& v)
    {
        return {_mm_sub_ps(u.x, v.x), _mm_sub_ps(u.y, v.y), _mm_sub_ps(u.z, v.z), _mm_sub_ps(u.w, v.w)};
    }
    // std::clamp: v < lo ? lo : hi < v ? hi : v.
    static __m128 Clamp(__m128 v, __m128 lo, __m128 hi)
    {
        return lanes::Select(_mm_cmplt_ps(v, lo), lo, lanes::Select(_mm_cmplt_ps(hi, v), hi, v));
    }
    static lanes::XformLanes Pick(__m128 mask, const lanes::XformLanes& a, const lanes::XformLanes& b)
    {
        auto pick = [&](const lanes::Vec4& u, const lanes::Vec4& v) {
            return lanes::Vec4{lanes::Select(mask, u.x, v.x), lanes::Select(mask, u.y, v.y), lanes::Select(mask, u.z, v.z),
                               lanes::Select(mask, u.w, v.w)};
        };
        return {pick(a.t, b.t), pick(a.q, b.q), pick(a.s, b.s)};
    }
    static lanes::Vec4 Pick(__m128 mask, const lanes::Vec4& u, const lanes::Vec4& v)
    {
        return {lanes::Select(mask, u.x, v.x), lanes::Select(mask, u.y, v.y), lanes::Select(mask, u.z, v.z), lanes::Select(mask, u.w, v.w)};
    }
    // The library's function a lane at a time, as the one-human path calls it.
    template <typename F>
    static __m128 EachLane(__m128 v, F f)
    {
        alignas(16) float x[4];
        _mm_store_ps(x, v);
        for (float& e : x)
            e = f(e);
        return _mm_load_ps(x);
    }
    // normalize(q0 + (k b - q0) w), b turned into q0's hemisphere (k = -1 when their dot is below 0).
    static lanes::Vec4 LerpToward(const lanes::Vec4& q0, const lanes::Vec4& b, __m128 w)
    {
        using namespace lanes;
        const __m128 k = Select(_mm_cmplt_ps(Dot4(q0, b), _mm_setzero_ps()), _mm_set1_ps(-1.0f), _mm_set1_ps(1.0f));
        auto part = [&](__m128 p, __m128 r) { return _mm_add_ps(p, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(r, k), p), w)); };
        return Normalize({part(q0.x, b.x), part(q0.y, b.y), part(q0.z, b.z), part(q0.w, b.w)});
    }
    __m128 LimbWeights(int32_t g) const
    {
        auto w = [&](int l) { return Clamp01(m_E[l]->pose->m_GoalArray[g].m_WeightT); };
        return _mm_setr_ps(w(0), w(1), w(2), w(3));
    }
    lanes::Vec4 Goal(int32_t g) const
    {
        auto t = [&](int l) -> const float4& { return m_E[l]->pose->m_GoalArray[g].m_X.t; };
        lanes::Vec4 goal = lanes::Gather(t(0), t(1), t(2), t(3));
        goal.w = _mm_setzero_ps();
        return goal;
    }

    lanes::XformLanes& Global(int32_t n)
    {
        if (!(m_Has[n] & kGlobalIn))
        {
            m_Global[n] = lanes::GatherXform(m_E[0]->global->m_X[uint32_t(n)], m_E[1]->global->m_X[uint32_t(n)],
                                             m_E[2]->global->m_X[uint32_t(n)], m_E[3]->global->m_X[uint32_t(n)]);
            m_Has[n] |= kGlobalIn;
        }
        return m_Global[n];
    }
    lanes::XformLanes& Local(int32_t n)
    {
        if (!(m_Has[n] & kLocalIn))
        {
            m_Local[n] = lanes::GatherXform(m_E[0]->local->m_X[uint32_t(n)], m_E[1]->local->m_X[uint32_t(n)],
                                            m_E[2]->local->m_X[uint32_t(n)], m_E[3]->local->m_X[uint32_t(n)]);
            m_Has[n] |= kLocalIn;
        }
        return m_Local[n];
    }
    template <typename Weight>
    __m128 Weights(Weight weight) const
    {
        return _mm_setr_ps(weight(*m_St[0]), weight(*m_St[1]), weight(*m_St[2]), weight(*m_St[3]));
    }
    lanes::Vec4 Post(int32_t frame) const
    {
        auto post = [&](int l) -> const float4& { return NodeAxes(*m_E[l]->human->m_Skeleton, frame)->m_PostQ; };
        return lanes::Gather(post(0), post(1), post(2), post(3));
    }
    lanes::Vec4 Position(int32_t n)
    {
        const lanes::XformLanes& x = Global(n);
        return {x.t.x, x.t.y, x.t.z, _mm_setzero_ps()};
    }
    // EyeCenter with both eyes: the head's position plus its rotation of its scale times the eyes' midpoint.
    lanes::Vec4 EyeCenter(int32_t head)
    {
        const lanes::XformLanes& h = Global(head);
        const lanes::Vec4 mid = lanes::Gather(m_St[0]->eyeFrame.mid, m_St[1]->eyeFrame.mid, m_St[2]->eyeFrame.mid, m_St[3]->eyeFrame.mid);
        const lanes::Vec4 scaled{_mm_mul_ps(h.s.x, mid.x), _mm_mul_ps(h.s.y, mid.y), _mm_mul_ps(h.s.z, mid.z), _mm_mul_ps(h.s.w, mid.w)};
        const lanes::Vec4 turned = lanes::QuatRotate(h.q, scaled);
        return {_mm_add_ps(h.t.x, turned.x), _mm_add_ps(h.t.y, turned.y), _mm_add_ps(h.t.z, turned.z), _mm_setzero_ps()};
    }
    void Turn(int32_t n, int32_t frame, const lanes::Vec4& post, const lanes::Vec4& eye, __m128 weight, const float4& axis)
    {
        const lanes::Vec4 frameQ = Global(frame).q;
        const lanes::Vec4 parentQ = Global(m_Nodes[n].m_ParentId).q;
        lanes::XformLanes& x = Global(n);
        const Turned turned =
            TurnInLanes(frameQ, post, {x.t.x, x.t.y, x.t.z, _mm_setzero_ps()}, eye, m_Target, weight, x.q, parentQ, axis);
        x.q = turned.global;
        Local(n).q = turned.local;
        m_Has[n] |= kGlobalOut | kLocalOut;
    }
    // SkeletonPoseComputeGlobalChain: from the root-most node (stop, or the root) down to index.
    void Chain(int32_t index, int32_t stop)
    {
        int32_t path[kLookRoom];
        int length = 0;
        for (int32_t i = index;; i = m_Nodes[i].m_ParentId)
        {
            path[length++] = i;
            if (m_Nodes[i].m_ParentId == -1 || i == stop)
                break;
        }
        const int32_t root = path[length - 1], parent = m_Nodes[root].m_ParentId;
        lanes::XformLanes x = Local(root);
        if (parent != -1)
            x = lanes::XformMul(Global(parent), x);
        SetGlobal(root, x);
        for (int step = length - 2; step >= 0; --step)
        {
            x = lanes::XformMul(x, Local(path[step]));
            SetGlobal(path[step], x);
        }
    }
    void SetGlobal(int32_t n, const lanes::XformLanes& x)
    {
        m_Global[n] = x;
        m_Has[n] |= kGlobalIn | kGlobalOut;
    }
    static constexpr float4 kUp{0, 1, 0, 0};
    const HumanIKEntry* m_E[4];
    const LookState* m_St[4];
    const SkeletonNode* m_Nodes;
    uint32_t m_Count;
    int32_t m_Head, m_Spine, m_Chest, m_Neck, m_Eyes[2];
    lanes::Vec4 m_HeadPost, m_Target;
    Limb m_Limb[kLastGoal];
    uint32_t m_Limbs = 0; // the goals taken in lanes, a bit each
    uint8_t m_Has[kLookRoom];
    lanes::XformLanes m_Global[kLookRoom];
    lanes::XformLanes m_Local[kLookRoom];
};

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

void SolveIKBatch(const HumanIKEntry* e, uint32_t n)
{
    LookState st[kIKBatch];
    GlobalChainEntry chains[kIKBatch]{};
    uint32_t c = 0;
    auto node = [&](uint32_t k, int32_t bone) { return e[k].human->m_HumanBoneIndex[bone]; };
    auto chain = [&](uint32_t k, int32_t index, int32_t stop) {
        chains[c++] = {e[k].human->m_Skeleton.Get(), e[k].local, e[k].global, index, stop};
    };
    auto runChains = [&] {
        SkeletonPoseComputeGlobalChainMany(chains, c);
        c = 0;
    };
    for (uint32_t k = 0; k < n; ++k)
    {
        const HumanPose& pose = *e[k].pose;
        st[k] = {Clamp01(pose.m_LookAtWeight.x), Clamp01(pose.m_LookAtWeight.y), Clamp01(pose.m_LookAtWeight.z),
                 Clamp01(pose.m_LookAtWeight.w), {pose.m_LookAtPosition.x, pose.m_LookAtPosition.y, pose.m_LookAtPosition.z, 0},
                 EyeFrameOf(*e[k].human)};
    }
    // Four humans of one body whose whole look-at can go in lanes take it there, from placing the head's
    // chain on; the rest stage by stage from what the partial global pass places.
    bool inLanes[kIKBatch] = {};
    int groupOf[kIKBatch];
    alignas(IKLanes) unsigned char room[kIKBatch / 4][sizeof(IKLanes)];
    auto* groups = reinterpret_cast<IKLanes*>(room);
    int groupCount = 0;
    // The body's part once for each run of entries of one human: a batch's animators mostly share theirs.
    bool looks[kIKBatch];
    const Human* known = nullptr;
    bool knownLooks = false;
    for (uint32_t k = 0; k < n; ++k)
    {
        looks[k] = st[k].body > 0 && st[k].head > 0 && st[k].eyes > 0;
        if (looks[k] && e[k].human != known)
        {
            known = e[k].human;
            knownLooks = BodyLooksInLanes(*known);
        }
        looks[k] = looks[k] && knownLooks;
    }
    const LaneGroups lanes =
        SortIntoLanes(n, [&](uint32_t a, uint32_t b) { return looks[a] && looks[b] && SameBody(*e[a].human, *e[b].human); });
    for (uint32_t g = 0; g < lanes.groupCount; ++g)
    {
        const HumanIKEntry* group[4];
        const LookState* states[4];
        for (int l = 0; l < 4; ++l)
        {
            const uint32_t j = lanes.groups[g][l];
            group[l] = &e[j];
            states[l] = &st[j];
            inLanes[j] = true;
            groupOf[j] = groupCount;
        }
        new (&groups[groupCount++]) IKLanes(group, states);
    }
    {
        // The nodes to place found once for each run of entries of one human whose weights agree.
        int32_t needed[kIKNeededRoom];
        uint32_t count = 0, key = 0;
        const Human* placed = nullptr;
        for (uint32_t k = 0; k < n; ++k)
        {
            const uint32_t kk = IKGlobalsKey(*e[k].pose, !inLanes[k]);
            if (e[k].human != placed || kk != key)
            {
                placed = e[k].human;
                key = kk;
                count = IKGlobalsNeeded(*placed, *e[k].pose, !inLanes[k], needed);
            }
            SkeletonPoseComputeGlobalOf(*placed->m_Skeleton, *e[k].local, *e[k].global, needed, count);
        }
    }
    PlaceHeadsInLanes(groups, groupCount);
    for (uint32_t k = 0; k < n; ++k)
    {
        const int32_t head = node(k, kHead);
        if (!inLanes[k] && st[k].clamp > 0 && head >= 0)
            st[k].target = ClampLookTarget(*e[k].human, st[k].eyeFrame, *e[k].global, head, st[k].target, st[k].clamp);
    }
    LookAtInLanes(groups, groupCount);
    LimbsInLanes(groups, groupCount);
    auto eyeCenter = [&](uint32_t k) { return EyeCenter(st[k].eyeFrame, e[k].global->m_X[uint32_t(node(k, kHead))]); };
    auto headPosition = [&](uint32_t k) {
        const float4& t = e[k].global->m_X[uint32_t(node(k, kHead))].t;
        return float4{t.x, t.y, t.z, 0};
    };
    // The body: the spine, then the chest, each followed by the chain up to the head.
    LookAtTurn turns[kIKBatch];
    uint32_t t = 0;
    auto turn = [&](uint32_t k, int32_t bone, int32_t frame, const float4& eye, float weight) {
        turns[t++] = {e[k].human, e[k].local, e[k].global, node(k, bone), frame, eye, st[k].target, weight};
    };
    auto runTurns = [&](const float4& axis) {
        LookAtTurns(turns, t, axis);
        t = 0;
    };
    // The look-at one stage at a time for the entries outside the lanes, when there are any.
    if (std::find(inLanes, inLanes + n, false) != inLanes + n)
    {
        const float4 up{0, 1, 0, 0};
        for (uint32_t k = 0; k < n; ++k)
            if (!inLanes[k] && st[k].body > 0 && node(k, kHead) >= 0 && node(k, kSpine) >= 0)
            {
                turn(k, kSpine, node(k, kHead), headPosition(k), node(k, kChest) >= 0 ? st[k].body * 0.5f : st[k].body);
                chain(k, node(k, kHead), node(k, kSpine));
            }
        runTurns(up);
        runChains();
        for (uint32_t k = 0; k < n; ++k)
            if (!inLanes[k] && st[k].body > 0 && node(k, kHead) >= 0 && node(k, kChest) >= 0)
            {
                // The spine's stage has just placed the spine from the same xforms: from the chest down is left.
                turn(k, kChest, node(k, kHead), headPosition(k), st[k].body);
                chain(k, node(k, kHead), node(k, kSpine) >= 0 ? node(k, kChest) : node(k, kSpine));
            }
        runTurns(up);
        runChains();
        // The head: the neck once, then the head three times.
        for (uint32_t k = 0; k < n; ++k)
            if (!inLanes[k] && st[k].head > 0 && node(k, kHead) >= 0 && node(k, kNeck) >= 0)
                turn(k, kNeck, node(k, kHead), eyeCenter(k), st[k].head * 0.5f);
        runTurns(up);
        for (int i = 0; i < 3; ++i)
        {
            for (uint32_t k = 0; k < n; ++k)
                if (!inLanes[k] && st[k].head > 0 && node(k, kHead) >= 0)
                {
                    turn(k, kHead, node(k, kHead), eyeCenter(k), st[k].head * st[k].head);
                    chain(k, node(k, kHead), node(k, kHead));
                }
            runTurns(up);
            runChains();
        }
        for (int32_t bone : {kLeftEye, kRightEye})
        {
            for (uint32_t k = 0; k < n; ++k)
            {
                const int32_t eye = node(k, bone);
                if (inLanes[k] || !(st[k].eyes > 0) || eye < 0)
                    continue;
                // The right eye's ancestors are the left eye's, just placed from the same local xforms: only
                // the eye itself is left to place.
                const Skeleton& skeleton = *e[k].human->m_Skeleton;
                const int32_t parent = skeleton.m_Node[uint32_t(eye)].m_ParentId;
                const int32_t left = node(k, kLeftEye);
                const bool placed = bone == kRightEye && left >= 0 && left != node(k, kSpine) && parent != -1 &&
                                    skeleton.m_Node[uint32_t(left)].m_ParentId == parent;
                // Above the neck every node stands as the body's chains placed it; the neck and the head turned.
                const int32_t neck = node(k, kNeck);
                chain(k, eye, placed ? eye : neck >= 0 ? neck : node(k, kSpine));
            }
            runChains();
            // Each eye turns about itself.
            for (uint32_t k = 0; k < n; ++k)
            {
                const int32_t eye = node(k, bone);
                if (inLanes[k] || !(st[k].eyes > 0) || eye < 0)
                    continue;
                const float4& at = e[k].global->m_X[uint32_t(eye)].t;
                turn(k, bone, eye, {at.x, at.y, at.z, 0}, st[k].eyes);
            }
            runTurns({-1, 0, 0, 0});
        }
    }

    // Each limb stretched towards, then solved to, its goal's position by the goal's position weight.
    for (int32_t g = 0; g < kLastGoal; ++g)
    {
        bool active[kIKBatch];
        bool any = false;
        for (uint32_t k = 0; k < n; ++k)
        {
            const int32_t top = node(k, kGoalBones[g][1]), mid = node(k, kGoalBones[g][2]), end = node(k, kGoalBones[g][3]);
            active[k] = Clamp01(e[k].pose->m_GoalArray[g].m_WeightT) > 0 && top >= 0 && mid >= 0 && end >= 0 &&
                        !(inLanes[k] && groups[groupOf[k]].TookLimb(g));
            if (active[k])
                chain(k, end, LimbChainStop(*e[k].human, e[k].pose->m_LookAtWeight, end));
            any = any || active[k];
        }
        if (!any)
            continue;
        runChains();
        for (uint32_t k = 0; k < n; ++k)
        {
            if (!active[k])
                continue;
            const Human& human = *e[k].human;
            const HumanGoal& goal = e[k].pose->m_GoalArray[g];
            const float w = Clamp01(goal.m_WeightT);
            const int32_t top = node(k, kGoalBones[g][1]), mid = node(k, kGoalBones[g][2]), end = node(k, kGoalBones[g][3]);
            const float4& endPosition = e[k].global->m_X[uint32_t(end)].t;
            const float4 goalPosition{goal.m_X.t.x, goal.m_X.t.y, goal.m_X.t.z, 0};
            float4 stretchTarget = endPosition + (goalPosition - endPosition) * w;
            stretchTarget.w = 0;
            const float stretch = g < kLeftHandGoal ? human.m_LegStretch : human.m_ArmStretch;
            LimbSoftStretch(*human.m_Skeleton, top, mid, end, stretchTarget, stretch * w, *e[k].local, *e[k].global);
            chain(k, end, top);
        }
        runChains();
        for (uint32_t k = 0; k < n; ++k)
        {
            if (!active[k])
                continue;
            const HumanGoal& goal = e[k].pose->m_GoalArray[g];
            const int32_t top = node(k, kGoalBones[g][1]), mid = node(k, kGoalBones[g][2]), end = node(k, kGoalBones[g][3]);
            const float4 goalPosition{goal.m_X.t.x, goal.m_X.t.y, goal.m_X.t.z, 0};
            LimbSolveIK(*e[k].human->m_Skeleton, top, mid, end, goalPosition, Clamp01(goal.m_WeightT), *e[k].local, *e[k].global);
        }
    }
    // Each limb's end turned towards its goal's rotation by the goal's rotation weight.
    for (int32_t g = 0; g < kLastGoal; ++g)
    {
        bool active[kIKBatch];
        bool any = false;
        for (uint32_t k = 0; k < n; ++k)
        {
            const int32_t mid = node(k, kGoalBones[g][2]), end = node(k, kGoalBones[g][3]);
            active[k] = Clamp01(e[k].pose->m_GoalArray[g].m_WeightR) > 0 && mid >= 0 && end >= 0;
            if (active[k])
                chain(k, end, node(k, kHips));
            any = any || active[k];
        }
        if (!any)
            continue;
        runChains();
        for (uint32_t k = 0; k < n; ++k)
        {
            if (!active[k])
                continue;
            const Human& human = *e[k].human;
            const HumanGoal& goal = e[k].pose->m_GoalArray[g];
            const float w = Clamp01(goal.m_WeightR);
            const int32_t end = node(k, kGoalBones[g][3]);
            const float4 qe = HumanBoneToAxesRotation(human, end, e[k].global->m_X[uint32_t(end)].q);
            const float4 q0 = Dot4(qe, goal.m_X.q) < 0 ? goal.m_X.q * -1.0f : goal.m_X.q;
            const float4 q = HumanAxesToBoneRotation(human, end, QuatNormalize(qe + (q0 - qe) * w));
            HumanSetGoalRotation(human, q, g, *e[k].local, *e[k].global);
        }
    }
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
