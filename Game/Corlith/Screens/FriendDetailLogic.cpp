#include "Game/Corlith/Screens/FriendsLogic.h"

#include <algorithm>

#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GemStackUtil.h"
#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Screens/PlayerProgress.h"
#include "Game/Corlith/Screens/TopBar.h"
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

namespace
{
constexpr const char* kFollowedTitle = "Following";
constexpr const char* kFollowedMessage = "You now follow this player and hear about their new mazes.";
constexpr const char* kFollowNoteTitle = "Already friends";
constexpr const char* kFollowNoteMessage = "You already follow this player.";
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
constexpr int32_t kMessageLimit = 80;

std::string Utf8(System::String* text) { return text != nullptr ? std::string(Script::ToUTF8(text).c_str()) : std::string(); }
System::String* Managed(const std::string& text) { return Script::NewString(text.c_str()); }

std::string NewRequestId() { return std::to_string(ZE::Random::Range(1, 9999999)); }

const GSValue* Field(const DictPtr& dict, const char* key) { return dict ? dict->Find(key) : nullptr; }

std::string TextField(const DictPtr& dict, const char* key)
{
    const GSValue* value = Field(dict, key);
    return value && value->IsString() ? value->AsString() : std::string();
}

DictPtr DictField(const DictPtr& dict, const char* key)
{
    const GSValue* value = Field(dict, key);
    return value && value->IsDict() ? value->AsDict().dict : nullptr;
}

std::vector<DictPtr> DictList(const std::shared_ptr<GSList>& list)
{
    std::vector<DictPtr> out;
    if (list)
        for (const GSValue& item : *list)
            if (item.IsDict() && item.AsDict().dict)
                out.push_back(item.AsDict().dict);
    return out;
}

void GeneralError(DialogHandler* handler = nullptr)
{
    Dialogs::Dialog(ErrorTexts::kTitle, ErrorTexts::kConnection, ErrorTexts::kOk, handler);
}

void SetPartImage(ZE::GameObject* cell, const char* child, const std::string& path)
{
    ZE::GameObject* part = ChildNamed(cell, child);
    if (part != nullptr)
        SetHeroSprite(part->GetComponent<ZE::UI::Image>(), path);
}

// The hero pictures of a player record (name, head, body, skin) on a cell.
void DrawHero(ZE::GameObject* cell, const std::string& head, const std::string& body, int32_t skin)
{
    const std::string number = std::to_string(ListSkin(skin));
    SetPartImage(cell, "HeadImage", "Sprites/" + Data::GetCharacterPrefix(head) + "HeadPartSkin" + number);
    SetPartImage(cell, "BodyImage", "Sprites/" + Data::GetCharacterPrefix(body) + "BodyPartSkin" + number);
}

void SetGlyph(GlyphKit::GlyphTextUI* label, const std::string& text)
{
    if (label != nullptr)
        SetLabel(label->get_gameObject(), Managed(text));
}

Corlith::IndexedButton* ButtonOf(ZE::GameObject* cell, const char* child)
{
    ZE::GameObject* part = ChildNamed(cell, child);
    return part != nullptr ? part->GetComponent<Corlith::IndexedButton>() : nullptr;
}

// The live screens, for the answers of their requests.
FindFriendsLogic* g_findFriends = nullptr;
FriendDetailLogic* g_friendDetail = nullptr;
DialogActivity* g_friendsBusy = nullptr;

template <class T>
T* Live(T* screen)
{
    return screen != nullptr && ZE::Object::op_Implicit(screen) ? screen : nullptr;
}

void KillFriendsBusy()
{
    if (g_friendsBusy != nullptr && ZE::Object::op_Implicit(g_friendsBusy))
        g_friendsBusy->Kill();
    g_friendsBusy = nullptr;
}
} // namespace

int32_t LitStars(float rating)
{
    int32_t lit = 0;
    while (float(lit) < rating - 0.5f)
        ++lit;
    return lit;
}

int32_t ListSkin(int32_t skin) { return std::max(skin, 1); }

// ---- finding friends ----
void FindFriendsLogic::Start()
{
    g_findFriends = this;
    searchCellPrefab = ZE::Resources::Load<ZE::GameObject>(Managed("SearchCellPrefab"));
    findFriendsTitleCellPrefab = ZE::Resources::Load<ZE::GameObject>(Managed("FindFriendsTitleCellPrefab"));
    findFriendsCellPrefab = ZE::Resources::Load<ZE::GameObject>(Managed("FindFriendsCellPrefab"));
    currentRequestId = Managed("");
    results.clear();
    SpriteStore::LoadAtlas("uiAtlas");
    SceneManager::Undim();
    StartCoroutine(ShowUICoroutine());
}

Script::Generator FindFriendsLogic::ShowUICoroutine()
{
    co_yield ZE::WaitForSeconds::New(0.6f);
    if (ZE::GameObject* bar = ZE::GameObject::Find(Managed("TopBarPanel")))
        if (auto* dynamics = bar->GetComponent<RectTransformDynamics>())
            dynamics->hidden = false;
    if (ZE::GameObject* bar = ZE::GameObject::Find(Managed("Notifications")))
        if (auto* inbox = bar->GetComponent<NotificationCentral>())
            inbox->Appear();
    if (table == nullptr || searchCellPrefab == nullptr || findFriendsTitleCellPrefab == nullptr)
    {
        ZANTH_LOG_ERROR("The friend finder has no list or cell prefabs.");
        co_return;
    }
    table->AddCell(ZE::Object::Instantiate<ZE::GameObject>(findFriendsTitleCellPrefab));
    auto* search = ZE::Object::Instantiate<ZE::GameObject>(searchCellPrefab);
    if (ZE::GameObject* field = ChildNamed(search, "SearchField"))
        if (auto* input = field->GetComponent<ZE::UI::InputField>())
            input->get_onValueChange()->AddListener(MakeHandler<TextDialogHandler>(this, "OnSearchChange", 1));
    table->AddCell(search);
}

void FindFriendsLogic::CancelAnyLoadingInProgress() { currentRequestId = Managed(""); }

void FindFriendsLogic::OnSearchChange(System::String* text)
{
    while (table != nullptr && table->rowCounter >= 3)
        table->RemoveLastCell();
    CancelAnyLoadingInProgress();
    results.clear();
    const std::string id = NewRequestId();
    currentRequestId = Managed(id);
    GameEventRequest(GameEvents::kFindPlayers).Set("search", Utf8(text)).Send([id](const LogEventResponse& response) {
        FindFriendsLogic* screen = Live(g_findFriends);
        if (screen == nullptr || Utf8(screen->currentRequestId) != id)
            return; // a newer search has started, or the screen has gone
        if (response.HasErrors())
        {
            GeneralError(MakeHandler<DialogHandler>(screen, "FailLoading", 0));
            return;
        }
        results = DictList(response.ScriptData().GetObjectList("players"));
        for (std::size_t i = 0; i < results.size(); ++i)
        {
            const DictPtr& record = results[i];
            auto* cell = ZE::Object::Instantiate<ZE::GameObject>(screen->findFriendsCellPrefab);
            SetChildLabel(cell, "Name", TextField(record, "displayName"));
            const DictPtr data = DictField(record, "scriptData");
            if (Field(data, "title") != nullptr)
                SetChildLabel(cell, "Title", TextField(data, "title"));
            if (Field(data, "skin") && Field(data, "head") && Field(data, "body"))
                DrawHero(cell, TextField(data, "head"), TextField(data, "body"), Useful::ObjectToInt(*Field(data, "skin")));
            if (Corlith::IndexedButton* follow = ButtonOf(cell, "FollowButton"))
            {
                follow->handler = MakeHandler<ButtonHandler>(screen, "IndexedButton", 2);
                follow->index = int32_t(i);
                follow->ListenToClicks();
            }
            screen->table->AddCell(cell);
        }
    });
}

void FindFriendsLogic::IndexedButton(System::String* type, int32_t index)
{
    if (Utf8(type) != "follow" || index < 0 || std::size_t(index) >= results.size() || table == nullptr)
        return;
    KillFriendsBusy();
    g_friendsBusy = Dialogs::ActivityDialog("", "");
    // The answer marks the cell that was pressed, found again by its id: a search in between may
    // have replaced the list, and then no other player's cell is marked.
    const int32_t cellId =
        index + 2 < table->CellCount() ? table->CellAt(index + 2)->GetInstanceID() : 0;
    const std::string userId = TextField(DictField(results[std::size_t(index)], "recordId"), "idText");
    GameEventRequest(GameEvents::kFollowPlayer).Set("userId", userId).Send([cellId](const LogEventResponse& response) {
        KillFriendsBusy();
        if (response.HasErrors())
        {
            GeneralError();
            return;
        }
        if (response.ScriptData().ContainsKey("followNote"))
            Dialogs::Dialog(kFollowNoteTitle, kFollowNoteMessage, ErrorTexts::kOk, nullptr);
        else
            Dialogs::Dialog(kFollowedTitle, kFollowedMessage, ErrorTexts::kOk, nullptr);
        FindFriendsLogic* screen = Live(g_findFriends);
        if (screen == nullptr || screen->table == nullptr)
            return;
        for (int32_t i = 0; i < screen->table->CellCount(); ++i)
        {
            ZE::GameObject* cell = screen->table->CellAt(i);
            if (cell != nullptr && ZE::Object::op_Implicit(cell) && cell->GetInstanceID() == cellId)
            {
                if (ZE::GameObject* button = ChildNamed(cell, "FollowButton"))
                    button->SetActive(false);
                if (ZE::GameObject* mark = ChildNamed(cell, "Following"))
                    mark->SetActive(true);
            }
        }
    });
}

// ---- a friend's page ----
void FriendDetailLogic::Start()
{
    g_friendDetail = this;
    friendTitleCellPrefab = ZE::Resources::Load<ZE::GameObject>(Managed("FriendTitleCellPrefab"));
    otherMazeCellPrefab = ZE::Resources::Load<ZE::GameObject>(Managed("OtherMazeCellPrefab"));
    currentRequestId = Managed("");
    SpriteStore::LoadAtlas("uiAtlas");
    SceneManager::Undim();
    StartCoroutine(ShowUICoroutine());
}

Script::Generator FriendDetailLogic::ShowUICoroutine()
{
    co_yield ZE::WaitForSeconds::New(0.6f);
    if (ZE::GameObject* bar = ZE::GameObject::Find(Managed("TopBarPanel")))
        if (auto* dynamics = bar->GetComponent<RectTransformDynamics>())
            dynamics->hidden = false;
    if (ZE::GameObject* bar = ZE::GameObject::Find(Managed("Notifications")))
        if (auto* inbox = bar->GetComponent<NotificationCentral>())
            inbox->Appear();
    StartLoadingMazes();
}

void FriendDetailLogic::CancelAnyLoadingInProgress() { currentRequestId = Managed(""); }

void FriendDetailLogic::StartLoadingMazes()
{
    ZE::Resources::UnloadUnusedAssets();
    CancelAnyLoadingInProgress();
    mazes.clear();
    if (table == nullptr || friendTitleCellPrefab == nullptr)
    {
        ZANTH_LOG_ERROR("The friend's page has no list or title cell.");
        return;
    }
    table->EmptyTable();
    const DictPtr& friendRecord = MainLogic::currentFriend;
    auto* title = ZE::Object::Instantiate<ZE::GameObject>(friendTitleCellPrefab);
    SetChildLabel(title, "Name", TextField(friendRecord, "displayName"));
    SetChildLabel(title, "PlayerTitle", TextField(friendRecord, "title"));
    const GSValue* skin = Field(friendRecord, "skin");
    DrawHero(title, TextField(friendRecord, "head"), TextField(friendRecord, "body"), skin ? Useful::ObjectToInt(*skin) : 0);
    for (const char* name : {"MessageButton", "UnfollowButton"})
        if (Corlith::IndexedButton* button = ButtonOf(title, name))
        {
            button->handler = MakeHandler<ButtonHandler>(this, "IndexedButton", 2);
            button->ListenToClicks();
        }
    table->AddCell(title);

    const std::string id = NewRequestId();
    currentRequestId = Managed(id);
    GameEventRequest(GameEvents::kGetMazes)
        .Set("userId", TextField(friendRecord, "userId"))
        .Set("solverId", "")
        .Set("publishedOnly", GameEvents::kFlagOn)
        .Set("byPopularity", GameEvents::kFlagOff)
        .Set("skip", 0)
        .Set("search", "")
        .Set("hideSolved", "")
        .Send([id](const LogEventResponse& response) {
            FriendDetailLogic* screen = Live(g_friendDetail);
            if (screen == nullptr || Utf8(screen->currentRequestId) != id)
                return;
            if (response.HasErrors())
            {
                GeneralError(MakeHandler<DialogHandler>(screen, "FailLoading", 0));
                return;
            }
            screen->StartCoroutine(screen->AddCells(DictList(response.ScriptData().GetObjectList("mazes"))));
        });
}

Script::Generator FriendDetailLogic::AddCells(std::vector<DictPtr> newMazes)
{
    co_yield ZE::WaitForSeconds::New(0.2f);
    mazes.insert(mazes.end(), newMazes.begin(), newMazes.end());
    if (table == nullptr || otherMazeCellPrefab == nullptr)
        co_return;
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
            ZE::Transform* rating = cell->ratingDynamics->get_transform();
            for (int32_t k = 0; k < rating->get_childCount(); ++k)
                if (auto* star = rating->GetChild(k)->get_gameObject()->GetComponent<RectTransformDynamics>())
                    cell->filledStarsDynamics->Add(star);
        }
        SetGlyph(cell->titleText, TextField(maze, "title"));
        const GSValue* date = Field(maze, "date");
        const std::string author = Field(maze, "userName") ? TextField(maze, "userName") : std::string(kDefaultAuthor);
        SetGlyph(cell->subtextText,
                 kByLead + author + kBySeparator + (date ? Useful::TimestampObjectToString(*date) : std::string()));
        SetGlyph(cell->numberText, std::to_string(table->CellCount()) + ".");
        if (Field(maze, "thumb") != nullptr && cell->thumbRawImage != nullptr)
        {
            std::vector<uint8_t> bytes;
            if (GemStackUtil::DecodeBase64(TextField(maze, "thumb"), bytes))
            {
                ZE::Texture2D* texture = ZE::Texture2D::New(1, 1, ZE::TextureFormat::BGRA32, true, true);
                texture->set_filterMode(ZE::FilterMode::Trilinear);
                System::Array* data = Script::NewArray<uint8_t>(int32_t(bytes.size()));
                for (std::size_t b = 0; b < bytes.size(); ++b)
                    data->At<uint8_t>(int32_t(b)) = bytes[b];
                texture->LoadImage(data);
                cell->thumbRawImage->set_texture(texture);
            }
            else
                ZANTH_LOG_WARNING("A maze thumbnail is not Base64.");
        }
        if (Field(maze, "prize") != nullptr)
        {
            ZE::Sprite* sticker = SpriteStore::GetSprite(Data::GetItemThumbName(TextField(maze, "prize")).c_str());
            for (ZE::UI::Image* image : {cell->stickerImage, cell->stickerWhite1, cell->stickerWhite2,
                                         cell->stickerWhite3, cell->stickerWhite4})
                if (image != nullptr)
                    image->set_sprite(sticker);
        }
        else if (cell->stickerImage != nullptr)
            cell->stickerImage->get_gameObject()->SetActive(false);
        const std::string mazeId = TextField(maze, "mazeId");
        if (std::find(MainLogic::completedMazes.begin(), MainLogic::completedMazes.end(), mazeId) !=
                MainLogic::completedMazes.end() &&
            cell->solvedDynamics != nullptr)
            cell->solvedDynamics->hidden = false;
        const GSValue* plays = Field(maze, "plays");
        const int32_t playCount = plays ? Useful::ObjectToInt(*plays) : 0;
        if (playCount >= 1)
        {
            SetGlyph(cell->beTheFirstText, "");
            SetGlyph(cell->numPlaysText, kPlaysLead + std::to_string(playCount) + kPlaysClosing);
            if (cell->ratingDynamics != nullptr)
                cell->ratingDynamics->hidden = false;
            if (const GSValue* rating = Field(maze, "rating"); rating && cell->filledStarsDynamics != nullptr)
            {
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
            cell->playButton->ListenToClicks();
        }
        table->AddCell(object);
    }
}

void FriendDetailLogic::FailLoading() { StartLoadingMazes(); }

void FriendDetailLogic::IndexedButton(System::String* typeText, int32_t index)
{
    const std::string type = Utf8(typeText);
    if (type == "play")
    {
        if (index < 0 || std::size_t(index) >= mazes.size())
            return;
        currentIndex = index;
        MainAudio::PlaySound("tap");
        MainAudio::FadeOutMenuMusic();
        SceneManager::Dim(kLoadingLabel);
        GameEventRequest(GameEvents::kGetMaze)
            .Set("mazeId", TextField(mazes[std::size_t(index)], "mazeId"))
            .Send([](const LogEventResponse& response) {
                const GSData mazeData =
                    response.HasErrors() ? GSData(std::shared_ptr<GSDict>()) : response.ScriptData().GetObject("maze");
                if (!mazeData)
                {
                    SceneManager::Undim();
                    MainAudio::FadeInMenuMusic();
                    GeneralError();
                    return;
                }
                const DictPtr maze = mazeData.BaseData();
                const GSValue* version = maze->Find("version");
                if ((version ? Useful::ObjectToInt(*version) : 0) > MainLogic::appVersion)
                {
                    SceneManager::Undim();
                    Dialogs::Dialog(kUpdateTitle, kUpdateMessage, ErrorTexts::kOk, nullptr);
                    return;
                }
                MainLogic::currentMaze = maze;
                if (FriendDetailLogic* screen = Live(g_friendDetail))
                    screen->CancelAnyLoadingInProgress();
                MainLogic::testing = MainLogic::publishing = false;
                SceneManager::Transition(kLoadingLabel, "Solve");
            });
    }
    else if (type == "message")
        Dialogs::InputDialog(kMessageTitle, kMessageLead + TextField(MainLogic::currentFriend, "displayName"),
                             kMessageLimit, MakeHandler<TextDialogHandler>(this, "MessageCompletion", 1), true);
    else if (type == "unfollow")
    {
        KillFriendsBusy();
        g_friendsBusy = Dialogs::ActivityDialog("", "");
        GameEventRequest(GameEvents::kUnfollowPlayer)
            .Set("userId", TextField(MainLogic::currentFriend, "userId"))
            .Send([](const LogEventResponse& response) {
                KillFriendsBusy();
                if (response.HasErrors())
                {
                    GeneralError();
                    return;
                }
                FriendDetailLogic* screen = Live(g_friendDetail);
                Dialogs::Dialog(kUnfollowedTitle, kUnfollowedMessage, ErrorTexts::kOk,
                                screen != nullptr ? MakeHandler<DialogHandler>(screen, "UnfollowDone", 0) : nullptr);
            });
    }
}

void FriendDetailLogic::MessageCompletion(System::String* typed)
{
    const std::string text = Utf8(typed);
    if (text.empty())
        return;
    GameEventRequest(GameEvents::kSendMessage)
        .Set("userId", TextField(MainLogic::currentFriend, "userId"))
        .Set("title", MainLogic::userDisplayName)
        .Set("messageText", kQuote + text + kQuote)
        .Set("buttonAction", GameEvents::kActionReply)
        .Set("fromUserId", MainLogic::userId)
        .Set("regardingId", "")
        .Send([](const LogEventResponse& response) {
            if (response.HasErrors())
                GeneralError();
            else
                Dialogs::Dialog(kSentTitle, kSentMessage, ErrorTexts::kOk, nullptr);
        });
}

void FriendDetailLogic::UnfollowDone() { SceneManager::Transition("", "SelectMaze"); }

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

void RegisterFriendsClasses(Script::Image* image)
{
    Script::RegisterClass<FindFriendsLogic>(image);
    Script::RegisterClass<FriendDetailLogic>(image);
}
} // namespace Corlith
