#pragma once

// The guide's popover: a text, an optional OK button, an optional shade, and copies of chosen screen
// objects shown through the shade. One is current at a time; whatever dismisses one calls its
// completion once.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Corlith/Services/Dialogs.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"

namespace System
{
struct Array;
}
namespace ZanthEngine
{
struct Camera;
}

namespace Corlith
{
// The guide popover's parts, as its prefabs make them and the popover finds them.
namespace SageParts
{
inline constexpr const char* kShade = "SageShade";
inline constexpr const char* kFigure = "SageFigure";
inline constexpr const char* kBubble = "SageBubble";
inline constexpr const char* kText = "SageText";
inline constexpr const char* kButton = "SageButton";
inline constexpr const char* kButtonLabel = "SageButtonLabel";
} // namespace SageParts

constexpr const char* kSageOkSound = "sageOk";
// How long a highlight copy takes to fade in and out.
constexpr float kHighlightFade = 0.7f;
// How long the OK button waits before it takes a tap: a tap meant for what was under the bubble before
// it came (the maze being built, a button) does not dismiss it unread.
constexpr float kSageReadDelay = 1.0f;

// What the bubble points at is never out of reach: the highlighted objects themselves (not their
// copies, which take no taps) are pressed through the shade, and pressing one dismisses the bubble.
struct SagePopover : ZanthEngine::ScriptBehaviour
{
    DialogHandler* completion;
    System::Array* objectsToHighlight; // game objects, may be null
    System::Array* highlights;         // their copies, made by Start
    bool killing;

    void OnEnable();
    void Start();
    void Kill();
    void OkButton();
    Script::Generator EnableOkButtonWhenRead();
    // Whether a screen point falls on one of the highlighted objects.
    bool PointsAt(ZanthEngine::Vector2 screenPoint, ZanthEngine::Camera* eventCamera);
    ZANTH_MANAGED_CLASS(SagePopover);
};

// On the shade: taps over a highlighted object go through the shade to it.
struct SageShadeOpening : ZanthEngine::ScriptBehaviour
{
    bool IsRaycastLocationValid(ZanthEngine::Vector2 screenPoint, ZanthEngine::Camera* eventCamera);
    ZANTH_MANAGED_CLASS(SageShadeOpening);
};

void RegisterSagePopoverClasses(Script::Image* image);
} // namespace Corlith
