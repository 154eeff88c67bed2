#pragma once

// Events the shell raises as flags between frames (the display list changed, an ad loaded or was
// clicked); once a frame, before the fixed steps, each raised flag becomes one call of its script
// method, bound by class and method name (a missing class or method is skipped), and is cleared. A flag
// raised several times between two frames gives one call.

enum DeferredScriptEvent
{
    kDeferredDisplaysUpdated = 0, // "Display" "FireDisplaysUpdated"
    kDeferredBannerClicked,       // "ADBannerView" "FireBannerWasClicked"
    kDeferredBannerLoaded,        // "ADBannerView" "FireBannerWasLoaded"
    kDeferredInterstitialLoaded,  // "ADInterstitialAd" "FireInterstitialWasLoaded"
    kDeferredScriptEventCount
};

// Who hears the calls: the scripts (the static method of the class in ZanthEngine), or a test's recorder.
class IDeferredScriptEventSink
{
public:
    virtual ~IDeferredScriptEventSink() = default;
    virtual void Fire(const char* className, const char* methodName) = 0;
};
// The one sink (default: the scripts); null puts the default back.
IDeferredScriptEventSink& GetIDeferredScriptEventSink();
void SetIDeferredScriptEventSink(IDeferredScriptEventSink* sink);

void ZanthUpdateDisplayList();
void ZanthADBannerActionFinished();
void ZanthADBannerLoaded();
void ZanthADInterstitialLoaded();

// The frame step (PlatformEvents).
void DeliverDeferredScriptEvents();
