#pragma once

// The maze selection: one scrolling list under four tabs (the player's mazes, the followed players,
// the popular and the latest mazes), paged with a load-more cell, searched and filtered by a
// show-solved switch, and what the cells' buttons do: edit, play, watch the replays of, delete,
// unpublish, collect from and nudge a maze, open a followed player, and make a new maze by theme
// and size. A guide of eight bubbles introduces the screen once.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine::UI
{
struct Image;
}

namespace Corlith
{
struct Table;
struct DialogActivity;

// The fixed texts the cells show.
constexpr const char* kCollectSuffix = "+";
constexpr const char* kMissingAuthor = "someone";
// An empty popular or latest list says why it is empty (the own list's cell has its own words).
constexpr const char* kNoPublishedMazes = "No mazes are published yet: publish one of yours and be the first!";
constexpr const char* kNoSearchMatch = "No maze title matches your search.";
constexpr const char* kAllSolved = "You have solved every maze here. Tap \"Solved too\" to see them again.";

// The list's four tabs, in their buttons' order; the number is what the preference "mazeListTab" keeps.
enum class MazeListTab : int32_t
{
    Mine = 0,
    Friends = 1,
    Popular = 2,
    Latest = 3,
};

// What one maze list asks the server for, and which tab shows the answer.
struct MazeQuery
{
    MazeListTab tab = MazeListTab::Mine;
    std::string userId{};      // only this author's mazes
    std::string solverId{};    // the player whose solved mazes are left out (with hideSolved)
    bool publishedOnly = false;
    bool byPopularity = false; // else the latest first
    std::string search{};      // a piece of the title
    bool hideSolved = false;
};

struct SelectMazeLogic : ZanthEngine::ScriptBehaviour
{
    Table* table;
    ZanthEngine::GameObject* loadingCellPrefab;
    ZanthEngine::GameObject* unpublishedCellPrefab;
    ZanthEngine::GameObject* publishedCellPrefab;
    ZanthEngine::GameObject* otherMazeCellPrefab;
    ZanthEngine::GameObject* loadMoreCellPrefab;
    ZanthEngine::GameObject* newMazeCellPrefab;
    ZanthEngine::GameObject* getFriendsCellPrefab;
    ZanthEngine::GameObject* searchCellPrefab;
    ZanthEngine::GameObject* noMazesCellPrefab;
    ZanthEngine::GameObject* noFriendsCellPrefab;
    ZanthEngine::GameObject* friendCellPrefab;
    System::String* currentRequestId;
    int32_t currentIndex;
    System::String* selectedTheme;
    ZanthEngine::UI::Image* bg;
    DialogActivity* collectActivity;

    // The entries loaded for the tab, in arrival order (one screen is open at a time).
    static inline std::vector<DictPtr> mazes;
    // The text of the search field, sent again with a next page.
    static inline std::string searchText;
    // The token of the list answer shown last; while it is still `currentRequestId` the list stands
    // answered, with nothing of the screen's on its way.
    static inline std::string answeredToken;

    void Awake() {}
    void Start();
    void Update() {}
    Script::Generator ShowUICoroutine();

    void MyMazesButton();
    void FriendsMazesButton();
    void PopularButton();
    void LatestButton();
    void StartLoadingMazes();
    void CancelAnyLoadingInProgress();
    void LoadMyMazes();
    void LoadFriends();
    void LoadPopular(System::String* search);
    void LoadLatest(System::String* search);
    void LoadMoreButton();
    void FailLoading();
    void AddBuildCells(const std::vector<DictPtr>& newMazes);
    void AddFriendCells(const std::vector<DictPtr>& newMazes);
    void AddSolveCells(const std::vector<DictPtr>& newMazes);
    Script::Generator ShowSolvedTickIfNeededAfterDelay();
    void OnSearchChange(System::String* search);
    void OnShowSolvedClick();
    void ReloadFriends();
    // The application comes back to the front: an answered own list is asked again, so it shows the
    // server's figures (plays, ratings, coins to collect) as they are now.
    void OnApplicationPause(bool paused);
    // The own list, when it stands answered, is asked again (a message came, or the screen is back).
    void RefreshAnsweredList();
    void CheckForLvlUp();

    // ---- the cells' actions ----
    void IndexedButton(System::String* type, int32_t index);
    void EditMaze();
    void PlayMaze();
    void WatchReplays();
    void FriendDetail();
    void Nudge();
    void Collect();
    void DeleteMaze(int32_t index);
    void UnpublishMaze(int32_t index);
    void NewThemeSelection(int32_t index);
    void UnlockThemeConfirm(int32_t index);
    void GetCoinsCompletion(int32_t index);
    void NewSizeSelection(int32_t index);
    void Sage1();
    void Sage2();
    void Sage3();
    void Sage4();
    void Sage5();
    void Sage6();
    void Sage7();
    void Sage8();

    // The lit stars of a rating: the whole numbers i from 0 with i < rating - 0.5, at most `stars`.
    static int32_t LitStars(float rating, int32_t stars);
    // The collect button's text: the count, and the suffix from 100 up.
    static std::string CollectText(int32_t coins);

    ZANTH_MANAGED_CLASS(SelectMazeLogic);

private:
    void SendGetMazes(const MazeQuery& query);
    void OpenMaze(const char* scene);
    void ShowThemeSizes();
    std::vector<std::string> ThemeNames() const;
    ZanthEngine::GameObject* NewCell(ZanthEngine::GameObject* prefab);
    // A cell that only says something (its own words, or these), as tall as its words need.
    ZanthEngine::GameObject* NewTextCell(ZanthEngine::GameObject* prefab, const char* text);
    void Sage(const char* text, const char* button, const std::vector<const char*>& highlights, const char* next);
};

void RegisterSelectMazeClasses(Script::Image* image);
} // namespace Corlith
