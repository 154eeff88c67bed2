/*
 * Steps a panel between a shown and a hidden pose, with optional shrinking, fading and a pulsing
 * scale. Start must run first, since it records the shown pose and scale that later frames blend
 * towards. Each Update compares the hidden flag with its last seen value, lets Begin open a
 * transition when it changed, and then writes pose, scale and opacity into the caller's state.
 */
#include "Game/Corlith/Services/PanelTween.h"

#include <algorithm>
#include <cmath>

#include "Game/Corlith/Services/Easing.h"

namespace Corlith
{
namespace
{
constexpr float kTwoPiTween = 6.2831855f;

PanelVec2 LerpVec(PanelVec2 a, PanelVec2 b, float p)
{
    return {a.x * (1 - p) + b.x * p, a.y * (1 - p) + b.y * p};
}

PanelPose LerpPose(const PanelPose& a, const PanelPose& b, float p)
{
    return {LerpVec(a.position, b.position, p), LerpVec(a.anchorMin, b.anchorMin, p),
            LerpVec(a.anchorMax, b.anchorMax, p), LerpVec(a.pivot, b.pivot, p)};
}

// The phase runs through one full turn per duration and is wrapped to stay small, which keeps the
// sine precise. With a duration of 1 and an amount of 0.1, a step of 0.25 reaches a quarter turn
// and a factor of 1.1. The floor of 0.01 prevents a division by zero.
void AdvancePulse(float dt, float duration, float amount, float& phase, float& factor)
{
    phase += dt * kTwoPiTween / std::max(0.01f, duration);
    while (phase > kTwoPiTween)
        phase -= kTwoPiTween;
    factor = 1 + amount * std::sin(phase);
}
} // namespace

float HideShowProgress(HideShowCurve curve, float t, float d)
{
    switch (curve)
    {
    case HideShowCurve::easeIn: return Easing::easeInSine(t, 0, 1, d);
    case HideShowCurve::easeOut: return Easing::easeOutSine(t, 0, 1, d);
    case HideShowCurve::bounce: return Easing::easeOutBounce(t, 0, 1, d);
    case HideShowCurve::elastic: return Easing::easeOutElastic(t, 0, 1, d, 1, -1);
    }
    return 0;
}

void PanelTween::SetHiddenValues(const PanelPose& c)
{
    // With direction none this stays as it is, so a hide moves nothing and shows only through
    // shrinkGrow or fade.
    m_hidden = c;
    switch (direction)
    {
    case HideShowDirection::none: break;
    case HideShowDirection::up:
        // Both anchors go to the parent's top edge and the pivot to the panel's bottom, so at
        // offset 0 the panel sits just beyond that edge. The other directions mirror this, and the
        // coordinate across the slide is kept.
        m_hidden = {{c.position.x, 0}, {c.anchorMin.x, 1}, {c.anchorMax.x, 1}, {c.pivot.x, 0}};
        break;
    case HideShowDirection::down:
        m_hidden = {{c.position.x, 0}, {c.anchorMin.x, 0}, {c.anchorMax.x, 0}, {c.pivot.x, 1}};
        break;
    case HideShowDirection::left:
        m_hidden = {{0, c.position.y}, {0, c.anchorMin.y}, {0, c.anchorMax.y}, {1, c.pivot.y}};
        break;
    case HideShowDirection::right:
        m_hidden = {{0, c.position.y}, {1, c.anchorMin.y}, {1, c.anchorMax.y}, {0, c.pivot.y}};
        break;
    }
}

void PanelTween::Start(PanelState& state)
{
    m_original = state.pose;
    m_originalScaleX = state.scaleX;
    m_originalScaleY = state.scaleY;
    SetHiddenValues(state.pose);
    m_oldDirection = direction;
    // Taken from startHidden and not from hidden: a panel with startHidden set and hidden clear
    // therefore begins its show on the first Update.
    m_oldHidden = startHidden;
    if (startHidden)
    {
        state.pose = m_hidden;
        if (shrinkGrow)
            state.scaleX = state.scaleY = state.scaleZ = 0;
        if (fade)
            state.alpha = 0;
    }
}

void PanelTween::Begin(const PanelState& state, bool show)
{
    (show ? m_showTime : m_hideTime) = 0;
    // a reversal starts from wherever the panel stands, without the pulse
    m_start = state.pose;
    // The state's scale still carries last frame's pulse, and Update multiplies the pulse in
    // again. Dividing it out avoids counting it twice: 1.1 under a factor of 1.1 starts from 1.
    m_startScaleX = m_currentPulseWidth != 0 ? state.scaleX / m_currentPulseWidth : 0;
    m_startScaleY = m_currentPulseHeight != 0 ? state.scaleY / m_currentPulseHeight : 0;
    m_showing = show;
    m_hiding = !show;
    m_oldHidden = hidden;
}

PanelTween::FrameResult PanelTween::Update(float dt, PanelState& state, bool destroyWhenHidden)
{
    FrameResult result;
    if (direction != m_oldDirection)
    {
        SetHiddenValues(state.pose);
        m_oldDirection = direction;
    }
    if (m_oldHidden && !hidden)
    {
        Begin(state, true);
        result.reactivate = true;
    }
    else if (!m_oldHidden && hidden)
        Begin(state, false);
    else if (hidden && destroyWhenHidden && !m_showing && !m_hiding)
        result.destroy = true; // started hidden and hidden again before its show began: nothing to slide away

    float x = m_originalScaleX, y = m_originalScaleY;
    if (m_showing || m_hiding)
    {
        // Copied because the flag may be cleared below, while the final frame must still blend
        // towards the right end.
        const bool show = m_showing;
        float& time = show ? m_showTime : m_hideTime;
        const float duration = show ? showDuration : hideDuration;
        const HideShowCurve curve = show ? showCurve : hideCurve;
        time += dt;
        // The width may take longer than the pose: 0.2 seconds with a multiplier of 1.5 run for
        // 0.3, the pose resting at its end from 0.2 on. A multiplier below 1 never cuts the pose
        // short.
        const float whole = duration * std::max(1.0f, widthDurationMultiplier);
        if (time > whole)
        {
            time = whole;
            (show ? m_showing : m_hiding) = false;
            if (!show && destroyWhenHidden)
                result.destroy = true;
        }
        const float p = HideShowProgress(curve, std::min(time, duration), duration);
        const float widthDuration = shrinkGrow ? duration * widthDurationMultiplier : 0;
        const float w = HideShowProgress(curve, std::min(time, widthDuration), widthDuration);
        state.pose = LerpPose(m_start, show ? m_original : m_hidden, p);
        if (shrinkGrow)
        {
            x = show ? m_startScaleX * (1 - w) + m_originalScaleX * w : m_startScaleX * (1 - w);
            y = show ? m_startScaleY * (1 - p) + m_originalScaleY * p : m_startScaleY * (1 - p);
        }
        if (fade)
            state.alpha = show ? p : 1 - p;
        result.scrollToTop = show;
    }
    else if (hidden && shrinkGrow)
        x = y = 0;

    state.blocksRaycasts = state.alpha > 0.1f && !noninteractable;
    // the pulse multiplies the scale set afresh above, so it never accumulates
    AdvancePulse(dt, widthPulseDuration, widthPulseAmount, m_widthPulseTime, m_currentPulseWidth);
    AdvancePulse(dt, heightPulseDuration, heightPulseAmount, m_heightPulseTime, m_currentPulseHeight);
    state.scaleX = x * m_currentPulseWidth;
    state.scaleY = y * m_currentPulseHeight;
    state.scaleZ = x * m_currentPulseWidth;
    return result;
}
} // namespace Corlith
