/*
 * Advances one playing clip. UpdateAnimationState turns the global clock into a step, moves the
 * time, wraps it into the clip's range, fires the events passed and then runs the weight fade. Two
 * times are kept side by side, the unbounded m_Time and m_WrappedTime, and the setters that move
 * the first recompute the second. Event handlers run in the middle of an update and may set the
 * time, stop the state or take its clip away, so the code after a handler call tests for that. The
 * curve array is either owned or borrowed from another state, told apart by kOwnsCurves.
 */
#include "Runtime/Animation/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
// The two bits hold four states: neither means m_EventIndex is current, only kEventLookup asks for
// a search, only kEventNoLookup says no event lies ahead, and both mark a running handler.
constexpr uint16_t kLookupBits = AnimationState::kEventLookup | AnimationState::kEventNoLookup;

double FloorMod(double t, double length) { return t - length * std::floor(t / length); }

// The half cycle of a ping-pong time.
int64_t HalfCycle(double t, double start, double length)
{
    double q = (t - start) / length;
    // The integer conversion cuts towards zero, so negative values are shifted first to round
    // down: -0.5 becomes about -1.5 and then -1, while -1 stays -1.
    if (q < 0)
        q -= 0.99999994;
    // A tiny range or a huge time counts past what the integer holds; so many halves mean nothing.
    if (std::isnan(q))
        return 0;
    // Stays below the largest int64_t, about 9.22e18, because converting a double outside the
    // integer's range is undefined.
    constexpr double kLimit = 9.0e18;
    return int64_t(std::clamp(q, -kLimit, kLimit));
}
} // namespace

float WrapTime(float t, std::pair<float, float> range, int mode)
{
    const float start = range.first, end = range.second;
    // The end itself counts as outside, so a loop sends it back to start.
    if (t >= start && t < end)
        return t;
    const float length = end - start;
    // a zero-length clip would divide by zero when looping: it holds like Once
    if (!(length > 0) && (mode == kWrapLoop || mode == kWrapPingPong))
        mode = kWrapOnce;
    switch (mode)
    {
    case kWrapOnce:
    case kWrapClampForever:
        return t < start ? start : end;
    case kWrapLoop:
        return start + float((t - start) - length * std::floor((t - start) / length));
    case kWrapPingPong:
    {
        // Over a cycle of two lengths this runs from -length to length, and its distance from zero
        // makes the triangle. With the range 0 to 2 and t = 3 it is 3 - 0 - 2 = 1, so the result
        // is 2 - 1 = 1, halfway back.
        const float a = ((t - start) - 2 * length * std::floor((t - start) / (2 * length))) - length;
        return start + (length - std::fabs(a));
    }
    // kWrapDefault ends here too, so its time may leave the range.
    default:
        return t;
    }
}

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    // Without this, OnClipChanged would later reach a destroyed state through the clip's list.
    m_ClipNode.RemoveFromList();
    ReleaseCurves();
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_Clip = clip;
    SetFlag(kIsClone, isClone);
    if (clip != nullptr)
    {
        m_Range = clip->GetRange();
        m_ClipNode.InsertAtEnd(clip->GetStateList());
        m_Name = name;
        SetFlag(kHasEvents, clip->HasEvents());
    }
    m_BlendMode = 0;
    m_Weight = 0;
    m_WrappedTime = 0;
    m_AutoFadeOutLength = 0;
    m_EventIndex = -1;
    m_Time = 0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1;
    m_PlaybackSpeed = 1;
    // The state starts disabled and not fading, with an event search due. Flags outside the mask,
    // such as kHasEvents and kOwnsCurves, survive.
    m_Flags = uint16_t((m_Flags & ~(kFading | kEnabled | kStopWhenFaded | kIsQueuedClone | kAutoFadeOutStarted |
                                    kShouldDestroy | kEventNoLookup)) |
                       kEventLookup);
    SetWrapMode(wrapMode);
    m_Time = 0;
    m_WrappedTime = WrapTime(0, m_Range, m_WrapMode);
    m_DirtyFlags = 3;
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(float(m_Time), m_Range, mode);
    // Only these two modes get a stop time, the end that m_Speed points at; the others get an
    // infinity that is not reached.
    if (mode == kWrapDefault || mode == kWrapOnce)
        m_StopTime = m_Speed >= 0 ? m_Range.second : m_Range.first;
    else
        m_StopTime = m_Speed >= 0 ? HUGE_VALF : -HUGE_VALF;
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(time, m_Range, m_WrapMode);
    // The old index belongs to the old time, so the next FireEvents searches again, even if no
    // event was left ahead before.
    m_Flags = uint16_t((m_Flags & ~kLookupBits) | kEventLookup);
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarting the clock keeps the time spent disabled from arriving as one large step. An
    // enabled state is left alone, or its pending step would be lost.
    if (enabled && !IsEnabled())
        m_LastGlobalTime = GetTimeManager().GetCurTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::Stop()
{
    // Tested before kEnabled is cleared below, so only a queued clone that was still enabled is
    // marked.
    if ((m_Flags & (kEnabled | kIsQueuedClone)) == (kEnabled | kIsQueuedClone))
        m_Flags |= kShouldDestroy;
    m_Time = 0;
    m_WrappedTime = WrapTime(0, m_Range, m_WrapMode);
    m_Flags = uint16_t((m_Flags & ~(kFading | kEnabled | kStopWhenFaded | kEventNoLookup)) | kEventLookup);
}

void AnimationState::SetWeightTarget(float target, float length, bool stopWhenFaded)
{
    // Weight per second: from 1 to 0 in 0.5 seconds gives -2. Very short lengths skip the division
    // and use a speed that gets there in 0.00001 seconds.
    const float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // Asking again for nearly the same target must not slow down a faster fade that is already
    // running.
    const bool keep = (m_Flags & kFading) && std::fabs(m_TargetWeight - target) < 1e-4f &&
                      std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keep)
        m_FadeSpeed = speed;
    // A weight already at its target would give speed 0 and a fade without end; this speed
    // overshoots on the next positive step, and UpdateFading then settles on the target.
    if (std::fabs(m_FadeSpeed) < 1e-4f)
        m_FadeSpeed = 100000.0f;
    m_TargetWeight = target;
    m_Flags = uint16_t((m_Flags | kFading) & ~kAutoFadeOutStarted);
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Flags = uint16_t(m_Flags & ~(kFading | kAutoFadeOutStarted));
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

bool AnimationState::UpdateFading(float dt, bool finish)
{
    m_Weight += dt * m_FadeSpeed;
    const bool done = finish || (m_FadeSpeed > 0 && m_Weight > m_TargetWeight) ||
                      (m_FadeSpeed <= 0 && m_Weight < m_TargetWeight);
    if (!done)
        return false;
    m_Weight = m_TargetWeight;
    m_Flags = uint16_t(m_Flags & ~(kFading | kAutoFadeOutStarted));
    if (m_Flags & kStopWhenFaded)
    {
        // Saved first, because Stop resets the wrapped time.
        m_SavedWrappedTime = m_WrappedTime;
        Stop();
        return true;
    }
    return false;
}

bool AnimationState::UpdateFadeOutAndFading(float dt)
{
    bool result = false;
    if (!(m_Flags & kAutoFadeOutStarted) && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // With a stop time of 2 and a fade length of 0.5 the fade begins at 1.5, so at time 1.6
        // the value of over is 0.1. Backwards the signs are mirrored.
        const double point = m_Speed >= 0 ? m_StopTime - m_AutoFadeOutLength : m_StopTime + m_AutoFadeOutLength;
        const float over = m_Speed >= 0 ? float(m_Time - point) : float(point - m_Time);
        if (over > 0)
        {
            const float length = m_AutoFadeOutLength;
            SetWeightTarget(0, length, true);
            // Must follow SetWeightTarget, which clears this flag; it keeps later updates from
            // starting the fade again.
            m_Flags |= kAutoFadeOutStarted;
            result = UpdateFading(over, length == 0);
        }
    }
    if (m_Flags & kFading)
        result = UpdateFading(dt, false);
    return result;
}

bool AnimationState::FireEvents(float to, bool forward, Animation& animation)
{
    if (m_Clip == nullptr)
        return true;
    std::vector<AnimationEvent>& events = m_Clip->m_Events;
    const int count = int(events.size());
    // Searches from the wrapped time before this step, as UpdateAnimationState stores the new one
    // only after the events have fired. An event exactly at that time is included.
    if ((m_Flags & kLookupBits) == kEventLookup)
    {
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                if (events[i].time >= m_WrappedTime)
                    found = i;
        }
        else
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[i].time <= m_WrappedTime)
                    found = i;
        if (found >= 0)
        {
            m_EventIndex = found;
            m_Flags = uint16_t(m_Flags & ~kLookupBits);
        }
        else
        {
            // nothing ahead: remember that and fire nothing until the time is set again
            m_EventIndex = -1;
            m_Flags = uint16_t((m_Flags & ~kLookupBits) | kEventNoLookup);
        }
    }
    if (m_EventIndex < 0)
        return true;
    while (m_EventIndex >= 0 && m_EventIndex < int(m_Clip->m_Events.size()))
    {
        AnimationEvent& event = m_Clip->m_Events[size_t(m_EventIndex)];
        // An event exactly at the limit still fires in this pass.
        if (forward ? event.time > to : event.time < to)
            break;
        const float wrappedBefore = m_WrappedTime;
        const float speedBefore = m_PlaybackSpeed;
        const float eventTime = event.time;
        m_Flags = uint16_t(m_Flags | kLookupBits); // held: a SetTime in the handler shows as look-up only
        FireAnimationEvent(event, this, animation);
        // The handler may have led to OnClipChanged dropping the clip, and the event list went
        // with it.
        if (m_Clip == nullptr)
            return false;
        // SetTime and Stop both leave only kEventLookup set. The time is then the handler's, and
        // the rest of this pass is dropped.
        if ((m_Flags & kLookupBits) == kEventLookup)
            return false;
        m_Flags = uint16_t(m_Flags & ~kLookupBits);
        if ((speedBefore >= 0) != (m_PlaybackSpeed >= 0) && m_WrappedTime == wrappedBefore)
        {
            // reversed inside the handler: stand at the event and pass it again on the way back
            const double loopStart = m_Time - double(m_WrappedTime);
            m_WrappedTime = eventTime;
            m_Time = loopStart + eventTime;
            m_EventIndex += forward ? -1 : 1;
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
    }
    return true;
}

bool AnimationState::UpdateAnimationState(double globalTime, Animation& animation)
{
    const float dt = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float advance = m_PlaybackSpeed * dt;
    if (advance != 0)
    {
        // Kept unwrapped, so loop and ping-pong positions are derived from the whole time instead
        // of from summed wrapped ones.
        m_Time += double(advance);
        const float candidate = m_WrappedTime + advance;
        const bool forward = m_PlaybackSpeed >= 0;
        const bool events = (m_Flags & kHasEvents) != 0;
        const float before = m_WrappedTime;
        const float start = m_Range.first, end = m_Range.second;
        const double length = double(end) - double(start);
        float wrapped = candidate;
        int mode = m_WrapMode;
        if (!(length > 0) && (mode == kWrapLoop || mode == kWrapPingPong))
            mode = kWrapOnce;
        switch (mode)
        {
        case kWrapDefault:
            if (events)
                FireEvents(wrapped, forward, animation);
            break;
        case kWrapOnce:
        case kWrapClampForever:
            wrapped = float(std::clamp(m_Time, double(start), double(end)));
            if (events)
                FireEvents(float(m_Time), forward, animation);
            break;
        case kWrapLoop:
            if (candidate >= start && candidate < end)
            {
                if (events)
                    FireEvents(wrapped, forward, animation);
            }
            else
            {
                wrapped = float(double(start) + FloorMod(m_Time - double(start), length));
                const bool past = candidate >= end;
                // Crossing an end takes two passes. With the range 0 to 2, a position of 1.9 and a
                // step of 0.3, the first fires up to 2, then the index jumps to event 0 and the
                // second fires up to 0.2.
                if (events && FireEvents(past ? end : start, forward, animation) && m_Clip != nullptr)
                {
                    m_EventIndex = past ? 0 : int(m_Clip->m_Events.size()) - 1;
                    m_Flags = uint16_t(m_Flags & ~kLookupBits);
                    FireEvents(wrapped, forward, animation);
                }
            }
            break;
        case kWrapPingPong:
        {
            wrapped = WrapTime(float(m_Time), m_Range, mode);
            const double oldTime = m_Time - double(advance);
            const int64_t oldHalf = HalfCycle(oldTime, start, length);
            const int64_t newHalf = HalfCycle(m_Time, start, length);
            // In an odd half, forward playback runs backwards through the clip, and backward
            // playback runs forwards.
            const bool moving = forward != ((newHalf & 1) != 0);
            if (!events)
                break;
            if (oldHalf == newHalf)
                FireEvents(wrapped, moving, animation);
            else if (moving)
            {
                // turned at the start, now going forward
                if (FireEvents(start, false, animation) && m_Clip != nullptr)
                {
                    const auto& list = m_Clip->m_Events;
                    // An event exactly at the turning point has fired on the way in, so the way
                    // out starts one further on.
                    m_EventIndex = !list.empty() && list.front().time == start ? 1 : 0;
                    m_Flags = uint16_t(m_Flags & ~kLookupBits);
                    FireEvents(wrapped, true, animation);
                }
            }
            else if (FireEvents(end, true, animation) && m_Clip != nullptr)
            {
                const auto& list = m_Clip->m_Events;
                // The same at the end: of three events with the last exactly there, the index
                // starts at 1.
                m_EventIndex = int(list.size()) - 1 - (!list.empty() && list.back().time == end ? 1 : 0);
                m_Flags = uint16_t(m_Flags & ~kLookupBits);
                FireEvents(wrapped, false, animation);
            }
            break;
        }
        default:
            LogMessage("Unknown wrapMode", 0, "", 0, kLogModeError);
            break;
        }
        // A time moved by a handler stands; otherwise the new position is stored now.
        if (m_WrappedTime == before)
            m_WrappedTime = wrapped;
    }
    // Runs even when the time did not move, so a state with playback speed 0 still fades.
    return UpdateFadeOutAndFading(dt);
}

void AnimationState::AllocateCurves(int count)
{
    ReleaseCurves();
    m_Curves = new CurvePointer[size_t(count)]();
    m_Flags |= kOwnsCurves;
}

void AnimationState::ReleaseCurves()
{
    // A borrowed array is only forgotten, since deleting it would free the other state's curves.
    if (m_Flags & kOwnsCurves)
        delete[] m_Curves;
    m_Curves = nullptr;
    m_Flags = uint16_t(m_Flags & ~kOwnsCurves);
}

void AnimationState::CopyCurvesFrom(const AnimationState& other)
{
    ReleaseCurves();
    // Borrowed: kOwnsCurves stays clear, and the pointer is good only until the other state
    // releases its array.
    m_Curves = other.m_Curves;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    m_MixingTransforms.emplace_back(transform.GetInstanceID(), recursive);
    m_DirtyFlags |= 1;
}

bool AnimationState::ShouldAnimateTransform(Transform* transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    if (transform == nullptr)
        return false;
    for (const auto& [id, recursive] : m_MixingTransforms)
    {
        if (!recursive)
        {
            if (id == transform->GetInstanceID())
                return true;
            continue;
        }
        // Climbs from the transform itself, so a recursive entry covers its own transform and
        // everything below it.
        for (Transform* t = transform; t != nullptr; t = t->GetParent())
            if (t->GetInstanceID() == id)
                return true;
    }
    return false;
}

void AnimationState::OnClipChanged(AnimationClip* clip, ListNodeOf<AnimationState>& states)
{
    for (ListNodeOf<AnimationState>* node = states.next; node != nullptr && node != &states;)
    {
        // Taken before the node can leave the list, which would lose the way on. The list is a
        // ring that ends at its own head.
        ListNodeOf<AnimationState>* next = node->next;
        AnimationState& state = *node->data;
        if (clip != nullptr)
        {
            state.m_Range = clip->GetRange();
            state.SetFlag(kHasEvents, clip->HasEvents());
        }
        else
        {
            state.m_Clip = nullptr;
            state.SetFlag(kHasEvents, false);
            node->RemoveFromList();
        }
        state.m_DirtyFlags |= 1;
        node = next;
    }
}
