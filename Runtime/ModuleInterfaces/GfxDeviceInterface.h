#pragma once

#include <cstdint>

// What the player asks of the graphics device. The device module installs its forwarder whenever a
// real device is current; otherwise (before the shell creates one, in batch mode) this do-nothing
// default stands in, so callers never test for null. HasGfxDevice tells the two apart.
class IGfxDevice
{
public:
    virtual ~IGfxDevice() = default;

    // The device can draw now.
    virtual bool IsValidState() { return false; }
    // Tries to recover a lost device; true when it did.
    virtual bool HandleInvalidState() { return false; }
    virtual bool IsInsideFrame() { return false; }
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    virtual void PresentFrame() {}
    // Waits for all submitted work.
    virtual void FinishRendering() {}
    // Forgets the cached render state.
    virtual void InvalidateState() {}
    // The device reads and writes sRGB textures and targets (a linear colour space needs it).
    virtual bool HasSRGBReadWrite() { return false; }
    // Error text of the capability check; empty when the GPU is supported.
    virtual const char* GetGpuNotSupportedReason() { return ""; }
    // Reads the rectangle back as 4 bytes per pixel, rows bottom-up; false on failure.
    virtual bool ReadbackImage(uint8_t* rgba, int x, int y, int width, int height)
    {
        (void)rgba, (void)x, (void)y, (void)width, (void)height;
        return false;
    }
    // Brackets each call of a native plugin's render event.
    virtual void BeforePluginEvent() {}
    virtual void AfterPluginEvent() {}
};

// The installed device, or the do-nothing device.
IGfxDevice& GetIGfxDevice();
// Installs the device (null puts the do-nothing device back).
void SetIGfxDevice(IGfxDevice* device);
// True while a real device is current (false before the shell creates one and in batch mode).
bool HasGfxDevice();
