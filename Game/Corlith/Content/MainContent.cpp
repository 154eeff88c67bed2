#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Backend/GemStackZanth.h"
#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Screens/MainParts.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Services/SmallBehaviours.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/EventSystems/InputModules.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

void BuildMainScene()
{
    ZE::GameObject::New("MainLogic")->AddComponent<MainLogic>();
    ZE::GameObject::New(MainParts::kPersistentObjectA)->AddComponent<GemStackZanth>();
    ZE::GameObject* input = ZE::GameObject::New(MainParts::kPersistentObjectB);
    input->AddComponent<ZE::EventSystems::EventSystem>();
    input->AddComponent<ZE::EventSystems::TouchInputModule>();
    ZE::GameObject* listener = ZE::GameObject::New("AudioListener");
    EngineString error;
    AddComponentByName(*static_cast<::GameObject*>(ScriptingObjectToObject(listener)), "AudioListener", &error);
    ZE::GameObject::New("MainAudio")->AddComponent<MainAudio>()->audioListener = listener;
    ZE::GameObject::New("ZanthAnalyticsIntegration")->AddComponent<ZanthAnalyticsIntegration>();
}

ZE::GameObject* BuildMissionCompleteBanner()
{
    ZE::GameObject* root = NewPrefabRoot(BannerParts::kMissionCompleteBanner);
    root->AddComponent<ZE::RectTransform>();
    // a strip across the top of the screen, over the bars, with the mission's words and the level badge;
    // below the bars lie the screens' own buttons (the character screen's series buttons), and taps go
    // through it to whatever it covers
    Place(root, kTop, 0, -52, kLayoutWidth, 100);
    Paint(root, kArrowColor);
    RectTransformDynamics* dynamics = Sliding(root);
    dynamics->destroyWhenHidden = false;
    dynamics->noninteractable = true;
    // the longest mission's words over two lines, beside the badge
    PlacedLabel(BannerParts::kMessageText, root, kMiddle, -70, 0, 480, 90, 28, nullptr, true, kDarkText)
        ->GetComponent<GlyphKit::GlyphTextUI>()
        ->set_enableWordWrapping(true);
    RectTransformDynamics* badge = Sliding(NewUIObject(BannerParts::kLevelUpBadge, root));
    Place(badge->get_gameObject(), kMiddle, 245, 0, 130, 80);
    Paint(badge->get_gameObject(), kOkColor);
    PlacedLabel("Label", badge->get_gameObject(), kMiddle, 0, 0, 130, 80, 24, "Level up!");
    return root;
}
} // namespace Content
} // namespace Corlith
