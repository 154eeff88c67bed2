/*
 * Checks how scripted touches become the published touch table, and how that table becomes mouse
 * state and GUI events. Posted touches wait in the source until a frame feeds them in and then
 * publishes the phases, so several posts before one frame are merged. Expected positions are in
 * pixels with y growing upwards, while scripted ones count y from the top of the view. The
 * recorders catch what the platform layer writes to input and GUI, and the later tests read them
 * instead of the table.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/PlatformLayer/Testing/ScriptedTouchSource.h"
#include "Runtime/PlatformLayer/TouchFeeders.h"
#include "Runtime/PlatformLayer/TouchInput.h"
#include "Runtime/PlatformLayer/Tests/PlatformTestEnvironment.h"

namespace
{
constexpr float kW = 320;
constexpr float kH = 240;

// The screen gets the same 320x240 as the scripted view, so a point in the view equals a pixel and
// just the y axis has to be flipped in the expected values.
class TouchTables : public ::testing::Test
{
protected:
    void SetUp() override { SetTestScreenSize(int(kW), int(kH)); }
    // One frame: the scripted touches of the frame, then the publish.
    void Frame()
    {
        // Feeding has to come before publishing, or touches posted for this frame would first show
        // up in the next one.
        FeedTouchFeeders();
        UpdateTouchPhases();
    }
    std::vector<TouchRecord> Current()
    {
        std::vector<TouchRecord> touches;
        for (uint32_t i = 0; i < GetTouchCount(); ++i)
        {
            TouchRecord touch;
            EXPECT_TRUE(GetTouch(i, touch));
            touches.push_back(touch);
        }
        return touches;
    }
    static ScriptedTouch T(int finger, int phase, float x, float y, int taps = 1) { return {finger, phase, x, y, taps}; }

    // Declared before the source, the recorders are built first and destroyed last, so the input
    // and GUI interfaces stay installed for as long as the source exists.
    PlatformInputRecorders recorders;
    ScriptedTouchSource source{kW, kH};
};
} // namespace

TEST_F(TouchTables, ATapShorterThanAFrameIsBeganThenEndedWithoutMovement)
{
    source.Post({T(0, kTouchBegan, 10, 20)});
    source.Post({T(0, kTouchMoved, 30, 20)}); // a move after the begin keeps Began
    // Begin and end fall into the same frame, but a touch publishes one phase per frame. Began is
    // shown first and Ended is held back for the next frame.
    source.Post({T(0, kTouchEnded, 30, 20)});
    Frame();
    std::vector<TouchRecord> touches = Current();
    ASSERT_EQ(1u, touches.size());
    EXPECT_EQ(kTouchBegan, touches[0].phase);
    EXPECT_EQ(0, touches[0].fingerId);
    // The move is not lost although the phase stays Began: the position is already 30, and y is
    // 240 - 20 = 220.
    EXPECT_FLOAT_EQ(30, touches[0].position[0]);
    EXPECT_FLOAT_EQ(kH - 20, touches[0].position[1]);
    Frame();
    touches = Current();
    ASSERT_EQ(1u, touches.size());
    EXPECT_EQ(kTouchEnded, touches[0].phase);
    EXPECT_EQ(0, touches[0].fingerId);
    // The 20 points moved before Began was published do not reappear as a delta on the Ended
    // frame.
    EXPECT_FLOAT_EQ(0, touches[0].positionDelta[0]);
    EXPECT_FLOAT_EQ(0, touches[0].positionDelta[1]);
    Frame();
    EXPECT_EQ(0u, GetTouchCount());
}

TEST_F(TouchTables, MovesBetweenFramesSumAndARestingFingerIsStationary)
{
    source.SetTime(1.0);
    source.Post({T(0, kTouchBegan, 10, 10)});
    Frame();
    source.SetTime(1.25);
    source.Post({T(0, kTouchMoved, 15, 10)});
    source.SetTime(1.5);
    source.Post({T(0, kTouchMoved, 25, 4)});
    Frame();
    std::vector<TouchRecord> touches = Current();
    ASSERT_EQ(1u, touches.size());
    EXPECT_EQ(kTouchMoved, touches[0].phase);
    // Both moves add up: 5 + 10 = 15 in x. In y the finger went from 10 to 4 from the top, which
    // is 6 upwards.
    EXPECT_FLOAT_EQ(15, touches[0].positionDelta[0]);
    EXPECT_FLOAT_EQ(6, touches[0].positionDelta[1]); // y grows upwards in pixels
    // Measured from the begin at 1.0 to the last move at 1.5, not from the move in between.
    EXPECT_FLOAT_EQ(0.5f, touches[0].timeDelta);
    // The raw position keeps the view's own direction, so it is 4 from the top and not 236.
    EXPECT_FLOAT_EQ(4, touches[0].rawPosition[1]);
    Frame();
    touches = Current();
    ASSERT_EQ(1u, touches.size());
    EXPECT_EQ(kTouchStationary, touches[0].phase);
    EXPECT_FLOAT_EQ(0, touches[0].positionDelta[0]);
    // A resting finger gets a zero position delta but keeps the time delta of its last move.
    EXPECT_FLOAT_EQ(0.5f, touches[0].timeDelta);
    EXPECT_EQ(1u, GetActiveTouchCount());
    TouchRecord touch;
    // The count itself is one past the last valid index and is refused.
    EXPECT_FALSE(GetTouch(GetTouchCount(), touch));
}

TEST_F(TouchTables, FingerIdsStartAtZeroAndAreReused)
{
    source.Post({T(1, kTouchBegan, 10, 10)});
    source.Post({T(2, kTouchBegan, 20, 10)});
    Frame();
    std::vector<TouchRecord> touches = Current();
    ASSERT_EQ(2u, touches.size());
    EXPECT_EQ(0, touches[0].fingerId);
    EXPECT_EQ(1, touches[1].fingerId);
    source.Post({T(1, kTouchEnded, 10, 10), T(2, kTouchEnded, 20, 10)});
    // The first frame publishes Ended and the second removes the touches. After that their ids can
    // be given out again.
    Frame();
    Frame();
    source.Post({T(3, kTouchBegan, 50, 50)});
    Frame();
    touches = Current();
    ASSERT_EQ(1u, touches.size());
    // The scripted finger is number 3, yet it gets id 0: ids come from the lowest free place in
    // the table, not from the source.
    EXPECT_EQ(0, touches[0].fingerId);
}

TEST_F(TouchTables, The129thTouchIsDropped)
{
    std::vector<ScriptedTouch> fingers;
    for (int i = 0; i < kMaxTouches + 1; ++i)
        fingers.push_back(T(i, kTouchBegan, float(i), 1));
    // A single event carries one finger more than the table holds. The surplus one is dropped, and
    // the last id is kMaxTouches - 1.
    source.Post(fingers);
    Frame();
    EXPECT_EQ(uint32_t(kMaxTouches), GetTouchCount());
    TouchRecord last;
    ASSERT_TRUE(GetTouch(kMaxTouches - 1, last));
    EXPECT_EQ(kMaxTouches - 1, last.fingerId);
}

TEST_F(TouchTables, CornersOfTheViewAndViewsWithoutSize)
{
    source.Post({T(0, kTouchBegan, 0, 0), T(1, kTouchBegan, kW, kH)});
    Frame();
    std::vector<TouchRecord> touches = Current();
    ASSERT_EQ(2u, touches.size());
    EXPECT_FLOAT_EQ(0, touches[0].position[0]);
    // The view's top left (0, 0) becomes (0, 240), and its bottom right (320, 240) becomes (320,
    // 0).
    EXPECT_FLOAT_EQ(kH, touches[0].position[1]);
    EXPECT_FLOAT_EQ(kW, touches[1].position[0]);
    EXPECT_FLOAT_EQ(0, touches[1].position[1]);

    // A view without size would give non-finite positions: its touches are skipped.
    TouchView flat{&flat, 0, 0};
    source.SetEventView(&flat);
    source.Post({T(5, kTouchBegan, 1, 1)});
    Frame();
    // The two earlier fingers are still down and make up this count; finger 5 adds nothing.
    EXPECT_EQ(2u, GetTouchCount());
}

TEST_F(TouchTables, IgnoredViewsGiveNoTouchesAndMainViewViewsMeasureInTheMainView)
{
    TouchView bar{&bar, kW, 48};
    // Registered with 0, a view has its touches skipped. With 1, as for the banner below, they
    // count but are measured in the main view.
    RegisterViewForTouches(bar.id, 0);
    source.SetEventView(&bar);
    source.Post({T(0, kTouchBegan, 10, 10)});
    Frame();
    EXPECT_EQ(0u, GetTouchCount());

    TouchView banner{&banner, 100, 50};
    RegisterViewForTouches(banner.id, 1);
    source.SetEventView(&banner);
    source.Post({T(1, kTouchBegan, 160, 120)});
    Frame();
    std::vector<TouchRecord> touches = Current();
    ASSERT_EQ(1u, touches.size());
    EXPECT_FLOAT_EQ(160, touches[0].position[0]); // measured in the 320x240 main view, not the banner
    // The registrations refer to the addresses of local views, so they are removed before those go
    // out of scope.
    UnregisterViewForTouches(bar.id);
    UnregisterViewForTouches(banner.id);
}

TEST_F(TouchTables, ATouchTheEventNoLongerListsIsCancelledAsStale)
{
    source.Post({T(0, kTouchBegan, 10, 10)});
    Frame();
    LogCapture log;
    // An event from another source whose touches do not include the finger.
    const char other = 0;
    PlatformTouch touch;
    touch.identity = &other;
    touch.view = &source.GetView();
    // This list names the identities the event still knows. The first finger is not among them, so
    // it is cancelled instead of staying down for ever.
    const void* all[] = {&other};
    ProcessTouchEvents(&touch, 1, all, 1);
    EXPECT_TRUE(log.Contains("Stale touch detected!"));
    Frame();
    // The cancelled finger no longer holds the mouse; only the new touch is current.
    EXPECT_EQ(1u, GetActiveTouchCount());
    std::vector<TouchRecord> touches = Current();
    ASSERT_EQ(1u, touches.size());
    EXPECT_EQ(kTouchBegan, touches[0].phase);
    // The cancelled finger still had id 0 when the new touch arrived, so the new one gets 1.
    EXPECT_EQ(1, touches[0].fingerId);
}

// ----- the mouse made from the touches ------------------------------------------------------------------

TEST_F(TouchTables, OneFingerPressesDragsAndReleasesMouseButtonZero)
{
    source.Post({T(0, kTouchBegan, 40, 30, 2)});
    Frame();
    // Codes 323, 324 and 325 are the keys of mouse buttons 0, 1 and 2.
    EXPECT_TRUE(recorders.input.Key(323));
    EXPECT_FLOAT_EQ(40, recorders.input.mouse[0]);
    EXPECT_FLOAT_EQ(kH - 30, recorders.input.mouse[1]);
    ASSERT_EQ(2u, recorders.gui.events.size()); // the move to the finger, then the down
    // The event types in these tests are 0 for down, 1 for up, 2 for move and 3 for drag.
    EXPECT_EQ(2, recorders.gui.events[0].type);
    const InputEvent& down = recorders.gui.events[1];
    EXPECT_EQ(0, down.type);
    EXPECT_EQ(0, down.button);
    EXPECT_EQ(2, down.clickCount);
    // GUI events count y from the top, so the same finger is at 30 here and at 210 in the input
    // state.
    EXPECT_FLOAT_EQ(30, down.mousePosition[1]); // from the top of the screen
    recorders.gui.events.clear();

    source.Post({T(0, kTouchMoved, 50, 30, 2)});
    Frame();
    ASSERT_EQ(1u, recorders.gui.events.size());
    EXPECT_EQ(3, recorders.gui.events[0].type);
    EXPECT_EQ(0, recorders.gui.events[0].button);
    EXPECT_FLOAT_EQ(10, recorders.gui.events[0].delta[0]);
    recorders.gui.events.clear();

    source.Post({T(0, kTouchEnded, 50, 30, 2)});
    Frame();
    EXPECT_FALSE(recorders.input.Key(323));
    ASSERT_EQ(2u, recorders.gui.events.size());
    EXPECT_EQ(1, recorders.gui.events[0].type);
    EXPECT_FLOAT_EQ(50, recorders.gui.events[0].mousePosition[0]);
    EXPECT_EQ(1, recorders.gui.events[1].type);
    // The real release at 50 is followed by a second up at FLT_MAX, a place outside any screen,
    // with no clicks.
    EXPECT_EQ(FLT_MAX, recorders.gui.events[1].mousePosition[0]);
    EXPECT_EQ(FLT_MAX, recorders.gui.events[1].mousePosition[1]);
    EXPECT_EQ(0, recorders.gui.events[1].clickCount);
    recorders.gui.events.clear();

    // No touch at all: nothing moves, nothing is queued.
    recorders.input.keyChanges = 0;
    Frame();
    EXPECT_EQ(0, recorders.input.keyChanges);
    EXPECT_TRUE(recorders.gui.events.empty());
    EXPECT_FLOAT_EQ(50, recorders.input.mouse[0]);
}

TEST_F(TouchTables, TwoAndThreeFingersHoldButtonsOneAndTwo)
{
    source.Post({T(0, kTouchBegan, 10, 10), T(1, kTouchBegan, 30, 50)});
    Frame();
    EXPECT_TRUE(recorders.input.Key(323));
    EXPECT_TRUE(recorders.input.Key(324));
    EXPECT_FALSE(recorders.input.Key(325));
    // The mouse sits at the midpoint of the fingers: (10 + 30) / 2 = 20, and (10 + 50) / 2 = 30
    // from the top.
    EXPECT_FLOAT_EQ(20, recorders.input.mouse[0]);
    EXPECT_FLOAT_EQ(kH - 30, recorders.input.mouse[1]);
    // One move to the midpoint, then a down for button 0 and a down for button 1.
    ASSERT_EQ(3u, recorders.gui.events.size());
    EXPECT_EQ(0, recorders.gui.events[1].button);
    EXPECT_EQ(1, recorders.gui.events[2].button);
    EXPECT_EQ(0, recorders.gui.events[2].type);
    recorders.gui.events.clear();

    source.Post({T(0, kTouchMoved, 14, 10), T(1, kTouchMoved, 34, 50)});
    Frame();
    // Two held buttons still give a single drag, carrying the higher button.
    ASSERT_EQ(1u, recorders.gui.events.size());
    EXPECT_EQ(3, recorders.gui.events[0].type);
    EXPECT_EQ(1, recorders.gui.events[0].button);
    recorders.gui.events.clear();

    source.Post({T(2, kTouchBegan, 60, 10)});
    Frame();
    EXPECT_TRUE(recorders.input.Key(325));
    // The third finger sets its key, but no GUI event may carry button 2.
    for (const InputEvent& event : recorders.gui.events)
        EXPECT_NE(2, event.button);
}

TEST_F(TouchTables, WithoutMouseSimulationKeysStayButTheMouseAndEventsCome)
{
    recorders.input.simulate = false;
    source.Post({T(0, kTouchBegan, 40, 30)});
    Frame();
    // Switching the simulation off suppresses the key writes alone. The position is still written,
    // and the move and the down are still queued.
    EXPECT_EQ(0, recorders.input.keyChanges);
    EXPECT_FLOAT_EQ(40, recorders.input.mouse[0]);
    EXPECT_EQ(2u, recorders.gui.events.size());
}
