/*
 * Opens the shop and missions dialogs and answers their buttons. Dialogs::Shop and
 * Dialogs::Missions copy a prefab under the canvas, find its buttons by name and connect each
 * click to a method of the Shop or Missions component on the copy. Those methods read and change
 * the player's state through PlayerRecord, and ReloadMissions writes the current missions into the
 * cells. Closing destroys nothing here: it sets the hidden flags of the dialog's moving parts.
 */
#include "Game/Corlith/Services/ShopAndMissions.h"

#include <string>

#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Usage.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/AdKit/AdKit.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogMessage.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/ZanthEvents.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
void SetText(GlyphKit::GlyphTextUI* label, const std::string& text)
{
    if (label != nullptr)
        label->set_text(Script::NewString(text.c_str()));
}

// Only the wanted state is set; the part's RectTransformDynamics acts on it. A part without that
// component stays as it is.
void SetHidden(ZE::GameObject* part, bool hidden)
{
    if (part == nullptr)
        return;
    if (RectTransformDynamics* dynamics = part->GetComponent<RectTransformDynamics>())
        dynamics->hidden = hidden;
}

// The first object of that name below the transform, depth first.
ZE::Transform* FindDeep(ZE::Transform* parent, const char* name)
{
    // Direct children are tried before any deeper search, so a direct child is found ahead of one
    // with the same name nested in an earlier sibling.
    if (ZE::Transform* direct = parent->Find(Script::NewString(name)))
        return direct;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        if (ZE::Transform* below = FindDeep(parent->GetChild(i), name))
            return below;
    return nullptr;
}

// Background, panel, then the dialog itself.
void SlideOut(ZE::GameObject* dialog, const char* background, const char* panel)
{
    SetHidden(ChildNamed(dialog, background), true);
    SetHidden(ChildNamed(dialog, panel), true);
    SetHidden(dialog, true);
}

// The factory's copy of a prefab under the scene's canvas, the prefabs loaded first when missing.
ZE::GameObject* OpenOwnDialog(ZE::GameObject* const& prefab)
{
    // The prefab is taken by reference to the static pointer itself, so the check below sees what
    // Preload has just stored. A copy of the pointer would still be null.
    if (prefab == nullptr)
        Dialogs::Preload();
    ZE::GameObject* canvas = ZE::GameObject::Find(Script::NewString("Canvas"));
    if (prefab == nullptr || canvas == nullptr)
        Script::ThrowNew<System::NullReferenceException>("Object reference not set to an instance of an object");
    auto* copy = ZE::Object::Instantiate<ZE::GameObject>(prefab);
    copy->get_transform()->SetParent(canvas->get_transform(), false);
    return copy;
}
} // namespace

// ---- missions ----
void Missions::ReloadMissions()
{
    SetText(title, ShopTexts::kMissionsTitle + std::to_string(PlayerRecord::lvl));
    const std::vector<DictPtr> missions = Data::GetCurrentMissions();
    // A missing cell array counts as no cells, and the loop is skipped.
    const int32_t cells = missionCells != nullptr ? missionCells->get_Length() : 0;
    // Past the last level the list is empty: the subtitle says so, and no cell reads past the list.
    if (missions.empty())
        SetText(subTitle, ShopTexts::kNoMissions);
    for (int32_t i = 0; i < cells; ++i)
    {
        ZE::GameObject* cell = missionCells->At<ZE::GameObject*>(i);
        if (cell == nullptr)
            continue;
        // Cells without a mission are switched off: with three cells and two missions, the cell at
        // index 2 goes.
        if (std::size_t(i) >= missions.size())
        {
            cell->SetActive(false);
            continue;
        }
        // A mission whose description is missing or not a string gets an empty label instead of
        // the prefab's sample text.
        const GSValue* description = missions[std::size_t(i)]->Find("description");
        SetChildLabel(cell, "Label", description != nullptr && description->IsString() ? description->AsString() : "");
        SetChildLabel(cell, ShopParts::kMissionSubLabel, ShopTexts::kMissionLevel + std::to_string(PlayerRecord::lvl));
        // The completed list may be shorter than the mission list. A mission without an entry
        // counts as not done, and its tick stays hidden.
        const bool done = std::size_t(i) < PlayerRecord::missionsCompleted.size() && PlayerRecord::missionsCompleted[std::size_t(i)] == 1;
        SetHidden(ChildNamed(cell, ShopParts::kMissionTick), !done);
    }
}

void Missions::Cheat(int32_t missionNumber)
{
    if (!PlayerRecord::cheatMode)
        return;
    PlayerRecord::MissionCompleted(missionNumber);
    // Filled in again so that the tick appears while the dialog is open.
    ReloadMissions();
}

void Missions::CloseButton()
{
    MainAudio::PlaySound(kCancelSound);
    SlideOut(get_gameObject(), ShopParts::kMissionsBackground, ShopParts::kMissionsPanel);
}

// ---- shop ----
void Shop::Start()
{
    Usage::Record("shopOpened");
    if (!PlayerRecord::cheatMode)
        return;
    // The buttons start hidden, and are looked up in the whole scene rather than below this
    // dialog.
    for (const char* name : {ShopParts::kCheatButtonA, ShopParts::kCheatButtonB})
        SetHidden(ZE::GameObject::Find(Script::NewString(name)), false);
}

void Shop::AdButton()
{
    PrintConsole("Shop: the video button.\n");
    Usage::Record("shopAdButton");
    // A video is offered only while the purse has room: with a size of 500, 499 coins still lead
    // to the video and 500 to the message. The method itself adds no money.
    if (PlayerRecord::money < PlayerRecord::purseSize)
    {
        MainAudio::FadeOutMenuMusic();
        PlayerRecord::Activity(true);
        AdKit::RewardedVideos::Get().ShowRewardedVideo(kShopVideoLocation);
    }
    else
        Dialogs::Dialog(ShopTexts::kPurseFullTitle, ShopTexts::kPurseFullMessage, ShopTexts::kOk, nullptr);
}

// The cheat buttons are only revealed in cheat mode, but a hidden button can still be pressed: they
// check the mode themselves.
void Shop::CheatButton()
{
    if (!PlayerRecord::cheatMode)
        return;
    MainAudio::PlaySound(kConfirmSound);
    PlayerRecord::IncrementMoney(100, true);
}

void Shop::CheatMinusButton()
{
    if (!PlayerRecord::cheatMode)
        return;
    MainAudio::PlaySound(kCancelSound);
    PlayerRecord::SetMoney(0);
}

void Shop::CloseButton()
{
    MainAudio::PlaySound(kCancelSound);
    // The completion runs before the dialog starts to slide out, and may be null when the opener
    // does not need to know.
    if (completion != nullptr)
        Call(completion);
    SlideOut(get_gameObject(), ShopParts::kShopBackground, ShopParts::kShopPanel);
}

// ---- the factory's two dialogs ----
namespace
{
// The click of the button of that name, anywhere in the dialog, calls the method of the target.
void WireButton(ZE::GameObject* dialog, const char* button, System::Object* target, const char* method)
{
    ZE::Transform* found = FindDeep(dialog->get_transform(), button);
    // A button that is missing, or has no Button component, is passed over, so a prefab may leave
    // some out.
    ZE::UI::Button* widget = found != nullptr ? found->get_gameObject()->GetComponent<ZE::UI::Button>() : nullptr;
    if (widget != nullptr)
        widget->get_onClick()->AddListener(MakeHandler<ZE::Events::ZanthAction>(target, method, 0));
}
} // namespace

ZE::GameObject* Dialogs::Shop(DialogHandler* completion)
{
    ZE::GameObject* dialog = OpenOwnDialog(shopPrefab);
    // Inside this function the plain name Shop means the function itself, so the class has to be
    // qualified. A copy without the component is returned with no buttons connected.
    if (Corlith::Shop* shop = dialog->GetComponent<Corlith::Shop>())
    {
        shop->completion = completion;
        WireButton(dialog, ShopParts::kAdButton, shop, "AdButton");
        WireButton(dialog, ShopParts::kCloseButton, shop, "CloseButton");
        WireButton(dialog, ShopParts::kCheatButtonA, shop, "CheatButton");
        WireButton(dialog, ShopParts::kCheatButtonB, shop, "CheatMinusButton");
    }
    return dialog;
}

ZE::GameObject* Dialogs::Missions()
{
    ZE::GameObject* dialog = OpenOwnDialog(missionsPrefab);
    if (Corlith::Missions* missions = dialog->GetComponent<Corlith::Missions>())
    {
        WireButton(dialog, ShopParts::kCloseButton, missions, "CloseButton");
        // A click passes no arguments, so each mission has a method of its own instead of sharing
        // Cheat, which takes a number.
        WireButton(dialog, "CheatButton1", missions, "CheatButton1");
        WireButton(dialog, "CheatButton2", missions, "CheatButton2");
        WireButton(dialog, "CheatButton3", missions, "CheatButton3");
    }
    return dialog;
}

ZANTH_REGISTER(Missions)
{
    c.Name("Corlith", "Missions").Parent<ZE::ScriptBehaviour>();
    c.ArrayField<ZE::GameObject*>("missionCells", &Missions::missionCells);
    ZANTH_FIELD(title);
    ZANTH_FIELD(subTitle);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(ReloadMissions);
    // The buttons are connected by method name, so these names must match the strings given to
    // WireButton.
    ZANTH_METHOD(CheatButton1);
    ZANTH_METHOD(CheatButton2);
    ZANTH_METHOD(CheatButton3);
    ZANTH_METHOD(Cheat);
    ZANTH_METHOD(CloseButton);
}
ZANTH_REGISTER(Shop)
{
    c.Name("Corlith", "Shop").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(completion);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(AdButton);
    ZANTH_METHOD(CheatButton);
    ZANTH_METHOD(CheatMinusButton);
    ZANTH_METHOD(CloseButton);
}

void RegisterShopAndMissionsClasses(Script::Image* image)
{
    Script::RegisterClass<Missions>(image);
    Script::RegisterClass<Shop>(image);
}
} // namespace Corlith
