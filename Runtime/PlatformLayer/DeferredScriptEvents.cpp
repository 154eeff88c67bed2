/*
 * Shell notifications set one flag per event, and the frame step turns each set flag into a call
 * on the current sink, using a table for the names. The display notification also rebuilds the
 * scripts' display array at once, without waiting for that step. The flags are plain bools without
 * a lock, so raising and delivering must not overlap on different threads.
 */
#include "Runtime/PlatformLayer/DeferredScriptEvents.h"

#include <cstdint>

#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
struct EventMethod
{
    const char* className;
    const char* methodName;
};
// Indexed by DeferredScriptEvent, so the rows must stay in the enum's order; a new event needs its
// row here, or its names are null.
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

DoorSlot<IDeferredScriptEventSink, ScriptEventSink> gSink;
} // namespace

IDeferredScriptEventSink& GetIDeferredScriptEventSink() { return gSink.Get(); }
void SetIDeferredScriptEventSink(IDeferredScriptEventSink* sink) { gSink.Set(sink); }

void ZanthUpdateDisplayList()
{
    // Set before the early returns, so the event fires even when the array cannot be rebuilt.
    gRaised[kDeferredDisplaysUpdated] = true;
    // The scripts' displays: one handle (the shell's display number) for each screen in the system's
    // order while they are available, the main one first. Without a shell's screens the list stays.
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    if (classes.recreateDisplayList == nullptr || classes.systemIntPtr == nullptr)
        return;
    int count = 0;
    // Stops at the first unavailable display: if the second of three is unavailable, count is 1
    // and the third is not listed.
    while (count < ZanthGetDisplayCount() && ZanthIsDisplayAvailable(ZanthGetDisplayHandle(count)))
        ++count;
    if (count == 0)
        return;
    ScriptingArrayPtr handles = ScriptingArrayNew(classes.systemIntPtr, sizeof(void*), count);
    for (int i = 0; i < count; ++i)
        ScriptingArraySetElement(handles, i, uintptr_t(intptr_t(ZanthGetDisplayHandle(i))));
    ScriptingInvocation invocation(classes.recreateDisplayList);
    invocation.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(handles));
    CallScriptingInvocation(invocation);
}
void ZanthADBannerActionFinished() { gRaised[kDeferredBannerClicked] = true; }
void ZanthADBannerLoaded() { gRaised[kDeferredBannerLoaded] = true; }
void ZanthADInterstitialLoaded() { gRaised[kDeferredInterstitialLoaded] = true; }

void DeliverDeferredScriptEvents()
{
    for (int i = 0; i < kDeferredScriptEventCount; ++i)
    {
        if (!gRaised[i])
            continue;
        // Cleared before the call, so an event raised again by its own handler is kept for the
        // next frame.
        gRaised[i] = false;
        gSink.Get().Fire(kEventMethods[i].className, kEventMethods[i].methodName);
    }
}
