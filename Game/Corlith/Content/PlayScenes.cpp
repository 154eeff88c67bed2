// The play scenes: their cameras, canvases, touch sources, controllers and buttons.

#include "Game/Corlith/Content/PlayScenes.h"

#include "Game/Corlith/PlayModes/ReplayLogic.h"
#include "Game/Corlith/PlayModes/SolveLogic.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/ZanthEvents.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
// The scene's main camera: orthographic, looking along z from -10, clearing to black.
void MainCamera()
{
    ::GameObject& eye = CreateGameObjectWithHideFlags("Main Camera", 1, 0, "Transform", nullptr);
    eye.GetTransform().SetPosition(Vector3f(0, 0, -10));
    eye.SetTag(5); // the main camera's tag
    EngineString error;
    auto* camera = static_cast<::Camera*>(AddComponent(eye, ClassID(Camera), nullptr, &error));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.5f);
    camera->SetClearFlags(::Camera::kSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
}

ZE::GameObject* Canvas()
{
    ZE::GameObject* canvas = ZE::GameObject::New("Canvas");
    canvas->AddComponent<ZE::RectTransform>();
    canvas->AddComponent<ZE::Canvas>();
    ZE::GameObject::New("EventSystem")->AddComponent<ZE::EventSystems::EventSystem>();
    return canvas;
}

// A button that slides in and out, starting as asked.
RectTransformDynamics* SlidingButton(const char* name, ZE::GameObject* canvas, bool startHidden, ZE::UI::Image** image)
{
    ZE::GameObject* button = NewUIObject(name, canvas);
    button->AddComponent<ZE::CanvasRenderer>();
    ZE::UI::Image* picture = button->AddComponent<ZE::UI::Image>();
    button->AddComponent<ZE::UI::Button>();
    auto* dynamics = button->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = startHidden;
    dynamics->hidden = startHidden;
    dynamics->fade = true;
    if (image != nullptr)
        *image = picture;
    return dynamics;
}

void Press(ZE::GameObject* button, System::Object* target, const char* method)
{
    button->GetComponent<ZE::UI::Button>()->get_onClick()->AddListener(MakeHandler<ZE::Events::ZanthAction>(target, method, 0));
}

} // namespace

void BuildSolveScene()
{
    MainCamera();
    ZE::GameObject* canvas = Canvas();
    ZE::GameObject* controller = ZE::GameObject::New("SolveController");
    auto* touches = controller->AddComponent<TouchManager>();
    auto* solve = controller->AddComponent<SolveLogic>();
    touches->touchDelegate = solve;
    solve->touchManager = touches;
    solve->pauseButton = SlidingButton("PauseButton", canvas, false, nullptr)->get_gameObject();
    solve->speechButton = SlidingButton("SpeechButton", canvas, false, nullptr)->get_gameObject();
    Press(solve->pauseButton, solve, "PauseButton");
    Press(solve->speechButton, solve, "SpeechButton");
    solve->topRightButton = SlidingButton("TopRightButton", canvas, true, &solve->topRightButtonImage);
    solve->leftButton = SlidingButton("LeftButton", canvas, true, &solve->leftButtonImage);
    solve->rightButton = SlidingButton("RightButton", canvas, true, &solve->rightButtonImage);
    solve->topButton = SlidingButton("TopButton", canvas, true, &solve->topButtonImage);
    solve->bottomButton = SlidingButton("BottomButton", canvas, true, &solve->bottomButtonImage);
    Press(solve->topRightButton->get_gameObject(), solve, "TopRightButton");
    Press(solve->leftButton->get_gameObject(), solve, "LeftButton");
    Press(solve->rightButton->get_gameObject(), solve, "RightButton");
    Press(solve->topButton->get_gameObject(), solve, "TopButton");
    Press(solve->bottomButton->get_gameObject(), solve, "BottomButton");
}

void BuildReplayScene()
{
    MainCamera();
    ZE::GameObject* canvas = Canvas();
    ZE::GameObject* controller = ZE::GameObject::New("ReplayController");
    auto* replay = controller->AddComponent<ReplayLogic>();
    replay->pauseButton = SlidingButton("PauseButton", canvas, false, nullptr)->get_gameObject();
    Press(replay->pauseButton, replay, "PauseButton");
}
} // namespace Content
} // namespace Corlith
