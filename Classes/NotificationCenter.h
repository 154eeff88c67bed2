#pragma once

// The shell's synchronous notification centre and the plugin interfaces that join it. Posting calls
// every observer of the name at once, on the posting thread (the main thread), in the order they were
// added. Plugin objects implement only the events they want: each event is its own small interface, and
// registering a listener observes exactly the events its object implements.

#include <functional>
#include <map>
#include <string>
#include <vector>

struct ZanthDisplaySurfaceBase;
struct RenderingSurfaceParams;

typedef std::map<std::string, std::string> NotificationInfo;

struct Notification
{
    std::string name;
    const void* object = nullptr;
    NotificationInfo userInfo;
};

class NotificationCenter
{
public:
    typedef std::function<void(const Notification&)> Handler;
    static NotificationCenter& Default();

    void AddObserver(const void* observer, const char* name, Handler handler);
    // Every registration of the observer for the name (null: for every name).
    void RemoveObserver(const void* observer, const char* name = nullptr);
    void Post(const char* name, const void* object = nullptr, const NotificationInfo& userInfo = NotificationInfo());
    int ObserverCount(const char* name) const;
    int ObserverCount() const { return int(m_Observers.size()); }

private:
    struct Observer
    {
        const void* observer;
        std::string name;
        Handler handler;
    };
    std::vector<Observer> m_Observers;
};

// The application's own notifications, and those the shell posts from its life-cycle callbacks.
extern const char* const kZanthDidReceiveLocalNotification;
extern const char* const kZanthDidReceiveRemoteNotification;
extern const char* const kZanthDidRegisterForRemoteNotificationsWithDeviceToken;
extern const char* const kZanthDidFailToRegisterForRemoteNotificationsWithError;
extern const char* const kZanthOnOpenURL;
extern const char* const kZanthMainViewWillAppear;
extern const char* const kZanthMainViewDidAppear;
extern const char* const kZanthMainViewWillDisappear;
extern const char* const kZanthMainViewDidDisappear;
extern const char* const kZanthViewWillRotate;
extern const char* const kZanthViewDidRotate;
extern const char* const kApplicationDidFinishLaunchingNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationDidEnterBackgroundNotification;
extern const char* const kApplicationWillEnterForegroundNotification;
extern const char* const kApplicationWillTerminateNotification;
extern const char* const kApplicationDidReceiveMemoryWarningNotification;

// A plugin object; its events are the interfaces below that it also implements.
class PluginObject
{
public:
    virtual ~PluginObject() = default;
};

// Life-cycle events.
struct IDidFinishLaunching { virtual void didFinishLaunching(const Notification&) = 0; virtual ~IDidFinishLaunching() = default; };
struct IDidBecomeActive { virtual void didBecomeActive(const Notification&) = 0; virtual ~IDidBecomeActive() = default; };
struct IWillResignActive { virtual void willResignActive(const Notification&) = 0; virtual ~IWillResignActive() = default; };
struct IDidEnterBackground { virtual void didEnterBackground(const Notification&) = 0; virtual ~IDidEnterBackground() = default; };
struct IWillEnterForeground { virtual void willEnterForeground(const Notification&) = 0; virtual ~IWillEnterForeground() = default; };
struct IWillTerminate { virtual void willTerminate(const Notification&) = 0; virtual ~IWillTerminate() = default; };
// The application delegate's events.
struct IDidReceiveRemoteNotification { virtual void didReceiveRemoteNotification(const Notification&) = 0; virtual ~IDidReceiveRemoteNotification() = default; };
struct IDidReceiveLocalNotification { virtual void didReceiveLocalNotification(const Notification&) = 0; virtual ~IDidReceiveLocalNotification() = default; };
struct IOnOpenURL { virtual void onOpenURL(const Notification&) = 0; virtual ~IOnOpenURL() = default; };
struct IDidReceiveMemoryWarning { virtual void applicationDidReceiveMemoryWarning(const Notification&) = 0; virtual ~IDidReceiveMemoryWarning() = default; };
// The main view's.
struct IViewWillAppear { virtual void viewWillAppear(const Notification&) = 0; virtual ~IViewWillAppear() = default; };
struct IViewDidAppear { virtual void viewDidAppear(const Notification&) = 0; virtual ~IViewDidAppear() = default; };
struct IViewWillDisappear { virtual void viewWillDisappear(const Notification&) = 0; virtual ~IViewWillDisappear() = default; };
struct IViewDidDisappear { virtual void viewDidDisappear(const Notification&) = 0; virtual ~IViewDidDisappear() = default; };

void ZanthRegisterLifeCycleListener(PluginObject* object);
void ZanthRegisterAppDelegateListener(PluginObject* object);
void ZanthRegisterViewControllerListener(PluginObject* object);
void ZanthUnregisterViewControllerListener(PluginObject* object);

// A render plugin: told the main display's record when graphics start (and then hears the life cycle),
// and, when it implements them, the rendering events below.
class RenderPluginDelegate : public PluginObject
{
public:
    virtual void mainDisplayInited(ZanthDisplaySurfaceBase* surface);
    ZanthDisplaySurfaceBase* mainDisplaySurface = nullptr;
};
struct IOnBeforeMainDisplaySurfaceRecreate { virtual void onBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams*) = 0; virtual ~IOnBeforeMainDisplaySurfaceRecreate() = default; };
struct IOnAfterMainDisplaySurfaceRecreate { virtual void onAfterMainDisplaySurfaceRecreate() = 0; virtual ~IOnAfterMainDisplaySurfaceRecreate() = default; };
struct IOnOrientationChange { virtual void onOrientationChange(int orientation) = 0; virtual ~IOnOrientationChange() = default; };
struct IOnFrameResolved { virtual void onFrameResolved() = 0; virtual ~IOnFrameResolved() = default; };

// Fans every rendering event out to several plugins, in order, each only when it implements it.
class RenderPluginArrayDelegate : public RenderPluginDelegate,
                                  public IOnBeforeMainDisplaySurfaceRecreate,
                                  public IOnAfterMainDisplaySurfaceRecreate,
                                  public IOnOrientationChange,
                                  public IOnFrameResolved
{
public:
    void mainDisplayInited(ZanthDisplaySurfaceBase* surface) override;
    void onBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams* params) override;
    void onAfterMainDisplaySurfaceRecreate() override;
    void onOrientationChange(int orientation) override;
    void onFrameResolved() override;
    std::vector<RenderPluginDelegate*> delegateArray;
};

// The calls of the shell's one render delegate (none: nothing happens).
template<class Event, class Call>
void CallRenderDelegate(RenderPluginDelegate* delegate, Call call)
{
    if (Event* event = dynamic_cast<Event*>(delegate))
        call(*event);
}
