/*
 * Turns the sampled curves of a clip into a humanoid pose, the motion made since the previous time
 * and the transform to a match target. Terms that depend on the clip alone are worked out once
 * into HumanClipFrames and reused while the clip memory's frames belong to the same clip.
 * EvaluatePreviousRootAndFeet must fill the previous root and feet before EvaluateHumanClip, which
 * reads them and then overwrites the feet. Motion comes from the clip's motion curves or, without
 * them, from the body and feet; the pose is then expressed relative to that motion, and mirroring
 * comes last. Generic clips have a separate path that yields root motion only.
 */
#include "Runtime/Kinovel/HumanClipEvaluation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanPoseOps.h"
#include "Runtime/Kinovel/ValueArray.h"

namespace kinovel
{
namespace
{
// What ChannelX gives for seven missing curves.
const xform kMissingX{{0, 0, 0, 0}, QuatNormalize({0, 0, 0, 1}), {1, 1, 1, 1}};

// Reads seven consecutive channels, three of translation and four of rotation. A missing curve
// gives 0, or 1 for the last channel, so seven missing ones make the identity.
xform ChannelX(const ClipMuscleConstant& clip, ClipMemory& memory, float time, int first)
{
    float v[7];
    for (int i = 0; i < 7; ++i)
    {
        const int32_t curve = clip.m_IndexArray[first + i];
        v[i] = curve < 0 ? (i == 6 ? 1.0f : 0.0f) : EvaluateClipCurve(*clip.m_Clip, time, memory, curve);
    }
    // Curves are evaluated one component at a time, so the rotation has to be brought back to unit
    // length.
    return {{v[0], v[1], v[2], 0}, QuatNormalize({v[3], v[4], v[5], v[6]}), {1, 1, 1, 1}};
}

// The first curve of a run of channels whose curves follow one another, kNoCurves when every channel
// of the run is missing, else -1.
constexpr int32_t kNoCurves = -2;
int32_t CurveRun(const ClipMuscleConstant& clip, int first, int count)
{
    const int32_t start = clip.m_IndexArray[first];
    bool run = start >= 0, none = start < 0;
    for (int i = 1; i < count; ++i)
    {
        const int32_t curve = clip.m_IndexArray[first + i];
        run = run && curve == start + i;
        none = none && curve < 0;
    }
    // Curves 40, 41, 42 give 40; all negative gives kNoCurves; 40, 42, 43 or a mix of present and
    // missing gives -1, and the caller goes channel by channel.
    return run ? start : none ? kNoCurves : -1;
}

// values, when given, are the curves value reads, and frames' runs copy the muscles and fingers at once.
template<class ValueOf>
void PoseFromChannels(const ClipMuscleConstant& clip, HumanPose& pose, ValueOf value, const float* values = nullptr,
                      const HumanClipFrames* frames = nullptr)
{
    auto channel = [&](int c, float missing) {
        const int32_t curve = clip.m_IndexArray[c];
        return curve < 0 ? missing : value(curve);
    };
    auto xformAt = [&](int first, xform& x) {
        x.t = {channel(first, 0), channel(first + 1, 0), channel(first + 2, 0), 0};
        x.q = QuatNormalize({channel(first + 3, 0), channel(first + 4, 0), channel(first + 5, 0), channel(first + 6, 1)});
    };
    xformAt(kRootTChannel, pose.m_RootX);
    pose.m_RootX.s = {1, 1, 1, 1};
    for (int g = 0; g < human::kLastGoal; ++g)
        if (frames != nullptr && (frames->m_MissingGoals >> g & 1u) != 0)
        {
            // The same values xformAt would give for seven missing curves, without looking them
            // up. Like xformAt, this leaves the goal's scale untouched.
            pose.m_GoalArray[g].m_X.t = kMissingX.t;
            pose.m_GoalArray[g].m_X.q = kMissingX.q;
        }
        else
            xformAt(kGoalChannel + 7 * g, pose.m_GoalArray[g].m_X);
    // A run can be copied whole only when the values are there as an array. A run of -1 falls to
    // the last branch, which looks up each channel.
    auto dofs = [&](int first, int count, int32_t run, float* out) {
        if (values != nullptr && run >= 0)
            std::memcpy(out, values + run, sizeof(float) * size_t(count)); // as a loop it copied a float at a time
        else if (run == kNoCurves)
            for (int i = 0; i < count; ++i)
                out[i] = 0;
        else
            for (int i = 0; i < count; ++i)
                out[i] = channel(first + i, 0);
    };
    // Without frames the runs are unknown, so -1 is passed.
    dofs(kMuscleChannel, human::kMuscleCount, frames != nullptr ? frames->m_MuscleRun : -1, pose.m_DoFArray);
    dofs(kLeftFingerChannel, human::kHandDoFCount, frames != nullptr ? frames->m_LeftFingerRun : -1, pose.m_LeftHandPose.m_DoFArray);
    dofs(kRightFingerChannel, human::kHandDoFCount, frames != nullptr ? frames->m_RightFingerRun : -1, pose.m_RightHandPose.m_DoFArray);
}

xform Inverse(const xform& x) { return XformInvMulPacked(x, xform()); }
// a⁻¹∘b
xform Relative(const xform& a, const xform& b) { return XformInvMulPacked(a, b); }

// Keeps only the turn about Y: x and z are dropped and the rest is normalized.
float4 Yaw(const float4& q) { return QuatNormalize({0, q.y, 0, q.w}); }

float4 RotationY(float degrees)
{
    // Half the angle in radians, held just inside a quarter turn so that the tangent stays finite.
    // 90 degrees gives tan(0.785) = 1 and so {0, 0.707, 0, 0.707}; angles beyond 180 degrees
    // either way stop there instead of wrapping.
    const float h = std::clamp(degrees * 0.017453292f * 0.5f, -1.5707954f, 1.5707954f);
    return QuatNormalize({0, std::tan(h), 0, 1});
}

xform Weighted(const xform& x, float w)
{
    xform out;
    XformWeight(out, x, {w, w, w, w});
    return out;
}

// The clip's and the input's cycle offsets add up. One call gives the clip time, the normalized
// time and the cycle count, so the three belong together.
ClipTime TimeOf(const ClipMuscleConstant& clip, const ClipInput& input, float normalizedTime)
{
    ClipTime t;
    t.time = ComputeClipTime(normalizedTime, clip.m_StartTime, clip.m_StopTime, clip.m_CycleOffset + input.m_CycleOffset,
                             clip.m_LoopTime, input.m_Reverse, t.normalized, t.cycles);
    return t;
}

ClipTimes TimesOf(const ClipMuscleConstant& clip, const ClipInput& input)
{
    return {TimeOf(clip, input, input.m_Time), TimeOf(clip, input, input.m_PreviousTime)};
}

// The clip's body-derived motion (clips without motion curves) and its loop-blend corrections.
struct HumanMotion
{
    const ClipMuscleConstant& clip;
    const HumanClipFrames& constants; // its clip-only terms
    // Gates Body and Goal only. Bake goes by the clip's own three flags, whatever this says.
    bool loopBlend;
    // Read by Bake alone, so it must be set before FromBody is called with isStart false.
    xform start; // S
    // Read by Body alone; FromBody works without it.
    xform cycle; // x: the cycle seen from the body at the end

    float Height(const xform& body, const xform& left, const xform& right) const
    {
        if (!clip.m_HeightFromFeet)
            return body.t.y;
        // The feet are stored relative to the body, so they are first carried into its space. The
        // lowest of the three counts: a body at 1.0 with feet at 0.05 and 0.1 gives 0.05.
        return std::min({body.t.y, XformMulPacked(body, left).t.y, XformMulPacked(body, right).t.y});
    }
    // Step 2's transform of one body sample; isStart skips the loop-blend replacements.
    xform FromBody(const xform& body, const xform& left, const xform& right, bool isStart) const
    {
        xform m;
        m.t = {body.t.x, Height(body, left, right) + clip.m_Level, body.t.z, 0};
        // Takes the start's own height off again, so the start sample lands exactly at m_Level.
        if (clip.m_KeepOriginalPositionY)
            m.t.y -= constants.m_StartHeight;
        if (clip.m_KeepOriginalPositionXZ)
        {
            m.t.x -= clip.m_StartX.t.x;
            m.t.z -= clip.m_StartX.t.z;
        }
        m.q = QuatNormalize(QuatMul(constants.m_OrientationOffset, Yaw(body.q)));
        // Rotations about one axis commute, so for the start sample this cancels its yaw and
        // leaves just the orientation offset.
        if (clip.m_KeepOriginalOrientation)
            m.q = QuatNormalize(QuatMul(constants.m_StartYawInverse, m.q));
        // The start is what Bake copies from, so it can't be baked itself.
        if (!isStart)
            Bake(m);
        return m;
    }
    // A component held at the start's value carries no motion. It isn't lost: the pose's root is
    // taken relative to the motion, so the movement shows up there.
    void Bake(xform& m) const
    {
        if (clip.m_LoopBlendOrientation)
            m.q = start.q;
        if (clip.m_LoopBlendPositionY)
            m.t.y = start.t.y;
        if (clip.m_LoopBlendPositionXZ)
        {
            m.t.x = start.t.x;
            m.t.z = start.t.z;
        }
    }
    // The correction grows with the normalized time n, from none at 0 to the whole cycle at 1,
    // where the body stands to the motion as it did at the start.
    xform Body(const xform& body, float n) const { return loopBlend ? XformMulPacked(body, Weighted(cycle, n)) : body; }
    // The same for a goal, with the clip's stored start-to-end difference in place of the cycle.
    xform Goal(const xform& goal, int32_t index, float n) const
    {
        return loopBlend ? XformMulPacked(goal, Weighted(clip.m_DeltaPose.m_GoalArray[index].m_X, n)) : goal;
    }
};

// Reflection in the plane x = 0: the translation's x and the rotation's y and z change sign.
// Applied twice it gives x back.
xform MirrorX(const xform& x)
{
    xform m = x;
    m.t.x = -x.t.x;
    m.q = {x.q.x, -x.q.y, -x.q.z, x.q.w};
    return m;
}
} // namespace

void GetMotionX(xform& out, const ClipMuscleConstant& clip, ClipMemory& memory, float time)
{
    out = ChannelX(clip, memory, time, kMotionTChannel);
}
void GetRootX(xform& out, const ClipMuscleConstant& clip, ClipMemory& memory, float time)
{
    out = ChannelX(clip, memory, time, kRootTChannel);
}
void GetGoalX(xform& out, const ClipMuscleConstant& clip, ClipMemory& memory, float time, int32_t goal)
{
    // The missing-goal bits hold for one clip only, so they count only when the memory's frames
    // are this clip's. Otherwise ChannelX reaches the same value the longer way.
    const HumanClipFrames& frames = memory.m_HumanFrames;
    out = frames.m_Clip == &clip && (frames.m_MissingGoals >> goal & 1u) != 0 ? kMissingX
                                                                              : ChannelX(clip, memory, time, kGoalChannel + 7 * goal);
}

bool HasMotionCurves(const ClipMuscleConstant& clip)
{
    // One present channel out of the seven is enough.
    for (int i = kMotionTChannel; i < kMotionTChannel + 7; ++i)
        if (clip.m_IndexArray[i] != -1)
            return true;
    return false;
}

// values is indexed by curve number, so it must reach the highest curve the clip's index array
// names.
void HumanPoseFromClipValues(const ClipMuscleConstant& clip, const float* values, HumanPose& pose)
{
    PoseFromChannels(clip, pose, [&](int32_t curve) { return values[curve]; });
}

void HumanPoseFromClipStartValues(const ClipMuscleConstant& clip, HumanPose& pose)
{
    const BlobArray<ValueDelta>& deltas = clip.m_ValueArrayDelta;
    // A curve past the end of the deltas reads as 0.
    PoseFromChannels(clip, pose, [&](int32_t curve) { return uint32_t(curve) < deltas.count ? deltas[uint32_t(curve)].m_Start : 0.0f; });
}

void EvaluatePreviousRootAndFeet(const ClipMuscleConstant& clip, const ClipInput& input, MotionOutput& motion, ClipMemory& memory)
{
    EvaluatePreviousRootAndFeet(clip, TimeOf(clip, input, input.m_PreviousTime), motion, memory);
}

void EvaluatePreviousRootAndFeet(const ClipMuscleConstant& clip, const ClipTime& previous, MotionOutput& motion, ClipMemory& memory)
{
    const float time = previous.time;
    GetRootX(motion.m_PrevRootX, clip, memory, time);
    GetGoalX(motion.m_PrevLeftFootX, clip, memory, time, human::kLeftFootGoal);
    GetGoalX(motion.m_PrevRightFootX, clip, memory, time, human::kRightFootGoal);
}

xform MotionDeltaWithLoop(const xform& s, const xform& e, const xform& p, const xform& c, bool loop, float normalizedNow,
                          float normalizedPrevious, bool sameTime)
{
    // Without looping there is no seam to cross, and the step is simply from p to c.
    if (!loop)
        return sameTime ? xform() : Relative(p, c);
    const float d = normalizedNow - normalizedPrevious;
    // A jump of more than half a cycle is taken as crossing the loop's seam. From 0.9 to 0.1 the
    // motion is p to the end, then start to c, 0.2 of a cycle in all; from 0.1 to 0.9 it goes back
    // over the start and in from the end.
    if (std::fabs(d) > 0.5f)
        return normalizedNow < normalizedPrevious ? XformMulPacked(Relative(p, e), Relative(s, c)) // wrapped forward
                                                  : XformMulPacked(Relative(p, s), Relative(e, c));
    return normalizedNow == normalizedPrevious ? xform() : Relative(p, c);
}

void EvaluateGenericRootMotion(const ClipMuscleConstant& clip, const ClipInput& input, MotionOutput& motion, ClipMemory& memory)
{
    // Set before the early return, so a clip without motion gives the identity here; the start and
    // stop outputs are then left as they were.
    motion.m_DX = motion.m_MotionX = xform();
    if (clip.m_IndexArray[kMotionTChannel] == -1)
        return;
    const ClipTime now = TimeOf(clip, input, input.m_Time), previous = TimeOf(clip, input, input.m_PreviousTime);
    const xform start = clip.m_MotionStartX;
    // Puts a motion sample into the frame the clip's settings ask for: level added, start position
    // or yaw taken out where the flags say so, and only the turn about Y kept.
    auto adjust = [&](xform x) {
        x.t.y += clip.m_Level;
        if (clip.m_KeepOriginalPositionY)
            x.t.y -= start.t.y;
        if (clip.m_KeepOriginalPositionXZ)
        {
            x.t.x -= start.t.x;
            x.t.z -= start.t.z;
        }
        x.q = QuatNormalize(QuatMul(RotationY(clip.m_OrientationOffsetY), Yaw(x.q)));
        if (clip.m_KeepOriginalOrientation)
            x.q = QuatNormalize(QuatMul(QuatConj(Yaw(start.q)), x.q));
        x.s = {1, 1, 1, 1};
        return x;
    };
    // Must come before bake is used, which copies from it.
    const xform S = adjust(start);
    // Baked components stay at the start's, so they carry no motion.
    auto bake = [&](xform x) {
        if (clip.m_LoopBlendOrientation)
            x.q = S.q;
        if (clip.m_LoopBlendPositionY)
            x.t.y = S.t.y;
        if (clip.m_LoopBlendPositionXZ)
        {
            x.t.x = S.t.x;
            x.t.z = S.t.z;
        }
        return x;
    };
    xform P, C;
    GetMotionX(P, clip, memory, previous.time);
    GetMotionX(C, clip, memory, now.time);
    // Start, stop, previous and current all go through adjust, so the pieces joined at a loop's
    // seam are measured in one frame.
    const xform E = bake(adjust(clip.m_MotionStopX));
    P = bake(adjust(P));
    C = bake(adjust(C));
    motion.m_DX = MotionDeltaWithLoop(S, E, P, C, clip.m_LoopTime, now.normalized, previous.normalized,
                                      input.m_Time == input.m_PreviousTime);
    motion.m_MotionX = C;
    motion.m_MotionStartX = S;
    motion.m_MotionStopX = E;
}

namespace
{
// The motion to the match target k (0 the motion, 1 the body, 2.. a goal) at the input's target time, or
// at the clip's end when that is 1, as seen from the current motion C.
// The target at the clip's end (input target time 1) for index k, from the clip's own curves.
xform TargetAtEnd(const ClipMuscleConstant& clip, ClipMemory& memory, const HumanMotion& m, int32_t k, bool motionCurves,
                  const xform& E, const xform& bodyAtEnd)
{
    xform end;
    // k is 0 for the motion, 1 for the body and 2 to 5 for goals 0 to 3, hence the k - 2 further
    // down.
    if (k == 0)
    {
        if (motionCurves)
            end = E;
        else
        {
            // Without motion curves the motion has to be rebuilt from the body and both feet at
            // the stop time, as for any other sample.
            xform left, right;
            GetGoalX(left, clip, memory, clip.m_StopTime, human::kLeftFootGoal);
            GetGoalX(right, clip, memory, clip.m_StopTime, human::kRightFootGoal);
            end = m.FromBody(bodyAtEnd, left, right, false);
        }
    }
    else
    {
        // n is 1 at the clip's end, so the loop correction applies in full.
        end = m.Body(bodyAtEnd, 1);
        if (k >= 2)
        {
            xform goal;
            GetGoalX(goal, clip, memory, clip.m_StopTime, k - 2);
            // Goals are stored relative to the body, so the corrected body comes first and the
            // corrected goal is applied on top.
            end = XformMulPacked(end, m.Goal(goal, k - 2, 1));
        }
    }
    return end;
}

inline xform MatchTarget(const ClipMuscleConstant& clip, const ClipInput& input, ClipMemory& memory, const HumanMotion& m,
                         int32_t k, const HumanClipFrames& frames, const ClipTime& now, const xform& C)
{
    const bool motionCurves = frames.m_MotionCurves;
    const xform& S = frames.m_Start;
    const xform& E = frames.m_Stop;
    if (input.m_TargetTime != 1.0f)
    {
        const ClipTime target = TimeOf(clip, input, input.m_TargetTime);
        xform body, left, right, MT;
        GetRootX(body, clip, memory, target.time);
        if (motionCurves)
            GetMotionX(MT, clip, memory, target.time);
        else
        {
            GetGoalX(left, clip, memory, target.time, human::kLeftFootGoal);
            GetGoalX(right, clip, memory, target.time, human::kRightFootGoal);
            MT = m.FromBody(body, left, right, false);
        }
        // Whole loops between now and the target, counted only when the loop is blended. Each adds
        // the clip's start-to-stop motion once: target cycle 3 from cycle 1 adds it twice, and
        // zero or less adds nothing.
        const float cycles = m.loopBlend ? target.cycles - now.cycles : 0;
        xform MTc = MT;
        for (float c = 0; c < cycles; ++c)
            MTc = XformMulPacked(MTc, Relative(S, E));
        xform result = Relative(C, MTc);
        // Replaces the target's motion by its body: undoing MT and applying the body keeps the
        // added cycles in place.
        if (k >= 1)
            result = XformMulPacked(XformMulPacked(result, Inverse(MT)), m.Body(body, target.normalized));
        if (k >= 2)
        {
            xform goal;
            GetGoalX(goal, clip, memory, target.time, k - 2);
            result = XformMulPacked(result, m.Goal(goal, k - 2, target.normalized));
        }
        return result;
    }
    // The kept targets don't depend on the input, so only the current motion has to be taken out.
    if (frames.m_TargetAtEndKept)
        return Relative(C, frames.m_TargetAtEnd[k]);
    return Relative(C, TargetAtEnd(clip, memory, m, k, motionCurves, E, frames.m_BodyAtEnd));
}

// Whether every curve of a goal's channels is missing or needs no clip memory.
bool GoalCurvesUnstreamed(const ClipMuscleConstant& clip)
{
    if (clip.m_Clip.IsNull())
        return false;
    // Curve numbers below this count belong to the streamed part, which needs clip memory to read.
    // With 10 streamed curves, curve 7 rules the clip out and curve 12 doesn't.
    const int32_t streamed = int32_t(clip.m_Clip->m_StreamedClip.curveCount);
    for (int c = kGoalChannel; c < kGoalChannel + 7 * human::kLastGoal; ++c)
        if (clip.m_IndexArray[c] >= 0 && clip.m_IndexArray[c] < streamed)
            return false;
    return true;
}

// The motion mirrored; the feet swap sides and the feet and hands keep their offsets.
inline void MirrorMotion(MotionOutput& motion, int32_t k)
{
    motion.m_DX = MirrorX(motion.m_DX);
    // Half turns about Y for feet and Z for hands, multiplied on the right so that they act in the
    // limb's own frame.
    const float4 kFootOffset{0, 1, 0, 0}, kHandOffset{0, 0, 1, 0};
    auto mirrorFoot = [&](const xform& x) {
        xform f = MirrorX(x);
        f.q = QuatNormalize(QuatMul(f.q, kFootOffset));
        return f;
    };
    // Kept aside because the next line overwrites it with the right foot.
    const xform left = motion.m_PrevLeftFootX;
    motion.m_PrevLeftFootX = mirrorFoot(motion.m_PrevRightFootX);
    motion.m_PrevRightFootX = mirrorFoot(left);
    motion.m_TargetX = MirrorX(motion.m_TargetX);
    // Targets 2 and 3 are feet, 4 and 5 hands; the motion and the body need no offset.
    if (k >= 2)
        motion.m_TargetX.q = QuatNormalize(QuatMul(motion.m_TargetX.q, k < 4 ? kFootOffset : kHandOffset));
}
} // namespace

// The order matters: the orientation terms and then the start height must be in place before
// FromBody reads them, and the start before the stop.
void ComputeHumanClipFrames(const ClipMuscleConstant& clip, HumanClipFrames& frames)
{
    const HumanPose& delta = clip.m_DeltaPose;
    // Later uses recognize the clip by this address, so the frames hold only while the clip stays
    // there unchanged.
    frames.m_Clip = &clip;
    frames.m_MotionCurves = HasMotionCurves(clip);
    // The delta pose leads from the end back to the start, so the end is the start times the
    // delta's inverse. The feet follow the same rule.
    frames.m_BodyAtEnd = XformMulPacked(clip.m_StartX, Inverse(delta.m_RootX));
    frames.m_LeftFootAtEnd = XformMulPacked(clip.m_LeftFootStartX, Inverse(delta.m_GoalArray[human::kLeftFootGoal].m_X));
    frames.m_RightFootAtEnd = XformMulPacked(clip.m_RightFootStartX, Inverse(delta.m_GoalArray[human::kRightFootGoal].m_X));
    // One bit a goal: if only the right hand's curves are missing, goal 3, the value is 8.
    frames.m_MissingGoals = 0;
    for (int g = 0; g < human::kLastGoal; ++g)
        if (CurveRun(clip, kGoalChannel + 7 * g, 7) == kNoCurves)
            frames.m_MissingGoals |= uint8_t(1u << g);
    frames.m_MuscleRun = CurveRun(clip, kMuscleChannel, human::kMuscleCount);
    frames.m_LeftFingerRun = CurveRun(clip, kLeftFingerChannel, human::kHandDoFCount);
    frames.m_RightFingerRun = CurveRun(clip, kRightFingerChannel, human::kHandDoFCount);
    frames.m_OrientationOffset = RotationY(clip.m_OrientationOffsetY);
    frames.m_StartYawInverse = QuatConj(Yaw(clip.m_StartX.q));
    // Refers to frames instead of copying it, so terms filled in below are seen by its methods.
    // Start and cycle are still empty.
    HumanMotion m{clip, frames, clip.m_LoopTime && clip.m_LoopBlend, {}, {}};
    frames.m_StartHeight = m.Height(clip.m_StartX, clip.m_LeftFootStartX, clip.m_RightFootStartX);
    if (frames.m_MotionCurves)
    {
        // Motion curves are taken as stored here: no level, offset or baking is applied to them.
        frames.m_Start = clip.m_MotionStartX;
        frames.m_Stop = clip.m_MotionStopX;
    }
    else
    {
        frames.m_Start = m.FromBody(clip.m_StartX, clip.m_LeftFootStartX, clip.m_RightFootStartX, true);
        // Needed before the stop is computed, because Bake copies the start's components into it.
        m.start = frames.m_Start;
        frames.m_Stop = m.FromBody(frames.m_BodyAtEnd, frames.m_LeftFootAtEnd, frames.m_RightFootAtEnd, false);
    }
    // Chosen so that the body at the end times the cycle, seen from the stop, equals the start
    // body seen from the start. That closes the loop without a jump.
    frames.m_Cycle = XformMulPacked(XformMulPacked(Inverse(frames.m_BodyAtEnd), frames.m_Stop), Relative(frames.m_Start, clip.m_StartX));
    // With unstreamed goal curves the six end targets are the same whatever has been played, so
    // they are worked out once. Otherwise MatchTarget computes the one it needs with the caller's
    // memory.
    frames.m_TargetAtEndKept = GoalCurvesUnstreamed(clip);
    if (frames.m_TargetAtEndKept)
    {
        const HumanMotion played{clip, frames, m.loopBlend, frames.m_Start, frames.m_Cycle};
        ClipMemory unused; // the curves read here are dense or constant
        for (int32_t k = 0; k < 6; ++k)
            frames.m_TargetAtEnd[k] = TargetAtEnd(clip, unused, played, k, frames.m_MotionCurves, frames.m_Stop, frames.m_BodyAtEnd);
    }
}

namespace
{
void EvaluateHumanClipWith(const HumanClipFrames* frames, const ClipMuscleConstant& clip, const ClipInput& input, const ClipTimes& times,
                           const float* values, MotionOutput& motion, HumanPose& pose, ClipMemory& memory)
{
    const ClipTime& now = times.now;
    const ClipTime& previous = times.previous;
    // A mirrored input on a mirrored clip cancels out. Until the end everything is worked out on
    // the clip's own sides.
    const bool mirror = input.m_Mirror != clip.m_Mirror;
    const bool motionCurves = frames->m_MotionCurves;
    const HumanPose& delta = clip.m_DeltaPose;

    PoseFromChannels(clip, pose, [&](int32_t curve) { return values[curve]; }, values, frames);
    // Copied because the pose's root is later overwritten with the one relative to the motion.
    const xform bodyNow = pose.m_RootX;

    HumanMotion m{clip, *frames, clip.m_LoopTime && clip.m_LoopBlend, frames->m_Start, frames->m_Cycle};
    const xform& S = frames->m_Start;
    const xform& E = frames->m_Stop;
    xform P, C;
    if (motionCurves)
    {
        GetMotionX(P, clip, memory, previous.time);
        GetMotionX(C, clip, memory, now.time);
    }
    else
    {
        // Needs the previous feet still relative to the body, as read from the curves; they are
        // rewritten further down.
        P = m.FromBody(motion.m_PrevRootX, motion.m_PrevLeftFootX, motion.m_PrevRightFootX, false);
        C = m.FromBody(bodyNow, pose.m_GoalArray[human::kLeftFootGoal].m_X, pose.m_GoalArray[human::kRightFootGoal].m_X, false);
    }

    // Spreads the gap between end and start over the cycle: a delta of 0.2 adds 0.1 at normalized
    // time 0.5 and all of it at the end, where the muscle meets its start value.
    if (m.loopBlend)
        for (int i = 0; i < human::kMuscleCount; ++i)
            pose.m_DoFArray[i] += now.normalized * delta.m_DoFArray[i];
    if (m.loopBlend)
        for (int i = 0; i < human::kHandDoFCount; ++i)
        {
            pose.m_LeftHandPose.m_DoFArray[i] += now.normalized * delta.m_LeftHandPose.m_DoFArray[i];
            pose.m_RightHandPose.m_DoFArray[i] += now.normalized * delta.m_RightHandPose.m_DoFArray[i];
        }

    motion.m_DX = MotionDeltaWithLoop(S, E, P, C, clip.m_LoopTime, now.normalized, previous.normalized,
                                      input.m_Time == input.m_PreviousTime);
    motion.m_MotionX = C;

    // The previous body relative to the previous motion; the feet then go from the body's space
    // into the motion's.
    const xform previousBody = Relative(P, m.Body(motion.m_PrevRootX, previous.normalized));
    motion.m_PrevLeftFootX = XformMulPacked(previousBody, m.Goal(motion.m_PrevLeftFootX, human::kLeftFootGoal, previous.normalized));
    motion.m_PrevRightFootX = XformMulPacked(previousBody, m.Goal(motion.m_PrevRightFootX, human::kRightFootGoal, previous.normalized));

    // The match target; a mirrored leaf asks for the other side's goal.
    int32_t k = std::clamp(input.m_TargetIndex, 0, 5);
    // Swaps 2 with 3 and 4 with 5, so after mirroring the target ends up on the side that was
    // asked for.
    if (mirror && k >= 2)
        k = k % 2 == 0 ? k + 1 : k - 1;
    motion.m_TargetX = MatchTarget(clip, input, memory, m, k, *frames, now, C);

    const xform body = m.Body(bodyNow, now.normalized);
    // The body is placed relative to the motion first, because the goals below are built on it.
    pose.m_RootX = Relative(C, body);
    for (int g = 0; g < human::kLastGoal; ++g)
        pose.m_GoalArray[g].m_X = XformMulPacked(pose.m_RootX, m.Goal(pose.m_GoalArray[g].m_X, g, now.normalized));

    if (!mirror)
        return;
    // The motion and the pose are mirrored separately, the pose in place.
    MirrorMotion(motion, k);
    HumanPoseMirror(pose, pose);
}
} // namespace

void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipInput& input, const float* values, MotionOutput& motion,
                       HumanPose& pose, ClipMemory& memory)
{
    EvaluateHumanClip(clip, input, TimesOf(clip, input), values, motion, pose, memory);
}

void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipInput& input, const ClipTimes& times, const float* values,
                       MotionOutput& motion, HumanPose& pose, ClipMemory& memory)
{
    // Frames kept in the memory are used only for the very clip they were made from.
    if (memory.m_HumanFrames.m_Clip == &clip)
    {
        EvaluateHumanClipWith(&memory.m_HumanFrames, clip, input, times, values, motion, pose, memory);
        return;
    }
    // Memory made for another clip: this clip's frames are worked out here, and only then built.
    HumanClipFrames own;
    ComputeHumanClipFrames(clip, own);
    EvaluateHumanClipWith(&own, clip, input, times, values, motion, pose, memory);
}
} // namespace kinovel
