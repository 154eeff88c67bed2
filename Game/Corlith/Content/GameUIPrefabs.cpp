#include "Game/Corlith/Content/GameUIPrefabs.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SagePopover.h"
#include "Game/Corlith/Services/ShopAndMissions.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/Array.h"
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
namespace
{
// A popover: the shade stretched over the whole canvas, the figure, the bubble with the text and the
// OK button; the root and the animated parts destroy themselves when hidden.
ZE::GameObject* Sage(const char* name, ZE::Vector2 bubbleSize)
{
    ZE::GameObject* root = Root(name);
    root->AddComponent<SagePopover>();
    ZE::GameObject* shade = NewUIObject("SageShade", root);
    auto* rect = Script::As<ZE::RectTransform>(shade->get_transform());
    rect->set_anchorMin(ZE::Vector2(0, 0));
    rect->set_anchorMax(ZE::Vector2(1, 1));
    rect->set_sizeDelta(ZE::Vector2(2000, 2000));
    shade->AddComponent<ZE::CanvasRenderer>();
    shade->AddComponent<ZE::UI::Image>()->set_color(ZE::Color(0, 0, 0, 0.6f));
    Sliding(shade, true)->destroyWhenHidden = true;
    Sliding(NewUIObject("SageFigure", root), true)->destroyWhenHidden = true;
    ZE::GameObject* bubble = NewUIObject("SageBubble", root);
    Script::As<ZE::RectTransform>(bubble->get_transform())->set_sizeDelta(bubbleSize);
    Sliding(bubble, true)->destroyWhenHidden = true;
    NewLabelObject("SageText", root);
    Button("SageButton", root);
    NewLabelObject("SageButtonLabel", root);
    return root;
}
} // namespace

ZE::GameObject* BuildSageLarge() { return Sage(DialogPrefabs::kSageLarge, ZE::Vector2(300, 160)); }
ZE::GameObject* BuildSageSmall() { return Sage(DialogPrefabs::kSageSmall, ZE::Vector2(200, 90)); }
} // namespace Content
} // namespace Corlith
