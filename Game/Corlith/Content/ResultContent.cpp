/*
 * Builds the screen shown after a solve and the coin prefab for its tip jar. BuildResultScene
 * creates the ResultLogic controller early, since the buttons are wired to it by method name, then
 * makes the panels from back to front and stores them, their texts and arrays of them in the
 * controller's fields. Panel and PanelButton do the work under its two lambdas. Sliding parts
 * start hidden, apart from the two tip jar buttons, whose flags are cleared so that they come with
 * their panel.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include <tuple>
#include <vector>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/PlayModes/ResultLogic.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SmallBehaviours.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Resources.h"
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
// A panel that slides in when shown, hidden at first.
RectTransformDynamics* Panel(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* panel = NewUIObject(name, parent);
    auto* dynamics = panel->AddComponent<RectTransformDynamics>();
    dynamics->startHidden = true;
    dynamics->hidden = true;
    dynamics->fade = true;
    return dynamics;
}

ZE::GameObject* PanelButton(const char* name, ZE::GameObject* parent, System::Object* target, const char* method,
                            RectTransformDynamics** dynamics)
{
    // The Button has to be on the object before Press, which looks it up with GetComponent.
    // Position, colour and caption are left to the caller, and dynamics may be null when the panel
    // is not wanted.
    RectTransformDynamics* panel = Panel(name, parent);
    ZE::GameObject* button = panel->get_gameObject();
    button->AddComponent<ZE::CanvasRenderer>();
    button->AddComponent<ZE::UI::Image>();
    button->AddComponent<ZE::UI::Button>();
    Press(button, target, method);
    if (dynamics != nullptr)
        *dynamics = panel;
    return button;
}

System::Array* Panels(const std::vector<RectTransformDynamics*>& panels)
{
    // The controller takes script arrays, so the list is copied entry by entry in the same order.
    // The pointers are copied, not the panels, and an empty list gives an array of length 0.
    System::Array* array = Script::NewArray<RectTransformDynamics*>(int32_t(panels.size()));
    for (std::size_t i = 0; i < panels.size(); ++i)
        array->At<RectTransformDynamics*>(int32_t(i)) = panels[i];
    return array;
}
} // namespace

ZE::GameObject* BuildTipCoinPrefab()
{
    // The coin and its shadow move apart (the coin falls and spins, the shadow stays on the jar's
    // floor), so both sit in the jar's space under a root that stays put, the shadow drawn first.
    ZE::GameObject* root = NewPrefabRoot("TipCoin");
    root->AddComponent<ZE::RectTransform>()->set_sizeDelta(ZE::Vector2(0, 0));
    ZE::GameObject* shadow = NewUIObject("Shadow", root);
    Place(shadow, kMiddle, 0, 0, 50, 12);
    Paint(shadow, ZE::Color(0, 0, 0, 0.4f));
    ZE::GameObject* face = NewUIObject("Coin", root);
    Place(face, kMiddle, 0, 0, 50, 50);
    auto* coin = root->AddComponent<TipCoin>();
    coin->coinImage = Paint(face, ZE::Color(0.98f, 0.8f, 0.2f, 1));
    coin->rectTransform = Script::As<ZE::RectTransform>(face->get_transform());
    coin->shadowRectTransform = Script::As<ZE::RectTransform>(shadow->get_transform());
    // dropped from above the jar's mouth onto its bottom
    coin->bottomOfJar = -130;
    // The glass in BuildResultScene spans y -160 to 120. Against that, the bottom at -130 lies 30
    // above its lower edge, and -130 + 260 = 130 is 10 above its rim.
    coin->height = 260;
    coin->gravity = 0.8f;
    return root;
}

void BuildResultScene()
{
    ZE::GameObject* canvas = PlayCanvas();
    ZE::GameObject* controller = ZE::GameObject::New("ResultController");
    auto* result = controller->AddComponent<ResultLogic>();
    // a panel of the screen, placed, hidden until the screen shows it
    const auto panel = [&](const char* name, ZE::GameObject* parent, Anchor anchor, float x, float y, float width,
                           float height) {
        RectTransformDynamics* made = Panel(name, parent);
        Place(made->get_gameObject(), anchor, x, y, width, height);
        return made;
    };
    // Returns the caption's label, not the button, because the controller keeps some of these
    // labels; the button's panel comes back through dynamics.
    const auto button = [&](const char* name, ZE::GameObject* parent, const char* method, float x, float y, float width,
                            float height, ZE::Color color, const char* caption, RectTransformDynamics** dynamics) {
        ZE::GameObject* made = PanelButton(name, parent, result, method, dynamics);
        Place(made, kMiddle, x, y, width, height);
        Paint(made, color);
        ZE::GameObject* label = NewLabelObject("LabelText", made);
        Fill(label);
        // Height is tested first: the Done button, 90 high, gets 34. The follow button, 70 high,
        // fails that test and, being 280 wide, gets 26; a share button 140 wide gets 20.
        Caption(label, height > 70 ? 34 : width < 200 ? 20 : 26, caption);
        // a share entry's caption may take two lines of a small button
        label->GetComponent<GlyphKit::GlyphTextUI>()->set_enableWordWrapping(true);
        return label;
    };
    // the player's character over the banner, the maze's title, the solve's numbers, then the buttons
    result->character = panel("Character", canvas, kTop, 0, -150, 200, 230);
    // The body is made before the head so that the head is drawn over it. At 150 square the body
    // covers y -115 to 35 and the head -25 to 125, an overlap of 60.
    result->bodyImage = ImagePart(SceneParts::kBodyImage, result->character->get_gameObject());
    Place(result->bodyImage->get_gameObject(), kMiddle, 0, -40, 150, 150);
    result->headImage = ImagePart(SceneParts::kHeadImage, result->character->get_gameObject());
    Place(result->headImage->get_gameObject(), kMiddle, 0, 50, 150, 150);
    result->win = panel("WinBanner", canvas, kTop, 0, -300, 520, 80);
    Paint(result->win->get_gameObject(), kArrowColor);
    PlacedLabel("Label", result->win->get_gameObject(), kMiddle, 0, 0, 520, 80, 50, "Solved!");
    result->mazeInfo = panel("MazeInfo", canvas, kTop, 0, -370, 620, 50);
    result->mazeInfoText = PlacedLabel("MazeInfoText", result->mazeInfo->get_gameObject(), kMiddle, 0, 0, 620, 50, 30, nullptr);
    result->statsBG = panel("StatsBackground", canvas, kMiddle, 0, -10, 600, 200);
    Paint(result->statsBG->get_gameObject(), kPanelColor);
    const char* const statNames[] = {"TimeStat", "CoinsStat", "PrizesStat", "MadeUpStat"};
    const char* const statLabels[] = {"Time", "Coins", "Prizes", nullptr};
    RectTransformDynamics* rows[4];
    // Row centres fall at 60, 14, -32 and -78. Rows 44 high on a step of 46 leave a gap of 2, and
    // together they run from 82 to -100, inside the background's 90 to -110. A fifth row would not
    // fit.
    for (int i = 0; i < 4; ++i)
    {
        // the catalogue's made-up stats have long names ("Times faster than a snail"): the name takes
        // the row's left two thirds, the value the rest
        rows[i] = panel(statNames[i], canvas, kMiddle, 0, 60 - 46 * float(i), 570, 44);
        ZE::GameObject* row = rows[i]->get_gameObject();
        ZE::GameObject* name = PlacedLabel("LabelText", row, kMiddle, -90, 0, 390, 44, 26, statLabels[i], false);
        ZE::GameObject* value = PlacedLabel("ValueText", row, kMiddle, 205, 0, 160, 44, 26, nullptr, false);
        // The fourth row was built with a null label text, so its name label is handed to the
        // controller as well. The conditional chain below picks the field itself, not its value: i
        // = 1 stores into coinsText. That needs the four fields to share one type.
        if (i == 3)
            result->madeUpLabelText = name;
        (i == 0 ? result->timeText : i == 1 ? result->coinsText : i == 2 ? result->prizesText : result->madeUpText) = value;
    }
    result->stats = Panels({rows[0], rows[1], rows[2], rows[3]});
    result->followButtonText =
        button("FollowButton", canvas, "FollowButton", -150, -150, 280, 70, kButtonColor, nullptr, &result->followButton);
    result->messageButtonText =
        button("MessageButton", canvas, "MessageButton", 150, -150, 280, 70, kButtonColor, nullptr, &result->messageButton);
    // These four are filled by the button calls that follow, so Panels may read them only after
    // the last of those.
    RectTransformDynamics *facebook, *twitter, *more, *madeUp;
    button("FacebookButton", canvas, "FacebookButton", -225, -230, 140, 60, kBarColor, "Facebook", &facebook);
    button("TwitterButton", canvas, "TwitterButton", -75, -230, 140, 60, kBarColor, "Twitter", &twitter);
    button("MoreButton", canvas, "MoreButton", 75, -230, 140, 60, kBarColor, "Share", &more);
    result->madeUpShareButtonText = button("MadeUpButton", canvas, "MadeUpButton", 225, -230, 140, 60, kBarColor, nullptr, &madeUp);
    result->shareButtons = Panels({facebook, twitter, more, madeUp});
    button("DoneButton", canvas, "DoneButton", 0, -350, 320, 90, kOkColor, "Done", &result->doneButton);
    // the tip jar lies over the whole screen
    result->tipPanel = panel("TipPanel", canvas, kMiddle, 0, 0, kLayoutWidth, kLayoutHeight);
    ZE::GameObject* jar = result->tipPanel->get_gameObject();
    Paint(jar, kPanelColor);
    PlacedLabel("TipTitle", jar, kMiddle, 0, 330, 600, 70, 46, "Tip jar");
    result->tipSubtitleText = PlacedLabel("TipSubtitleText", jar, kMiddle, 0, 270, 600, 50, 30, nullptr);
    std::vector<RectTransformDynamics*> stars;
    const char* const starNames[] = {"Star1", "Star2", "Star3", "Star4", "Star5"};
    for (int i = 0; i < 5; ++i)
    {
        RectTransformDynamics* star = panel(starNames[i], jar, kMiddle, -200 + 100 * float(i), 180, 70, 70);
        Paint(star->get_gameObject(), kArrowColor);
        stars.push_back(star);
    }
    result->stars = Panels(stars);
    ZE::GameObject* glass = NewUIObject("TipJar", jar);
    Place(glass, kMiddle, 0, -20, 240, 280);
    Paint(glass, ZE::Color(0.75f, 0.85f, 0.95f, 0.35f));
    for (auto [name, method, x, color, caption] :
         {std::tuple{"TipButton", "TipButton", -140.0f, kArrowColor, "Tip a coin"},
          std::tuple{"TipFinishedButton", "TipFinishedButton", 140.0f, kOkColor, "Finish"}})
    {
        // PanelButton fills this in with a panel already marked hidden, so the flags can be
        // cleared only after the call.
        RectTransformDynamics* dynamics = nullptr;
        button(name, jar, method, x, -300, 240, 90, color, caption, &dynamics);
        dynamics->startHidden = false; // shown with the jar
        dynamics->hidden = false;
    }
    // the front glass, drawn over the coins dropped in
    ZE::GameObject* front = NewUIObject("TipJarFront", jar);
    // Covers y -160 to -20, the lower half of the glass, sharing its bottom edge. A coin put among
    // the panel's children must come before it to be drawn behind it.
    Place(front, kMiddle, 0, -90, 240, 140);
    Paint(front, ZE::Color(0.75f, 0.85f, 0.95f, 0.3f));
    result->tipJarFront = front->get_transform();
    // Looked up by resource name, which differs from the root's object name, TipCoin. Load yields
    // null if nothing is stored under that name.
    result->coinPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString("TipCoinPrefab"));
}
} // namespace Content
} // namespace Corlith
