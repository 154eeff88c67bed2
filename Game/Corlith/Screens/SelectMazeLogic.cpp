/*
 * Runs the maze list screen: it loads the chosen tab's entries from the server into a table and
 * carries out what the player taps on them. The stored mazeListTab preference decides which list
 * StartLoadingMazes asks for, and the entries shown are kept in mazes, which the cell buttons
 * address by index. List and collect requests put a fresh token in currentRequestId, and their
 * answers count only while it is still there, so a newer request or a cancel makes older answers
 * fall away. A load relies on the loading cell being the last row, because the answer removes that
 * row before adding its own. Dialogs call back into the screen by method name, with currentIndex
 * and selectedTheme carrying the choice from one step to the next.
 */
#include "Game/Corlith/Screens/SelectMazeLogic.h"

#include <algorithm>
#include <cmath>

#include "Game/Backend/BackendResponses.h"
#include "Game/Backend/GSData.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/Maze/MazeWorld.h"
#include "Game/Corlith/Screens/FriendDetailParts.h"
#include "Game/Corlith/Screens/SelectMazeEntries.h"
#include "Game/Corlith/Screens/SelectMazeParts.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Screens/ReplaySelectLogic.h"
#include "Game/Corlith/Services/TopBar.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIExplosion.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Usage.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogMessage.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/YieldInstructions.h"

namespace ZE = ZanthEngine;

namespace Corlith
{
using namespace SelectMazeEntries;

namespace
{
// The order must follow the values of MazeListTab: SelectTab turns the position in this array into
// the enum to find the tab to highlight.
constexpr const char* kTabs[] = {SelectMazeParts::kMyMazesTab, SelectMazeParts::kFriendsTab, SelectMazeParts::kPopularTab, SelectMazeParts::kLatestTab};
constexpr const char* kNo = "No";
constexpr const char* kYes = "Yes";

MazeListTab Tab() { return MazeListTab(ZE::PlayerPrefs::GetInt(S("mazeListTab"))); }

void ShowNamed(const char* name, bool show)
{
    if (ZE::GameObject* object = ZE::GameObject::Find(S(name)))
        Show(object->GetComponent<RectTransformDynamics>(), show);
}

void ServerFailure(DialogHandler* completion)
{
    Dialogs::Dialog("Server problem", "Something went wrong talking to the server. Please try again.", kConfirm, completion);
}

// Who asked for the entries of a tab's answer, by the token it was sent with.
SelectMazeLogic* Waiting(SelectMazeLogic* screen, const std::string& token)
{
    // The screen is tested first because an answer can arrive after the engine has destroyed it,
    // and only a living screen may be asked for its currentRequestId. A null result tells the
    // callback to leave everything alone.
    return ZE::Object::op_Implicit(screen) && MazeListText(screen->currentRequestId) == token ? screen : nullptr;
}
} // namespace

// Works like the free LitStars but stops at the number of stars there are: a rating of 4.8 with 3
// stars lights 3, and with 5 stars lights 5, as 4 is still below 4.3.
int32_t SelectMazeLogic::LitStars(float rating, int32_t stars)
{
    int32_t lit = 0;
    while (lit < stars && float(lit) < rating - 0.5f)
        ++lit;
    return lit;
}

// The suffix starts at exactly 100: 99 gives the bare number, 100 gives the number followed by
// kCollectSuffix.
std::string SelectMazeLogic::CollectText(int32_t coins) { return std::to_string(coins) + (coins >= 100 ? kCollectSuffix : ""); }

// ---- start ----
void SelectMazeLogic::Start()
{
    auto load = [](const char* path) { return ZE::Resources::Load<ZE::GameObject>(S(path)); };
    loadingCellPrefab = load(SelectMazeParts::kLoadingCellPrefab);
    unpublishedCellPrefab = load(SelectMazeParts::kUnpublishedMazeCellPrefab);
    publishedCellPrefab = load(SelectMazeParts::kPublishedMazeCellPrefab);
    otherMazeCellPrefab = load(FriendDetailParts::kOtherMazeCellPrefab);
    loadMoreCellPrefab = load(SelectMazeParts::kLoadMoreCellPrefab);
    newMazeCellPrefab = load(SelectMazeParts::kNewMazeCellPrefab);
    getFriendsCellPrefab = load(SelectMazeParts::kGetFriendsCellPrefab);
    searchCellPrefab = load(SelectMazeParts::kMazeSearchCellPrefab);
    noMazesCellPrefab = load(SelectMazeParts::kNoMazesCellPrefab);
    noFriendsCellPrefab = load(SelectMazeParts::kNoFriendsCellPrefab);
    friendCellPrefab = load(SelectMazeParts::kFriendCellPrefab);
    // The screen begins with no entries, no search and no answered list; while answeredToken is
    // empty, RefreshAnsweredList does nothing, so coming back to the app can't start a load before
    // the first answer.
    mazes.clear();
    searchText.clear();
    answeredToken.clear();
    SpriteStore::LoadAtlas("uiAtlas");
    SceneManager::Undim();
    StartCoroutine(ShowUICoroutine());
}

// Brings the screen in by stages: the top bar and inbox after 0.6 seconds, the tabs after 1.2,
// then the first load. Opening a list through its tab button also sets the highlight and stores
// the tab, so a first visit leaves a stored tab behind for the next one.
Script::Generator SelectMazeLogic::ShowUICoroutine()
{
    co_yield ZE::WaitForSeconds::New(0.6f);
    ShowNamed(SceneParts::kTopBarPanel, true);
    if (ZE::GameObject* notifications = ZE::GameObject::Find(S(SceneParts::kInboxBar)))
        notifications->SendMessage(S("Appear"), nullptr, ZE::kDontRequireReceiver);
    co_yield ZE::WaitForSeconds::New(0.6f);
    for (const char* tab : kTabs)
        ShowNamed(tab, true);
    // A first visit (no stored tab) opens the popular list.
    switch (ZE::PlayerPrefs::HasKey(S("mazeListTab")) ? Tab() : MazeListTab::Popular)
    {
    case MazeListTab::Mine: MyMazesButton(); break;
    case MazeListTab::Friends: FriendsMazesButton(); break;
    case MazeListTab::Latest: LatestButton(); break;
    default: PopularButton(); break;
    }
    // a level-up whose answer failed is asked again, then a level raised off this screen gets its dialog
    if (ZE::PlayerPrefs::GetInt(S("mazeListGuideSeen")) != 1)
    {
        co_yield ZE::WaitForSeconds::New(1.0f);
        Sage1();
        PlayerRecord::CheckForLvlUp();
        co_yield ZE::WaitForSeconds::New(1.0f);
        CheckForLvlUp();
        co_return;
    }
    PlayerRecord::CheckForLvlUp();
    co_yield ZE::WaitForSeconds::New(1.0f);
    CheckForLvlUp();
}

void SelectMazeLogic::CheckForLvlUp() { SelectMazeCheckForLvlUp(); }

// ---- tabs ----
namespace
{
// The four tab buttons all end here. The choice has to be stored before StartLoadingMazes runs,
// since that method takes no argument and reads the tab back from the preferences; the other way
// round it would load the list the player has just left.
void SelectTab(SelectMazeLogic* screen, MazeListTab chosen)
{
    MainAudio::PlaySound("click");
    for (int32_t i = 0; i < 4; ++i)
        if (ZE::GameObject* tab = ZE::GameObject::Find(S(kTabs[i])))
            if (auto* image = tab->GetComponent<ZE::UI::Image>())
                image->set_color(MazeListTab(i) == chosen ? ZE::Color(1, 1, 1, 1) : ZE::Color(0.86f, 0.86f, 0.86f, 1));
    ZE::PlayerPrefs::SetInt(S("mazeListTab"), int32_t(chosen));
    ZE::PlayerPrefs::Save();
    screen->StartLoadingMazes();
}
} // namespace

void SelectMazeLogic::MyMazesButton() { SelectTab(this, MazeListTab::Mine); }
void SelectMazeLogic::FriendsMazesButton() { SelectTab(this, MazeListTab::Friends); }
void SelectMazeLogic::PopularButton() { SelectTab(this, MazeListTab::Popular); }
void SelectMazeLogic::LatestButton() { SelectTab(this, MazeListTab::Latest); }

// Adds a cell as the table's new last row. A null prefab adds no row and returns null, so a caller
// that goes on to fill the cell has to allow for that.
ZE::GameObject* SelectMazeLogic::NewCell(ZE::GameObject* prefab)
{
    if (prefab == nullptr)
        return nullptr;
    ZE::GameObject* cell = ZE::Object::Instantiate<ZE::GameObject>(prefab);
    table->AddCell(cell);
    return cell;
}

// With a null text the label keeps what the prefab says, and the cell is still fitted to it.
ZE::GameObject* SelectMazeLogic::NewTextCell(ZE::GameObject* prefab, const char* text)
{
    if (prefab == nullptr)
        return nullptr;
    ZE::GameObject* cell = ZE::Object::Instantiate<ZE::GameObject>(prefab);
    if (text != nullptr)
        SetChildLabel(cell, SceneParts::kCellLabel, text);
    // The label must have its final text by now, as the cell's size is taken from it, and the cell
    // is sized before the table receives it.
    GrowCellToFitLabel(cell, ChildNamed(cell, SceneParts::kCellLabel), 4, table->contentPanel);
    table->AddCell(cell);
    return cell;
}

// Nothing is called back from the server: the request runs on, but its token no longer equals
// currentRequestId and Waiting turns its answer away. Requests sent without a token, such as those
// of OpenMaze and DeleteMaze, are not affected.
void SelectMazeLogic::CancelAnyLoadingInProgress() { currentRequestId = S(""); }

// Loads the current tab from its first page. The old request is cancelled before the table is
// emptied, so that a late answer can't add rows to the new list, and mazes is cleared before the
// request goes out because its size is sent as the number of entries to skip.
void SelectMazeLogic::StartLoadingMazes()
{
    ZE::Resources::UnloadUnusedAssets();
    CancelAnyLoadingInProgress();
    mazes.clear();
    searchText.clear();
    table->EmptyTable();
    // The tick belongs to the search cell of the public lists; a list that shows it again says so.
    ShowNamed(SelectMazeParts::kShowSolvedTick, false);
    // The answer's callback takes this row away with RemoveLastCell, so no other cell may be added
    // after it while the load is running.
    NewCell(loadingCellPrefab);
    switch (Tab())
    {
    case MazeListTab::Friends: LoadFriends(); break;
    case MazeListTab::Popular: LoadPopular(S("")); break;
    case MazeListTab::Latest: LoadLatest(S("")); break;
    default: LoadMyMazes(); break;
    }
}

// Runs when the player closes the error dialog of a failed load, delete or unpublish. It starts
// again from the first page, even if the failure came while loading a later one.
void SelectMazeLogic::FailLoading() { StartLoadingMazes(); }

// Sends one page request for any of the maze lists. The size of mazes is the paging position: with
// 40 entries held, the server is asked to skip 40, and after a clear it is asked for the first
// page.
void SelectMazeLogic::SendGetMazes(const MazeQuery& query)
{
    const std::string token = NewRequestToken();
    currentRequestId = S(token);
    SelectMazeLogic* screen = this;
    GameEventRequest(GameEvents::kGetMazes)
        .Set(GameEvents::Keys::kUserId, query.userId)
        .Set(GameEvents::Keys::kSolverId, query.solverId)
        .Set(GameEvents::Keys::kPublishedOnly, query.publishedOnly ? GameEvents::kFlagOn : GameEvents::kFlagOff)
        .Set(GameEvents::Keys::kByPopularity, query.byPopularity ? GameEvents::kFlagOn : GameEvents::kFlagOff)
        .Set(GameEvents::Keys::kSearch, query.search)
        .Set(GameEvents::Keys::kHideSolved, query.hideSolved ? std::string(GameEvents::kFlagOn) : std::string())
        .Set(GameEvents::Keys::kSkip, int32_t(mazes.size()))
        .Send([screen, token, tab = query.tab](const LogEventResponse& response) {
            // The callback holds a plain pointer to the screen, so Waiting has to come before any
            // use of it. The tab is captured with the request, so the entries go to the cell
            // builder of the list that was asked for.
            SelectMazeLogic* waiting = Waiting(screen, token);
            if (waiting == nullptr)
                return;
            if (response.HasErrors())
            {
                // The loading cell stays in the table behind the dialog; FailLoading empties the
                // table when the dialog is closed.
                ServerFailure(MakeHandler<DialogHandler>(waiting, "FailLoading", 0));
                return;
            }
            // The loading cell goes first, while it is still the last row; once the entries' cells
            // are added, this call would remove one of them instead.
            waiting->table->RemoveLastCell();
            const std::vector<DictPtr> entries = AnswerEntries(response.ScriptData(), GameEvents::Keys::kMazes);
            // From here until another request or a cancel changes currentRequestId, the two tokens
            // are equal, which is how RefreshAnsweredList knows that nothing is on its way.
            answeredToken = token;
            if (tab == MazeListTab::Mine)
                waiting->AddBuildCells(entries);
            else
                waiting->AddSolveCells(entries);
        });
}

void SelectMazeLogic::LoadMyMazes()
{
    Log("loading the player's mazes after " + std::to_string(mazes.size()));
    SendGetMazes({.tab = MazeListTab::Mine, .userId = PlayerRecord::userId});
}

// The player's id goes along as the solver only while solved mazes are being hidden; otherwise it
// is left empty. The preference is read once, so the solver id and the flag can't disagree within
// a request.
void SelectMazeLogic::LoadPopular(System::String* search)
{
    const bool hiding = HidingSolved();
    SendGetMazes({.tab = MazeListTab::Popular,
                  .solverId = hiding ? PlayerRecord::userId : "",
                  .publishedOnly = true,
                  .byPopularity = true,
                  .search = MazeListText(search),
                  .hideSolved = hiding});
}

// Differs from LoadPopular in the tab and in leaving byPopularity at its default. The named
// initialisers must stay in the order in which MazeQuery declares its members.
void SelectMazeLogic::LoadLatest(System::String* search)
{
    const bool hiding = HidingSolved();
    SendGetMazes({.tab = MazeListTab::Latest,
                  .solverId = hiding ? PlayerRecord::userId : "",
                  .publishedOnly = true,
                  .search = MazeListText(search),
                  .hideSolved = hiding});
}

// Follows the same token and loading cell rules as SendGetMazes, but is a separate request that
// sends neither a search nor a number of entries to skip.
void SelectMazeLogic::LoadFriends()
{
    const std::string token = NewRequestToken();
    currentRequestId = S(token);
    SelectMazeLogic* screen = this;
    GameEventRequest(GameEvents::kGetFriendList).Send([screen, token](const LogEventResponse& response) {
        SelectMazeLogic* waiting = Waiting(screen, token);
        if (waiting == nullptr)
            return;
        if (response.HasErrors())
        {
            ServerFailure(MakeHandler<DialogHandler>(waiting, "FailLoading", 0));
            return;
        }
        waiting->table->RemoveLastCell();
        answeredToken = token;
        waiting->AddFriendCells(AnswerEntries(response.ScriptData(), GameEvents::Keys::kFriends));
    });
}

// The tick stands for solved mazes being shown, so it appears when the hideSolvedMazes preference
// is anything but 1. The preference and the tab are read after the wait, not when the coroutine is
// started.
Script::Generator SelectMazeLogic::ShowSolvedTickIfNeededAfterDelay()
{
    co_yield ZE::WaitForSeconds::New(0.1f);
    // Only over the search cell of the public lists, and not once the player has left them.
    if (!HidingSolved() && (Tab() == MazeListTab::Popular || Tab() == MazeListTab::Latest))
        ShowNamed(SelectMazeParts::kShowSolvedTick, true);
}

// Swaps the last row, the load more cell, for a loading cell and asks for the next page. In
// contrast to StartLoadingMazes it keeps mazes, since its size tells SendGetMazes where the next
// page begins.
void SelectMazeLogic::LoadMoreButton()
{
    CancelAnyLoadingInProgress();
    table->RemoveLastCell();
    NewCell(loadingCellPrefab);
    // The next page of a search is of the same search (the field still shows it).
    switch (Tab())
    {
    case MazeListTab::Friends: LoadFriends(); break;
    case MazeListTab::Popular: LoadPopular(S(searchText)); break;
    case MazeListTab::Latest: LoadLatest(S(searchText)); break;
    default: LoadMyMazes(); break;
    }
}

// Starts the list again for a changed search text. Cancelling first matters while the player is
// typing: the answer for an earlier text can arrive after the later request was sent and would
// otherwise fill the list with the wrong mazes.
void SelectMazeLogic::OnSearchChange(System::String* search)
{
    CancelAnyLoadingInProgress();
    mazes.clear();
    searchText = MazeListText(search);
    // The first row stays, because it is the search cell whose field the player is using. With 12
    // rows, 11 are removed and the loading cell then becomes the second.
    while (table->rowCounter >= 2)
        table->RemoveLastCell();
    NewCell(loadingCellPrefab);
    if (Tab() == MazeListTab::Popular)
        LoadPopular(search);
    else if (Tab() == MazeListTab::Latest)
        LoadLatest(search);
}

// The preference has to change before the reload, because LoadPopular and LoadLatest read it while
// building their requests. The stored value has the opposite sense to the tick: 1 hides solved
// mazes, 0 shows them.
void SelectMazeLogic::OnShowSolvedClick()
{
    const int32_t hide = HidingSolved() ? 0 : 1;
    ZE::PlayerPrefs::SetInt(S("hideSolvedMazes"), hide);
    ShowNamed(SelectMazeParts::kShowSolvedTick, hide == 0);
    StartLoadingMazes();
}

// The engine passes true when the app is paused and false when it resumes; only the return is of
// interest here.
void SelectMazeLogic::OnApplicationPause(bool paused)
{
    if (!paused)
        RefreshAnsweredList();
}

void SelectMazeLogic::RefreshAnsweredList()
{
    // Only a list whose answer stands (no load, collect or other request of the screen on its way) is
    // asked again; the own list is the one other players change, by playing and tipping its mazes.
    if (answeredToken.empty() || MazeListText(currentRequestId) != answeredToken || Tab() != MazeListTab::Mine)
        return;
    Log("the screen is back: the player's mazes are asked again");
    StartLoadingMazes();
}

// Does nothing on the other tabs: they don't show friends, and a reload would throw away the pages
// and the search the player has there.
void SelectMazeLogic::ReloadFriends()
{
    if (Tab() == MazeListTab::Friends)
        StartLoadingMazes();
}

// ---- the actions ----
void SelectMazeLogic::IndexedButton(System::String* typeText, int32_t index)
{
    const std::string type = MazeListText(typeText);
    // The negative test comes before the cast, as a negative index would turn into a huge unsigned
    // number. With 5 entries, 0 to 4 are accepted.
    const bool entry = index >= 0 && std::size_t(index) < mazes.size();
    if (type == "loadMore")
        LoadMoreButton();
    else if (type == "newMaze")
    {
        // Labels and locks are filled in the order of ThemeNames, and NewThemeSelection looks the
        // chosen index up in ThemeNames again. Sorting or filtering the list here alone would make
        // the player get a different theme from the one tapped.
        std::vector<std::string> labels;
        std::vector<bool> locked;
        for (const std::string& name : ThemeNames())
        {
            labels.push_back(Data::GetThemeDisplayName(name));
            locked.push_back(std::find(PlayerRecord::unlockedThemes.begin(), PlayerRecord::unlockedThemes.end(), name) ==
                             PlayerRecord::unlockedThemes.end());
        }
        Dialogs::MultiButtonDialog("Choose a theme", labels, MakeHandler<IndexedDialogHandler>(this, "NewThemeSelection", 1), locked, true);
    }
    else if (type == "getFriends")
        Useful::GetFriends();
    else if (!entry)
        return;
    else if (type == "edit" || type == "nudge" || type == "collect" || type == "replays" || type == "play" || type == "friend")
    {
        // The action methods take no index; they find their entry through currentIndex, which must
        // therefore be set before they are called.
        currentIndex = index;
        if (type == "edit")
            EditMaze();
        else if (type == "nudge")
            Nudge();
        else if (type == "collect")
            Collect();
        else if (type == "replays")
            WatchReplays();
        else if (type == "play")
            PlayMaze();
        else
            FriendDetail();
    }
    else if (type == "delete" || type == "unpublish")
    {
        // The maze is only remembered here. DeleteMaze or UnpublishMaze runs later, when the
        // dialog is answered, and gets the index of the button pressed, with No as 0 and Yes as 1.
        currentIndex = index;
        const bool deleting = type == "delete";
        Dialogs::Dialog(deleting ? "Delete maze" : "Unpublish maze",
                        deleting ? "Delete this maze for good?" : "Take this maze out of the lists? Its coins are refunded.", kNo, kYes,
                        MakeHandler<IndexedDialogHandler>(this, deleting ? "DeleteMaze" : "UnpublishMaze", 1));
    }
}

// Fetches the whole maze and then changes to the given scene, which serves editing, playing and
// replays alike. The screen is dimmed before the request is sent, so the ways out that stay on
// this screen have to undim it again.
void SelectMazeLogic::OpenMaze(const char* scene)
{
    const bool playing = std::string(scene) == "Solve";
    MainAudio::PlaySound("tap");
    if (playing)
        MainAudio::FadeOutMenuMusic();
    SceneManager::Dim(SceneManager::text);
    SelectMazeLogic* screen = this;
    const std::string target = scene;
    GameEventRequest(GameEvents::kGetMaze)
        .Set(GameEvents::Keys::kMazeId, TextOf(mazes[std::size_t(currentIndex)], K::kMazeId))
        .Send([screen, target, playing](const LogEventResponse& response) {
            // Only the screen's life is checked, not a token, so reloading the list in the
            // meantime doesn't stop the maze from opening.
            if (!ZE::Object::op_Implicit(screen))
                return;
            if (response.HasErrors())
            {
                // Takes back what was done ahead of the answer: the dimming and, for the Solve
                // scene, the fade of the menu music.
                SceneManager::Undim();
                ServerFailure(nullptr);
                if (playing)
                    MainAudio::FadeInMenuMusic();
                return;
            }
            const GSData maze = response.ScriptData().GetObject(GameEvents::Keys::kMaze);
            // The record gets a dictionary of its own, copied from the answer's, because
            // PlayerRecord::currentMaze keeps it after the response is gone.
            DictPtr dictionary = maze.IsNull() ? nullptr : std::make_shared<GSDict>(*maze.BaseData());
            const GSValue* version = dictionary != nullptr ? dictionary->Find(K::kVersion) : nullptr;
            // A maze without a version is accepted, and so is one equal to the app's: with
            // appVersion 11, a maze of version 11 opens and one of version 12 brings up the update
            // dialog. The null test must stay first, since a missing maze leaves no dictionary to
            // open.
            if (dictionary == nullptr || (version != nullptr && Useful::ObjectToInt(*version) > PlayerRecord::appVersion))
            {
                SceneManager::Undim();
                Dialogs::Dialog("Update needed",
                                playing ? "This maze needs a newer version of the game. Please update to play it."
                                        : "This maze was made with a newer version of the game. Please update first.",
                                kConfirm, nullptr);
                return;
            }
            // The maze is in place before the transition starts, and the list's pending answer is
            // cancelled because the screen is about to be left.
            PlayerRecord::currentMaze = dictionary;
            screen->CancelAnyLoadingInProgress();
            // Both flags are lowered for ordinary play, so that a value set earlier doesn't carry
            // over into the Solve scene.
            if (playing)
                PlayerRecord::testing = PlayerRecord::publishing = false;
            SceneManager::Transition(SceneManager::text, target);
        });
}

void SelectMazeLogic::EditMaze() { OpenMaze("Build"); }
void SelectMazeLogic::PlayMaze() { OpenMaze("Solve"); }
void SelectMazeLogic::WatchReplays() { OpenMaze("ReplaySelect"); }

// On the friends tab mazes holds friend records instead of mazes, so the same index finds the
// friend to show.
void SelectMazeLogic::FriendDetail()
{
    MainAudio::PlaySound("tap");
    PlayerRecord::currentFriend = mazes[std::size_t(currentIndex)];
    SceneManager::Transition("", "FriendDetail");
}

void SelectMazeLogic::Nudge()
{
    const DictPtr& entry = mazes[std::size_t(currentIndex)];
    Useful::Nudge(TextOf(entry, K::kTitle), TextOf(entry, K::kMazeId));
}

// Collects the coins waiting on one of the player's mazes. The button panel is hidden at once, so
// it can't be pressed again while the request is out, and comes back if the server reports an
// error.
void SelectMazeLogic::Collect()
{
    const DictPtr entry = mazes[std::size_t(currentIndex)];
    // One cell stands above the entries, so entry i is in row i + 1: for entry 2 the table needs
    // more than 3 cells and the fourth one is taken. If the row isn't there the coins are still
    // collected, just without the panel and its burst.
    ZE::GameObject* cell = table->CellCount() > currentIndex + 1 ? table->CellAt(currentIndex + 1) : nullptr;
    ZE::GameObject* panel = cell != nullptr ? ChildNamed(cell, SelectMazeParts::kCollectButtonPanel) : nullptr;
    RectTransformDynamics* panelDynamics = panel != nullptr ? panel->GetComponent<RectTransformDynamics>() : nullptr;
    Show(panelDynamics, false);
    // The amount added to the player's money is fixed before sending and limited to 99: 40 waiting
    // coins give 40, 250 give 99.
    const int32_t amount = std::min(IntOf(entry, K::kUncollectedCoins), 99);
    const std::string token = NewRequestToken();
    // Taking over currentRequestId also turns away a list answer still on its way, and it keeps
    // RefreshAnsweredList from reloading the table while this request is out.
    currentRequestId = S(token);
    collectActivity = Dialogs::ActivityDialog("", "");
    SelectMazeLogic* screen = this;
    GameEventRequest(GameEvents::kCollectCoins)
        .Set(GameEvents::Keys::kMazeId, TextOf(entry, K::kMazeId))
        .Send([screen, token, amount, panelDynamics](const LogEventResponse& response) {
            SelectMazeLogic* waiting = Waiting(screen, token);
            if (waiting == nullptr)
                return;
            // The dialog is an engine object that can be destroyed before the answer comes, so the
            // pointer being set isn't enough to call Kill on it.
            if (waiting->collectActivity != nullptr && ZE::Object::op_Implicit(waiting->collectActivity))
                waiting->collectActivity->Kill();
            waiting->collectActivity = nullptr;
            if (response.HasErrors())
            {
                Log("the coins could not be collected");
                // The cell may have left the table since the request was sent, so the panel is
                // tested again before it is touched.
                if (ZE::Object::op_Implicit(panelDynamics))
                    Show(panelDynamics, true);
                ServerFailure(nullptr);
                return;
            }
            Log("collected " + std::to_string(amount));
            MainAudio::PlaySound("collectCoins");
            if (ZE::Object::op_Implicit(panelDynamics))
            {
                auto burst = std::make_shared<GSDict>();
                burst->Set("numFragments", GSValue(15));
                burst->Set("power", GSValue(0.05));
                burst->Set("lifetime", GSValue(1.1));
                burst->Set("sizeMultiplier", GSValue(0.4));
                auto fragments = std::make_shared<GSList>();
                for (const char* name : {"money", "moneyB", "moneyC"})
                    fragments->push_back(GSValue(name));
                burst->Set("fragments", GSValue(GSListRef{fragments}));
                ZE::Transform* panelTransform = panelDynamics->get_transform();
                // The local position is right here because the burst is attached to the panel's
                // own parent, so both are measured in the same space.
                const ZE::Vector3 at = panelTransform->get_localPosition();
                UIExplosion::MakeAnExplosion(ZE::Vector2(at.x, at.y), burst, panelTransform->get_parent());
            }
            PlayerRecord::IncrementMoney(amount, false);
            // The top bar is told to reload after the money has been raised; the other order would
            // leave the old sum on display.
            if (ZE::GameObject* bar = ZE::GameObject::Find(S(SceneParts::kTopBarPanel)))
                if (TopBar* top = bar->GetComponent<TopBar>())
                    top->ReloadMoney();
        });
}

// Answer to the delete dialog: anything but 1, the Yes button, leaves the maze alone.
void SelectMazeLogic::DeleteMaze(int32_t index)
{
    if (index != 1)
        return;
    const std::string mazeId = TextOf(mazes[std::size_t(currentIndex)], K::kMazeId);
    // The table shows only the loading cell while the server works. Cancelling first keeps the
    // answer of an earlier list request from adding its cells to the emptied table.
    CancelAnyLoadingInProgress();
    table->EmptyTable();
    NewCell(loadingCellPrefab);
    SelectMazeLogic* screen = this;
    GameEventRequest(GameEvents::kDeleteMaze).Set(GameEvents::Keys::kMazeId, mazeId).Send([screen](const LogEventResponse& response) {
        if (!ZE::Object::op_Implicit(screen))
            return;
        if (response.HasErrors())
            ServerFailure(MakeHandler<DialogHandler>(screen, "FailLoading", 0));
        else
            screen->StartLoadingMazes();
    });
}

// Runs like DeleteMaze, with two additions: the request carries a newly made unique id, and the
// answer can bring a refund.
void SelectMazeLogic::UnpublishMaze(int32_t index)
{
    if (index != 1)
        return;
    const std::string mazeId = TextOf(mazes[std::size_t(currentIndex)], K::kMazeId);
    CancelAnyLoadingInProgress();
    table->EmptyTable();
    NewCell(loadingCellPrefab);
    SelectMazeLogic* screen = this;
    GameEventRequest(GameEvents::kUnpublishMaze)
        .Set(GameEvents::Keys::kMazeId, mazeId)
        .Set(GameEvents::Keys::kUniqueId, GetIMazeHost().NewGuid())
        .Send([screen](const LogEventResponse& response) {
            if (!ZE::Object::op_Implicit(screen))
                return;
            if (response.HasErrors())
            {
                ServerFailure(MakeHandler<DialogHandler>(screen, "FailLoading", 0));
                return;
            }
            const std::optional<double> refund = response.ScriptData().GetDouble(GameEvents::Keys::kRefund);
            // An answer without a refund counts as 0 coins, so the list is reloaded and the
            // player's money stays as it was.
            const int32_t coins = refund ? Useful::ObjectToInt(GSValue(*refund)) : 0;
            Log("refund " + std::to_string(refund.value_or(0)) + " gives " + std::to_string(coins));
            PlayerRecord::IncrementMoney(coins, false);
            screen->StartLoadingMazes();
        });
}

// The names come in the order in which the themes dictionary is walked. That order is what links a
// button of the theme dialog to its theme, and it has to be the same in IndexedButton and
// NewThemeSelection. Without themes data the list is empty.
std::vector<std::string> SelectMazeLogic::ThemeNames() const
{
    std::vector<std::string> names;
    const DictPtr themes = Data::GetThemesData();
    if (themes != nullptr)
        for (const auto& member : *themes)
            names.push_back(member.first);
    return names;
}

// Takes one of three ways for the chosen theme: an unlocked one goes on to the sizes, one the
// player can't afford leads to the offer of more coins, and the rest ask for confirmation of the
// price.
void SelectMazeLogic::NewThemeSelection(int32_t index)
{
    const std::vector<std::string> names = ThemeNames();
    if (index < 0 || std::size_t(index) >= names.size())
        return;
    const std::string theme = names[std::size_t(index)];
    // Kept on the screen because UnlockThemeConfirm and NewSizeSelection run from later dialogs,
    // which pass on only a button index.
    selectedTheme = S(theme);
    if (std::find(PlayerRecord::unlockedThemes.begin(), PlayerRecord::unlockedThemes.end(), theme) != PlayerRecord::unlockedThemes.end())
    {
        ShowThemeSizes();
        return;
    }
    const DictPtr entry = Data::GetThemeData(theme);
    const int32_t cost = IntOf(entry, K::kCost);
    // Having exactly the price is enough: with a cost of 500, 499 coins lead to the shop question
    // and 500 to the unlock question.
    if (PlayerRecord::money < cost)
    {
        Dialogs::Dialog("Not enough coins", "This theme costs " + std::to_string(cost) + " coins. Get more coins?", kNo, kYes,
                        MakeHandler<IndexedDialogHandler>(this, "GetCoinsCompletion", 1));
        return;
    }
    const std::string shown = Data::GetThemeDisplayName(theme);
    Dialogs::Dialog("Unlock " + shown, "Unlock " + shown + " for " + std::to_string(cost) + " coins?", kNo, kYes,
                    MakeHandler<IndexedDialogHandler>(this, "UnlockThemeConfirm", 1));
}

// The shop is opened without a completion handler, so the unlocking isn't taken up again
// afterwards; the player chooses the theme once more.
void SelectMazeLogic::GetCoinsCompletion(int32_t index)
{
    if (index == 1)
        Dialogs::Shop(nullptr);
}

// Unlocks the theme on the server first and changes the local record only after a good answer, so
// a failed request costs no coins. Theme and price are captured by value, which keeps them as they
// were confirmed even if selectedTheme changes meanwhile.
void SelectMazeLogic::UnlockThemeConfirm(int32_t index)
{
    if (index != 1)
        return;
    const std::string theme = MazeListText(selectedTheme);
    // The theme's price from the game's content, not an answer's field.
    const DictPtr themeData = Data::GetThemeData(theme);
    const GSValue* price = themeData != nullptr ? themeData->Find("cost") : nullptr;
    const int32_t cost = price != nullptr ? Useful::ObjectToInt(*price) : 0;
    DialogActivity* busy = Dialogs::ActivityDialog("", "");
    SelectMazeLogic* screen = this;
    GameEventRequest(GameEvents::kUnlockTheme).Set(GameEvents::Keys::kTheme, theme).Send([screen, theme, cost, busy](const LogEventResponse& response) {
        if (ZE::Object::op_Implicit(busy))
            busy->Kill();
        if (response.HasErrors())
        {
            Log("the theme could not be unlocked");
            ServerFailure(nullptr);
            return;
        }
        Log("unlocked " + theme);
        Usage::Record("ThemeUnlocked");
        PlayerRecord::unlockedThemes.push_back(theme);
        PlayerRecord::IncrementMoney(-cost, false);
        // The purchase is recorded whether or not the player is still on this screen; only the
        // size dialog needs a living screen.
        if (ZE::Object::op_Implicit(screen))
            screen->ShowThemeSizes();
    });
}

// The positions 0, 1 and 2 are read again by NewSizeSelection, so the order here and there must
// agree. Big opens at level 3 and Massive at level 7: a player of level 2 has only Small, one of
// level 5 has Small and Big.
void SelectMazeLogic::ShowThemeSizes()
{
    std::vector<std::string> sizes = {"Small", "Big", "Massive"};
    std::vector<bool> locked = {false, false, false};
    if (PlayerRecord::lvl <= 2)
    {
        sizes[1] = "Big (level 3)";
        locked[1] = true;
    }
    if (PlayerRecord::lvl <= 6)
    {
        sizes[2] = "Massive (level 7)";
        locked[2] = true;
    }
    Dialogs::MultiButtonDialog("Choose a size", sizes, MakeHandler<IndexedDialogHandler>(this, "NewSizeSelection", 1), locked, false);
}

// Makes the empty maze and moves on to the Build scene. Index 0 is small, 1 is big and any higher
// one is massive; a negative index means no size and is ignored.
void SelectMazeLogic::NewSizeSelection(int32_t index)
{
    if (index < 0)
        return;
    const int32_t width = index == 0 ? PlayerRecord::smallWidth : index == 1 ? PlayerRecord::bigWidth : PlayerRecord::massiveWidth;
    const int32_t height = index == 0 ? PlayerRecord::smallHeight : index == 1 ? PlayerRecord::bigHeight : PlayerRecord::massiveHeight;
    // an empty title takes the default one; a null title would leave the maze unreadable
    const std::string emptyTitle;
    PlayerRecord::currentMaze =
        MazeSerialization::NewMazeDictionary(width, height, MazeListText(selectedTheme), &emptyTitle, nullptr, false);
    CancelAnyLoadingInProgress();
    SceneManager::Transition(SceneManager::text, "Build");
}

// ---- the guide ----
void SelectMazeLogic::Sage(const char* text, const char* button, const std::vector<const char*>& highlights, const char* next)
{
    const std::string words = text, caption = button;
    std::vector<ZE::GameObject*> objects;
    for (const char* name : highlights)
        if (ZE::GameObject* object = ZE::GameObject::Find(S(name)))
            objects.push_back(object);
    Dialogs::SagePopover(&words, &caption, true, &objects, next != nullptr ? MakeHandler<DialogHandler>(this, next, 0) : nullptr, 0, 0);
}

void SelectMazeLogic::Sage1() { Sage("Welcome to the maze list! Let me show you around.", "Show me", {}, "Sage2"); }
void SelectMazeLogic::Sage2() { Sage("These are mazes to play.", kConfirm, {SelectMazeParts::kGuideTargetA}, "Sage3"); }
void SelectMazeLogic::Sage3() { Sage("Solve a maze to earn its coins.", kYes, {SelectMazeParts::kGuideTargetB}, "Sage4"); }
void SelectMazeLogic::Sage4() { Sage("Stars show how others rated it.", "Nice", {SelectMazeParts::kGuideTargetC}, "Sage5"); }
void SelectMazeLogic::Sage5() { Sage("Your coins are up here.", kConfirm, {SelectMazeParts::kGuideTargetD}, "Sage6"); }
void SelectMazeLogic::Sage6() { Sage("Build your own mazes here.", "Cool", {SelectMazeParts::kMyMazesTab}, "Sage7"); }
void SelectMazeLogic::Sage7() { Sage("Find friends, popular and new mazes here.", "Got it", {SelectMazeParts::kFriendsTab, SelectMazeParts::kPopularTab, SelectMazeParts::kLatestTab}, "Sage8"); }
// The guide counts as seen only from this last step on. A player who leaves earlier gets it again
// from Sage1 on the next visit, because ShowUICoroutine looks for the value 1.
void SelectMazeLogic::Sage8()
{
    ZE::PlayerPrefs::SetInt(S("mazeListGuideSeen"), 1);
    ZE::PlayerPrefs::Save();
    Sage("Have fun!", "Let's go", {}, nullptr);
}

// Makes the class known to the script runtime by name. The methods passed to MakeHandler as text,
// such as FailLoading, DeleteMaze and the Sage steps, are all listed here; renaming one means
// changing its entry and those texts together, which the compiler won't point out for the texts.
ZANTH_REGISTER(SelectMazeLogic)
{
    c.Name("Corlith", "SelectMazeLogic").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(table);
    ZANTH_FIELD(loadingCellPrefab);
    ZANTH_FIELD(unpublishedCellPrefab);
    ZANTH_FIELD(publishedCellPrefab);
    ZANTH_FIELD(otherMazeCellPrefab);
    ZANTH_FIELD(loadMoreCellPrefab);
    ZANTH_FIELD(newMazeCellPrefab);
    ZANTH_FIELD(getFriendsCellPrefab);
    ZANTH_FIELD(searchCellPrefab);
    ZANTH_FIELD(noMazesCellPrefab);
    ZANTH_FIELD(noFriendsCellPrefab);
    ZANTH_FIELD(friendCellPrefab);
    ZANTH_PRIVATE_FIELD(currentRequestId);
    ZANTH_PRIVATE_FIELD(currentIndex);
    ZANTH_PRIVATE_FIELD(selectedTheme);
    ZANTH_FIELD(bg);
    ZANTH_PRIVATE_FIELD(collectActivity);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(MyMazesButton);
    ZANTH_METHOD(FriendsMazesButton);
    ZANTH_METHOD(PopularButton);
    ZANTH_METHOD(LatestButton);
    ZANTH_METHOD(StartLoadingMazes);
    ZANTH_METHOD(CancelAnyLoadingInProgress);
    ZANTH_METHOD(LoadMoreButton);
    ZANTH_METHOD(FailLoading);
    ZANTH_METHOD(OnSearchChange);
    ZANTH_METHOD(OnShowSolvedClick);
    ZANTH_METHOD(ReloadFriends);
    ZANTH_METHOD(CheckForLvlUp);
    ZANTH_METHOD(OnApplicationPause);
    ZANTH_METHOD(IndexedButton);
    ZANTH_METHOD(DeleteMaze);
    ZANTH_METHOD(UnpublishMaze);
    ZANTH_METHOD(NewThemeSelection);
    ZANTH_METHOD(UnlockThemeConfirm);
    ZANTH_METHOD(GetCoinsCompletion);
    ZANTH_METHOD(NewSizeSelection);
    ZANTH_METHOD(Sage1);
    ZANTH_METHOD(Sage2);
    ZANTH_METHOD(Sage3);
    ZANTH_METHOD(Sage4);
    ZANTH_METHOD(Sage5);
    ZANTH_METHOD(Sage6);
    ZANTH_METHOD(Sage7);
    ZANTH_METHOD(Sage8);
}

void RegisterSelectMazeClasses(Script::Image* image) { Script::RegisterClass<SelectMazeLogic>(image); }
} // namespace Corlith
