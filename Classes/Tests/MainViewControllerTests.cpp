/*
 * Checks the main view's orientation logic with no device or engine: MainViewController and the
 * free orientation functions run against a host that only records. A test sets the host's
 * requested orientation and engine state, calls the controller, then compares the controller's
 * state and the host's list of calls. The controller reads the host again on later calls, so
 * changing a host field between two calls is how a test plays out a new request. Orientations are
 * plain numbers: 1 to 4 are fixed ones and 5 asks for automatic rotation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/MainViewController.h"
#include "Classes/NotificationCenter.h"
#include "Foundation/Testing/LogCapture.h"

namespace
{
// The engine and surfaces as the main view sees them; every call written down in order.
class RecordingMainViewHost : public IMainViewHost
{
public:
    int requested = 1;
    bool engineReady = false;
    bool paused = false;
    int statusBar = 0;
    // Notifications and engine calls share this one list, so a single comparison checks their
    // order against each other. The status bar is kept as a value instead and never appears here.
    std::vector<std::string> calls;

    int RequestedOrientation() override { return requested; }
    bool IsEngineReady() override { return engineReady; }
    bool IsPaused() override { return paused; }
    void FinishRendering() override { calls.push_back("finish"); }
    void OrientationChanging(int orientation) override { calls.push_back("plugin " + std::to_string(orientation)); }
    void SurfaceSizeChanged(int width, int height, int orientation) override
    {
        calls.push_back("size " + std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(orientation));
    }
    void RecreateSurface() override { calls.push_back("recreate"); }
    void RunShownFrame() override { calls.push_back("frame"); }
    void SetStatusBarOrientation(int interfaceOrientation) override { statusBar = interfaceOrientation; }
    void AttemptRotationToDeviceOrientation() override { calls.push_back("attempt"); }
    void Post(const char* name, const void*) override { calls.push_back(name); }
    int Count(const std::string& call) const
    {
        // Whole strings must match: "size 960x640 3" is not counted by asking for "size".
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }
};

bool OnlyLandscapeEnabled(int bit)
{
    // These bits sit one place below the interface masks: enabled bits 4 and 8 come out as 8 | 16
    // in the table below.
    return bit == 4 || bit == 8;
}

TEST(MainViewControllers, TheFixedAndAutorotatingControllersSupportTheirOrientations)
{
    // The fixed controllers ignore the request: portrait-only gives mask 2 even when 5 is asked
    // for. The autorotating one follows it: 5 gives the enabled orientations, 2 gives 1 << 2 = 4,
    // and 0 falls back to portrait's 2.
    const struct
    {
        RootViewController controller;
        int requested;
        unsigned mask;
        const char* name;
    } rows[] = {
        {RootViewController::kPortraitOnly, 5, 2, "ZanthPortraitOnlyViewController"},
        {RootViewController::kPortraitUpsideDownOnly, 1, 4, "ZanthPortraitUpsideDownOnlyViewController"},
        {RootViewController::kLandscapeLeftOnly, 1, 8, "ZanthLandscapeLeftOnlyViewController"},
        {RootViewController::kLandscapeRightOnly, 1, 16, "ZanthLandscapeRightOnlyViewController"},
        {RootViewController::kAutorotating, 5, 8 | 16, "ZanthDefaultViewController"},
        {RootViewController::kAutorotating, 2, 4, "ZanthDefaultViewController"},
        {RootViewController::kAutorotating, 0, 2, "ZanthDefaultViewController"},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(SupportedInterfaceOrientations(row.controller, row.requested, &OnlyLandscapeEnabled), row.mask)
            << row.name << " " << row.requested;
        EXPECT_STREQ(RootViewControllerClassName(row.controller), row.name);
    }
    // Under request 5 the enabled orientations decide, so 4 may turn and 1 may not. Under a fixed
    // request only that orientation is accepted, whatever is enabled: 2 passes although the
    // callback allows landscape alone.
    EXPECT_TRUE(ShouldAutorotateToInterfaceOrientation(4, 5, &OnlyLandscapeEnabled));
    EXPECT_FALSE(ShouldAutorotateToInterfaceOrientation(1, 5, &OnlyLandscapeEnabled));
    EXPECT_TRUE(ShouldAutorotateToInterfaceOrientation(2, 2, &OnlyLandscapeEnabled));
    EXPECT_FALSE(ShouldAutorotateToInterfaceOrientation(3, 2, &OnlyLandscapeEnabled));
    EXPECT_TRUE(ShouldAutorotateToInterfaceOrientation(9, 1, &OnlyLandscapeEnabled)) << "out of range is portrait";
}

TEST(MainViewControllers, AutomaticRotationInstallsTheAutorotatingControllerOnce)
{
    RecordingMainViewHost host;
    MainViewController view(host, true);
    host.requested = 5;
    // The check is meant to be polled, so repeating it with an unchanged request must do nothing:
    // five ticks give one transition and one rotation attempt.
    for (int tick = 0; tick < 5; ++tick)
        view.CheckOrientationRequest();
    EXPECT_EQ(view.Root(), RootViewController::kAutorotating);
    EXPECT_EQ(view.GetTransitionCount(), 1);
    EXPECT_EQ(host.Count("attempt"), 1);
    // A fixed request afterwards turns the content and ends automatic rotation.
    host.requested = 4;
    view.CheckOrientationRequest();
    EXPECT_FALSE(view.IsAutorotating());
    EXPECT_EQ(view.Root(), RootViewController::kLandscapeRightOnly);
    host.requested = 5;
    view.CheckOrientationRequest();
    EXPECT_EQ(view.Root(), RootViewController::kAutorotating) << "installed again after a fixed spell";
}

TEST(MainViewControllers, AForcedTurnWhilePausedRebuildsTheSurfacesWithoutAFrame)
{
    RecordingMainViewHost host;
    MainViewController view(host, true);
    // Layout takes points and a scale and reports pixels: 320x480 at 2 is 640x960. It also marks
    // the surface for rebuilding, and showing the game's UI leaves that mark cleared.
    view.LayoutSubviews(320, 480, 2.0f);
    view.ShowGameUI();
    EXPECT_EQ(view.ContentOrientation(), 1);
    EXPECT_EQ(view.Root(), RootViewController::kPortraitOnly);
    EXPECT_FALSE(view.IsRecreateViewPending());
    host.engineReady = true;
    host.paused = true;
    // Dropping the start-up calls leaves just those of the turn, so the whole list can be compared
    // below.
    host.calls.clear();

    host.requested = 3;
    view.LayoutSubviews(480, 320, 2.0f); // the system turned the bounds
    view.CheckOrientationRequest();
    EXPECT_EQ(view.Root(), RootViewController::kLandscapeLeftOnly);
    EXPECT_EQ(host.statusBar, 3);
    EXPECT_EQ(view.ContentOrientation(), 3);
    // The first size comes from the layout, which still reports the old orientation 1. The turn
    // then finishes rendering before the surface is touched, and the second size carries the new
    // orientation 3 before the rebuild. The two notifications bracket the size change and the
    // rebuild.
    const std::vector<std::string> expected = {"size 960x640 1",     "finish",         "plugin 3", kZanthViewWillRotate,
                                               "size 960x640 3",     "recreate",       kZanthViewDidRotate};
    EXPECT_EQ(host.calls, expected) << "no frame is shown while paused";
    view.CheckOrientationRequest();
    EXPECT_EQ(host.Count(kZanthViewWillRotate), 1) << "already there";

    // Running, a turn with a new size shows a frame at it.
    host.paused = false;
    host.requested = 1;
    view.LayoutSubviews(320, 480, 2.0f);
    // Cleared after the layout, so the counts below belong to the turn alone.
    host.calls.clear();
    view.CheckOrientationRequest();
    EXPECT_EQ(host.Count("recreate"), 1);
    EXPECT_EQ(host.Count("frame"), 1);
    EXPECT_EQ(host.statusBar, 1);
}

TEST(MainViewControllers, BeforeEightTheRootControllerAlwaysAutorotatesAndBadOrientationsAreErrors)
{
    RecordingMainViewHost host;
    // False selects the behaviour before version eight, where even a fixed request such as 3 gets
    // the autorotating controller.
    MainViewController old(host, false);
    for (int requested : {1, 2, 3, 4, 5})
    {
        host.requested = requested;
        EXPECT_EQ(old.CreateRootViewController(), RootViewController::kAutorotating) << requested;
    }
    MainViewController view(host, true);
    LogCapture log;
    // 0 and 6 lie just outside the valid 1 to 5. Each gives kNone and logs one error, which makes
    // the two counted below.
    EXPECT_EQ(view.CreateViewControllerForOrientation(0), RootViewController::kNone);
    EXPECT_EQ(view.CreateViewControllerForOrientation(6), RootViewController::kNone);
    EXPECT_EQ(log.CountContaining("bad ScreenOrientation provided"), 2u);
    // No request at all turns nothing.
    host.requested = 0;
    host.calls.clear();
    view.CheckOrientationRequest();
    EXPECT_TRUE(host.calls.empty());
    // Still the two errors from above: a request of 0 is passed over by the polling check without
    // being logged.
    EXPECT_EQ(log.Count(), 2u);
}

TEST(MainViewControllers, AppearanceNotificationsAndTheFirstLayoutReportTheSurface)
{
    RecordingMainViewHost host;
    MainViewController view(host, true);
    // 100.5 * 2 = 201 and 50.25 * 2 = 100.5, which is cut to 100 and not rounded up.
    view.LayoutSubviews(100.5f, 50.25f, 2.0f);
    EXPECT_TRUE(view.IsRecreateViewPending());
    EXPECT_EQ(host.calls.back(), "size 201x100 1") << "pixels truncated; no orientation yet reports portrait";
    view.ClearRecreateView();
    // With the mark cleared first, a second layout of equal bounds shows that only a change of
    // size asks for a new surface.
    view.LayoutSubviews(100.5f, 50.25f, 2.0f);
    EXPECT_FALSE(view.IsRecreateViewPending()) << "the same bounds";
    host.calls.clear();
    view.ViewWillAppear();
    view.ViewDidAppear();
    view.ViewWillDisappear();
    view.ViewDidDisappear();
    const std::vector<std::string> expected = {kZanthMainViewWillAppear, kZanthMainViewDidAppear,
                                               kZanthMainViewWillDisappear, kZanthMainViewDidDisappear};
    EXPECT_EQ(host.calls, expected);
}
} // namespace
