/*
 * Greets a new player by revealing the parts of the screen one at a time, then leads on to the
 * tutorial maze. Start fills in the labels and the hero's two pictures from the player record
 * before it starts ShowUI, so each part has its content by the time it appears. ShowUI brings in
 * the button last, and OkButton dims the screen and requests the maze.
 */
#include "Game/Corlith/Screens/WelcomeLogic.h"

#include "Game/Corlith/Screens/ScreenSupport.h"
#include <algorithm>
#include <cmath>

#include "Game/Backend/BackendRequests.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Screens/InitLogic.h"
#include "Game/Corlith/Services/TopBar.h"
#include "Game/Corlith/Services/ActivityView.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIExplosion.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/Slider.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;
using namespace ScreenSupport;

void WelcomeLogic::Start()
{
    SpriteStore::LoadAtlas("uiAtlas");
    if (nicknameText != nullptr)
        SetLabel(nicknameText, Managed(PlayerRecord::userDisplayName));
    if (titleText != nullptr)
        SetLabel(titleText, Managed(PlayerRecord::userTitle));
    // Head and body have separate prefixes but share one skin type, which keeps their colours
    // matched.
    SetHeroSprite(headImage, HeroSpritePath(PlayerRecord::GetHeadPrefix(), PlayerRecord::GetSkinType()));
    SetHeroSprite(bodyImage, HeroSpritePath(PlayerRecord::GetBodyPrefix(), PlayerRecord::GetSkinType()));
    SceneManager::Undim();
    StartCoroutine(ShowUI());
}

Script::Generator WelcomeLogic::ShowUI()
{
    // The waits add up: the character shows at about 1.0 second, the welcome at 1.4, the nickname
    // at 1.6, the title at 2.2 and the button at 3.0. Lengthening one wait delays everything after
    // it.
    co_yield ZE::WaitForSeconds::New(1.0f);
    // The null test is needed because the burst takes its place from the character's own
    // transform.
    if (character != nullptr)
        BurstAt(character, character->get_transform(), 15);
    MainAudio::PlaySound("buy");
    Show(character, true);
    co_yield ZE::WaitForSeconds::New(0.4f);
    Show(welcome, true);
    co_yield ZE::WaitForSeconds::New(0.2f);
    Show(nickname, true);
    co_yield ZE::WaitForSeconds::New(0.6f);
    Show(title, true);
    co_yield ZE::WaitForSeconds::New(0.8f);
    Show(okButton, true);
}

void WelcomeLogic::OkButton()
{
    MainAudio::PlaySound("tap");
    // Dimming comes first, so the loading label is requested before the fetch begins.
    SceneManager::Dim(kLoadingLabel);
    FetchTutorialMaze();
}

ZANTH_REGISTER(WelcomeLogic)
{
    c.Name("Corlith", "WelcomeLogic").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(character);
    ZANTH_FIELD(welcome);
    ZANTH_FIELD(nickname);
    ZANTH_FIELD(title);
    ZANTH_FIELD(okButton);
    ZANTH_FIELD(nicknameText);
    ZANTH_FIELD(titleText);
    ZANTH_FIELD(headImage);
    ZANTH_FIELD(bodyImage);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OkButton);
}

void RegisterWelcomeClasses(Script::Image* image) { Script::RegisterClass<WelcomeLogic>(image); }
} // namespace Corlith
