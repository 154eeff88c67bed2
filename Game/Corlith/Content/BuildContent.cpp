#include "Game/Corlith/Content/BuildScene.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/Layout.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/PlayModes/BuildLogic.h"
#include "Game/Corlith/PlayModes/BuildUI.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/EventSystems/EventSystem.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
// The orthographic main camera seeing ten tiles high, in front of every depth the maze uses (all
// below -500); the controller moves it to the start marker.
void MainCamera()
{
    ::GameObject& eye = CreateGameObjectWithHideFlags("Main Camera", 1, 0, "Transform", nullptr);
    eye.GetTransform().SetPosition(Vector3f(0, 0, -1000));
    eye.SetTag(5); // the main camera's tag
    EngineString error;
    auto* camera = static_cast<::Camera*>(AddComponent(eye, ClassID(Camera), nullptr, &error));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5);
    camera->SetClearFlags(::Camera::kSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
}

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

// A square picture.
ZE::GameObject* Image(const char* name, ZE::GameObject* parent, Anchor anchor, float x, float y, float side)
{
    ZE::GameObject* image = NewUIObject(name, parent);
    image->AddComponent<ZE::CanvasRenderer>();
    image->AddComponent<ZE::UI::Image>();
    Place(image, anchor, x, y, side, side);
    // a picture on a button: the tap goes to the button
    image->AddComponent<ZE::CanvasGroup>()->set_blocksRaycasts(false);
    return image;
}

// A label in its place that lets taps through to the button under it.
ZE::GameObject* CellLabel(const char* name, ZE::GameObject* parent, float x, float y, float width, float height, float size,
                          bool centred)
{
    ZE::GameObject* label = PlacedLabel(name, parent, kMiddle, x, y, width, height, size, nullptr, centred);
    label->AddComponent<ZE::CanvasGroup>()->set_blocksRaycasts(false);
    return label;
}

// Thumb, title, optional description and cost, over the indexed button that covers the cell. A
// folder cell is a square of a two-column table; an item cell is a line of a one-column table.
ZE::GameObject* Cell(const char* name, bool item)
{
    ZE::GameObject* root = NewPrefabRoot(name);
    root->AddComponent<ZE::RectTransform>();
    const float width = item ? 560 : 250, height = item ? 130 : 250;
    CellPlate(root, width, height, kCellColor);
    // Cells slide in, and destroy themselves once the emptied table hides them.
    auto* dynamics = root->AddComponent<RectTransformDynamics>();
    dynamics->fade = true;
    dynamics->destroyWhenHidden = true;
    ZE::GameObject* button = NewUIObject("Button", root);
    Fill(button);
    Paint(button, ZE::Color(1, 1, 1, 0.05f));
    button->AddComponent<ZE::UI::Button>();
    button->AddComponent<IndexedButton>();
    if (item)
    {
        Image("Thumb", root, kMiddle, -210, 0, 110);
        CellLabel("Title", root, 10, 28, 300, 50, 32, false);
        CellLabel("Description", root, 10, -28, 300, 60, 22, false)
            ->GetComponent<GlyphKit::GlyphTextUI>()
            ->set_enableWordWrapping(true);
        CellLabel("Cost", root, 220, 0, 100, 60, 30, true);
    }
    else
    {
        Image("Thumb", root, kMiddle, 0, 40, 130);
        CellLabel("Title", root, 0, -60, 230, 44, 30, true);
        CellLabel("Description", root, 0, -98, 230, 44, 18, true)->GetComponent<GlyphKit::GlyphTextUI>()->set_enableWordWrapping(true);
    }
    return root;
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

ZE::GameObject* BuildItemMenuCell() { return Cell(BuildPrefabs::kItemCell, true); }
ZE::GameObject* BuildItemMenuFolderCell() { return Cell(BuildPrefabs::kFolderCell, false); }

void BuildBuildScene()
{
    MainCamera();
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
    ui->addItemButton = SlidingButton("AddItemButton", uiObject, kBottomRight, -110, 110, 180, 110, kOkColor, "Add");
    Wire(ui->addItemButton->GetComponent<ZE::UI::Button>(), logic, "AddItemButton");
    ui->pauseButton = SlidingButton("PauseButton", uiObject, kTopRight, -80, -70, 130, 100, kBarColor, "Menu");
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
    placeLabel->set_name(Script::NewString("Title"));
    Place(placeLabel, kMiddle, 40, 0, 300, 100);
    Image("Thumb", ui->placeItemButton, Anchor{0, 0.5f}, 60, 0, 90);
    Wire(ui->placeItemButton->GetComponent<ZE::UI::Button>(), logic, "ItemAddButton");
}
} // namespace Content
} // namespace Corlith
