#pragma once

// What the player asks of the platform layer outside the frame's phases (its per-frame event delivery
// is frame work of the phases PlatformEvents, QueuedMessages and PendingScriptCall).
class IPlatform
{
public:
    virtual ~IPlatform() = default;
    // The hardware statistics report: started after the graphics start-up, released at clean-up.
    virtual void StartHardwareStatistics() {}
    virtual void ReleaseHardwareStatistics() {}
    // Opens the address in the desktop's program for it (UTF-8); without a platform layer nothing opens.
    virtual void OpenURL(const char* address) { (void)address; }
};

IPlatform& GetIPlatform();
void SetIPlatform(IPlatform* platform);
