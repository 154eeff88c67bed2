/*
 * Checks how sliders and scrollbars turn touches, arrow keys and setter calls into a value, and
 * how that value is shown through the anchors of a fill and a handle. Each fixture builds its
 * widget in a Make method that a test must call first. The slider's changes also go to the script
 * log through a listener, so a test can tell one report from none or several. Expected values
 * follow from the track's place on screen, for example x 28..228 for the slider.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/Slider.h"
#include "ScriptApi/UI/Tests/WidgetFixture.h"

namespace
{
namespace UI = ZanthEngine::UI;
namespace ES = ZanthEngine::EventSystems;
using ZanthEngine::Vector2;
using Log = std::vector<std::string>;

struct SliderFixture : UITests::WidgetFixture
{
    UI::Slider* slider = nullptr;
    ZanthEngine::RectTransform* fill = nullptr;
    ZanthEngine::RectTransform* handle = nullptr;

    // A slider 200 x 20 at the canvas's centre (screen x 28..228), its fill and a 20-wide handle inside.
    void MakeSlider()
    {
        ZanthEngine::GameObject* go = Element("slider", 0, 0, 200, 20)->get_gameObject();
        fill = Element("fill", 0, 0, 0, 0, go)->get_rectTransform();
        handle = Element("handle", 0, 0, 20, 0, go)->get_rectTransform();
        // Centres the handle on its anchors, so its anchor x is the place of its middle along the
        // track.
        handle->set_anchoredPosition(Vector2(0, 0));
        slider = Add<UI::Slider>(go);
        slider->set_fillRect(fill);
        slider->set_handleRect(handle);
        // Added after the rects are set, so the listener is not yet there while the slider is put
        // together.
        slider->get_onValueChanged()->AddListener(
            ZanthEngine::Events::MakeAction<ZanthEngine::Events::ZanthActionFloat>(Listener("value"), "OnFloat"));
    }
    void Move(ES::MoveDirection dir, UI::Selectable* target)
    {
        auto* move = ES::AxisEventData::New(system);
        move->moveDir = dir;
        // Selecting the target first gives a known start: if the selection differs afterwards, the
        // move navigated, otherwise it stayed on the widget.
        system->SetSelectedGameObject(target->get_gameObject());
        ES::ExecuteEvents::Execute(target->get_gameObject(), move, ES::ExecuteEvents::moveHandler);
    }
};

TEST_F(SliderFixture, APressOnTheTrackJumpsThereAndADragFollowsFromTheHandle)
{
    MakeSlider();
    EXPECT_FLOAT_EQ(handle->get_anchorMin().x, 1) << "value 1 by default";
    // (148 - 28) / 200 = 0.6.
    EXPECT_EQ(Frame({At(0, kTouchBegan, 148, 64)}), (Log{"value:float 0.6"}));
    EXPECT_FLOAT_EQ(fill->get_anchorMax().x, 0.6f);
    EXPECT_FLOAT_EQ(handle->get_anchorMin().x, 0.6f);
    EXPECT_FLOAT_EQ(handle->get_anchorMax().x, 0.6f);
    // The press was on the track, so there is no offset to keep and the value follows the finger:
    // (108 - 28) / 200 = 0.4.
    EXPECT_EQ(Frame({At(0, kTouchMoved, 108, 64)}), (Log{"value:float 0.4"}));
    Frame({At(0, kTouchEnded, 108, 64)});

    // Pressed 4 units right of the handle's centre: no jump, and the drag keeps that offset.
    EXPECT_TRUE(Frame({At(0, kTouchBegan, 112, 64)}).empty());
    // At 0.4 the handle's centre is at 108, so the offset is 4. The finger at 132 puts the centre
    // at 128, and (128 - 28) / 200 = 0.5.
    EXPECT_EQ(Frame({At(0, kTouchMoved, 132, 64)}), (Log{"value:float 0.5"}));
    Frame({At(0, kTouchEnded, 132, 64)});
}

TEST_F(SliderFixture, ValuesAreClampedRoundedAndPlacedByDirection)
{
    MakeSlider();
    slider->set_minValue(-10);
    slider->set_maxValue(10);
    slider->set_wholeNumbers(true);
    // Halves round away from zero, 2.5 to 3 and -2.5 to -3; rounding to the nearest even number
    // would give 2 and -2. The last two cases leave the range and are clamped.
    struct Case
    {
        float set, stored;
    } cases[] = {{2.5f, 3}, {-2.5f, -3}, {2.4f, 2}, {11, 10}, {-20, -10}};
    for (const Case& c : cases)
    {
        slider->set_value(c.set);
        EXPECT_FLOAT_EQ(slider->get_value(), c.stored) << c.set;
    }
    EXPECT_FLOAT_EQ(slider->get_stepSize(), 1);

    slider->set_wholeNumbers(false);
    slider->set_minValue(0);
    slider->set_maxValue(1);
    slider->set_value(0.25f);
    slider->set_direction(UI::RightToLeft);
    // From right to left, 0.25 is measured from the right end: the fill covers 0.75..1 and the
    // handle sits at 1 - 0.25.
    EXPECT_FLOAT_EQ(fill->get_anchorMin().x, 0.75f);
    EXPECT_FLOAT_EQ(fill->get_anchorMax().x, 1);
    EXPECT_FLOAT_EQ(handle->get_anchorMin().x, 0.75f);

    // A lower maximum clamps the value and tells the listeners once.
    slider->set_value(0.9f);
    // The setters above have logged too, so the log is cleared to count just what the new maximum
    // causes.
    ScriptLog().clear();
    slider->set_maxValue(0.5f);
    EXPECT_EQ(ScriptLog(), (Log{"value:float 0.5"}));

    // An empty range reads 0 and puts the handle at the start.
    slider->set_direction(UI::LeftToRight);
    slider->set_minValue(5);
    slider->set_maxValue(5);
    // With both ends at 5 the fraction would be 0 / 0, so the slider has to answer 0 without
    // dividing.
    EXPECT_FLOAT_EQ(slider->get_normalizedValue(), 0);
    EXPECT_FLOAT_EQ(handle->get_anchorMin().x, 0);
}

TEST_F(SliderFixture, AFilledImageFillKeepsItsAnchorsAndChangesItsAmount)
{
    MakeSlider();
    ZanthEngine::GameObject* filled = Rect("filled", 0, 0, 0, 0, slider->get_gameObject())->get_gameObject();
    filled->AddComponent<ZanthEngine::CanvasRenderer>();
    auto* image = Add<UI::Image>(filled);
    // A filled image shows the value by its amount, so its rect stays stretched over the whole
    // parent instead of shrinking to the value.
    image->set_type(UI::Image::Filled);
    slider->set_fillRect(image->get_rectTransform());
    slider->set_value(0.3f);
    EXPECT_EQ(image->get_rectTransform()->get_anchorMin(), Vector2(0, 0));
    EXPECT_EQ(image->get_rectTransform()->get_anchorMax(), Vector2(1, 1));
    EXPECT_FLOAT_EQ(image->get_fillAmount(), 0.3f);
}

TEST_F(SliderFixture, ArrowsAlongTheAxisStepTheValueAndAcrossItNavigate)
{
    MakeSlider();
    slider->set_value(0.5f);
    UI::Button* above = Add<UI::Button>(Element("above", 0, 40, 60, 20)->get_gameObject());
    UI::Button* left = Add<UI::Button>(Element("left", -110, 0, 10, 10)->get_gameObject());
    Move(ES::kMoveLeft, slider);
    // One step is a tenth of the range 0..1: 0.5 - 0.1.
    EXPECT_FLOAT_EQ(slider->get_value(), 0.4f) << "automatic: left steps, though a widget lies left";
    Move(ES::kMoveUp, slider);
    EXPECT_EQ(system->get_currentSelectedGameObject(), above->get_gameObject());

    UI::Navigation navigation = slider->get_navigation();
    navigation.m_Mode = UI::Navigation::Explicit;
    slider->set_navigation(navigation);
    // The move up left the selection on the other button; Move puts it back on the slider before
    // sending the arrow.
    Move(ES::kMoveLeft, slider);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.3f) << "explicit without a link: steps";
    navigation.m_SelectOnLeft = left;
    slider->set_navigation(navigation);
    Move(ES::kMoveLeft, slider);
    // Once a link is set, the arrow follows it and the value stays as it was.
    EXPECT_FLOAT_EQ(slider->get_value(), 0.3f);
    EXPECT_EQ(system->get_currentSelectedGameObject(), left->get_gameObject());
}

struct ScrollbarFixture : UITests::WidgetFixture
{
    UI::Scrollbar* bar = nullptr;
    ZanthEngine::RectTransform* handle = nullptr;

    // A bar w x h at the canvas's centre with a handle filling it across.
    void MakeBar(float w, float h, UI::SliderDirection direction)
    {
        ZanthEngine::GameObject* go = Element("bar", 0, 0, w, h)->get_gameObject();
        handle = Element("handle", 0, 0, 0, 0, go)->get_rectTransform();
        bar = Add<UI::Scrollbar>(go);
        bar->set_direction(direction);
        bar->set_handleRect(handle);
    }
};

TEST_F(ScrollbarFixture, StepsQuantiseTheReportedValueAndTheHandleSpansItsSize)
{
    MakeBar(200, 20, UI::LeftToRight);
    // The starting value is 1 and the size 0.2. The handle begins at value x (1 - size) = 0.8 and
    // ends one size further on.
    EXPECT_FLOAT_EQ(handle->get_anchorMin().x, 0.8f);
    EXPECT_FLOAT_EQ(handle->get_anchorMax().x, 1.0f);
    bar->set_direction(UI::TopToBottom);
    // The flipped start comes from float subtraction and may miss 0 by a tiny amount.
    // EXPECT_FLOAT_EQ allows almost no error next to zero, hence the fixed tolerance.
    EXPECT_NEAR(handle->get_anchorMin().y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(handle->get_anchorMax().y, 0.2f);
    EXPECT_FLOAT_EQ(handle->get_anchorMin().x, 0.0f);
    EXPECT_FLOAT_EQ(handle->get_anchorMax().x, 1.0f);

    bar->set_numberOfSteps(5);
    // Five steps have four gaps between them: 1 / 4.
    EXPECT_FLOAT_EQ(bar->get_stepSize(), 0.25f);
    // The nearest step is taken: 0.3 x 4 = 1.2 goes to 1, which is 0.25, and 0.4 x 4 = 1.6 goes to
    // 2, which is 0.5.
    bar->set_value(0.3f);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.25f);
    bar->set_value(0.4f);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5f);
    bar->set_size(3);
    // Sizes above 1 are cut to 1, a handle that fills the track.
    EXPECT_FLOAT_EQ(bar->get_size(), 1);
}

TEST_F(ScrollbarFixture, HoldingTheTrackPagesTowardsThePointerUntilTheHandleCoversIt)
{
    // Screen y 14..114; the handle starts at the top (value 1), the finger holds at y 24.
    MakeBar(20, 100, UI::BottomToTop);
    // The handle is 20 units high. At value 0.2 it covers y 30..50 and the finger at 24 is still
    // below it; at 0 it covers 14..34 and paging has nothing left to do.
    std::vector<float> values;
    Frame({At(0, kTouchBegan, 128, 24)});
    values.push_back(bar->get_value());
    for (int i = 0; i < 4; ++i)
    {
        Frame({At(0, kTouchStationary, 128, 24)});
        values.push_back(bar->get_value());
    }
    // Paging may pause for a frame but must not turn back.
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_LE(values[i], values[i - 1]);
    EXPECT_LT(values[0], 1) << "paging starts with the press";
    EXPECT_NEAR(values.back(), 0, 1e-5f) << "the handle reached the finger";
    const float reached = bar->get_value();
    Frame({At(0, kTouchStationary, 128, 24)});
    EXPECT_FLOAT_EQ(bar->get_value(), reached) << "covered: no more paging";
    Frame({At(0, kTouchEnded, 128, 24)});

    // A drag that starts stops the repeat.
    bar->set_value(1);
    Frame({At(1, kTouchBegan, 128, 24)});
    Frame({At(1, kTouchMoved, 128, 30)});
    // The repeat depends on this flag, so clearing it when a drag begins keeps paging and dragging
    // from both moving the value.
    EXPECT_FALSE(bar->isPointerDownAndNotDragging);
    Frame({At(1, kTouchEnded, 128, 30)});
}
} // namespace
