/*
 * Combines root motion records by copying, weighted summing, adding on top or interpolating. Each
 * combining operation first turns the avatar's kind and the body mask into four switches, then
 * runs its own small function over the transforms those switches enable. The gravity weight is a
 * plain number outside that transform walk, so each operation handles it separately, under the
 * same switch as the update's motion. Clearing alone ignores the switches and resets everything.
 */
#include "Runtime/Kinovel/MotionOutput.h"

#include <algorithm>

#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/ValueArray.h"

namespace kinovel
{
namespace
{
struct Groups
{
    bool delta, clip, feet, target;
};

Groups EnabledGroups(bool generic, bool human, const HumanPoseMask& mask)
{
    // A human avatar without a root-motion bone, whose mask has both legs but not the root, gets
    // only the feet group; a generic one that is not human gets delta and clip.
    const bool root = human && MaskBit(mask, kMaskRootBit);
    return {generic || root, generic, human && HumanPoseMaskHasBothLegs(mask), root};
}

// Calls f on the xforms of dst and src of every enabled group.
template<class Dst, class Src, class F>
void ForEachXform(Dst& dst, Src& src, const Groups& g, F f)
{
    if (g.delta)
        f(dst.m_DX, src.m_DX);
    if (g.clip)
    {
        f(dst.m_MotionX, src.m_MotionX);
        f(dst.m_MotionStartX, src.m_MotionStartX);
        f(dst.m_MotionStopX, src.m_MotionStopX);
    }
    if (g.feet)
    {
        f(dst.m_PrevRootX, src.m_PrevRootX);
        f(dst.m_PrevLeftFootX, src.m_PrevLeftFootX);
        f(dst.m_PrevRightFootX, src.m_PrevRightFootX);
    }
    if (g.target)
        f(dst.m_TargetX, src.m_TargetX);
}
} // namespace

// Each field stored in place: a cleared temporary copied whole would be read back, in the copy's eight-byte
// moves, from the narrower and unaligned stores that just built it, and wait for them to leave.
static_assert(sizeof(MotionOutput) == 8 * sizeof(xform) + 16, "a new motion field is cleared below too");

void MotionOutputClear(MotionOutput& out)
{
    const xform identity;
    out.m_DX = out.m_MotionX = out.m_MotionStartX = out.m_MotionStopX = identity;
    out.m_PrevRootX = out.m_PrevLeftFootX = out.m_PrevRightFootX = out.m_TargetX = identity;
    out.m_GravityWeight = 0;
}

void MotionOutputCopy(MotionOutput& dst, const MotionOutput& src, bool generic, bool human, const HumanPoseMask& mask)
{
    const Groups g = EnabledGroups(generic, human, mask);
    ForEachXform(dst, src, g, [](xform& d, const xform& s) { d = s; });
    if (g.delta)
        dst.m_GravityWeight = src.m_GravityWeight;
}

void MotionOutputBlend(MotionOutput& out, MotionOutput* const* inputs, const float* weights, uint32_t count, bool generic, bool human,
                       const HumanPoseMask& mask)
{
    const Groups g = EnabledGroups(generic, human, mask);
    // Sums start from zero translation and zero rotation. Scale starts at 1 and stays there, as
    // the loop adds only t and q. Groups that are switched off keep these start values, including
    // the zero quaternion.
    const xform start{{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    out.m_DX = out.m_MotionX = out.m_MotionStartX = out.m_MotionStopX = start;
    out.m_PrevRootX = out.m_PrevLeftFootX = out.m_PrevRightFootX = out.m_TargetX = start;
    out.m_GravityWeight = 0;
    float total = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float w = weights[i];
        total += w;
        ForEachXform(out, *inputs[i], g, [w](xform& sum, const xform& x) {
            sum.t = sum.t + x.t * w;
            // q and -q are the same rotation, so an input in the opposite hemisphere is subtracted
            // to keep the two from cancelling. For the first input the sum is zero, the dot
            // product is 0 and the sign stays.
            sum.q = sum.q + x.q * (Dot4(sum.q, x.q) < 0 ? -w : w);
        });
        if (g.delta)
            out.m_GravityWeight += w * inputs[i]->m_GravityWeight;
    }
    // What weight is missing is the identity rotation's; translations are left short of it.
    const float rest = std::clamp(1 - total, 0.0f, 1.0f);
    // Weights 0.25 and 0.5 leave rest = 0.25, which is added to w before normalizing. A total
    // above 1 gives rest 0.
    ForEachXform(out, out, g, [rest](xform& x, const xform&) { x.q = QuatNormalize(x.q + float4{0, 0, 0, rest}); });
    // Unlike the translations, this becomes a true average: gravity weights 1 and 0 at weights
    // 0.25 and 0.5 give 0.25 / 0.75, a third. The test avoids dividing by zero when there are no
    // inputs.
    if (g.delta && total > 0)
        out.m_GravityWeight /= total;
}

void MotionOutputAdditive(MotionOutput& dst, const MotionOutput& src, float weight, bool generic, bool human, const HumanPoseMask& mask)
{
    const Groups g = EnabledGroups(generic, human, mask);
    const float4 w{weight, weight, weight, weight};
    ForEachXform(dst, src, g, [&w](xform& d, const xform& s) {
        xform weighted;
        XformWeight(weighted, s, w);
        // The weighted motion multiplies on the right, so it applies in the space dst has already
        // reached; swapping the factors would change the result.
        d = XformMul(d, weighted);
    });
    if (g.delta)
        dst.m_GravityWeight += weight * src.m_GravityWeight;
}

void MotionOutputLerp(MotionOutput& dst, const MotionOutput& src, float weight, bool generic, bool human, const HumanPoseMask& mask)
{
    if (!(weight < 1)) // a weight that is not a number counts as full
    {
        MotionOutputCopy(dst, src, generic, human, mask);
        return;
    }
    const Groups g = EnabledGroups(generic, human, mask);
    const float4 w{weight, weight, weight, weight};
    ForEachXform(dst, src, g, [&w](xform& d, const xform& s) { XformBlend(d, d, s, w); });
    if (g.delta)
        dst.m_GravityWeight += weight * (src.m_GravityWeight - dst.m_GravityWeight);
}
} // namespace kinovel
