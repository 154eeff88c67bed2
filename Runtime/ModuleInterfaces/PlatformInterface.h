#pragma once

// What the player asks of the platform layer outside the frame's phases (its per-frame event delivery
// is frame work of the phases PlatformEvents, QueuedMessages and PendingScriptCall).
class Object;

class IPlatform
{
public:
    virtual ~IPlatform() = default;
    // The hardware statistics report: started after the graphics start-up, released at clean-up.
    virtual void StartHardwareStatistics() {}
    virtual void ReleaseHardwareStatistics() {}
    // Opens the address in the desktop's program for it (UTF-8); without a platform layer nothing opens.
    virtual void OpenURL(const char* address) { (void)address; }
    // A coroutine waiting on a managed download: done(object, userData) runs on the main thread once the
    // native download is done, cleanup(userData) when the wait goes for any reason. False (nothing
    // scheduled, cleanup not called) without a platform layer or a download.
    virtual bool CallWhenDownloadDone(void* download, void (*done)(Object*, void*), Object* object, void* userData,
                                      void (*cleanup)(void*))
    {
        (void)download, (void)done, (void)object, (void)userData, (void)cleanup;
        return false;
    }
};

IPlatform& GetIPlatform();
void SetIPlatform(IPlatform* platform);
