/*
 * Adapts the engine's device to the player's interface by looking up GetGfxDevice anew on each
 * forwarded call, so the adapter keeps no device pointer of its own. Two answers come from
 * elsewhere: sRGB support from the graphics caps, and the not-supported reason from a string held
 * here.
 */
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"

// The current device as the player sees it: installed with SetGfxDevice, every call forwarded.

namespace
{
std::string gNotSupportedReason;

class PlayerGfxDevice : public IGfxDevice
{
public:
    bool IsValidState() override { return GetGfxDevice().IsValidState(); }
    bool HandleInvalidState() override { return GetGfxDevice().HandleInvalidState(); }
    bool IsInsideFrame() override { return GetGfxDevice().IsInsideFrame(); }
    void BeginFrame() override { GetGfxDevice().BeginFrame(); }
    void EndFrame() override { GetGfxDevice().EndFrame(); }
    void PresentFrame() override { GetGfxDevice().PresentFrame(); }
    void FinishRendering() override { GetGfxDevice().FinishRendering(); }
    void InvalidateState() override { GetGfxDevice().InvalidateState(); }
    bool HasSRGBReadWrite() override { return gGraphicsCaps.hasSRGBReadWrite; }
    // The pointer leads into gNotSupportedReason and holds only until SetGpuNotSupportedReason
    // assigns it again.
    const char* GetGpuNotSupportedReason() override { return gNotSupportedReason.c_str(); }
    bool ReadbackImage(uint8_t* rgba, int x, int y, int width, int height) override
    {
        // The buffer is the first argument of this call but the last one of the device's.
        return GetGfxDevice().CaptureScreenshot(x, y, width, height, rgba);
    }
    void BeforePluginEvent() override { GetGfxDevice().PrepareExternalAccess(); }
    void AfterPluginEvent() override { GetGfxDevice().FinishExternalAccess(); }
};

PlayerGfxDevice gPlayerDevice;
}

void InstallPlayerGfxDevice(bool installed)
{
    SetIGfxDevice(installed ? &gPlayerDevice : nullptr);
}

void SetGpuNotSupportedReason(const char* reason)
{
    // Assigning a null pointer to std::string is undefined, so null is stored as an empty reason.
    gNotSupportedReason = reason ? reason : "";
}
