/*
 * Drives the panels of the build scene: the item menu, the place-item button, the pause menu with
 * its dialogs, and the cost display. One table serves all menu levels; FillTable refills it and
 * keeps a parallel list of type keys, so a tapped cell's index leads IndexedButton to a folder to
 * open or an item to place. Panels come and go through the hidden flag of their
 * RectTransformDynamics. Editing buttons return only if their tutorial preference is set. Dialog
 * answers come back later through handlers bound by method name, and saving is passed on to
 * BuildLogic.
 */
#include "Game/Corlith/PlayModes/BuildUI.h"

#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/PlayModes/BuildLogic.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
// Both tests are needed: the first guards the pointer, the second asks the engine whether the
// object behind it still exists.
bool ObjectAlive(ZE::Object* object) { return object != nullptr && ZE::Object::op_Implicit(object); }

// A null dictionary, a missing key and a value that is not a string all give an empty string, so
// the result of a failed lookup can be passed straight in.
std::string TextOf(const DictPtr& dict, std::string_view key)
{
    if (!dict)
        return {};
    const GSValue* value = dict->Find(key);
    return value != nullptr && value->IsString() ? value->AsString() : std::string();
}

// Null becomes an empty string, which lets NameChangeCompletion treat a null name and an empty one
// alike.
std::string Utf8(System::String* text) { return text == nullptr ? std::string() : std::string(Script::ToUTF8(text).c_str()); }

bool LogicAlive(BuildLogic* logic) { return ObjectAlive(reinterpret_cast<ZE::Object*>(logic)); }

// A thumbnail into the image: the sprite of the type's thumb, shown at two thirds of its pixel size
// when the image is larger than that.
void SetThumb(ZE::GameObject* thumbObject, const std::string& type)
{
    if (thumbObject == nullptr)
        return;
    const std::string name = Data::GetItemThumbName(type);
    if (name.empty())
        return;
    auto* image = thumbObject->GetComponent<ZE::UI::Image>();
    if (image == nullptr)
        return;
    ZE::Sprite* sprite = SpriteStore::GetSprite(name.c_str());
    // Assigned before the null test below, so a missing sprite also replaces the former picture on
    // the place button, which is reused from item to item.
    image->set_sprite(sprite);
    ZE::Texture2D* texture = sprite != nullptr ? sprite->get_texture() : nullptr;
    auto* rect = Script::As<ZE::RectTransform>(thumbObject->get_transform());
    if (texture == nullptr || rect == nullptr)
        return;
    const float w = float(texture->get_width()) / 1.5f, h = float(texture->get_height()) / 1.5f;
    const ZE::Vector2 size = rect->get_sizeDelta();
    // Both sides must be larger. A 150x90 texture gives 100x60: a 120x80 image shrinks to that,
    // while a 120x50 one keeps its size.
    if (size.x > w && size.y > h)
        rect->set_sizeDelta(ZE::Vector2(w, h));
}

// The pause menu's captions and the dialogs' texts (the wording is the game's own).
const std::vector<std::string> kPauseCaptions = {"Rename maze", "New layout", "Test", "Publish", "Save and quit"};
constexpr const char* kRenameTitle = "Rename";
constexpr const char* kRenameMessage = "What should your maze be called?";
constexpr const char* kNewLayoutMessage = "Start again with a freshly carved layout? Everything you built is lost.";
constexpr const char* kNo = "No";
constexpr const char* kYes = "Yes";
constexpr const char* kPublishTitle = "Publish";
constexpr const char* kPublishMessage = "Publish your maze? You must solve it once before it goes out.";
constexpr const char* kNewLayoutLabel = "Carving...";

// The last bubble shown. The popover can go away without this being reset, so read it through
// BuildBubbles::Current, which tests that it is alive.
ZE::GameObject* s_bubble = nullptr;
} // namespace

// ---- panels, preferences, bubbles ----
void SetPanelHidden(ZE::GameObject* panel, bool hidden)
{
    // Absent panels, and below those without a RectTransformDynamics, are passed over, so callers
    // need not check their fields first.
    if (!ObjectAlive(panel))
        return;
    if (RectTransformDynamics* dynamics = panel->GetComponent<RectTransformDynamics>())
        dynamics->hidden = hidden;
}

bool PanelHidden(ZE::GameObject* panel)
{
    // A panel that is gone or cannot be hidden counts as hidden; EmptyTableAfterDelay therefore
    // also clears the table when the menu panel no longer exists.
    if (!ObjectAlive(panel))
        return true;
    RectTransformDynamics* dynamics = panel->GetComponent<RectTransformDynamics>();
    return dynamics == nullptr || dynamics->hidden;
}

namespace BuildPrefs
{
bool IsSet(const char* key) { return ZE::PlayerPrefs::GetInt(Script::NewString(key)) == 1; }
void Set(const char* key) { ZE::PlayerPrefs::SetInt(Script::NewString(key), 1); }
} // namespace BuildPrefs

ZE::GameObject* BuildBubbles::Current() { return ObjectAlive(s_bubble) ? s_bubble : nullptr; }

void ShowBuildBubble(const std::string& text, const std::string& buttonText, DialogHandler* completion,
                     ZE::GameObject* pointsAt)
{
    BuildBubbles::shown.push_back(text);
    // The popover gets the address of this local list, valid only until this function returns.
    // Without a target it gets null, not an empty list.
    const std::vector<ZE::GameObject*> lit = pointsAt != nullptr ? std::vector<ZE::GameObject*>{pointsAt}
                                                                 : std::vector<ZE::GameObject*>{};
    s_bubble = Dialogs::SagePopover(&text, &buttonText, true, pointsAt != nullptr ? &lit : nullptr, completion, 0, 0);
}

void HideBuildBubble()
{
    Dialogs::HideSagePopover();
    // Dropped at once, so Current gives null even if the popover object lives on for a while.
    s_bubble = nullptr;
}

// ---- the build menu ----
BuildLogic* BuildUI::Logic() const { return reinterpret_cast<BuildLogic*>(buildLogic); }

// The list is made on first use and owned by this object through a raw pointer; OnDestroy frees
// it.
std::vector<std::string>& BuildUI::Types()
{
    if (m_itemTypesInCells == nullptr)
        m_itemTypesInCells = new std::vector<std::string>();
    return *m_itemTypesInCells;
}

const std::vector<std::string>& BuildUI::ItemTypesInCells() const
{
    // The const reader cannot create the list, so before the first fill it returns this shared
    // empty one, keeping the reference valid.
    static const std::vector<std::string> none;
    return m_itemTypesInCells ? *m_itemTypesInCells : none;
}

void BuildUI::Start()
{
    // If a prefab does not load, its field stays null and FillTable logs an error instead of
    // building cells.
    itemMenuCellPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString(BuildPrefabs::kItemCell));
    itemMenuFolderCellPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString(BuildPrefabs::kFolderCell));
}

void BuildUI::OnDestroy()
{
    delete m_itemTypesInCells;
    // Cleared so that a later ItemTypesInCells returns the empty list rather than freed memory,
    // and a second delete does nothing.
    m_itemTypesInCells = nullptr;
}

void BuildUI::UpdateCostCoroutine(float delay) { StartCoroutine(UpdateCostAfterDelay(delay)); }

Script::Generator BuildUI::UpdateCostAfterDelay(float delay)
{
    co_yield ZE::WaitForSeconds::New(delay);
    // The cost is read after the wait, not when the update was asked for, so overlapping requests
    // all show the value current when they end.
    UpdateCostNow();
}

void BuildUI::UpdateCostNow()
{
    Maze* maze = LogicAlive(Logic()) ? Logic()->GetMaze() : nullptr;
    if (maze == nullptr || costText == nullptr)
        return;
    SetLabel(costText, Script::NewString(std::to_string(maze->cost).c_str()));
    // Red only when the cost exceeds the player's money: with 50 coins, a cost of 50 is green and
    // 51 is red.
    SetLabelColor(costText, maze->cost > PlayerRecord::money ? ZE::Color(1, 0, 0, 1) : ZE::Color(0, 1, 0, 1));
}

int32_t BuildUI::CellCount() const
{
    return ObjectAlive(reinterpret_cast<ZE::Object*>(itemMenuTable)) ? itemMenuTable->CellCount() : 0;
}

ZE::GameObject* BuildUI::Cell(int32_t index) const
{
    // This also covers a missing table: CellCount is then 0, so no index passes and the table is
    // not touched.
    if (index < 0 || index >= CellCount())
        return nullptr;
    return itemMenuTable->CellAt(index);
}

void BuildUI::ShowItemMenu()
{
    MakeItemFolderCells(Data::GetItemsDataOrdered());
    // Null stands for the top level, where ItemMenuBack has nowhere to go.
    currentItemFolder = nullptr;
    SetPanelHidden(itemMenuDimmer, false);
    SetPanelHidden(itemMenu, false);
    SetPanelHidden(addItemButton, true);
    SetPanelHidden(pauseButton, true);
}

void BuildUI::HideItemMenu()
{
    SetPanelHidden(itemMenuBackButton, true);
    SetPanelHidden(itemMenuDimmer, true);
    SetPanelHidden(itemMenu, true);
    // A button whose tutorial step has not been reached must stay hidden, so closing the menu does
    // not simply undo ShowItemMenu.
    if (BuildPrefs::IsSet(BuildPrefs::kBuildTutorialDone))
        SetPanelHidden(addItemButton, false);
    if (BuildPrefs::IsSet(BuildPrefs::kPauseTutorialDone))
        SetPanelHidden(pauseButton, false);
    StartCoroutine(EmptyTableAfterDelay());
}

Script::Generator BuildUI::EmptyTableAfterDelay()
{
    co_yield ZE::WaitForSeconds::New(0.9f);
    // The menu may have been opened and refilled during the wait; without the hidden test this
    // would empty it in front of the player.
    if (PanelHidden(itemMenu) && ObjectAlive(reinterpret_cast<ZE::Object*>(itemMenuTable)))
        itemMenuTable->EmptyTable();
}

void BuildUI::DrillDownItemMenu(const std::string& type)
{
    currentItemFolder = Script::NewString(type.c_str());
    MakeItemCells(Data::GetFolderItemsDataOrdered(type));
    SetPanelHidden(itemMenuBackButton, false);
}

void BuildUI::ItemMenuBack()
{
    if (currentItemFolder == nullptr)
        return;
    // Going back moves up one level at a time. If folder B lies in A and A in the root, the first
    // call shows A's contents and makes A current; the second shows the top level and hides the
    // back button. A folder with no known parent leaves the menu as it is.
    const std::string parent = Data::GetItemContainingFolder(Utf8(currentItemFolder));
    if (parent.empty())
        return;
    if (parent == "root" || parent == "rootFolder")
    {
        MakeItemFolderCells(Data::GetItemsDataOrdered());
        currentItemFolder = nullptr;
        SetPanelHidden(itemMenuBackButton, true);
    }
    else
    {
        MakeItemCells(Data::GetFolderItemsDataOrdered(parent));
        currentItemFolder = Script::NewString(parent.c_str());
    }
}

void BuildUI::MakeItemFolderCells(const std::vector<DictPtr>& entries) { FillTable(entries, true); }
void BuildUI::MakeItemCells(const std::vector<DictPtr>& entries) { FillTable(entries, false); }

void BuildUI::FillTable(const std::vector<DictPtr>& entries, bool folders)
{
    ZE::GameObject* prefab = folders ? itemMenuFolderCellPrefab : itemMenuCellPrefab;
    if (prefab == nullptr || !ObjectAlive(reinterpret_cast<ZE::Object*>(itemMenuTable)))
    {
        ZANTH_LOG_ERROR("The item menu has no cell prefab or table.");
        return;
    }
    itemMenuTable->EmptyTable();
    // The table and the key list are cleared together and grow together below, one entry per cell,
    // so cell i always belongs to key i.
    Types().clear();
    itemMenuTable->columns = folders ? 2 : 1;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const std::string type = TextOf(entries[i], "key");
        // This may be null for an unknown key. The cell is still made, with a blank title, so the
        // indices stay in step.
        DictPtr data = Data::GetItemOrFolderData(type);
        auto* cell = ZE::Object::Instantiate<ZE::GameObject>(prefab);
        cell->SetActive(true);
        SetThumb(ChildNamed(cell, SceneParts::kCellThumb), type);
        SetChildLabel(cell, SceneParts::kCellTitle, TextOf(data, "displayName"));
        // Folder cells always get their description written, blank if there is none; an item cell
        // without one keeps the prefab's own text.
        if (folders || (data && data->Contains("description")))
            SetChildLabel(cell, BuildParts::kCellDescription, TextOf(data, "description"));
        if (!folders)
        {
            DictPtr itemData = Data::GetItemData(type);
            // An item without data or without a cost shows 0.
            const GSValue* itemCost = itemData ? itemData->Find("cost") : nullptr;
            SetChildLabel(cell, BuildParts::kCellCost, std::to_string(itemCost ? Useful::ObjectToInt(*itemCost) : 0));
        }
        if (ZE::GameObject* buttonObject = ChildNamed(cell, SceneParts::kCellButton))
            if (auto* indexed = buttonObject->GetComponent<Corlith::IndexedButton>())
            {
                // The last argument matches the parameter count of the named method, here the
                // string and the index.
                indexed->handler = MakeHandler<ButtonHandler>(this, "IndexedButton", 2);
                indexed->index = int32_t(i);
            }
        itemMenuTable->AddCell(cell);
        Types().push_back(type);
    }
}

void BuildUI::IndexedButton(System::String*, int32_t index)
{
    MainAudio::PlaySound("click");
    if (index < 0 || std::size_t(index) >= Types().size())
        return;
    // Copied on purpose: opening a folder clears the key list while this key is still in use, and
    // a reference into the list would dangle.
    const std::string key = Types()[std::size_t(index)];
    DictPtr data = Data::GetItemOrFolderData(key);
    if (!data)
        return;
    // The catalogue's names: `initialState`, `random` and `parent` mark items, `folder` folders.
    if (data->Contains("initialState") || data->Contains("random") || data->Contains("parent"))
    {
        // Must come before PlaceItem: hiding the menu can bring back the add-item and pause
        // buttons, which PlaceItem then hides for as long as the item is being placed.
        HideItemMenu();
        PlaceItem(key);
    }
    else if (data->Contains("folder"))
        DrillDownItemMenu(key);
}

void BuildUI::PlaceItem(const std::string& type)
{
    placingItem = true;
    if (LogicAlive(Logic()))
    {
        // The type and its floor tile flag describe the same item and have to change together.
        Logic()->SetSelectedType(type);
        Logic()->selectedTypeIsFloortile = Data::GetItemIsFloortile(type);
    }
    SetPanelHidden(addItemButton, true);
    SetPanelHidden(pauseButton, true);
    if (ObjectAlive(placeItemButton))
    {
        SetThumb(ChildNamed(placeItemButton, SceneParts::kCellThumb), type);
        SetChildLabel(placeItemButton, SceneParts::kCellTitle, TextOf(Data::GetItemOrFolderData(type), "displayName"));
    }
    SetPanelHidden(placeItemButton, false);
    SetPanelHidden(placeItemDimmer, false);
}

void BuildUI::FinishedPlacingItem()
{
    // Ends what PlaceItem began. The type selected in BuildLogic is left as it is.
    placingItem = false;
    if (BuildPrefs::IsSet(BuildPrefs::kBuildTutorialDone))
        SetPanelHidden(addItemButton, false);
    if (BuildPrefs::IsSet(BuildPrefs::kPauseTutorialDone))
        SetPanelHidden(pauseButton, false);
    SetPanelHidden(placeItemButton, true);
    SetPanelHidden(placeItemDimmer, true);
}

void BuildUI::ShowPauseMenu()
{
    // Both buttons stay hidden until one of the completions calls ShowEditingUIBits.
    SetPanelHidden(addItemButton, true);
    SetPanelHidden(pauseButton, true);
    Maze* maze = LogicAlive(Logic()) ? Logic()->GetMaze() : nullptr;
    Dialogs::MultiButtonDialog(maze ? maze->title : std::string(), kPauseCaptions,
                               MakeHandler<IndexedDialogHandler>(this, "PauseCompletion", 1), {}, false);
}

void BuildUI::PauseCompletion(int32_t index)
{
    // The index is the position in kPauseCaptions, so the captions and the kPause constants must
    // keep the same order.
    switch (index)
    {
    case kPauseRename:
        Dialogs::InputDialog(kRenameTitle, kRenameMessage, 16, MakeHandler<TextDialogHandler>(this, "NameChangeCompletion", 1),
                             true);
        // Renaming brings the buttons back without waiting for the typed answer; the new layout
        // and publish questions bring them back only once answered with a refusal.
        ShowEditingUIBits();
        break;
    case kPauseNewLayout:
        Dialogs::Dialog(kPauseCaptions[kPauseNewLayout], kNewLayoutMessage, kNo, kYes,
                        MakeHandler<IndexedDialogHandler>(this, "AutopatternQuestionCompletion", 1));
        break;
    case kPauseTest:
        if (LogicAlive(Logic()))
            Logic()->SaveMaze(int32_t(SaveKind::Test));
        break;
    case kPausePublish:
        Dialogs::Dialog(kPublishTitle, kPublishMessage, kNo, kYes,
                        MakeHandler<IndexedDialogHandler>(this, "PublishQuestionCompletion", 1));
        break;
    case kPauseSaveAndQuit:
        if (LogicAlive(Logic()))
            Logic()->SaveFromPauseMenuQuit();
        break;
    default:
        ShowEditingUIBits();
        break;
    }
}

void BuildUI::NameChangeCompletion(System::String* newName)
{
    const std::string name = Utf8(newName);
    Maze* maze = LogicAlive(Logic()) ? Logic()->GetMaze() : nullptr;
    // An empty name keeps the old title and schedules no save.
    if (!name.empty() && maze != nullptr)
    {
        maze->title = name;
        Logic()->UnsavedChange();
        Logic()->BackgroundSaveWithDelay(1.1f);
    }
    ShowEditingUIBits();
}

void BuildUI::AutopatternQuestionCompletion(int32_t index)
{
    Maze* maze = LogicAlive(Logic()) ? Logic()->GetMaze() : nullptr;
    // The dialog was given No and then Yes, so index 1 is Yes.
    if (index == 1 && maze != nullptr)
    {
        // The new dictionary takes over the size, theme, title and id of the present maze. It is
        // stored before the transition so that it is in place when the Build scene loads again.
        PlayerRecord::currentMaze = MazeSerialization::NewMazeDictionary(maze->gridWidth, maze->gridHeight, maze->theme,
                                                                      &maze->title, &maze->mazeId, true);
        SceneManager::Transition(kNewLayoutLabel, "Build");
        // The scene is being left, so the editing buttons stay hidden.
        return;
    }
    ShowEditingUIBits();
}

void BuildUI::PublishQuestionCompletion(int32_t index)
{
    if (index == 1 && LogicAlive(Logic()))
        Logic()->SaveMaze(int32_t(SaveKind::Publish));
    else
        ShowEditingUIBits();
}

void BuildUI::ShowEditingUIBits()
{
    // This only reveals and never hides, so it can be called repeatedly. The three preferences are
    // tested separately, which lets the tutorials call it after each step to bring in just what
    // has been unlocked.
    if (BuildPrefs::IsSet(BuildPrefs::kBuildTutorialDone))
        SetPanelHidden(addItemButton, false);
    if (BuildPrefs::IsSet(BuildPrefs::kItemTutorialDone))
    {
        SetPanelHidden(cost, false);
        SetPanelHidden(costLabel, false);
    }
    if (BuildPrefs::IsSet(BuildPrefs::kPauseTutorialDone))
        SetPanelHidden(pauseButton, false);
}

// ---- registration ----
ZANTH_REGISTER(BuildUI)
{
    c.Name("Corlith", "BuildUI").Parent<ZE::ScriptBehaviour>();
    // The list of type keys is not among the registered fields: it is plain C++ memory, which is
    // why OnDestroy deletes it by hand.
    ZANTH_FIELD(buildLogic);
    ZANTH_FIELD(itemMenuCellPrefab);
    ZANTH_FIELD(itemMenuFolderCellPrefab);
    ZANTH_FIELD(itemMenuTable);
    ZANTH_FIELD(cost);
    ZANTH_FIELD(costLabel);
    ZANTH_FIELD(itemMenu);
    ZANTH_FIELD(pauseButton);
    ZANTH_FIELD(addItemButton);
    ZANTH_FIELD(itemMenuDimmer);
    ZANTH_FIELD(itemMenuBackButton);
    ZANTH_FIELD(placeItemDimmer);
    ZANTH_FIELD(placeItemButton);
    ZANTH_FIELD(costText);
    ZANTH_FIELD(placingItem);
    ZANTH_FIELD(currentItemFolder);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(OnDestroy);
    // This method and the four completions below are passed to MakeHandler as strings, so renaming
    // one means changing its string too.
    ZANTH_METHOD(IndexedButton);
    ZANTH_METHOD(PauseCompletion);
    ZANTH_METHOD(NameChangeCompletion);
    ZANTH_METHOD(AutopatternQuestionCompletion);
    ZANTH_METHOD(PublishQuestionCompletion);
    ZANTH_METHOD(ShowEditingUIBits);
}
} // namespace Corlith
