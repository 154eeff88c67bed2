#include "Game/Corlith/Content/GameUIPrefabs.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/SagePopover.h"
#include "Game/Corlith/Services/ShopAndMissions.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/Array.h"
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

ZE::GameObject* BuildLoadingCell()
{
    ZE::GameObject* root = NewPrefabRoot("LoadingCell");
    Script::As<ZE::RectTransform>(root->AddComponent<ZE::RectTransform>())->set_sizeDelta(ZE::Vector2(300, 60));
    Sliding(root, true);
    NewLabelObject("LabelText", root);
    return root;
}

ZE::GameObject* BuildMessageCell()
{
    ZE::GameObject* root = NewPrefabRoot("MessageCell");
    Script::As<ZE::RectTransform>(root->AddComponent<ZE::RectTransform>())->set_sizeDelta(ZE::Vector2(300, 80));
    Sliding(root, true);
    NotificationCell* cell = root->AddComponent<NotificationCell>();
    cell->titleText = NewLabelObject("TitleText", root)->GetComponent<GlyphKit::GlyphTextUI>();
    cell->dateText = NewLabelObject("DateText", root)->GetComponent<GlyphKit::GlyphTextUI>();
    cell->messageText = NewLabelObject("MessageText", root)->GetComponent<GlyphKit::GlyphTextUI>();
    ZE::GameObject* button = Button("ActionButton", root);
    cell->buttonImage = button->AddComponent<ZE::UI::Image>();
    cell->button = button->AddComponent<IndexedButton>();
    cell->buttonText = NewLabelObject("ButtonText", button)->GetComponent<GlyphKit::GlyphTextUI>();
    return root;
}

ZE::GameObject* BuildMessageInbox()
{
    ZE::GameObject* root = NewPrefabRoot("MessageInbox");
    Script::As<ZE::RectTransform>(root->AddComponent<ZE::RectTransform>())->set_sizeDelta(ZE::Vector2(320, 200));
    NotificationCentral* bar = root->AddComponent<NotificationCentral>();
    Button("BarButton", root);
    ZE::GameObject* badge = NewUIObject("InboxBadge", root);
    bar->badge = Sliding(badge, true);
    bar->badge->hidden = true;
    bar->unreadLabel = NewLabelObject("UnreadLabel", badge)->GetComponent<GlyphKit::GlyphTextUI>();
    ZE::GameObject* view = NewUIObject("MessageList", root);
    Script::As<ZE::RectTransform>(view->get_transform())->set_sizeDelta(ZE::Vector2(320, 160));
    ZE::GameObject* content = NewUIObject("Content", view);
    Script::As<ZE::RectTransform>(content->get_transform())->set_sizeDelta(ZE::Vector2(320, 0));
    auto* scroll = view->AddComponent<ZE::UI::ScrollRect>();
    scroll->m_Content = Script::As<ZE::RectTransform>(content->get_transform());
    scroll->m_Horizontal = false;
    scroll->m_Vertical = true;
    bar->scrollRect = scroll;
    bar->table = view->AddComponent<Table>();
    bar->table->contentPanel = content;
    return root;
}

ZE::GameObject* BuildSageLarge() { return Sage(DialogPrefabs::kSageLarge, ZE::Vector2(300, 160)); }
ZE::GameObject* BuildSageSmall() { return Sage(DialogPrefabs::kSageSmall, ZE::Vector2(200, 90)); }
} // namespace Content
} // namespace Corlith
