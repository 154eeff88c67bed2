#pragma once

// The timed hide and show of a screen panel, without the engine: the panel behaviour copies the
// layout transform's pose in, steps this once a frame and writes the pose, scale and opacity back.
namespace Corlith
{
enum class HideShowDirection { none = 0, up = 1, down = 2, left = 3, right = 4 };
enum class HideShowCurve { easeIn = 0, easeOut = 1, bounce = 2, elastic = 3 };

struct PanelVec2
{
    float x = 0, y = 0;
    bool operator==(const PanelVec2&) const = default;
};

// Anchored position, minimum and maximum anchor, pivot.
struct PanelPose
{
    PanelVec2 position, anchorMin, anchorMax, pivot;
    bool operator==(const PanelPose&) const = default;
};

// What the panel shows this frame.
struct PanelState
{
    PanelPose pose;
    float scaleX = 1, scaleY = 1, scaleZ = 1;
    float alpha = 1;
    bool blocksRaycasts = true;
};

// Progress of a curve at time t of a transition of duration d; 0 for a value outside the enumeration.
float HideShowProgress(HideShowCurve curve, float t, float d);

struct PanelTween
{
    // settings, as a new panel has them
    bool startHidden = false;
    bool hidden = false;
    HideShowDirection direction = HideShowDirection::none;
    HideShowCurve hideCurve = HideShowCurve::easeIn;
    HideShowCurve showCurve = HideShowCurve::easeIn;
    float hideDuration = 0.2f;
    float showDuration = 0.2f;
    bool shrinkGrow = false;
    float widthDurationMultiplier = 1;
    bool fade = false;
    bool noninteractable = false;
    float widthPulseAmount = 0, widthPulseDuration = 1;
    float heightPulseAmount = 0, heightPulseDuration = 1;

    // What one frame asks of the behaviour besides the state.
    struct FrameResult
    {
        bool reactivate = false;    // a show began: run the children's enable handling again
        bool scrollToTop = false;   // hold the scroll views at their top
        bool destroy = false;       // a hide ended on a panel destroyed when hidden
    };

    // Takes the shown pose and applies `startHidden`.
    void Start(PanelState& state);
    FrameResult Update(float dt, PanelState& state, bool destroyWhenHidden = false);
    void SetHiddenValues(const PanelPose& current);
    bool Hiding() const { return m_hiding; }
    bool Showing() const { return m_showing; }
    // The pose and scale the panel has when shown (taken at Start), wherever it is on its way now.
    const PanelPose& ShownPose() const { return m_original; }
    float ShownScaleX() const { return m_originalScaleX; }
    float ShownScaleY() const { return m_originalScaleY; }

private:
    void Begin(const PanelState& state, bool show);

    bool m_oldHidden = false;
    HideShowDirection m_oldDirection = HideShowDirection::none;
    PanelPose m_original, m_hidden, m_start;
    float m_originalScaleX = 1, m_originalScaleY = 1;
    float m_startScaleX = 1, m_startScaleY = 1;
    float m_hideTime = 0, m_showTime = 0;
    bool m_hiding = false, m_showing = false;
    float m_widthPulseTime = 0, m_currentPulseWidth = 1;
    float m_heightPulseTime = 0, m_currentPulseHeight = 1;
};
} // namespace Corlith
