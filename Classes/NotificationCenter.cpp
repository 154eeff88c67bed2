/*
 * Keeps a list of handlers, each filed under an observer pointer and a name, and connects plugin
 * objects to it. Registration finds out by dynamic_cast which event interfaces an object
 * implements and adds a handler for each; a post then calls those whose name matches. Rendering
 * events bypass the list: the array delegate calls its plugins directly. Handlers hold raw
 * pointers, so an object must be removed from the list before it is destroyed.
 */
#include "Classes/NotificationCenter.h"

#include "Classes/DisplaySurface.h"

// Observers keep names as std::string, so matching goes by text and not by pointer. The
// application names further down leave out the constant's leading k.
const char* const kZanthDidReceiveLocalNotification = "kZanthDidReceiveLocalNotification";
const char* const kZanthDidReceiveRemoteNotification = "kZanthDidReceiveRemoteNotification";
const char* const kZanthDidRegisterForRemoteNotificationsWithDeviceToken =
    "kZanthDidRegisterForRemoteNotificationsWithDeviceToken";
const char* const kZanthDidFailToRegisterForRemoteNotificationsWithError =
    "kZanthDidFailToRegisterForRemoteNotificationsWithError";
const char* const kZanthOnOpenURL = "kZanthOnOpenURL";
const char* const kZanthMainViewWillAppear = "kZanthMainViewWillAppear";
const char* const kZanthMainViewDidAppear = "kZanthMainViewDidAppear";
const char* const kZanthMainViewWillDisappear = "kZanthMainViewWillDisappear";
const char* const kZanthMainViewDidDisappear = "kZanthMainViewDidDisappear";
const char* const kZanthViewWillRotate = "kZanthViewWillRotate";
const char* const kZanthViewDidRotate = "kZanthViewDidRotate";
const char* const kApplicationDidFinishLaunchingNotification = "ApplicationDidFinishLaunchingNotification";
const char* const kApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActiveNotification = "ApplicationWillResignActiveNotification";
const char* const kApplicationDidEnterBackgroundNotification = "ApplicationDidEnterBackgroundNotification";
const char* const kApplicationWillEnterForegroundNotification = "ApplicationWillEnterForegroundNotification";
const char* const kApplicationWillTerminateNotification = "ApplicationWillTerminateNotification";
const char* const kApplicationDidReceiveMemoryWarningNotification = "ApplicationDidReceiveMemoryWarningNotification";

NotificationCenter& NotificationCenter::Default()
{
    // Built on first use, so registration works however early it is called.
    static NotificationCenter center;
    return center;
}

void NotificationCenter::AddObserver(const void* observer, const char* name, Handler handler)
{
    // Duplicates are kept: an observer added twice for one name is called twice per post.
    m_Observers.push_back({observer, name, std::move(handler)});
}

void NotificationCenter::RemoveObserver(const void* observer, const char* name)
{
    // The index advances only when nothing was erased, because erase moves the next entry into
    // slot i. Removing A from A, B, A erases slot 0, steps over B, then erases slot 1.
    for (size_t i = 0; i < m_Observers.size();)
    {
        if (m_Observers[i].observer == observer && (name == nullptr || m_Observers[i].name == name))
            m_Observers.erase(m_Observers.begin() + long(i));
        else
            ++i;
    }
}

void NotificationCenter::Post(const char* name, const void* object, const NotificationInfo& userInfo)
{
    // The name is copied into a std::string, so it must not be null.
    Notification notification{name, object, userInfo};
    // A copy: an observer may add or remove observers while it hears the notification.
    const std::vector<Observer> observers = m_Observers;
    // Since the loop walks the copy, a handler removed during this post is still called in it, and
    // one added is first called by the next post.
    for (const Observer& observer : observers)
        if (observer.name == name)
            observer.handler(notification);
}

int NotificationCenter::ObserverCount(const char* name) const
{
    // Counts registrations, so an observer added twice for the name counts as two.
    int count = 0;
    for (const Observer& observer : m_Observers)
        count += observer.name == name;
    return count;
}

namespace
{
// Observes the notification when the object implements the event.
template<class Event>
void ObserveIfImplemented(PluginObject* object, const char* name, void (Event::*method)(const Notification&))
{
    // The cast goes from PluginObject across to an interface unrelated to it, and gives null for a
    // null object or a missing event. The list is keyed by the PluginObject pointer, not by event,
    // whose address may differ; removal must therefore pass the PluginObject pointer as well.
    if (Event* event = dynamic_cast<Event*>(object))
        NotificationCenter::Default().AddObserver(object, name, [event, method](const Notification& n) { (event->*method)(n); });
}
} // namespace

void ZanthRegisterLifeCycleListener(PluginObject* object)
{
    ObserveIfImplemented(object, kApplicationDidFinishLaunchingNotification, &IDidFinishLaunching::didFinishLaunching);
    ObserveIfImplemented(object, kApplicationDidBecomeActiveNotification, &IDidBecomeActive::didBecomeActive);
    ObserveIfImplemented(object, kApplicationWillResignActiveNotification, &IWillResignActive::willResignActive);
    ObserveIfImplemented(object, kApplicationDidEnterBackgroundNotification, &IDidEnterBackground::didEnterBackground);
    ObserveIfImplemented(object, kApplicationWillEnterForegroundNotification, &IWillEnterForeground::willEnterForeground);
    ObserveIfImplemented(object, kApplicationWillTerminateNotification, &IWillTerminate::willTerminate);
}

void ZanthRegisterAppDelegateListener(PluginObject* object)
{
    // Includes the life-cycle events, so an object also registered through
    // ZanthRegisterLifeCycleListener would hear those twice.
    ZanthRegisterLifeCycleListener(object);
    ObserveIfImplemented(object, kZanthDidReceiveRemoteNotification, &IDidReceiveRemoteNotification::didReceiveRemoteNotification);
    ObserveIfImplemented(object, kZanthDidReceiveLocalNotification, &IDidReceiveLocalNotification::didReceiveLocalNotification);
    ObserveIfImplemented(object, kZanthOnOpenURL, &IOnOpenURL::onOpenURL);
    ObserveIfImplemented(object, kApplicationDidReceiveMemoryWarningNotification,
                         &IDidReceiveMemoryWarning::applicationDidReceiveMemoryWarning);
}

void ZanthRegisterViewControllerListener(PluginObject* object)
{
    ObserveIfImplemented(object, kZanthMainViewDidDisappear, &IViewDidDisappear::viewDidDisappear);
    ObserveIfImplemented(object, kZanthMainViewWillDisappear, &IViewWillDisappear::viewWillDisappear);
    ObserveIfImplemented(object, kZanthMainViewDidAppear, &IViewDidAppear::viewDidAppear);
    ObserveIfImplemented(object, kZanthMainViewWillAppear, &IViewWillAppear::viewWillAppear);
}

// Names each event because a null name would also drop the object's other registrations, such as
// its life-cycle ones. An event added to the registration above must be added here too.
void ZanthUnregisterViewControllerListener(PluginObject* object)
{
    NotificationCenter& center = NotificationCenter::Default();
    center.RemoveObserver(object, kZanthMainViewDidDisappear);
    center.RemoveObserver(object, kZanthMainViewDidAppear);
    center.RemoveObserver(object, kZanthMainViewWillDisappear);
    center.RemoveObserver(object, kZanthMainViewWillAppear);
}

// An override has to call this version to keep the stored record and the life-cycle registration.
// Each call registers again, so a second one would double the life-cycle calls.
void RenderPluginDelegate::mainDisplayInited(ZanthDisplaySurfaceBase* surface)
{
    mainDisplaySurface = surface;
    ZanthRegisterLifeCycleListener(this);
}

void RenderPluginArrayDelegate::mainDisplayInited(ZanthDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::mainDisplayInited(surface);
    // Plugins register for the life cycle themselves, as the array forwards only rendering events.
    // Entries must not be null here, and a plugin added to delegateArray later misses this call.
    for (RenderPluginDelegate* plugin : delegateArray)
        plugin->mainDisplayInited(surface);
}

// The array implements every rendering event, so a cast to it succeeds even if no plugin wants the
// event; the cast made for each plugin decides who hears it. The captured params pointer is used
// before this returns.
void RenderPluginArrayDelegate::onBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams* params)
{
    for (RenderPluginDelegate* plugin : delegateArray)
        CallRenderDelegate<IOnBeforeMainDisplaySurfaceRecreate>(
            plugin, [params](IOnBeforeMainDisplaySurfaceRecreate& e) { e.onBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::onAfterMainDisplaySurfaceRecreate()
{
    for (RenderPluginDelegate* plugin : delegateArray)
        CallRenderDelegate<IOnAfterMainDisplaySurfaceRecreate>(
            plugin, [](IOnAfterMainDisplaySurfaceRecreate& e) { e.onAfterMainDisplaySurfaceRecreate(); });
}

// An array placed inside another gets the event like any plugin and passes it on to its own
// entries.
void RenderPluginArrayDelegate::onOrientationChange(int orientation)
{
    for (RenderPluginDelegate* plugin : delegateArray)
        CallRenderDelegate<IOnOrientationChange>(plugin,
                                                 [orientation](IOnOrientationChange& e) { e.onOrientationChange(orientation); });
}

void RenderPluginArrayDelegate::onFrameResolved()
{
    // Plugins are called in delegateArray order, and one without IOnFrameResolved is skipped.
    for (RenderPluginDelegate* plugin : delegateArray)
        CallRenderDelegate<IOnFrameResolved>(plugin, [](IOnFrameResolved& e) { e.onFrameResolved(); });
}
