/*
 * Builds the shop and missions dialogs, the guide popovers, the message inbox with its cells, and
 * the atlas recipe. Dialogs and popovers start from Root, which leaves them inactive, hidden at
 * the start and destroyed once hidden; inbox cells use plain prefab roots and lack that last rule.
 * The inbox is put together in one place and reached two ways, as a prefab or as a bar inside a
 * screen's canvas. Parts are tied to their behaviours either by pointers stored in fields or by
 * child names from shared constants, so those names matter as much as the fields.
 */
#include "Game/Corlith/Content/GameUIPrefabs.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/SagePopover.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/ShopAndMissions.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/Array.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UIApi.h"

#include <string>
#include <utility>

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
// Fading is switched on here for each part; the component is returned so that a caller can go on
// to set destroyWhenHidden or hidden.
RectTransformDynamics* Sliding(ZE::GameObject* part, bool startHidden)
{
    auto* dynamics = part->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = startHidden;
    dynamics->fade = true;
    return dynamics;
}

// Because the root destroys itself when hidden, a closed dialog or popover can't be shown again: a
// new copy has to be made from the prefab.
ZE::GameObject* Root(const char* name)
{
    ZE::GameObject* root = NewPrefabRoot(name);
    root->AddComponent<ZE::RectTransform>();
    Sliding(root, true)->destroyWhenHidden = true;
    return root;
}

// It has no graphic yet, and without one a button receives no taps. Callers must therefore Paint
// it, even if only with a transparent colour.
ZE::GameObject* Button(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* button = NewUIObject(name, parent);
    button->AddComponent<ZE::CanvasRenderer>();
    button->AddComponent<ZE::UI::Button>();
    return button;
}
} // namespace

namespace
{
// A dialog of its own behaviour over the whole screen: the shade (which stops taps meant for the
// screen behind) and the panel in the middle, each sliding in.
ZE::GameObject* OwnDialogPanel(ZE::GameObject* root, const char* background, const char* panelName, float height)
{
    Fill(root);
    ZE::GameObject* shade = NewUIObject(background, root);
    Fill(shade);
    Paint(shade, kShadeColor);
    Sliding(shade, true);
    // The panel is made after the shade so that it draws above it and gets taps first. In the
    // other order the shade would dim the panel and swallow the taps on its buttons.
    ZE::GameObject* panel = NewUIObject(panelName, root);
    Place(panel, kMiddle, 0, 0, 580, height);
    Paint(panel, kPanelColor);
    Sliding(panel, true);
    return panel;
}

// The height is measured from the panel's middle. In the shop, -175 puts the button's lower edge
// at -215 in a panel that ends at -260; in the missions dialog, -280 gives -320 in one that ends
// at -350. No click is stored here, so the response has to be attached at run time.
ZE::GameObject* CloseButton(ZE::GameObject* panel, float y)
{
    ZE::GameObject* close = Button(ShopParts::kCloseButton, panel);
    Place(close, kMiddle, 0, y, 260, 80);
    Paint(close, kButtonColor);
    Fill(PlacedLabel("Label", close, kMiddle, 0, 0, 260, 80, 32, "Close"));
    return close;
}
} // namespace

ZE::GameObject* BuildShopDialog()
{
    ZE::GameObject* root = Root(DialogPrefabs::kShop);
    // Unlike Missions below, Shop is given no pointers here, so the child names are its link to
    // the parts.
    root->AddComponent<Shop>();
    ZE::GameObject* panel = OwnDialogPanel(root, ShopParts::kShopBackground, ShopParts::kShopPanel, 520);
    PlacedLabel("TitleLabel", panel, kMiddle, 0, 200, 540, 60, 40, "More coins");
    PlacedLabel("MessageLabel", panel, kMiddle, 0, 105, 500, 110, 28, "Watch a short video and earn coins for your purse.")
        ->GetComponent<GlyphKit::GlyphTextUI>()
        ->set_enableWordWrapping(true);
    ZE::GameObject* ad = Button(ShopParts::kAdButton, panel);
    Place(ad, kMiddle, 0, -25, 420, 100);
    Paint(ad, kOkColor);
    Fill(PlacedLabel("Label", ad, kMiddle, 0, 0, 420, 100, 36, "Watch a video"));
    CloseButton(panel, -175);
    // kept hidden until the shop shows them in cheat mode: plus and minus in the panel's lower corners
    float x = -230;
    // The sign of x flips after each turn, so the first button lands at -230 and the second at
    // 230. At 90 wide they keep clear of the close button, which covers -130 to 130 at the same
    // height.
    for (auto [cheat, caption] : {std::pair{ShopParts::kCheatButtonA, "+100"}, std::pair{ShopParts::kCheatButtonB, "0"}})
    {
        ZE::GameObject* button = Button(cheat, panel);
        Place(button, kMiddle, x, -175, 90, 70);
        Paint(button, kBarColor);
        Fill(PlacedLabel("Label", button, kMiddle, 0, 0, 90, 70, 26, caption));
        Sliding(button, true)->hidden = true;
        x = -x;
    }
    return root;
}

ZE::GameObject* BuildMissionsDialog()
{
    ZE::GameObject* root = Root(DialogPrefabs::kMissions);
    Missions* missions = root->AddComponent<Missions>();
    ZE::GameObject* panel = OwnDialogPanel(root, ShopParts::kMissionsBackground, ShopParts::kMissionsPanel, 700);
    missions->title = PlacedLabel("TitleLabel", panel, kMiddle, 0, 300, 540, 60, 40, nullptr)->GetComponent<GlyphKit::GlyphTextUI>();
    missions->subTitle =
        PlacedLabel("SubTitleLabel", panel, kMiddle, 0, 245, 540, 44, 26, nullptr)->GetComponent<GlyphKit::GlyphTextUI>();
    // The length has to match the loop below, which fills each slot. A fourth mission would need
    // both changed and a taller panel as well.
    missions->missionCells = Script::NewArray<ZE::GameObject*>(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        // the mission's words over the level line, the tick on the right when it is done
        ZE::GameObject* cell = NewUIObject(("MissionCell" + std::to_string(i + 1)).c_str(), panel);
        // The cells are centred at 150, 10 and -130. With a height of 126 that leaves gaps of 14,
        // and the last one ends at -193, above the close button's top edge at -240.
        Place(cell, kMiddle, 0, 150 - 140 * float(i), 540, 126);
        Paint(cell, kCellColor);
        // The words end at 180 and the tick begins at 193, so a long text wraps before it reaches
        // the tick.
        PlacedLabel("Label", cell, kMiddle, -40, 16, 440, 80, 26, nullptr, false)
            ->GetComponent<GlyphKit::GlyphTextUI>()
            ->set_enableWordWrapping(true);
        PlacedLabel(ShopParts::kMissionSubLabel, cell, kMiddle, -40, -40, 440, 34, 20, nullptr, false, ZE::Color(0.7f, 0.75f, 0.85f, 1));
        ZE::GameObject* tick = NewUIObject(ShopParts::kMissionTick, cell);
        Place(tick, kMiddle, 225, 0, 64, 64);
        Paint(tick, kOkColor);
        PlacedLabel("TickLabel", tick, kMiddle, 0, 0, 64, 64, 30, "OK");
        Sliding(tick, true);
        // The array holds the whole cell, not its labels, so the words, the level line and the
        // tick have to be found inside it by name.
        missions->missionCells->At<ZE::GameObject*>(i) = cell;
        // the cheat mode's completion: an unseen button over the tick's place, doing nothing otherwise
        ZE::GameObject* cheat = Button(("CheatButton" + std::to_string(i + 1)).c_str(), cell);
        Place(cheat, kMiddle, 225, 0, 64, 64);
        // Alpha 0 hides the image but it still catches taps. Being made after the tick, the button
        // also lies on top of it.
        Paint(cheat, ZE::Color(1, 1, 1, 0));
    }
    CloseButton(panel, -280);
    return root;
}
namespace
{
// A popover: the shade stretched over the whole canvas, the figure, the bubble with the text and the
// OK button; the root and the animated parts destroy themselves when hidden.
ZE::GameObject* Sage(const char* name, ZE::Vector2 bubbleSize)
{
    ZE::GameObject* root = Root(name);
    Fill(root);
    root->AddComponent<SagePopover>();
    ZE::GameObject* shade = NewUIObject(SageParts::kShade, root);
    // With the anchors at the parent's corners, sizeDelta is added to the parent's size, so 2000
    // carries the shade 1000 past each edge.
    auto* rect = Script::As<ZE::RectTransform>(shade->get_transform());
    rect->set_anchorMin(ZE::Vector2(0, 0));
    rect->set_anchorMax(ZE::Vector2(1, 1));
    rect->set_sizeDelta(ZE::Vector2(2000, 2000));
    shade->AddComponent<ZE::CanvasRenderer>();
    shade->AddComponent<ZE::UI::Image>()->set_color(ZE::Color(0, 0, 0, 0.6f));
    shade->AddComponent<SageShadeOpening>();
    // The shade, the figure and the bubble have their own dynamics, so each is hidden and
    // destroyed by itself as well as with the root.
    Sliding(shade, true)->destroyWhenHidden = true;
    // the guide sits at the bubble's lower left, the bubble holds the text and the button
    const float bubbleY = -120;
    ZE::GameObject* figure = NewUIObject(SageParts::kFigure, root);
    // For the large bubble of 520 by 280 this gives (-250, -310): just inside the left edge, and
    // 50 below the bubble's bottom at -260.
    Place(figure, kMiddle, -bubbleSize.x / 2 + 10, bubbleY - bubbleSize.y / 2 - 50, 90, 120);
    Paint(figure, kArrowColor);
    Sliding(figure, true)->destroyWhenHidden = true;
    ZE::GameObject* bubble = NewUIObject(SageParts::kBubble, root);
    Place(bubble, kMiddle, 0, bubbleY, bubbleSize.x, bubbleSize.y);
    Paint(bubble, ZE::Color(0.97f, 0.96f, 0.9f, 1));
    Sliding(bubble, true)->destroyWhenHidden = true;
    // The text hangs from the root, not the bubble, so its position includes bubbleY. Its lower
    // edge comes to 70 above the bubble's bottom, exactly the button's upper edge: in the large
    // popover both are at -190. Changing the 25, the 90 or the button's 40 breaks that fit.
    ZE::GameObject* text =
        PlacedLabel(SageParts::kText, root, kMiddle, 0, bubbleY + 25, bubbleSize.x - 40, bubbleSize.y - 90, 28, nullptr, true, kDarkText);
    text->GetComponent<GlyphKit::GlyphTextUI>()->set_enableWordWrapping(true);
    const float buttonY = bubbleY - bubbleSize.y / 2 + 40;
    ZE::GameObject* button = NewUIObject(SageParts::kButton, root);
    Place(button, kMiddle, bubbleSize.x / 2 - 110, buttonY, 180, 60);
    Paint(button, kOkColor);
    button->AddComponent<ZE::UI::Button>();
    // The caption is a sibling lying over the button, not a child of it. Without a group that lets
    // raycasts through, it would take the taps and the button would never be pressed.
    PlacedLabel(SageParts::kButtonLabel, root, kMiddle, bubbleSize.x / 2 - 110, buttonY, 180, 60, 28, nullptr)
        ->AddComponent<ZE::CanvasGroup>()
        ->set_blocksRaycasts(false);
    return root;
}
} // namespace

ZE::GameObject* BuildLoadingCell()
{
    ZE::GameObject* root = NewPrefabRoot(InboxParts::kLoadingCell);
    root->AddComponent<ZE::RectTransform>();
    CellPlate(root, kCellWidth, 110, kCellColor);
    // Sliding is used directly instead of through Root, so the cell starts hidden but isn't set to
    // destroy itself when it is hidden again.
    Sliding(root, true);
    PlacedLabel("LabelText", root, kMiddle, 0, 0, kCellWidth - 40, 90, 30, "Loading messages...");
    return root;
}

ZE::GameObject* BuildMessageCell()
{
    ZE::GameObject* root = NewPrefabRoot(InboxParts::kMessageCell);
    root->AddComponent<ZE::RectTransform>();
    CellPlate(root, kCellWidth, InboxLayout::kCellHeight, kCellColor);
    Sliding(root, true);
    // The cell's fields are filled below as the parts are made, so code that shows a message can
    // reach them without a search by name.
    NotificationCell* cell = root->AddComponent<NotificationCell>();
    const auto text = [&](const char* name, float x, float y, float width, float height, float size) {
        return PlacedLabel(name, root, kMiddle, x, y, width, height, size, nullptr, false)->GetComponent<GlyphKit::GlyphTextUI>();
    };
    // a name as long as the server keeps, of the widest letters, beside the longest age phrase
    cell->titleText = text("TitleText", -115, 42, 360, 44, 28);
    cell->dateText = text("DateText", 175, 42, 200, 36, 22);
    cell->messageText = text("MessageText", -90, -22, 400, 80, InboxLayout::kMessageTextSize);
    // a note runs over two or three lines beside the button
    cell->messageText->set_enableWordWrapping(true);
    ZE::GameObject* button = NewUIObject("ActionButton", root);
    Place(button, kMiddle, 210, -30, 160, 60);
    cell->buttonImage = Paint(button, kOkColor);
    // This must come before AddIndexedButton, which looks for the Button on the object and wires
    // its click.
    button->AddComponent<ZE::UI::Button>();
    cell->button = AddIndexedButton(button);
    ZE::GameObject* caption = NewLabelObject("ButtonText", button);
    Fill(caption);
    Caption(caption, 24);
    cell->buttonText = caption->GetComponent<GlyphKit::GlyphTextUI>();
    return root;
}

namespace
{
// The inbox bar's parts under its root: the tab with its button and unread badge over the message
// list. The bar is anchored at the bottom of the screen; closed, only the tab shows.
void InboxParts(ZE::GameObject* root)
{
    // With anchor and pivot both at the bottom centre, a y of 0 rests the bar's lower edge on the
    // screen's. Lowering it by kBarHeight less kTabHeight leaves just the tab in view.
    auto* rect = Script::As<ZE::RectTransform>(root->get_transform());
    rect->set_anchorMin(ZE::Vector2(0.5f, 0));
    rect->set_anchorMax(ZE::Vector2(0.5f, 0));
    rect->set_pivot(ZE::Vector2(0.5f, 0));
    rect->set_sizeDelta(ZE::Vector2(kLayoutWidth, InboxLayout::kBarHeight));
    // Made before the tab, because the tab's stored click needs this component as its target.
    NotificationCentral* bar = root->AddComponent<NotificationCentral>();
    Paint(root, kBarColor);
    ZE::GameObject* tab = PlacedButton("BarButton", root, kTop, 0, -InboxLayout::kTabHeight / 2, kLayoutWidth,
                                       InboxLayout::kTabHeight, kPanelColor, "Messages", bar, "BarButton");
    Caption(ChildNamed(tab, "Label"), 26);
    ZE::GameObject* badge = NewUIObject(InboxParts::kBadge, root);
    // Measured from the top right corner, the badge covers 30 to 150 inward and is centred on the
    // tab's height. It is made after the tab, so it draws over it.
    Place(badge, kTopRight, -90, -InboxLayout::kTabHeight / 2, 120, 36);
    Paint(badge, ZE::Color(0.85f, 0.2f, 0.2f, 1));
    bar->badge = Sliding(badge, true);
    bar->badge->hidden = true;
    ZE::GameObject* unread = NewLabelObject("UnreadLabel", badge);
    Fill(unread);
    Caption(unread, 22);
    bar->unreadLabel = unread->GetComponent<GlyphKit::GlyphTextUI>();
    // Half its own height above the bottom anchor, the list's lower edge meets the bar's.
    Table* table = ScrollingTable("MessageList", root, kBottom, 0, InboxLayout::kListHeight / 2, kLayoutWidth,
                                  InboxLayout::kListHeight);
    table->cellPadding = InboxLayout::kCellPadding;
    bar->table = table;
    // The table and its scroll rect share one object, so the bar gets both from the same call.
    bar->scrollRect = table->GetComponent<ZE::UI::ScrollRect>();
}
} // namespace

ZE::GameObject* BuildMessageInbox()
{
    ZE::GameObject* root = NewPrefabRoot("MessageInbox");
    // NewPrefabRoot makes an object without a rect, and InboxParts treats the root's transform as
    // a RectTransform, so it has to be added first.
    root->AddComponent<ZE::RectTransform>();
    InboxParts(root);
    return root;
}

// Puts the same parts straight into a screen's canvas under the name kInboxBar, without the
// inactive root of the prefab. A change in InboxParts affects both forms.
ZE::GameObject* BuildInboxBar(ZE::GameObject* canvas)
{
    ZE::GameObject* bar = NewUIObject(SceneParts::kInboxBar, canvas);
    InboxParts(bar);
    return bar;
}

// The size given is the bubble's; the figure, the text and the button are placed from it, so the
// two popovers differ in nothing but name and size.
ZE::GameObject* BuildSageLarge() { return Sage(DialogPrefabs::kSageLarge, ZE::Vector2(520, 280)); }
ZE::GameObject* BuildSageSmall() { return Sage(DialogPrefabs::kSageSmall, ZE::Vector2(200, 90)); }
ZE::GameObject* BuildUiAtlas()
{
    // The interface's sprites come with the built data; the recipe holds the store they fill.
    ZE::GameObject* root = NewPrefabRoot("uiAtlas");
    // An array of length 0 rather than null, so code that loops over the sprites before they are
    // filled in finds none instead of failing.
    root->AddComponent<AtlasStore>()->sprites = Script::NewArray<ZE::Sprite*>(0);
    return root;
}
} // namespace Content
} // namespace Corlith
