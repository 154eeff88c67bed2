/*
 * Boots the game: its behaviour keeps itself and two named objects alive across scene loads,
 * publishes itself as PlayerRecord::singleton, preloads the scene and dialog services and then
 * asks for the first scene. From then on Update looks, frame by frame, for an authenticated
 * backend session and a device token, and sends the token once when both are there. UpdateNotify
 * stands apart from this flow and borrows the singleton as the target of its dialog.
 */
#include "Game/Corlith/Screens/MainLogic.h"

#include <cstdio>

#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GS.h"
#include "Game/Corlith/Screens/MainParts.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/NotificationRegistration.h"
#include "Game/Corlith/Services/PlayerProgress.h"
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

namespace
{
// The fixed texts of the update notice.
constexpr const char* kUpdateTitle = "A new version";
constexpr const char* kUpdateMessage = "A newer version of Corlith is out. Update it from the store.";
constexpr const char* kUpdateNo = "Later";
constexpr const char* kUpdateYes = "OK";
} // namespace

// Static, so it has no object of its own for the answer: until Start has set the singleton, the
// dialog is shown with a null handler.
void MainLogic::UpdateNotify()
{
    IndexedDialogHandler* handler =
        PlayerRecord::singleton != nullptr ? MakeHandler<IndexedDialogHandler>(PlayerRecord::singleton, "UpdateHandler", 1) : nullptr;
    Dialogs::Dialog(kUpdateTitle, kUpdateMessage, kUpdateNo, kUpdateYes, handler);
}

void MainLogic::UpdateHandler(int32_t) {}

void MainLogic::Awake()
{
    PlayerRecord::failedMazes.clear();
    ZE::Object::DontDestroyOnLoad(get_gameObject());
    // A name that finds no object is skipped.
    for (const char* kept : {MainParts::kPersistentObjectA, MainParts::kPersistentObjectB})
        if (ZE::GameObject* found = ZE::GameObject::Find(Script::NewString(kept)))
            ZE::Object::DontDestroyOnLoad(found);
    PlayerRecord::missionCompleteBannerPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString(BannerParts::kMissionCompleteBanner));
    // The rewarded-video handlers join the ad kit's events with the player's progress.
    PlayerRecord::SubscribeRewardedVideos();
}

void MainLogic::Start()
{
    // Set before the first scene is asked for, so that its code can already reach this object.
    PlayerRecord::singleton = this;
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
    // Set before the request goes out: the answer comes later, and the frames until then would
    // otherwise send the token again.
    tokenSent = true;
    std::string text;
    char digits[3];
    // Two lower-case hex digits for each byte, zero-padded: the bytes 10 and 255 become "0aff".
    // The buffer of three holds the two digits and the terminating null.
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

ZANTH_REGISTER(MainLogic)
{
    // The static fields live in PlayerRecord but are registered under MainLogic's name.
    c.Name("Corlith", "MainLogic").Parent<ZE::ScriptBehaviour>();
    c.StaticField("activityDialog", &PlayerRecord::activityDialog);
    c.StaticField("solveLogic", &PlayerRecord::solveLogic);
    c.StaticField("replayLogic", &PlayerRecord::replayLogic);
    c.StaticField("singleton", &PlayerRecord::singleton);
    c.StaticField("missionCompleteBannerPrefab", &PlayerRecord::missionCompleteBannerPrefab);
    ZANTH_PRIVATE_FIELD(tokenSent);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(UpdateHandler);
}

void RegisterMainLogicClasses(Script::Image* image) { Script::RegisterClass<MainLogic>(image); }
} // namespace Corlith
