/*
 * Builds the prefab for one prize in the grid, layering a plate, a picture, a name and a
 * see-through button over them.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

ZE::GameObject* BuildItemCell()
{
    // a prize of the prize screen, three to a row: the picture over its name, the whole cell the button
    ZE::GameObject* root = NewPrefabRoot("ItemCell");
    root->AddComponent<ZE::RectTransform>();
    CellPlate(root, 180, 210, kCellColor);
    root->AddComponent<RectTransformDynamics>();
    ZE::UI::Image* thumb = ImagePart(SceneParts::kCellThumb, root);
    // The picture spans -48 to 92 and the name below it -101 to -51, which leaves 3 units between
    // them inside a cell that reaches 105 each way.
    Place(thumb->get_gameObject(), kMiddle, 0, 22, 140, 140);
    PlacedLabel(SceneParts::kCellTitle, root, kMiddle, 0, -76, 170, 50, 22, nullptr)->GetComponent<GlyphKit::GlyphTextUI>()->set_enableWordWrapping(true);
    ZE::GameObject* button = NewUIObject(SceneParts::kCellButton, root);
    Fill(button);
    // Alpha 0 keeps the picture and name visible through the button, which covers the whole cell.
    Paint(button, ZE::Color(1, 1, 1, 0));
    button->AddComponent<ZE::UI::Button>();
    AddIndexedButton(button);
    return root;
}
} // namespace Content
} // namespace Corlith
