/*
 * Builds the maze-building scene in code, along with the two cell prefabs its item menu lists. The
 * scene is assembled from the outside in: camera, canvas and event system, then a controller
 * object holding the game logic and touch input, then the UI tree under the canvas. Each UI part
 * that the logic drives is stored in a field of the BuildUI component, and buttons reach
 * BuildLogic through handlers given by name. The logic and the BuildUI component must therefore
 * exist before the parts are made and wired. The cells are built separately and returned as roots
 * of their own.
 */
#include "Game/Corlith/Content/BuildScene.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/PlayModes/BuildLogic.h"
#include "Game/Corlith/PlayModes/BuildUI.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Game/Corlith/Services/UIParts.h"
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
    // The orthographic size is half the view's height, so 5 shows 10 units from bottom to top.
    camera->SetOrthographicSize(5);
    camera->SetClearFlags(::Camera::kSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
}

// A sliding part; hidden ones start out of view.
ZE::GameObject* Panel(const char* name, ZE::GameObject* parent, bool startHidden)
{
    ZE::GameObject* panel = NewUIObject(name, parent);
    auto* dynamics = panel->AddComponent<RectTransformDynamics>();
    // Both flags get the same value, so the part's current state agrees with the state it is meant
    // to start in.
    dynamics->startHidden = startHidden;
    dynamics->hidden = startHidden;
    dynamics->fade = true;
    return panel;
}

// Hands back the new button so that the call can be nested inside Wire. It adds its components
// without looking for existing ones, so call it once per object.
ZE::UI::Button* Pressable(ZE::GameObject* object)
{
    object->AddComponent<ZE::CanvasRenderer>();
    return object->AddComponent<ZE::UI::Button>();
}

// The handler is given as text, so the compiler does not notice when a method of the target is
// renamed; change the string along with it.
void Wire(ZE::UI::Button* button, System::Object* target, const char* method)
{
    WireClick(button, target, method);
}

// Leaves the image without a sprite, at 120 by 120.
ZE::GameObject* Image(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* image = NewUIObject(name, parent);
    image->AddComponent<ZE::CanvasRenderer>();
    image->AddComponent<ZE::UI::Image>();
    Script::As<ZE::RectTransform>(image->get_transform())->set_sizeDelta(ZE::Vector2(120, 120));
    return image;
}

// Thumb, title, optional description and cost, and the indexed button.
ZE::GameObject* Cell(const char* name, bool withCost)
{
    ZE::GameObject* root = NewPrefabRoot(name);
    Script::As<ZE::RectTransform>(root->AddComponent<ZE::RectTransform>())->set_sizeDelta(ZE::Vector2(300, 140));
    // Cells slide in, and destroy themselves once the emptied table hides them.
    auto* dynamics = root->AddComponent<RectTransformDynamics>();
    dynamics->fade = true;
    dynamics->destroyWhenHidden = true;
    Image("Thumb", root);
    NewLabelObject("Title", root);
    NewLabelObject("Description", root);
    // Apart from the root's name, this label is the sole difference between the two cells: code
    // that looks up "Cost" finds it in an item cell but not in a folder cell.
    if (withCost)
        NewLabelObject("Cost", root);
    ZE::GameObject* button = NewUIObject("Button", root);
    Pressable(button);
    button->AddComponent<IndexedButton>();
    return root;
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
    auto* ui = uiObject->AddComponent<BuildUI>();
    // The logic and the UI point at each other, so both links have to be set.
    ui->buildLogic = logic;
    logic->ui = ui;

    // Every sliding part of this scene is created hidden, so nothing of the menu or the buttons
    // shows until it is told to.
    ui->addItemButton = Panel("AddItemButton", uiObject, true);
    Wire(Pressable(ui->addItemButton), logic, "AddItemButton");
    ui->pauseButton = Panel("PauseButton", uiObject, true);
    Wire(Pressable(ui->pauseButton), logic, "PauseButton");
    ui->cost = Panel("Cost", uiObject, true);
    ui->costText = NewLabelObject("CostText", ui->cost);
    ui->costLabel = Panel("CostLabel", uiObject, true);
    NewLabelObject("Text", ui->costLabel);

    ui->itemMenuDimmer = Panel("ItemMenuDimmer", uiObject, true);
    ui->itemMenu = Panel("ItemMenu", uiObject, true);
    ZE::GameObject* view = NewUIObject("Table", ui->itemMenu);
    Script::As<ZE::RectTransform>(view->get_transform())->set_sizeDelta(ZE::Vector2(640, 800));
    ZE::GameObject* content = NewUIObject("Content", view);
    // The content has the view's width but no height, as it holds no cells yet.
    Script::As<ZE::RectTransform>(content->get_transform())->set_sizeDelta(ZE::Vector2(640, 0));
    auto* scroll = view->AddComponent<ZE::UI::ScrollRect>();
    scroll->m_Content = Script::As<ZE::RectTransform>(content->get_transform());
    scroll->m_Horizontal = false;
    scroll->m_Vertical = true;
    ui->itemMenuTable = view->AddComponent<Table>();
    // The table and the scroll rect must share one content object, or cells would be added to
    // something that does not scroll.
    ui->itemMenuTable->contentPanel = content;
    ui->itemMenuTable->contentRectTransform = Script::As<ZE::RectTransform>(content->get_transform());
    ZE::GameObject* close = NewUIObject("CloseButton", ui->itemMenu);
    Wire(Pressable(close), logic, "ItemMenuCloseButton");
    // Unlike the close button, which is a child of the menu and moves with it, this one sits
    // beside the menu and can be shown or hidden by itself.
    ui->itemMenuBackButton = Panel("ItemMenuBackButton", uiObject, true);
    Wire(Pressable(ui->itemMenuBackButton), logic, "ItemMenuBackButton");

    ui->placeItemDimmer = Panel("PlaceItemDimmer", uiObject, true);
    ui->placeItemButton = Panel("PlaceItemButton", uiObject, true);
    Image("Thumb", ui->placeItemButton);
    NewLabelObject("Title", ui->placeItemButton);
    // The handler's name is not the button's: this button calls ItemAddButton, while the one that
    // calls AddItemButton is a different button made above.
    Wire(Pressable(ui->placeItemButton), logic, "ItemAddButton");
}
} // namespace Content
} // namespace Corlith
