#include "Game/Corlith/Screens/MainLogic.h"

#include <cstdio>

#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GS.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/NotificationRegistration.h"
#include "Game/Corlith/Services/SceneLoading.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/NotificationsApi.h"
#include "ScriptApi/Resources.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

DialogActivity* MainLogic::activityDialog = nullptr;
BuildLogic* MainLogic::buildLogic = nullptr;
PlayScreenLogic* MainLogic::solveLogic = nullptr;
PlayScreenLogic* MainLogic::replayLogic = nullptr;
MainLogic* MainLogic::singleton = nullptr;
ReplayRecorder* MainLogic::replayRecorder = nullptr;
ZE::GameObject* MainLogic::missionCompleteBannerPrefab = nullptr;

namespace
{
// The fixed texts of the busy dialog and of the update notice.
constexpr const char* kBusyTitle = "One moment";
constexpr const char* kBusyMessage = "Corlith is busy...";
constexpr const char* kUpdateTitle = "A new version";
constexpr const char* kUpdateMessage = "A newer version of Corlith is out. Update it from the store.";
constexpr const char* kUpdateNo = "Later";
constexpr const char* kUpdateYes = "OK";
} // namespace

std::string MainLogic::GetHeadSeries() { return Data::GetCharacterSeriesForCharacter(head); }
std::string MainLogic::GetBodySeries() { return Data::GetCharacterSeriesForCharacter(body); }
std::string MainLogic::GetHeadPrefix() { return Data::GetCharacterPrefix(head) + "HeadPart"; }
std::string MainLogic::GetBodyPrefix() { return Data::GetCharacterPrefix(body) + "BodyPart"; }
std::string MainLogic::GetSkinPostfix() { return "skin" + std::to_string(skin); }

void MainLogic::Activity(bool activity)
{
    const bool shown = activityDialog != nullptr && ZE::Object::op_Implicit(activityDialog);
    if (activity)
    {
        if (shown)
            activityDialog->Kill();
        activityDialog = Dialogs::ActivityDialog(kBusyTitle, kBusyMessage);
    }
    else if (shown)
        activityDialog->Kill();
}

void MainLogic::UpdateNotify()
{
    IndexedDialogHandler* handler =
        singleton != nullptr ? MakeHandler<IndexedDialogHandler>(singleton, "UpdateHandler", 1) : nullptr;
    Dialogs::Dialog(kUpdateTitle, kUpdateMessage, kUpdateNo, kUpdateYes, handler);
}

void MainLogic::UpdateHandler(int32_t) {}

bool MainLogic::CurrentMazeIsTutorial()
{
    const GSValue* id = currentMaze ? currentMaze->Find("mazeId") : nullptr;
    return id != nullptr && id->IsString() && id->AsString() == "tutorial";
}

void MainLogic::ResetStatics()
{
    cheatMode = adminMode = false;
    appVersion = 1;
    activityDialog = nullptr;
    adReward = 0;
    userId.clear();
    userDisplayName.clear();
    userTitle.clear();
    head.clear();
    body.clear();
    skin = 0;
    completedMazes.clear();
    unlockedPrizes.clear();
    unlockedPrizesSet = false;
    levelUpInFlight = false;
    unlockedHeads.clear();
    unlockedBodies.clear();
    unlockedThemes.clear();
    money = purseSize = lvl = 0;
    missionsCompleted.clear();
    fbLinked = twitterLinked = false;
    currentMaze = currentFriend = currentReplay = nullptr;
    currentReplayId.clear();
    solveResult = 0;
    completionTime = 0;
    completionCoins = completionPrizes = 0;
    failedMazes.clear();
    buildLogic = nullptr;
    solveLogic = replayLogic = nullptr;
    singleton = nullptr;
    testing = publishing = false;
    replayRecorder = nullptr;
    missionCompleteBannerPrefab = nullptr;
}

void MainLogic::Awake()
{
    failedMazes.clear();
    ZE::Object::DontDestroyOnLoad(get_gameObject());
    for (const char* kept : {"PersistentObjectA", "PersistentObjectB"})
        if (ZE::GameObject* found = ZE::GameObject::Find(Script::NewString(kept)))
            ZE::Object::DontDestroyOnLoad(found);
    missionCompleteBannerPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString("MissionCompleteBanner"));
    // The rewarded-video handlers join the ad kit's events with the player's progress.
    SubscribeRewardedVideos();
}

void MainLogic::Start()
{
    singleton = this;
    ZE::TouchScreenKeyboard::set_hideInput(true);
    KVBNotificationServices::RegisterForRemoteNotificationsTypes(ZE::RemoteNotificationType(7));
    SceneManager::Preload();
    Dialogs::Preload();
    GetISceneLoading().LoadScene(kFirstSceneName);
}

void MainLogic::Update()
{
    if (tokenSent || !GS::Available() || !GS::Authenticated())
        return;
    System::Array* token = ZE::NotificationServices::get_deviceToken();
    if (token == nullptr)
        return;
    tokenSent = true;
    std::string text;
    char digits[3];
    for (int32_t i = 0; i < token->get_Length(); ++i)
    {
        std::snprintf(digits, sizeof(digits), "%02x", unsigned(token->At<uint8_t>(i)));
        text += digits;
    }
    PushRegistrationRequest().SetPushId(text).Send([](PushRegistrationResponse response) {
        if (response.HasErrors())
            ZANTH_LOG_WARNING("The push token was refused.");
        else
            ZANTH_LOG_INFO("The push token is registered.");
    });
}

ZANTH_REGISTER(PlayScreenLogic)
{
    c.Name("Corlith", "PlayScreenLogic").Parent<TouchDelegate>();
    ZANTH_FIELD(paused);
}

ZANTH_REGISTER(MainLogic)
{
    c.Name("Corlith", "MainLogic").Parent<ZE::ScriptBehaviour>();
    c.StaticField("activityDialog", &MainLogic::activityDialog);
    c.StaticField("solveLogic", &MainLogic::solveLogic);
    c.StaticField("replayLogic", &MainLogic::replayLogic);
    c.StaticField("singleton", &MainLogic::singleton);
    c.StaticField("missionCompleteBannerPrefab", &MainLogic::missionCompleteBannerPrefab);
    ZANTH_PRIVATE_FIELD(tokenSent);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(UpdateHandler);
}

void RegisterMainLogicClasses(Script::Image* image)
{
    Script::RegisterClass<PlayScreenLogic>(image);
    Script::RegisterClass<MainLogic>(image);
}
} // namespace Corlith
