#include "Runtime/PlatformLayer/DeferredScriptEvents.h"

#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
struct EventMethod
{
    const char* className;
    const char* methodName;
};
const EventMethod kEventMethods[kDeferredScriptEventCount] = {
    {"Display", "FireDisplaysUpdated"},
    {"ADBannerView", "FireBannerWasClicked"},
    {"ADBannerView", "FireBannerWasLoaded"},
    {"ADInterstitialAd", "FireInterstitialWasLoaded"},
};

bool gRaised[kDeferredScriptEventCount] = {};

class ScriptEventSink : public IDeferredScriptEventSink
{
public:
    void Fire(const char* className, const char* methodName) override
    {
        ScriptingInvocation invocation("ZanthEngine.dll", "ZanthEngine", className, methodName);
        if (invocation.method != nullptr)
            CallScriptingInvocation(invocation);
    }
};

ScriptEventSink gScripts;
IDeferredScriptEventSink* gSink = &gScripts;
} // namespace

void SetDeferredScriptEventSink(IDeferredScriptEventSink* sink) { gSink = sink != nullptr ? sink : &gScripts; }

void ZanthUpdateDisplayList() { gRaised[kDeferredDisplaysUpdated] = true; }
void ZanthADBannerActionFinished() { gRaised[kDeferredBannerClicked] = true; }
void ZanthADBannerLoaded() { gRaised[kDeferredBannerLoaded] = true; }
void ZanthADInterstitialLoaded() { gRaised[kDeferredInterstitialLoaded] = true; }

void DeliverDeferredScriptEvents()
{
    for (int i = 0; i < kDeferredScriptEventCount; ++i)
    {
        if (!gRaised[i])
            continue;
        gRaised[i] = false;
        gSink->Fire(kEventMethods[i].className, kEventMethods[i].methodName);
    }
}
