/*
 * Drives a panel's hide and show motion by passing its state through a PanelTween once a frame.
 * Start reads the whole state from the engine, lets the tween set its opening state and writes all
 * of it back. From then on Update works from `written`, the last state sent out, and sends only
 * the differences. The public fields are copied into the tween on each pass, so other code steers
 * a panel just by setting fields such as `hidden`. Update does nothing until Start has set
 * `started`.
 */
#include "Game/Corlith/Services/RectTransformDynamics.h"

#include <new>

#include "Platform/ScriptRuntime/Array.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
PanelVec2 In(ZE::Vector2 v) { return {v.x, v.y}; }
ZE::Vector2 Out(PanelVec2 v) { return ZE::Vector2(v.x, v.y); }
} // namespace

void RectTransformDynamics::Ctor()
{
    // This is registered as the managed constructor, so the C++ member is constructed by hand in
    // memory the runtime supplied.
    new (&tween) PanelTween();
    hideDuration = showDuration = 0.2f;
    widthDurationMultiplier = 1;
    widthPulseDuration = heightPulseDuration = 1;
}

void RectTransformDynamics::CopySettings()
{
    // Runs before each tween step, so a field changed between frames counts from the next Update.
    // The enum values are cast without a range check.
    tween.startHidden = startHidden;
    tween.hidden = hidden;
    tween.direction = HideShowDirection(direction);
    tween.hideCurve = HideShowCurve(hideCurve);
    tween.showCurve = HideShowCurve(showCurve);
    tween.hideDuration = hideDuration;
    tween.showDuration = showDuration;
    tween.shrinkGrow = shrinkGrow;
    tween.widthDurationMultiplier = widthDurationMultiplier;
    tween.fade = fade;
    tween.noninteractable = noninteractable;
    tween.widthPulseAmount = widthPulseAmount;
    tween.widthPulseDuration = widthPulseDuration;
    tween.heightPulseAmount = heightPulseAmount;
    tween.heightPulseDuration = heightPulseDuration;
}

void RectTransformDynamics::ReadPose(PanelState& state)
{
    // Fills the pose only. Scale, opacity and raycast blocking in `state` keep what the caller had
    // there, which Update relies on.
    state.pose = {In(rectTransform->get_anchoredPosition()), In(rectTransform->get_anchorMin()),
                  In(rectTransform->get_anchorMax()), In(rectTransform->get_pivot())};
}

PanelState RectTransformDynamics::ReadState()
{
    PanelState state;
    ReadPose(state);
    const ZE::Vector3 scale = rectTransform->get_localScale();
    state.scaleX = scale.x;
    state.scaleY = scale.y;
    state.scaleZ = scale.z;
    // Needs canvasGroup, so Start must find or add it before calling this.
    state.alpha = canvasGroup->get_alpha();
    state.blocksRaycasts = canvasGroup->get_blocksRaycasts();
    return state;
}

// Writes what changed since the last write (everything when asked, field by field as the panel
// starts): most panels stand still, and a moving one's pose and scale go as one change.
void RectTransformDynamics::WriteState(const PanelState& state, bool all)
{
    // The comparison is with the last write, not with the live panel. A value set from outside
    // therefore stays as long as the tween's result for that part does not change.
    const PanelPose& was = written.pose;
    if (all)
    {
        rectTransform->set_anchoredPosition(Out(state.pose.position));
        rectTransform->set_anchorMin(Out(state.pose.anchorMin));
        rectTransform->set_anchorMax(Out(state.pose.anchorMax));
        rectTransform->set_pivot(Out(state.pose.pivot));
        rectTransform->set_localScale(ZE::Vector3(state.scaleX, state.scaleY, state.scaleZ));
    }
    else
    {
        // Each changed part adds its bit. If only the position goes from (0, 0) to (12, 0), just
        // kChangeAnchoredPosition is set and one ApplyChanges call carries it; if nothing moved,
        // no call is made.
        int32_t fields = 0;
        if (!(state.pose.position == was.position))
            fields |= ZE::RectTransform::kChangeAnchoredPosition;
        if (!(state.pose.anchorMin == was.anchorMin))
            fields |= ZE::RectTransform::kChangeAnchorMin;
        if (!(state.pose.anchorMax == was.anchorMax))
            fields |= ZE::RectTransform::kChangeAnchorMax;
        if (!(state.pose.pivot == was.pivot))
            fields |= ZE::RectTransform::kChangePivot;
        if (state.scaleX != written.scaleX || state.scaleY != written.scaleY || state.scaleZ != written.scaleZ)
            fields |= ZE::RectTransform::kChangeLocalScale;
        if (fields != 0)
            rectTransform->ApplyChanges(Out(state.pose.anchorMin), Out(state.pose.anchorMax), Out(state.pose.position),
                                        ZE::Vector2(0, 0), Out(state.pose.pivot),
                                        ZE::Vector3(state.scaleX, state.scaleY, state.scaleZ), fields);
    }
    if (all || state.alpha != written.alpha)
        canvasGroup->set_alpha(state.alpha);
    if (all || state.blocksRaycasts != written.blocksRaycasts)
        canvasGroup->set_blocksRaycasts(state.blocksRaycasts);
    // Must come last: the tests above need the previous state, and the next frame starts from this
    // one.
    written = state;
}

void RectTransformDynamics::Start()
{
    // a copy made by Instantiate carries only the registered fields
    new (&tween) PanelTween();
    rectTransform = Script::As<ZE::RectTransform>(get_transform());
    canvasGroup = GetComponent<ZE::CanvasGroup>();
    // ReadState and WriteState use the group without a null test, so a panel lacking one gets it
    // here.
    if (canvasGroup == nullptr)
        canvasGroup = get_gameObject()->AddComponent<ZE::CanvasGroup>();
    CopySettings();
    PanelState state = ReadState();
    tween.Start(state);
    // `written` holds nothing usable yet, so comparing against it would be meaningless and
    // everything is written.
    WriteState(state, true);
    // Taking the current values as the last ones keeps the first Update from seeing a transition
    // that nobody asked for.
    lastHidden = hidden;
    lastDirection = direction;
    started = true;
    // hidden before its first frame: its hide is over before it began
    if (startHidden && hidden && destroyWhenHidden)
        ZE::Object::Destroy(get_gameObject());
}

void RectTransformDynamics::Update()
{
    if (!started || rectTransform == nullptr)
        return;
    CopySettings();
    // Starts from the remembered state, which avoids reading the engine on frames without a new
    // transition.
    PanelState state = written;
    // a transition begins, or the hidden pose moves, from wherever the panel stands now
    if (hidden != lastHidden || direction != lastDirection)
    {
        // Only the pose is read afresh, so a panel moved by other code starts from its real place,
        // while scale and opacity carry on from the last write.
        ReadPose(state);
        lastHidden = hidden;
        lastDirection = direction;
    }
    const PanelTween::FrameResult result = tween.Update(ZE::Time::get_deltaTime(), state, destroyWhenHidden);
    WriteState(state, false);
    // Comes after WriteState, so the children's enable handling sees the panel in this frame's
    // state.
    if (result.reactivate)
    {
        // the panel's children run their enable handling again
        get_gameObject()->SetActive(false);
        get_gameObject()->SetActive(true);
    }
    // A vertical position of 1 is the top of the scroll view. Either view may be unset or already
    // destroyed.
    if (result.scrollToTop)
        for (ZE::UI::ScrollRect* scroll : {scrollRect, scrollRect2})
            if (scroll != nullptr && ZE::Object::op_Implicit(scroll))
                scroll->set_verticalNormalizedPosition(1);
    // Kept to the end because the steps above still use the object and its children.
    if (result.destroy)
        ZE::Object::Destroy(get_gameObject());
}

void RectTransformDynamics::HideAll()
{
    // Only the flag is set here; each panel starts its own hide in its next Update, with its own
    // curve and duration.
    System::Array* all = ZE::Object::FindObjectsOfType(Script::TypeOf<RectTransformDynamics>());
    for (int32_t i = 0; all != nullptr && i < all->get_Length(); ++i)
        if (auto* panel = all->At<RectTransformDynamics*>(i); panel != nullptr && !panel->dontHideOnSceneChange)
            panel->hidden = true;
}

ZANTH_REGISTER(RectTransformDynamics)
{
    // `tween`, `written`, `lastHidden` and `lastDirection` are not registered, so a copied panel
    // does not inherit them and Start sets them up again.
    c.Name("Corlith", "RectTransformDynamics").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(scrollRect);
    ZANTH_FIELD(scrollRect2);
    ZANTH_FIELD(startHidden);
    ZANTH_FIELD(hidden);
    ZANTH_FIELD(destroyWhenHidden);
    ZANTH_FIELD(direction);
    ZANTH_FIELD(hideCurve);
    ZANTH_FIELD(showCurve);
    ZANTH_FIELD(hideDuration);
    ZANTH_FIELD(showDuration);
    ZANTH_FIELD(shrinkGrow);
    ZANTH_FIELD(widthDurationMultiplier);
    ZANTH_FIELD(fade);
    ZANTH_FIELD(noninteractable);
    ZANTH_FIELD(dontHideOnSceneChange);
    ZANTH_FIELD(widthPulseAmount);
    ZANTH_FIELD(widthPulseDuration);
    ZANTH_FIELD(heightPulseAmount);
    ZANTH_FIELD(heightPulseDuration);
    ZANTH_PRIVATE_FIELD(rectTransform);
    ZANTH_PRIVATE_FIELD(canvasGroup);
    ZANTH_PRIVATE_FIELD(started);
    ZANTH_METHOD_AS(".ctor", &RectTransformDynamics::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}

void RegisterRectTransformDynamicsClasses(Script::Image* image) { Script::RegisterClass<RectTransformDynamics>(image); }
} // namespace Corlith
