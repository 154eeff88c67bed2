/*
 * Human poses are combined here channel by channel: the root transform, each goal's transform, the
 * body muscles and both hands' fingers. Two visitors walk those channels in a fixed order and hand
 * each operation the matching pieces, so an operation mostly states its per-channel rule.
 * Transforms compose as rotations and offsets, while muscles are plain floats that add and scale.
 * No state is kept between calls. Of a goal only its m_X is written, so a goal's weight in the
 * output stays as the caller left it.
 */
#include "Runtime/Kinovel/HumanPoseOps.h"

#include <utility>

#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/ValueArray.h"

namespace kinovel
{
namespace
{
constexpr int kGoals = human::kLastGoal;
constexpr int kMuscles = human::kMuscleCount;
constexpr int kFingers = human::kHandDoFCount;

const xform kIdentity{};

// Calls f(xform of a, xform of b, ...) for the root then each goal of the poses given.
template<class F>
void ForEachXform(F f, HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    // The root goes first with index -1, which XformBit turns into the root's mask bit; goals pass
    // their own index.
    f(out.m_RootX, a.m_RootX, b.m_RootX, -1);
    for (int g = 0; g < kGoals; ++g)
        f(out.m_GoalArray[g].m_X, a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X, g);
}

// Calls f(out muscle, a muscle, b muscle, mask bit) for every body and finger muscle.
template<class F>
void ForEachMuscle(F f, HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    for (int i = 0; i < kMuscles; ++i)
        f(out.m_DoFArray[i], a.m_DoFArray[i], b.m_DoFArray[i], kMaskFirstMuscleBit + i);
    // All fingers of a hand share one mask bit, so a mask keeps or drops the hand as a whole.
    for (int i = 0; i < kFingers; ++i)
        f(out.m_LeftHandPose.m_DoFArray[i], a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i], kMaskLeftHandBit);
    for (int i = 0; i < kFingers; ++i)
        f(out.m_RightHandPose.m_DoFArray[i], a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i],
          kMaskRightHandBit);
}

int XformBit(int goal) { return goal < 0 ? kMaskRootBit : kMaskFirstGoalBit + goal; }

// Reflects a goal across the plane x = 0 and then applies the offset in the goal's own frame. An
// identity rotation comes out as the offset itself. Since the offsets used are half turns about Y
// or Z, mirroring a unit rotation twice gives back the first one.
xform MirrorGoal(const xform& g, const float4& offset)
{
    xform m = g;
    m.t.x = -g.t.x;
    m.q = QuatNormalize(QuatMul({g.q.x, -g.q.y, -g.q.z, g.q.w}, offset));
    return m;
}
} // namespace

void HumanPoseClear(HumanPose& pose)
{
    ForEachXform([](xform& o, const xform&, const xform&, int) { o = kIdentity; }, pose, pose, pose);
    ForEachMuscle([](float& o, float, float, int) { o = 0; }, pose, pose, pose);
}

// With musclesOnly set, the destination keeps its own root and goal transforms.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool musclesOnly)
{
    if (!musclesOnly)
        ForEachXform([](xform& o, const xform& s, const xform&, int) { o = s; }, destination, source, source);
    ForEachMuscle([](float& o, float s, float, int) { o = s; }, destination, source, source);
}

// Channels the mask leaves out are reset, to identity or 0, rather than left as the destination
// had them; the layer functions below do leave them.
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (IsFullHumanPoseMask(mask))
    {
        HumanPoseCopy(destination, source);
        return;
    }
    // The mask's bits in one word, each hand's one bit tested once: the same choices as bit by bit.
    const uint64_t bits = uint64_t(mask.word0) | uint64_t(mask.word1) << 32;
    auto on = [bits](int bit) { return ((bits >> bit) & 1u) != 0; };
    ForEachXform([&](xform& o, const xform& s, const xform&, int g) { o = on(XformBit(g)) ? s : kIdentity; }, destination, source,
                 source);
    // A run of kMuscles ones moved up to the first muscle bit. If all are set, the body muscles
    // copy without a test per muscle.
    constexpr uint64_t kAllMuscles = ((uint64_t(1) << kMuscles) - 1) << kMaskFirstMuscleBit;
    if ((bits & kAllMuscles) == kAllMuscles)
        for (int i = 0; i < kMuscles; ++i)
            destination.m_DoFArray[i] = source.m_DoFArray[i];
    else
        for (int i = 0; i < kMuscles; ++i)
            destination.m_DoFArray[i] = on(kMaskFirstMuscleBit + i) ? source.m_DoFArray[i] : 0.0f;
    auto hand = [](HandPose& o, const HandPose& s, bool kept) {
        if (kept)
            for (int i = 0; i < kFingers; ++i)
                o.m_DoFArray[i] = s.m_DoFArray[i];
        else
            for (int i = 0; i < kFingers; ++i)
                o.m_DoFArray[i] = 0.0f;
    };
    hand(destination.m_LeftHandPose, source.m_LeftHandPose, on(kMaskLeftHandBit));
    hand(destination.m_RightHandPose, source.m_RightHandPose, on(kMaskRightHandBit));
}

// The order matters for transforms: b is applied within a's frame. Muscles simply sum.
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    ForEachXform([](xform& o, const xform& x, const xform& y, int) { o = XformMul(x, y); }, out, a, b);
    ForEachMuscle([](float& o, float x, float y, int) { o = x + y; }, out, a, b);
}

// The difference is expressed in b's frame, so HumanPoseAdd(b, difference) gives a back when the
// scales are 1. With b unrotated at x = 1 and a at x = 3, the offset is 2.
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    ForEachXform(
        [](xform& o, const xform& x, const xform& y, int) {
            // Taken before o is written, so out may be the same pose as a or b.
            const float4 inverse = QuatConj(y.q);
            o.t = QuatRotate(inverse, x.t - y.t);
            o.q = QuatNormalize(QuatMul(inverse, x.q));
            // Scale takes no part in a difference; 1 leaves it unchanged when the result is
            // multiplied on.
            o.s = {1, 1, 1, 1};
        },
        out, a, b);
    ForEachMuscle([](float& o, float x, float y, int) { o = x - y; }, out, a, b);
}

void HumanPoseWeight(HumanPose& out, const HumanPose& in, float weight)
{
    const float4 w{weight, weight, weight, weight};
    ForEachXform([&](xform& o, const xform& x, const xform&, int) { XformWeight(o, x, w); }, out, in, in);
    ForEachMuscle([&](float& o, float x, float, int) { o = x * weight; }, out, in, in);
}

void HumanPoseMirror(HumanPose& out, const HumanPose& in)
{
    // The first 18 muscles stay in place and only change sign where the table holds -1: a 0.3 at
    // index 1 becomes -0.3, at index 0 it stays 0.3. Limb and finger muscles swap sides with their
    // signs kept.
    static constexpr float kCentreSigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    // Copied first because sides are swapped below and out may be the same pose as in.
    float muscles[kMuscles];
    for (int i = 0; i < kMuscles; ++i)
        muscles[i] = in.m_DoFArray[i];
    for (int i = 0; i < 18; ++i)
        out.m_DoFArray[i] = muscles[i] * kCentreSigns[i];
    for (int i = 0; i < human::kLegMuscleCount; ++i)
    {
        out.m_DoFArray[human::kLeftLegFirstMuscle + i] = muscles[human::kRightLegFirstMuscle + i];
        out.m_DoFArray[human::kRightLegFirstMuscle + i] = muscles[human::kLeftLegFirstMuscle + i];
    }
    for (int i = 0; i < human::kArmMuscleCount; ++i)
    {
        out.m_DoFArray[human::kLeftArmFirstMuscle + i] = muscles[human::kRightArmFirstMuscle + i];
        out.m_DoFArray[human::kRightArmFirstMuscle + i] = muscles[human::kLeftArmFirstMuscle + i];
    }
    for (int i = 0; i < kFingers; ++i)
    {
        const float left = in.m_LeftHandPose.m_DoFArray[i];
        out.m_LeftHandPose.m_DoFArray[i] = in.m_RightHandPose.m_DoFArray[i];
        out.m_RightHandPose.m_DoFArray[i] = left;
    }

    out.m_RootX = in.m_RootX;
    out.m_RootX.t.x = -in.m_RootX.t.x;
    // Reflecting across x = 0 keeps the turn about X and reverses those about Y and Z.
    out.m_RootX.q = {in.m_RootX.q.x, -in.m_RootX.q.y, -in.m_RootX.q.z, in.m_RootX.q.w};

    static const float4 kFootOffset{0, 1, 0, 0}, kHandOffset{0, 0, 1, 0};
    // Both sides are held by value, since writing the left goal would otherwise lose the input of
    // the right one when out is in.
    const xform leftFoot = in.m_GoalArray[human::kLeftFootGoal].m_X, rightFoot = in.m_GoalArray[human::kRightFootGoal].m_X;
    const xform leftHand = in.m_GoalArray[human::kLeftHandGoal].m_X, rightHand = in.m_GoalArray[human::kRightHandGoal].m_X;
    out.m_GoalArray[human::kLeftFootGoal].m_X = MirrorGoal(rightFoot, kFootOffset);
    out.m_GoalArray[human::kRightFootGoal].m_X = MirrorGoal(leftFoot, kFootOffset);
    out.m_GoalArray[human::kLeftHandGoal].m_X = MirrorGoal(rightHand, kHandOffset);
    out.m_GoalArray[human::kRightHandGoal].m_X = MirrorGoal(leftHand, kHandOffset);
}

// Weighted sum of the poses. out must not be one of the inputs: its transforms are cleared before
// any input is read, and the muscle loops assume no overlap. With a count of 0, rotations end as
// identity and translations, scales and muscles as 0.
void HumanPoseBlend(HumanPose& out, const HumanPose* const* poses, const float* weights, uint32_t count)
{
    const xform zero{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    ForEachXform([&](xform& o, const xform&, const xform&, int) { o = zero; }, out, out, out);
    // The first input starts the muscles' sums from 0 itself: an array cleared first would be read straight
    // back from the clear's string stores, which the loads must wait out.
    if (count == 0)
        ForEachMuscle([](float& o, float, float, int) { o = 0; }, out, out, out);
    float sum = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float w = weights[i];
        sum += w;
        ForEachXform(
            [&](xform& o, const xform& x, const xform&, int) {
                o.t = o.t + x.t * w;
                o.s = o.s + x.s * w;
                // q and -q are the same rotation, so an input opposed to the running sum is
                // negated to keep the two from cancelling. The first input meets a zero sum, its
                // dot is 0, and it goes in as it is.
                o.q = o.q + (Dot4(o.q, x.q) < 0 ? x.q * -w : x.q * w);
            },
            out, *poses[i], *poses[i]);
        // Each sum in its own order; the arrays do not overlap, so the compiler may take four at a time.
        auto add = [w, first = i == 0](float* __restrict o, const float* __restrict x, int n) {
            if (first)
                for (int m = 0; m < n; ++m)
                    o[m] = 0.0f + x[m] * w; // the sum's first addition, so a product of -0 still sums to +0
            else
                for (int m = 0; m < n; ++m)
                    o[m] += x[m] * w;
        };
        add(out.m_DoFArray, poses[i]->m_DoFArray, kMuscles);
        add(out.m_LeftHandPose.m_DoFArray, poses[i]->m_LeftHandPose.m_DoFArray, kFingers);
        add(out.m_RightHandPose.m_DoFArray, poses[i]->m_RightHandPose.m_DoFArray, kFingers);
    }
    // Weight missing from 1 goes to the identity rotation: weights 0.25 and 0.5 leave 0.25 to add
    // to w before normalizing. A sum above 1 adds nothing, and a negative one counts as 0.
    // Translations, scales and muscles get no such fill.
    const float rest = 1 - (sum < 0 ? 0 : sum > 1 ? 1 : sum);
    ForEachXform([&](xform& o, const xform&, const xform&, int) { o.q = QuatNormalize(o.q + float4{0, 0, 0, rest}); }, out,
                 out, out);
}

void HumanPoseLayerOverride(HumanPose& destination, const HumanPose& source, float weight, const HumanPoseMask& mask)
{
    if (weight <= 0)
        return;
    // From weight 1 up the source replaces the channel exactly, so larger weights never
    // extrapolate. Below that it is a lerp: 0.2 towards 0.8 at weight 0.25 gives 0.35.
    const bool full = weight >= 1;
    const float4 w{weight, weight, weight, weight};
    ForEachMuscle(
        [&](float& o, float, float s, int bit) {
            if (MaskBit(mask, bit))
                o = full ? s : o * (1 - weight) + s * weight;
        },
        destination, destination, source);
    ForEachXform(
        [&](xform& o, const xform&, const xform& s, int g) {
            if (!MaskBit(mask, XformBit(g)))
                return;
            if (full)
                o = s;
            else
                XformBlend(o, xform(o), s, w);
        },
        destination, destination, source);
}

// Adds a source that holds differences, such as HumanPoseSub makes, on top of the destination. The
// weight has no upper limit: 1.5 adds one and a half times each muscle's difference.
void HumanPoseLayerAdditive(HumanPose& destination, const HumanPose& source, float weight, const HumanPoseMask& mask)
{
    if (weight <= 0)
        return;
    const float4 w{weight, weight, weight, weight};
    ForEachMuscle(
        [&](float& o, float, float s, int bit) {
            if (MaskBit(mask, bit))
                o += weight * s;
        },
        destination, destination, source);
    ForEachXform(
        [&](xform& o, const xform&, const xform& s, int g) {
            if (!MaskBit(mask, XformBit(g)))
                return;
            xform weighted;
            XformWeight(weighted, s, w);
            // Multiplied on the right, so the weighted offset acts in the frame the destination
            // already has.
            o = XformMul(o, weighted);
        },
        destination, destination, source);
}
} // namespace kinovel
