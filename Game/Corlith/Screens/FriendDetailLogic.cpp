/*
 * Builds the page of the player held in PlayerRecord::currentFriend and handles its buttons.
 * StartLoadingMazes rebuilds the page from nothing: title cell first, then a request whose answer
 * AddCells turns into maze rows. The buttons share IndexedButton, which tells them apart by a type
 * text and either opens a maze, asks for a message or unfollows. Answers find the screen through
 * g_friendDetail, and the maze list is also matched by request id, so late answers are dropped.
 * The static mazes list links a row's index to its maze, so the two have to be filled together.
 */
#include "Game/Corlith/Screens/FriendDetailLogic.h"

#include <algorithm>

#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GemStackUtil.h"
#include "Game/Corlith/Screens/FriendDetailParts.h"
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
constexpr const char* kMessageTitle = "Send a message";
constexpr const char* kMessageLead = "Your message to ";
constexpr const char* kSentTitle = "Sent";
constexpr const char* kSentMessage = "Your message is on its way.";
constexpr const char* kUnfollowedTitle = "Done";
constexpr const char* kUnfollowedMessage = "You no longer follow this player.";
constexpr const char* kUpdateTitle = "Update Corlith";
constexpr const char* kUpdateMessage = "This maze needs a newer version of Corlith.";
constexpr const char* kByLead = "by ";
constexpr const char* kBySeparator = ", ";
constexpr const char* kDefaultAuthor = "a player";
constexpr const char* kPlaysLead = "Played ";
constexpr const char* kPlaysClosing = " times";
constexpr const char* kQuote = "\"";
// Handed to the input dialog as the limit for the typed text. MessageCompletion adds a quotation
// mark at both ends afterwards, so 80 typed characters go out as 82.
constexpr int32_t kMessageLimit = 80;

// The screen while it stands, for the answers of its requests.
FriendDetailLogic* g_friendDetail = nullptr;
} // namespace

void FriendDetailLogic::Start()
{
    // The request answers look the screen up here, so it is set before the coroutine that sends
    // the first request.
    g_friendDetail = this;
    friendTitleCellPrefab = ZE::Resources::Load<ZE::GameObject>(Managed(FriendDetailParts::kFriendTitleCellPrefab));
    otherMazeCellPrefab = ZE::Resources::Load<ZE::GameObject>(Managed(FriendDetailParts::kOtherMazeCellPrefab));
    currentRequestId = Managed("");
    SpriteStore::LoadAtlas("uiAtlas");
    SceneManager::Undim();
    StartCoroutine(ShowUICoroutine());
}

Script::Generator FriendDetailLogic::ShowUICoroutine()
{
    co_yield ZE::WaitForSeconds::New(0.6f);
    ShowTopBarAndInbox();
    StartLoadingMazes();
}

// The request goes on running; replacing the id makes its answer fail the comparison in
// StartLoadingMazes.
void FriendDetailLogic::CancelAnyLoadingInProgress() { currentRequestId = Managed(""); }

// Serves both the first load and the retry after an error, so it assumes nothing about what the
// table or the list holds. PlayerRecord::currentFriend has to be set before the page opens.
void FriendDetailLogic::StartLoadingMazes()
{
    ZE::Resources::UnloadUnusedAssets();
    CancelAnyLoadingInProgress();
    // AddCells appends to this list and then walks it from the start, so it has to be empty before
    // a new load.
    mazes.clear();
    if (table == nullptr || friendTitleCellPrefab == nullptr)
    {
        ZANTH_LOG_ERROR("The friend's page has no list or title cell.");
        return;
    }
    // Removes the title cell too, which is why a retry builds that cell again.
    table->EmptyTable();
    const DictPtr& friendRecord = PlayerRecord::currentFriend;
    auto* title = ZE::Object::Instantiate<ZE::GameObject>(friendTitleCellPrefab);
    SetChildLabel(title, SceneParts::kPlayerName, Useful::ShownName(TextField(friendRecord, GameEvents::Keys::kDisplayName)));
    SetChildLabel(title, FriendDetailParts::kPlayerTitle, TextField(friendRecord, GameEvents::Keys::kTitle));
    // A record without a skin draws the hero with skin 0.
    const GSValue* skin = Field(friendRecord, GameEvents::Keys::kSkin);
    DrawHero(title, TextField(friendRecord, GameEvents::Keys::kHead), TextField(friendRecord, GameEvents::Keys::kBody), skin ? Useful::ObjectToInt(*skin) : 0);
    for (const char* name : {FriendDetailParts::kMessageButton, FriendDetailParts::kUnfollowButton})
        if (Corlith::IndexedButton* button = ButtonOf(title, name))
        {
            // No index is set for these two buttons, because IndexedButton reads the index only
            // for "play".
            button->handler = MakeHandler<ButtonHandler>(this, "IndexedButton", 2);
        }
    table->AddCell(title);

    const std::string id = NewRequestId();
    currentRequestId = Managed(id);
    // Asks once, from position 0, for published mazes of this player, not ordered by popularity.
    // One answer fills the page; no later part is requested.
    GameEventRequest(GameEvents::kGetMazes)
        .Set(GameEvents::Keys::kUserId, TextField(friendRecord, GameEvents::Keys::kUserId))
        .Set(GameEvents::Keys::kSolverId, "")
        .Set(GameEvents::Keys::kPublishedOnly, GameEvents::kFlagOn)
        .Set(GameEvents::Keys::kByPopularity, GameEvents::kFlagOff)
        .Set(GameEvents::Keys::kSkip, 0)
        .Set(GameEvents::Keys::kSearch, "")
        .Set(GameEvents::Keys::kHideSolved, "")
        .Send([id](const LogEventResponse& response) {
            // Drops the answer if the page has gone or a newer load has taken over the id.
            FriendDetailLogic* screen = Live(g_friendDetail);
            if (screen == nullptr || Utf8(screen->currentRequestId) != id)
                return;
            if (response.HasErrors())
            {
                // The dialog's button runs FailLoading, which starts the whole load again.
                GeneralError(MakeHandler<DialogHandler>(screen, "FailLoading", 0));
                return;
            }
            screen->StartCoroutine(screen->AddCells(DictList(response.ScriptData().GetObjectList(GameEvents::Keys::kMazes))));
        });
}

// The list is taken by value so that it lives in the coroutine's own frame. The caller passes a
// temporary, and a reference to it would dangle after the wait below.
Script::Generator FriendDetailLogic::AddCells(std::vector<DictPtr> newMazes)
{
    co_yield ZE::WaitForSeconds::New(0.2f);
    mazes.insert(mazes.end(), newMazes.begin(), newMazes.end());
    if (table == nullptr || otherMazeCellPrefab == nullptr)
        co_return;
    // Walks the whole list, not just the part that was appended, which gives one row per maze
    // because StartLoadingMazes emptied list and table beforehand. The position i is what the play
    // button hands back.
    for (std::size_t i = 0; i < mazes.size(); ++i)
    {
        const DictPtr& maze = mazes[i];
        auto* object = ZE::Object::Instantiate<ZE::GameObject>(otherMazeCellPrefab);
        OtherMazeCell* cell = object->GetComponent<OtherMazeCell>();
        if (cell == nullptr)
            continue;
        // A copy does not carry the prefab's list of stars: they are the rating panel's own panels.
        cell->filledStarsDynamics = Script::New<ObjectList>();
        if (cell->ratingDynamics != nullptr)
        {
            // Collects the rating panel's direct children in their order, passing over those
            // without the panel component. The order matters, as the rating later lights them from
            // the first one on.
            ZE::Transform* rating = cell->ratingDynamics->get_transform();
            for (int32_t k = 0; k < rating->get_childCount(); ++k)
                if (auto* star = rating->GetChild(k)->get_gameObject()->GetComponent<RectTransformDynamics>())
                    cell->filledStarsDynamics->Add(star);
        }
        SetGlyph(cell->titleText, Useful::ShownTitle(TextField(maze, GameEvents::Keys::kTitle)));
        const GSValue* date = Field(maze, GameEvents::Keys::kDate);
        // A maze without a user name is credited to the default author, which does not go through
        // ShownName.
        const std::string author = Field(maze, GameEvents::Keys::kUserName) ? Useful::ShownName(TextField(maze, GameEvents::Keys::kUserName)) : std::string(kDefaultAuthor);
        SetGlyph(cell->subtextText,
                 kByLead + author + kBySeparator + (date ? Useful::TimestampObjectToString(*date) : std::string()));
        // The cell is not in the table yet, and the title cell already counts as one. The first
        // maze therefore sees a count of 1 and shows "1.", the second sees 2 and shows "2.".
        SetGlyph(cell->numberText, std::to_string(table->CellCount()) + ".");
        if (Field(maze, GameEvents::Keys::kThumb) != nullptr && cell->thumbRawImage != nullptr)
        {
            std::vector<uint8_t> bytes;
            if (GemStackUtil::DecodeBase64(TextField(maze, GameEvents::Keys::kThumb), bytes))
            {
                ZE::Texture2D* texture = ZE::Texture2D::New(1, 1, ZE::TextureFormat::BGRA32, true, true);
                texture->set_filterMode(ZE::FilterMode::Trilinear);
                // LoadImage takes a managed array, so the decoded bytes are copied over one by
                // one.
                System::Array* data = Script::NewArray<uint8_t>(int32_t(bytes.size()));
                for (std::size_t b = 0; b < bytes.size(); ++b)
                    data->At<uint8_t>(int32_t(b)) = bytes[b];
                texture->LoadImage(data);
                cell->thumbRawImage->set_texture(texture);
            }
            else
                ZANTH_LOG_WARNING("A maze thumbnail is not Base64.");
        }
        if (Field(maze, GameEvents::Keys::kPrize) != nullptr)
        {
            // One sprite serves the sticker image and the four others around it, any of which may
            // be missing.
            ZE::Sprite* sticker = SpriteStore::GetSprite(Data::GetItemThumbName(TextField(maze, GameEvents::Keys::kPrize)).c_str());
            for (ZE::UI::Image* image : {cell->stickerImage, cell->stickerWhite1, cell->stickerWhite2,
                                         cell->stickerWhite3, cell->stickerWhite4})
                if (image != nullptr)
                    image->set_sprite(sticker);
        }
        else if (cell->stickerImage != nullptr)
            cell->stickerImage->get_gameObject()->SetActive(false);
        // The mark is only ever switched on here, so the prefab has to start with it hidden.
        const std::string mazeId = TextField(maze, GameEvents::Keys::kMazeId);
        if (std::find(PlayerRecord::completedMazes.begin(), PlayerRecord::completedMazes.end(), mazeId) !=
                PlayerRecord::completedMazes.end() &&
            cell->solvedDynamics != nullptr)
            cell->solvedDynamics->hidden = false;
        // A missing play count is treated as 0 and takes the branch for an unplayed maze.
        const GSValue* plays = Field(maze, GameEvents::Keys::kPlays);
        const int32_t playCount = plays ? Useful::ObjectToInt(*plays) : 0;
        if (playCount >= 1)
        {
            // A played maze loses the "be the first" text and shows count and rating; an unplayed
            // one keeps that text and loses the count. With 3 plays the label reads "Played 3
            // times".
            SetGlyph(cell->beTheFirstText, "");
            SetGlyph(cell->numPlaysText, kPlaysLead + std::to_string(playCount) + kPlaysClosing);
            if (cell->ratingDynamics != nullptr)
                cell->ratingDynamics->hidden = false;
            if (const GSValue* rating = Field(maze, GameEvents::Keys::kRating); rating && cell->filledStarsDynamics != nullptr)
            {
                // The loop stops at the smaller of the lit count and the number of panels found,
                // so a rating of five stars over three panels lights three.
                const int32_t lit = LitStars(Useful::ObjectToFloat(*rating));
                for (int32_t k = 0; k < lit && k < cell->filledStarsDynamics->get_Count(); ++k)
                    if (auto* star = static_cast<RectTransformDynamics*>(cell->filledStarsDynamics->get_Item(k)))
                        star->hidden = false;
            }
        }
        else
            SetGlyph(cell->numPlaysText, "");
        if (cell->playButton != nullptr)
        {
            cell->playButton->handler = MakeHandler<ButtonHandler>(this, "IndexedButton", 2);
            cell->playButton->index = int32_t(i);
        }
        // Added last, because the row number above is taken from the table's count before this row
        // joins it.
        table->AddCell(object);
    }
}

// Reached by name from the error dialog of the maze request; the reload gets a new request id.
void FriendDetailLogic::FailLoading() { StartLoadingMazes(); }

// The type text picks the action and an unknown type does nothing. Only "play" uses the index, as
// a position in mazes.
void FriendDetailLogic::IndexedButton(System::String* typeText, int32_t index)
{
    const std::string type = Utf8(typeText);
    if (type == "play")
    {
        // The list may have been emptied by a reload since the row was built, so the index is
        // checked before use.
        if (index < 0 || std::size_t(index) >= mazes.size())
            return;
        currentIndex = index;
        MainAudio::PlaySound("tap");
        // The music fades and the screen dims before the answer is known, so a failed fetch has to
        // undo both.
        MainAudio::FadeOutMenuMusic();
        SceneManager::Dim(kLoadingLabel);
        GameEventRequest(GameEvents::kGetMaze)
            .Set(GameEvents::Keys::kMazeId, TextField(mazes[std::size_t(index)], GameEvents::Keys::kMazeId))
            .Send([](const LogEventResponse& response) {
                // An error and an answer without a maze both end as an empty GSData, so one test
                // below covers the two.
                const GSData mazeData =
                    response.HasErrors() ? GSData(std::shared_ptr<GSDict>()) : response.ScriptData().GetObject(GameEvents::Keys::kMaze);
                if (!mazeData)
                {
                    SceneManager::Undim();
                    MainAudio::FadeInMenuMusic();
                    GeneralError();
                    return;
                }
                const DictPtr maze = mazeData.BaseData();
                const GSValue* version = maze->Find(GameEvents::Keys::kVersion);
                // A maze without a version counts as 0. With app version 6, a maze of version 6
                // opens and one of version 7 brings the update dialog.
                if ((version ? Useful::ObjectToInt(*version) : 0) > PlayerRecord::appVersion)
                {
                    SceneManager::Undim();
                    Dialogs::Dialog(kUpdateTitle, kUpdateMessage, ErrorTexts::kOk, nullptr);
                    return;
                }
                // Stored before the transition, so that the maze is in place when the next scene
                // starts.
                PlayerRecord::currentMaze = maze;
                // A maze list still on its way would otherwise build rows into a page that is
                // being left.
                if (FriendDetailLogic* screen = Live(g_friendDetail))
                    screen->CancelAnyLoadingInProgress();
                // Clears both flags so that a test or publication from before does not carry over
                // into this play.
                PlayerRecord::testing = PlayerRecord::publishing = false;
                SceneManager::Transition(kLoadingLabel, "Solve");
            });
    }
    else if (type == "message")
        Dialogs::InputDialog(kMessageTitle, kMessageLead + Useful::ShownName(TextField(PlayerRecord::currentFriend, GameEvents::Keys::kDisplayName)),
                             kMessageLimit, MakeHandler<TextDialogHandler>(this, "MessageCompletion", 1), true);
    else if (type == "unfollow")
    {
        // Takes down a busy dialog that may still stand before its handle is replaced.
        KillFriendsBusy();
        g_friendsBusy = Dialogs::ActivityDialog("", "");
        GameEventRequest(GameEvents::kUnfollowPlayer)
            .Set(GameEvents::Keys::kUserId, TextField(PlayerRecord::currentFriend, GameEvents::Keys::kUserId))
            .Send([](const LogEventResponse& response) {
                KillFriendsBusy();
                if (response.HasErrors())
                {
                    GeneralError();
                    return;
                }
                FriendDetailLogic* screen = Live(g_friendDetail);
                // The confirmation appears even if the page has gone meanwhile; then there is no
                // handler, since no screen is left to leave.
                Dialogs::Dialog(kUnfollowedTitle, kUnfollowedMessage, ErrorTexts::kOk,
                                screen != nullptr ? MakeHandler<DialogHandler>(screen, "UnfollowDone", 0) : nullptr);
            });
    }
}

void FriendDetailLogic::MessageCompletion(System::String* typed)
{
    // Confirming the dialog with no text sends nothing and shows nothing.
    const std::string text = Utf8(typed);
    if (text.empty())
        return;
    // The sender's shown name travels as the title and the sender's id goes along with the reply
    // action, so that the receiver's side knows whom an answer is for.
    GameEventRequest(GameEvents::kSendMessage)
        .Set(GameEvents::Keys::kUserId, TextField(PlayerRecord::currentFriend, GameEvents::Keys::kUserId))
        .Set(GameEvents::Keys::kTitle, PlayerRecord::userDisplayName)
        .Set(GameEvents::Keys::kMessageText, kQuote + text + kQuote)
        .Set(GameEvents::Keys::kButtonAction, GameEvents::kActionReply)
        .Set(GameEvents::Keys::kFromUserId, PlayerRecord::userId)
        .Set(GameEvents::Keys::kRegardingId, "")
        .Send([](const LogEventResponse& response) {
            if (response.HasErrors())
                GeneralError();
            else
                Dialogs::Dialog(kSentTitle, kSentMessage, ErrorTexts::kOk, nullptr);
        });
}

// Runs when the unfollow confirmation is closed, because the page shows a player who is no longer
// followed.
void FriendDetailLogic::UnfollowDone() { SceneManager::Transition("", "SelectMaze"); }
// MakeHandler refers to FailLoading, IndexedButton, MessageCompletion and UnfollowDone by these
// names. The coroutines are called directly from C++ and are not registered.
ZANTH_REGISTER(FriendDetailLogic)
{
    c.Name("Corlith", "FriendDetailLogic").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(table);
    ZANTH_FIELD(friendTitleCellPrefab);
    ZANTH_FIELD(otherMazeCellPrefab);
    ZANTH_FIELD(currentRequestId);
    ZANTH_FIELD(currentIndex);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(StartLoadingMazes);
    ZANTH_METHOD(CancelAnyLoadingInProgress);
    ZANTH_METHOD(FailLoading);
    ZANTH_METHOD(IndexedButton);
    ZANTH_METHOD(MessageCompletion);
    ZANTH_METHOD(UnfollowDone);
}

void RegisterFriendDetailClasses(Script::Image* image) { Script::RegisterClass<FriendDetailLogic>(image); }
} // namespace Corlith
