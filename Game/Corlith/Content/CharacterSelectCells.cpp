/*
 * Builds the bare picture cell that the character screen loads once and uses for both its head
 * strips and its body strips.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/CharacterSelectParts.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

ZE::GameObject* BuildCharacterCell()
{
    ZE::GameObject* root = NewPrefabRoot(CharacterSelectParts::kCharacterCell);
    // A new prefab root has no rect, so this goes on before Place gives it an anchor and a size.
    root->AddComponent<ZE::RectTransform>();
    // a page of its strip, placed from the strip content's left edge
    Place(root, Anchor{0, 0.5f}, 0, 0, 180, 180);
    root->AddComponent<ZE::CanvasRenderer>();
    // No sprite is set, since the same cell has to serve a head or a body.
    root->AddComponent<ZE::UI::Image>();
    root->AddComponent<RectTransformDynamics>();
    return root;
}
} // namespace Content
} // namespace Corlith
