#pragma once

// The guide's popover: a text, an optional OK button, an optional shade, and copies of chosen screen
// objects shown through the shade. One is current at a time; whatever dismisses one calls its
// completion once.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Corlith/Services/Dialogs.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace System
{
struct Array;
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

struct SagePopover : ZanthEngine::ScriptBehaviour
{
    DialogHandler* completion;
    System::Array* objectsToHighlight; // game objects, may be null
    System::Array* highlights;         // their copies, made by Start
    bool killing;

    void Start();
    void Kill();
    void OkButton();
    ZANTH_MANAGED_CLASS(SagePopover);
};

void RegisterSagePopoverClasses(Script::Image* image);
} // namespace Corlith
