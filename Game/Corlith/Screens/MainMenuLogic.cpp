/*
 * Runs the main menu: reveals its panels after a short delay, handles its buttons and links the
 * player to Facebook or Twitter. A link button starts the kit's login, whose event reaches one
 * shared listener; the listener passes it to the menu in MainMenuLogic::current, which sends the
 * credentials to the backend, and Linked records the success and may ask about switching players.
 * Dialog answers come back through completion methods named by string, where index 1 is the second
 * button. Server answers can arrive after the menu has gone, so those that use it check MenuShown
 * first.
 */
#include "Game/Corlith/Screens/MainMenuLogic.h"

#include "Game/Backend/BackendRequests.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/Screens/MainMenuParts.h"
#include "Game/Corlith/Screens/MainParts.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Usage.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ShareKit/ShareKit.h"
#include "Platform/SocialKit/SocialKit.h"
#include "Foundation/Logging/LogMessage.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/YieldInstructions.h"

namespace ZE = ZanthEngine;

namespace Corlith
{
// The menu on screen, or null when there is none. Start sets it and OnDestroy clears it; the kit
// listener and the late server answers rely on it.
MainMenuLogic* MainMenuLogic::current = nullptr;

namespace
{
constexpr const char* kLinkedCaption = "Linked";
constexpr const char* kFacebookCaption = "Link Facebook";
constexpr const char* kTwitterCaption = "Link Twitter";
constexpr const char* kPleaseWait = "Please wait...";
constexpr const char* kNo = "No thanks";

ZE::GameObject* MenuObject(const char* name) { return ZE::GameObject::Find(Script::NewString(name)); }

// Shows or hides through the hidden flag of RectTransformDynamics. A missing object, or one
// without that component, is passed over silently, so a misspelt name shows up only as a panel
// that does not move.
void ShowMenuObject(const char* name, bool show)
{
    if (ZE::GameObject* object = MenuObject(name))
        if (auto* dynamics = object->GetComponent<RectTransformDynamics>())
            dynamics->hidden = !show;
}

void SetMenuLabel(const char* name, const std::string& text)
{
    if (ZE::GameObject* object = MenuObject(name))
        SetLabel(object, Script::NewString(text.c_str()));
}

// Music counts as on until the player has chosen: a missing key must not be read as 0, which means
// off.
bool MusicOn()
{
    System::String* key = Script::NewString("musicOn");
    return !ZE::PlayerPrefs::HasKey(key) || ZE::PlayerPrefs::GetInt(key) != 0;
}

int32_t Pref(const char* key) { return ZE::PlayerPrefs::GetInt(Script::NewString(key)); }
// Saves at once, so that a choice is not lost if the app ends soon after.
void SetPref(const char* key, int32_t value)
{
    ZE::PlayerPrefs::SetInt(Script::NewString(key), value);
    ZE::PlayerPrefs::Save();
}

void LinkFailureDialog()
{
    Dialogs::Dialog("Could not link", "The account could not be linked. Please try again later.", "OK", nullptr);
}

void Log(const std::string& line) { PrintConsole("Main menu: %s\n", line.c_str()); }

// Tells whether a menu captured by a callback may still be used. The pointer is compared with
// current before the engine's own check on the object, so a pointer to an earlier menu is rejected
// without being followed.
bool MenuShown(MainMenuLogic* menu) { return menu != nullptr && MainMenuLogic::current == menu && ZE::Object::op_Implicit(menu); }

// Follows every listed game friend; the follows are fire-and-forget.
void FollowLinkedFriends()
{
    ListGameFriendsRequest().Send([](ListGameFriendsResponse response) {
        for (const auto& friendEntry : response.Friends())
        {
            const std::string* id = friendEntry.Id();
            // An entry without an id cannot be followed; the others still are.
            if (id == nullptr)
                continue;
            Log("following " + *id);
            // Captures nothing of the menu, so the answer may come after the scene has changed.
            // One failed follow is logged and does not stop the rest.
            GameEventRequest(GameEvents::kFollowPlayer).Set(GameEvents::Keys::kUserId, *id).Send([](const LogEventResponse& answer) {
                if (answer.HasErrors())
                    Log("a follow failed");
            });
        }
    });
}

// The kits' events reach the menu that is shown, and no other.
class MenuKitListener final : public SocialKit::IFacebookListener, public SocialKit::ITwitterListener
{
public:
    void SessionOpened() override
    {
        Log("Facebook session opened");
        if (MenuShown(MainMenuLogic::current))
            MainMenuLogic::current->LinkGSFB();
    }
    void LoginFailed(const std::string& error) override { Failed("Facebook login failed: " + error); }
    void LoginSucceeded(const std::string& text) override
    {
        Log("Twitter login: " + text);
        if (MenuShown(MainMenuLogic::current))
            MainMenuLogic::current->LinkGSTwitter();
    }

private:
    // Ends a login that failed at the kit, before the backend was asked. The waiting dialog is
    // closed before the failure notice is shown, and with no menu on screen the event is only
    // logged.
    void Failed(const std::string& line)
    {
        Log(line);
        MainMenuLogic* menu = MainMenuLogic::current;
        if (!MenuShown(menu))
            return;
        if (menu->activityDialog != nullptr && ZE::Object::op_Implicit(menu->activityDialog))
            menu->activityDialog->Kill();
        menu->activityDialog = nullptr;
        LinkFailureDialog();
    }
    // ITwitterListener's failure has the same signature as Facebook's: one override serves both.
};
// Holds no state of its own and outlives each menu, so the kits can keep a pointer to it; Start
// adds it and OnDestroy removes it.
MenuKitListener g_menuKitListener;
} // namespace

// Makes this menu current before the listener is added, since events that find no current menu are
// dropped. The two link calls run only for accounts already marked as linked, so they take the
// short path that sets the caption and send no request.
void MainMenuLogic::Start()
{
    current = this;
    if (ZE::GameObject* source = MenuObject(MainMenuParts::kPersistentObjectSource))
        source->set_name(Script::NewString(MainParts::kPersistentObjectA));
    SocialKit::Facebook& facebook = SocialKit::Facebook::Get();
    if (!facebook.GetAccessToken().empty() && facebook.IsSessionValid() && PlayerRecord::fbLinked)
        LinkGSFB();
    if (SocialKit::Twitter::Get().IsLoggedIn() && PlayerRecord::twitterLinked)
        LinkGSTwitter();
    facebook.AddListener(&g_menuKitListener);
    SocialKit::Twitter::Get().AddListener(&g_menuKitListener);
    SceneManager::Undim();
    StartCoroutine(ShowUICoroutine());
}

void MainMenuLogic::OnDestroy()
{
    // If a newer menu has already made itself current, the shared listener now serves that one;
    // removing it here would cut the new menu off from the kits' events.
    if (current != this)
        return;
    current = nullptr;
    SocialKit::Facebook::Get().RemoveListener(&g_menuKitListener);
    SocialKit::Twitter::Get().RemoveListener(&g_menuKitListener);
}

// Resumes 0.4 seconds after Start. The captions, the music button and the cheat and staff buttons
// are chosen from the player's record and preferences as they stand at that moment, not as they
// stood when the scene loaded.
Script::Generator MainMenuLogic::ShowUICoroutine()
{
    co_yield ZE::WaitForSeconds::New(0.4f);
    ShowMenuObject(MainMenuParts::kPanelA, true);
    ShowMenuObject(MainMenuParts::kPanelB, true);
    SetMenuLabel(MainMenuParts::kPlayerNameLabel, "Welcome, " + PlayerRecord::userDisplayName + " the " + PlayerRecord::userTitle);
    ShowMenuObject(MainMenuParts::kPlayerNameLabel, true);
    ShowMenuObject(MainMenuParts::kPanelC, true);
    ShowMenuObject(MainMenuParts::kPanelD, true);
    if (ZE::GameObject* notifications = MenuObject(SceneParts::kInboxBar))
        notifications->SendMessage(Script::NewString("Appear"), nullptr, ZE::kDontRequireReceiver);
    ShowMenuObject(MusicOn() ? MainMenuParts::kMusicOnButton : MainMenuParts::kMusicOffButton, true);
    if (PlayerRecord::cheatMode)
        ShowMenuObject(MainMenuParts::kCheatButton, true);
    if (PlayerRecord::adminMode)
        ShowMenuObject(MainMenuParts::kStaffButton, true);
    SetMenuLabel(MainMenuParts::kFacebookButtonLabel, PlayerRecord::fbLinked ? kLinkedCaption : kFacebookCaption);
    SetMenuLabel(MainMenuParts::kTwitterButtonLabel, PlayerRecord::twitterLinked ? kLinkedCaption : kTwitterCaption);
}

// Hides both music buttons, so it need not know which of the two is showing.
void MainMenuLogic::HideUI()
{
    for (const char* name : {MainMenuParts::kPanelA, MainMenuParts::kPanelB, MainMenuParts::kPlayerNameLabel, MainMenuParts::kPanelC, MainMenuParts::kPanelD,
                             MainMenuParts::kMusicOnButton, MainMenuParts::kMusicOffButton})
        ShowMenuObject(name, false);
}

// Flips the stored setting, then brings the audio and the two buttons in line with it. On a device
// with no stored value MusicOn gives true, so the first press stores 0 and shows the off button.
void MainMenuLogic::MusicButton()
{
    MainAudio::PlaySound("click");
    const bool on = !MusicOn();
    SetPref("musicOn", on ? 1 : 0);
    MainAudio::SetMusicEnabled(on);
    ShowMenuObject(MainMenuParts::kMusicOnButton, on);
    ShowMenuObject(MainMenuParts::kMusicOffButton, !on);
}

// Asks at most one question before the maze list. An unlinked player gets the link question when
// launchCount leaves 3 on division by 7 (3, 10, 17). Otherwise, from a count of 6 on, the
// enjoyment question comes once; below 6, or once it has been asked, the press goes straight to
// SelectMaze. At 10 an unlinked player therefore sees the link question first, even if the other
// is still due.
void MainMenuLogic::BeginButton()
{
    MainAudio::PlaySound("tap");
    const int32_t launches = Pref("launchCount");
    if (!PlayerRecord::fbLinked && !PlayerRecord::twitterLinked && launches % 7 == 3)
    {
        Dialogs::Dialog("Play with friends", "Link your account to play your friends' mazes and keep your progress safe.", kNo,
                        "Link", MakeHandler<IndexedDialogHandler>(this, "LinkQuestionCompletion", 1));
        return;
    }
    if (launches < 6 || Pref("enjoyQuestionAsked") == 1)
    {
        HideUI();
        SceneManager::Transition("", "SelectMaze");
        return;
    }
    // Stored before the dialog opens, so the question counts as asked whatever the player answers.
    SetPref("enjoyQuestionAsked", 1);
    Dialogs::Dialog("Quick question", "Are you enjoying the game?", "Not really", "Yes!",
                    MakeHandler<IndexedDialogHandler>(this, "EnjoyQuestionCompletion", 1));
}

// "Link" leaves the player on the menu, where the link buttons are. Declining raises launchCount
// before going on, so the same question does not return at the next press: 3 becomes 4, and 4 % 7
// is no longer 3.
void MainMenuLogic::LinkQuestionCompletion(int32_t index)
{
    if (index == 1)
        return;
    SetPref("launchCount", Pref("launchCount") + 1);
    HideUI();
    SceneManager::Transition("", "SelectMaze");
}

// Leads to the store rating after a yes and to a mail to support after a no. Neither path changes
// the scene, so the player presses the begin button again to go on.
void MainMenuLogic::EnjoyQuestionCompletion(int32_t index)
{
    if (index == 1)
        Dialogs::Dialog("Thank you!", "Would you rate the game in the store?", kNo, "Rate",
                        MakeHandler<IndexedDialogHandler>(this, "RateQuestionCompletion", 1));
    else
        Dialogs::Dialog("Sorry to hear that", "Would you send us a note about what we could do better?", kNo, "Send a note",
                        MakeHandler<IndexedDialogHandler>(this, "FeedbackQuestionCompletion", 1));
}

void MainMenuLogic::FeedbackQuestionCompletion(int32_t index)
{
    if (index == 1)
        ShareKit::Sheets::Get().OpenMailComposer(kSupportAddress, kFeedbackSubject, "", false);
}

void MainMenuLogic::RateQuestionCompletion(int32_t index)
{
    if (index == 1)
        ZE::Application::OpenURL(Script::NewString(PlayerRecord::appURL.c_str()));
}

// Works as a toggle. When linked, it logs out of the kit and clears the flag on this device
// without a backend request. Otherwise it opens a waiting dialog and starts the login; the dialog
// stays until the listener's failure path or KillActivity closes it.
void MainMenuLogic::FacebookButton()
{
    if (PlayerRecord::fbLinked)
    {
        SocialKit::Facebook::Get().Logout();
        PlayerRecord::fbLinked = false;
        SetMenuLabel(MainMenuParts::kFacebookButtonLabel, kFacebookCaption);
        return;
    }
    activityDialog = Dialogs::ActivityDialog("Linking Facebook", kPleaseWait);
    SocialKit::Facebook::Get().Login();
}

void MainMenuLogic::TwitterButton()
{
    if (PlayerRecord::twitterLinked)
    {
        SocialKit::Twitter::Get().Logout();
        PlayerRecord::twitterLinked = false;
        SetMenuLabel(MainMenuParts::kTwitterButtonLabel, kTwitterCaption);
        return;
    }
    activityDialog = Dialogs::ActivityDialog("Linking Twitter", kPleaseWait);
    SocialKit::Twitter::Get().ShowLoginDialog();
}

// May be called with no dialog open. The engine's check comes before Kill because the dialog
// object may already be destroyed, and the pointer is dropped so that a second call does nothing.
void MainMenuLogic::KillActivity()
{
    if (activityDialog != nullptr && ZE::Object::op_Implicit(activityDialog))
        activityDialog->Kill();
    activityDialog = nullptr;
}

void MainMenuLogic::LinkFailed()
{
    KillActivity();
    LinkFailureDialog();
}

// Second half of the link, called when the kit has a session. With fbLinked already set it only
// refreshes the caption and closes the waiting dialog, so a repeated session event sends no second
// request.
void MainMenuLogic::LinkGSFB()
{
    if (PlayerRecord::fbLinked)
    {
        SetMenuLabel(MainMenuParts::kFacebookButtonLabel, kLinkedCaption);
        KillActivity();
        return;
    }
    Log("linking Facebook");
    MainMenuLogic* menu = this;
    FacebookConnectRequest()
        .SetAccessToken(SocialKit::Facebook::Get().GetAccessToken())
        .Send(
            [menu](AuthenticationResponse response) {
                if (!MenuShown(menu))
                    return;
                if (response.HasErrors())
                {
                    Log("Facebook link failed");
                    menu->LinkFailed();
                    return;
                }
                // A missing id becomes an empty string, which Linked treats as no sign of another
                // player.
                const std::string* id = response.UserId();
                menu->Linked(true, id != nullptr ? *id : std::string());
            },
            kLinkTimeoutSeconds);
}

// The Twitter counterpart of LinkGSFB, with the same short path and the same check on late
// answers. It needs two values, token and secret, which OAuthValue cuts from the kit's token
// response.
void MainMenuLogic::LinkGSTwitter()
{
    if (PlayerRecord::twitterLinked)
    {
        SetMenuLabel(MainMenuParts::kTwitterButtonLabel, kLinkedCaption);
        KillActivity();
        return;
    }
    // The kit keeps its token response in memory (it holds the access secret).
    const std::string& credentials = SocialKit::Twitter::Get().GetTokenResponse();
    Log("linking Twitter");
    MainMenuLogic* menu = this;
    TwitterConnectRequest()
        .SetAccessToken(OAuthValue(credentials, "oauth_token"))
        .SetAccessSecret(OAuthValue(credentials, "oauth_token_secret"))
        .Send(
            [menu](AuthenticationResponse response) {
                if (!MenuShown(menu))
                    return;
                if (response.HasErrors())
                {
                    Log("Twitter link failed");
                    menu->LinkFailed();
                    return;
                }
                const std::string* id = response.UserId();
                menu->Linked(false, id != nullptr ? *id : std::string());
            },
            kLinkTimeoutSeconds);
}

// Records a link the backend accepted, follows the player's friends and closes the waiting dialog.
// An answered id that is empty or equal to the current userId ends it there; a different id means
// the account has its own player, and the choice goes to SwitchPlayerCompletion.
void MainMenuLogic::Linked(bool facebook, const std::string& answeredUserId)
{
    if (facebook)
    {
        PlayerRecord::fbLinked = true;
        SetMenuLabel(MainMenuParts::kFacebookButtonLabel, kLinkedCaption);
        Usage::Record("FacebookLinked");
    }
    else
    {
        SetMenuLabel(MainMenuParts::kTwitterButtonLabel, kLinkedCaption);
        PlayerRecord::twitterLinked = true;
    }
    FollowLinkedFriends();
    KillActivity();
    Log("linked");
    if (answeredUserId.empty() || answeredUserId == PlayerRecord::userId)
        return;
    // The network account belongs to another player: switching players loses sight of this one, so
    // the player is asked first.
    pendingUserId = answeredUserId;
    // The dialog's answer carries only an index, so the id and the network are kept in the menu
    // until it comes.
    pendingFromFacebook = facebook;
    Dialogs::Dialog("Another player", "This account already belongs to another player. Play as that player from now on?",
                    "Stay", "Switch", MakeHandler<IndexedDialogHandler>(this, "SwitchPlayerCompletion", 1));
}

// Switching takes over the pending id and goes back to the scene "First", where the start-up runs
// again. Staying undoes what Linked recorded, but only for the network just tried, so a link to
// the other one is kept.
void MainMenuLogic::SwitchPlayerCompletion(int32_t index)
{
    if (index == 1)
    {
        PlayerRecord::userId = pendingUserId;
        pendingUserId.clear();
        SceneManager::Transition("", "First");
        return;
    }
    // Staying: this player is not linked to that account; the session goes back to this device's
    // player.
    pendingUserId.clear();
    if (pendingFromFacebook)
    {
        SocialKit::Facebook::Get().Logout();
        PlayerRecord::fbLinked = false;
        SetMenuLabel(MainMenuParts::kFacebookButtonLabel, kFacebookCaption);
    }
    else
    {
        SocialKit::Twitter::Get().Logout();
        PlayerRecord::twitterLinked = false;
        SetMenuLabel(MainMenuParts::kTwitterButtonLabel, kTwitterCaption);
    }
    // Needed because the connect request may have left the backend session with the other player.
    // The result is only logged, and the callback uses nothing of the menu.
    DeviceAuthenticationRequest().Send([](AuthenticationResponse response) {
        Log(response.HasErrors() ? "the session could not be restored" : "the session is this device's player again");
    });
}

// The server is reset first, and the local data is cleared only once it has answered without
// errors; after a failure this device still holds its name, id and preferences. The move to
// "First" then starts over with an empty record.
void MainMenuLogic::ResetPlayerButton()
{
    activityDialog = Dialogs::ActivityDialog("Resetting", "Starting over...");
    MainMenuLogic* menu = this;
    GameEventRequest(GameEvents::kResetPlayer).Send([menu](const LogEventResponse& response) {
        if (!MenuShown(menu))
            return;
        menu->KillActivity();
        if (response.HasErrors())
        {
            Log("the reset failed");
            Dialogs::Dialog("Server problem", "Something went wrong talking to the server. Please try again.", "OK", nullptr);
            return;
        }
        Log("the player was reset");
        PlayerRecord::userDisplayName.clear();
        PlayerRecord::userId.clear();
        ZE::PlayerPrefs::DeleteAll();
        SceneManager::Transition(SceneManager::text, "First");
    });
}

// Dims the screen while the tutorial maze is fetched. The paths that stay on the menu must call
// Undim before their dialog; the others leave through a transition to "Build".
void MainMenuLogic::EditTutorialButton()
{
    SceneManager::Dim(SceneManager::text);
    MainMenuLogic* menu = this;
    GameEventRequest(GameEvents::kGetMaze).Set(GameEvents::Keys::kMazeId, GameEvents::kTutorialMazeId).Send([menu](const LogEventResponse& response) {
        if (!MenuShown(menu))
            return;
        if (response.HasErrors())
        {
            SceneManager::Undim();
            Dialogs::Dialog("No tutorial", "The tutorial maze could not be loaded.", "OK", nullptr);
            return;
        }
        const GSData maze = response.ScriptData().GetObject(GameEvents::Keys::kMaze);
        if (maze.IsNull())
        {
            // No maze in an answer without errors means that none is stored yet, so editing starts
            // from a new 14 by 14 maze that carries the tutorial's title and id.
            const std::string title = kTutorialTitle, id(GameEvents::kTutorialMazeId);
            PlayerRecord::currentMaze = MazeSerialization::NewMazeDictionary(14, 14, PlayerRecord::kRecordTheme, &title, &id, false);
            SceneManager::Transition(SceneManager::text, "Build");
            return;
        }
        // A maze made by a newer app version is refused: with appVersion 12, version 13 is turned
        // away and 12 opens. A maze with no version field is accepted.
        const GSValue* version = maze.Get(GameEvents::Keys::kVersion);
        if (version != nullptr && Useful::ObjectToInt(*version) > PlayerRecord::appVersion)
        {
            SceneManager::Undim();
            Dialogs::Dialog("Update needed", "This maze was made with a newer version of the game. Please update to edit it.", "OK",
                            nullptr);
            return;
        }
        // Gives the record a dictionary of its own, built from the answer's, for the next scene to
        // work on.
        PlayerRecord::currentMaze = std::make_shared<GSDict>(*maze.BaseData());
        SceneManager::Transition(SceneManager::text, "Build");
    });
}

// Returns the value of one "name=value" pair, or an empty string when the name is missing. A match
// counts only at the start or right after "&". In "x_oauth_token=1&oauth_token=2" the match at 2
// follows "_" and is skipped; the one at 16 follows "&", so the value starts at 28 and is "2". The
// test for position 0 comes first, so that the character before it is not read. The value is
// returned as it stands, without URL decoding.
std::string MainMenuLogic::OAuthValue(const std::string& response, const std::string& name)
{
    // A whole parameter name: "oauth_token=" must not match inside "oauth_token_secret=".
    const std::string key = name + "=";
    std::size_t at = 0;
    while ((at = response.find(key, at)) != std::string::npos && at != 0 && response[at - 1] != '&')
        at += key.size();
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + key.size();
    const std::size_t end = response.find('&', start);
    return response.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The completion methods must be registered under the same names that the MakeHandler calls pass
// as strings; renaming one means changing both places.
ZANTH_REGISTER(MainMenuLogic)
{
    c.Name("Corlith", "MainMenuLogic").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(activityDialog);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnDestroy);
    ZANTH_METHOD(HideUI);
    ZANTH_METHOD(BeginButton);
    ZANTH_METHOD(MusicButton);
    ZANTH_METHOD(FacebookButton);
    ZANTH_METHOD(TwitterButton);
    ZANTH_METHOD(ResetPlayerButton);
    ZANTH_METHOD(EditTutorialButton);
    ZANTH_METHOD(LinkQuestionCompletion);
    ZANTH_METHOD(EnjoyQuestionCompletion);
    ZANTH_METHOD(FeedbackQuestionCompletion);
    ZANTH_METHOD(RateQuestionCompletion);
    ZANTH_METHOD(SwitchPlayerCompletion);
    ZANTH_METHOD(LinkGSFB);
    ZANTH_METHOD(LinkGSTwitter);
}

void RegisterMainMenuClasses(Script::Image* image) { Script::RegisterClass<MainMenuLogic>(image); }
} // namespace Corlith
