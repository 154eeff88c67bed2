// Coins within the purse, missions, level-ups, prizes and the rewarded videos that pay coins.

#include "Game/Corlith/Services/PlayerProgress.h"

#include <algorithm>

#include "Game/Backend/BackendRequests.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/TopBar.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/AdKit/AdKit.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/Analytics/ZanthAnalytics.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
constexpr const char* kLevelUpTitle = "Level up!";
constexpr const char* kLevelUpOpening = "Well done! You are now ";
constexpr const char* kLevelUpJoin = ". New missions are waiting";
constexpr const char* kLevelUpClosing = " in the missions list.";
constexpr const char* kLevelUpThird = " You can now build bigger mazes.";
constexpr const char* kLevelUpSeventh = " New heroes are open to you.";
constexpr const char* kLevelUpButton = "Great";
constexpr const char* kRewardTitle = "Thanks for watching";
constexpr const char* kRewardOpening = "You received ";
constexpr const char* kRewardClosing = " coins.";
constexpr const char* kRewardNone = "Your purse is full, so no coins were added.";
constexpr const char* kRewardButton = "Great";

// Takes a plain C key, so callers may pass a literal or the text of a temporary string, as
// MissionCompleted does; the script string is made before the temporary ends.
void SetPref(const char* key, int32_t value) { ZE::PlayerPrefs::SetInt(Script::NewString(key), value); }

// Logs refusals only. The callers have already changed their local values by the time the answer
// arrives, and nothing here puts them back.
void LogAnswer(const char* what, const LogEventResponse& response)
{
    if (response.HasErrors())
        ZANTH_LOG_WARNING("%s was refused: %s", what, response.JSONString().c_str());
}

// Calls the top bar's reload when the bar is in the scene.
template <class F>
void WithTopBar(F&& reload)
{
    // Either lookup may come back null, and the reload is then skipped silently, so progress can
    // change in a scene without the bar.
    if (ZE::GameObject* panel = ZE::GameObject::Find(Script::NewString(SceneParts::kTopBarPanel)))
        if (TopBar* bar = panel->GetComponent<TopBar>())
            reload(*bar);
}

// Joins the ad kit's events with the player's progress for the whole run.
class RewardedVideoHandlers final : public AdKit::IRewardedVideoListener
{
public:
    // These four events change nothing in the player's progress, so they are left empty; the ones
    // below are forwarded to PlayerRecord.
    void DidDisplayRewardedVideo(const std::string&) override {}
    void DidCacheRewardedVideo(const std::string&) override {}
    void DidClickRewardedVideo(const std::string&) override {}
    void DidCloseRewardedVideo(const std::string&) override {}
    void DidDismissRewardedVideo(const std::string& location) override { PlayerRecord::didDismissRewardedVideo(location); }
    void DidCompleteRewardedVideo(const std::string& location, int reward) override
    {
        PlayerRecord::didCompleteRewardedVideo(location, reward);
    }
    void DidFailToLoadRewardedVideo(const std::string& location, const std::string& error) override
    {
        PlayerRecord::didFailToLoadRewardedVideo(location, error);
    }
};
// Registered by address in SubscribeRewardedVideos, so it has static storage and outlives any
// scene.
RewardedVideoHandlers g_videoHandlers;

// The mission's words on a banner over the screen for a few seconds, with the level badge on a level-up.
Script::Generator ShowMissionCompleteBanner(std::string text, bool lvlup)
{
    MainAudio::PlaySound("missionComplete");
    ZE::GameObject* canvas = ZE::GameObject::Find(Script::NewString("Canvas"));
    // Checked before anything is created, so a failed banner leaves no object behind; the mission
    // itself counts all the same.
    if (PlayerRecord::missionCompleteBannerPrefab == nullptr || canvas == nullptr)
    {
        ZANTH_LOG_WARNING("The mission banner has no prefab or no canvas to show on.");
        co_return;
    }
    auto* banner = ZE::Object::Instantiate<ZE::GameObject>(PlayerRecord::missionCompleteBannerPrefab);
    banner->get_transform()->SetParent(canvas->get_transform(), false);
    if (auto* dynamics = banner->GetComponent<RectTransformDynamics>())
        dynamics->hidden = false;
    SetChildLabel(banner, BannerParts::kMessageText, text);
    if (lvlup)
        if (ZE::GameObject* badge = ChildNamed(banner, BannerParts::kLevelUpBadge))
            if (auto* dynamics = badge->GetComponent<RectTransformDynamics>())
                dynamics->hidden = false;
    co_yield ZE::WaitForSeconds::New(2.5f);
    // The banner may have been destroyed during the wait, for instance with its scene. The pointer
    // would still not be null, hence the engine's own liveness test before each later use.
    if (!ZE::Object::op_Implicit(banner))
        co_return;
    if (auto* dynamics = banner->GetComponent<RectTransformDynamics>())
        dynamics->hidden = true;
    // Leaves the hidden banner 1.5 seconds before it is destroyed, about 4 seconds after it
    // appeared.
    co_yield ZE::WaitForSeconds::New(1.5f);
    if (ZE::Object::op_Implicit(banner))
        ZE::Object::Destroy(banner);
}
} // namespace

void RecordUsage(const char* name, std::initializer_list<std::pair<const char*, std::string>> entries)
{
    ZE::Analytics::ValueDictionary data;
    for (const auto& [key, value] : entries)
        data.Set(key, value);
    ZE::Analytics::ZanthAnalytics::CustomEvent(std::string(name), data);
}

// Announces each level at most once, by keeping the last level handled in the preferences. With 3
// stored and lvl 4 the dialog opens and 4 is stored; the next call at level 4 returns early.
void SelectMazeCheckForLvlUp()
{
    Useful::CheckForAlreadyCompletedMissions();
    System::String* key = Script::NewString("lastLevelUpShown");
    if (ZE::PlayerPrefs::GetInt(key) >= PlayerRecord::lvl)
        return;
    // Stored before the test below, so level 1 also counts as handled although it opens no dialog.
    ZE::PlayerPrefs::SetInt(key, PlayerRecord::lvl);
    if (PlayerRecord::lvl < 2)
        return;
    // With the title T this reads "Well done! You are now T. New missions are waiting in the
    // missions list." The extra sentences below start with a space because they follow that full
    // stop.
    std::string message = kLevelUpOpening + PlayerRecord::userTitle + kLevelUpJoin + kLevelUpClosing;
    if (PlayerRecord::lvl == 3)
        message += kLevelUpThird;
    if (PlayerRecord::lvl == 7)
        message += kLevelUpSeventh;
    Dialogs::Dialog(kLevelUpTitle, message, kLevelUpButton, nullptr);
}

// ---- coins ----
void PlayerRecord::IncrementMoney(int32_t increment, bool notLimitedByPurseSize)
{
    // A gain on a full purse stops here, before the clamp. With purseSize 100 and money 120, a
    // gain of 5 would otherwise cut the money down to 100.
    if (increment > 0 && money >= purseSize && !notLimitedByPurseSize)
        return;
    // Nothing would change, so neither the bar nor the server is bothered.
    if ((increment < 0 && money == 0) || increment == 0)
        return;
    // Added in 64 bits, because 2,000,000,000 + 500,000,000 does not fit in 32; the sum is brought
    // back into range before it is stored.
    int64_t next = int64_t(money) + increment;
    if (!notLimitedByPurseSize && next > purseSize)
        next = purseSize;
    // Spending more than is held ends at zero: 30 coins and an increment of -50 leave 0, and the
    // caller is not told of the shortfall.
    if (next < 0)
        next = 0;
    money = int32_t(std::min<int64_t>(next, INT32_MAX));
    MoneyChanged();
}

// Takes the amount as it stands, without the purse limit or the floor at zero that IncrementMoney
// applies.
void PlayerRecord::SetMoney(int32_t amount)
{
    money = amount;
    MoneyChanged();
}

// Sends the whole total rather than the difference, so a later save does not depend on an earlier
// one having arrived. The bar is reloaded without waiting for the answer.
void PlayerRecord::MoneyChanged()
{
    WithTopBar([](TopBar& bar) { bar.ReloadMoney(); });
    GameEventRequest(GameEvents::kSaveMoney).Set(GameEvents::Keys::kMoney, money).Send([](const LogEventResponse& response) {
        LogAnswer("SaveMoney", response);
    });
}

// ---- missions and levels ----
void PlayerRecord::MissionCompleted(int32_t missionNumber)
{
    if (missionNumber < 0)
        return;
    // Grows the list so that the index below is valid: number 4 on a list of 3 gives 5 entries,
    // the new ones 0 for not completed.
    if (missionsCompleted.size() <= std::size_t(missionNumber))
        missionsCompleted.resize(std::size_t(missionNumber) + 1, 0);
    // Makes repeated calls harmless. UnlockPrize relies on this, since it reports a reached
    // mission again with each further prize.
    if (missionsCompleted[std::size_t(missionNumber)] == 1)
        return;
    const std::vector<DictPtr> missions = Data::GetCurrentMissions();
    std::string description;
    if (std::size_t(missionNumber) < missions.size())
        if (const GSValue* text = missions[std::size_t(missionNumber)]->Find("description"); text && text->IsString())
            description = text->AsString();
    // Marked before the request goes out, so a second call while the answer is pending does not
    // send it again.
    missionsCompleted[std::size_t(missionNumber)] = 1;
    // Only missions 0 to 2 have a preference entry, the same three that CheckForLvlUp tests and
    // clears.
    if (missionNumber <= 2)
        SetPref(("missionCompleted" + std::to_string(missionNumber)).c_str(), 1);
    RecordUsage("MissionDone", {{"mission", std::to_string(lvl) + "-" + std::to_string(missionNumber)}});
    // The coroutine needs a live object to run on. It takes the description by value, as it goes
    // on after this method has returned.
    if (singleton != nullptr && ZE::Object::op_Implicit(singleton))
        singleton->StartCoroutine(ShowMissionCompleteBanner(description, false));
    WithTopBar([](TopBar& bar) {
        bar.ReloadMissions();
        bar.ReloadLvl();
    });
    GameEventRequest(GameEvents::kCompleteMission)
        .Set(GameEvents::Keys::kMissionNumber, missionNumber)
        .Send([](const LogEventResponse& response) {
            // The level is checked only once the server has accepted the mission, so the level-up
            // request follows the mission it depends on.
            if (response.HasErrors())
                LogAnswer("CompleteMission", response);
            else
                CheckForLvlUp();
        });
}

void PlayerRecord::CheckForLvlUp()
{
    // Guards the indexing below; a shorter list cannot hold three completed missions.
    if (missionsCompleted.size() < 3)
        return;
    for (int i = 0; i < 3; ++i)
        if (missionsCompleted[std::size_t(i)] != 1)
            return;
    // A second call while the first answer is on its way would raise the level twice.
    if (levelUpInFlight)
        return;
    levelUpInFlight = true;
    // Sends the level being left, not the new one: at level 4 it sends 4, and lvl becomes 5 when
    // the answer is good.
    GameEventRequest(GameEvents::kLevelUp).Set(GameEvents::Keys::kLevel, lvl).Send([](const LogEventResponse& response) {
        // Cleared before the error test, so that a refused level-up can be tried again.
        levelUpInFlight = false;
        if (response.HasErrors())
        {
            LogAnswer("LevelUp", response);
            return;
        }
        ++lvl;
        SetPref("lvl", lvl);
        RecordUsage("LevelReached", {{"lvl", std::to_string(lvl)}});
        // Must follow the increment, since the title is made from the new level, and come before
        // the dialog, which shows it.
        userTitle = Useful::GenerateTitle(lvl);
        ZE::PlayerPrefs::SetString(Script::NewString("userTitle"), Script::NewString(userTitle.c_str()));
        GameEventRequest(GameEvents::kSaveTitle).Set(GameEvents::Keys::kTitle, userTitle).Send([](const LogEventResponse& answer) {
            LogAnswer("SaveTitle", answer);
        });
        // Clears the marks for the new level's missions and drops entries past the third. Left at
        // 1, they would let the next check raise the level again.
        missionsCompleted.assign(3, 0);
        for (const char* key : {"missionCompleted0", "missionCompleted1", "missionCompleted2"})
            SetPref(key, 0);
        // Elsewhere the dialog waits: lastLevelUpShown stays behind lvl until
        // SelectMazeCheckForLvlUp is next called.
        if (ZE::GameObject::Find(Script::NewString(SceneParts::kSelectMazeController)) != nullptr)
            SelectMazeCheckForLvlUp();
    });
    Useful::CheckForAlreadyCompletedMissions();
}

void PlayerRecord::UnlockPrize(const std::string& prize)
{
    // A prize counts once, because the missions below go by the length of this list.
    if (std::find(unlockedPrizes.begin(), unlockedPrizes.end(), prize) != unlockedPrizes.end())
        return;
    unlockedPrizes.push_back(prize);
    unlockedPrizesSet = true;
    GameEventRequest(GameEvents::kAddPrize).Set(GameEvents::Keys::kPrize, prize).Send([](const LogEventResponse& response) {
        LogAnswer("AddPrize", response);
    });
    const std::vector<DictPtr> missions = Data::GetCurrentMissions();
    for (std::size_t i = 0; i < missions.size(); ++i)
    {
        const GSValue* type = missions[i]->Find("type");
        const GSValue* count = missions[i]->Find("count");
        // The new prize is already in the list, so a count of 5 is met by the fifth prize.
        // Missions lacking either field are passed over.
        if (type && type->IsString() && type->AsString() == "collectPrizes" && count &&
            int32_t(unlockedPrizes.size()) >= Useful::ObjectToInt(*count))
            MissionCompleted(int32_t(i));
    }
}

// ---- rewarded videos ----
void PlayerRecord::SubscribeRewardedVideos() { AdKit::RewardedVideos::Get().AddListener(&g_videoHandlers); }

// Pays nothing; the coins come with the completion event.
void PlayerRecord::didDismissRewardedVideo(const std::string&) { Activity(false); }

// The amount reported by the ad kit is ignored; adReward decides what is paid.
void PlayerRecord::didCompleteRewardedVideo(const std::string& location, int32_t)
{
    ZANTH_LOG_INFO("A rewarded video was watched at %s.", location.c_str());
    MainAudio::FadeInMenuMusic();
    // The dialog says what the purse took, which is less than the reward when it is nearly full.
    const int32_t before = money;
    // With purseSize 100, money 95 and adReward 20, the money stops at 100 and the dialog names 5
    // coins. On a full purse paid is 0 and the other message is shown.
    IncrementMoney(adReward, false);
    const int32_t paid = money - before;
    const std::string message =
        paid > 0 ? kRewardOpening + std::to_string(paid) + kRewardClosing : std::string(kRewardNone);
    Dialogs::Dialog(kRewardTitle, message, kRewardButton, nullptr);
    Activity(false);
}

void PlayerRecord::didFailToLoadRewardedVideo(const std::string& location, const std::string& error)
{
    ZANTH_LOG_WARNING("No rewarded video could be loaded at %s: %s", location.c_str(), error.c_str());
    MainAudio::FadeInMenuMusic();
    Activity(false);
    Dialogs::Dialog(ErrorTexts::kTitle, ErrorTexts::kConnection, ErrorTexts::kOk, nullptr);
}
} // namespace Corlith
