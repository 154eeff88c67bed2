#pragma once

// The IK's look-at and limbs of four humans of one body in lanes (HumanIK.cpp runs them beside the
// stages of the humans outside the lanes), and the pieces both share.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Kinovel/Axes.h"
#include "Runtime/Kinovel/AxesLanes.h"
#include "Runtime/Kinovel/HumanLanes.h"
#include "Runtime/Kinovel/HumanPoseOps.h"
#include "Runtime/Kinovel/HumanRetarget.h"
#include "Runtime/Kinovel/HumanRetargetShared.h"
#include "Runtime/Kinovel/LimbIK.h"

namespace kinovel
{
namespace iklanes
{
using namespace human;
using namespace retarget;

inline float Clamp01(float w) { return std::clamp(w, 0.0f, 1.0f); }

// The look target pulled in to (1 - clamp) of a half turn from where the head faces.
inline float4 ClampLookTarget(const Human& human, const EyeFrame& eyes, const SkeletonPose& globalPose, int32_t head, float4 target,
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

// Where a limb's chain from end has to start. With a look-at, the spine and chest stand as the whole
// pass placed them (a turn of either is followed by its chain): an arm's chain starts below the chest
// or spine it hangs from. Otherwise, and for the legs, at the hips.
inline int32_t LimbChainStop(const Human& human, const float4& lookWeight, int32_t end)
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

// The most nodes a skeleton looks in lanes with.
constexpr int32_t kLookRoom = 128;

// The look-at stages of four humans of one body, a human a lane, from the first turn to the last, then
// the limbs all four solve: the global and local xforms they read and write stay in lanes from stage to
// stage, read from the records when first needed and written back once at the end. Each lane does the
// stages' operations in their order, so the records end as the stages one by one leave them.
class IKLanes
{
public:
    // Made empty, so that a batch keeps its groups in a plain array; a group's humans are taken with Take.
    IKLanes() = default;
    void Take(const HumanIKEntry* const* e, const LookState* const* st)
    {
        m_Limbs = 0;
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
} // namespace iklanes
} // namespace kinovel
