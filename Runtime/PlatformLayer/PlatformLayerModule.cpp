#include "Runtime/PlatformLayer/PlatformLayerModule.h"

#include "Platform/AdKit/AdKit.h"
#include "Platform/ShareKit/ShareKit.h"
#include "Platform/SocialKit/SocialKit.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/PlatformInterface.h"
#include "Runtime/PlatformLayer/DeferredScriptEvents.h"
#include "Runtime/PlatformLayer/Gamepads.h"
#include "Runtime/PlatformLayer/HardwareStatistics.h"
#include "Runtime/PlatformLayer/MessageQueue.h"
#include "Runtime/PlatformLayer/Notifications.h"
#include "Runtime/PlatformLayer/PendingScriptCalls.h"
#include "Runtime/PlatformLayer/OnScreenKeyboard.h"
#include "Runtime/PlatformLayer/PlatformScreenManager.h"
#include "Runtime/PlatformLayer/ScreenState.h"
#include "Runtime/PlatformLayer/TouchFeeders.h"
#include "Runtime/PlatformLayer/TouchInput.h"
#include "Runtime/PlatformLayer/TouchMouse.h"
#include "Runtime/PlatformLayer/URLOpening.h"
#include "Runtime/PlatformLayer/WWWBindings.h"
#include "Runtime/PlatformLayer/WWWConnection.h"
#include "Runtime/PlatformLayer/WindowTouches.h"

namespace
{
// The touch tables and the keyboard as the input module's bindings read them.
class PlatformTouchInput : public ITouchInput
{
public:
    int GetTouchCount() override { return int(::GetTouchCount()); }
    bool GetTouch(int index, TouchRecord& touch) override { return index >= 0 && ::GetTouch(uint32_t(index), touch); }
    void KeyboardShow(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                      const char* placeholder) override
    {
        KeyboardShowParam param;
        param.text = text;
        param.placeholder = placeholder;
        param.keyboardType = type;
        param.autocorrectionType = autocorrection ? 0 : 1;
        param.appearance = alert ? 1 : 0;
        param.multiline = multiline;
        param.secure = secure;
        GetOnScreenKeyboard().Show(param);
    }
    void KeyboardHide() override { GetOnScreenKeyboard().Hide(); }
    std::string KeyboardGetText() override { return GetOnScreenKeyboard().GetText(); }
    void KeyboardSetText(const char* text) override { GetOnScreenKeyboard().SetText(text); }
    bool KeyboardIsActive() override { return GetOnScreenKeyboard().IsActive(); }
    bool KeyboardIsDone() override { return GetOnScreenKeyboard().IsDone(); }
    bool KeyboardWasCanceled() override { return GetOnScreenKeyboard().WasCanceled(); }
    void KeyboardSetInputHidden(bool hidden) override { GetOnScreenKeyboard().SetInputHidden(hidden); }
};

// The player's door to the platform layer's start-up and clean-up steps.
class PlatformServices : public IPlatform
{
public:
    void StartHardwareStatistics() override { SendHardwareStatistics(m_Statistics); }
    void ReleaseHardwareStatistics() override { ReleaseHardwareStatisticsDownload(m_Statistics); }
    void OpenURL(const char* address) override { ::OpenURL(address != nullptr ? address : ""); }
    bool CallWhenDownloadDone(void* download, void (*done)(Object*, void*), Object* object, void* userData,
                              void (*cleanup)(void*)) override
    {
        if (download == nullptr || object == nullptr)
            return false;
        WWW::CallWhenDone(static_cast<WWW*>(download), done, object, userData, cleanup);
        return true;
    }

private:
    WWW* m_Statistics = nullptr;
};

PlatformTouchInput gTouchInput;
PlatformServices gPlatform;
WindowTouchSource gWindowTouches;

void StartupPlatformLayer()
{
    ResetInputState();
    ResetMouseSimulation();
    SetMainTouchView(&gWindowTouches.GetMainView());
    RegisterViewForTouches(gWindowTouches.GetBarView().id, 0);
    AddWindowInputListener(&gWindowTouches);
    SetITouchInput(&gTouchInput);
    SetIPlatform(&gPlatform);
    // The screen is what the shell reports; a fresh state for each start.
    GetPlatformScreenState() = PlatformScreenState();
    SetScreenManager(new PlatformScreenManager());
}

void ShutdownPlatformLayer()
{
    CurlWWW::StopAll();
    SetIPlatform(nullptr);
    SetITouchInput(nullptr);
    RemoveWindowInputListener(&gWindowTouches);
    UnregisterViewForTouches(gWindowTouches.GetBarView().id);
    SetMainTouchView(nullptr);
    ShutdownTouches();
    GetOnScreenKeyboard().Reset();
    ClearPendingScriptCalls();
}

// The platform kits' callbacks come on the main thread between frames, as the system's would: their
// events reach the game's listeners, and the compose sheets' answers join the native-to-script queue.
void DeliverPlatformKitEvents()
{
    SocialKit::Facebook::Get().DeliverEvents();
    SocialKit::Twitter::Get().DeliverEvents();
    AdKit::RewardedVideos::Get().DeliverEvents();
    for (const ShareKit::ComposeResult& result : ShareKit::Sheets::Get().TakeResults())
        ZanthSendMessage(result.objectName.c_str(), result.methodName.c_str(), result.text.c_str());
}

// First in the frame's input: the touches of the frame are published and the mouse is made from them.
void PublishTouches()
{
    FeedTouchFeeders();
    UpdateTouchPhases();
    GetGamepads().Update();
}

void RegisterPlatformLayerBindings()
{
    RegisterWWWBindings();
    RegisterNotificationBindings();
}

const FrameWork kPlatformLayerFrameWork[] = {
    // The downloads' run loop: what arrived since the last frame.
    {FramePhase::kStreamingUpdate, &CurlWWW::PumpAll},
    // The run loop's timer of the local notifications.
    {FramePhase::kStreamingUpdate, &FireDueLocalNotifications},
    {FramePhase::kInput, &PublishTouches},
    {FramePhase::kPlatformEvents, &DeliverDeferredScriptEvents},
    {FramePhase::kPlatformEvents, &DeliverPlatformKitEvents},
    {FramePhase::kQueuedMessages, &DeliverQueuedMessages},
    // At most one static script call a frame, at the frame's very end.
    {FramePhase::kPendingScriptCall, &DeliverPendingScriptCall},
};
} // namespace

const EngineModule kPlatformLayerModule = {.name = "PlatformLayer",
                                           .registerInternalCalls = &RegisterPlatformLayerBindings,
                                           .startup = &StartupPlatformLayer,
                                           .shutdown = &ShutdownPlatformLayer,
                                           .frameWork = kPlatformLayerFrameWork};
