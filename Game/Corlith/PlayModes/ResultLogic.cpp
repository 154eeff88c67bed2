/*
 * Runs the screen shown after a solved maze. Start fills the labels from PlayerRecord and the
 * current maze, then ShowUI reveals the panels on timers. The buttons follow or message the
 * author, share the result, or leave; on a first solve DoneButton opens the tip jar, TipButton
 * turns coins into stars, and TipFinishedButton sends the rating and returns to the list. The
 * methods share the tutorial flag, the rating and a native ResultState, which Start creates and
 * OnDestroy deletes.
 */
#include "Game/Corlith/PlayModes/ResultLogic.h"

#include <algorithm>
#include <cmath>

#include "Game/Backend/BackendResponses.h"
#include "Game/Corlith/PlayModes/SolveState.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/TopBar.h"
#include "Game/Corlith/Services/ActivityView.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SmallBehaviours.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/UIExplosion.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/SocialKit/SocialKit.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

// Plain C++ data behind a raw pointer. It lives from Start to OnDestroy, so code that may run
// later checks state for null.
struct ResultState
{
    std::string shareString;
    // Chosen once, so the button's label, the waiting text and the result dialog all come from the
    // same entry.
    DictPtr madeUpShare;
};

namespace
{
bool IsAlive(ZE::Object* object) { return object != nullptr && ZE::Object::op_Implicit(object); }

void Show(RectTransformDynamics* panel)
{
    if (IsAlive(panel))
        panel->hidden = false;
}

// A missing array or an index out of range gives null, which Show ignores, so a scene with fewer
// panels still runs.
RectTransformDynamics* PanelAt(System::Array* panels, int32_t index)
{
    if (panels == nullptr || index < 0 || index >= panels->get_Length())
        return nullptr;
    return panels->At<RectTransformDynamics*>(index);
}

int32_t PanelCount(System::Array* panels) { return panels != nullptr ? panels->get_Length() : 0; }

void Label(ZE::GameObject* label, const std::string& text)
{
    if (IsAlive(label))
        SetLabel(label, Script::NewString(text.c_str()));
}

// Reads the current maze at the time of the call, so callbacks that run later need a copy taken
// beforehand.
std::string MazeText(std::string_view key) { return PlayModes::TextOf(PlayerRecord::currentMaze.get(), key); }

const char* kFollowPrefix = "Follow ";
const char* kMessagePrefix = "Message ";
} // namespace

// Negative times count as zero, and fractions are cut, not rounded: 125.7 gives 2 minutes and a
// remainder of 5.7, shown as "2m 5s". There is no hour part, so 3700 becomes "61m 40s".
std::string ResultLogic::TimeText(float seconds)
{
    const float time = std::max(seconds, 0.0f);
    const int32_t minutes = int32_t(time / 60);
    const int32_t rest = int32_t(std::fmod(time, 60.0f));
    return std::to_string(minutes) + "m " + std::to_string(rest) + "s";
}

const std::string& ResultLogic::ShareString() const
{
    static const std::string none;
    return state != nullptr ? state->shareString : none;
}

void ResultLogic::Start()
{
    if (state == nullptr)
        state = new ResultState();
    SpriteStore::LoadAtlas("uiAtlas");
    const std::string author = Useful::ShownName(MazeText("userName")), title = Useful::ShownTitle(MazeText("title"));
    state->shareString = "I just solved " + author + "'s maze \"" + title + "\" in Corlith!";
    Label(tipSubtitleText, "Tip " + author + " for this maze");
    Label(mazeInfoText, title + " by " + author);
    Label(followButtonText, kFollowPrefix + author);
    Label(messageButtonText, kMessagePrefix + author);
    Label(timeText, TimeText(PlayerRecord::completionTime));
    Label(coinsText, std::to_string(PlayerRecord::completionCoins));
    Label(prizesText, std::to_string(PlayerRecord::completionPrizes));
    if (DictPtr stat = Data::RandomStat())
    {
        Label(madeUpLabelText, PlayModes::TextOf(stat.get(), "title"));
        const GSValue* value = stat->Find("value");
        // Text is shown as it stands, and other values are converted to a whole number. A missing
        // value clears the label.
        Label(madeUpText, value == nullptr ? std::string()
                          : value->IsString() ? value->AsString()
                                              : std::to_string(Useful::ObjectToInt(*value)));
    }
    state->madeUpShare = Data::RandomShare();
    Label(madeUpShareButtonText, PlayModes::TextOf(state->madeUpShare.get(), "button"));
    SetHeroSprite(headImage, HeroSpritePath(PlayerRecord::GetHeadPrefix(), PlayerRecord::GetSkinType()));
    SetHeroSprite(bodyImage, HeroSpritePath(PlayerRecord::GetBodyPrefix(), PlayerRecord::GetSkinType()));
    // Decided before the music and ShowUI below, which both depend on the flag. A tutorial solve
    // hides the maze info, follow, message and share panels and skips the tip jar.
    if (MazeText("mazeId") == GameEvents::kTutorialMazeId)
    {
        ZE::PlayerPrefs::SetInt(Script::NewString("tutorialCompleted"), 1);
        tutorial = true;
    }
    SceneManager::Undim();
    System::String* music = Script::NewString("musicOn");
    // A player without a stored setting counts as having music on; a stored 0 turns it off.
    if ((!ZE::PlayerPrefs::HasKey(music) || ZE::PlayerPrefs::GetInt(music) != 0) && !tutorial)
        MainAudio::PlayWinMusic();
    StartCoroutine(ShowUI());
}

void ResultLogic::OnDestroy()
{
    delete state;
    state = nullptr;
}

// Each wait is counted from the one before. With four stats and four share buttons, Done appears
// after 1.6 + 4 x 0.05 + 0.6 + 0.1 + 4 x 0.1 + 0.2 = 3.1 seconds. The waits also run in the
// tutorial, where some panels stay hidden, so Done arrives at the same moment there.
Script::Generator ResultLogic::ShowUI()
{
    co_yield ZE::WaitForSeconds::New(0.2f);
    Show(character);
    co_yield ZE::WaitForSeconds::New(0.4f);
    Show(win);
    co_yield ZE::WaitForSeconds::New(0.2f);
    if (!tutorial)
        Show(mazeInfo);
    co_yield ZE::WaitForSeconds::New(0.8f);
    Show(statsBG);
    for (int32_t i = 0; i < PanelCount(stats); ++i)
    {
        co_yield ZE::WaitForSeconds::New(0.05f);
        Show(PanelAt(stats, i));
    }
    co_yield ZE::WaitForSeconds::New(0.6f);
    if (!tutorial)
        Show(followButton);
    co_yield ZE::WaitForSeconds::New(0.1f);
    if (!tutorial)
        Show(messageButton);
    for (int32_t i = 0; i < PanelCount(shareButtons); ++i)
    {
        co_yield ZE::WaitForSeconds::New(0.1f);
        if (!tutorial)
            Show(PanelAt(shareButtons, i));
    }
    co_yield ZE::WaitForSeconds::New(0.2f);
    Show(doneButton);
}

// The callback captures just the dialog, so an answer that arrives after the screen has closed
// touches none of its fields.
void ResultLogic::FollowButton()
{
    DialogActivity* busy = Dialogs::ActivityDialog("", "");
    GameEventRequest request(GameEvents::kFollowPlayer);
    request.Set(GameEvents::Keys::kUserId, MazeText("userId"));
    request.Send([busy](const LogEventResponse& response) {
        if (IsAlive(busy))
            busy->Kill();
        if (response.HasErrors())
        {
            Dialogs::Dialog("Oops", "Something went wrong. Please try again.", "OK", nullptr);
            return;
        }
        const GSData data = response.ScriptData();
        // A note in the answer marks a follow that already existed; a new follow comes back
        // without it.
        if (!data.IsNull() && data.ContainsKey(GameEvents::Keys::kFollowNote))
            Dialogs::Dialog("Following", "You already follow this player.", "OK", nullptr);
        else
            Dialogs::Dialog("Following", "You will hear about this player's new mazes.", "Great!", nullptr);
        ZANTH_LOG_INFO("The maze's author is followed.");
        // The maze list may not be loaded, so a missing object is skipped, and a missing
        // ReloadFriends method is no error.
        if (ZE::GameObject* selection = ZE::GameObject::Find(Script::NewString(SceneParts::kSelectMazeController)))
            selection->SendMessage(Script::NewString("ReloadFriends"), nullptr, ZE::kDontRequireReceiver);
    });
}

void ResultLogic::MessageButton()
{
    // The dialog calls back by method name, so this string must stay equal to the method's name
    // and its registration below.
    Dialogs::InputDialog("Message", kMessagePrefix + Useful::ShownName(MazeText("userName")), 80,
                         MakeHandler<TextDialogHandler>(this, "MessageCompletion", 1), true);
}

void ResultLogic::MessageCompletion(System::String* text)
{
    // A null text becomes an empty one, and either way nothing is sent.
    const std::string message = text ? Script::ToUTF8(text).c_str() : "";
    if (message.empty())
        return;
    GameEventRequest request(GameEvents::kSendMessage);
    // The quotes become part of the text, so hi goes out as "hi". The sender's id travels along
    // with the reply action.
    request.Set(GameEvents::Keys::kUserId, MazeText("userId"))
        .Set(GameEvents::Keys::kTitle, PlayerRecord::userDisplayName)
        .Set(GameEvents::Keys::kMessageText, "\"" + message + "\"")
        .Set(GameEvents::Keys::kButtonAction, GameEvents::kActionReply)
        .Set(GameEvents::Keys::kFromUserId, PlayerRecord::userId)
        .Set(GameEvents::Keys::kRegardingId, "");
    request.Send([](const LogEventResponse& response) {
        ZANTH_LOG_INFO(response.HasErrors() ? "The message could not be sent." : "The message was sent.");
        if (response.HasErrors())
            Dialogs::Dialog("Oops", "Something went wrong. Please try again.", "OK", nullptr);
        else
            Dialogs::Dialog("Message", "Your message was sent.", "OK", nullptr);
    });
}

void ResultLogic::FacebookButton()
{
    SocialKit::Facebook& facebook = SocialKit::Facebook::Get();
    if (!facebook.GetAccessToken().empty() && facebook.IsSessionValid() && PlayerRecord::fbLinked)
        facebook.ShowPostComposer(ShareString(), "shareImage", PlayerRecord::appURL);
    else
        Dialogs::Dialog("Facebook", "Link your account with Facebook first (Settings).", "OK", nullptr);
}

void ResultLogic::TwitterButton()
{
    SocialKit::Twitter& twitter = SocialKit::Twitter::Get();
    if (twitter.IsLoggedIn() && PlayerRecord::twitterLinked)
        twitter.ShowTweetComposer(ShareString(), "shareImage", PlayerRecord::appURL);
    else
        Dialogs::Dialog("Twitter", "Link your account with Twitter first (Settings).", "OK", nullptr);
}

// Acts out a share: no request is made here, and a timed coroutine swaps the waiting dialog for
// the result.
void ResultLogic::MadeUpButton()
{
    activityDialog = Dialogs::ActivityDialog(PlayModes::TextOf(state ? state->madeUpShare.get() : nullptr, "activity"),
                                             "Sharing...");
    StartCoroutine(MadeUpShareCompletion());
}

Script::Generator ResultLogic::MadeUpShareCompletion()
{
    co_yield ZE::WaitForSeconds::New(2.0f);
    if (IsAlive(activityDialog))
        activityDialog->Kill();
    // Read after the wait and not before it, because OnDestroy may have deleted the state in the
    // meantime.
    const GSDict* share = state ? state->madeUpShare.get() : nullptr;
    Dialogs::Dialog(PlayModes::TextOf(share, "resultTitle"), PlayModes::TextOf(share, "resultMessage"),
                    PlayModes::TextOf(share, "resultButton"), nullptr);
}

void ResultLogic::MoreButton() { ActivityView::Share(ShareString(), "Corlith", nullptr); }

// A maze already in completedMazes, or the tutorial, goes straight back to the list. Others open
// the tip jar; TipFinishedButton then adds the id, so the next solve of the same maze skips it.
void ResultLogic::DoneButton()
{
    MainAudio::PlaySound("tap");
    const std::string id = MazeText("mazeId");
    const auto& completed = PlayerRecord::completedMazes;
    if (std::find(completed.begin(), completed.end(), id) != completed.end() || tutorial)
    {
        MainAudio::FadeOutWinMusic();
        MainAudio::FadeInMenuMusic();
        SceneManager::Transition("", "SelectMaze");
        return;
    }
    Show(tipPanel);
}

// One tap spends one coin and lights one star. The checks come before the payment, so a tap with
// five stars lit costs nothing. On the first tap rating is 0: stars[0] lights up, rating becomes
// 1, and the dropped coin gets number 1.
void ResultLogic::TipButton()
{
    if (PlayerRecord::money == 0)
    {
        Dialogs::Dialog("No coins", "You have no coins to tip with. Get some?", "No", "Yes",
                        MakeHandler<IndexedDialogHandler>(this, "GetCoinsCompletion", 1));
        return;
    }
    if (rating >= kMaxRating)
        return;
    PlayerRecord::IncrementMoney(-1, false);
    RectTransformDynamics* star = PanelAt(stars, rating);
    Show(star);
    if (IsAlive(star) && IsAlive(tipPanel))
    {
        auto data = std::make_shared<GSDict>();
        data->Set("numFragments", GSValue(15));
        data->Set("power", GSValue(0.09));
        data->Set("lifetime", GSValue(1.1));
        data->Set("sizeMultiplier", GSValue(1));
        data->Set("fragments", GSValue::MakeList({GSValue("purchaseFragment1"), GSValue("purchaseFragment2"),
                                                  GSValue("purchaseFragment3"), GSValue("purchaseFragment4")}));
        const ZE::Vector3 at = star->get_transform()->get_position();
        UIExplosion::MakeAnExplosion(ZE::Vector2(at.x, at.y), data, tipPanel->get_transform());
    }
    MainAudio::PlaySound("buy");
    ++rating;
    if (IsAlive(coinPrefab) && IsAlive(tipPanel))
    {
        auto* coin = ZE::Object::Instantiate<ZE::GameObject>(coinPrefab);
        coin->get_transform()->SetParent(tipPanel->get_transform(), false);
        if (auto* tip = coin->GetComponent<TipCoin>())
            tip->coinNumber = rating;
        // UI siblings draw in order, so moving the jar's front to the end keeps it over the coin
        // just added.
        if (IsAlive(tipJarFront))
            tipJarFront->SetAsLastSibling();
    }
}

// Buttons are counted from 0 in the order given: "No" is 0 and "Yes" is 1.
void ResultLogic::GetCoinsCompletion(int32_t index)
{
    if (index == 1)
        Dialogs::Shop(nullptr);
}

// The maze's texts and the rating are copied for the callback, because the current maze or this
// screen may have changed when the answer comes.
void ResultLogic::TipFinishedButton()
{
    MainAudio::PlaySound("tap");
    const std::string mazeId = MazeText("mazeId"), author = MazeText("userId"), title = MazeText("title");
    // Added at once, without waiting for the answer, so DoneButton treats the maze as completed
    // from here on.
    PlayerRecord::completedMazes.push_back(mazeId);
    MainAudio::FadeOutWinMusic();
    SceneManager::Dim("Saving...");
    GameEventRequest request(GameEvents::kTipMaze);
    request.Set(GameEvents::Keys::kMazeId, mazeId).Set(GameEvents::Keys::kRating, rating);
    const int32_t tipped = rating;
    request.Send([author, title, tipped](const LogEventResponse& response) {
        if (response.HasErrors())
            ZANTH_LOG_WARNING("The tip could not be saved.");
        else
        {
            ZANTH_LOG_INFO("The tip is saved.");
            // The inbox opens a replay for `watchReplay`; it has no reader for the other name.
            if (!PlayerRecord::currentReplayId.empty())
                Useful::SendMessageInBackground(author,
                                                "I solved your maze \"" + title + "\" and tipped " +
                                                    std::to_string(tipped) + " coins. Watch how I did it!",
                                                std::string(GameEvents::kActionWatchReplay), PlayerRecord::currentReplayId);
        }
        // Runs after success and failure alike; otherwise the player would stay behind the
        // "Saving..." dimmer.
        MainAudio::FadeInMenuMusic();
        SceneManager::Transition("", "SelectMaze");
    });
}

// Lists the fields and methods the script side can find by name. The native state pointer is left
// out, since this class creates and deletes it itself.
ZANTH_REGISTER(ResultLogic)
{
    c.Name("Corlith", "ResultLogic").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(character);
    ZANTH_FIELD(win);
    ZANTH_FIELD(mazeInfo);
    ZANTH_FIELD(doneButton);
    // The header declares the arrays as a bare System::Array, so the element type has to be given
    // here.
    c.ArrayField<RectTransformDynamics*>("shareButtons", &ResultLogic::shareButtons);
    ZANTH_FIELD(followButton);
    ZANTH_FIELD(messageButton);
    ZANTH_FIELD(statsBG);
    c.ArrayField<RectTransformDynamics*>("stats", &ResultLogic::stats);
    ZANTH_FIELD(tipPanel);
    c.ArrayField<RectTransformDynamics*>("stars", &ResultLogic::stars);
    ZANTH_FIELD(tipJarFront);
    ZANTH_FIELD(mazeInfoText);
    ZANTH_FIELD(followButtonText);
    ZANTH_FIELD(messageButtonText);
    ZANTH_FIELD(timeText);
    ZANTH_FIELD(coinsText);
    ZANTH_FIELD(prizesText);
    ZANTH_FIELD(madeUpText);
    ZANTH_FIELD(madeUpLabelText);
    ZANTH_FIELD(tipSubtitleText);
    ZANTH_FIELD(headImage);
    ZANTH_FIELD(bodyImage);
    ZANTH_FIELD(madeUpShareButtonText);
    ZANTH_FIELD(coinPrefab);
    ZANTH_PRIVATE_FIELD(activityDialog);
    ZANTH_PRIVATE_FIELD(tutorial);
    ZANTH_PRIVATE_FIELD(rating);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(OnDestroy);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(FollowButton);
    ZANTH_METHOD(MessageButton);
    ZANTH_METHOD(MessageCompletion);
    ZANTH_METHOD(FacebookButton);
    ZANTH_METHOD(TwitterButton);
    ZANTH_METHOD(MadeUpButton);
    ZANTH_METHOD(MoreButton);
    ZANTH_METHOD(DoneButton);
    ZANTH_METHOD(TipButton);
    ZANTH_METHOD(GetCoinsCompletion);
    ZANTH_METHOD(TipFinishedButton);
}

void RegisterResultClasses(Script::Image* image) { Script::RegisterClass<ResultLogic>(image); }
} // namespace Corlith
