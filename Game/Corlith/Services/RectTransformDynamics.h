#pragma once

// The behaviour every screen puts on its panels: setting `hidden` slides, shrinks and fades the panel
// to its hidden pose and clearing it brings the panel back, each with its own curve and duration; it
// also pulses the panel's size and turns its raycast blocking with its opacity. The arithmetic is
// PanelTween's; this copies the layout transform's pose in and the result out every frame.

#include <cstdint>

#include "Game/Corlith/Services/PanelTween.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
struct RectTransform;
struct CanvasGroup;
namespace UI
{
struct ScrollRect;
}
} // namespace ZanthEngine

namespace Corlith
{
struct RectTransformDynamics : ZanthEngine::ScriptBehaviour
{
    ZanthEngine::UI::ScrollRect* scrollRect; // scroll views held at their top while the panel shows
    ZanthEngine::UI::ScrollRect* scrollRect2;
    bool startHidden;
    bool hidden;
    bool destroyWhenHidden;
    int32_t direction; // HideShowDirection
    int32_t hideCurve; // HideShowCurve
    int32_t showCurve;
    float hideDuration;
    float showDuration;
    bool shrinkGrow;
    float widthDurationMultiplier;
    bool fade;
    bool noninteractable;
    bool dontHideOnSceneChange;
    float widthPulseAmount;
    float widthPulseDuration;
    float heightPulseAmount;
    float heightPulseDuration;
    ZanthEngine::RectTransform* rectTransform;
    ZanthEngine::CanvasGroup* canvasGroup;
    bool started;
    // plain data (no managed references): the arithmetic, and what was last written to the panel
    PanelTween tween;
    PanelState written;
    bool lastHidden;
    int32_t lastDirection;

    void Ctor();
    void Start();
    void Update();
    bool IsHiding() const { return tween.Hiding(); }
    bool IsShowing() const { return tween.Showing(); }

    // Sets `hidden` on every live panel that is not kept through scene changes.
    static void HideAll();

    ZANTH_MANAGED_CLASS(RectTransformDynamics);

private:
    void CopySettings();
    PanelState ReadState();
    void ReadPose(PanelState& state);
    void WriteState(const PanelState& state, bool all);
};

void RegisterRectTransformDynamicsClasses(Script::Image* image);
} // namespace Corlith
