#pragma once

// What the humans' retarget (HumanRetarget.cpp, HumanRetargetLanes.cpp) and their IK (HumanIK.cpp) share.

#include <cstdint>
#include <cstring>

#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/SkeletonPose.h"

namespace kinovel
{
namespace retarget
{
using namespace human;

inline bool Has(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone] >= 0; }

template <typename V>
V Mid(const V& a, const V& b)
{
    return (a + b) * 0.5f;
}

// Where the eyes sit on the head: the midpoint of their rest positions, if the human has both.
struct EyeFrame
{
    bool both = false;
    float4 mid;
};

inline EyeFrame EyeFrameOf(const Human& human)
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
inline float4 EyeCenter(const EyeFrame& frame, const xform& head)
{
    if (!frame.both)
        return {head.t.x, head.t.y, head.t.z, 0};
    float4 eye = head.t + QuatRotate(head.q, head.s * frame.mid);
    eye.w = 0;
    return eye;
}

// Humans whose retargets can share lanes: the same parents and the same bones on the same nodes. The
// nodes compare whole (their axes too), one comparison of memory instead of a loop over the parents.
inline bool SameBody(const Human& a, const Human& b)
{
    if (&a == &b)
        return true;
    const Skeleton& x = *a.m_Skeleton;
    const Skeleton& y = *b.m_Skeleton;
    const uint32_t n = x.NodeCount();
    return y.NodeCount() == n && std::memcmp(a.m_HumanBoneIndex, b.m_HumanBoneIndex, sizeof(int32_t) * kLastBone) == 0 &&
           std::memcmp(x.m_Node.begin(), y.m_Node.begin(), sizeof(SkeletonNode) * n) == 0;
}
} // namespace retarget
} // namespace kinovel
