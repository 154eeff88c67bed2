#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/CharacterSelectLogic.h"
#include "Game/Corlith/Screens/CharacterSelectParts.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UI/Slider.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/ZanthEvents.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
// A horizontal strip of one picture a page, hidden until the screen shows it.
SidewaysTable* StripPart(const char* name, ZE::GameObject* parent)
{
    ZE::GameObject* view = NewUIObject(name, parent);
    RectOf(view)->set_sizeDelta(ZE::Vector2(120, 120));
    Sliding(view);
    // one page shows at a time; the pages stand side by side from the content's left edge
    ZE::UI::ScrollRect* scroll = MaskedScrollView(view, Anchor{0, 0.5f}, 120, 120, true);
    ZE::GameObject* content = scroll->m_Content->get_gameObject();
    scroll->m_Inertia = false;
    scroll->m_MovementType = 2;
    auto* strip = view->AddComponent<SidewaysTable>();
    strip->contentPanel = content;
    return strip;
}

// One side of the look (heads or bodies) in the character panel, centred at height y: the series
// button over the strips with an arrow on either side, the name and the buy button under them.
struct LookSide
{
    const char* series;
    const char* seriesMethod;
    const char* tables[3];
    const char* left;
    const char* leftMethod;
    const char* right;
    const char* rightMethod;
    const char* label;
    const char* buy;
    const char* buyMethod;
};

constexpr float kStripSide = 180;

void BuildLookSide(CharacterSelectLogic* logic, ZE::GameObject* panel, const LookSide& side, float y, bool head)
{
    ZE::GameObject* series = PlacedButton(side.series, panel, kMiddle, 0, y + 132, 320, 56, kBarColor, nullptr, logic,
                                          side.seriesMethod);
    Caption(ChildNamed(series, "Label"), 28);
    SidewaysTable* strips[3];
    for (int i = 0; i < 3; ++i)
    {
        strips[i] = StripPart(side.tables[i], panel);
        Place(strips[i]->get_gameObject(), kMiddle, 0, y, kStripSide, kStripSide);
    }
    RectTransformDynamics* left = PlacedSlidingButton(side.left, panel, kMiddle, -190, y, 90, 110, kArrowColor, "<", logic,
                                                side.leftMethod);
    RectTransformDynamics* right = PlacedSlidingButton(side.right, panel, kMiddle, 190, y, 90, 110, kArrowColor, ">", logic,
                                                 side.rightMethod);
    ZE::GameObject* label = PlacedLabel(side.label, panel, kMiddle, 0, y - 118, 260, 50, 32, nullptr);
    RectTransformDynamics* buy = PlacedSlidingButton(side.buy, panel, kMiddle, 225, y - 118, 170, 56, kOkColor, nullptr, logic,
                                               side.buyMethod);
    ZE::GameObject* price = ChildNamed(buy->get_gameObject(), "Label");
    Caption(price, 26);
    if (head)
    {
        logic->headSeriesButtonText = ChildNamed(series, "Label");
        logic->headTable1 = strips[0], logic->headTable2 = strips[1], logic->headTable3 = strips[2];
        logic->headLeftButton = left, logic->headRightButton = right;
        logic->headLabel = label;
        logic->buyHeadButton = buy, logic->buyHeadButtonText = price;
    }
    else
    {
        logic->bodySeriesButtonText = ChildNamed(series, "Label");
        logic->bodyTable1 = strips[0], logic->bodyTable2 = strips[1], logic->bodyTable3 = strips[2];
        logic->bodyLeftButton = left, logic->bodyRightButton = right;
        logic->bodyLabel = label;
        logic->buyBodyButton = buy, logic->buyBodyButtonText = price;
    }
}

// The skin colour slider across its panel: a track, a fill up to the handle, and the handle. Its whole
// values 1 to 3 are the skin colours; every change calls the screen's SkinSliderChanged.
ZE::UI::Slider* SkinSlider(ZE::GameObject* panel, CharacterSelectLogic* logic)
{
    ZE::GameObject* root = NewUIObject("SkinSlider", panel);
    Place(root, kMiddle, 0, 0, 440, 36);
    Paint(root, kBarColor); // the track, which also takes the taps
    ZE::GameObject* fillArea = NewUIObject("FillArea", root);
    Fill(fillArea);
    ZE::GameObject* fill = NewUIObject("Fill", fillArea);
    Fill(fill);
    Paint(fill, kButtonColor);
    // the handle's middle runs from end to end of the track, inset by half the handle
    ZE::GameObject* handleArea = NewUIObject("HandleSlideArea", root);
    Fill(handleArea);
    RectOf(handleArea)->set_sizeDelta(ZE::Vector2(-56, 0));
    ZE::GameObject* handle = NewUIObject("Handle", handleArea);
    Fill(handle);
    RectOf(handle)->set_sizeDelta(ZE::Vector2(56, 10));
    ZE::UI::Image* knob = Paint(handle, kArrowColor);
    auto* slider = root->AddComponent<ZE::UI::Slider>();
    slider->set_targetGraphic(knob);
    slider->set_fillRect(RectOf(fill));
    slider->set_handleRect(RectOf(handle));
    slider->set_minValue(1);
    slider->set_maxValue(3);
    slider->set_wholeNumbers(true);
    slider->Set(2, false); // the screen sets the player's skin when it starts
    ZE::Events::ZanthEventBase* changed = slider->get_onValueChanged();
    changed->AddPersistentCall(Script::As<ZE::Object>(logic), "SkinSliderChanged", ZE::Events::kModeVoid);
    changed->DirtyPersistentCalls();
    return slider;
}
} // namespace

void BuildCharacterSelectScene()
{
    ZE::GameObject* canvas = NewScreenCanvas();
    auto* logic = ZE::GameObject::New("CharacterSelectController")->AddComponent<CharacterSelectLogic>();
    logic->topBar = BuildTopBarPanel(canvas)->GetComponent<RectTransformDynamics>();
    // a new player's bar says what the screen is for; a returning player has the top bar instead
    logic->firstTimeTopBar = PlacedPanel("FirstTimeTopBar", canvas, kTop, 0, -55, kLayoutWidth, 110);
    Paint(logic->firstTimeTopBar->get_gameObject(), kBarColor);
    PlacedLabel("Label", logic->firstTimeTopBar->get_gameObject(), kMiddle, 0, 0, 600, 110, 40, "Dress your hero");
    logic->characterPanel = PlacedPanel("CharacterPanel", canvas, kMiddle, 0, 70, kLayoutWidth, 600);
    ZE::GameObject* panel = logic->characterPanel->get_gameObject();
    BuildLookSide(logic, panel,
                  {"HeadSeriesButton", "HeadSeriesButton", {"HeadTable1", "HeadTable2", "HeadTable3"}, "HeadLeft", "HeadLeft",
                   "HeadRight", "HeadRight", "HeadLabel", "BuyHeadButton", "BuyHead"},
                  140, true);
    BuildLookSide(logic, panel,
                  {"BodySeriesButton", "BodySeriesButton", {"BodyTable1", "BodyTable2", "BodyTable3"}, "BodyLeft", "BodyLeft",
                   "BodyRight", "BodyRight", "BodyLabel", "BuyBodyButton", "BuyBody"},
                  -160, false);
    logic->skinPanel = PlacedPanel("SkinPanel", canvas, kBottom, 0, 214, 520, 60);
    logic->skinSlider = SkinSlider(logic->skinPanel->get_gameObject(), logic);
    logic->firstTimeOkButton = PlacedSlidingButton("FirstTimeOkButton", canvas, kBottom, 0, 130, 360, 100, kOkColor, "OK", logic,
                                             "FirstTimeOkButton");
    logic->shareButton = PlacedSlidingButton("ShareButton", canvas, kBottom, 0, 130, 360, 100, kButtonColor, "Share", logic,
                                       "ShareButton");
    logic->headCellPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString(CharacterSelectParts::kCharacterCell));
    logic->bodyCellPrefab = logic->headCellPrefab;
}
} // namespace Content
} // namespace Corlith
