#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/PlayModes/BuildLogic.h"
#include "Game/Corlith/PlayModes/BuildUI.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
// A sliding part; hidden ones start out of view.
ZE::GameObject* Panel(const char* name, ZE::GameObject* parent, bool startHidden)
{
    ZE::GameObject* panel = NewUIObject(name, parent);
    auto* dynamics = panel->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = startHidden;
    dynamics->hidden = startHidden;
    dynamics->fade = true;
    return panel;
}

void Wire(ZE::UI::Button* button, System::Object* target, const char* method)
{
    WireClick(button, target, method);
}

// A sliding button with its caption.
ZE::GameObject* SlidingButton(const char* name, ZE::GameObject* parent, Anchor anchor, float x, float y, float width,
                              float height, ZE::Color color, const char* caption)
{
    ZE::GameObject* button = Panel(name, parent, true);
    Place(button, anchor, x, y, width, height);
    Paint(button, color);
    button->AddComponent<ZE::UI::Button>();
    ZE::GameObject* label = NewLabelObject("Label", button);
    Fill(label);
    Caption(label, 32, caption);
    return button;
}

// A sliding shade over the screen; a shade that lets taps through leaves the maze tappable.
ZE::GameObject* Shade(const char* name, ZE::GameObject* parent, float alpha, bool blocksTaps)
{
    ZE::GameObject* shade = Panel(name, parent, true);
    Fill(shade);
    Paint(shade, ZE::Color(0, 0, 0, alpha));
    shade->GetComponent<RectTransformDynamics>()->noninteractable = !blocksTaps;
    return shade;
}
} // namespace

void BuildBuildScene()
{
    // in front of every depth the maze uses (all below -500); the controller moves it to the start
    // marker and zooms it out to take in the maze
    MakeMainCamera(0, 0, -1000, 5, ZE::Color(0, 0, 0, 1));
    MakeScreenShake();
    ZE::GameObject* canvas = NewScreenCanvas();
    ZE::GameObject::New("EventSystem")->AddComponent<ZE::EventSystems::EventSystem>();

    ZE::GameObject* controller = ZE::GameObject::New("BuildLogic");
    auto* logic = controller->AddComponent<BuildLogic>();
    auto* touches = controller->AddComponent<TouchManager>();
    touches->touchDelegate = logic;

    ZE::GameObject* uiObject = NewUIObject("BuildUI", canvas);
    Fill(uiObject);
    auto* ui = uiObject->AddComponent<BuildUI>();
    ui->buildLogic = logic;
    logic->ui = ui;

    // The cost sits at the top left, the pause button at the top right, adding an item at the
    // bottom right; the rest of the screen is the maze's.
    ui->addItemButton = SlidingButton("AddItemButton", uiObject, kBottomRight, -110, 110, 180, 110, kOkColor, BuildParts::kAddItemCaption);
    Wire(ui->addItemButton->GetComponent<ZE::UI::Button>(), logic, "AddItemButton");
    ui->pauseButton = SlidingButton("PauseButton", uiObject, kTopRight, -80, -70, 130, 100, kBarColor, BuildParts::kPauseCaption);
    Wire(ui->pauseButton->GetComponent<ZE::UI::Button>(), logic, "PauseButton");
    ui->cost = Panel("Cost", uiObject, true);
    Place(ui->cost, kTopLeft, 100, -60, 160, 80);
    Paint(ui->cost, kPanelColor);
    ui->costText = NewLabelObject("CostText", ui->cost);
    Fill(ui->costText);
    Caption(ui->costText, 40);
    ui->costLabel = Panel("CostLabel", uiObject, true);
    Place(ui->costLabel, kTopLeft, 100, -125, 160, 40);
    ZE::GameObject* costCaption = NewLabelObject("Text", ui->costLabel);
    Fill(costCaption);
    Caption(costCaption, 26, "Cost");

    ui->itemMenuDimmer = Shade("ItemMenuDimmer", uiObject, 0.6f, true);
    ui->itemMenu = Panel("ItemMenu", uiObject, true);
    Place(ui->itemMenu, kMiddle, 0, -20, 600, 840);
    Paint(ui->itemMenu, kPanelColor);
    ui->itemMenuTable = ScrollingTable("Table", ui->itemMenu, kMiddle, 0, -45, 580, 730);
    ui->itemMenuTable->cellPadding = 10;
    PlacedLabel("Heading", ui->itemMenu, kTop, 0, -50, 300, 60, 34, "Add an item");
    ZE::GameObject* close = PlacedButton("CloseButton", ui->itemMenu, kTopRight, -50, -50, 70, 70, kBarColor, "X");
    Wire(close->GetComponent<ZE::UI::Button>(), logic, "ItemMenuCloseButton");
    ui->itemMenuBackButton = SlidingButton("ItemMenuBackButton", uiObject, kMiddle, -210, 360, 140, 70, kBarColor, "Back");
    Wire(ui->itemMenuBackButton->GetComponent<ZE::UI::Button>(), logic, "ItemMenuBackButton");

    ui->placeItemDimmer = Shade("PlaceItemDimmer", uiObject, 0.25f, false);
    // while placing: tap a tile, or this button for the free tile nearest the middle
    ui->placeItemButton = SlidingButton("PlaceItemButton", uiObject, kBottom, 0, 90, 420, 110, kOkColor, nullptr);
    ZE::GameObject* placeLabel = ChildNamed(ui->placeItemButton, "Label");
    placeLabel->set_name(Script::NewString(SceneParts::kCellTitle));
    Place(placeLabel, kMiddle, 40, 0, 300, 100);
    SquareImage(SceneParts::kCellThumb, ui->placeItemButton, Anchor{0, 0.5f}, 60, 0, 90);
    Wire(ui->placeItemButton->GetComponent<ZE::UI::Button>(), logic, "ItemAddButton");
}
} // namespace Content
} // namespace Corlith
