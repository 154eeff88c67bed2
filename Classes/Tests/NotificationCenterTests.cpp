/*
 * Registers small listener objects, posts notifications to the default centre and checks which
 * callbacks ran. A listener inherits PluginObject plus an interface for each event it handles, and
 * registration turns those interfaces into observers. The centre is shared between tests, so the
 * fixture compares its observer count before and after each one. The last test leaves the centre
 * aside and dispatches a render event through a delegate that forwards to an array.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/NotificationCenter.h"

namespace
{
// Each test leaves the default centre as it found it.
class PluginListeners : public ::testing::Test
{
protected:
    void SetUp() override { m_Before = NotificationCenter::Default().ObserverCount(); }
    void TearDown() override { EXPECT_EQ(NotificationCenter::Default().ObserverCount(), m_Before); }
    int m_Before = 0;
};

struct ActiveAndTerminating : PluginObject, IDidBecomeActive, IWillTerminate
{
    // Names are kept in the order of delivery, so one comparison catches a missing, extra or
    // misplaced call.
    std::vector<std::string> heard;
    void didBecomeActive(const Notification& n) override { heard.push_back(n.name); }
    void willTerminate(const Notification& n) override { heard.push_back(n.name); }
};

TEST_F(PluginListeners, AListenerObservesExactlyTheEventsItImplements)
{
    NotificationCenter& center = NotificationCenter::Default();
    ActiveAndTerminating listener;
    ZanthRegisterLifeCycleListener(&listener);
    EXPECT_EQ(center.ObserverCount(kApplicationDidBecomeActiveNotification), 1);
    EXPECT_EQ(center.ObserverCount(kApplicationWillTerminateNotification), 1);
    EXPECT_EQ(center.ObserverCount(kApplicationWillResignActiveNotification), 0);
    center.Post(kApplicationWillResignActiveNotification);
    center.Post(kApplicationDidBecomeActiveNotification);
    center.Post(kApplicationWillTerminateNotification);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{kApplicationDidBecomeActiveNotification,
                                                        kApplicationWillTerminateNotification}));
    // The listener lives on the stack, so it must leave the centre before the test returns;
    // otherwise TearDown would count two observers too many.
    center.RemoveObserver(&listener);
}

struct URLListener : PluginObject, IOnOpenURL
{
    // The whole map is kept, so a key added on the way would break the equality below.
    NotificationInfo info;
    void onOpenURL(const Notification& n) override { info = n.userInfo; }
};

TEST_F(PluginListeners, AnAppDelegateListenerGetsTheURLItOpensWithOnlyTheKeysGiven)
{
    URLListener listener;
    ZanthRegisterAppDelegateListener(&listener);
    NotificationCenter::Default().Post(kZanthOnOpenURL, nullptr, {{"url", "corlith://maze/3"}});
    EXPECT_EQ(listener.info, (NotificationInfo{{"url", "corlith://maze/3"}}));
    NotificationCenter::Default().RemoveObserver(&listener);
}

struct AppearingListener : PluginObject, IViewDidAppear
{
    int appeared = 0;
    void viewDidAppear(const Notification&) override { ++appeared; }
};

TEST_F(PluginListeners, UnregisteringAViewListenerThatNeverRegisteredChangesNothing)
{
    AppearingListener registered, stranger;
    ZanthRegisterViewControllerListener(&registered);
    // The baseline is taken after the first registration, so it already includes that listener;
    // the post below then shows that it still gets its event.
    const int count = NotificationCenter::Default().ObserverCount();
    ZanthUnregisterViewControllerListener(&stranger);
    EXPECT_EQ(NotificationCenter::Default().ObserverCount(), count);
    NotificationCenter::Default().Post(kZanthMainViewDidAppear);
    EXPECT_EQ(registered.appeared, 1);
    ZanthUnregisterViewControllerListener(&registered);
}

struct QuietPlugin : RenderPluginDelegate
{
};
struct ResolvingPlugin : RenderPluginDelegate, IOnFrameResolved
{
    int resolved = 0;
    void onFrameResolved() override { ++resolved; }
};

TEST_F(PluginListeners, TheArrayDelegateCallsOnlyThePluginsThatImplementTheEvent)
{
    QuietPlugin quiet;
    ResolvingPlugin resolving;
    RenderPluginArrayDelegate array;
    array.delegateArray = {&quiet, &resolving};
    RenderPluginDelegate* delegate = &array;
    // Two passes over one implementing plugin must give 2: one call per dispatch, with the quiet
    // plugin skipped.
    for (int frame = 0; frame < 2; ++frame)
        CallRenderDelegate<IOnFrameResolved>(delegate, [](IOnFrameResolved& e) { e.onFrameResolved(); });
    EXPECT_EQ(resolving.resolved, 2);
    // Nothing set: nothing happens.
    CallRenderDelegate<IOnFrameResolved>(nullptr, [](IOnFrameResolved& e) { e.onFrameResolved(); });
}
} // namespace
