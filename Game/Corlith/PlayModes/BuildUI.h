#pragma once

// The build screen's controls beside the maze: the add-item button and the item menu browsing the
// catalogue by folders, placing mode with its place button, the cost display and the pause menu
// (rename, new layout, test, publish, save and quit). Every panel and button slides through its
// RectTransformDynamics: to show one clears `hidden`, to hide one sets it.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
struct BuildLogic;
struct Table;

// The resource names of the menu's cell prefabs.
namespace BuildPrefabs
{
constexpr const char* kItemCell = "ItemMenuCell";
constexpr const char* kFolderCell = "ItemMenuFolderCell";
} // namespace BuildPrefabs

// The parts of an item menu cell the build screen fills, beside the shared cell parts.
namespace BuildParts
{
constexpr const char* kCellDescription = "Description";
constexpr const char* kCellCost = "Cost";
// The captions of the add-item and pause buttons, which the guide's bubbles name.
constexpr const char* kAddItemCaption = "Add";
constexpr const char* kPauseCaption = "Menu";
} // namespace BuildParts

// The captions of the pause menu, in button order.
constexpr int32_t kPauseRename = 0, kPauseNewLayout = 1, kPauseTest = 2, kPausePublish = 3, kPauseSaveAndQuit = 4;

struct BuildUI : ZanthEngine::ScriptBehaviour
{
    // The controller (a BuildLogic; typed by its base because the two classes refer to each other).
    ZanthEngine::ScriptBehaviour* buildLogic;
    BuildLogic* Logic() const;
    ZanthEngine::GameObject* itemMenuCellPrefab;
    ZanthEngine::GameObject* itemMenuFolderCellPrefab;
    Table* itemMenuTable;
    ZanthEngine::GameObject* cost;
    ZanthEngine::GameObject* costLabel;
    ZanthEngine::GameObject* itemMenu;
    ZanthEngine::GameObject* pauseButton;
    ZanthEngine::GameObject* addItemButton;
    ZanthEngine::GameObject* itemMenuDimmer;
    ZanthEngine::GameObject* itemMenuBackButton;
    ZanthEngine::GameObject* placeItemDimmer;
    ZanthEngine::GameObject* placeItemButton;
    ZanthEngine::GameObject* costText;
    bool placingItem;
    System::String* currentItemFolder;

    void Start();
    void OnDestroy();
    void UpdateCostCoroutine(float delay);
    Script::Generator UpdateCostAfterDelay(float delay);
    void UpdateCostNow();
    void ShowItemMenu();
    void HideItemMenu();
    Script::Generator EmptyTableAfterDelay();
    void DrillDownItemMenu(const std::string& type);
    void ItemMenuBack();
    void MakeItemFolderCells(const std::vector<DictPtr>& entries);
    void MakeItemCells(const std::vector<DictPtr>& entries);
    void IndexedButton(System::String* type, int32_t index);
    void PlaceItem(const std::string& type);
    void FinishedPlacingItem();
    void ShowPauseMenu();
    void PauseCompletion(int32_t index);
    void NameChangeCompletion(System::String* newName);
    void AutopatternQuestionCompletion(int32_t index);
    void PublishQuestionCompletion(int32_t index);
    void ShowEditingUIBits();

    // The catalogue key of each cell, in table order.
    const std::vector<std::string>& ItemTypesInCells() const;
    // The cells now in the table.
    int32_t CellCount() const;
    ZanthEngine::GameObject* Cell(int32_t index) const;

    ZANTH_MANAGED_CLASS(BuildUI);

private:
    std::vector<std::string>* m_itemTypesInCells;
    std::vector<std::string>& Types();
    void FillTable(const std::vector<DictPtr>& entries, bool folders);
};

// Shows or hides a panel through its dynamics (nothing for a missing one).
void SetPanelHidden(ZanthEngine::GameObject* panel, bool hidden);
bool PanelHidden(ZanthEngine::GameObject* panel);

// The player preferences of the build tutorials (1 when done).
namespace BuildPrefs
{
constexpr const char* kBuildTutorialDone = "buildTutorialDone";
constexpr const char* kItemTutorialDone = "itemTutorialDone";
constexpr const char* kPauseTutorialDone = "pauseTutorialDone";
bool IsSet(const char* key);
void Set(const char* key);
} // namespace BuildPrefs

// The guide's bubbles of the tutorials (the guide's popover with the dimmer on, bubble type 0, no
// offset); the completion (may be null) runs when its button is pressed. The texts shown, newest
// last, are kept for the tests.
struct DialogHandler;
// pointsAt: the control the bubble is about, lit through the shade and pressable under it (or null).
void ShowBuildBubble(const std::string& text, const std::string& buttonText, DialogHandler* completion,
                     ZanthEngine::GameObject* pointsAt = nullptr);
void HideBuildBubble();
struct BuildBubbles
{
    static inline std::vector<std::string> shown;
    static ZanthEngine::GameObject* Current();
};
} // namespace Corlith
