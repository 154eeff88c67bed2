/*
 * Runs the hide and show animation of a panel on plain state, without a scene. Each tween test
 * sets the options, calls Start with the panel's state, then changes hidden and steps Update,
 * which writes the pose, scales and raycast flag into that state. A change of hidden takes effect
 * in the next Update, not at the assignment.
 */
#include <gtest/gtest.h>

#include "Game/Corlith/Services/PanelTween.h"

#include <algorithm>

using namespace Corlith;

namespace
{
// Anchors and pivot all sit at the middle, so a change on either axis shows which edge the panel
// moved to.
PanelState CentredPanelForTween()
{
    PanelState s;
    s.pose = {{10, 20}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    return s;
}

void RunTweenFrames(PanelTween& t, PanelState& s, int frames, float dt)
{
    for (int i = 0; i < frames; ++i)
        t.Update(dt, s);
}
} // namespace

TEST(PanelTween, HidingUpReachesTheTopEdgeAndStops)
{
    PanelTween t;
    t.direction = HideShowDirection::up;
    PanelState s = CentredPanelForTween();
    t.Start(s);
    t.hidden = true;
    // Four frames make up the whole 0.2 s, yet the hide is over only in the frame after them.
    RunTweenFrames(t, s, 4, 0.05f);
    EXPECT_TRUE(t.Hiding());
    t.Update(0.05f, s);
    EXPECT_FALSE(t.Hiding());
    EXPECT_NEAR(s.pose.position.y, 0, 1e-5f);
    EXPECT_NEAR(s.pose.anchorMin.y, 1, 1e-5f);
    // A pivot of 0 on an anchor of 1 puts the panel's bottom edge on its parent's top edge, just
    // out of view.
    EXPECT_NEAR(s.pose.pivot.y, 0, 1e-5f);
    // asking again does nothing
    const PanelPose after = s.pose;
    t.hidden = true;
    t.Update(0.05f, s);
    EXPECT_FALSE(t.Hiding());
    EXPECT_EQ(s.pose, after);
}

TEST(PanelTween, AReversalStartsFromTheCurrentPoseAndRunsItsWholeDuration)
{
    PanelTween t;
    t.direction = HideShowDirection::left;
    PanelState s = CentredPanelForTween();
    t.Start(s);
    t.hidden = true;
    RunTweenFrames(t, s, 2, 0.05f);
    const float halfway = s.pose.position.x;
    EXPECT_GT(halfway, 0.0f);
    EXPECT_LT(halfway, 10.0f);
    t.hidden = false;
    // A step of no time starts the reversal without moving anything, so a jump in the pose would
    // show here.
    t.Update(0.0f, s);
    EXPECT_FLOAT_EQ(s.pose.position.x, halfway);
    // After 0.15 s the show still runs; one that took only the time of the way back, 0.1 s, would
    // be over.
    RunTweenFrames(t, s, 3, 0.05f);
    EXPECT_TRUE(t.Showing());
    EXPECT_LT(s.pose.position.x, 10.0f);
    // the full 0.2 s reaches the shown pose; the frame past it ends the show
    RunTweenFrames(t, s, 2, 0.05f);
    EXPECT_FALSE(t.Showing());
    EXPECT_NEAR(s.pose.position.x, 10.0f, 1e-5f);
}

TEST(PanelTween, ShrinkGrowWidthRunsLongerAndFadeStopsRaycasts)
{
    PanelTween t;
    t.shrinkGrow = true;
    // The width takes twice the 0.2 s, so it ends at 0.4 s.
    t.widthDurationMultiplier = 2;
    t.fade = true;
    PanelState s = CentredPanelForTween();
    t.Start(s);
    t.hidden = true;
    RunTweenFrames(t, s, 4, 0.05f); // 0.2 s: height and opacity done, width halfway
    EXPECT_NEAR(s.scaleY, 0, 1e-5f);
    EXPECT_GT(s.scaleX, 0.1f);
    EXPECT_FALSE(s.blocksRaycasts);
    EXPECT_TRUE(t.Hiding());
    RunTweenFrames(t, s, 4, 0.05f);
    EXPECT_FALSE(t.Hiding());
    EXPECT_NEAR(s.scaleX, 0, 1e-5f);

    PanelTween never;
    never.noninteractable = true;
    PanelState n = CentredPanelForTween();
    never.Start(n);
    never.Update(0.05f, n);
    EXPECT_FALSE(n.blocksRaycasts);
}

TEST(PanelTween, ThePulseSwingsTheWidthWithoutAccumulating)
{
    PanelTween t;
    t.widthPulseAmount = 0.1f;
    PanelState s = CentredPanelForTween();
    t.Start(s);
    // Both start outside the swing, so the first sample replaces them.
    float lo = 2, hi = 0;
    for (int i = 0; i < 400; ++i)
    {
        t.Update(0.01f, s);
        lo = std::min(lo, s.scaleX);
        hi = std::max(hi, s.scaleX);
    }
    EXPECT_NEAR(lo, 0.9f, 1e-3f);
    EXPECT_NEAR(hi, 1.1f, 1e-3f);
    EXPECT_FLOAT_EQ(s.scaleY, 1.0f);
}

TEST(PanelTween, CurvesEndOnTheTargetAndAStartHiddenPanelSlidesIn)
{
    for (HideShowCurve c : {HideShowCurve::easeIn, HideShowCurve::easeOut, HideShowCurve::bounce, HideShowCurve::elastic})
        EXPECT_NEAR(HideShowProgress(c, 0.2f, 0.2f), 1.0f, 1e-5f);
    // A value outside the enum gives no progress.
    EXPECT_EQ(HideShowProgress(HideShowCurve(7), 0.1f, 0.2f), 0.0f);

    PanelTween t;
    t.startHidden = true;
    t.direction = HideShowDirection::down;
    PanelState s = CentredPanelForTween();
    t.Start(s);
    // Start already puts the panel in its hidden pose, and the first Update asks for reactivation
    // and begins the show.
    EXPECT_EQ(s.pose.pivot.y, 1.0f);
    EXPECT_TRUE(t.Update(0.05f, s).reactivate);
    RunTweenFrames(t, s, 4, 0.05f);
    EXPECT_NEAR(s.pose.position.y, 20.0f, 1e-4f);
}

TEST(PanelTween, AStartHiddenPanelHiddenAgainBeforeItsShowBeganIsOverAtOnce)
{
    for (bool destroyWhenHidden : {true, false})
    {
        PanelTween t;
        t.startHidden = true;
        PanelState s = CentredPanelForTween();
        t.Start(s);
        t.hidden = true; // asked to go before its first frame showed it
        // No hide has to run, so this first Update already reports the end, and destroy follows
        // the flag passed in.
        EXPECT_EQ(t.Update(0.05f, s, destroyWhenHidden).destroy, destroyWhenHidden);
        EXPECT_FALSE(t.Showing());
        EXPECT_FALSE(t.Hiding());
    }
}
