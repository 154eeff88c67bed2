/*
 * Runs a live player search and lets the player follow someone from its results. A change of the
 * search text empties the result rows, sends a new request and stores that request's id; the
 * answer builds the rows only if its id is still the stored one. A row's button leads to a follow
 * request, whose answer swaps that row's button for a mark. The answers come back after the screen
 * may have gone, so they reach it through g_findFriends and Live instead of holding a pointer. The
 * title and search cells stand first, so result i sits at cell i + 2.
 */
#include "Game/Corlith/Screens/FindFriendsLogic.h"

#include <algorithm>

#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GemStackUtil.h"
#include "Game/Corlith/Screens/FindFriendsParts.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Screens/ScreenSupport.h"
#include "Game/Corlith/Services/TopBar.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UI/RawImage.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;
using namespace ScreenSupport;

namespace
{
// The dialog's title shares its text with the name of the cell part that marks a followed player,
// so renaming the part also changes what the dialog shows.
constexpr const char* kFollowedTitle = FindFriendsParts::kFollowingMark;
constexpr const char* kFollowedMessage = "You now follow this player and hear about their new mazes.";
constexpr const char* kFollowNoteTitle = "Already friends";
constexpr const char* kFollowNoteMessage = "You already follow this player.";

// The screen while it stands, for the answers of its requests.
FindFriendsLogic* g_findFriends = nullptr;
} // namespace

void FindFriendsLogic::Start()
{
    // Set before any request can go out, because the answers find the screen through this pointer.
    g_findFriends = this;
    searchCellPrefab = ZE::Resources::Load<ZE::GameObject>(Managed(FindFriendsParts::kSearchCellPrefab));
    findFriendsTitleCellPrefab = ZE::Resources::Load<ZE::GameObject>(Managed(FindFriendsParts::kFindFriendsTitleCellPrefab));
    findFriendsCellPrefab = ZE::Resources::Load<ZE::GameObject>(Managed(FindFriendsParts::kFindFriendsCellPrefab));
    currentRequestId = Managed("");
    // The list is static and outlives a screen, so results of an earlier visit are dropped here.
    results.clear();
    SpriteStore::LoadAtlas("uiAtlas");
    SceneManager::Undim();
    StartCoroutine(ShowUICoroutine());
}

Script::Generator FindFriendsLogic::ShowUICoroutine()
{
    co_yield ZE::WaitForSeconds::New(0.6f);
    ShowTopBarAndInbox();
    // The prefabs come from Start and the table is a registered field; without them the screen
    // keeps its top bar but gets no list.
    if (table == nullptr || searchCellPrefab == nullptr || findFriendsTitleCellPrefab == nullptr)
    {
        ZANTH_LOG_ERROR("The friend finder has no list or cell prefabs.");
        co_return;
    }
    table->AddCell(ZE::Object::Instantiate<ZE::GameObject>(findFriendsTitleCellPrefab));
    auto* search = ZE::Object::Instantiate<ZE::GameObject>(searchCellPrefab);
    // The listener is attached before the cell joins the table; a cell without the named part or
    // without an input field is added all the same, just without a search.
    if (ZE::GameObject* field = ChildNamed(search, SceneParts::kSearchField))
        if (auto* input = field->GetComponent<ZE::UI::InputField>())
            input->get_onValueChange()->AddListener(MakeHandler<TextDialogHandler>(this, "OnSearchChange", 1));
    table->AddCell(search);
}

// Does not stop the request itself: it replaces the id that a waiting answer is compared with, so
// that answer is dropped when it arrives.
void FindFriendsLogic::CancelAnyLoadingInProgress() { currentRequestId = Managed(""); }

void FindFriendsLogic::OnSearchChange(System::String* text)
{
    // Cuts the table back to its first two rows, the title and the search cell, so the field being
    // typed in stays. With five results there are seven rows, and five are removed.
    while (table != nullptr && table->rowCounter >= 3)
        table->RemoveLastCell();
    CancelAnyLoadingInProgress();
    results.clear();
    const std::string id = NewRequestId();
    // Stored before the request is sent, since the answer compares its captured copy with this
    // field. Typing "a" and then "an" sends two requests, and the answer to "a" then finds the id
    // of "an" and is ignored.
    currentRequestId = Managed(id);
    GameEventRequest(GameEvents::kFindPlayers).Set(GameEvents::Keys::kSearch, Utf8(text)).Send([id](const LogEventResponse& response) {
        FindFriendsLogic* screen = Live(g_findFriends);
        if (screen == nullptr || Utf8(screen->currentRequestId) != id)
            return; // a newer search has started, or the screen has gone
        if (response.HasErrors())
        {
            // The failed search is not sent again; the next change of the text starts a new one.
            GeneralError(MakeHandler<DialogHandler>(screen, "FailLoading", 0));
            return;
        }
        // Replaces the whole list, so positions in it match the rows added below and the index
        // given to their buttons.
        results = DictList(response.ScriptData().GetObjectList(GameEvents::Keys::kPlayers));
        for (std::size_t i = 0; i < results.size(); ++i)
        {
            const DictPtr& record = results[i];
            auto* cell = ZE::Object::Instantiate<ZE::GameObject>(screen->findFriendsCellPrefab);
            SetChildLabel(cell, SceneParts::kPlayerName, Useful::ShownName(TextField(record, GameEvents::Keys::kDisplayName)));
            const DictPtr data = DictField(record, GameEvents::Keys::kLook);
            // A player without a stored title keeps the label the prefab came with.
            if (Field(data, GameEvents::Keys::kTitle) != nullptr)
                SetChildLabel(cell, SceneParts::kCellTitle, TextField(data, GameEvents::Keys::kTitle));
            // The hero is drawn only when skin, head and body are all there; a partial look leaves
            // the prefab's picture as it is.
            if (Field(data, GameEvents::Keys::kSkin) && Field(data, GameEvents::Keys::kHead) && Field(data, GameEvents::Keys::kBody))
                DrawHero(cell, TextField(data, GameEvents::Keys::kHead), TextField(data, GameEvents::Keys::kBody), Useful::ObjectToInt(*Field(data, GameEvents::Keys::kSkin)));
            if (Corlith::IndexedButton* follow = ButtonOf(cell, FindFriendsParts::kFollowButton))
            {
                follow->handler = MakeHandler<ButtonHandler>(screen, "IndexedButton", 2);
                // This is the position in results, not in the table, which is two cells further
                // on.
                follow->index = int32_t(i);
            }
            screen->table->AddCell(cell);
        }
    });
}

void FindFriendsLogic::IndexedButton(System::String* type, int32_t index)
{
    // The index is checked against the present list, which a newer search may have shortened since
    // the button was made.
    if (Utf8(type) != "follow" || index < 0 || std::size_t(index) >= results.size() || table == nullptr)
        return;
    // Closes an earlier busy dialog before g_friendsBusy takes the new one, so that its only
    // handle is not overwritten.
    KillFriendsBusy();
    g_friendsBusy = Dialogs::ActivityDialog("", "");
    // The answer marks the cell that was pressed, found again by its id: a search in between may
    // have replaced the list, and then no other player's cell is marked.
    const int32_t cellId =
        index + 2 < table->CellCount() ? table->CellAt(index + 2)->GetInstanceID() : 0;
    // The id sits one level down: the record id is itself a dictionary that holds the id text.
    const std::string userId = TextField(DictField(results[std::size_t(index)], GameEvents::Keys::kRecordId), GameEvents::Keys::kIdText);
    GameEventRequest(GameEvents::kFollowPlayer).Set(GameEvents::Keys::kUserId, userId).Send([cellId](const LogEventResponse& response) {
        KillFriendsBusy();
        if (response.HasErrors())
        {
            GeneralError();
            return;
        }
        // A note in a successful answer selects the "already friends" text. The row is marked in
        // either case, because the player is followed both ways.
        if (response.ScriptData().ContainsKey(GameEvents::Keys::kFollowNote))
            Dialogs::Dialog(kFollowNoteTitle, kFollowNoteMessage, ErrorTexts::kOk, nullptr);
        else
            Dialogs::Dialog(kFollowedTitle, kFollowedMessage, ErrorTexts::kOk, nullptr);
        FindFriendsLogic* screen = Live(g_findFriends);
        if (screen == nullptr || screen->table == nullptr)
            return;
        for (int32_t i = 0; i < screen->table->CellCount(); ++i)
        {
            ZE::GameObject* cell = screen->table->CellAt(i);
            // The engine's own conversion is asked as well as the pointer, since an object can be
            // gone while its pointer is not null.
            if (cell != nullptr && ZE::Object::op_Implicit(cell) && cell->GetInstanceID() == cellId)
            {
                if (ZE::GameObject* button = ChildNamed(cell, FindFriendsParts::kFollowButton))
                    button->SetActive(false);
                if (ZE::GameObject* mark = ChildNamed(cell, FindFriendsParts::kFollowingMark))
                    mark->SetActive(true);
            }
        }
    });
}

// The handlers above name OnSearchChange, FailLoading and IndexedButton as text, so a renamed
// method has to change both here and in its MakeHandler call.
ZANTH_REGISTER(FindFriendsLogic)
{
    c.Name("Corlith", "FindFriendsLogic").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(table);
    ZANTH_FIELD(searchCellPrefab);
    ZANTH_FIELD(findFriendsTitleCellPrefab);
    ZANTH_FIELD(findFriendsCellPrefab);
    ZANTH_FIELD(currentRequestId);
    ZANTH_FIELD(currentIndex);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnSearchChange);
    ZANTH_METHOD(CancelAnyLoadingInProgress);
    ZANTH_METHOD(FailLoading);
    ZANTH_METHOD(IndexedButton);
}

void RegisterFindFriendsClasses(Script::Image* image) { Script::RegisterClass<FindFriendsLogic>(image); }
} // namespace Corlith
