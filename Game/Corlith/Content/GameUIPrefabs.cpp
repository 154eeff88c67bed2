#include "Game/Corlith/Content/GameUIPrefabs.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/ShopAndMissions.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/Array.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
RectTransformDynamics* Sliding(ZE::GameObject* part, bool startHidden)
{
    auto* dynamics = part->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = startHidden;
    dynamics->fade = true;
    return dynamics;
}

ZE::GameObject* Root(const char* name)
{
    ZE::GameObject* root = NewPrefabRoot(name);
    root->AddComponent<ZE::RectTransform>();
    Sliding(root, true)->destroyWhenHidden = true;
    return root;
}

ZE::GameObject* Button(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* button = NewUIObject(name, parent);
    button->AddComponent<ZE::CanvasRenderer>();
    button->AddComponent<ZE::UI::Button>();
    return button;
}
} // namespace

ZE::GameObject* BuildShopDialog()
{
    ZE::GameObject* root = Root(DialogPrefabs::kShop);
    root->AddComponent<Shop>();
    Sliding(NewUIObject("ShopBackground", root), true);
    ZE::GameObject* panel = NewUIObject("ShopPanel", root);
    Sliding(panel, true);
    Button("AdButton", panel);
    Button("CloseButton", panel);
    // kept hidden until the shop shows them in cheat mode
    for (const char* cheat : {"CheatButtonA", "CheatButtonB"})
        Sliding(Button(cheat, panel), true)->hidden = true;
    return root;
}

ZE::GameObject* BuildMissionsDialog()
{
    ZE::GameObject* root = Root(DialogPrefabs::kMissions);
    Missions* missions = root->AddComponent<Missions>();
    Sliding(NewUIObject("MissionsBackground", root), true);
    ZE::GameObject* panel = NewUIObject("MissionsPanel", root);
    Sliding(panel, true);
    missions->title = NewLabelObject("TitleLabel", panel)->GetComponent<GlyphKit::GlyphTextUI>();
    missions->subTitle = NewLabelObject("SubTitleLabel", panel)->GetComponent<GlyphKit::GlyphTextUI>();
    missions->missionCells = Script::NewArray<ZE::GameObject*>(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        ZE::GameObject* cell = NewUIObject(("MissionCell" + std::to_string(i + 1)).c_str(), panel);
        NewLabelObject("Label", cell);
        NewLabelObject("SubLabel", cell);
        Sliding(NewUIObject("Tick", cell), true);
        missions->missionCells->At<ZE::GameObject*>(i) = cell;
        Button(("CheatButton" + std::to_string(i + 1)).c_str(), cell);
    }
    Button("CloseButton", panel);
    return root;
}
} // namespace Content
} // namespace Corlith
