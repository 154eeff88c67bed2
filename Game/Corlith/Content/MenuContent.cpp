#include "Game/Corlith/Content/MenuContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ProgressContent.h"
#include "Game/Corlith/Screens/MainMenuLogic.h"
#include "Game/Corlith/Screens/ReplaySelectLogic.h"
#include "Game/Corlith/Screens/SpriteProcessor.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
ZE::GameObject* MenuCanvas()
{
    ZE::GameObject* canvas = ZE::GameObject::New("Canvas");
    canvas->AddComponent<ZE::RectTransform>();
    canvas->AddComponent<ZE::Canvas>();
    return canvas;
}

RectTransformDynamics* Sliding(ZE::GameObject* part)
{
    auto* dynamics = part->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = true;
    dynamics->hidden = true;
    dynamics->fade = true;
    return dynamics;
}

// A button that calls the named method of the target when pressed.
ZE::GameObject* MenuButton(const char* name, ZE::GameObject* parent, System::Object* target, const char* method)
{
    ZE::GameObject* button = NewUIObject(name, parent);
    button->AddComponent<ZE::CanvasRenderer>();
    auto* widget = button->AddComponent<ZE::UI::Button>();
    widget->get_onClick()->AddListener(MakeHandler<ZE::Events::ZanthAction>(target, method, 0));
    return button;
}
} // namespace

void BuildMainMenuScene()
{
    ZE::GameObject* canvas = MenuCanvas();
    ZE::GameObject* controller = ZE::GameObject::New("MainMenuController");
    auto* menu = controller->AddComponent<MainMenuLogic>();
    ZE::GameObject::New("PersistentObjectSource");
    NewUIObject("Notifications", canvas);
    ZE::GameObject* panelA = NewUIObject("MainMenuPanelA", canvas);
    Sliding(panelA);
    MenuButton("BeginButton", panelA, menu, "BeginButton");
    ZE::GameObject* panelB = NewUIObject("MainMenuPanelB", canvas);
    Sliding(panelB);
    NewLabelObject("FacebookButtonLabel", MenuButton("FacebookButton", panelB, menu, "FacebookButton"));
    NewLabelObject("TwitterButtonLabel", MenuButton("TwitterButton", panelB, menu, "TwitterButton"));
    Sliding(NewLabelObject("PlayerNameLabel", canvas));
    Sliding(NewUIObject("MainMenuPanelC", canvas));
    Sliding(NewUIObject("MainMenuPanelD", canvas));
    Sliding(MenuButton("MusicOnButton", canvas, menu, "MusicButton"));
    Sliding(MenuButton("MusicOffButton", canvas, menu, "MusicButton"));
    Sliding(MenuButton("CheatButton", canvas, menu, "ResetPlayerButton"));
    Sliding(MenuButton("StaffButton", canvas, menu, "EditTutorialButton"));
}

void BuildSpriteToolScene()
{
    ZE::GameObject::New("SpriteProcessor")->AddComponent<SpriteProcessor>();
}

// ---- the replay list ----
namespace
{
ZE::GameObject* CellRoot(const char* name, float height)
{
    ZE::GameObject* root = NewPrefabRoot(name);
    auto* rect = root->AddComponent<ZE::RectTransform>();
    rect->set_sizeDelta(ZE::Vector2(300, height));
    root->AddComponent<RectTransformDynamics>();
    return root;
}

// An indexed button of a cell; its type comes with the prefab.
ZE::GameObject* CellButton(const char* name, ZE::GameObject* parent, const char* type)
{
    ZE::GameObject* button = NewUIObject(name, parent);
    button->AddComponent<ZE::CanvasRenderer>();
    button->AddComponent<ZE::UI::Button>();
    button->AddComponent<IndexedButton>()->type = Script::NewString(type);
    return button;
}

// A one-column scrolling table under the canvas.
Table* ScreenTable(const char* name, ZE::GameObject* canvas)
{
    ZE::GameObject* view = NewUIObject(name, canvas);
    ZE::GameObject* content = NewUIObject("Content", view);
    Script::As<ZE::RectTransform>(content->get_transform())->set_sizeDelta(ZE::Vector2(320, 0));
    Table* table = view->AddComponent<Table>();
    table->contentPanel = content;
    table->columns = 1;
    table->Awake(); // again, now that its content is set
    return table;
}
} // namespace

ZE::GameObject* BuildReplayTitleCell()
{
    ZE::GameObject* root = CellRoot("ReplayTitleCell", 60);
    NewLabelObject("Title", root);
    CellButton("NudgeButton", root, "nudge");
    return root;
}

ZE::GameObject* BuildReplayCell()
{
    ZE::GameObject* root = CellRoot("ReplayCell", 40);
    CellButton("WatchButton", root, "replayCell");
    NewLabelObject("NameLabel", root);
    NewLabelObject("DateLabel", root);
    NewUIObject("Failed", root);
    NewUIObject("Solved", root);
    return root;
}

void BuildReplaySelectScene()
{
    ZE::GameObject* canvas = MenuCanvas();
    BuildTopBarPanel(canvas);
    NewUIObject("Notifications", canvas);
    Table* table = ScreenTable("ReplayTable", canvas);
    ZE::GameObject::New("ReplaySelectController")->AddComponent<ReplaySelectLogic>()->table = table;
}
} // namespace Content
} // namespace Corlith
