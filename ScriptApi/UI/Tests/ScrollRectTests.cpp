/*
 * Drives a scroll view with simulated touches, wheel events and setter calls, then checks where
 * its content lies, how fast it moves and what it reports. A test calls MakeView first, because
 * the other helpers use the view and content stored there. Drag goes through Frame, so each touch
 * step takes 0.05 s of the fixture's clock, while Scroll hands its event straight to the view and
 * takes no frame. Results are read from the content's anchored y, the view's velocity, the bound
 * bar or the script log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UI/Slider.h"
#include "ScriptApi/UI/Tests/WidgetFixture.h"

namespace
{
namespace UI = ZanthEngine::UI;
namespace ES = ZanthEngine::EventSystems;
using ZanthEngine::Vector2;
using Log = std::vector<std::string>;

struct ScrollViewFixture : UITests::WidgetFixture
{
    UI::ScrollRect* view = nullptr;
    ZanthEngine::RectTransform* content = nullptr;

    // A view 100 x 100 at the canvas's centre (screen 78..178 x 14..114) with a content 100 wide and
    // height tall hanging from the view's top.
    void MakeView(float height)
    {
        ZanthEngine::GameObject* go = Element("view", 0, 0, 100, 100)->get_gameObject();
        content = Element("content", 0, 0, 100, height, go)->get_rectTransform();
        // Anchors and pivot all sit at the top centre, so the anchored y is the distance the
        // content has moved up from the view's top. The expected numbers below depend on this.
        content->set_anchorMin(Vector2(0.5f, 1));
        content->set_anchorMax(Vector2(0.5f, 1));
        content->set_pivot(Vector2(0.5f, 1));
        content->set_anchoredPosition(Vector2(0, 0));
        view = Add<UI::ScrollRect>(go);
        view->set_content(content);
    }
    // Runs from 0 at the top to height - 100 at the bottom, 0..100 for a content of 200, and is
    // negative when the content is pulled down past the top.
    float Y() const { return content->get_anchoredPosition().y; }
    // A finger pressed at screen y, moved to each of ys in turn (one frame each), then lifted.
    void Drag(float y, std::initializer_list<float> ys, bool lift = true)
    {
        Frame({At(0, kTouchBegan, 128, y)});
        float last = y;
        for (float next : ys)
        {
            Frame({At(0, kTouchMoved, 128, next)});
            last = next;
        }
        // With lift false the finger stays down, and the test has to send the ending touch itself.
        if (lift)
            Frame({At(0, kTouchEnded, 128, last)});
    }
    void Scroll(Vector2 delta)
    {
        auto* data = ES::PointerEventData::New(system);
        data->scrollDelta = delta;
        ES::ExecuteEvents::Execute(view->get_gameObject(), data, ES::ExecuteEvents::scrollHandler);
    }
};

TEST_F(ScrollViewFixture, NormalizedPositionsMoveTheContentAndTheBoundBarFollows)
{
    MakeView(200);
    EXPECT_EQ(view->get_movementType(), UI::ScrollRect::Elastic);
    EXPECT_FLOAT_EQ(view->get_elasticity(), 0.1f);
    EXPECT_FLOAT_EQ(view->get_decelerationRate(), 0.135f);
    EXPECT_TRUE(view->get_inertia() && view->get_horizontal() && view->get_vertical());

    ZanthEngine::GameObject* barObject = Element("bar", 60, 0, 10, 100)->get_gameObject();
    auto* bar = Add<UI::Scrollbar>(barObject);
    bar->set_handleRect(Element("handle", 0, 0, 0, 0, barObject)->get_rectTransform());
    bar->set_direction(UI::BottomToTop);
    view->set_verticalScrollbar(bar);
    EXPECT_FLOAT_EQ(view->get_verticalNormalizedPosition(), 1) << "top edge at the view's top";

    view->set_verticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(Y(), 100) << "the bottom edge at the view's bottom";
    view->set_verticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(Y(), 50);
    // The bar is read after a frame has passed. Its size is the visible share of the content, 100
    // / 200.
    Frame();
    EXPECT_FLOAT_EQ(bar->get_size(), 0.5f);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5f);

    bar->set_value(1);
    EXPECT_FLOAT_EQ(Y(), 0) << "the bar moves the content";
    EXPECT_FLOAT_EQ(view->get_verticalNormalizedPosition(), 1);

    // Within 0.01 of the current place nothing changes, the velocity included.
    view->set_velocity(Vector2(0, 30));
    // 0.00004 of the 100 hidden units is a move of 0.004, under the limit.
    view->set_verticalNormalizedPosition(0.99996f);
    EXPECT_FLOAT_EQ(Y(), 0);
    EXPECT_FLOAT_EQ(view->get_velocity().y, 30);
    view->set_verticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(view->get_velocity().y, 0);
}

TEST_F(ScrollViewFixture, AFlungContentDecaysBy0135ASecondAndStopsBelowOneUnitASecond)
{
    MakeView(2000);
    // The middle, y 950 of 1900, leaves room on both sides, so no edge disturbs the decay.
    view->set_verticalNormalizedPosition(0.5f);
    Frame();
    Drag(20, {30, 40, 60, 80});
    const float v0 = view->get_velocity().y;
    ASSERT_GT(v0, 100) << "the drag upwards gave speed";
    const float y0 = Y();
    Frame();
    const float v1 = view->get_velocity().y;
    EXPECT_NEAR(v1 / v0, std::pow(0.135f, 0.05f), 1e-4f);
    EXPECT_NEAR(Y() - y0, v1 * 0.05f, 1e-3f) << "moved by the decayed speed";

    view->set_velocity(Vector2(0, 1.04f));
    Frame();
    EXPECT_EQ(view->get_velocity(), Vector2(0, 0)) << "1.04 x 0.905 is below 1";
}

TEST_F(ScrollViewFixture, PulledPastTheTopTheContentLagsByTheRubberBandAndSpringsBack)
{
    MakeView(200);
    Frame();
    Drag(100, {94, 94}, false); // the drag begins at the threshold
    Frame({At(0, kTouchMoved, 128, -6)}); // 100 below where the drag began
    // 35.48 equals 100 x (1 - 1 / 1.55).
    EXPECT_NEAR(Y(), -35.48f, 0.01f) << "a pull of 100 beyond a 100 view shows about 35.5";
    Frame({At(0, kTouchEnded, 128, -6)});
    // Two seconds in all, enough for the spring to settle within the tolerance.
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_NEAR(Y(), 0, 0.01f) << "sprung back to the edge";

    view->set_movementType(UI::ScrollRect::Clamped);
    Drag(100, {94, 94, -6});
    EXPECT_NEAR(Y(), 0, 1e-3f) << "clamped content stops at the edge";
}

TEST_F(ScrollViewFixture, TheWheelScrollsBySensitivityAndTurnsToTheOnlyAxis)
{
    MakeView(200);
    Frame();
    // The view turns the sign of the wheel's y: -1 at the starting sensitivity adds 1 to the
    // content's y.
    Scroll(Vector2(0, -1));
    EXPECT_FLOAT_EQ(Y(), 1) << "wheel up moves the content up";
    view->set_horizontal(false);
    view->set_scrollSensitivity(10);
    // The x delta replaces y with its sign kept: 1 + 1 x 10 = 11.
    Scroll(Vector2(1, 0));
    EXPECT_FLOAT_EQ(Y(), 11) << "a sideways wheel scrolls the only axis";
    EXPECT_FLOAT_EQ(content->get_anchoredPosition().x, 0);
    EXPECT_EQ(view->get_velocity(), Vector2(0, 0)) << "no speed from the wheel";
}

TEST_F(ScrollViewFixture, ChangesAreReportedOncePerFrameAndATimelessFrameKeepsTheSpeedFinite)
{
    MakeView(2000);
    view->get_onValueChanged()->AddListener(
        ZanthEngine::Events::MakeAction<ZanthEngine::Events::ZanthActionVector2>(Listener("pos"), "OnVector"));
    Frame();
    // Drops whatever the first frame reported, so the log holds just the two changes below.
    ScriptLog().clear();
    view->set_verticalNormalizedPosition(0.5f);
    Scroll(Vector2(0, -1));
    // The setter puts y at 950 and the wheel at 951, which leaves 1900 - 951 = 949 below.
    EXPECT_EQ(Frame(), (Log{"pos:vector 0,0.499474"})) << "two changes, one report: 949 of 1900";
    EXPECT_TRUE(Frame().empty());

    Drag(20, {30, 40}, false);
    // Speed is distance over time, so a zero step risks a NaN, which would then spread through
    // later frames.
    clockStep = 0; // a frame in which no time passes
    Frame({At(0, kTouchMoved, 128, 60)});
    EXPECT_FALSE(std::isnan(view->get_velocity().y));
    clockStep = 0.05;
    Frame({At(0, kTouchEnded, 128, 60)});
    EXPECT_FALSE(std::isnan(view->get_velocity().y));
}
} // namespace
