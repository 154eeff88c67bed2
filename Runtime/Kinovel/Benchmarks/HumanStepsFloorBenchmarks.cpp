// The least the human steps of 100 humanoids can cost: their arithmetic alone, four humanoids in the
// lanes of one register, every input already in lane arrays, against which BM_HumanoidStepsOnlyInBatches
// and BM_GenericAnimatorsOnHumanoidSkeletons are read. The muscles to rotations, the whole global pass,
// the mass centre and the body's orientation, the look-at with its clamp and its chains, the hand's limb,
// the twist and the carry into the avatar pose, each operation as the steps do it and in their order; no
// records, no gathers, no groups to sort. Checked against the steps' own output before it is timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Kinovel/AvatarPoseSteps.h"
#include "Runtime/Kinovel/Axes.h"
#include "Runtime/Kinovel/AxesLanes.h"
#include "Runtime/Kinovel/Benchmarks/HumanoidRigs.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;

namespace
{
using lanes::Vec4;
using lanes::XformLanes;
using namespace human;

constexpr int kRoom = 32;

// The benchmark's humanoids through the engine, for the floor's inputs and its check.
using EngineRig = bench::HumanoidRig;

// ----- The floor's own lane helpers (the engine's are private to its sources) -----------------------------

inline float& LaneOf(__m128& v, int lane) { return reinterpret_cast<float*>(&v)[lane]; }
inline float LaneOf(const __m128& v, int lane) { return reinterpret_cast<const float*>(&v)[lane]; }
inline void SetLane(Vec4& v, int lane, const float4& f)
{
    LaneOf(v.x, lane) = f.x;
    LaneOf(v.y, lane) = f.y;
    LaneOf(v.z, lane) = f.z;
    LaneOf(v.w, lane) = f.w;
}
inline void SetLane(XformLanes& x, int lane, const xform& f)
{
    SetLane(x.t, lane, f.t);
    SetLane(x.q, lane, f.q);
    SetLane(x.s, lane, f.s);
}
inline float4 GetLane(const Vec4& v, int lane) { return {LaneOf(v.x, lane), LaneOf(v.y, lane), LaneOf(v.z, lane), LaneOf(v.w, lane)}; }

[[gnu::always_inline]] inline Vec4 Minus(const Vec4& u, const Vec4& v)
{
    return {_mm_sub_ps(u.x, v.x), _mm_sub_ps(u.y, v.y), _mm_sub_ps(u.z, v.z), _mm_sub_ps(u.w, v.w)};
}
[[gnu::always_inline]] inline Vec4 Plus(const Vec4& u, const Vec4& v)
{
    return {_mm_add_ps(u.x, v.x), _mm_add_ps(u.y, v.y), _mm_add_ps(u.z, v.z), _mm_add_ps(u.w, v.w)};
}
[[gnu::always_inline]] inline Vec4 Pick(__m128 mask, const Vec4& u, const Vec4& v)
{
    return {lanes::Select(mask, u.x, v.x), lanes::Select(mask, u.y, v.y), lanes::Select(mask, u.z, v.z), lanes::Select(mask, u.w, v.w)};
}
[[gnu::always_inline]] inline XformLanes Pick(__m128 mask, const XformLanes& a, const XformLanes& b)
{
    return {Pick(mask, a.t, b.t), Pick(mask, a.q, b.q), Pick(mask, a.s, b.s)};
}
[[gnu::always_inline]] inline __m128 Clamp(__m128 v, __m128 lo, __m128 hi)
{
    return lanes::Select(_mm_cmplt_ps(v, lo), lo, lanes::Select(_mm_cmplt_ps(hi, v), hi, v));
}
[[gnu::always_inline]] inline Vec4 Position(const XformLanes& x) { return {x.t.x, x.t.y, x.t.z, _mm_setzero_ps()}; }
[[gnu::always_inline]] inline Vec4 Splat(const float4& v)
{
    return {_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z), _mm_set1_ps(v.w)};
}
// The library's function a lane at a time, for its bits.
template <typename F>
[[gnu::always_inline]] inline __m128 EachLane(__m128 v, F f)
{
    alignas(16) float x[4];
    _mm_store_ps(x, v);
    for (float& e : x)
        e = f(e);
    return _mm_load_ps(x);
}
// normalize(q0 + (k b - q0) w), k = -1 when q0 . b < 0.
[[gnu::always_inline]] inline Vec4 LerpToward(const Vec4& q0, const Vec4& b, __m128 w)
{
    const __m128 k = lanes::Select(_mm_cmplt_ps(lanes::Dot4(q0, b), _mm_setzero_ps()), _mm_set1_ps(-1.0f), _mm_set1_ps(1.0f));
    auto part = [&](__m128 p, __m128 r) { return _mm_add_ps(p, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(r, k), p), w)); };
    return lanes::Normalize({part(q0.x, b.x), part(q0.y, b.y), part(q0.z, b.z), part(q0.w, b.w)});
}
// p.t + rotate(p.q, p.s v), w 0.
[[gnu::always_inline]] inline Vec4 PlacePoint(const XformLanes& p, const Vec4& v)
{
    const Vec4 turned = lanes::QuatRotate(p.q, {_mm_mul_ps(p.s.x, v.x), _mm_mul_ps(p.s.y, v.y), _mm_mul_ps(p.s.z, v.z), _mm_mul_ps(p.s.w, v.w)});
    return {_mm_add_ps(p.t.x, turned.x), _mm_add_ps(p.t.y, turned.y), _mm_add_ps(p.t.z, turned.z), _mm_setzero_ps()};
}

// ----- What four humanoids of one avatar read, a humanoid a lane, laid out once -------------------------

struct TwistStepFrame
{
    int32_t a, b; // the bone's node and its child's
    __m128 factor;
};

struct alignas(16) FloorBody
{
    uint32_t count = 0;
    int32_t parent[kRoom];
    int32_t node[kLastBone];
    int32_t muscle[kLastBone][3]; // rows of the muscle lanes about X, Y, Z; kMuscleCount (zeros) where none
    lanes::AxesLanes frames[kRoom];
    Vec4 boneAxis[kRoom];
    XformLanes rest[kRoom];
    __m128 mass[kLastBone];
    __m128 footLength[2];
    __m128 scale, armStretch;
    Vec4 eyeMid;
    TwistStepFrame twist[8];
    // The chains the look-at and the limb place, root-most node first (the whole pass's order).
    int32_t headChain[kRoom], spineChain[kRoom], chestChain[kRoom], leftEyeChain[kRoom], limbChain[kRoom];
    int headLength = 0, spineLength = 0, chestLength = 0, leftEyeLength = 0, limbLength = 0;
    int32_t top = -1, mid = -1, end = -1;
};

// One group's inputs, its work poses and its avatar pose, all in lanes.
struct alignas(16) FloorGroup
{
    alignas(16) float muscles[kMuscleCount + 1][4];
    XformLanes root, avatarX, goals[kLastGoal];
    Vec4 lookAt;
    __m128 lookWeight[4]; // clamp, body, head, eyes
    __m128 handWeight;
    XformLanes placedRoot, placedGoals[kLastGoal];
    Vec4 target;
    __m128 weight[5]; // the look-at's four and the hand goal's, clamped
    XformLanes local[kRoom], global[kRoom], out[kRoom];
};

int PathDown(const FloorBody& b, int32_t index, int32_t stop, int32_t* path)
{
    int32_t up[kRoom];
    int n = 0;
    for (int32_t i = index;; i = b.parent[i])
    {
        up[n++] = i;
        if (b.parent[i] == -1 || i == stop)
            break;
    }
    for (int k = 0; k < n; ++k)
        path[k] = up[n - 1 - k];
    return n;
}

// Builds the lanes from the one avatar all the benchmark's humanoids share; false for a body this floor
// is not written for.
bool BuildFloorBody(const AvatarConstant& avatar, FloorBody& b)
{
    const Human& h = *avatar.m_Human;
    const Skeleton& skeleton = *h.m_Skeleton;
    b.count = skeleton.NodeCount();
    if (b.count > uint32_t(kRoom) || avatar.m_HumanSkeletonIndexArray[0] != 0)
        return false;
    for (uint32_t n = 0; n < b.count; ++n)
    {
        b.parent[n] = skeleton.m_Node[n].m_ParentId;
        const Axes* axes = NodeAxes(skeleton, int32_t(n));
        const Axes idle = [] {
            Axes a;
            a.m_Type = 0;
            return a;
        }();
        const Axes& a = axes != nullptr ? *axes : idle;
        if (axes != nullptr && axes->m_Type > 2)
            return false;
        b.frames[n] = lanes::LoadAxes(a, a, a, a);
        const __m128 zero = _mm_setzero_ps();
        b.boneAxis[n] = lanes::QuatRotate(b.frames[n].post, {_mm_set1_ps(1.0f), zero, zero, zero});
        const xform& r = h.m_SkeletonPose->m_X[n];
        for (int l = 0; l < 4; ++l)
            SetLane(b.rest[n], l, r);
    }
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        b.node[bone] = h.m_HumanBoneIndex[bone];
        if (b.node[bone] < 0)
            return false;
        for (int axis = 0; axis < 3; ++axis)
        {
            const int32_t m = kBoneMuscles[bone][2 - axis];
            b.muscle[bone][axis] = m < 0 ? kMuscleCount : m;
        }
        b.mass[bone] = _mm_set1_ps(h.m_HumanBoneMass[bone]);
    }
    for (int f = 0; f < 2; ++f)
        b.footLength[f] = _mm_set1_ps(NodeAxes(skeleton, b.node[f == 0 ? kLeftFoot : kRightFoot])->m_Length);
    b.scale = _mm_set1_ps(h.m_Scale);
    b.armStretch = _mm_set1_ps(h.m_ArmStretch);
    const float4 l = h.m_SkeletonPose->m_X[uint32_t(b.node[kLeftEye])].t, r = h.m_SkeletonPose->m_X[uint32_t(b.node[kRightEye])].t;
    const float4 mid = (l + r) * 0.5f;
    b.eyeMid = Splat({mid.x, mid.y, mid.z, 0});
    const struct
    {
        int32_t bone, child;
        float factor;
    } steps[8] = {{kLeftLowerArm, kLeftHand, h.m_ForeArmTwist},      {kRightLowerArm, kRightHand, h.m_ForeArmTwist},
                  {kLeftLowerLeg, kLeftFoot, h.m_LegTwist},          {kRightLowerLeg, kRightFoot, h.m_LegTwist},
                  {kLeftUpperArm, kLeftLowerArm, h.m_ArmTwist},      {kRightUpperArm, kRightLowerArm, h.m_ArmTwist},
                  {kLeftUpperLeg, kLeftLowerLeg, h.m_UpperLegTwist}, {kRightUpperLeg, kRightLowerLeg, h.m_UpperLegTwist}};
    for (int s = 0; s < 8; ++s)
        b.twist[s] = {b.node[steps[s].bone], b.node[steps[s].child], _mm_set1_ps(steps[s].factor)};
    const int32_t head = b.node[kHead], neck = b.node[kNeck];
    b.headLength = PathDown(b, head, -1, b.headChain);
    b.spineLength = PathDown(b, head, b.node[kSpine], b.spineChain);
    b.chestLength = PathDown(b, head, b.node[kChest], b.chestChain);
    b.leftEyeLength = PathDown(b, b.node[kLeftEye], neck, b.leftEyeChain);
    if (b.parent[b.node[kLeftEye]] != b.parent[b.node[kRightEye]] || b.parent[b.node[kHips]] != 0)
        return false;
    // The arm's chain starts below the chest it hangs from, as it does with a look-at.
    b.top = b.node[kLeftUpperArm];
    b.mid = b.node[kLeftLowerArm];
    b.end = b.node[kLeftHand];
    int32_t stop = b.end;
    while (b.parent[stop] != b.node[kChest] && b.parent[stop] != b.node[kSpine] && b.parent[stop] != -1)
        stop = b.parent[stop];
    b.limbLength = PathDown(b, b.end, stop, b.limbChain);
    return b.parent[b.end] == b.mid && b.parent[b.mid] == b.top;
}

void FillGroups(const std::vector<std::unique_ptr<EngineRig>>& rigs, std::vector<FloorGroup>& groups)
{
    groups.resize(rigs.size() / 4);
    for (size_t i = 0; i < groups.size() * 4; ++i)
    {
        FloorGroup& g = groups[i / 4];
        const int l = int(i % 4);
        EngineRig& rig = *rigs[i];
        rig.SetGoals();
        const HumanPose& base = *rig.avatarOutput->m_HumanPoseBaseOutput;
        const HumanPose& goals = *rig.avatarOutput->m_HumanPoseOutput;
        for (int m = 0; m < kMuscleCount; ++m)
            g.muscles[m][l] = base.m_DoFArray[m];
        g.muscles[kMuscleCount][l] = 0;
        SetLane(g.root, l, base.m_RootX);
        SetLane(g.avatarX, l, rig.avatarMemory->m_AvatarX);
        for (int k = 0; k < kLastGoal; ++k)
            SetLane(g.goals[k], l, goals.m_GoalArray[k].m_X);
        SetLane(g.lookAt, l, goals.m_LookAtPosition);
        for (int k = 0; k < 4; ++k)
            LaneOf(g.lookWeight[k], l) = (&goals.m_LookAtWeight.x)[k];
        LaneOf(g.handWeight, l) = goals.m_GoalArray[kLeftHandGoal].m_WeightT;
    }
}

// ----- The steps' arithmetic ------------------------------------------------------------------------------

[[gnu::always_inline]] inline void Chain(const FloorBody& b, FloorGroup& g, const int32_t* path, int length)
{
    for (int k = 0; k < length; ++k)
    {
        const int32_t n = path[k];
        g.global[n] = b.parent[n] == -1 ? g.local[n] : lanes::XformMul(g.global[b.parent[n]], g.local[n]);
    }
}

// The retarget: root and goals placed, muscles to rotations, the whole global pass, the mass centre, the
// body's orientation and the hips.
[[gnu::noinline]] void FloorRetarget(const FloorBody& b, FloorGroup& g)
{
    using namespace lanes;
    const __m128 zero = _mm_setzero_ps();
    XformLanes root = g.root;
    root.t = Scale(root.t, b.scale);
    g.placedRoot = XformMul(g.avatarX, root);
    for (int k = 0; k < kLastGoal; ++k)
    {
        XformLanes x = g.goals[k];
        x.t = Scale(x.t, b.scale);
        x = XformMul(g.avatarX, x);
        if (k < 2)
        {
            // A foot goal names the sole: back along the foot by its length.
            const Vec4 turned = QuatRotate(x.q, {_mm_mul_ps(x.s.x, Neg(b.footLength[k])), zero, zero, zero});
            x.t = {_mm_add_ps(x.t.x, turned.x), _mm_add_ps(x.t.y, turned.y), _mm_add_ps(x.t.z, turned.z), zero};
        }
        g.placedGoals[k] = x;
    }

    for (uint32_t n = 0; n < b.count; ++n)
        g.local[n] = b.rest[n];
    for (int32_t bone = 1; bone < kLastBone; ++bone)
    {
        const int32_t* m = b.muscle[bone];
        const int32_t n = b.node[bone];
        g.local[n].q = ValuesToRotation(b.frames[n], _mm_load_ps(g.muscles[m[0]]), _mm_load_ps(g.muscles[m[1]]), _mm_load_ps(g.muscles[m[2]]));
    }

    g.global[0] = g.local[0];
    for (uint32_t n = 1; n < b.count; ++n)
        g.global[n] = XformMul(g.global[b.parent[n]], g.local[n]);

    // The mass centre, each bone's centre weighed by its mass.
    struct P
    {
        __m128 x, y, z;
        P operator+(const P& o) const { return {_mm_add_ps(x, o.x), _mm_add_ps(y, o.y), _mm_add_ps(z, o.z)}; }
        P operator*(__m128 s) const { return {_mm_mul_ps(x, s), _mm_mul_ps(y, s), _mm_mul_ps(z, s)}; }
    };
    auto p = [&](int32_t bone) {
        const Vec4& t = g.global[b.node[bone]].t;
        return P{t.x, t.y, t.z};
    };
    const __m128 half = _mm_set1_ps(0.5f), third = _mm_set1_ps(0.33333334f), quarter = _mm_set1_ps(0.25f);
    auto mid = [&](int32_t u, int32_t v) { return (p(u) + p(v)) * half; };
    auto center = [&](int32_t bone) {
        switch (bone)
        {
        case kHips: return (p(kLeftUpperLeg) + p(kRightUpperLeg) + p(kSpine)) * third;
        case kLeftUpperLeg: return mid(kLeftUpperLeg, kLeftLowerLeg);
        case kRightUpperLeg: return mid(kRightUpperLeg, kRightLowerLeg);
        case kLeftLowerLeg: return mid(kLeftLowerLeg, kLeftFoot);
        case kRightLowerLeg: return mid(kRightLowerLeg, kRightFoot);
        case kSpine: return mid(kSpine, kChest);
        case kChest: return (p(kNeck) + p(kChest) + p(kLeftShoulder) + p(kRightShoulder)) * quarter;
        case kNeck: return mid(kNeck, kHead);
        case kLeftShoulder: return mid(kLeftShoulder, kLeftUpperArm);
        case kRightShoulder: return mid(kRightShoulder, kRightUpperArm);
        case kLeftUpperArm: return mid(kLeftUpperArm, kLeftLowerArm);
        case kRightUpperArm: return mid(kRightUpperArm, kRightLowerArm);
        case kLeftLowerArm: return mid(kLeftLowerArm, kLeftHand);
        case kRightLowerArm: return mid(kRightLowerArm, kRightHand);
        default: return p(bone);
        }
    };
    P sum{zero, zero, zero};
    __m128 mass = zero;
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        sum = sum + center(bone) * b.mass[bone];
        mass = _mm_add_ps(mass, b.mass[bone]);
    }
    const P c = sum * _mm_div_ps(_mm_set1_ps(1.0f), mass);

    // The body's orientation from the hips' and shoulders' line, and the hips placed by it.
    const Vec4 lul = Position(g.global[b.node[kLeftUpperLeg]]), rul = Position(g.global[b.node[kRightUpperLeg]]);
    const Vec4 lua = Position(g.global[b.node[kLeftUpperArm]]), rua = Position(g.global[b.node[kRightUpperArm]]);
    const Vec4 side = Normalize(Plus(Minus(rul, lul), Minus(rua, lua)));
    const __m128 one = _mm_set1_ps(1.0f);
    const Vec4 up = Normalize(Minus(Scale(Plus(lua, rua), half), Scale(Plus(lul, rul), half)));
    const Vec4 Z = Cross(side, up), X = Cross(up, Z), Y = up;
    const Vec4 qa{_mm_sub_ps(_mm_sub_ps(_mm_add_ps(one, X.x), Y.y), Z.z), _mm_add_ps(Y.x, X.y), _mm_add_ps(Z.x, X.z), _mm_sub_ps(Y.z, Z.y)};
    const Vec4 qb{_mm_add_ps(Y.x, X.y), _mm_sub_ps(_mm_add_ps(_mm_sub_ps(one, X.x), Y.y), Z.z), _mm_add_ps(Z.y, Y.z), _mm_sub_ps(Z.x, X.z)};
    const Vec4 qc{_mm_add_ps(Z.x, X.z), _mm_add_ps(Z.y, Y.z), _mm_add_ps(_mm_sub_ps(_mm_sub_ps(one, X.x), Y.y), Z.z), _mm_sub_ps(X.y, Y.x)};
    const Vec4 qd{_mm_sub_ps(Y.z, Z.y), _mm_sub_ps(Z.x, X.z), _mm_sub_ps(X.y, Y.x), _mm_add_ps(_mm_add_ps(_mm_add_ps(one, X.x), Y.y), Z.z)};
    const __m128 below = _mm_cmplt_ps(Z.z, zero), ab = _mm_cmpge_ps(X.x, Y.y), cd = _mm_cmplt_ps(_mm_add_ps(X.x, Y.y), zero);
    const Vec4 body = Conj(Normalize(Pick(below, Pick(ab, qa, qb), Pick(cd, qc, qd))));
    const int32_t hips = b.node[kHips];
    const XformLanes h = g.global[hips];
    g.local[hips] = {QuatRotate(body, Minus(h.t, {c.x, c.y, c.z, zero})), Normalize(QuatMul(body, h.q)), h.s};
    g.local[0] = g.placedRoot;
}

// A look-at turn of node n: the look along -axis of frame's axes rotation, from eye, pulled toward the
// target about n's position, weighted; n's global and local rotation follow.
[[gnu::always_inline]] inline void Turn(const FloorBody& b, FloorGroup& g, int32_t n, int32_t frame, const Vec4& eye, __m128 w,
                                        const float4& axis)
{
    using namespace lanes;
    XformLanes& x = g.global[n];
    const Vec4 frameQ = Normalize(QuatMul(g.global[frame].q, b.frames[frame].post));
    const Vec4 toTarget = Minus(g.target, eye);
    const __m128 d = SafeSqrt(Dot3(toTarget, toTarget));
    const Vec4 along = QuatRotate(frameQ, Splat(axis));
    const Vec4 look = Minus(eye, Scale(along, d));
    const Vec4 at = Position(x);
    const Vec4 r = QuatFromTo(Minus(look, at), Minus(g.target, at));
    const Vec4 turn = Normalize({_mm_mul_ps(r.x, w), _mm_mul_ps(r.y, w), _mm_mul_ps(r.z, w), r.w});
    x.q = QuatMul(turn, x.q);
    g.local[n].q = Normalize(QuatMul(Conj(g.global[b.parent[n]].q), x.q));
}

[[gnu::always_inline]] inline Vec4 EyeCenter(const FloorBody& b, const FloorGroup& g)
{
    return PlacePoint(g.global[b.node[kHead]], b.eyeMid);
}

// The look-at (its target clamped, the spine, chest, neck, head three times and both eyes, each turn's
// chains) and the left hand's limb: soft stretch, then the solve. Each stage runs for the groups side by
// side before the next, as the steps run their groups, so their dependent chains overlap.
template <typename Stage>
[[gnu::always_inline]] inline void Each(FloorGroup* g, int n, Stage stage)
{
    for (int k = 0; k < n; ++k)
        stage(g[k]);
}

// The target pulled in to (1 - clamp) of a half turn from where the head faces.
[[gnu::always_inline]] inline void ClampTarget(const FloorBody& b, FloorGroup& g)
{
    using namespace lanes;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const int32_t head = b.node[kHead];
    const __m128 clamp = g.weight[0];
    const Vec4 target{g.lookAt.x, g.lookAt.y, g.lookAt.z, zero};
    const Vec4 qh = Normalize(QuatMul(g.global[head].q, b.frames[head].post));
    const Vec4 eye = EyeCenter(b, g);
    const Vec4 v = Minus(target, eye);
    const Vec4 f = QuatRotate(qh, {zero, Neg(SafeSqrt(Dot3(v, v))), zero, zero});
    Vec4 r = QuatFromTo(f, v);
    r = Pick(_mm_cmplt_ps(r.w, zero), Scale(r, _mm_set1_ps(-1.0f)), r);
    const __m128 angle =
        _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, clamp), _mm_set1_ps(180.0f)), _mm_set1_ps(0.017453292f)), _mm_set1_ps(0.5f));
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
    g.target = Pick(_mm_cmpgt_ps(clamp, zero), clamped, target);
}

// The limb's soft stretch toward the goal: the middle joint's and the end's translations lengthened.
[[gnu::always_inline]] inline void StretchLimb(const FloorBody& b, FloorGroup& g)
{
    using namespace lanes;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const int32_t top = b.top, mid = b.mid, end = b.end;
    const __m128 w = g.weight[4];
    const Vec4 goal = Position(g.placedGoals[kLeftHandGoal]);
    const Vec4 at = Position(g.global[end]);
    const Vec4 target{_mm_add_ps(at.x, _mm_mul_ps(_mm_sub_ps(goal.x, at.x), w)), _mm_add_ps(at.y, _mm_mul_ps(_mm_sub_ps(goal.y, at.y), w)),
                      _mm_add_ps(at.z, _mm_mul_ps(_mm_sub_ps(goal.z, at.z), w)), zero};
    const __m128 stretch = _mm_mul_ps(b.armStretch, w);
    const Vec4 pTop = Position(g.global[top]), pMid = Position(g.global[mid]), pEnd = Position(g.global[end]);
    auto square = [](const Vec4& v) { return Dot4(v, v); };
    const __m128 length = _mm_add_ps(SafeSqrt(square(Minus(pMid, pTop))), SafeSqrt(square(Minus(pEnd, pMid))));
    const __m128 ratio = _mm_div_ps(SafeSqrt(square(Minus(target, pTop))), length);
    const __m128 least = _mm_sub_ps(one, stretch);
    const __m128 s = Clamp(_mm_div_ps(_mm_sub_ps(ratio, least), _mm_mul_ps(_mm_set1_ps(2.0f), stretch)), zero, one);
    const __m128 f = _mm_add_ps(one, _mm_mul_ps(_mm_mul_ps(stretch, s), s));
    const __m128 on = _mm_and_ps(_mm_cmpgt_ps(stretch, zero), _mm_and_ps(_mm_cmpgt_ps(length, zero), _mm_cmpnle_ps(ratio, least)));
    for (int32_t n : {mid, end})
        g.local[n].t = Pick(on, Scale(g.local[n].t, f), g.local[n].t);
}

// The limb's solve: the middle joint bent by the arc cosines' difference, then the top swung to the goal.
[[gnu::always_inline]] inline void SolveLimb(const FloorBody& b, FloorGroup& g)
{
    using namespace lanes;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const int32_t top = b.top, mid = b.mid, end = b.end;
    const __m128 w = g.weight[4];
    const Vec4 goal = Position(g.placedGoals[kLeftHandGoal]);
    const int32_t endFromMid[2] = {mid, end};
    const Vec4 topRotation0 = g.local[top].q, midRotation0 = g.local[mid].q;
    const AxesLanes& axes = b.frames[mid];
    // The middle joint keeps its twist, loses its side turn and a tenth of its bend.
    const Vec4 values = RotationToValuesXZ(axes, midRotation0);
    g.local[mid].q = ValuesToRotation(axes, values.x, zero, _mm_mul_ps(_mm_set1_ps(0.9f), values.z));
    Chain(b, g, endFromMid, 2);

    Vec4 pTop = Position(g.global[top]), pMid = Position(g.global[mid]), pEnd = Position(g.global[end]);
    auto length = [](const Vec4& v) { return SafeSqrt(Dot3(v, v)); };
    const __m128 la = length(Minus(pEnd, pMid)), lb = length(Minus(pMid, pTop));
    const __m128 tiny = _mm_set1_ps(1e-6f);
    const __m128 sides = _mm_and_ps(_mm_cmpgt_ps(la, tiny), _mm_cmpgt_ps(lb, tiny));
    const Vec4 toEnd = Minus(pEnd, pTop), toGoal = Minus(goal, pTop);
    const __m128 c2 = Dot3(toEnd, toEnd), d2 = Dot3(toGoal, toGoal);
    const __m128 aabb = _mm_add_ps(_mm_mul_ps(la, la), _mm_mul_ps(lb, lb)), ab2 = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), la), lb);
    const __m128 minusOne = _mm_set1_ps(-1.0f);
    const __m128 now = EachLane(Clamp(_mm_div_ps(_mm_sub_ps(aabb, c2), ab2), minusOne, one), [](float v) { return std::acos(v); });
    const __m128 wanted = EachLane(Clamp(_mm_div_ps(_mm_sub_ps(aabb, d2), ab2), minusOne, one), [](float v) { return std::acos(v); });
    Vec4 axis = Cross(Minus(pMid, pTop), Minus(pEnd, pMid));
    const __m128 straight = _mm_cmple_ps(Dot3(axis, axis), _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(1e-12f), la), la), lb), lb));
    const Vec4 jointZ = QuatRotate(g.global[top].q, QuatRotate(axes.pre, {zero, zero, one, zero}));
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
    XformLanes turned = g.global[mid];
    turned.q = Normalize(QuatMul({_mm_mul_ps(axis.x, s), _mm_mul_ps(axis.y, s), _mm_mul_ps(axis.z, s), _mm_load_ps(cosines)}, turned.q));
    XformLanes& midLocal = g.local[mid];
    midLocal = Pick(_mm_and_ps(sides, _mm_cmpgt_ps(axisLength, zero)), XformInvMul(g.global[b.parent[mid]], turned), midLocal);
    midLocal.q = LerpToward(midRotation0, midLocal.q, w);
    Chain(b, g, endFromMid, 2);

    // The top swung so the end points at the goal.
    pTop = Position(g.global[top]);
    pEnd = Position(g.global[end]);
    XformLanes& topGlobal = g.global[top];
    topGlobal.q = Normalize(QuatMul(QuatFromTo(Minus(pEnd, pTop), Minus(goal, pTop)), topGlobal.q));
    XformLanes& topLocal = g.local[top];
    topLocal = XformInvMul(g.global[b.parent[top]], topGlobal);
    const __m128 rest = _mm_mul_ps(_mm_sub_ps(one, w), _mm_sub_ps(one, w));
    topLocal.q = LerpToward(topLocal.q, topRotation0, _mm_mul_ps(rest, rest));
}

[[gnu::noinline]] void FloorIK(const FloorBody& b, FloorGroup* groups, int n)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    const int32_t head = b.node[kHead], leftEye = b.node[kLeftEye], rightEye = b.node[kRightEye];
    const float4 up{0, 1, 0, 0}, side{-1, 0, 0, 0};
    Each(groups, n, [&](FloorGroup& g) {
        for (int k = 0; k < 4; ++k)
            g.weight[k] = Clamp(g.lookWeight[k], zero, one);
        g.weight[4] = Clamp(g.handWeight, zero, one);
        Chain(b, g, b.headChain, b.headLength);
    });
    Each(groups, n, [&](FloorGroup& g) { ClampTarget(b, g); });
    Each(groups, n, [&](FloorGroup& g) { Turn(b, g, b.node[kSpine], head, Position(g.global[head]), _mm_mul_ps(g.weight[1], half), up); });
    Each(groups, n, [&](FloorGroup& g) { Chain(b, g, b.spineChain, b.spineLength); });
    Each(groups, n, [&](FloorGroup& g) { Turn(b, g, b.node[kChest], head, Position(g.global[head]), g.weight[1], up); });
    Each(groups, n, [&](FloorGroup& g) { Chain(b, g, b.chestChain, b.chestLength); });
    Each(groups, n, [&](FloorGroup& g) { Turn(b, g, b.node[kNeck], head, EyeCenter(b, g), _mm_mul_ps(g.weight[2], half), up); });
    for (int i = 0; i < 3; ++i)
    {
        Each(groups, n, [&](FloorGroup& g) { Turn(b, g, head, head, EyeCenter(b, g), _mm_mul_ps(g.weight[2], g.weight[2]), up); });
        Each(groups, n, [&](FloorGroup& g) { Chain(b, g, &head, 1); });
    }
    Each(groups, n, [&](FloorGroup& g) { Chain(b, g, b.leftEyeChain, b.leftEyeLength); });
    Each(groups, n, [&](FloorGroup& g) { Turn(b, g, leftEye, leftEye, Position(g.global[leftEye]), g.weight[3], side); });
    Each(groups, n, [&](FloorGroup& g) { Chain(b, g, &rightEye, 1); });
    Each(groups, n, [&](FloorGroup& g) { Turn(b, g, rightEye, rightEye, Position(g.global[rightEye]), g.weight[3], side); });
    // The hand's limb from the chest down, stretched toward the goal, then solved to it.
    Each(groups, n, [&](FloorGroup& g) { Chain(b, g, b.limbChain, b.limbLength); });
    Each(groups, n, [&](FloorGroup& g) { StretchLimb(b, g); });
    Each(groups, n, [&](FloorGroup& g) { SolveLimb(b, g); });
}

// The twist shared along the four limbs (lower steps, then upper), then the carry: the hips under the
// avatar's root and the pose into the avatar pose.
[[gnu::noinline]] void FloorAfterIK(const FloorBody& b, FloorGroup* groups, int n)
{
    using namespace lanes;
    for (const TwistStepFrame& step : b.twist)
        Each(groups, n, [&](FloorGroup& g) {
            Vec4& qa = g.local[step.a].q;
            Vec4& qb = g.local[step.b].q;
            const Vec4 child = Normalize(QuatMul(qa, qb));
            Vec4 q = ScaleTwist(b.frames[step.a], qa, step.factor);
            const Vec4& axis = b.boneAxis[step.a];
            q = Normalize(QuatMul(QuatFromTo(QuatRotate(q, axis), QuatRotate(qa, axis)), q));
            qa = q;
            qb = Normalize(QuatMul(Conj(q), child));
        });
    const int32_t hips = b.node[kHips];
    Each(groups, n, [&](FloorGroup& g) {
        g.local[hips] = XformInvMul(g.avatarX, XformMul(g.local[0], g.local[hips]));
        g.local[0] = g.avatarX;
        for (uint32_t i = 0; i < b.count; ++i)
            g.out[i] = g.local[i];
    });
}

// side: the groups whose stages run side by side.
[[gnu::noinline]] void FloorFrame(const FloorBody& b, std::vector<FloorGroup>& groups, int stages, int side)
{
    const int count = int(groups.size());
    for (int first = 0; first < count; first += side)
    {
        FloorGroup* g = groups.data() + first;
        const int n = std::min(side, count - first);
        for (int k = 0; k < n; ++k)
            FloorRetarget(b, g[k]);
        if (stages >= 2)
            FloorIK(b, g, n);
        if (stages >= 3)
            FloorAfterIK(b, g, n);
    }
}

// The largest difference between the floor's avatar poses and the steps', NaN when any is not finite.
float DifferenceFromEngine(const FloorBody& b, const std::vector<FloorGroup>& groups, const std::vector<std::unique_ptr<EngineRig>>& rigs)
{
    float most = 0;
    for (size_t i = 0; i < groups.size() * 4; ++i)
    {
        const FloorGroup& g = groups[i / 4];
        const int l = int(i % 4);
        const xform* engine = rigs[i]->avatarOutput->m_SkeletonPoseOutput->m_X.begin();
        for (uint32_t n = 0; n < b.count; ++n)
        {
            const float4 parts[3][2] = {{GetLane(g.out[n].t, l), engine[n].t}, {GetLane(g.out[n].q, l), engine[n].q},
                                        {GetLane(g.out[n].s, l), engine[n].s}};
            for (const auto& part : parts)
                for (int k = 0; k < 3 + (&part == &parts[0] ? 0 : 1); ++k)
                {
                    const float a = (&part[0].x)[k], e = (&part[1].x)[k];
                    if (!std::isfinite(a) || !std::isfinite(e))
                        return NAN;
                    most = std::max(most, std::fabs(a - e));
                }
        }
    }
    return most;
}
} // namespace

// stages: 1 the retarget, 2 and the IK, 3 and the step after it (the whole floor); side: the groups of four
// whose stages run side by side (2: eight humanoids, as the steps' batches).
static void BM_HumanStepsArithmeticFloor(benchmark::State& state)
{
    const bench::HumanoidAssets& assets = bench::SharedHumanoidAssets(true);
    auto rigs = bench::MakeHumanoids(true);
    auto body = std::make_unique<FloorBody>();
    if (!BuildFloorBody(*assets.avatar, *body))
    {
        state.SkipWithError("the floor is written for the test humanoid");
        return;
    }
    std::vector<FloorGroup> groups;
    FillGroups(rigs, groups);

    // The steps once, as their benchmark runs them, and the whole floor once from the same inputs.
    std::vector<AvatarStepEntry> entries;
    for (const auto& rig : rigs)
        entries.push_back(rig->Steps());
    AvatarRetargetSteps(entries.data(), uint32_t(entries.size()));
    AvatarIKSteps(entries.data(), uint32_t(entries.size()));
    AvatarAfterIKSteps(entries.data(), uint32_t(entries.size()));
    FloorFrame(*body, groups, 3, int(state.range(1)));
    const float difference = DifferenceFromEngine(*body, groups, rigs);
    if (!(difference < 1e-4f))
    {
        state.SkipWithError("the floor's avatar poses differ from the steps'");
        return;
    }

    const int stages = int(state.range(0)), side = int(state.range(1));
    for (auto _ : state)
    {
        FloorFrame(*body, groups, stages, side);
        benchmark::DoNotOptimize(groups.data());
        benchmark::ClobberMemory();
    }
    state.counters["vs_steps"] = difference;
}
BENCHMARK(BM_HumanStepsArithmeticFloor)
    ->ArgNames({"stages", "side"})
    ->Args({3, 2})
    ->Args({1, 2})
    ->Args({2, 2})
    ->Args({3, 1})
    ->Unit(benchmark::kMicrosecond);

// The steps themselves up to a stage (1 the retarget, 2 and the IK, 3 and the step after it), on the same
// humanoids in the same batches as BM_HumanoidStepsOnlyInBatches, to set beside the floor stage by stage.
static void BM_HumanoidStepsInBatchesUpTo(benchmark::State& state)
{
    auto rigs = bench::MakeHumanoids(true);
    std::vector<AvatarStepEntry> entries;
    for (const auto& rig : rigs)
        entries.push_back(rig->Steps());
    const int stages = int(state.range(0));
    const auto count = uint32_t(entries.size());
    for (auto _ : state)
    {
        for (const auto& rig : rigs)
            rig->SetGoals();
        AvatarRetargetSteps(entries.data(), count);
        if (stages >= 2)
            AvatarIKSteps(entries.data(), count);
        if (stages >= 3)
            AvatarAfterIKSteps(entries.data(), count);
        for (const auto& rig : rigs)
            benchmark::DoNotOptimize(rig->avatarOutput->m_SkeletonPoseOutput->m_X.begin());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HumanoidStepsInBatchesUpTo)->ArgName("stages")->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
