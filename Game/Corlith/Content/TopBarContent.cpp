#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Services/TopBar.h"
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

ZE::GameObject* BuildTopBarPanel(ZE::GameObject* parent)
{
    // A strip across the top: back, the hero (the character screen), the level, the coins (the shop),
    // the prizes and the missions, left to right.
    ZE::GameObject* panel = NewUIObject(SceneParts::kTopBarPanel, parent);
    Place(panel, kTop, 0, -55, kLayoutWidth, 110);
    Paint(panel, kBarColor);
    Sliding(panel);
    auto* bar = panel->AddComponent<TopBar>();
    const auto button = [&](const char* name, float x, float width, const char* method) {
        ZE::GameObject* made = NewUIObject(name, panel);
        Place(made, kMiddle, x, 0, width, 90);
        Paint(made, kPanelColor);
        WireClick(made->AddComponent<ZE::UI::Button>(), bar, method);
        return made;
    };
    const auto text = [](const char* name, ZE::GameObject* in, float size, const char* caption = nullptr) {
        ZE::GameObject* label = NewLabelObject(name, in);
        Fill(label);
        Caption(label, size, caption);
        return label;
    };
    // Eight units between the cells and at both ends, so the last one ("2/3") is whole on a phone.
    text("Label", button("BackButton", -270, 80, "BackButton"), 36, "<");
    HeroPictures(button("CharacterButton", -174, 96, "CharacterButton"), 64, bar->headImage, bar->bodyImage);
    bar->lvlText = PlacedLabel("LvlText", panel, kMiddle, -68, 0, 100, 60, 26, nullptr);
    ZE::GameObject* money = button("MoneyButton", 50, 120, "MoneyButton");
    bar->moneyText = text("MoneyText", money, 30);
    bar->moneyMax = Sliding(NewUIObject("MoneyMax", money));
    bar->moneyMax->fade = true; // hidden, the mark is gone: it neither moves nor shrinks
    Place(bar->moneyMax->get_gameObject(), kBottom, 0, 12, 110, 20);
    Paint(bar->moneyMax->get_gameObject(), kArrowColor);
    PlacedLabel("Label", bar->moneyMax->get_gameObject(), kMiddle, 0, 0, 110, 20, 16, "purse full", true, kDarkText);
    bar->prizesText = text("PrizesText", button("PrizesButton", 168, 100, "PrizesButton"), 28);
    bar->achievementsText = text("AchievementsText", button("AchievementsButton", 268, 84, "AchievementsButton"), 26);
    return panel;
}
} // namespace Content
} // namespace Corlith
