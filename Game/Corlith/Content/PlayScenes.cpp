// The play scenes: their cameras, canvases, touch sources, controllers and buttons.

#include "Game/Corlith/Content/PlayScenes.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/PlayModes/ReplayLogic.h"
#include "Game/Corlith/PlayModes/ResultLogic.h"
#include "Game/Corlith/Services/SmallBehaviours.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Resources.h"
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
// The scene's main camera: orthographic, looking along z, clearing to black.
void MainCamera()
{
    ::GameObject& eye = CreateGameObjectWithHideFlags("Main Camera", 1, 0, "Transform", nullptr);
    // in front of every depth the maze draws at (all below -500)
    eye.GetTransform().SetPosition(Vector3f(0, 0, -1000));
    eye.SetTag(5); // the main camera's tag
    EngineString error;
    // The camera is a native engine component, so it is added by class id to the native object,
    // not through the script-side AddComponent that the UI parts use.
    auto* camera = static_cast<::Camera*>(AddComponent(eye, ClassID(Camera), nullptr, &error));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.5f);
    camera->SetClearFlags(::Camera::kSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
}

// Makes the screen canvas together with an EventSystem and hands back only the canvas. Call it
// once per scene: a second call would add another EventSystem beside the first.
ZE::GameObject* Canvas()
{
    ZE::GameObject* canvas = NewScreenCanvas();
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
    // Both flags take the same value, as they do in Panel; keep them in step when changing how a
    // button starts.
    dynamics->hidden = startHidden;
    dynamics->fade = true;
    if (image != nullptr)
        *image = picture;
    return dynamics;
}

// Ties a click to a method of target, given by name. The object must already carry a Button
// component, which SlidingButton and PanelButton add. The name is a plain string, so renaming a
// handler in a logic class means changing it here as well.
void Press(ZE::GameObject* button, System::Object* target, const char* method)
{
    WireClick(button->GetComponent<ZE::UI::Button>(), target, method);
}

// A panel that slides in when shown, hidden at first.
RectTransformDynamics* Panel(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* panel = NewUIObject(name, parent);
    auto* dynamics = panel->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = true;
    dynamics->hidden = true;
    dynamics->fade = true;
    return dynamics;
}

// Takes the hidden, fading start from Panel and adds what makes the object drawable and clickable.
// The object is returned so that a caller can hang a label under it; the sliding part goes out
// through dynamics, which may be null.
ZE::GameObject* PanelButton(const char* name, ZE::GameObject* parent, System::Object* target, const char* method,
                            RectTransformDynamics** dynamics)
{
    RectTransformDynamics* panel = Panel(name, parent);
    ZE::GameObject* button = panel->get_gameObject();
    button->AddComponent<ZE::CanvasRenderer>();
    button->AddComponent<ZE::UI::Image>();
    button->AddComponent<ZE::UI::Button>();
    // Press looks the Button up on the object, so this has to follow the line that adds it.
    Press(button, target, method);
    if (dynamics != nullptr)
        *dynamics = panel;
    return button;
}

// Copies the panels into a script array in the same order, so callers choose the indexes by the
// order of their list. An empty vector gives an array of length zero.
System::Array* Panels(const std::vector<RectTransformDynamics*>& panels)
{
    System::Array* array = Script::NewArray<RectTransformDynamics*>(int32_t(panels.size()));
    for (std::size_t i = 0; i < panels.size(); ++i)
        array->At<RectTransformDynamics*>(int32_t(i)) = panels[i];
    return array;
}

ZE::UI::Image* ImageObject(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* image = NewUIObject(name, parent);
    image->AddComponent<ZE::CanvasRenderer>();
    return image->AddComponent<ZE::UI::Image>();
}
} // namespace

// Puts the touch manager and the solve logic on one controller, then stores the buttons in the
// logic's fields. Pause and speech start visible; the other five start hidden, and the logic gets
// their images as well as their sliding parts.
void BuildSolveScene()
{
    MainCamera();
    ZE::GameObject* canvas = Canvas();
    ZE::GameObject* controller = ZE::GameObject::New("SolveController");
    auto* touches = controller->AddComponent<TouchManager>();
    auto* solve = controller->AddComponent<SolveLogic>();
    // The two components are linked both ways by hand, which is possible only once both have been
    // added.
    touches->touchDelegate = solve;
    solve->touchManager = touches;
    solve->pauseButton = SlidingButton("PauseButton", canvas, false, nullptr)->get_gameObject();
    solve->speechButton = SlidingButton("SpeechButton", canvas, false, nullptr)->get_gameObject();
    // Press takes the button from the logic's field, so the field has to be filled first.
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

// Unlike the solve scene this one gets no TouchManager; the only input wired here is the pause
// button.
void BuildReplayScene()
{
    MainCamera();
    ZE::GameObject* canvas = Canvas();
    ZE::GameObject* controller = ZE::GameObject::New("ReplayController");
    auto* replay = controller->AddComponent<ReplayLogic>();
    replay->pauseButton = SlidingButton("PauseButton", canvas, false, nullptr)->get_gameObject();
    Press(replay->pauseButton, replay, "PauseButton");
}

// The shadow is a child of the coin and so moves along with it, yet TipCoin is given both rects
// and can place the shadow separately.
ZE::GameObject* BuildTipCoinPrefab()
{
    ZE::GameObject* root = NewPrefabRoot("TipCoin");
    auto* rect = root->AddComponent<ZE::RectTransform>();
    root->AddComponent<ZE::CanvasRenderer>();
    root->AddComponent<ZE::UI::Image>();
    ZE::GameObject* shadow = NewUIObject("Shadow", root);
    shadow->AddComponent<ZE::CanvasRenderer>();
    shadow->AddComponent<ZE::UI::Image>();
    auto* coin = root->AddComponent<TipCoin>();
    coin->rectTransform = rect;
    coin->shadowRectTransform = Script::As<ZE::RectTransform>(shadow->get_transform());
    // dropped from above the jar's mouth onto its bottom
    coin->bottomOfJar = -120;
    coin->height = 260;
    coin->gravity = 0.8f;
    return root;
}

// Builds the result screen with its panels hidden, so they stay out of sight until their sliding
// parts are told to show. Labels and images are children of the panel they belong to and move with
// it. No main camera is made here.
void BuildResultScene()
{
    ZE::GameObject* canvas = Canvas();
    ZE::GameObject* controller = ZE::GameObject::New("ResultController");
    auto* result = controller->AddComponent<ResultLogic>();
    result->character = Panel("Character", canvas);
    result->headImage = ImageObject("HeadImage", result->character->get_gameObject());
    result->bodyImage = ImageObject("BodyImage", result->character->get_gameObject());
    result->win = Panel("WinBanner", canvas);
    result->mazeInfo = Panel("MazeInfo", canvas);
    result->mazeInfoText = NewLabelObject("MazeInfoText", result->mazeInfo->get_gameObject());
    // The inner PanelButton call runs first: it creates the button and fills followButton, and the
    // object it returns becomes the label's parent.
    result->followButtonText =
        NewLabelObject("LabelText", PanelButton("FollowButton", canvas, result, "FollowButton", &result->followButton));
    result->messageButtonText =
        NewLabelObject("LabelText", PanelButton("MessageButton", canvas, result, "MessageButton", &result->messageButton));
    // These have no value until the PanelButton calls below fill them, so Panels may read them
    // only after the last of the four.
    RectTransformDynamics *facebook, *twitter, *more, *madeUp;
    PanelButton("FacebookButton", canvas, result, "FacebookButton", &facebook);
    PanelButton("TwitterButton", canvas, result, "TwitterButton", &twitter);
    PanelButton("MoreButton", canvas, result, "MoreButton", &more);
    result->madeUpShareButtonText =
        NewLabelObject("LabelText", PanelButton("MadeUpButton", canvas, result, "MadeUpButton", &madeUp));
    result->shareButtons = Panels({facebook, twitter, more, madeUp});
    result->statsBG = Panel("StatsBackground", canvas);
    // A braced list is evaluated from left to right, so the rows are created in this order, and
    // the same indexes serve below: 0 time, 1 coins, 2 prizes, 3 made-up. The last row also gets a
    // label for its caption.
    RectTransformDynamics* rows[] = {Panel("TimeStat", canvas), Panel("CoinsStat", canvas), Panel("PrizesStat", canvas),
                                     Panel("MadeUpStat", canvas)};
    result->timeText = NewLabelObject("ValueText", rows[0]->get_gameObject());
    result->coinsText = NewLabelObject("ValueText", rows[1]->get_gameObject());
    result->prizesText = NewLabelObject("ValueText", rows[2]->get_gameObject());
    result->madeUpText = NewLabelObject("ValueText", rows[3]->get_gameObject());
    result->madeUpLabelText = NewLabelObject("LabelText", rows[3]->get_gameObject());
    result->stats = Panels({rows[0], rows[1], rows[2], rows[3]});
    PanelButton("DoneButton", canvas, result, "DoneButton", &result->doneButton);
    result->tipPanel = Panel("TipPanel", canvas);
    ZE::GameObject* jar = result->tipPanel->get_gameObject();
    result->tipSubtitleText = NewLabelObject("TipSubtitleText", jar);
    // Star1 lands at index 0 and Star5 at index 4. The stars start hidden in their own right, so
    // showing the tip panel alone does not bring them in.
    std::vector<RectTransformDynamics*> stars;
    for (const char* name : {"Star1", "Star2", "Star3", "Star4", "Star5"})
        stars.push_back(Panel(name, jar));
    result->stars = Panels(stars);
    for (auto [name, method] : {std::pair{"TipButton", "TipButton"}, std::pair{"TipFinishedButton", "TipFinishedButton"}})
    {
        RectTransformDynamics* button = nullptr;
        PanelButton(name, jar, result, method, &button);
        // Undoes the hidden start that PanelButton takes from Panel. The tip panel around these
        // buttons is still hidden, so they do not appear before it does.
        button->startHidden = false; // shown with the jar
        button->hidden = false;
    }
    result->tipJarFront = NewUIObject("TipJarFront", jar)->get_transform();
    result->coinPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString("TipCoinPrefab"));
}
} // namespace Content
} // namespace Corlith
