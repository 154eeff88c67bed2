/*
 * Takes the player from launch to the first real scene. After a short delay it logs in by the way
 * that fits, fetches the account details and fills PlayerRecord from them, merging in what the
 * device has stored. Details, title and first prize may arrive in any order, so each raises its
 * own flag and Update waits for all three before it calls Done once. Failed requests show a dialog
 * that runs the same step again by its registered name. The last functions fetch the tutorial maze
 * and open it without needing the controller.
 */
#include "Game/Corlith/Screens/InitLogic.h"

#include <algorithm>
#include <cstdlib>

#include "Game/Backend/BackendRequests.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Screens/ScreenSupport.h"
#include "Game/Corlith/Screens/SelectMazeLogic.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/SceneLoading.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/SocialKit/SocialKit.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;
using ScreenSupport::Utf8;

namespace
{
constexpr const char* kLoginFailedTitle = "Could not log in";
constexpr const char* kDetailsFailedTitle = "Could not load your player";
constexpr const char* kFirstStartFailedTitle = "Could not set you up";
constexpr const char* kMazeFailedTitle = "Could not load the maze";
constexpr const char* kMazeFailedMessage = "The maze could not be loaded. Please try again.";
constexpr const char* kUpdateTitle = "Update Corlith";
constexpr const char* kUpdateMessage = "This maze needs a newer version of Corlith.";
constexpr const char* kLaunchSuffix = " launches";
// Given to the three login requests; the other requests here are sent without a timeout of their
// own.
constexpr int kLoginTimeoutSeconds = 20;

// The scene's controller while it stands: the answers of its requests reach it through here (a
// class-wide field the collector sees), and not at all once the scene has gone.
InitLogic* g_initLogic = nullptr;

InitLogic* LiveInit()
{
    // Both tests are needed: the pointer stays set after the scene's object is gone, and the
    // engine's conversion is what reveals that.
    return g_initLogic != nullptr && ZE::Object::op_Implicit(g_initLogic) ? g_initLogic : nullptr;
}

int32_t Pref(const char* key) { return ZE::PlayerPrefs::GetInt(Script::NewString(key)); }
void SetPref(const char* key, int32_t value) { ZE::PlayerPrefs::SetInt(Script::NewString(key), value); }

// A one-button connection-failure dialog whose button runs the controller's method again.
void RetryDialog(InitLogic* init, const char* title, const char* method)
{
    // The method is found by name, so it has to be registered at the end of the file and take no
    // arguments.
    Dialogs::Dialog(title, ErrorTexts::kConnection, ErrorTexts::kButton, MakeHandler<DialogHandler>(init, method, 0));
}

// After a login: the account details, or the dialog that tries the same login again.
void LoginAnswered(const AuthenticationResponse& response, const char* method, bool* linked)
{
    // The answer can arrive after the scene has gone; then nothing is changed or shown.
    InitLogic* init = LiveInit();
    if (init == nullptr)
        return;
    if (response.HasErrors())
    {
        ZANTH_LOG_WARNING("The login failed.");
        // Repeats the very login that failed; the choice made in LoginAfterDelay is not made
        // again.
        RetryDialog(init, kLoginFailedTitle, method);
        return;
    }
    // Null for the device login, which links no outside account.
    if (linked != nullptr)
        *linked = true;
    init->PlayerDetailsCheck();
}

std::vector<std::string> StringList(const GSData& record, GameEvents::Key key, bool& present)
{
    std::optional<std::vector<std::string>> list = record ? record.GetStringList(key) : std::nullopt;
    // Tells a missing list from an empty one, which both come back as an empty vector. Callers put
    // defaults in place of a missing list and leave a stored empty one alone.
    present = list.has_value();
    return list ? *list : std::vector<std::string>{};
}

int32_t RecordInt(const GSData& record, GameEvents::Key key, int32_t fallback)
{
    const std::optional<int32_t> value = record ? record.GetInt(key) : std::nullopt;
    return value ? *value : fallback;
}

// Which outside accounts the player has linked.
void RestoreLinks(const AccountDetailsResponse& response)
{
    // Starts from false, so the account record decides and a flag left by the login does not stand
    // by itself.
    PlayerRecord::fbLinked = PlayerRecord::twitterLinked = false;
    if (const GSData external = response.ExternalIds())
        if (const std::shared_ptr<GSDict>& ids = external.BaseData())
            for (const auto& [key, value] : *ids)
            {
                // The earlier result is kept with "or", since otherwise the next key would wipe
                // it: with "facebook" followed by "twitter", both flags end up true.
                PlayerRecord::fbLinked = PlayerRecord::fbLinked || key == "facebook";
                PlayerRecord::twitterLinked = PlayerRecord::twitterLinked || key == "twitter";
            }
}

// The hero's head, body and skin; the first character where the record has none.
void RestoreLook(const GSData& record)
{
    const std::string first = Data::GetFirstCharacter();
    const std::string* head = record ? record.GetString(GameEvents::Keys::kHead) : nullptr;
    const std::string* body = record ? record.GetString(GameEvents::Keys::kBody) : nullptr;
    // Head and body fall back separately, so a record with just a head keeps it and gets the first
    // character's body.
    PlayerRecord::head = head ? *head : first;
    PlayerRecord::body = body ? *body : first;
    PlayerRecord::skin = RecordInt(record, GameEvents::Keys::kSkin, PlayerRecord::kRecordSkin);
}

// The unlocked heads, bodies and themes; the free ones where the record has no list.
void RestoreUnlocks(const GSData& record)
{
    // One flag serves three lookups, so it has to be read straight after its own call, before the
    // next one overwrites it.
    bool present = false;
    std::vector<std::string> heads = StringList(record, GameEvents::Keys::kUnlockedHeads, present);
    PlayerRecord::unlockedHeads = present ? heads : Data::GetFreeCharacterNames();
    std::vector<std::string> bodies = StringList(record, GameEvents::Keys::kUnlockedBodies, present);
    PlayerRecord::unlockedBodies = present ? bodies : Data::GetFreeCharacterNames();
    std::vector<std::string> themes = StringList(record, GameEvents::Keys::kUnlockedThemes, present);
    PlayerRecord::unlockedThemes = present ? themes : std::vector<std::string>{PlayerRecord::kRecordTheme};
}

// The level and its missions, merged with the device's copy.
void MergeLevelAndMissions(const GSData& record, bool hasServerLevel, int32_t serverLevel)
{
    // Read before anything below writes to the preferences, because the branch for a newer server
    // level overwrites these same keys.
    const std::vector<int32_t> localFlags = {Pref("missionCompleted0"), Pref("missionCompleted1"),
                                             Pref("missionCompleted2")};
    const std::optional<std::vector<int32_t>> recordFlags = record ? record.GetIntList(GameEvents::Keys::kMissionsCompleted) : std::nullopt;
    if (!hasServerLevel)
    {
        // A record without a level is a player who has not levelled up: its missions are level 1's, so
        // a mission it has as done stays done where the device has lost its flag.
        PlayerRecord::lvl = 1;
        SetPref("lvl", 1);
        PlayerRecord::missionsCompleted = localFlags;
        // Adds the record's finished missions to the device's and never takes one away. Device
        // flags 0, 1, 0 and a record of 1, 0 give 1, 1, 0; a shorter list leaves the rest as it
        // is, and entries past the third are ignored.
        for (std::size_t i = 0; recordFlags && i < 3 && i < recordFlags->size(); ++i)
            if ((*recordFlags)[i] == 1)
                PlayerRecord::missionsCompleted[i] = 1;
        return;
    }
    const int32_t s = serverLevel;
    const int32_t l = Pref("lvl");
    // The higher level wins. With 5 on the server and 3 on the device, level 5 is stored on both
    // sides along with the record's missions, or with three zeros if the record has none.
    if (s > l)
    {
        // The device's flags belong to an older level: the record's stand, and the device's are
        // cleared so they cannot leak into this level's missions.
        PlayerRecord::lvl = s;
        SetPref("lvl", s);
        PlayerRecord::missionsCompleted = {0, 0, 0};
        for (std::size_t i = 0; recordFlags && i < 3 && i < recordFlags->size(); ++i)
            PlayerRecord::missionsCompleted[i] = (*recordFlags)[i] == 1 ? 1 : 0;
        for (int i = 0; i < 3; ++i)
            SetPref(("missionCompleted" + std::to_string(i)).c_str(), PlayerRecord::missionsCompleted[std::size_t(i)]);
    }
    else if (s == l)
    {
        // On equal levels a mission counts as done if either side has it: record 1, 0, 0 and
        // device 0, 0, 1 give 1, 0, 1. A record without flags leaves the device's.
        PlayerRecord::lvl = s;
        if (recordFlags)
        {
            PlayerRecord::missionsCompleted = {0, 0, 0};
            for (std::size_t i = 0; i < 3; ++i)
                PlayerRecord::missionsCompleted[i] =
                    ((i < recordFlags->size() && (*recordFlags)[i] == 1) || localFlags[i] == 1) ? 1 : 0;
        }
        else
            PlayerRecord::missionsCompleted = localFlags;
    }
    else
    {
        // The device is ahead, for example 6 against 5, so its level, missions and title stand.
        // This replaces the title RestorePlayer took from the record, which is why the merge comes
        // after it.
        PlayerRecord::userTitle = Utf8(ZE::PlayerPrefs::GetString(Script::NewString("userTitle")));
        PlayerRecord::lvl = l;
        PlayerRecord::missionsCompleted = localFlags;
    }
}

} // namespace

// Installed by Done as the handler for pushed messages. The message itself is not read: whichever
// of the inbox bar and the maze list is found in the present scene is refreshed, and a scene with
// neither ignores it.
void ShowPushedMessage(const GSMessage&)
{
    if (ZE::GameObject* bar = ZE::GameObject::Find(Script::NewString(SceneParts::kInboxBar)))
        if (auto* inbox = bar->GetComponent<NotificationCentral>())
            inbox->Refresh();
    if (ZE::GameObject* list = ZE::GameObject::Find(Script::NewString(SceneParts::kSelectMazeController)))
        if (auto* screen = list->GetComponent<SelectMazeLogic>())
            screen->RefreshAnsweredList();
}

// Works on pairs joined by "&". From "oauth_token=a1&oauth_token_secret=b2" it returns a1 and b2;
// a name that does not occur gives an empty string.
TwitterAccess ParseTwitterTokenResponse(std::string_view response)
{
    // The value after "name=" up to the next "&"; a name is matched only as a whole pair name, so
    // "oauth_token" never matches inside "oauth_token_secret".
    auto valueOf = [response](std::string_view name) -> std::string {
        std::size_t at = 0;
        // Equality is allowed so that a text ending in "&" yields one last empty pair; substr
        // accepts a start at the very end.
        while (at <= response.size())
        {
            const std::size_t end = response.find('&', at);
            const std::string_view pair = response.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
            // The length test comes first, so that reading the character after the name stays
            // inside the pair. In "oauth_token_secret=b2" that character is "_" when "oauth_token"
            // is looked for, so the pair is passed over.
            if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
                return std::string(pair.substr(name.size() + 1));
            if (end == std::string_view::npos)
                break;
            at = end + 1;
        }
        return {};
    };
    return {valueOf("oauth_token"), valueOf("oauth_token_secret")};
}

void InitLogic::Start()
{
    // Set first, as the answers of the requests started from here find the controller through it.
    g_initLogic = this;
    // Values left from earlier in the run must not pass the completion check.
    PlayerRecord::skin = -1;
    PlayerRecord::money = -1;
    // A value already in the field wins; the environment is asked only when it is null or empty,
    // and an unset variable leaves the field alone.
    auto setting = [](System::String*& field, const char* variable) {
        if (field == nullptr || Utf8(field).empty())
            if (const char* value = std::getenv(variable))
                field = Script::NewString(value);
    };
    setting(TWITTER_CONSUMER_KEY, "CORLITH_TWITTER_CONSUMER_KEY");
    setting(TWITTER_CONSUMER_SECRET, "CORLITH_TWITTER_CONSUMER_SECRET");
    StartCoroutine(LoginAfterDelay());
}

Script::Generator InitLogic::LoginAfterDelay()
{
    co_yield ZE::WaitForSeconds::New(2.0f);
    // Counted before any login, so a launch that never gets through still counts. A stored 4
    // becomes 5 and is reported as "5 launches".
    const int32_t launches = Pref("launchCount") + 1;
    SetPref("launchCount", launches);
    RecordUsage("AppLaunch", {{"launchCount", std::to_string(launches) + kLaunchSuffix}});
    SocialKit::Facebook& facebook = SocialKit::Facebook::Get();
    SocialKit::Twitter& twitter = SocialKit::Twitter::Get();
    // Both kits are started before they are asked about a session below.
    facebook.Init();
    twitter.Init(Utf8(TWITTER_CONSUMER_KEY), Utf8(TWITTER_CONSUMER_SECRET));
    // A user id kept from earlier in the run makes a new login unnecessary. Otherwise a valid
    // Facebook session goes before a Twitter one, and the device login serves a player who has
    // neither.
    if (!PlayerRecord::userId.empty())
        PlayerDetailsCheck();
    else if (!facebook.GetAccessToken().empty() && facebook.IsSessionValid())
        FacebookLogin();
    else if (twitter.IsLoggedIn())
        TwitterLogin();
    else
        Login();
}

void InitLogic::Login()
{
    DeviceAuthenticationRequest().Send(
        [](AuthenticationResponse response) { LoginAnswered(response, "Login", nullptr); }, kLoginTimeoutSeconds);
}

// The token is read at the time of the call, so a retry from the dialog uses the one the kit holds
// then.
void InitLogic::FacebookLogin()
{
    FacebookConnectRequest()
        .SetAccessToken(SocialKit::Facebook::Get().GetAccessToken())
        .Send([](AuthenticationResponse response) { LoginAnswered(response, "FacebookLogin", &PlayerRecord::fbLinked); },
              kLoginTimeoutSeconds);
}

void InitLogic::TwitterLogin()
{
    // The kit keeps the token response (it holds the access secret) in memory, not in the preferences.
    const TwitterAccess access = ParseTwitterTokenResponse(SocialKit::Twitter::Get().GetTokenResponse());
    TwitterConnectRequest()
        .SetAccessToken(access.token)
        .SetAccessSecret(access.secret)
        .Send([](AuthenticationResponse response) { LoginAnswered(response, "TwitterLogin", &PlayerRecord::twitterLinked); },
              kLoginTimeoutSeconds);
}

// Where all the logins lead, and also the step that the dialog for failed details repeats.
void InitLogic::PlayerDetailsCheck()
{
    AccountDetailsRequest().Send([](AccountDetailsResponse response) {
        if (InitLogic* init = LiveInit())
            init->RestorePlayer(response);
    });
}

void InitLogic::RestorePlayer(const AccountDetailsResponse& response)
{
    if (response.HasErrors())
    {
        // Nothing has been restored at this point and detailsReady is still false, so Update keeps
        // waiting until a retry succeeds.
        RetryDialog(this, kDetailsFailedTitle, "PlayerDetailsCheck");
        return;
    }
    // May be empty; the helpers below test it and fall back to their defaults, so a player without
    // a record still gets a full set of values.
    const GSData record = response.ScriptData();
    PlayerRecord::userId = response.UserId() ? *response.UserId() : std::string();
    RestoreLinks(response);
    bool present = false;
    // Here a missing list and an empty one mean the same, so the flag is not looked at.
    PlayerRecord::completedMazes = StringList(record, GameEvents::Keys::kCompletedMazes, present);

    const std::string* title = record ? record.GetString(GameEvents::Keys::kTitle) : nullptr;
    if (title != nullptr)
    {
        PlayerRecord::userTitle = *title;
        titleReady = true;
    }
    else
    {
        // Only sends the request; titleReady follows with its answer, so the rest of the restore
        // goes on without it.
        GenerateTitle();
        // A new player on this server: the game's own preferences start afresh (the platform kits'
        // keys stay theirs).
        for (const char* key : kGamePreferenceKeys)
            ::PlayerPrefs::DeleteKey(key);
        // The deletion above also took the count that LoginAfterDelay had just saved, so this
        // launch is entered again as the first. All of this has to happen before
        // MergeLevelAndMissions, which would otherwise read the old level and mission flags.
        SetPref("launchCount", 1);
        MainAudio::SetMusicEnabled(true);
    }

    RestoreLook(record);
    // a plain flag and value: GCC cannot follow an optional through the branches below
    bool hasServerLevel = false;
    int32_t serverLevel = PlayerRecord::kRecordLvl;
    if (record)
        if (const std::optional<int32_t> level = record.GetInt(GameEvents::Keys::kLvl))
        {
            hasServerLevel = true;
            serverLevel = *level;
        }
    PlayerRecord::lvl = serverLevel;
    PlayerRecord::money = RecordInt(record, GameEvents::Keys::kMoney, PlayerRecord::kRecordMoney);
    PlayerRecord::purseSize = RecordInt(record, GameEvents::Keys::kPurseSize, PlayerRecord::kRecordPurseSize);
    // A stored list, even an empty one, is taken as it is. A record without one has ChoosePrize
    // draw a first prize, and prizesReady then waits for that answer.
    std::vector<std::string> prizes = StringList(record, GameEvents::Keys::kUnlockedPrizes, present);
    if (present)
    {
        PlayerRecord::unlockedPrizes = std::move(prizes);
        PlayerRecord::unlockedPrizesSet = true;
        prizesReady = true;
    }
    else
        ChoosePrize();
    PlayerRecord::adReward = RecordInt(record, GameEvents::Keys::kAdReward, PlayerRecord::kRecordAdReward);
    RestoreUnlocks(record);
    MergeLevelAndMissions(record, hasServerLevel, serverLevel);
    // The inbox's read time the server keeps stands where the device has none (its preferences lost or
    // reset): the messages read before stay read.
    System::String* readKey = Script::NewString(kInboxReadTimePreference);
    if (!ZE::PlayerPrefs::HasKey(readKey))
        if (const std::optional<int32_t> readTime = record ? record.GetInt(GameEvents::Keys::kInboxReadTime) : std::nullopt)
            ZE::PlayerPrefs::SetInt(readKey, *readTime);

    const std::string* name = response.DisplayName();
    // A missing record or name leaves this empty, which ChooseNextScene takes as the sign of a
    // first start.
    PlayerRecord::userDisplayName = record && name != nullptr ? *name : std::string();
    // Raised after the values above are in place, because Update checks them once it sees this
    // flag.
    detailsReady = true;
}

void InitLogic::GenerateTitle()
{
    // Captured by the answer, so that the title shown later is exactly the one that was sent.
    // PlayerRecord gets it only on success, and a retry generates a new one.
    const std::string title = Useful::GenerateTitle(1);
    GameEventRequest(GameEvents::kSaveTitle).Set(GameEvents::Keys::kTitle, title).Send([title](const LogEventResponse& response) {
        InitLogic* init = LiveInit();
        if (init == nullptr)
            return;
        if (response.HasErrors())
        {
            RetryDialog(init, kFirstStartFailedTitle, "GenerateTitle");
            return;
        }
        PlayerRecord::userTitle = title;
        init->titleReady = true;
    });
}

void InitLogic::ChoosePrize()
{
    std::vector<std::string> names;
    if (const DictPtr prizes = Data::GetPrizesData())
        for (const auto& [name, value] : *prizes)
            names.push_back(name);
    // An empty list has no valid index, so the method returns before the draw and prizesReady
    // stays false.
    if (names.empty())
    {
        ZANTH_LOG_ERROR("The catalogue has no prizes to choose a first one from.");
        return;
    }
    // The upper bound is the list's size and has to be exclusive, since the result is used
    // directly as an index: three names allow 0 to 2.
    const std::string prize = names[std::size_t(ZE::Random::Range(0, int32_t(names.size())))];
    GameEventRequest(GameEvents::kAddPrize).Set(GameEvents::Keys::kPrize, prize).Send([prize](const LogEventResponse& response) {
        InitLogic* init = LiveInit();
        if (init == nullptr)
            return;
        if (response.HasErrors())
        {
            RetryDialog(init, kFirstStartFailedTitle, "ChoosePrize");
            return;
        }
        // The drawn prize becomes the whole list, which fits because this runs only when the
        // record has no list.
        PlayerRecord::unlockedPrizes = {prize};
        PlayerRecord::unlockedPrizesSet = true;
        init->prizesReady = true;
    });
}

void InitLogic::Update()
{
    // The flags can come up in any order across frames, so they are polled here; done keeps a
    // finished start from running again.
    if (done || !detailsReady || !titleReady || !prizesReady)
        return;
    // Start's -1 in skin and money fails this test until the restore has replaced it. Skin 0 and 0
    // coins pass, while the purse size and the ad reward have to be at least 1.
    if (PlayerRecord::head.empty() || PlayerRecord::body.empty() || PlayerRecord::skin < 0 || PlayerRecord::money < 0 ||
        PlayerRecord::purseSize <= 0 || PlayerRecord::adReward <= 0)
        return;
    Done();
}

void InitLogic::Done()
{
    // Set before anything else, because Update goes on running while the reset dialog below is
    // open and would call this method again.
    done = true;
    // Hooked up only now, when the player's data is complete.
    GSMessageHandler::_AllMessages = &ShowPushedMessage;
    // A device entry that is gone (damaged preferences, another device) does not undo what the server
    // knows: a tutorial it has as solved stays solved, and so does the maze list's guide that follows
    // it; the level reached has had its level-up dialog.
    const std::vector<std::string>& solved = PlayerRecord::completedMazes;
    const bool tutorialSolved = std::find(solved.begin(), solved.end(), GameEvents::kTutorialMazeId) != solved.end();
    // Asks whether the key exists, not what it holds, so a stored 0 is left alone and only a
    // missing entry is filled in.
    if (!ZE::PlayerPrefs::HasKey(Script::NewString("tutorialCompleted")) && tutorialSolved)
        SetPref("tutorialCompleted", 1);
    if (!ZE::PlayerPrefs::HasKey(Script::NewString("mazeListGuideSeen")) && tutorialSolved)
        SetPref("mazeListGuideSeen", 1);
    if (!ZE::PlayerPrefs::HasKey(Script::NewString("lastLevelUpShown")))
        SetPref("lastLevelUpShown", PlayerRecord::lvl);
    if (::PlayerPrefs::TakeDamageNotice())
    {
        ZANTH_LOG_WARNING("The preferences were damaged: the player is told that this device's settings were reset.");
        // The dialog's button carries on with ChooseNextScene, so the method returns here instead
        // of changing the scene behind the open dialog.
        Dialogs::Dialog(kSettingsResetTitle, kSettingsResetMessage, ErrorTexts::kOk,
                        MakeHandler<DialogHandler>(this, "ChooseNextScene", 0));
        return;
    }
    ChooseNextScene();
}

// A player without a name goes to the character screen, one whose tutorial entry is not 1 gets the
// tutorial maze, and the rest go to the main menu. The name is tested first, so a new player picks
// a character before any maze.
void InitLogic::ChooseNextScene()
{
    if (PlayerRecord::userDisplayName.empty())
    {
        Useful::SendMessageInBackground(PlayerRecord::userId, kFirstStartMessage, "", "");
        SceneManager::Transition("", "CharacterSelect");
    }
    else if (Pref("tutorialCompleted") != 1)
        FetchTutorialMaze();
    else
        SceneManager::Transition("", "MainMenu");
}

// ---- the tutorial opener ----
void FetchTutorialMaze()
{
    // The answer goes to a plain function with no captured state, so it does not depend on the
    // scene that asked.
    GameEventRequest(GameEvents::kGetMaze).Set(GameEvents::Keys::kMazeId, GameEvents::kTutorialMazeId).Send(&OpenTutorialMaze);
}

void OpenTutorialMaze(const LogEventResponse& response)
{
    // A failed request is turned into an empty GSData, so the one test below also covers an answer
    // without a maze.
    const GSData mazeData =
        response.HasErrors() ? GSData(std::shared_ptr<GSDict>()) : response.ScriptData().GetObject(GameEvents::Keys::kMaze);
    if (!mazeData)
    {
        // A failed fetch, or an answer without a maze: the player stays where they are.
        if (!response.HasErrors())
            ZANTH_LOG_ERROR("The tutorial maze's answer holds no maze.");
        SceneManager::Undim();
        MainAudio::FadeInMenuMusic();
        Dialogs::Dialog(kMazeFailedTitle, kMazeFailedMessage, ErrorTexts::kOk, nullptr);
        return;
    }
    const DictPtr maze = mazeData.BaseData();
    const GSValue* version = maze->Find(GameEvents::Keys::kVersion);
    // A maze without a version counts as 0. If the app's version is 6, a maze of version 7 is
    // refused and one of version 6 opens.
    if ((version ? Useful::ObjectToInt(*version) : 0) > PlayerRecord::appVersion)
    {
        SceneManager::Undim();
        Dialogs::Dialog(kUpdateTitle, kUpdateMessage, ErrorTexts::kOk, nullptr);
        return;
    }
    // The maze and the two cleared flags are set before the transition, so that the next scene
    // starts with them in place.
    PlayerRecord::currentMaze = maze;
    PlayerRecord::testing = false;
    PlayerRecord::publishing = false;
    SceneManager::Transition(kLoadingLabel, "Solve");
}

// The retry and settings dialogs reach their methods by these names, so a method used in a handler
// has to stay listed here. RestorePlayer and LoginAfterDelay are called directly and need no
// entry.
ZANTH_REGISTER(InitLogic)
{
    c.Name("Corlith", "InitLogic").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(TWITTER_CONSUMER_KEY);
    ZANTH_FIELD(TWITTER_CONSUMER_SECRET);
    ZANTH_FIELD(done);
    ZANTH_PRIVATE_FIELD(titleReady);
    ZANTH_PRIVATE_FIELD(prizesReady);
    ZANTH_PRIVATE_FIELD(detailsReady);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(Login);
    ZANTH_METHOD(FacebookLogin);
    ZANTH_METHOD(TwitterLogin);
    ZANTH_METHOD(PlayerDetailsCheck);
    ZANTH_METHOD(GenerateTitle);
    ZANTH_METHOD(ChoosePrize);
    ZANTH_METHOD(Done);
    ZANTH_METHOD(ChooseNextScene);
}

void RegisterInitClasses(Script::Image* image) { Script::RegisterClass<InitLogic>(image); }
} // namespace Corlith
