#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/PlayModes/BuildUI.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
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
    ZE::GameObject* button = NewUIObject(SceneParts::kCellButton, root);
    Fill(button);
    Paint(button, ZE::Color(1, 1, 1, 0.05f));
    button->AddComponent<ZE::UI::Button>();
    AddIndexedButton(button);
    if (item)
    {
        SquareImage(SceneParts::kCellThumb, root, kMiddle, -210, 0, 110);
        CellLabel(SceneParts::kCellTitle, root, 10, 28, 300, 50, 32, false);
        CellLabel(BuildParts::kCellDescription, root, 10, -28, 300, 60, 22, false)
            ->GetComponent<GlyphKit::GlyphTextUI>()
            ->set_enableWordWrapping(true);
        CellLabel(BuildParts::kCellCost, root, 220, 0, 100, 60, 30, true);
    }
    else
    {
        SquareImage(SceneParts::kCellThumb, root, kMiddle, 0, 40, 130);
        CellLabel(SceneParts::kCellTitle, root, 0, -60, 230, 44, 30, true);
        CellLabel(BuildParts::kCellDescription, root, 0, -98, 230, 44, 18, true)->GetComponent<GlyphKit::GlyphTextUI>()->set_enableWordWrapping(true);
    }
    return root;
}
} // namespace

ZE::GameObject* BuildItemMenuCell() { return Cell(BuildPrefabs::kItemCell, true); }

ZE::GameObject* BuildItemMenuFolderCell() { return Cell(BuildPrefabs::kFolderCell, false); }
} // namespace Content
} // namespace Corlith
