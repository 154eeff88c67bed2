// The maze list's cells: one per entry of a tab's answer, with the buttons that report back to the screen.
#include <algorithm>
#include <vector>

#include "Game/Corlith/Screens/SelectMazeEntries.h"
#include "Game/Corlith/Screens/SelectMazeLogic.h"
#include "Game/Corlith/Screens/SelectMazeParts.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/InputField.h"

namespace ZE = ZanthEngine;

namespace Corlith
{
using namespace SelectMazeEntries;

namespace
{
// Cell prefabs may leave a label out; the text meant for it is then dropped and the rest of the
// cell is still filled.
void SetText(GlyphKit::GlyphTextUI* label, const std::string& text)
{
    if (label != nullptr)
        SetLabel(label->get_gameObject(), S(text));
}

// A button of a cell, reporting to the screen with the entry's index.
void Wire(Corlith::IndexedButton* button, System::Object* screen, int32_t index)
{
    if (button == nullptr)
        return;
    // The handler takes two arguments, matching SelectMazeLogic::IndexedButton(type, index). One
    // method therefore serves the buttons of every cell, and the index tells it which entry of
    // `mazes` is meant.
    button->handler = MakeHandler<ButtonHandler>(screen, "IndexedButton", 2);
    button->index = index;
}
// For cells that stand for no entry (new maze, load more, get friends): the index is a plain 0 and
// must not be read as a place in `mazes`. A missing child or component leaves the cell unwired.
void WireChild(ZE::GameObject* cell, const char* child, System::Object* screen)
{
    if (ZE::GameObject* object = ChildNamed(cell, child))
        Wire(object->GetComponent<Corlith::IndexedButton>(), screen, 0);
}

// The sticker of a maze's prize, or none.
template <class Cell>
void Sticker(Cell* cell, const DictPtr& entry)
{
    // The template serves the published, unpublished and other-maze cells, which name their
    // sticker fields alike.
    if (cell->stickerImage == nullptr)
        return;
    if (!Has(entry, K::kPrize))
    {
        cell->stickerImage->get_gameObject()->SetActive(false);
        return;
    }
    ZE::Sprite* sprite = SpriteStore::GetSprite(S(Data::GetItemThumbName(TextOf(entry, K::kPrize))));
    // The main picture and its four white companions get the same sprite, so they keep the same
    // outline. Each may be absent.
    for (ZE::UI::Image* image : {cell->stickerImage, cell->stickerWhite1, cell->stickerWhite2, cell->stickerWhite3, cell->stickerWhite4})
        if (image != nullptr)
            image->set_sprite(sprite);
}

// Lights stars but never puts one out, so it expects a fresh cell whose filled stars are still
// hidden. Without a rating in the entry the cell stays as it was made.
template <class Cell>
void Stars(Cell* cell, const DictPtr& entry)
{
    const GSValue* rating = Field(entry, K::kRating);
    if (rating == nullptr || cell->ratingDynamics == nullptr)
        return;
    // A copy of a cell does not carry the prefab's list of stars (a copy remaps direct references
    // only): the stars are then this cell's rating children, in order.
    std::vector<RectTransformDynamics*> stars;
    ZE::GameObject* ratingObject = cell->ratingDynamics->get_gameObject();
    // The listed stars may belong to the prefab, so they serve only for their names: the star lit
    // is the child of that name under this cell's own rating object.
    if (cell->filledStarsDynamics != nullptr)
        for (int32_t i = 0; i < cell->filledStarsDynamics->get_Count(); ++i)
            if (auto* star = static_cast<RectTransformDynamics*>(cell->filledStarsDynamics->get_Item(i)))
                if (ZE::GameObject* own = ChildNamed(ratingObject, MazeListText(star->get_gameObject()->get_name()).c_str()))
                    stars.push_back(own->GetComponent<RectTransformDynamics>());
    if (stars.empty())
    {
        ZE::Transform* parent = ratingObject->get_transform();
        for (int32_t i = 0; i < parent->get_childCount(); ++i)
            if (auto* star = parent->GetChild(i)->get_gameObject()->GetComponent<RectTransformDynamics>())
                stars.push_back(star);
    }
    // With five stars, a rating of 3.5 gives i < 3.0, so stars 0 to 2 are lit, three in all; 3.6
    // gives i < 3.1 and lights a fourth.
    const int32_t lit = SelectMazeLogic::LitStars(Useful::ObjectToFloat(*rating), int32_t(stars.size()));
    for (int32_t i = 0; i < lit; ++i)
        Show(stars[std::size_t(i)], true);
}
} // namespace

// Appends one answer to `mazes` and makes cells for the appended part only, so a further page goes
// below the cells already there. Buttons carry the index in the whole list, not in the page.
void SelectMazeLogic::AddBuildCells(const std::vector<DictPtr>& newMazes)
{
    // This has to be asked before the insert below: an empty list means a first page, and only
    // that one gets the new-maze cell on top.
    if (mazes.empty())
        WireChild(NewCell(newMazeCellPrefab), SceneParts::kCellButton, this);
    const std::size_t first = mazes.size();
    mazes.insert(mazes.end(), newMazes.begin(), newMazes.end());
    bool collectShown = false;
    // Asked again after the insert, so it is true only when nothing was loaded before and the
    // answer is empty too. The null text keeps the cell's own words.
    if (mazes.empty())
        NewTextCell(noMazesCellPrefab, nullptr);
    for (std::size_t i = first; i < mazes.size(); ++i)
    {
        const DictPtr& entry = mazes[i];
        // An entry without a title gets no cell but keeps its place in `mazes`, so the indexes of
        // the entries after it still fit.
        if (!Has(entry, K::kTitle))
            continue;
        // The count is read before this maze's cell is made: with only the new-maze cell in the
        // table it is 1, and the first maze reads "1.".
        const std::string number = std::to_string(table->CellCount()) + ".";
        // An entry that lacks the published field is treated as unpublished.
        const GSValue* published = Field(entry, K::kPublished);
        if (published != nullptr && Useful::ObjectToBool(*published))
        {
            ZE::GameObject* object = NewCell(publishedCellPrefab);
            auto* cell = object != nullptr ? object->GetComponent<PublishedMazeCell>() : nullptr;
            if (cell == nullptr)
                continue;
            Wire(cell->unpublishButton, this, int32_t(i));
            // Negative figures count as 0. A maze with 0 plays and 4 losses has p + l = 4, so it
            // takes the played branch and shows "(0)" with its rating and replays; only 0 and 0
            // offers the nudge.
            const int32_t p = std::max(IntOf(entry, K::kPlays), 0), l = std::max(IntOf(entry, K::kLosses), 0);
            if (p + l < 1)
            {
                SetText(cell->numPlaysText, "");
                Show(cell->nudgeButtonDynamics, true);
                Wire(cell->nudgeButton, this, int32_t(i));
            }
            else
            {
                // Both texts are present in a new cell, so each branch empties the one that does
                // not apply.
                SetText(cell->noPlaysText, "");
                SetText(cell->numPlaysText, "(" + std::to_string(p) + ")");
                Show(cell->ratingDynamics, true);
                Show(cell->replayButtonDynamics, true);
                Wire(cell->replayButton, this, int32_t(i));
                const int32_t coins = IntOf(entry, K::kUncollectedCoins);
                if (coins > 0)
                {
                    SetText(cell->collectButtonText, CollectText(coins));
                    Show(cell->collectButtonDynamics, true);
                    Wire(cell->collectButton, this, int32_t(i));
                    collectShown = true;
                }
                Stars(cell, entry);
            }
            SetText(cell->titleText, Useful::ShownTitle(TextOf(entry, K::kTitle)));
            SetText(cell->numberText, number);
            Sticker(cell, entry);
        }
        else
        {
            ZE::GameObject* object = NewCell(unpublishedCellPrefab);
            auto* cell = object != nullptr ? object->GetComponent<UnpublishedMazeCell>() : nullptr;
            if (cell == nullptr)
                continue;
            Wire(cell->editButton, this, int32_t(i));
            Wire(cell->deleteButton, this, int32_t(i));
            SetText(cell->titleText, Useful::ShownTitle(TextOf(entry, K::kTitle)));
            SetText(cell->numberText, number);
            Sticker(cell, entry);
        }
    }
    // The limit looks at everything loaded so far, not at the size of this answer: 9 entries get
    // no load-more cell, 10 do.
    if (mazes.size() >= 10)
        WireChild(NewCell(loadMoreCellPrefab), SceneParts::kCellButton, this);
    // The explanation waits for the first time a collect button is really on show, and the
    // preference is written before the dialog opens, so it comes once.
    if (collectShown && ZE::PlayerPrefs::GetInt(S("collectExplained")) != 1)
    {
        ZE::PlayerPrefs::SetInt(S("collectExplained"), 1);
        Dialogs::Dialog("Coins for you", "Players who solve your mazes earn you coins. Tap the coin button to collect them.",
                        kConfirm, nullptr);
    }
    Log(std::to_string(mazes.size()) + " mazes");
}

// The friends list has no numbering and no load-more cell. Its get-friends cell goes in ahead of
// the friends, also when there are none.
void SelectMazeLogic::AddFriendCells(const std::vector<DictPtr>& newMazes)
{
    const std::size_t first = mazes.size();
    mazes.insert(mazes.end(), newMazes.begin(), newMazes.end());
    WireChild(NewCell(getFriendsCellPrefab), SceneParts::kCellButton, this);
    if (mazes.empty())
    {
        NewCell(noFriendsCellPrefab);
        return;
    }
    for (std::size_t i = first; i < mazes.size(); ++i)
    {
        const DictPtr& entry = mazes[i];
        ZE::GameObject* object = NewCell(friendCellPrefab);
        auto* cell = object != nullptr ? object->GetComponent<FriendCell>() : nullptr;
        if (cell == nullptr)
            continue;
        Wire(cell->goButton, this, int32_t(i));
        SetText(cell->nameText, Useful::ShownName(TextOf(entry, K::kDisplayName)));
        SetText(cell->titleText, Useful::ShownTitle(TextOf(entry, K::kTitle)));
        const int32_t n = IntOf(entry, K::kNumMazes);
        // For example 5 gives "5 mazes", 1 gives "1 maze", and 0 or less gives "No mazes yet".
        SetText(cell->numMazesText, n > 1 ? std::to_string(n) + " mazes" : n == 1 ? "1 maze" : "No mazes yet");
        // Skin numbers start at 1, so a 0 is raised to 1. With skin 2 the head's path is
        // "Sprites/", the character's prefix, then "HeadPartSkin2".
        const int32_t skin = std::max(IntOf(entry, K::kSkin), 1);
        auto part = [&](GameEvents::Key key, const char* kind) {
            const std::string path = "Sprites/" + Data::GetCharacterPrefix(TextOf(entry, key)) + kind + std::to_string(skin);
            return ZE::Resources::Load<ZE::Sprite>(S(path));
        };
        if (cell->headImage != nullptr)
            cell->headImage->set_sprite(part(K::kHead, "HeadPartSkin"));
        if (cell->bodyImage != nullptr)
            cell->bodyImage->set_sprite(part(K::kBody, "BodyPartSkin"));
    }
}

// Serves the popular and the latest tab alike: both show other players' mazes under a search cell,
// and a further page is appended as in AddBuildCells.
void SelectMazeLogic::AddSolveCells(const std::vector<DictPtr>& newMazes)
{
    // The table's cells are asked, not the entries: where a search cell still stands while `mazes`
    // is empty, a second one with its own listeners must not be added.
    if (table->CellCount() == 0)
    {
        ZE::GameObject* search = NewCell(searchCellPrefab);
        if (search != nullptr)
        {
            if (ZE::GameObject* field = ChildNamed(search, SceneParts::kSearchField))
                if (auto* input = field->GetComponent<ZE::UI::InputField>())
                    input->get_onValueChange()->AddListener(MakeHandler<TextDialogHandler>(this, "OnSearchChange", 1));
            if (ZE::GameObject* button = ChildNamed(search, SelectMazeParts::kShowSolvedButton))
                if (auto* widget = button->GetComponent<ZE::UI::Button>())
                    widget->get_onClick()->AddListener(MakeHandler<ZE::Events::ZanthAction>(this, "OnShowSolvedClick", 0));
        }
    }
    const std::size_t first = mazes.size();
    mazes.insert(mazes.end(), newMazes.begin(), newMazes.end());
    // The order of the reasons matters: a search text explains an empty list first, then the
    // hiding of solved mazes, and only with neither is it said that nothing is published.
    if (mazes.empty())
        NewTextCell(noMazesCellPrefab, !searchText.empty() ? kNoSearchMatch : HidingSolved() ? kAllSolved : kNoPublishedMazes);
    for (std::size_t i = first; i < mazes.size(); ++i)
    {
        const DictPtr& entry = mazes[i];
        if (!Has(entry, K::kTitle))
            continue;
        const std::string number = std::to_string(table->CellCount()) + ".";
        ZE::GameObject* object = NewCell(otherMazeCellPrefab);
        auto* cell = object != nullptr ? object->GetComponent<OtherMazeCell>() : nullptr;
        if (cell == nullptr)
            continue;
        SetText(cell->titleText, Useful::ShownTitle(TextOf(entry, K::kTitle)));
        const GSValue* date = Field(entry, K::kDate);
        // A missing author is replaced by a fixed word, and a missing date leaves nothing after
        // the comma.
        SetText(cell->subtextText, "by " + (Has(entry, K::kUserName) ? Useful::ShownName(TextOf(entry, K::kUserName)) : std::string(kMissingAuthor)) + ", " +
                                       (date != nullptr ? Useful::TimestampObjectToString(*date) : std::string()));
        SetText(cell->numberText, number);
        Sticker(cell, entry);
        const int32_t plays = IntOf(entry, K::kPlays);
        if (Has(entry, K::kPlays) && plays > 0)
        {
            SetText(cell->beTheFirstText, "");
            SetText(cell->numPlaysText, "(" + std::to_string(plays) + ")");
            Show(cell->ratingDynamics, true);
            Stars(cell, entry);
        }
        else
            SetText(cell->numPlaysText, "");
        // The player's own maze is tested first, so it is marked as own even if it is also among
        // the completed ones; the two marks never show together.
        if (Has(entry, K::kUserId) && TextOf(entry, K::kUserId) == PlayerRecord::userId)
        {
            Show(cell->myMazeDynamics, true);
            // An own maze without plays must not invite its author to be the first to solve it, so
            // the text goes here as well.
            SetText(cell->beTheFirstText, "");
        }
        else if (std::find(PlayerRecord::completedMazes.begin(), PlayerRecord::completedMazes.end(), TextOf(entry, K::kMazeId)) !=
                 PlayerRecord::completedMazes.end())
            Show(cell->solvedDynamics, true);
        Wire(cell->playButton, this, int32_t(i));
    }
    if (mazes.size() >= 10)
        WireChild(NewCell(loadMoreCellPrefab), SceneParts::kCellButton, this);
    StartCoroutine(ShowSolvedTickIfNeededAfterDelay());
}
} // namespace Corlith
