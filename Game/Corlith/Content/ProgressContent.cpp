#include "Game/Corlith/Content/ProgressContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Screens/StartupLogic.h"
#include "Game/Corlith/Screens/TopBar.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
RectTransformDynamics* Sliding(ZE::GameObject* part)
{
    auto* dynamics = part->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = true;
    return dynamics;
}

ZE::UI::Image* ImagePart(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* part = NewUIObject(name, parent);
    part->AddComponent<ZE::CanvasRenderer>();
    return part->AddComponent<ZE::UI::Image>();
}
} // namespace

ZE::GameObject* BuildMissionCompleteBanner()
{
    ZE::GameObject* root = NewPrefabRoot("MissionCompleteBanner");
    root->AddComponent<ZE::RectTransform>();
    Sliding(root)->destroyWhenHidden = false;
    NewLabelObject("MessageText", root);
    Sliding(NewUIObject("LevelUpBadge", root));
    return root;
}

ZE::GameObject* BuildTopBarPanel(ZE::GameObject* parent)
{
    ZE::GameObject* panel = NewUIObject("TopBarPanel", parent);
    Sliding(panel);
    auto* bar = panel->AddComponent<TopBar>();
    bar->headImage = ImagePart("HeadImage", panel);
    bar->bodyImage = ImagePart("BodyImage", panel);
    bar->lvlText = NewLabelObject("LvlText", panel);
    bar->moneyText = NewLabelObject("MoneyText", panel);
    bar->moneyMax = Sliding(NewUIObject("MoneyMax", panel));
    bar->prizesText = NewLabelObject("PrizesText", panel);
    bar->achievementsText = NewLabelObject("AchievementsText", panel);
    return panel;
}

void BuildFirstScene() { ZE::GameObject::New("FirstController")->AddComponent<FirstLogic>(); }

void BuildInitScene()
{
    ZE::GameObject* canvas = ZE::GameObject::New("Canvas");
    canvas->AddComponent<ZE::RectTransform>();
    canvas->AddComponent<ZE::Canvas>();
    ZE::GameObject::New("InitController")->AddComponent<InitLogic>();
}
} // namespace Content
} // namespace Corlith
