/*
 * Runs the screen where a player builds a hero from a head, a body and a skin. Start finds the
 * saved parts in their series, ShowUICoroutine brings the panels in by stages, and
 * ReloadTableContent fills six tables, one for each part and skin group. Arrows and series choices
 * move an index; an owned or free part is then written to PlayerRecord and NewCharacterSelected
 * refreshes the top bar and missions, while others show a price. Purchases and nicknames go out as
 * requests whose replies may arrive after the screen has gone, so they look it up again through
 * LiveCharacterSelect.
 */
#include "Game/Corlith/Screens/CharacterSelectLogic.h"

#include "Game/Corlith/Screens/ScreenSupport.h"
#include <algorithm>
#include <cmath>

#include "Game/Backend/BackendRequests.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Screens/InitLogic.h"
#include "Game/Corlith/Services/TopBar.h"
#include "Game/Corlith/Services/ActivityView.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIExplosion.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/Slider.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;
using namespace ScreenSupport;

namespace
{
constexpr const char* kSeriesTitle = "Choose a series";
constexpr const char* kNoNicknameTitle = "Not yet";
constexpr const char* kNoNicknameMessage = "Choose your nickname first, then you can buy heroes.";
constexpr const char* kNoCoinsTitle = "Not enough coins";
constexpr const char* kNoCoinsMessage = "You need more coins for this one.";
constexpr const char* kNoCoinsCancel = "Cancel";
constexpr const char* kNoCoinsGet = "Get coins";
constexpr const char* kNicknameTitle = "Your nickname";
constexpr const char* kNicknameMessage = "Choose the name other players will see.";
constexpr const char* kNicknameBusyTitle = "Checking";
constexpr const char* kNicknameBusyMessage = "Is the name free?";
constexpr const char* kNicknameTakenTitle = "Name taken";
constexpr const char* kNicknameTakenMessage = "Another player already has this name. Please choose another.";
// With the name Ann and the title Explorer, the three pieces give "Meet Ann, Explorer, in
// Corlith!".
constexpr const char* kShareOpening = "Meet ";
constexpr const char* kShareJoin = ", ";
constexpr const char* kShareClosing = ", in Corlith!";
constexpr const char* kShareSubject = "Corlith";

// A null entry, a missing key and a value that is not a string all give an empty string, so
// callers can compare the result without checking the entry first.
std::string TextOf(const DictPtr& entry, const char* key)
{
    const GSValue* value = entry ? entry->Find(key) : nullptr;
    return value && value->IsString() ? value->AsString() : std::string();
}

// An entry without a cost counts as 0, which the selection methods treat as free.
int32_t CostOf(const DictPtr& entry)
{
    const GSValue* value = entry ? entry->Find("cost") : nullptr;
    return value ? Useful::ObjectToInt(*value) : 0;
}

// Anything that is not a list holds nothing, and items that are not strings are passed over.
bool ListHolds(const GSValue* list, const std::string& name)
{
    if (list == nullptr || !list->IsList())
        return false;
    for (const GSValue& item : *list->AsList().list)
        if (item.IsString() && item.AsString() == name)
            return true;
    return false;
}

// Looked up by name at each call and not kept, so request replies can use it whichever scene is
// up. Callers must handle null.
TopBar* SceneTopBar()
{
    ZE::GameObject* panel = ZE::GameObject::Find(Script::NewString(SceneParts::kTopBarPanel));
    return panel != nullptr ? panel->GetComponent<TopBar>() : nullptr;
}

// The image on the cell itself wins; the child named kCellThumb is tried only when the cell has
// none. A cell with neither is left as it is.
void SetImageSprite(ZE::GameObject* cell, ZE::Sprite* sprite)
{
    if (cell == nullptr)
        return;
    ZE::UI::Image* image = cell->GetComponent<ZE::UI::Image>();
    if (image == nullptr)
        if (ZE::GameObject* thumb = ChildNamed(cell, SceneParts::kCellThumb))
            image = thumb->GetComponent<ZE::UI::Image>();
    if (image != nullptr)
        image->set_sprite(sprite);
}

// The screen's controller while it stands: answers of its requests reach it through here.
CharacterSelectLogic* g_characterSelect = nullptr;
// The one waiting dialog shared by purchases and the nickname check. It lives outside the class so
// that a reply can close it without the screen.
DialogActivity* g_characterBusy = nullptr;

// The pointer is set in Start and may outlast the engine object, so both the pointer and the
// object are tested. Callers get a usable screen or null.
CharacterSelectLogic* LiveCharacterSelect()
{
    return g_characterSelect != nullptr && ZE::Object::op_Implicit(g_characterSelect) ? g_characterSelect : nullptr;
}

// Can be called at any time, even twice in a row: the pointer is cleared after the first call, and
// a dialog that has already gone is not killed again.
void KillCharacterBusy()
{
    if (g_characterBusy != nullptr && ZE::Object::op_Implicit(g_characterBusy))
        g_characterBusy->Kill();
    g_characterBusy = nullptr;
}

// The colour at (x, y), transparent outside the texture.
ZE::Color PixelOrClear(ZE::Texture2D* texture, int32_t x, int32_t y)
{
    if (texture == nullptr || x < 0 || y < 0 || x >= texture->get_width() || y >= texture->get_height())
        return ZE::Color(0, 0, 0, 0);
    return texture->GetPixel(x, y);
}

} // namespace

// Builds the picture pixel by pixel from four layers, the front one first. The head sets the size,
// so it is the one layer that must exist; a missing front, body or back simply counts as clear.
// Returns null when there is no head.
ZE::Texture2D* ComposeSharePicture(ZE::Texture2D* front, ZE::Texture2D* head, ZE::Texture2D* body, ZE::Texture2D* back)
{
    if (head == nullptr)
    {
        ZANTH_LOG_WARNING("The hero's head picture is missing: no share picture.");
        return nullptr;
    }
    const int32_t width = head->get_width();
    const int32_t height = head->get_height();
    ZE::Texture2D* picture = ZE::Texture2D::New(width, height, ZE::TextureFormat::ARGB32, false);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            ZE::Color chosen(0, 0, 0, 0);
            // The first layer with alpha above 0.1 wins outright and nothing is blended. With
            // front alpha 0.05 and head alpha 0.8, the head's colour is taken. If no layer passes,
            // the pixel stays transparent. Head and body are read kSharePictureShift rows lower,
            // so their row r lands on row r + kSharePictureShift, while front and back stay in
            // place.
            for (const ZE::Color& c : {PixelOrClear(front, x, y), PixelOrClear(head, x, y - kSharePictureShift),
                                       PixelOrClear(body, x, y - kSharePictureShift), PixelOrClear(back, x, y)})
                if (c.a > 0.1f)
                {
                    chosen = c;
                    break;
                }
            picture->SetPixel(x, y, chosen);
        }
    // SetPixel changes only the texture's copy in memory; Apply sends all the pixels on in one go.
    picture->Apply();
    return picture;
}

// ---- the character screen ----
void CharacterSelectLogic::Start()
{
    g_characterSelect = this;
    SceneManager::PrepareUndim();
    const std::string headSeries = PlayerRecord::GetHeadSeries();
    const std::string bodySeries = PlayerRecord::GetBodySeries();
    heads = Data::GetCharactersDataOrdered(headSeries);
    bodies = Data::GetCharactersDataOrdered(bodySeries);
    selectedHeadSeriesName = Managed(headSeries);
    selectedBodySeriesName = Managed(bodySeries);
    if (headSeriesButtonText != nullptr)
        SetLabel(headSeriesButtonText, Managed(headSeries + kSeriesMarker));
    if (bodySeriesButtonText != nullptr)
        SetLabel(bodySeriesButtonText, Managed(bodySeries + kSeriesMarker));
    if (headLabel != nullptr)
        SetLabel(headLabel, Managed(PlayerRecord::head));
    if (bodyLabel != nullptr)
        SetLabel(bodyLabel, Managed(PlayerRecord::body));
    // Index 0 stands when no entry matches the saved part, so the screen then opens on the first
    // one.
    headIndex = bodyIndex = 0;
    const std::string headPrefix = PlayerRecord::GetHeadPrefix();
    const std::string bodyPrefix = PlayerRecord::GetBodyPrefix();
    // The record keeps the full part name while the catalogue keeps the bare prefix, so the suffix
    // is added before comparing: a prefix "Abc" matches a saved "AbcHeadPart".
    for (std::size_t i = 0; i < heads.size(); ++i)
        if (TextOf(heads[i], "prefix") + "HeadPart" == headPrefix)
        {
            headIndex = int32_t(i);
            break;
        }
    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (TextOf(bodies[i], "prefix") + "BodyPart" == bodyPrefix)
        {
            bodyIndex = int32_t(i);
            break;
        }
    SceneManager::Undim();
    StartCoroutine(ShowUICoroutine());
    if (skinSlider != nullptr)
        skinSlider->set_value(float(PlayerRecord::skin));
    HideAllSkins();
    loaded = true;
}

// Staggers the entrance: a top bar after 0.6 seconds, the panels at 1.2, the tables' content at
// 1.7 and the last button at 2.2.
Script::Generator CharacterSelectLogic::ShowUICoroutine()
{
    co_yield ZE::WaitForSeconds::New(0.6f);
    // An empty display name marks a new player. It is read once and kept, so the bar shown now and
    // the button shown at the end belong to the same case.
    const bool newPlayer = PlayerRecord::userDisplayName.empty();
    if (newPlayer)
        Show(firstTimeTopBar, true);
    else
    {
        Show(topBar, true);
        InboxCall(true);
        RecordUsage("ViewCharacterSelect");
    }
    co_yield ZE::WaitForSeconds::New(0.6f);
    Show(characterPanel, true);
    Show(skinPanel, true);
    co_yield ZE::WaitForSeconds::New(0.5f);
    ReloadTableContent();
    co_yield ZE::WaitForSeconds::New(0.5f);
    Show(newPlayer ? firstTimeOkButton : shareButton, true);
}

void CharacterSelectLogic::Update()
{
    if (!loaded)
        return;
    // An arrow at the end of its list is hidden in every case, but one with somewhere to go is
    // shown only while showingSkins is set, so the arrows stay away during a reload. With 5 heads,
    // index 0 hides the left arrow and index 4 the right.
    auto arrows = [this](RectTransformDynamics* left, RectTransformDynamics* right, int32_t index, std::size_t count) {
        if (index <= 0)
            Show(left, false);
        else if (showingSkins)
            Show(left, true);
        // The count is cast before 1 is taken off, so an empty list gives -1 and hides the arrow;
        // unsigned arithmetic would wrap round to a huge number.
        if (index >= int32_t(count) - 1)
            Show(right, false);
        else if (showingSkins)
            Show(right, true);
    };
    arrows(headLeftButton, headRightButton, headIndex, heads.size());
    arrows(bodyLeftButton, bodyRightButton, bodyIndex, bodies.size());
}

// Rebuilds the tables from heads and bodies. The order matters: the tables are hidden and emptied
// before their sprites are unloaded, the sprites are loaded before the cells ask for them, and
// scrolling waits until there are cells to scroll to.
void CharacterSelectLogic::ReloadTableContent()
{
    HideAllSkins();
    for (SidewaysTable* table : {headTable1, headTable2, headTable3, bodyTable1, bodyTable2, bodyTable3})
        if (table != nullptr)
            table->EmptyTable();
    SpriteStore::UnloadAll();
    // UnloadAll is followed at once by this atlas, ahead of the series thumbs.
    SpriteStore::LoadAtlas("uiAtlas");
    LoadSpritesForSeries(Utf8(selectedHeadSeriesName));
    LoadSpritesForSeries(Utf8(selectedBodySeriesName));
    LoadItemsIntoTable(heads, headTable1, "HeadThumb1", headCellPrefab);
    LoadItemsIntoTable(heads, headTable2, "HeadThumb2", headCellPrefab);
    LoadItemsIntoTable(heads, headTable3, "HeadThumb3", headCellPrefab);
    LoadItemsIntoTable(bodies, bodyTable1, "BodyThumb1", bodyCellPrefab);
    LoadItemsIntoTable(bodies, bodyTable2, "BodyThumb2", bodyCellPrefab);
    LoadItemsIntoTable(bodies, bodyTable3, "BodyThumb3", bodyCellPrefab);
    // The jump is instant because the tables are hidden at this point; ShowSkinsCoroutine brings
    // them back half a second later.
    ScrollHeadTables(headIndex, false);
    ScrollBodyTables(bodyIndex, false);
    StartCoroutine(ShowSkinsCoroutine());
}

// Asks for all six thumbs of each character, heads and bodies alike, whichever part the series was
// chosen for.
void CharacterSelectLogic::LoadSpritesForSeries(const std::string& series)
{
    for (const DictPtr& character : Data::GetCharactersDataOrdered(series))
        for (const char* suffix : {"HeadThumb1", "HeadThumb2", "HeadThumb3", "BodyThumb1", "BodyThumb2", "BodyThumb3"})
            SpriteStore::LoadSprite((TextOf(character, "prefix") + suffix).c_str());
}

// Cells are added in the order of the items, so a cell's position equals the item's index in heads
// or bodies. The scroll methods rely on that.
void CharacterSelectLogic::LoadItemsIntoTable(const std::vector<DictPtr>& items, SidewaysTable* table, const char* postfix,
                                              ZE::GameObject* prefab)
{
    if (table == nullptr || prefab == nullptr)
        return;
    for (const DictPtr& item : items)
    {
        auto* cell = ZE::Object::Instantiate<ZE::GameObject>(prefab);
        SetImageSprite(cell, SpriteStore::GetSprite((TextOf(item, "prefix") + postfix).c_str()));
        table->AddCell(cell);
    }
}

// Clearing showingSkins is what keeps Update from bringing the arrows back on the next frame. The
// flag is set again in ShowSkinsCoroutine.
void CharacterSelectLogic::HideAllSkins()
{
    showingSkins = false;
    for (RectTransformDynamics* arrow : {headLeftButton, headRightButton, bodyLeftButton, bodyRightButton})
        Show(arrow, false);
    for (SidewaysTable* table : {headTable1, headTable2, headTable3, bodyTable1, bodyTable2, bodyTable3})
        if (table != nullptr)
            if (auto* dynamics = table->GetComponent<RectTransformDynamics>())
                dynamics->hidden = true;
}

// Rounds to the nearest whole number, so a slider at 1.6 gives 2. Without a slider the saved skin
// is used.
int32_t CharacterSelectLogic::SliderSkin()
{
    return skinSlider != nullptr ? int32_t(std::lround(skinSlider->get_value())) : PlayerRecord::skin;
}

// Shows the tables for the chosen skin group first and leaves the hiding of the others to a
// coroutine, so the old thumbs stay up until the new ones are in. Group 1 means the first table, 2
// the second and any other value the third.
void CharacterSelectLogic::HideShowCorrectSkins()
{
    const int32_t group = SliderSkin();
    SidewaysTable* headShown = group == 1 ? headTable1 : group == 2 ? headTable2 : headTable3;
    SidewaysTable* bodyShown = group == 1 ? bodyTable1 : group == 2 ? bodyTable2 : bodyTable3;
    for (SidewaysTable* table : {headShown, bodyShown})
        if (table != nullptr)
            if (auto* dynamics = table->GetComponent<RectTransformDynamics>())
                dynamics->hidden = false;
    StartCoroutine(HideCorrectSkinsCoroutine());
}

Script::Generator CharacterSelectLogic::HideCorrectSkinsCoroutine()
{
    co_yield ZE::WaitForSeconds::New(0.1f);
    // The slider is read again after the wait. If it moved from 1 to 2 in that tenth of a second,
    // the second pair of tables is the one kept.
    const int32_t group = SliderSkin();
    const int32_t shownIndex = group == 1 ? 0 : group == 2 ? 1 : 2;
    SidewaysTable* headTables[] = {headTable1, headTable2, headTable3};
    SidewaysTable* bodyTables[] = {bodyTable1, bodyTable2, bodyTable3};
    for (int i = 0; i < 3; ++i)
        if (i != shownIndex)
            for (SidewaysTable* table : {headTables[i], bodyTables[i]})
                if (table != nullptr)
                    if (auto* dynamics = table->GetComponent<RectTransformDynamics>())
                        dynamics->hidden = true;
}

Script::Generator CharacterSelectLogic::ShowSkinsCoroutine()
{
    co_yield ZE::WaitForSeconds::New(0.5f);
    // Set before the tables appear; from here on Update may show the arrows.
    showingSkins = true;
    HideShowCorrectSkins();
}

// All three tables scroll together, hidden ones included, so a change of skin group shows the same
// head in another skin.
void CharacterSelectLogic::ScrollHeadTables(int32_t index, bool animated)
{
    for (SidewaysTable* table : {headTable1, headTable2, headTable3})
        if (table != nullptr)
            animated ? table->ScrollToCell(index) : table->ScrollToCellInstantly(index);
}

void CharacterSelectLogic::ScrollBodyTables(int32_t index, bool animated)
{
    for (SidewaysTable* table : {bodyTable1, bodyTable2, bodyTable3})
        if (table != nullptr)
            animated ? table->ScrollToCell(index) : table->ScrollToCellInstantly(index);
}

// Offers every series, the locked ones included. The handler is the name of the method that
// receives the chosen index. The tables are hidden while the dialog is up, so that method must
// call ReloadTableContent on every path.
void CharacterSelectLogic::SeriesDialog(const char* handler)
{
    HideAllSkins();
    std::vector<std::string> names;
    std::vector<bool> locked;
    const std::vector<DictPtr> series = Data::GetCharactersDataOrdered();
    for (std::size_t i = 0; i < series.size(); ++i)
    {
        // A locked series cannot be pressed, so its caption says when it opens.
        const bool closed = int32_t(i) >= PlayerRecord::lvl;
        names.push_back(TextOf(series[i], "key") + (closed ? kLockedSeriesLead + std::to_string(i + 1) + ")" : ""));
        locked.push_back(closed);
    }
    Dialogs::TwoColumnMultiButtonDialog(kSeriesTitle, names, MakeHandler<IndexedDialogHandler>(this, handler, 1), locked);
}

void CharacterSelectLogic::HeadSeriesButton() { SeriesDialog("HeadSeriesSelection"); }
void CharacterSelectLogic::BodySeriesButton() { SeriesDialog("BodySeriesSelection"); }

void CharacterSelectLogic::HeadSeriesSelection(int32_t index)
{
    // A negative index means no series was chosen. The old one stays, but the tables hidden by
    // SeriesDialog still have to be brought back.
    if (index < 0)
    {
        ReloadTableContent();
        return;
    }
    const std::vector<DictPtr> series = Data::GetCharactersDataOrdered();
    const std::string name = std::size_t(index) < series.size() ? TextOf(series[std::size_t(index)], "key") : std::string();
    selectedHeadSeriesName = Managed(name);
    // The index refers to the same ordered list that SeriesDialog showed, so that order must not
    // change between the two.
    heads = Data::GetCharactersDataOrdered(index);
    // The old index belongs to the old series and could lie past the end of the new one. It must
    // be reset before HeadSelectionChange reads it.
    headIndex = 0;
    HeadSelectionChange();
    ReloadTableContent();
    if (headSeriesButtonText != nullptr)
        SetLabel(headSeriesButtonText, Managed(name + kSeriesMarker));
}

void CharacterSelectLogic::BodySeriesSelection(int32_t index)
{
    // As with heads, the tables must come back even when nothing was chosen.
    if (index < 0)
    {
        ReloadTableContent();
        return;
    }
    const std::vector<DictPtr> series = Data::GetCharactersDataOrdered();
    const std::string name = std::size_t(index) < series.size() ? TextOf(series[std::size_t(index)], "key") : std::string();
    selectedBodySeriesName = Managed(name);
    bodies = Data::GetCharactersDataOrdered(index);
    // Reset before BodySelectionChange, which reads the new list at this index.
    bodyIndex = 0;
    BodySelectionChange();
    ReloadTableContent();
    if (bodySeriesButtonText != nullptr)
        SetLabel(bodySeriesButtonText, Managed(name + kSeriesMarker));
}

// The click sounds even at the end of the list, where nothing moves. The index is lowered before
// scrolling, so the tables and HeadSelectionChange see the same new value.
void CharacterSelectLogic::HeadLeft()
{
    MainAudio::PlaySound("click");
    if (headIndex <= 0)
        return;
    ScrollHeadTables(--headIndex, true);
    HeadSelectionChange();
}

void CharacterSelectLogic::HeadRight()
{
    MainAudio::PlaySound("click");
    // The cast to a signed type makes an empty list give -1, so the method returns instead of
    // stepping past the end.
    if (headIndex >= int32_t(heads.size()) - 1)
        return;
    ScrollHeadTables(++headIndex, true);
    HeadSelectionChange();
}

void CharacterSelectLogic::BodyLeft()
{
    MainAudio::PlaySound("click");
    if (bodyIndex <= 0)
        return;
    ScrollBodyTables(--bodyIndex, true);
    BodySelectionChange();
}

void CharacterSelectLogic::BodyRight()
{
    MainAudio::PlaySound("click");
    if (bodyIndex >= int32_t(bodies.size()) - 1)
        return;
    ScrollBodyTables(++bodyIndex, true);
    BodySelectionChange();
}

// Applies the head at headIndex if the player may wear it, or else offers it for sale. The label
// changes in both cases, so it can name a head that is not being worn.
void CharacterSelectLogic::HeadSelectionChange()
{
    // The cast turns a negative index into a very large number, so this one test rejects both ends
    // as well as an empty list.
    if (std::size_t(headIndex) >= heads.size())
        return;
    const DictPtr& c = heads[std::size_t(headIndex)];
    const std::string name = TextOf(c, "key");
    if (headLabel != nullptr)
        SetLabel(headLabel, Managed(name));
    // A head that costs 0 needs no unlocking. With a cost of 50 and no entry in unlockedHeads, the
    // price appears and PlayerRecord::head keeps the last usable head.
    if (!Holds(PlayerRecord::unlockedHeads, name) && CostOf(c) != 0)
    {
        if (buyHeadButtonText != nullptr)
            SetLabel(buyHeadButtonText, Managed(std::to_string(CostOf(c)) + kPriceSuffix));
        Show(buyHeadButton, true);
        return;
    }
    Show(buyHeadButton, false);
    PlayerRecord::head = name;
    NewCharacterSelected();
}

// Follows the same rule as HeadSelectionChange, with unlockedBodies and the body's own button. The
// two parts are judged separately, so a locked body does not undo a head already chosen.
void CharacterSelectLogic::BodySelectionChange()
{
    if (std::size_t(bodyIndex) >= bodies.size())
        return;
    const DictPtr& c = bodies[std::size_t(bodyIndex)];
    const std::string name = TextOf(c, "key");
    if (bodyLabel != nullptr)
        SetLabel(bodyLabel, Managed(name));
    if (!Holds(PlayerRecord::unlockedBodies, name) && CostOf(c) != 0)
    {
        if (buyBodyButtonText != nullptr)
            SetLabel(buyBodyButtonText, Managed(std::to_string(CostOf(c)) + kPriceSuffix));
        Show(buyBodyButton, true);
        return;
    }
    Show(buyBodyButton, false);
    PlayerRecord::body = name;
    NewCharacterSelected();
}

// Must run after PlayerRecord has the new head, body or skin, since both the top bar and the
// missions are brought up to date here.
void CharacterSelectLogic::NewCharacterSelected()
{
    if (TopBar* bar = SceneTopBar())
        bar->ReloadCharacter();
    // a wearCharacter mission's catalogue lists of the heads and of the bodies it asks for
    constexpr std::string_view kMissionHeads = "head", kMissionBodies = "body";
    const std::vector<DictPtr> missions = Data::GetCurrentMissions();
    // TextOf gives an empty string for a null mission, so the type test also guards the Find calls
    // after it. The mission's position in the list is what MissionCompleted receives. Both parts
    // must be on their lists; a matching head alone is not enough.
    for (std::size_t n = 0; n < missions.size(); ++n)
        if (TextOf(missions[n], "type") == "wearCharacter" && ListHolds(missions[n]->Find(kMissionHeads), PlayerRecord::head) &&
            ListHolds(missions[n]->Find(kMissionBodies), PlayerRecord::body))
            PlayerRecord::MissionCompleted(int32_t(n));
}

void CharacterSelectLogic::BuyHead() { Buy(true); }
void CharacterSelectLogic::BuyBody() { Buy(false); }

// Checks nickname, selection and coins in that order, then sends the purchase. Coins and unlocks
// change only when the reply comes back without errors, so a refused purchase leaves the record as
// it was.
void CharacterSelectLogic::Buy(bool head)
{
    if (PlayerRecord::userDisplayName.empty())
    {
        Dialogs::Dialog(kNoNicknameTitle, kNoNicknameMessage, ErrorTexts::kOk, nullptr);
        return;
    }
    const std::vector<DictPtr>& list = head ? heads : bodies;
    const std::size_t at = std::size_t(head ? headIndex : bodyIndex);
    if (at >= list.size())
        return;
    const std::string name = TextOf(list[at], "key");
    const int32_t price = CostOf(list[at]);
    // Having exactly the price is enough: 50 coins buy a part that costs 50.
    if (PlayerRecord::money < price)
    {
        Dialogs::Dialog(kNoCoinsTitle, kNoCoinsMessage, kNoCoinsCancel, kNoCoinsGet,
                        MakeHandler<IndexedDialogHandler>(this, "GetCoinsCompletion", 1));
        return;
    }
    KillCharacterBusy();
    g_characterBusy = Dialogs::ActivityDialog("", "");
    GameEventRequest request(head ? GameEvents::kPurchaseHead : GameEvents::kPurchaseBody);
    request.Set(head ? GameEvents::Keys::kHeadName : GameEvents::Keys::kBodyName, name);
    // The reply keeps copies of the part, name and price and does not hold this, because the
    // screen may be gone by then. The record is updated either way; only the button and the burst
    // need the screen.
    request.Send([head, name, price](const LogEventResponse& response) {
        KillCharacterBusy();
        if (response.HasErrors())
        {
            ZANTH_LOG_WARNING("The purchase of %s was refused.", name.c_str());
            Dialogs::Dialog(ErrorTexts::kTitle, ErrorTexts::kConnection, ErrorTexts::kOk, nullptr);
            return;
        }
        PlayerRecord::IncrementMoney(-price, false);
        if (TopBar* bar = SceneTopBar())
            bar->ReloadMoney();
        (head ? PlayerRecord::unlockedHeads : PlayerRecord::unlockedBodies).push_back(name);
        if (head)
            RecordUsage("HeadBought", {{"head", name}});
        else
            RecordUsage("BodyBought", {{"body", name}});
        CharacterSelectLogic* screen = LiveCharacterSelect();
        if (screen != nullptr)
        {
            RectTransformDynamics* button = head ? screen->buyHeadButton : screen->buyBodyButton;
            Show(button, false);
            if (screen->characterPanel != nullptr)
                BurstAt(button, screen->characterPanel->get_transform(), head ? 15 : 30);
        }
        MainAudio::PlaySound("buy");
        (head ? PlayerRecord::head : PlayerRecord::body) = name;
        if (screen != nullptr)
            screen->NewCharacterSelected();
        const std::vector<DictPtr> missions = Data::GetCurrentMissions();
        // More than 6 means at least 7 heads and at least 7 bodies. With 7 heads and 6 bodies the
        // mission stays open.
        for (std::size_t n = 0; n < missions.size(); ++n)
            if (TextOf(missions[n], "type") == "collectCharacters" && PlayerRecord::unlockedHeads.size() > 6 &&
                PlayerRecord::unlockedBodies.size() > 6)
                PlayerRecord::MissionCompleted(int32_t(n));
        if (TopBar* bar = SceneTopBar())
            bar->ReloadMissions();
    });
}

void CharacterSelectLogic::GetCoinsCompletion(int32_t index)
{
    // Index 1 opens the shop; any other answer leaves the player on this screen.
    if (index == 1)
        Dialogs::Shop(nullptr);
}

void CharacterSelectLogic::SkinSliderChanged()
{
    if (!loaded)
        return;
    // Saved first, because NewCharacterSelected redraws the character from the record.
    PlayerRecord::skin = SliderSkin();
    NewCharacterSelected();
    HideShowCorrectSkins();
}

void CharacterSelectLogic::FirstTimeOkButton()
{
    Dialogs::InputDialog(kNicknameTitle, kNicknameMessage, kNicknameLimit,
                         MakeHandler<TextDialogHandler>(this, "NicknameEntered", 1), false);
}

// Chains two requests: the first asks whether the name is free, the second sets it. The waiting
// dialog stays up across both. A failure at either step closes it and leads back to the input
// dialog.
void CharacterSelectLogic::NicknameEntered(System::String* text)
{
    const std::string nickname = Utf8(text);
    KillCharacterBusy();
    g_characterBusy = Dialogs::ActivityDialog(kNicknameBusyTitle, kNicknameBusyMessage);
    // Captures nothing from the screen and looks it up when it runs. If the screen has gone, the
    // message still appears but its button has no handler.
    auto offerAgain = [](const char* title, const char* message) {
        KillCharacterBusy();
        CharacterSelectLogic* screen = LiveCharacterSelect();
        Dialogs::Dialog(title, message, ErrorTexts::kOk,
                        screen != nullptr ? MakeHandler<DialogHandler>(screen, "FirstTimeOkButton", 0) : nullptr);
    };
    GameEventRequest(GameEvents::kCheckDisplayName)
        .Set(GameEvents::Keys::kDisplayName, nickname)
        .Send([nickname, offerAgain](const LogEventResponse& response) {
            if (response.HasErrors())
            {
                offerAgain(ErrorTexts::kTitle, ErrorTexts::kConnection);
                return;
            }
            // The presence of the key is the answer; its value is not read.
            if (response.ScriptData().ContainsKey(GameEvents::Keys::kNameTaken))
            {
                RecordUsage("NicknameTaken");
                offerAgain(kNicknameTakenTitle, kNicknameTakenMessage);
                return;
            }
            ChangeUserDetailsRequest().SetDisplayName(nickname).Send(
                [nickname, offerAgain](ChangeUserDetailsResponse changed) {
                    if (changed.HasErrors())
                    {
                        offerAgain(ErrorTexts::kTitle, ErrorTexts::kConnection);
                        return;
                    }
                    RecordUsage("NicknameChosen");
                    KillCharacterBusy();
                    // Set only after the second request succeeds. A filled name is what lets Buy
                    // go ahead and makes ShowUICoroutine treat the player as known.
                    PlayerRecord::userDisplayName = nickname;
                    SceneManager::Transition("", "Welcome");
                });
        });
}

void CharacterSelectLogic::ShareButton()
{
    // Counted before the picture is made, so an attempt that ends without a picture is counted
    // too.
    RecordUsage("ShareCharacter");
    const std::string skin = std::to_string(PlayerRecord::GetSkinType());
    ZE::Texture2D* picture = ComposeSharePicture(TextureAt("ShareFrame"),
                                                 TextureAt("Sprites/" + PlayerRecord::GetHeadPrefix() + "Skin" + skin),
                                                 TextureAt("Sprites/" + PlayerRecord::GetBodyPrefix() + "Skin" + skin),
                                                 TextureAt("ShareBackground"));
    if (picture == nullptr)
        return;
    const std::vector<uint8_t> png = BytesOf(picture->EncodeToPNG());
    ActivityView::Share(kShareOpening + PlayerRecord::userDisplayName + kShareJoin + PlayerRecord::userTitle + kShareClosing,
                        kShareSubject, png, int32_t(png.size()), nullptr);
}

// Methods handed to MakeHandler by name, such as NicknameEntered and GetCoinsCompletion, are
// listed here. When renaming one, change the string at the call, the entry here and the method
// together.
ZANTH_REGISTER(CharacterSelectLogic)
{
    c.Name("Corlith", "CharacterSelectLogic").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(characterPanel);
    ZANTH_FIELD(skinPanel);
    ZANTH_FIELD(topBar);
    ZANTH_FIELD(firstTimeTopBar);
    ZANTH_FIELD(firstTimeOkButton);
    ZANTH_FIELD(shareButton);
    ZANTH_FIELD(buyHeadButton);
    ZANTH_FIELD(buyBodyButton);
    ZANTH_FIELD(skinSlider);
    ZANTH_FIELD(headLeftButton);
    ZANTH_FIELD(headRightButton);
    ZANTH_FIELD(bodyLeftButton);
    ZANTH_FIELD(bodyRightButton);
    ZANTH_FIELD(headLabel);
    ZANTH_FIELD(bodyLabel);
    ZANTH_FIELD(headSeriesButtonText);
    ZANTH_FIELD(bodySeriesButtonText);
    ZANTH_FIELD(buyHeadButtonText);
    ZANTH_FIELD(buyBodyButtonText);
    ZANTH_FIELD(headTable1);
    ZANTH_FIELD(headTable2);
    ZANTH_FIELD(headTable3);
    ZANTH_FIELD(bodyTable1);
    ZANTH_FIELD(bodyTable2);
    ZANTH_FIELD(bodyTable3);
    ZANTH_FIELD(headCellPrefab);
    ZANTH_FIELD(bodyCellPrefab);
    ZANTH_FIELD(showingSkins);
    ZANTH_FIELD(headIndex);
    ZANTH_FIELD(bodyIndex);
    ZANTH_FIELD(selectedHeadSeriesName);
    ZANTH_FIELD(selectedBodySeriesName);
    ZANTH_FIELD(loaded);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(HeadSeriesButton);
    ZANTH_METHOD(BodySeriesButton);
    ZANTH_METHOD(HeadSeriesSelection);
    ZANTH_METHOD(BodySeriesSelection);
    ZANTH_METHOD(HeadLeft);
    ZANTH_METHOD(HeadRight);
    ZANTH_METHOD(BodyLeft);
    ZANTH_METHOD(BodyRight);
    ZANTH_METHOD(BuyHead);
    ZANTH_METHOD(BuyBody);
    ZANTH_METHOD(GetCoinsCompletion);
    ZANTH_METHOD(SkinSliderChanged);
    ZANTH_METHOD(FirstTimeOkButton);
    ZANTH_METHOD(NicknameEntered);
    ZANTH_METHOD(ShareButton);
}

void RegisterCharacterSelectClasses(Script::Image* image) { Script::RegisterClass<CharacterSelectLogic>(image); }
} // namespace Corlith
