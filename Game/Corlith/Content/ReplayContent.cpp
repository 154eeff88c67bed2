/*
 * Builds the replay scene: a canvas, a controller with the replay logic, and a pause button in the
 * top right corner wired to it.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/PlayModes/ReplayLogic.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

void BuildReplayScene()
{
    ZE::GameObject* canvas = PlaySceneCanvas();
    ZE::GameObject* controller = ZE::GameObject::New("ReplayController");
    auto* replay = controller->AddComponent<ReplayLogic>();
    // Stored in the logic's field first, because the lines below take the button from there to
    // wire, place, paint and label it.
    replay->pauseButton = PlayButton("PauseButton", canvas, false, nullptr)->get_gameObject();
    Press(replay->pauseButton, replay, "PauseButton");
    Place(replay->pauseButton, kTopRight, -60, -60, 90, 90);
    Paint(replay->pauseButton, kBarColor);
    Fill(PlacedLabel("Label", replay->pauseButton, kMiddle, 0, 0, 90, 90, 36, "II"));
}
} // namespace Content
} // namespace Corlith
